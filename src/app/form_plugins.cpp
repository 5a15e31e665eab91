/*
 * Connects the publication's plug-ins to the main window. The constructor registers the window's
 * script languages with the engine, and the destructor unregisters them. LoadAll hands the
 * container two callbacks: one loads each plug-in, the other reports each failure. The PluginHost
 * answers read the window's publication, navigator and container whenever a plug-in asks.
 * PlayPluginTransition wraps Qt images and a present callback in the plain structures that
 * RenderEffect takes.
 */
#include "app/form_plugins.h"

#include <cstdio>
#include <unordered_set>

#include "app/object_lookup.h"
#include "app/work_form.h"
#include "objects/base/ludora_obj.h"
#include "pages/objectrules.h"
#include "pages/qt/page_list.h"
#include "platform/core/ansi.h"
#include "startup/start_sequence.h"

namespace ludora {

FormPlugins::FormPlugins(TWorkForm& form) : form_(form), manager_(form.engine(), *this) {
  form.engine().services().scriptLanguages = &languages_;
}

// Plug-ins are unloaded before the language pointer is cleared. The pointer is cleared only if it
// still points at this object's languages, so a pointer set by someone else since is left alone.
FormPlugins::~FormPlugins() {
  manager_.UnloadAll();
  ScriptLanguageService*& langs = form_.engine().services().scriptLanguages;
  if (langs == &languages_) langs = nullptr;
}

void FormPlugins::LoadAll() {
  form_.container().LoadPlugins(
      [this](const std::string& path, const std::string& name) { return manager_.LoadPlugIn(path, &form_, name); },
                                [this](const std::string& path, int code) {
                                  std::string text = PluginLoadMessage(code, path);
                                  if (!text.empty()) PluginAlert(text);
                                });
  manager_.ReportWindowsLibraries();
}

void FormPlugins::PluginAlert(const std::string& text) {
  const std::string& title = form_.publication().settings.title;
  // The standard error copy gets line breaks turned into spaces so it stays one line, while the
  // alert box keeps the original text.
  std::string line = text;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  std::fprintf(stderr, "plug-in: %s\n", AnsiToUtf8(line).c_str());
  form_.AlertBox(title, text);
}

void FormPlugins::PluginError(const std::string& text) { form_.ShowErrorBox(text); }

std::vector<std::string> FormPlugins::PageTitles() {
  std::vector<std::string> out;
  const auto& pages = form_.publication().pages;
  // Index 0 is skipped, so titles start from the second entry of pages.
  for (std::size_t i = 1; i < pages.size(); ++i) out.push_back(pages[i].name);
  return out;
}

std::vector<std::string> FormPlugins::SubroutineNames() {
  return SubroutineLabels(form_.publication().settings.subroutineAction);
}

std::string FormPlugins::ObjectWindow(const std::string& name) {
  WindowObjectLookup lookup(form_.navigator());
  TLudoraObj* o = lookup.FindObject(name);
  // The widget stands for the window: its address is the number a plug-in gets.
  return o ? std::to_string(reinterpret_cast<std::uintptr_t>(static_cast<QWidget*>(o))) : "0";
}

std::string FormPlugins::ResolveFile(const std::string& name) {
  Container& c = form_.container();
  // Names that are not embedded in the container are returned unchanged; an embedded name that
  // cannot be resolved is also returned as given.
  if (c.FindEmbeddedName(name).empty()) return name;
  Container::Resolved r = c.ResolveFile(name);
  return r.found ? r.path : name;
}

std::vector<std::string> FormPlugins::UnknownCommandWords() {
  std::vector<std::string> words;
  std::unordered_set<std::string, AnsiCaseHasher, AnsiCaseEqual> seen;
  const CommandTable& table = form_.engine().commands();
  auto scan = [&](std::string_view script) {
    if (script.empty()) return;
    ParsedScript s = ParseScriptText(script, &table);
    for (const ParsedLine& l : s.lines) {
      // Only command lines without a record are taken. The word runs up to the first space or
      // quote: a trimmed line `Foo "a b"` gives "Foo". Repeats are dropped by `seen`, so each word
      // is listed once, in order of first appearance.
      if (l.kind != ParsedLine::Command || l.record) continue;
      std::string_view t = TrimView(l.text);
      std::size_t end = t.find_first_of(" \"");
      std::string word(t.substr(0, end));
      if (!word.empty() && seen.insert(word).second) words.push_back(word);
    }
  };
  const Publication& pub = form_.publication();
  const PublicationSettings& st = pub.settings;
  for (const std::string* s : {&st.startupAction, &st.shutdownAction, &st.activateAction, &st.deactivateAction,
                               &st.pageChangeAction, &st.returnAction, &st.subroutineAction})
    scan(*s);
  for (const PageDesc& p : pub.pages) {
    scan(p.enterAction);
    scan(p.exitAction);
    ForEachObjectDesc(p.objects, [&](const ObjectDesc& o, std::size_t) {
      for (const auto& [prop, v] : o.props)
        if (v.kind == PropValue::Kind::kText && std::string_view(prop).ends_with("Action")) scan(v.s);
      return true;
    });
  }
  return words;
}

namespace {

struct PresentContext {
  const std::function<void(int)>* present;
};

// Recovers the std::function smuggled through the target's untyped player pointer; ctx must
// outlive RenderEffect.
void Present(ldTarget* target, int waitMs) {
  auto* ctx = static_cast<PresentContext*>(target->player);
  (*ctx->present)(waitMs);
}

ldImage View(const QImage& image) {
  return {image.width(), image.height(), static_cast<int>(image.bytesPerLine()),
          const_cast<unsigned char*>(image.constBits())};
}

}  // namespace

bool FormPlugins::PlayPluginTransition(const std::string& name, const QImage& oldPicture, const QImage& newPicture,
                                       const std::string& speedText, int direction, QImage& frame,
                                       const std::function<void(int waitMs)>& present) {
  if (!manager_.HasEffect(name)) return false;
  // 32-bit words 0xAARRGGBB for the plug-in.
  const QImage previous = oldPicture.isNull() ? QImage() : oldPicture.convertToFormat(QImage::Format_ARGB32);
  const QImage next = newPicture.convertToFormat(QImage::Format_ARGB32);
  // Converting before taking bits() matters: the target writes into whichever buffer frame holds
  // afterwards.
  if (frame.format() != QImage::Format_RGB32 && frame.format() != QImage::Format_ARGB32)
    frame = frame.convertToFormat(QImage::Format_RGB32);
  ldImage prev = View(previous), nxt = View(next);
  PresentContext ctx{&present};
  ldTarget target{};
  target.frame = {frame.width(), frame.height(), static_cast<int>(frame.bytesPerLine()), frame.bits()};
  target.present = Present;
  target.player = &ctx;
  ldRect rect{0, 0, frame.width(), frame.height()};
  return manager_.RenderEffect(name, prev, nxt, speedText, direction, rect, target);
}

}  // namespace ludora
