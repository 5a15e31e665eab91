// The entry of the web module: the program opens it when a page first needs a web view, so that
// the web engine and the libraries under it are loaded by the publications that use them only.
#include "platform/qt/modules.h"
#include "platform/web/flash_player.h"
#include "platform/web/flash_scheme.h"
#include "platform/web/web_engine.h"
#include "platform/web/web_schemes.h"

namespace {

// Every scheme of the module is declared before the engine makes its first object, whichever
// kind of view comes first.
void DeclareSchemes() {
  ludora::RegisterWebSchemes();
  ludora::RegisterFlashScheme();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ludora::FlashPlayerService* ludora_web_flash_player() {
  DeclareSchemes();
  return new ludora::QtFlashPlayer();
}

extern "C" __attribute__((visibility("default"))) ludora::WebEngineService* ludora_web_engine(
    const ludora::WebEngineSetup& setup) {
  DeclareSchemes();
  ludora::RegisterTitleScheme(setup.title);
  auto* engine = new ludora::QtWebEngine(setup.readFile, setup.isEmbedded);
  engine->SetPublication(setup.folder, setup.title);
  return engine;
}

extern "C" __attribute__((visibility("default"))) void ludora_web_set_publication(ludora::WebEngineService* engine,
                                                                                 const ludora::WebEngineSetup& setup) {
  static_cast<ludora::QtWebEngine*>(engine)->SetPublication(setup.folder, setup.title);
}
