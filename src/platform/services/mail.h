// Sending a mail through an SMTP server, on the interface thread: the client processes events
// while it waits for each reply.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ludora {

struct MailJob {
  std::string server;
  int port = 25;
  std::string domain;  // the greeting domain
  std::string user, password;  // login when both are set
  std::string from;    // envelope addresses
  std::vector<std::string> to;
  std::vector<std::string> lines;  // the message, one line each, without line ends
};

struct MailHooks {
  std::function<void()> loggedIn;             // connected (and logged in): sending starts
  std::function<void(int percent)> progress;  // after each step of the message
  std::function<bool()> cancelled;            // asked while waiting and between lines
};

struct MailOutcome {
  // ConnectFailed: no connection or no greeting; ConnectionLost: the socket failed later.
  enum Kind { Sent, ConnectFailed, ConnectionLost, LoginFailed, Cancelled, Failed, NotAvailable };
  Kind kind = Failed;
  std::string error;  // the client's own text for Failed (never a password)
};

class MailService {
 public:
  virtual ~MailService() = default;
  virtual MailOutcome Send(const MailJob& job, const MailHooks& hooks) = 0;
};

class NullMail : public MailService {
 public:
  MailOutcome Send(const MailJob&, const MailHooks&) override { return {MailOutcome::NotAvailable, {}}; }
};

}  // namespace ludora
