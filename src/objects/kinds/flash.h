// The Flash movie object: plays a movie of the publication (embedded or on disk) in the Flash
// player control while its page is shown, on command and through its scripts; the movie's
// commands come back as scripts or as calls of the object's "_FSCommand" subroutine.
#pragma once

#include <memory>
#include <string>

#include <QTimer>

#include "objects/base/ludora_obj.h"
#include "platform/services/flash_player.h"

namespace ludora {

class CommandTable;
class ObjectLookup;

class TLudoraFlash : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraFlash(QWidget* parent);
  ~TLudoraFlash() override;

  bool SetProperty(std::string_view name, const PropValue& value) override;
  void HandleMessage(const ObjMessage& m) override;

  // --- Published properties.
  void SetFileName(const std::string& v);
  bool IsOpen() const { return isOpen_; }
  bool AllowScriptAccess() const { return allowScriptAccess_; }

  // --- What the object commands ask of the kind.
  std::string FileNameText() const override { return fileName_; }
  bool SetFileNameText(const std::string& file) override;
  std::string MediaLengthInfo() const override;
  void RefreshFromScript() override;
  QWidget* InnerControl() const override;

  // --- The player: made on page enter, freed on page exit.
  FlashMovie* Movie() const { return movie_.get(); }
  void CreateControl();
  void FreeControl();
  // Opens FileName (stopping an open movie); failures go to the standard error report.
  void Open();

  // The Flash commands.
  void Play(bool loop);
  void Pause();
  void Stop();
  void Rewind();
  void GotoFrame(int frame);
  void Forward();
  void Back();
  std::string GetVar(const std::string& name);
  void SetVar(const std::string& name, const std::string& value);
  bool Playing() const { return pollTimer_.isActive(); }
  bool Paused() const { return paused_; }

  // One tick of the 100 ms poll (public for tests).
  void Poll();
  // A command the movie sent (public for tests).
  void MovieCommand(const std::string& command, const std::string& args);

 protected:
  void PaintObject(QPainter& p) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void ReadyStateChanged(int state);
  void PlaceControl();

  std::unique_ptr<FlashMovie> movie_;
  QTimer pollTimer_;
  std::string fileName_;
  bool fileNameHasVariable_ = false;
  bool isOpen_ = false;
  bool looping_ = false;
  bool paused_ = false;
  bool loadedReported_ = false;
  int scaleMode_ = 0;
  bool useBackgroundColor_ = false;
  bool allowContextMenu_ = false;
  bool allowScriptAccess_ = true;
  bool autoStart_ = true;
  bool loop_ = false;
  bool useFlashLoopSettings_ = false;
  bool autoRewind_ = true;
  std::string loadedAction_, doneAction_, cancelAction_;
};

// FlashPlay, FlashPause, FlashStop, FlashRewind, FlashGotoFrame, FlashForward, FlashBack,
// FlashGetVar, FlashSetVar.
void RegisterFlashCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
