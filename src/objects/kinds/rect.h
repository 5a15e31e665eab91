// The rectangle: the base painting of outline and fill; it also hosts foreign windows (a plug-in's
// window, the window of another program).
#pragma once

#include <vector>

#include <QEvent>
#include <QPointer>

#include "objects/base/ludora_obj.h"

namespace ludora {

class TLudoraRect;

// What a rectangle tells a window it hosts (OM_HOSTNOTIFY): sent as an event to every hosted
// widget (a plug-in's window, the holder of a program's window). A receiver that understands it
// sets answer; for the paint code it paints itself through painter (the rectangle's coordinates)
// and answers non-zero so that the rectangle does not copy it again.
class HostNotifyEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  HostNotifyEvent(TLudoraRect* host, int code, QPainter* painter = nullptr)
      : QEvent(EventType()), host(host), code(code), painter(painter) {}
  TLudoraRect* host;
  int code;
  QPainter* painter;
  int answer = 0;
};

// Rectangles also host foreign windows: every child widget that is not a page object is a
// hosted window.
class TLudoraRect : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraRect(QWidget* parent);
  void HandleMessage(const ObjMessage& m) override;
  void SetEnabledState(bool v) override;
  // The foreign windows recorded when the page was left.
  int HostedCount() const { return static_cast<int>(hosted_.size()); }
  // The windows it hosts now.
  std::vector<QWidget*> HostedWindows() const;
  // Hosts the native window id: a container for it becomes a child filling the area inside the
  // outline. Null when the window cannot be reached (no such window, no windowing system).
  QWidget* HostWindow(WId id);
  // Sends an OM_HOSTNOTIFY code to one hosted window; its answer (0 when it does not know it).
  int NotifyHosted(QWidget* w, int code, QPainter* painter = nullptr);

 protected:
  void UpdateTabStop() override;
  bool PaintChildToDC(QPainter& painter, QWidget* child) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void childEvent(QChildEvent* e) override;

 private:
  void NotifyAll(const std::vector<QWidget*>& windows, int code);
  std::vector<QPointer<QWidget>> hosted_;
  bool tabStopQueued_ = false;
};

}  // namespace ludora
