// The registry of the player: typed values (string, 32-bit integer, raw bytes) under keys of six
// roots and the current user's, kept in one text file under the user's configuration folder.
// Key and value names are matched without regard to case; the first spelling is kept.
// Each process keeps the store it read in memory and reads the file again only when another
// process replaced it; every operation holds a lock file, and every write rewrites the whole
// file through a temporary file renamed into place, so several running publications share it
// safely and a write is never seen in part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ludora {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, PerformanceData, DynData };

enum class RegistryType { String, Integer, Bytes };

struct RegistryValue {
  RegistryType type = RegistryType::String;
  std::string text;  // String: the text; Bytes: the raw bytes
  std::int32_t number = 0;
};

// "HKEY_LOCAL_MACHINE" and the other root names, without regard to case; anything else is the
// current user's root.
RegistryRoot RegistryRootFromName(std::string_view name);
const char* RegistryRootName(RegistryRoot root);

class RegistryStore {
 public:
  // The file of the current user: $XDG_CONFIG_HOME/ludora/registry (or ~/.config/...);
  // LUDORA_REGISTRY overrides it.
  static std::string DefaultPath();
  explicit RegistryStore(std::string path = DefaultPath());

  bool KeyExists(RegistryRoot root, std::string_view key) const;
  // Nothing when the key or the value does not exist.
  std::optional<RegistryValue> Read(RegistryRoot root, std::string_view key, std::string_view name) const;
  // Creates the key when needed. False when the file cannot be written.
  bool Write(RegistryRoot root, std::string_view key, std::string_view name, const RegistryValue& value);
  bool DeleteValue(RegistryRoot root, std::string_view key, std::string_view name);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace ludora
