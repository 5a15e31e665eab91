/*
 * Keeps the list of media playing for the publication: devices opened through the media control
 * service, and cartoon players drawing on the page area. The registered commands call PlayFile,
 * PlayCartoon and Stop, and the service reports device ends through OnNotify, which restarts
 * looping media or closes them. Removing a record from records_ is what ends a "Wait" play,
 * because the wait polls InList. The sound and video commands check the service's availability
 * first; cartoons do not.
 */
#include "app/commands/media.h"

#include <algorithm>
#include <climits>

#include <QPointer>

#include "app/commands/windows.h"
#include "app/work_form.h"
#include "objects/cartoon/cartoon_player.h"
#include "pages/qt/page_list.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/qt/picture.h"
#include "platform/services/media_control.h"
#include "script/actioneval.h"
#include "script/commands.h"
#include "script/mathparser.h"
#include "script/messages.h"
#include "script/options.h"

namespace ludora {

namespace {

constexpr std::string_view kFileNotFoundText = "Fichier introuvable !";

bool SameNamePart(const std::string& file, std::string_view name) {
  // Only the file-name parts are compared, case-insensitively, so "C:\a\x.wav" matches "x.WAV".
  return AnsiSameText(ExtractFileName(file), ExtractFileName(name));
}

// The extension must already be uppercase.
bool IsMidiExt(const std::string& ext) { return ext == ".MID" || ext == ".RMI"; }

// PlaySoundFile and PlayCartoonFile: "Loop" wins over "Wait".
int PlayMode(std::string_view options) {
  // Cartoons use PlaySoundFile's option words too.
  return HasOption(options, OptionWord(Cmd::PlaySoundFile, "Loop"))   ? MediaList::kLoop
         : HasOption(options, OptionWord(Cmd::PlaySoundFile, "Wait")) ? MediaList::kWait
                                                                      : MediaList::kOnce;
}

}  // namespace

MediaList::MediaList(TWorkForm& window, MediaControlService& service) : w_(window), service_(service) {
  // The callback captures this, so the list must outlive any notification from the service.
  service_.onNotify = [this](int device, int notification) { OnNotify(device, notification); };
}

MediaList::~MediaList() {
  // Cartoon threads end before the window they draw on goes.
  for (Record& r : records_) delete r.cartoon;
}

const MediaList::Record* MediaList::FindByName(std::string_view namePart) const {
  // Records are pushed at the front, so this returns the newest match.
  for (const Record& r : records_)
    if (SameNamePart(r.file, namePart)) return &r;
  return nullptr;
}

bool MediaList::InList(int device) const {
  // Cartoon records are skipped, because their device field is not used.
  return std::any_of(records_.begin(), records_.end(),
                     [device](const Record& r) { return r.kind != kCartoon && r.device == device; });
}

bool MediaList::InList(const TCartoonPlayer* cartoon) const {
  return std::any_of(records_.begin(), records_.end(), [cartoon](const Record& r) { return r.cartoon == cartoon; });
}

void MediaList::PlayFile(TActionEval& e, const std::string& file, std::string_view options, int x, int y, int width,
                         int height) {
  // An existing path as it is; else an embedded file or one of the publication's folder.
  std::string path = FileExistsNative(ToNativePath(file)) ? ExpandFileName(file) : w_.ResolvedImage(file);
  if (file.empty() || path.empty() || !FileExistsNative(ToNativePath(path))) {
    w_.ShowErrorBox(ExtractFileName(file) + "|" + std::string(kFileNotFoundText));
    return;
  }
  // A medium with the same file name already playing is not started again, and no error is given.
  if (FindByName(ExtractFileName(path))) return;
  const int mode = PlayMode(options);
  std::string upper = AnsiUpperCase(path);
  std::string ext = ExtractFileExt(upper);
  // Only one WAV and one MIDI (MID or RMI) play at a time: the others of the same family are
  // closed first. Their devices are collected before closing, because Close removes records from
  // the list.
  if (ext == ".WAV" || IsMidiExt(ext)) {
    std::vector<int> others;
    for (const Record& r : records_) {
      std::string other = ExtractFileExt(r.file);
      if (r.kind != kCartoon && (ext == ".WAV" ? other == ".WAV" : IsMidiExt(other))) others.push_back(r.device);
    }
    for (int device : others) Close(device);
  }
  Record rec;
  rec.file = upper;
  rec.mode = mode;
  // A looping WAV is looped by the service itself through Play's loop flag. Any other looping
  // medium is restarted by OnNotify after each successful end; for example, a looping "a.mid"
  // stays kDevice.
  rec.kind = ext == ".WAV" && mode == kLoop ? kWaveLoop : kDevice;
  const bool waveLoop = rec.kind == kWaveLoop;
  std::string error;
  rec.device = service_.Open(ToNativePath(path), error);
  auto fail = [&](const std::string& text) {
    // The device's text without its leading word (the device's name).
    std::size_t space = text.find(' ');
    w_.ShowErrorBox(space == std::string::npos ? text : text.substr(space + 1));
  };
  // A device of 0 means the open failed; no record is kept.
  if (rec.device == 0) return fail(error);
  int w = 0, h = 0;
  // MP3 files are never treated as video. An unknown size defaults to 320 by 240, and a position
  // of -1 centres the video in the page area; for example, an 800-wide area with width 320 gives x
  // = 240.
  if (ext != ".MP3" && service_.HasVideo(rec.device, w, h)) {
    rec.hasVideo = true;
    if (TLDPageList* area = w_.pageList()) {
      if (width == -1) width = w > 0 ? w : 320;
      if (height == -1) height = h > 0 ? h : 240;
      if (x == -1) x = (area->width() - width) / 2;
      if (y == -1) y = (area->height() - height) / 2;
      service_.ShowVideo(rec.device, x, y, width, height);
    }
  }
  int device = rec.device;
  // The record is added before Play, so the Close on failure finds and removes it.
  records_.push_front(std::move(rec));
  if (!service_.Play(device, waveLoop, error)) {
    Close(device);
    return fail(error);
  }
  if (mode == kWait) {
    // Until the medium ends or is stopped (or replaced), or the publication closes.
    w_.Wait(INT_MAX, false, [this, device] { return !InList(device); });
  }
}

void MediaList::PlayCartoon(const std::string& file, std::string_view options, int x1, int y1, int x2, int y2,
                            int repeat, int delay) {
  // An existing path as it is; else an embedded file, read from the container; else a file of
  // the publication's folder.
  std::string bytes, name;
  // Files on disk and files from the publication's folder are read up to kMaxPictureFileSize;
  // embedded files are read from the container.
  bool found = false;
  if (!file.empty() && FileExistsNative(ToNativePath(file))) {
    name = ExpandFileName(file);
    found = ReadPublicationFile(w_, name, bytes, kMaxPictureFileSize);
  } else if (std::string embedded = file.empty() ? std::string() : w_.FindEmbeddedName(file); !embedded.empty()) {
    name = std::move(embedded);
    found = w_.ReadEmbeddedFile(file, bytes);
  } else if (!file.empty()) {
    name = w_.ResolvedImage(file);
    found = !name.empty() && ReadPublicationFile(w_, name, bytes, kMaxPictureFileSize);
  }
  if (!found) {
    w_.ShowErrorBox(ExtractFileName(file) + "|" + std::string(kFileNotFoundText));
    return;
  }
  TLDPageList* area = w_.pageList();
  if (!area) return;
  // A cartoon of the same name starts again.
  std::vector<TCartoonPlayer*> same;
  for (const Record& r : records_)
    if (r.kind == kCartoon && SameNamePart(r.file, name)) same.push_back(r.cartoon);
  for (TCartoonPlayer* c : same) CloseCartoon(c);

  const int mode = PlayMode(options);
  TCartoonPlayer* player = nullptr;
  {
    // The others wait (their frames taken away) while this one is prepared.
    CartoonSuspension suspension;
    CartoonFrames frames;
    if (LoadCartoonFrames(bytes, frames)) {
      const CartoonPlan plan = PlanCartoon(x1, y1, x2, y2, frames.count, repeat, area->size());
      player = new TCartoonPlayer(area, std::move(frames), plan, delay, mode == kLoop);
      Record rec;
      rec.file = AnsiUpperCase(name);
      rec.mode = mode;
      rec.kind = kCartoon;
      rec.cartoon = player;
      records_.push_front(std::move(rec));
      // Its end is handled on the interface thread, after the frame was taken away.
      player->onFinished = [this, player] {
        records_.remove_if([player](const Record& r) { return r.cartoon == player; });
        player->deleteLater();
      };
    }
  }
  if (!player) {
    // Frames that cannot be loaded are reported with the publication's media error text.
    w_.ShowErrorBox(ExtractFileName(name) + "|" + w_.publication().settings.Lang(L_MEDIAERROR));
    return;
  }
  player->Start();
  if (mode == kWait) {
    // Until it ends, is stopped or replaced by a newer one of the same name.
    QPointer<TCartoonPlayer> guard(player);
    w_.Wait(INT_MAX, false, [this, guard] { return !guard || !InList(guard.data()); });
  }
}

void MediaList::CloseCartoon(TCartoonPlayer* cartoon) {
  // The record goes first, so a wait polling InList ends even while the player is being torn down.
  records_.remove_if([cartoon](const Record& r) { return r.cartoon == cartoon; });
  delete cartoon;  // told to stop, waited for
}

void MediaList::OnNotify(int device, int notification) {
  auto it = std::find_if(records_.begin(), records_.end(),
                         [device](const Record& r) { return r.kind != kCartoon && r.device == device; });
  if (it == records_.end()) return;
  // An unknown device (already closed) is ignored, and so is an abort notification, which leaves
  // the record in place.
  if (notification == MediaControlService::kNotifyAborted) return;
  // A successful end of a looping medium counts one more play and restarts it; any other end, or a
  // failed restart, closes the device.
  if (notification == MediaControlService::kNotifySuccessful && it->mode == kLoop) {
    std::string error;
    ++it->playCount;
    if (service_.Play(device, false, error)) return;
  }
  Close(device);
}

void MediaList::Close(int device) {
  // Out of the list first: a wait on it ends whatever the device does.
  records_.remove_if([device](const Record& r) { return r.kind != kCartoon && r.device == device; });
  service_.Close(device);
}

void MediaList::Stop(std::string_view name) {
  std::string_view n = TrimView(name);
  std::vector<int> devices;
  std::vector<TCartoonPlayer*> cartoons;
  for (const Record& r : records_) {
    // An empty name matches everything. "SOUND" matches records without video, "VIDEO" matches
    // those with video, and any other name matches by file name. Matches are collected first
    // because closing changes the list.
    bool match = n.empty() || (AnsiSameText(n, "SOUND") && !r.hasVideo) || (AnsiSameText(n, "VIDEO") && r.hasVideo) ||
                 SameNamePart(r.file, n);
    if (match && r.kind == kCartoon) cartoons.push_back(r.cartoon);
    else if (match) devices.push_back(r.device);
  }
  for (int device : devices) Close(device);
  for (TCartoonPlayer* c : cartoons) CloseCartoon(c);
}

void MediaList::CloseAll() {
  // Each Close or CloseCartoon removes the front record, so this loop ends; the service then
  // closes whatever it still holds.
  while (!records_.empty()) {
    if (records_.front().kind == kCartoon) CloseCartoon(records_.front().cartoon);
    else Close(records_.front().device);
  }
  service_.CloseAll();
}

void RegisterMediaCommands(CommandTable& t, MediaList& media, MediaControlService& service, TWorkForm& w) {
  auto available = [&service](TActionEval& e) {
    // When the service's files are missing, the error is set without a message box.
    if (service.Available()) return true;
    if (service.FilesMissing()) e.vars().SetLastErrorWithoutBox(NotAvailableMessage(e.record().name));
    else e.vars().SetLastError(NotAvailableMessage(e.record().name));
    return false;
  };
  t.Bind(Cmd::PlaySoundFile, [&media, available](TActionEval& e) {
    // Positions and sizes of -1 let PlayFile centre the medium and use its own size.
    if (available(e)) media.PlayFile(e, e.param(1), e.param(2), -1, -1, -1, -1);
  });
  t.Bind(Cmd::PlayVideoFile, [&media, available](TActionEval& e) {
    // The parameters are: 1 to 4 position and size, 5 the file, 6 the options.
    if (available(e))
      media.PlayFile(e, e.param(5), e.param(6), TruncatedNumber(e.param(1)), TruncatedNumber(e.param(2)),
                     TruncatedNumber(e.param(3)), TruncatedNumber(e.param(4)));
  });
  // Cartoons draw on the page area themselves: they need no media service.
  t.Bind(Cmd::PlayCartoonFile, [&media](TActionEval& e) {
    // The parameters are: 1 to 4 the rectangle, 5 the file, 6 the repeat count, 7 the delay, 8 the
    // options.
    media.PlayCartoon(e.param(5), e.param(8), TruncatedNumber(e.param(1)), TruncatedNumber(e.param(2)),
                      TruncatedNumber(e.param(3)), TruncatedNumber(e.param(4)), TruncatedNumber(e.param(6)),
                      TruncatedNumber(e.param(7)));
  });
  t.Bind(Cmd::StopMedia, [&media](TActionEval& e) { media.Stop(e.param(1)); });
  t.Bind(Cmd::PlayTone, [&service, &w, available](TActionEval& e) {
    if (!available(e)) return;
    // As the system beep does, the command lasts as long as the tone.
    service.PlayTone(TruncatedNumber(e.param(1)), 150);
    w.Wait(-150, false, {});
  });
  t.Bind(Cmd::SoundBuzzer, [&service, available](TActionEval& e) {
    if (available(e)) service.Beep();
  });
  t.Bind(Cmd::SystemSound, [&service, available](TActionEval& e) {
    if (available(e)) service.SystemSound(TrimView(e.param(1)));
  });
  t.Bind(Cmd::SetVolume, [&service, available](TActionEval& e) {
    // The script's range 0 to 255 is clamped and scaled by 257 to 0 to 65535; for example, 255 ×
    // 257 = 65535. GetVolume divides back, so 32896 reads as 128.
    if (available(e)) service.SetVolume(TrimView(e.param(1)), std::clamp(TruncatedNumber(e.param(2)), 0, 255) * 257);
  });
  t.Bind(Cmd::GetVolume, [&service, available](TActionEval& e) {
    if (available(e)) e.vars().SetVariable(e.param(2), std::to_string(service.GetVolume(TrimView(e.param(1))) / 257));
  });
}

}  // namespace ludora
