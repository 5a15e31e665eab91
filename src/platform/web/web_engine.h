// The web engine over Qt WebEngine: one private profile for the run (nothing stored on disk),
// the "ludora-ie:" scheme handler serving embedded files, the "ludora:" scheme for script links,
// and the views with the "Publication" object (QWebChannel) offered to the publication's own
// pages only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QUrl>

#include "platform/services/web_engine.h"

class QWebEngineProfile;

namespace ludora {

// The name an embedded-file address asks for: the text after the first ":" (at most 2055
// characters, percent-decoded, without query and fragment), reduced to its file name part.
std::string EmbeddedNameOfUrl(const QUrl& url);

// The script of a script link: each "%" and two hexadecimal digits become that byte (UTF-8 as the
// engine encodes it turned into cp1252), then each "¶" a line break.
std::string DecodeScriptLink(const std::string& encoded);

// The script of a script link's address (the text after the first ":"), decoded as above, also
// when it holds a "%" that is not followed by two hexadecimal digits (that one stays as it is).
std::string ScriptLinkOfUrl(const QUrl& url);

// The JavaScript a page includes ("publication.js", served when the publication embeds no file
// of that name) to reach window.Publication: ldExecAction(text), ldSetVar(name, value) and
// ldGetVar(name[, callback]) answering a Promise.
const QByteArray& PublicationScript();

class QtWebEngine : public WebEngineService {
 public:
  // Reads an embedded file of the publication by name (cp1252); false when there is none.
  using FileReader = std::function<bool(const std::string& name, std::string& bytes)>;
  // Whether the publication embeds a file of that name.
  using FileCheck = std::function<bool(const std::string& name)>;
  QtWebEngine(FileReader files, FileCheck embedded);
  ~QtWebEngine() override;

  // The publication: its folder (files there are its own pages) and its title (links that begin
  // with it, spaces removed, and ":" are script links).
  void SetPublication(const std::string& nativeFolder, const std::string& title);

  bool Available() const override { return true; }
  bool IsEmbeddedFile(const std::string& name) override { return !name.empty() && embedded_ && embedded_(name); }
  std::unique_ptr<WebView> CreateView(QWidget* parent, WebViewEvents& events) override;

  // url is one of the publication's own: an embedded file, a file in the publication's folder,
  // or an empty page.

  struct Shared;

 private:
  QWebEngineProfile* Profile();

  std::shared_ptr<Shared> shared_;
  FileCheck embedded_;
};

}  // namespace ludora
