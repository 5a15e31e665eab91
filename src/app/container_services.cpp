/*
 * Carries out what the container asks of the window side while it starts and closes, plus the
 * splash screen's progress. IsSecondInstance hands the command line to the instance server; fonts
 * are kept as pairs of path and Qt font id, so UnregisterFont can remove them by path.
 */
#include "app/container_services.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QSplashScreen>

#include "app/instance_server.h"
#include "platform/core/paths.h"

namespace ludora {

bool WindowServices::IsSecondInstance() {
  return instance_.HandOverOrListen(static_cast<int>(cl_.params.size()), cl_.text);
}

bool SetApplicationIconFrom(const std::string& path) {
  // Every picture of the file (an icon file holds several sizes), read now: the file may be an
  // extracted copy that goes away.
  QImageReader reader(QString::fromStdString(ToNativePath(path)));
  QIcon icon;
  // The first picture is read before asking for the next, so a file holding a single picture gives
  // one size.
  do {
    QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  if (icon.isNull()) return false;
  QApplication::setWindowIcon(icon);
  return true;
}

void WindowServices::SetApplicationIcon(const std::string& iconFile) { SetApplicationIconFrom(iconFile); }

bool WindowServices::RegisterFont(const std::string& path) {
  int id = QFontDatabase::addApplicationFont(QString::fromStdString(ToNativePath(path)));
  if (id < 0) return false;
  // The same path may be registered twice; UnregisterFont removes only the first entry that
  // matches.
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
  // A repeated percent skips the repaint; user input is left out, so the splash can repaint
  // without clicks reaching any window.
  if (!splash_ || percent == last_) return;
  last_ = percent;
  splash_->showMessage(QString("%1 %").arg(percent), Qt::AlignBottom | Qt::AlignHCenter);
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace ludora
