#include "objects/kinds/rect.h"

#include <algorithm>

#include <QChildEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QWindow>

namespace ludora {

QEvent::Type HostNotifyEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::User + OM_HOSTNOTIFY);
  return type;
}

TLudoraRect::TLudoraRect(QWidget* parent) : TLudoraObj(parent, 5) {}

std::vector<QWidget*> TLudoraRect::HostedWindows() const {
  std::vector<QWidget*> out;
  for (QObject* c : children())
    if (auto* w = qobject_cast<QWidget*>(c); w && !qobject_cast<TLudoraObj*>(w)) out.push_back(w);
  return out;
}

int TLudoraRect::NotifyHosted(QWidget* w, int code, QPainter* painter) {
  if (!w) return 0;
  HostNotifyEvent e(this, code, painter);
  QCoreApplication::sendEvent(w, &e);
  return e.answer;
}

void TLudoraRect::NotifyAll(const std::vector<QWidget*>& windows, int code) {
  // A window may go away while it handles the notification.
  std::vector<QPointer<QWidget>> guarded(windows.begin(), windows.end());
  for (auto& w : guarded)
    if (w) NotifyHosted(w, code);
}

QWidget* TLudoraRect::HostWindow(WId id) {
  if (id == 0) return nullptr;
  QWindow* foreign = QWindow::fromWinId(id);
  if (!foreign) return nullptr;
  QWidget* container = QWidget::createWindowContainer(foreign, this);
  const int w = std::max(0, lineWidth_);
  container->setGeometry(rect().adjusted(w, w, -w, -w));
  container->show();
  UpdateTabStop();
  return container;
}

void TLudoraRect::HandleMessage(const ObjMessage& m) {
  TLudoraObj::HandleMessage(m);
  if (m.msg == OM_PAGEEXIT) {
    // The hosted windows are told, hidden and kept aside until the page shows again. They stay
    // children of the rectangle: a hidden page keeps its widgets.
    const std::vector<QWidget*> windows = HostedWindows();
    NotifyAll(windows, kHostPageExit);
    hosted_.clear();
    for (QWidget* w : HostedWindows()) {
      hosted_.emplace_back(w);
      w->hide();
    }
  } else if (m.msg == OM_PAGESHOWN && m.param == 0) {
    std::vector<QWidget*> windows;
    for (auto& w : hosted_)
      if (w && w->parentWidget() == this) windows.push_back(w);
    if (hosted_.empty()) windows = HostedWindows();
    hosted_.clear();
    for (QWidget* w : windows) w->show();
    NotifyAll(windows, kHostPageShown);
    UpdateTabStop();
  } else if (m.msg == OM_PAGESHOWN && m.param == 1) {
    // A page area was repainted: hosted windows in it are redrawn.
    const QRect area(m.rectX, m.rectY, m.rectW, m.rectH);
    if (area.intersects(QRect(PageOffset(), size())))
      for (QWidget* w : HostedWindows())
        if (!w->isHidden()) w->update();
  } else if (m.msg == OM_HOSTNOTIFY && m.param == kHostClosing) {
    std::vector<QWidget*> windows;
    for (auto& w : hosted_)
      if (w) windows.push_back(w);
    if (hosted_.empty()) windows = HostedWindows();
    NotifyAll(windows, kHostClosing);
    hosted_.clear();
  }
}

void TLudoraRect::SetEnabledState(bool v) {
  const bool changed = v != enabledState_;
  TLudoraObj::SetEnabledState(v);
  if (changed) NotifyAll(HostedWindows(), v ? kHostEnabled : kHostDisabled);
}

void TLudoraRect::UpdateTabStop() {
  tabStopQueued_ = false;
  // A tab stop when its page area is visible and it hosts a window that does not refuse.
  const std::vector<QWidget*> windows = HostedWindows();
  const bool stop = OnVisiblePage() && !windows.empty() && NotifyHosted(windows.front(), kHostTabStop) != 1;
  setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

bool TLudoraRect::PaintChildToDC(QPainter& painter, QWidget* child) {
  // The hosted window paints itself into the copy; one that does not know how is copied.
  painter.save();
  const int answer = NotifyHosted(child, kHostPaint, &painter);
  painter.restore();
  return answer != 0;
}

void TLudoraRect::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
  NotifyAll(HostedWindows(), kHostResized);
}

void TLudoraRect::focusInEvent(QFocusEvent* e) {
  TLudoraObj::focusInEvent(e);
  // Entering the rectangle enters the window it hosts.
  if (focusPolicy() == Qt::NoFocus) return;
  for (QWidget* w : HostedWindows()) {
    if (w->isHidden() || !w->isEnabled()) continue;
    w->setFocus(e->reason());
    break;
  }
}

void TLudoraRect::childEvent(QChildEvent* e) {
  TLudoraObj::childEvent(e);
  if (e->removed()) {
    // A window went away: no tab stop until it is recomputed.
    if (!hosted_.empty())
      hosted_.erase(std::remove_if(hosted_.begin(), hosted_.end(), [&](const QPointer<QWidget>& w) { return !w || w == e->child(); }),
                    hosted_.end());
    setFocusPolicy(Qt::NoFocus);
  } else if (e->added() && e->child()->isWidgetType() && !tabStopQueued_) {
    // The new child is not finished yet: it is asked once the current event is handled.
    tabStopQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { if (tabStopQueued_) UpdateTabStop(); }, Qt::QueuedConnection);
  }
}

}  // namespace ludora
