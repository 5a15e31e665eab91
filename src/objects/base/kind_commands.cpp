#include "objects/base/kind_commands.h"

#include "objects/base/kind_table.h"

namespace ludora {

std::string ObjectMissingMessage(std::string_view name) {
  return "\"" + std::string(name) + "\"||Cet objet n'existe pas.";
}

void RegisterKindCommands(CommandTable& table, ObjectLookup& lookup) {
  for (const ObjectKind& kind : ObjectKinds())
    if (kind.registerCommands) kind.registerCommands(table, lookup);
}

}  // namespace ludora
