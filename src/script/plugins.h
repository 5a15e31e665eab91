// Plug-in libraries: loaded with dlopen, each becomes a group of the command table whose
// commands run through the library's execute entry; they also receive the player's messages
// and may draw page transitions. The C interface is src/plugin_api/ludora_plugin.h.
//
// Protection: a plug-in is native code in the player's process. Its initialisation and
// registration run under a guard that turns a crash (SIGSEGV, SIGBUS, SIGILL, SIGFPE) into
// the load error 5, the library then left loaded but unused; its commands, messages and
// effects run unguarded, and a crash there ends the player like a crash of the player.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin_api/ludora_plugin.h"

namespace ludora {

class ScriptEngine;
class TActionEval;
struct CommandGroup;

// What the loader needs from the player besides the script engine.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  // The load-error alert and the interface code 9.
  virtual void PluginAlert(const std::string& text) {}
  // An exception of a plug-in command: the error box.
  virtual void PluginError(const std::string& text) {}
  virtual std::vector<std::string> PageTitles() { return {}; }
  virtual std::vector<std::string> SubroutineNames() { return {}; }
  // The number of an object's window as text, "0" when there is no such object.
  virtual std::string ObjectWindow(const std::string& name) { return "0"; }
  // The page drawn off screen (owned by the host until the plug-ins are unloaded), or null.
  virtual const ldImage* RenderPage(const std::string& page) { return nullptr; }
  // The path of a copy on disk of a publication file (FileName and DataFile parameters); the
  // name itself when it is not a publication file.
  virtual std::string ResolveFile(const std::string& name) { return name; }
  // A Windows library that cannot load here: the command words it would have given (the
  // words of the publication's scripts that no command has).
  virtual std::vector<std::string> UnknownCommandWords() { return {}; }
};

// Load results.
inline constexpr int kPluginLoaded = 0;
inline constexpr int kPluginNoFile = 1;
inline constexpr int kPluginNotPlugin = 2;
inline constexpr int kPluginInstalled = 3;
inline constexpr int kPluginNameTaken = 4;
inline constexpr int kPluginCannotLoad = 5;
inline constexpr int kPluginWindows = 6;  // a Windows library: see ReportWindowsLibraries

// The alert text of a load result: the file name, CR, and the message (cp1252).
std::string PluginLoadMessage(int code, std::string_view file);

class PluginManager {
 public:
  PluginManager(ScriptEngine& engine, PluginHost& host);
  ~PluginManager();  // unloads every library
  PluginManager(const PluginManager&) = delete;
  PluginManager& operator=(const PluginManager&) = delete;

  // Loads one library and registers its commands and effects (result codes above). name: the
  // library as the user knows it, for messages (default: the file name of path).
  int LoadPlugIn(const std::string& path, void* window, const std::string& name = {});
  // After the last LoadPlugIn of a start-up: says once for each Windows library that it cannot
  // load here, naming the words of the scripts that no command has (those of every real
  // plug-in are known by then); those words become rows that answer "not available".
  void ReportWindowsLibraries();
  // Removes the plug-in groups from the command table and unloads the libraries.
  void UnloadAll();
  // The message entry of every plug-in, in load order.
  void NotifyPlugins(int code, int value);

  // Transition effects declared by the plug-ins.
  bool HasEffect(std::string_view name) const;
  // Draws the effect called name (the first plug-in declaring it); false when none does or the
  // plug-in answered false.
  bool RenderEffect(std::string_view name, const ldImage& previous, const ldImage& next, const std::string& speed,
                    int option, const ldRect& rect, ldTarget& target);

  int count() const { return static_cast<int>(plugins_.size()); }

  struct Plugin;

 private:
  void Execute(Plugin& p, TActionEval& e);
  ScriptEngine& engine_;
  PluginHost& host_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::vector<std::pair<std::string, std::string>> windowsLibraries_;  // path, name
};

}  // namespace ludora
