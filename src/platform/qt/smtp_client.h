// The mail service: our SMTP client over a Qt socket on the interface thread. Events are
// processed while it waits for each reply. STARTTLS is used when the server offers it (EHLO
// first, HELO when EHLO is refused), implicit TLS on port 465; certificates are checked against
// the system's store. The user name and password go only over TLS, or to this machine: over a
// plain connection to another host, or to a server that refuses AUTH LOGIN, the mail is sent
// without logging in, and the server decides.
#pragma once

#include "platform/services/mail.h"

class QHostAddress;

namespace ludora {

// Whether the log-in may be sent over a connection that is not encrypted to peer (the address
// the socket is connected to): only to the loopback network.
bool MayLogInWithoutTls(const QHostAddress& peer);

class QtSmtpMail : public MailService {
 public:
  MailOutcome Send(const MailJob& job, const MailHooks& hooks) override;
  // Time allowed for each reply of the server.
  int replyTimeoutMs = 60000;
};

}  // namespace ludora
