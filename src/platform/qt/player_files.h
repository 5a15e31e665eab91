// The player's own files for the Qt side (platform/core/player_files.h says where they are
// looked for). The Flash player's folder is asked by the program (is there a player at all?)
// without opening the web module, and by the module's player.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include "platform/core/player_files.h"

namespace ludora {

// The folders that may hold the player's data files, in order.
inline QStringList PlayerDataDirs() {
  QStringList dirs;
  for (const std::string& d : DataFolders(ProgramFolder())) dirs << QString::fromStdString(d);
  return dirs;
}

// The folder holding the player's "ruffle.js": given, else LUDORA_FLASH_PLAYER_DIR, else the
// "flash-player" folder of the player's data; empty when its files are missing.
inline QString FindFlashPlayerDir(const QString& given = {}) {
  QStringList candidates;
  if (!given.isEmpty()) candidates << given;
  const QString env = qEnvironmentVariable("LUDORA_FLASH_PLAYER_DIR");
  if (!env.isEmpty()) candidates << env;
  for (const QString& dir : PlayerDataDirs()) candidates << dir + "/flash-player";
  for (const QString& dir : candidates)
    if (QFileInfo::exists(dir + "/ruffle.js")) return QDir(dir).absolutePath();
  return {};
}

}  // namespace ludora
