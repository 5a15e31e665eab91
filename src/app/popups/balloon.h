// The speech balloon of Balloon: a rounded white shape with a stem pointing at a spot of the
// screen.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QString>

#include "app/popups/popup_palette.h"

namespace ludora {

enum TBalloonStemPos { spLeft, spTop, spRight, spBottom };

// Where the balloon goes and where its stem points (global coordinates).
struct BalloonPlacement {
  QRect window;
  TBalloonStemPos stem = spBottom;
  int stemX = 0;  // the tip's x within the window
};

class TLudoraBalloon : public TPopUpPalette {
  Q_OBJECT
 public:
  TLudoraBalloon(QWidget* owner, const QString& caption, const QFont& font);

  int CornerSize = 16;
  QColor BackgroundColor = QColor(255, 255, 255);
  int XOffset = 3;
  int YOffset = 5;
  int StemSize = 12;
  int StemWidth = 4;
  int StemOffset = 4;
  Qt::Alignment Alignment = Qt::AlignLeft;

  // The size of the text (the hidden label's measure), wrapped to fit maxWidth when given.
  QSize TextSize(int maxWidth = 0) const;
  // Above the point with the stem at the bottom, centred on x; below it with the stem on top
  // when there is no room above; within the screen's height and width.
  BalloonPlacement Place(const QPoint& target, const QRect& screen) const;
  // Places the window for that target on the screen that holds it.
  void PointAt(const QPoint& target);
  TBalloonStemPos StemPos() const { return placement_.stem; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QPainterPath Shape() const;

  QString caption_;
  BalloonPlacement placement_;
  bool wrap_ = false;  // a text wider than the screen wraps
};

}  // namespace ludora
