#include "app/menus.h"

#include <QMenu>
#include <QMenuBar>

#include "app/work_form.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/varname.h"
#include "script/vars.h"

namespace ludora {
namespace {

bool HasVariables(const std::string& text) { return text.find('[') != std::string::npos; }

// Builds the items and their submenus without recursion. Every submenu belongs to root (the
// menu bar or the top menu) rather than to the menu that shows it: Qt walks a widget's chain of
// parents in many places, and a chain as long as the submenus are deep makes each new submenu
// slower than the last.
void AddItems(const std::vector<MenuItem>& items, QWidget* root, TWorkForm* form) {
  std::vector<QWidget*> menus{root};  // the menu of each depth along the current path; null
                                      // under a separator, whose submenu is not shown
  ForEachMenuItem(items, [&](const MenuItem& item, std::size_t depth) {
    menus.resize(depth + 1);
    QWidget* menu = menus[depth];
    QWidget* sub = nullptr;
    if (menu && item.isSeparator()) {
      if (auto* m = qobject_cast<QMenu*>(menu)) m->addSeparator();
    } else if (menu) {
      auto* action = new MenuItemAction(item, form, menu);
      if (!item.items.empty()) {
        auto* subMenu = new QMenu(root);
        action->setMenu(subMenu);
        sub = subMenu;
      }
      menu->addAction(action);
    }
    if (!item.items.empty()) menus.push_back(sub);
    return true;
  });
}

}  // namespace

MenuItemAction::MenuItemAction(const MenuItem& item, TWorkForm* form, QObject* parent)
    : QAction(parent), item_(item), form_(form) {
  QString caption = ToQString(item.caption);
  setText(caption);
  setVisible(item.state & kMenuVisible);
  setEnabled(item.state & kMenuEnabled);
  setCheckable(item.state & kMenuCheckItem);
  setChecked(item.state & kMenuChecked);
  if (item.shortcut != 0) {
    // 16-bit shortcut value: the virtual key in the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
    int vk = item.shortcut & 0xFF;
    int key = vk >= 0x70 && vk <= 0x87 ? Qt::Key_F1 + (vk - 0x70) : vk;
    if (item.shortcut & 0x2000) key |= Qt::SHIFT;
    if (item.shortcut & 0x4000) key |= Qt::CTRL;
    if (item.shortcut & 0x8000) key |= Qt::ALT;
    setShortcut(QKeySequence(key));
  }
  if (!item.image.empty() && form) {
    Container::Resolved r = form->container().ResolveFile(item.image);
    if (r.found) setIcon(QIcon(QString::fromStdString(AnsiToUtf8(ForwardSlashes(r.path)))));
  }
  if (item.items.empty()) connect(this, &QAction::triggered, this, &MenuItemAction::Clicked);
  if (form) ExpandCaption(form->engine().vars());
}

void MenuItemAction::ExpandCaption(Vars& vars) {
  if (HasVariables(item_.caption)) setText(ToQString(vars.ExpandText(item_.caption, false, false)));
}

void MenuItemAction::FollowVariable(Vars& vars) {
  if (!item_.varName.empty() && isCheckable()) setChecked(IsTrueText(vars.GetVariableValue(item_.varName)));
}

void MenuItemAction::Clicked() {
  if (!form_) return;
  if (!item_.varName.empty()) form_->engine().vars().SetVariable(item_.varName, isChecked() ? "Checked" : "");
  form_->RunAction(item_.action, item_.name, 0, 0);
}

void FillMenuBar(const MenuTree& tree, QMenuBar* bar, TWorkForm* form) { AddItems(tree.items, bar, form); }

QMenu* BuildMenu(const MenuTree& tree, QWidget* parent, TWorkForm* form) {
  auto* menu = new QMenu(parent);
  AddItems(tree.items, menu, form);
  return menu;
}

void UpdateMenus(QWidget* menu, const std::string& variable, Vars& vars) {
  if (!menu) return;
  std::vector<QWidget*> pending{menu};
  while (!pending.empty()) {
    QWidget* m = pending.back();
    pending.pop_back();
    for (QAction* a : m->actions()) {
      if (auto* item = qobject_cast<MenuItemAction*>(a)) {
        const MenuItem& mi = item->item();
        bool bound = !mi.varName.empty() && AnsiSameText(NormalizeVariableName(mi.varName), variable);
        bool shows = HasVariables(mi.caption) && AnsiFindText(mi.caption, std::string_view(variable).substr(1, variable.size() - 2)) != std::string_view::npos;
        if (shows) item->ExpandCaption(vars);
        if (bound) item->FollowVariable(vars);
      }
      if (a->menu()) pending.push_back(a->menu());
    }
  }
}

const MenuItem* FindMenuItem(const MenuTree& tree, std::string_view name) {
  const MenuItem* found = nullptr;
  ForEachMenuItem(tree.items, [&](const MenuItem& item, std::size_t) {
    if (AnsiSameText(item.name, name)) found = &item;
    return found == nullptr;
  });
  return found;
}

MenuItemAction* FindMenuAction(QWidget* menu, const MenuItem* item) {
  if (!menu || !item) return nullptr;
  std::vector<QWidget*> pending{menu};
  while (!pending.empty()) {
    QWidget* m = pending.back();
    pending.pop_back();
    for (QAction* a : m->actions()) {
      auto* action = qobject_cast<MenuItemAction*>(a);
      if (action && &action->item() == item) return action;
      if (a->menu()) pending.push_back(a->menu());
    }
  }
  return nullptr;
}

}  // namespace ludora
