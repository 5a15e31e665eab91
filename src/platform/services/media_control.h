// The media the player plays: sound and video files, MIDI tunes, tones and system sounds, the
// volumes of the mixer lines, and the media control command strings of MCICommand.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ludora {

class MediaControlService {
 public:
  // How a medium's play ended, as its notification tells it.
  enum Notification { kNotifySuccessful = 1, kNotifySuperseded = 2, kNotifyAborted = 4, kNotifyFailure = 8 };

  virtual ~MediaControlService() = default;

  // False when this system plays no media (the commands then answer that they are not available).
  virtual bool Available() const = 0;

  // Opens a medium from a file (native path), waiting until it is ready: its device id (> 0),
  // or 0 with errorText the device's error text led by the device's name ("MCI ...").
  // Texts given back are in the publication's character set (cp1252).
  virtual int Open(const std::string& nativePath, std::string& errorText) = 0;
  // The medium shows pictures; width and height of its source (0 when unknown).
  virtual bool HasVideo(int id, int& width, int& height) = 0;
  // Shows the medium's pictures in a window at (x, y) of the page area, of that size.
  virtual void ShowVideo(int id, int x, int y, int width, int height) = 0;
  // Plays from the start (loop: without end and without notification); false with errorText.
  virtual bool Play(int id, bool loop, std::string& errorText) = 0;
  virtual bool IsPlaying(int id) const = 0;
  // Stops, hides its window and frees the medium; an unknown id is ignored.
  virtual void Close(int id) = 0;
  // Called on the interface thread, never inside the call that started the play.
  std::function<void(int id, int notification)> onNotify;

  // A sine of that frequency; the simple beep; a sound of the desktop's theme by its system
  // name ("SystemAsterisk"...), the simple beep for any other name.
  virtual void PlayTone(int hertz, int milliseconds) = 0;
  virtual void Beep() = 0;
  virtual void SystemSound(std::string_view name) = 0;

  // Mixer lines by their device name ("Wave", "Midi"...; any other name the master), volume
  // 0 to 65535.
  virtual void SetVolume(std::string_view line, int value) = 0;
  virtual int GetVolume(std::string_view line) const = 0;

  // Carries out one command string: error 0 on success, else its number, with errorText the
  // text for it; response: the answer text. False when no media control exists here.
  virtual bool SendString(std::string_view command, int& error, std::string& response, std::string& errorText) = 0;
  // Closes every medium, those opened by command strings included.
  virtual void CloseAll() = 0;
};

class NullMediaControl : public MediaControlService {
 public:
  bool Available() const override { return false; }
  int Open(const std::string&, std::string& errorText) override {
    errorText.clear();
    return 0;
  }
  bool HasVideo(int, int&, int&) override { return false; }
  void ShowVideo(int, int, int, int, int) override {}
  bool Play(int, bool, std::string&) override { return false; }
  bool IsPlaying(int) const override { return false; }
  void Close(int) override {}
  void PlayTone(int, int) override {}
  void Beep() override {}
  void SystemSound(std::string_view) override {}
  void SetVolume(std::string_view, int) override {}
  int GetVolume(std::string_view) const override { return 0; }
  bool SendString(std::string_view, int&, std::string&, std::string&) override { return false; }
  void CloseAll() override {}
};

}  // namespace ludora
