// The pictures of a video file, decoded by FFmpeg on demand: the picture to show at a time of
// the medium, decoding forward from the last one (and seeking back when the time goes back).
// The medium's time is its sound's position in the mixer, so that pictures follow the sound.
#pragma once

#include <QImage>

#include <memory>
#include <string>

struct AVFrame;

namespace ludora {

class VideoFrames {
 public:
  ~VideoFrames();
  // Null when the file has no picture stream FFmpeg decodes.
  static std::unique_ptr<VideoFrames> Open(const std::string& path);

  // The picture shown at ms (the last one whose time is not after it); changed: whether it is
  // another picture than at the previous call. A null image until the first picture decodes.
  const QImage& FrameAt(long long ms, bool* changed = nullptr);

 private:
  struct Decoder;
  VideoFrames();
  bool DecodeNext();  // into the decoder's waiting frame; false at the end
  void SeekTo(long long ms);
  void Show(AVFrame* frame, long long ms);  // converted into image_

  std::unique_ptr<Decoder> d_;
  QImage image_;
  long long shownMs_ = -1;  // time of the picture shown (-1 none)
  long long waitingMs_ = -1;  // time of the decoded picture not shown yet (-1 none)
  bool ended_ = false;
};

}  // namespace ludora
