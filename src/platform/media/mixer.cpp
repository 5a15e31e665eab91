#include "platform/media/mixer.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace ludora::audio {

namespace {

constexpr int kBlock = 512;          // frames mixed at once: voices change state between blocks
constexpr int kTargetLatencyMs = 60;  // what the server keeps queued: enough for a loaded machine
constexpr int kConnectTimeoutMs = 2000;
constexpr long long kIdleBeforeCork = kRate / 2;  // silence before the stream rests
// Silence rendered beyond what the server holds: all it holds is silence.
constexpr long long kSilentQueue = kRate * (kTargetLatencyMs + 20) / 1000;

}  // namespace

// The stream to the sound server and, beside it, the clock that drives the mixer whenever there
// is no stream (none at the start, or the server went away).
class AudioOutput {
 public:
  AudioOutput(Mixer& mixer, const std::string& name) : mixer_(mixer) {
    std::string why;
    heard_ = Connect(name, why);
    if (!heard_) {
      std::fprintf(stderr, "media: no sound server (%s); sounds play unheard, on the player's own clock\n", why.c_str());
      Disconnect();
    }
    clock_ = std::thread([this] { ClockLoop(); });
  }

  ~AudioOutput() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    clock_.join();
    Disconnect();
  }

  bool heard() const { return heard_.load(); }

  // Makes a voice play after silence (apply) longer than what the server holds: a resting
  // stream starts again, and what the server holds, only silence, is dropped so that the voice
  // comes first instead of after it. Done under the main loop's lock: nothing of the voice is
  // rendered before that drop. (A voice that starts while others play needs none of this: the
  // stream runs, and what it holds is theirs.)
  template <typename F>
  void Start(F apply) {
    if (!heard_ || !loop_) {
      apply();
      return;
    }
    pa_threaded_mainloop_lock(loop_);
    apply();
    if (stream_) {
      if (pa_operation* o = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(o);
      if (corked_)
        if (pa_operation* o = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(o);
      corked_ = false;
    }
    pa_threaded_mainloop_unlock(loop_);
  }

 private:
  bool Connect(const std::string& name, std::string& why) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return why = "no main loop", false;
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name.c_str());
    if (!context_) return why = "no context", false;
    // A missing server is not started on our behalf: the clock takes over instead.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0)
      return why = pa_strerror(pa_context_errno(context_)), false;
    if (!WaitFor([this] {
          pa_context_state_t s = pa_context_get_state(context_);
          return s == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(s) ? 0 : -1;
        })) {
      pa_threaded_mainloop_lock(loop_);
      why = pa_strerror(pa_context_errno(context_));
      pa_threaded_mainloop_unlock(loop_);
      return false;
    }
    pa_threaded_mainloop_lock(loop_);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
    stream_ = pa_stream_new(context_, "Sons", &spec, nullptr);
    if (stream_) {
      const uint32_t bytesPerMs = kRate * kChannels * sizeof(float) / 1000;
      pa_buffer_attr attr{};
      attr.maxlength = static_cast<uint32_t>(-1);
      attr.tlength = bytesPerMs * kTargetLatencyMs;
      attr.prebuf = static_cast<uint32_t>(-1);
      attr.minreq = bytesPerMs * 10;
      attr.fragsize = static_cast<uint32_t>(-1);
      pa_stream_set_write_callback(stream_, &AudioOutput::OnWrite, this);
      pa_stream_set_state_callback(stream_, &AudioOutput::OnState, this);
      if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
        pa_stream_unref(stream_);
        stream_ = nullptr;
      }
    }
    pa_threaded_mainloop_unlock(loop_);
    if (!stream_) return why = "no stream", false;
    if (!WaitFor([this] {
          pa_stream_state_t s = pa_stream_get_state(stream_);
          return s == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(s) ? 0 : -1;
        }))
      return why = "the stream did not start", false;
    return true;
  }

  // Polls a state of the server's objects (1 ready, 0 not yet, -1 failed) for a while.
  template <typename F>
  bool WaitFor(F state) {
    for (int waited = 0; waited < kConnectTimeoutMs; ++waited) {
      pa_threaded_mainloop_lock(loop_);
      int s = state();
      pa_threaded_mainloop_unlock(loop_);
      if (s != 0) return s > 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  void Disconnect() {
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (stream_) {
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

  static void OnWrite(pa_stream* s, size_t bytes, void* self) {
    auto* out = static_cast<AudioOutput*>(self);
    while (bytes >= kChannels * sizeof(float)) {
      void* data = nullptr;
      size_t n = bytes;
      if (pa_stream_begin_write(s, &data, &n) < 0 || !data) return;
      n -= n % (kChannels * sizeof(float));
      out->mixer_.Render(static_cast<float*>(data), static_cast<int>(n / (kChannels * sizeof(float))));
      pa_stream_write(s, data, n, nullptr, 0, PA_SEEK_RELATIVE);
      bytes -= std::min(bytes, n);
    }
    // Nothing played for a while: the stream rests (no wake-ups while the publication idles).
    if (!out->corked_ && out->mixer_.IdleFrames() > kIdleBeforeCork) {
      out->corked_ = true;
      if (pa_operation* o = pa_stream_cork(s, 1, nullptr, nullptr)) pa_operation_unref(o);
    }
  }

  static void OnState(pa_stream* s, void* self) {
    auto* out = static_cast<AudioOutput*>(self);
    pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
      if (out->heard_.exchange(false))
        std::fprintf(stderr, "media: the sound server went away; sounds play on unheard, on the player's own clock\n");
      out->wake_.notify_all();
    }
  }

  // While nothing is heard, renders the mix at its real pace and drops it.
  void ClockLoop() {
    std::vector<float> sink(kBlock * kChannels);
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mu_);
    Clock::time_point start{};
    long long done = 0;
    bool driving = false;
    while (!stop_) {
      if (heard_) {
        driving = false;
        wake_.wait_for(lock, std::chrono::milliseconds(50));
        continue;
      }
      if (!driving) {
        driving = true;
        start = Clock::now();
        done = 0;
      }
      const long long due =
          std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() * kRate / 1000000;
      lock.unlock();
      while (done < due) {
        int n = static_cast<int>(std::min<long long>(due - done, kBlock));
        mixer_.Render(sink.data(), n);
        done += n;
      }
      lock.lock();
      wake_.wait_for(lock, std::chrono::milliseconds(10));
    }
  }

  Mixer& mixer_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::atomic<bool> heard_{false};
  bool corked_ = false;  // under the main loop's lock
  std::mutex mu_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread clock_;
};

Mixer::Mixer(const std::string& clientName) {
  for (auto& g : gains_) g = 1.0f;
  scratch_.resize(kBlock * kChannels);
  feeder_ = std::thread([this] { FeedLoop(); });
  output_ = std::make_unique<AudioOutput>(*this, clientName);
}

Mixer::~Mixer() {
  output_.reset();  // nothing renders any more
  {
    std::lock_guard<std::mutex> lock(feedMu_);
    stopping_ = true;
  }
  feedWake_.notify_all();
  feeder_.join();
  std::vector<Entry> gone;
  {
    std::lock_guard<std::mutex> lock(mu_);
    gone.swap(entries_);
  }
}

bool Mixer::Heard() const { return output_ && output_->heard(); }

long long Mixer::IdleFrames() const {
  std::lock_guard<std::mutex> lock(mu_);
  return idle_;
}

int Mixer::Add(std::shared_ptr<Voice> voice, Line line, bool oneShot) {
  int id = 0;
  // Only a voice that comes after silence needs the output's lock (see AudioOutput::Start).
  auto add = [&](bool locked) {
    std::unique_lock<std::mutex> lock(mu_);
    const bool silent = idle_ > kSilentQueue;
    if (oneShot && silent && !locked && output_->heard()) return false;
    Entry e;
    e.id = id = nextId_++;
    e.voice = voice;
    e.line = line;
    e.oneShot = oneShot;
    e.playing = oneShot;
    entries_.push_back(std::move(e));
    if (oneShot) idle_ = 0;
    return true;
  };
  if (!add(false)) output_->Start([&] { return add(true); });
  {
    std::lock_guard<std::mutex> lock(feedMu_);
    feedPending_ = true;
  }
  feedWake_.notify_one();
  return id;
}

void Mixer::Remove(int id) {
  std::shared_ptr<Voice> gone;  // freed outside the lock
  std::lock_guard<std::mutex> lock(mu_);
  auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) return;
  gone = std::move(it->voice);
  entries_.erase(it);
}

void Mixer::SetPlaying(int id, bool playing, unsigned tag) {
  auto set = [&](bool locked) {
    std::lock_guard<std::mutex> lock(mu_);
    const bool silent = idle_ > kSilentQueue;
    if (playing && silent && !locked && output_->heard()) return false;
    for (Entry& e : entries_)
      if (e.id == id) {
        e.playing = playing;
        e.tag = tag;
      }
    if (playing) idle_ = 0;
    return true;
  };
  if (!set(false)) output_->Start([&] { return set(true); });
  // A voice held while a block is being mixed plays that block to its end: once this returns,
  // the voice's position stays where it is until it plays again.
  if (!playing) std::lock_guard<std::mutex> settled(renderMu_);
}

bool Mixer::Playing(int id) const {
  std::lock_guard<std::mutex> lock(mu_);
  for (const Entry& e : entries_)
    if (e.id == id) return e.playing;
  return false;
}

int Mixer::VoiceCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int>(entries_.size());
}

void Mixer::SetGain(Line line, float gain) {
  if (line > kLineNone && line < kLineCount) gains_[line] = std::clamp(gain, 0.0f, 1.0f);
}

void Mixer::SetMasterGain(float gain) { master_ = std::clamp(gain, 0.0f, 1.0f); }

void Mixer::SetEndHandler(std::function<void(int, unsigned)> onEnd) {
  std::lock_guard<std::mutex> lock(mu_);
  onEnd_ = std::move(onEnd);
}

void Mixer::Render(float* out, int frames) {
  // The voices render outside mu_: the controlling thread waits for a block to be mixed only to
  // hold a voice (SetPlaying).
  std::lock_guard<std::mutex> rendering(renderMu_);
  while (frames > 0) {
    const int n = std::min(frames, kBlock);
    std::fill(out, out + n * kChannels, 0.0f);
    playing_.clear();
    {
      std::lock_guard<std::mutex> lock(mu_);
      const float master = master_;
      for (const Entry& e : entries_)
        if (e.playing)
          playing_.push_back({e.id, e.voice, master * (e.line == kLineNone ? 1.0f : gains_[e.line].load()), e.tag});
    }
    bool anyEnded = false;
    for (Rendered& p : playing_) {
      const int got = std::clamp(p.voice->Render(scratch_.data(), n), 0, n);
      for (int i = 0; i < got * kChannels; ++i) out[i] += scratch_[i] * p.gain;
      p.ended = got < n;
      anyEnded |= p.ended;
    }
    std::function<void(int, unsigned)> onEnd;
    std::vector<std::pair<int, unsigned>> ended;
    bool buried = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      idle_ = playing_.empty() ? idle_ + n : 0;
      if (anyEnded) {
        bool dropOneShots = false;
        for (const Rendered& p : playing_) {
          if (!p.ended) continue;
          auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == p.id; });
          // Held, sought or started again meanwhile: that is not its end any more.
          if (it == entries_.end() || !it->playing || it->tag != p.tag) continue;
          it->playing = false;
          if (it->oneShot) dropOneShots = true;
          else ended.emplace_back(p.id, p.tag);
        }
        if (dropOneShots) std::erase_if(entries_, [](const Entry& e) { return e.oneShot && !e.playing; });
        if (!ended.empty()) onEnd = onEnd_;
      }
      // A voice removed while it rendered is freed by the feeder, not here.
      for (Rendered& p : playing_)
        if (p.voice.use_count() == 1) {
          graveyard_.push_back(std::move(p.voice));
          buried = true;
        }
    }
    playing_.clear();
    if (buried) {
      std::lock_guard<std::mutex> lock(feedMu_);
      feedPending_ = true;
      feedWake_.notify_one();
    }
    for (int i = 0; i < n * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    clock_ += n;
    if (onEnd)
      for (auto [id, tag] : ended) onEnd(id, tag);
    out += n * kChannels;
    frames -= n;
  }
}

void Mixer::FeedLoop() {
  std::vector<std::shared_ptr<Voice>> voices, dead;
  std::unique_lock<std::mutex> feedLock(feedMu_);
  while (!stopping_) {
    feedLock.unlock();
    voices.clear();
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (const Entry& e : entries_) voices.push_back(e.voice);
      dead.swap(graveyard_);  // voices the output let go of, freed here
    }
    dead.clear();
    bool worked = false;
    for (auto& v : voices) worked |= v->Feed();
    const bool none = voices.empty();
    voices.clear();  // a removed voice goes here, not on the output thread
    feedLock.lock();
    // Without voices it sleeps until one comes; with some, it looks again as the output plays
    // (a ring holds a second).
    auto called = [this] { return stopping_ || feedPending_; };
    if (none) feedWake_.wait(feedLock, called);
    else if (!worked) feedWake_.wait_for(feedLock, std::chrono::milliseconds(20), called);
    feedPending_ = false;
  }
}

ToneVoice::ToneVoice(int hertz, int milliseconds, float amplitude)
    : step_(2 * M_PI * hertz / kRate),
      total_(MsToFrames(milliseconds)),
      fade_(std::max<long long>(1, kRate / 200)),
      amplitude_(amplitude) {}

int ToneVoice::Render(float* out, int frames) {
  int n = static_cast<int>(std::min<long long>(frames, total_ - done_));
  for (int i = 0; i < n; ++i, ++done_) {
    const double env = std::min({1.0, double(done_) / fade_, double(total_ - 1 - done_) / fade_});
    const float v = static_cast<float>(amplitude_ * env * std::sin(step_ * done_));
    out[2 * i] = out[2 * i + 1] = v;
  }
  return std::max(n, 0);
}

}  // namespace ludora::audio
