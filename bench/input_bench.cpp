// Input objects and the mover:
//  - a list box filled from a variable of 100,000 lines (against splitting the same text);
//  - ListBoxAddItem on that list, which re-selects from the variable after each item (against
//    a SetVar command run the same way), time per command;
//  - typing into an edit field bound to a variable on a page where 200 text objects show other
//    variables (against the same field alone): time per keystroke, and the repaints of the 200
//    (which must stay 0: only the objects that show the changed variable repaint);
//  - 20 objects gliding along paths at once: time per frame (every mover one step) against 20
//    plain moves of the same objects.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <memory>
#include <string>

#include "objects/base/kind_commands.h"
#include "objects/base/page_objects.h"
#include "objects/kinds/edit_field.h"
#include "objects/kinds/list_box.h"
#include "objects/mover/object_mover.h"
#include "pages/pubtext.h"
#include "pages/qt/background.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/vars.h"

#include "qt_bench_main.h"

using namespace ludora;

namespace {

// Host that ties one script engine to one page. Variable changes are forwarded to the page, and
// object lookups search it.
class BenchHost : public ScriptHost, public ObjectHost, public ObjectLookup {
 public:
  // The engine is given this object as its host, so scripts it runs reach the page through the
  // overrides below.
  BenchHost() : engine(*this) {}
  ScriptEngine engine;
  TLudoraBackground* page = nullptr;
  Vars& vars() override { return engine.vars(); }
  int RunScript(const std::string& text, int flags, int kind, int type, const std::string& sender) override {
    return engine.RunAction(text, flags, kind, type, sender);
  }
  // While page is null (before Page sets it, or after ~Page clears it), changes are not forwarded.
  void NotifyVariableChanged(const std::string& name, const std::string& value) override {
    if (page) NotifyPage(page, name, value);
  }
  // page is passed as it stands, even when null.
  TLudoraObj* FindObject(std::string_view name) override { return FindObjectByName(page, name); }
};

// Builds a 1024×768 background and parses a publication with one page, P, holding the given
// objects. It builds those objects onto the background and registers the kind and mover commands
// on the host's engine.
struct Page {
  explicit Page(const std::string& objects) {
    bg = std::make_unique<TLudoraBackground>();
    bg->resize(1024, 768);
    // Set before the objects are built, so any variable change or lookup made while building
    // already targets this background.
    host.page = bg.get();
    ReadPublicationText("BUILD=1\r\nNEWPAGE=P\r\n" + objects, pub);
    BuildPageObjects(pub.pages[1], bg.get(), &host);
    RegisterKindCommands(host.engine.commands(), host);
    RegisterMoverCommands(host.engine.commands(), host);
  }
  // Members are destroyed in reverse order: bg goes before host. Clearing page first keeps the
  // host from forwarding changes to a background being destroyed.
  ~Page() { host.page = nullptr; }
  BenchHost host;
  Publication pub;
  std::unique_ptr<TLudoraBackground> bg;
};

// For n = 3 the result is "item 0\r\nitem 1\r\nitem 2\r\n".
std::string Lines(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += "item " + std::to_string(i) + "\r\n";
  return t;
}

// Baseline: splitting the same 100,000 lines with no list box involved.
void BM_SplitLines100k(benchmark::State& state) {
  const std::string text = Lines(100000);
  for (auto _ : state) benchmark::DoNotOptimize(SplitItemLines(text));
}
BENCHMARK(BM_SplitLines100k)->Unit(benchmark::kMillisecond);

void BM_ListFill100kFromVariable(benchmark::State& state) {
  Page p("OBJECTTYPE=10\r\nNAME=L\r\nX=0\r\nY=0\r\nW=200\r\nH=300\r\nTEXT=[Items]\r\nVARNAME=Pick\r\n");
  // The list box is initialized once, before the timed loop.
  BroadcastToPage(p.bg.get(), OM_INITIALIZE, 0, true);
  // a and b differ by one final line. Alternating between them means each iteration sets a value
  // different from the previous one.
  const std::string a = Lines(100000), b = a + "one more\r\n";
  bool flip = false;
  for (auto _ : state) {
    p.host.vars().SetVariable("[Items]", (flip = !flip) ? a : b);  // refills the list
  }
  // After an odd number of iterations the last value set is a, otherwise b.
  state.counters["items"] = static_cast<double>(qobject_cast<TLudoraListBox*>(FindObjectByName(p.bg.get(), "L"))->Items().Count());
}
BENCHMARK(BM_ListFill100kFromVariable)->Unit(benchmark::kMillisecond);

// Builds one script of 1,000 lines and runs the whole script per iteration. Items processed is
// 1,000 times the iteration count, so the report gives time per command.
void RunLines(benchmark::State& state, bool addItems) {
  Page p("OBJECTTYPE=10\r\nNAME=L\r\nX=0\r\nY=0\r\nW=200\r\nH=300\r\nTEXT=[Items]\r\nVARNAME=Pick\r\n");
  p.host.vars().SetVariable("[Items]", Lines(100000));
  // Selects the last of the 100,000 lines.
  p.host.vars().SetVariable("[Pick]", "item 99999");
  // Initialized only after both variables are set.
  BroadcastToPage(p.bg.get(), OM_INITIALIZE, 0, true);
  std::string script;
  for (int i = 0; i < 1000; ++i)
    script += addItems ? "ListBoxAddItem \"L\" \"1\" \"new " + std::to_string(i) + "\"\r\n"
                       : "SetVar \"[X]\" \"new " + std::to_string(i) + "\"\r\n";
  for (auto _ : state) p.host.engine.RunAction(script, 0, 1, 25, "Bench");
  state.SetItemsProcessed(state.iterations() * 1000);
}
void BM_SetVarCommand(benchmark::State& state) { RunLines(state, false); }
void BM_ListBoxAddItemReselecting(benchmark::State& state) { RunLines(state, true); }
BENCHMARK(BM_SetVarCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListBoxAddItemReselecting)->Unit(benchmark::kMillisecond)->Iterations(3);

// Event filter that counts Paint events on the objects it is installed on. It returns false, so
// painting still happens.
struct PaintCounter : QObject {
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The crowded page adds 200 text objects on a 20 × 10 grid, each showing its own [Other i]. For i
// = 23: X = (23 % 20) * 50 = 150 and Y = (23 / 20) * 70 = 70.
void TypeInto(benchmark::State& state, bool crowded) {
  std::string objects =
      "OBJECTTYPE=9\r\nNAME=E\r\nX=0\r\nY=740\r\nW=300\r\nH=24\r\nVARNAME=Name\r\nEDITMULTILINE=No\r\n";
  if (crowded)
    for (int i = 0; i < 200; ++i)
      objects += "OBJECTTYPE=8\r\nNAME=T" + std::to_string(i) + "\r\nX=" + std::to_string((i % 20) * 50) +
                 "\r\nY=" + std::to_string((i / 20) * 70) + "\r\nW=48\r\nH=60\r\nTEXT=[Other" +
                 std::to_string(i) + "]\r\n";
  Page p(objects);
  BroadcastToPage(p.bg.get(), OM_INITIALIZE, 0, true);
  // The page is shown and its events are processed before the counter is installed, so the first
  // paints are not counted.
  p.bg->show();
  QApplication::processEvents();
  auto* field = qobject_cast<TLudoraEditField*>(FindObjectByName(p.bg.get(), "E"));
  PaintCounter counter;
  // Every object except the edit field is watched.
  for (QObject* c : p.bg->findChildren<TLudoraObj*>())
    if (c != field) c->installEventFilter(&counter);
  // Key events are sent to the inner control, not to the wrapping object.
  QWidget* edit = field->InnerControl();
  // 20,000 leaves room for the 10,000 keystrokes of one iteration; the field is cleared after each
  // iteration.
  field->LineEdit()->setMaxLength(20000);
  int typed = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QApplication::sendEvent(edit, &press);
      // Pending events, repaints included, run every 100 keys, so their cost falls inside the
      // timed part.
      if (i % 100 == 0) QApplication::processEvents();
    }
    typed += 10000;
    // Clearing the field and the events that follow are kept out of the measured time.
    state.PauseTiming();
    field->LineEdit()->clear();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(typed);
  // A total over all iterations, not a per-iteration figure.
  state.counters["repaints_of_others"] = counter.paints;
  state.counters["bound_value_len"] = static_cast<double>(p.host.vars().GetVariableValue("Name").size());
}
void BM_TypeFieldAlone(benchmark::State& state) { TypeInto(state, false); }
void BM_TypeFieldAmong200(benchmark::State& state) { TypeInto(state, true); }
BENCHMARK(BM_TypeFieldAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_TypeFieldAmong200)->Unit(benchmark::kMillisecond)->Iterations(2);

// 20 objects of 30 × 30 at Y = 10, spaced 45 px apart from X = 0 to X = 855, each with a different
// fill colour (i * 9000).
std::string Balls() {
  std::string objects;
  for (int i = 0; i < 20; ++i)
    objects += "OBJECTTYPE=6\r\nNAME=B" + std::to_string(i) + "\r\nX=" + std::to_string(i * 45) +
               "\r\nY=10\r\nW=30\r\nH=30\r\nFILLCOLOR=" + std::to_string(i * 9000) + "\r\n";
  return objects;
}

void BM_TwentyPlainMovesPerFrame(benchmark::State& state) {
  Page p(Balls());
  p.bg->show();
  std::vector<TLudoraObj*> balls;
  for (int i = 0; i < 20; ++i) balls.push_back(FindObjectByName(p.bg.get(), "B" + std::to_string(i)));
  int frame = 0;
  for (auto _ : state) {
    ++frame;
    // Each frame sets every ball's Y to 10 + frame % 600, which ranges from 10 to 609.
    for (TLudoraObj* b : balls) b->move(b->x(), 10 + (frame % 600));
    QApplication::processEvents();
  }
}
BENCHMARK(BM_TwentyPlainMovesPerFrame)->Unit(benchmark::kMicrosecond);

void BM_TwentyMoversPerFrame(benchmark::State& state) {
  Page p(Balls());
  p.bg->show();
  std::string script;
  for (int i = 0; i < 20; ++i)
    script += "MoveObjectAlongPath \"B" + std::to_string(i) + "\" \"" + std::to_string(i * 45) + ",700," +
              std::to_string(i * 45) + ",10\" \"0\" \"Loop LeftTop\" \"\"\r\n";
  // One MoveObjectAlongPath line per ball, all run in a single script before timing starts.
  p.host.engine.RunAction(script, 0, 1, 25, "Bench");
  TLudoraObj* first = FindObjectByName(p.bg.get(), "B0");
  // A frame is measured as the time until B0 changes position, with events processed continuously
  // until then.
  for (auto _ : state) {
    // One frame: every mover takes its step (the timers of 0 ms all fire in one round).
    const QPoint before = first->pos();
    while (first->pos() == before) QApplication::processEvents();
  }
  // Read before StopAll, so the counter reports how many movers were running.
  state.counters["movers"] = TLudoraObjMover::Running();
  // All movers are stopped, and their pending events processed, before the page is destroyed at
  // the end of the function.
  TLudoraObjMover::StopAll();
  QApplication::processEvents();
}
BENCHMARK(BM_TwentyMoversPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
