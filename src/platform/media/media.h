// The player's media over Qt Multimedia: sound and video files through QMediaPlayer (videos in
// a QVideoWidget of the page area), MIDI and RMI tunes through FluidSynth with the General MIDI
// sound font of the system, tones and beeps generated here, the desktop's sound theme, the
// player's own mixer-line volumes, and the interpreter of the media control command strings.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/media_control.h"

class QAudioSink;
class QIODevice;
class QWidget;

namespace ludora {

class QtMediaControl : public QObject, public MediaControlService {
  Q_OBJECT

 public:
  // videoParent: the widget of the page area that holds video windows (none: no video shown).
  explicit QtMediaControl(QWidget* videoParent);
  ~QtMediaControl() override;

  // The real path (native) of a file named in a command string, or empty when it is missing.
  std::function<std::string(const std::string&)> resolveFile;

  bool Available() const override { return true; }
  int Open(const std::string& nativePath, std::string& errorText) override;
  bool HasVideo(int id, int& width, int& height) override;
  void ShowVideo(int id, int x, int y, int width, int height) override;
  bool Play(int id, bool loop, std::string& errorText) override;
  bool IsPlaying(int id) const override;
  void Close(int id) override;
  void PlayTone(int hertz, int milliseconds) override;
  void Beep() override;
  void SystemSound(std::string_view name) override;
  void SetVolume(std::string_view line, int value) override;
  int GetVolume(std::string_view line) const override;
  bool SendString(std::string_view command, int& error, std::string& response, std::string& errorText) override;
  void CloseAll() override;
  void ShowVideoIn(int id, QWidget* holder, int x, int y, int width, int height) override;
  void Pause(int id) override;
  bool Resume(int id, bool loop, std::string& errorText) override;
  void Stop(int id) override;
  void Seek(int id, long long ms) override;
  long long PositionMs(int id) const override;
  long long LengthMs(int id) const override;

  int openCount() const { return static_cast<int>(media_.size()); }

 private:
  struct Medium;
  Medium* Find(int id) const;
  int OpenFile(const std::string& nativePath, std::string& errorText);  // UTF-8 text
  void Notify(int id, int notification);
  void ApplyVolume(Medium& m);
  bool Start(Medium& m, qint64 fromMs, qint64 toMs, std::string& errorText);
  void Pause(Medium& m, bool pause);
  void Seek(Medium& m, qint64 ms);
  void PlaySamples(const QByteArray& pcm);  // 16-bit mono, 44.1 kHz
  void PlayThemeFile(const std::string& path);
  // The command string interpreter (returns the error number, 0 on success).
  int Interpret(std::string_view command, std::string& response, int& waitFor);

  QPointer<QWidget> videoParent_;
  std::map<int, std::unique_ptr<Medium>> media_;
  std::map<std::string, int> aliases_;  // upper case alias -> id
  std::map<std::string, int> volumes_;  // line -> 0..65535
  std::vector<QObject*> oneShots_;      // tones and theme sounds still playing
  int nextId_ = 1;
  int closeGeneration_ = 0;  // grows on CloseAll: waits in progress end
};

}  // namespace ludora
