// The main window's plug-ins: the sample plug-in packed in a publication, loaded at start-up,
// told of the window's events, and drawing a page transition through the window's pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include "app/form_plugins.h"
#include "app/work_form.h"
#include "common/qt_app.h"
#include "common/test_util.h"
#include "pages/source_form.h"
#include "startup/container_writer.h"

using namespace ludora;

// Packs a publication holding the sample plug-in built into the build tree (as a kEntryPlugin
// entry) and a two-page runtime, opens it in a main window, changes page, then plays a transition
// by name. The plug-in must have recorded the window's events in the SampleMessages variable, and
// PlayPluginTransition must draw into the shared frame picture and pass each step to the present
// callback.
TEST(FormPlugins, PackedPluginDrawsATransition) {
  test::EnsureQtApp();
  test::TempDir dir;
  ::setenv("LUDORA_DIALOG_ANSWERS", "", 1);
  ::setenv("LUDORA_REGISTRY", dir.file("registry").c_str(), 1);
  std::vector<PackEntry> entries{
      {"sample.so", kEntryPlugin, test::ReadFileBytes(std::string(LUDORA_BINARY_DIR) + "/bin/plugins/sample.so"), true},
      {"RUNTIME.PUB", 1, SourceToPublicationText("TITLE=T\nBUILD=1\nNEWPAGE=Un\nNEWPAGE=Deux\n"), false}};
  std::string file = dir.file("pub.pub");
  test::WriteFileBytes(file, BuildContainer(entries, {}));
  auto form = std::make_unique<TWorkForm>(ParseCommandLine("/opt/DEZada5", {"/R", file}));
  ASSERT_EQ(form->Create(), 0);
  form->ShowAtStart();
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // The variable is read straight after ChangePage with no events run, so the plug-in has already
  // recorded this page change when the call returns.
  form->ChangePage(2, true);
  EXPECT_EQ(form->engine().vars().GetVariableValue("SampleMessages"), "1:0;6:2;");

  QImage oldPic(8, 2, QImage::Format_RGB32), newPic(8, 2, QImage::Format_RGB32), frame(8, 2, QImage::Format_RGB32);
  oldPic.fill(QColor(0, 0, 128));
  newPic.fill(QColor(0, 255, 0));
  frame = oldPic.copy();
  std::vector<QImage> shown;
  std::vector<int> waits;
  // Each call copies frame, so shown keeps every step even though the plug-in keeps drawing into
  // that one picture.
  auto present = [&](int ms) {
    shown.push_back(frame.copy());
    waits.push_back(ms);
  };
  ASSERT_TRUE(form->plugins().PlayPluginTransition("Sample Wipe", oldPic, newPic, "5", 1, frame, present));
  // With duration "5" this plug-in gives four steps, each with a 20 ms wait, and frame ends equal
  // to the new picture.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(waits, std::vector<int>(4, 20));
  // Half way: the left half new, the right half old.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(shown[1].pixel(x, 1), (x < 4 ? newPic : oldPic).pixel(x, 1)) << x;
  EXPECT_EQ(frame, newPic);
  // An unknown transition name makes the call return false.
  EXPECT_FALSE(form->plugins().PlayPluginTransition("Nothing", oldPic, newPic, "5", 1, frame, present));
  // The window is destroyed before the environment is restored, while LUDORA_REGISTRY still points
  // into dir.
  form.reset();
  ::unsetenv("LUDORA_DIALOG_ANSWERS");
  ::unsetenv("LUDORA_REGISTRY");
}
