// The object kinds: for every OBJECTTYPE= number, the class it creates and the registration of
// the kind's own script commands. Adding a kind is one file pair in objects/kinds/ and one row
// in kind_table.cpp.
#pragma once

#include <span>

class QWidget;

namespace ludora {

class CommandTable;
class ObjectLookup;
struct ObjectDesc;
class TLudoraObj;

struct ObjectKind {
  int type;  // the OBJECTTYPE= number (objtype:: in pages/objecttypes.h)
  // A new object of the kind, a child of parent.
  TLudoraObj* (*create)(QWidget* parent);
  // Binds the kind's own commands (see kind_commands.h), or null when it has none.
  void (*registerCommands)(CommandTable& table, ObjectLookup& lookup);
  // Whether an object of the kind acts while its page is not shown (it writes its variable when
  // the publication starts and follows variables), so that its page is built with the
  // publication; null: never. Other pages are built when they are first needed.
  bool (*actsUnshown)(const ObjectDesc& desc);
  // Whether an object of the kind holds nothing that the reader can change beyond what its
  // description gives (no text typed, no item chosen, no scroll position, nothing playing), so
  // that it can be freed and built again alike while no command has reached it; null: never.
  bool (*rebuildable)(const ObjectDesc& desc);
};

// One row per type, in type order (objtype::kFirst to objtype::kLast).
std::span<const ObjectKind> ObjectKinds();
// The row of a type, or null for numbers that create nothing.
const ObjectKind* FindObjectKind(int type);

}  // namespace ludora
