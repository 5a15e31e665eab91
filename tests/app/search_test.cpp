#include <cstdlib>

#include <QLineEdit>
#include <QPushButton>

#include "app/commands/search.h"
#include "app/page_navigator.h"
#include "form_fixture.h"
#include "objects/base/page_objects.h"
#include "objects/kinds/text.h"
#include "pages/qt/background.h"
#include "platform/richtext/qt/rich_view.h"
#include "script/vars.h"

namespace ludora::test {
namespace {

class Search : public FormTest {};

// A book of many pages, each with a text label; the needle lies on one page only.
std::string Book(int pages, int needlePage) {
  std::string src = "TITLE=Livre\nBUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=200\n";
  for (int p = 1; p <= pages; ++p) {
    src += "NEWPAGE=P" + std::to_string(p) + "\nOBJECTTYPE=8\nNAME=T" + std::to_string(p) +
           "\nX=0\nY=0\nW=300\nH=100\nTEXT={\\rtf1\\ansi Page " + std::to_string(p) + " du livre";
    if (p == needlePage) src += ", avec une {\\b Aiguille} dedans";
    src += ".\\par}\n";
  }
  return src;
}

TEST_F(Search, FindsOnAPageNeverShownWithoutBuildingTheOthers) {
  auto form = OpenForm(Book(40, 30));
  ASSERT_EQ(form->shownPage(), 1);
  form->RunAction("FindFirst \"aiguille\" \"ALL\"", "", 0, 1);
  Settle(50);
  EXPECT_EQ(form->shownPage(), 30);
  // the pages searched on the way were read from the publication, not built
  for (int p = 2; p < 30; ++p) EXPECT_FALSE(form->navigator().IsBuilt(p)) << p;
  auto* label = qobject_cast<TLudoraText*>(FindObjectByName(form->navigator().current(), "T30"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->View()->textCursor().selectedText(), "Aiguille");
  TFindForm* find = FindFormOf(*form);
  ASSERT_TRUE(find);
  EXPECT_TRUE(find->isVisible());
  EXPECT_TRUE(find->nextButton()->isEnabled());
  EXPECT_EQ(find->entry()->text(), "aiguille");

  // nothing further: the not-found message, the state back to the start (next disabled)
  ::setenv("LUDORA_DIALOG_ANSWERS", "1", 1);
  DialogAnswers::Restart();
  find->nextButton()->click();
  EXPECT_FALSE(find->nextButton()->isEnabled());
  EXPECT_FALSE(find->search().HasMatch());
  EXPECT_EQ(form->shownPage(), 30);

  form->RunAction("CloseWindow \"find\"", "", 0, 1);
  EXPECT_FALSE(find->isVisible());
}

TEST_F(Search, WindowLayoutAndButtons) {
  auto form = OpenForm(Book(2, 2));
  form->RunAction("Find \"\"", "", 0, 1);
  TFindForm* find = FindFormOf(*form);
  ASSERT_TRUE(find);
  EXPECT_EQ(find->windowTitle(), "Rechercher");
  EXPECT_FALSE(find->firstButton()->isEnabled());  // empty entry
  EXPECT_FALSE(find->nextButton()->isEnabled());
  find->entry()->setText("page");
  EXPECT_TRUE(find->firstButton()->isEnabled());
  EXPECT_FALSE(find->nextButton()->isEnabled());
  QPushButton* b[] = {find->firstButton(), find->nextButton(), find->closeButton()};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b[i]->width(), b[0]->width());
    EXPECT_GE(b[i]->height(), 25);
    EXPECT_EQ(b[i]->y(), find->entry()->geometry().bottom() + 1 + 21);
    if (i) {
      EXPECT_EQ(b[i]->x(), b[i - 1]->x() + b[0]->width() + 8);
    }
  }
  EXPECT_LE(std::abs(b[0]->x() - (find->width() - 1 - b[2]->geometry().right())), 1);  // centred
  // the current page only: the match stays on it, and the next one is on it too
  find->firstButton()->click();
  EXPECT_EQ(form->shownPage(), 1);
  EXPECT_TRUE(find->nextButton()->isEnabled());
}

}  // namespace
}  // namespace ludora::test
