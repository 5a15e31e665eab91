// The combo box: a drop-down list of the lines of its text, bound to a variable holding the
// chosen text or 1-based index. The object is as high as the combo plus its outline.
#pragma once

#include <QComboBox>

#include "objects/kinds/list_box.h"

namespace ludora {

class TSpecialComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TSpecialComboBox(QWidget* parent);
};

class TLudoraComboBox : public TLudoraItemsObj {
  Q_OBJECT
 public:
  explicit TLudoraComboBox(QWidget* parent);
  void Loaded() override;
  std::vector<int> SelectedRows() const override;
  void SelectFromValue(const std::string& value) override;
  TSpecialComboBox* ComboBox() const { return combo_; }
  // The reader chose the entry at row.
  void Chosen(int row);

 protected:
  void LayoutInner() override;

 private:
  void Select(int row);
  TSpecialComboBox* combo_;
};

}  // namespace ludora
