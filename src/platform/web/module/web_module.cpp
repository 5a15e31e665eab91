// The entry of the web module: the program opens it when a page first needs a web view, so that
// the web engine and the libraries under it are loaded by the publications that use them only.
#include "platform/web/flash_player.h"
#include "platform/web/flash_scheme.h"

extern "C" __attribute__((visibility("default"))) ludora::FlashPlayerService* ludora_web_flash_player() {
  // The scheme is declared before the engine makes its first object: here, before the player's.
  ludora::RegisterFlashScheme();
  return new ludora::QtFlashPlayer();
}
