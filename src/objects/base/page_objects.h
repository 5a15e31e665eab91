// The objects of a page as the main window sees them: building them from the publication model,
// notifications to every object of a page, looking objects up, hot keys.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <Qt>

#include "objects/base/ludora_obj.h"
#include "pages/pubmodel.h"

class QKeyEvent;

namespace ludora {

class TLudoraBackground;

// Holders nest at most this deep as windows; members of deeper blocks join the deepest holder
// (their positions made relative to it).
inline constexpr int kMaxObjectNesting = 64;

// A new object of an OBJECTTYPE= number (2 to 24), or null for other numbers.
TLudoraObj* CreateObject(int type, QWidget* parent);

// Builds the objects of a page (or the master page) into its background, in one pass over the
// model, with their properties and their members; every object ends its loading state.
// Returns the number of objects created.
int BuildPageObjects(const PageDesc& page, TLudoraBackground* background, ObjectHost* host);
int BuildObjects(const std::vector<std::unique_ptr<ObjectDesc>>& objects, QWidget* parent, ObjectHost* host);

// Whether an object of the page (members of groups and containers included) acts while the page
// is not shown (see ObjectKind::actsUnshown): such a page is built with the publication.
bool PageActsUnshown(const PageDesc& page);

// The number of objects of the page (members included) when every one of them is rebuildable
// (see ObjectKind::rebuildable), else -1: such a page may be freed and built again alike.
int RebuildableObjectCount(const PageDesc& page);
// Frees the objects that BuildPageObjects made in the background (members with their holders;
// a master page lying on it stays).
void FreePageObjects(TLudoraBackground* background);

// Places the page's anchored objects (Align 1 to 5) inside its publication area (the whole
// background when it has none), as containers place theirs. BuildPageObjects does it once and
// again whenever the background's publication area changes (its Realign signal).
void AlignPageObjects(TLudoraBackground* background);

// Every object under root (members of groups and containers after their holder), in creation
// order; f returns false to stop. Walks without recursion.
void ForEachObject(QWidget* root, const std::function<bool(TLudoraObj*)>& f);

// Sends a notification to every object of the page (holders first, then their members). With
// includeMaster and a master page: when the page shows it, the master page's objects get it as
// well; otherwise only OM_PAGEEXIT goes on, to the master page's rectangles.
void BroadcastToPage(TLudoraBackground* background, const ObjMessage& m, bool includeMaster);
void BroadcastToPage(TLudoraBackground* background, int msg, int param, bool includeMaster);
// A variable changed ("[NAME]" upper case): OM_VARCHANGED to the page and its master page.
// A variable changed (name upper-cased in brackets): the objects of the page that follow it, and
// those of the master page when the page shows it.
void NotifyPage(TLudoraBackground* background, const std::string& name, const std::string& value);
// The same for the objects of every page.
void NotifyAllPages(const std::string& name, const std::string& value);

// The object called name (without regard to case) on the page, then on its master page.
TLudoraObj* FindObjectByName(TLudoraBackground* background, std::string_view name, bool includeMaster = true);

// The 16-bit shortcut value of a key (virtual key in the low byte, 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt), or 0 for keys without one.
int ShortcutFromKey(int qtKey, Qt::KeyboardModifiers modifiers);
// Offers a shortcut to the objects of the page, then to the master page's when the page shows
// it: the first visible and enabled object with that HotKey takes it. True when taken.
bool HandleHotKey(TLudoraBackground* background, int shortcut);

// Gives the keyboard focus to the first object of the page that takes it (a tab stop, or the
// inner control of one), in tab order, members of groups and containers after their holder, then
// to the master page's objects when the page shows them. True when one took it.
bool FocusFirstObject(TLudoraBackground* background);

// [FocusedObject]: the name of the object that has the keyboard focus (or holds the widget
// that has it), or empty.
std::string FocusedObjectName();

}  // namespace ludora
