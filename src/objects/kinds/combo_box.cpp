/*
 * Wraps a QComboBox that shows the shared items model and keeps its selection in step with a bound
 * variable. A choice made by the reader arrives through Chosen, which writes the row's value to
 * the variable and runs the change script. Changes to the variable come back through
 * SelectFromValue, which selects either by a 1-based index or by value. The updating_ flag stops
 * each direction from feeding back into the other.
 */
#include "objects/kinds/combo_box.h"

#include <QAbstractItemView>

#include "platform/core/ansi.h"
#include "script/mathparser.h"
#include "script/vars.h"

namespace ludora {

TSpecialComboBox::TSpecialComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  setFrame(false);
  setMaxVisibleItems(12);
}

TLudoraComboBox::TLudoraComboBox(QWidget* parent) : TLudoraItemsObj(parent, 11), combo_(new TSpecialComboBox(this)) {
  combo_->setModel(items_);
  combo_->setCurrentIndex(-1);
  SetInner(combo_);
  // Qt emits activated only for choices the user makes, not for setCurrentIndex, so Select never
  // reaches Chosen.
  connect(combo_, &QComboBox::activated, this, [this](int row) { Chosen(row); });
}

void TLudoraComboBox::Loaded() {
  if (host_) combo_->setCursor(host_->ObjectCursor(kCursorHotSpot));
  StyleInner();
  LayoutInner();
}

void TLudoraComboBox::LayoutInner() {
  if (!combo_) return;
  // Aligned to the top; the object is the combo's height plus the outline on both sides.
  const int lw = std::max(0, lineWidth_);
  const int h = combo_->sizeHint().height();
  // Example: with a line width of 1 and a combo height of 22, the combo sits at (1,1) and the
  // object becomes 24 high.
  combo_->setGeometry(lw, lw, std::max(0, width() - 2 * lw), h);
  if (height() != h + 2 * lw) resize(width(), h + 2 * lw);
}

std::vector<int> TLudoraComboBox::SelectedRows() const {
  if (combo_->currentIndex() < 0) return {};
  return {combo_->currentIndex()};
}

void TLudoraComboBox::Chosen(int row) {
  if (!host_ || row < 0 || row >= items_->Count()) return;
  const std::string value = RowValue(row);
  if (!varName_.empty()) {
    // Choosing the value the variable already holds changes nothing and runs no script.
    if (value == host_->vars().ExpandText(varName_)) return;
    // The flag makes SelectFromValue ignore the variable change that this write sets off.
    updating_ = true;
    host_->vars().SetVariable(varName_, value);
    updating_ = false;
  }
  if (!host_->IsStarting()) RunObjectScript(changeAction_, 18, 0);
}

void TLudoraComboBox::Select(int row) {
  if (combo_->currentIndex() == row) return;
  const bool was = updating_;
  updating_ = true;
  combo_->setCurrentIndex(row);
  // The earlier value is restored, not cleared, so a call made while Chosen's guard is set keeps
  // that guard.
  updating_ = was;
}

void TLudoraComboBox::SelectFromValue(const std::string& value) {
  if (updating_) return;
  if (variableType_ == vtIndex) {
    // The value minus 1: 0 or an unreadable value deselects.
    int n = 0;
    // Example: "3" with five items selects row 2; "0", "7" or unreadable text deselects.
    Select(TextToInt(Trim(value), n) && n >= 1 && n <= items_->Count() ? n - 1 : -1);
    return;
  }
  Select(RowOfPart(value, combo_->currentIndex()));
}

}  // namespace ludora
