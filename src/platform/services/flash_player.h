// The Flash player that the Flash object hosts: one player control per open object, playing a
// movie given as bytes, driven by the object's commands and telling the object about loading and
// the commands the movie sends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace ludora {

struct FlashPlayerSettings {
  int scaleMode = 0;          // 0 show all, 1 no border, 2 exact fit, 3 no scale
  bool contextMenu = false;
  bool useBackground = false;
  std::uint32_t background = 0;  // 0xRRGGBB, with useBackground
};

// One player control. Its calls never wait for the movie except GetVariable; until the movie
// has loaded, the timeline answers as a movie that stands on its first frame.
class FlashMovie {
 public:
  virtual ~FlashMovie() = default;

  // The player's window, a child of the parent given at creation.
  virtual QWidget* Control() = 0;

  // Loads a movie from its bytes. readFile gives the bytes of the files the movie refers to,
  // by their names relative to the movie (false: there is none). False with error when the
  // bytes are not a whole movie: the player then holds no movie.
  using FileReader = std::function<bool(const std::string& name, std::string& bytes)>;
  virtual bool Load(std::string bytes, FileReader readFile, bool autoStart, bool ownLoop, std::string& error) = 0;

  // 0 loading, 3 interactive, 4 complete (the movie's frames are all there).
  virtual int ReadyState() const = 0;

  virtual bool IsPlaying() const = 0;
  virtual void Play() = 0;
  virtual void StopPlay() = 0;
  // To the first frame, stopped there.
  virtual void Rewind() = 0;
  // frame: 1 is the first; stopped there.
  virtual void GotoFrame(int frame) = 0;
  virtual int CurrentFrame() const = 0;  // 1 is the first; 0 when not known
  virtual int TotalFrames() const = 0;   // 0 when not known
  // Keeps playing from the first frame at the end (the movie's own loop) or stops there.
  virtual void SetOwnLoop(bool on) = 0;

  // A variable of the movie's main timeline: empty when it has none or the player does not
  // answer within a short time.
  virtual std::string GetVariable(const std::string& name) = 0;
  virtual void SetVariable(const std::string& name, const std::string& value) = 0;

  // The ready state changed; the movie sent a command (fscommand) with its argument. Called on
  // the interface thread, never inside a call made by the object.
  std::function<void(int readyState)> onReadyState;
  std::function<void(const std::string& command, const std::string& args)> onCommand;
};

class FlashPlayerService {
 public:
  virtual ~FlashPlayerService() = default;
  // The player's files are there.
  virtual bool Available() const = 0;
  // A player control inside parent; null when no player can be made.
  virtual std::unique_ptr<FlashMovie> CreatePlayer(QWidget* parent, const FlashPlayerSettings& settings) = 0;
};

class NullFlashPlayer : public FlashPlayerService {
 public:
  bool Available() const override { return false; }
  std::unique_ptr<FlashMovie> CreatePlayer(QWidget*, const FlashPlayerSettings&) override { return nullptr; }
};

}  // namespace ludora
