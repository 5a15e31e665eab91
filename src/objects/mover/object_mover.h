// The object mover: MoveObjectAlongPath glides a page object along a path of points, 2 pixels
// along the longer axis per step with a pause after each step, while scripts and the reader
// carry on; StopMovingObject ends it. Each mover is driven by a timer of the interface thread,
// so the object is only ever moved there; a mover lives as a child of its object and goes with
// it when the object is freed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

namespace ludora {

class CommandTable;
class ObjectLookup;
class TLudoraObj;
class Vars;

// Path points: x and y values in turn, separated by commas; each an integer or an arithmetic
// expression taken as an integer (0 when it is neither); a last x without its y is left out.
std::vector<QPoint> ParseMoverPath(std::string_view path);

class TLudoraObjMover : public QObject {
  Q_OBJECT
 public:
  enum Mode { kOnce = 0, kWait = 1, kLoop = 2 };
  // Options: "Loop", "Wait", "Restore", "LeftTop" anywhere in the text, any case.
  TLudoraObjMover(TLudoraObj* obj, std::vector<QPoint> path, std::string_view options, int delayMs,
                  std::string doneScript);
  ~TLudoraObjMover() override;

  void Start();
  // Ends after the step in progress (and its pause), then restores and posts the done script.
  void Stop() { stopping_ = true; }
  bool Finished() const { return finished_; }
  int ModeOf() const { return mode_; }
  const std::string& Key() const { return key_; }

  // The mover of the object called name (any case), or null.
  static TLudoraObjMover* Find(std::string_view name);
  // Tells every mover to stop (page change, close); the list is emptied at once.
  static void StopAll();
  static int Running();

 private:
  void Step();
  // Takes the next point as target; false when the path is done.
  bool NextTarget();
  void AimAt(const QPoint& target);
  void MoveObject(const QPoint& centre);
  void Finish();

  QPointer<TLudoraObj> obj_;
  std::string key_;  // the object's name, upper case
  std::vector<QPoint> path_;
  QPoint start_, offset_;
  int mode_ = kOnce;
  bool restore_ = false;
  int delay_ = 15;
  std::string doneScript_;
  int index_ = 0;
  bool forward_ = true;
  QPoint pos_, target_;
  double ax_ = 0, ay_ = 0, ix_ = 0, iy_ = 0;
  bool stopping_ = false, finished_ = false, listed_ = false;
  QTimer timer_;
};

// MoveObjectAlongPath (object, path, delay, options [, action]) and StopMovingObject (object).
void RegisterMoverCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
