// A sound read from a file by FFmpeg (WAV in PCM or ADPCM, MP3, Ogg, WMA, the sound of AVI, MPEG
// and MP4 videos...) as a voice of the mixer: decoded ahead into a ring of about a second by
// the mixer's feeder, converted to the mixer's rate and layout. A medium with pictures but
// shorter sound (or none) goes on in silence to the end of its pictures.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/mixer.h"

namespace ludora::audio {

// Damaged files are the publication's business: FFmpeg's errors come back as texts, not as lines
// on standard error. Set once, before the first file is opened.
void QuietFfmpeg();

// What a media file holds, as its container tells.
struct MediaInfo {
  bool hasAudio = false;
  bool hasVideo = false;
  int width = 0, height = 0;  // of the pictures
  long long lengthMs = 0;     // 0 when unknown
};

class FileVoice : public Voice {
 public:
  ~FileVoice() override;

  // Opens the file: null with error (UTF-8, French) when it is no medium FFmpeg reads.
  static std::shared_ptr<FileVoice> Open(const std::string& path, MediaInfo& info, std::string& error);

  int Render(float* out, int frames) override;
  bool Feed() override;

  // From that frame on (decoded at once, ready to play); taken by the next Render.
  void Seek(long long frame);
  long long Position() const { return position_.load(); }
  long long Length() const { return length_.load(); }
  // Plays again from the start at its end (without ending).
  void SetLoop(bool loop);
  // Ends on reaching that frame (-1: at the end of the medium).
  void SetStopAt(long long frame) { stopAt_ = frame; }

 private:
  struct Decoder;
  FileVoice();
  // Decodes what follows into pending_; false at the end of the medium.
  bool DecodeMore();
  // Moves pending_ into the ring as far as it has room; the frames moved.
  long long Push();
  // Decodes and pushes until the ring holds frames (or the medium ended).
  void Fill(long long frames);
  // The decoder back to the start, the ring marked where the medium starts again.
  void Rewind();

  std::unique_ptr<Decoder> dec_;  // under decodeMu_
  std::mutex decodeMu_;
  std::vector<float> pending_;    // decoded, not yet in the ring (under decodeMu_)
  long long decoded_ = 0;         // medium frame of the next decoded frame (under decodeMu_)
  long long padTo_ = 0;           // silence after the sound up to there (pictures' length)

  std::mutex ringMu_;
  std::vector<float> ring_;
  uint64_t read_ = 0, write_ = 0;  // frames taken out and put in
  std::deque<uint64_t> wraps_;     // ring frames where a loop starts the medium again
  bool ended_ = false;             // the ring holds the last frames of the medium
  std::atomic<long long> position_{0};
  std::atomic<long long> length_{0};
  std::atomic<long long> stopAt_{-1};
  std::atomic<bool> loop_{false};
};

}  // namespace ludora::audio
