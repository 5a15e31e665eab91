#include "app/instance_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cstdio>
#include <memory>

#include "platform/core/ansi.h"
#include "platform/core/user_socket.h"

namespace ludora {
namespace {

// Messages are "C<count>\n<text>\0" for a command line and "X<lines>\0" for an execute
// request; the answer to an execute request is the item text followed by "\0". Texts are cp1252.
constexpr int kTimeoutMs = 2000;

// Holds "<socket>.lock" while a start decides whether it hands over or listens, so that two
// starts at the same moment never both listen.
class StartLock {
 public:
  explicit StartLock(const std::string& socket)
      : fd_(::open((socket + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~StartLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;

 private:
  int fd_;
};

}  // namespace

InstanceServer::InstanceServer(const std::string& name, QObject* parent) : QObject(parent), name_(name) {}

InstanceServer::~InstanceServer() = default;

std::string InstanceServer::SocketName(const std::string& name) { return InstanceSocketPath(name); }

bool InstanceServer::HandOverOrListen(int paramCount, const std::string& text) {
  if (server_) return false;  // this copy listens already (a publication replaced in place)
  std::string path = SocketName(name_);
  if (path.empty()) {
    std::fprintf(stderr, "no private folder for the publication's socket: this copy does not listen\n");
    return false;
  }
  StartLock lock(path);
  switch (SendToListener(path, "C" + std::to_string(paramCount) + "\n" + text, nullptr, kTimeoutMs)) {
    case SendResult::Sent: return true;
    case SendResult::OtherUser:
      std::fprintf(stderr, "%s belongs to another user: replaced\n", path.c_str());
      break;
    case SendResult::NoListener:
    case SendResult::NoAnswer: break;
  }
  // Nobody of ours answers: a copy that died (killed) left its socket behind.
  QString socketName = QString::fromStdString(path);
  QLocalServer::removeServer(socketName);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketName)) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), server_->errorString().toLocal8Bit().constData());
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      // Only this user's programs are heard.
      if (!PeerIsThisUser(static_cast<int>(s->socketDescriptor()))) {
        s->abort();
        s->deleteLater();
        continue;
      }
      auto buf = std::make_shared<QByteArray>();
      connect(s, &QLocalSocket::readyRead, s, [this, s, buf] {
        *buf += s->readAll();
        for (qsizetype zero; (zero = buf->indexOf('\0')) >= 0;) {
          std::string msg(buf->constData(), static_cast<std::size_t>(zero));
          buf->remove(0, zero + 1);
          if (msg.empty()) continue;
          if (msg[0] == 'C') {
            std::size_t nl = msg.find('\n');
            int count = std::atoi(msg.substr(1, nl == std::string::npos ? std::string::npos : nl - 1).c_str());
            if (OnCommandLine) OnCommandLine(count, nl == std::string::npos ? std::string() : msg.substr(nl + 1));
          } else if (msg[0] == 'X') {
            std::string answer = OnExecute ? OnExecute(msg.substr(1)) : std::string();
            s->write(answer.data(), static_cast<qint64>(answer.size()) + 1);  // with the terminating zero
            s->waitForBytesWritten(kTimeoutMs);
          }
        }
      });
    }
  });
  return false;
}

}  // namespace ludora
