#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <QAbstractTextDocumentLayout>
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

std::string ReadFixture(const std::string& name) {
  std::ifstream f(test::SourceDir() + "/tests/platform_richtext_qt/fixtures/" + name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The character format at the first character of word.
QTextCharFormat FormatAt(QTextDocument& doc, const QString& word) {
  QTextCursor c = doc.find(word);
  EXPECT_FALSE(c.isNull()) << word.toStdString();
  QTextCursor at(&doc);
  at.setPosition(c.selectionStart() + 1);
  return at.charFormat();
}

void Click(QWidget* w, QPoint p) {
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
}

class RichDocumentTest : public ::testing::Test {
 protected:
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
    EXPECT_GT(FormatAt(doc, "Chapitre").fontPointSize(), 15);
    auto links = Links(&doc);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].text, "le site");
    EXPECT_EQ(links[0].target, "http://exemple.org/page");
    // the table is a table of two rows and two columns
    QTextCursor c = doc.find("Zoé");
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
  auto at = LinkAt(&doc, links[1].start + 1);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->text, "run");
  EXPECT_FALSE(LinkAt(&doc, 0));
  ASSERT_EQ(Bookmarks(&doc).size(), 1u);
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
    EXPECT_EQ(c.caret ? VisibleTextOfCaret(c.bytes, true) : VisibleTextOf(c.bytes), shown);
    // every word found in the text selects itself in the document
    for (const QString& word : shown.split(QRegularExpression("[\\s\\n]+"), Qt::SkipEmptyParts)) {
      const int at = static_cast<int>(shown.indexOf(word));
      // (markers inside the range are selected with it)
      EXPECT_EQ(VisibleRange(&doc, at, static_cast<int>(word.size())).selectedText().remove(QChar(0xFFFC)), word);
    }
  }
}

TEST_F(RichDocumentTest, FieldsAreSuppliedAndRefreshed) {
  std::map<QString, QString> vars{{"[NAME]", "Zoé"}, {"[A[B]]", "nested"}, {"[EMPTY]", ""}};
  FieldSupplier supply = [&](const QString& n) { return vars[n]; };
  QTextDocument doc;
  LoadRtf(&doc, R"({\rtf1 Hello {\b [Name]}, [a[b]] [Empty]! [open {\v [hidden]} x]})", font_);
  EXPECT_EQ(BuildVariableFields(&doc, supply), 3);
  EXPECT_EQ(VisibleText(&doc), "Hello Zoé, nested ! [open  x]");
  EXPECT_EQ(FormatAt(doc, "Zoé").fontWeight(), QFont::Bold);
  vars["[NAME]"] = QString(60000, QChar('x'));
  vars["[EMPTY]"] = "now";
  EXPECT_EQ(RefreshFields(&doc, supply, [](const QString& n) { return n.contains("[NAME]") || n == "[EMPTY]"; }), 2);
  EXPECT_TRUE(VisibleText(&doc).endsWith(", nested now! [open  x]"));
  EXPECT_EQ(FormatAt(doc, "xxxx").fontWeight(), QFont::Bold);
  vars["[NAME]"] = "Léa";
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
  for (int i = 0; i < 40; ++i) text += QString("Line %1 ").arg(i) + (i % 5 == 4 ? "\n" : "");
  LoadPlain(&a, text.toStdString(), font_);
  a.setTextWidth(120);
  int pos = OverflowPosition(&a, 60);
  ASSERT_GT(pos, 0);
  EXPECT_EQ(OverflowPosition(&a, 100000), -1);
  QString all = VisibleText(&a);
  MoveTail(&a, pos, &b);
  b.setTextWidth(120);
  EXPECT_LE(a.documentLayout()->documentSize().height(), 60);
  QString joined = VisibleText(&a) + VisibleText(&b);
  EXPECT_EQ(joined.remove(QChar(u'\n')), all.remove(QChar(u'\n')));
}

TEST_F(RichDocumentTest, PlainTextDetection) {
  QTextDocument doc;
  LoadAuto(&doc, "caf\xe9\r\nligne", font_);
  EXPECT_EQ(VisibleText(&doc), "café\nligne");
  LoadAuto(&doc, "\xEF\xBB\xBFna\xC3\xAFve", font_);
  EXPECT_EQ(VisibleText(&doc), "naïve");
  LoadAuto(&doc, " {\\rtf1 {\\b x}}", font_);
  EXPECT_EQ(VisibleText(&doc), "x");
}

TEST_F(RichDocumentTest, BadInputShowsWhatCanBeRead) {
  QTextDocument doc;
  std::string deep = "{\\rtf1 before " + std::string(100000, '{') + "{\\pict\\pngblip 12zz34}after";
  LoadRtf(&doc, deep, font_);
  EXPECT_EQ(VisibleText(&doc), "before ");
  LoadRtf(&doc, "{\\rtf1 {\\pict\\pngblip 89504e470d0a1a0aDEADBEEF}{\\pict\\dibitmap0 28000000}{\\pict\\emfblip 01}ok", font_);
  EXPECT_EQ(VisibleText(&doc), "ok");
  LoadRtf(&doc, "{\\rtf1\\fs999999 big}", font_);
  doc.setTextWidth(300);
  EXPECT_EQ(VisibleText(&doc), "big");
  EXPECT_GT(doc.documentLayout()->documentSize().height(), 100);
}

TEST_F(RichDocumentTest, ViewReportsLinkClicksAndScrollsToBookmarks) {
  TRichView view(nullptr);
  view.resize(200, 60);
  view.SetScrollBars(true);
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
  QPoint p = view.cursorRect(QTextCursor(view.document())).center() + QPoint(5, 0);
  Click(view.viewport(), p);
  EXPECT_EQ(text, "click");
  EXPECT_EQ(target, ":far");
  EXPECT_TRUE(view.GotoBookmark("far"));
  EXPECT_GT(view.ScrollPos(), 0);
  EXPECT_FALSE(view.GotoBookmark("nowhere"));
}

}  // namespace
}  // namespace ludora::richtext
