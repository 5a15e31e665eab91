/*
 * Implements the print commands and the two paginated printers PrintText and PrintDocument.
 * Commands reach the printer service through the evaluator's engine. A command first runs the
 * optional print dialog, whose copy count is kept in one PrintState shared by every bound command.
 * It then calls Begin, draws in printable-area pixels through the service's painter, and ends with
 * Finish, which calls End. Failures are reported through [LastError]. PrintText and PrintDocument
 * open and close their own job, and split their content into pages between header and footer bands
 * whose codes are filled in per page. FitToPage gives the proportional size used for pictures and
 * pages.
 */
#include "app/commands/printing.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/commands/windows.h"
#include "app/page_navigator.h"
#include "app/work_form.h"
#include "objects/base/ludora_obj.h"
#include "pages/qt/background.h"
#include "pages/qt/page_list.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/qt/picture.h"
#include "platform/richtext/caret_markup.h"
#include "platform/richtext/qt/rich_document.h"
#include "platform/services/printer.h"
#include "script/actioneval.h"
#include "script/messages.h"

namespace ludora {

namespace {

// What the main window keeps between print commands.
struct PrintState {
  // Kept between commands, so a count chosen in one dialog or in PrintSetup also applies to later
  // prints that bypass the dialog.
  int copies = 1;
};

PrinterService& Printer(TActionEval& e) { return *e.engine().services().printer; }

// A failure while printing: [LastError] and the error box.
void Failure(TWorkForm&, TActionEval& e, const std::string& text) { e.vars().SetLastError(text); }

// The print dialog unless the publication bypasses it. False when cancelled.
bool AskDialog(TWorkForm& w, TActionEval& e, PrintState& state, const std::string& what, const std::string& document) {
  // Bypassing leaves state.copies untouched, so the last chosen count (1 at first) is used.
  if (w.publication().settings.bypassPrintDlg) return true;
  int copies = 1;
  // Cancelling also leaves the stored count unchanged.
  if (!Printer(e).Dialog(what, document, copies)) return false;
  state.copies = copies;
  return true;
}

// Ends a document; a failure or the file written is told.
void Finish(TWorkForm& w, TActionEval& e, bool abort) {
  std::string error, where;
  if (!Printer(e).End(abort, error, where)) {
    // An aborted job's error is not reported; only a failure to end a normal job sets [LastError].
    if (!abort) Failure(w, e, error);
    return;
  }
  // A non-empty where means the output was written to a file; setting the LUDORA_PRINT_DIR
  // environment variable suppresses the alert.
  if (!where.empty() && !std::getenv("LUDORA_PRINT_DIR"))
    w.AlertBox(w.publication().settings.title,
               "Aucune imprimante n'est install\xE9" "e : le document a \xE9t\xE9 enregistr\xE9 dans " + where);
}

bool Begin(TWorkForm& w, TActionEval& e, const std::string& title, int copies) {
  std::string error;
  if (Printer(e).Begin(title, copies, error)) return true;
  // When no printer is available, [LastError] gets the not-available message naming the running
  // command's record; otherwise it gets the service's own error text.
  if (!Printer(e).Available()) e.vars().SetLastError(NotAvailableMessage(e.record().name));
  else Failure(w, e, error);
  return false;
}

// Prints picture centred on the printable page at size (empty: fitted).
void PrintPicture(PrinterService& p, const Picture& picture, QSize size) {
  PrintArea area = p.Area();
  if (size.isEmpty()) size = FitToPage(picture.size(), QSize(area.width, area.height));
  // Centred: in a 1000×1400 area, an 800×600 picture starts at (100, 400).
  QRectF target((area.width - size.width()) / 2.0, (area.height - size.height()) / 2.0, size.width(), size.height());
  QPainter& painter = *p.Painter();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Metafiles and images of 24-bit depth or more draw themselves; lower depths are converted to
  // RGB32 first.
  if (picture.isMetafile() || picture.image().depth() >= 24) picture.Draw(painter, target);
  else painter.drawImage(target, picture.image().convertToFormat(QImage::Format_RGB32));
}

std::shared_ptr<const Picture> LoadPicture(TWorkForm& w, TActionEval& e, const std::string& file) {
  std::string why, data;
  std::shared_ptr<const Picture> picture;
  // The read is capped at kMaxPictureFileSize, and the format is chosen from the file name.
  if (ReadPublicationFile(w, file, data, kMaxPictureFileSize))
    picture = Picture::FromData(QByteArray(data.data(), static_cast<qsizetype>(data.size())), PictureFormatFromName(file), &why);
  if (!picture || picture->isNull()) {
    // Any reason from the decoder is appended in parentheses after conversion from UTF-8 to ANSI.
    Failure(w, e, "Impossible de lire l'image " + file + (why.empty() ? std::string() : " (" + Utf8ToAnsi(why) + ")"));
    return nullptr;
  }
  return picture;
}

// PrintImageFile and PrintImageFileWH: size from the percentage or the inches.
void PrintImageFile(TWorkForm& w, TActionEval& e, PrintState& state, bool inches) {
  const std::string& file = e.param(1);
  // The dialog comes before loading, so a cancelled dialog reads no file.
  if (!AskDialog(w, e, state, file, ExtractFileName(file))) return;
  auto picture = LoadPicture(w, e, file);
  if (!picture) return;
  if (!Begin(w, e, ExtractFileName(file), state.copies)) return;
  PrintArea area = Printer(e).Area();
  QSize size;
  if (inches) {
    double wi = std::atof(e.param(2).c_str()), hi = std::atof(e.param(3).c_str());
    double ratio = picture->height() > 0 ? static_cast<double>(picture->width()) / picture->height() : 1.0;
    // A missing or non-positive inch value is derived from the aspect ratio. Example: a 400×200
    // picture (ratio 2) with wi 4 and hi 0 gets hi 2, which is 1200×600 at 300 dpi. When both are
    // missing, size stays empty and the picture is fitted.
    if (wi > 0 && hi <= 0) hi = wi / ratio;
    else if (hi > 0 && wi <= 0) wi = hi * ratio;
    if (wi > 0 && hi > 0)
      size = QSize(static_cast<int>(std::lround(wi * area.dpiX)), static_cast<int>(std::lround(hi * area.dpiY)));
  } else {
    // Only the digits and "-" of the size count ("50%" is 50).
    std::string digits;
    for (char c : e.param(2))
      if ((c >= '0' && c <= '9') || c == '-') digits += c;
    // "-" is kept, so "-20" parses as negative; any value not above 0 leaves size empty, which
    // means fitted.
    long percent = std::strtol(digits.c_str(), nullptr, 10);
    if (percent > 0) {
      // The picture's pixels as printer pixels.
      long long pw = static_cast<long long>(picture->width()) * percent / 100;
      long long ph = static_cast<long long>(picture->height()) * percent / 100;
      size = QSize(static_cast<int>(std::min<long long>(pw, 1 << 24)), static_cast<int>(std::min<long long>(ph, 1 << 24)));
    }
  }
  PrintPicture(Printer(e), *picture, size);
  Finish(w, e, false);
}

void PaintObjectsOf(QWidget& holder, QPainter& painter) {
  // Only direct children that are TLudoraObj and visible relative to holder are painted, in child
  // order, so later children cover earlier ones.
  for (QObject* child : holder.children()) {
    auto* obj = qobject_cast<TLudoraObj*>(child);
    if (obj && obj->isVisibleTo(&holder)) obj->PaintToDC(painter, obj->pos());
  }
}

// Draws the page (its background, the master page's objects when it shows it, then its own
// objects, each by its own print drawing) into painter at the page's size.
void PaintPage(TLudoraBackground& page, QPainter& painter) {
  QSize pageSize = page.size();
  // The background fills the whole page rectangle first, and objects are drawn over it.
  PaintBackground(page.look(), painter, QRect(QPoint(0, 0), pageSize), false, 1.0, 1.0, page.pictureSource());
  // The master page's objects are drawn before the page's own, so the page's objects lie on top.
  if (page.ShowMasterPage())
    for (QObject* child : page.children())
      if (auto* master = qobject_cast<TLudoraBackground*>(child)) PaintObjectsOf(*master, painter);
  PaintObjectsOf(page, painter);
}

// The page as the screen shows it (a picture of its pixels), fitted to the paper.
void PrintScreenPage(TWorkForm& w, TActionEval& e, PrintState& state, int index) {
  QImage image;
  w.navigator().DrawPage(index, [&](TLudoraBackground& page) {
    // When the page is empty, or DrawPage never calls back, image stays null and no print job is
    // opened.
    if (page.size().isEmpty()) return;
    image = QImage(page.size(), QImage::Format_RGB32);
    // Filled white so areas no drawing covers print white instead of uninitialised pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(page, painter);
  });
  if (image.isNull()) return;
  // The job begins only after the page has been rendered to an image.
  if (!Begin(w, e, w.pageList()->PageName(index), state.copies)) return;
  PrintArea area = Printer(e).Area();
  QSize size = FitToPage(image.size(), QSize(area.width, area.height));
  QRectF target((area.width - size.width()) / 2.0, (area.height - size.height()) / 2.0, size.width(), size.height());
  QPainter& painter = *Printer(e).Painter();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image);
  Finish(w, e, false);
}

// The page drawn by its background and its objects at the printer's resolution.
void PrintFinalPage(TWorkForm& w, TActionEval& e, PrintState& state, int index) {
  if (!Begin(w, e, w.pageList()->PageName(index), state.copies)) return;
  PrintArea area = Printer(e).Area();
  QPainter& painter = *Printer(e).Painter();
  w.navigator().DrawPage(index, [&](TLudoraBackground& page) {
    QSize pageSize = page.size();
    if (pageSize.isEmpty()) return;
    // Example: an 800×600 page in a 4800×6400 area fits to 4800×3600, placed at y = 1400, with
    // scale 6 in both directions.
    QSize size = FitToPage(pageSize, QSize(area.width, area.height));
    QRect target((area.width - size.width()) / 2, (area.height - size.height()) / 2, size.width(), size.height());
    // save/restore keeps this page's clip and transform out of later drawing on the shared
    // painter.
    painter.save();
    painter.setClipRect(target);
    painter.translate(target.topLeft());
    painter.scale(static_cast<double>(size.width()) / pageSize.width(),
                  static_cast<double>(size.height()) / pageSize.height());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PaintPage(page, painter);
    painter.restore();
  });
  Finish(w, e, false);
}

void PrintPage(TWorkForm& w, TActionEval& e, PrintState& state) {
  const std::string& pages = e.param(1);
  // "Final" (any case) draws the page at printer resolution; anything else prints the screen
  // image.
  bool final = AnsiSameText(e.param(2), "Final");
  TLDPageList& list = *w.pageList();
  // The first page printed names the file the dialog shows.
  std::string first;
  // Only the file name shown in the dialog is worked out here. For a list of names, only the part
  // before the first "|" is used.
  if (pages.empty() || AnsiSameText(pages, "Current")) first = list.PageName(w.shownPage());
  else if (AnsiSameText(pages, "All")) first = list.count() > 1 ? list.PageName(1) : std::string();
  else if (int index = list.FindPageByName(pages.substr(0, pages.find('|'))); index >= 1) first = list.PageName(index);
  // An empty pages parameter is shown in the dialog as "Current".
  if (!AskDialog(w, e, state, pages.empty() ? "Current" : pages, first)) return;
  auto printOne = [&](int index) {
    if (final) PrintFinalPage(w, e, state, index);
    else PrintScreenPage(w, e, state, index);
  };
  if (pages.empty() || AnsiSameText(pages, "Current")) {
    printOne(w.shownPage());
  } else if (AnsiSameText(pages, "All")) {
    // "All" prints indices 1 to count() - 1, and each page is a separate job through Begin and
    // Finish.
    for (int i = 1; i < list.count(); ++i) printOne(i);
  } else {
    std::size_t pos = 0;
    // "A|B" prints A and then B. An unknown name reports kErrUnknownPage and stops, after the
    // pages before it have already printed.
    while (pos <= pages.size()) {
      std::size_t bar = pages.find('|', pos);
      std::string name = pages.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
      int index = list.FindPageByName(name);
      if (index < 1) {
        e.ReportError(kErrUnknownPage, name);
        return;
      }
      printOne(index);
      if (bar == std::string::npos) break;
      pos = bar + 1;
    }
  }
}

void PrintTextFile(TWorkForm& w, TActionEval& e, PrintState& state) {
  // Cleared first so that a successful print leaves [LastError] empty.
  e.vars().SetLastError("");
  const std::string& file = e.param(3);
  std::string text;
  if (!ReadPublicationFile(w, file, text)) {
    Failure(w, e, "Fichier introuvable !");
    return;
  }
  if (!w.publication().settings.bypassPrintDlg) {
    int copies = 1;
    // Same as AskDialog, but the dialog shows the file name in both places.
    if (!Printer(e).Dialog(ExtractFileName(file), ExtractFileName(file), copies)) return;
    state.copies = copies;
  }
  std::string error;
  bool printed;
  // Caret markup (".TXT") and RTF print formatted, as a text window shows them; other text as it is.
  const bool caret = richtext::IsCaretFileName(file);
  if (caret || rtf::LooksLikeRtf(text)) {
    QTextDocument doc;
    // Caret markup is converted to RTF before loading; other text detected as RTF is loaded as it
    // is.
    if (caret) richtext::LoadRtf(&doc, rtf::CaretToRtf(text, false), QFont());
    else richtext::LoadAuto(&doc, text, QFont());
    // Parameters 1 and 2 are the header and the footer; PrintDocument and PrintText begin and end
    // the job themselves.
    printed = PrintDocument(Printer(e), doc, ExtractFileName(file), e.param(1), e.param(2), state.copies, error);
  } else {
    printed = PrintText(Printer(e), text, ExtractFileName(file), e.param(1), e.param(2), state.copies, error);
  }
  if (!printed) {
    if (!Printer(e).Available()) e.vars().SetLastError(NotAvailableMessage(e.record().name));
    else Failure(w, e, error);
  }
}

void PrintSetup(TWorkForm& w, TActionEval& e, PrintState& state) {
  int copies = 1;
  // Unlike the print commands, this always shows the dialog, even when the publication bypasses
  // it.
  bool ok = Printer(e).Dialog("PrintSetup", "", copies);
  if (ok) state.copies = copies;
  // The variable named by the first parameter receives "True" or "False" according to the dialog's
  // result.
  e.vars().SetVariable(e.param(1), ok ? "True" : "False");
  (void)w;
}

std::string ReplaceCodes(const std::string& text, int page, int pages, const std::string& file, const QDateTime& now) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      // OR-ing with 0x20 lowercases ASCII letters, so "&P" works like "&p". "&&" maps to no code,
      // so the first "&" is copied and the second one is checked against the character after it.
      char c = static_cast<char>(text[i + 1] | 0x20);
      std::string value;
      bool code = true;
      if (c == 'p') value = std::to_string(page);
      else if (c == 'n') value = std::to_string(pages);
      else if (c == 'd') value = now.date().toString(QStringLiteral("dd/MM/yyyy")).toStdString();
      else if (c == 't') value = now.time().toString(QStringLiteral("HH:mm")).toStdString();
      else if (c == 'f') value = file;
      else code = false;
      // Example: "Page &p/&n" on page 2 of 5 becomes "Page 2/5". An unknown code such as "&x", or
      // a trailing "&", is copied unchanged.
      if (code) {
        out += value;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

QSize FitToPage(QSize image, QSize page) {
  // Any non-positive side gives an empty QSize.
  if (image.width() <= 0 || image.height() <= 0 || page.width() <= 0 || page.height() <= 0) return {};
  double ratio = static_cast<double>(image.width()) / image.height();
  auto heightOf = [ratio](long long width) { return std::llround(static_cast<double>(width) / ratio); };
  long long width = image.width();
  // Large steps first, then the last pixels one at a time, as the plain walk would end.
  if (width > page.width() || heightOf(width) > page.height()) {
    width = std::min<long long>(width, page.width());
    width = std::min<long long>(width, static_cast<long long>(page.height() * ratio) + 1);
    while (width > 1 && (width > page.width() || heightOf(width) > page.height())) --width;
  } else {
    while (width < page.width() && heightOf(width) < page.height()) ++width;
  }
  // The height is kept at least 1 for very wide pictures.
  return QSize(static_cast<int>(width), static_cast<int>(std::max<long long>(1, heightOf(width))));
}

namespace {

// The header and footer bands: 270 twips each, when not empty.
struct Bands {
  // 1440 twips make an inch, so at 600 dpi the band is 600 × 270 / 1440 = 112 pixels after integer
  // division. Without a header top is 0, and without a footer bottom is the full height.
  Bands(const PrintArea& area, const std::string& header, const std::string& footer)
      : band(area.dpiY * 270 / 1440),
        top(header.empty() ? 0 : band),
        bottom(area.height - (footer.empty() ? 0 : band)) {}
  int band, top, bottom;
};

void SetBandFont(QPainter& painter) {
  // The same fixed-pitch font serves the bands and PrintText's body, which is what makes
  // eight-character tab stops line up.
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::TypeWriter);
  painter.setFont(font);
}

void DrawBands(QPainter& painter, const PrintArea& area, const Bands& b, const std::string& header,
               const std::string& footer, int page, int pages, const std::string& title, const QDateTime& now) {
  // Each band is one centred line; text that does not fit is not wrapped.
  if (!header.empty())
    painter.drawText(QRect(0, 0, area.width, b.band), Qt::AlignCenter | Qt::TextSingleLine,
                     ToQString(ReplaceCodes(header, page, pages, title, now)));
  if (!footer.empty())
    painter.drawText(QRect(0, b.bottom, area.width, b.band), Qt::AlignCenter | Qt::TextSingleLine,
                     ToQString(ReplaceCodes(footer, page, pages, title, now)));
}

bool NewPageFailed(PrinterService& printer, std::string& error) {
  std::string where;
  // The job is aborted, and whatever error End reported is replaced by a fixed message.
  printer.End(true, error, where);
  error = "L'impression a \xE9" "chou\xE9" "e.";
  // Always false, so callers can return the call's result directly.
  return false;
}

}  // namespace

bool PrintDocument(PrinterService& printer, QTextDocument& doc, const std::string& title, const std::string& header,
                   const std::string& footer, int copies, std::string& error) {
  if (!printer.Begin(title, copies, error)) return false;
  PrintArea area = printer.Area();
  QPainter& painter = *printer.Painter();
  Bands b(area, header, footer);
  const int height = std::max(1, b.bottom - b.top);
  // Laid out at the printer's resolution, in pages of the room between the bands.
  doc.documentLayout()->setPaintDevice(painter.device());
  doc.setPageSize(QSizeF(area.width, height));
  // An empty document still prints one page with its bands.
  const int pages = std::max(1, doc.pageCount());
  // One timestamp for the whole job, so every page shows the same date and time.
  QDateTime now = QDateTime::currentDateTime();
  for (int p = 0; p < pages; ++p) {
    if (p > 0 && !printer.NewPage()) return NewPageFailed(printer, error);
    SetBandFont(painter);
    DrawBands(painter, area, b, header, footer, p + 1, pages, title, now);
    painter.save();
    painter.setClipRect(QRect(0, b.top, area.width, height));
    // The document is shifted up by p × height so that page p's slice lands at b.top. With height
    // 1000 and top 112, page 2 is translated by -1888, so document y 2000 to 3000 draws at 112 to
    // 1112.
    painter.translate(0, b.top - static_cast<double>(p) * height);
    QAbstractTextDocumentLayout::PaintContext context;
    // Limits layout drawing to that same slice of the document.
    context.clip = QRectF(0, static_cast<double>(p) * height, area.width, height);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
  }
  std::string where;
  return printer.End(false, error, where);
}

bool PrintText(PrinterService& printer, const std::string& text, const std::string& title, const std::string& header,
               const std::string& footer, int copies, std::string& error) {
  // The lines and the page breaks.
  struct Line {
    std::size_t start, length;
    bool pageBreak;  // a form feed ends it
  };
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // "\r\n", "\r" and "\n" each end a line, and a form feed ends a line and marks a page break.
    // "a\r\nb\fc" gives "a", "b" (break) and "c". A trailing line end adds no empty last line, and
    // empty text gives no lines.
    std::size_t end = text.find_first_of("\r\n\f", pos);
    if (end == std::string::npos) end = text.size();
    bool ff = end < text.size() && text[end] == '\f';
    lines.push_back({pos, end - pos, ff});
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    // After a form feed the form feed itself is consumed; a following "\r\n" is not, and yields an
    // empty line.
    if (pos < text.size() && (text[pos] == '\n' || (ff && text[pos] == '\f'))) ++pos;
  }
  if (!printer.Begin(title, copies, error)) return false;
  PrintArea area = printer.Area();
  QPainter& painter = *printer.Painter();
  SetBandFont(painter);
  // Metrics are taken on the printer device, so line spacing is in printer pixels.
  QFontMetrics fm(painter.font(), painter.device());
  int lineHeight = std::max(1, fm.lineSpacing());
  Bands b(area, header, footer);
  const int top = b.top, bottom = b.bottom;
  int perPage = std::max(1, (bottom - top) / lineHeight);
  // Pages: a page ends after perPage lines or at a form feed.
  std::vector<std::size_t> pageStarts{0};
  for (std::size_t i = 0, onPage = 0; i < lines.size(); ++i) {
    // Example: with perPage 3, seven lines give page starts 0, 3 and 6. A break on the very last
    // line adds no empty page, and empty text still gets one page.
    if (++onPage == static_cast<std::size_t>(perPage) || lines[i].pageBreak) {
      if (i + 1 < lines.size()) pageStarts.push_back(i + 1);
      onPage = 0;
    }
  }
  int pages = static_cast<int>(pageStarts.size());
  QDateTime now = QDateTime::currentDateTime();
  for (int p = 0; p < pages; ++p) {
    if (p > 0 && !printer.NewPage()) return NewPageFailed(printer, error);
    DrawBands(painter, area, b, header, footer, p + 1, pages, title, now);
    painter.save();
    painter.setClipRect(QRect(0, top, area.width, bottom - top));
    std::size_t end = p + 1 < pages ? pageStarts[p + 1] : lines.size();
    // y is the baseline, so the first line's top sits at the band edge.
    int y = top + fm.ascent();
    for (std::size_t i = pageStarts[p]; i < end; ++i, y += lineHeight) {
      const Line& l = lines[i];
      // Empty lines skip drawing but still advance y, because y moves in the loop's increment.
      if (l.length == 0) continue;
      QString s = ToQString(std::string_view(text).substr(l.start, l.length));
      if (s.contains(QLatin1Char('\t'))) {
        // Tabs every eight characters.
        QString expanded;
        for (QChar c : s) {
          // Stops are counted on the expanded line, so "ab\tc" becomes "ab", six spaces and "c".
          if (c == QLatin1Char('\t')) expanded += QString(8 - expanded.size() % 8, QLatin1Char(' '));
          else expanded += c;
        }
        s = expanded;
      }
      // Long lines run to the clip rectangle and are cut there, not wrapped.
      painter.drawText(0, y, s);
    }
    painter.restore();
  }
  std::string where;
  return printer.End(false, error, where);
}

void RegisterPrintingCommands(CommandTable& t, TWorkForm& w) {
  // One PrintState is shared through the shared_ptr by every command below, so a copy count chosen
  // by any of them applies to all.
  auto state = std::make_shared<PrintState>();
  t.Bind(Cmd::PrintPage, [&w, state](TActionEval& e) { PrintPage(w, e, *state); });
  t.Bind(Cmd::PrintImageFile, [&w, state](TActionEval& e) { PrintImageFile(w, e, *state, false); });
  t.Bind(Cmd::PrintImageFileWH, [&w, state](TActionEval& e) { PrintImageFile(w, e, *state, true); });
  t.Bind(Cmd::PrintTextFile, [&w, state](TActionEval& e) { PrintTextFile(w, e, *state); });
  // Data files print through the same handler as text files.
  t.Bind(Cmd::PrintDataFile, [&w, state](TActionEval& e) { PrintTextFile(w, e, *state); });
  t.Bind(Cmd::PrintSetup, [&w, state](TActionEval& e) { PrintSetup(w, e, *state); });
  t.Bind(Cmd::SetPrinterOrientation,
         [](TActionEval& e) { Printer(e).SetLandscape(AnsiSameText(e.param(1), "Landscape")); });
}

}  // namespace ludora
