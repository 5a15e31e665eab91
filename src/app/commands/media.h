// Media commands: PlaySoundFile, PlayVideoFile, StopMedia, PlayTone, SoundBuzzer, SystemSound,
// SetVolume, GetVolume, PlayCartoonFile; and the list of media in progress they keep (newest
// first), which the window closes at the end of a run.
#pragma once

#include <list>
#include <string>
#include <string_view>

namespace ludora {

class CommandTable;
class MediaControlService;
class TActionEval;
class TCartoonPlayer;
class TWorkForm;

class MediaList {
 public:
  enum Mode { kOnce = 0, kWait = 1, kLoop = 2 };
  enum Kind { kDevice = 0, kCartoon = 2, kWaveLoop = 3 };
  struct Record {
    int device = 0;
    std::string file;  // upper case, full path
    int mode = kOnce;
    int kind = kDevice;
    bool hasVideo = false;
    int playCount = 0;
    TCartoonPlayer* cartoon = nullptr;  // owned by the list (kind 2)
  };

  MediaList(TWorkForm& window, MediaControlService& service);
  ~MediaList();
  MediaList(const MediaList&) = delete;
  MediaList& operator=(const MediaList&) = delete;

  // PlaySoundFile and PlayVideoFile (x, y, width, height -1: the defaults).
  void PlayFile(TActionEval& e, const std::string& file, std::string_view options, int x, int y, int width, int height);
  // PlayCartoonFile (x1, y1, x2, y2 -1: the defaults).
  void PlayCartoon(const std::string& file, std::string_view options, int x1, int y1, int x2, int y2, int repeat,
                   int delay);
  // StopMedia: "SOUND", "VIDEO", a file name part, or empty for all.
  void Stop(std::string_view name);
  void CloseAll();

  const std::list<Record>& records() const { return records_; }
  const Record* FindByName(std::string_view namePart) const;

 private:
  void OnNotify(int device, int notification);
  void Close(int device);
  void CloseCartoon(TCartoonPlayer* cartoon);
  bool InList(int device) const;
  bool InList(const TCartoonPlayer* cartoon) const;

  TWorkForm& w_;
  MediaControlService& service_;
  std::list<Record> records_;
};

void RegisterMediaCommands(CommandTable& table, MediaList& media, MediaControlService& service, TWorkForm& window);

}  // namespace ludora
