/*
 * Tests the rich text functions and TRichView against QTextDocument. Documents are loaded from
 * RTF, plain text or caret markup, and the tests read back their visible text, formats, links,
 * bookmarks, fields and tables. They also save to RTF and reload, split overflowing text between
 * two documents, and check how a view wraps, paints, copies and reports clicks. Each test loads
 * into a fresh document with the fixture's DejaVu Sans 10 font and compares the results with
 * literal expected values. Most tests also check that SaveRtf followed by LoadRtf gives back the
 * same text and structure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTextTable>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QRegularExpression>
#include <QTextDocument>

#include "common/qt_app.h"
#include "common/test_util.h"
#include "platform/richtext/caret_markup.h"
#include "platform/richtext/qt/rich_document.h"
#include "platform/richtext/qt/rich_view.h"

namespace ludora::richtext {
namespace {

// Opening in binary mode keeps CRLF and non-UTF-8 bytes exactly as stored, so the loaders'
// detection sees the real file. A missing file gives an empty string rather than an error.
std::string ReadFixture(const std::string& name) {
  std::ifstream f(test::SourceDir() + "/tests/platform_richtext_qt/fixtures/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The character format at the first character of word.
QTextCharFormat FormatAt(QTextDocument& doc, const QString& word) {
  // find() returns a cursor selecting the first match, or a null cursor when the word is absent;
  // the EXPECT reports that case, but the function still goes on.
  QTextCursor c = doc.find(word);
  EXPECT_FALSE(c.isNull()) << word.toStdString();
  QTextCursor at(&doc);
  // A cursor's charFormat() is the format of the character before its position, so
  // selectionStart() + 1 yields the format of the word's first character.
  at.setPosition(c.selectionStart() + 1);
  return at.charFormat();
}

// A press carries LeftButton in its buttons, and the release carries NoButton because no button is
// still held. sendEvent delivers each event synchronously, so any handler has run before Click
// returns.
void Click(QWidget* w, QPoint p) {
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
}

class RichDocumentTest : public ::testing::Test {
 protected:
  // A Qt application must exist before any QTextDocument, widget or font is used.
  void SetUp() override { test::EnsureQtApp(); }
  QFont font_{"DejaVu Sans", 10};
};

TEST_F(RichDocumentTest, FilesOfOtherProgramsReadTheSame) {
  for (const char* name : {"pandoc.rtf", "libreoffice.rtf"}) {
    SCOPED_TRACE(name);
    QTextDocument doc;
    LoadAuto(&doc, ReadFixture(name), font_);
    QString text = VisibleText(&doc);
    for (const char* s : {"Chapitre premier", "Le château était très ancien, à l’été 1890.", "Voir le site pour la suite.",
                          "Pomme", "Poire", "Nom", "Âge", "Zoé", "Fin — merci."})
      EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    EXPECT_EQ(FormatAt(doc, "château").fontWeight(), QFont::Bold);
    EXPECT_TRUE(FormatAt(doc, "très").fontItalic());
    EXPECT_FALSE(FormatAt(doc, "ancien").fontItalic());
    // The heading's size is larger than the 10 pt body font.
    EXPECT_GT(FormatAt(doc, "Chapitre").fontPointSize(), 15);
    auto links = Links(&doc);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].text, "le site");
    EXPECT_EQ(links[0].target, "http://exemple.org/page");
    // the table is a table of two rows and two columns
    QTextCursor c = doc.find("Zoé");
    // currentTable() is non-null only when the cursor lies inside a table cell.
    ASSERT_TRUE(c.currentTable());
    EXPECT_EQ(c.currentTable()->rows(), 2);
    EXPECT_EQ(c.currentTable()->columns(), 2);
    // and what we write reads back the same
    QTextDocument again;
    LoadRtf(&again, SaveRtf(&doc), font_);
    EXPECT_EQ(VisibleText(&again), text);
    EXPECT_EQ(Links(&again).size(), 1u);
    EXPECT_EQ(FormatAt(again, "château").fontWeight(), QFont::Bold);
  }
}

TEST_F(RichDocumentTest, LinksBookmarksHiddenTextAndRoundTrip) {
  QTextDocument doc;
  LoadRtf(&doc,
          R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}Go {\uldb there}{\v :end} or {\cf1\uldb run}{\v Beep\'b6Beep}.)"
          R"(\par {\v note}{\*\bkmkstart end}End{\*\bkmkend end} {\field{\*\fldinst HYPERLINK "http://x.org"}{\fldrslt web}}})",
          font_);
  EXPECT_EQ(VisibleText(&doc), "Go there or run.\nEnd web");
  auto links = Links(&doc);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0].text, "there");
  EXPECT_EQ(links[0].target, ":end");
  EXPECT_EQ(links[1].target, QString("Beep") + QChar(0xB6) + "Beep");
  EXPECT_EQ(FormatAt(doc, "run").foreground().color(), QColor(255, 0, 0));
  // links[1].start + 1 lies inside "run"; position 0 is in "Go", outside every link.
  auto at = LinkAt(&doc, links[1].start + 1);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->text, "run");
  EXPECT_FALSE(LinkAt(&doc, 0));
  ASSERT_EQ(Bookmarks(&doc).size(), 1u);
  // The bookmark name is matched regardless of case, and a name with no bookmark gives -1.
  EXPECT_EQ(doc.characterAt(BookmarkPosition(&doc, "END") + 1), QChar('E'));
  EXPECT_EQ(BookmarkPosition(&doc, "none"), -1);

  std::string saved = SaveRtf(&doc);
  QTextDocument again;
  LoadRtf(&again, saved, font_);
  EXPECT_EQ(VisibleText(&again), VisibleText(&doc));
  auto links2 = Links(&again);
  ASSERT_EQ(links2.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(links2[i].text, links[i].text);
    EXPECT_EQ(links2[i].target, links[i].target);
  }
  EXPECT_EQ(BookmarkPosition(&again, "end"), BookmarkPosition(&doc, "end"));
  // Hidden text that is not a link target is written back as its own \v group.
  EXPECT_NE(saved.find("\\v note}"), std::string::npos);  // hidden text kept
}

// Searching reads texts without a document: the same text as the document shows, and a
// match found in it selects the same characters in the document.
TEST_F(RichDocumentTest, VisibleTextWithoutADocumentAndItsRanges) {
  const std::string linked =
      R"({\rtf1{\fonttbl{\f0 Arial;}}Go {\uldb there}{\v :end} or run.\par {\v note}{\*\bkmkstart end}End{\*\bkmkend end})"
      R"( {\field{\*\fldinst HYPERLINK "http://x.org"}{\fldrslt web}}\line two})";
  const std::string caret = "^BUn^b ^Llien=GotoPage \"X\"^l et ^Mmarque^m.\r\nSuite\r\n\r\nFin ^^.\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool caret;
  };
  for (const Case& c : {Case{"pandoc", ReadFixture("pandoc.rtf"), false}, Case{"libreoffice", ReadFixture("libreoffice.rtf"), false},
                        Case{"links", linked, false}, Case{"plain", "ligne un\r\nligne \xE9t\xE9", false},
                        Case{"caret", caret, true}}) {
    SCOPED_TRACE(c.name);
    QTextDocument doc;
    if (c.caret) LoadRtf(&doc, rtf::CaretToRtf(c.bytes, true), font_);
    else LoadAuto(&doc, c.bytes, font_);
    const QString shown = VisibleText(&doc);
    // VisibleTextOf and VisibleTextOfCaret compute the text from the raw bytes alone, and they
    // must agree with what the loaded document shows.
    EXPECT_EQ(c.caret ? VisibleTextOfCaret(c.bytes, true) : VisibleTextOf(c.bytes), shown);
    // every word found in the text selects itself in the document
    for (const QString& word : shown.split(QRegularExpression("[\\s\\n]+"), Qt::SkipEmptyParts)) {
      // indexOf takes the first occurrence, so a repeated word is checked only at its first place.
      const int at = static_cast<int>(shown.indexOf(word));
      // (markers inside the range are selected with it)
      EXPECT_EQ(VisibleRange(&doc, at, static_cast<int>(word.size())).selectedText().remove(QChar(0xFFFC)), word);
    }
  }
}

TEST_F(RichDocumentTest, FieldsAreSuppliedAndRefreshed) {
  // The keys are in upper case while the document writes "[Name]" and "[a[b]]", so references are
  // looked up in upper case. A reference may nest brackets. "[open ... x]" contains a hidden group
  // and so becomes no field, which leaves three fields.
  std::map<QString, QString> vars{{"[NAME]", "Zoé"}, {"[A[B]]", "nested"}, {"[EMPTY]", ""}};
  FieldSupplier supply = [&](const QString& n) { return vars[n]; };
  QTextDocument doc;
  LoadRtf(&doc, R"({\rtf1 Hello {\b [Name]}, [a[b]] [Empty]! [open {\v [hidden]} x]})", font_);
  EXPECT_EQ(BuildVariableFields(&doc, supply), 3);
  // The empty value leaves nothing between "nested" and "!".
  EXPECT_EQ(VisibleText(&doc), "Hello Zoé, nested ! [open  x]");
  // A field keeps the formatting of the reference it replaced.
  EXPECT_EQ(FormatAt(doc, "Zoé").fontWeight(), QFont::Bold);
  vars["[NAME]"] = QString(60000, QChar('x'));
  vars["[EMPTY]"] = "now";
  // The predicate selects only the fields named [NAME] and [EMPTY], so two are refreshed.
  EXPECT_EQ(RefreshFields(&doc, supply, [](const QString& n) { return n.contains("[NAME]") || n == "[EMPTY]"; }), 2);
  EXPECT_TRUE(VisibleText(&doc).endsWith(", nested now! [open  x]"));
  EXPECT_EQ(FormatAt(doc, "x").fontWeight(), QFont::Bold);  // (a value this long has break hints between its letters)
  vars["[NAME]"] = "Léa";
  // Every field is refreshed, which shrinks the 60000-letter value back to three letters.
  RefreshFields(&doc, supply, [](const QString&) { return true; });
  EXPECT_EQ(VisibleText(&doc), "Hello Léa, nested now! [open  x]");
  // saved, a field is its reference again
  std::string saved = SaveRtf(&doc);
  QTextDocument again;
  LoadRtf(&again, saved, font_);
  EXPECT_EQ(VisibleText(&again), "Hello [NAME], [A[B]] [EMPTY]! [open  x]");
}

TEST_F(RichDocumentTest, OverflowMovesTheTailToTheNextBox) {
  QTextDocument a, b;
  Prepare(&a);
  a.setDefaultFont(font_);
  QString text;
  // 40 items of "Line i ", with a newline after every fifth, give eight paragraphs.
  for (int i = 0; i < 40; ++i) text += QString("Line %1 ").arg(i) + (i % 5 == 4 ? "\n" : "");
  LoadPlain(&a, text.toStdString(), font_);
  a.setTextWidth(120);
  // At width 120, the first position that no longer fits in 60 px of height; when everything fits,
  // the result is -1.
  int pos = OverflowPosition(&a, 60);
  ASSERT_GT(pos, 0);
  EXPECT_EQ(OverflowPosition(&a, 100000), -1);
  QString all = VisibleText(&a);
  MoveTail(&a, pos, &b);
  b.setTextWidth(120);
  EXPECT_LE(a.documentLayout()->documentSize().height(), 60);
  QString joined = VisibleText(&a) + VisibleText(&b);
  // Line breaks are removed before comparing because the split may add or remove a paragraph break
  // at the cut.
  EXPECT_EQ(joined.remove(QChar(u'\n')), all.remove(QChar(u'\n')));
}

TEST_F(RichDocumentTest, PlainTextDetection) {
  QTextDocument doc;
  // A lone 0xE9 byte is not valid UTF-8, so it is read as a one-byte encoding; CRLF becomes a
  // single line break.
  LoadAuto(&doc, "caf\xe9\r\nligne", font_);
  EXPECT_EQ(VisibleText(&doc), "café\nligne");
  // A UTF-8 byte order mark selects UTF-8 and is not shown.
  LoadAuto(&doc, "\xEF\xBB\xBFna\xC3\xAFve", font_);
  EXPECT_EQ(VisibleText(&doc), "naïve");
  // Leading spaces before {\rtf1 still count as RTF.
  LoadAuto(&doc, " {\\rtf1 {\\b x}}", font_);
  EXPECT_EQ(VisibleText(&doc), "x");
}

TEST_F(RichDocumentTest, BadInputShowsWhatCanBeRead) {
  QTextDocument doc;
  // 100000 unclosed braces, followed by a picture whose data is not hex, must not stop the loader
  // from keeping the text it has read so far.
  std::string deep = "{\\rtf1 before " + std::string(100000, '{') + "{\\pict\\pngblip 12zz34}after";
  LoadRtf(&doc, deep, font_);
  EXPECT_EQ(VisibleText(&doc), "before ");
  // Corrupt or truncated pictures are dropped, and the text after them is kept.
  LoadRtf(&doc, "{\\rtf1 {\\pict\\pngblip 89504e470d0a1a0aDEADBEEF}{\\pict\\dibitmap0 28000000}{\\pict\\emfblip 01}ok", font_);
  EXPECT_EQ(VisibleText(&doc), "ok");
  // An enormous font size still loads and lays out, giving a tall document.
  LoadRtf(&doc, "{\\rtf1\\fs999999 big}", font_);
  doc.setTextWidth(300);
  EXPECT_EQ(VisibleText(&doc), "big");
  EXPECT_GT(doc.documentLayout()->documentSize().height(), 100);
}

// The page area of a view as painted.
QImage Painted(TRichView& view) {
  // The background is filled white first so that unpainted pixels compare equal to the expected
  // image.
  QImage img(view.size(), QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  view.PaintContents(p, QPoint(0, 0));
  return img;
}

// A word longer than any line breaks anywhere and fills its lines, in time in proportion to its
// length (ctest gives this binary a short time limit: a word of 2 MB took minutes when every line
// looked for the word's end again). The text the engine gives has no trace of how it breaks.
TEST_F(RichDocumentTest, LongWordsBreakAnywhere) {
  QString word;
  // 2 << 20 = 2097152 letters cycling a..z, with no space anywhere.
  for (int i = 0; i < (2 << 20); ++i) word += QChar('a' + i % 26);
  TRichView view(nullptr);
  view.resize(300, 200);
  view.show();
  LoadAuto(view.document(), word.toStdString(), font_);
  view.DocumentReloaded();
  // Scrolling forces layout of the whole document, so every line can be counted.
  view.SetScrollPos(0);  // the whole document laid out
  const QTextLayout* layout = view.document()->firstBlock().layout();
  const qreal width = view.document()->textWidth();
  ASSERT_EQ(width, 300);
  ASSERT_GT(layout->lineCount(), 10000);
  // The samples are the first, second, middle and second-to-last lines; the last line may be only
  // partly full.
  for (int i : {0, 1, layout->lineCount() / 2, layout->lineCount() - 2}) {
    EXPECT_LE(layout->lineAt(i).naturalTextWidth(), width) << i;
    EXPECT_GT(layout->lineAt(i).naturalTextWidth(), width - 20) << i;  // full to the last character that fits
  }
  EXPECT_EQ(VisibleText(view.document()), word);
  QTextDocument again;
  LoadRtf(&again, SaveRtf(view.document()), font_);
  EXPECT_EQ(VisibleText(&again), word);

  // Shorter, through RTF, a field and a link: the same text wherever the engine gives it.
  const QString longWord = word.left(kLongWord + 500);
  // The first 600 letters are bold and the rest plain, then come a field [V] and a link whose
  // hidden target is "Beep".
  const std::string rtf = "{\\rtf1 Une {\\b " + longWord.left(600).toStdString() + "}" + longWord.mid(600).toStdString() +
                          "[V] {\\uldb " + longWord.toStdString() + "}{\\v Beep} fin}";
  QTextDocument doc;
  doc.setTextWidth(300);
  LoadRtf(&doc, rtf, font_);
  EXPECT_EQ(BuildVariableFields(&doc, [&](const QString&) { return longWord; }), 1);
  const QString shown = "Une " + longWord + longWord + " " + longWord + " fin";
  EXPECT_EQ(VisibleText(&doc), shown);
  // The first "a" is the word's first letter, which lies in the bold part.
  EXPECT_EQ(FormatAt(doc, "a").fontWeight(), QFont::Bold);
  // Searching from past the first long word lands on a match inside the field's value;
  // VisibleRange and SelectedText must skip the break hints in it.
  const int at = static_cast<int>(shown.indexOf("cdef", 4 + kLongWord));
  EXPECT_EQ(SelectedText(VisibleRange(&doc, at, 4)), "cdef");
  std::vector<LinkInfo> links = Links(&doc);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].text, longWord);
  EXPECT_EQ(LinkAt(&doc, links[0].start + 5)->text, longWord);
  // a value that did not change is not written again
  FieldSupplier shorter = [&](const QString&) { return longWord.left(kLongWord + 200); };
  EXPECT_EQ(RefreshFields(&doc, shorter, [](const QString&) { return true; }), 1);
  // An unchanged value is not rewritten, so the second refresh counts nothing.
  EXPECT_EQ(RefreshFields(&doc, shorter, [](const QString&) { return true; }), 0);
  QTextDocument saved;
  LoadRtf(&saved, SaveRtf(&doc), font_);
  EXPECT_EQ(VisibleText(&saved), "Une " + longWord + "[V] " + longWord + " fin");
  // what the reader copies
  TRichView copying(nullptr);
  // This copy never has its fields built, so "[V]" is still text; the clipboard must hold no
  // U+200B break hints.
  LoadRtf(copying.document(), rtf, font_);
  copying.SetAllowCopy(true);
  copying.selectAll();
  copying.copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Une " + longWord + "[V] " + longWord + " fin");
  QTextCursor all(&doc);
  all.select(QTextCursor::Document);
  // Break hints are U+200B characters: QTextCursor::selectedText shows them, while SelectedText
  // removes them.
  EXPECT_TRUE(all.selectedText().contains(QChar(0x200B)));
  EXPECT_FALSE(SelectedText(all).contains(QChar(0x200B)));
  RemoveBreakHints(&doc);
  EXPECT_FALSE(doc.toPlainText().contains(QChar(0x200B)));
  // Removing the hints leaves the field holding its refreshed, shorter value.
  EXPECT_EQ(VisibleText(&doc), "Une " + longWord + longWord.left(kLongWord + 200) + " " + longWord + " fin");
}

// Texts without such words are laid out by Qt's own word wrap, pixel for pixel: words of up to a
// line's length move to the next line, a word a little longer than the line breaks where the
// line is full.
TEST_F(RichDocumentTest, OrdinaryTextsWrapAsBefore) {
  const QString text = QStringLiteral("Il \u00e9tait une fois un lecteur qui lisait sans fin. ") +
                       QString(120, QChar('m')) + " puis " + QString(kLongWord - 1, QChar('w')) + " fin.";
  TRichView view(nullptr);
  view.resize(240, 400);
  view.show();
  // The BOM makes LoadPlain read the bytes as UTF-8.
  LoadPlain(view.document(), text.toUtf8().prepend("\xEF\xBB\xBF").toStdString(), font_);
  view.DocumentReloaded();
  QTextDocument plain;
  // A zero margin, the view's paint device and the view's text width give the reference layout the
  // same geometry and font metrics as the view.
  plain.setDocumentMargin(0);
  plain.setDefaultFont(font_);
  plain.setPlainText(text);
  plain.documentLayout()->setPaintDevice(view.viewport());  // the same font metrics
  plain.setTextWidth(view.document()->textWidth());
  ASSERT_EQ(view.document()->toPlainText(), text);  // no break hints
  QImage expected(view.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter p(&expected);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = view.palette();
    plain.documentLayout()->draw(&p, ctx);
  }
  EXPECT_EQ(Painted(view), expected);
  EXPECT_GT(plain.documentLayout()->documentSize().height(), 100);  // it wrapped
}

TEST_F(RichDocumentTest, ViewReportsLinkClicksAndScrollsToBookmarks) {
  TRichView view(nullptr);
  view.resize(200, 60);
  view.SetScrollBars(true);
  // Fifty lines place the bookmark far below the 60 px high view, so jumping to it must scroll.
  std::string rtf = "{\\rtf1 {\\uldb click}{\\v :far}\\par ";
  for (int i = 0; i < 50; ++i) rtf += "line\\par ";
  rtf += "{\\*\\bkmkstart far}far\\par}";
  LoadRtf(view.document(), rtf, QFont("DejaVu Sans", 10));
  view.DocumentReloaded();
  view.show();
  QString text, target;
  QObject::connect(&view, &TRichView::LinkClicked, [&](const QString& t, const QString& g) {
    text = t;
    target = g;
  });
  // The rectangle of the document's first position, moved 5 px right, falls inside "click".
  QPoint p = view.cursorRect(QTextCursor(view.document())).center() + QPoint(5, 0);
  Click(view.viewport(), p);
  EXPECT_EQ(text, "click");
  EXPECT_EQ(target, ":far");
  // GotoBookmark returns true and scrolls when the bookmark exists, and false for an unknown name.
  EXPECT_TRUE(view.GotoBookmark("far"));
  EXPECT_GT(view.ScrollPos(), 0);
  EXPECT_FALSE(view.GotoBookmark("nowhere"));
}

}  // namespace
}  // namespace ludora::richtext
