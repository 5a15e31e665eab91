// Printing: pages (as on screen or at printer resolution), picture files and text files, the
// print dialog and the orientation. The output goes through the printer service.
#pragma once

#include <QSize>
#include <string>

class QTextDocument;

namespace ludora {

class CommandTable;
class PrinterService;
class TWorkForm;

void RegisterPrintingCommands(CommandTable& table, TWorkForm& window);

// The size a picture of size image takes when fitted to a printable page of size page, keeping
// its proportions (the width moves one printer pixel at a time, the height follows it rounded).
QSize FitToPage(QSize image, QSize page);

// Prints text (cp1252 lines; a form feed starts a new page) as one document titled title, with
// header and footer on every page ("&p" page number, "&n" number of pages, "&d" date, "&t"
// time, "&f" file name). False with the reason on a printer failure.
bool PrintText(PrinterService& printer, const std::string& text, const std::string& title,
               const std::string& header, const std::string& footer, int copies, std::string& error);

// Prints a formatted document the same way, page after page between the header and the footer;
// doc is laid out again for the printer.
bool PrintDocument(PrinterService& printer, QTextDocument& doc, const std::string& title,
                   const std::string& header, const std::string& footer, int copies, std::string& error);

}  // namespace ludora
