/*
 * A tool window with a label and a bar that nested pieces of work share. depth_ counts the open
 * Begin calls. Only the outermost Begin sizes, centres and shows the window, and every Begin
 * resets the bar. Step moves the bar one step, and End hides the window once the count is back to
 * zero.
 */
#include "app/progress_window.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace ludora {

TProgressWindow::TProgressWindow(QWidget* owner, const QString& title, const QString& text)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      label_(new QLabel(text, this)),
      bar_(new QProgressBar(this)) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  bar_->setTextVisible(false);
  setFixedWidth(300);
}

void TProgressWindow::Begin(int total) {
  // A total of 0 or below still gives the range 0..1.
  bar_->setRange(0, std::max(1, total));
  bar_->setValue(0);
  if (depth_++ > 0) return;
  adjustSize();
  if (QWidget* owner = parentWidget()) {
    const QRect r = owner->frameGeometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  }
  show();
  raise();
  repaint();
}

void TProgressWindow::Step() {
  if (depth_ == 0) return;
  // The bar stops at its maximum, so extra steps do no harm.
  bar_->setValue(std::min(bar_->maximum(), bar_->value() + 1));
  bar_->repaint();
}

void TProgressWindow::End() {
  if (depth_ == 0 || --depth_ > 0) return;
  hide();
}

}  // namespace ludora
