// The kinds whose own behaviour is not built yet (media player, animator, Flash movie): they
// keep the common state of every object and paint its outline and fill. Each gets its own file
// pair in kinds/ when it is built.
#pragma once

#include "objects/base/ludora_obj.h"

namespace ludora {

class TLudoraMediaPlayer : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraMediaPlayer(QWidget* parent);
};
class TLudoraAnimator : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraAnimator(QWidget* parent);
};
class TLudoraFlash : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraFlash(QWidget* parent);
};

}  // namespace ludora
