/*
 * Implements the script's HTTP, connection-state, mail and link commands on top of the engine's
 * http and mail services. RegisterInternetCommands binds the commands to closures that share one
 * InternetState, so an HTTP transfer and a mail send exclude each other: each refuses to start
 * while either busy flag is set. RunHttp starts a transfer on the service's worker thread and runs
 * a local event loop on the interface thread, taking progress through a ProgressRelay handshake
 * until the transfer finishes or is stopped. SendMail builds the message lines and calls the mail
 * service synchronously, with hooks that drive the progress window. BusyScope ties the busy flag,
 * interface lock, cursor and progress window to the command's scope.
 */
#include "app/commands/internet.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDateTime>
#include <QEventLoop>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <condition_variable>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>

#include "app/dialogs.h"
#include "app/work_form.h"
#include "platform/core/ansi.h"
#include "platform/core/mail_message.h"
#include "platform/core/paths.h"
#include "platform/core/registry_store.h"
#include "pages/qt/qt_text.h"
#include "script/actioneval.h"
#include "script/messages.h"
#include "script/options.h"

namespace ludora {

namespace {

constexpr std::string_view kOneAtATime = "Une seule commande Internet n'est possible \xE0 la fois.";  // 349
constexpr std::string_view kNoConnection = "Erreur de connexion Internet.";                             // 344
constexpr std::string_view kNoMailServer = "Aucun serveur de messagerie n'a \xE9t\xE9 sp\xE9" "cifi\xE9.";  // 249
constexpr std::string_view kMailHostFailed = "Connexion impossible avec l'h\xF4te de messagerie :";       // 248
constexpr std::string_view kAccessDenied = "Acc\xE8s refus\xE9 !";                                        // 207
constexpr std::string_view kMailCancelled = "Action 'Envoyer un e-mail' (SendMail) annul\xE9" "e.";       // 250
constexpr std::string_view kLinkRefused = "Impossible d'ouvrir cette adresse :";
constexpr std::string_view kFileNotFound = "Fichier introuvable !";                                       // 204

// A host on this machine needs no way to the outside.
bool IsLocalHost(const std::string& host) {
  // The name "localhost" matches in any case; otherwise brackets around an IPv6 literal are
  // removed first, so "[::1]" is tested as "::1". A name that is not an address fails setAddress
  // and gives false.
  if (AnsiSameText(host, "localhost")) return true;
  QHostAddress a;
  std::string h = host;
  if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return a.setAddress(QString::fromLatin1(h.c_str())) && a.isLoopback();
}

// The state of the area for the run of the player.
struct InternetState {
  // These are set while an HTTP transfer or a mail runs; both commands check both flags before
  // starting.
  bool internetBusy = false;
  bool mailBusy = false;
  // This is the progress window of the running mail; RunHttp opens its own window only while this
  // is null.
  TMailProgressForm* mailProgress = nullptr;
};

// Busy flag, interface lock, cursor and progress window, restored whatever happens.
class BusyScope {
 public:
  // The flag is set at once, so any command started during this one sees it. The interface is
  // locked only when lock is true (synchronous transfers and mails).
  BusyScope(TWorkForm& w, bool& flag, bool lock) : w_(w), flag_(flag), lock_(lock) {
    flag_ = true;
    if (lock_) w_.LockInterface(true);
  }
  // Cleanup runs in this order: the cursor is restored, the progress window is deleted and the
  // interface is unlocked. Only then is the flag cleared, so a new command can start only after
  // everything is undone.
  ~BusyScope() {
    EndCursor();
    delete form_;
    if (lock_) w_.LockInterface(false);
    flag_ = false;
  }
  // The override cursor is pushed at most once, so EndCursor pops exactly the one level this scope
  // added to Qt's cursor stack.
  void BusyCursor() {
    if (cursor_) return;
    QApplication::setOverrideCursor(w_.Cursor(0));
    cursor_ = true;
  }
  void EndCursor() {
    if (cursor_) QApplication::restoreOverrideCursor();
    cursor_ = false;
  }
  // The scope owns the window and deletes it in its destructor; the cancel button's text comes
  // from the publication's language table.
  TMailProgressForm* OpenProgress(const std::string& text) {
    const PublicationSettings& s = w_.publication().settings;
    form_ = new TMailProgressForm(s.title, text, s.Lang(L_CANCEL), &w_);
    form_->show();
    return form_;
  }
  TMailProgressForm* form() const { return form_; }

 private:
  TWorkForm& w_;
  bool& flag_;
  bool lock_;
  bool cursor_ = false;
  TMailProgressForm* form_ = nullptr;
};

// The progress of the worker thread, handed to the interface thread synchronously: the worker
// waits until the interface thread took the value (or the transfer is being stopped).
struct ProgressRelay {
  // This mutex guards every field below. pending means a value is waiting for the interface
  // thread. stop is set by the interface thread to release the worker. cancel records a user
  // cancel. finished is set by the worker's end callback.
  std::mutex m;
  std::condition_variable cv;
  bool pending = false;
  bool stop = false;
  bool cancel = false;
  bool finished = false;
  long long value = 0;
};

enum class HttpKind { Download, Get, Post, Exists, Size };

void RunHttp(TWorkForm& w, InternetState& st, TActionEval& e, HttpKind kind) {
  Vars& vars = e.vars();
  vars.SetLastError("");
  const std::string address = e.param(1);
  std::string target, options, data;
  // The parameters depend on the kind. Download and Get take address, target and options. Post
  // takes address, data, target and optional options. Exists and Size take address, target and
  // optional options.
  switch (kind) {
    case HttpKind::Download: target = e.param(2); options = e.param(3); break;
    case HttpKind::Get: target = e.param(2); options = e.param(3); break;
    case HttpKind::Post: data = e.param(2); target = e.param(3); options = e.paramCount() >= 4 ? e.param(4) : ""; break;
    default: target = e.param(2); options = e.paramCount() >= 3 ? e.param(3) : ""; break;
  }
  auto answer = [&](const std::string& value) {
    // Download writes to a file, so it never sets a variable.
    if (kind != HttpKind::Download) vars.SetVariable(target, value);
  };
  auto fail = [&](std::string_view text) {
    // On failure, Get stores "", Size stores "-1" and Exists stores "False". Exists sets no error,
    // so an unreachable address simply reads as absent.
    if (kind == HttpKind::Get) answer("");
    else if (kind == HttpKind::Size) answer("-1");
    else if (kind == HttpKind::Exists) answer("False");
    if (kind != HttpKind::Exists) vars.SetLastError(text);
  };
  // Only one Internet or mail command may run at a time; the call returns at once with an error.
  if (st.internetBusy || st.mailBusy) {
    vars.SetLastError(kOneAtATime);
    return;
  }
  HttpService& http = *e.engine().services().http;
  if (!http.Available()) {
    vars.SetLastError(NotAvailableMessage(e.commandWord()));
    return;
  }
  // Async only changes the interface lock (BusyScope's lock is false). The command still waits in
  // the loop below until the transfer ends.
  bool async = HasOption(options, OptionWord(Cmd::DownloadFile, "Async"));
  bool showProgress = (kind == HttpKind::Download || kind == HttpKind::Get) &&
                      !HasOption(options, OptionWord(Cmd::DownloadFile, "HideProgress"));
  bool reportProgress = kind == HttpKind::Download || kind == HttpKind::Get;

  int port = -1;
  std::string portText = Trim(vars.GetVariableValue("HTTPPort"));
  if (!portText.empty()) port = std::atoi(portText.c_str());
  HttpAddress a = SplitHttpAddress(address, port);

  BusyScope busy(w, st.internetBusy, !async);
  busy.BusyCursor();
  // A loopback host skips the connection check.
  if (!IsLocalHost(a.host) && !http.Connected()) {
    fail(kNoConnection);
    return;
  }
  HttpRequest req;
  req.secure = a.secure;
  req.host = a.host;
  req.port = a.port;
  req.path = a.path;
  req.verb = kind == HttpKind::Post ? "POST" : "GET";
  req.agent = vars.GetVariableValue("HTTPAgent");
  if (req.agent.empty()) req.agent = w.publication().settings.title;
  req.referrer = vars.GetVariableValue("HTTPReferrer");
  req.user = vars.GetVariableValue("HTTPUserID");
  req.password = vars.GetVariableValue("HTTPUserPassword");
  // A negative or non-numeric HTTPTimeOut gives 0, because atoi returns 0 for text that is not a
  // number.
  req.timeoutMs = std::max(0, std::atoi(vars.GetVariableValue("HTTPTimeOut").c_str()));
  req.postData = data;
  req.body = kind == HttpKind::Download ? HttpRequest::Body::ToFile
             : (kind == HttpKind::Exists || kind == HttpKind::Size) ? HttpRequest::Body::None
                                                                    : HttpRequest::Body::ToText;
  if (kind == HttpKind::Download) req.file = ToNativePath(target);

  TMailProgressForm* form = nullptr;
  // The first "%s" in the language text is replaced by the address.
  if (showProgress && !st.mailProgress) {
    std::string text = w.publication().settings.Lang(L_DONWLOADFILE);
    auto p = text.find("%s");
    if (p != std::string::npos) text.replace(p, 2, address);
    form = busy.OpenProgress(text);
  }
  // The script's progress variable starts at 0 before any progress arrives.
  if (reportProgress) vars.SetVariable("[DownloadProgress]", "0");

  // Progress and the end of the transfer reach the interface thread through this object's
  // queue; destroying it drops what was still queued.
  auto relay = std::make_shared<ProgressRelay>();
  auto context = std::make_unique<QObject>();
  QEventLoop loop;
  QObject* ctx = context.get();
  // Runs on the interface thread. It reads the pending value, checks for a cancel (the window's
  // button, or the script setting DownloadProgress to "Cancel") and, unless cancelled, publishes
  // the value. It then clears pending and wakes the worker. The lock is not held while touching
  // variables or the window. On a cancel it quits the loop so the outer loop stops the transfer.
  auto takeProgress = [relay, &vars, form, reportProgress, &loop] {
    long long value;
    {
      std::lock_guard<std::mutex> lock(relay->m);
      if (!relay->pending) return;
      value = relay->value;
    }
    bool cancel = (form && form->cancelled()) || AnsiSameText(Trim(vars.GetVariableValue("DownloadProgress")), "Cancel");
    if (!cancel && reportProgress) {
      vars.SetVariable("[DownloadProgress]", std::to_string(value));
      if (form) form->SetProgress(value);
    }
    {
      std::lock_guard<std::mutex> lock(relay->m);
      relay->pending = false;
      if (cancel) relay->cancel = true;
    }
    relay->cv.notify_all();
    if (cancel) loop.quit();
  };
  // Runs on the worker thread and returns false to make the transfer abort. It blocks until the
  // interface thread has taken the value or stop is set, so at most one value is ever pending.
  auto progress = [relay, ctx, takeProgress](long long value) {
    std::unique_lock<std::mutex> lock(relay->m);
    if (relay->stop || relay->cancel) return false;
    relay->value = value;
    relay->pending = true;
    QMetaObject::invokeMethod(ctx, takeProgress, Qt::QueuedConnection);
    relay->cv.wait(lock, [&] { return !relay->pending || relay->stop; });
    return !relay->cancel && !relay->stop;
  };
  // The flag is set under the lock before the quit is queued, so the outer loop's check at the top
  // always sees it after waking.
  auto finished = [relay, ctx, &loop] {
    {
      std::lock_guard<std::mutex> lock(relay->m);
      relay->finished = true;
    }
    QMetaObject::invokeMethod(ctx, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  };
  std::unique_ptr<HttpTransfer> transfer = http.Start(req, progress, finished);
  // The busy cursor covers only the setup; while waiting, the normal cursor is shown.
  busy.EndCursor();

  // Waiting: events are handled until the transfer ends, the publication begins to close or the
  // application terminates; then the transfer is stopped and waited for.
  QTimer tick;
  // The loop is left every 20 ms, so the checks for finished, cancel and closing run even when no
  // event arrives.
  QObject::connect(&tick, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
  tick.start(20);
  // Setting stop and notifying releases a worker blocked in progress, which then returns false;
  // after that the transfer itself is asked to cancel.
  auto stopNow = [&] {
    {
      std::lock_guard<std::mutex> lock(relay->m);
      relay->stop = true;
    }
    relay->cv.notify_all();
    transfer->Cancel();
  };
  // The loop ends only when the worker has finished, or when the window or the application is
  // closing. A cancel stops the transfer but keeps looping until the end callback arrives.
  for (;;) {
    bool cancel;
    {
      std::lock_guard<std::mutex> lock(relay->m);
      if (relay->finished) break;
      cancel = relay->cancel;
    }
    if (cancel) stopNow();
    if (w.IsClosing() || QCoreApplication::closingDown()) {
      stopNow();
      break;
    }
    loop.exec();
  }
  // Stop is set even after a normal end, so no late progress call can block the worker before
  // Join.
  stopNow();
  transfer->Join();
  // Join guarantees nothing more is queued. Destroying the context now drops any pending
  // takeProgress or quit call before loop, which those calls reference, goes out of scope.
  context.reset();
  HttpResult r = transfer->TakeResult();

  if (r.cancelled) {
    // A cancelled Get still stores the text the result holds. Other kinds set nothing, and the
    // last error stays as cleared at the start.
    if (kind == HttpKind::Get) answer(r.text);
    return;
  }
  if (!r.ok) {
    // A failed Get stores the result's text and error; the other kinds store their failure
    // defaults through fail.
    if (kind == HttpKind::Get) {
      answer(r.text);
      vars.SetLastError(r.error);
    } else {
      fail(r.error);
    }
    return;
  }
  switch (kind) {
    case HttpKind::Download: break;
    case HttpKind::Get:
    case HttpKind::Post: answer(r.text); break;
    // A zero-length resource counts as absent.
    case HttpKind::Exists: answer(r.length > 0 ? "True" : "False"); break;
    case HttpKind::Size: answer(std::to_string(r.length)); break;
  }
}

void ConnectionState(TActionEval& e) {
  e.vars().SetLastError("");
  // Clears the last error and stores "True" or "False" from the http service's Connected().
  e.vars().SetVariable(e.param(1), e.engine().services().http->Connected() ? "True" : "False");
}

// The server named by the mail account of the system's settings, as the registry store keeps it.
std::string DetectMailServer() {
  // Reads the default mail account's name, then that account's SMTP server, from the current
  // user's registry settings. Any missing or non-string value gives an empty string, which
  // SendMail reports as no mail server.
  RegistryStore store;
  auto account = store.Read(RegistryRoot::CurrentUser, "Software\\Microsoft\\Internet Account Manager", "Default Mail Account");
  if (!account || account->type != RegistryType::String || account->text.empty()) return {};
  auto server = store.Read(RegistryRoot::CurrentUser,
                           "Software\\Microsoft\\Internet Account Manager\\Accounts\\" + account->text, "SMTP Server");
  return server && server->type == RegistryType::String ? server->text : std::string();
}

bool ReadWholeFile(const std::string& native, std::string& out) {
  // Reads in binary mode. It fails only when the file cannot be opened or the stream goes bad; an
  // empty file gives true with empty contents.
  std::ifstream in(native, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

std::string RandomHex8() {
  // Nine bytes hold eight uppercase hex digits of a 32-bit random value plus the terminator; for
  // example, 255 gives "000000FF".
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", QRandomGenerator::global()->generate());
  return buf;
}

std::uint32_t LocalIPv4() {
  // Returns the first non-loopback IPv4 address in Qt's order, as a host-order integer, or 0 when
  // there is none.
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toIPv4Address();
  return 0;
}

void SendMail(TWorkForm& w, InternetState& st, TActionEval& e) {
  // The parameters are: 1 recipients, 2 sender, 3 subject, 4 message, 5 attachments separated by
  // '|', and 6 the optional HideProgress word.
  Vars& vars = e.vars();
  if (st.internetBusy || st.mailBusy) {
    vars.SetLastError(kOneAtATime);
    return;
  }
  const PublicationSettings& s = w.publication().settings;
  BusyScope busy(w, st.mailBusy, true);
  w.SetMailSending(true);
  // Declared after busy, so it is destroyed first: mail-sending mode ends and MailProgress is
  // cleared before the window is deleted and the busy flag is cleared.
  struct Done {
    TWorkForm& w;
    Vars& vars;
    ~Done() {
      w.SetMailSending(false);
      vars.SetVariable("[MailProgress]", "");
    }
  } done{w, vars};
  busy.BusyCursor();
  vars.SetLastError("");

  TWorkForm::MailServerSetting& ms = w.mailServer();
  // An empty server or "DETECT" is replaced by the system's default account server. byScript is
  // cleared so that the user is asked to confirm it.
  if (ms.server.empty() || AnsiSameText(ms.server, "DETECT")) {
    ms.server = DetectMailServer();
    ms.byScript = false;
  }
  // The user is asked until a non-blank server is given. A cancelled or blank answer keeps the
  // current server unconfirmed, so the question comes again on the next mail. The busy cursor is
  // lifted around the dialog.
  if (!ms.byScript && !ms.confirmed) {
    busy.EndCursor();
    auto answer = ShowInputBox(s.Lang(L_SENDEMAIL), s.Lang(L_MAILSERVER), ms.server, w.dialogStyle(), &w);
    busy.BusyCursor();
    std::string given = Trim(answer.value_or(std::string()));
    if (!given.empty()) {
      ms.server = given;
      ms.confirmed = true;
    }
  }
  const std::string server = ms.server;
  if (server.empty()) {
    vars.SetLastError(kNoMailServer);
    return;
  }
  if (!IsLocalHost(server) && !e.engine().services().http->Connected()) {
    vars.SetLastError(kNoConnection);
    return;
  }

  MailParts parts;
  std::string senderText = e.param(2);
  // With no sender, the name comes from the UserName variable and the greeting domain from the
  // server; otherwise both come from the parsed sender.
  if (!TrimView(senderText).empty()) {
    parts.from = ParseSender(senderText);
  } else {
    parts.from.name = vars.GetVariableValue("UserName");
  }
  std::string domain = GreetingDomain(TrimView(senderText).empty() ? server : parts.from.address);
  parts.to = ParseRecipients(e.param(1));
  parts.subject = e.param(3);
  parts.message = e.param(4);
  std::string attachments = e.param(5);
  std::size_t pos = 0;
  // Splits on '|' and trims each piece. For example, "a.txt | |b.png" yields "a.txt", "" and
  // "b.png", and the blank piece is skipped. The condition pos <= size lets an empty list or a
  // trailing bar end on one empty piece. The first unreadable file aborts before anything is sent.
  while (pos <= attachments.size()) {
    std::size_t bar = attachments.find('|', pos);
    std::string file = Trim(attachments.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (!file.empty()) {
      std::string native = ToNativePath(file);
      MailAttachment att;
      att.name = ExtractFileName(file);
      if (!ReadWholeFile(native, att.contents)) {
        vars.SetLastError(std::string(kFileNotFound) + " " + file);
        return;
      }
      parts.attachments.push_back(std::move(att));
    }
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  QDateTime now = QDateTime::currentDateTime();
  QDate d = now.date();
  QTime t = now.time();
  parts.year = d.year();
  parts.month = d.month();
  parts.day = d.day();
  // Qt numbers Monday 1 to Sunday 7; the modulo makes Sunday 0, Monday 1 and so on to Saturday 6.
  parts.weekDay = d.dayOfWeek() % 7;
  parts.hour = t.hour();
  parts.minute = t.minute();
  parts.second = t.second();
  // Converts seconds to minutes; for example, 3600 becomes 60.
  parts.utcOffsetMinutes = now.offsetFromUtc() / 60;
  parts.localAddress = LocalIPv4();
  // The generator function is stored rather than a value, so the message builder can draw a new
  // value each time it calls it.
  parts.randomHex8 = RandomHex8;

  MailJob job;
  std::string error;
  if (!BuildMailLines(parts, job.lines, error)) {
    vars.SetLastError(error);
    return;
  }
  job.server = server;
  std::string portText = Trim(vars.GetVariableValue("MailPort"));
  // An empty, zero, negative, non-numeric or out-of-range MailPort gives port 25; for example,
  // "99999" gives 25.
  job.port = portText.empty() ? 25 : std::atoi(portText.c_str());
  if (job.port <= 0 || job.port > 65535) job.port = 25;
  job.domain = domain;
  job.user = vars.GetVariableValue("MailUserID");
  job.password = vars.GetVariableValue("MailUserPassword");
  job.from = parts.from.address;
  for (const MailAddress& a : parts.to) job.to.push_back(a.address);

  vars.SetVariable("[MailProgress]", "0");
  // The sixth parameter is compared whole against the HideProgress word, not searched as an option
  // list.
  bool hide = AnsiSameText(Trim(e.paramCount() >= 6 ? e.param(6) : ""), OptionWord(Cmd::SendMail, "HideProgress"));
  MailHooks hooks;
  // The progress window opens only once the login has succeeded; its pointer goes into the shared
  // state.
  hooks.loggedIn = [&] {
    busy.EndCursor();
    if (!hide) {
      st.mailProgress = busy.OpenProgress(s.Lang(L_SENDEMAIL));
    }
  };
  hooks.progress = [&](int percent) {
    // Once the script has set MailProgress to "Cancel", the variable and the window stop changing.
    if (AnsiSameText(Trim(vars.GetVariableValue("MailProgress")), "Cancel")) return;
    vars.SetVariable("[MailProgress]", std::to_string(percent));
    if (busy.form()) busy.form()->SetProgress(percent);
  };
  hooks.cancelled = [&] {
    // The mail service polls this to abort: the window's cancel button, the publication closing,
    // or the script's "Cancel" value.
    return (busy.form() && busy.form()->cancelled()) || w.IsClosing() ||
           AnsiSameText(Trim(vars.GetVariableValue("MailProgress")), "Cancel");
  };
  MailOutcome out = e.engine().services().mail->Send(job, hooks);
  // The shared pointer is cleared before busy deletes the window it points to.
  st.mailProgress = nullptr;
  switch (out.kind) {
    case MailOutcome::Sent: break;
    case MailOutcome::ConnectFailed:
      vars.SetLastError(std::string(kMailHostFailed) + " " + server);
      ms = {};  // asked again next time
      break;
    // Unlike a failed connection, a lost connection keeps the server setting.
    case MailOutcome::ConnectionLost: vars.SetLastError(std::string(kMailHostFailed) + " " + server); break;
    case MailOutcome::LoginFailed: vars.SetLastError(kAccessDenied); break;
    case MailOutcome::Cancelled: vars.SetLastError(kMailCancelled); break;
    case MailOutcome::Failed: vars.SetLastError(out.error); break;
    case MailOutcome::NotAvailable: vars.SetLastError(NotAvailableMessage("SendMail")); break;
  }
}

}  // namespace

// The widgets are owned by the dialog through Qt parents. The cancel button only sets a flag,
// which the transfer or mail polls through cancelled().
TMailProgressForm::TMailProgressForm(const std::string& title, const std::string& text, const std::string& cancel,
                                     QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(ToQString(title));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ToQString(text), this));
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  layout->addWidget(bar_);
  bytes_ = new QLabel(this);
  bytes_->hide();
  layout->addWidget(bytes_);
  auto* button = new QPushButton(ToQString(cancel), this);
  connect(button, &QPushButton::clicked, this, [this] { cancelled_ = true; });
  layout->addWidget(button, 0, Qt::AlignHCenter);
  setMinimumWidth(320);
}

void TMailProgressForm::SetProgress(long long value) {
  // A negative value shows a byte count instead of the bar; for example, -2048 shows "2048 bytes".
  // Values above 100 are shown as 100.
  if (value < 0) {
    bar_->hide();
    bytes_->show();
    bytes_->setText(QString::number(-value) + " bytes");
  } else {
    bytes_->hide();
    bar_->show();
    bar_->setValue(static_cast<int>(std::min<long long>(value, 100)));
  }
}

HttpAddress SplitHttpAddress(const std::string& address, int portVariable) {
  HttpAddress a;
  std::string rest = Trim(address);
  if (rest.size() >= 7 && AnsiSameText(std::string_view(rest).substr(0, 7), "http://")) {
    rest.erase(0, 7);
  } else if (rest.size() >= 8 && AnsiSameText(std::string_view(rest).substr(0, 8), "https://")) {
    rest.erase(0, 8);
    a.secure = true;
    a.port = 443;
  }
  auto slash = rest.find('/');
  a.host = rest.substr(0, slash);
  a.path = slash == std::string::npos ? "/" : rest.substr(slash);
  while (!a.host.empty() && a.host.back() == '/') a.host.pop_back();
  // A port written in the address ("host:8080") is used as such.
  auto colon = a.host.rfind(':');
  // A port is taken only when the host has exactly one colon and no ']', so IPv6 literals keep
  // their colons. An out-of-range port such as ":0" is removed but leaves the default port.
  if (colon != std::string::npos && a.host.find(']') == std::string::npos && a.host.find(':') == colon) {
    int p = std::atoi(a.host.c_str() + colon + 1);
    if (p > 0 && p < 65536) a.port = p;
    a.host.erase(colon);
  }
  // The HTTPPort variable, when given, overrides both the scheme's port and the address's port.
  if (portVariable >= 0) a.port = portVariable;
  return a;
}

// InternetLink: the address opens in the desktop's browser (or mail program). Only web and mail
// addresses are opened this way; an address without a scheme is taken as a web address, and any
// other scheme is refused (a script must not start local programs or files through it).
void InternetLink(TActionEval& e) {
  std::string address = e.param(1);
  while (!address.empty() && (address.front() == ' ' || address.front() == '\t')) address.erase(0, 1);
  QUrl url = QUrl::fromUserInput(ToQString(address));
  const QString scheme = url.scheme().toLower();
  if (address.empty() || !url.isValid() ||
      !(scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp")) {
    e.vars().SetLastError(std::string(kLinkRefused) + " " + address);
    return;
  }
  e.vars().SetLastError("");
  // When dialogs are answered unattended, the link is only logged; the last error is already
  // cleared.
  if (DialogAnswers::Unattended()) return DialogAnswers::Log("link \"" + address + "\"", "");
  if (!QDesktopServices::openUrl(url)) e.vars().SetLastError(std::string(kLinkRefused) + " " + address);
}

void RegisterInternetCommands(CommandTable& t, TWorkForm& w) {
  // One state is shared by every command bound here. The closures hold it through shared
  // ownership, but they keep the window by reference, so the window must outlive the table's
  // bindings.
  auto st = std::make_shared<InternetState>();
  t.Bind(Cmd::DownloadFile, [&w, st](TActionEval& e) { RunHttp(w, *st, e, HttpKind::Download); });
  t.Bind(Cmd::InternetGet, [&w, st](TActionEval& e) { RunHttp(w, *st, e, HttpKind::Get); });
  t.Bind(Cmd::InternetPost, [&w, st](TActionEval& e) { RunHttp(w, *st, e, HttpKind::Post); });
  t.Bind(Cmd::InternetFileExists, [&w, st](TActionEval& e) { RunHttp(w, *st, e, HttpKind::Exists); });
  t.Bind(Cmd::InternetFileSize, [&w, st](TActionEval& e) { RunHttp(w, *st, e, HttpKind::Size); });
  t.Bind(Cmd::CheckInternetConnection, ConnectionState);
  t.Bind(Cmd::ConnectToInternet, ConnectionState);  // nothing to dial: connected or not
  // There is nothing to disconnect; the command only clears the last error.
  t.Bind(Cmd::DisconnectFromInternet, [](TActionEval& e) { e.vars().SetLastError(""); });
  t.Bind(Cmd::SendMail, [&w, st](TActionEval& e) { SendMail(w, *st, e); });
  t.Bind(Cmd::InternetLink, InternetLink);
}

}  // namespace ludora
