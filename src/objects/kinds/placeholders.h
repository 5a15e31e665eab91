// The kinds whose own behaviour is not built yet (web browser, Flash movie): they keep the
// common state of every object and paint its outline and fill. Each gets its own file pair in
// kinds/ when it is built.
#pragma once

#include "objects/base/ludora_obj.h"

namespace ludora {

class TLudoraWebBrowser : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraWebBrowser(QWidget* parent);
};
class TLudoraFlash : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraFlash(QWidget* parent);
};

}  // namespace ludora
