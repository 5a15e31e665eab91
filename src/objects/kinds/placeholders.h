// The kind whose own behaviour is not built yet (web browser): it keeps the common state of
// every object and paints its outline and fill. It gets its own file pair in kinds/ when built.
#pragma once

#include "objects/base/ludora_obj.h"

namespace ludora {

class TLudoraWebBrowser : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraWebBrowser(QWidget* parent);
};

}  // namespace ludora
