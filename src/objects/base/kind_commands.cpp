/*
 * Installs the handlers of the object kinds' script commands. BindKindCommandDefaults gives each
 * Kinds-area command that has no handler one that only checks the named object exists and sets
 * [LastError]. RegisterKindCommands then lets each kind with a registration function bind its own
 * handlers.
 */
#include "objects/base/kind_commands.h"

#include "objects/base/kind_table.h"
#include "script/messages.h"

namespace ludora {

std::string ObjectMissingMessage(std::string_view name) {
  return "\"" + std::string(name) + "\"||" + ResourceText(251);
}

void BindKindCommandDefaults(CommandTable& table, ObjectLookup& lookup) {
  for (auto& record : table.builtins().commands) {
    if (record->area != CommandArea::Kinds || record->handler) continue;
    record->handler = [&lookup](TActionEval& eval) {
      eval.vars().SetLastError(lookup.FindObject(eval.param(1)) ? std::string() : ObjectMissingMessage(eval.param(1)));
    };
  }
}

void RegisterKindCommands(CommandTable& table, ObjectLookup& lookup) {
  for (const ObjectKind& kind : ObjectKinds())
    if (kind.registerCommands) kind.registerCommands(table, lookup);
}

}  // namespace ludora
