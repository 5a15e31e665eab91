/*
 * Tests the query, input and password dialogs in two ways. Built directly, a dialog is checked for
 * its icon, button sizes and spacing, the cap on the number of buttons, and the result of a click
 * or of Escape. Through ShowQuery, ShowInputBox and AskPassword, answers come from
 * LUDORA_DIALOG_ANSWERS, a semicolon-separated list with one answer taken per dialog. Answers sets
 * that list and restarts its reader; TearDown unsets it so it does not reach later tests.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "app/dialogs.h"
#include "common/qt_app.h"

using namespace ludora;

namespace {

class Dialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureQtApp(); }
  void TearDown() override { ::unsetenv("LUDORA_DIALOG_ANSWERS"); }
  void Answers(const char* list) {
    ::setenv("LUDORA_DIALOG_ANSWERS", list, 1);
    // Restart comes after setenv so that the next dialog takes the first answer of this list.
    DialogAnswers::Restart();
  }
};

}  // namespace

TEST_F(Dialogs, QueryLayoutButtonsAndIcon) {
  // The last label holds a single Latin-1 byte, and the check below expects it back as UTF-8.
  TQueryForm three("Quiz", "Une question|sur deux lignes", "Oui|Non|Peut-\xEAtre", "", DialogStyle{});
  ASSERT_EQ(three.buttons().size(), 3u);
  EXPECT_TRUE(three.questionIcon());
  EXPECT_EQ(three.messageLabel()->text(), QString("Une question\nsur deux lignes"));
  int w = three.buttons()[0]->width();
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(three.buttons()[i]->width(), w);
    EXPECT_GE(three.buttons()[i]->height(), 25);
    EXPECT_EQ(three.buttons()[i]->y(), three.buttons()[0]->y());
    if (i) {
      // Buttons sit left to right with an 8-pixel gap. For example, w = 60 and a first x of 10 put
      // the second button at x = 78.
      EXPECT_EQ(three.buttons()[i]->x(), three.buttons()[i - 1]->x() + w + 8);
    }
  }
  EXPECT_GE(w, 45);
  EXPECT_EQ(three.buttons()[2]->text(), QString::fromUtf8("Peut-\xC3\xAAtre"));
  // Buttons sit 24 pixels below the lower of picture and message.
  int blockBottom = std::max(three.messageLabel()->geometry().bottom(), three.imageLabel()->geometry().bottom()) + 1;
  EXPECT_EQ(three.buttons()[0]->y(), blockBottom + 24);
  // Clicking the second button gives 2, so results count from 1 and 0 means cancel, as Escape
  // shows below.
  three.buttons()[1]->click();
  EXPECT_EQ(three.result(), 2);

  TQueryForm one("Alerte", "Attention", "OK", "", DialogStyle{});
  EXPECT_FALSE(one.questionIcon());
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&one, &esc);
  EXPECT_EQ(one.result(), 0);

  std::string many;
  // This builds "0|1|...|59", which is 60 labels; only the first 50 become buttons.
  for (int i = 0; i < 60; ++i) many += (i ? "|" : "") + std::to_string(i);
  TQueryForm capped("x", "y", many, "", DialogStyle{});
  EXPECT_EQ(capped.buttons().size(), 50u);
}

TEST_F(Dialogs, UnattendedAnswersInOrder) {
  Answers("2;;7;oops");
  // "2" picks B. The empty answer, the missing button 7, the non-number "oops" and the exhausted
  // list each give 0.
  EXPECT_EQ(ShowQuery("t", "m", "A|B|C", "", DialogStyle{}), 2);
  EXPECT_EQ(ShowQuery("t", "m", "A|B|C", "", DialogStyle{}), 0);  // empty = cancel
  EXPECT_EQ(ShowQuery("t", "m", "A|B|C", "", DialogStyle{}), 0);  // no button 7
  EXPECT_EQ(ShowQuery("t", "m", "A|B|C", "", DialogStyle{}), 0);
  EXPECT_EQ(ShowQuery("t", "m", "A|B|C", "", DialogStyle{}), 0);  // exhausted

  Answers("Bonjour;");
  EXPECT_EQ(ShowInputBox("t", "p", "avant", DialogStyle{}), std::optional<std::string>("Bonjour"));
  // The empty answer after the semicolon cancels the box, which gives nullopt.
  EXPECT_EQ(ShowInputBox("t", "p", "avant", DialogStyle{}), std::nullopt);
}

TEST_F(Dialogs, PasswordOneAttemptWithoutRegardToCase) {
  // "SECRET" and "secreT" both match. "wrong" opens an error box that takes the "1". The final
  // empty answer cancels.
  Answers("SECRET;secreT;wrong;1;");
  EXPECT_EQ(AskPassword("Secret", DialogStyle{}), kPasswordOk);
  EXPECT_EQ(AskPassword("Secret", DialogStyle{}), kPasswordOk);
  EXPECT_EQ(AskPassword("Secret", DialogStyle{}), kPasswordWrong);  // the error box takes "1"
  EXPECT_EQ(AskPassword("Secret", DialogStyle{}), kPasswordCancelled);

  TPasswordEntryForm form{DialogStyle{}};
  EXPECT_FALSE(form.okButton()->isEnabled());
  form.edit()->setText("x");
  EXPECT_TRUE(form.okButton()->isEnabled());
  EXPECT_EQ(form.edit()->echoMode(), QLineEdit::Password);
}
