/*
 * Decodes picture bytes into shared Picture objects and answers what pages ask of them. FromFile
 * reads the file, capped at kMaxPictureFileSize, and hands the bytes to FromData. FromData tries
 * the format named by the extension first, then the one sniffed from the content, and
 * PictureDecoder sends each format to the PCX decoder, the metafile parser and renderer, or
 * QImageReader. Scaling, colour keying and regions all work from the stored image, or draw the
 * metafile again at the new size. PictureAnimation steps through the decoded GIF frames with a
 * single-shot timer that Next restarts with each frame's own delay.
 */
#include "platform/qt/picture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/pcx.h"
#include "platform/core/raster.h"
#include "platform/qt/metafile_painter.h"

namespace ludora {

namespace {

// Qt format names for QImageReader. Decode never sends Pcx, Wmf, Emf or Unknown to WithQt, so the
// nullptr case is not used from there.
const char* QtFormatName(PictureFormat f) {
  switch (f) {
    case PictureFormat::Jpeg: return "jpeg";
    case PictureFormat::Png: return "png";
    case PictureFormat::Gif: return "gif";
    case PictureFormat::Bmp: return "bmp";
    case PictureFormat::Tiff: return "tiff";
    case PictureFormat::Ico: return "ico";
    default: return nullptr;
  }
}

// Frames of an animation kept in memory at most (all frames together).
constexpr std::int64_t kMaxAnimationPixels = kMaxPicturePixels;

}  // namespace

// The extension is lowercased first, so "PHOTO.JPG" gives Jpeg. A name with no extension gives
// Unknown.
PictureFormat PictureFormatFromName(std::string_view fileName) {
  const std::string ext = AnsiLowerCase(ExtractFileExt(fileName));
  if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe") return PictureFormat::Jpeg;
  if (ext == ".png") return PictureFormat::Png;
  if (ext == ".gif") return PictureFormat::Gif;
  if (ext == ".bmp") return PictureFormat::Bmp;
  if (ext == ".tif" || ext == ".tiff") return PictureFormat::Tiff;
  if (ext == ".pcx") return PictureFormat::Pcx;
  if (ext == ".wmf") return PictureFormat::Wmf;
  if (ext == ".emf") return PictureFormat::Emf;
  if (ext == ".ico") return PictureFormat::Ico;
  return PictureFormat::Unknown;
}

// The GIF and TIFF tests need no length guard, because startsWith fails on shorter data. The ICO
// test needs zero first bytes, a type of 1 or 2 at byte 2, and a non-zero little-endian count at
// bytes 4–5.
PictureFormat PictureFormatFromContent(const QByteArray& data) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.constData());
  const std::size_t n = static_cast<std::size_t>(data.size());
  if (n >= 8 && data.startsWith("\x89PNG\r\n\x1a\n")) return PictureFormat::Png;
  if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return PictureFormat::Jpeg;
  if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return PictureFormat::Gif;
  if (n >= 14 && data.startsWith("BM")) return PictureFormat::Bmp;
  if (data.startsWith(QByteArray("II*\0", 4)) || data.startsWith(QByteArray("MM\0*", 4))) return PictureFormat::Tiff;
  if (LooksLikeEmf(p, n)) return PictureFormat::Emf;
  if (LooksLikeWmf(p, n)) return PictureFormat::Wmf;
  if (n >= 6 && p[0] == 0 && p[1] == 0 && (p[2] == 1 || p[2] == 2) && p[3] == 0 && (p[4] | p[5])) return PictureFormat::Ico;
  if (LooksLikePcx(p, n)) return PictureFormat::Pcx;
  return PictureFormat::Unknown;
}

// Builds pictures; a friend of Picture.
class PictureDecoder {
 public:
  // Unknown fails here, so FromData must resolve a format before a decode can succeed.
  static bool Decode(const QByteArray& data, PictureFormat f, Picture& pic, std::string& error) {
    switch (f) {
      case PictureFormat::Pcx: return Pcx(data, pic, error);
      case PictureFormat::Wmf: case PictureFormat::Emf: return Meta(data, pic, error);
      case PictureFormat::Unknown: error = "unknown picture format"; return false;
      default: return WithQt(data, f, pic, error);
    }
  }

 private:
  // An alpha channel counts only when some pixel is not opaque: writers often add an opaque one
  // (TIFF, 32-bit PCX), and such a picture must still honour its transparent colour.
  static bool SomeAlpha(const QImage& img) {
    // A picture without an alpha channel returns at once. Otherwise the scan stops at the first
    // pixel whose alpha is not 255.
    if (!img.hasAlphaChannel()) return false;
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
      for (int x = 0; x < argb.width(); ++x)
        if (qAlpha(row[x]) != 255) return true;
    }
    return false;
  }

  // An uncompressed BMP whose rows are not all there (Qt would show what it has).
  static bool BmpTruncated(const QByteArray& data) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.constData());
    const std::size_t n = static_cast<std::size_t>(data.size());
    // Under 30 bytes the header fields this reads cannot all be present, so the file counts as
    // truncated.
    if (n < 30) return true;
    auto u32 = [&](std::size_t at) {
      return std::uint32_t{p[at]} | (std::uint32_t{p[at + 1]} << 8) | (std::uint32_t{p[at + 2]} << 16) |
             (std::uint32_t{p[at + 3]} << 24);
    };
    const std::uint32_t offset = u32(10), headerSize = u32(14);
    // Reading the compression field at byte 30 needs 34 bytes.
    if (headerSize < 40 || n < 34) return false;  // core headers: left to Qt
    const std::int64_t w = static_cast<std::int32_t>(u32(18)), h = static_cast<std::int32_t>(u32(22));
    const int bits = p[28] | (p[29] << 8);
    const std::uint32_t compression = u32(30);
    // Only uncompressed (0) and bitfield (3) layouts have a row size that can be computed, so
    // compressed files go to Qt unchecked.
    if (compression != 0 && compression != 3) return false;
    // Returning false here lets SizeOk report a bad size later, instead of calling the file
    // truncated.
    if (w <= 0 || !PictureSizeAllowed(w, h < 0 ? -h : h)) return false;  // the size check reports it
    // Rows are padded to 4 bytes. For example, w=3 at 24 bits gives (72+31)/32 = 3 words, or 12
    // bytes. A negative height marks a top-down file, so its absolute value counts rows.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(bits) + 31) / 32) * 4;
    return offset + stride * static_cast<std::uint64_t>(h < 0 ? -h : h) > n;
  }

  static void Finish(Picture& pic, QImage img, PictureFormat f) {
    pic.hasAlpha_ = SomeAlpha(img);
    img = img.convertToFormat(pic.hasAlpha_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    pic.image_ = std::move(img);
    pic.format_ = f;
  }

  static bool Pcx(const QByteArray& data, Picture& pic, std::string& error) {
    RgbaImage raw;
    if (!DecodePcx(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()), raw,
                   &error))
      return false;
    // Wraps raw's buffer without copying it, four bytes per pixel.
    QImage img(reinterpret_cast<const uchar*>(raw.pixels.data()), raw.width, raw.height, raw.width * 4,
               raw.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Finish(pic, img.copy(), PictureFormat::Pcx);  // the copy owns its pixels
    return !pic.image_.isNull();
  }

  // The metafile is kept in a shared_ptr because the Picture holds it to draw again at other
  // sizes.
  static bool Meta(const QByteArray& data, Picture& pic, std::string& error) {
    auto mf = std::make_shared<Metafile>();
    if (!ParseMetafile(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()),
                       *mf, &error))
      return false;
    // First drawn at the metafile's own natural size.
    QImage img = RenderMetafile(*mf, mf->width, mf->height);
    if (img.isNull()) {
      error = "cannot draw the metafile";
      return false;
    }
    pic.image_ = std::move(img);
    pic.hasAlpha_ = true;  // what the records leave undrawn shows the background
    pic.format_ = mf->enhanced ? PictureFormat::Emf : PictureFormat::Wmf;
    pic.metafile_ = std::move(mf);
    return true;
  }

  // An invalid size means the reader could not tell yet. The decoded size is checked again after
  // read.
  static bool SizeOk(const QSize& s) { return !s.isValid() || PictureSizeAllowed(s.width(), s.height()); }

  static bool WithQt(const QByteArray& data, PictureFormat f, Picture& pic, std::string& error) {
    if (f == PictureFormat::Bmp && BmpTruncated(data)) {
      error = "file truncated";
      return false;
    }
    QByteArray bytes = data;  // shared, not copied
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QtFormatName(f));
    // Qt takes this limit in megabytes, here four bytes per allowed pixel.
    reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)));
    // Orientation stored in the file is not applied, so pixels come out as stored.
    reader.setAutoTransform(false);
    if (!reader.canRead()) {
      error = "not a readable picture";
      return false;
    }
    if (!SizeOk(reader.size())) {
      error = "picture size out of bounds";
      return false;
    }
    // Ties keep the earlier entry, because the test is strictly greater. For sizes 16x16, 32x32
    // and 32x32, entry 1 is chosen.
    if (f == PictureFormat::Ico) {
      // Several sizes: the largest.
      int best = 0;
      qint64 bestArea = -1;
      const int count = std::min(reader.imageCount(), 256);
      for (int i = 0; i < count; ++i) {
        // If the reader cannot reach an entry, the largest entry seen so far is used.
        if (!reader.jumpToImage(i)) break;
        const QSize s = reader.size();
        if (!SizeOk(s)) {
          error = "picture size out of bounds";
          return false;
        }
        if (qint64(s.width()) * s.height() > bestArea) {
          bestArea = qint64(s.width()) * s.height();
          best = i;
        }
      }
      reader.jumpToImage(best);
    }
    QImage img;
    if (!reader.read(&img) || img.isNull() || !PictureSizeAllowed(img.width(), img.height())) {
      error = "damaged picture: " + reader.errorString().toStdString();
      return false;
    }
    Finish(pic, img, f);
    // The first frame is already in image_. One frame alone leaves frames_ empty, so isAnimated
    // stays false.
    if (f == PictureFormat::Gif && reader.supportsAnimation()) {
      pic.loopCount_ = reader.loopCount();
      std::vector<QImage> frames{pic.image_};
      std::vector<int> delays{reader.nextImageDelay()};
      std::int64_t pixels = qint64(img.width()) * img.height();
      QImage next;
      while (reader.read(&next) && !next.isNull()) {
        pixels += qint64(next.width()) * next.height();
        // The frame that crosses the limit is dropped, along with all after it.
        if (pixels > kMaxAnimationPixels) break;  // the frames read so far play
        // Later frames take the first frame's format, so every frame shares the pixel layout
        // Finish chose.
        frames.push_back(next.convertToFormat(pic.image_.format()));
        delays.push_back(reader.nextImageDelay());
      }
      if (frames.size() > 1) {
        // A delay of 0 would spin: such frames show for 100 ms, as viewers commonly do.
        for (int& d : delays) d = d <= 0 ? 100 : std::max(d, 10);
        pic.frames_ = std::move(frames);
        pic.delays_ = std::move(delays);
      }
    }
    return true;
  }
};

// Never returns a null pointer. A failure yields an empty Picture, whose isNull is true.
std::shared_ptr<const Picture> Picture::FromData(const QByteArray& data, PictureFormat hint, std::string* error) {
  std::string why;
  auto pic = std::make_shared<Picture>();
  bool ok = hint != PictureFormat::Unknown && PictureDecoder::Decode(data, hint, *pic, why);
  if (!ok) {
    const PictureFormat byContent = PictureFormatFromContent(data);
    // When the content names the same format as the hint, it is not tried twice, and the hint's
    // error is kept.
    if (byContent != PictureFormat::Unknown && byContent != hint) {
      *pic = Picture{};
      ok = PictureDecoder::Decode(data, byContent, *pic, why);
    } else if (hint == PictureFormat::Unknown) {
      why = "unknown picture format";
    }
  }
  if (!ok) {
    if (error) *error = why;
    return std::make_shared<Picture>();
  }
  return pic;
}

std::shared_ptr<const Picture> Picture::FromFile(const QString& path, std::string* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = "cannot open the file";
    return std::make_shared<Picture>();
  }
  // The size is checked before readAll, so an oversize file is never loaded into memory.
  if (file.size() > kMaxPictureFileSize) {
    if (error) *error = "file too large";
    return std::make_shared<Picture>();
  }
  const QByteArray data = file.readAll();
  return FromData(data, PictureFormatFromName(path.toStdString()), error);
}

// At the same size this returns image_ itself, which is implicitly shared. Aspect ratio is not
// kept.
QImage Picture::Scaled(const QSize& size) const {
  if (isNull() || !PictureSizeAllowed(size.width(), size.height())) return {};
  if (size == image_.size()) return image_;
  if (metafile_) return RenderMetafile(*metafile_, size.width(), size.height());
  return image_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void Picture::Draw(QPainter& painter, const QRectF& target) const {
  if (isNull() || target.isEmpty()) return;
  if (metafile_) {
    PlayMetafile(*metafile_, painter, target);
    return;
  }
  // save and restore keep the smoothing hint from leaking into the caller's painter.
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, image_);
  painter.restore();
}

std::optional<QRgb> Picture::TransparentRgb(std::uint32_t transColor) const {
  if (isNull() || hasAlpha_ || transColor == kNoTransparentColor) return std::nullopt;
  // The pixel is forced opaque so it compares with the opaque colours WithTransparency tests.
  if (transColor == kTransparentBottomLeft) return image_.pixel(0, image_.height() - 1) | 0xFF000000u;
  // The low byte is red. For example, 0x0000FF00 gives qRgb(0, 255, 0).
  return qRgb(static_cast<int>(transColor & 0xFF), static_cast<int>((transColor >> 8) & 0xFF),
              static_cast<int>((transColor >> 16) & 0xFF));
}

// Both sides of the test are forced opaque, so the alpha byte never affects the match. A matching
// pixel becomes 0, fully transparent when premultiplied.
QImage Picture::WithTransparency(std::uint32_t transColor) const {
  const std::optional<QRgb> key = TransparentRgb(transColor);
  if (!key) return image_;
  QImage out = image_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((row[x] | 0xFF000000u) == *key) row[x] = 0;
  }
  return out;
}

QImage Picture::WithTransparency(std::uint32_t transColor, const QSize& size) const {
  if (!PictureSizeAllowed(size.width(), size.height())) return {};
  // A metafile ignores transColor. Its undrawn parts are already transparent.
  if (metafile_) return Scaled(size);  // drawn on a transparent background already
  const QImage keyed = WithTransparency(transColor);
  if (keyed.size() == size) return keyed;
  return keyed.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QRegion Picture::Region(std::uint32_t transColor) const {
  if (isNull()) return {};
  // With no alpha and no key colour, every pixel counts, so the whole rectangle is returned
  // without a scan.
  if (!hasAlpha_ && !TransparentRgb(transColor)) return QRegion(image_.rect());
  return RegionFromAlpha(WithTransparency(transColor));
}

QRegion Picture::Region(std::uint32_t transColor, const QSize& size) const {
  if (isNull() || !PictureSizeAllowed(size.width(), size.height())) return {};
  if (size == image_.size()) return Region(transColor);
  if (!hasAlpha_ && !TransparentRgb(transColor)) return QRegion(QRect(QPoint(0, 0), size));
  // Nearest pixels: the shape keeps the decision made at the natural size.
  const QImage src = metafile_ ? Scaled(size) : WithTransparency(transColor);
  // Nearest-pixel scaling never blends, so alpha 0 stays 0 and the shape keeps hard edges.
  return RegionFromAlpha(src.size() == size ? src : src.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// Example: rows 0–1 hold one run (2,5) and row 2 adds (8,9). That gives rect (2,0)-(4,1), and a
// new band starts at row 2. An empty row has no runs, so a band of empty rows adds nothing.
QRegion RegionFromAlpha(const QImage& image) {
  if (image.isNull()) return {};
  if (!image.hasAlphaChannel()) return QRegion(image.rect());
  const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Runs of each row; rows with the same runs merge into one band, which keeps the rectangles
  // in the banded order QRegion::setRects expects.
  std::vector<QRect> rects;
  std::vector<std::pair<int, int>> prev, cur;
  int bandTop = 0;
  auto flush = [&](int bottom) {
    // The ends x1 and bottom are exclusive, so both are reduced by one for QRect's inclusive
    // corners.
    for (const auto& [x0, x1] : prev) rects.emplace_back(QPoint(x0, bandTop), QPoint(x1 - 1, bottom - 1));
  };
  for (int y = 0; y < img.height(); ++y) {
    cur.clear();
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    int x = 0;
    while (x < img.width()) {
      while (x < img.width() && qAlpha(row[x]) == 0) ++x;
      if (x >= img.width()) break;
      const int start = x;
      while (x < img.width() && qAlpha(row[x]) != 0) ++x;
      cur.emplace_back(start, x);
    }
    if (cur != prev) {
      flush(y);
      prev.swap(cur);
      bandTop = y;
    }
  }
  // Closes the last band at the image's bottom edge.
  flush(img.height());
  QRegion region;
  // An all-transparent image gives an empty region.
  if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

// ---------------------------------------------------------------- animation

PictureAnimation::PictureAnimation(std::shared_ptr<const Picture> picture, QObject* parent)
    : QObject(parent), picture_(std::move(picture)) {
  // Single-shot, because each frame may have its own delay. Next starts the timer again.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &PictureAnimation::Next);
}

QImage PictureAnimation::currentImage() const {
  if (!picture_) return {};
  return picture_->isAnimated() ? picture_->frame(current_) : picture_->image();
}

void PictureAnimation::Start() {
  // Calling Start while running changes nothing, so the delay is not restarted.
  if (!picture_ || !picture_->isAnimated() || timer_.isActive()) return;
  // After a finished run, current_ is still on the last frame. frameChanged fires only if the
  // frame actually moves.
  if (loops_ && loopsDone_ >= loops_) {  // a new run after a finished one starts over
    loopsDone_ = 0;
    if (current_ != 0) {
      current_ = 0;
      emit frameChanged(0);
    }
  }
  timer_.start(picture_->frameDelay(current_));
}

void PictureAnimation::Stop() { timer_.stop(); }

// The loop count resets even when already on frame 0. The timer restarts only if it was running,
// so a stopped player stays stopped.
void PictureAnimation::Rewind() {
  loopsDone_ = 0;
  if (current_ == 0) return;
  current_ = 0;
  if (timer_.isActive()) timer_.start(picture_->frameDelay(0));
  emit frameChanged(0);
}

// With 3 frames and loops_ = 2, the frames play 0,1,2,0,1,2. Then finished is emitted and the
// timer is not restarted, leaving the last frame showing.
void PictureAnimation::Next() {
  const int count = picture_->frameCount();
  if (current_ + 1 >= count) {
    // The last frame has had its time: one loop is done.
    ++loopsDone_;
    if (loops_ && loopsDone_ >= loops_) {
      emit finished();
      return;
    }
    current_ = 0;
  } else {
    ++current_;
  }
  timer_.start(picture_->frameDelay(current_));
  emit frameChanged(current_);
}

}  // namespace ludora
