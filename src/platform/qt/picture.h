// Decoded pictures of a publication: one loader for every format the player reads, and what
// pages and objects ask of a picture (size, alpha, scaled copies, the region of its non-transparent
// pixels, the frames of an animated GIF).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/metafile.h"

class QPainter;

namespace ludora {

enum class PictureFormat { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Pcx, Wmf, Emf, Ico };

// By the file name's extension (".jpg", ".jpeg", ".jpe", ".pcx", ".png", ".gif", ".tif", ".tiff",
// ".wmf", ".emf", ".ico", ".bmp", any case), or Unknown.
PictureFormat PictureFormatFromName(std::string_view fileName);
// By the first bytes, or Unknown.
PictureFormat PictureFormatFromContent(const QByteArray& data);

// Transparent colours of pictures: a colour value 0x00BBGGRR, or one of these.
inline constexpr std::uint32_t kTransparentBottomLeft = 0x20000000u;  // the bottom-left pixel's colour
inline constexpr std::uint32_t kNoTransparentColor = 0x1FFFFFFFu;

// Largest file the loader reads.
inline constexpr qint64 kMaxPictureFileSize = 256LL * 1024 * 1024;

class Picture {
 public:
  // Decodes a file (native path). The extension chooses the decoder; when it names none, or its
  // decoder fails, the content decides. Null picture (never a crash) on any failure, with a short
  // English reason in *error.
  static std::shared_ptr<const Picture> FromFile(const QString& path, std::string* error = nullptr);
  static std::shared_ptr<const Picture> FromData(const QByteArray& data, PictureFormat hint,
                                                 std::string* error = nullptr);

  bool isNull() const { return image_.isNull(); }
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  QSize size() const { return image_.size(); }
  bool hasAlpha() const { return hasAlpha_; }
  PictureFormat format() const { return format_; }
  bool isMetafile() const { return metafile_ != nullptr; }
  bool isAnimated() const { return frames_.size() > 1; }

  // The picture at its natural size (a metafile drawn at its natural size on a transparent
  // background; the first frame of an animation).
  const QImage& image() const { return image_; }
  // A copy of the given size, resampled smoothly; a metafile is drawn afresh at that size.
  QImage Scaled(const QSize& size) const;
  // Draws into target: metafiles are played there, other pictures drawn with smooth scaling.
  void Draw(QPainter& painter, const QRectF& target) const;
  const Metafile* metafile() const { return metafile_.get(); }

  // The colour that transColor makes transparent, or nothing (kNoTransparentColor, or a picture
  // with an alpha channel, where alpha decides). System colours must be resolved by the caller.
  std::optional<QRgb> TransparentRgb(std::uint32_t transColor) const;
  // The picture (natural size, or scaled to size: the colour is keyed before smoothing) with the
  // pixels of the transparent colour cleared.
  QImage WithTransparency(std::uint32_t transColor) const;
  QImage WithTransparency(std::uint32_t transColor, const QSize& size) const;
  // The region of the non-transparent pixels: alpha not zero for a picture with an alpha channel,
  // else every pixel but those of the transparent colour (all of them for kNoTransparentColor).
  // At the natural size, or for a copy of the given size.
  QRegion Region(std::uint32_t transColor) const;
  QRegion Region(std::uint32_t transColor, const QSize& size) const;

  // Animated GIF: the whole frames (each already composed with its predecessors as the frames'
  // disposal says), their delays in milliseconds (0 in the file shows 100 ms) and the file's own loop count as
  // QImageReader::loopCount gives it (-1 for ever). Objects choose their own loops.
  int frameCount() const { return static_cast<int>(frames_.size()); }
  const QImage& frame(int i) const { return frames_[static_cast<std::size_t>(i)]; }
  int frameDelay(int i) const { return delays_[static_cast<std::size_t>(i)]; }
  int loopCount() const { return loopCount_; }

 private:
  QImage image_;
  bool hasAlpha_ = false;
  PictureFormat format_ = PictureFormat::Unknown;
  std::shared_ptr<const Metafile> metafile_;
  std::vector<QImage> frames_;
  std::vector<int> delays_;
  int loopCount_ = 0;

  friend class PictureDecoder;
};

// The region of the pixels whose alpha is not zero.
QRegion RegionFromAlpha(const QImage& image);

// Plays the frames of an animated picture with their own timing. Each animated object has its
// own player; the frames are shared with the picture.
class PictureAnimation : public QObject {
  Q_OBJECT
 public:
  explicit PictureAnimation(std::shared_ptr<const Picture> picture, QObject* parent = nullptr);

  // loops: 0 plays for ever; n stops after n loops, on the last frame.
  void SetLoops(int loops) { loops_ = loops < 0 ? -loops : loops; }
  void Start();      // from the current frame (from the first after a finished run)
  void Stop();       // pauses on the current frame
  void Rewind();     // back to the first frame (stays stopped or running)
  bool isRunning() const { return timer_.isActive(); }
  int currentFrame() const { return current_; }
  int loopsDone() const { return loopsDone_; }
  QImage currentImage() const;
  const std::shared_ptr<const Picture>& picture() const { return picture_; }

 signals:
  void frameChanged(int frame);
  // The last of the loops asked for by SetLoops has been played.
  void finished();

 private:
  void Next();

  std::shared_ptr<const Picture> picture_;
  QTimer timer_;
  int current_ = 0;
  int loops_ = 0;
  int loopsDone_ = 0;
};

}  // namespace ludora
