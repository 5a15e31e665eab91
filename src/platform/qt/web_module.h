// The web engine lives in a module of its own (bin/modules/libludora_web.so), opened the first
// time a page needs a web view. Linked with the program, its engine and the fifty libraries under
// it would be loaded and relocated at every start, before the first page shows.
#pragma once

#include <memory>

#include "platform/services/flash_player.h"

namespace ludora {

// The Flash player of the web module, opened when the first player control is made. Until then
// it answers Available() from the player's files and the module's presence.
class OnDemandFlashPlayer : public FlashPlayerService {
 public:
  OnDemandFlashPlayer();
  ~OnDemandFlashPlayer() override;
  bool Available() const override;
  std::unique_ptr<FlashMovie> CreatePlayer(QWidget* parent, const FlashPlayerSettings& settings) override;

 private:
  FlashPlayerService* Loaded();
  std::unique_ptr<FlashPlayerService> player_;
  bool tried_ = false;
};

}  // namespace ludora
