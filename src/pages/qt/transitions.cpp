/*
 * Plays page transition effects over an area of a widget. Effect names map to effect numbers, and
 * TransitionSpeed turns the options text into a speed from 0 to 10. PlanTransition turns an
 * effect, area size and speed into a list of steps, each a rectangle, a value and a pause in
 * milliseconds. ComposeTransitionStep draws one step into a frame image from the old and new
 * pictures and returns the part it changed. PlayTransition normalises both pictures, lays a
 * temporary overlay widget over the area, tries a plugin for unknown names, and otherwise
 * composes, repaints and pauses step by step.
 */
#include "pages/qt/transitions.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegion>
#include <QThread>
#include <QWidget>

#include "platform/core/ansi.h"

namespace ludora {

namespace {

// A name's position in this table is its effect number for TransitionEffectName and
// FindTransitionEffect.
constexpr std::array<std::string_view, kEffectCount> kEffectNames = {
    "None",          "Dissolve",      "Slide Left",     "Slide Right",     "Slide Up",     "Slide Down",
    "Explode",       "Implode",       "Weave Horizontal", "Weave Vertical", "Split Horizontal",
    "Split Vertical", "Wipe Left",    "Wipe Right",     "Wipe Up",         "Wipe Down",    "Circle",
    "Grow",          "Blocks",        "Checkerboard",   "Block Dissolve",  "Fade",         "Transparent",
    "Page Turn"};

// Side in pixels of the cells used by Blocks and Checkerboard; cells are numbered from 1, row by
// row.
constexpr int kCell = 8;

}  // namespace

// One pattern per Dissolve pass; where PatternBit is clear the new picture's pixel is copied at
// that pass.
const std::uint8_t kDissolvePatterns[8][8] = {
    {0xFF, 0xFF, 0x77, 0xFF, 0xFF, 0xFF, 0x77, 0xFF}, {0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF},
    {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF}, {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, {0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11, 0xAA},
    {0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};
const std::uint8_t kBlockDissolvePatterns[8][8] = {
    {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x3F, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x0F, 0x0F, 0x0F, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x07, 0x07, 0x07, 0x07, 0x07, 0xFF, 0xFF, 0xFF}, {0x03, 0x03, 0x03, 0x03, 0x03, 0x03, 0xFF, 0xFF},
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
};

// x and y wrap every 8 pixels so the tile repeats over the area; bit 7 of a row byte is column 0.
bool PatternBit(const std::uint8_t pattern[8], int x, int y) {
  // Bottom-up rows: the top row of the tile is the last byte.
  const std::uint8_t row = pattern[7 - (y & 7)];
  return ((row >> (7 - (x & 7))) & 1) != 0;
}

std::string_view TransitionEffectName(int effect) {
  // An out-of-range number gives an empty name.
  if (effect < 0 || effect >= kEffectCount) return {};
  return kEffectNames[static_cast<std::size_t>(effect)];
}

int FindTransitionEffect(std::string_view name) {
  // Names are compared with AnsiSameText; -1 when none matches.
  for (int i = 0; i < kEffectCount; ++i)
    if (AnsiSameText(name, kEffectNames[static_cast<std::size_t>(i)])) return i;
  return -1;
}

int TransitionSpeed(std::string_view effectOptions) {
  std::string_view t = TrimView(effectOptions);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  long long v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Anything but a whole integer after trimming and one optional '+' gives 5, as does a value
  // beyond 32 bits. Examples: " +12 " gives 10, "-3" gives 0, "7x" and "" give 5.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < INT32_MIN || v > INT32_MAX) return 5;
  return static_cast<int>(std::clamp<long long>(v, 0, 10));
}

// Rounds up, so a partial cell counts: width 20 gives (20 + 7) / 8 = 3 columns.
int CellColumns(QSize size) { return size.width() > 0 ? (size.width() + kCell - 1) / kCell : 0; }
int CellRows(QSize size) { return size.height() > 0 ? (size.height() + kCell - 1) / kCell : 0; }

QRect CellRect(int cell, QSize size) {
  const int cols = CellColumns(size);
  if (cell < 1 || cols == 0) return {};
  // Example for size 20x10: 3 columns, so cell 4 is column 0, row 1, and QRect(0, 8, 8, 8) is cut
  // to (0, 8, 8, 2) by the area.
  const int col = (cell - 1) % cols, row = (cell - 1) / cols;
  return QRect(col * kCell, row * kCell, kCell, kCell).intersected(QRect(QPoint(0, 0), size));
}

namespace {

// Steps of Explode, Implode, Circle and Grow: vertical 14 - s, horizontal in proportion.
void ExplodeSteps(QSize size, int s, int& dh, int& dv) {
  // s is 0 to 10 here, so dv is 4 to 14 and never zero. Example: 100x50 at s = 4 gives dv = 10, q
  // = 5, dh = 20.
  dv = 14 - s;
  const int q = size.height() / dv;
  // An area lower than one step is covered vertically at once; so it is horizontally.
  dh = q > 0 ? std::max(1, size.width() / q) : std::max(1, size.width());
}

// Rounding-up division for positive operands.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

std::vector<TransitionStep> PlanTransition(int effect, QSize size, int speed, int direction, const RandomFn& random) {
  std::vector<TransitionStep> steps;
  const int w = size.width(), h = size.height();
  // No steps for an empty area, for None, or for a number outside the table.
  if (w <= 0 || h <= 0 || effect <= kEffectNone || effect >= kEffectCount) return steps;
  const int s = std::clamp(speed, 0, 10);
  const QRect full(0, 0, w, h);
  auto add = [&](const QRect& r, int value, int sleep) {
    steps.push_back(TransitionStep{TransitionStep::kDraw, r, value, sleep});
  };
  // A final copy lays the whole new picture down, so the last frame matches it exactly.
  auto finalCopy = [&] { steps.push_back(TransitionStep{TransitionStep::kFinalCopy, full, 0, 0}); };

  switch (effect) {
    case kEffectDissolve:
    case kEffectBlockDissolve:
      // The pass number selects the pattern in ComposeTransitionStep.
      for (int pass = 1; pass <= 8; ++pass) add(full, pass, 10 * s);
      break;

    case kEffectSlideLeft:
    case kEffectSlideRight:
    case kEffectSlideUp:
    case kEffectSlideDown: {
      const bool horizontal = effect == kEffectSlideLeft || effect == kEffectSlideRight;
      const int extent = horizontal ? w : h;
      // The offset grows by 4 to 14 pixels per frame and is capped at the extent: w = 30 at s = 4
      // gives offsets 10, 20, 30.
      const int st = 14 - s;
      const int sleep = effect == kEffectSlideUp ? s + 3 : s + 2;
      for (int o = 0; o < extent;) {
        o = std::min(o + st, extent);
        QRect r;
        switch (effect) {
          case kEffectSlideLeft: r = QRect(w - o, 0, o, h); break;
          case kEffectSlideRight: r = QRect(0, 0, o, h); break;
          case kEffectSlideUp: r = QRect(0, h - o, w, o); break;
          default: r = QRect(0, 0, w, o); break;
        }
        add(r, o, sleep);
      }
      finalCopy();
      break;
    }

    case kEffectExplode:
    case kEffectGrow: {
      int dh, dv;
      ExplodeSteps(size, s, dh, dv);
      // Grows from the centre; the do loop draws at least once and stops only when all four edges
      // are reached.
      int l = w / 2, r = w / 2, t = h / 2, b = h / 2;
      do {
        l = std::max(0, l - dh);
        r = std::min(w, r + dh);
        t = std::max(0, t - dv);
        b = std::min(h, b + dv);
        add(QRect(l, t, r - l, b - t), 0, s);
      } while (l > 0 || t > 0 || r < w || b < h);
      break;
    }

    case kEffectImplode: {
      int dh, dv;
      ExplodeSteps(size, s, dh, dv);
      const int cx = w / 2, cy = h / 2;
      // The rectangle is what still shows the old picture; it shrinks towards the centre until its
      // width or height is zero.
      int l = 0, r = w, t = 0, b = h;
      do {
        l = std::min(cx, l + dh);
        r = std::max(cx, r - dh);
        t = std::min(cy, t + dv);
        b = std::max(cy, b - dv);
        add(QRect(l, t, r - l, b - t), 0, s);
      } while (r > l && b > t);
      break;
    }

    case kEffectCircle: {
      int dh, dv;
      ExplodeSteps(size, s, dh, dv);
      // The ellipse's box grows a quarter of the size beyond each edge (w = 100 stops at -25 and
      // 125) so the ellipse reaches past the corners.
      const int el = -(w / 4), et = -(h / 4), er = w + w / 4, eb = h + h / 4;
      int l = w / 2, r = w / 2, t = h / 2, b = h / 2;
      do {
        l = std::max(el, l - dh);
        r = std::min(er, r + dh);
        t = std::max(et, t - dv);
        b = std::min(eb, b + dv);
        add(QRect(l, t, r - l, b - t), 0, s);
      } while (l > el || t > et || r < er || b < eb);
      break;
    }

    case kEffectWeaveHorizontal:
    case kEffectWeaveVertical: {
      // One frame per 10-pixel band: w = 95 gives 10 frames, the frame number as value.
      const int frames = CeilDiv(effect == kEffectWeaveHorizontal ? w : h, 10);
      for (int k = 1; k <= frames; ++k) add(full, k, 2 * s);
      break;
    }

    case kEffectSplitHorizontal:
    case kEffectSplitVertical: {
      // st is 9 at s = 0, 6 at s = 5 and 4 at s = 10.
      const int st = (10 - s) / 2 + 4;
      const bool horizontal = effect == kEffectSplitHorizontal;
      const int extent = horizontal ? w : h;
      const int mid = extent / 2;
      int lo = mid, hi = mid;
      // The band widens from the middle by st on each side per step, each side capped at the edge.
      for (int k = 1; lo > 0 || hi < extent; ++k) {
        lo = std::max(0, mid - k * st);
        hi = std::min(extent, mid + k * st);
        add(horizontal ? QRect(lo, 0, hi - lo, h) : QRect(0, lo, w, hi - lo), k, 2 * s);
      }
      break;
    }

    case kEffectWipeLeft:
    case kEffectWipeRight:
    case kEffectWipeUp:
    case kEffectWipeDown: {
      const bool horizontal = effect == kEffectWipeLeft || effect == kEffectWipeRight;
      const int extent = horizontal ? w : h;
      const int st = 14 - s;
      for (int o = 0; o < extent;) {
        o = std::min(o + st, extent);
        QRect r;
        switch (effect) {
          case kEffectWipeLeft: r = QRect(w - o, 0, o, h); break;
          case kEffectWipeRight: r = QRect(0, 0, o, h); break;
          case kEffectWipeUp: r = QRect(0, h - o, w, o); break;
          default: r = QRect(0, 0, w, o); break;
        }
        add(r, o, s + 2);
      }
      break;
    }

    case kEffectBlocks: {
      // Every cell is drawn once, in random order without repetition.
      const int count = CellColumns(size) * CellRows(size);
      std::vector<int> cells(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) cells[static_cast<std::size_t>(i)] = i + 1;
      steps.reserve(cells.size() + 1);
      while (!cells.empty()) {
        const int left = static_cast<int>(cells.size());
        int pos = random ? random(left) : static_cast<int>(QRandomGenerator::global()->bounded(left));
        // Clamped so that a random hook returning a value outside [0, left) still picks a real
        // cell.
        pos = std::clamp(pos, 0, left - 1);
        const int cell = cells[static_cast<std::size_t>(pos)];
        cells.erase(cells.begin() + pos);
        // Only every tenth step pauses; PlayTransition repaints the cells between pauses together.
        add(CellRect(cell, size), cell, left % 10 == 0 ? s + 1 : 0);
      }
      finalCopy();
      break;
    }

    case kEffectCheckerboard: {
      const int rows = CellRows(size);
      for (int pass = 1; pass <= 2; ++pass)
        for (int j = 1; j <= rows; ++j) add(QRect(0, (j - 1) * kCell, w, kCell).intersected(full), pass, s + 1);
      finalCopy();
      break;
    }

    case kEffectFade:
      // Seven blends with alpha 32, 64, ... 224, then the final copy.
      for (int a = 32; a <= 224; a += 32) add(full, a, 10 * s);
      finalCopy();
      break;

    case kEffectTransparent:
      // Transparent is a single final copy.
      finalCopy();
      break;

    case kEffectPageTurn: {
      const int half = w / 2;
      // At least one pixel per frame, also on an area narrower than the number of frames.
      const int b = std::max(1, half / (s + 10));
      // The pause shrinks by 2 per frame while the first half folds and grows again while the
      // second unfolds; a pause of zero or less does not wait in PlayTransition.
      int sleep = 2 * (s + 10);
      // A non-negative direction folds the right half in and unfolds the new left half; a negative
      // one mirrors this. The value 1 or 2 names the phase.
      if (direction >= 0) {
        int e = w;
        do {
          e = std::max(half, e - b);
          add(QRect(half, 0, e - half, h), 1, sleep);
          sleep -= 2;
        } while (e > half);
        int l = half;
        do {
          l = std::max(0, l - b);
          add(QRect(l, 0, half - l, h), 2, sleep);
          sleep += 2;
        } while (l > 0);
      } else {
        int e = 0;
        do {
          e = std::min(half, e + b);
          add(QRect(e, 0, half - e, h), 1, sleep);
          sleep -= 2;
        } while (e < half);
        int r = half;
        do {
          r = std::min(w, r + b);
          add(QRect(half, 0, r - half, h), 2, sleep);
          sleep += 2;
        } while (r < w);
      }
      break;
    }

    default:
      break;
  }
  return steps;
}

namespace {

// Copies the part of src at srcPos into dstRect of dst (both RGB32), clipped to both pictures.
void Blit(QImage& dst, const QRect& dstRect, const QImage& src, QPoint srcPos) {
  // Clipping the destination shifts the source point by the same amount: dstRect (-5, 0, 20, 10)
  // with srcPos (0, 0) becomes d (0, 0, 15, 10) read from (5, 0).
  QRect d = dstRect.intersected(dst.rect());
  if (d.isEmpty()) return;
  srcPos += d.topLeft() - dstRect.topLeft();
  QRect sr = QRect(srcPos, d.size()).intersected(src.rect());
  if (sr.isEmpty()) return;
  // The destination is shrunk again to the part the source really has.
  d = QRect(d.topLeft() + (sr.topLeft() - srcPos), sr.size());
  // Four bytes per pixel, valid only because both images are RGB32.
  const std::size_t bytes = static_cast<std::size_t>(d.width()) * 4;
  for (int y = 0; y < d.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(sr.top() + y)) + sr.left();
    auto* to = reinterpret_cast<QRgb*>(dst.scanLine(d.top() + y)) + d.left();
    std::memcpy(to, from, bytes);
  }
}

// Draws the srcRect part of src stretched or squeezed into dstRect of dst, nearest pixel.
void StretchBlit(QImage& dst, const QRect& dstRect, const QImage& src, const QRect& srcRect) {
  const QRect s = srcRect.intersected(src.rect());
  if (dstRect.isEmpty() || s.isEmpty()) return;
  const QRect d = dstRect.intersected(dst.rect());
  // The scale uses the whole destination rectangle, not its clipped part; long long keeps the
  // products from overflowing.
  const long long dw = dstRect.width(), dh = dstRect.height();
  for (int y = d.top(); y <= d.bottom(); ++y) {
    // Each destination pixel maps back to a source pixel: a 50-wide dstRect over a 100-wide source
    // reads x offset 20 for offset 10.
    const int sy = s.top() + static_cast<int>((y - dstRect.top()) * s.height() / dh);
    const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
    auto* to = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int x = d.left(); x <= d.right(); ++x)
      to[x] = from[s.left() + static_cast<int>((x - dstRect.left()) * s.width() / dw)];
  }
}

// dst = src * a / 255 + dst * (255 - a) / 255 per channel, rounded.
void Blend(QImage& dst, const QImage& src, int a) {
  const int w = std::min(dst.width(), src.width()), h = std::min(dst.height(), src.height());
  for (int y = 0; y < h; ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    auto* to = reinterpret_cast<QRgb*>(dst.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // Adding 127 rounds to nearest: a = 128, s = 255, d = 0 gives 128.
      auto mix = [a](int s, int d) { return (s * a + d * (255 - a) + 127) / 255; };
      to[x] = qRgb(mix(qRed(from[x]), qRed(to[x])), mix(qGreen(from[x]), qGreen(to[x])),
                   mix(qBlue(from[x]), qBlue(to[x])));
    }
  }
}

}  // namespace

QRect ComposeTransitionStep(int effect, QImage& area, const QImage& oldPicture, const QImage& newPicture,
                            const TransitionStep& step, int direction) {
  const QRect full = area.rect();
  const int w = area.width(), h = area.height();
  const QRect& r = step.rect;
  // A final copy ignores the effect.
  if (step.kind == TransitionStep::kFinalCopy) {
    Blit(area, full, newPicture, QPoint(0, 0));
    return full;
  }
  switch (effect) {
    case kEffectDissolve:
    case kEffectBlockDissolve: {
      // A pass number outside 1 to 8 changes nothing and returns an empty rectangle.
      if (step.value < 1 || step.value > 8) return {};
      const std::uint8_t* pattern =
          (effect == kEffectDissolve ? kDissolvePatterns : kBlockDissolvePatterns)[step.value - 1];
      const int ny = std::min(h, newPicture.height()), nx = std::min(w, newPicture.width());
      for (int y = 0; y < ny; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(newPicture.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(area.scanLine(y));
        for (int x = 0; x < nx; ++x)
          if (!PatternBit(pattern, x, y)) to[x] = from[x];
      }
      return full;
    }

    case kEffectSlideLeft: {
      const int o = step.value;
      // Example w = 100, o = 30: area columns 0 to 69 show old columns 30 to 99, columns 70 to 99
      // show new columns 0 to 29.
      Blit(area, QRect(0, 0, w - o, h), oldPicture, QPoint(o, 0));
      Blit(area, QRect(w - o, 0, o, h), newPicture, QPoint(0, 0));
      return full;
    }
    case kEffectSlideRight: {
      const int o = step.value;
      Blit(area, QRect(o, 0, w - o, h), oldPicture, QPoint(0, 0));
      Blit(area, QRect(0, 0, o, h), newPicture, QPoint(w - o, 0));
      return full;
    }
    case kEffectSlideUp: {
      const int o = step.value;
      Blit(area, QRect(0, 0, w, h - o), oldPicture, QPoint(0, o));
      Blit(area, QRect(0, h - o, w, o), newPicture, QPoint(0, 0));
      return full;
    }
    case kEffectSlideDown: {
      const int o = step.value;
      Blit(area, QRect(0, o, w, h - o), oldPicture, QPoint(0, 0));
      Blit(area, QRect(0, 0, w, o), newPicture, QPoint(0, h - o));
      return full;
    }

    case kEffectExplode:
    case kEffectSplitHorizontal:
    case kEffectSplitVertical:
    case kEffectWipeLeft:
    case kEffectWipeRight:
    case kEffectWipeUp:
    case kEffectWipeDown:
    case kEffectBlocks:
      // Only the step's rectangle changes, so only that part needs repainting.
      Blit(area, r, newPicture, r.topLeft());
      return r.intersected(full);

    case kEffectImplode:
      // The whole new picture goes down first, then the old one only inside the shrinking
      // rectangle.
      Blit(area, full, newPicture, QPoint(0, 0));
      Blit(area, r, oldPicture, r.topLeft());
      return full;

    case kEffectWeaveHorizontal: {
      // Rows are 10 pixels high; even rows fill from the right, odd ones from the left, 10 * k
      // pixels each. row runs up to n so a last partial row is covered; Blit clips rows below the
      // area.
      const int k = step.value, n = std::max(1, h / 10);
      for (int row = 0; row <= n; ++row) {
        const int x0 = row % 2 == 0 ? std::max(0, w - 10 * k) : 0;
        const int x1 = row % 2 == 0 ? w : std::min(w, 10 * k);
        Blit(area, QRect(x0, 10 * row, x1 - x0, 10), newPicture, QPoint(x0, 10 * row));
      }
      return full;
    }
    case kEffectWeaveVertical: {
      const int k = step.value, n = std::max(1, w / 10);
      for (int col = 0; col <= n; ++col) {
        const int y0 = col % 2 == 0 ? std::max(0, h - 10 * k) : 0;
        const int y1 = col % 2 == 0 ? h : std::min(h, 10 * k);
        Blit(area, QRect(10 * col, y0, 10, y1 - y0), newPicture, QPoint(10 * col, y0));
      }
      return full;
    }

    case kEffectCircle: {
      // The ellipse region is drawn as the rectangles it breaks into.
      const QRegion ellipse = QRegion(r, QRegion::Ellipse).intersected(QRegion(full));
      for (const QRect& part : ellipse) Blit(area, part, newPicture, part.topLeft());
      return r.intersected(full);
    }

    case kEffectGrow:
      // The whole new picture is squeezed into the growing rectangle.
      StretchBlit(area, r, newPicture, full);
      return r.intersected(full);

    case kEffectCheckerboard: {
      const int j = r.top() / kCell + 1;
      // j is the row number from 1. Pass 1 of row 1 takes odd columns 1, 3, 5, pass 2 the even
      // ones, and the choice flips on each row.
      const int parity = step.value == 1 ? j % 2 : (j + 1) % 2;
      const int cols = CellColumns(full.size());
      for (int c = 1; c <= cols; ++c)
        if (c % 2 == parity) {
          const QRect cell = QRect((c - 1) * kCell, r.top(), kCell, r.height()).intersected(full);
          Blit(area, cell, newPicture, cell.topLeft());
        }
      return r.intersected(full);
    }

    case kEffectFade:
      // Each blend mixes into the current frame, which already holds the earlier blends, not into
      // the old picture.
      Blend(area, newPicture, step.value);
      return full;

    case kEffectPageTurn: {
      const int half = w / 2;
      if (direction >= 0) {
        if (step.value == 1) {  // the old right half folds towards the middle
          // Left half stays old, the old right half is squeezed into r, and new shows to the right
          // of r.
          Blit(area, QRect(0, 0, half, h), oldPicture, QPoint(0, 0));
          StretchBlit(area, r, oldPicture, QRect(half, 0, w - half, h));
          Blit(area, QRect(r.right() + 1, 0, w - r.right() - 1, h), newPicture, QPoint(r.right() + 1, 0));
        } else {  // the new left half unfolds to the left
          Blit(area, QRect(0, 0, r.left(), h), oldPicture, QPoint(0, 0));
          StretchBlit(area, r, newPicture, QRect(0, 0, half, h));
          Blit(area, QRect(half, 0, w - half, h), newPicture, QPoint(half, 0));
        }
      } else {
        if (step.value == 1) {  // the old left half folds towards the middle
          Blit(area, QRect(0, 0, r.left(), h), newPicture, QPoint(0, 0));
          StretchBlit(area, r, oldPicture, QRect(0, 0, half, h));
          Blit(area, QRect(half, 0, w - half, h), oldPicture, QPoint(half, 0));
        } else {  // the new right half unfolds to the right
          Blit(area, QRect(0, 0, half, h), newPicture, QPoint(0, 0));
          StretchBlit(area, r, newPicture, QRect(half, 0, w - half, h));
          Blit(area, QRect(r.right() + 1, 0, w - r.right() - 1, h), oldPicture, QPoint(r.right() + 1, 0));
        }
      }
      return full;
    }

    default:
      // An effect with no drawing of its own shows the new picture at once.
      Blit(area, full, newPicture, QPoint(0, 0));
      return full;
  }
}

namespace {

// Shows the frames over the area; painted only through synchronous repaints.
class TransitionOverlay : public QWidget {
 public:
  // The overlay paints every pixel itself and lets mouse events pass to the widgets below.
  TransitionOverlay(QWidget* parent, const QImage& image) : QWidget(parent), image_(image) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  QImage& image() { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    // Source mode copies the frame's pixels without blending them with what lies below.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region()) painter.drawImage(r, image_, r);
  }

 private:
  QImage image_;
};

// The picture as RGB32 of exactly the area's size (the part beyond a smaller picture black).
QImage Normalised(const QImage& picture, QSize size) {
  if (picture.isNull()) return {};
  // A picture larger than the area is cut at the right and bottom.
  if (picture.size() == size) return picture.convertToFormat(QImage::Format_RGB32);
  QImage out(size, QImage::Format_RGB32);
  if (out.isNull()) return out;
  out.fill(Qt::black);
  QPainter painter(&out);
  painter.drawImage(0, 0, picture);
  return out;
}

}  // namespace

bool PlayTransition(QWidget* target, const QRect& area, const QImage* viewImage, int direction,
                    const std::string& speedText, const std::string& effectName, const QImage& oldPicture,
                    const QImage& newPicture, const TransitionHooks& hooks) {
  // viewImage stands in for a null newPicture.
  const QImage& given = newPicture.isNull() && viewImage ? *viewImage : newPicture;
  if (!target || given.isNull() || area.isEmpty()) return false;
  const QImage fresh = Normalised(given, area.size());
  if (fresh.isNull()) return false;
  // old may be null; then no steps are planned and the new picture appears at once.
  const QImage old = Normalised(oldPicture, area.size());

  auto sleep = [&](int ms) {
    if (ms <= 0) return;
    // A sleep hook replaces the thread sleep when set.
    if (hooks.sleep)
      hooks.sleep(ms);
    else
      QThread::msleep(static_cast<unsigned long>(ms));
  };

  int effect = FindTransitionEffect(effectName);
  // A plugin is tried only for a non-blank name that is not a built-in effect.
  const bool plugin = effect < 0 && hooks.plugins && !TrimView(effectName).empty();
  if (effect < 0) effect = kEffectNone;
  const int speed = TransitionSpeed(speedText);
  std::vector<TransitionStep> steps;
  if (!old.isNull()) steps = PlanTransition(effect, area.size(), speed, direction, hooks.random);

  // The overlay lives on the stack, so it is removed when the function returns and the target's
  // own contents show again.
  TransitionOverlay overlay(target, old.isNull() ? fresh : old);
  overlay.setGeometry(area);
  overlay.raise();
  overlay.show();
  overlay.repaint();  // from here on the overlay alone decides what the area shows
  QImage& frame = overlay.image();

  if (plugin) {
    auto present = [&](int ms) {
      overlay.repaint();
      if (hooks.shown) hooks.shown(frame, ms);
      sleep(ms);
    };
    // When the plugin declines, effect is None, so the plan is empty and the new picture is copied
    // at once below.
    if (hooks.plugins->PlayPluginTransition(effectName, old, fresh, speedText, direction, frame, present)) return true;
  }

  if (steps.empty()) {  // "None", unknown names, nothing to draw from: copy at once
    frame = fresh;
    overlay.repaint();
    if (hooks.shown) hooks.shown(frame, 0);
    return true;
  }
  QRegion dirty;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const TransitionStep& step = steps[i];
    // Changed parts collect in dirty until the next repaint.
    dirty += ComposeTransitionStep(effect, frame, old, fresh, step, direction);
    // Frames with no pause between them are shown together.
    if (step.sleep > 0 || i + 1 == steps.size()) {
      overlay.repaint(dirty);
      dirty = QRegion();
    }
    // The shown hook sees every frame, also those repainted together.
    if (hooks.shown) hooks.shown(frame, step.sleep);
    sleep(step.sleep);
  }
  return true;
}

}  // namespace ludora
