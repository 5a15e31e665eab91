// The Flash player of the Flash object: the open web player (its self-hosted build, installed
// beside the program) in a web view, served through the "ludora-flash" scheme. Movies of the
// first script generations play inside a small host movie that gives the page their frames and
// variables; later ones play alone, with play and pause only.
#pragma once

#include <memory>

#include <QString>

#include "platform/qt/player_files.h"
#include "platform/services/flash_player.h"

class QWebEngineProfile;

namespace ludora {

class FlashSchemeHandler;

class QtFlashPlayer : public FlashPlayerService {
 public:
  // playerDir: the folder holding the player's "ruffle.js"; empty: LUDORA_FLASH_PLAYER_DIR, else
  // the "flash-player" folder beside the program.
  explicit QtFlashPlayer(QString playerDir = {});
  ~QtFlashPlayer() override;

  bool Available() const override { return !playerDir_.isEmpty(); }
  std::unique_ptr<FlashMovie> CreatePlayer(QWidget* parent, const FlashPlayerSettings& settings) override;

  // The folder where the player was found (empty: none).

 private:
  QString playerDir_;
  // Made on first use, shared by every player control.
  QWebEngineProfile* profile_ = nullptr;
  FlashSchemeHandler* scheme_ = nullptr;
  int nextId_ = 1;
};

}  // namespace ludora
