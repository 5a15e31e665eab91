// The mail service: our SMTP client over a Qt socket on the interface thread. Events are
// processed while it waits for each reply. STARTTLS is used when the server offers it (EHLO
// first, HELO when EHLO is refused), implicit TLS on port 465; certificates are checked against
// the system's store.
#pragma once

#include "platform/services/mail.h"

namespace ludora {

class QtSmtpMail : public MailService {
 public:
  MailOutcome Send(const MailJob& job, const MailHooks& hooks) override;
  // Time allowed for each reply of the server.
  int replyTimeoutMs = 60000;
};

}  // namespace ludora
