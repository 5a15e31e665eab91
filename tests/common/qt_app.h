// One QApplication for the widget tests of a test program (offscreen platform).
#pragma once

#include <QApplication>

namespace ludora::test {

inline void EnsureQtApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "ludora_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: a QApplication torn down among the other static objects at exit crashes.
  new QApplication(argc, argv);
}

}  // namespace ludora::test
