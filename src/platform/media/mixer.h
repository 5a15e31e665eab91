// The player's one sound output: a mixer that owns a single long-lived output stream for the
// whole run (PulseAudio through libpulse, which PipeWire serves as well) and adds up its voices
// into it. Every sound is a voice: decoded files, MIDI tunes, tones. Voices start, pause, seek
// and stop without any output object being made or freed. Without a sound server the mixer runs
// on its own clock, unheard, so that sounds still end in time.
//
// Threads: the output's thread renders (Render); a feeder thread tops up the voices that decode
// ahead (Voice::Feed); everything else is called from one controlling thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ludora::audio {

constexpr int kRate = 44100;  // frames a second
constexpr int kChannels = 2;  // interleaved stereo float

inline long long FramesToMs(long long frames) { return frames * 1000 / kRate; }
inline long long MsToFrames(long long ms) { return ms * kRate / 1000; }

// A sound the mixer plays. Render is called on the output thread only; Feed on the feeder thread.
class Voice {
 public:
  virtual ~Voice() = default;
  // Writes up to frames stereo frames into out (not added: the mixer adds and scales); returns
  // how many it wrote. Fewer than asked: the voice has ended after those.
  virtual int Render(float* out, int frames) = 0;
  // Work done away from the output thread (decoding ahead); false when it has nothing to do.
  virtual bool Feed() { return false; }
};

// The output: libpulse's stream, or a clock of its own when no server answers.
class AudioOutput;

class Mixer {
 public:
  // The volume lines a voice is scaled by, besides the master line.
  enum Line { kLineNone = 0, kLineWave, kLineMidi, kLineCd, kLineCount };

  // clientName: how the sound server lists the player.
  explicit Mixer(const std::string& clientName = "Ludora");
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // A voice, stopped until SetPlaying; its id (> 0). A one-shot voice plays at once and is
  // dropped at its end without a word.
  int Add(std::shared_ptr<Voice> voice, Line line, bool oneShot = false);
  void Remove(int id);
  // Plays or holds the voice. tag: given back with its end, so that the caller can tell an end
  // from before its last change.
  void SetPlaying(int id, bool playing, unsigned tag);
  bool Playing(int id) const;

  // 0 to 1.
  void SetGain(Line line, float gain);
  void SetMasterGain(float gain);

  // Called on the output thread when a voice (not a one-shot) ends: its id and tag.
  void SetEndHandler(std::function<void(int id, unsigned tag)> onEnd);

  // Frames rendered since the start: the mixer's clock.
  long long Clock() const { return clock_.load(); }
  // Whether a sound server takes the samples (else they are only counted).
  bool Heard() const;
  int VoiceCount() const;
  // Frames rendered since a voice last played.
  long long IdleFrames() const;

  // Renders frames of the mix into out (interleaved stereo float): for the output.
  void Render(float* out, int frames);

 private:
  struct Entry {
    int id = 0;
    std::shared_ptr<Voice> voice;
    Line line = kLineNone;
    bool oneShot = false;
    bool playing = false;
    unsigned tag = 0;
  };
  void FeedLoop();

  // A playing voice as the output renders it, outside mu_.
  struct Rendered {
    int id;
    std::shared_ptr<Voice> voice;
    float gain;
    unsigned tag;
    bool ended = false;
  };

  mutable std::mutex mu_;  // entries_, onEnd_
  std::vector<Entry> entries_;
  std::function<void(int, unsigned)> onEnd_;
  int nextId_ = 1;
  std::atomic<float> gains_[kLineCount];
  std::atomic<float> master_{1.0f};
  std::atomic<long long> clock_{0};
  long long idle_ = 0;  // under mu_
  std::mutex renderMu_;            // one renderer at a time (the stream, or the clock)
  std::vector<float> scratch_;    // under renderMu_
  std::vector<Rendered> playing_;  // under renderMu_
  std::vector<std::shared_ptr<Voice>> graveyard_;  // under mu_

  std::mutex feedMu_;
  std::condition_variable feedWake_;
  bool stopping_ = false;
  bool feedPending_ = false;  // a voice came (under feedMu_)
  std::thread feeder_;
  std::unique_ptr<AudioOutput> output_;
};

// A sine tone of that frequency and length, faded in and out over 5 ms.
class ToneVoice : public Voice {
 public:
  ToneVoice(int hertz, int milliseconds, float amplitude = 0.5f);
  int Render(float* out, int frames) override;

 private:
  double step_;
  long long total_, fade_, done_ = 0;
  float amplitude_;
};

}  // namespace ludora::audio
