/*
 * Reads standard MIDI files, bare or wrapped in a RIFF RMID form, into a MidiTune, which is a list
 * of channel and system exclusive events timed in output frames at kRate, plus the tune's length.
 * MidiVoice plays such a tune through a FluidSynth synthesizer taken from a small pool, sending
 * each event when its frame is reached and rendering the frames between events. FluidSynth is
 * loaded once at run time, at the first synthesizer needed. All voice state sits behind mu_, so
 * Render, Seek, Release and the setters may come from different threads.
 */
#include "platform/media/midi_tune.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/core/shared_library.h"

namespace ludora::audio {

namespace {

// FluidSynth, opened at the first MIDI tune.
struct FluidLibrary {
  decltype(&::new_fluid_settings) new_settings = nullptr;
  decltype(&::delete_fluid_settings) delete_settings = nullptr;
  decltype(&::fluid_settings_setint) settings_setint = nullptr;
  decltype(&::fluid_settings_setnum) settings_setnum = nullptr;
  decltype(&::new_fluid_synth) new_synth = nullptr;
  decltype(&::delete_fluid_synth) delete_synth = nullptr;
  decltype(&::fluid_synth_sfload) sfload = nullptr;
  decltype(&::fluid_synth_system_reset) system_reset = nullptr;
  decltype(&::fluid_synth_write_float) write_float = nullptr;
  decltype(&::fluid_synth_noteon) noteon = nullptr;
  decltype(&::fluid_synth_noteoff) noteoff = nullptr;
  decltype(&::fluid_synth_cc) cc = nullptr;
  decltype(&::fluid_synth_program_change) program_change = nullptr;
  decltype(&::fluid_synth_pitch_bend) pitch_bend = nullptr;
  decltype(&::fluid_synth_channel_pressure) channel_pressure = nullptr;
  decltype(&::fluid_synth_key_pressure) key_pressure = nullptr;
  decltype(&::fluid_synth_sysex) sysex = nullptr;
  bool ok = false;
};

// Binds once on the first call and keeps the result; when ok is false, callers must not call any
// of the pointers, since some may still be null.
const FluidLibrary& Fluid() {
  static const FluidLibrary api = [] {
    static SharedLibrary lib({"libfluidsynth.so.3"});
    FluidLibrary a;
    // "&", not "&&": every function is looked up, also after a missing one.
    a.ok = lib.Bind(a.new_settings, "new_fluid_settings") & lib.Bind(a.delete_settings, "delete_fluid_settings") &
           lib.Bind(a.settings_setint, "fluid_settings_setint") & lib.Bind(a.settings_setnum, "fluid_settings_setnum") &
           lib.Bind(a.new_synth, "new_fluid_synth") & lib.Bind(a.delete_synth, "delete_fluid_synth") &
           lib.Bind(a.sfload, "fluid_synth_sfload") & lib.Bind(a.system_reset, "fluid_synth_system_reset") &
           lib.Bind(a.write_float, "fluid_synth_write_float") & lib.Bind(a.noteon, "fluid_synth_noteon") &
           lib.Bind(a.noteoff, "fluid_synth_noteoff") & lib.Bind(a.cc, "fluid_synth_cc") &
           lib.Bind(a.program_change, "fluid_synth_program_change") & lib.Bind(a.pitch_bend, "fluid_synth_pitch_bend") &
           lib.Bind(a.channel_pressure, "fluid_synth_channel_pressure") &
           lib.Bind(a.key_pressure, "fluid_synth_key_pressure") & lib.Bind(a.sysex, "fluid_synth_sysex");
    if (!a.ok) std::fprintf(stderr, "FluidSynth: %s\n", lib.loaded() ? "a function is missing" : lib.error().c_str());
    return a;
  }();
  return api;
}

// The first General MIDI sound font the system has.
std::string SoundFont() {
  // Each path is tried in order and the first that exists is returned; an empty result means no
  // font was found.
  for (const char* f : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2",
                        "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2"}) {
    struct stat st {};
    if (::stat(f, &st) == 0) return f;
  }
  return {};
}

// Big-endian read of four bytes at at; the caller must make sure at + 4 is within b.
uint32_t Be32(std::string_view b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint8_t(b[at + 3]);
}
// Little-endian counterpart of Be32, used for RIFF chunk sizes; the same bounds rule holds.
uint32_t Le32(std::string_view b, size_t at) {
  return uint8_t(b[at]) | (uint32_t(uint8_t(b[at + 1])) << 8) | (uint32_t(uint8_t(b[at + 2])) << 16) |
         (uint32_t(uint8_t(b[at + 3])) << 24);
}

// An event of a track before it is timed: its tick, its track and its place in it (the order of
// events on the same tick).
struct RawEvent {
  uint64_t tick;
  uint32_t track, order;
  MidiEvent event;
  uint32_t tempo = 0;  // a tempo change (microseconds a beat) when not 0
};

// Once more events than this are collected, ReadMidiTune gives up and reports the file as invalid.
constexpr size_t kMaxEvents = 4'000'000;  // a file can hold no more meaningful than this

}  // namespace

bool ReadMidiTune(std::string_view b, MidiTune& tune, std::string& error) {
  // Set first so that every false return below carries it; it is cleared only on success.
  error = "Le fichier n'est pas un fichier MIDI valide.";
  tune = MidiTune{};
  // RMI: the standard MIDI file is the "data" chunk of a RIFF "RMID" form.
  if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "RMID") {
    size_t pos = 12;
    std::string_view inner;
    while (pos + 8 <= b.size()) {
      const uint64_t size = Le32(b, pos + 4);
      if (b.substr(pos, 4) == "data") {
        // The data chunk is cut to what the buffer really holds. When no data chunk is found,
        // inner stays empty and the MThd check below rejects the file.
        inner = b.substr(pos + 8, std::min<uint64_t>(size, b.size() - pos - 8));
        break;
      }
      // RIFF chunks are padded to an even size, so an odd size skips one more byte.
      pos += 8 + size + (size & 1);
    }
    b = inner;
  }
  if (b.size() < 14 || b.substr(0, 4) != "MThd") return false;
  const uint32_t headerSize = Be32(b, 4);
  const int division = (uint8_t(b[12]) << 8) | uint8_t(b[13]);
  if (headerSize < 6 || division == 0) return false;
  // Seconds a tick: from the tempo (ticks a beat), or fixed (frames a second x ticks a frame).
  double smpteTicksPerSecond = 0;
  if (division & 0x8000) {
    // With the high bit set, the high byte is a negative frame rate in two's complement, for
    // example 0xE7 gives 25, and the low byte is ticks a frame; 0xE728 thus gives 25 x 40 = 1000
    // ticks a second. The rate 29 stands for 29.97.
    int fps = -static_cast<int8_t>(division >> 8);
    int perFrame = division & 0xFF;
    if (fps <= 0 || perFrame == 0) return false;
    smpteTicksPerSecond = (fps == 29 ? 29.97 : fps) * perFrame;
  }

  std::vector<RawEvent> raw;
  uint64_t lastTick = 0;
  bool anyTrack = false;
  uint32_t trackNo = 0;
  // Every chunk after the header counts in trackNo, MTrk or not, and a declared size past the
  // buffer is cut to its end, so a truncated last track is still read.
  for (size_t pos = 8 + static_cast<size_t>(std::min<uint64_t>(headerSize, b.size())); pos + 8 <= b.size(); ++trackNo) {
    const uint64_t declared = Be32(b, pos + 4);
    const bool isTrack = b.substr(pos, 4) == "MTrk";
    const size_t start = pos + 8;
    const size_t end = static_cast<size_t>(std::min<uint64_t>(b.size(), start + declared));
    pos = end;
    if (!isTrack) continue;
    anyTrack = true;
    size_t i = start;
    uint64_t tick = 0;
    uint8_t running = 0;
    uint32_t order = 0;
    // A variable length number of at most four bytes, seven bits each, high bit meaning more: 0x81
    // 0x00 gives 128. It fails only when the track ends mid-number.
    auto varLen = [&](uint64_t& v) {
      v = 0;
      for (int n = 0; n < 4; ++n) {
        if (i >= end) return false;
        const uint8_t c = uint8_t(b[i++]);
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
      }
      return true;
    };
    while (i < end) {
      uint64_t delta = 0;
      if (!varLen(delta) || i >= end) break;
      tick += delta;
      uint8_t status = uint8_t(b[i]);
      if (status & 0x80) {
        ++i;
        // Only channel statuses become the running status; meta and system exclusive events leave
        // it as it was.
        if (status < 0xF0) running = status;
      } else if (running) {
        status = running;
      } else {
        break;  // data without a status: the rest of the track is damaged
      }
      RawEvent e{tick, trackNo, order++, {}};
      if (status == 0xFF) {
        if (i >= end) break;
        const uint8_t type = uint8_t(b[i++]);
        uint64_t len = 0;
        if (!varLen(len)) break;
        // A tempo change is kept as a raw event of its own so that the timing pass below can
        // rebuild the tempo map; other meta events are skipped.
        if (type == 0x51 && len >= 3 && i + 3 <= end) {
          e.tempo = (uint32_t(uint8_t(b[i])) << 16) | (uint32_t(uint8_t(b[i + 1])) << 8) | uint8_t(b[i + 2]);
          if (e.tempo > 0) raw.push_back(e);
        }
        i += static_cast<size_t>(std::min<uint64_t>(len, end - i));
        if (type == 0x2F) break;  // the end of the track, timed
      } else if (status == 0xF0 || status == 0xF7) {
        uint64_t len = 0;
        if (!varLen(len)) break;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(len, end - i));
        if (status == 0xF0 && n > 0) {
          std::string bytes(b.substr(i, n));
          // The stored bytes leave out the closing 0xF7. An 0xF7 escape packet is skipped without
          // being stored.
          if (!bytes.empty() && uint8_t(bytes.back()) == 0xF7) bytes.pop_back();
          e.event.status = 0xF0;
          e.event.sysex = static_cast<uint32_t>(tune.sysex.size());
          tune.sysex.push_back(std::move(bytes));
          raw.push_back(e);
        }
        i += n;
      } else if (status >= 0xF0) {
        i += status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;  // system common: skipped
      } else {
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
        // messages carry two.
        const int size = (status & 0xE0) == 0xC0 ? 1 : 2;
        if (i + size > end) break;
        e.event.status = status;
        e.event.data1 = uint8_t(b[i]) & 0x7F;
        e.event.data2 = size == 2 ? uint8_t(b[i + 1]) & 0x7F : 0;
        i += size;
        raw.push_back(e);
      }
      if (raw.size() > kMaxEvents) return false;
    }
    // The tune's length runs to the latest tick of any track, even when the last events were
    // skipped.
    lastTick = std::max(lastTick, tick);
  }
  if (!anyTrack) return false;

  // Events from all tracks merge by tick, then track number, then place in the track, so events on
  // the same tick keep the file's order.
  std::stable_sort(raw.begin(), raw.end(), [](const RawEvent& a, const RawEvent& c) {
    return a.tick != c.tick ? a.tick < c.tick : a.track != c.track ? a.track < c.track : a.order < c.order;
  });
  // Ticks to frames through the tempo map (a tempo of 120 beats a minute until the first change).
  double tempo = 500000, frameAtTempo = 0;
  uint64_t tickAtTempo = 0;
  // Counts the seconds of the last tempo change from its frame, then adds the ticks since it at
  // the current tempo. For example, at 480 ticks a beat and 500000 microseconds a beat, tick 960
  // with no change before it is 960 x 0.5 / 480 = 1 second, so kRate frames. This is right only
  // because events are visited in tick order.
  auto frameOf = [&](uint64_t tick) {
    const double seconds = smpteTicksPerSecond > 0 ? tick / smpteTicksPerSecond
                                                   : frameAtTempo / kRate + (tick - tickAtTempo) * tempo / 1e6 / division;
    return smpteTicksPerSecond > 0 ? seconds * kRate : seconds * kRate;
  };
  for (const RawEvent& r : raw) {
    const double f = frameOf(r.tick);
    if (r.tempo) {
      frameAtTempo = f;
      tickAtTempo = r.tick;
      tempo = r.tempo;
      continue;
    }
    MidiEvent e = r.event;
    e.frame = static_cast<long long>(f + 0.5);
    tune.events.push_back(e);
  }
  // Uses the tempo in force after the last change, which also covers any ticks after it.
  tune.length = static_cast<long long>(frameOf(lastTick) + 0.5);
  error.clear();
  return true;
}

// A synthesizer with its settings and the sound font loaded; kept for the next tune once one
// is closed, since loading the font is the slow part.
struct SynthSlot {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
};

namespace {

std::mutex poolMu;
// Idle and ready, kept to the end of the process: never destroyed, so that a synthesizer still
// pooled at exit stays reachable instead of being dropped among the static objects' teardown.
std::vector<SynthSlot*>& pool = *new std::vector<SynthSlot*>;
// At most this many idle synthesizers are kept; a released one beyond them is deleted.
constexpr size_t kPoolSize = 2;

std::unique_ptr<SynthSlot> AcquireSynth(std::string& error) {
  {
    std::lock_guard<std::mutex> lock(poolMu);
    if (!pool.empty()) {
      std::unique_ptr<SynthSlot> s(pool.back());
      pool.pop_back();
      return s;
    }
  }
  const FluidLibrary& f = Fluid();
  if (!f.ok) {
    error = "Impossible de charger la bibliothèque FluidSynth.";
    return nullptr;
  }
  const std::string font = SoundFont();
  if (font.empty()) {
    error = "Aucune banque de sons General MIDI n'est installée.";
    return nullptr;
  }
  auto s = std::make_unique<SynthSlot>();
  s->settings = f.new_settings();
  f.settings_setnum(s->settings, "synth.sample-rate", kRate);
  f.settings_setnum(s->settings, "synth.gain", 0.4);
  f.settings_setint(s->settings, "synth.lock-memory", 0);
  // Also each FluidSynth call below is made with FluidSynth's own locking off.
  f.settings_setint(s->settings, "synth.threadsafe-api", 0);  // the voice's own lock guards it
  s->synth = f.new_synth(s->settings);
  // When a step fails, whatever was made is deleted again, so the caller only ever gets a full
  // slot or null with error set.
  if (!s->synth || f.sfload(s->synth, font.c_str(), 1) == FLUID_FAILED) {
    if (s->synth) f.delete_synth(s->synth);
    f.delete_settings(s->settings);
    error = "La banque de sons General MIDI est illisible.";
    return nullptr;
  }
  return s;
}

void ReleaseSynth(std::unique_ptr<SynthSlot> s) {
  const FluidLibrary& f = Fluid();
  // Reset before pooling so the next tune starts with default programs, controllers and no
  // sounding notes.
  f.system_reset(s->synth);
  std::lock_guard<std::mutex> lock(poolMu);
  if (pool.size() < kPoolSize) {
    pool.push_back(s.release());
    return;
  }
  f.delete_synth(s->synth);
  f.delete_settings(s->settings);
}

}  // namespace

MidiVoice::~MidiVoice() {
  // A voice already released has no synthesizer left, so it is not returned to the pool twice.
  if (synth_) ReleaseSynth(std::move(synth_));
}

std::shared_ptr<MidiVoice> MidiVoice::Create(std::shared_ptr<const MidiTune> tune, std::string& error) {
  std::unique_ptr<SynthSlot> synth = AcquireSynth(error);
  // error then holds the reason from AcquireSynth.
  if (!synth) return nullptr;
  std::shared_ptr<MidiVoice> v(new MidiVoice);
  v->tune_ = std::move(tune);
  v->synth_ = std::move(synth);
  return v;
}

void MidiVoice::Send(const MidiEvent& e) {
  const FluidLibrary& f = Fluid();
  fluid_synth_t* s = synth_->synth;
  const int ch = e.status & 0x0F;
  switch (e.status & 0xF0) {
    case 0x80: f.noteoff(s, ch, e.data1); break;
    case 0x90: f.noteon(s, ch, e.data1, e.data2); break;  // velocity 0 is a note off
    case 0xA0: f.key_pressure(s, ch, e.data1, e.data2); break;
    case 0xB0: f.cc(s, ch, e.data1, e.data2); break;
    case 0xC0: f.program_change(s, ch, e.data1); break;
    case 0xD0: f.channel_pressure(s, ch, e.data1); break;
    // Pitch bend joins two 7-bit values, low bits first: data1 0 and data2 64 give 8192, the
    // centre.
    case 0xE0: f.pitch_bend(s, ch, e.data1 | (e.data2 << 7)); break;
    case 0xF0: {
      const std::string& bytes = tune_->sysex[e.sysex];
      f.sysex(s, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, nullptr, 0);
      break;
    }
    default: break;
  }
}

void MidiVoice::Release() {
  std::lock_guard<std::mutex> lock(mu_);
  // After this, Render returns 0 and Seek does nothing.
  if (synth_) ReleaseSynth(std::move(synth_));
}

int MidiVoice::Render(float* out, int frames) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!synth_) return 0;
  const FluidLibrary& f = Fluid();
  const auto& events = tune_->events;
  long long limit = frames;
  // With a stop frame set, only the frames up to it are rendered: stopAt_ 1000, position_ 900 and
  // 256 frames give 100. A stop frame already passed gives 0.
  if (stopAt_ >= 0) limit = std::clamp<long long>(stopAt_ - position_, 0, frames);
  int n = 0;
  while (n < limit) {
    while (next_ < events.size() && events[next_].frame <= position_) Send(events[next_++]);
    // At the end of the tune a voice that does not loop returns fewer frames than asked, which
    // tells the caller it has ended. A tune of length 0 never loops, which would otherwise spin
    // here forever.
    if (next_ >= events.size() && position_ >= tune_->length) {
      if (!loop_ || tune_->length <= 0) return n;
      next_ = 0;  // at once from the start; the last notes ring on
      position_ = 0;
      continue;
    }
    const long long until = next_ < events.size() ? events[next_].frame : tune_->length;
    // Each block of frames runs up to the next event's frame, so events are sent on their exact
    // frame, and it takes at least one frame so the loop always moves on.
    const int k = static_cast<int>(std::clamp<long long>(until - position_, 1, limit - n));
    // Writes interleaved frames of kChannels floats, left in the first float of each frame and
    // right in the second, starting at frame n of out.
    f.write_float(synth_->synth, k, out + n * kChannels, 0, kChannels, out + n * kChannels, 1, kChannels);
    position_ += k;
    n += k;
  }
  return n;
}

void MidiVoice::Seek(long long frame) {
  std::lock_guard<std::mutex> lock(mu_);
  if (!synth_) return;
  Fluid().system_reset(synth_->synth);
  const auto& events = tune_->events;
  next_ = 0;
  // The position is in frames and is held within the tune. The stop frame set by SetStopAt does
  // not change.
  position_ = std::clamp<long long>(frame, 0, tune_->length);
  // Programs, controllers and bends before that point apply; notes do not sound.
  for (; next_ < events.size() && events[next_].frame < position_; ++next_) {
    const uint8_t kind = events[next_].status & 0xF0;
    // Note on, note off and key pressure are dropped, so no note from before the seek point is
    // left sounding.
    if (kind != 0x80 && kind != 0x90 && kind != 0xA0) Send(events[next_]);
  }
}

long long MidiVoice::Position() const {
  std::lock_guard<std::mutex> lock(mu_);
  return position_;
}

void MidiVoice::SetLoop(bool loop) {
  std::lock_guard<std::mutex> lock(mu_);
  loop_ = loop;
}

void MidiVoice::SetStopAt(long long frame) {
  std::lock_guard<std::mutex> lock(mu_);
  stopAt_ = frame;
}

}  // namespace ludora::audio
