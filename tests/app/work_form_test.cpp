// The main window in this process, offscreen: keys, window placement, menus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <cstdlib>

#include "app/commands/windows.h"
#include "app/form_fixture.h"
#include "app/menus.h"
#include "app/page_navigator.h"
#include "pages/qt/background.h"
#include "app/work_form.h"
#include "objects/base/page_objects.h"
#include "objects/kinds/timer.h"
#include "common/qt_app.h"
#include "common/test_util.h"
#include "pages/qt/page_list.h"
#include "script/messages.h"
#include "startup/container_writer.h"
#include "pages/source_form.h"

using namespace ludora;

namespace {

class WorkForm : public test::FormTest {
 protected:
  std::unique_ptr<TWorkForm> Open(const std::string& source) {
    auto form = OpenForm(source, 0);
    QApplication::setActiveWindow(form.get());
    Settle();
    return form;
  }
  static void Key(TWorkForm& f, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(f.pageList(), &press);
    Settle(100);
  }
};

const char* kPages =
    "TITLE=Keys\nBUILD=1\nNEWPAGE=Un\nNEWPAGE=Deux\nNEWPAGE=Trois\n";

}  // namespace

TEST_F(WorkForm, PageKeysStopAtTheEnds) {
  auto f = Open(kPages);
  ASSERT_EQ(f->shownPage(), 1);
  const std::pair<int, int> steps[] = {
      {Qt::Key_PageUp, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_End, 3}, {Qt::Key_PageDown, 3},
      {Qt::Key_PageUp, 2}, {Qt::Key_Home, 1},
  };
  for (auto [key, page] : steps) {
    Key(*f, key);
    EXPECT_EQ(f->shownPage(), page) << key;
  }
  // Without ALLOWPAGEUPDN= the keys do nothing.
  f.reset();
  f = Open(std::string(kPages) + "ALLOWPAGEUPDN=No\n");
  Key(*f, Qt::Key_PageDown);
  EXPECT_EQ(f->shownPage(), 1);
}

TEST_F(WorkForm, PositionPropertiesAndSavedPlacement) {
  QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  auto f = Open("TITLE=Pos\nBUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=200\nWINDOWPOS=3\nWINDOWPROPS=13\n"
                "WINDOWREGKEY=HKEY_CURRENT_USER\\Software\\Demo\\Place\nNEWPAGE=Un\n");
  EXPECT_EQ(f->pos(), work.topLeft());
  EXPECT_EQ(f->minimumSize(), f->maximumSize());  // not sizeable
  EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
  f->move(work.x() + 40, work.y() + 30);
  Settle(50);
  QPoint moved = f->pos();
  f->close();
  f.reset();
  // The next start takes the saved place back.
  f = Open("TITLE=Pos\nBUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=200\nWINDOWPOS=8\nWINDOWPROPS=13\n"
           "WINDOWREGKEY=HKEY_CURRENT_USER\\Software\\Demo\\Place\nNEWPAGE=Un\n");
  EXPECT_EQ(f->pos(), moved);
}

TEST_F(WorkForm, MenuItemsFollowTheirVariables) {
  auto f = Open("TITLE=Menus\nBUILD=1\n"
                "MENUBEGIN\nMENUNAME=Options\nMENUBEGIN\n"
                "MENUNAME=Son\nMENUTEXT=Son [Level]\nMENUSTATE=11\nMENUVAR=Sound\nMENUACTION=SetVar \"[Clicked]\" \"[Sound]\"\n"
                "MENUEND\nMENUEND\nNEWPAGE=Un\n");
  QList<QAction*> top = f->menuBar()->actions();
  ASSERT_EQ(top.size(), 1);
  ASSERT_TRUE(top[0]->menu());
  auto* item = qobject_cast<MenuItemAction*>(top[0]->menu()->actions().value(0));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->text(), QString("Son "));
  EXPECT_TRUE(item->isCheckable());
  EXPECT_FALSE(item->isChecked());
  f->engine().vars().SetVariable("[Level]", "fort");
  EXPECT_EQ(item->text(), QString("Son fort"));
  item->trigger();  // checks the item, then runs its script
  EXPECT_EQ(f->engine().vars().GetVariableValue("Sound"), "Checked");
  EXPECT_EQ(f->engine().vars().GetVariableValue("Clicked"), "Checked");
  f->engine().vars().SetVariable("[Sound]", "False");
  EXPECT_FALSE(item->isChecked());
}

TEST_F(WorkForm, ShownPageGivesTheFocusToItsFirstTabStop) {
  auto f = Open(
      "TITLE=Focus\nBUILD=1\nSHOWMARQUEE=Yes\n"
      "NEWPAGE=Un\nOBJECTTYPE=3\nNAME=Second\nX=10\nY=10\nW=40\nH=20\nTABORDER=2\n"
      "OBJECTTYPE=3\nNAME=First\nX=60\nY=10\nW=40\nH=20\nTABORDER=1\n"
      "NEWPAGE=Deux\nOBJECTTYPE=5\nNAME=Shape\nX=10\nY=10\nW=40\nH=20\n"
      "OBJECTTYPE=3\nNAME=Only\nX=60\nY=10\nW=40\nH=20\n");
  EXPECT_EQ(FocusedObjectName(), "First");
  Key(*f, Qt::Key_PageDown);
  ASSERT_EQ(f->shownPage(), 2);
  EXPECT_EQ(FocusedObjectName(), "Only");
}

TEST_F(WorkForm, EveryCommandIsBound) {
  auto f = Open(std::string(kPages) + "NEWPAGE=Quatre\nOBJECTTYPE=15\nNAME=Chrono\nINTERVAL=60000\nAUTOSTART=No\n");
  CommandTable& table = f->engine().commands();
  // Every area is carried out by the player (the kind commands of a kind not built yet find their
  // object and do nothing): no row is left to answer that it is not available.
  for (const auto& row : table.builtins().commands) EXPECT_TRUE(static_cast<bool>(row->handler)) << row->name;
  // A kind command finds its object on a page that is not shown.
  EXPECT_FALSE(f->navigator().IsBuilt(4));  // a page not shown yet has no widgets
  f->engine().RunAction("TimerStart \"chrono\" \"50\"", 0, 51, 0, "");
  auto* timer = qobject_cast<TLudoraTimer*>(FindObjectByName(f->navigator().backgrounds()[4], "Chrono"));
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->Running());
}

TEST_F(WorkForm, MenusAsDeepAsTheReaderKeeps) {
  // Every level reachable from the bar, the deepest item following its variable; each submenu
  // belongs to the bar, not to the menu above it, so that no chain of parents grows with depth.
  std::string source = "TITLE=Menus\nBUILD=1\nMENUBEGIN\n";
  for (std::size_t i = 0; i < kMaxBlockNesting; ++i)
    source += "MENUNAME=-\nMENUBEGIN\nMENUNAME=under a separator\nMENUEND\nMENUNAME=m" + std::to_string(i) +
              "\nMENUTEXT=[Level]\nMENUBEGIN\n";
  for (std::size_t i = 0; i <= kMaxBlockNesting; ++i) source += "MENUEND\n";
  source += "NEWPAGE=Un\n";
  auto f = Open(source);
  QAction* deepest = nullptr;
  std::size_t levels = 0;
  for (QWidget* menu = f->menuBar(); menu; ++levels) {
    QList<QAction*> actions = menu->actions();
    // A separator shows in menus (not on the bar), without its submenu.
    ASSERT_EQ(actions.size(), menu == f->menuBar() ? 1 : 2) << levels;
    EXPECT_FALSE(actions.size() == 2 && (!actions[0]->isSeparator() || actions[0]->menu())) << levels;
    deepest = actions.back();
    menu = deepest->menu();
    if (menu) {
      EXPECT_EQ(menu->parentWidget(), f->menuBar()) << levels;
    }
  }
  EXPECT_EQ(levels, kMaxBlockNesting);
  f->engine().vars().SetVariable("[Level]", "bas");
  EXPECT_EQ(deepest->text(), QString("bas"));
}

// A text window shows its file as a formatted text: RTF with its formats, caret markup for ".TXT"
// files; without a size it takes the size of its text.
TEST_F(WorkForm, TextWindowShowsFormattedTextSizedToIt) {
  test::WriteFileBytes(dir_.file("cours.rtf"), "{\\rtf1\\ansi Un mot {\\b gras} ici.\\par}");
  test::WriteFileBytes(dir_.file("notes.txt"), "^BTitre^b\r\nligne deux\r\n");
  auto f = Open(kPages);
  f->engine().RunAction("TextWindow \"cours\" \"0\" \"0\" \"0\" \"0\" \"" + dir_.file("cours.rtf") + "\" \"\"\r\n" +
                            "TextWindow \"notes\" \"0\" \"0\" \"300\" \"200\" \"" + dir_.file("notes.txt") + "\" \"WORDWRAP\"",
                        0, 51, 0, "");
  const auto& windows = f->customWindows().windows();
  ASSERT_EQ(windows.size(), 2u);
  auto* rtf = windows[0]->findChild<QTextEdit*>();
  ASSERT_NE(rtf, nullptr);
  EXPECT_EQ(rtf->document()->toPlainText().trimmed(), QStringLiteral("Un mot gras ici."));
  QTextCursor at(rtf->document());
  at.setPosition(rtf->document()->toPlainText().indexOf(QStringLiteral("gras")) + 1);
  EXPECT_TRUE(at.charFormat().fontWeight() >= QFont::Bold);
  EXPECT_FALSE(rtf->textInteractionFlags() & Qt::TextSelectableByMouse);  // not copyable
  // Sized to the text: wider than the words, not the whole screen.
  const int words = QFontMetrics(rtf->font()).horizontalAdvance(QStringLiteral("Un mot gras ici."));
  EXPECT_GE(windows[0]->width(), words);
  EXPECT_LT(windows[0]->width(), words + 200);
  auto* caret = windows[1]->findChild<QTextEdit*>();
  ASSERT_NE(caret, nullptr);
  EXPECT_TRUE(caret->document()->toPlainText().startsWith(QStringLiteral("Titre")));
  EXPECT_EQ(windows[1]->size(), QSize(300, 200));
}

// A custom window's title is the caption as given, with a tool window's border or without.
TEST_F(WorkForm, CustomWindowTitlesAreTheCaptionsAsGiven) {
  auto f = Open("TITLE=Fen\nBUILD=1\nNEWPAGE=Un\n"
                "OBJECTTYPE=5\nNAME=Carre\nX=0\nY=0\nW=40\nH=40\n"
                "OBJECTTYPE=5\nNAME=Rond\nX=50\nY=0\nW=40\nH=40\n");
  f->engine().RunAction("CustomWindow \"Outils\" \"10\" \"10\" \"Carre\" \"ToolWindow\"\r\n"
                        "CustomWindow \"Simple\" \"60\" \"10\" \"Rond\" \"\"",
                        0, 51, 0, "");
  const auto& windows = f->customWindows().windows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("Outils"));
  EXPECT_EQ(windows[1]->windowTitle(), QStringLiteral("Simple"));
}

namespace {
// Whether a shared library whose file name contains name is mapped into this process.
bool Mapped(const std::string& name) { return test::ReadFileBytes("/proc/self/maps").find(name) != std::string::npos; }
}  // namespace

// Each test runs in a process of its own (CTest): the modules of this process are the test's.
TEST_F(WorkForm, MediaModuleOpensAtTheFirstMedium) {
  auto f = Open(kPages);
  EXPECT_FALSE(Mapped("libludora_media.so"));
  EXPECT_FALSE(Mapped("libavcodec"));
  f->engine().RunAction("MCICommand \"status nothing mode\"", 0, 51, 0, "");
  EXPECT_TRUE(Mapped("libludora_media.so"));
  EXPECT_EQ(f->engine().vars().GetVariableValue("MCIResult"), "263");  // an unknown device
}

TEST_F(WorkForm, MediaWithoutTheirModuleAreNotAvailable) {
  test::TempDir empty;
  ::setenv("LUDORA_MODULE_DIR", empty.path().c_str(), 1);
  auto f = Open(kPages);
  f->engine().RunAction("PlaySoundFile \"beep.wav\" \"\"\r\nSetVar \"[A]\" \"[LastError]\"\r\n"
                        "MCICommand \"open beep.wav alias b\"\r\nSetVar \"[B]\" \"[LastError]\"",
                        0, 51, 0, "");
  ::unsetenv("LUDORA_MODULE_DIR");
  EXPECT_EQ(f->engine().vars().GetVariableValue("A"), NotAvailableMessage("PlaySoundFile"));
  EXPECT_EQ(f->engine().vars().GetVariableValue("B"), NotAvailableMessage("MCICommand"));
  EXPECT_FALSE(Mapped("libavcodec"));
}

// Pages the reader could not tell from new are freed beyond the objects kept, least recently shown
// first, and built again alike; a page that a command reached, or one holding what the reader can
// change, keeps its objects.
TEST_F(WorkForm, BuiltPagesBeyondTheKeptObjectsAreFreedAndBuiltAgain) {
  auto shapes = [](const std::string& n) {
    return "OBJECTTYPE=5\nNAME=R" + n + "\nX=10\nY=10\nW=40\nH=30\nOBJECTTYPE=8\nNAME=Label" + n +
           "\nX=10\nY=50\nW=90\nH=20\nTEXT=[Mot]\nOBJECTTYPE=6\nNAME=C" + n + "\nX=60\nY=10\nW=30\nH=30\n";
  };
  auto f = Open("TITLE=Cache\nBUILD=1\nNEWPAGE=Un\n" + shapes("1") + "NEWPAGE=Deux\n" + shapes("2") + "NEWPAGE=Trois\n" +
                shapes("3") + "NEWPAGE=Quatre\n" + shapes("4") +
                "NEWPAGE=Cinq\nOBJECTTYPE=9\nNAME=Champ\nX=10\nY=10\nW=90\nH=20\n");
  PageNavigator& nav = f->navigator();
  nav.SetKeptObjects(6);
  auto go = [&](const std::string& page) {
    f->engine().RunAction("GotoPage \"" + page + "\"", 0, 51, 0, "");
    Settle(50);
  };
  f->engine().RunAction("HideObject \"R1\" \"\" \"\"", 0, 51, 0, "");  // page Un: reached by a command
  go("Cinq");
  go("Deux");
  go("Trois");
  go("Quatre");
  // Deux, Trois and Quatre (3 objects each) went beyond the 6 kept: the least recently shown goes.
  EXPECT_TRUE(nav.IsBuilt(1));
  EXPECT_FALSE(nav.IsBuilt(2));
  EXPECT_TRUE(nav.IsBuilt(3));
  EXPECT_TRUE(nav.IsBuilt(4));
  EXPECT_TRUE(nav.IsBuilt(5));  // an edit field holds what the reader typed
  EXPECT_FALSE(FindObjectByName(nav.backgrounds()[1], "R1")->isVisibleTo(nav.backgrounds()[1]));

  // Built again alike when shown, following the variables of now.
  f->engine().RunAction("SetVar \"[Mot]\" \"bonjour\"", 0, 51, 0, "");
  go("Deux");
  ASSERT_TRUE(nav.IsBuilt(2));
  TLudoraObj* label = FindObjectByName(nav.backgrounds()[2], "Label2");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->CaptionText().value_or(""), "bonjour");
  EXPECT_NE(FindObjectByName(nav.backgrounds()[2], "C2"), nullptr);
  EXPECT_FALSE(nav.IsBuilt(3));  // now the least recently shown
  // A command reaching a freed page's object builds it again.
  f->engine().RunAction("GetObjectInfo \"Label3\" \"Left\" \"[X]\"", 0, 51, 0, "");
  EXPECT_TRUE(nav.IsBuilt(3));
  EXPECT_EQ(f->engine().vars().GetVariableValue("X"), "10");
}

// ICON=: the publication's picture (here a file beside it) is the icon of every window of the
// program; a name that holds no picture leaves the icon as it was.
TEST_F(WorkForm, IconOfThePublicationIsEveryWindowsIcon) {
  QImage blue(32, 32, QImage::Format_RGB32);
  blue.fill(QColor(0, 0, 255));
  ASSERT_TRUE(blue.save(QString::fromStdString(dir_.file("icone.png"))));
  test::WriteFileBytes(dir_.file("vide.png"), "not a picture");
  QApplication::setWindowIcon(QIcon());
  auto colour = [] {
    QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? QColor() : icon.pixmap(32, 32).toImage().pixelColor(16, 16);
  };
  {
    auto f = Open("TITLE=Icone\nICON=icone.png\nBUILD=1\nNEWPAGE=Un\n");
    EXPECT_EQ(colour(), QColor(0, 0, 255));
    EXPECT_EQ(f->windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(0, 0, 255));
  }
  QApplication::setWindowIcon(QIcon());
  {
    auto f = Open("TITLE=Icone\nICON=vide.png\nBUILD=1\nNEWPAGE=Un\n");
    EXPECT_FALSE(colour().isValid());
  }
}
