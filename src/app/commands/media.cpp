#include "app/commands/media.h"

#include <algorithm>
#include <climits>

#include "app/work_form.h"
#include "pages/qt/page_list.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/services/media_control.h"
#include "script/actioneval.h"
#include "script/commands.h"
#include "script/mathparser.h"
#include "script/messages.h"

namespace ludora {

namespace {

constexpr std::string_view kFileNotFoundText = "Fichier introuvable !";

bool SameNamePart(const std::string& file, std::string_view name) {
  return AnsiSameText(ExtractFileName(file), ExtractFileName(name));
}

bool IsMidiExt(const std::string& ext) { return ext == ".MID" || ext == ".RMI"; }

}  // namespace

MediaList::MediaList(TWorkForm& window, MediaControlService& service) : w_(window), service_(service) {
  service_.onNotify = [this](int device, int notification) { OnNotify(device, notification); };
}

const MediaList::Record* MediaList::FindByName(std::string_view namePart) const {
  for (const Record& r : records_)
    if (SameNamePart(r.file, namePart)) return &r;
  return nullptr;
}

bool MediaList::InList(int device) const {
  return std::any_of(records_.begin(), records_.end(), [device](const Record& r) { return r.device == device; });
}

void MediaList::PlayFile(TActionEval& e, const std::string& file, std::string_view options, int x, int y, int width,
                         int height) {
  // An existing path as it is; else an embedded file or one of the publication's folder.
  std::string path = FileExistsNative(ToNativePath(file)) ? ExpandFileName(file) : w_.ResolvedImage(file);
  if (file.empty() || path.empty() || !FileExistsNative(ToNativePath(path))) {
    w_.ShowErrorBox(ExtractFileName(file) + "|" + std::string(kFileNotFoundText));
    return;
  }
  if (FindByName(ExtractFileName(path))) return;
  int mode = AnsiFindText(options, "LOOP") != std::string_view::npos   ? kLoop
             : AnsiFindText(options, "WAIT") != std::string_view::npos ? kWait
                                                                         : kOnce;
  std::string upper = AnsiUpperCase(path);
  std::string ext = ExtractFileExt(upper);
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
  rec.kind = ext == ".WAV" && mode == kLoop ? kWaveLoop : kDevice;
  std::string error;
  rec.device = service_.Open(ToNativePath(path), error);
  auto fail = [&](const std::string& text) {
    // The device's text without its leading word (the device's name).
    std::size_t space = text.find(' ');
    w_.ShowErrorBox(space == std::string::npos ? text : text.substr(space + 1));
  };
  if (rec.device == 0) return fail(error);
  int w = 0, h = 0;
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
  records_.push_front(rec);
  if (!service_.Play(device, rec.kind == kWaveLoop, error)) {
    Close(device);
    return fail(error);
  }
  if (mode == kWait) {
    // Until the medium ends or is stopped (or replaced), or the publication closes.
    w_.Wait(INT_MAX, false, [this, device] { return !InList(device); });
  }
}

void MediaList::OnNotify(int device, int notification) {
  auto it = std::find_if(records_.begin(), records_.end(), [device](const Record& r) { return r.device == device; });
  if (it == records_.end()) return;
  if (notification == MediaControlService::kNotifyAborted) return;
  if (notification == MediaControlService::kNotifySuccessful && it->mode == kLoop) {
    std::string error;
    ++it->playCount;
    if (service_.Play(device, false, error)) return;
  }
  Close(device);
}

void MediaList::Close(int device) {
  // Out of the list first: a wait on it ends whatever the device does.
  records_.remove_if([device](const Record& r) { return r.device == device; });
  service_.Close(device);
}

void MediaList::Stop(std::string_view name) {
  std::string_view n = TrimView(name);
  std::vector<int> devices;
  for (const Record& r : records_) {
    bool match = n.empty() || (AnsiSameText(n, "SOUND") && !r.hasVideo) || (AnsiSameText(n, "VIDEO") && r.hasVideo) ||
                 SameNamePart(r.file, n);
    if (match) devices.push_back(r.device);
  }
  for (int device : devices) Close(device);
}

void MediaList::CloseAll() {
  while (!records_.empty()) Close(records_.front().device);
  service_.CloseAll();
}

void RegisterMediaCommands(CommandTable& t, MediaList& media, MediaControlService& service, TWorkForm& w) {
  auto available = [&service](TActionEval& e) {
    if (service.Available()) return true;
    e.vars().SetLastError(NotAvailableMessage(e.record().name));
    return false;
  };
  t.Bind(Cmd::PlaySoundFile, [&media, available](TActionEval& e) {
    if (available(e)) media.PlayFile(e, e.param(1), e.param(2), -1, -1, -1, -1);
  });
  t.Bind(Cmd::PlayVideoFile, [&media, available](TActionEval& e) {
    if (available(e))
      media.PlayFile(e, e.param(5), e.param(6), TruncatedNumber(e.param(1)), TruncatedNumber(e.param(2)),
                     TruncatedNumber(e.param(3)), TruncatedNumber(e.param(4)));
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
    if (available(e)) service.SetVolume(TrimView(e.param(1)), std::clamp(TruncatedNumber(e.param(2)), 0, 255) * 257);
  });
  t.Bind(Cmd::GetVolume, [&service, available](TActionEval& e) {
    if (available(e)) e.vars().SetVariable(e.param(2), std::to_string(service.GetVolume(TrimView(e.param(1))) / 257));
  });
}

}  // namespace ludora
