/*
 * Plays a media file through the host's media control service, with an optional tool bar of play,
 * pause and stop buttons and a track bar. The file is opened when the page is entered, or when the
 * start page is first shown, and closed on page exit or when the host closes. While playing, a 100
 * ms timer reads the position into the track bar and the bound variable through WritePosition;
 * moving the thumb by hand seeks. The service is used only while its life token is alive, and
 * device_ 0 means that nothing is open.
 */
#include "objects/kinds/media_player.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "objects/base/kind_commands.h"
#include "objects/kinds/picture.h"
#include "objects/kinds/push_button.h"
#include "objects/kinds/track_bar.h"
#include "platform/services/services.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/qt/picture.h"
#include "platform/services/media_control.h"
#include "script/vars.h"

namespace ludora {

namespace {

inline constexpr int kPlayAction = 14;
inline constexpr int kCancelAction = 15;
inline constexpr int kFollowMs = 100;
inline constexpr int kBarHeight = 28;
inline constexpr int kButtonSize = 24;

// The pictures of the controls, looked up like any file of the publication (cp1252 names).
constexpr const char* kPlayPicture = "Lecteur_multim\xE9" "dia_Bouton_Lire.png";
constexpr const char* kPausePicture = "Lecteur_multim\xE9" "dia_Bouton_Pause.png";
constexpr const char* kStopPicture = "Lecteur_multim\xE9" "dia_Bouton_Stopper.png";
constexpr const char* kTrackPicture = "Potentiom\xE8" "tre_Guide.png";
constexpr const char* kThumbPicture = "Potentiom\xE8" "tre_Bouton.png";

enum Glyph { kGlyphPlay, kGlyphPause, kGlyphStop };

// A button of the tool bar: its picture, or a bevelled button with the usual sign drawn on it
// when the publication has no picture for it.
class TMediaControlBtn : public TLudoraPushBtn {
 public:
  TMediaControlBtn(QWidget* parent, Glyph glyph) : TLudoraPushBtn(parent), glyph_(glyph) {
    SetStandAlone(true);
    SetUseXPTheme(false);
  }
  // With the picture available, the button shows it as its up image, with no outline. Otherwise
  // drawn_ stays true and DrawShape draws the sign.
  void UsePicture(ObjectHost* host, const char* picture) {
    SetHost(host);
    auto pic = host ? host->LoadPicture(picture) : nullptr;
    drawn_ = !pic || pic->isNull();
    if (!drawn_) {
      SetProperty("UpImage", PropValue::Text(picture));
      SetImageStyle(ldbsIndividual);
      SetLineWidth(0);
    }
    if (host) setCursor(host->ObjectCursor(kCursorHotSpot));
  }

 protected:
  // The sign's size s is half the smaller side minus 2, at least 4: a 24-pixel button gives s = 10
  // and h = 5. The sign moves one pixel right and down while pressed and turns grey when disabled.
  void DrawShape(QPainter& p) override {
    TLudoraPushBtn::DrawShape(p);
    if (!drawn_) return;
    const QColor ink = isEnabled() ? QColor(0, 0, 0) : QColor(0x80, 0x80, 0x80);
    const int s = std::max(4, std::min(width(), height()) / 2 - 2);
    const QPointF c(width() / 2.0 + (Pressed() ? 1 : 0), height() / 2.0 + (Pressed() ? 1 : 0));
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const double h = s / 2.0;
    if (glyph_ == kGlyphPlay) {
      QPainterPath tri;
      tri.moveTo(c.x() - h * 0.8, c.y() - h);
      tri.lineTo(c.x() + h, c.y());
      tri.lineTo(c.x() - h * 0.8, c.y() + h);
      tri.closeSubpath();
      p.drawPath(tri);
    } else if (glyph_ == kGlyphPause) {
      p.drawRect(QRectF(c.x() - h, c.y() - h, h * 0.7, 2 * h));
      p.drawRect(QRectF(c.x() + h * 0.3, c.y() - h, h * 0.7, 2 * h));
    } else {
      p.drawRect(QRectF(c.x() - h * 0.85, c.y() - h * 0.85, h * 1.7, h * 1.7));
    }
    p.restore();
  }

 private:
  Glyph glyph_;
  bool drawn_ = true;
};

}  // namespace

TLudoraMediaPlayer::TLudoraMediaPlayer(QWidget* parent) : TLudoraObj(parent, 18) {
  follow_.setInterval(kFollowMs);
  connect(&follow_, &QTimer::timeout, this, [this] { FollowPosition(); });
  fillColor_ = 0;  // the picture area is black, as a player's
}

// Closing removes the service's handler, which captures this, before the object goes.
TLudoraMediaPlayer::~TLudoraMediaPlayer() { Close(); }

bool TLudoraMediaPlayer::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "FileName") fileName_ = v.s;
  else if (name == "VarName") varName_ = v.s;
  else if (name == "Loop") loop_ = v.i != 0;
  else if (name == "ShowControls") showControls_ = v.i != 0;
  else if (name == "PaintMode") paintMode_ = v.i;
  else if (name == "ClickAction") clickAction_ = v.s;
  else if (name == "PlayAction") playAction_ = v.s;
  else if (name == "DoneAction") doneAction_ = v.s;
  else if (name == "CancelAction") cancelAction_ = v.s;
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraMediaPlayer::Loaded() {
  if (host_) setCursor(host_->ObjectCursor(kCursorStandard));
  // Without controls the bound variable starts at "0". With controls, the variable name is handed
  // to the track bar.
  if (showControls_) BuildControls();
  else if (host_ && !varName_.empty()) host_->vars().SetVariable(varName_, "0");
  LayoutControls();
  UpdateControls();
}

void TLudoraMediaPlayer::BuildControls() {
  playBtn_ = new TMediaControlBtn(this, kGlyphPlay);
  pauseBtn_ = new TMediaControlBtn(this, kGlyphPause);
  stopBtn_ = new TMediaControlBtn(this, kGlyphStop);
  static_cast<TMediaControlBtn*>(playBtn_)->UsePicture(host_, kPlayPicture);
  static_cast<TMediaControlBtn*>(pauseBtn_)->UsePicture(host_, kPausePicture);
  static_cast<TMediaControlBtn*>(stopBtn_)->UsePicture(host_, kStopPicture);
  playBtn_->OnOwnerClick = [this] { Play(); };
  pauseBtn_->OnOwnerClick = [this] { Pause(); };
  stopBtn_->OnOwnerClick = [this] { Stop(); };

  trackBar_ = new TLudoraTrackBar(this);
  trackBar_->SetHost(host_);
  trackBar_->SetProperty("VarName", PropValue::Text(varName_));
  // Maximum 1 holds until Open sets the length. The track and thumb pictures are used only when
  // the publication has them.
  trackBar_->SetProperty("Maximum", PropValue::Int(1));
  trackBar_->SetProperty("TrackHeight", PropValue::Int(4));
  trackBar_->SetProperty("ThumbWidth", PropValue::Int(10));
  trackBar_->SetProperty("ThumbHeight", PropValue::Int(18));
  trackBar_->SetFillColor(0x00C0C0C0u);
  if (host_) {
    if (auto pic = host_->LoadPicture(kTrackPicture); pic && !pic->isNull())
      trackBar_->SetProperty("TrackImageFile", PropValue::Text(kTrackPicture));
    if (auto pic = host_->LoadPicture(kThumbPicture); pic && !pic->isNull())
      trackBar_->SetProperty("ThumbImageFile", PropValue::Text(kThumbPicture));
  }
  trackBar_->Loaded();
  trackBar_->OnChange = [this](int value) {
    // following_ is set while the program moves the thumb, so only the reader's moves seek and
    // write the position.
    if (following_ || !device_) return;
    if (MediaControlService* s = Service()) s->Seek(device_, value);
    WritePosition(value);
  };
}

QRect TLudoraMediaPlayer::DisplayArea() const {
  QRect r = rect();
  if (showControls_) r.setBottom(r.bottom() - kBarHeight);
  return r;
}

void TLudoraMediaPlayer::LayoutControls() {
  if (!playBtn_) return;
  // Buttons are 24 pixels square, 2 pixels below the top of the 28-pixel bar, at x = 2, 28 and 54.
  // The track bar starts at 84 and ends 4 pixels before the right edge.
  const int y = height() - kBarHeight + (kBarHeight - kButtonSize) / 2;
  int x = 2;
  for (TLudoraPushBtn* b : {playBtn_, pauseBtn_, stopBtn_}) {
    b->setGeometry(x, y, kButtonSize, kButtonSize);
    x += kButtonSize + 2;
  }
  trackBar_->setGeometry(x + 4, y, std::max(1, width() - x - 8), kButtonSize);
}

void TLudoraMediaPlayer::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
  LayoutControls();
  PlaceVideo();
}

void TLudoraMediaPlayer::UpdateControls() {
  if (!playBtn_) return;
  const bool open = device_ != 0;
  // Play is enabled when stopped or paused, pause only while playing, and stop while playing,
  // while paused or when the position is past 0. All controls are disabled with no device.
  playBtn_->SetEnabledState(open && (!playing_ || paused_));
  pauseBtn_->SetEnabledState(open && playing_ && !paused_);
  stopBtn_->SetEnabledState(open && (playing_ || paused_ || lastPosition_ > 0));
  trackBar_->SetEnabledState(open);
}

MediaControlService* TLudoraMediaPlayer::Service() const {
  // Checked on every call, so a service whose life token has expired is never called.
  return service_ && !serviceLife_.expired() ? service_ : nullptr;
}

QRect TLudoraMediaPlayer::VideoRect() const {
  const QRect area = DisplayArea();
  if (source_.isEmpty() || area.isEmpty()) return area;
  // Normal mode shows the video at its own size in the top-left corner. Example: in stretch-aspect
  // mode, 640x480 in a 400x400 area gives 400x300 at a vertical offset of 50. Other modes, or no
  // video, use the whole area.
  switch (paintMode_) {
    case pNormal: return QRect(area.topLeft(), source_);
    case pStretchAspect: {
      QSize fit = source_.scaled(area.size(), Qt::KeepAspectRatio);
      return QRect(area.left() + (area.width() - fit.width()) / 2, area.top() + (area.height() - fit.height()) / 2,
                   fit.width(), fit.height());
    }
    default: return area;
  }
}

void TLudoraMediaPlayer::PlaceVideo() {
  MediaControlService* s = Service();
  if (!s || !device_ || source_.isEmpty()) return;
  // The intersection clips a normal-mode video larger than the area. Audio alone has an empty
  // source and places nothing.
  const QRect r = VideoRect() & DisplayArea();
  if (r.isEmpty()) return;
  s->ShowVideoIn(device_, this, r.x(), r.y(), r.width(), r.height());
}

void TLudoraMediaPlayer::Open() {
  // Closing first releases any device already open, so a reopen does not keep two.
  Close();
  if (!host_) return;
  Services* services = host_->services();
  service_ = services ? services->mediaControl : nullptr;
  if (!service_ || !service_->Available()) return;
  serviceLife_ = service_->LifeToken();
  const std::string name = Expanded(fileName_);
  if (TrimView(name).empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const std::string path = host_->FindPublicationFile(name);
  std::string error;
  // The service gives device 0 when it fails to open the file. A file not found is never handed to
  // it.
  int device = path.empty() ? 0 : service_->Open(path, error);
  QApplication::restoreOverrideCursor();
  if (path.empty()) {
    host_->ShowErrorBox("Fichier introuvable !");
    return;
  }
  if (!device) {
    // The device's text without its leading word (the device's name).
    std::size_t space = error.find(' ');
    // The service's error text is shown without its first word.
    host_->ShowErrorBox(space == std::string::npos ? error : error.substr(space + 1));
    return;
  }
  device_ = device;
  service_->SetHandler(device_, [this](int notification) { Ended(notification); });
  int w = 0, h = 0;
  source_ = service_->HasVideo(device_, w, h) && w > 0 && h > 0 ? QSize(w, h) : QSize();  // empty: no pictures
  if (!source_.isEmpty() && AnsiSameText(ExtractFileExt(path), ".wmv")) service_->Seek(device_, 0);
  PlaceVideo();
  // The length is at least 1 ms and capped at the int range. following_ makes any OnChange the new
  // maximum causes be ignored.
  const long long length = std::max<long long>(service_->LengthMs(device_), 1);
  if (trackBar_) {
    following_ = true;
    trackBar_->SetMaximum(static_cast<int>(std::min<long long>(length, 0x7FFFFFFF)));
    following_ = false;
  }
  // -1 makes WritePosition write even a position of 0.
  lastPosition_ = -1;
  WritePosition(std::max<long long>(service_->PositionMs(device_), 0));
  UpdateControls();
}

void TLudoraMediaPlayer::Close() {
  follow_.stop();
  if (MediaControlService* s = Service(); s && device_) {
    // The handler is removed before closing, so a notification raised by the close does not reach
    // Ended.
    s->SetHandler(device_, {});
    s->Close(device_);
  }
  device_ = 0;
  playing_ = paused_ = false;
  source_ = QSize();
  UpdateControls();
}

void TLudoraMediaPlayer::Reopen() {
  // Only while the page is entered; otherwise the new name is used at the next entry.
  if (entered_) Open();
}

bool TLudoraMediaPlayer::SetFileNameText(const std::string& file) {
  fileName_ = file;
  Reopen();
  return true;
}

std::string TLudoraMediaPlayer::MediaLengthInfo() const {
  MediaControlService* s = Service();
  if (!s || !device_) return "0";
  return std::to_string(std::max<long long>(s->LengthMs(device_), 0));
}

void TLudoraMediaPlayer::WritePosition(long long ms) {
  // An unchanged position is skipped, so the variable is not written again on every timer tick.
  if (ms == lastPosition_) return;
  lastPosition_ = ms;
  if (trackBar_) {
    following_ = true;
    trackBar_->SetValue(static_cast<int>(std::min<long long>(ms, 0x7FFFFFFF)));
    following_ = false;
  }
  if (host_ && !varName_.empty()) host_->vars().SetVariable(varName_, std::to_string(ms));
}

void TLudoraMediaPlayer::FollowPosition() {
  MediaControlService* s = Service();
  // With no device, the timer stops itself.
  if (!s || !device_) return follow_.stop();
  // A drag of the thumb is the reader's: the position shows again once it is let go.
  if (trackBar_ && trackBar_->Dragging()) return;
  WritePosition(std::max<long long>(s->PositionMs(device_), 0));
}

void TLudoraMediaPlayer::Play() {
  MediaControlService* s = Service();
  if (!s || !device_) return;
  std::string error;
  // Loop is passed to the service. An error box shows only when the service gives a text.
  if (!s->Resume(device_, loop_, error)) {
    if (!error.empty() && host_) host_->ShowErrorBox(error);
    return;
  }
  playing_ = true;
  paused_ = false;
  follow_.start();
  UpdateControls();
  RunObjectScript(playAction_, kPlayAction, 0);
}

void TLudoraMediaPlayer::Pause() {
  MediaControlService* s = Service();
  if (!s || !device_ || !playing_ || paused_) return;
  s->Pause(device_);
  paused_ = true;
  follow_.stop();
  // Reads the position once more after the timer stops, so the display matches the point of the
  // pause.
  FollowPosition();
  UpdateControls();
}

void TLudoraMediaPlayer::Stop() {
  // CancelAction runs only when a device was stopped. The Rewind command stops without running it.
  if (Rewind()) RunObjectScript(cancelAction_, kCancelAction, 0);
}

bool TLudoraMediaPlayer::Rewind() {
  // To the start, stopped, as a media device's rewind does.
  MediaControlService* s = Service();
  if (!s || !device_) return false;
  s->Stop(device_);
  playing_ = paused_ = false;
  follow_.stop();
  WritePosition(0);
  UpdateControls();
  return true;
}

void TLudoraMediaPlayer::Ended(int notification) {
  if (!device_) return;
  // Aborted notifications are ignored. A successful end with Loop set restarts from the start. If
  // that fails, or the end was not successful, the player stops at 0, and only a successful end
  // runs DoneAction.
  if (notification == MediaControlService::kNotifyAborted) return;
  MediaControlService* s = Service();
  if (!s) return;
  playing_ = paused_ = false;
  follow_.stop();
  if (notification == MediaControlService::kNotifySuccessful && loop_) {
    // Loop: from the start again (a medium played with its loop ends only by failing).
    std::string error;
    s->Stop(device_);
    if (s->Resume(device_, true, error)) {
      playing_ = true;
      follow_.start();
      UpdateControls();
      return;
    }
  }
  s->Stop(device_);
  WritePosition(0);
  UpdateControls();
  if (notification == MediaControlService::kNotifySuccessful) RunObjectScript(doneAction_, objevent::kPlayDone, 0);
}

void TLudoraMediaPlayer::DrawShape(QPainter& p) {
  // The picture area is filled in the object's colour; the tool bar strip gets a light top line
  // and a darker bottom line.
  PaintRectShape(p, DisplayArea());
  if (!showControls_) return;
  // The tool bar: a raised strip in the colour of buttons.
  const QRect bar(0, height() - kBarHeight, width(), kBarHeight);
  p.fillRect(bar, QColor(0xF0, 0xF0, 0xF0));
  p.setPen(QColor(0xFF, 0xFF, 0xFF));
  p.drawLine(bar.topLeft(), bar.topRight());
  p.setPen(QColor(0xA0, 0xA0, 0xA0));
  p.drawLine(bar.bottomLeft(), bar.bottomRight());
}

void TLudoraMediaPlayer::mouseReleaseEvent(QMouseEvent* e) {
  // Clicks on the tool bar do not count; only a left-button release in the picture area while
  // enabled runs ClickAction.
  if (e->button() == Qt::LeftButton && isEnabled() && DisplayArea().contains(e->position().toPoint()))
    RunObjectScript(clickAction_, objevent::kClick, 0);
  TLudoraObj::mouseReleaseEvent(e);
}

void TLudoraMediaPlayer::HandleMessage(const ObjMessage& m) {
  switch (m.msg) {
    // The file is opened on page entry and closed on exit or host closing. The base then handles
    // the message too.
    case OM_PAGEENTER:
      entered_ = true;
      Open();
      break;
    case OM_PAGESHOWN:
      // The start page is shown without being entered (the window is still being made).
      if (m.param == 0 && !entered_) {
        entered_ = true;
        Open();
      }
      break;
    case OM_PAGEEXIT:
      entered_ = false;
      Close();
      break;
    case OM_HOSTNOTIFY:
      if (m.param == kHostClosing) {
        entered_ = false;
        Close();
      }
      break;
    default: break;
  }
  TLudoraObj::HandleMessage(m);
}

// --- Commands

namespace {

// The commands act on the player found for the command and use no parameters.
void PlayCommand(TLudoraMediaPlayer& player, TActionEval&) { player.Play(); }
void StopCommand(TLudoraMediaPlayer& player, TActionEval&) { player.Stop(); }
void PauseCommand(TLudoraMediaPlayer& player, TActionEval&) { player.Pause(); }
void RewindCommand(TLudoraMediaPlayer& player, TActionEval&) { player.Rewind(); }

}  // namespace

void RegisterMediaPlayerCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::MediaPlayerPlay, lookup, PlayCommand);
  BindKindCommand(table, Cmd::MediaPlayerStop, lookup, StopCommand);
  BindKindCommand(table, Cmd::MediaPlayerPause, lookup, PauseCommand);
  BindKindCommand(table, Cmd::MediaPlayerRewind, lookup, RewindCommand);
}

}  // namespace ludora
