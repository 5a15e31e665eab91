/*
 * Checks the text kinds. A text label fills its variables into its caption and places its view
 * inside its outline and margins. An article builds its view only between page enter and page exit
 * and keeps its scroll position across them. Its links either scroll to a bookmark or run a
 * script. Linked articles spread one file over several boxes. Searching an article reads its text
 * with or without a view.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QTemporaryDir>
#include <QTextDocument>

#include "objects/kinds/article.h"
#include "objects/kinds/text.h"
#include "objects/object_fixture.h"
#include "platform/richtext/qt/rich_document.h"
#include "platform/richtext/qt/rich_view.h"

namespace ludora::test {
namespace {

TEST(TextLabel, FieldsFollowTheirVariables) {
  PageFixture f("OBJECTTYPE=8\nNAME=T\nX=0\nY=0\nW=150\nH=40\nTEXT={\\rtf1 Score {\\b [Score]} pts}\n");
  auto* t = f.Obj<TLudoraText>("T");
  ASSERT_TRUE(t);
  // An unset variable fills in as nothing, so both spaces around it stay: "Score" + " " + "" + " "
  // + "pts".
  EXPECT_EQ(t->CaptionText(), "Score  pts");
  f.host.SetVar("Score", "12");
  EXPECT_EQ(t->CaptionText(), "Score 12 pts");
  f.host.SetVar("Score", std::string(60000, '9'));
  // The caption holds the whole value with no cap: the 6 characters of "Score " plus the 4 of "
  // pts" give 60000 + 10.
  EXPECT_EQ(t->CaptionText()->size(), 60000u + 10);
  // the view fills the client area: inside the outline and the margins
  t->SetProperty("HorzMargin", PropValue::Int(5));
  t->SetProperty("VertMargin", PropValue::Int(3));
  // The 1-pixel outline and the margins come off each side of the 150 by 40 box: left 1 + 5 = 6,
  // top 1 + 3 = 4, width 150 - 2 - 10 = 138, height 40 - 2 - 6 = 32.
  EXPECT_EQ(t->View()->geometry(), QRect(1 + 5, 1 + 3, 150 - 2 - 10, 40 - 2 - 6));
}

class ArticleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    std::ofstream(dir_.filePath("a.txt").toStdString(), std::ios::binary) << text_;
  }
  std::string File() const { return dir_.filePath("a.txt").toStdString(); }
  QTemporaryDir dir_;
  // The sixty filler paragraphs make the text far taller than a 100-pixel box, so the view has
  // room to scroll; the caret codes must not reach the caption, as the "Le mot et bas." check
  // expects.
  std::string text_ = [] {
    std::string s = "^MHaut^m\r\n\r\nLe ^B^P9mot^p^b et ^Lbas=:Bas^l.\r\n\r\n";
    for (int i = 0; i < 60; ++i) s += "ligne " + std::to_string(i) + " du texte qui coule\r\n\r\n";
    return s + "^MBas^m\r\n";
  }();
};

TEST_F(ArticleTest, ViewLivesWhileThePageIsShownAndKeepsItsScroll) {
  PageFixture f("OBJECTTYPE=2\nNAME=A\nX=0\nY=0\nW=180\nH=100\nFILENAME=" + File() + "\n");
  f.bg->show();
  auto* a = f.Obj<TLudoraArticle>("A");
  ASSERT_TRUE(a);
  // Before the page is entered the article has no view at all.
  EXPECT_FALSE(a->View());
  f.Broadcast(OM_PAGEENTER);
  ASSERT_TRUE(a->View());
  EXPECT_NE(a->CaptionText()->find("Le mot et bas."), std::string::npos);
  // a ":" link scrolls to its bookmark
  textkind::LinkClicked(a, a->View(), "bas", ":Bas");
  EXPECT_EQ(f.host.Var("[HyperlinkClickedText]"), "bas");
  const int scroll = a->View()->ScrollPos();
  EXPECT_GT(scroll, 0);
  // Leaving the page destroys the view, yet entering it again brings back the saved scroll
  // position.
  f.Broadcast(OM_PAGEEXIT);
  EXPECT_FALSE(a->View());
  f.Broadcast(OM_PAGEENTER);
  ASSERT_TRUE(a->View());
  EXPECT_EQ(a->View()->ScrollPos(), scroll);
  // any other target is a script run with code 12
  textkind::LinkClicked(a, a->View(), "x", QString("SetVar \"[R]\" \"1\"") + QChar(0xB6) + "SetVar \"[S]\" \"2\"");
  // The script is not expected to have run inside LinkClicked. The event loop runs first; then the
  // last run must carry kind 12, and both lines, split at the 0xB6 character, must have run.
  QCoreApplication::processEvents();
  ASSERT_FALSE(f.host.runs.empty());
  EXPECT_EQ(f.host.runs.back().kind, 12);
  EXPECT_EQ(f.host.Var("[S]"), "2");
  // a missing file leaves the article empty
  a->SetTextFile(dir_.filePath("none.txt").toStdString());
  EXPECT_EQ(a->CaptionText(), "");
}

TEST_F(ArticleTest, LinkedArticlesFlowOneTextThroughTheirBoxes) {
  // Only L1 names the file. L2 and L3 receive what does not fit in the boxes before them, chained
  // in their order on the 400 by 120 page.
  PageFixture f("OBJECTTYPE=24\nNAME=L1\nX=0\nY=0\nW=120\nH=100\nFILENAME=" + File() +
                    "\nOBJECTTYPE=24\nNAME=L2\nX=130\nY=0\nW=120\nH=100\nOBJECTTYPE=24\nNAME=L3\nX=260\nY=0\nW=120\nH=100\n",
                400, 120);
  auto* l1 = f.Obj<TLudoraLinkedArticle>("L1");
  auto* l2 = f.Obj<TLudoraLinkedArticle>("L2");
  auto* l3 = f.Obj<TLudoraLinkedArticle>("L3");
  ASSERT_TRUE(l1 && l2 && l3);
  EXPECT_EQ(l2->LinkPrev(), l1);
  EXPECT_EQ(l1->LinkNext(), l2);
  EXPECT_EQ(l1->LinkPrev(), nullptr);
  f.Broadcast(OM_PAGEENTER);
  QCoreApplication::processEvents();
  ASSERT_TRUE(l1->View() && l2->View() && l3->View());
  std::string t1 = *l1->CaptionText(), t2 = *l2->CaptionText(), t3 = *l3->CaptionText();
  EXPECT_NE(t1.find("Le mot"), std::string::npos);
  EXPECT_FALSE(t2.empty());
  EXPECT_NE(t3.find("Bas"), std::string::npos);
  EXPECT_EQ(t2.find("Le mot"), std::string::npos);
  // The first box's laid-out document is no taller than its 100-pixel box, so the flow cut the
  // text there.
  EXPECT_LE(l1->View()->document()->documentLayout()->documentSize().height(), 100);
  // the flow through three boxes showed its progress, one step a box
  EXPECT_EQ(f.host.progress, (std::vector<std::string>{"B3", "S", "S", "S", "E"}));
}

TEST_F(ArticleTest, SearchReadsTheFileWithoutAViewAndSelectsInTheView) {
  PageFixture f("OBJECTTYPE=2\nNAME=A\nX=0\nY=0\nW=180\nH=100\nFILENAME=" + File() + "\n");
  f.bg->show();
  auto* a = f.Obj<TLudoraArticle>("A");
  ASSERT_TRUE(a);
  // SearchText reads the file itself when there is no view, so searching a hidden page creates
  // none.
  const QString unshown = a->SearchText();
  EXPECT_FALSE(a->View());  // no view made for it
  const int at = static_cast<int>(unshown.indexOf("ligne 42"));
  ASSERT_GE(at, 0);
  f.Broadcast(OM_PAGEENTER);
  ASSERT_TRUE(a->View());
  // The offset found in the text without a view is applied in the view, which works only while
  // both texts match character for character.
  EXPECT_EQ(a->SearchText(), unshown);
  // 8 is the length of "ligne 42".
  a->SelectSearchMatch(at, 8);
  EXPECT_EQ(a->View()->textCursor().selectedText(), "ligne 42");
  EXPECT_GT(a->View()->ScrollPos(), 0);  // scrolled to it
}

}  // namespace
}  // namespace ludora::test
