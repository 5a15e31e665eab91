// Edit fields, list boxes, combo boxes and track bars: the variables follow the reader and the
// objects follow the variables; the list and track-bar commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

#include "object_fixture.h"
#include "objects/base/kind_commands.h"
#include "objects/kinds/combo_box.h"
#include "objects/kinds/edit_field.h"
#include "objects/kinds/list_box.h"
#include "objects/kinds/track_bar.h"

namespace ludora {
namespace {

using test::Mouse;
using test::PageFixture;
using test::PageLookup;

// Counts the host's recorded script runs whose kind matches; the host keeps every run since the
// fixture was built, so three typed characters give 3 for kEditChange.
int CountRuns(const test::TestHost& h, int kind) {
  int n = 0;
  for (const auto& r : h.runs) n += r.kind == kind ? 1 : 0;
  return n;
}

// Sends the press and then the release straight to the widget with sendEvent, so the widget
// handles the key at once, without the event loop and without needing the focus; text is what the
// widget receives as typed.
void Key(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, key, mods, text);
  QApplication::sendEvent(w, &release);
}

// Letters map to their key by upper-case offset from 'A', so 'b' gives Key_A + 1 with the text "b"
// kept lower case; every other character is mapped by its offset from '0', so the helper is meant
// for letters and digits.
void Type(QWidget* w, const QString& text) {
  for (QChar c : text)
    Key(w, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_0 + (c.unicode() - '0'), QString(c));
}

// --- Track bar

TEST(TrackBar, DragFollowsTheGeometryAndRoundsHalvesToEven) {
  // A horizontal bar 110 pixels wide with a 10-pixel thumb leaves 100 pixels of travel for the
  // range 0..10, so one step is 10 pixels; the thumb is centred vertically at y 5 in the height of
  // 20.
  PageFixture f(
      "OBJECTTYPE=16\nNAME=T\nX=0\nY=0\nW=110\nH=20\nMIN=0\nMAX=10\nVARNAME=Vol\n"
      "OBJACTION=SetVar \"[Done]\" \"[Done]x\"\nCHANGINGACTION=SetVar \"[Seen]\" \"[Seen][Vol],\"\n");
  auto* t = f.Obj<TLudoraTrackBar>("T");
  ASSERT_NE(t, nullptr);
  // Initialising writes the starting value, here the minimum 0, into [Vol] even though no
  // INITSTATE is given.
  f.Broadcast(OM_INITIALIZE);
  EXPECT_EQ(f.host.Var("Vol"), "0");
  EXPECT_EQ(t->ThumbRect(), QRect(0, 5, 10, 10));
  // The thumb grabbed at its middle and dragged 50 pixels: 50 / 100 x 10 = 5.
  Mouse(t, QEvent::MouseButtonPress, QPoint(5, 10));
  // No button changes on the move, but the left button is held, so this is a drag from x 5 to x
  // 55.
  Mouse(t, QEvent::MouseMove, QPoint(55, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(t->Value(), 5);
  EXPECT_EQ(f.host.Var("Vol"), "5");
  // ChangingAction runs during the drag without processEvents; the last recorded run has kind 22
  // and flags 1.
  EXPECT_EQ(f.host.Var("Seen"), "5,");  // ChangingAction at once, flags 1
  EXPECT_EQ(f.host.runs.back().flags, 1);
  EXPECT_EQ(f.host.runs.back().kind, 22);
  // 25 pixels: 2.5 -> 2 (to even); 35: 3.5 -> 4.
  Mouse(t, QEvent::MouseMove, QPoint(30, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(t->Value(), 2);
  Mouse(t, QEvent::MouseMove, QPoint(40, 10), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(t->Value(), 4);
  // The thumb's left edge is the value times 10 pixels per step: 4 x 10 = 40.
  EXPECT_EQ(t->ThumbRect().left(), 40);
  // Moves alone never run the change script; it waits for the release.
  EXPECT_EQ(f.host.Var("Done"), "");
  Mouse(t, QEvent::MouseButtonRelease, QPoint(40, 10));
  // The change script is posted rather than run, so it only appears after the event loop is
  // processed.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Done"), "x");  // ChangeAction once, deferred, after the drag
  // A click right of the thumb: one step.
  Mouse(t, QEvent::MouseButtonPress, QPoint(100, 10));
  Mouse(t, QEvent::MouseButtonRelease, QPoint(100, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(t->Value(), 5);
  EXPECT_EQ(f.host.Var("Done"), "xx");
}

TEST(TrackBar, VariableIsClampedWithoutScriptsAndOnChangeReplacesThem) {
  // ALIGN=1 makes the bar vertical; with H=110 and a 10-pixel thumb there are 100 pixels for
  // 0..100, one pixel per unit, so 30 puts the thumb's top at 110 - 30 - 10 = 70.
  PageFixture f(
      "OBJECTTYPE=16\nNAME=T\nX=0\nY=0\nW=20\nH=110\nALIGN=1\nMIN=0\nMAX=100\nINITSTATE=30\nVARNAME=Vol\n"
      "OBJACTION=SetVar \"[Done]\" \"[Done]x\"\n");
  auto* t = f.Obj<TLudoraTrackBar>("T");
  f.Broadcast(OM_INITIALIZE);
  EXPECT_EQ(t->Value(), 30);
  EXPECT_EQ(f.host.Var("Vol"), "30");
  // Vertical: the top is the maximum; 30 % of 100 pixels up from the bottom.
  EXPECT_EQ(t->ThumbRect(), QRect(5, 110 - 30 - 10, 10, 10));
  // A value above MAX is clamped to 100; the variable's changes never run the change script, so
  // [Done] stays empty.
  f.host.SetVar("Vol", "500");
  QCoreApplication::processEvents();
  EXPECT_EQ(t->Value(), 100);
  // Text that is not a number leaves the value where it was.
  f.host.SetVar("Vol", "loud");
  EXPECT_EQ(t->Value(), 100);
  EXPECT_EQ(f.host.Var("Done"), "");
  // Setting the maximum below the value moves the value and raises the change event.
  PageLookup lookup(f.bg.get());
  // The commands find T by name only once they are registered with the page's lookup.
  RegisterKindCommands(f.host.engine.commands(), lookup);
  f.host.engine.RunAction("TrackBarSetMax \"T\" \"40\"\r\n", 0, 1, 25, "Test");
  QCoreApplication::processEvents();
  // A maximum of 40 under the value 100 pulls the value down, writes [Vol] and posts the change
  // script.
  EXPECT_EQ(t->Value(), 40);
  EXPECT_EQ(f.host.Var("Vol"), "40");
  EXPECT_EQ(f.host.Var("Done"), "x");
  // The media player's hook instead of variable and script.
  int got = -1;
  // With OnChange set, a change calls the hook with the new value and writes no variable: the
  // minimum 45 lifts the value from 40 to 45 while [Vol] keeps "40".
  t->OnChange = [&](int v) { got = v; };
  f.host.engine.RunAction("TrackBarSetMin \"T\" \"45\"\r\n", 0, 1, 25, "Test");
  QCoreApplication::processEvents();
  EXPECT_EQ(got, 45);
  EXPECT_EQ(f.host.Var("Vol"), "40");
  // A maximum below the minimum and a range of 0 leave the value at the minimum, thumb at the start.
  t->OnChange = nullptr;
  // A maximum of 10 under the minimum 45 leaves the value at 45.
  t->SetMaximum(10);
  EXPECT_EQ(t->Value(), 45);
  t->SetMaximum(45);
  // With a range of 0 the thumb sits at the start, which for a vertical bar is the bottom: QRect's
  // bottom is y + height - 1 = 109.
  EXPECT_EQ(t->ThumbRect().bottom(), 109);
}

// --- Lists

TEST(ListBox, MultiSelectionWritesCarriageReturnsAndFollowsTheVariable) {
  // TEXT's indented continuation lines become the items A, B and C.
  PageFixture f(
      "OBJECTTYPE=10\nNAME=L\nX=0\nY=0\nW=80\nH=90\nTEXT=A\n  B\n  C\nMULTISELECT=Yes\nVARNAME=Pick\n"
      "DBLCLICK=SetVar \"[Double]\" \"twice\"\n"
      "OBJACTION=SetVar \"[Runs]\" \"[Runs]x\"\n");
  auto* l = f.Obj<TLudoraListBox>("L");
  ASSERT_NE(l, nullptr);
  f.Broadcast(OM_INITIALIZE);
  ASSERT_EQ(l->Items().Count(), 3);
  QItemSelectionModel* sel = l->ListBox()->selectionModel();
  // The reader picks A, then C with Ctrl.
  sel->select(l->Items().index(0), QItemSelectionModel::ClearAndSelect);
  sel->select(l->Items().index(2), QItemSelectionModel::Select);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Pick"), "A\rC");
  EXPECT_EQ(f.host.Var("Runs"), "xx");
  // A value selects rows by case-insensitive text match: "b" picks B.
  f.host.SetVar("Pick", "b");
  EXPECT_EQ(l->SelectedRows(), std::vector<int>{1});
  // CR LF separates the texts; Z matches no item and is skipped, and the rows come back in list
  // order, 0 and 2.
  f.host.SetVar("Pick", "C\r\nA\r\nZ");
  EXPECT_EQ(l->SelectedRows(), (std::vector<int>{0, 2}));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Runs"), "xx");  // the variable's changes run nothing
  // A double click runs DblClickAction (code 25, deferred).
  emit l->ListBox()->doubleClicked(l->Items().index(1));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Double"), "twice");
  EXPECT_EQ(f.host.runs.back().kind, 25);
}

TEST(ListBox, ItemsFollowTheirVariablesAndSingleSelectionByTextOrIndex) {
  // L takes its items from [Fruits]; N has VARTYPE=1, so [Num] holds a 1-based row number instead
  // of the text.
  PageFixture f(
      "OBJECTTYPE=10\nNAME=L\nX=0\nY=0\nW=80\nH=90\nTEXT=[Fruits]\nVARNAME=Pick\n"
      "OBJECTTYPE=10\nNAME=N\nX=0\nY=0\nW=80\nH=90\nTEXT=un\n  deux\nVARTYPE=1\nVARNAME=Num\n");
  // Both variables are set before initialising, so the items and the case-insensitive match of
  // "POIRE" to row 1 come from them.
  f.host.SetVar("Fruits", "pomme\r\npoire\r\nkiwi");
  f.host.SetVar("Pick", "POIRE");
  f.Broadcast(OM_INITIALIZE);
  auto* l = f.Obj<TLudoraListBox>("L");
  EXPECT_EQ(l->Items().Count(), 3);
  EXPECT_EQ(l->SelectedRows(), std::vector<int>{1});
  // A lone carriage return also separates items; after the items change, the selection is taken
  // again from [Pick], and "poire" is now the second of two rows.
  f.host.SetVar("Fruits", "kiwi\rpoire");
  EXPECT_EQ(l->Items().Count(), 2);
  EXPECT_EQ(l->SelectedRows(), std::vector<int>{1});
  f.host.SetVar("Pick", "banane");
  EXPECT_TRUE(l->SelectedRows().empty());
  auto* n = f.Obj<TLudoraListBox>("N");
  // In 1-based form, "2" selects row 1, and selecting row 0 writes "1".
  f.host.SetVar("Num", "2");
  EXPECT_EQ(n->SelectedRows(), std::vector<int>{1});
  n->ListBox()->selectionModel()->select(n->Items().index(0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(f.host.Var("Num"), "1");
  f.host.SetVar("Num", "deux");  // not a number: no selection
  EXPECT_TRUE(n->SelectedRows().empty());
}

TEST(ComboBox, IndexVariableSelectsAndZeroDeselects) {
  // VARTYPE=1 makes [Col] a 1-based index; LINEWIDTH=2 takes part in the object's height.
  PageFixture f(
      "OBJECTTYPE=11\nNAME=C\nX=0\nY=0\nW=80\nH=50\nLINEWIDTH=2\nTEXT=rouge\n  vert\n  bleu\nVARTYPE=1\nVARNAME=Col\n"
      "OBJACTION=SetVar \"[Runs]\" \"[Runs]x\"\n");
  auto* c = f.Obj<TLudoraComboBox>("C");
  ASSERT_NE(c, nullptr);
  f.Broadcast(OM_INITIALIZE);
  // The object is 4 pixels taller than the inner combo box's height hint.
  EXPECT_EQ(c->height(), c->ComboBox()->sizeHint().height() + 4);
  f.host.SetVar("Col", "2");
  EXPECT_EQ(c->ComboBox()->currentIndex(), 1);
  // Index "0" clears the choice, leaving currentIndex at -1.
  f.host.SetVar("Col", "0");
  EXPECT_EQ(c->ComboBox()->currentIndex(), -1);
  // Chosen takes the 0-based index, so 2 writes "3", and it posts OBJACTION only when the value
  // differs from the current one.
  c->Chosen(2);
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Col"), "3");
  EXPECT_EQ(f.host.Var("Runs"), "x");
  c->Chosen(2);  // the same value again runs nothing
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Runs"), "x");
}

TEST(ListCommands, ItemsPositionsAllSelectedAndSort) {
  // Box is of kind 5, not a list, and checks that list commands leave other kinds alone.
  PageFixture f(
      "OBJECTTYPE=10\nNAME=L\nX=0\nY=0\nW=80\nH=90\nTEXT=b\n  a\n  c\nMULTISELECT=Yes\nVARNAME=Pick\n"
      "OBJECTTYPE=5\nNAME=Box\nX=0\nY=0\nW=10\nH=10\n");
  PageLookup lookup(f.bg.get());
  RegisterKindCommands(f.host.engine.commands(), lookup);
  f.Broadcast(OM_INITIALIZE);
  auto* l = f.Obj<TLudoraListBox>("L");
  // Each line is run as a one-line script ended by CR LF.
  auto run = [&](const std::string& line) { f.host.engine.RunAction(line + "\r\n", 0, 1, 25, "Test"); };
  auto items = [&] { return l->Items().Joined(); };
  // Each case runs one command and gives the items joined with "|" afterwards; positions are
  // 1-based, a position of 0 or past the end appends, and out-of-range deletes, changes and moves
  // do nothing, as the rows show.
  struct Case {
    const char* line;
    const char* items;
  } cases[] = {
      {"ListBoxAddItem \"L\" \"1\" \"z\"", "z|b|a|c"},
      {"ListBoxAddItem \"L\" \"0\" \"end\"", "z|b|a|c|end"},
      {"ListBoxAddItem \"L\" \"99\" \"far\"", "z|b|a|c|end|far"},
      {"ListBoxDeleteItem \"L\" \"6\"", "z|b|a|c|end"},
      {"ListBoxDeleteItem \"L\" \"9\"", "z|b|a|c|end"},
      {"ListBoxChangeItem \"L\" \"5\" \"d\"", "z|b|a|c|d"},
      {"ListBoxChangeItem \"L\" \"0\" \"no\"", "z|b|a|c|d"},
      {"ListBoxMoveItem \"L\" \"1\" \"5\"", "b|a|c|d|z"},
      {"ListBoxMoveItem \"L\" \"5\" \"5\"", "b|a|c|d|z"},
      {"ListBoxMoveItem \"L\" \"2\" \"7\"", "b|a|c|d|z"},
      {"ListBoxAddItem \"L\" \"all\" \"x|y[#13][#10]w\"", "b|a|c|d|z|x|y|w"},
      {"ListBoxSort \"L\"", "a|b|c|d|w|x|y|z"},
      {"ListBoxAddItem \"L\" \"0\" \"m\"", "a|b|c|d|w|x|y|z|m"},  // sorted once, not kept sorted
      {"ListBoxSort \"L\" \"True\"", "a|b|c|d|m|w|x|y|z"},
      {"ListBoxAddItem \"L\" \"0\" \"e\"", "a|b|c|d|e|m|w|x|y|z"},
  };
  // The cases run in order on one list, so each row's expectation depends on all the rows before
  // it.
  for (const Case& c : cases) {
    run(c.line);
    EXPECT_EQ(items(), c.items) << c.line;
  }
  // ListBoxGetItem is 1-based as well; 0 and 11 (past the 10 items) give an empty value.
  run("ListBoxGetItem \"L\" \"2\" \"[Got]\"");
  EXPECT_EQ(f.host.Var("Got"), "b");
  run("ListBoxGetItem \"L\" \"0\" \"[Got]\"");
  EXPECT_EQ(f.host.Var("Got"), "");
  run("ListBoxGetItem \"L\" \"11\" \"[Got]\"");
  EXPECT_EQ(f.host.Var("Got"), "");
  run("ListBoxSize \"L\" \"[N]\"");
  EXPECT_EQ(f.host.Var("N"), "10");
  // The search ignores case, so "M" finds m at position 6; no match gives 0.
  run("ListBoxFindItem \"L\" \"M\" \"[At]\"");
  EXPECT_EQ(f.host.Var("At"), "6");
  run("ListBoxFindItem \"L\" \"q\" \"[At]\"");
  EXPECT_EQ(f.host.Var("At"), "0");
  // The selection comes back from the variable after every change.
  f.host.SetVar("Pick", "m\ry");
  run("ListBoxAddItem \"L\" \"1\" \"0\"");
  EXPECT_EQ(l->SelectedRows(), (std::vector<int>{6, 9}));
  // SELECTED deletes the selected rows m and y; ALL empties the list.
  run("ListBoxDeleteItem \"L\" \"SELECTED\"");
  EXPECT_EQ(items(), "0|a|b|c|d|e|w|x|z");
  run("ListBoxDeleteItem \"L\" \"ALL\"");
  EXPECT_EQ(l->Items().Count(), 0);
  // Another kind: nothing; no object: the error.
  run("ListBoxSize \"Box\" \"[N]\"");
  EXPECT_EQ(f.host.Var("N"), "10");
  run("ListBoxSize \"Nobody\" \"[N]\"");
  EXPECT_EQ(f.host.Var("LastError"), "\"Nobody\"||Cet objet n'existe pas.");
}

// --- Edit field

TEST(EditField, TypingWritesTheVariableAndScriptsDoNotRunChangeAction) {
  PageFixture f(
      "OBJECTTYPE=9\nNAME=E\nX=0\nY=0\nW=100\nH=24\nVARNAME=Name\nEDITCASE=1\n"
      "OBJACTION=SetVar \"[Runs]\" \"[Runs]x\"\n");
  auto* e = f.Obj<TLudoraEditField>("E");
  ASSERT_NE(e, nullptr);
  f.Broadcast(OM_INITIALIZE);
  ASSERT_NE(e->LineEdit(), nullptr);
  // Each keystroke writes [Name] at once and posts OBJACTION, so three characters give three
  // kEditChange runs.
  Type(e->LineEdit(), "ab");
  EXPECT_EQ(f.host.Var("Name"), "AB");
  Type(e->LineEdit(), "c");
  EXPECT_EQ(f.host.Var("Name"), "ABC");
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Runs"), "xxx");
  EXPECT_EQ(CountRuns(f.host, objevent::kEditChange), 3);
  // The script's single byte \xE9 reaches the field as é; a change made by a script posts no
  // OBJACTION, so [Runs] stays "xxx".
  f.host.engine.RunAction("SetVar \"[Name]\" \"Zo\xE9\"\r\n", 0, 1, 25, "Test");
  QCoreApplication::processEvents();
  EXPECT_EQ(e->LineEdit()->text(), QString::fromUtf8("Zoé"));
  EXPECT_EQ(f.host.Var("Runs"), "xxx");
  // The single-line layout: "Mg" high plus 1, LineWidth + 4 from the left, 2 x LineWidth + 5 narrower.
  EXPECT_EQ(e->LineEdit()->x(), 5);
  EXPECT_EQ(e->LineEdit()->width(), 100 - 7);
}

TEST(EditField, NumbersOnlyPasteAndLongValues) {
  // EDITNUMBER=Yes accepts only numbers; EDITLEN=5 caps the length.
  PageFixture f("OBJECTTYPE=9\nNAME=E\nX=0\nY=0\nW=100\nH=24\nVARNAME=Num\nEDITNUMBER=Yes\nEDITLEN=5\n");
  auto* e = f.Obj<TLudoraEditField>("E");
  f.Broadcast(OM_INITIALIZE);
  // A paste that is not entirely a number is refused as a whole with one beep, and the variable
  // stays empty.
  QApplication::clipboard()->setText("12ab");
  Key(e->LineEdit(), Qt::Key_V, "\x16", Qt::ControlModifier);
  EXPECT_EQ(e->Beeps(), 1);
  EXPECT_EQ(f.host.Var("Num"), "");
  // Surrounding spaces, the plus sign and leading zeros are dropped, so " +0042 " is stored as
  // "42".
  QApplication::clipboard()->setText(" +0042 ");
  Key(e->LineEdit(), Qt::Key_V, "\x16", Qt::ControlModifier);
  EXPECT_EQ(f.host.Var("Num"), "42");
  Type(e->LineEdit(), "x");
  EXPECT_EQ(e->Beeps(), 2);
  EXPECT_EQ(f.host.Var("Num"), "42");
  // A value longer than the maximum is cut.
  f.host.SetVar("Num", "1234567");
  EXPECT_EQ(e->LineEdit()->text(), "12345");
}

TEST(EditField, MultiLineTakesCrLfAndCutsAt60000) {
  PageFixture f("OBJECTTYPE=9\nNAME=E\nX=0\nY=0\nW=100\nH=60\nVARNAME=Txt\nEDITMULTILINE=Yes\n");
  auto* e = f.Obj<TLudoraEditField>("E");
  f.Broadcast(OM_INITIALIZE);
  ASSERT_NE(e->Memo(), nullptr);
  // A lone CR and a lone LF each become CR LF in the text.
  f.host.SetVar("Txt", "un\rdeux\ntrois");
  EXPECT_EQ(e->Text(), "un\r\ndeux\r\ntrois");
  // The memo is inset by one pixel on every side: 100 - 2 by 60 - 2.
  EXPECT_EQ(e->Memo()->geometry(), QRect(1, 1, 98, 58));
  // A value of 70000 characters is cut to 60000.
  f.host.SetVar("Txt", std::string(70000, 'a'));
  EXPECT_EQ(e->Text().size(), 60000u);
}

// The selection shows only while the field has the focus; Enter in a focused multi-line field
// makes a new line there and is not a hot key for the page's buttons.
TEST(EditField, SelectionOnlyWhileFocusedAndEnterStaysInMultiLineFields) {
  PageFixture f(
      "OBJECTTYPE=9\nNAME=E\nX=0\nY=0\nW=120\nH=24\nVARNAME=Txt\n"
      "OBJECTTYPE=9\nNAME=M\nX=0\nY=40\nW=120\nH=60\nVARNAME=Memo\nEDITMULTILINE=Yes\n"
      "OBJECTTYPE=3\nNAME=Ok\nX=0\nY=110\nW=40\nH=20\nKEY=13\nOBJACTION=SetVar \"[Ok]\" \"1\"\n");
  auto* e = f.Obj<TLudoraEditField>("E");
  auto* m = f.Obj<TLudoraEditField>("M");
  f.Broadcast(OM_INITIALIZE);
  ASSERT_NE(e->LineEdit(), nullptr);
  ASSERT_NE(m->Memo(), nullptr);
  f.host.SetVar("Txt", "selection");
  e->LineEdit()->selectAll();
  const QPalette& pal = e->LineEdit()->palette();
  // In the inactive group the highlight matches the base colour, so a selection is invisible
  // without the focus.
  EXPECT_EQ(pal.color(QPalette::Inactive, QPalette::Highlight), pal.color(QPalette::Inactive, QPalette::Base));
  EXPECT_NE(pal.color(QPalette::Active, QPalette::Highlight), pal.color(QPalette::Active, QPalette::Base));

  // The page must be shown and active for setFocus to take effect.
  f.bg->show();
  QApplication::setActiveWindow(f.bg.get());
  m->Memo()->setFocus();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), m->Memo());
  // With the memo focused, Enter is not taken as the hot key.
  EXPECT_FALSE(HandleHotKey(f.bg.get(), 13));
  e->LineEdit()->setFocus();
  QCoreApplication::processEvents();
  // From the single-line field, Enter fires Ok; its action is posted, hence the event processing
  // before the check.
  EXPECT_TRUE(HandleHotKey(f.bg.get(), 13));
  QCoreApplication::processEvents();
  EXPECT_EQ(f.host.Var("Ok"), "1");
}

TEST(EditField, MasksInTheMaskedEditConventions) {
  // Each case gives an edit mask, whether it parses, and the Qt input mask it becomes. By the
  // table, 0 becomes 9 and 9 becomes 0, L becomes A, a, A, c and C become n, N, x and X, <>
  // becomes !, and the blank character defaults to _. A trailing backslash, a second field of 7 or
  // a mask of literals only fails, with an empty Qt mask.
  struct Case {
    const char* mask;
    bool ok;
    const char* qt;
  } cases[] = {
      {"00/00/0000", true, "99/99/9999;_"},
      {"!99:99;1;_", true, "00:00;_"},
      {">LL-000;0;*", true, ">AA-999;*"},
      {"<>aAcC#", true, "!nNxX#;_"},
      {"\\L0", true, "L9;_"},  // an escaped letter is a literal
      {"000\\", false, ""},
      {"00;7", false, ""},
      {"--", false, ""},
  };
  for (const Case& c : cases) {
    EditMask m = ParseEditMask(c.mask);
    EXPECT_EQ(m.ok, c.ok) << c.mask;
    EXPECT_EQ(m.qtMask.toStdString(), c.qt) << c.mask;
  }
  // A second field of 0 means the literals are not saved.
  EXPECT_FALSE(ParseEditMask("00;0").saveLiterals);
}

TEST(EditField, EscapeAbandonsAMaskedChange) {
  // The ";0" field keeps the dash out of [Code], which holds only the four places, with blanks as
  // spaces.
  PageFixture f("OBJECTTYPE=9\nNAME=E\nX=0\nY=0\nW=100\nH=24\nVARNAME=Code\nEDITMASK=00-00;0;_\n");
  auto* e = f.Obj<TLudoraEditField>("E");
  f.Broadcast(OM_INITIALIZE);
  Type(e->LineEdit(), "12");
  // Two of four digits: the variable shows the two unfilled places as spaces, and MaskFails stays
  // true until the mask is complete.
  EXPECT_EQ(f.host.Var("Code"), "12  ");
  EXPECT_TRUE(e->MaskFails());
  // Escape abandons the change, emptying every place and clearing the failure.
  Key(e->LineEdit(), Qt::Key_Escape, "\x1b");
  EXPECT_FALSE(e->MaskFails());
  EXPECT_EQ(f.host.Var("Code"), "    ");
  Type(e->LineEdit(), "1234");
  EXPECT_EQ(f.host.Var("Code"), "1234");
  EXPECT_FALSE(e->MaskFails());
}

TEST(EditField, DropsWhileThePageIsShown) {
  // Drops are accepted only between OM_PAGEENTER and OM_PAGEEXIT.
  PageFixture f("OBJECTTYPE=9\nNAME=E\nX=0\nY=0\nW=100\nH=60\nVARNAME=Got\nEDITMULTILINE=Yes\n");
  auto* e = f.Obj<TLudoraEditField>("E");
  f.Broadcast(OM_INITIALIZE);
  EXPECT_FALSE(e->InnerControl()->acceptDrops());
  f.Broadcast(OM_PAGEENTER);
  EXPECT_TRUE(e->InnerControl()->acceptDrops());
  QMimeData files;
  // Dropped files give their local paths joined by CR LF.
  files.setUrls({QUrl::fromLocalFile("/tmp/un.txt"), QUrl::fromLocalFile("/tmp/deux.png")});
  e->Drop(&files, QPoint(5, 5));
  EXPECT_EQ(f.host.Var("Got"), "/tmp/un.txt\r\n/tmp/deux.png");
  f.host.SetVar("Got", "ab");
  QMimeData text;
  text.setText("XY");
  e->Drop(&text, QPoint(0, 5));  // the first character's place
  EXPECT_EQ(f.host.Var("Got"), "XYab");
  f.Broadcast(OM_PAGEEXIT);
  EXPECT_FALSE(e->InnerControl()->acceptDrops());
}

}  // namespace
}  // namespace ludora
