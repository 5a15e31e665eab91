// The progress window of long pieces of work of the page objects (a chain of linked articles
// flowing through its boxes): the publication's title, "L_PLEASEWAIT" and a bar, centred on the
// main window. Nested uses share one window: the outermost closes it.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace ludora {

class TProgressWindow : public QWidget {
  Q_OBJECT
 public:
  TProgressWindow(QWidget* owner, const QString& title, const QString& text);
  // Opens the window (when not open) with a bar of total steps at 0.
  void Begin(int total);
  void Step();
  // Closes it when this ends the outermost Begin.
  void End();

 private:
  QLabel* label_;
  QProgressBar* bar_;
  int depth_ = 0;
};

}  // namespace ludora
