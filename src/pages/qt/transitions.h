// Page transitions: the built-in effects drawn frame by frame from the old page's picture to the
// new one.
//
// Each effect is planned as a list of steps (pure geometry and sleeps, from the area's size, the
// speed and the direction) and every step is composed into the area's picture by a pure function
// of the old picture, the new picture and the step. PlayTransition shows the frames through an
// overlay widget that is repainted synchronously, sleeping between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QRect>

class QWidget;

namespace ludora {

enum TransitionEffect {
  kEffectNone = 0,
  kEffectDissolve = 1,
  kEffectSlideLeft = 2,
  kEffectSlideRight = 3,
  kEffectSlideUp = 4,
  kEffectSlideDown = 5,
  kEffectExplode = 6,
  kEffectImplode = 7,
  kEffectWeaveHorizontal = 8,
  kEffectWeaveVertical = 9,
  kEffectSplitHorizontal = 10,
  kEffectSplitVertical = 11,
  kEffectWipeLeft = 12,
  kEffectWipeRight = 13,
  kEffectWipeUp = 14,
  kEffectWipeDown = 15,
  kEffectCircle = 16,
  kEffectGrow = 17,
  kEffectBlocks = 18,
  kEffectCheckerboard = 19,
  kEffectBlockDissolve = 20,
  kEffectFade = 21,
  kEffectTransparent = 22,
  kEffectPageTurn = 23,
};
inline constexpr int kEffectCount = 24;

// The name of built-in effect n ("None", "Dissolve", ..., "Page Turn"); empty outside 0 to 23.
std::string_view TransitionEffectName(int effect);
// The built-in effect of that name without regard to case, or -1.
int FindTransitionEffect(std::string_view name);
// The speed of an effect: the integer in the options text, 5 when it is not a number, limited to
// 0 to 10.
int TransitionSpeed(std::string_view effectOptions);

// The pattern tables of "Dissolve" and "Block Dissolve": eight 8 x 8 patterns, one byte per row,
// the first byte being the bottom row, the most significant bit the leftmost pixel.
extern const std::uint8_t kDissolvePatterns[8][8];
extern const std::uint8_t kBlockDissolvePatterns[8][8];
// The bit of a pattern at (x, y) of the area, the pattern tiled from the area's top-left corner.
bool PatternBit(const std::uint8_t pattern[8], int x, int y);

// One frame of an effect.
struct TransitionStep {
  enum Kind : std::uint8_t { kDraw, kFinalCopy };
  Kind kind = kDraw;
  // The effect's geometry for the frame, in the area's coordinates: the revealed band, clip,
  // rectangle or cell; the remaining old rectangle (Implode); the bounding box (Circle); the
  // squeezed or unfolding half-page (Page Turn); the row (Checkerboard).
  QRect rect;
  // Dissolve pass 1 to 8, Weave frame number, Fade opacity, Checkerboard pass, Blocks cell
  // number, Page Turn phase 1 or 2.
  int value = 0;
  int sleep = 0;  // milliseconds after the frame; 0 or less: none
};

// Random integer 0 to n - 1 (Blocks).
using RandomFn = std::function<int(int n)>;

// Every frame of a built-in effect (1 to 23) over an area of that size. An empty list for
// "None", unknown effects and empty areas.
std::vector<TransitionStep> PlanTransition(int effect, QSize size, int speed, int direction,
                                           const RandomFn& random = {});

// Composes one step into area, which shows the frame before it (at first: the old picture).
// oldPicture and newPicture have the area's size. Returns the part of the area that changed.
QRect ComposeTransitionStep(int effect, QImage& area, const QImage& oldPicture, const QImage& newPicture,
                            const TransitionStep& step, int direction);

// The cells of Blocks and Checkerboard: 8 x 8 pixels, numbered from 1 at the top-left, row by row.
int CellColumns(QSize size);
int CellRows(QSize size);
QRect CellRect(int cell, QSize size);  // clipped to the area

// Plug-in transitions. A plug-in library that declares a transition of the given name draws it
// into frame (the area as shown, at first the old picture), calling present to show frame and
// wait, and returns true; false (or no such plug-in) lets the new picture be copied at once.
class TransitionPlugins {
 public:
  virtual ~TransitionPlugins() = default;
  virtual bool PlayPluginTransition(const std::string& name, const QImage& oldPicture, const QImage& newPicture,
                                    const std::string& speedText, int direction, QImage& frame,
                                    const std::function<void(int waitMs)>& present) = 0;
};

struct TransitionHooks {
  std::function<void(int ms)> sleep;  // default: the thread sleeps
  RandomFn random;                     // default: the global random generator
  TransitionPlugins* plugins = nullptr;
  // Called after each frame was shown, with the picture on screen (tests and snapshots).
  std::function<void(const QImage& frame, int sleep)> shown;
};

// Draws the change from oldPicture to newPicture over area of target (area in target's
// coordinates). newPicture null: viewImage is used. direction: the target page index minus the
// old one. Returns false when nothing could be drawn (no target, no new picture).
bool PlayTransition(QWidget* target, const QRect& area, const QImage* viewImage, int direction,
                    const std::string& speedText, const std::string& effectName, const QImage& oldPicture,
                    const QImage& newPicture, const TransitionHooks& hooks = {});

}  // namespace ludora
