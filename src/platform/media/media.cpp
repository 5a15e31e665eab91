/*
 * Plays sound files, MIDI tunes and videos through one audio Mixer, and interprets media control
 * command strings. Each opened file becomes a Medium in media_ under a numeric id, holding its
 * mixer voice, an optional alias recorded in aliases_, and an optional VideoView. Play, pause,
 * stop and seek change the Medium's flags, bump its tag and tell the mixer. The mixer reports ends
 * from its own thread with the voice and tag; they are queued onto this thread, and VoiceEnded
 * drops any whose tag is out of date. A 10 ms timer shows the picture due at each playing medium's
 * sound position, and stops once no medium has a view. SendString turns an error number into text
 * and, for "wait", runs a local event loop until the medium stops.
 */
#include "platform/media/media.h"

#include <QFile>
#include <QEventLoop>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/media/midi_tune.h"
#include "platform/media/mixer.h"
#include "platform/media/sound_file.h"
#include "platform/media/video_frames.h"

namespace ludora {

namespace {

// The limit is 16 << 20 = 16,777,216 bytes.
constexpr long long kMaxMidiFileSize = 16 << 20;
constexpr int kVideoTickMs = 10;

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The extension is compared upper-cased, so ".Mid" counts. These files take the MIDI path; any
// other file goes to FileVoice.
bool IsMidiFile(const std::string& nativePath) {
  std::string ext = Upper(ExtractFileExt(nativePath));
  return ext == ".MID" || ext == ".MIDI" || ext == ".RMI" || ext == ".KAR";
}

// The mixer lines a publication names; "Aux" is the compact-disc line under another name.
const char* const kLines[] = {"wave", "midi", "cd", "linein", "microphone", "dat", "auxiliary"};
// For example, "AUX" becomes "cd" and an unknown name such as "synth" becomes "master".
std::string LineKey(std::string_view line) {
  std::string key = Lower(line);
  if (key == "aux") return "cd";
  return std::find(std::begin(kLines), std::end(kLines), key) == std::end(kLines) ? "master" : key;
}

// Where a medium's pictures show: the last picture due at its sound's position, scaled to the
// window. It takes no clicks (they go to what holds it).
class VideoView : public QWidget {
 public:
  explicit VideoView(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through so that clicks reach the holder widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The paint event covers the whole rectangle, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void SetPicture(const QImage& image) {
    picture_ = image;
    update();
  }
  const QImage& picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The widget stays black until a picture exists. The picture is stretched to the rectangle
    // without keeping its proportions.
    if (picture_.isNull()) p.fillRect(rect(), Qt::black);
    else p.drawImage(rect(), picture_);
  }

 private:
  QImage picture_;
};

}  // namespace

struct MixerMediaControl::Medium {
  int id = 0;
  std::string file;
  std::string alias;
  audio::MediaInfo info;
  std::shared_ptr<audio::FileVoice> sound;  // a sound file, or a video's sound and length
  std::shared_ptr<audio::MidiVoice> tune;   // a MIDI tune
  int voice = 0;                            // its voice in the mixer
  // The tag is passed to the mixer at each play-state change and compared in VoiceEnded.
  unsigned tag = 0;                         // grows at each change: ends from before are old
  std::unique_ptr<VideoFrames> pictures;
  QPointer<VideoView> view;
  bool loop = false;
  bool playing = false;
  bool paused = false;
  // At 25 frames a second, 50 frames are 2000 ms.
  bool frames = false;  // time format frames (25 a second)
  QRect destination;    // where a command string put the picture (empty: nowhere yet)

  // The sound is used when there is one, otherwise the tune; with neither, the result is 0 ms.
  long long Position() const {
    return audio::FramesToMs(sound ? sound->Position() : tune ? tune->Position() : 0);
  }
  long long Length() const { return audio::FramesToMs(sound ? sound->Length() : tune ? tune->Length() : 0); }
  void SetLoop(bool on) {
    if (sound) sound->SetLoop(on);
    if (tune) tune->SetLoop(on);
  }
  void SetStopAt(long long ms) {
    // A negative ms becomes -1 for the voice, which the stop-point calls take for "no stop point".
    const long long frame = ms < 0 ? -1 : audio::MsToFrames(ms);
    if (sound) sound->SetStopAt(frame);
    if (tune) tune->SetStopAt(frame);
  }
  void SeekVoice(long long ms) {
    if (sound) sound->Seek(audio::MsToFrames(ms));
    if (tune) tune->Seek(audio::MsToFrames(ms));
  }
  // The QPointer becomes null when the holder widget already deleted the view, so only a live view
  // is deleted.
  ~Medium() {
    if (view) delete view.data();
  }
};

MixerMediaControl::MixerMediaControl(QWidget* videoParent)
    : videoParent_(videoParent), mixer_(std::make_unique<audio::Mixer>()) {
  // Ends come on the mixer's thread; they are handled on this one, in order.
  mixer_->SetEndHandler([this](int voice, unsigned tag) {
    // A queued call runs VoiceEnded on this object's thread, in the order the ends arrived.
    QMetaObject::invokeMethod(this, [this, voice, tag] { VoiceEnded(voice, tag); }, Qt::QueuedConnection);
  });
  videoClock_.setInterval(kVideoTickMs);
  connect(&videoClock_, &QTimer::timeout, this, [this] { FollowVideos(); });
}

MixerMediaControl::~MixerMediaControl() {
  CloseAll();
  mixer_.reset();  // its threads end before this object goes
}

MixerMediaControl::Medium* MixerMediaControl::Find(int id) const {
  auto it = media_.find(id);
  return it == media_.end() ? nullptr : it->second.get();
}

// Only the first medium with that voice is looked at.
void MixerMediaControl::VoiceEnded(int voice, unsigned tag) {
  for (auto& [id, m] : media_) {
    if (m->voice != voice) continue;
    // A medium held, sought or started again since that end is not at its end any more.
    if (m->tag != tag || !m->playing || m->paused) return;
    m->playing = false;
    m->SetStopAt(-1);
    // The picture at the final position is shown so the view matches where the sound stopped.
    if (m->view && m->pictures) m->view->SetPicture(m->pictures->FrameAt(m->Position()));
    Deliver(id, kNotifySuccessful);
    return;
  }
}

int MixerMediaControl::Open(const std::string& nativePath, std::string& errorText) {
  int id = OpenFile(nativePath, errorText);
  // Texts of the publication's character set, led by the device's name.
  if (id == 0) errorText = "MCI " + Utf8ToAnsi(errorText);
  return id;
}

int MixerMediaControl::OpenFile(const std::string& nativePath, std::string& errorText) {
  errorText.clear();
  if (!QFile::exists(QString::fromStdString(nativePath))) {
    errorText = "Le fichier spécifié est introuvable. Vérifiez que le chemin et le nom de fichier sont corrects.";
    return 0;
  }
  auto m = std::make_unique<Medium>();
  m->file = nativePath;
  audio::Mixer::Line line = audio::Mixer::kLineWave;
  if (IsMidiFile(nativePath)) {
    line = audio::Mixer::kLineMidi;
    // Read whole, at its own size (a tune is small; one beyond the limit is refused unread).
    std::ifstream in(nativePath, std::ios::binary | std::ios::ate);
    // Opening at the end (ate) makes tellg give the size. A file that failed to open gives -1.
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
    std::string bytes;
    if (size >= 0 && size <= kMaxMidiFileSize) {
      bytes.resize(static_cast<size_t>(size));
      in.seekg(0);
      in.read(bytes.data(), size);
    }
    // An open failure or a short read is an error here. An oversized file was not read and is
    // refused just below: for a 20 MiB file, ReadMidiTune is skipped and the generic MIDI message
    // is used.
    if (size < 0 || (size <= kMaxMidiFileSize && in.gcount() != size)) {
      errorText = "Impossible d'ouvrir le fichier.";
      return 0;
    }
    auto tune = std::make_shared<audio::MidiTune>();
    if (size > kMaxMidiFileSize || !audio::ReadMidiTune(bytes, *tune, errorText)) {
      if (errorText.empty()) errorText = "Le fichier n'est pas un fichier MIDI valide.";
      return 0;
    }
    m->tune = audio::MidiVoice::Create(std::move(tune), errorText);
    if (!m->tune) return 0;
    m->info.hasAudio = true;
    // The length is read only now because Length() asks the tune voice.
    m->info.lengthMs = m->Length();
    m->voice = mixer_->Add(m->tune, line);
  } else {
    // FileVoice::Open fills info, including the video flag and size that HasVideo reads later.
    m->sound = audio::FileVoice::Open(nativePath, m->info, errorText);
    if (!m->sound) return 0;
    m->voice = mixer_->Add(m->sound, line);
  }
  // Ids come only from nextId_, which only grows here. Callers take 0 to mean failure.
  m->id = nextId_++;
  int id = m->id;
  media_[id] = std::move(m);
  return id;
}

bool MixerMediaControl::HasVideo(int id, int& width, int& height) {
  width = height = 0;
  Medium* m = Find(id);
  if (!m || !m->info.hasVideo) return false;
  width = m->info.width;
  height = m->info.height;
  return true;
}

void MixerMediaControl::ShowVideo(int id, int x, int y, int width, int height) {
  ShowVideoIn(id, videoParent_, x, y, width, height);
}

void MixerMediaControl::ShowVideoIn(int id, QWidget* holder, int x, int y, int width, int height) {
  Medium* m = Find(id);
  if (!m || !m->info.hasVideo || !holder) return;
  // The picture decoder is opened on the first show. If it cannot be opened, no view is made.
  if (!m->pictures) {
    m->pictures = VideoFrames::Open(m->file);
    if (!m->pictures) return;
  }
  if (!m->view) m->view = new VideoView(holder);
  else if (m->view->parentWidget() != holder) m->view->setParent(holder);
  // Width and height are at least 1 pixel.
  m->view->setGeometry(x, y, std::max(width, 1), std::max(height, 1));
  // Its picture at once (the first one before the medium plays).
  m->view->SetPicture(m->pictures->FrameAt(m->Position()));
  m->view->raise();
  m->view->show();
  if (!videoClock_.isActive()) videoClock_.start();
}

QWidget* MixerMediaControl::VideoWindow(int id) const {
  Medium* m = Find(id);
  return m ? m->view.data() : nullptr;
}

void MixerMediaControl::FollowVideos() {
  bool any = false;
  for (auto& [id, m] : media_) {
    // Any medium with a view and pictures keeps the timer running, even while it is paused or
    // hidden.
    if (!m->view || !m->pictures) continue;
    any = true;
    if (!m->playing || m->paused || !m->view->isVisible()) continue;
    bool changed = false;
    // The changed flag avoids a repaint when the due picture is the one already shown.
    const QImage& picture = m->pictures->FrameAt(m->Position(), &changed);
    if (changed) m->view->SetPicture(picture);
  }
  if (!any) videoClock_.stop();
}

void MixerMediaControl::ApplyVolumes() {
  // Volumes 0..65535 become gains 0..1; for example, 32768 gives about 0.5. Only these four line
  // keys reach the mixer.
  auto gain = [this](const char* line) { return GetVolume(line) / 65535.0f; };
  mixer_->SetMasterGain(gain("master"));
  mixer_->SetGain(audio::Mixer::kLineWave, gain("wave"));
  mixer_->SetGain(audio::Mixer::kLineMidi, gain("midi"));
  mixer_->SetGain(audio::Mixer::kLineCd, gain("cd"));
}

// fromMs < 0 keeps the current position, except that a medium at its end rewinds. toMs < 0 sets no
// stop point. The function always returns true.
bool MixerMediaControl::Start(Medium& m, long long fromMs, long long toMs) {
  ++m.tag;  // an end still on its way belongs to the play before
  m.SetLoop(m.loop);
  if (fromMs >= 0) m.SeekVoice(fromMs);
  else if (m.Length() > 0 && m.Position() >= m.Length()) m.SeekVoice(0);  // at its end: from the start
  m.SetStopAt(toMs);
  m.playing = true;
  m.paused = false;
  // The new tag travels with the play state, so the mixer's end report can be matched against it.
  mixer_->SetPlaying(m.voice, true, m.tag);
  if (m.view && !videoClock_.isActive()) videoClock_.start();
  return true;
}

bool MixerMediaControl::Play(int id, bool loop, std::string& errorText) {
  Medium* m = Find(id);
  if (!m) return false;
  m->loop = loop;
  // Play always starts from position 0.
  return Start(*m, 0, -1);
}

bool MixerMediaControl::IsPlaying(int id) const {
  Medium* m = Find(id);
  return m && m->playing && !m->paused;
}

// A stopped medium is left alone, so pausing it does not mark it paused. The tag bump makes any
// end already on its way out of date.
void MixerMediaControl::Hold(Medium& m, bool hold) {
  if (!m.playing) return;
  m.paused = hold;
  mixer_->SetPlaying(m.voice, !hold, ++m.tag);
}

void MixerMediaControl::SeekMedium(Medium& m, long long ms) {
  // The mixer gets a new tag before the seek, so an end from before it is ignored. Playing or held
  // state is kept.
  mixer_->SetPlaying(m.voice, m.playing && !m.paused, ++m.tag);
  // Negative positions are clamped to 0.
  m.SeekVoice(std::max<long long>(ms, 0));
  if (m.view && m.pictures) m.view->SetPicture(m.pictures->FrameAt(m.Position()));
}

long long MixerMediaControl::PositionMs(int id) const {
  Medium* m = Find(id);
  return m ? m->Position() : -1;
}

long long MixerMediaControl::LengthMs(int id) const {
  Medium* m = Find(id);
  return m ? m->Length() : -1;
}

void MixerMediaControl::Pause(int id) {
  if (Medium* m = Find(id)) Hold(*m, true);
}

bool MixerMediaControl::Resume(int id, bool loop, std::string& errorText) {
  Medium* m = Find(id);
  if (!m) return false;
  m->loop = loop;
  m->SetLoop(loop);
  // If the medium is paused, it is released. If it is playing, nothing changes. If it is stopped,
  // Start runs with the current position.
  if (m->playing && m->paused) {
    Hold(*m, false);
    return true;
  }
  if (m->playing) return true;
  // Stopped: on from the position it was left at (a seek or a stop's rewind), from the start
  // once at its end.
  return Start(*m, -1, -1);
}

void MixerMediaControl::Stop(int id) {
  Medium* m = Find(id);
  if (!m) return;
  // The flags are cleared first, then the voice is halted and rewound to 0.
  m->playing = m->paused = false;
  mixer_->SetPlaying(m->voice, false, ++m->tag);
  m->SetStopAt(-1);
  SeekMedium(*m, 0);
}

void MixerMediaControl::Seek(int id, long long ms) {
  if (Medium* m = Find(id)) SeekMedium(*m, ms);
}

void MixerMediaControl::Close(int id) {
  auto it = media_.find(id);
  if (it == media_.end()) return;
  // The medium is taken out of media_ before cleanup, so Find no longer returns it.
  std::unique_ptr<Medium> m = std::move(it->second);
  media_.erase(it);
  Forget(id);
  if (!m->alias.empty()) aliases_.erase(m->alias);
  mixer_->Remove(m->voice);  // its end, if on its way, finds no medium
  if (m->tune) m->tune->Release();  // the synthesizer for the next tune, now
}

void MixerMediaControl::CloseAll() {
  // The counter is bumped so that a "wait" loop in SendString sees that every medium was closed.
  ++closeGeneration_;
  std::vector<int> ids;
  // The ids are copied first because Close erases entries from media_.
  for (auto& [id, m] : media_) ids.push_back(id);
  for (int id : ids) Close(id);
}

// ---------------------------------------------------------------------------------------------
// Tones, beeps and the desktop's sounds: voices that play once and go by themselves.

void MixerMediaControl::PlayTone(int hertz, int milliseconds) {
  if (hertz < 37 || hertz > 32767 || milliseconds <= 0) return;  // the range the system beep takes
  mixer_->Add(std::make_shared<audio::ToneVoice>(hertz, milliseconds), audio::Mixer::kLineNone, true);
}

// The beep is a tone of 880 Hz lasting 120 ms.
void MixerMediaControl::Beep() { PlayTone(880, 120); }

void MixerMediaControl::SystemSound(std::string_view name) {
  static const std::pair<const char*, const char*> kThemeNames[] = {
      {"SYSTEMASTERISK", "dialog-information"}, {"SYSTEMEXCLAMATION", "dialog-warning"},
      {"SYSTEMSTOP", "dialog-error"},           {"SYSTEMQUESTION", "dialog-question"},
      {"SYSTEMDEFAULT", "bell"}};
  // Names match in any case, for example "SystemExclamation".
  std::string key = Upper(name);
  for (auto& [sys, theme] : kThemeNames) {
    if (key != sys) continue;
    // The theme sound is tried first, then two general ones, each as .oga, .ogg and .wav. The
    // first file that opens plays. An unknown name, or no playable file, gives Beep().
    for (const char* fallback : {theme, "dialog-information", "bell"}) {
      for (const char* ext : {".oga", ".ogg", ".wav"}) {
        std::string path = std::string("/usr/share/sounds/freedesktop/stereo/") + fallback + ext;
        if (!QFile::exists(QString::fromStdString(path))) continue;
        audio::MediaInfo info;
        std::string error;
        if (auto voice = audio::FileVoice::Open(path, info, error)) {
          mixer_->Add(std::move(voice), audio::Mixer::kLineNone, true);
          return;
        }
      }
    }
  }
  Beep();
}

// ---------------------------------------------------------------------------------------------
// Volumes: the player's own lines (no system mixer is touched), gains of the mixer.

void MixerMediaControl::SetVolume(std::string_view line, int value) {
  // Values are clamped: 70000 becomes 65535 and -5 becomes 0.
  volumes_[LineKey(line)] = std::clamp(value, 0, 65535);
  ApplyVolumes();
}

int MixerMediaControl::GetVolume(std::string_view line) const {
  auto it = volumes_.find(LineKey(line));
  // A line never set plays at full volume.
  return it == volumes_.end() ? 65535 : it->second;
}

// ---------------------------------------------------------------------------------------------
// Media control command strings: "verb device [items]". Devices are named by their alias (or
// the file name they were opened with); "all" closes or stops every one.

namespace {

// These numbers are returned as the command's error and mapped to text by MciErrorText.
enum MciError {
  kMciOk = 0,
  kMciInvalidDeviceId = 257,
  kMciUnrecognizedKeyword = 259,
  kMciUnrecognizedCommand = 261,
  kMciInvalidDeviceName = 263,
  kMciMissingCommandString = 267,
  kMciBadInteger = 270,
  kMciMissingParameter = 273,
  kMciUnsupportedFunction = 274,
  kMciFileNotFound = 275,
  kMciCannotUseAll = 279,
  kMciOutOfRange = 282,
  kMciDuplicateAlias = 289,
  kMciMissingDeviceName = 292,
  kMciCannotLoadDriver = 266,
};

const char* MciErrorText(int error) {
  switch (error) {
    case kMciInvalidDeviceId: return "Identificateur de périphérique MCI non valide. Utilisez l'identificateur renvoyé à l'ouverture du périphérique MCI.";
    case kMciUnrecognizedKeyword: return "Le pilote ne reconnaît pas le paramètre de commande spécifié.";
    case kMciUnrecognizedCommand: return "Le pilote ne reconnaît pas la commande spécifiée.";
    case kMciInvalidDeviceName: return "Le périphérique spécifié n'est pas ouvert ou n'est pas reconnu par MCI.";
    case kMciMissingCommandString: return "Aucune commande n'a été spécifiée.";
    case kMciBadInteger: return "Un nombre entier de la commande est incorrect ou manquant.";
    case kMciMissingParameter: return "La commande spécifiée exige un paramètre. Veuillez en fournir un.";
    case kMciUnsupportedFunction: return "Le périphérique MCI utilisé ne prend pas en charge la commande spécifiée.";
    case kMciFileNotFound: return "Le fichier spécifié est introuvable. Vérifiez que le chemin et le nom de fichier sont corrects.";
    case kMciCannotUseAll: return "Le nom de périphérique \"all\" n'est pas autorisé pour cette commande.";
    case kMciOutOfRange: return "Le paramètre spécifié est hors de la plage autorisée pour la commande spécifiée.";
    case kMciDuplicateAlias: return "L'alias spécifié est déjà utilisé dans cette application. Utilisez un alias unique.";
    case kMciMissingDeviceName: return "Aucun nom de périphérique n'a été spécifié.";
    case kMciCannotLoadDriver: return "Impossible de charger le pilote de périphérique spécifié.";
    default: return "Erreur MCI inconnue.";
  }
}

// Words of the string; a double-quoted run is one word (without its quotes).
std::vector<std::string> Words(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= s.size()) break;
    if (s[i] == '"') {
      std::size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) end = s.size();
      words.emplace_back(s.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      std::size_t end = i;
      while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end]))) ++end;
      words.emplace_back(s.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

bool ToInt(const std::string& s, long long& v) {
  // Only unsigned digits are accepted, at most 12 of them, so stoll cannot overflow. A negative
  // number is refused as a bad integer.
  if (s.empty() || s.size() > 12) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  v = std::stoll(s);
  return true;
}

}  // namespace

bool MixerMediaControl::SendString(std::string_view command, int& error, std::string& response, std::string& errorText) {
  response.clear();
  int waitFor = 0;
  // Interpret returns the error number and sets waitFor to an id when "wait" was given.
  error = Interpret(command, response, waitFor);
  errorText = error ? Utf8ToAnsi(MciErrorText(error)) : "";
  if (waitFor > 0) {
    // "wait": until the medium ends, is closed, or every medium closes.
    int generation = closeGeneration_;
    QEventLoop loop;
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [&] {
      // IsPlaying is false once the medium has ended, paused, stopped or been closed. The loop
      // also ends when CloseAll has run meanwhile.
      if (!IsPlaying(waitFor) || closeGeneration_ != generation) loop.quit();
    });
    check.start(10);
    loop.exec();
  }
  // The result is always true; failures are reported through error.
  return true;
}

int MixerMediaControl::Interpret(std::string_view command, std::string& response, int& waitFor) {
  std::vector<std::string> w = Words(command);
  if (w.empty()) return kMciMissingCommandString;
  std::string verb = Lower(w[0]);
  // A command of one word is a missing device name for a known verb, and an unrecognised command
  // otherwise.
  if (w.size() < 2) return verb == "open" || verb == "play" || verb == "close" || verb == "stop" || verb == "status" ||
                                   verb == "seek" || verb == "pause" || verb == "resume" || verb == "set"
                               ? kMciMissingDeviceName
                               : kMciUnrecognizedCommand;
  std::string device = w[1];
  std::vector<std::string> items;
  // The items are lower-cased, while the device name keeps its case.
  for (std::size_t i = 2; i < w.size(); ++i) items.push_back(Lower(w[i]));
  auto has = [&](const char* word) { return std::find(items.begin(), items.end(), word) != items.end(); };
  // after gives the word that follows the first occurrence of word, or null when word is last or
  // absent.
  auto after = [&](const char* word) -> const std::string* {
    auto it = std::find(items.begin(), items.end(), word);
    return it != items.end() && it + 1 != items.end() ? &*(it + 1) : nullptr;
  };
  bool all = Lower(device) == "all";

  if (verb == "open") {
    if (all) return kMciCannotUseAll;
    // By default the alias is the device name upper-cased, for example "intro.wav" becomes
    // "INTRO.WAV". Lookups upper-case the device name too, so aliases match in any case.
    std::string alias = Upper(device);
    if (const std::string* a = after("alias")) {
      // The alias keeps its case in the string; the items were lowered.
      auto it = std::find_if(w.begin() + 2, w.end(), [](const std::string& s) { return Lower(s) == "alias"; });
      alias = Upper(*(it + 1));
      (void)a;
    } else if (has("alias")) {
      return kMciMissingParameter;
    }
    if (aliases_.count(alias)) return kMciDuplicateAlias;
    std::string type = after("type") ? *after("type") : "";
    static const char* const kTypes[] = {"", "waveaudio", "sequencer", "mpegvideo", "avivideo", "digitalvideo"};
    // The type must be absent or one of these names. It does not choose the player: OpenFile goes
    // by the extension.
    if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) return kMciCannotLoadDriver;
    std::string path = resolveFile ? resolveFile(device) : ToNativePath(device);
    if (path.empty() || !QFile::exists(QString::fromStdString(path))) return kMciFileNotFound;
    std::string text;
    int id = Open(path, text);
    // Open's error text is not passed on; only the error number is returned.
    if (!id) return kMciCannotLoadDriver;
    media_[id]->alias = alias;
    aliases_[alias] = id;
    response = std::to_string(id);
    return kMciOk;
  }

  if (verb == "close" && all) {
    CloseAll();
    return kMciOk;
  }
  // Unlike Stop(id), "stop all" holds each medium and clears its playing flag without rewinding.
  if (all && verb == "stop") {
    for (auto& [id, m] : media_) {
      Hold(*m, true);
      m->playing = false;
    }
    return kMciOk;
  }
  static const char* const kVerbs[] = {"close", "play", "pause", "stop", "resume", "seek", "status", "set",
                                       "window", "put", "where", "realize", "update"};
  if (std::find(std::begin(kVerbs), std::end(kVerbs), verb) == std::end(kVerbs)) return kMciUnrecognizedCommand;
  if (all) return kMciCannotUseAll;
  auto it = aliases_.find(Upper(device));
  if (it == aliases_.end()) return kMciInvalidDeviceName;
  int id = it->second;
  Medium& m = *media_.at(id);
  // These convert between the device's units and ms: in frames, 50 become 2000 ms, and 2000 ms
  // become 50.
  auto toMs = [&](long long v) { return m.frames ? v * 1000 / 25 : v; };
  auto fromMs = [&](long long v) { return m.frames ? v * 25 / 1000 : v; };
  // The lambda returns -1 when the word is absent, 0 when the number was read, and an error number
  // otherwise.
  auto number = [&](const char* word, long long& v) -> int {
    if (!has(word)) return -1;
    const std::string* s = after(word);
    if (!s) return kMciMissingParameter;
    return ToInt(*s, v) ? 0 : kMciBadInteger;
  };

  if (verb == "close") {
    Close(id);
    return kMciOk;
  }
  if (verb == "play") {
    long long from = -1, to = -1;
    if (int r = number("from", from); r > 0) return r;
    if (int r = number("to", to); r > 0) return r;
    long long length = LengthMs(id);
    // For example, with a length of 10000 ms, "play x from 12000" is out of range, as is "from 5
    // to 3". The values from and to are compared in the device's units.
    if ((from >= 0 && length > 0 && toMs(from) > length) || (to >= 0 && from >= 0 && to < from)) return kMciOutOfRange;
    m.loop = has("repeat");
    // A paused medium with no "from" simply continues.
    if (m.paused && from < 0) {
      Hold(m, false);
    } else if (!Start(m, from >= 0 ? toMs(from) : (m.playing ? -1 : PositionMs(id) > 0 && PositionMs(id) < length ? PositionMs(id) : 0),
                      to >= 0 ? toMs(to) : -1)) {
      return kMciUnsupportedFunction;
    }
    if (has("wait")) waitFor = id;
    return kMciOk;
  }
  if (verb == "pause" || verb == "stop") {
    Hold(m, true);
    // "stop" halts without rewinding, unlike Stop(id).
    if (verb == "stop") m.playing = false, m.paused = false;
    return kMciOk;
  }
  if (verb == "resume") {
    // Only a paused medium is affected; a stopped one stays stopped.
    if (m.paused) Hold(m, false);
    return kMciOk;
  }
  if (verb == "seek") {
    long long to = 0;
    if (has("start")) to = 0;
    else if (has("end")) to = fromMs(std::max<long long>(LengthMs(id), 0));
    else if (int r = number("to", to); r != 0) return r < 0 ? kMciMissingParameter : r;
    // A seek leaves the medium stopped there.
    if (m.playing && !m.paused) Hold(m, true);
    // Both flags are cleared, so a later "play" starts from the sought position through Start.
    m.playing = m.paused = false;
    SeekMedium(m, toMs(to));
    return kMciOk;
  }
  if (verb == "status") {
    if (items.empty()) return kMciMissingParameter;
    // Only the first item is used.
    const std::string& item = items[0];
    if (item == "length") response = std::to_string(fromMs(std::max<long long>(LengthMs(id), 0)));
    else if (item == "position") response = std::to_string(fromMs(std::max<long long>(PositionMs(id), 0)));
    else if (item == "mode") response = m.paused ? "paused" : m.playing ? "playing" : "stopped";
    else if (item == "ready") response = "true";
    else if (item == "time" && has("format")) response = m.frames ? "frames" : "milliseconds";
    else return kMciUnrecognizedKeyword;
    return kMciOk;
  }
  if (verb == "set") {
    if (has("time") && has("format")) {
      const std::string* f = after("format");
      if (!f) return kMciMissingParameter;
      // Only the units change; positions stay in ms internally.
      if (*f == "milliseconds" || *f == "ms") m.frames = false;
      else if (*f == "frames") m.frames = true;
      else return kMciOutOfRange;
      return kMciOk;
    }
    // These are accepted without any effect.
    if (has("audio") || has("door")) return kMciOk;
    return kMciUnrecognizedKeyword;
  }
  // Video: the picture's rectangle in the page area ("put ... destination|window at x y w h",
  // read back by "where"), and its window shown or hidden ("window ... state show|hide"). A window
  // handle of another program cannot take the picture here, nor can a medium without pictures.
  if (verb == "put" || verb == "where" || verb == "window") {
    int sourceWidth = 0, sourceHeight = 0;
    if (!HasVideo(id, sourceWidth, sourceHeight)) return kMciUnsupportedFunction;
    if (verb == "where") {
      if (!has("destination") && !has("source") && !has("window")) return kMciMissingParameter;
      // For "source", or while no destination has been set, the answer is the whole source at 0 0.
      const QRect r = has("source") || m.destination.isEmpty() ? QRect(0, 0, sourceWidth, sourceHeight) : m.destination;
      response = std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
                 std::to_string(r.height());
      return kMciOk;
    }
    if (verb == "put") {
      if (!has("destination") && !has("window")) return kMciUnrecognizedKeyword;
      // Without "at", the picture goes at 0 0 at its source size.
      long long v[4] = {0, 0, sourceWidth, sourceHeight};
      if (has("at")) {
        auto at = std::find(items.begin(), items.end(), "at");
        // Four numbers must follow "at". Since ToInt takes no sign, x and y cannot be negative.
        if (items.end() - at < 5) return kMciMissingParameter;
        for (int i = 0; i < 4; ++i)
          if (!ToInt(*(at + 1 + i), v[i])) return kMciBadInteger;
        if (v[2] <= 0 || v[3] <= 0) return kMciOutOfRange;
      }
      m.destination = QRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3]));
      ShowVideo(id, m.destination.x(), m.destination.y(), m.destination.width(), m.destination.height());
      return kMciOk;
    }
    const std::string* state = after("state");
    if (!state) return kMciUnsupportedFunction;  // handle, text: no window of ours to give or name
    if (*state == "hide") {
      if (m.view) m.view->hide();
    } else if (*state == "show") {
      if (m.view) m.view->show();
      else if (!m.destination.isEmpty()) ShowVideo(id, m.destination.x(), m.destination.y(), m.destination.width(), m.destination.height());
      else ShowVideo(id, 0, 0, sourceWidth, sourceHeight);
    } else {
      return kMciUnrecognizedKeyword;
    }
    return kMciOk;
  }
  // These verbs are known but not supported.
  if (verb == "realize" || verb == "update") return kMciUnsupportedFunction;
  return kMciUnrecognizedCommand;
}

}  // namespace ludora
