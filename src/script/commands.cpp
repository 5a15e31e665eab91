/*
 * Builds and maintains the command table. The constructor registers the rows of commands.def into
 * the first group, "_LDK", in table order, so a built-in's position in that group equals its Cmd
 * value. Plug-ins add groups after it. Every registration or removal bumps the generation and
 * marks the name index stale, and Find rebuilds that index on the first lookup afterwards.
 */
#include "script/commands.h"

#include <algorithm>

namespace ludora {

namespace {

// The built-in rows of commands.def.
using namespace cmdflag;
// Each CMD row of commands.def becomes one initializer with its name stringized, in the same order
// as the Cmd enum built from that file.
const BuiltinCommandRow kRows[] = {
#define CMD(name, kinds, min, max, flags, area) {#name, kinds, min, max, flags, CommandArea::area},
#include "script/commands.def"
#undef CMD
};
static_assert(sizeof kRows / sizeof kRows[0] == kBuiltinCommandCount);

}  // namespace

ParamKind KindFromLetter(char c) {
  switch (c) {
    case 'T': return ParamKind::Text;
    case 'M': return ParamKind::Message;
    case 'N': return ParamKind::Number;
    case 'X': return ParamKind::Mixed;
    case 'F': return ParamKind::FileName;
    case 'V': return ParamKind::Variable;
    case 'D': return ParamKind::DataFile;
    case 'O': return ParamKind::Object;
    case 'I': return ParamKind::MenuItem;
    default: return ParamKind::None;
  }
}

const BuiltinCommandRow* BuiltinCommandRows() { return kRows; }

bool CommandRecord::builtin() const { return group && group->kind == 0; }

CommandTable::CommandTable() {
  auto g = std::make_unique<CommandGroup>();
  g->name = "_LDK";
  groups_.push_back(std::move(g));
  for (int i = 0; i < kBuiltinCommandCount; ++i) {
    ParamKind kinds[kMaxParams] = {};
    for (int k = 0; kRows[i].kinds[k]; ++k) kinds[k] = KindFromLetter(kRows[i].kinds[k]);
    // The row index is passed as the command number, which is why builtin(Cmd) can find a record
    // by its position in the group.
    CommandRecord& r = Register(*groups_.front(), i, kRows[i].name, kinds, kRows[i].minParams, kRows[i].maxParams);
    r.flags = kRows[i].flags;
    r.area = kRows[i].area;
  }
}

CommandGroup& CommandTable::AddGroup(std::string_view name, std::string_view libraryFile) {
  auto g = std::make_unique<CommandGroup>();
  g->name = std::string(name);
  g->libraryFile = std::string(libraryFile);
  g->kind = 1;
  groups_.push_back(std::move(g));
  ++generation_;
  return *groups_.back();
}

CommandRecord& CommandTable::Register(CommandGroup& group, int number, std::string_view name,
                                      const ParamKind* kinds, int minParams, int maxParams) {
  auto r = std::make_unique<CommandRecord>();
  for (char c : name)
    if (c != ' ') r->name += c;
  r->number = number;
  // Counts are clamped before use: a max of 12 becomes 10, and a min of 5 with a max of 3 becomes
  // 3, so min never exceeds max.
  maxParams = std::clamp(maxParams, 0, kMaxParams);
  for (int i = 0; i < maxParams; ++i) r->kinds[i] = kinds[i];
  r->minParams = static_cast<std::uint8_t>(std::clamp(minParams, 0, maxParams));
  r->maxParams = static_cast<std::uint8_t>(maxParams);
  r->group = &group;
  group.commands.push_back(std::move(r));
  indexValid_ = false;
  ++generation_;
  return *group.commands.back();
}

void CommandTable::RemovePluginGroups() {
  // The built-in group is always first, so keeping one element keeps it; the unique_ptrs free
  // every plug-in group with its records.
  groups_.resize(1);
  indexValid_ = false;
  ++generation_;
}

void CommandTable::RemoveGroup(const CommandGroup* group) {
  if (!group || group == groups_.front().get()) return;
  std::erase_if(groups_, [group](const std::unique_ptr<CommandGroup>& g) { return g.get() == group; });
  indexValid_ = false;
  ++generation_;
}

void CommandTable::RebuildIndex() const {
  index_.clear();
  for (const auto& g : groups_)
    for (const auto& r : g->commands)
      if (!r->hidden) index_.try_emplace(r->name, r.get());  // the first one wins
  indexValid_ = true;
}

const CommandRecord* CommandTable::Find(std::string_view word) const {
  // The index is mutable so this const lookup can rebuild it after any change.
  if (!indexValid_) RebuildIndex();
  auto it = index_.find(word);
  return it == index_.end() ? nullptr : it->second;
}

CommandGroup* CommandTable::FindGroup(std::string_view name) {
  for (auto& g : groups_)
    if (AnsiSameText(g->name, name)) return g.get();
  return nullptr;
}

CommandGroup* CommandTable::FindGroupByLibrary(std::string_view libraryFile) {
  for (auto& g : groups_)
    if (g->kind == 1 && AnsiSameText(g->libraryFile, libraryFile)) return g.get();
  return nullptr;
}

std::vector<std::string> CommandTable::ListCommands() const {
  std::vector<std::string> out = {"ELSE", "ENDIF", "ENDWHILE", "ENDLOOP", "DEBUGOFF", "DEBUGON"};
  for (const auto& g : groups_)
    for (const auto& r : g->commands)
      if (!r->hidden) out.push_back(r->name);
  return out;
}

}  // namespace ludora
