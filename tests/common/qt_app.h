// One QApplication for the widget tests of a test program (offscreen platform).
#pragma once

#include <QApplication>

namespace ludora::test {

inline void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "ludora_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

}  // namespace ludora::test
