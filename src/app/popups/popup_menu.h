// The menu of choices of Menu and MenuEx: the items one under the other ("-" is a separator),
// the item under the pointer highlighted, a click or Enter choosing it, the arrows moving the
// highlight and a mnemonic letter ("&") choosing its item; a vertical scroll bar when the rows
// are limited or the work area is too low.
#pragma once

#include <QString>
#include <QStringList>

#include "app/popups/popup_palette.h"

class QScrollBar;

namespace ludora {

class TPopUpMenu : public TPopUpPalette {
  Q_OBJECT
 public:
  // width below 1: the longest item + 26; maxRows below 1: every item. The menu is no larger than
  // the work area.
  TPopUpMenu(QWidget* owner, const QStringList& items, int width, int maxRows, QSize workArea);

  int itemHeight() const { return itemHeight_; }
  int visibleRows() const;  // whole rows in view
  bool hasScrollBar() const;
  int highlighted() const { return highlight_; }  // 0-based, -1 for none
  void Highlight(int index);
  // The chosen item, 1-based, or 0.
  int chosen() const { return chosen_; }
  int ItemAt(int y) const;  // the item under a point of the window, or -1

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void PopUpKey(QKeyEvent* e) override;

 private:
  int ItemTop(int index) const;
  int RowHeight(int index) const;
  bool Separator(int index) const { return items_[index] == QLatin1String("-"); }
  void Choose(int index);
  void MakeVisible(int index);

  QStringList items_;
  int itemHeight_ = 0;
  int separatorHeight_ = 8;
  int contentHeight_ = 0;
  int highlight_ = -1;
  int chosen_ = 0;
  QScrollBar* scroll_ = nullptr;
};

}  // namespace ludora
