#include "app/container_services.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QSplashScreen>

#include "app/instance_server.h"
#include "platform/core/paths.h"

namespace ludora {

bool WindowServices::IsSecondInstance() {
  return instance_.HandOverOrListen(static_cast<int>(cl_.params.size()), cl_.text);
}

void WindowServices::SetApplicationIcon(const std::string& iconFile) {
  QIcon icon(QString::fromStdString(ToNativePath(iconFile)));
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

bool WindowServices::RegisterFont(const std::string& path) {
  int id = QFontDatabase::addApplicationFont(QString::fromStdString(ToNativePath(path)));
  if (id < 0) return false;
  fonts_.emplace_back(path, id);
  return true;
}

void WindowServices::UnregisterFont(const std::string& path) {
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it) {
    if (it->first == path) {
      QFontDatabase::removeApplicationFont(it->second);
      fonts_.erase(it);
      return;
    }
  }
}

void SplashProgress::SetProgress(int percent) {
  if (!splash_ || percent == last_) return;
  last_ = percent;
  splash_->showMessage(QString("%1 %").arg(percent), Qt::AlignBottom | Qt::AlignHCenter);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ludora
