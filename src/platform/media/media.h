// The player's media on its own mixer (platform/media/mixer.h): sound files decoded by FFmpeg,
// MIDI and RMI tunes rendered by FluidSynth, tones and the desktop's sounds, each a voice of the
// one output stream; the pictures of videos decoded by FFmpeg and drawn in a window of the page
// area (or of a media player object), following their sound's position; the mixer lines'
// volumes as gains of the mixer; and the interpreter of the media control command strings.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/services/media_control.h"

class QWidget;

namespace ludora {

namespace audio {
class Mixer;
}

class MixerMediaControl : public QObject, public MediaControlService {
  Q_OBJECT

 public:
  // videoParent: the widget of the page area that holds video windows (none: no video shown).
  explicit MixerMediaControl(QWidget* videoParent);
  ~MixerMediaControl() override;

  // The real path (native) of a file named in a command string, or empty when it is missing.
  std::function<std::string(const std::string&)> resolveFile;

  bool Available() const override { return true; }
  int Open(const std::string& nativePath, std::string& errorText) override;
  bool HasVideo(int id, int& width, int& height) override;
  void ShowVideo(int id, int x, int y, int width, int height) override;
  bool Play(int id, bool loop, std::string& errorText) override;
  bool IsPlaying(int id) const override;
  void Close(int id) override;
  void PlayTone(int hertz, int milliseconds) override;
  void Beep() override;
  void SystemSound(std::string_view name) override;
  void SetVolume(std::string_view line, int value) override;
  int GetVolume(std::string_view line) const override;
  bool SendString(std::string_view command, int& error, std::string& response, std::string& errorText) override;
  void CloseAll() override;
  void ShowVideoIn(int id, QWidget* holder, int x, int y, int width, int height) override;
  void Pause(int id) override;
  bool Resume(int id, bool loop, std::string& errorText) override;
  void Stop(int id) override;
  void Seek(int id, long long ms) override;
  long long PositionMs(int id) const override;
  long long LengthMs(int id) const override;

  int openCount() const { return static_cast<int>(media_.size()); }
  audio::Mixer& mixer() { return *mixer_; }
  // The window that shows a medium's pictures (null when none is shown).
  QWidget* VideoWindow(int id) const;

 private:
  struct Medium;
  Medium* Find(int id) const;
  int OpenFile(const std::string& nativePath, std::string& errorText);  // UTF-8 text
  void VoiceEnded(int voice, unsigned tag);
  bool Start(Medium& m, long long fromMs, long long toMs);
  void Hold(Medium& m, bool hold);
  void SeekMedium(Medium& m, long long ms);
  void ApplyVolumes();
  void FollowVideos();
  // The command string interpreter (returns the error number, 0 on success).
  int Interpret(std::string_view command, std::string& response, int& waitFor);

  QPointer<QWidget> videoParent_;
  std::unique_ptr<audio::Mixer> mixer_;
  std::map<int, std::unique_ptr<Medium>> media_;
  std::map<std::string, int> aliases_;  // upper case alias -> id
  std::map<std::string, int> volumes_;  // line -> 0..65535
  QTimer videoClock_;                    // pictures follow their sound while any is shown
  int nextId_ = 1;
  int closeGeneration_ = 0;  // grows on CloseAll: waits in progress end
};

}  // namespace ludora
