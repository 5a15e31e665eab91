#include "platform/qt/smtp_client.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>
#include <QElapsedTimer>
#include <cctype>
#include <functional>
#include <string>

#include "platform/core/mail_message.h"

namespace ludora {

namespace {

constexpr qsizetype kMaxReply = 64 * 1024;    // a longer reply is not an SMTP reply
constexpr qint64 kMaxPending = 256 * 1024;    // written ahead of the socket while sending

class Session {
 public:
  Session(const MailJob& job, const MailHooks& hooks, int timeoutMs) : job_(job), hooks_(hooks), timeoutMs_(timeoutMs) {}

  MailOutcome Run() {
    MailOutcome out = Dialogue();
    if (out.kind == MailOutcome::Cancelled || out.kind == MailOutcome::ConnectFailed ||
        out.kind == MailOutcome::ConnectionLost) {
      socket_.abort();
    } else {
      Command("QUIT", nullptr);
      socket_.abort();
    }
    return out;
  }

 private:
  enum class Waited { Done, Cancelled, Lost };

  // Processes events until ready() holds, the user cancels, the socket fails or the time runs out.
  Waited WaitFor(const std::function<bool()>& ready) {
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    auto quit = [&loop] { loop.quit(); };
    QObject::connect(&socket_, &QSslSocket::readyRead, &loop, quit);
    QObject::connect(&socket_, &QSslSocket::encrypted, &loop, quit);
    QObject::connect(&socket_, &QSslSocket::connected, &loop, quit);
    QObject::connect(&socket_, &QSslSocket::bytesWritten, &loop, quit);
    QObject::connect(&socket_, &QSslSocket::disconnected, &loop, quit);
    QObject::connect(&socket_, &QSslSocket::errorOccurred, &loop, quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, quit);
    tick.start(20);
    for (;;) {
      if (ready()) return Waited::Done;
      if (hooks_.cancelled && hooks_.cancelled()) return Waited::Cancelled;
      if (failed_ || clock.elapsed() > timeoutMs_) return Waited::Lost;
      if (socket_.state() == QAbstractSocket::UnconnectedState && socket_.bytesAvailable() == 0) return Waited::Lost;
      loop.exec();
    }
  }

  // One reply: the lines up to the one whose code is followed by a blank (or nothing). Returns
  // the code, 0 when the socket failed, -1 when cancelled.
  int Reply(std::string* text) {
    std::string all;
    for (;;) {
      QByteArray line;
      Waited w = WaitFor([&] {
        if (socket_.canReadLine()) {
          line = socket_.readLine(kMaxReply + 1);
          return true;
        }
        if (socket_.bytesAvailable() > kMaxReply) failed_ = true;
        return false;
      });
      if (w == Waited::Cancelled) return -1;
      if (w == Waited::Lost || line.size() > kMaxReply || all.size() > static_cast<std::size_t>(kMaxReply)) return 0;
      std::string l = line.trimmed().toStdString();
      all += l + "\n";
      if (l.size() < 3 || !std::isdigit(static_cast<unsigned char>(l[0]))) return 0;
      if (l.size() == 3 || l[3] != '-') {
        if (text) *text = all;
        lastReply_ = l;
        return std::stoi(l.substr(0, 3));
      }
    }
  }

  bool Write(const std::string& line) {
    QByteArray b = QByteArray::fromStdString(line);
    b += "\r\n";
    return socket_.write(b) == b.size();
  }

  // Sends a command line and reads the reply. shown: what an error text may say of the command
  // (never a password).
  int Command(const std::string& line, std::string* text) {
    if (!Write(line)) return 0;
    return Reply(text);
  }

  MailOutcome Fail(int code, const std::string& shown) {
    if (code == -1) return {MailOutcome::Cancelled, {}};
    if (code == 0) return {MailOutcome::ConnectionLost, {}};
    std::string reply = lastReply_.size() > 200 ? lastReply_.substr(0, 200) : lastReply_;
    return {MailOutcome::Failed, shown + " : " + reply};
  }

  // The greeting domain as the server expects it: an IP address in brackets, a bare name
  // completed with the server's domain.
  std::string HeloDomain() const {
    QHostAddress ip;
    QString d = QString::fromLatin1(job_.domain.c_str());
    if (ip.setAddress(d)) return "[" + job_.domain + "]";
    if (!d.contains('.')) return job_.domain + "." + job_.server;
    return job_.domain;
  }

  MailOutcome Dialogue() {
    QObject::connect(&socket_, &QSslSocket::sslErrors, [this](const QList<QSslError>&) { failed_ = true; });
    bool implicitTls = job_.port == 465;
    if (implicitTls) socket_.connectToHostEncrypted(QString::fromLatin1(job_.server.c_str()), static_cast<quint16>(job_.port));
    else socket_.connectToHost(QString::fromLatin1(job_.server.c_str()), static_cast<quint16>(job_.port));
    Waited w = WaitFor([&] { return implicitTls ? socket_.isEncrypted() : socket_.state() == QAbstractSocket::ConnectedState; });
    if (w == Waited::Cancelled) return {MailOutcome::Cancelled, {}};
    if (w == Waited::Lost) return {MailOutcome::ConnectFailed, {}};
    int code = Reply(nullptr);
    if (code == -1) return {MailOutcome::Cancelled, {}};
    if (code != 220) return {MailOutcome::ConnectFailed, {}};

    std::string caps;
    std::string domain = HeloDomain();
    code = Command("EHLO " + domain, &caps);
    if (code == 250) {
      if (!socket_.isEncrypted() && HasCapability(caps, "STARTTLS")) {
        code = Command("STARTTLS", nullptr);
        if (code != 220) return Fail(code, "STARTTLS");
        socket_.startClientEncryption();
        w = WaitFor([&] { return socket_.isEncrypted(); });
        if (w == Waited::Cancelled) return {MailOutcome::Cancelled, {}};
        if (w == Waited::Lost) return {MailOutcome::ConnectFailed, {}};
        code = Command("EHLO " + domain, &caps);
        if (code != 250) return Fail(code, "EHLO");
      }
    } else if (code > 0) {
      code = Command("HELO " + domain, nullptr);
      if (code != 250) return Fail(code, "HELO");
    } else {
      return Fail(code, "EHLO");
    }

    if (!job_.user.empty() && !job_.password.empty() &&
        (socket_.isEncrypted() || MayLogInWithoutTls(socket_.peerAddress()))) {
      if (HasLineBreak(job_.user) || HasLineBreak(job_.password)) return {MailOutcome::LoginFailed, {}};
      code = Command("AUTH LOGIN", nullptr);
      if (code == 334) {
        code = Command(Base64Encode(job_.user), nullptr);
        if (code == 334) code = Command(Base64Encode(job_.password), nullptr);
        if (code <= 0) return Fail(code, "AUTH LOGIN");
        if (code != 235) return {MailOutcome::LoginFailed, {}};
      } else if (code <= 0) {
        return Fail(code, "AUTH LOGIN");
      }
      // A server that refuses AUTH LOGIN gets the mail without a log-in: its answers to what
      // follows decide.
    }
    if (hooks_.loggedIn) hooks_.loggedIn();

    code = Command("MAIL FROM:<" + job_.from + ">", nullptr);
    if (code != 250) return Fail(code, "MAIL FROM");
    for (const std::string& to : job_.to) {
      code = Command("RCPT TO:<" + to + ">", nullptr);
      if (code != 250) return Fail(code, "RCPT TO:<" + to + ">");
    }
    code = Command("DATA", nullptr);
    if (code != 354) return Fail(code, "DATA");
    std::size_t n = job_.lines.size();
    int reported = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!Write(job_.lines[i])) return {MailOutcome::ConnectionLost, {}};
      int percent = static_cast<int>((i + 1) * 100 / n);
      if (socket_.bytesToWrite() > kMaxPending || percent > reported) {
        w = WaitFor([&] { return socket_.bytesToWrite() <= kMaxPending; });
        if (w == Waited::Cancelled) return {MailOutcome::Cancelled, {}};
        if (w == Waited::Lost) return {MailOutcome::ConnectionLost, {}};
        if (percent > reported && percent < 100) {
          reported = percent;
          if (hooks_.progress) hooks_.progress(percent);
        }
      }
    }
    code = Command(".", nullptr);
    if (code != 250) return Fail(code, "DATA");
    code = Command("RSET", nullptr);
    if (code != 250) return Fail(code, "RSET");
    if (hooks_.progress) hooks_.progress(100);
    return {MailOutcome::Sent, {}};
  }

  static bool HasCapability(const std::string& reply, const char* word) {
    std::size_t pos = 0;
    std::string w = word;
    while (pos < reply.size()) {
      std::size_t end = reply.find('\n', pos);
      std::string line = reply.substr(pos, end - pos);
      if (line.size() >= 4 + w.size() && QByteArray::fromStdString(line.substr(4, w.size())).toUpper().toStdString() == w &&
          (line.size() == 4 + w.size() || line[4 + w.size()] == ' '))
        return true;
      if (end == std::string::npos) break;
      pos = end + 1;
    }
    return false;
  }

  const MailJob& job_;
  const MailHooks& hooks_;
  int timeoutMs_;
  QSslSocket socket_;
  bool failed_ = false;
  std::string lastReply_;
};

}  // namespace

bool MayLogInWithoutTls(const QHostAddress& peer) {
  // An IPv4 address written as IPv6 (::ffff:127.0.0.1) counts as its IPv4 form.
  bool isV4 = false;
  quint32 v4 = peer.toIPv4Address(&isV4);
  if (isV4) return (v4 >> 24) == 127;
  return peer == QHostAddress(QHostAddress::LocalHostIPv6);
}

MailOutcome QtSmtpMail::Send(const MailJob& job, const MailHooks& hooks) {
  Session s(job, hooks, replyTimeoutMs);
  return s.Run();
}

}  // namespace ludora
