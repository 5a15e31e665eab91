// Windows metafiles (WMF, with or without the placeable header, and EMF) read into a plain list
// of drawing operations. No drawing happens here: the Qt layer plays the list onto a painter at
// any size. Only the records that pictures commonly use are kept; the others are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/raster.h"

namespace ludora {

struct MetaPoint {
  std::int32_t x = 0, y = 0;
};
struct MetaRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Logical pen, brush and font as the records describe them. Colours are 0x00BBGGRR.
struct MetaPen {
  std::uint32_t style = 0;  // PS_SOLID 0, DASH 1, DOT 2, DASHDOT 3, DASHDOTDOT 4, NULL 5, INSIDEFRAME 6
  std::int32_t width = 0;   // logical units; 0 = one device pixel
  std::uint32_t color = 0;
};
struct MetaBrush {
  std::uint32_t style = 0;  // BS_SOLID 0, NULL 1, HATCHED 2, PATTERN 3 / DIBPATTERN 5 (image set)
  std::uint32_t color = 0;
  std::uint32_t hatch = 0;  // HS_HORIZONTAL 0 .. HS_DIAGCROSS 5
  std::shared_ptr<const RgbaImage> pattern;
};
struct MetaFont {
  std::int32_t height = 0;  // logical units; negative: character height, positive: cell height
  std::int32_t width = 0;
  std::int32_t escapement = 0;  // tenths of a degree, counter-clockwise
  std::int32_t weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  std::u16string face;
};

enum class MetaOp : std::uint8_t {
  // State
  SetMapMode,       // v[0] mode
  SetWindowOrg,     // v[0], v[1]
  SetWindowExt,     // v[0], v[1]
  SetViewportOrg,   // v[0], v[1]
  SetViewportExt,   // v[0], v[1]
  OffsetWindowOrg,  // v[0], v[1]
  OffsetViewportOrg,
  ScaleWindowExt,   // v[0]/v[1] for x, v[2]/v[3] for y
  ScaleViewportExt,
  SetWorldTransform,     // object->xf
  ModifyWorldTransform,  // object->xf, v[0] mode (1 identity, 2 left multiply, 3 right multiply, 4 set)
  SetBkColor, SetTextColor,  // v[0] colour
  SetBkMode,        // v[0]: 1 transparent, 2 opaque
  SetPolyFillMode,  // v[0]: 1 alternate, 2 winding
  SetTextAlign,     // v[0] TA_ flags
  SetRop2,          // v[0]
  SetStretchBltMode,  // v[0]: 3 COLORONCOLOR (nearest pixels), 4 HALFTONE (smoothed)
  SaveDC, RestoreDC,  // RestoreDC: v[0] relative (negative) or absolute level
  IntersectClipRect, ExcludeClipRect,  // rect
  // Objects: v[0] is the slot; stock objects are 0x80000000 | index
  CreatePen, CreateBrush, CreateFont,  // object
  CreateOther,  // a slot taken by a kind that is not drawn with (palette, region)
  SelectObject, DeleteObject,
  // Drawing (logical coordinates)
  MoveTo, LineTo,  // points[0]
  Polyline, Polygon, PolylineTo, PolyBezier, PolyBezierTo,  // points
  PolyPolygon, PolyPolyline,  // points, counts
  Rectangle, Ellipse,         // rect
  RoundRect,                  // rect, v[0], v[1] corner width and height
  Arc, Chord, Pie, ArcTo,     // rect, points[0] start radial, points[1] end radial
  SetPixel,                   // points[0], v[0] colour
  Text,        // points[0] reference, text; v[0] ETO options, rect = clip/opaque rect when v[0] & 6
  PatBlt,      // rect (x, y, x+w, y+h), v[0] raster operation
  Blit,        // rect destination, v[0] raster operation, image (whole source part), or no image: fill
  BeginPath, EndPath, CloseFigure, FillPath, StrokePath, StrokeAndFillPath, AbortPath,
  ResetClip,
};

// What a Create record makes, and the matrix of the world-transform records.
struct MetaObject {
  MetaPen pen;
  MetaBrush brush;
  MetaFont font;
  double xf[6] = {1, 0, 0, 1, 0, 0};  // m11 m12 m21 m22 dx dy
};

struct MetaRecord {
  MetaOp op{};
  std::int32_t v[4] = {0, 0, 0, 0};
  MetaRect rect;
  std::vector<MetaPoint> points;
  std::vector<std::int32_t> counts;
  std::u16string text;
  std::shared_ptr<const MetaObject> object;  // Create* and the world-transform records
  std::shared_ptr<const RgbaImage> image;
};

// Bounds on what one metafile may hold; beyond them the file is refused.
inline constexpr std::size_t kMaxMetaRecords = 1000000;
inline constexpr std::uint32_t kMaxMetaObjectSlots = 65536;

struct Metafile {
  bool enhanced = false;  // EMF
  // The picture's frame in the reference device space: for a WMF the placeable header's box (or
  // the window the records set up), in logical units; for an EMF the header's frame converted to
  // reference device pixels. Playing maps this rectangle onto the target.
  double frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;
  // Natural size in pixels at 96 pixels per inch.
  int width = 0;
  int height = 0;
  // Reference units per millimetre, for the records' fixed mapping modes (metric, English, twips).
  double unitsPerMm = 96.0 / 25.4;
  std::uint32_t objectSlots = 0;  // size of the object table (WMF header or EMF nHandles)
  std::vector<MetaRecord> records;
};

// Recognises a metafile by its first bytes.
bool LooksLikeWmf(const std::uint8_t* data, std::size_t size);
bool LooksLikeEmf(const std::uint8_t* data, std::size_t size);

// Reads a WMF or EMF. Fails (false, short English reason in *error) when the header is not a
// metafile's, the natural size is outside the picture bounds, or the records are not whole.
// A record that is too short for what it claims is an error; unknown records are skipped.
bool ParseMetafile(const std::uint8_t* data, std::size_t size, Metafile& out, std::string* error = nullptr);

}  // namespace ludora
