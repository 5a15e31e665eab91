// The script commands of the object kinds (TimerStart, TimerStop...). Each names its object in
// its first parameter; the adapter finds the object through the window, reports a missing one,
// and hands the object to the kind's handler when it is of that kind.
#pragma once

#include <string>
#include <string_view>

#include "objects/base/ludora_obj.h"
#include "script/actioneval.h"
#include "script/commands.h"
#include "script/vars.h"

namespace ludora {

// What the kind commands need from the window: an object found by its name.
class ObjectLookup {
 public:
  virtual ~ObjectLookup() = default;
  // The object called name (without regard to case), or null.
  virtual TLudoraObj* FindObject(std::string_view name) = 0;
};

// [LastError] after a command named an object that does not exist.
std::string ObjectMissingMessage(std::string_view name);

// Binds a command whose first parameter names an object: not found -> [LastError] is the name
// between double quotes, then "||", then "Cet objet n'existe pas." and nothing else happens;
// found -> [LastError] cleared, then handler runs only when the object is a T; an object of
// another kind: nothing happens. lookup must outlive the table's use.
template <class T>
void BindKindCommand(CommandTable& table, Cmd cmd, ObjectLookup& lookup, void (*handler)(T&, TActionEval&)) {
  table.builtin(cmd).handler = [&lookup, handler](TActionEval& eval) {
    TLudoraObj* object = lookup.FindObject(eval.param(1));
    if (!object) {
      eval.vars().SetLastError(ObjectMissingMessage(eval.param(1)));
      return;
    }
    eval.vars().SetLastError("");
    if (T* kind = qobject_cast<T*>(object)) handler(*kind, eval);
  };
}

// Every kind's commands (the registration column of the kind table).
void RegisterKindCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
