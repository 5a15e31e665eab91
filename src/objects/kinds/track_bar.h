// The track bar: a slider drawn by the object itself (track and thumb, plain or from pictures),
// bound to a variable; the reader drags the thumb or steps it with clicks beside it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QImage>

#include "objects/base/ludora_obj.h"

namespace ludora {

class CommandTable;
class ObjectLookup;

enum TTrackBarOrientation { slHoriz = 0, slVertical = 1 };

class TLudoraTrackBar : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraTrackBar(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;
  void HandleMessage(const ObjMessage& m) override;

  int Orientation() const { return orientation_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Value() const { return value_; }
  const std::string& VarName() const { return varName_; }
  int ThumbWidth() const { return thumbWidth_; }
  int ThumbHeight() const { return thumbHeight_; }
  int TrackWidth() const { return trackWidth_; }
  int TrackHeight() const { return trackHeight_; }
  bool Dragging() const { return dragging_; }

  // The value setter of scripts and steps: clamped; a change repaints and raises the change
  // event (not while the thumb is dragged).
  void SetValue(int v);
  // TrackBarSetMin / TrackBarSetMax: the value is clamped into the new range.
  void SetMinimum(int v);
  void SetMaximum(int v);

  // The thumb's rectangle for the current value.
  QRect ThumbRect() const;
  // The value a drag gives with the thumb's top-left (x horizontal, y vertical) at pos.
  int ValueAtThumbPos(int pos) const;

  // When set (the media player), called on a change instead of writing the variable and
  // running ChangeAction.
  std::function<void(int)> OnChange;

 protected:
  bool GetIsTransparent() const override { return true; }
  void DrawShape(QPainter& p) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int Clamped(long long v) const;
  void ChangeEvent();
  void ChangingEvent();
  void LoadPictures();
  QRect TrackRect() const;

  int orientation_ = slHoriz;
  int minimum_ = 0, maximum_ = 100;
  int value_ = 0;
  int initialValue_ = 0;
  std::string varName_;
  int trackWidth_ = 3, trackHeight_ = 3;
  int thumbWidth_ = 10, thumbHeight_ = 10;
  std::string trackImageFile_, thumbImageFile_;
  std::uint32_t trackTransColor_ = 0x20000000u, thumbTransColor_ = 0x20000000u;
  std::string changeAction_, changingAction_;
  QImage trackImage_, thumbImage_;  // with their transparent pixels cleared
  bool dragging_ = false;
  int dragOffset_ = 0;
  int pressValue_ = 0;
  bool changingRunning_ = false;
};

// TrackBarSetMin and TrackBarSetMax (name, value).
void RegisterTrackBarCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
