// The publication's main menu and tray menu as Qt menus: captions with variables, check items
// bound to variables (MENUVAR=), pictures, shortcuts; a click runs the item's script.
#pragma once

#include <QAction>
#include <string>

#include "startup/settings.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace ludora {

class TWorkForm;
class Vars;

class MenuItemAction : public QAction {
  Q_OBJECT
 public:
  MenuItemAction(const MenuItem& item, TWorkForm* form, QObject* parent);
  const MenuItem& item() const { return item_; }
  // The caption again from its text, when it holds variables.
  void ExpandCaption(Vars& vars);
  // The check state from the MENUVAR= variable read as a boolean. Only a change of the variable
  // calls it: until then the item keeps the state of its MENUSTATE=.
  void FollowVariable(Vars& vars);
  void Clicked();

 private:
  const MenuItem& item_;
  TWorkForm* form_;
};

void FillMenuBar(const MenuTree& tree, QMenuBar* bar, TWorkForm* form);
QMenu* BuildMenu(const MenuTree& tree, QWidget* parent, TWorkForm* form);
// A variable changed (name upper-cased in brackets): items bound to it or showing it follow.
void UpdateMenus(QWidget* menu, const std::string& variable, Vars& vars);

// The first item of the tree called name (MENUNAME=, without regard to case), depth first, or
// null.
const MenuItem* FindMenuItem(const MenuTree& tree, std::string_view name);
// The action showing item in menu (a menu bar or a menu, submenus included), or null (an item
// under a separator has none).
MenuItemAction* FindMenuAction(QWidget* menu, const MenuItem* item);

}  // namespace ludora
