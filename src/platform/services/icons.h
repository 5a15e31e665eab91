// The icons of the running publication (LoadIcon).
#pragma once

#include <string>
#include <string_view>

namespace ludora {

class IconService {
 public:
  virtual ~IconService() = default;
  // The tray icon (nothing happens without one) or the application icon. data: the bytes of
  // an icon file (an embedded file); otherwise path names a file on disk; an empty path without
  // data restores the program's own icon. False when icons cannot be changed here.
  virtual bool SetIcon(bool trayIcon, std::string_view path, const std::string* data) = 0;
};

class NullIcons : public IconService {
 public:
  bool SetIcon(bool, std::string_view, const std::string*) override { return false; }
};

}  // namespace ludora
