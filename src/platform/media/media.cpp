#include "platform/media/media.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMediaDevices>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QtEndian>
#include <QRect>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <QWidget>

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/core/shared_library.h"

namespace ludora {

namespace {

// FluidSynth, opened at the first MIDI tune.
struct FluidLibrary {
  decltype(&::delete_fluid_player) delete_player = nullptr;
  decltype(&::delete_fluid_settings) delete_settings = nullptr;
  decltype(&::delete_fluid_synth) delete_synth = nullptr;
  decltype(&::fluid_player_add_mem) player_add_mem = nullptr;
  decltype(&::fluid_player_get_status) player_get_status = nullptr;
  decltype(&::fluid_player_play) player_play = nullptr;
  decltype(&::fluid_player_seek) player_seek = nullptr;
  decltype(&::fluid_player_stop) player_stop = nullptr;
  decltype(&::fluid_settings_setint) settings_setint = nullptr;
  decltype(&::fluid_settings_setnum) settings_setnum = nullptr;
  decltype(&::fluid_settings_setstr) settings_setstr = nullptr;
  decltype(&::fluid_synth_set_gain) synth_set_gain = nullptr;
  decltype(&::fluid_synth_sfload) synth_sfload = nullptr;
  decltype(&::fluid_synth_system_reset) synth_system_reset = nullptr;
  decltype(&::fluid_synth_write_s16) synth_write_s16 = nullptr;
  decltype(&::new_fluid_player) new_player = nullptr;
  decltype(&::new_fluid_settings) new_settings = nullptr;
  decltype(&::new_fluid_synth) new_synth = nullptr;
  bool ok = false;
};

const FluidLibrary& Fluid() {
  static const FluidLibrary api = [] {
    static SharedLibrary lib({"libfluidsynth.so.3"});
    FluidLibrary a;
    // "&", not "&&": every function is looked up, also after a missing one.
    a.ok = lib.Bind(a.delete_player, "delete_fluid_player") &
           lib.Bind(a.delete_settings, "delete_fluid_settings") &
           lib.Bind(a.delete_synth, "delete_fluid_synth") &
           lib.Bind(a.player_add_mem, "fluid_player_add_mem") &
           lib.Bind(a.player_get_status, "fluid_player_get_status") &
           lib.Bind(a.player_play, "fluid_player_play") &
           lib.Bind(a.player_seek, "fluid_player_seek") &
           lib.Bind(a.player_stop, "fluid_player_stop") &
           lib.Bind(a.settings_setint, "fluid_settings_setint") &
           lib.Bind(a.settings_setnum, "fluid_settings_setnum") &
           lib.Bind(a.settings_setstr, "fluid_settings_setstr") &
           lib.Bind(a.synth_set_gain, "fluid_synth_set_gain") &
           lib.Bind(a.synth_sfload, "fluid_synth_sfload") &
           lib.Bind(a.synth_system_reset, "fluid_synth_system_reset") &
           lib.Bind(a.synth_write_s16, "fluid_synth_write_s16") &
           lib.Bind(a.new_player, "new_fluid_player") &
           lib.Bind(a.new_settings, "new_fluid_settings") &
           lib.Bind(a.new_synth, "new_fluid_synth");
    if (!a.ok) std::fprintf(stderr, "FluidSynth: %s\n", lib.loaded() ? "a function is missing" : lib.error().c_str());
    return a;
  }();
  return api;
}

}  // namespace

namespace {

constexpr int kRate = 44100;
constexpr int kOpenTimeoutMs = 5000;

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

bool IsMidiFile(const std::string& nativePath) {
  std::string ext = Upper(ExtractFileExt(nativePath));
  return ext == ".MID" || ext == ".MIDI" || ext == ".RMI" || ext == ".KAR";
}

// The first General MIDI sound font the system has.
std::string SoundFont() {
  for (const char* f : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                        "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/soundfonts/default.sf2"})
    if (QFile::exists(QString::fromUtf8(f))) return f;
  return {};
}

QAudioFormat StereoFormat(int channels) {
  QAudioFormat f;
  f.setSampleRate(kRate);
  f.setChannelCount(channels);
  f.setSampleFormat(QAudioFormat::Int16);
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MIDI: a FluidSynth player rendered into the audio sink as the sink asks for samples (or by a
// timer at the same pace when no audio output exists, so that the tune still ends in time).

class MidiStream : public QIODevice {
 public:
  ~MidiStream() override { Free(); }

  // The bytes of a standard MIDI file (an RMI file is unwrapped); empty error on success.
  bool Load(const std::string& nativePath, std::string& error) {
    QFile f(QString::fromStdString(nativePath));
    if (!f.open(QIODevice::ReadOnly)) {
      error = "Impossible d'ouvrir le fichier.";
      return false;
    }
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("RIFF") && bytes.size() >= 20 && bytes.mid(8, 4) == "RMID") {
      // Chunks after the form type: the "data" chunk holds the standard MIDI file.
      qsizetype pos = 12;
      QByteArray inner;
      while (pos + 8 <= bytes.size()) {
        quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        if (bytes.mid(pos, 4) == "data") {
          inner = bytes.mid(pos + 8, std::min<qint64>(size, bytes.size() - pos - 8));
          break;
        }
        pos += 8 + qint64(size) + (size & 1);
      }
      bytes = inner;
    }
    if (bytes.size() < 14 || !bytes.startsWith("MThd")) {
      error = "Le fichier n'est pas un fichier MIDI valide.";
      return false;
    }
    data_ = bytes;
    division_ = (static_cast<unsigned char>(bytes[12]) << 8) | static_cast<unsigned char>(bytes[13]);
    if (division_ <= 0 || division_ >= 0x8000) division_ = 96;
    int tempo = 500000;
    if (qsizetype t = bytes.indexOf(QByteArray("\xFF\x51\x03", 3)); t >= 0 && t + 6 <= bytes.size())
      tempo = (static_cast<unsigned char>(bytes[t + 3]) << 16) | (static_cast<unsigned char>(bytes[t + 4]) << 8) |
              static_cast<unsigned char>(bytes[t + 5]);
    tempo_ = tempo > 0 ? tempo : 500000;
    totalTicks_ = TotalTicks(bytes);
    std::string font = SoundFont();
    if (font.empty()) {
      error = "Aucune banque de sons General MIDI n'est installée.";
      return false;
    }
    if (!Fluid().ok) {
      error = "Impossible de charger la bibliothèque FluidSynth.";
      return false;
    }
    settings_ = Fluid().new_settings();
    Fluid().settings_setnum(settings_, "synth.sample-rate", kRate);
    Fluid().settings_setstr(settings_, "player.timing-source", "sample");
    Fluid().settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = Fluid().new_synth(settings_);
    if (!synth_ || Fluid().synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED) {
      error = "La banque de sons General MIDI est illisible.";
      return false;
    }
    if (!Restart()) {
      error = "Le fichier n'est pas un fichier MIDI valide.";
      return false;
    }
    open(QIODevice::ReadOnly);
    return true;
  }

  // A new player from the start of the tune.
  bool Restart() {
    if (player_) {
      Fluid().player_stop(player_);
      Fluid().delete_player(player_);
    }
    Fluid().synth_system_reset(synth_);
    player_ = Fluid().new_player(synth_);
    rendered_ = 0;
    done_ = false;
    if (Fluid().player_add_mem(player_, data_.constData(), data_.size()) != FLUID_OK) return false;
    return Fluid().player_play(player_) == FLUID_OK;
  }
  // From the start, the tune rendered unheard up to ms (the player's own seek is undone by
  // its first tick).
  bool Seek(qint64 ms) {
    if (!synth_ || !Restart()) return false;
    const qint64 target = ms * kRate / 1000;
    std::vector<char> scratch(4096 * 4);
    while (rendered_ < target && !done_)
      if (Render(scratch.data(), std::min<qint64>(target - rendered_, 4096) * 4) <= 0) break;
    return true;
  }

  bool done() const { return done_; }
  qint64 positionMs() const { return rendered_ * 1000 / kRate; }
  qint64 lengthMs() const { return totalTicks_ * tempo_ / division_ / 1000; }
  void SetGain(double g) {
    if (synth_) Fluid().synth_set_gain(synth_, static_cast<float>(0.4 * g));
  }

  // Renders count stereo frames into out (or discards them when out is null).
  qint64 Render(char* out, qint64 maxBytes) {
    if (!player_ || done_) return 0;
    if (Fluid().player_get_status(player_) != FLUID_PLAYER_PLAYING) {
      done_ = true;
      return 0;
    }
    int frames = static_cast<int>(std::min<qint64>(maxBytes / 4, 4096));
    if (frames <= 0) return 0;
    Fluid().synth_write_s16(synth_, frames, out, 0, 2, out, 1, 2);
    rendered_ += frames;
    return qint64(frames) * 4;
  }

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return done_ ? 0 : 16384 + QIODevice::bytesAvailable(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override { return Render(data, maxSize); }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  void Free() {
    if (player_) {
      Fluid().player_stop(player_);
      Fluid().delete_player(player_);
    }
    if (synth_) Fluid().delete_synth(synth_);
    if (settings_) Fluid().delete_settings(settings_);
    player_ = nullptr;
    synth_ = nullptr;
    settings_ = nullptr;
  }

  // The ticks of the longest track (the events' delta times added up), read without playing.
  static qint64 TotalTicks(const QByteArray& b) {
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(b[i]); };
    qint64 longest = 0;
    qsizetype pos = 8 + ((qsizetype(byte(4)) << 24) | (byte(5) << 16) | (byte(6) << 8) | byte(7));
    while (pos + 8 <= b.size()) {
      qsizetype size = (qsizetype(byte(pos + 4)) << 24) | (byte(pos + 5) << 16) | (byte(pos + 6) << 8) | byte(pos + 7);
      qsizetype end = std::min(b.size(), pos + 8 + size), i = pos + 8;
      if (b.mid(pos, 4) == "MTrk") {
        qint64 ticks = 0;
        unsigned char status = 0;
        auto varLen = [&] {
          qint64 v = 0;
          for (int n = 0; n < 4 && i < end; ++n) {
            unsigned char c = byte(i++);
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) break;
          }
          return v;
        };
        while (i < end) {
          ticks += varLen();
          if (i >= end) break;
          unsigned char c = byte(i);
          if (c & 0x80) status = c, ++i;
          if (status == 0xFF) {
            ++i;  // meta type
            i += varLen();
            status = 0;
          } else if (status == 0xF0 || status == 0xF7) {
            i += varLen();
            status = 0;
          } else if (status >= 0x80) {
            i += (status & 0xE0) == 0xC0 ? 1 : 2;
          } else {
            break;  // data without a status: damaged
          }
        }
        longest = std::max(longest, ticks);
      }
      pos += 8 + size;
    }
    return longest;
  }

  QByteArray data_;
  qint64 totalTicks_ = 0;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  int division_ = 96;
  int tempo_ = 500000;
  qint64 rendered_ = 0;
  bool done_ = false;
};

// ---------------------------------------------------------------------------------------------

struct QtMediaControl::Medium {
  int id = 0;
  std::string file;
  std::string alias;
  std::string line = "wave";
  std::unique_ptr<QMediaPlayer> player;
  std::unique_ptr<QAudioOutput> output;
  QPointer<QVideoWidget> video;
  std::unique_ptr<MidiStream> midi;
  std::unique_ptr<QAudioSink> sink;
  std::unique_ptr<QTimer> pace;     // MIDI without audio output
  std::unique_ptr<QTimer> stopper;  // MIDI played "to" a position
  QElapsedTimer paceClock;
  qint64 paceDone = 0;
  bool loop = false;
  bool playing = false;
  bool paused = false;
  bool frames = false;  // time format frames (25 a second)
  qint64 toMs = -1;
  QRect destination;  // where a command string put the picture (empty: nowhere yet)

  ~Medium() {
    if (stopper) stopper->stop();
    if (pace) pace->stop();
    if (sink) sink->stop();
    if (player) {
      player->stop();
      player->setVideoOutput(static_cast<QObject*>(nullptr));
    }
    if (video) delete video.data();
  }
};

QtMediaControl::QtMediaControl(QWidget* videoParent) : videoParent_(videoParent) {}

QtMediaControl::~QtMediaControl() {
  CloseAll();
  for (QObject* o : oneShots_) delete o;
}

QtMediaControl::Medium* QtMediaControl::Find(int id) const {
  auto it = media_.find(id);
  return it == media_.end() ? nullptr : it->second.get();
}

void QtMediaControl::Notify(int id, int notification) {
  QMetaObject::invokeMethod(
      this,
      [this, id, notification] {
        if (Find(id)) Deliver(id, notification);
      },
      Qt::QueuedConnection);
}

int QtMediaControl::Open(const std::string& nativePath, std::string& errorText) {
  int id = OpenFile(nativePath, errorText);
  // Texts of the publication's character set, led by the device's name.
  if (id == 0) errorText = "MCI " + Utf8ToAnsi(errorText);
  return id;
}

int QtMediaControl::OpenFile(const std::string& nativePath, std::string& errorText) {
  errorText.clear();
  if (!QFile::exists(QString::fromStdString(nativePath))) {
    errorText = "Le fichier spécifié est introuvable. Vérifiez que le chemin et le nom de fichier sont corrects.";
    return 0;
  }
  auto m = std::make_unique<Medium>();
  m->id = nextId_++;
  m->file = nativePath;
  if (IsMidiFile(nativePath)) {
    m->line = "midi";
    m->midi = std::make_unique<MidiStream>();
    if (!m->midi->Load(nativePath, errorText)) return 0;
  } else {
    m->player = std::make_unique<QMediaPlayer>();
    m->output = std::make_unique<QAudioOutput>();
    m->player->setAudioOutput(m->output.get());
    QEventLoop loop;
    bool failed = false;
    auto ready = [&](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::EndOfMedia) loop.quit();
      if (s == QMediaPlayer::InvalidMedia) {
        failed = true;
        loop.quit();
      }
    };
    QObject::connect(m->player.get(), &QMediaPlayer::mediaStatusChanged, &loop, ready);
    QObject::connect(m->player.get(), &QMediaPlayer::errorOccurred, &loop, [&] {
      failed = true;
      loop.quit();
    });
    QTimer::singleShot(kOpenTimeoutMs, &loop, [&] {
      failed = true;
      loop.quit();
    });
    m->player->setSource(QUrl::fromLocalFile(QString::fromStdString(nativePath)));
    if (m->player->mediaStatus() == QMediaPlayer::LoadingMedia || m->player->mediaStatus() == QMediaPlayer::NoMedia)
      loop.exec(QEventLoop::ExcludeUserInputEvents);
    ready(m->player->mediaStatus());
    if (failed || m->player->mediaStatus() == QMediaPlayer::InvalidMedia) {
      errorText = "Le fichier n'est pas un fichier multimédia valide ou son format n'est pas reconnu.";
      return 0;
    }
    int id = m->id;
    Medium* raw = m.get();
    connect(m->player.get(), &QMediaPlayer::mediaStatusChanged, this, [this, id, raw](QMediaPlayer::MediaStatus s) {
      if (s != QMediaPlayer::EndOfMedia || !raw->playing || raw->loop) return;
      raw->playing = false;
      Notify(id, kNotifySuccessful);
    });
    connect(m->player.get(), &QMediaPlayer::errorOccurred, this, [this, id, raw] {
      if (!raw->playing) return;
      raw->playing = false;
      Notify(id, kNotifyFailure);
    });
    connect(m->player.get(), &QMediaPlayer::positionChanged, this, [this, id, raw](qint64 pos) {
      if (raw->toMs >= 0 && pos >= raw->toMs && raw->playing) {
        raw->player->pause();
        raw->playing = false;
        raw->toMs = -1;
        Notify(id, kNotifySuccessful);
      }
    });
  }
  ApplyVolume(*m);
  int id = m->id;
  media_[id] = std::move(m);
  return id;
}

bool QtMediaControl::HasVideo(int id, int& width, int& height) {
  width = height = 0;
  Medium* m = Find(id);
  if (!m || !m->player || !m->player->hasVideo()) return false;
  QSize size = m->player->metaData().value(QMediaMetaData::Resolution).toSize();
  if (!size.isValid() || size.isEmpty()) {
    const auto tracks = m->player->videoTracks();
    if (!tracks.isEmpty()) size = tracks.first().value(QMediaMetaData::Resolution).toSize();
  }
  if (size.isValid()) {
    width = size.width();
    height = size.height();
  }
  return true;
}

void QtMediaControl::ShowVideo(int id, int x, int y, int width, int height) {
  ShowVideoIn(id, videoParent_, x, y, width, height);
}

void QtMediaControl::ShowVideoIn(int id, QWidget* holder, int x, int y, int width, int height) {
  Medium* m = Find(id);
  if (!m || !m->player || !holder) return;
  if (!m->video) {
    m->video = new QVideoWidget(holder);
    m->video->setAspectRatioMode(Qt::IgnoreAspectRatio);
    m->video->setAttribute(Qt::WA_TransparentForMouseEvents);
    m->player->setVideoOutput(m->video.data());
  } else if (m->video->parentWidget() != holder) {
    m->video->setParent(holder);
  }
  m->video->setGeometry(x, y, std::max(width, 1), std::max(height, 1));
  m->video->raise();
  m->video->show();
  // A medium not playing yet shows its first picture (the pipeline prerolls into the new
  // window, which would otherwise show whatever its memory held).
  if (!m->playing && m->player->playbackState() == QMediaPlayer::StoppedState) m->player->pause();
}

void QtMediaControl::ApplyVolume(Medium& m) {
  double g = GetVolume("master") / 65535.0 * (GetVolume(m.line) / 65535.0);
  if (m.output) m.output->setVolume(static_cast<float>(g));
  if (m.midi) m.midi->SetGain(g);
}

bool QtMediaControl::Start(Medium& m, qint64 fromMs, qint64 toMs, std::string& errorText) {
  m.toMs = toMs;
  m.paused = false;
  if (m.player) {
    m.player->setLoops(m.loop ? QMediaPlayer::Infinite : 1);
    if (fromMs >= 0) m.player->setPosition(fromMs);
    else if (m.player->mediaStatus() == QMediaPlayer::EndOfMedia) m.player->setPosition(0);
    m.playing = true;
    m.player->play();
    return true;
  }
  if (!m.midi) return false;
  if (fromMs >= 0 || m.midi->done() || !m.playing) {
    // Seeking starts the tune again itself.
    if (!(fromMs > 0 ? m.midi->Seek(fromMs) : m.midi->Restart())) {
      errorText = "Le fichier n'est pas un fichier MIDI valide.";
      return false;
    }
  }
  m.playing = true;
  int id = m.id;
  Medium* raw = &m;
  m.stopper.reset();
  if (toMs >= 0) {
    m.stopper = std::make_unique<QTimer>();
    connect(m.stopper.get(), &QTimer::timeout, this, [this, id, raw] {
      if (!raw->playing || raw->paused || raw->midi->positionMs() < raw->toMs) return;
      Pause(*raw, true);
      raw->playing = raw->paused = false;
      raw->toMs = -1;
      raw->stopper->stop();
      Notify(id, kNotifySuccessful);
    });
    m.stopper->start(10);
  }
  auto ended = [this, id, raw] {
    if (!raw->playing) return;
    if (raw->loop) {
      raw->midi->Restart();
      if (raw->sink) raw->sink->start(raw->midi.get());
      return;
    }
    raw->playing = false;
    Notify(id, kNotifySuccessful);
  };
  if (m.sink) m.sink->stop();
  if (m.pace) m.pace->stop();
  QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (!device.isNull()) {
    m.sink = std::make_unique<QAudioSink>(device, StereoFormat(2));
    m.sink->setBufferSize(kRate * 4 / 5);  // 200 ms
    connect(m.sink.get(), &QAudioSink::stateChanged, this, [raw, ended](QAudio::State s) {
      if (s == QAudio::IdleState && raw->midi->done()) QTimer::singleShot(0, raw->sink.get(), ended);
    });
    m.sink->start(m.midi.get());
    if (m.sink->error() == QAudio::NoError && m.sink->state() != QAudio::StoppedState) return true;
    m.sink.reset();
  }
  // No audio output: the tune runs at its pace, unheard.
  m.pace = std::make_unique<QTimer>();
  m.paceClock.start();
  m.paceDone = 0;
  connect(m.pace.get(), &QTimer::timeout, this, [raw, ended] {
    if (raw->paused) return;
    qint64 due = raw->paceClock.elapsed() * kRate / 1000;
    static thread_local std::vector<char> scratch(4096 * 4);
    while (raw->paceDone < due) {
      qint64 got = raw->midi->Render(scratch.data(), std::min<qint64>(due - raw->paceDone, 4096) * 4);
      if (got <= 0) break;
      raw->paceDone += got / 4;
    }
    if (raw->midi->done()) {
      raw->pace->stop();
      ended();
      if (raw->loop && raw->pace) {
        raw->paceClock.start();
        raw->paceDone = 0;
        raw->pace->start(20);
      }
    }
  });
  m.pace->start(20);
  return true;
}

bool QtMediaControl::Play(int id, bool loop, std::string& errorText) {
  Medium* m = Find(id);
  if (!m) return false;
  m->loop = loop;
  return Start(*m, 0, -1, errorText);
}

bool QtMediaControl::IsPlaying(int id) const {
  Medium* m = Find(id);
  return m && m->playing && !m->paused;
}

void QtMediaControl::Pause(Medium& m, bool pause) {
  if (!m.playing) return;
  m.paused = pause;
  if (m.player) pause ? m.player->pause() : m.player->play();
  if (m.sink) pause ? m.sink->suspend() : m.sink->resume();
  if (m.pace && !pause) {
    m.paceClock.start();
    m.paceDone = 0;
  }
}

void QtMediaControl::Seek(Medium& m, qint64 ms) {
  if (m.player) m.player->setPosition(std::max<qint64>(ms, 0));
  if (m.midi) m.midi->Seek(std::max<qint64>(ms, 0));
}

long long QtMediaControl::PositionMs(int id) const {
  Medium* m = Find(id);
  if (!m) return -1;
  return m->player ? m->player->position() : m->midi->positionMs();
}

long long QtMediaControl::LengthMs(int id) const {
  Medium* m = Find(id);
  if (!m) return -1;
  return m->player ? m->player->duration() : m->midi->lengthMs();
}

void QtMediaControl::Pause(int id) {
  if (Medium* m = Find(id)) Pause(*m, true);
}

bool QtMediaControl::Resume(int id, bool loop, std::string& errorText) {
  Medium* m = Find(id);
  if (!m) return false;
  m->loop = loop;
  if (m->player) m->player->setLoops(loop ? QMediaPlayer::Infinite : 1);
  if (m->playing && m->paused) {
    Pause(*m, false);
    return true;
  }
  if (m->playing) return true;
  // Stopped: on from the position it was left at (a seek or a stop's rewind), from the start
  // once at its end.
  qint64 at = std::max<qint64>(PositionMs(id), 0), length = LengthMs(id);
  if (length > 0 && at >= length) at = 0;
  if (m->player && m->player->mediaStatus() == QMediaPlayer::EndOfMedia) at = 0;
  return Start(*m, at, -1, errorText);
}

void QtMediaControl::Stop(int id) {
  Medium* m = Find(id);
  if (!m) return;
  Pause(*m, true);
  m->playing = m->paused = false;
  if (m->pace) m->pace->stop();  // a tune renders no further
  if (m->sink) m->sink->stop();
  m->stopper.reset();
  Seek(*m, 0);
}

void QtMediaControl::Seek(int id, long long ms) {
  if (Medium* m = Find(id)) Seek(*m, ms);
}

void QtMediaControl::Close(int id) {
  auto it = media_.find(id);
  if (it == media_.end()) return;
  std::unique_ptr<Medium> m = std::move(it->second);
  media_.erase(it);
  Forget(id);
  if (!m->alias.empty()) aliases_.erase(m->alias);
  m->playing = false;
  // Signals of the player may still be queued: it goes once the event loop is back.
  if (m->player) m->player->disconnect(this);
  if (m->sink) m->sink->disconnect(this);
  m.reset();
}

void QtMediaControl::CloseAll() {
  ++closeGeneration_;
  std::vector<int> ids;
  for (auto& [id, m] : media_) ids.push_back(id);
  for (int id : ids) Close(id);
}

// ---------------------------------------------------------------------------------------------
// Tones, beeps and the desktop's sounds.

void QtMediaControl::PlaySamples(const QByteArray& pcm) {
  QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  auto* sink = new QAudioSink(device, StereoFormat(1));
  auto* buffer = new QBuffer;
  buffer->setData(pcm);
  buffer->open(QIODevice::ReadOnly);
  sink->setVolume(GetVolume("master") / 65535.0f);
  oneShots_.push_back(sink);  // the sink goes before the buffer it reads
  oneShots_.push_back(buffer);
  auto finish = [this, buffer, sink] {
    oneShots_.erase(std::remove(oneShots_.begin(), oneShots_.end(), sink), oneShots_.end());
    oneShots_.erase(std::remove(oneShots_.begin(), oneShots_.end(), buffer), oneShots_.end());
    sink->stop();
    delete sink;
    delete buffer;
  };
  sink->start(buffer);
  if (sink->state() == QAudio::StoppedState) return finish();
  // The sink is idle once it has handed the last samples over, before they are heard: it stays
  // until they were played.
  QTimer::singleShot(int(pcm.size() / 2 * 1000 / kRate) + 500, this, finish);
}

void QtMediaControl::PlayTone(int hertz, int milliseconds) {
  if (hertz < 37 || hertz > 32767 || milliseconds <= 0) return;  // the range the system beep takes
  int count = kRate * milliseconds / 1000;
  int fade = kRate / 200;  // 5 ms at each end: no click
  QByteArray pcm(count * 2, '\0');
  auto* out = reinterpret_cast<qint16*>(pcm.data());
  for (int i = 0; i < count; ++i) {
    double env = std::min({1.0, double(i) / fade, double(count - 1 - i) / fade});
    out[i] = static_cast<qint16>(std::lround(16000.0 * env * std::sin(2 * M_PI * hertz * i / kRate)));
  }
  PlaySamples(pcm);
}

void QtMediaControl::Beep() { PlayTone(880, 120); }

void QtMediaControl::SystemSound(std::string_view name) {
  static const std::pair<const char*, const char*> kThemeNames[] = {
      {"SYSTEMASTERISK", "dialog-information"}, {"SYSTEMEXCLAMATION", "dialog-warning"},
      {"SYSTEMSTOP", "dialog-error"},           {"SYSTEMQUESTION", "dialog-question"},
      {"SYSTEMDEFAULT", "bell"}};
  std::string key = Upper(name);
  for (auto& [sys, theme] : kThemeNames) {
    if (key != sys) continue;
    for (const char* fallback : {theme, "dialog-information", "bell"}) {
      for (const char* ext : {".oga", ".ogg", ".wav"}) {
        std::string path = std::string("/usr/share/sounds/freedesktop/stereo/") + fallback + ext;
        if (QFile::exists(QString::fromStdString(path))) return PlayThemeFile(path);
      }
    }
  }
  Beep();
}

void QtMediaControl::PlayThemeFile(const std::string& path) {
  auto* player = new QMediaPlayer;
  auto* output = new QAudioOutput(player);
  output->setVolume(GetVolume("master") / 65535.0f);
  player->setAudioOutput(output);
  oneShots_.push_back(player);
  auto finish = [this, player] {
    oneShots_.erase(std::remove(oneShots_.begin(), oneShots_.end(), player), oneShots_.end());
    player->deleteLater();
  };
  connect(player, &QMediaPlayer::mediaStatusChanged, this, [finish](QMediaPlayer::MediaStatus s) {
    if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia) finish();
  });
  connect(player, &QMediaPlayer::errorOccurred, this, finish);
  player->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  player->play();
}

// ---------------------------------------------------------------------------------------------
// Volumes: the player's own lines (no system mixer is touched); they scale what it plays.

void QtMediaControl::SetVolume(std::string_view line, int value) {
  static const char* const kLines[] = {"aux", "wave", "midi", "cd", "linein", "microphone", "dat", "auxiliary"};
  std::string key = Lower(line);
  if (std::find(std::begin(kLines), std::end(kLines), key) == std::end(kLines)) key = "master";
  volumes_[key] = std::clamp(value, 0, 65535);
  for (auto& [id, m] : media_) ApplyVolume(*m);
}

int QtMediaControl::GetVolume(std::string_view line) const {
  std::string key = Lower(line);
  auto it = volumes_.find(key);
  if (it == volumes_.end()) {
    static const char* const kLines[] = {"aux", "wave", "midi", "cd", "linein", "microphone", "dat", "auxiliary"};
    if (std::find(std::begin(kLines), std::end(kLines), key) == std::end(kLines)) it = volumes_.find("master");
  }
  return it == volumes_.end() ? 65535 : it->second;
}

// ---------------------------------------------------------------------------------------------
// Media control command strings: "verb device [items]". Devices are named by their alias (or
// the file name they were opened with); "all" closes or stops every one.

namespace {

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

bool ToInt(const std::string& s, qint64& v) {
  if (s.empty() || s.size() > 12) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  v = std::stoll(s);
  return true;
}

}  // namespace

bool QtMediaControl::SendString(std::string_view command, int& error, std::string& response, std::string& errorText) {
  response.clear();
  int waitFor = 0;
  error = Interpret(command, response, waitFor);
  errorText = error ? Utf8ToAnsi(MciErrorText(error)) : "";
  if (waitFor > 0) {
    // "wait": until the medium ends, is closed, or every medium closes.
    int generation = closeGeneration_;
    QEventLoop loop;
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [&] {
      if (!IsPlaying(waitFor) || closeGeneration_ != generation) loop.quit();
    });
    check.start(10);
    loop.exec();
  }
  return true;
}

int QtMediaControl::Interpret(std::string_view command, std::string& response, int& waitFor) {
  std::vector<std::string> w = Words(command);
  if (w.empty()) return kMciMissingCommandString;
  std::string verb = Lower(w[0]);
  if (w.size() < 2) return verb == "open" || verb == "play" || verb == "close" || verb == "stop" || verb == "status" ||
                                   verb == "seek" || verb == "pause" || verb == "resume" || verb == "set"
                               ? kMciMissingDeviceName
                               : kMciUnrecognizedCommand;
  std::string device = w[1];
  std::vector<std::string> items;
  for (std::size_t i = 2; i < w.size(); ++i) items.push_back(Lower(w[i]));
  auto has = [&](const char* word) { return std::find(items.begin(), items.end(), word) != items.end(); };
  auto after = [&](const char* word) -> const std::string* {
    auto it = std::find(items.begin(), items.end(), word);
    return it != items.end() && it + 1 != items.end() ? &*(it + 1) : nullptr;
  };
  bool all = Lower(device) == "all";

  if (verb == "open") {
    if (all) return kMciCannotUseAll;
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
    if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) return kMciCannotLoadDriver;
    std::string path = resolveFile ? resolveFile(device) : ToNativePath(device);
    if (path.empty() || !QFile::exists(QString::fromStdString(path))) return kMciFileNotFound;
    std::string text;
    int id = Open(path, text);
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
  if (all && verb == "stop") {
    for (auto& [id, m] : media_) {
      Pause(*m, true);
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
  auto toMs = [&](qint64 v) { return m.frames ? v * 1000 / 25 : v; };
  auto fromMs = [&](qint64 v) { return m.frames ? v * 25 / 1000 : v; };
  auto number = [&](const char* word, qint64& v) -> int {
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
    qint64 from = -1, to = -1;
    if (int r = number("from", from); r > 0) return r;
    if (int r = number("to", to); r > 0) return r;
    qint64 length = LengthMs(id);
    if ((from >= 0 && length > 0 && toMs(from) > length) || (to >= 0 && from >= 0 && to < from)) return kMciOutOfRange;
    m.loop = has("repeat");
    std::string ignored;
    if (m.paused && from < 0) {
      Pause(m, false);
    } else if (!Start(m, from >= 0 ? toMs(from) : (m.playing ? -1 : PositionMs(id) > 0 && PositionMs(id) < length ? PositionMs(id) : 0),
                      to >= 0 ? toMs(to) : -1, ignored)) {
      return kMciUnsupportedFunction;
    }
    if (has("wait")) waitFor = id;
    return kMciOk;
  }
  if (verb == "pause" || verb == "stop") {
    Pause(m, true);
    if (verb == "stop") m.playing = false, m.paused = false;
    return kMciOk;
  }
  if (verb == "resume") {
    if (m.paused) Pause(m, false);
    return kMciOk;
  }
  if (verb == "seek") {
    qint64 to = 0;
    if (has("start")) to = 0;
    else if (has("end")) to = fromMs(std::max<qint64>(LengthMs(id), 0));
    else if (int r = number("to", to); r != 0) return r < 0 ? kMciMissingParameter : r;
    bool wasPlaying = m.playing && !m.paused;
    if (wasPlaying) Pause(m, true);
    m.playing = false;
    Seek(m, toMs(to));
    return kMciOk;
  }
  if (verb == "status") {
    if (items.empty()) return kMciMissingParameter;
    const std::string& item = items[0];
    if (item == "length") response = std::to_string(fromMs(std::max<qint64>(LengthMs(id), 0)));
    else if (item == "position") response = std::to_string(fromMs(std::max<qint64>(PositionMs(id), 0)));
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
      if (*f == "milliseconds" || *f == "ms") m.frames = false;
      else if (*f == "frames") m.frames = true;
      else return kMciOutOfRange;
      return kMciOk;
    }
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
      const QRect r = has("source") || m.destination.isEmpty() ? QRect(0, 0, sourceWidth, sourceHeight) : m.destination;
      response = std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
                 std::to_string(r.height());
      return kMciOk;
    }
    if (verb == "put") {
      if (!has("destination") && !has("window")) return kMciUnrecognizedKeyword;
      qint64 v[4] = {0, 0, sourceWidth, sourceHeight};
      if (has("at")) {
        auto at = std::find(items.begin(), items.end(), "at");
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
      if (m.video) m.video->hide();
    } else if (*state == "show") {
      if (m.video) m.video->show();
      else if (!m.destination.isEmpty()) ShowVideo(id, m.destination.x(), m.destination.y(), m.destination.width(), m.destination.height());
      else ShowVideo(id, 0, 0, sourceWidth, sourceHeight);
    } else {
      return kMciUnrecognizedKeyword;
    }
    return kMciOk;
  }
  if (verb == "realize" || verb == "update") return kMciUnsupportedFunction;
  return kMciUnrecognizedCommand;
}

}  // namespace ludora
