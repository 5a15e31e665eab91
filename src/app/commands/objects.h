// Commands on named page objects and on menu items: showing and hiding with a transition, moving
// and sizing, the Z order, focus, refresh, handles, the five property setters, GetObjectInfo,
// and ShowMenuItem and its three siblings. The kind commands (list boxes, timers, browsers...)
// are their kinds' own (objects/kinds/, through the kind table); the ones no kind has bound yet
// find their object here and do nothing on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QRect>

#include "pages/qt/transitions.h"

namespace ludora {

class CommandTable;
class TActionEval;
class TLudoraBackground;
class TLudoraObj;
class TWorkForm;

// A colour argument: a name ("Red", "BtnFace": the standard colour "cl" + name, the 16 plain
// colours and the system colours) or "red,green,blue". nullopt when it does not parse.
std::optional<std::uint32_t> ParseColorArgument(std::string_view text);
// The character set of SetObjectFont: a standard identifier ("ANSI_CHARSET"...) or a number;
// 1 (the default set) otherwise.
int ParseCharsetArgument(std::string_view text);

// The object operations of the main window, shared by the commands and the objects' own moves
// (drag and drop).
class ObjectCommands {
 public:
  explicit ObjectCommands(TWorkForm& form) : form_(form) {}

  // Whether the object shows on the page shown now (its own page shown, or the master page while
  // the page shown shows it).
  bool OnShownPage(const TLudoraObj* o) const;
  // ShowObject, HideObject: a transition over the object's rectangle when an effect is given and
  // the object is on the page shown; a plain state change otherwise.
  void ShowHide(TLudoraObj* o, bool show, const std::string& effect, const std::string& speed);
  // MoveObject, SizeObject: new bounds in the parent's coordinates (a line: the rectangle of its
  // end points); the old and new areas repainted in one step.
  void SetBounds(TLudoraObj* o, QRect bounds);
  // The repaint that follows a change of the object's look (as ShowObject without effect).
  void Repaint(TLudoraObj* o);

  // The rectangle the scripts see: position in the parent and size; a line's end points.
  static QRect ScriptBounds(const TLudoraObj* o);

  // What the transitions of ShowObject and HideObject draw with (tests record the frames).
  TransitionHooks effectHooks;

 private:
  // Tells the page that the area changed and the object that it moved or showed.
  void Notify(TLudoraObj* o, TLudoraBackground* surface, const QRect& area);

  TWorkForm& form_;
};

void RegisterObjectCommands(CommandTable& table, TWorkForm& form);

}  // namespace ludora
