// A small player for the object tests: a page background, a script engine and the object host.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "objects/base/kind_commands.h"
#include "objects/base/page_objects.h"
#include "pages/source_form.h"
#include "pages/pubmodel.h"
#include "common/qt_app.h"
#include "pages/pubtext.h"
#include "pages/qt/background.h"
#include "platform/services/services.h"
#include "script/engine.h"
#include "script/host.h"
#include "script/vars.h"
#include "platform/core/ansi.h"
#include "platform/services/services.h"

namespace ludora::test {

// One call that reached TestHost::RunScript, with its arguments in the same order; tests read the
// last entry's kind and flags to check how an object ran its script.
struct ScriptRun {
  std::string text;
  int flags;
  int kind;
  int type;
  std::string sender;
};

// Serves as both the script host and the object host, so one object records every script an object
// runs, then hands it to its own engine, whose variables the tests read back through Var.
class TestHost : public ScriptHost, public ObjectHost {
 public:
  TestHost() : engine(*this) {}
  ScriptEngine engine;
  TLudoraBackground* page = nullptr;
  std::vector<ScriptRun> runs;
  // Goes up with ScriptPosted and down with ScriptDelivered; HasPostedEvents is true only while it
  // is above zero.
  int posted = 0;
  bool starting = false;
  bool marquee = false;
  bool hideOutlines = false;
  std::vector<std::string> pictureRequests;
  // Called after the run is recorded and before the engine runs it, so a test can look at object
  // state while the script is running.
  std::function<void()> onRun;
  Services* installedServices = nullptr;  // the services of the kinds hosting a player
  std::vector<std::string> subroutines;
  std::string subroutineScript;
  std::string SubroutineScript() override { return subroutineScript; }

  // The services given (installedServices), else the fakes set in media and web over doubles.
  Services* services() override {
    // Installed services win; otherwise ownServices is made once and its media and web pointers
    // are set again on every call, so setting media or web later still takes effect.
    if (installedServices) return installedServices;
    if (!ownServices) ownServices = std::make_unique<Services>();
    ownServices->mediaControl = media ? media : &nullMedia;
    ownServices->webEngine = web ? web : &nullWeb;
    return ownServices.get();
  }
  std::unique_ptr<Services> ownServices;
  NullMediaControl nullMedia;
  NullWebEngine nullWeb;
  bool HasSubroutine(const std::string& label) override {
    // Returns at the first label that AnsiSameText matches; an empty list gives false.
    for (const auto& s : subroutines)
      if (AnsiSameText(s, label)) return true;
    return false;
  }
  MediaControlService* media = nullptr;
  std::vector<std::string> errorBoxes;
  WebEngineService* web = nullptr;

  Vars& vars() override { return engine.vars(); }
  int RunScript(const std::string& text, int flags, int kind, int type, const std::string& sender) override {
    runs.push_back({text, flags, kind, type, sender});
    if (onRun) onRun();
    return engine.RunAction(text, flags, kind, type, sender);
  }
  void ScriptPosted() override { ++posted; }
  void ScriptDelivered() override { --posted; }
  int InheritedRunFlags(int flags) override { return engine.InheritedFlags(flags); }
  bool IsStarting() override { return starting; }
  bool ShowMarquee() override { return marquee; }
  bool HidesOutlines() override { return hideOutlines; }
  // The progress window: its steps as they came ("B3", "S", "E").
  std::vector<std::string> progress;
  void BeginProgress(int total) override { progress.push_back("B" + std::to_string(total)); }
  void StepProgress() override { progress.push_back("S"); }
  void EndProgress() override { progress.push_back("E"); }
  // Returns at once, so scripts that wait do not slow the tests.
  void WaitMs(int) override {}
  void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
  std::shared_ptr<const Picture> LoadPicture(const std::string& name) override {
    pictureRequests.push_back(name);
    return ObjectHost::LoadPicture(name);
  }
  // ScriptHost
  void NotifyVariableChanged(const std::string& name, const std::string& value) override {
    // Only forwarded while a page is set; the PageFixture destructor clears it.
    if (page) NotifyPage(page, name, value);
  }
  bool HasPostedEvents() override { return posted > 0; }
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  std::string Var(const std::string& name) { return engine.vars().GetVariableValue(name); }
  // Wraps the name in brackets for SetVariable, while Var passes the bare name to
  // GetVariableValue.
  void SetVar(const std::string& name, const std::string& value) { engine.vars().SetVariable("[" + name + "]", value); }
};

// A page of the given size built from publication text (objects only: one NEWPAGE=).
class PageFixture {
 public:
  // The object text is put after a build line and one NEWPAGE line; only pages[1] is built, and
  // only when parsing gives more than one page, so bad object text leaves an empty background.
  explicit PageFixture(const std::string& objects, int w = 200, int h = 150, std::uint32_t colour = 0xFFFFFF) {
    EnsureQtApp();
    bg = std::make_unique<TLudoraBackground>();
    bg->resize(w, h);
    bg->SetColor(colour);
    host.page = bg.get();
    ReadPublicationText(SourceToPublicationText("BUILD=1\nNEWPAGE=P\n" + objects), pub);
    if (pub.pages.size() > 1) BuildPageObjects(pub.pages[1], bg.get(), &host);
  }
  // bg is declared after host, so it is destroyed first; clearing page beforehand stops
  // NotifyVariableChanged from reaching the page while it is torn down.
  ~PageFixture() { host.page = nullptr; }

  template <class T = TLudoraObj>
  T* Obj(const std::string& name) {
    // Null when no object has that name or the object found is not a T.
    return qobject_cast<T*>(FindObjectByName(bg.get(), name));
  }
  QImage Render() {
    QImage img(bg->size(), QImage::Format_RGB32);
    // The black fill makes any pixel the page leaves unpainted read as 0 through Px.
    img.fill(Qt::black);
    bg->PaintPageTo(&img, 0, 0);
    return img;
  }
  void Broadcast(int msg, int param = 0) { BroadcastToPage(bg.get(), msg, param, true); }

  TestHost host;
  Publication pub;
  std::unique_ptr<TLudoraBackground> bg;
};

inline void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                  Qt::MouseButtons held = Qt::NoButton) {
  // A press adds its button to the held buttons; a move reports no button of its own and only the
  // held ones.
  if (type == QEvent::MouseButtonPress) held |= button;
  QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Drops the alpha byte so pixels compare with plain 0xRRGGBB values.
inline QRgb Px(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// The window's side of the kind commands: the objects of one test page.
class PageLookup : public ObjectLookup {
 public:
  explicit PageLookup(TLudoraBackground* page) : page_(page) {}
  // Looks names up only among the objects of the page given at construction.
  TLudoraObj* FindObject(std::string_view name) override { return FindObjectByName(page_, name); }

 private:
  TLudoraBackground* page_;
};

}  // namespace ludora::test
