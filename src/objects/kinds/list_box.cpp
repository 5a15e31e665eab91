/*
 * Keeps the items of lists and combo boxes in a Qt list model and fills them from the object's
 * text, with variables substituted. The selection and a bound script variable are kept in step in
 * both directions. A selection change by the reader goes through ReadSelection into the variable
 * and the change action. A change of the variable comes back through HandleMessage to
 * SelectFromValue. The updating_ flag is set while either side writes, so selection signals and
 * SelectFromValue calls reached meanwhile are ignored. The script commands registered at the end
 * edit items through ChangeItems, which reselects from the variable afterwards.
 */
#include "objects/kinds/list_box.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include "objects/base/kind_commands.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "script/mathparser.h"
#include "script/vars.h"

namespace ludora {

namespace {
inline constexpr int kListChange = 18;
inline constexpr int kListDblClick = 25;
}  // namespace

// --- Items

int TListItems::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

// Only the display and edit roles give text. Any other role, or a row out of range, gives an empty
// QVariant.
QVariant TListItems::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return ToQString(At(index.row()));
  return {};
}

void TListItems::SetItems(std::vector<std::string> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

void TListItems::Insert(int pos, std::string text) {
  // A position past the end appends, and a negative one puts the item first.
  pos = std::clamp(pos, 0, Count());
  beginInsertRows({}, pos, pos);
  items_.insert(items_.begin() + pos, std::move(text));
  endInsertRows();
}

void TListItems::Remove(int pos) {
  if (pos < 0 || pos >= Count()) return;
  beginRemoveRows({}, pos, pos);
  items_.erase(items_.begin() + pos);
  endRemoveRows();
}

void TListItems::Change(int pos, std::string text) {
  if (pos < 0 || pos >= Count()) return;
  items_[static_cast<std::size_t>(pos)] = std::move(text);
  emit dataChanged(index(pos), index(pos));
}

void TListItems::Move(int from, int to) {
  // Example: in five items, moving row 1 to row 3 passes destination 4, because Qt counts rows
  // before the item is taken out. Moving row 3 to row 1 passes 1.
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
  // The item ends at position to: Qt's destination is the row it goes before.
  beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
  std::string item = std::move(items_[static_cast<std::size_t>(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
  endMoveRows();
}

int TListItems::SortedPosition(std::string_view text) const {
  // upper_bound places the new item after any items that compare equal without regard to case, so
  // equal items stay in the order they were added. The items must already be sorted by the same
  // comparison.
  auto it = std::upper_bound(items_.begin(), items_.end(), text,
                             [](std::string_view a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  return static_cast<int>(it - items_.begin());
}

void TListItems::Sort() {
  beginResetModel();
  // A stable sort keeps items that compare equal in their current order.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  endResetModel();
}

int TListItems::Find(std::string_view text) const {
  for (int i = 0; i < Count(); ++i)
    if (AnsiSameText(At(i), text)) return i;
  return -1;
}

std::string TListItems::Joined() const {
  std::string out;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (i) out += '|';
    out += items_[i];
  }
  return out;
}

// Example: "a\r\nb\n\nc\n" gives a, b, an empty item and c. The CR LF pair counts as one break,
// the empty middle line stays, and the final break adds nothing. Empty text gives no items.
std::vector<std::string> SplitItemLines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(pos, end - pos));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    pos = end + 1;
  }
  return out;
}

// --- Common to lists and combo boxes

TLudoraItemsObj::TLudoraItemsObj(QWidget* parent, int objType)
    : TLudoraInputObj(parent, objType), items_(new TListItems(this)) {}

bool TLudoraItemsObj::SetProperty(std::string_view name, const PropValue& v) {
  // VariableType 1 binds the row number and any other value binds the text. Sorted is only stored
  // here and applies at the next refill.
  if (name == "VariableType") variableType_ = v.i == 1 ? vtIndex : vtText;
  else if (name == "Sorted") sorted_ = v.i != 0;
  else if (name == "Txt") {
    TLudoraObj::SetProperty(name, v);
    Refill();
  } else return TLudoraInputObj::SetProperty(name, v);
  return true;
}

void TLudoraItemsObj::SetSorted(bool v) {
  sorted_ = v;
  // Turning sorting off keeps the current order. Turning it on sorts at once, and the selection
  // then follows the variable.
  if (v) ChangeItems([](TListItems& items) { items.Sort(); });
}

void TLudoraItemsObj::Refill() {
  std::vector<std::string> items = SplitItemLines(Expanded(txt_));
  if (sorted_)
    std::stable_sort(items.begin(), items.end(),
                     [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  // updating_ is held while the model resets, so the selection changes the reset causes are not
  // taken as the reader's.
  updating_ = true;
  items_->SetItems(std::move(items));
  updating_ = false;
  // Without a variable nothing is selected after a refill (a combo box would take its first
  // entry).
  if (varName_.empty()) SelectFromValue(std::string());
}

// Gives one line per item, joined by LF. SelectSearchMatch counts those LFs to find the row back.
QString TLudoraItemsObj::SearchText() const {
  QString out;
  for (int i = 0; i < items_->Count(); ++i) {
    if (i > 0) out += QChar(u'\n');
    out += ToQString(items_->At(i));
  }
  return out;
}

void TLudoraItemsObj::SelectSearchMatch(int start, int) {
  const QString text = SearchText();
  // Example: for items "ab" and "cd", the text is "ab\ncd". A match starting at 4 has one LF
  // before it, so row 1 is scrolled into view; the selection stays as it is.
  const int row = static_cast<int>(text.left(start).count(QChar(u'\n')));
  if (auto* view = qobject_cast<QAbstractItemView*>(InnerControl())) view->scrollTo(items_->index(row));
}

// Splits on "|" and keeps empty parts: "a||b" gives three items. Empty text gives no items, where
// the split alone would give one empty item. The new items are not sorted.
bool TLudoraItemsObj::SetCaptionText(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (true) {
    std::size_t bar = text.find('|', pos);
    parts.push_back(text.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  if (text.empty()) parts.clear();
  ChangeItems([&](TListItems& items) { items.SetItems(std::move(parts)); });
  return true;
}

void TLudoraItemsObj::RefreshFromScript() {
  Refill();
  SelectFromVariable();
  update();
}

void TLudoraItemsObj::SelectFromVariable() {
  if (varName_.empty() || !host_) return;
  SelectFromValue(host_->vars().ExpandText(varName_));
}

// vtIndex gives the 1-based row number, so row 0 gives "1"; otherwise it gives the item's text.
std::string TLudoraItemsObj::RowValue(int row) const {
  return variableType_ == vtIndex ? std::to_string(row + 1) : items_->At(row);
}

// Parts are separated by CR. Example: rows 0 and 2 of "x", "y", "z" bound by text give "x\rz".
std::string TLudoraItemsObj::SelectionValue() const {
  std::string out;
  bool first = true;
  for (int row : SelectedRows()) {
    if (!first) out += '\r';
    first = false;
    out += RowValue(row);
  }
  return out;
}

int TLudoraItemsObj::RowOfPart(const std::string& part, int keep) const {
  // Index parts are trimmed and must lie between 1 and Count.
  if (variableType_ == vtIndex) {
    int n = 0;
    if (!TextToInt(Trim(part), n) || n < 1 || n > items_->Count()) return -1;
    return n - 1;
  }
  // keep keeps the current row when its text already matches. Example: with items "a", "b", "a",
  // row 2 selected and the value "a", row 2 stays, where Find alone would give row 0.
  if (keep >= 0 && keep < items_->Count() && AnsiSameText(items_->At(keep), part)) return keep;
  return items_->Find(part);
}

void TLudoraItemsObj::HandleMessage(const ObjMessage& m) {
  TLudoraInputObj::HandleMessage(m);
  switch (m.msg) {
    case OM_INITIALIZE:
      Refill();
      // On a restart the bound variable is emptied before the selection follows it, so the
      // previous run's choice is not restored.
      if (!varName_.empty() && host_ && host_->IsRestarting()) host_->vars().SetVariable(varName_, "");
      SelectFromVariable();
      break;
    case OM_PAGESHOWN:
      if (m.param == 0) SelectFromVariable();
      break;
    case OM_VARCHANGED: {
      bool reselect = false;
      // m.text is looked up in the upper-cased Txt, as IsBoundVariable takes an upper-case
      // reference. Items whose text mentions the changed variable are rebuilt. If this is not the
      // bound variable, the selection is then set again from the bound one, because the rows may
      // have changed.
      if (txt_.find('[') != std::string::npos && AnsiUpperCase(txt_).find(m.text) != std::string::npos) {
        Refill();
        reselect = true;
      }
      if (IsBoundVariable(m.text)) SelectFromValue(m.value);
      else if (reselect) SelectFromVariable();
      break;
    }
    default:
      break;
  }
}

// --- List box

TSpecialListBox::TSpecialListBox(QWidget* parent) : QListView(parent) {
  // Items cannot be edited in place, and there is never a horizontal scroll bar.
  setUniformItemSizes(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

TLudoraListBox::TLudoraListBox(QWidget* parent) : TLudoraItemsObj(parent, 10), list_(new TSpecialListBox(this)) {
  // The view shows the shared items_ model and starts with single selection. Selection changes
  // made while updating_ is set are not read back.
  list_->setModel(items_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  SetInner(list_);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!updating_) ReadSelection();
  });
  connect(list_, &QListView::doubleClicked, this, [this] {
    // A double click runs DblClickAction unless the host is still starting.
    if (host_ && !host_->IsStarting()) RunObjectScript(dblClickAction_, kListDblClick, 0);
  });
}

bool TLudoraListBox::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "MultiSelect") {
    multiSelect_ = v.i != 0;
    // Extended selection lets the reader add rows with Shift and Ctrl.
    list_->setSelectionMode(multiSelect_ ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  } else if (name == "DblClickAction") dblClickAction_ = v.s;
  else return TLudoraItemsObj::SetProperty(name, v);
  return true;
}

void TLudoraListBox::Loaded() {
  if (host_) list_->viewport()->setCursor(host_->ObjectCursor(kCursorHotSpot));
  StyleInner();
}

std::vector<int> TLudoraListBox::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : list_->selectionModel()->selectedIndexes()) rows.push_back(i.row());
  // Sorted so that the value lists rows in list order, whatever order they were picked in.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TLudoraListBox::ReadSelection() {
  // With no variable, every selection change runs ChangeAction unless the host is starting.
  if (!host_ || varName_.empty()) {
    if (host_ && !host_->IsStarting()) RunObjectScript(changeAction_, kListChange, 0);
    return;
  }
  const std::string value = SelectionValue();
  // With a variable, only a value that differs from the variable's text is written and runs
  // ChangeAction. updating_ keeps the write from coming back through SelectFromValue.
  if (value == host_->vars().ExpandText(varName_)) return;
  updating_ = true;
  host_->vars().SetVariable(varName_, value);
  updating_ = false;
  RunObjectScript(changeAction_, kListChange, 0);
}

void TLudoraListBox::SelectRows(const std::vector<int>& rows) {
  updating_ = true;
  QItemSelectionModel* sel = list_->selectionModel();
  QItemSelection s;
  for (int r : rows) s.select(items_->index(r), items_->index(r));
  // ClearAndSelect replaces the whole selection, so an empty list clears it. The current index is
  // moved with NoUpdate so that it does not change the selection again.
  sel->select(s, QItemSelectionModel::ClearAndSelect);
  if (!rows.empty()) {
    sel->setCurrentIndex(items_->index(rows.front()), QItemSelectionModel::NoUpdate);
    list_->scrollTo(items_->index(rows.front()));
  }
  updating_ = false;
}

void TLudoraListBox::SelectFromValue(const std::string& value) {
  if (updating_) return;
  // Single selection: the selection is left alone when the row already stands alone in it. A value
  // that matches no row clears the selection.
  if (!multiSelect_) {
    const std::vector<int> now = SelectedRows();
    const int row = RowOfPart(value, now.empty() ? -1 : now.front());
    if (row < 0) {
      if (!now.empty()) SelectRows({});
    } else if (now.size() != 1 || now.front() != row) {
      SelectRows({row});
    }
    return;
  }
  // Several values: line breaks separate them as "|" does.
  std::string bars;
  // Example: the index value "3\r\n1" becomes "3|1". Rows 2 and 0 are then selected, repeated
  // parts are dropped and parts that match no row are skipped. An empty value clears the
  // selection.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\r') {
      bars += '|';
      if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
    } else if (value[i] == '\n') {
      bars += '|';
    } else {
      bars += value[i];
    }
  }
  std::string current;
  for (int r : SelectedRows()) current += (current.empty() ? "" : "|") + RowValue(r);
  // No change when the joined current selection already reads the same.
  if (current == bars) return;
  std::vector<int> rows;
  std::size_t pos = 0;
  while (!bars.empty()) {
    std::size_t bar = bars.find('|', pos);
    const int row = RowOfPart(bars.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos), -1);
    if (row >= 0 && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  SelectRows(rows);
}

// --- Commands of lists and combo boxes

namespace {

// An item position of a command: 1-based, -1 when not a number.
int ItemParam(const std::string& text) {
  int n = 0;
  return TextToInt(Trim(text), n) ? n : -1;
}

// Param 2 "ALL" gives all items joined by "|", and a valid 1-based number gives that item.
// Anything else writes an empty string to the variable named by param 3.
void GetItemCommand(TLudoraItemsObj& o, TActionEval& eval) {
  const std::string which = eval.param(2);
  std::string value;
  if (AnsiSameText(Trim(which), "ALL")) value = o.Items().Joined();
  else if (int n = ItemParam(which); n >= 1 && n <= o.Items().Count()) value = o.Items().At(n - 1);
  eval.vars().SetVariable(eval.param(3), value);
}

// "ALL" adds each line, and each "|" part of a line, as its own item. A valid number inserts
// before that item even in a sorted list: with "2", items a and c become a, b, c. Anything else
// appends, or goes to the sorted position.
void AddItemCommand(TLudoraItemsObj& o, TActionEval& eval) {
  const std::string where = eval.param(2), text = eval.param(3);
  const bool sorted = o.Sorted();
  o.ChangeItems([&](TListItems& items) {
    auto append = [&](std::string item) {
      const int pos = sorted ? items.SortedPosition(item) : items.Count();
      items.Insert(pos, std::move(item));
    };
    if (AnsiSameText(Trim(where), "ALL")) {
      for (std::string& part : SplitItemLines(text)) {
        std::size_t pos = 0;
        while (true) {
          std::size_t bar = part.find('|', pos);
          append(part.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
          if (bar == std::string::npos) break;
          pos = bar + 1;
        }
      }
    } else if (int n = ItemParam(where); n >= 1 && n <= items.Count()) {
      items.Insert(n - 1, text);
    } else {
      append(text);
    }
  });
}

void DeleteItemCommand(TLudoraItemsObj& o, TActionEval& eval) {
  const std::string which = Trim(eval.param(2));
  // "SELECTED" acts only on multi-selection lists. The rows are read before the change and removed
  // from the last one, so the earlier indices stay valid.
  if (AnsiSameText(which, "SELECTED") && !o.MultiSelect()) return;
  const std::vector<int> selected = o.SelectedRows();
  o.ChangeItems([&](TListItems& items) {
    if (AnsiSameText(which, "ALL")) {
      items.SetItems({});
    } else if (AnsiSameText(which, "SELECTED")) {
      for (auto it = selected.rbegin(); it != selected.rend(); ++it) items.Remove(*it);
    } else if (int n = ItemParam(which); n >= 1 && n <= items.Count()) {
      items.Remove(n - 1);
    }
  });
}

void ChangeItemCommand(TLudoraItemsObj& o, TActionEval& eval) {
  // Param 2 is the 1-based item and param 3 its new text. An item out of range changes nothing.
  const int n = ItemParam(eval.param(2));
  if (n < 1 || n > o.Items().Count()) return;
  o.ChangeItems([&](TListItems& items) { items.Change(n - 1, eval.param(3)); });
}

void MoveItemCommand(TLudoraItemsObj& o, TActionEval& eval) {
  // Both positions are 1-based. Equal or out-of-range positions do nothing.
  const int from = ItemParam(eval.param(2)), to = ItemParam(eval.param(3));
  const int count = o.Items().Count();
  if (from < 1 || to < 1 || from > count || to > count || from == to) return;
  o.ChangeItems([&](TListItems& items) { items.Move(from - 1, to - 1); });
}

void SizeCommand(TLudoraItemsObj& o, TActionEval& eval) {
  eval.vars().SetVariable(eval.param(2), std::to_string(o.Items().Count()));
}

void FindItemCommand(TLudoraItemsObj& o, TActionEval& eval) {
  // Find gives -1 when no item matches, so the variable gets 0, and otherwise the 1-based
  // position.
  eval.vars().SetVariable(eval.param(3), std::to_string(o.Items().Find(eval.param(2)) + 1));
}

void SortCommand(TLudoraItemsObj& o, TActionEval& eval) {
  // With an argument, only the Sorted flag is set, sorting at once when true. Without one, the
  // items are sorted a single time and the flag is cleared, so later additions append.
  if (eval.paramCount() >= 2) {
    o.SetSorted(IsTrueText(Trim(eval.param(2))));
    return;
  }
  o.SetSorted(false);
  o.ChangeItems([](TListItems& items) { items.Sort(); });
}

}  // namespace

// Each command finds its object through lookup and calls the handler with it.
void RegisterListBoxCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::ListBoxGetItem, lookup, GetItemCommand);
  BindKindCommand(table, Cmd::ListBoxAddItem, lookup, AddItemCommand);
  BindKindCommand(table, Cmd::ListBoxDeleteItem, lookup, DeleteItemCommand);
  BindKindCommand(table, Cmd::ListBoxChangeItem, lookup, ChangeItemCommand);
  BindKindCommand(table, Cmd::ListBoxMoveItem, lookup, MoveItemCommand);
  BindKindCommand(table, Cmd::ListBoxSize, lookup, SizeCommand);
  BindKindCommand(table, Cmd::ListBoxFindItem, lookup, FindItemCommand);
  BindKindCommand(table, Cmd::ListBoxSort, lookup, SortCommand);
}

}  // namespace ludora
