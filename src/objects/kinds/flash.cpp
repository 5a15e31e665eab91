/*
 * Plays a publication's movie through a player control from the host's services. The control is
 * made on page enter, or when the start page is shown, and freed on page exit. Open reads the file
 * through the host and loads it with a reader for the movie's own references. While a movie plays,
 * the 100 ms poll timer is running: Poll sees the end and then loops or runs the done script. The
 * movie's commands run directly as scripts or, through a posted event, as a call of the object's
 * "_FSCommand" subroutine.
 */
#include "objects/kinds/flash.h"

#include <QApplication>
#include <QPainter>

#include "objects/base/kind_commands.h"
#include "objects/base/variable_watch.h"
#include "pages/qt/colors.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/services/services.h"
#include "script/mathparser.h"
#include "script/vars.h"
#include "script/options.h"

namespace ludora {

namespace {

// Posting this event makes the "_FSCommand" call happen later from the event loop, not inside the
// player's callback.
constexpr QEvent::Type kDeferredEvent = static_cast<QEvent::Type>(QEvent::User + OM_DEFERRED);

// A command of the movie for the object's "_FSCommand" subroutine.
struct DeferredCommand : QEvent {
  // Holds its own copy of the command and arguments, so queued commands do not overwrite each
  // other's values.
  DeferredCommand(std::string c, std::string a) : QEvent(kDeferredEvent), command(std::move(c)), args(std::move(a)) {}
  std::string command, args;
};

// The texts of the object's failures to open a movie.
std::string MissingMovieMessage(const std::string& file) { return "Le fichier \"" + file + "\" est introuvable."; }
std::string BadMovieMessage(const std::string& file) {
  return "Le fichier \"" + file + "\" n'est pas un film Flash valide.";
}
// PaintObject draws this text when the services offer no player.
constexpr char kNoPlayerMessage[] = "Requires Flash Player";

}  // namespace

// Whether this timer is active is what Playing() reports.
TLudoraFlash::TLudoraFlash(QWidget* parent) : TLudoraObj(parent, 22) {
  pollTimer_.setInterval(100);
  connect(&pollTimer_, &QTimer::timeout, this, [this] { Poll(); });
}

// FreeControl stops the poll and drops the player before the object goes.
TLudoraFlash::~TLudoraFlash() { FreeControl(); }

bool TLudoraFlash::SetProperty(std::string_view name, const PropValue& v) {
  // Each known name returns true; any other name goes to the base class.
  if (name == "FileName") SetFileName(v.s);
  else if (name == "ScaleMode") scaleMode_ = v.i;
  else if (name == "UseBackgroundColor") useBackgroundColor_ = v.i != 0;
  else if (name == "AllowContextMenu") allowContextMenu_ = v.i != 0;
  else if (name == "AllowScriptAccess") allowScriptAccess_ = v.i != 0;
  else if (name == "AutoStart") autoStart_ = v.i != 0;
  else if (name == "Loop") loop_ = v.i != 0;
  else if (name == "UseFlashLoopSettings") useFlashLoopSettings_ = v.i != 0;
  else if (name == "AutoRewind") autoRewind_ = v.i != 0;
  else if (name == "LoadedAction") loadedAction_ = v.s;
  else if (name == "DoneAction") doneAction_ = v.s;
  else if (name == "CancelAction") cancelAction_ = v.s;
  else return TLudoraObj::SetProperty(name, v);
  return true;
}

void TLudoraFlash::SetFileName(const std::string& v) {
  fileName_ = v;
  // A file name made of variables follows them: the movie opens again when one changes.
  std::vector<std::string> names = VariableWatchers::NamesShownIn(fileName_);
  // The OM_VARCHANGED handler reopens the movie only when this is set.
  fileNameHasVariable_ = !names.empty();
  VariableWatchers::Instance().Watch(this, std::move(names));
}

// Without a player only the name changes; with one, the movie is reopened at once.
bool TLudoraFlash::SetFileNameText(const std::string& file) {
  SetFileName(file);
  if (movie_) Open();
  return true;
}

std::string TLudoraFlash::MediaLengthInfo() const {
  // Total frame count while a movie is open, "0" otherwise.
  return isOpen_ && movie_ ? std::to_string(movie_->TotalFrames()) : "0";
}

// A new control picks up the current scale mode, context menu and background settings, which
// CreateControl reads only when it builds the player.
void TLudoraFlash::RefreshFromScript() {
  if (!movie_) {
    update();
    return;
  }
  FreeControl();
  CreateControl();
  Open();
}

QWidget* TLudoraFlash::InnerControl() const { return movie_ ? movie_->Control() : nullptr; }

// --- The player control

void TLudoraFlash::CreateControl() {
  // At most one player per object; a missing host or player service leaves the object without one.
  if (movie_ || !host_) return;
  Services* services = host_->services();
  if (!services || !services->flashPlayer->Available()) return;
  FlashPlayerSettings settings;
  settings.scaleMode = scaleMode_;
  settings.contextMenu = allowContextMenu_;
  settings.useBackground = useBackgroundColor_;
  // The alpha byte is masked off: 0xFF336699 becomes 0x336699.
  settings.background = ColorToQColor(fillColor_).rgb() & 0xFFFFFF;
  movie_ = services->flashPlayer->CreatePlayer(this, settings);
  if (!movie_) return;
  // Ready states and movie commands come back only through these two callbacks.
  movie_->onReadyState = [this](int state) { ReadyStateChanged(state); };
  movie_->onCommand = [this](const std::string& command, const std::string& args) { MovieCommand(command, args); };
  PlaceControl();
  if (QWidget* control = movie_->Control()) control->show();
  update();
}

// Clears every play flag, so the commands ignore the object until a player is made and a movie
// opened again.
void TLudoraFlash::FreeControl() {
  pollTimer_.stop();
  movie_.reset();
  isOpen_ = false;
  looping_ = false;
  paused_ = false;
  update();
}

void TLudoraFlash::PlaceControl() {
  if (movie_ && movie_->Control()) movie_->Control()->setGeometry(rect());
}

void TLudoraFlash::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
  PlaceControl();
}

void TLudoraFlash::Open() {
  if (!movie_ || !host_) return;
  // An open movie is stopped first, so its poll cannot fire during the reload.
  if (isOpen_) {
    pollTimer_.stop();
    movie_->StopPlay();
    isOpen_ = false;
  }
  looping_ = false;
  paused_ = false;
  loadedReported_ = false;
  const std::string file = Expanded(fileName_);
  // An empty expanded name leaves the player with no movie open.
  if (file.empty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string bytes, error;
  bool ok = host_->ReadPublicationFile(file, bytes);
  std::string message = ok ? std::string() : MissingMovieMessage(file);
  if (ok) {
    // The movie's own references are looked for beside it, then as publication files.
    ObjectHost* host = host_;
    const std::string folder = ExtractFilePath(file);
    // For a movie in folder F, a reference R is tried as F followed by R, then as R alone; empty
    // names and any name containing ".." are refused.
    auto readFile = [host, folder](const std::string& name, std::string& out) {
      if (name.empty() || name.find("..") != std::string::npos) return false;
      return (!folder.empty() && host->ReadPublicationFile(folder + name, out)) || host->ReadPublicationFile(name, out);
    };
    ok = movie_->Load(std::move(bytes), readFile, autoStart_, useFlashLoopSettings_, error);
    if (!ok) message = BadMovieMessage(file);
  }
  // Restored on both paths, before any error box is shown.
  QApplication::restoreOverrideCursor();
  if (!ok) {
    host_->ShowErrorBox(message);
    return;
  }
  isOpen_ = true;
  // Autostart plays with the Loop property.
  if (autoStart_) Play(loop_);
}

void TLudoraFlash::ReadyStateChanged(int state) {
  // The loaded script runs at most once per Open, since Open clears loadedReported_, and never
  // while the host is starting.
  if (state != 4 || loadedReported_ || !host_ || host_->IsStarting()) return;
  loadedReported_ = true;
  RunObjectScript(loadedAction_, objevent::kFlashLoaded, 0);
}

// --- Commands

void TLudoraFlash::Play(bool loop) {
  if (!isOpen_ || !movie_) return;
  // Starting the timer is what marks the movie as playing.
  looping_ = loop;
  paused_ = false;
  movie_->Play();
  pollTimer_.start();
}

void TLudoraFlash::Poll() {
  // Acts only once the movie has stopped by itself: with looping on it rewinds and plays again;
  // otherwise it rewinds only under AutoRewind and runs the done script.
  if (!movie_ || movie_->IsPlaying()) return;
  pollTimer_.stop();
  if (autoRewind_ || looping_) movie_->Rewind();
  if (looping_) {
    movie_->Play();
    pollTimer_.start();
  } else {
    RunObjectScript(doneAction_, objevent::kPlayDone, 0);
  }
}

void TLudoraFlash::Pause() {
  if (!isOpen_ || !movie_) return;
  // Toggles: a playing movie pauses, a paused one resumes, and a stopped one is left alone.
  if (pollTimer_.isActive()) {
    pollTimer_.stop();
    movie_->StopPlay();
    paused_ = true;
  } else if (paused_) {
    paused_ = false;
    movie_->Play();
    pollTimer_.start();
  }
}

void TLudoraFlash::Stop() {
  // The state is cleared even with no movie open; the cancel script runs only when a movie was
  // really playing.
  pollTimer_.stop();
  looping_ = false;
  paused_ = false;
  if (!isOpen_ || !movie_) return;
  const bool wasPlaying = movie_->IsPlaying();
  if (wasPlaying) movie_->StopPlay();
  if (autoRewind_) movie_->Rewind();
  if (wasPlaying) RunObjectScript(cancelAction_, objevent::kPlayCancelled, 0);
}

void TLudoraFlash::Rewind() {
  if (isOpen_ && movie_) movie_->Rewind();
}

void TLudoraFlash::GotoFrame(int frame) {
  if (isOpen_ && movie_) movie_->GotoFrame(frame);
}

void TLudoraFlash::Forward() {
  // Forward needs a current frame above 0 and Back one above 1: at frame 1, Back does nothing.
  if (isOpen_ && movie_ && movie_->CurrentFrame() > 0) movie_->GotoFrame(movie_->CurrentFrame() + 1);
}

void TLudoraFlash::Back() {
  if (isOpen_ && movie_ && movie_->CurrentFrame() > 1) movie_->GotoFrame(movie_->CurrentFrame() - 1);
}

std::string TLudoraFlash::GetVar(const std::string& name) {
  // An empty string while no movie is open.
  return isOpen_ && movie_ ? movie_->GetVariable(name) : std::string();
}

void TLudoraFlash::SetVar(const std::string& name, const std::string& value) {
  if (isOpen_ && movie_) movie_->SetVariable(name, value);
}

// --- What the movie sends

void TLudoraFlash::MovieCommand(const std::string& command, const std::string& args) {
  // With script access off, every movie command is dropped.
  if (!allowScriptAccess_ || !host_) return;
  // "ludora", in any case, runs its arguments as the object's script at once.
  if (AnsiSameText(command, "ludora")) {
    RunObjectScript(args, objevent::kFlashCommand, 0);
    return;
  }
  if (!host_->HasSubroutine(name_ + "_FSCommand")) return;
  // Set now so the values can be read at once; the posted event sets them again before the call.
  host_->vars().SetVariable(name_ + ".fsCommand", command);
  host_->vars().SetVariable(name_ + ".fsArgs", args);
  QCoreApplication::postEvent(this, new DeferredCommand(command, args));
}

bool TLudoraFlash::event(QEvent* e) {
  if (e->type() != kDeferredEvent) return TLudoraObj::event(e);
  // Returns true for the event even when the subroutine no longer exists.
  auto* d = static_cast<DeferredCommand*>(e);
  if (host_ && host_->HasSubroutine(name_ + "_FSCommand")) {
    // Several commands may arrive before the first is handled: each call sees its own.
    host_->vars().SetVariable(name_ + ".fsCommand", d->command);
    host_->vars().SetVariable(name_ + ".fsArgs", d->args);
    host_->RunScript("GoSub \"" + name_ + "_FSCommand\"", 0, objevent::kFlashCommand, objType_, name_);
  }
  return true;
}

// --- Notifications and painting

void TLudoraFlash::HandleMessage(const ObjMessage& m) {
  switch (m.msg) {
    case OM_PAGEENTER: CreateControl(); break;
    case OM_PAGEEXIT: FreeControl(); break;
    case OM_PAGESHOWN:
      // Only a shown page with param 0 makes the control here.
      if (m.param != 0) break;
      // The start page is shown without being entered first: its control is made here.
      CreateControl();
      if (movie_ && !isOpen_ && !fileName_.empty()) Open();
      break;
    case OM_VARCHANGED:
      // Only the names the file name shows are followed here.
      if (fileNameHasVariable_ && movie_) Open();
      break;
    default: break;
  }
  TLudoraObj::HandleMessage(m);
}

// With a player available the base painting is used.
void TLudoraFlash::PaintObject(QPainter& p) {
  Services* services = host_ ? host_->services() : nullptr;
  if (services && services->flashPlayer->Available()) {
    TLudoraObj::PaintObject(p);
    return;
  }
  // Without the player: the object's message on grey.
  DrawObjectMessage(p, kNoPlayerMessage);
}

// --- Script commands

namespace {

// Loops when the third parameter holds the Loop option word.
void FlashPlayCommand(TLudoraFlash& o, TActionEval& e) { o.Play(HasOption(e.param(2), OptionWord(Cmd::FlashPlay, "Loop"))); }
void FlashPauseCommand(TLudoraFlash& o, TActionEval&) { o.Pause(); }
void FlashStopCommand(TLudoraFlash& o, TActionEval&) { o.Stop(); }
void FlashRewindCommand(TLudoraFlash& o, TActionEval&) { o.Rewind(); }
void FlashGotoFrameCommand(TLudoraFlash& o, TActionEval& e) { o.GotoFrame(TruncatedNumber(e.param(2))); }
void FlashForwardCommand(TLudoraFlash& o, TActionEval&) { o.Forward(); }
void FlashBackCommand(TLudoraFlash& o, TActionEval&) { o.Back(); }
// Reads the movie variable named by the third parameter into the script variable named by the
// fourth.
void FlashGetVarCommand(TLudoraFlash& o, TActionEval& e) { e.vars().SetVariable(e.param(3), o.GetVar(e.param(2))); }
void FlashSetVarCommand(TLudoraFlash& o, TActionEval& e) { o.SetVar(e.param(2), e.param(3)); }

}  // namespace

// Binds each of the nine Flash commands to its handler through lookup.
void RegisterFlashCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::FlashPlay, lookup, FlashPlayCommand);
  BindKindCommand(table, Cmd::FlashPause, lookup, FlashPauseCommand);
  BindKindCommand(table, Cmd::FlashStop, lookup, FlashStopCommand);
  BindKindCommand(table, Cmd::FlashRewind, lookup, FlashRewindCommand);
  BindKindCommand(table, Cmd::FlashGotoFrame, lookup, FlashGotoFrameCommand);
  BindKindCommand(table, Cmd::FlashForward, lookup, FlashForwardCommand);
  BindKindCommand(table, Cmd::FlashBack, lookup, FlashBackCommand);
  BindKindCommand(table, Cmd::FlashGetVar, lookup, FlashGetVarCommand);
  BindKindCommand(table, Cmd::FlashSetVar, lookup, FlashSetVarCommand);
}

}  // namespace ludora
