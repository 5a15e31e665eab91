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

// An object found by name and where: the index of the page holding it, -1 for a custom window.
struct ObjectPlace {
  TLudoraObj* object = nullptr;
  int page = -1;
};

// What the kind commands need from the window: an object found by its name.
class ObjectLookup {
 public:
  virtual ~ObjectLookup() = default;
  // The object called name (without regard to case), or null.
  virtual TLudoraObj* FindObject(std::string_view name) = 0;
  // The same with the page that holds it (lookups that know no pages answer -1).
  virtual ObjectPlace Locate(std::string_view name) { return {FindObject(name), -1}; }
};

// [LastError] after a command named an object that does not exist.
std::string ObjectMissingMessage(std::string_view name);

// Binds a command whose first parameter names an object: not found -> [LastError] is the name
// between double quotes, then "||", then "Cet objet n'existe pas." and nothing else happens;
// found -> [LastError] cleared, then handler runs only when the object is a T; an object of
// another kind goes to the handler bound before (another kind that has the same command, as list
// box and combo box do), and in the end nothing happens. lookup must outlive the table's use.
template <class T>
void BindKindCommand(CommandTable& table, Cmd cmd, ObjectLookup& lookup, void (*handler)(T&, TActionEval&)) {
  std::function<void(TActionEval&)> before = table.builtin(cmd).handler;
  table.builtin(cmd).handler = [&lookup, handler, before](TActionEval& eval) {
    TLudoraObj* object = lookup.FindObject(eval.param(1));
    if (!object) {
      eval.vars().SetLastError(ObjectMissingMessage(eval.param(1)));
      return;
    }
    if (T* kind = qobject_cast<T*>(object)) {
      eval.vars().SetLastError("");
      handler(*kind, eval);
    } else if (before) {
      before(eval);
    } else {
      eval.vars().SetLastError("");
    }
  };
}

// Gives every kind command that no kind has bound yet the lookup and its error, doing nothing
// on the object found: such a command names an object of a kind that has no side for it here.
// Called before RegisterKindCommands, whose kinds then take their commands over.
void BindKindCommandDefaults(CommandTable& table, ObjectLookup& lookup);

// Every kind's commands (the registration column of the kind table).
void RegisterKindCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
