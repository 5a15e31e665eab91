/*
 * Plays a Flash movie inside a web view. QtFlashPlayer makes one web profile with the scheme
 * handler on first use. Each QtFlashMovie registers its movie bytes with that handler under its
 * own id, then loads the embedded page with a query naming the movie and its options. Control
 * calls reach the page as numbered ludoraCall scripts. The page answers through the web channel's
 * FlashBridge, and State() turns those reports into the cached playing flag, frame, total and
 * ready state. Hosted movies give frames and variables; unhosted ones get only play and pause.
 */
#include "platform/web/flash_player.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>

#include "platform/core/ansi.h"
#include "platform/core/swf.h"
#include "platform/web/flash_scheme.h"

namespace ludora {

namespace {

// The player page. Qt 6.4's own schemes have no fetch(): the page routes the player's fetches of
// its own scheme through XMLHttpRequest. Control calls made before the movie is there wait in a
// queue; state reports and movie commands go to the control through the web channel.
constexpr char kPage[] = R"html(<!doctype html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;overflow:hidden;width:100%;height:100%;background:transparent}
ruffle-player{display:block;width:100%;height:100%}</style>
<script>
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = { polyfills: false };
(() => {
  const nativeFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = new URL(input instanceof Request ? input.url : String(input), document.baseURI);
    if (url.protocol !== location.protocol) return nativeFetch(input, init);
    return new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open("GET", url.href);
      xhr.responseType = "arraybuffer";
      xhr.onload = () => {
        if (xhr.status >= 400) { reject(new TypeError("not found: " + url.href)); return; }
        const r = new Response(xhr.response, { status: 200, headers: {
          "Content-Type": xhr.getResponseHeader("Content-Type") || "application/octet-stream",
          "Content-Length": String(xhr.response.byteLength) } });
        Object.defineProperty(r, "url", { value: url.href });
        resolve(r);
      };
      xhr.onerror = () => reject(new TypeError("not found: " + url.href));
      xhr.send();
    });
  };
})();
</script>
<script src="qwebchannel.js"></script>
<script src="player/ruffle.js"></script>
</head><body>
<script>
(() => {
  const q = new URLSearchParams(location.search);
  const hosted = q.get("hosted") === "1";
  let host = null, ready = !hosted, seq = 0;
  const out = [], calls = [];
  const send = (fn, ...a) => { if (host) host[fn](...a); else out.push([fn, a]); };
  new QWebChannel(qt.webChannelTransport, (ch) => {
    host = ch.objects.host;
    for (const [fn, a] of out) host[fn](...a);
    out.length = 0;
  });
  const player = window.RufflePlayer.newest().createPlayer();
  document.body.appendChild(player);
  const hideOverlay = () => {
    const b = player.shadowRoot && player.shadowRoot.getElementById("play-button");
    if (b) b.style.display = "none";
  };
  const call = (name, args) => {
    try { return player.ruffle().callExternalInterface(name, ...args); } catch (e) { return null; }
  };
  // A control call numbered n: run now, or once the movie is there.
  window.ludoraCall = (n, name, ...args) => {
    if (!ready) { calls.push([n, name, args]); return null; }
    seq = n;
    const r = call(name, args);
    if (hosted) call("poke", []);
    return r === undefined ? null : r;
  };
  window.ludoraDebug = () => JSON.stringify({ channel: !!host, ready, seq, waiting: calls.length, unsent: out.length });
  window.ludoraPlain = (what) => {
    if (what === "play") player.ruffle().resume(); else { player.ruffle().suspend(); hideOverlay(); }
  };
  player.ruffle().addFSCommandHandler((cmd, args) => {
    if (window.ludoraLog) console.log("fscommand " + cmd + " " + args);
    cmd = String(cmd); args = args === undefined || args === null ? "" : String(args);
    if (hosted && cmd === "ludora-flash:state") {
      const made = seq;  // the report was made before the waiting calls run
      if (!ready) {
        ready = true;
        // The player is busy inside this handler: the waiting calls run right after it.
        setTimeout(() => {
          for (const [n, name, a] of calls) { seq = n; call(name, a); }
          calls.length = 0;
          call("poke", []);
        }, 0);
      }
      send("state", args, made);
    } else {
      send("command", cmd, args);
    }
    return true;
  });
  player.addEventListener("loadeddata", () => { if (!hosted) send("state", "", -1); });
  const bg = q.get("bg");
  player.ruffle().load({
    url: q.get("movie"), base: q.get("base"),
    parameters: { autostart: q.get("autostart"), loop: q.get("loop") },
    autoplay: hosted || q.get("autostart") === "1" ? "on" : "off",
    unmuteOverlay: "hidden", splashScreen: false, allowScriptAccess: true,
    contextMenu: q.get("menu") === "1" ? "on" : "off", logLevel: "error",
    scale: q.get("scale") || "showAll", letterbox: "on",
    backgroundColor: bg ? "#" + bg : null, openUrlMode: "deny",
    ...(q.get("renderer") ? { preferredRenderer: q.get("renderer") } : {}),
  }).catch((e) => send("command", "ludora-flash:error", String(e)));
  if (!hosted && q.get("autostart") !== "1") setTimeout(hideOverlay, 0);
})();
</script>
</body></html>
)html";

// The player's texts are the publication's (cp1252).
std::string AnsiOf(const QString& s) {
  // Views the QString's UTF-16 buffer in place as char16_t; the length is counted in UTF-16 code
  // units, not characters.
  return Utf16ToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())));
}
// The reverse of AnsiOf, used for names and values sent into the page so they match the strings
// AnsiOf brings back.
QString TextOf(const std::string& ansi) {
  const std::u16string u = AnsiToUtf16(ansi);
  return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

// Maps settings' scaleMode to the player's scale option. Any other value, 0 and negatives
// included, gives "showAll", the same value the page uses when no scale is given.
const char* ScaleName(int mode) {
  switch (mode) {
    case 1: return "noBorder";
    case 2: return "exactFit";
    case 3: return "noScale";
    default: return "showAll";
  }
}

// What the page tells the control.
class FlashBridge : public QObject {
  Q_OBJECT
 public:
  // Receives the raw report text and the number of the last control call the page had run when the
  // report was made; an unhosted load reports -1.
  std::function<void(const QString&, int)> onState;
  std::function<void(const QString&, const QString&)> onCommand;
 public slots:
  // Invoked from the page through QWebChannel; a callback left unset simply drops the message.
  void state(const QString& s, int seq) {
    if (onState) onState(s, seq);
  }
  void command(const QString& cmd, const QString& args) {
    if (onCommand) onCommand(cmd, args);
  }
};

// The page stays on its own scheme: a movie's links never take the control elsewhere.
class FlashPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // Sub-frame navigations pass; a main-frame one is accepted only on kFlashScheme, so a movie link
  // to an http address is refused and the player page stays.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return !isMainFrame || url.scheme() == kFlashScheme;
  }
  // Returning null refuses every request for a new window.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  // The page's messages go to standard error with LUDORA_FLASH_LOG set (finding why a movie
  // does not play).
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line, const QString& source) override {
    // Static, so the environment is read once per process, on the first console message.
    static const bool log = qEnvironmentVariableIsSet("LUDORA_FLASH_LOG");
    if (log) std::fprintf(stderr, "flash: %s (%s:%d)\n", qPrintable(message), qPrintable(source), line);
  }
};

// One movie control. The page is parented to view_, the channel to the page and the bridge to the
// channel, so deleting view_ frees them all. Between reports, the members hold the last known
// state.
class QtFlashMovie : public FlashMovie {
 public:
  QtFlashMovie(QWidget* parent, QWebEngineProfile* profile, FlashSchemeHandler* scheme, int id,
               const FlashPlayerSettings& settings)
      : scheme_(scheme), id_(id), settings_(settings) {
    view_ = new QWebEngineView(parent);
    view_->setContextMenuPolicy(settings.contextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    auto* page = new FlashPage(profile, view_);
    page->setBackgroundColor(Qt::transparent);
    channel_ = new QWebChannel(page);
    // Created without a parent and then given the channel as parent, so it goes away with the
    // channel.
    bridge_ = new FlashBridge;
    bridge_->setParent(channel_);
    // The page looks this object up as ch.objects.host, so the name must match the page script.
    channel_->registerObject("host", bridge_);
    page->setWebChannel(channel_);
    view_->setPage(page);
    // Events come from the page after the calls that caused them returned: queued through Qt.
    bridge_->onState = [this](const QString& s, int seq) { State(s, seq); };
    // Command names and arguments are converted to the publication's encoding first; with no
    // onCommand set the command is dropped.
    bridge_->onCommand = [this](const QString& cmd, const QString& args) {
      if (onCommand) onCommand(AnsiOf(cmd), AnsiOf(args));
    };
  }
  // Clearing alive_ tells a GetVar still inside its nested event loop that the object is gone. The
  // movie's files are unregistered before the view is deleted.
  ~QtFlashMovie() override {
    *alive_ = false;
    scheme_->RemoveMovie(id_);
    delete view_;
  }

  QWidget* Control() override { return view_; }

  // Returns true once the page load has started, not once the movie plays; readiness arrives later
  // through State() and onReadyState. A bad header gives "truncated" or "not a movie" in error and
  // loads nothing.
  bool Load(std::string bytes, FileReader readFile, bool autoStart, bool ownLoop, std::string& error) override {
    SwfInfo info;
    const SwfCheck check = ReadSwfInfo(bytes, info);
    if (check != SwfCheck::kOk) {
      error = check == SwfCheck::kTruncated ? "truncated" : "not a movie";
      return false;
    }
    // Movies of the later generation and LZMA-packed ones (whose header cannot be read here)
    // play without the host movie.
    hosted_ = !info.actionScript3 && !(info.compressed && info.width == 0);
    // The host movie fetches "movie.swf" relative to the base folder, so both files are registered
    // under id_ before the page is loaded.
    FlashSchemeHandler::MovieFiles files;
    if (hosted_) files.host = MakeFlashHostMovie(info, "movie.swf");
    files.movie = std::move(bytes);
    files.readFile = std::move(readFile);
    scheme_->AddMovie(id_, std::move(files));
    // Until the first report, the state is a guess: ready 0, frame 1, playing as autoStart asked.
    // The total is unknown (0) for a hosted movie and comes from the header otherwise.
    ready_ = 0;
    total_ = hosted_ ? 0 : info.frameCount;
    frame_ = 1;
    playing_ = autoStart;
    QUrlQuery q;
    // The movie's own references are relative to its folder.
    q.addQueryItem("base", QString("%1://player/m/%2/").arg(kFlashScheme).arg(id_));
    q.addQueryItem("movie", QString("%1://player/m/%2/%3").arg(kFlashScheme).arg(id_).arg(hosted_ ? "host.swf" : "movie.swf"));
    q.addQueryItem("hosted", hosted_ ? "1" : "0");
    q.addQueryItem("autostart", autoStart ? "1" : "0");
    q.addQueryItem("loop", ownLoop ? "1" : "0");
    q.addQueryItem("scale", ScaleName(settings_.scaleMode));
    q.addQueryItem("menu", settings_.contextMenu ? "1" : "0");
    // Only the low 24 bits are used, as six zero-padded hex digits: 0xFF00FF00 gives "00ff00". The
    // page adds the "#".
    if (settings_.useBackground) q.addQueryItem("bg", QString("%1").arg(settings_.background & 0xFFFFFF, 6, 16, QChar('0')));
    // Without a graphics device (offscreen) the player draws on a plain canvas.
    if (QGuiApplication::platformName() == "offscreen") q.addQueryItem("renderer", "canvas");
    // The page is on the same scheme, so its relative scripts (qwebchannel.js, player/ruffle.js)
    // are served by the handler.
    QUrl url(QString("%1://player/page.html").arg(kFlashScheme));
    url.setQuery(q);
    view_->page()->load(url);
    return true;
  }

  int ReadyState() const override { return ready_; }
  bool IsPlaying() const override { return playing_; }
  // An unhosted movie reports no frames, so 0 is returned however far it has played.
  int CurrentFrame() const override { return hosted_ ? frame_ : 0; }
  int TotalFrames() const override { return total_; }

  // playing_ changes at once, before the page confirms; a report made after this call replaces it.
  void Play() override {
    playing_ = true;
    if (hosted_) Call("tlPlay");
    else view_->page()->runJavaScript("ludoraPlain('play')");
  }
  void StopPlay() override {
    playing_ = false;
    if (hosted_) Call("tlStop");
    else view_->page()->runJavaScript("ludoraPlain('pause')");
  }
  void Rewind() override { GotoFrame(1); }
  // With total 10, frame 15 becomes 10 and frame 0 becomes 1. While total is still 0, only the
  // lower bound applies. Playback stops and frame_ is set without waiting for a report.
  void GotoFrame(int frame) override {
    if (!hosted_) return;
    frame = std::max(frame, 1);
    if (total_ > 0) frame = std::min(frame, total_);
    playing_ = false;
    frame_ = frame;
    Call("gotoAndStop", {frame});
  }
  void SetOwnLoop(bool on) override {
    if (hosted_) Call("setLoop", {on ? "1" : "0"});
  }

  std::string GetVariable(const std::string& name) override {
    // Ready state 3 is reached only by a hosted report, so no question is sent before the host
    // movie has answered once.
    if (!hosted_ || ready_ < 3) return {};
    // The answer comes back through the event loop: wait for it, for a short time at most.
    auto result = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    QEventLoop loop;
    // The callback may run after this function returned; the QPointer keeps it from quitting a
    // loop that no longer exists.
    QPointer<QEventLoop> guard(&loop);
    view_->page()->runJavaScript(Script("getVar", {TextOf(name)}),
                                 [result, done, guard](const QVariant& v) {
                                   *result = v;
                                   *done = true;
                                   if (guard) guard->quit();
                                 });
    // Taken before exec because the nested loop may run the destructor; the copy keeps the flag
    // readable.
    auto alive = alive_;
    if (!*done) {
      // The wait lasts at most 2000 ms. User input is held back meanwhile, so clicks do not run
      // code re-entrantly.
      QTimer::singleShot(2000, &loop, &QEventLoop::quit);
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!*alive || !*done || !result->isValid() || result->isNull()) return {};
    // Whole numbers come back as doubles: 5.0 gives "5", while 2.5 falls through to toString.
    if (result->typeId() == QMetaType::Double) {
      const double d = result->toDouble();
      if (d == static_cast<double>(static_cast<long long>(d))) return std::to_string(static_cast<long long>(d));
    }
    return AnsiOf(result->toString());
  }
  void SetVariable(const std::string& name, const std::string& value) override {
    if (hosted_) Call("setVar", {TextOf(name), TextOf(value)});
  }

 private:
  // Produces ludoraCall(...[n,"name",args...]); the spread passes the JSON array as separate
  // arguments. With seq_ at 4, GotoFrame(7) sends ludoraCall(...[5,"gotoAndStop",7]). Every call,
  // getVar included, takes a new number.
  QString Script(const char* name, const QJsonArray& args) {
    QJsonArray all{++seq_, QString(name)};
    for (const auto& a : args) all.append(a);
    const QString json = QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
    return "ludoraCall(..." + json + ")";
  }
  // Fire and forget: no result is read back.
  void Call(const char* name, const QJsonArray& args = {}) { view_->page()->runJavaScript(Script(name, args)); }

  // "playing,frame,total,loaded" from the host movie; seq: the last control call made before.
  void State(const QString& s, int seq) {
    int ready = ready_;
    // For an unhosted movie, any report means fully loaded.
    if (!hosted_) {
      ready = 4;
    } else {
      // "true,12,40,false" gives total 40 and ready 3; if the report came after the latest call,
      // it also gives playing true and frame 12. A report with any other number of parts is
      // ignored.
      const QStringList parts = s.split(',');
      if (parts.size() != 4) return;
      total_ = parts[2].toInt();
      ready = parts[3] == "true" ? 4 : 3;
      // A report made before the latest call does not tell what that call changed.
      if (seq >= seq_) {
        playing_ = parts[0] == "true";
        frame_ = parts[1].toInt();
      }
    }
    // onReadyState fires only on a change, so repeated reports do not repeat it.
    if (ready != ready_) {
      ready_ = ready;
      if (onReadyState) onReadyState(ready_);
    }
  }

  // Not owned: the handler belongs to the shared profile and outlives every movie.
  FlashSchemeHandler* scheme_;
  int id_;
  FlashPlayerSettings settings_;
  QWebEngineView* view_ = nullptr;
  QWebChannel* channel_ = nullptr;
  FlashBridge* bridge_ = nullptr;
  // Shared with a waiting GetVar, which keeps its own copy.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool hosted_ = true;
  bool playing_ = false;
  int ready_ = 0;
  int frame_ = 1;
  int total_ = 0;
  // Number of the last control call sent; State compares report numbers against it.
  int seq_ = 0;
};

}  // namespace

// FindFlashPlayerDir resolves the folder; an empty result leaves the player unavailable.
QtFlashPlayer::QtFlashPlayer(QString playerDir) : playerDir_(FindFlashPlayerDir(playerDir)) {}

QtFlashPlayer::~QtFlashPlayer() = default;

std::unique_ptr<FlashMovie> QtFlashPlayer::CreatePlayer(QWidget* parent, const FlashPlayerSettings& settings) {
  // With no player folder, no control can be made, and the caller gets null.
  if (playerDir_.isEmpty()) return nullptr;
  if (!profile_) {
    // One private profile (nothing stored on disk) for every player; it lives as long as the
    // application because web pages may still be closing when the service goes.
    profile_ = new QWebEngineProfile(QCoreApplication::instance());
    // Lets the movie start sound without a click in the page.
    profile_->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    profile_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    // The handler is parented to the profile and keeps its own copy of the page text.
    scheme_ = new FlashSchemeHandler(playerDir_, QByteArray(kPage), profile_);
    profile_->installUrlSchemeHandler(kFlashScheme, scheme_);
  }
  // Ids start at 1 and only grow, so a new movie never takes over the files of a removed one.
  return std::make_unique<QtFlashMovie>(parent, profile_, scheme_, nextId_++, settings);
}

}  // namespace ludora

#include "flash_player.moc"
