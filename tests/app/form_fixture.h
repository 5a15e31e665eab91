// The base of the tests that play a publication in a real main window (offscreen): unattended
// dialogs, a registry of the test's own, and the publication packed into the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/work_form.h"
#include "common/qt_app.h"
#include "common/test_util.h"
#include "pages/source_form.h"
#include "startup/command_line.h"
#include "startup/container_writer.h"

namespace ludora::test {

class FormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureQtApp(); }
  void SetUp() override {
    ::setenv("LUDORA_DIALOG_ANSWERS", "", 1);
    ::setenv("LUDORA_REGISTRY", dir_.file("registry").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("LUDORA_DIALOG_ANSWERS");
    ::unsetenv("LUDORA_REGISTRY");
  }

  // The publication of source (in source form) packed as pub.pub, opened by a new main window
  // and shown as at start; settleMs of events run after.
  std::unique_ptr<TWorkForm> OpenForm(const std::string& source, int settleMs = 300) {
    std::vector<PackEntry> entries{{"RUNTIME.PUB", 1, SourceToPublicationText(source), false}};
    std::string file = dir_.file("pub.pub");
    WriteFileBytes(file, BuildContainer(entries, {}));
    auto form = std::make_unique<TWorkForm>(ParseCommandLine("/opt/DEZada5", {"/R", file}));
    EXPECT_EQ(form->Create(), 0);
    form->ShowAtStart();
    Settle(settleMs);
    return form;
  }
  // Lets posted events, the first paint and page changes run.
  static void Settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  // Events run until ready() holds or ms pass; whether it held.
  template <class F>
  static bool WaitFor(F ready, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!ready() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return ready();
  }

  TempDir dir_;
};

// The same with the web engine, whose pages and movies the publication shows.
class WebFormTest : public FormTest {
 protected:
  static void SetUpTestSuite() {
    // Tests run as root, where the web engine's sandbox cannot start (the player keeps it).
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    FormTest::SetUpTestSuite();
  }
};

}  // namespace ludora::test
