// The command table: every command name a script may use, its parameter kinds and counts,
// and who runs it. The built-in group "_LDK" comes first; plug-ins add groups after it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/ansi.h"

namespace ludora {

class TActionEval;

enum class ParamKind : std::uint8_t {
  None = 0, Text = 1, Message = 2, Number = 3, Mixed = 4, FileName = 5,
  Variable = 6, DataFile = 7, Object = 8, MenuItem = 9,
};

// Built-in commands in table order; the value is the command number within the built-in group.
enum class Cmd : std::uint16_t {
#define CMD(name, kinds, min, max, flags, area) name,
#include "script/commands.def"
#undef CMD
  Count
};
inline constexpr int kBuiltinCommandCount = static_cast<int>(Cmd::Count);  // 201
inline constexpr int kMaxParams = 10;

// Per-command rules of the table rows (see commands.def).
using CommandFlags = std::uint16_t;
namespace cmdflag {
enum : CommandFlags {
  NoFlags = 0,
  PageChange = 1 << 0,
  Restricted = 1 << 1,
  OwnParams = 1 << 2,
  AnyCount = 1 << 3,
  OpensIf = 1 << 4,
  OpensWhile = 1 << 5,
  OpensLoop = 1 << 6,
  NamesLabel = 1 << 7,
  NamesSubroutine = 1 << 8,
  NamesPage = 1 << 9,
};
}  // namespace cmdflag

// Where a built-in command is carried out (see commands.def for the files).
enum class CommandArea : std::uint8_t {
  Flow, Variables, Strings, Dates, Files, Registry, System, Functions, Navigation, Dialogs,
  Applications, Kinds, Objects, Printing, Windows, Internet, Search, Media, PopUps, Mover,
};

// Runs a command whose parameters are counted (and prepared unless the row says OwnParams).
using CommandHandler = std::function<void(TActionEval&)>;

struct CommandGroup;

struct CommandRecord {
  std::string name;  // spaces removed
  int number = 0;    // Cmd for built-ins; the plug-in's own number otherwise
  ParamKind kinds[kMaxParams] = {};
  std::uint8_t minParams = 0, maxParams = 0;
  bool hidden = false;
  CommandFlags flags = cmdflag::NoFlags;  // built-ins: the row's rules
  CommandArea area = CommandArea::Functions;
  // Bound when the player starts (the engine binds its own areas); empty: not available here.
  CommandHandler handler;
  CommandGroup* group = nullptr;

  Cmd cmd() const { return static_cast<Cmd>(number); }
  bool builtin() const;
  bool Has(CommandFlags f) const { return (flags & f) != 0; }
};

struct CommandGroup {
  std::string name;
  std::string libraryFile;
  int kind = 0;  // 0 built-in, 1 plug-in
  std::vector<std::unique_ptr<CommandRecord>> commands;
  // Plug-in groups: runs a command whose parameters are prepared.
  std::function<void(TActionEval&)> execute;
};

class CommandTable {
 public:
  CommandTable();  // builds the built-in group with the 201 commands
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  CommandGroup& builtins() { return *groups_.front(); }
  const CommandRecord& builtin(Cmd c) const { return *groups_.front()->commands[static_cast<int>(c)]; }
  CommandRecord& builtin(Cmd c) { return *groups_.front()->commands[static_cast<int>(c)]; }
  // Binds the handler of a built-in row.
  void Bind(Cmd c, CommandHandler handler) { builtin(c).handler = std::move(handler); }

  // A plug-in group after the others.
  CommandGroup& AddGroup(std::string_view name, std::string_view libraryFile);
  // kinds: one letter per parameter (see KindFromLetter); for plug-ins min = max.
  CommandRecord& Register(CommandGroup& group, int number, std::string_view name,
                          const ParamKind* kinds, int minParams, int maxParams);
  // Frees the plug-in groups (the built-in group stays).
  void RemovePluginGroups();
  // Frees one plug-in group (a plug-in that failed while registering).
  void RemoveGroup(const CommandGroup* group);

  // First visible record, groups in order, whose name equals word without regard to case.
  const CommandRecord* Find(std::string_view word) const;
  CommandGroup* FindGroup(std::string_view name);
  CommandGroup* FindGroupByLibrary(std::string_view libraryFile);
  // "ELSE", "ENDIF", "ENDWHILE", "ENDLOOP", "DEBUGOFF", "DEBUGON", then every visible name.
  std::vector<std::string> ListCommands() const;
  const std::vector<std::unique_ptr<CommandGroup>>& groups() const { return groups_; }
  // Changes whenever a command is registered or removed (parsed scripts cache lookups).
  std::uint64_t generation() const { return generation_; }

 private:
  void RebuildIndex() const;
  std::vector<std::unique_ptr<CommandGroup>> groups_;
  mutable std::unordered_map<std::string, const CommandRecord*, AnsiCaseHasher, AnsiCaseEqual> index_;
  mutable bool indexValid_ = false;
  std::uint64_t generation_ = 1;
};

// The letters of the readable table: T Text, M Message, N Number, X Mixed, F FileName,
// V Variable, D DataFile, O Object, I MenuItem.
ParamKind KindFromLetter(char c);

// One row of the built-in table.
struct BuiltinCommandRow {
  const char* name;
  const char* kinds;
  int minParams, maxParams;
  CommandFlags flags;
  CommandArea area;
};
// The 201 rows in table order.
const BuiltinCommandRow* BuiltinCommandRows();

}  // namespace ludora
