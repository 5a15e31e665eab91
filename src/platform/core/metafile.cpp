/*
 * Turns Windows metafile bytes into a Metafile: a flat list of MetaRecord drawing steps plus the
 * frame and pixel size of the picture. The input is either the 16-bit WMF form, optionally behind
 * a placeable header, or the 32-bit EMF form; ParseMetafile tries EMF first, then WMF. Both
 * readers add records through one Builder, which caps the record count and charges every decoded
 * bitmap against a shared pixel budget. For WMF, the Builder also tracks the extent of the
 * coordinates drawn. Unknown records are skipped, a damaged record fails the whole parse, and
 * failures reset the output through Fail.
 */
#include "platform/core/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/core/ansi.h"
#include "platform/core/dib.h"

namespace ludora {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }
// Reinterprets the four little-endian bytes as a float through memcpy rather than through a
// pointer cast.
float F32(const std::uint8_t* p) {
  std::uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// The first four bytes of the 22-byte placeable header that may come before a WMF.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::uint32_t kEmfSignature = 0x464D4520u;  // " EMF"

// Resets out so a failed parse never leaves a partial record list behind.
bool Fail(std::string* error, const char* why, Metafile& out) {
  out = Metafile{};
  if (error) *error = why;
  return false;
}

// Crops a decoded bitmap to the source rectangle of a blit (clamped to the bitmap).
std::shared_ptr<const RgbaImage> Crop(RgbaImage&& img, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  // Negative sizes are turned round first: x 50 with width -10 becomes x 40 with width 10. The
  // rectangle is then clamped into the bitmap. If nothing is left the result is null, and if it
  // covers the whole bitmap the pixels are moved instead of copied.
  if (w < 0) { x += w; w = -w; }
  if (h < 0) { y += h; h = -h; }
  x = std::clamp<std::int64_t>(x, 0, img.width);
  y = std::clamp<std::int64_t>(y, 0, img.height);
  w = std::min<std::int64_t>(w, img.width - x);
  h = std::min<std::int64_t>(h, img.height - y);
  if (w <= 0 || h <= 0) return nullptr;
  if (x == 0 && y == 0 && w == img.width && h == img.height) return std::make_shared<RgbaImage>(std::move(img));
  auto part = std::make_shared<RgbaImage>();
  part->Allocate(static_cast<int>(w), static_cast<int>(h));
  part->hasAlpha = img.hasAlpha;
  // Rows are copied at 4 bytes a pixel, starting x pixels into each source row.
  for (std::int64_t r = 0; r < h; ++r)
    std::memcpy(part->row(static_cast<int>(r)), img.row(static_cast<int>(y + r)) + x, static_cast<std::size_t>(w) * 4);
  return part;
}

// Shared by the two readers: the list being built and the limits on it.
class Builder {
 public:
  explicit Builder(Metafile& mf) : mf_(mf) {}
  // Both readers check this before handling each record, and each record adds at most one entry,
  // so the list stops growing at kMaxMetaRecords.
  bool full() const { return mf_.records.size() >= kMaxMetaRecords; }
  // Appends a default record of op and returns a reference to it; the reference is valid only
  // until the next Add, since the vector may reallocate.
  MetaRecord& Add(MetaOp op) {
    mf_.records.emplace_back();
    mf_.records.back().op = op;
    return mf_.records.back();
  }
  void Add(MetaOp op, std::int32_t a, std::int32_t b = 0) {
    MetaRecord& r = Add(op);
    r.v[0] = a;
    r.v[1] = b;
  }
  // Bitmap pixels of all records together stay within the bounds of one picture.
  bool Spend(const RgbaImage& img) {
    // Sums width times height over every bitmap decoded so far. Once the sum passes
    // kMaxPicturePixels, the reader that called this fails the parse.
    pixels_ += static_cast<std::int64_t>(img.width) * img.height;
    return pixels_ <= kMaxPicturePixels;
  }
  void Extend(std::int64_t x, std::int64_t y) {
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
  }
  // Fails while nothing has been extended (max still below min), or when everything drawn lies on
  // one vertical or horizontal line, which would give a zero size.
  bool Extent(double& l, double& t, double& w, double& h) const {
    if (maxX_ < minX_ || maxX_ == minX_ || maxY_ == minY_) return false;
    l = static_cast<double>(minX_);
    t = static_cast<double>(minY_);
    w = static_cast<double>(maxX_ - minX_);
    h = static_cast<double>(maxY_ - minY_);
    return true;
  }

 private:
  Metafile& mf_;
  std::int64_t pixels_ = 0;
  // Both start at opposite extremes, so the first Extend sets minimum and maximum alike.
  std::int64_t minX_ = std::numeric_limits<std::int64_t>::max(), minY_ = minX_;
  std::int64_t maxX_ = std::numeric_limits<std::int64_t>::min(), maxY_ = maxX_;
};

std::shared_ptr<MetaObject> NewObject() { return std::make_shared<MetaObject>(); }

// ---------------------------------------------------------------- WMF

class WmfReader {
 public:
  // Reads the 16-bit records of a WMF and keeps its own table of used object slots, so it numbers
  // objects as the file expects.
  WmfReader(Metafile& mf, Builder& b) : mf_(mf), b_(b) {}

  // Object slots: a new object takes the lowest free one.
  int TakeSlot() {
    // Linear search for the first free slot. It returns -1 when all objectSlots slots are taken,
    // and the create record is then dropped.
    for (std::size_t i = 0; i < used_.size(); ++i)
      if (!used_[i]) {
        used_[i] = true;
        return static_cast<int>(i);
      }
    return -1;
  }
  void AddObject(MetaOp op, std::shared_ptr<MetaObject> obj) {
    int slot = TakeSlot();
    if (slot < 0) return;
    MetaRecord& r = b_.Add(op);
    r.v[0] = slot;
    r.object = std::move(obj);
  }

  // WMF stores rectangles as bottom, right, top, left; both corners also widen the drawn extent.
  MetaRect Rect(const std::uint8_t* p) {  // bottom, right, top, left
    MetaRect r{S16(p + 6), S16(p + 4), S16(p + 2), S16(p)};
    b_.Extend(r.left, r.top);
    b_.Extend(r.right, r.bottom);
    return r;
  }
  // Single points are stored y first; polygon points use PointXY instead.
  MetaPoint Point(const std::uint8_t* p) {  // y, x
    MetaPoint pt{S16(p + 2), S16(p)};
    b_.Extend(pt.x, pt.y);
    return pt;
  }
  MetaPoint PointXY(const std::uint8_t* p) {
    MetaPoint pt{S16(p), S16(p + 2)};
    b_.Extend(pt.x, pt.y);
    return pt;
  }

  // One DIB blit. p: parameters; n: their byte count; f: the function.
  bool Blit(std::uint16_t f, const std::uint8_t* p, std::size_t n) {
    // Handles DIBBITBLT, DIBSTRETCHBLT and STRETCHDIB. The destination always widens the extent.
    // With no bitmap, the record stays as a pattern blit. With a bitmap that cannot be decoded, or
    // whose crop is empty, the record is taken out again.
    const std::uint32_t rop = U32(p);
    const std::size_t words = n / 2;
    std::int32_t srcX = 0, srcY = 0, srcW = 0, srcH = 0, dstX, dstY, dstW, dstH;
    const std::uint8_t* dib = nullptr;
    std::size_t dibSize = 0;
    bool palColors = false;
    bool stretch = f != 0x0940;
    bool fromBottom = false;
    if (f == 0x0F43) {  // STRETCHDIB: rop, usage, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
      if (words < 12) return false;
      // Usage 1 means the colour table holds palette indexes.
      palColors = U16(p + 4) == 1;
      srcH = S16(p + 6); srcW = S16(p + 8); srcY = S16(p + 10); srcX = S16(p + 12);
      dstH = S16(p + 14); dstW = S16(p + 16); dstY = S16(p + 18); dstX = S16(p + 20);
      dib = p + 22;
      dibSize = n - 22;
      fromBottom = true;
    } else {
      // DIBBITBLT: rop, srcY, srcX, [reserved], h, w, dstY, dstX; DIBSTRETCHBLT adds srcH, srcW first.
      const std::size_t withoutBitmap = static_cast<std::size_t>(f >> 8);  // parameter words
      // The high byte of the function number is the parameter word count of the form without a
      // bitmap: 9 for 0x0940 and 11 for 0x0B41. Any other count means a DIB follows, and then
      // there is no reserved word.
      const bool hasBitmap = words != withoutBitmap;
      std::size_t i = 4;
      if (stretch) {
        if (words < 10) return false;
        srcH = S16(p + i); srcW = S16(p + i + 2); i += 4;
      }
      if (words < (stretch ? 10u : 8u)) return false;
      srcY = S16(p + i); srcX = S16(p + i + 2); i += 4;
      if (!hasBitmap) i += 2;
      if (n < i + 8) return false;
      dstH = S16(p + i); dstW = S16(p + i + 2); dstY = S16(p + i + 4); dstX = S16(p + i + 6);
      i += 8;
      // A plain bit blit copies a source of the destination's size.
      if (!stretch) { srcW = dstW; srcH = dstH; }
      if (hasBitmap) { dib = p + i; dibSize = n - i; }
    }
    MetaRecord& r = b_.Add(MetaOp::Blit);
    r.v[0] = static_cast<std::int32_t>(rop);
    r.rect = MetaRect{dstX, dstY, dstX + dstW, dstY + dstH};
    b_.Extend(dstX, dstY);
    b_.Extend(static_cast<std::int64_t>(dstX) + dstW, static_cast<std::int64_t>(dstY) + dstH);
    if (dib) {
      RgbaImage img;
      if (DecodePackedDib(dib, dibSize, img, palColors)) {
        if (!b_.Spend(img)) return false;
        // STRETCHDIB counts its source rectangle from the bottom row: with a 100-row bitmap, srcY
        // 10 and srcH 20 become top row 70.
        if (fromBottom) srcY = img.height - srcY - srcH;
        r.image = Crop(std::move(img), srcX, srcY, srcW, srcH);
      }
      if (!r.image) mf_.records.pop_back();  // an unreadable bitmap draws nothing
    }
    return true;
  }

  // Turns one WMF record into at most one MetaRecord. f is the function number, p its parameters
  // and n their byte count. Returning false marks the record as too short for its fields, which
  // fails the parse.
  bool Record(std::uint16_t f, const std::uint8_t* p, std::size_t n) {
    const std::size_t words = n / 2;
    // need counts 16-bit words, not bytes.
    auto need = [&](std::size_t w) { return words >= w; };
    switch (f) {
      case 0x0201: case 0x0209:
        if (!need(2)) return false;
        b_.Add(f == 0x0201 ? MetaOp::SetBkColor : MetaOp::SetTextColor, static_cast<std::int32_t>(U32(p)));
        return true;
      case 0x0102: case 0x0103: case 0x0104: case 0x0106: case 0x0107: case 0x012E: {
        if (!need(1)) return false;
        MetaOp op = f == 0x0102 ? MetaOp::SetBkMode : f == 0x0103 ? MetaOp::SetMapMode
                  : f == 0x0104 ? MetaOp::SetRop2 : f == 0x0106 ? MetaOp::SetPolyFillMode
                  : f == 0x0107 ? MetaOp::SetStretchBltMode : MetaOp::SetTextAlign;
        b_.Add(op, U16(p));
        return true;
      }
      case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x020F: case 0x0211: {
        if (!need(2)) return false;
        MetaOp op = f == 0x020B ? MetaOp::SetWindowOrg : f == 0x020C ? MetaOp::SetWindowExt
                  : f == 0x020D ? MetaOp::SetViewportOrg : f == 0x020E ? MetaOp::SetViewportExt
                  : f == 0x020F ? MetaOp::OffsetWindowOrg : MetaOp::OffsetViewportOrg;
        // Stored y then x, so v[0] gets x and v[1] gets y.
        b_.Add(op, S16(p + 2), S16(p));
        return true;
      }
      case 0x0410: case 0x0412: {  // yDenom, yNum, xDenom, xNum
        if (!need(4)) return false;
        MetaRecord& r = b_.Add(f == 0x0410 ? MetaOp::ScaleWindowExt : MetaOp::ScaleViewportExt);
        // Stored as yDenom, yNum, xDenom, xNum and read backwards into v as xNum, xDenom, yNum,
        // yDenom, which is the order the EMF reader uses.
        r.v[0] = S16(p + 6); r.v[1] = S16(p + 4); r.v[2] = S16(p + 2); r.v[3] = S16(p);
        return true;
      }
      case 0x0213: case 0x0214: {
        if (!need(2)) return false;
        b_.Add(f == 0x0213 ? MetaOp::LineTo : MetaOp::MoveTo).points.push_back(Point(p));
        return true;
      }
      case 0x0415: case 0x0416: case 0x0418: case 0x041B: {
        if (!need(4)) return false;
        MetaOp op = f == 0x0415 ? MetaOp::ExcludeClipRect : f == 0x0416 ? MetaOp::IntersectClipRect
                  : f == 0x0418 ? MetaOp::Ellipse : MetaOp::Rectangle;
        b_.Add(op).rect = Rect(p);
        return true;
      }
      case 0x061C: {  // height, width, rect
        if (!need(6)) return false;
        MetaRecord& r = b_.Add(MetaOp::RoundRect);
        // The corner width goes to v[0] and the height to v[1], as in the EMF RoundRect record.
        r.v[0] = S16(p + 2);
        r.v[1] = S16(p);
        r.rect = Rect(p + 4);
        return true;
      }
      case 0x0817: case 0x081A: case 0x0830: {  // yEnd, xEnd, yStart, xStart, rect
        if (!need(8)) return false;
        MetaRecord& r = b_.Add(f == 0x0817 ? MetaOp::Arc : f == 0x081A ? MetaOp::Pie : MetaOp::Chord);
        // The end point is stored first; the record keeps the start point, then the end point.
        r.points = {Point(p + 4), Point(p)};
        r.rect = Rect(p + 8);
        return true;
      }
      case 0x061D: {  // rop, h, w, y, x
        if (!need(6)) return false;
        MetaRecord& r = b_.Add(MetaOp::PatBlt);
        r.v[0] = static_cast<std::int32_t>(U32(p));
        // PatBlt stores the height before the width and y before x.
        const std::int32_t h = S16(p + 4), w = S16(p + 6), y = S16(p + 8), x = S16(p + 10);
        r.rect = MetaRect{x, y, x + w, y + h};
        return true;
      }
      case 0x001E: b_.Add(MetaOp::SaveDC, 0); return true;
      case 0x0127:
        if (!need(1)) return false;
        // Signed, since a negative value counts back from the latest saved state.
        b_.Add(MetaOp::RestoreDC, S16(p));
        return true;
      case 0x041F: {
        if (!need(4)) return false;
        MetaRecord& r = b_.Add(MetaOp::SetPixel);
        r.v[0] = static_cast<std::int32_t>(U32(p));
        r.points.push_back(Point(p + 4));
        return true;
      }
      case 0x0521: {  // length, string (even), y, x
        if (!need(1)) return false;
        // The string is padded to an even byte count before the point: length 5 takes 6 bytes, so
        // the point is read at p + 8.
        const std::size_t len = U16(p);
        const std::size_t padded = (len + 1) & ~std::size_t{1};
        if (n < 2 + padded + 4) return false;
        MetaRecord& r = b_.Add(MetaOp::Text);
        r.text = AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(p + 2), len));
        r.points.push_back(Point(p + 2 + padded));
        return true;
      }
      case 0x0A32: {  // y, x, length, options, [rect], string, [dx]
        if (!need(4)) return false;
        MetaRecord& r = b_.Add(MetaOp::Text);
        r.points.push_back(Point(p));
        const std::size_t len = U16(p + 4);
        const std::uint16_t opts = U16(p + 6);
        r.v[0] = opts;
        std::size_t i = 8;
        // Option bits 2 and 4 (opaque, clipped) mean a rectangle comes before the string. It is
        // stored left, top, right, bottom and does not widen the extent. Any spacing array after
        // the string is ignored.
        if (opts & 6) {
          if (n < i + 8) return false;
          r.rect = MetaRect{S16(p + i), S16(p + i + 2), S16(p + i + 4), S16(p + i + 6)};
          i += 8;
        }
        if (n < i + len) return false;
        r.text = AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(p + i), len));
        return true;
      }
      case 0x0324: case 0x0325: {
        if (!need(1)) return false;
        const std::size_t count = U16(p);
        // count x,y pairs of 4 bytes each must fit after the count word.
        if (n < 2 + count * 4) return false;
        MetaRecord& r = b_.Add(f == 0x0324 ? MetaOp::Polygon : MetaOp::Polyline);
        r.points.reserve(count);
        for (std::size_t k = 0; k < count; ++k) r.points.push_back(PointXY(p + 2 + 4 * k));
        return true;
      }
      case 0x0538: {
        if (!need(1)) return false;
        const std::size_t polys = U16(p);
        // The record holds one 16-bit count per polygon, then the points of all polygons together;
        // total is the sum of the counts and must fit in the rest of the record.
        if (n < 2 + polys * 2) return false;
        std::size_t total = 0;
        std::vector<std::int32_t> counts;
        counts.reserve(polys);
        for (std::size_t k = 0; k < polys; ++k) {
          counts.push_back(U16(p + 2 + 2 * k));
          total += static_cast<std::size_t>(counts.back());
        }
        const std::uint8_t* pts = p + 2 + polys * 2;
        if (static_cast<std::size_t>(p + n - pts) / 4 < total) return false;
        MetaRecord& r = b_.Add(MetaOp::PolyPolygon);
        r.counts = std::move(counts);
        r.points.reserve(total);
        for (std::size_t k = 0; k < total; ++k) r.points.push_back(PointXY(pts + 4 * k));
        return true;
      }
      case 0x012D: case 0x01F0: {
        if (!need(1)) return false;
        const std::uint16_t slot = U16(p);
        // Deleting frees the slot, so TakeSlot can give it to the next object created.
        if (f == 0x01F0 && slot < used_.size()) used_[slot] = false;
        b_.Add(f == 0x012D ? MetaOp::SelectObject : MetaOp::DeleteObject, slot);
        return true;
      }
      case 0x02FA: {  // style, width (x, y), colour
        if (!need(5)) return false;
        auto o = NewObject();
        // The pen width is the x of a point; its y word at p + 4 is skipped, so the colour starts
        // at p + 6.
        o->pen.style = U16(p);
        o->pen.width = S16(p + 2);
        o->pen.color = U32(p + 6);
        AddObject(MetaOp::CreatePen, std::move(o));
        return true;
      }
      case 0x02FC: {  // style, colour, hatch
        if (!need(4)) return false;
        auto o = NewObject();
        o->brush.style = U16(p);
        o->brush.color = U32(p + 2);
        o->brush.hatch = U16(p + 6);
        AddObject(MetaOp::CreateBrush, std::move(o));
        return true;
      }
      case 0x0142: {  // style, usage, packed DIB
        if (!need(2)) return false;
        auto o = NewObject();
        RgbaImage img;
        // A pattern brush keeps its bitmap only up to 256 x 256 pixels; a larger or unreadable one
        // becomes a solid grey brush. Only a bitmap that is kept and overruns the pixel budget
        // fails the parse.
        if (DecodePackedDib(p + 4, n - 4, img, U16(p + 2) == 1) && img.width * img.height <= 256 * 256) {
          if (!b_.Spend(img)) return false;
          o->brush.style = 5;
          o->brush.pattern = std::make_shared<RgbaImage>(std::move(img));
        } else {
          o->brush.style = 0;
          o->brush.color = 0x808080;
        }
        AddObject(MetaOp::CreateBrush, std::move(o));
        return true;
      }
      case 0x01F9: {  // pattern brush of a device-dependent bitmap: kept as a grey brush
        auto o = NewObject();
        o->brush.color = 0x808080;
        AddObject(MetaOp::CreateBrush, std::move(o));
        return true;
      }
      case 0x02FB: {
        if (!need(9)) return false;
        auto o = NewObject();
        MetaFont& font = o->font;
        font.height = S16(p);
        font.width = S16(p + 2);
        font.escapement = S16(p + 4);
        font.weight = S16(p + 8);
        font.italic = p[10] != 0;
        font.underline = p[11] != 0;
        font.strikeOut = p[12] != 0;
        std::size_t faceLen = 0;
        // The face name starts at p + 18 and ends at its first NUL, after 32 bytes, or at the end
        // of the record; need(9) keeps n - 18 from going below zero.
        const std::size_t maxFace = std::min<std::size_t>(32, n - 18);
        while (faceLen < maxFace && p[18 + faceLen]) ++faceLen;
        font.face = AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(p + 18), faceLen));
        AddObject(MetaOp::CreateFont, std::move(o));
        return true;
      }
      // Objects the player does not draw with still take a slot, so later slot numbers keep
      // matching the file.
      case 0x00F7: case 0x06FF: {
        int slot = TakeSlot();
        if (slot >= 0) b_.Add(MetaOp::CreateOther, slot);
        return true;
      }
      case 0x0940: case 0x0B41: case 0x0F43:
        if (!need(2)) return false;
        return Blit(f, p, n);
      default:
        return true;  // not drawn with
    }
  }

  // Reads an optional 22-byte placeable header, then the 18-byte WMF header, then records up to
  // the end record. It finally works out the frame and the pixel size. The placeable header holds
  // the bounding box at bytes 6 to 13 and the units per inch at 14.
  bool Read(const std::uint8_t* data, std::size_t size, std::string* error) {
    std::size_t pos = 0;
    bool placeable = false;
    double pl = 0, pt = 0, pw = 0, ph = 0, inch = 1440;
    if (size >= 22 && U32(data) == kPlaceableKey) {
      placeable = true;
      const std::int16_t l = S16(data + 6), t = S16(data + 8), r = S16(data + 10), bt = S16(data + 12);
      pl = std::min(l, r);
      pt = std::min(t, bt);
      pw = std::abs(static_cast<int>(r) - l);
      ph = std::abs(static_cast<int>(bt) - t);
      // Units per inch stays at 1440 when the header gives 0.
      if (U16(data + 14)) inch = U16(data + 14);
      pos = 22;
    }
    if (size < pos + 18) return Fail(error, "truncated header", mf_);
    const std::uint8_t* h = data + pos;
    // The header type must be 1 or 2, and the header size 9 words.
    if ((U16(h) != 1 && U16(h) != 2) || U16(h + 2) != 9) return Fail(error, "not a metafile", mf_);
    mf_.objectSlots = std::min<std::uint32_t>(U16(h + 10), kMaxMetaObjectSlots);
    used_.assign(mf_.objectSlots, false);
    pos += 18;
    bool ended = false;
    // Each record starts with its size in 16-bit words, including the 6-byte record header,
    // followed by the function number; function 0 is the end record.
    while (pos + 6 <= size) {
      const std::uint32_t words = U32(data + pos);
      const std::uint16_t f = U16(data + pos + 4);
      if (f == 0x0000) {
        ended = true;
        break;
      }
      // A size below 3 words could not hold the record header and would keep pos from advancing.
      // The bound divides rather than multiplies, so it cannot overflow.
      if (words < 3 || words > (size - pos) / 2) return Fail(error, "record runs past the end", mf_);
      if (b_.full()) return Fail(error, "too many records", mf_);
      if (!Record(f, data + pos + 6, static_cast<std::size_t>(words) * 2 - 6))
        return Fail(error, "damaged record", mf_);
      pos += static_cast<std::size_t>(words) * 2;
    }
    if (!ended) return Fail(error, "no end record", mf_);

    if (placeable) {
      mf_.frameLeft = pl;
      mf_.frameTop = pt;
      mf_.unitsPerMm = inch / 25.4;
      mf_.frameWidth = pw;
      mf_.frameHeight = ph;
      // The frame in pixels at 96 per inch: 2880 units at 1440 per inch give 192 pixels.
      const double w = std::round(pw * 96.0 / inch), hgt = std::round(ph * 96.0 / inch);
      if (!PictureSizeAllowed(static_cast<std::int64_t>(w), static_cast<std::int64_t>(hgt)))
        return Fail(error, "picture size out of bounds", mf_);
      mf_.width = static_cast<int>(w);
      mf_.height = static_cast<int>(hgt);
    } else {
      // No placeable header: the first window the records set up is the frame (one logical unit
      // a pixel), else the extent of what they draw.
      bool haveExt = false, haveOrg = false;
      // Only the first SetWindowExt and the first SetWindowOrg count. The drawn extent is used
      // only when no SetWindowExt exists, and it then supplies the origin as well.
      for (const MetaRecord& r : mf_.records) {
        if (r.op == MetaOp::SetWindowExt && !haveExt) {
          mf_.frameWidth = r.v[0];
          mf_.frameHeight = r.v[1];
          haveExt = true;
        } else if (r.op == MetaOp::SetWindowOrg && !haveOrg) {
          mf_.frameLeft = r.v[0];
          mf_.frameTop = r.v[1];
          haveOrg = true;
        }
      }
      if (!haveExt && !b_.Extent(mf_.frameLeft, mf_.frameTop, mf_.frameWidth, mf_.frameHeight))
        return Fail(error, "no picture frame", mf_);
      // A negative extent flips the frame: left 50 with width -100 becomes left -50 with width
      // 100.
      if (mf_.frameWidth < 0) { mf_.frameLeft += mf_.frameWidth; mf_.frameWidth = -mf_.frameWidth; }
      if (mf_.frameHeight < 0) { mf_.frameTop += mf_.frameHeight; mf_.frameHeight = -mf_.frameHeight; }
      if (!PictureSizeAllowed(static_cast<std::int64_t>(mf_.frameWidth), static_cast<std::int64_t>(mf_.frameHeight)))
        return Fail(error, "picture size out of bounds", mf_);
      mf_.width = static_cast<int>(mf_.frameWidth);
      mf_.height = static_cast<int>(mf_.frameHeight);
    }
    return true;
  }

 private:
  Metafile& mf_;
  Builder& b_;
  std::vector<bool> used_;
};

// ---------------------------------------------------------------- EMF

class EmfReader {
 public:
  // Reads 32-bit EMF records. Each record pointer it handles starts at the record's 8-byte type
  // and size header, so the field offsets below count from the record start.
  EmfReader(Metafile& mf, Builder& b) : mf_(mf), b_(b) {}

  MetaPoint Pt32(const std::uint8_t* p) { return MetaPoint{S32(p), S32(p + 4)}; }
  MetaRect Rect32(const std::uint8_t* p) { return MetaRect{S32(p), S32(p + 4), S32(p + 8), S32(p + 12)}; }

  // Decodes the bitmap of a blit or pattern record: header at offBmi, rows at offBits.
  bool Bitmap(const std::uint8_t* rec, std::size_t size, std::size_t offBmi, std::size_t cbBmi, std::size_t offBits,
              std::size_t cbBits, bool palColors, RgbaImage& img, bool& budgetOk) {
    // Offsets and sizes come from the record and are checked against its size by subtraction, so
    // large values cannot wrap. An unreadable bitmap returns false with budgetOk still true, and
    // the callers draw nothing for it. budgetOk false means the shared pixel budget is spent.
    budgetOk = true;
    if (cbBmi == 0 || offBmi > size || cbBmi > size - offBmi || offBits > size || cbBits > size - offBits) return false;
    if (!DecodeDib(rec + offBmi, cbBmi, rec + offBits, cbBits, img, palColors)) return false;
    budgetOk = b_.Spend(img);
    return true;
  }

  // small selects the 16-bit point forms (types 85 to 89), whose points take 4 bytes instead of 8.
  bool Poly(std::uint32_t type, const std::uint8_t* r, std::size_t size, bool small) {
    // bounds(16), count, points
    if (size < 28) return false;
    const std::size_t count = U32(r + 24);
    const std::size_t each = small ? 4 : 8;
    // Divides instead of multiplying, so a huge count cannot overflow the bound.
    if ((size - 28) / each < count) return false;
    MetaOp op;
    switch (type) {
      case 2: case 85: op = MetaOp::PolyBezier; break;
      case 3: case 86: op = MetaOp::Polygon; break;
      case 4: case 87: op = MetaOp::Polyline; break;
      case 5: case 88: op = MetaOp::PolyBezierTo; break;
      default: op = MetaOp::PolylineTo; break;
    }
    MetaRecord& rec = b_.Add(op);
    rec.points.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint8_t* q = r + 28 + k * each;
      rec.points.push_back(small ? MetaPoint{S16(q), S16(q + 2)} : Pt32(q));
    }
    return true;
  }

  // Each count is checked against what remains of total before it is added, so sum never exceeds
  // total and cannot overflow. Only sum points are read, even when total is larger.
  bool PolyPoly(std::uint32_t type, const std::uint8_t* r, std::size_t size, bool small) {
    // bounds(16), polys, total, counts[polys], points
    if (size < 32) return false;
    const std::size_t polys = U32(r + 24), total = U32(r + 28);
    if ((size - 32) / 4 < polys) return false;
    const std::size_t each = small ? 4 : 8;
    const std::size_t ptsAt = 32 + polys * 4;
    if ((size - ptsAt) / each < total) return false;
    std::size_t sum = 0;
    std::vector<std::int32_t> counts;
    counts.reserve(polys);
    for (std::size_t k = 0; k < polys; ++k) {
      const std::uint32_t c = U32(r + 32 + 4 * k);
      if (c > total - sum) return false;
      sum += c;
      counts.push_back(static_cast<std::int32_t>(c));
    }
    MetaRecord& rec = b_.Add(type == 7 || type == 90 ? MetaOp::PolyPolyline : MetaOp::PolyPolygon);
    rec.counts = std::move(counts);
    rec.points.reserve(sum);
    for (std::size_t k = 0; k < sum; ++k) {
      const std::uint8_t* q = r + ptsAt + k * each;
      rec.points.push_back(small ? MetaPoint{S16(q), S16(q + 2)} : Pt32(q));
    }
    return true;
  }

  // Turns one EMF record into at most one MetaRecord; false means the record is too short for its
  // fields, which fails the parse.
  bool Record(std::uint32_t type, const std::uint8_t* r, std::size_t size) {
    auto need = [&](std::size_t n) { return size >= n; };
    switch (type) {
      case 2: case 3: case 4: case 5: case 6: return Poly(type, r, size, false);
      case 85: case 86: case 87: case 88: case 89: return Poly(type, r, size, true);
      case 7: case 8: return PolyPoly(type, r, size, false);
      case 90: case 91: return PolyPoly(type, r, size, true);
      // Types 9 to 12 set the window and viewport extent and origin, 27 moves to a point and 54
      // draws a line to one. Each keeps its two 32-bit values at offset 8.
      case 9: case 10: case 11: case 12: case 27: case 54: {
        if (!need(16)) return false;
        if (type == 27 || type == 54) {
          b_.Add(type == 27 ? MetaOp::MoveTo : MetaOp::LineTo).points.push_back(Pt32(r + 8));
        } else {
          MetaOp op = type == 9 ? MetaOp::SetWindowExt : type == 10 ? MetaOp::SetWindowOrg
                    : type == 11 ? MetaOp::SetViewportExt : MetaOp::SetViewportOrg;
          b_.Add(op, S32(r + 8), S32(r + 12));
        }
        return true;
      }
      case 15: {
        if (!need(20)) return false;
        MetaRecord& rec = b_.Add(MetaOp::SetPixel);
        rec.points.push_back(Pt32(r + 8));
        rec.v[0] = static_cast<std::int32_t>(U32(r + 16));
        return true;
      }
      // Modes, colours and the save and restore records carry one 32-bit value at offset 8.
      case 17: case 18: case 19: case 20: case 21: case 22: case 24: case 25: case 33: case 34: {
        if (!need(12)) return false;
        MetaOp op = type == 17 ? MetaOp::SetMapMode : type == 18 ? MetaOp::SetBkMode
                  : type == 19 ? MetaOp::SetPolyFillMode : type == 20 ? MetaOp::SetRop2
                  : type == 21 ? MetaOp::SetStretchBltMode
                  : type == 22 ? MetaOp::SetTextAlign : type == 24 ? MetaOp::SetTextColor
                  : type == 25 ? MetaOp::SetBkColor : type == 33 ? MetaOp::SaveDC : MetaOp::RestoreDC;
        b_.Add(op, S32(r + 8));
        return true;
      }
      case 29: case 30: case 42: case 43: {
        if (!need(24)) return false;
        MetaOp op = type == 29 ? MetaOp::ExcludeClipRect : type == 30 ? MetaOp::IntersectClipRect
                  : type == 42 ? MetaOp::Ellipse : MetaOp::Rectangle;
        b_.Add(op).rect = Rect32(r + 8);
        return true;
      }
      // Stored in the order v uses, unlike WMF, which stores them backwards.
      case 31: case 32: {  // xNum, xDenom, yNum, yDenom
        if (!need(24)) return false;
        MetaRecord& rec = b_.Add(type == 31 ? MetaOp::ScaleViewportExt : MetaOp::ScaleWindowExt);
        rec.v[0] = S32(r + 8); rec.v[1] = S32(r + 12); rec.v[2] = S32(r + 16); rec.v[3] = S32(r + 20);
        return true;
      }
      case 35: case 36: {
        if (!need(type == 35 ? 32 : 36)) return false;
        auto o = NewObject();
        // The six floats of the 2x3 transform; NaN and infinite entries become 0, so later
        // arithmetic stays finite.
        for (int k = 0; k < 6; ++k) {
          const float v = F32(r + 8 + 4 * k);
          o->xf[k] = std::isfinite(v) ? v : 0.0;
        }
        MetaRecord& rec = b_.Add(type == 35 ? MetaOp::SetWorldTransform : MetaOp::ModifyWorldTransform);
        // ModifyWorldTransform also carries its mode.
        if (type == 36) rec.v[0] = S32(r + 32);
        rec.object = std::move(o);
        return true;
      }
      case 37: case 40: {
        if (!need(12)) return false;
        b_.Add(type == 37 ? MetaOp::SelectObject : MetaOp::DeleteObject, static_cast<std::int32_t>(U32(r + 8)));
        return true;
      }
      case 38: {  // ih, style, width (x, y), colour
        if (!need(28)) return false;
        auto o = NewObject();
        o->pen.style = U32(r + 12);
        o->pen.width = S32(r + 16);
        o->pen.color = U32(r + 24);
        return Object(MetaOp::CreatePen, U32(r + 8), std::move(o));
      }
      case 95: {  // ih, offBmi, cbBmi, offBits, cbBits, style, width, brush style, colour, hatch
        if (!need(48)) return false;
        auto o = NewObject();
        // Only the low 4 bits of the extended pen style are the line style.
        o->pen.style = U32(r + 28) & 0x0F;
        o->pen.width = S32(r + 32);
        if (U32(r + 36) == 1) o->pen.style = 5;  // hollow brush: no line
        o->pen.color = U32(r + 40);
        return Object(MetaOp::CreatePen, U32(r + 8), std::move(o));
      }
      case 39: {  // ih, style, colour, hatch
        if (!need(24)) return false;
        auto o = NewObject();
        o->brush.style = U32(r + 12);
        o->brush.color = U32(r + 16);
        o->brush.hatch = U32(r + 20);
        return Object(MetaOp::CreateBrush, U32(r + 8), std::move(o));
      }
      case 93: case 94: {  // ih, usage, offBmi, cbBmi, offBits, cbBits
        if (!need(32)) return false;
        auto o = NewObject();
        RgbaImage img;
        bool budgetOk = true;
        // As in WMF, a pattern bitmap larger than 256 x 256 pixels, or one that cannot be read,
        // becomes a grey brush; only an overrun pixel budget fails the record.
        if (Bitmap(r, size, U32(r + 16), U32(r + 20), U32(r + 24), U32(r + 28), U32(r + 12) == 1, img, budgetOk) &&
            img.width * img.height <= 256 * 256) {
          o->brush.style = 5;
          o->brush.pattern = std::make_shared<RgbaImage>(std::move(img));
        } else {
          o->brush.color = 0x808080;
        }
        if (!budgetOk) return false;
        return Object(MetaOp::CreateBrush, U32(r + 8), std::move(o));
      }
      case 49: {
        if (!need(12)) return false;
        const std::uint32_t ih = U32(r + 8);
        // Other object creations only take up their slot number, and only within the table.
        if (ih < mf_.objectSlots) b_.Add(MetaOp::CreateOther, static_cast<std::int32_t>(ih));
        return true;
      }
      case 82: {  // ih, LOGFONTW
        if (!need(12 + 28)) return false;
        auto o = NewObject();
        MetaFont& font = o->font;
        font.height = S32(r + 12);
        font.width = S32(r + 16);
        font.escapement = S32(r + 20);
        font.weight = S32(r + 28);
        font.italic = r[32] != 0;
        font.underline = r[33] != 0;
        font.strikeOut = r[34] != 0;
        // The face name is at most 32 UTF-16 units from offset 40, stopping at a NUL or at the end
        // of the record.
        for (std::size_t k = 0; k < 32 && 40 + 2 * k + 2 <= size; ++k) {
          const char16_t c = U16(r + 40 + 2 * k);
          if (!c) break;
          font.face.push_back(c);
        }
        return Object(MetaOp::CreateFont, U32(r + 8), std::move(o));
      }
      case 44: {
        if (!need(32)) return false;
        MetaRecord& rec = b_.Add(MetaOp::RoundRect);
        rec.rect = Rect32(r + 8);
        rec.v[0] = S32(r + 24);
        rec.v[1] = S32(r + 28);
        return true;
      }
      case 45: case 46: case 47: case 55: {
        if (!need(40)) return false;
        MetaRecord& rec = b_.Add(type == 45 ? MetaOp::Arc : type == 46 ? MetaOp::Chord
                               : type == 47 ? MetaOp::Pie : MetaOp::ArcTo);
        rec.rect = Rect32(r + 8);
        rec.points = {Pt32(r + 24), Pt32(r + 32)};
        return true;
      }
      case 59: b_.Add(MetaOp::BeginPath, 0); return true;
      case 60: b_.Add(MetaOp::EndPath, 0); return true;
      case 61: b_.Add(MetaOp::CloseFigure, 0); return true;
      case 62: b_.Add(MetaOp::FillPath, 0); return true;
      case 63: b_.Add(MetaOp::StrokeAndFillPath, 0); return true;
      case 64: b_.Add(MetaOp::StrokePath, 0); return true;
      case 68: b_.Add(MetaOp::AbortPath, 0); return true;
      case 75: {  // cbRgnData, mode: RGN_COPY without data resets the clip
        if (!need(16)) return false;
        if (U32(r + 8) == 0 && U32(r + 12) == 5) b_.Add(MetaOp::ResetClip, 0);
        return true;
      }
      case 83: case 84: {
        // bounds, graphics mode, scales, reference, nChars, offString, options, rect, offDx
        if (!need(76)) return false;
        MetaRecord& rec = b_.Add(MetaOp::Text);
        rec.points.push_back(Pt32(r + 36));
        // offString counts from the record start; type 84 holds UTF-16 units and type 83 holds
        // cp1252 bytes.
        const std::size_t chars = U32(r + 44), off = U32(r + 48);
        rec.v[0] = S32(r + 52);
        rec.rect = Rect32(r + 56);
        const std::size_t each = type == 84 ? 2 : 1;
        // The string must lie inside the record; the check divides, so a large chars value cannot
        // overflow it.
        if (off > size || (size - off) / each < chars) return false;
        if (type == 84) {
          rec.text.reserve(chars);
          for (std::size_t k = 0; k < chars; ++k) rec.text.push_back(static_cast<char16_t>(U16(r + off + 2 * k)));
        } else {
          rec.text = AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(r + off), chars));
        }
        return true;
      }
      case 76: case 77: {
        // bounds, xDest, yDest, cxDest, cyDest, rop, xSrc, ySrc, xform, bk, usage, offBmi, cbBmi,
        // offBits, cbBits [, cxSrc, cySrc]
        if (!need(type == 77 ? 108 : 100)) return false;
        const std::int32_t x = S32(r + 24), y = S32(r + 28), w = S32(r + 32), h = S32(r + 36);
        MetaRecord& rec = b_.Add(MetaOp::Blit);
        rec.v[0] = static_cast<std::int32_t>(U32(r + 40));
        rec.rect = MetaRect{x, y, static_cast<std::int32_t>(static_cast<std::int64_t>(x) + w),
                            static_cast<std::int32_t>(static_cast<std::int64_t>(y) + h)};
        if (U32(r + 88) == 0) return true;  // no source: a pattern fill
        RgbaImage img;
        bool budgetOk = true;
        const bool ok = Bitmap(r, size, U32(r + 84), U32(r + 88), U32(r + 92), U32(r + 96), U32(r + 80) == 1, img, budgetOk);
        // An overrun budget fails the parse, while an unreadable bitmap or an empty crop only
        // removes this record.
        if (!budgetOk) return false;
        // Type 77 carries its own source size at offset 100; for type 76 the source has the
        // destination's size.
        const std::int32_t sw = type == 77 ? S32(r + 100) : w, sh = type == 77 ? S32(r + 104) : h;
        if (ok) rec.image = Crop(std::move(img), S32(r + 44), S32(r + 48), sw, sh);
        if (!rec.image) mf_.records.pop_back();
        return true;
      }
      case 80: case 81: {
        // bounds, xDest, yDest, xSrc, ySrc, cxSrc, cySrc, offBmi, cbBmi, offBits, cbBits, usage,
        // then rop, cxDest, cyDest (81) or start scan, scans (80)
        if (!need(type == 81 ? 80 : 76)) return false;
        const std::int32_t x = S32(r + 24), y = S32(r + 28);
        const std::int32_t sx = S32(r + 32), sy = S32(r + 36), sw = S32(r + 40), sh = S32(r + 44);
        const std::int32_t w = type == 81 ? S32(r + 72) : sw, h = type == 81 ? S32(r + 76) : sh;
        RgbaImage img;
        bool budgetOk = true;
        const bool ok = Bitmap(r, size, U32(r + 48), U32(r + 52), U32(r + 56), U32(r + 60), U32(r + 64) == 1, img, budgetOk);
        if (!budgetOk) return false;
        // Unlike types 76 and 77, no record is added at all when the bitmap cannot be read.
        if (!ok) return true;
        MetaRecord& rec = b_.Add(MetaOp::Blit);
        // Type 80 has no raster operation of its own, so it always copies (SRCCOPY), and it draws
        // the source at its own size.
        rec.v[0] = type == 81 ? static_cast<std::int32_t>(U32(r + 68)) : 0x00CC0020;
        rec.rect = MetaRect{x, y, static_cast<std::int32_t>(static_cast<std::int64_t>(x) + w),
                            static_cast<std::int32_t>(static_cast<std::int64_t>(y) + h)};
        // The source rectangle of these records counts from the bottom row.
        rec.image = Crop(std::move(img), sx, static_cast<std::int64_t>(img.height) - sy - sh, sw, sh);
        if (!rec.image) mf_.records.pop_back();
        return true;
      }
      default:
        return true;
    }
  }

  // Shared end of the create-object records: the file's own handle number becomes the slot.
  bool Object(MetaOp op, std::uint32_t slot, std::shared_ptr<MetaObject> o) {
    if (slot >= mf_.objectSlots) return true;  // outside the table: ignored
    MetaRecord& rec = b_.Add(op);
    rec.v[0] = static_cast<std::int32_t>(slot);
    rec.object = std::move(o);
    return true;
  }

  // The header gives the bounds in device units at offset 8, the frame in 0.01 mm at 24 and the
  // handle count at 56. The reference device size in pixels is at 72 and in millimetres at 80.
  bool Read(const std::uint8_t* data, std::size_t size, std::string* error) {
    if (!LooksLikeEmf(data, size)) return Fail(error, "not an enhanced metafile", mf_);
    const std::uint32_t headerSize = U32(data + 4);
    if (headerSize < 88 || headerSize > size) return Fail(error, "truncated header", mf_);
    const MetaRect bounds = Rect32(data + 8), frame = Rect32(data + 24);
    mf_.objectSlots = std::min<std::uint32_t>(U16(data + 56), kMaxMetaObjectSlots);
    const std::int32_t devW = S32(data + 72), devH = S32(data + 76), mmW = S32(data + 80), mmH = S32(data + 84);
    const double fw = static_cast<double>(frame.right) - frame.left, fh = static_cast<double>(frame.bottom) - frame.top;
    if (devW > 0 && devH > 0 && mmW > 0 && mmH > 0 && fw > 0 && fh > 0) {
      // Frame in 0.01 mm -> reference device pixels.
      const double sx = devW / (mmW * 100.0), sy = devH / (mmH * 100.0);
      // sx is reference pixels per 0.01 mm. A 1920-pixel, 480 mm wide device gives 0.04, so a
      // 10000-unit (100 mm) frame is 400 pixels wide. The picture itself is round(10000 * 96 /
      // 2540) = 378 pixels at 96 per inch.
      mf_.unitsPerMm = static_cast<double>(devW) / mmW;
      mf_.frameLeft = frame.left * sx;
      mf_.frameTop = frame.top * sy;
      mf_.frameWidth = fw * sx;
      mf_.frameHeight = fh * sy;
      const double w = std::round(fw * 96.0 / 2540.0), h = std::round(fh * 96.0 / 2540.0);
      if (!PictureSizeAllowed(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h)))
        return Fail(error, "picture size out of bounds", mf_);
      mf_.width = static_cast<int>(w);
      mf_.height = static_cast<int>(h);
    } else {
      // Without usable device sizes, the inclusive bounds become the frame: left 0 to right 99 is
      // 100 pixels.
      const std::int64_t w = static_cast<std::int64_t>(bounds.right) - bounds.left + 1;
      const std::int64_t h = static_cast<std::int64_t>(bounds.bottom) - bounds.top + 1;
      if (!PictureSizeAllowed(w, h)) return Fail(error, "picture size out of bounds", mf_);
      mf_.frameLeft = bounds.left;
      mf_.frameTop = bounds.top;
      mf_.frameWidth = static_cast<double>(w);
      mf_.frameHeight = static_cast<double>(h);
      mf_.width = static_cast<int>(w);
      mf_.height = static_cast<int>(h);
    }
    std::size_t pos = headerSize;
    while (true) {
      // pos never passes size, because each record size is checked against what is left; a file
      // that runs out before type 14 is refused.
      if (size - pos < 8) return Fail(error, "no end record", mf_);
      const std::uint32_t type = U32(data + pos), recSize = U32(data + pos + 4);
      if (recSize < 8 || recSize > size - pos) return Fail(error, "record runs past the end", mf_);
      // Anything after the EOF record is ignored.
      if (type == 14) break;  // EOF
      if (b_.full()) return Fail(error, "too many records", mf_);
      if (!Record(type, data + pos, recSize)) return Fail(error, "damaged record", mf_);
      pos += recSize;
    }
    return true;
  }

 private:
  Metafile& mf_;
  Builder& b_;
};

}  // namespace

// The placeable key alone is enough. Otherwise the plain header must have type 1 or 2, a size of 9
// words and version 0x0100 or 0x0300.
bool LooksLikeWmf(const std::uint8_t* data, std::size_t size) {
  if (!data) return false;
  if (size >= 4 && U32(data) == kPlaceableKey) return true;
  return size >= 18 && (U16(data) == 1 || U16(data) == 2) && U16(data + 2) == 9 &&
         (U16(data + 4) == 0x0100 || U16(data + 4) == 0x0300);
}

// An EMF starts with its header record, type 1, and carries the signature at offset 40.
bool LooksLikeEmf(const std::uint8_t* data, std::size_t size) {
  return data && size >= 88 && U32(data) == 1 && U32(data + 40) == kEmfSignature;
}

// EMF is tried first, and out is reset before either reader runs.
bool ParseMetafile(const std::uint8_t* data, std::size_t size, Metafile& out, std::string* error) {
  out = Metafile{};
  Builder b(out);
  if (LooksLikeEmf(data, size)) {
    out.enhanced = true;
    EmfReader r(out, b);
    return r.Read(data, size, error);
  }
  if (LooksLikeWmf(data, size)) {
    WmfReader r(out, b);
    return r.Read(data, size, error);
  }
  return Fail(error, "not a metafile", out);
}

}  // namespace ludora
