// The Flash object with the real player in a real main window (offscreen): a movie made by
// scripts/make_swf.py plays its frames (read back as pixels), its variables are read and set,
// DoneAction runs at its end and its "ludora" command changes the page; bad movies, a flood of
// commands and a page change while loading leave the window working.
#include <QColor>
#include <QImage>
#include <cstdlib>

#include "app/object_lookup.h"
#include "form_fixture.h"
#include "objects/kinds/flash.h"
#include "platform/qt/player_files.h"
#include "script/vars.h"

namespace ludora {
namespace {

class FlashPlayerTest : public test::WebFormTest {
 protected:
  void SetUp() override {
    test::WebFormTest::SetUp();
    if (FindFlashPlayerDir().isEmpty()) GTEST_SKIP() << "the Flash player's files are not installed (scripts/setup.sh)";
  }

  // A movie of make_swf.py in the test's folder.
  std::string Movie(const std::string& name, const std::string& options) {
    const std::string file = dir_.file(name);
    const std::string cmd = "python3 " LUDORA_SOURCE_DIR "/scripts/make_swf.py " + file + " " + options;
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return file;
  }
  std::string Var(TWorkForm& form, const std::string& name) { return form.engine().vars().GetVariableValue(name); }
  // The colour at the middle of the player's window.
  static QColor Middle(TLudoraFlash* o) {
    const QImage img = o->InnerControl()->grab().toImage();
    return img.pixelColor(img.width() / 2, img.height() / 2);
  }
  static bool Near(const QColor& c, const QColor& want) {
    return std::abs(c.red() - want.red()) < 40 && std::abs(c.green() - want.green()) < 40 &&
           std::abs(c.blue() - want.blue()) < 40;
  }
};

TEST_F(FlashPlayerTest, PlaysFramesReadsAndSetsVariablesEndsAndChangesPage) {
  const std::string movie =
      Movie("film.swf", "--colors ff0000,0000ff,00ff00 --fps 4 --var message=hello --command 'ludora=GotoPage \"Fin\"' --when go");
  auto form = OpenForm("BUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\n"
                       "NEWPAGE=Film\nOBJECTTYPE=22\nNAME=Film\nX=10\nY=10\nW=200\nH=150\nAUTOSTART=No\n"
                       "FILENAME=" + movie + "\n"
                       "NAVCOMPACTION=SetVar \"[Loaded]\" \"1\"\nOBJDONEACTION=SetVar \"[Done]\" \"[Done]x\"\n"
                       "OBJCANCELACTION=SetVar \"[Cancel]\" \"[Cancel]x\"\n"
                       "NEWPAGE=Fin\nPGENTERACTION=SetVar \"[AtFin]\" \"1\"\n");
  auto* o = qobject_cast<TLudoraFlash*>(form->objectLookup().FindObject("Film"));
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(o->IsOpen());
  ASSERT_TRUE(WaitFor([&] { return Var(*form, "Loaded") == "1"; })) << "LoadedAction did not run";
  // Not started: stopped at once after its first report, it never played, so no CancelAction.
  EXPECT_FALSE(o->Playing());
  form->RunAction("FlashStop \"Film\"", "", 0, 0);
  EXPECT_EQ(Var(*form, "Cancel"), "");
  form->RunAction("GetObjectInfo \"Film\" \"MediaLength\" \"[Len]\"", "", 0, 0);
  EXPECT_EQ(Var(*form, "Len"), "3");

  // Stopped on its first frame (red); then on frame 2 (blue), by pixels.
  EXPECT_TRUE(WaitFor([&] { return Near(Middle(o), Qt::red); }, 5000)) << Middle(o).name().toStdString();
  form->RunAction("FlashGotoFrame \"Film\" \"2\"", "", 0, 0);
  EXPECT_TRUE(WaitFor([&] { return Near(Middle(o), Qt::blue); }, 5000)) << Middle(o).name().toStdString();
  Settle(600);  // stopped there: still blue later
  EXPECT_TRUE(Near(Middle(o), Qt::blue)) << Middle(o).name().toStdString();
  EXPECT_FALSE(o->Playing());

  form->RunAction("FlashGetVar \"Film\" \"message\" \"[M1]\"\r\nFlashSetVar \"Film\" \"message\" \"monde\"\r\n"
                  "FlashGetVar \"Film\" \"message\" \"[M2]\"\r\nFlashGetVar \"Film\" \"nothing\" \"[M3]\"",
                  "", 0, 0);
  EXPECT_EQ(Var(*form, "M1"), "hello");
  EXPECT_EQ(Var(*form, "M2"), "monde");
  EXPECT_EQ(Var(*form, "M3"), "");

  // Played from the start it reaches its end: DoneAction once, back on the first frame.
  form->RunAction("FlashRewind \"Film\"\r\nFlashPlay \"Film\" \"\"", "", 0, 0);
  EXPECT_TRUE(WaitFor([&] { return Var(*form, "Done") == "x"; }, 10000));
  Settle(800);
  EXPECT_EQ(Var(*form, "Done"), "x");
  EXPECT_TRUE(WaitFor([&] { return Near(Middle(o), Qt::red); }, 5000)) << Middle(o).name().toStdString();

  // With "go" set, its last frame sends GotoPage "Fin" to the publication.
  form->RunAction("FlashSetVar \"Film\" \"go\" \"1\"\r\nFlashPlay \"Film\" \"\"", "", 0, 0);
  EXPECT_TRUE(WaitFor([&] { return Var(*form, "AtFin") == "1"; }, 10000));
  EXPECT_EQ(form->shownPage(), 2);
}

TEST_F(FlashPlayerTest, BadMoviesFloodsAndPageChangesWhileLoading) {
  const std::string truncated = Movie("coupe.swf", "--truncate 60");
  const std::string flood = Movie("flot.swf", "--colors 00ff00 --flood 10000");
  test::WriteFileBytes(dir_.file("texte.swf"), "<html>pas un film</html>");
  const std::string good = Movie("bon.swf", "--colors 0000ff");
  auto form = OpenForm("BUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\n"
                       "SUBROUTINEACTION=\n  :Flot_FSCommand\n  SetVar \"[Last]\" \"[Flot.fsArgs]\"\n  Return\n"
                       "NEWPAGE=Un\nOBJECTTYPE=22\nNAME=Coupe\nX=0\nY=0\nW=100\nH=80\nFILENAME=" + truncated + "\n"
                       "OBJECTTYPE=22\nNAME=Texte\nX=100\nY=0\nW=100\nH=80\nFILENAME=" + dir_.file("texte.swf") + "\n"
                       "OBJECTTYPE=22\nNAME=Flot\nX=0\nY=100\nW=100\nH=80\nFILENAME=" + flood + "\n"
                       "NEWPAGE=Deux\nPGENTERACTION=GotoPage \"Un\"\n"
                       "OBJECTTYPE=22\nNAME=Bon\nX=0\nY=0\nW=100\nH=80\nFILENAME=" + good + "\n"
                       "NAVCOMPACTION=SetVar \"[BonCharge]\" \"1\"\n");
  auto& lookup = form->objectLookup();
  EXPECT_FALSE(qobject_cast<TLudoraFlash*>(lookup.FindObject("Coupe"))->IsOpen());
  EXPECT_FALSE(qobject_cast<TLudoraFlash*>(lookup.FindObject("Texte"))->IsOpen());
  EXPECT_TRUE(qobject_cast<TLudoraFlash*>(lookup.FindObject("Flot"))->IsOpen());
  // Ten thousand commands reach the subroutine one by one; the window keeps answering.
  EXPECT_TRUE(WaitFor([&] { return Var(*form, "Last") == "9999"; }, 60000)) << Var(*form, "Last");
  form->RunAction("SetVar \"[Alive]\" \"1\"", "", 0, 0);
  EXPECT_EQ(Var(*form, "Alive"), "1");
  // A page whose enter script leaves it at once: its movie is freed while it loads.
  for (int i = 0; i < 3; ++i) {
    form->RunAction("GotoPage \"Deux\"", "", 0, 0);
    Settle(50);
  }
  Settle(500);
  EXPECT_EQ(form->shownPage(), 1);
  EXPECT_EQ(Var(*form, "BonCharge"), "");
}

}  // namespace
}  // namespace ludora
