// Where the player's own files are (its modules, the Flash player's files): beside the program,
// else in the folder the player was built into, so that a publication packed into a stand-alone
// program finds them wherever that program was copied. The Flash player's folder is asked by the
// program (is there a player at all?) without opening the web module, and by the module's player.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace ludora {

// The folders that may hold the player's files, in order.
inline QStringList PlayerFileDirs() {
  QStringList dirs{QCoreApplication::applicationDirPath()};
#ifdef LUDORA_PLAYER_FILES_DIR
  const QString built = QStringLiteral(LUDORA_PLAYER_FILES_DIR);
  if (QDir(built).canonicalPath() != QDir(dirs.front()).canonicalPath()) dirs << built;
#endif
  return dirs;
}

// The folder holding the player's "ruffle.js": given, else LUDORA_FLASH_PLAYER_DIR, else the
// "flash-player" folder of the player's files; empty when its files are missing.
inline QString FindFlashPlayerDir(const QString& given = {}) {
  QStringList candidates;
  if (!given.isEmpty()) candidates << given;
  const QString env = qEnvironmentVariable("LUDORA_FLASH_PLAYER_DIR");
  if (!env.isEmpty()) candidates << env;
  for (const QString& dir : PlayerFileDirs()) candidates << dir + "/flash-player";
  for (const QString& dir : candidates)
    if (QFileInfo::exists(dir + "/ruffle.js")) return QDir(dir).absolutePath();
  return {};
}

}  // namespace ludora
