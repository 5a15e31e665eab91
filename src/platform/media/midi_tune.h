// MIDI tunes: a standard MIDI file (or one wrapped in a RIFF "RMID" form) read into one list of
// events timed in the mixer's frames, and the voice that plays it through FluidSynth's
// synthesizer on the mixer's own clock: each event is given to the synthesizer at its frame, and
// the tune ends when its last event (its tracks' ends included) has played.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/mixer.h"

namespace ludora::audio {

struct MidiEvent {
  long long frame = 0;
  uint8_t status = 0;  // channel message status, or 0xF0 for a system exclusive message
  uint8_t data1 = 0, data2 = 0;
  uint32_t sysex = 0;  // index in MidiTune::sysex (0xF0)
};

struct MidiTune {
  std::vector<MidiEvent> events;  // in playing order
  std::vector<std::string> sysex;  // their bytes, without the leading 0xF0 and the closing 0xF7
  long long length = 0;           // frames to the end of the longest track
};

// Reads the bytes of a file; false with error (UTF-8, French) when it holds no MIDI tune. Tracks
// whose length runs past the end of the file are read as far as the file goes.
bool ReadMidiTune(std::string_view bytes, MidiTune& tune, std::string& error);

struct SynthSlot;  // a FluidSynth synthesizer with the General MIDI sound font loaded

class MidiVoice : public Voice {
 public:
  ~MidiVoice() override;
  // A voice for the tune, its synthesizer ready; null with error (UTF-8, French).
  static std::shared_ptr<MidiVoice> Create(std::shared_ptr<const MidiTune> tune, std::string& error);

  int Render(float* out, int frames) override;
  void Seek(long long frame);  // the tune's state there (programs, controllers), silent
  long long Position() const;
  long long Length() const { return tune_->length; }
  void SetLoop(bool loop);
  void SetStopAt(long long frame);
  // Gives the synthesizer back at once for the next tune (the output may still hold the voice
  // for a block); the voice is silent and ended from then on.
  void Release();

 private:
  MidiVoice() = default;
  void Send(const MidiEvent& e);

  mutable std::mutex mu_;
  std::shared_ptr<const MidiTune> tune_;
  std::unique_ptr<SynthSlot> synth_;
  size_t next_ = 0;
  long long position_ = 0;
  long long stopAt_ = -1;
  bool loop_ = false;
};

}  // namespace ludora::audio
