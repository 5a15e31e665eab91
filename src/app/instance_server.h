// One running copy per publication: the first copy listens on a local socket named after the
// executable, in the user's private runtime folder (see platform/core/user_socket.h); a second
// copy hands it its command line and ends. The same socket carries the execute and request
// lines of other programs (one line each, answered with one line). Both ends make sure the other
// one runs as the same user.
#pragma once

#include <QObject>
#include <functional>
#include <string>

class QLocalServer;

namespace ludora {

class InstanceServer : public QObject {
  Q_OBJECT
 public:
  // name: the executable's file name without its extension.
  explicit InstanceServer(const std::string& name, QObject* parent = nullptr);
  ~InstanceServer() override;

  // True when another copy answered and took the command line (count and text); otherwise this
  // copy becomes the one that listens. A copy that died without closing its socket is replaced.
  bool HandOverOrListen(int paramCount, const std::string& commandLineText);

  // What the listening copy does with what it receives.
  std::function<void(int paramCount, const std::string& text)> OnCommandLine;
  // An execute request (lines of script or "[" variable text); returns the item's text.
  std::function<std::string(const std::string& lines)> OnExecute;

  // The socket's path ("" when the user has no private runtime folder).
  static std::string SocketName(const std::string& name);

 private:
  std::string name_;
  QLocalServer* server_ = nullptr;
};

}  // namespace ludora
