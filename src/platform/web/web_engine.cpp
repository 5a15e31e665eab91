#include "platform/web/web_engine.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <vector>

#include "platform/core/ansi.h"
#include "platform/qt/publication_object.h"
#include "platform/web/web_schemes.h"

namespace ludora {

namespace {

QString Unicode(std::string_view ansi) {
  std::u16string u = AnsiToUtf16(ansi);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}
std::string Ansi(const QString& s) {
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}

constexpr qsizetype kMaxRequestName = 2055;
const char kPublicationScriptName[] = "publication.js";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Makes links that begin with the publication's title (spaces removed) and ":" script links: a
// click on one goes to the "ludora:" scheme instead, which the page intercepts.
QString TitleLinkScript(const std::string& titlePrefix) {
  QString prefix = Unicode(titlePrefix).toLower();
  prefix.replace('\\', "\\\\").replace('\'', "\\'");
  return QStringLiteral(
             "(function(){var p='%1';if(!p)return;document.addEventListener('click',function(e){"
             "var a=e.target&&e.target.closest?e.target.closest('a[href]'):null;if(!a)return;"
             "var h=a.getAttribute('href')||'';if(h.toLowerCase().indexOf(p)!==0)return;"
             "e.preventDefault();e.stopPropagation();location.href='ludora:'+h.substring(p.length);},true);})();")
      .arg(prefix);
}

}  // namespace

std::string EmbeddedNameOfUrl(const QUrl& url) {
  // The text after the scheme's ":" is the path of these addresses.
  const QString text = url.path(QUrl::FullyDecoded).left(kMaxRequestName);
  const qsizetype slash = std::max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  return Ansi(text.mid(slash + 1));
}

std::string DecodeScriptLink(const std::string& encoded) {
  QByteArray bytes;
  bytes.reserve(static_cast<qsizetype>(encoded.size()));
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 && HexValue(encoded[i + 2]) >= 0) {
      bytes.append(static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2])));
      i += 2;
    } else {
      bytes.append(encoded[i]);
    }
  }
  // The engine sends other characters as UTF-8; a byte that is not is the publication's own.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  std::string script = utf8.hasError() ? std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())) : Ansi(text);
  std::string out;
  out.reserve(script.size());
  for (char c : script) {
    if (c == '\xB6') out += "\r\n";
    else out += c;
  }
  return out;
}

namespace {

bool EscapeAt(const std::string& text, std::size_t i) {
  return i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0;
}

// QUrl reads an address with one "%" that is not an escape by taking every "%" of it literally,
// as "%25" (the characters it escapes itself come as other escapes). Gives the address as the
// engine wrote it when that happened: once the "%25" are undone, one "%" is no escape.
std::string UndoLiteralPercents(const std::string& encoded) {
  std::string undone;
  undone.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    undone += encoded[i];
    if (encoded[i] == '%' && encoded.compare(i + 1, 2, "25") == 0) i += 2;
  }
  for (std::size_t i = 0; i < undone.size(); ++i)
    if (undone[i] == '%' && !EscapeAt(undone, i)) return undone;
  return encoded;
}

}  // namespace

std::string ScriptLinkOfUrl(const QUrl& url) {
  const QByteArray encoded = url.toEncoded();
  return DecodeScriptLink(UndoLiteralPercents(encoded.mid(encoded.indexOf(':') + 1).toStdString()));
}

// Made once: every view and every request of "publication.js" gets the same text.
const QByteArray& PublicationScript() {
  static const QByteArray script = [] {
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QByteArray js = channel.open(QIODevice::ReadOnly) ? channel.readAll() : QByteArray();
    js += R"JS(
(function () {
  if (window.Publication) return;
  var target = null, queue = [];
  function call(name, args) {
    if (target) target[name].apply(target, args); else queue.push([name, args]);
  }
  window.Publication = {
    ldExecAction: function (action) { call('ldExecAction', [String(action)]); },
    ldSetVar: function (name, value) { call('ldSetVar', [String(name), String(value)]); },
    ldGetVar: function (name, callback) {
      return new Promise(function (resolve) {
        call('ldGetVar', [String(name), function (v) { if (callback) callback(v); resolve(v); }]);
      });
    }
  };
  // Pages written for the original reach the object as window.external.
  try { Object.defineProperty(window, 'external', { value: window.Publication, configurable: true }); } catch (e) {}
  var connecting = false;
  function connect() {
    if (connecting || typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') return;
    connecting = true;
    new QWebChannel(qt.webChannelTransport, function (channel) {
      target = channel.objects.Publication;
      var q = queue; queue = [];
      q.forEach(function (c) { target[c[0]].apply(target, c[1]); });
      document.dispatchEvent(new Event('publicationready'));
    });
  }
  connect();
  if (!connecting) document.addEventListener('DOMContentLoaded', connect);
})();
)JS";
    return js;
  }();
  return script;
}

// --- The state the scheme handler and the views share with the service.

struct QtWebEngine::Shared {
  FileReader files;
  QString folder;  // cleaned, without trailing "/"
  std::string titlePrefix;
  bool IsOwn(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    if (scheme == "ludora-ie") return true;
    if (url.isEmpty() || url.toString() == "about:blank") return true;
    if (scheme != "file" || folder.isEmpty()) return false;
    const QString path = QDir::cleanPath(url.toLocalFile());
    return path.startsWith(folder + '/');
  }
};

namespace {

std::weak_ptr<QtWebEngine::Shared>& CurrentShared() {
  static std::weak_ptr<QtWebEngine::Shared> shared;
  return shared;
}

class EmbeddedFileHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const std::string name = EmbeddedNameOfUrl(job->requestUrl());
    std::string bytes;
    bool found = false;
    if (auto shared = CurrentShared().lock(); shared && shared->files && !name.empty())
      found = shared->files(name, bytes);
    QByteArray data;
    if (found) data = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    else if (AnsiSameText(name, kPublicationScriptName)) data = PublicationScript();
    // A name that is not embedded: an empty document.
    auto* buffer = new QBuffer(job);
    buffer->setData(data);
    buffer->open(QIODevice::ReadOnly);
    QString mime = QMimeDatabase().mimeTypeForFile(Unicode(name), QMimeDatabase::MatchExtension).name();
    if (!found && data.isEmpty()) mime = QStringLiteral("text/html");
    job->reply(mime.toUtf8(), buffer);
  }
};

// Script links end here only when a page cancels nothing: they never load.
class ScriptLinkHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

class QtWebView;

class LudoraPage : public QWebEnginePage {
 public:
  LudoraPage(QWebEngineProfile* profile, QtWebView& view, QObject* parent) : QWebEnginePage(profile, parent), view_(view) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  QtWebView& view_;
};

// The "Publication" object of a view: the calls of pages go to the browser object with the
// trust of the page shown at the time of the call.
class ViewAutomation : public AutomationTarget {
 public:
  explicit ViewAutomation(QtWebView& view) : view_(view) {}
  void ExecAction(const std::string& script) override;
  std::string GetVar(const std::string& name) override;
  void SetVar(const std::string& name, const std::string& value) override;

 private:
  QtWebView& view_;
};

class QtWebView : public QObject, public WebView {
 public:
  QtWebView(QWebEngineProfile* profile, std::shared_ptr<QtWebEngine::Shared> shared, QWidget* parent,
            WebViewEvents& events)
      : shared_(std::move(shared)), events_(events), automation_(*this), publication_(automation_) {
    view_ = new QWebEngineView(parent);
    page_ = new LudoraPage(profile, *this, view_);
    view_->setPage(page_);
    channel_ = new QWebChannel(page_);
    channel_->registerObject(QStringLiteral("Publication"), &publication_);
    QWebEngineScript links;
    links.setName(QStringLiteral("ludora-title-links"));
    links.setInjectionPoint(QWebEngineScript::DocumentCreation);
    links.setWorldId(QWebEngineScript::ApplicationWorld);
    links.setRunsOnSubFrames(true);
    links.setSourceCode(TitleLinkScript(shared_->titlePrefix));
    page_->scripts().insert(links);
    // The "Publication" object for every page; only the publication's own get the channel it
    // talks through.
    QWebEngineScript publication;
    publication.setName(QStringLiteral("ludora-publication"));
    publication.setInjectionPoint(QWebEngineScript::DocumentCreation);
    publication.setWorldId(QWebEngineScript::MainWorld);
    publication.setRunsOnSubFrames(false);
    publication.setSourceCode(QString::fromUtf8(PublicationScript()));
    page_->scripts().insert(publication);
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    QObject::connect(page_, &QWebEnginePage::loadStarted, this, [this] {
      loading_ = true;
      events_.DownloadBegin();
    });
    QObject::connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { LoadFinished(ok); });
    QObject::connect(page_, &QWebEnginePage::titleChanged, this,
                     [this](const QString& t) { events_.TitleChanged(Ansi(t)); });
    QObject::connect(page_, &QWebEnginePage::newWindowRequested, this,
                     [this](QWebEngineNewWindowRequest& r) { NewWindowRequested(r.requestedUrl()); });
    QObject::connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& u) {
      events_.StatusChanged(QUrl(u).scheme().toLower() == "ludora" ? std::string() : Ansi(u));
    });
  }
  ~QtWebView() override { delete view_.data(); }

  QWidget* Widget() override { return view_; }
  void SetOptions(const WebViewOptions& o) override {
    options_ = o;
    view_->setContextMenuPolicy(o.contextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, !o.hideScrollBars);
    // Page scripts open no windows (a page opening windows in a loop while the publication
    // leaves it brings the engine down); links that ask for one are handled below.
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  }
  void Navigate(const std::string& url) override { page_->setUrl(QUrl(Unicode(url))); }
  // One entry of the history, whatever made it: the engine's own back and forward skip the
  // entries a script made without a user's gesture.
  void Back() override {
    QWebEngineHistory* history = page_->history();
    if (history->canGoBack()) history->goToItem(history->backItem());
  }
  void Forward() override {
    QWebEngineHistory* history = page_->history();
    if (history->canGoForward()) history->goToItem(history->forwardItem());
  }
  void Reload() override { page_->triggerAction(QWebEnginePage::Reload); }
  void Stop() override { page_->triggerAction(QWebEnginePage::Stop); }
  bool Loading() const override { return loading_; }
  void LoadHtml(const std::string& html) override {
    page_->setHtml(Unicode(html), QUrl(QStringLiteral("ludora-ie:document.htm")));
  }
  std::string Url() const override { return Ansi(page_->url().toString()); }

  bool RunScript(const std::string& code, std::string& result, int timeoutMs) override {
    if (timeoutMs <= 0) {
      page_->runJavaScript(Unicode(code), QWebEngineScript::MainWorld);
      return true;
    }
    // The answer may come after the wait gave up (or from the page's end): it goes to a place
    // of its own.
    auto answer = std::make_shared<std::string>();
    const bool ok = Wait(timeoutMs, [&](std::function<void()> done) {
      page_->runJavaScript(Unicode(code), QWebEngineScript::MainWorld, [answer, done](const QVariant& v) {
        *answer = v.isValid() ? Ansi(v.toString()) : std::string();
        done();
      });
    });
    if (ok) result = *answer;
    return ok;
  }
  bool DocumentHtml(std::string& html, int timeoutMs) override {
    auto answer = std::make_shared<std::string>();
    const bool ok = Wait(timeoutMs, [&](std::function<void()> done) {
      page_->toHtml([answer, done](const QString& h) {
        *answer = h.toUtf8().toStdString();
        done();
      });
    });
    if (ok) html = *answer;
    return ok;
  }
  void FindText(const std::string& text) override { page_->findText(Unicode(text)); }
  void Close() override {
    closed_ = true;
    QObject::disconnect(page_, nullptr, this, nullptr);
    page_->triggerAction(QWebEnginePage::Stop);
    // The page keeps its channel: taking it away while a load is being stopped brings the
    // engine down a moment later (one run in four on a loaded machine). Calls coming through it
    // go nowhere once the view is closed (ViewAutomation).
    view_->hide();
  }
  void Render(QPainter& painter, int x, int y, int width, int height) override {
    painter.drawPixmap(QRect(x, y, width, height), view_->grab());
  }
  bool PrintToPdf(const std::string& nativePath, int timeoutMs) override {
    bool ok = false;
    QPointer<QWebEnginePage> page = page_;
    QEventLoop loop;
    QObject::connect(page_, &QWebEnginePage::pdfPrintingFinished, &loop, [&](const QString&, bool success) {
      ok = success;
      loop.quit();
    });
    QObject::connect(page_, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    page_->printToPdf(QString::fromStdString(nativePath));
    loop.exec();
    return ok && page;
  }

  // --- From the page.
  bool AcceptNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool mainFrame) {
    if (closed_) return false;
    // A frame's own address is not known here: links in frames count as from elsewhere.
    const bool fromOwn = mainFrame && shared_->IsOwn(page_->url());
    // Script links: "ludora:" (clicked links of the title's form come as those) and the title's
    // own form reached by a script or a form.
    const QString scheme = url.scheme().toLower();
    if (scheme == "ludora" || (!shared_->titlePrefix.empty() && scheme + ':' == Unicode(shared_->titlePrefix).toLower())) {
      events_.ScriptLink(ScriptLinkOfUrl(url), fromOwn);
      return false;
    }
    if (!mainFrame || type == QWebEnginePage::NavigationTypeRedirect) return true;
    const bool byPage = type != QWebEnginePage::NavigationTypeTyped && type != QWebEnginePage::NavigationTypeReload;
    const std::string address = Ansi(url.toString());
    const std::string answer = events_.BeforeNavigate(address, byPage, fromOwn);
    if (answer.empty()) return false;
    if (answer != address) {
      QTimer::singleShot(0, this, [this, page = QPointer<QWebEnginePage>(page_), target = Unicode(answer)] {
        if (page && !closed_) page->setUrl(QUrl(target));
      });
      return false;
    }
    // The "Publication" object is there for the publication's own pages only.
    page_->setWebChannel(shared_->IsOwn(url) ? channel_ : nullptr);
    return true;
  }
  // A page asks for a new window: an opened window would outlive the page that asked when the
  // publication leaves it, so the address opens in this view instead (or not at all when
  // pop-ups are trapped).
  void NewWindowRequested(const QUrl& url) {
    if (closed_ || options_.trapPopups || url.isEmpty()) return;
    // A closed view (its page left) goes nowhere, also for the requests queued before.
    QTimer::singleShot(0, this, [this, page = QPointer<QWebEnginePage>(page_), url] {
      if (page && !closed_) page->setUrl(url);
    });
  }
  bool Silent() const { return options_.silent; }
  bool Closed() const { return closed_; }
  bool OwnPageShown() const { return shared_->IsOwn(page_->url()); }
  WebViewEvents& events() { return events_; }

 private:
  // Runs start(done) and handles events until done is called, the time is up or the page goes.
  bool Wait(int timeoutMs, const std::function<void(std::function<void()>)>& start) {
    auto state = std::make_shared<int>(0);  // 0 waiting, 1 done, 2 given up
    QPointer<QWebEnginePage> page = page_;
    QEventLoop loop;
    QPointer<QEventLoop> loopGuard = &loop;
    QObject::connect(page_, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    start([state, loopGuard] {
      if (*state != 0) return;
      *state = 1;
      if (loopGuard) loopGuard->quit();
    });
    if (*state == 0) loop.exec();
    const bool done = *state == 1 && page;
    if (*state == 0) *state = 2;
    return done;
  }
  void LoadFinished(bool ok) {
    loading_ = false;
    events_.DownloadComplete();
    const QString url = page_->url().toString();
    // A cancelled navigation reports a failed load of the page that stays.
    if (!ok && url == lastComplete_) return;
    lastComplete_ = url;
    events_.NavigateComplete(Ansi(url), ok);
  }

  std::shared_ptr<QtWebEngine::Shared> shared_;
  WebViewEvents& events_;
  ViewAutomation automation_;
  PublicationObject publication_;
  QPointer<QWebEngineView> view_;
  LudoraPage* page_ = nullptr;
  QWebChannel* channel_ = nullptr;
  WebViewOptions options_;
  QString lastComplete_;
  bool loading_ = false;
  bool closed_ = false;

  friend class LudoraPage;
};

bool LudoraPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  return view_.AcceptNavigation(url, type, isMainFrame);
}

QWebEnginePage* LudoraPage::createWindow(WebWindowType) { return nullptr; }

void LudoraPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                          const QString& source) {
  if (view_.Silent() || level != ErrorMessageLevel) return;
  QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

void ViewAutomation::ExecAction(const std::string& script) {
  if (!view_.Closed()) view_.events().PageExecAction(script, view_.OwnPageShown());
}
std::string ViewAutomation::GetVar(const std::string& name) {
  return !view_.Closed() && view_.OwnPageShown() ? view_.events().PageGetVar(name) : std::string();
}
void ViewAutomation::SetVar(const std::string& name, const std::string& value) {
  if (!view_.Closed() && view_.OwnPageShown()) view_.events().PageSetVar(name, value);
}

QPointer<QWebEngineProfile>& SharedProfile() {
  static QPointer<QWebEngineProfile> profile;
  return profile;
}

}  // namespace

// --- QtWebEngine

QtWebEngine::QtWebEngine(FileReader files, FileCheck embedded)
    : shared_(std::make_shared<Shared>()), embedded_(std::move(embedded)) {
  shared_->files = std::move(files);
  CurrentShared() = shared_;
}

QtWebEngine::~QtWebEngine() { shared_->files = nullptr; }

void QtWebEngine::SetPublication(const std::string& nativeFolder, const std::string& title) {
  shared_->folder = nativeFolder.empty() ? QString() : QDir::cleanPath(QString::fromStdString(nativeFolder));
  if (shared_->folder == "/") shared_->folder.clear();  // the whole disk is nobody's own folder
  std::string prefix;
  for (char c : title)
    if (c != ' ') prefix += c;
  shared_->titlePrefix = prefix.empty() ? std::string() : prefix + ":";
}

QWebEngineProfile* QtWebEngine::Profile() {
  QPointer<QWebEngineProfile>& profile = SharedProfile();
  if (!profile) {
    // Off the record: no cookies, cache or history on disk. It lives as long as the application,
    // after every page that uses it.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->installUrlSchemeHandler("ludora-ie", new EmbeddedFileHandler(profile));
    profile->installUrlSchemeHandler("ludora", new ScriptLinkHandler(profile));
    const std::string& prefix = shared_->titlePrefix;
    const QByteArray title = QByteArray::fromStdString(prefix.empty() ? prefix : TitleScheme(prefix.substr(0, prefix.size() - 1)));
    if (!title.isEmpty() && QWebEngineUrlScheme::schemeByName(title).name() == title)
      profile->installUrlSchemeHandler(title, new ScriptLinkHandler(profile));
    // Pages download nothing to the disk.
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* d) { d->cancel(); });
  }
  CurrentShared() = shared_;
  return profile;
}

std::unique_ptr<WebView> QtWebEngine::CreateView(QWidget* parent, WebViewEvents& events) {
  return std::make_unique<QtWebView>(Profile(), shared_, parent, events);
}

}  // namespace ludora
