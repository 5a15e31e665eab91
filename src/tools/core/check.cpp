// check: every script of a packed publication checked without running it.
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "pages/objectrules.h"
#include "pages/pubtext.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/checker.h"
#include "script/commands.h"
#include "startup/container.h"
#include "tools/core/tool.h"

namespace ludora::tool {
namespace {

int Failure(const std::string& message) {
  std::fprintf(stderr, "ludora-tool check: %s\n", message.c_str());
  return 2;
}

class Checker {
 public:
  Checker(const Publication& pub, const ScriptCheckContext& ctx) : pub_(pub), ctx_(ctx) {}
  int issues = 0;

  void Script(const std::string& where, std::string_view script) {
    if (script.empty()) return;
    for (const ScriptIssue& i : CheckScript(script, ctx_)) {
      ++issues;
      std::string line = where + ", line " + std::to_string(i.line) + ": " + i.message + "\n";
      std::fputs(AnsiToUtf8(line).c_str(), stdout);
    }
  }

  void Menu(const std::string& title, const std::vector<MenuItem>& items) {
    ForEachMenuItem(items, [&](const MenuItem& m, std::size_t) {
      Script(title + " item \"" + m.name + "\", MENUACTION", m.action);
      return true;
    });
  }

  void Objects(const std::string& page, const std::vector<std::unique_ptr<ObjectDesc>>& objects,
               const std::unordered_set<std::string_view>& scriptProps) {
    ForEachObjectDesc(objects, [&](const ObjectDesc& o, std::size_t) {
      for (const auto& [name, v] : o.props)
        if (v.kind == PropValue::Kind::kText && scriptProps.count(name))
          Script(page + ", object \"" + o.name() + "\", " + std::string(name), v.s);
      return true;
    });
  }

 private:
  const Publication& pub_;
  const ScriptCheckContext& ctx_;
};

}  // namespace

int Check(const Args& args) {
  if (args.size() != 1) return Failure("usage: check FILE");
  const std::string& file = args[0];
  Container c;
  Publication pub;
  ReadResult r;
  if (!LoadPublication("check", file, c, pub, r)) return 2;
  if (!r.loaded) std::fprintf(stderr, "ludora-tool check: %s: the publication text was not accepted: %s\n",
                              file.c_str(), r.error.c_str());

  CommandTable table;
  ScriptCheckContext ctx;
  ctx.commands = &table;
  ctx.subroutines = pub.settings.subroutineAction;
  ctx.pageExists = [&pub](std::string_view name) {
    int i = pub.FindPageByName(name);
    return i > 0;
  };
  // Action scripts of objects (ClickAction, DropAction...). Texts and hints travel like scripts
  // but are captions and list items, not commands.
  std::unordered_set<std::string_view> scriptProps;
  for (const ObjectKeyRule& rule : ObjectKeyRules())
    if (rule.rule == PropRule::kScript && rule.property.ends_with("Action")) scriptProps.insert(rule.property);

  Checker k(pub, ctx);
  const PublicationSettings& s = pub.settings;
  const std::pair<const char*, const std::string*> pubScripts[] = {
      {"STARTUPACTION", &s.startupAction},       {"SHUTDOWNACTION", &s.shutdownAction},
      {"ACTIVATEACTION", &s.activateAction},     {"DEACTIVATEACTION", &s.deactivateAction},
      {"PAGECHANGEACTION", &s.pageChangeAction}, {"RETURNACTION", &s.returnAction},
      {"SUBROUTINEACTION", &s.subroutineAction},
  };
  for (const auto& [key, text] : pubScripts) k.Script(std::string("publication, ") + key, *text);
  if (pub.mainMenu) k.Menu("main menu", pub.mainMenu->items);
  if (pub.trayMenu) k.Menu("tray menu", pub.trayMenu->items);
  for (std::size_t i = 0; i < pub.pages.size(); ++i) {
    const PageDesc& p = pub.pages[i];
    std::string where = i == 0 ? std::string("master page") : "page \"" + p.name + "\"";
    k.Script(where + ", EnterAction", p.enterAction);
    k.Script(where + ", ExitAction", p.exitAction);
    k.Objects(where, p.objects, scriptProps);
  }
  std::fflush(stdout);
  if (k.issues) {
    std::fprintf(stderr, "ludora-tool check: %d problem(s) found\n", k.issues);
    return 1;
  }
  return r.loaded ? 0 : 1;
}

}  // namespace ludora::tool
