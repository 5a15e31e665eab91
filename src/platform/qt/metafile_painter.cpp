/*
 * Plays a parsed metafile's records, in order, onto a QPainter so that the picture's frame fills a
 * target rectangle. Player keeps the drawing state that records change: mapping, world transform,
 * selected pen, brush and font, colours, alignment, current point and clip. It also keeps a stack
 * of saved states and a table of created objects addressed by slot index. Each drawing record
 * builds a QPainterPath in logical units and sets the painter's transform to the full
 * logical-to-device mapping before drawing. Between BeginPath and a path-ending record, shapes are
 * collected into one path instead of being drawn.
 */
#include "platform/qt/metafile_painter.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ludora {
namespace {

// The low byte is red, the next green and the third blue; higher bits are ignored. For example,
// 0x0000FF gives pure red.
QColor Colour(std::uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QImage ToQImage(const RgbaImage& img) {
  // The QImage at first only views the RgbaImage's buffer, 4 bytes per pixel, without taking it
  // over.
  QImage q(reinterpret_cast<const uchar*>(img.pixels.data()), img.width, img.height, img.width * 4,
           QImage::Format_ARGB32);
  return q.copy();  // own the pixels
}

// The state a SaveDC record keeps.
struct DcState {
  // Map mode 1 and any unhandled mode leave the page scale at 1, so only the origins move points.
  int mapMode = 1;
  QPointF wOrg{0, 0}, wExt{1, 1}, vOrg{0, 0}, vExt{1, 1};
  QTransform world;
  MetaPen pen;
  MetaBrush brush;
  MetaFont font;
  // Colours are packed the way Colour() reads them. White background by default.
  std::uint32_t textColor = 0, bkColor = 0xFFFFFF;
  // Text alignment bits are read in Text(). bkMode 2 means opaque, polyFill 2 means winding, and
  // stretchMode 4 means smooth bitmap scaling.
  int bkMode = 2, polyFill = 1, textAlign = 0, stretchMode = 3;
  QPointF cur{0, 0};
  // When clipped is false, clipping is switched off entirely. The constructor and ResetClip set it
  // true with the target rectangle, so drawing stays inside the target.
  bool clipped = false;
  QPainterPath clip;  // in painter (target) coordinates
};

// Interprets one Metafile's records against one painter. A Player is built and run once; it holds
// references, so mf and the painter must outlive it.
class Player {
 public:
  // objects_ gets exactly objectSlots entries, and every Create, Select or Delete index is checked
  // against that size.
  Player(const Metafile& mf, QPainter& p, const QRectF& target) : mf_(mf), p_(p), target_(target) {
    objects_.resize(mf.objectSlots);
    st_.pen.width = 0;
    st_.brush.color = 0xFFFFFF;
    pxPerMm_ = mf.unitsPerMm;
    // For a metafile that is not enhanced, window and viewport both start as the frame, so Page()
    // begins as the identity until records change them.
    if (!mf.enhanced) {
      // Records are in the frame's units unless they set up their own window.
      st_.mapMode = 8;
      st_.wOrg = st_.vOrg = QPointF(mf.frameLeft, mf.frameTop);
      st_.wExt = st_.vExt = QPointF(mf.frameWidth, mf.frameHeight);
    }
    // Maps frame coordinates onto the target. For example, frame (0,0,1000,500) onto target
    // (10,20,200,100) scales by 0.2, so the point (500,250) lands at (110,70).
    refToTarget_ = QTransform::fromTranslate(-mf.frameLeft, -mf.frameTop) *
                   QTransform::fromScale(target.width() / mf.frameWidth, target.height() / mf.frameHeight) *
                   QTransform::fromTranslate(target.x(), target.y());
    QPainterPath all;
    all.addRect(target);
    targetPath_ = all;
    // The starting clip is the target rectangle, so nothing the records draw spills outside it.
    st_.clipped = true;
    st_.clip = targetPath_;
    // Largest pen and font worth drawing: a few times the target's size.
    maxDevice_ = 4.0 * std::max({target.width(), target.height(), 1.0});
  }

  // The starting clip must be on the painter before the first record draws.
  void Run() {
    ApplyClip();
    for (const MetaRecord& r : mf_.records) Do(r);
  }

 private:
  // logical -> target
  QTransform Page() const {
    // Modes 2 to 6 are fixed physical units converted through pxPerMm_, each with y pointing up
    // (negative sy). Mode 2 uses 0.1 mm per unit and mode 6 uses 25.4/1440 mm per unit.
    double sx = 1, sy = 1;
    switch (st_.mapMode) {
      case 2: sx = pxPerMm_ * 0.1; sy = -sx; break;
      case 3: sx = pxPerMm_ * 0.01; sy = -sx; break;
      case 4: sx = pxPerMm_ * 0.254; sy = -sx; break;
      case 5: sx = pxPerMm_ * 0.0254; sy = -sx; break;
      case 6: sx = pxPerMm_ * 25.4 / 1440; sy = -sx; break;
      // Modes 7 and 8 take the scale from viewport extent divided by window extent, with a zero
      // window extent giving 1.
      case 7: case 8: {
        sx = st_.wExt.x() ? st_.vExt.x() / st_.wExt.x() : 1;
        sy = st_.wExt.y() ? st_.vExt.y() / st_.wExt.y() : 1;
        // Mode 7 keeps the smaller magnitude on both axes with each sign kept. For example, window
        // (100,100) and viewport (200,-50) give sx 2 and sy -0.5, which become 0.5 and -0.5.
        if (st_.mapMode == 7) {
          const double m = std::min(std::abs(sx), std::abs(sy));
          sx = sx < 0 ? -m : m;
          sy = sy < 0 ? -m : m;
        }
        break;
      }
      default: break;
    }
    // A window origin point maps to the viewport origin.
    return QTransform::fromTranslate(-st_.wOrg.x(), -st_.wOrg.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(st_.vOrg.x(), st_.vOrg.y());
  }
  // Qt composes left to right: the world transform acts first, then the page mapping, then
  // frame-to-target.
  QTransform Full() const { return st_.world * Page() * refToTarget_; }

  // The clip path is stored in target coordinates, so the transform is reset before it is set.
  void ApplyClip() {
    p_.setTransform(QTransform());
    if (st_.clipped) p_.setClipPath(st_.clip);
    else p_.setClipping(false);
  }

  // The square root of the absolute determinant is the mean linear scale from logical units to
  // device pixels, ignoring rotation and mirroring.
  double DeviceScale() const {
    const QTransform t = Full();
    return std::sqrt(std::abs(t.determinant()));
  }

  // Builds a QPen from the selected MetaPen, choosing its width by its size on the device.
  QPen Pen() const {
    const MetaPen& mp = st_.pen;
    // Only the low four bits select the line style; style 5 draws nothing.
    const std::uint32_t style = mp.style & 0x0F;
    if (style == 5) return QPen(Qt::NoPen);
    QPen pen(Colour(mp.color));
    const double scale = DeviceScale();
    double w = std::abs(static_cast<double>(mp.width));
    // A pen wider than maxDevice_ on the device is narrowed to exactly that. When the scale is 0,
    // the width becomes 0.
    if (w * scale > maxDevice_) w = scale > 0 ? maxDevice_ / scale : 0;
    // A pen at most one device pixel wide becomes a 1-pixel cosmetic pen and keeps its dash style.
    // For example, width 3 at scale 0.2 gives 0.6. Wider pens keep their logical width and are
    // always solid.
    if (w * scale <= 1.0) {
      pen.setCosmetic(true);
      pen.setWidthF(1.0);
      switch (style) {
        case 1: pen.setStyle(Qt::DashLine); break;
        case 2: pen.setStyle(Qt::DotLine); break;
        case 3: pen.setStyle(Qt::DashDotLine); break;
        case 4: pen.setStyle(Qt::DashDotDotLine); break;
        default: break;
      }
    } else {
      pen.setWidthF(w);
    }
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
  }

  // Brush style 1 is hollow. Style 2 is hatched, where hatch indices 0 to 5 choose a pattern and
  // others fill solid. Styles 3, 5 and 6 use the pattern image when one is present. Everything
  // else is a solid colour.
  QBrush Brush() const {
    const MetaBrush& b = st_.brush;
    switch (b.style) {
      case 1: return QBrush(Qt::NoBrush);
      case 2: {
        static const Qt::BrushStyle hatch[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(Colour(b.color), b.hatch < 6 ? hatch[b.hatch] : Qt::SolidPattern);
      }
      case 3: case 5: case 6:
        if (b.pattern) return QBrush(ToQImage(*b.pattern));
        return QBrush(Colour(b.color));
      default: return QBrush(Colour(b.color));
    }
  }

  // Fills and strokes a shape, or adds it to the path being recorded.
  void Draw(const QPainterPath& shape, bool fill, bool stroke = true) {
    // While a path is being recorded, shapes are only appended. Fill and stroke are then decided
    // by the record that ends the path.
    if (inPath_) {
      path_.addPath(shape);
      return;
    }
    p_.setTransform(Full());
    if (fill) {
      QPainterPath s = shape;
      // polyFill 2 selects winding; any other value gives odd-even.
      s.setFillRule(st_.polyFill == 2 ? Qt::WindingFill : Qt::OddEvenFill);
      // With an opaque background, the gaps of a hatch are first filled with the background
      // colour.
      if (st_.brush.style == 2 && st_.bkMode == 2) p_.fillPath(s, Colour(st_.bkColor));
      p_.fillPath(s, Brush());
    }
    if (stroke) p_.strokePath(shape, Pen());
  }

  // Makes a polyline from n points starting at index from. The caller must ensure from+n does not
  // exceed the vector size. With n equal to 0 the path is empty.
  static QPainterPath PolyPath(const std::vector<MetaPoint>& pts, std::size_t from, std::size_t n, bool close) {
    QPainterPath path;
    if (n == 0) return path;
    path.moveTo(pts[from].x, pts[from].y);
    for (std::size_t i = 1; i < n; ++i) path.lineTo(pts[from + i].x, pts[from + i].y);
    if (close) path.closeSubpath();
    return path;
  }

  // The rectangle is normalized so that records giving right<left or bottom<top still draw.
  static QRectF Rect(const MetaRect& r) {
    return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)).normalized();
  }

  // Angle on the ellipse of rect where the ray from its centre through pt meets it.
  static double EllipseAngle(const QRectF& r, const MetaPoint& pt) {
    // A zero-width or zero-height rectangle gives angle 0 rather than dividing by zero.
    const double rx = r.width() / 2, ry = r.height() / 2;
    const QPointF c = r.center();
    if (rx <= 0 || ry <= 0) return 0;
    // Dividing by the radii gives the parametric angle on the ellipse. Negating y turns
    // down-pointing device y into Qt's counterclockwise degrees.
    return std::atan2(-(pt.y - c.y()) / ry, (pt.x - c.x()) / rx) * 180.0 / M_PI;
  }

  // Converts the start and end points to angles and draws counterclockwise from start to end.
  void ArcKind(const MetaRecord& r) {
    const QRectF rect = Rect(r.rect);
    const double a0 = EllipseAngle(rect, r.points[0]);
    double sweep = EllipseAngle(rect, r.points[1]) - a0;
    // The sweep is always in (0,360]. For example, start 90 and end 0 give -90, which becomes 270.
    // Equal points give a full ellipse.
    if (sweep <= 0) sweep += 360;
    QPainterPath path;
    switch (r.op) {
      // A pie closes through the centre; a chord closes straight between the arc's ends.
      case MetaOp::Pie:
        path.moveTo(rect.center());
        path.arcTo(rect, a0, sweep);
        path.closeSubpath();
        Draw(path, true);
        break;
      case MetaOp::Chord:
        path.arcMoveTo(rect, a0);
        path.arcTo(rect, a0, sweep);
        path.closeSubpath();
        Draw(path, true);
        break;
      // ArcTo draws a line from the current point to the arc's start, then the arc, and moves the
      // current point to the arc's end.
      case MetaOp::ArcTo:
        path.moveTo(st_.cur);
        path.arcTo(rect, a0, sweep);
        st_.cur = path.currentPosition();
        Draw(path, false);
        break;
      default:
        path.arcMoveTo(rect, a0);
        path.arcTo(rect, a0, sweep);
        Draw(path, false);
    }
  }

  void SetRop(std::uint32_t rop, bool image) {
    // Raster operations are only used when the paint engine supports them. Otherwise, and for any
    // other code, normal source-over blending is used.
    const bool rasterOps = p_.paintEngine() && p_.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    if (rasterOps) {
      switch (rop) {
        case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break;  // SRCAND
        case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;   // SRCPAINT
        case 0x00660046: case 0x005A0049:                                        // SRCINVERT, PATINVERT
          mode = QPainter::RasterOp_SourceXorDestination;
          break;
        default: break;
      }
    }
    (void)image;
    p_.setCompositionMode(mode);
  }

  // Only the four codes listed draw anything; any other raster code makes the record do nothing.
  void Fill(const MetaRecord& r) {
    const std::uint32_t rop = static_cast<std::uint32_t>(r.v[0]);
    QBrush brush;
    if (rop == 0x00000042) brush = QBrush(Qt::black);             // BLACKNESS
    else if (rop == 0x00FF0062) brush = QBrush(Qt::white);        // WHITENESS
    else if (rop == 0x00F00021 || rop == 0x005A0049) brush = Brush();  // PATCOPY, PATINVERT
    else return;
    p_.setTransform(Full());
    SetRop(rop, false);
    p_.fillRect(Rect(r.rect), brush);
    // Blending is reset to source-over so later records are not affected.
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  void Blit(const MetaRecord& r) {
    // A blit record without a bitmap is handled as a pattern fill with its raster code.
    if (!r.image) {
      Fill(r);
      return;
    }
    QImage img = ToQImage(*r.image);
    const std::uint32_t rop = static_cast<std::uint32_t>(r.v[0]);
    if (rop == 0x00330008) img.invertPixels();  // NOTSRCCOPY
    QRectF dst(QPointF(r.rect.left, r.rect.top), QPointF(r.rect.right, r.rect.bottom));
    // A negative extent mirrors the bitmap.
    const bool flipX = dst.width() < 0, flipY = dst.height() < 0;
    if (flipX || flipY) img = img.mirrored(flipX, flipY);
    p_.setTransform(Full());
    SetRop(rop, true);
    // Stretched bitmaps take the nearest pixels unless the records ask for halftone.
    p_.setRenderHint(QPainter::SmoothPixmapTransform, st_.stretchMode == 4);
    p_.drawImage(dst.normalized(), img);
    p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  // Draws one string. The position comes from the record, mapped through the full transform. The
  // size, alignment, rotation and width come from the selected font.
  void Text(const MetaRecord& r) {
    const QTransform full = Full();
    // With alignment bit 1 set, text starts at the current point and moves it, and the record's
    // point is ignored.
    QPointF ref = (st_.textAlign & 1) ? st_.cur : QPointF(r.points[0].x, r.points[0].y);
    const QPointF at = full.map(ref);
    // Text stays upright whatever the mapping; its size follows the vertical scale.
    const double sy = std::hypot(full.m21(), full.m22()), sx = std::hypot(full.m11(), full.m12());
    const MetaFont& mfont = st_.font;
    QFont font(mfont.face.empty() ? QStringLiteral("Sans Serif")
                                  : QString::fromUtf16(mfont.face.data(), static_cast<qsizetype>(mfont.face.size())));
    // Height 0 means 12 device pixels. Dividing by sy here cancels the multiplication by sy below.
    double h = mfont.height ? std::abs(static_cast<double>(mfont.height)) : 12.0 / std::max(sy, 1e-9);
    // A positive height is a cell height and is scaled down by the font's line height at 100 px.
    // For example, height 20 with a 120 px line gives about 16.7.
    if (mfont.height > 0) {  // cell height: take the internal leading off
      QFont probe = font;
      probe.setPixelSize(100);
      h *= 100.0 / std::max(QFontMetricsF(probe).height(), 1.0);
    }
    const double px = h * sy;
    // Text under one device pixel, or with a NaN size, is skipped.
    if (!(px >= 1.0)) return;
    // The pixel size is capped by maxDevice_ and by 4096.
    font.setPixelSize(static_cast<int>(std::lround(std::min(px, std::min(maxDevice_, 4096.0)))));
    // Weight 0 means 400; other values are clamped to the range QFont accepts.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(mfont.weight ? mfont.weight : 400, 1, 1000)));
    font.setItalic(mfont.italic);
    font.setUnderline(mfont.underline);
    font.setStrikeOut(mfont.strikeOut);
    const QString text = QString::fromUtf16(r.text.data(), static_cast<qsizetype>(r.text.size()));
    const QFontMetricsF fm(font);
    const double width = fm.horizontalAdvance(text);
    double dx = 0, dy = 0;
    // Bits 2 and 6 place the reference point at the right end or the centre of the text. Otherwise
    // it is at the left end.
    switch (st_.textAlign & 6) {
      case 2: dx = -width; break;
      case 6: dx = -width / 2; break;
      default: break;
    }
    // Value 0 places the reference at the top and 8 at the bottom; anything else leaves it on the
    // baseline.
    switch (st_.textAlign & 24) {
      case 0: dy = fm.ascent(); break;
      case 8: dy = -fm.descent(); break;
      default: break;
    }
    QTransform t = QTransform::fromTranslate(at.x(), at.y());
    // The escapement is read in tenths of a degree counterclockwise, hence the negative rotation
    // on a y-down device.
    if (mfont.escapement) t.rotate(-mfont.escapement / 10.0);
    // A given character width stretches the glyphs horizontally against the font's natural average
    // width, limited to between 0.05 and 20 times.
    if (mfont.width > 0 && sy > 0) {
      const double natural = QFontMetricsF(font).averageCharWidth();
      if (natural > 0) t.scale(std::clamp(mfont.width * sx / natural, 0.05, 20.0), 1);
    }
    p_.setTransform(t);
    if (r.v[0] & 2) {  // ETO_OPAQUE: the rectangle is filled first
      p_.setTransform(full);
      p_.fillRect(Rect(r.rect), Colour(st_.bkColor));
      p_.setTransform(t);
    } else if (st_.bkMode == 2) {
      // With an opaque background and no opaque rectangle, only the text's own box is filled.
      p_.fillRect(QRectF(dx, dy - fm.ascent(), width, fm.height()), Colour(st_.bkColor));
    }
    p_.setFont(font);
    p_.setPen(Colour(st_.textColor));
    p_.drawText(QPointF(dx, dy), text);
    // The end of the text's advance is mapped back into logical units to become the new current
    // point.
    if (st_.textAlign & 1) st_.cur = full.inverted().map(t.map(QPointF(dx + width, 0)));
  }

  // The rectangle is combined in target coordinates, so later mapping changes do not move an
  // existing clip.
  void Clip(const MetaRecord& r, bool intersect) {
    QPainterPath rect;
    rect.addRect(Rect(r.rect));
    const QPainterPath mapped = Full().map(rect);
    // With no clip, the whole target is the base, so an exclude cuts a hole out of the target.
    QPainterPath base = st_.clipped ? st_.clip : targetPath_;
    st_.clip = intersect ? base.intersected(mapped) : base.subtracted(mapped);
    st_.clipped = true;
    ApplyClip();
  }

  void Select(std::uint32_t index) {
    // Stock objects have the high bit set. Each known low value sets a fixed pen or brush, values
    // 10 to 17 reset the font, and others are ignored.
    if (index & 0x80000000u) {  // stock objects
      switch (index & 0x7FFFFFFFu) {
        case 0: st_.brush = MetaBrush{0, 0xFFFFFF, 0, nullptr}; break;
        case 1: st_.brush = MetaBrush{0, 0xC0C0C0, 0, nullptr}; break;
        case 2: st_.brush = MetaBrush{0, 0x808080, 0, nullptr}; break;
        case 3: st_.brush = MetaBrush{0, 0x404040, 0, nullptr}; break;
        case 4: st_.brush = MetaBrush{0, 0, 0, nullptr}; break;
        case 5: st_.brush = MetaBrush{1, 0, 0, nullptr}; break;
        case 6: st_.pen = MetaPen{0, 0, 0xFFFFFF}; break;
        case 7: st_.pen = MetaPen{0, 0, 0}; break;
        case 8: st_.pen = MetaPen{5, 0, 0}; break;
        case 18: st_.brush = MetaBrush{0, 0xFFFFFF, 0, nullptr}; break;
        case 19: st_.pen = MetaPen{0, 0, 0}; break;
        default:
          if ((index & 0x7FFFFFFFu) >= 10 && (index & 0x7FFFFFFFu) <= 17) st_.font = MetaFont{};
          break;
      }
      return;
    }
    // Empty slots, out-of-range indices and slots made by CreateOther are ignored.
    if (index >= objects_.size() || !objects_[index].obj) return;
    const Slot& s = objects_[index];
    switch (s.kind) {
      case MetaOp::CreatePen: st_.pen = s.obj->pen; break;
      case MetaOp::CreateBrush: st_.brush = s.obj->brush; break;
      case MetaOp::CreateFont: st_.font = s.obj->font; break;
      default: break;
    }
  }

  // Applies one record. State records only change st_, while drawing records read it when they
  // run, so record order matters.
  void Do(const MetaRecord& r) {
    switch (r.op) {
      case MetaOp::SetMapMode: st_.mapMode = r.v[0]; break;
      case MetaOp::SetWindowOrg: st_.wOrg = QPointF(r.v[0], r.v[1]); break;
      case MetaOp::SetWindowExt: st_.wExt = QPointF(r.v[0], r.v[1]); break;
      case MetaOp::SetViewportOrg: st_.vOrg = QPointF(r.v[0], r.v[1]); break;
      case MetaOp::SetViewportExt: st_.vExt = QPointF(r.v[0], r.v[1]); break;
      case MetaOp::OffsetWindowOrg: st_.wOrg += QPointF(r.v[0], r.v[1]); break;
      case MetaOp::OffsetViewportOrg: st_.vOrg += QPointF(r.v[0], r.v[1]); break;
      case MetaOp::ScaleWindowExt: case MetaOp::ScaleViewportExt: {
        // The extent is multiplied by v[0]/v[1] horizontally and v[2]/v[3] vertically. A zero
        // divisor makes the record do nothing.
        if (!r.v[1] || !r.v[3]) break;
        QPointF& e = r.op == MetaOp::ScaleWindowExt ? st_.wExt : st_.vExt;
        e = QPointF(e.x() * r.v[0] / r.v[1], e.y() * r.v[2] / r.v[3]);
        break;
      }
      case MetaOp::SetWorldTransform: case MetaOp::ModifyWorldTransform: {
        const double* m = r.object->xf;
        const QTransform xf(m[0], m[1], m[2], m[3], m[4], m[5]);
        // Mode 1 resets to identity. Mode 2 puts xf before the current world transform and mode 3
        // after it. Mode 4, like SetWorldTransform, replaces it. Other values leave it unchanged.
        if (r.op == MetaOp::SetWorldTransform || r.v[0] == 4) st_.world = xf;
        else if (r.v[0] == 1) st_.world = QTransform();
        else if (r.v[0] == 2) st_.world = xf * st_.world;
        else if (r.v[0] == 3) st_.world = st_.world * xf;
        break;
      }
      case MetaOp::SetBkColor: st_.bkColor = static_cast<std::uint32_t>(r.v[0]); break;
      case MetaOp::SetTextColor: st_.textColor = static_cast<std::uint32_t>(r.v[0]); break;
      case MetaOp::SetBkMode: st_.bkMode = r.v[0]; break;
      case MetaOp::SetPolyFillMode: st_.polyFill = r.v[0]; break;
      case MetaOp::SetTextAlign: st_.textAlign = r.v[0]; break;
      case MetaOp::SetRop2: break;
      case MetaOp::SetStretchBltMode: st_.stretchMode = r.v[0]; break;
      case MetaOp::SaveDC:
        // The saved stack is capped at 4096 states; further saves are dropped.
        if (saved_.size() < 4096) saved_.push_back(st_);
        break;
      case MetaOp::RestoreDC: {
        const std::int64_t n = r.v[0];
        // A negative n counts back from the top of the stack, while a positive n is a 1-based
        // position. For example, with 3 saved, -1 restores entry 2 and 1 restores entry 0. Both
        // discard that entry and everything above it. n equal to 0, or a position outside the
        // stack, is ignored.
        std::int64_t keep = n < 0 ? static_cast<std::int64_t>(saved_.size()) + n : n - 1;
        if (keep < 0 || keep >= static_cast<std::int64_t>(saved_.size())) break;
        st_ = saved_[static_cast<std::size_t>(keep)];
        saved_.resize(static_cast<std::size_t>(keep));
        ApplyClip();
        break;
      }
      case MetaOp::IntersectClipRect: Clip(r, true); break;
      case MetaOp::ExcludeClipRect: Clip(r, false); break;
      // Resetting clips to the target instead of switching clipping off.
      case MetaOp::ResetClip:
        st_.clipped = true;
        st_.clip = targetPath_;
        ApplyClip();
        break;
      case MetaOp::CreatePen: case MetaOp::CreateBrush: case MetaOp::CreateFont: case MetaOp::CreateOther:
        if (static_cast<std::uint32_t>(r.v[0]) < objects_.size())
          objects_[static_cast<std::size_t>(r.v[0])] = Slot{r.op, r.op == MetaOp::CreateOther ? nullptr : r.object};
        break;
      case MetaOp::SelectObject: Select(static_cast<std::uint32_t>(r.v[0])); break;
      case MetaOp::DeleteObject:
        if (static_cast<std::uint32_t>(r.v[0]) < objects_.size()) objects_[static_cast<std::size_t>(r.v[0])] = Slot{};
        break;
      case MetaOp::MoveTo:
        st_.cur = QPointF(r.points[0].x, r.points[0].y);
        if (inPath_) path_.moveTo(st_.cur);
        break;
      case MetaOp::LineTo: {
        const QPointF to(r.points[0].x, r.points[0].y);
        if (inPath_) {
          // A line drawn into an empty recorded path starts from the current point.
          if (path_.elementCount() == 0) path_.moveTo(st_.cur);
          path_.lineTo(to);
        } else {
          QPainterPath path;
          path.moveTo(st_.cur);
          path.lineTo(to);
          Draw(path, false);
        }
        st_.cur = to;
        break;
      }
      case MetaOp::Polyline: Draw(PolyPath(r.points, 0, r.points.size(), false), false); break;
      case MetaOp::Polygon: Draw(PolyPath(r.points, 0, r.points.size(), true), true); break;
      case MetaOp::PolylineTo: case MetaOp::PolyBezierTo: case MetaOp::PolyBezier: {
        if (r.points.empty()) break;
        QPainterPath path;
        std::size_t i = 0;
        // PolyBezier starts at its own first point and leaves the current point alone. PolylineTo
        // and PolyBezierTo start at the current point, or extend the path being recorded.
        if (r.op == MetaOp::PolyBezier) {
          path.moveTo(r.points[0].x, r.points[0].y);
          i = 1;
        } else if (inPath_ && path_.elementCount() > 0) {
          path = path_;
        } else {
          path.moveTo(st_.cur);
        }
        if (r.op == MetaOp::PolylineTo) {
          for (; i < r.points.size(); ++i) path.lineTo(r.points[i].x, r.points[i].y);
        } else {
          // Béziers use three points per segment; any one or two trailing points are ignored.
          for (; i + 2 < r.points.size(); i += 3)
            path.cubicTo(r.points[i].x, r.points[i].y, r.points[i + 1].x, r.points[i + 1].y, r.points[i + 2].x,
                         r.points[i + 2].y);
        }
        if (r.op != MetaOp::PolyBezier) st_.cur = path.currentPosition();
        // A PolyBezier during recording goes through Draw, which appends it to the path as its own
        // figure.
        if (inPath_ && r.op != MetaOp::PolyBezier) path_ = path;
        else Draw(path, false);
        break;
      }
      case MetaOp::PolyPolygon: case MetaOp::PolyPolyline: {
        QPainterPath path;
        std::size_t at = 0;
        const bool close = r.op == MetaOp::PolyPolygon;
        // Each count takes that many points in turn. Counting stops at the first count larger than
        // the points left, which includes negative counts since they become huge once cast.
        for (std::int32_t c : r.counts) {
          const std::size_t n = static_cast<std::size_t>(c);
          if (n > r.points.size() - at) break;
          path.addPath(PolyPath(r.points, at, n, close));
          at += n;
        }
        Draw(path, close);
        break;
      }
      case MetaOp::Rectangle: {
        QPainterPath path;
        path.addRect(Rect(r.rect));
        Draw(path, true);
        break;
      }
      case MetaOp::Ellipse: {
        QPainterPath path;
        path.addEllipse(Rect(r.rect));
        Draw(path, true);
        break;
      }
      case MetaOp::RoundRect: {
        QPainterPath path;
        // The record's corner sizes are full ellipse width and height, halved here into radii.
        path.addRoundedRect(Rect(r.rect), std::abs(r.v[0]) / 2.0, std::abs(r.v[1]) / 2.0);
        Draw(path, true);
        break;
      }
      case MetaOp::Arc: case MetaOp::Chord: case MetaOp::Pie: case MetaOp::ArcTo:
        if (r.points.size() >= 2) ArcKind(r);
        break;
      case MetaOp::SetPixel:
        p_.setTransform(Full());
        // A pixel is a 1x1 square in logical units, so it grows with the mapping.
        p_.fillRect(QRectF(r.points[0].x, r.points[0].y, 1, 1), Colour(static_cast<std::uint32_t>(r.v[0])));
        break;
      case MetaOp::Text:
        if (!r.points.empty() && !r.text.empty()) Text(r);
        break;
      case MetaOp::PatBlt: Fill(r); break;
      case MetaOp::Blit: Blit(r); break;
      case MetaOp::BeginPath: inPath_ = true; path_ = QPainterPath(); break;
      case MetaOp::EndPath: inPath_ = false; break;
      case MetaOp::CloseFigure: if (inPath_) path_.closeSubpath(); break;
      case MetaOp::AbortPath: inPath_ = false; path_ = QPainterPath(); break;
      // Recording ends and the collected path is drawn once. FillPath only fills, StrokePath only
      // strokes, and StrokeAndFillPath does both.
      case MetaOp::FillPath: case MetaOp::StrokePath: case MetaOp::StrokeAndFillPath: {
        inPath_ = false;
        const QPainterPath path = path_;
        path_ = QPainterPath();
        Draw(path, r.op != MetaOp::StrokePath, r.op != MetaOp::FillPath);
        break;
      }
    }
  }

  // kind records which Create operation filled the slot, and Select uses it to decide what obj
  // supplies.
  struct Slot {
    MetaOp kind{};
    std::shared_ptr<const MetaObject> obj;
  };

  const Metafile& mf_;
  QPainter& p_;
  QRectF target_;
  QTransform refToTarget_;
  QPainterPath targetPath_;
  // This value is replaced by the metafile's unitsPerMm in the constructor.
  double pxPerMm_ = 96.0 / 25.4;
  double maxDevice_ = 1;
  DcState st_;
  // saved_ holds the states pushed by SaveDC, newest last.
  std::vector<DcState> saved_;
  std::vector<Slot> objects_;
  bool inPath_ = false;
  QPainterPath path_;
};

}  // namespace

// When the frame or target is empty, nothing is drawn and the painter is untouched.
void PlayMetafile(const Metafile& mf, QPainter& painter, const QRectF& target) {
  if (mf.frameWidth <= 0 || mf.frameHeight <= 0 || target.isEmpty()) return;
  painter.save();
  painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  const QTransform base = painter.transform();
  // The player sets transforms of its own: work in device coordinates of the target.
  painter.setTransform(QTransform());
  // The target is mapped to device coordinates by its bounding box, so a rotated painter gets an
  // axis-aligned target.
  Player player(mf, painter, base.mapRect(target));
  player.Run();
  painter.restore();
}

QImage RenderMetafile(const Metafile& mf, int width, int height) {
  // Sizes that PictureSizeAllowed rejects give a null QImage.
  if (!PictureSizeAllowed(width, height)) return {};
  QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  PlayMetafile(mf, p, QRectF(0, 0, width, height));
  // The painter is ended before the image is returned, so all drawing has reached it.
  p.end();
  return img;
}

}  // namespace ludora
