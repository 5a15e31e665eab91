// Where the Flash player's files are: asked by the program (is there a player at all?) without
// opening the web module, and by the module's player itself.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace ludora {

// The folder holding the player's "ruffle.js": given, else LUDORA_FLASH_PLAYER_DIR, else the
// "flash-player" folder beside the program; empty when its files are missing.
inline QString FindFlashPlayerDir(const QString& given = {}) {
  QStringList candidates;
  if (!given.isEmpty()) candidates << given;
  const QString env = qEnvironmentVariable("LUDORA_FLASH_PLAYER_DIR");
  if (!env.isEmpty()) candidates << env;
  candidates << QCoreApplication::applicationDirPath() + "/flash-player";
  for (const QString& dir : candidates)
    if (QFileInfo::exists(dir + "/ruffle.js")) return QDir(dir).absolutePath();
  return {};
}

}  // namespace ludora
