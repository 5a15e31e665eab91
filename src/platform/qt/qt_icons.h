// The icons of the running program: the application's (every window without its own) and the
// tray icon's, loaded from icon bytes or an icon file; an empty name restores the program's own.
#pragma once

#include <QIcon>
#include <functional>

#include "platform/services/icons.h"

class QSystemTrayIcon;

namespace ludora {

class QtIcons : public IconService {
 public:
  // tray: the tray icon now, or null when there is none; the program's own icon is the
  // application's icon at construction.
  explicit QtIcons(std::function<QSystemTrayIcon*()> tray);
  // An icon or picture that does not load leaves the icon as it is.
  bool SetIcon(bool trayIcon, std::string_view path, const std::string* data) override;

 private:
  std::function<QSystemTrayIcon*()> tray_;
  QIcon original_;
};

}  // namespace ludora
