// The printer through QPrinter: the system's printer, or PDF files in LUDORA_PRINT_DIR, or, with
// no printer installed, a PDF file in the documents folder (End tells where). The print dialog
// shows that file, and a document goes where the dialog said: the file it showed, changed or not,
// for the first document printed after it, its folder for the later ones.
#pragma once

#include <QPainter>
#include <QPrinter>
#include <functional>
#include <memory>
#include <string>

#include "platform/services/printer.h"

namespace ludora {

class QtPrinter : public PrinterService {
 public:
  // dialog: shows the print dialog for printer (copies 1, collation off); true when confirmed,
  // with the copies chosen.
  using DialogFunction = std::function<bool(QPrinter& printer, const std::string& what, int& copies)>;
  explicit QtPrinter(DialogFunction dialog);
  ~QtPrinter() override;

  bool Available() const override { return true; }
  bool Dialog(const std::string& what, const std::string& document, int& copies) override;
  void SetLandscape(bool landscape) override;
  bool Landscape() const override { return landscape_; }
  bool Begin(const std::string& title, int copies, std::string& error) override;
  QPainter* Painter() override { return painter_.get(); }
  PrintArea Area() const override;
  bool NewPage() override;
  bool End(bool abort, std::string& error, std::string& where) override;

  // The folder PDF files go to when no printer takes them (empty: a printer is used).
  static std::string PdfFolder();
  // A file name in folder for a document called title that exists nowhere yet.
  static std::string FreePdfName(const std::string& folder, const std::string& title);

 private:
  DialogFunction dialog_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  bool landscape_ = false;
  std::string file_;
  std::string dialogFile_;    // the file the last confirmed dialog showed, for the next document
  std::string chosenFolder_;  // the folder of the file a confirmed dialog showed, for the others
};

}  // namespace ludora
