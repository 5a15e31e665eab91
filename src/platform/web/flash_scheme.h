// The "ludora-flash" URL scheme: the pages of the Flash player controls, the player's own files
// and the movies they play, served from memory and from the player's folder (never from the
// network). Declared before the web engine makes its first object.
#pragma once

#include <map>
#include <string>

#include <QString>
#include <QWebEngineUrlSchemeHandler>

#include "platform/services/flash_player.h"

namespace ludora {

inline constexpr char kFlashScheme[] = "ludora-flash";

// Declares the scheme to the web engine (once); must run before the engine's first object. The
// program lets the engine share the application's graphics context (Qt::AA_ShareOpenGLContexts)
// before it makes its QApplication.
void RegisterFlashScheme();

// Serves ludora-flash://player/...:
//   page.html            the player page (given at construction)
//   qwebchannel.js       the page's channel to the player control
//   player/NAME          a file of the player's folder
//   m/ID/NAME            the movie ID's files: its host movie, the movie, its relative files
class FlashSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  FlashSchemeHandler(QString playerDir, QByteArray page, QObject* parent);

  struct MovieFiles {
    std::string host;   // the host movie ("host.swf"); empty for a movie played directly
    std::string movie;  // "movie.swf"
    FlashMovie::FileReader readFile;
  };
  void AddMovie(int id, MovieFiles files) { movies_[id] = std::move(files); }
  void RemoveMovie(int id) { movies_.erase(id); }

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QString playerDir_;
  QByteArray page_;
  std::map<int, MovieFiles> movies_;
};

// The content type by the file's extension (".wasm" must be application/wasm for the player's
// streaming compile).
QByteArray FlashMimeType(const QString& path);

}  // namespace ludora
