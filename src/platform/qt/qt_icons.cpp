#include "platform/qt/qt_icons.h"

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <string>

namespace ludora {

QtIcons::QtIcons(std::function<QSystemTrayIcon*()> tray) : tray_(std::move(tray)), original_(QApplication::windowIcon()) {}

bool QtIcons::SetIcon(bool trayIcon, std::string_view path, const std::string* data) {
  QIcon icon = original_;
  if (data || !path.empty()) {
    QPixmap picture;
    if (data)
      picture.loadFromData(reinterpret_cast<const uchar*>(data->data()), static_cast<uint>(data->size()));
    else
      picture.load(QString::fromStdString(std::string(path)));
    if (picture.isNull()) return true;
    icon = QIcon(picture);
  }
  if (trayIcon) {
    if (QSystemTrayIcon* t = tray_ ? tray_() : nullptr) t->setIcon(icon);
    return true;
  }
  QApplication::setWindowIcon(icon);  // the windows without an icon of their own follow
  return true;
}

}  // namespace ludora
