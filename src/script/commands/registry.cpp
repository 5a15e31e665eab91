// Registry commands over the player's registry store: RegistryRead, RegistryWrite.
#include <string>

#include "platform/core/ansi.h"
#include "platform/core/registry_store.h"
#include "script/commands/data.h"
#include "script/errorcodes.h"
#include "script/mathparser.h"

namespace ludora {

namespace {

// "Software\Maker\Value": the key before the last backslash, the value name after it.
void SplitValuePath(std::string_view path, std::string& key, std::string& name) {
  // The last backslash splits the path, so "A\B\Val" gives key "A\B" and name "Val"; a path with
  // no backslash gives an empty key and the whole text as the value name.
  std::size_t p = path.rfind('\\');
  if (p == std::string_view::npos) {
    key.clear();
    name.assign(path);
  } else {
    key.assign(path.substr(0, p));
    name.assign(path.substr(p + 1));
  }
}

// The root key itself always exists.
bool KeyOpens(const RegistryStore& store, RegistryRoot root, const std::string& key) {
  std::string_view k = TrimView(key);
  while (!k.empty() && k.front() == '\\') k.remove_prefix(1);
  // Leading backslashes are stripped only for the emptiness test, so "\" or "\\" counts as the
  // root; KeyExists still receives the key as given.
  return k.empty() || store.KeyExists(root, key);
}

void CmdRegistryRead(TActionEval& e) {
  RegistryStore store;
  RegistryRoot root = RegistryRootFromName(TrimView(e.param(1)));
  std::string key, name;
  SplitValuePath(e.param(2), key, name);
  // When the key does not exist, [LastError] is set from resource text 253 and the result variable
  // is left untouched.
  if (!KeyOpens(store, root, key)) return e.vars().SetLastError(DataResourceText(253));
  std::string text;
  // A value that does not exist under an existing key is not an error: the variable is set to
  // empty text.
  if (auto value = store.Read(root, key, name)) {
    switch (value->type) {
      case RegistryType::Integer: text = std::to_string(value->number); break;
      case RegistryType::Bytes:
        // Every zero byte of a Bytes value is dropped, so the result reads as plain text.
        for (char c : value->text)
          if (c != '\0') text += c;
        break;
      case RegistryType::String: text = value->text; break;
    }
  }
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(3), text);
}

void CmdRegistryWrite(TActionEval& e) {
  RegistryStore store;
  RegistryRoot root = RegistryRootFromName(TrimView(e.param(1)));
  std::string key, name;
  SplitValuePath(e.param(2), key, name);
  const std::string& text = e.param(3);
  RegistryValue value;
  value.type = RegistryType::String;
  value.text = text;
  // The written value takes the type of an existing value. An Integer stays Integer when the text
  // is empty (written as 0) or converts, so "42" gives 42; text such as "4x" is written as a
  // String. Any other case, including a value that does not exist yet, writes a String.
  if (auto existing = store.Read(root, key, name)) {
    if (existing->type == RegistryType::Integer) {
      int n = 0;
      if (text.empty() || TextToInt(text, n)) {
        value.type = RegistryType::Integer;
        value.number = n;
        value.text.clear();
      }
    } else if (existing->type == RegistryType::Bytes) {
      value.type = RegistryType::Bytes;
      // Empty text written to a Bytes value becomes a single zero byte.
      if (text.empty()) value.text.assign(1, '\0');
    }
  }
  // The store could not be written: the key could not be opened for writing.
  if (!store.Write(root, key, name, value)) return e.vars().SetLastError(DataResourceText(253));
  e.vars().SetLastError("");
}

}  // namespace

void RegisterRegistryCommands(CommandTable& t) {
  t.Bind(Cmd::RegistryRead, CmdRegistryRead);
  t.Bind(Cmd::RegistryWrite, CmdRegistryWrite);
}

}  // namespace ludora
