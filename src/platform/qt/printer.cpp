#include "platform/qt/printer.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <cstdlib>

#include "platform/core/ansi.h"

namespace ludora {

QtPrinter::QtPrinter(DialogFunction dialog) : dialog_(std::move(dialog)) {}

QtPrinter::~QtPrinter() {
  if (painter_ && painter_->isActive()) painter_->end();
}

std::string QtPrinter::PdfFolder() {
  if (const char* dir = std::getenv("LUDORA_PRINT_DIR"); dir && *dir) return dir;
  if (!QPrinterInfo::availablePrinters().isEmpty()) return {};
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (docs.isEmpty()) docs = QDir::homePath();
  return docs.toStdString();
}

std::string QtPrinter::FreePdfName(const std::string& folder, const std::string& title) {
  // The title as a file name: no folder separators, no control characters.
  QString base = QString::fromStdString(AnsiToUtf8(title));
  for (QChar& c : base)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32) c = QLatin1Char('_');
  base = base.trimmed();
  if (base.isEmpty() || base.startsWith(QLatin1Char('.'))) base.prepend(QLatin1String("document"));
  QDir dir(QString::fromStdString(folder));
  QString name = dir.filePath(base + QLatin1String(".pdf"));
  for (int n = 2; QFileInfo::exists(name); ++n) name = dir.filePath(base + QStringLiteral(" (%1).pdf").arg(n));
  return name.toStdString();
}

void QtPrinter::SetLandscape(bool landscape) {
  landscape_ = landscape;
  if (printer_) printer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool QtPrinter::Dialog(const std::string& what, const std::string& document, int& copies) {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer_->setCopyCount(1);
  printer_->setCollateCopies(false);
  const std::string folder = chosenFolder_.empty() ? PdfFolder() : chosenFolder_;
  if (!folder.empty()) {
    // The file the document will be: the dialog shows it (and may change it).
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromStdString(FreePdfName(folder, document)));
  }
  bool ok = dialog_ && dialog_(*printer_, what, copies);
  // The dialog may have turned the page.
  landscape_ = printer_->pageLayout().orientation() == QPageLayout::Landscape;
  dialogFile_.clear();
  if (ok && !folder.empty() && printer_->outputFormat() == QPrinter::PdfFormat &&
      !printer_->outputFileName().isEmpty()) {
    QString file = printer_->outputFileName();
    if (QFileInfo(file).suffix().isEmpty()) file += QLatin1String(".pdf");
    chosenFolder_ = QFileInfo(file).absolutePath().toStdString();
    if (!document.empty()) dialogFile_ = QFileInfo(file).absoluteFilePath().toStdString();
  }
  return ok;
}

bool QtPrinter::Begin(const std::string& title, int copies, std::string& error) {
  if (painter_ && painter_->isActive()) painter_->end();
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer_->setDocName(QString::fromStdString(AnsiToUtf8(title)));
  printer_->setCopyCount(std::max(1, copies));
  file_.clear();
  std::string folder = chosenFolder_.empty() ? PdfFolder() : chosenFolder_;
  if (!folder.empty()) {
    QDir().mkpath(QString::fromStdString(folder));
    file_ = dialogFile_.empty() ? FreePdfName(folder, title) : dialogFile_;
    dialogFile_.clear();
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(QString::fromStdString(file_));
  } else {
    printer_->setOutputFormat(QPrinter::NativeFormat);
  }
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(printer_.get())) {
    painter_.reset();
    error = file_.empty() ? "L'imprimante ne r\xE9pond pas." : "Impossible d'\xE9" "crire " + Utf8ToAnsi(file_);
    return false;
  }
  return true;
}

PrintArea QtPrinter::Area() const {
  if (!printer_) return {};
  QRect r = printer_->pageLayout().paintRectPixels(printer_->resolution());
  return {r.width(), r.height(), printer_->logicalDpiX(), printer_->logicalDpiY()};
}

bool QtPrinter::NewPage() { return printer_ && printer_->newPage(); }

bool QtPrinter::End(bool abort, std::string& error, std::string& where) {
  if (!painter_) return false;
  if (abort) printer_->abort();
  bool ok = painter_->end() || abort;
  painter_.reset();
  where = abort ? std::string() : Utf8ToAnsi(file_);
  if (abort && !file_.empty()) QFile::remove(QString::fromStdString(file_));
  if (!ok) error = "L'impression a \xE9" "chou\xE9" "e.";
  return ok;
}

}  // namespace ludora
