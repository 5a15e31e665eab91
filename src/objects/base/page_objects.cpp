/*
 * Builds, walks and addresses the TLudoraObj widgets of a page. BuildObjects turns the model into
 * widgets using an explicit stack, and ForEachObject walks the finished tree pre-order the same
 * way. Broadcasts, name lookup, hot keys and focus all use that walk: each tries the page first,
 * then its master page, but only when the master is a different background that the page shows.
 * Variable changes skip the walk and go through the VariableWatchers registry, filtered by the
 * background each object was built on. Targets are gathered as QPointers before any handler runs,
 * because handlers may run scripts that delete objects.
 */
#include "objects/base/page_objects.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <functional>

#include "objects/base/kind_table.h"
#include "objects/base/variable_watch.h"
#include "pages/objecttypes.h"
#include "pages/qt/background.h"
#include "platform/core/ansi.h"

namespace ludora {

TLudoraObj* CreateObject(int type, QWidget* parent) {
  const ObjectKind* kind = FindObjectKind(type);
  // A type with no registered kind gives null, and callers skip it.
  return kind ? kind->create(parent) : nullptr;
}

namespace {

// Applies the model's properties (already under their published names) and ends loading.
void ApplyProperties(TLudoraObj* obj, const ObjectDesc& desc) {
  for (const auto& [name, value] : desc.props) {
    try {
      // Any std::exception from one property is swallowed so the remaining properties are still
      // applied.
      obj->SetProperty(name, value);  // a refused value is skipped
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

int BuildObjects(const std::vector<std::unique_ptr<ObjectDesc>>& objects, QWidget* parent, ObjectHost* host) {
  // One level per model list being built: its next item, the widget its objects go into, and the
  // holder to lay out once the list is done.
  struct Level {
    const std::vector<std::unique_ptr<ObjectDesc>>* list;
    std::size_t next;
    QWidget* parent;
    TLudoraRepositor* holder;  // finished when the level ends
    int depth;
    QPoint shift;  // members of blocks nested too deep join an outer holder
  };
  std::vector<Level> stack;
  stack.push_back({&objects, 0, parent, nullptr, 0, QPoint()});
  std::vector<TLudoraObj*> created;
  int count = 0;
  while (!stack.empty()) {
    Level& lv = stack.back();
    // A finished list lays out its holder only after every member exists, then control returns to
    // the enclosing list.
    if (lv.next >= lv.list->size()) {
      if (lv.holder) lv.holder->LayoutFromMembers();
      stack.pop_back();
      continue;
    }
    const ObjectDesc& d = *(*lv.list)[lv.next++];
    TLudoraObj* obj = CreateObject(d.type, lv.parent);
    // An unknown type is not counted, and its children are never visited.
    if (!obj) continue;
    ++count;
    obj->SetHost(host);
    ApplyProperties(obj, d);
    // The accumulated shift keeps flattened members in place: a non-holding group at (10,20) with
    // a member at (5,5) puts the member at (15,25) in the outer widget.
    if (!lv.shift.isNull()) obj->move(obj->pos() + lv.shift);
    obj->Loaded();
    // Loaded runs after the properties and the shift, so the object has its final values before it
    // is shown.
    obj->setVisible(obj->VisibleState());
    created.push_back(obj);
    if (!d.children.empty()) {
      auto* holder = qobject_cast<TLudoraRepositor*>(obj);
      const int depth = lv.depth + 1;
      QWidget* into = obj;
      QPoint shift;
      if (!holder || depth > kMaxObjectNesting) {
        // Members of a kind that holds nothing, or nested too deep, join this level.
        into = lv.parent;
        // obj has already been shifted by its own level, so the offsets of nested flattened levels
        // add up.
        shift = obj->pos();  // already in that level's coordinates
        holder = nullptr;
      }
      // A flattened level keeps the outer depth, so only real holder windows count toward
      // kMaxObjectNesting.
      const Level next{&d.children, 0, into, holder, holder ? depth : lv.depth, shift};
      stack.push_back(next);
    }
  }
  return count;
}

int BuildPageObjects(const PageDesc& page, TLudoraBackground* background, ObjectHost* host) {
  if (!background) return 0;
  const int count = BuildObjects(page.objects, background, host);
  AlignPageObjects(background);
  static const char* const kAligning = "ludoraAligning";
  // The dynamic property marks a background that is already connected, so building on it again
  // does not add a second Realign handler.
  if (!background->property(kAligning).toBool()) {
    background->setProperty(kAligning, true);
    QObject::connect(background, &TLudoraBackground::Realign, background, [background] { AlignPageObjects(background); });
  }
  return count;
}

bool PageActsUnshown(const PageDesc& page) {
  bool acts = false;
  ForEachObjectDesc(page.objects, [&](const ObjectDesc& d, std::size_t) {
    const ObjectKind* kind = FindObjectKind(d.type);
    acts = kind && kind->actsUnshown && kind->actsUnshown(d);
    // Returning false ends the walk at the first object that acts unshown.
    return !acts;
  });
  return acts;
}

int RebuildableObjectCount(const PageDesc& page) {
  int count = 0;
  ForEachObjectDesc(page.objects, [&](const ObjectDesc& d, std::size_t) {
    const ObjectKind* kind = FindObjectKind(d.type);
    if (!kind) return true;  // numbers that create nothing
    // A single object with no rebuildable test, or one that fails it, makes the whole result -1
    // and ends the walk.
    if (!kind->rebuildable || !kind->rebuildable(d)) {
      count = -1;
      return false;
    }
    ++count;
    return true;
  });
  return count;
}

void FreePageObjects(TLudoraBackground* background) {
  if (!background) return;
  std::vector<TLudoraObj*> objects;
  // Only direct TLudoraObj children are collected. They go into a list first because each delete
  // removes an object from children(), and members go with their holders as Qt children.
  for (QObject* child : background->children())
    if (auto* o = qobject_cast<TLudoraObj*>(child)) objects.push_back(o);
  for (TLudoraObj* o : objects) delete o;
}

void AlignPageObjects(TLudoraBackground* background) {
  if (!background) return;
  // An empty publication area falls back to the whole background rectangle.
  const QRect area = background->PublicationArea().isEmpty() ? background->rect() : background->PublicationArea();
  AlignChildren(background, area);
}

void ForEachObject(QWidget* root, const std::function<bool(TLudoraObj*)>& f) {
  if (!root) return;
  // Pre-order without recursion: a holder, then its members, then its next sibling.
  std::vector<std::pair<QObjectList, int>> stack;
  stack.emplace_back(root->children(), 0);
  while (!stack.empty()) {
    auto& [list, i] = stack.back();
    if (i >= list.size()) {
      stack.pop_back();
      continue;
    }
    QObject* c = list[i++];
    auto* obj = qobject_cast<TLudoraObj*>(c);
    if (!obj) continue;
    if (!f(obj)) return;
    // Holders are entered even when empty, other objects only when they have children. A child
    // that is not a TLudoraObj is skipped with everything under it, and child lists are copied
    // when pushed.
    if (qobject_cast<TLudoraRepositor*>(obj) || !obj->children().isEmpty()) stack.emplace_back(obj->children(), 0);
  }
}

namespace {

void SendToObjects(QWidget* root, const ObjMessage& m) {
  // Objects may go away while scripts run from a notification.
  std::vector<QPointer<TLudoraObj>> targets;
  ForEachObject(root, [&](TLudoraObj* o) {
    targets.emplace_back(o);
    return true;
  });
  for (auto& o : targets)
    if (o) o->HandleMessage(m);
}

}  // namespace

void BroadcastToPage(TLudoraBackground* background, const ObjMessage& m, bool includeMaster) {
  if (!background) return;
  // The guard detects a script, run by the first broadcast, that deletes the page itself; in that
  // case the master page gets nothing.
  QPointer<TLudoraBackground> bg(background);
  SendToObjects(background, m);
  if (!includeMaster || !bg) return;
  TLudoraBackground* master = bg->MasterPage();
  // A page that is its own master is not sent the message twice.
  if (!master || master == bg) return;
  if (bg->ShowMasterPage()) {
    SendToObjects(master, m);
  } else if (m.msg == OM_PAGEEXIT) {
    // Rectangles of the master page detach the windows they host.
    std::vector<QPointer<TLudoraObj>> rects;
    ForEachObject(master, [&](TLudoraObj* o) {
      if (o->ObjType() == objtype::kRect) rects.emplace_back(o);
      return true;
    });
    for (auto& o : rects)
      if (o) o->HandleMessage(m);
  }
}

void BroadcastToPage(TLudoraBackground* background, int msg, int param, bool includeMaster) {
  ObjMessage m;
  m.msg = msg;
  m.param = param;
  BroadcastToPage(background, m, includeMaster);
}

namespace {

// The background an object was built on (the master page's for its own objects, also while the
// master page lies on another page).
TLudoraBackground* OwnBackground(QWidget* w) {
  // The search starts at the parent, so the nearest enclosing background wins.
  for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* bg = qobject_cast<TLudoraBackground*>(p)) return bg;
  return nullptr;
}

// Sends a variable change to the objects that follow the variable and pass the filter.
void SendVariableChange(const std::string& name, const std::string& value,
                        const std::function<bool(TLudoraObj*)>& wanted) {
  ObjMessage m;
  m.msg = OM_VARCHANGED;
  // m.text carries the upper-case form that objects compare against; the registry lookup itself
  // ignores case.
  m.text = AnsiUpperCase(name);
  m.value = value;
  // Objects may go away while scripts run from a notification.
  std::vector<QPointer<TLudoraObj>> targets;
  for (TLudoraObj* o : VariableWatchers::Instance().Watching(m.text))
    if (!wanted || wanted(o)) targets.emplace_back(o);
  for (auto& o : targets)
    if (o) o->HandleMessage(m);
}

}  // namespace

void NotifyPage(TLudoraBackground* background, const std::string& name, const std::string& value) {
  if (!background) return;
  TLudoraBackground* master = background->MasterPage();
  bool withMaster = master && master != background && background->ShowMasterPage();
  SendVariableChange(name, value, [&](TLudoraObj* o) {
    TLudoraBackground* own = OwnBackground(o);
    // Watchers on other pages, or on a master page this page does not show, are filtered out.
    return own == background || (withMaster && own == master);
  });
}

// An empty filter lets every watcher through.
void NotifyAllPages(const std::string& name, const std::string& value) { SendVariableChange(name, value, {}); }

TLudoraObj* FindObjectByName(TLudoraBackground* background, std::string_view name, bool includeMaster) {
  if (!background || name.empty()) return nullptr;
  TLudoraObj* found = nullptr;
  auto look = [&](QWidget* root) {
    ForEachObject(root, [&](TLudoraObj* o) {
      // The first match in pre-order wins, so a holder shadows a member with the same name.
      if (AnsiSameText(o->Name(), name)) {
        found = o;
        return false;
      }
      return true;
    });
  };
  look(background);
  if (!found && includeMaster && background->MasterPage() && background->MasterPage() != background)
    look(background->MasterPage());
  return found;
}

int ShortcutFromKey(int key, Qt::KeyboardModifiers mods) {
  int vk = 0;
  // Letters and digits map to their ASCII codes, and F1 onward to 0x70 plus the offset, so F3
  // gives 0x72. With Ctrl, A becomes 0x41 | 0x4000 = 0x4041.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) vk = 'A' + (key - Qt::Key_A);
  else if (key >= Qt::Key_0 && key <= Qt::Key_9) vk = '0' + (key - Qt::Key_0);
  else if (key >= Qt::Key_F1 && key <= Qt::Key_F24) vk = 0x70 + (key - Qt::Key_F1);
  else {
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter: vk = 0x0D; break;
      case Qt::Key_Space: vk = 0x20; break;
      case Qt::Key_Escape: vk = 0x1B; break;
      case Qt::Key_Tab: vk = 0x09; break;
      case Qt::Key_Backspace: vk = 0x08; break;
      case Qt::Key_PageUp: vk = 0x21; break;
      case Qt::Key_PageDown: vk = 0x22; break;
      case Qt::Key_End: vk = 0x23; break;
      case Qt::Key_Home: vk = 0x24; break;
      case Qt::Key_Left: vk = 0x25; break;
      case Qt::Key_Up: vk = 0x26; break;
      case Qt::Key_Right: vk = 0x27; break;
      case Qt::Key_Down: vk = 0x28; break;
      case Qt::Key_Insert: vk = 0x2D; break;
      case Qt::Key_Delete: vk = 0x2E; break;
      // Any other key, bare modifiers included, gives 0, which HandleHotKey refuses.
      default: return 0;
    }
  }
  if (mods & Qt::ShiftModifier) vk |= 0x2000;
  if (mods & Qt::ControlModifier) vk |= 0x4000;
  if (mods & Qt::AltModifier) vk |= 0x8000;
  return vk;
}

bool HandleHotKey(TLudoraBackground* background, int shortcut) {
  if (!background || shortcut == 0) return false;
  // Enter makes a new line in a multi-line entry field that has the focus: no object takes it.
  constexpr int kEnter = 0x0D;
  if (shortcut == kEnter && qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) return false;
  auto offer = [shortcut](QWidget* root) {
    TLudoraObj* taker = nullptr;
    ForEachObject(root, [&](TLudoraObj* o) {
      // Visibility is judged relative to root, so an object that is hidden, or sits inside a
      // hidden holder, is passed over even when the page itself is not shown.
      if (!o->isVisibleTo(root) || !o->isEnabled()) return true;
      if (o->HotKey() == shortcut) {
        taker = o;
        return false;
      }
      return true;
    });
    // Only the first matching object is told, because the walk stopped there.
    if (taker) taker->HotKeyPressed();
    return taker != nullptr;
  };
  if (offer(background)) return true;
  TLudoraBackground* master = background->MasterPage();
  return master && master != background && background->ShowMasterPage() && offer(master);
}

namespace {

// The first widget under root, in tab order, that takes the focus by the Tab key.
QWidget* FirstTabStop(QWidget* root, QWidget* page, int depth) {
  // The limit of kMaxObjectNesting + 8 = 72 levels bounds the recursion.
  if (depth > kMaxObjectNesting + 8) return nullptr;
  std::vector<QWidget*> members;
  for (QObject* c : root->children()) {
    auto* w = qobject_cast<QWidget*>(c);
    // The master page lying on a page is visited after the page's own objects.
    if (w && !w->isWindow() && !qobject_cast<TLudoraBackground*>(w)) members.push_back(w);
  }
  auto order = [](QWidget* w) {
    auto* o = qobject_cast<TLudoraObj*>(w);
    return o ? o->TabOrder() : 0;
  };
  // Widgets that are not objects sort as 0, and the stable sort keeps creation order among equal
  // TabOrder values.
  std::stable_sort(members.begin(), members.end(), [&](QWidget* a, QWidget* b) { return order(a) < order(b); });
  for (QWidget* w : members) {
    if (!w->isVisibleTo(page) || !w->isEnabled()) continue;
    if (w->focusPolicy() & Qt::TabFocus) return w;
    // A rectangle decides alone for the window it hosts.
    if (auto* o = qobject_cast<TLudoraObj*>(w); o && o->ObjType() == objtype::kRect) continue;
    // Otherwise the search goes inside the widget, so an object's inner control can be the stop.
    if (QWidget* inner = FirstTabStop(w, page, depth + 1)) return inner;
  }
  return nullptr;
}

}  // namespace

bool FocusFirstObject(TLudoraBackground* background) {
  if (!background) return false;
  QWidget* first = FirstTabStop(background, background, 0);
  TLudoraBackground* master = background->MasterPage();
  // The master page is searched only when the page itself has no stop.
  if (!first && master && master != background && background->ShowMasterPage())
    first = FirstTabStop(master, master, 0);
  if (!first) return false;
  first->setFocus(Qt::TabFocusReason);
  return true;
}

std::string FocusedObjectName() {
  // Walking up from the focus widget names the object that owns an inner control.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (auto* o = qobject_cast<TLudoraObj*>(w)) return o->Name();
  return {};
}

}  // namespace ludora
