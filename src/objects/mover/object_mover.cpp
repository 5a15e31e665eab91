/*
 * Moves page objects along point paths without blocking scripts: a started TLudoraObjMover lists
 * itself in a shared vector, and a single-shot timer calls Step once per pause. AimAt sets
 * fractional per-step increments toward the current point, and NextTarget moves on along the path,
 * turning back at an end in loop mode. Finish restores the object, runs the done script, unlists
 * the mover and frees it. The commands create and start movers, wait in a local event loop in wait
 * mode, and stop one mover or all of them by name.
 */
#include "objects/mover/object_mover.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QEventLoop>

#include "objects/base/kind_commands.h"
#include "objects/base/ludora_obj.h"
#include "platform/core/ansi.h"
#include "script/mathparser.h"
#include "script/vars.h"
#include "script/options.h"

namespace ludora {

namespace {

inline constexpr int kMoverDone = 58;
inline constexpr int kDefaultDelay = 15;

// The movers in progress (interface thread only).
std::vector<TLudoraObjMover*>& Movers() {
  static std::vector<TLudoraObjMover*> movers;
  return movers;
}

void Unlist(TLudoraObjMover* m) {
  auto& v = Movers();
  v.erase(std::remove(v.begin(), v.end(), m), v.end());
}

// A plain integer is used as it is; other text is evaluated as an expression whose result is
// truncated, and blank text or a syntax error gives 0.
int PathValue(std::string_view text) {
  const std::string t = Trim(text);
  if (t.empty()) return 0;
  int n = 0;
  if (TextToInt(t, n)) return n;
  const ExpressionResult r = EvaluateExpression(t, -1, false);
  if (r.syntaxError) return 0;
  return TruncatedNumber(r.text);
}

}  // namespace

std::vector<QPoint> ParseMoverPath(std::string_view path) {
  std::vector<int> values;
  std::size_t pos = 0;
  // The loop runs while pos <= size, so the text after the last comma still counts: "10,20,30"
  // gives the values 10, 20, 30 and the single point (10,20).
  while (pos <= path.size()) {
    std::size_t comma = path.find(',', pos);
    if (comma == std::string_view::npos) comma = path.size();
    values.push_back(PathValue(path.substr(pos, comma - pos)));
    pos = comma + 1;
  }
  if (TrimView(path).empty()) values.clear();
  std::vector<QPoint> points;
  for (std::size_t i = 0; i + 1 < values.size(); i += 2) points.emplace_back(values[i], values[i + 1]);
  return points;
}

TLudoraObjMover::TLudoraObjMover(TLudoraObj* obj, std::vector<QPoint> path, std::string_view options, int delayMs,
                                 std::string doneScript)
    : QObject(obj), obj_(obj), key_(AnsiUpperCase(obj->Name())), path_(std::move(path)), delay_(delayMs),
      doneScript_(std::move(doneScript)) {
  auto has = [options](std::string_view word) { return HasOption(options, word); };
  if (has(OptionWord(Cmd::MoveObjectAlongPath, "Loop"))) mode_ = kLoop;
  else if (has(OptionWord(Cmd::MoveObjectAlongPath, "Wait"))) mode_ = kWait;
  restore_ = has(OptionWord(Cmd::MoveObjectAlongPath, "Restore"));
  start_ = obj->pos();
  // Unless LeftTop is given, path points place the object's centre: a 40x20 object gets offset
  // (20,10), so the point (100,100) puts its top-left at (80,90).
  if (!has(OptionWord(Cmd::MoveObjectAlongPath, "LeftTop"))) offset_ = QPoint(obj->width() / 2, obj->height() / 2);
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
}

TLudoraObjMover::~TLudoraObjMover() { Unlist(this); }

void TLudoraObjMover::Start() {
  // Listed first, so Find sees it and a second MoveObjectAlongPath on the same object is ignored;
  // the first step runs from the event loop, not inside Start.
  Movers().push_back(this);
  listed_ = true;
  pos_ = start_ + offset_;
  index_ = 0;
  forward_ = true;
  if (path_.empty()) {
    timer_.start(0);  // nothing to travel: ends at the first step
    stopping_ = true;
    return;
  }
  AimAt(path_.front());
  timer_.start(0);
}

void TLudoraObjMover::AimAt(const QPoint& target) {
  target_ = target;
  const double dx = std::abs(target.x() - pos_.x()), dy = std::abs(target.y() - pos_.y());
  // Two pixels per step along the longer axis, in proportion along the other: from (0,0) to
  // (10,4), n is 5, so ix is 2 and iy 0.8, and the target comes in 5 steps.
  const double n = std::max(dx, dy) / 2.0;
  ix_ = n > 0 ? dx / n : 0;
  iy_ = n > 0 ? dy / n : 0;
  if (target.x() < pos_.x()) ix_ = -ix_;
  if (target.y() < pos_.y()) iy_ = -iy_;
  ax_ = pos_.x();
  ay_ = pos_.y();
}

bool TLudoraObjMover::NextTarget() {
  pos_ = target_;
  const int count = static_cast<int>(path_.size());
  int next = forward_ ? index_ + 1 : index_ - 1;
  if (next < 0 || next >= count) {
    if (mode_ != kLoop || stopping_ || count < 2) return false;
    // Back and forth: travel on from the last point (or the first) the other way.
    forward_ = !forward_;
    // Path A, B, C in loop mode visits indices 0, 1, 2, then 1, 0, 1, and so on.
    next = forward_ ? index_ + 1 : index_ - 1;
  }
  index_ = next;
  AimAt(path_[static_cast<std::size_t>(index_)]);
  return true;
}

void TLudoraObjMover::MoveObject(const QPoint& centre) {
  if (!obj_) return;
  const QPoint at = centre - offset_;
  if (at == obj_->pos()) return;
  if (ObjectHost* host = obj_->host()) host->MovePageObject(obj_, at.x(), at.y());
  else obj_->move(at);
}

void TLudoraObjMover::Step() {
  if (!obj_ || finished_) return;
  while (!stopping_ && pos_ == target_) {
    if (!NextTarget()) {
      Finish();
      return;
    }
  }
  if (stopping_) {
    Finish();
    return;
  }
  // Each coordinate is rounded and clamped so it never passes the target in the direction of
  // travel; once both equal the target, the next tick takes a new one.
  auto advance = [](double& acc, double inc, int target) {
    acc += inc;
    const int v = static_cast<int>(std::nearbyint(acc));
    return inc >= 0 ? std::min(v, target) : std::max(v, target);
  };
  pos_ = QPoint(advance(ax_, ix_, target_.x()), advance(ay_, iy_, target_.y()));
  MoveObject(pos_);
  timer_.start(std::max(0, delay_));
}

void TLudoraObjMover::Finish() {
  // finished_ makes a second call do nothing; the object returns to its start before the done
  // script runs, and the mover is unlisted afterwards.
  if (finished_) return;
  timer_.stop();
  if (restore_ && obj_) MoveObject(start_ + offset_);
  if (obj_ && !doneScript_.empty()) obj_->RunObjectScript(doneScript_, kMoverDone, 0);
  Unlist(this);
  finished_ = true;
  // In the wait mode the waiting command frees it.
  if (mode_ != kWait) deleteLater();
}

TLudoraObjMover* TLudoraObjMover::Find(std::string_view name) {
  for (TLudoraObjMover* m : Movers())
    if (AnsiSameText(m->key_, name)) return m;
  return nullptr;
}

void TLudoraObjMover::StopAll() {
  std::vector<TLudoraObjMover*> all;
  // The list is emptied at once, so Find and Running see no movers; each mover still ends at its
  // next tick.
  all.swap(Movers());
  for (TLudoraObjMover* m : all) m->Stop();
}

int TLudoraObjMover::Running() { return static_cast<int>(Movers().size()); }

// --- Commands

namespace {

void MoveAlongPathCommand(TLudoraObj& obj, TActionEval& eval) {
  if (TLudoraObjMover::Find(obj.Name())) return;
  int delay = kDefaultDelay;
  if (!TextToInt(Trim(eval.param(3)), delay)) delay = kDefaultDelay;
  auto* mover = new TLudoraObjMover(&obj, ParseMoverPath(eval.param(2)), eval.param(4), delay,
                                    eval.paramCount() >= 5 ? eval.param(5) : std::string());
  mover->Start();
  if (mover->ModeOf() != TLudoraObjMover::kWait) return;
  // The command waits, the window alive, until the movement ends (or the object goes, or the
  // publication closes).
  QPointer<TLudoraObjMover> guard(mover);
  ObjectHost* host = obj.host();
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (!guard || guard->Finished() || (host && host->IsClosing()) || QCoreApplication::closingDown()) loop.quit();
  });
  check.start(5);
  loop.exec();
  if (guard) guard->deleteLater();
}

void StopMovingCommand(TActionEval& eval) {
  eval.vars().SetLastError("");
  const std::string name = Trim(eval.param(1));
  if (name.empty()) {
    TLudoraObjMover::StopAll();
    return;
  }
  if (TLudoraObjMover* m = TLudoraObjMover::Find(name)) m->Stop();
}

}  // namespace

void RegisterMoverCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::MoveObjectAlongPath, lookup, MoveAlongPathCommand);
  table.builtin(Cmd::StopMovingObject).handler = StopMovingCommand;
}

}  // namespace ludora
