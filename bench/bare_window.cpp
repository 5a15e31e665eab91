// The baseline of the start-up benchmark: a bare Qt window that quits once it has been shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget w;
  w.resize(640, 480);
  w.show();
  QTimer::singleShot(0, &app, &QApplication::quit);
  return app.exec();
}
