#include "app/instance_server.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <memory>

#include "platform/core/ansi.h"

namespace ludora {
namespace {

// Messages are "C<count>\n<text>\0" for a command line and "X<lines>\0" for an execute
// request; the answer to an execute request is the item text followed by "\0". Texts are cp1252.
constexpr int kTimeoutMs = 2000;

bool WriteMessage(QLocalSocket& s, const std::string& msg) {
  s.write(msg.data(), static_cast<qint64>(msg.size()) + 1);  // with the terminating zero
  return s.waitForBytesWritten(kTimeoutMs);
}

}  // namespace

InstanceServer::InstanceServer(const std::string& name, QObject* parent) : QObject(parent), name_(name) {}

InstanceServer::~InstanceServer() = default;

std::string InstanceServer::SocketName(const std::string& name) {
  // Per user, so that two people's copies never meet.
  return "ludora-" + std::to_string(::getuid()) + "-" + AnsiToUtf8(AnsiUpperCase(name));
}

bool InstanceServer::HandOverOrListen(int paramCount, const std::string& text) {
  if (server_) return false;  // this copy listens already (a publication replaced in place)
  QString socketName = QString::fromStdString(SocketName(name_));
  {
    QLocalSocket probe;
    probe.connectToServer(socketName);
    if (probe.waitForConnected(kTimeoutMs)) {
      if (WriteMessage(probe, "C" + std::to_string(paramCount) + "\n" + text)) {
        probe.disconnectFromServer();
        return true;
      }
    }
  }
  // Nobody answers: a copy that died may have left its socket behind.
  QLocalServer::removeServer(socketName);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketName)) return false;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      auto buf = std::make_shared<QByteArray>();
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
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
            WriteMessage(*s, answer);
          }
        }
      });
    }
  });
  return false;
}

}  // namespace ludora
