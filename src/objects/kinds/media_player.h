// The media player object: a sound or video file played in the object's area, with a tool bar of
// play, pause and stop buttons and a position track bar. Its medium is opened when its page is
// entered and closed when the page is left; the media service plays it.
#pragma once

#include <memory>
#include <string>

#include <QTimer>

#include "objects/base/ludora_obj.h"

namespace ludora {

class CommandTable;
class MediaControlService;
class ObjectLookup;
class TLudoraPushBtn;
class TLudoraTrackBar;

class TLudoraMediaPlayer : public TLudoraObj {
  Q_OBJECT
 public:
  explicit TLudoraMediaPlayer(QWidget* parent);
  ~TLudoraMediaPlayer() override;
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;
  void HandleMessage(const ObjMessage& m) override;

  // The medium is open (between page enter and exit, when the file could be opened).
  bool IsOpen() const { return device_ != 0; }
  bool Playing() const { return playing_; }
  bool Paused() const { return paused_; }
  // The controls, while ShowControls is on (null otherwise).
  TLudoraPushBtn* PlayBtn() const { return playBtn_; }
  TLudoraPushBtn* PauseBtn() const { return pauseBtn_; }
  TLudoraPushBtn* StopBtn() const { return stopBtn_; }
  TLudoraTrackBar* TrackBar() const { return trackBar_; }
  // Where the medium's pictures show (object coordinates) for the mode and the source size.
  QRect VideoRect() const;
  // The area above the tool bar.
  QRect DisplayArea() const;

  // MediaPlayerPlay, MediaPlayerStop, MediaPlayerPause, MediaPlayerRewind (and the buttons).
  void Play();
  void Stop();
  void Pause();
  bool Rewind();  // false when no medium is open
  // Opens the file again (RefreshObject), or closes and opens a new one (SetObjectFileName).
  void Reopen();
  // One tick of the position follower (public for tests).
  void FollowPosition();

  std::string FileNameText() const override { return fileName_; }
  bool SetFileNameText(const std::string& file) override;
  std::string MediaLengthInfo() const override;
  void RefreshFromScript() override { Reopen(); }

 protected:
  void DrawShape(QPainter& p) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Open();
  void Close();
  void Ended(int notification);
  void BuildControls();
  void LayoutControls();
  void UpdateControls();
  void PlaceVideo();
  // The service while it lives (null otherwise).
  MediaControlService* Service() const;
  void WritePosition(long long ms);

  std::string fileName_;
  std::string varName_;
  bool loop_ = false;
  bool showControls_ = true;
  int paintMode_ = 1;  // pStretch
  std::string clickAction_, playAction_, doneAction_, cancelAction_;

  MediaControlService* service_ = nullptr;
  std::weak_ptr<const int> serviceLife_;
  int device_ = 0;
  bool entered_ = false;
  bool playing_ = false;
  bool paused_ = false;
  QSize source_;
  long long lastPosition_ = -1;
  bool following_ = false;  // the follower sets the track bar: no seek
  QTimer follow_;

  TLudoraPushBtn* playBtn_ = nullptr;
  TLudoraPushBtn* pauseBtn_ = nullptr;
  TLudoraPushBtn* stopBtn_ = nullptr;
  TLudoraTrackBar* trackBar_ = nullptr;
};

// MediaPlayerPlay, MediaPlayerStop, MediaPlayerPause and MediaPlayerRewind (name).
void RegisterMediaPlayerCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
