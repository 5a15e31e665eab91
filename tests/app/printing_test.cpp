// Printing from a played publication: every print command writes PDF files into
// LUDORA_PRINT_DIR, checked with poppler's tools (page count, size, text, pixels).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "common/qt_app.h"
#include "common/test_util.h"
#include "pages/source_form.h"
#include "platform/qt/printer.h"
#include "startup/container_writer.h"

using namespace ludora;
using namespace ludora::test;

namespace {

// Returns 0 only when pdfinfo, pdftotext and pdftoppm are all on PATH. Each test skips without
// them.
bool HavePoppler() { return RunCommand("command -v pdfinfo && command -v pdftotext && command -v pdftoppm >/dev/null") == 0; }

// Plays source offscreen in dir with the dialog answers; returns standard error.
std::string Play(const TempDir& dir, const std::string& source, const std::string& answers = "", int seconds = 60) {
  // Packs the source as the container's only entry, RUNTIME.PUB, into pub.pub inside dir.
  WriteFileBytes(dir.file("pub.pub"), BuildContainer({{"RUNTIME.PUB", 1, SourceToPublicationText(source), false}}, {}));
  // Runs the player offscreen from dir. Prints, the registry and the runtime folder all stay
  // inside dir, so runs share nothing. timeout ends a player that never exits. The exit status is
  // ignored: callers judge by the files and by err.txt.
  RunCommand("cd " + dir.path() + " && QT_QPA_PLATFORM=offscreen LUDORA_PRINT_DIR=" + dir.file("print") +
             " LUDORA_DIALOG_ANSWERS='" + answers + "' LUDORA_REGISTRY=" + dir.file("registry") + " XDG_RUNTIME_DIR=" +
             dir.path() + " timeout " + std::to_string(seconds) + " " + BinaryDir() + "/bin/DEZada5 /R pub.pub 2>err.txt");
  return ReadFileBytes(dir.file("err.txt"));
}

std::vector<std::string> Printed(const TempDir& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error_code overload, a print folder that was never made gives an empty list instead
  // of an exception. Sorting makes the comparison independent of directory order.
  for (auto& f : std::filesystem::directory_iterator(dir.file("print"), ec)) names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Info(const std::string& pdf, const std::string& field) {
  std::string out;
  RunCommand("pdfinfo '" + pdf + "' | grep '^" + field + ":'", &out);
  // Keeps what follows the first ':' without its leading spaces, trailing newline included. For
  // example, "Pages:          1\n" gives "1\n", which is why callers compare with "1\n".
  return out.substr(out.find(':') + 1).erase(0, out.substr(out.find(':') + 1).find_first_not_of(' '));
}

std::string Text(const std::string& pdf) {
  std::string out;
  RunCommand("pdftotext -layout '" + pdf + "' -", &out);
  return out;
}

// The first page at 72 dots per inch (one pixel per point).
QImage Render(const std::string& pdf) {
  // Renders only page 1 at 72 dpi to a PNG named after the PDF.
  RunCommand("pdftoppm -r 72 -f 1 -l 1 -png '" + pdf + "' '" + pdf + "'");
  std::string png = pdf + "-1.png";
  // pdftoppm pads the page number with zeros depending on the document's page count, so both names
  // are tried. If neither exists, the QImage is null.
  if (!std::filesystem::exists(png)) png = pdf + "-01.png";
  return QImage(QString::fromStdString(png));
}

// The bounding box of the pixels that are not white.
QRect Inked(const QImage& image) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (QColor(image.pixel(x, y)).lightness() < 240) box |= QRect(x, y, 1, 1);
  return box;
}

// BYPASSPRINTDLG=Yes lets printing go on without a print dialog. The 320 x 200 screen gives the
// 1.6 ratio checked below.
const char* kHead = "TITLE=Impression\nBUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=200\nBYPASSPRINTDLG=Yes\n";

}  // namespace

TEST(Printing, PrintPageAllPrintsEveryPageButTheMasterPageOnScreenAndFinal) {
  if (!HavePoppler()) GTEST_SKIP() << "no poppler-utils here";
  // The same run is checked with an empty mode and with "final". Both must print the same.
  for (std::string mode : {"", "final"}) {
    SCOPED_TRACE("mode " + mode);
    TempDir dir;
    std::string err = Play(dir, std::string(kHead) +
                                    "MASTERPAGE\nNEWPAGE=Rouge\nPAGECOLOR=255\n"
                                    "PGENTERACTION=\n  PrintPage \"All\" \"" + mode + "\"\n  Exit \"\" \"\"\n"
                                    "NEWPAGE=Vert\nPAGECOLOR=65280\n"
                                    "OBJECTTYPE=5\nNAME=Carre\nX=0\nY=0\nW=160\nH=200\nFILLCOLOR=16711680\nLINEWIDTH=0\n"
                                    "NEWPAGE=Bleu\nPAGECOLOR=16711680\n");
    // The master page makes no file. Each page prints to a file named after its title.
    ASSERT_EQ(Printed(dir), (std::vector<std::string>{"Bleu.pdf", "Rouge.pdf", "Vert.pdf"})) << err;
    struct Want {
      const char* file;
      QColor left, right;
    };
    // Vert's square covers X 0 to 159 of 320 pixels, so its left half shows the square's colour
    // and its right half the page's colour.
    for (Want w : {Want{"Rouge.pdf", Qt::red, Qt::red}, Want{"Vert.pdf", Qt::blue, Qt::green},
                   Want{"Bleu.pdf", Qt::blue, Qt::blue}}) {
      std::string pdf = dir.file(std::string("print/") + w.file);
      EXPECT_EQ(Info(pdf, "Pages"), "1\n") << w.file;
      QImage page = Render(pdf);
      ASSERT_FALSE(page.isNull()) << w.file;
      QRect ink = Inked(page);
      // Fitted to the paper's width: 320 x 200 keeps its proportions.
      EXPECT_NEAR(static_cast<double>(ink.width()) / ink.height(), 1.6, 0.03) << w.file;
      // Samples a quarter of the inked width in from each side, at mid-height, away from the
      // square's edge at the middle.
      QColor l = page.pixelColor(ink.left() + ink.width() / 4, ink.center().y());
      QColor r = page.pixelColor(ink.right() - ink.width() / 4, ink.center().y());
      // The sum of the three channel differences from the wanted colour must stay under 30.
      EXPECT_LT(std::abs(l.red() - w.left.red()) + std::abs(l.green() - w.left.green()) + std::abs(l.blue() - w.left.blue()), 30) << w.file;
      EXPECT_LT(std::abs(r.red() - w.right.red()) + std::abs(r.green() - w.right.green()) + std::abs(r.blue() - w.right.blue()), 30) << w.file;
    }
  }
}

TEST(Printing, PagesByNameStopAtTheFirstMissingOne) {
  if (!HavePoppler()) GTEST_SKIP() << "no poppler-utils here";
  TempDir dir;
  // Pages are printed in the order named. "Deux" prints, the missing "Personne" stops the command,
  // and "Un" is never printed. The short 8 s timeout bounds the run.
  std::string err = Play(dir, std::string(kHead) +
                                  "NEWPAGE=Un\nPGENTERACTION=\n  PrintPage \"Deux|Personne|Un\" \"\"\n"
                                  "  AlertBox \"after\" \"[LastError]\"\n  Exit \"\" \"\"\n"
                                  "NEWPAGE=Deux\n",
                         "", 8);  // the script stops at the error: the player is ended
  EXPECT_EQ(Printed(dir), (std::vector<std::string>{"Deux.pdf"})) << err;
  EXPECT_NE(err.find("Personne"), std::string::npos) << err;
  // No trace of the AlertBox after the error: it was never reached.
  EXPECT_EQ(err.find("query \"after\""), std::string::npos) << "the script stops at the missing page\n" << err;
}

TEST(Printing, ImageSizesInPercentFitAndInches) {
  if (!HavePoppler()) GTEST_SKIP() << "no poppler-utils here";
  TempDir dir;
  // 2400 x 1200 pixels: at 50 % 1200 printer pixels, that is one inch at 1200 dpi.
  QImage picture(2400, 1200, QImage::Format_RGB32);
  picture.fill(Qt::black);
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.file("noir.png"))));
  // Four prints succeed, and the fifth names a file that does not exist.
  std::string err = Play(dir, std::string(kHead) +
                                  "NEWPAGE=Un\nPGENTERACTION=\n"
                                  "  PrintImageFile \"noir.png\" \"50%\"\n"
                                  "  PrintImageFile \"noir.png\" \"\"\n"
                                  "  PrintImageFileWH \"noir.png\" \"4\" \"0\"\n"
                                  "  PrintImageFileWH \"noir.png\" \"0\" \"1.5\"\n"
                                  "  PrintImageFile \"absent.png\" \"100\"\n"
                                  "  AlertBox \"missing\" \"[LastError]\"\n"
                                  "  Exit \"\" \"\"\n");
  std::vector<std::string> files = Printed(dir);
  // Only the four readable images print. Repeated names get " (2)", " (3)" and so on.
  ASSERT_EQ(files.size(), 4u) << err;
  struct Want {
    const char* file;
    double width, height;  // points; 0: the width of the printable area
  };
  // At 50 %, 1200 printer pixels at 1200 dpi are one inch: 72 x 36 points. A width of 4 inches
  // gives 288 points, and height 144 by the 2:1 ratio. A height of 1.5 inches gives 108 points,
  // and width 216.
  for (Want w : {Want{"noir.png.pdf", 72, 36}, Want{"noir.png (2).pdf", 0, 0}, Want{"noir.png (3).pdf", 288, 144},
                 Want{"noir.png (4).pdf", 216, 108}}) {
    QImage page = Render(dir.file(std::string("print/") + w.file));
    ASSERT_FALSE(page.isNull()) << w.file;
    QRect ink = Inked(page);
    if (w.width == 0) {
      // Fitted: as wide as the printable area, within the paper's margins.
      EXPECT_GT(ink.width(), page.width() * 0.8) << w.file;
      EXPECT_NEAR(ink.width(), ink.height() * 2, 3) << w.file;
    } else {
      // At 72 dpi one pixel is one point, so the sizes are checked within 2 points.
      EXPECT_NEAR(ink.width(), w.width, 2) << w.file;
      EXPECT_NEAR(ink.height(), w.height, 2) << w.file;
    }
    // Centred.
    EXPECT_NEAR(ink.center().x(), page.width() / 2, 20) << w.file;
  }
  // The AlertBox shows LastError, and the offscreen player logs it on standard error as a query
  // line.
  EXPECT_NE(err.find("query \"missing\": Impossible de lire l'image absent.png"), std::string::npos) << err;
}

TEST(Printing, TextFilesGetHeaderFooterPageNumbersAndOrientation) {
  if (!HavePoppler()) GTEST_SKIP() << "no poppler-utils here";
  TempDir dir;
  std::string text;
  // 150 lines, each with a tab and CR LF endings.
  for (int i = 1; i <= 150; ++i) text += "ligne " + std::to_string(i) + "\tfin\r\n";
  // Bytes in cp1252, expected back as UTF-8 in pdftotext's output.
  text += "\xE9t\xE9\r\n";
  WriteFileBytes(dir.file("notes.txt"), text);
  // In the header and footer, &p is the page, &n the page count and &f the file's name.
  // PrintDataFile runs after the switch to landscape and has no header. "autre" is not an
  // orientation. The last print names a file that does not exist.
  std::string err = Play(dir, std::string(kHead) +
                                  "NEWPAGE=Un\nPGENTERACTION=\n"
                                  "  PrintTextFile \"Page &p sur &n\" \"Fichier &f\" \"notes.txt\"\n"
                                  "  SetPrinterOrientation \"landscape\"\n"
                                  "  PrintDataFile \"\" \"\" \"notes.txt\"\n"
                                  "  SetPrinterOrientation \"autre\"\n"
                                  "  PrintTextFile \"\" \"\" \"absent.txt\"\n"
                                  "  AlertBox \"missing\" \"[LastError]\"\n"
                                  "  Exit \"\" \"\"\n");
  // The second print of notes.txt gets " (2)", and sorting puts it first because ' ' sorts before
  // '.'.
  ASSERT_EQ(Printed(dir), (std::vector<std::string>{"notes.txt (2).pdf", "notes.txt.pdf"})) << err;
  std::string portrait = dir.file("print/notes.txt.pdf"), landscape = dir.file("print/notes.txt (2).pdf");
  int pages = std::stoi(Info(portrait, "Pages"));
  EXPECT_GE(pages, 2);
  std::string body = Text(portrait);
  // The header shows on the first and the last page, each numbered out of the total.
  EXPECT_NE(body.find("Page 1 sur " + std::to_string(pages)), std::string::npos) << body.substr(0, 400);
  EXPECT_NE(body.find("Page " + std::to_string(pages) + " sur " + std::to_string(pages)), std::string::npos);
  EXPECT_NE(body.find("Fichier notes.txt"), std::string::npos);
  EXPECT_NE(body.find("ligne 150"), std::string::npos);
  EXPECT_NE(body.find("\xC3\xA9t\xC3\xA9"), std::string::npos) << "cp1252 text";
  // The header sits above the first line.
  EXPECT_LT(body.find("Page 1 sur"), body.find("ligne 1 "));
  std::string size = Info(portrait, "Page size"), wide = Info(landscape, "Page size");
  // pdfinfo's page size reads "W x H pts": stod takes the leading width, then the number after
  // 'x'.
  double pw = std::stod(size), ph = std::stod(size.substr(size.find('x') + 1));
  double lw = std::stod(wide), lh = std::stod(wide.substr(wide.find('x') + 1));
  EXPECT_LT(pw, ph) << size;
  EXPECT_GT(lw, lh) << wide;
  // Landscape pages hold fewer lines: more pages; no header there.
  EXPECT_GT(std::stoi(Info(landscape, "Pages")), pages);
  // PrintDataFile was given an empty header, so its pages carry no "Page" line.
  EXPECT_EQ(Text(landscape).find("Page 1"), std::string::npos);
  // A missing text file sets LastError to this message, logged through the AlertBox.
  EXPECT_NE(err.find("query \"missing\": Fichier introuvable !"), std::string::npos) << err;
}

// Caret markup (".TXT") and RTF print formatted, as a text window shows them, between the header
// and the footer.
TEST(Printing, FormattedTextFilesPrintFormatted) {
  if (!HavePoppler()) GTEST_SKIP() << "no poppler-utils here";
  TempDir dir;
  // ^B and ^b surround the bold word and "^^" is one caret, so the expected text is "gras et ^
  // seul" with no markers left.
  WriteFileBytes(dir.file("lecon.txt"), "^Bgras^b et ^^ seul\r\nsuite\r\n");
  // A minimal RTF document whose group {\b riche} is bold.
  WriteFileBytes(dir.file("riche.rtf"), "{\\rtf1\\ansi {\\b riche} texte\\par}");
  std::string err = Play(dir, std::string(kHead) +
                                  "NEWPAGE=Un\nPGENTERACTION=\n"
                                  "  PrintTextFile \"Haut &p sur &n\" \"\" \"lecon.txt\"\n"
                                  "  PrintTextFile \"\" \"Bas &f\" \"riche.rtf\"\n"
                                  "  Exit \"\" \"\"\n");
  ASSERT_EQ(Printed(dir), (std::vector<std::string>{"lecon.txt.pdf", "riche.rtf.pdf"})) << err;
  struct Want {
    const char* file;
    std::vector<std::string> seen, unseen;
  } wants[] = {
      {"print/lecon.txt.pdf", {"Haut 1 sur 1", "gras et ^ seul", "suite"}, {"^B", "^b"}},
      {"print/riche.rtf.pdf", {"riche texte", "Bas riche.rtf"}, {"rtf1", "\\b"}},
  };
  for (const Want& w : wants) {
    std::string body = Text(dir.file(w.file));
    for (const std::string& s : w.seen) EXPECT_NE(body.find(s), std::string::npos) << w.file << ": " << s << "\n" << body;
    // No markup may leak through: caret codes and RTF control words must not be in the extracted
    // text.
    for (const std::string& s : w.unseen) EXPECT_EQ(body.find(s), std::string::npos) << w.file << ": " << s << "\n" << body;
    // The bold word is in a bold font.
    std::string fonts;
    // pdffonts lists the PDF's fonts. A name containing "Bold" shows the bold word got a bold
    // face.
    RunCommand("pdffonts '" + dir.file(w.file) + "'", &fonts);
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << w.file << "\n" << fonts;
  }
}

TEST(Printing, PrintDialogAnswersDecide) {
  if (!HavePoppler()) GTEST_SKIP() << "no poppler-utils here";
  TempDir dir;
  // Without BYPASSPRINTDLG the dialog asks: cancelled prints nothing; PrintSetup says so.
  std::string err = Play(dir,
                         "TITLE=Dialogue\nBUILD=1\nSCREENWIDTH=64\nSCREENHEIGHT=48\n"
                         "NEWPAGE=Un\nPGENTERACTION=\n"
                         "  PrintPage \"\" \"\"\n"
                         "  PrintSetup \"ok\"\n  AlertBox \"setup\" \"[ok]\"\n"
                         "  PrintSetup \"ok\"\n  AlertBox \"setup\" \"[ok]\"\n"
                         "  PrintPage \"Current\" \"\"\n"
                         "  Exit \"\" \"\"\n",
                         ";2;0;;0;1");  // the alert boxes take their answers too
  // Of the two PrintPage commands, only one prints, giving Un.pdf from the current page's title.
  EXPECT_EQ(Printed(dir), (std::vector<std::string>{"Un.pdf"})) << err;
  EXPECT_NE(err.find("[dialog] print \"Current\" -> answered \"\""), std::string::npos) << err;
  EXPECT_NE(err.find("query \"setup\": True"), std::string::npos) << err;
  EXPECT_NE(err.find("query \"setup\": False"), std::string::npos) << err;
  // The first setup was confirmed and the second was not, in that order.
  EXPECT_LT(err.find("setup\": True"), err.find("setup\": False")) << err;
}

// Without a printer, the dialog shows the file the document will be, and the document goes where
// the dialog said: the file it showed or the one the reader typed there; later documents go to
// that folder, also after the printer's setup alone.
TEST(Printing, TheDialogShowsTheFileTheDocumentGoesTo) {
  // Drives QtPrinter in-process, with the dialog replaced by the callback below.
  EnsureQtApp();
  TempDir dir;
  const std::string print = dir.file("print");
  ::setenv("LUDORA_PRINT_DIR", print.c_str(), 1);
  std::string shown, typed;
  // The callback records the file name the printer proposed and puts the typed path in its place
  // when one is set. It asks for 1 copy, and returning true accepts the dialog.
  QtPrinter printer([&](QPrinter& p, const std::string&, int& copies) {
    shown = p.outputFileName().toStdString();
    if (!typed.empty()) p.setOutputFileName(QString::fromStdString(typed));
    copies = 1;
    return true;
  });
  // Begin and End write one document. where receives its path, which must exist afterwards.
  auto printed = [&](const std::string& title) {
    std::string error, where;
    EXPECT_TRUE(printer.Begin(title, 1, error)) << error;
    EXPECT_TRUE(printer.End(false, error, where)) << error;
    EXPECT_TRUE(std::filesystem::exists(where)) << where;
    return where;
  };
  int copies = 0;
  ASSERT_TRUE(printer.Dialog("Current", "Un", copies));
  // With no printer, the proposal is the print folder plus the document's title and ".pdf".
  EXPECT_EQ(shown, print + "/Un.pdf");
  EXPECT_EQ(printed("Un"), shown);
  // Shown again: that name is taken now.
  ASSERT_TRUE(printer.Dialog("Current", "Un", copies));
  // Un.pdf exists now, so the next proposal takes the first free " (2)" name.
  EXPECT_EQ(shown, print + "/Un (2).pdf");
  EXPECT_EQ(printed("Un"), shown);
  // The reader types another place (without an extension): the first document goes there, the
  // next ones of the same dialog beside it under their own names.
  typed = dir.file("ailleurs") + "/mon livre";
  std::filesystem::create_directories(dir.file("ailleurs"));
  ASSERT_TRUE(printer.Dialog("All", "Un", copies));
  // ".pdf" is added to a typed name that has no extension. A later document of the same dialog
  // goes into that folder under its own title.
  EXPECT_EQ(printed("Un"), typed + ".pdf");
  EXPECT_EQ(printed("Deux"), dir.file("ailleurs") + "/Deux.pdf");
  // The setup alone keeps the folder chosen there for what is printed later.
  typed = dir.file("autre") + "/x.pdf";
  std::filesystem::create_directories(dir.file("autre"));
  ASSERT_TRUE(printer.Dialog("PrintSetup", "", copies));
  // The folder chosen in the setup dialog alone still applies to the next print.
  EXPECT_EQ(printed("Trois"), dir.file("autre") + "/Trois.pdf");
  typed.clear();
  ASSERT_TRUE(printer.Dialog("Current", "Quatre", copies));
  // With nothing typed, the proposal keeps the folder chosen last.
  EXPECT_EQ(shown, dir.file("autre") + "/Quatre.pdf");
  ::unsetenv("LUDORA_PRINT_DIR");
}
