/*
 * Declares the ludora-flash scheme and answers its requests from memory or from the player folder.
 * requestStarted cleans the path, then tries in turn the page, Qt's qwebchannel.js resource,
 * player/ files and the m/ID/ files registered by AddMovie. Anything else fails with UrlNotFound.
 */
#include "platform/web/flash_scheme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "platform/core/ansi.h"

namespace ludora {

void RegisterFlashScheme() {
  // schemeByName gives a scheme with an empty name when none is registered.
  if (!QWebEngineUrlScheme::schemeByName(kFlashScheme).name().isEmpty()) return;  // declared already
  QWebEngineUrlScheme scheme(kFlashScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure, so that the player's web assembly and audio are allowed; local, so that nothing of
  // it reaches the network; its pages fetch through XMLHttpRequest (see the page).
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                  QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

// Case-insensitive: "X.WASM" gives application/wasm, and an unknown extension gives
// application/octet-stream.
QByteArray FlashMimeType(const QString& path) {
  const QString p = path.toLower();
  if (p.endsWith(".wasm")) return "application/wasm";
  if (p.endsWith(".js")) return "text/javascript";
  if (p.endsWith(".html")) return "text/html";
  if (p.endsWith(".swf")) return "application/x-shockwave-flash";
  if (p.endsWith(".json") || p.endsWith(".map")) return "application/json";
  return "application/octet-stream";
}

FlashSchemeHandler::FlashSchemeHandler(QString playerDir, QByteArray page, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), playerDir_(std::move(playerDir)), page_(std::move(page)) {}

namespace {

void Reply(QWebEngineUrlRequestJob* job, const QString& path, QByteArray data) {
  // The buffer is parented to the job, so it is freed with it; it must be open before reply().
  auto* buffer = new QBuffer(job);
  buffer->setData(std::move(data));
  buffer->open(QIODevice::ReadOnly);
  job->reply(FlashMimeType(path), buffer);
}

}  // namespace

void FlashSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // Paths never climb out of their place: "." and ".." segments are folded away first.
  const QString path = QDir::cleanPath("/" + job->requestUrl().path(QUrl::FullyDecoded)).mid(1);
  if (path == "page.html") return Reply(job, path, page_);
  if (path == "qwebchannel.js") {
    QFile f(":/qtwebchannel/qwebchannel.js");
    if (f.open(QIODevice::ReadOnly)) return Reply(job, path, f.readAll());
  } else if (path.startsWith("player/") && !playerDir_.isEmpty()) {
    // mid(7) drops "player/".
    QFile f(playerDir_ + "/" + path.mid(7));
    if (f.open(QIODevice::ReadOnly)) return Reply(job, path, f.readAll());
  } else if (path.startsWith("m/")) {
    // For "m/12/movie.swf", slash is 4 and the id is "12". "m/12" has no second slash (-1), so no
    // movie matches.
    const int slash = path.indexOf('/', 2);
    bool ok = false;
    const int id = path.mid(2, slash - 2).toInt(&ok);
    auto it = ok && slash > 0 ? movies_.find(id) : movies_.end();
    if (it != movies_.end()) {
      const QString name = path.mid(slash + 1);
      // A movie with no host has no host.swf; that name then goes on to the movie's reader.
      if (name == "host.swf" && !it->second.host.empty())
        return Reply(job, name, QByteArray::fromStdString(it->second.host));
      if (name == "movie.swf") return Reply(job, name, QByteArray::fromStdString(it->second.movie));
      std::string bytes;
      // Other names, subfolders included, go to the movie's reader in the publication's encoding;
      // a false return means not found.
      if (it->second.readFile && it->second.readFile(Utf8ToAnsi(name.toStdString()), bytes))
        return Reply(job, name, QByteArray::fromStdString(bytes));
    }
  }
  job->fail(QWebEngineUrlRequestJob::UrlNotFound);
}

}  // namespace ludora
