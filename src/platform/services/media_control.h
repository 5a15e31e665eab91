// The media the player plays: sound and video files, MIDI tunes, tones and system sounds, the
// volumes of the mixer lines, and the media control command strings of MCICommand.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace ludora {

class MediaControlService {
 public:
  // How a medium's play ended, as its notification tells it.
  enum Notification { kNotifySuccessful = 1, kNotifySuperseded = 2, kNotifyAborted = 4, kNotifyFailure = 8 };

  virtual ~MediaControlService() = default;

  // False when this system plays no media (the commands then answer that they are not available).
  virtual bool Available() const = 0;
  // True when media are not available because the player's files are not installed: the player
  // then said once which package brings them, and the commands fail without a box each.
  virtual bool FilesMissing() const { return false; }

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

  // What the media player objects ask besides: their medium's pictures in a window of their own
  // (holder) at (x, y) of it and of that size; pausing, playing on from where it is (from the
  // start once at the end), stopping with a rewind, seeking, and the position and length in
  // milliseconds (-1 for an unknown id).
  virtual void ShowVideoIn(int id, QWidget* holder, int x, int y, int width, int height) = 0;
  virtual void Pause(int id) = 0;
  virtual bool Resume(int id, bool loop, std::string& errorText) = 0;
  virtual void Stop(int id) = 0;
  virtual void Seek(int id, long long ms) = 0;
  virtual long long PositionMs(int id) const = 0;
  virtual long long LengthMs(int id) const = 0;

  // The notifications of one medium go to its own handler instead of onNotify (a media player
  // object owns that medium); an empty handler gives it back. Closing the medium forgets it.
  void SetHandler(int id, std::function<void(int notification)> handler) {
    if (handler) handlers_[id] = std::move(handler);
    else handlers_.erase(id);
  }
  // Lives as long as the service: holders of media that may outlive it (page objects freed
  // after the window's services) look here before they close their medium.
  std::weak_ptr<const int> LifeToken() const { return life_; }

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

 protected:
  // Hands a notification to the medium's handler, or to onNotify.
  void Deliver(int id, int notification) {
    if (auto it = handlers_.find(id); it != handlers_.end()) {
      auto handler = it->second;  // the handler may close the medium
      handler(notification);
    } else if (onNotify) {
      onNotify(id, notification);
    }
  }
  void Forget(int id) { handlers_.erase(id); }
  void ForgetAll() { handlers_.clear(); }

 private:
  std::map<int, std::function<void(int)>> handlers_;
  std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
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
  void ShowVideoIn(int, QWidget*, int, int, int, int) override {}
  void Pause(int) override {}
  bool Resume(int, bool, std::string&) override { return false; }
  void Stop(int) override {}
  void Seek(int, long long) override {}
  long long PositionMs(int) const override { return -1; }
  long long LengthMs(int) const override { return -1; }
  void PlayTone(int, int) override {}
  void Beep() override {}
  void SystemSound(std::string_view) override {}
  void SetVolume(std::string_view, int) override {}
  int GetVolume(std::string_view) const override { return 0; }
  bool SendString(std::string_view, int&, std::string&, std::string&) override { return false; }
  void CloseAll() override {}
};

}  // namespace ludora
