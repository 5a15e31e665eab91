// The view of the rich-text engine: a read-only QTextEdit that reports clicks on links (visible
// text and target), scrolls to bookmarks, reports text that overflows its box, and offers the
// copy and select-all menu when the reader may copy.
#pragma once

#include <QCursor>
#include <QTextEdit>

namespace ludora {

class TRichView : public QTextEdit {
  Q_OBJECT
 public:
  explicit TRichView(QWidget* parent);

  // The reader may select and copy (else clicks outside links go to the parent widget).
  void SetAllowCopy(bool on);
  bool AllowCopy() const { return allowCopy_; }
  void SetScrollBars(bool on);
  void SetWordWrap(bool on);
  // Room left of the text (pixels).
  void SetLeftOffset(int px);
  // The background: a colour, or none (the parent shows through).
  void SetBackground(const QColor& c, bool transparent);
  void SetTextColor(const QColor& c);
  void SetCursors(const QCursor& normal, const QCursor& link);
  void SetMenuCaptions(const QString& copy, const QString& selectAll);

  // Scrolls so that the bookmark is at the top; false when there is none of that name.
  bool GotoBookmark(const QString& name);
  // Selects [start, start + length) of the visible text and scrolls it into view.
  void SelectVisible(int start, int length);
  int ScrollPos() const;
  void SetScrollPos(int y);
  // Re-applies the settings a load of the document resets (left offset).
  void DocumentReloaded();
  // The first position that does not fit the visible height, or -1.
  int OverflowPosition();
  // Draws the visible text at offset (printing, transitions, transparent composition).
  void PaintContents(QPainter& p, const QPoint& offset);

 signals:
  void LinkClicked(const QString& visibleText, const QString& target);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  // What the clipboard gets of the selection: its text without the break hints of long words.
  QMimeData* createMimeDataFromSelection() const override;

 private:
  bool allowCopy_ = false;
  int leftOffset_ = 0;
  QCursor normalCursor_, linkCursor_;
  QString copyCaption_ = QStringLiteral("&Copier"), selectAllCaption_ = QStringLiteral("&Tout sélectionner");
  QString pressedLink_;
};

}  // namespace ludora
