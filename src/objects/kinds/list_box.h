// The list box: the lines of its text (variables substituted) as items, bound to a variable that
// holds the selected text or 1-based index (several, separated by carriage returns, in a
// multi-selection list); the list and combo-box commands work on its items.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QAbstractListModel>
#include <QListView>

#include "objects/kinds/input_control.h"

namespace ludora {

class CommandTable;
class ObjectLookup;

enum TLudoraListBoxVariableTypes { vtText = 0, vtIndex = 1 };

// The items of a list or combo box (ANSI texts), shown through Qt's views.
class TListItems : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const std::vector<std::string>& Items() const { return items_; }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& At(int i) const { return items_[static_cast<std::size_t>(i)]; }
  void SetItems(std::vector<std::string> items);
  void Insert(int pos, std::string text);
  void Remove(int pos);
  void Change(int pos, std::string text);
  void Move(int from, int to);
  // The position a new item takes in a sorted list.
  int SortedPosition(std::string_view text) const;
  void Sort();
  // The first item equal to text without regard to case, or -1.
  int Find(std::string_view text) const;
  // All items joined with "|".
  std::string Joined() const;

 private:
  std::vector<std::string> items_;
};

// The lines of a text (CR LF, CR or LF), a trailing line break giving no empty item.
std::vector<std::string> SplitItemLines(std::string_view text);

// What the list and combo commands ask of both kinds.
class TLudoraItemsObj : public TLudoraInputObj {
  Q_OBJECT
 public:
  TLudoraItemsObj(QWidget* parent, int objType);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void HandleMessage(const ObjMessage& m) override;
  std::optional<std::string> CaptionText() const override { return items_->Joined(); }
  bool SetCaptionText(const std::string& text) override;
  void RefreshFromScript() override;
  QString SearchText() const override;
  // Brings the item of the match into view (choosing it would change the bound variable).
  void SelectSearchMatch(int start, int length) override;

  TListItems& Items() { return *items_; }
  int VariableType() const { return variableType_; }
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  virtual bool MultiSelect() const { return false; }
  // The selected rows, in list order.
  virtual std::vector<int> SelectedRows() const = 0;
  // The selection follows the bound variable (after items changed, a variable change...).
  void SelectFromVariable();
  // Changes the items (a command): the selection the view moves meanwhile is not the
  // reader's; afterwards the selection follows the variable again.
  template <class F>
  void ChangeItems(F change) {
    const bool was = updating_;
    updating_ = true;
    change(*items_);
    updating_ = was;
    SelectFromVariable();
  }
  virtual void SelectFromValue(const std::string& value) = 0;

 protected:
  // Items := Txt with variables substituted.
  void Refill();
  // The selection as the variable holds it.
  std::string SelectionValue() const;
  std::string RowValue(int row) const;
  // Row of a value part: by number (vtIndex) or by text; -1 when none.
  int RowOfPart(const std::string& part, int keep) const;

  TListItems* items_;
  int variableType_ = vtText;
  bool sorted_ = false;
  bool updating_ = false;  // the selection is being set from the variable
};

class TSpecialListBox : public QListView {
  Q_OBJECT
 public:
  explicit TSpecialListBox(QWidget* parent);
};

class TLudoraListBox : public TLudoraItemsObj {
  Q_OBJECT
 public:
  explicit TLudoraListBox(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;
  bool MultiSelect() const override { return multiSelect_; }
  std::vector<int> SelectedRows() const override;
  void SelectFromValue(const std::string& value) override;
  TSpecialListBox* ListBox() const { return list_; }
  // The reader changed the selection: the variable and ChangeAction follow.
  void ReadSelection();

 private:
  void SelectRows(const std::vector<int>& rows);
  TSpecialListBox* list_;
  bool multiSelect_ = false;
  std::string dblClickAction_;
};

// The ListBox... commands (list boxes and combo boxes).
void RegisterListBoxCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
