// The printer the print commands write to: the print dialog, the orientation, and one document
// at a time of pages painted with a QPainter (forward-declared: this layer does not link Qt).
#pragma once

#include <string>

class QPainter;

namespace ludora {

// The printable area of the page, in printer pixels, and the printer's resolution.
struct PrintArea {
  int width = 0;
  int height = 0;
  int dpiX = 0;
  int dpiY = 0;
};

class PrinterService {
 public:
  virtual ~PrinterService() = default;
  virtual bool Available() const = 0;
  // The print dialog (copies 1, collation off). True when confirmed; copies is then the number
  // chosen. what names the document for unattended runs; document is the title the first
  // document printed next will have (empty for the printer's setup alone): where it goes to a
  // file, the dialog shows that file, and the document is written where the dialog says.
  virtual bool Dialog(const std::string& what, const std::string& document, int& copies) = 0;
  virtual void SetLandscape(bool landscape) = 0;
  virtual bool Landscape() const = 0;
  // Starts a document; false with the reason when no printer can take it.
  virtual bool Begin(const std::string& title, int copies, std::string& error) = 0;
  virtual QPainter* Painter() = 0;
  virtual PrintArea Area() const = 0;
  virtual bool NewPage() = 0;
  // Ends the document (abort: nothing is printed); false with the reason on a printer error.
  // where: the file written, when the output went to a file.
  virtual bool End(bool abort, std::string& error, std::string& where) = 0;
};

// No printer: nothing can be printed.
class NullPrinter : public PrinterService {
 public:
  bool Available() const override { return false; }
  bool Dialog(const std::string&, const std::string&, int&) override { return false; }
  void SetLandscape(bool landscape) override { landscape_ = landscape; }
  bool Landscape() const override { return landscape_; }
  bool Begin(const std::string&, int, std::string& error) override {
    error = "not available on this system";
    return false;
  }
  QPainter* Painter() override { return nullptr; }
  PrintArea Area() const override { return {}; }
  bool NewPage() override { return false; }
  bool End(bool, std::string&, std::string&) override { return false; }

 private:
  bool landscape_ = false;
};

}  // namespace ludora
