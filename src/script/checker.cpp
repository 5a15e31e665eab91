#include "script/checker.h"

#include <string>

#include "platform/core/ansi.h"
#include "script/commands.h"
#include "script/engine.h"
#include "script/mathparser.h"

namespace ludora {

namespace {

std::vector<ParsedLine> SplitLines(std::string_view text) {
  std::vector<ParsedLine> lines;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t j = text.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = text.size();
    ParsedLine line;
    ParseScriptLine(text.substr(i, j - i), line);
    lines.push_back(std::move(line));
    if (j >= text.size()) break;
    if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  return lines;
}

bool HasLabel(const std::vector<ParsedLine>& lines, std::string_view name) {
  std::string want(TrimView(name));
  if (want.empty() || want[0] != ':') want.insert(want.begin(), ':');
  for (const auto& l : lines) {
    std::string_view t = TrimView(l.text);
    if (!t.empty() && t[0] == ':' && AnsiSameText(t, want)) return true;
  }
  return false;
}

// A parameter that is a plain literal (no variables): its text without the "!" mark.
bool Literal(std::string_view p, std::string& out) {
  if (p.find('[') != std::string_view::npos || p.find(']') != std::string_view::npos) return false;
  if (!p.empty() && p[0] == '!') p.remove_prefix(1);
  out = std::string(p);
  return true;
}

}  // namespace

std::vector<ScriptIssue> CheckScript(std::string_view script, const ScriptCheckContext& ctx) {
  std::vector<ScriptIssue> issues;
  auto lines = SplitLines(script);
  std::vector<ParsedLine> subs;
  bool subsParsed = false;
  struct Block {
    char kind;  // 'I' If, 'W' While, 'L' Loop
    int line;
    bool sawElse;
  };
  std::vector<Block> blocks;
  auto add = [&](int line, std::string msg) { issues.push_back({line, std::move(msg)}); };
  auto close = [&](int line, char kind, const char* word) {
    if (blocks.empty() || blocks.back().kind != kind) {
      const char* opener = kind == 'I' ? "If" : kind == 'W' ? "While" : "Loop";
      if (blocks.empty()) add(line, std::string(word) + " without " + opener);
      else add(line, std::string(word) + " closes the block opened on line " + std::to_string(blocks.back().line));
      // Drop a matching block further down, so one mistake is reported once.
      for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if (it->kind == kind) {
          blocks.erase(std::next(it).base(), blocks.end());
          return;
        }
      return;
    }
    blocks.pop_back();
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const ParsedLine& l = lines[n];
    int ln = static_cast<int>(n + 1);
    switch (l.kind) {
      case ParsedLine::Empty:
      case ParsedLine::Comment:
      case ParsedLine::Label:
      case ParsedLine::DebugOff:
      case ParsedLine::DebugOn:
        continue;
      case ParsedLine::Else:
        if (blocks.empty() || blocks.back().kind != 'I') add(ln, "Else without If");
        else if (blocks.back().sawElse) add(ln, "second Else for the If on line " + std::to_string(blocks.back().line));
        else blocks.back().sawElse = true;
        continue;
      case ParsedLine::EndIf: close(ln, 'I', "Endif"); continue;
      case ParsedLine::EndWhile: close(ln, 'W', "EndWhile"); continue;
      case ParsedLine::EndLoop: close(ln, 'L', "EndLoop"); continue;
      case ParsedLine::Command: break;
    }
    const CommandRecord* rec = ctx.commands->Find(l.word);
    if (!rec) {
      add(ln, "unknown command " + l.word);
      continue;
    }
    if (l.oddQuotes) {
      add(ln, "unbalanced quotes");
      continue;
    }
    bool isCall = rec->builtin() && rec->cmd() == Cmd::Call;
    int count = l.paramCount;
    if (isCall ? count < rec->maxParams : (count < rec->minParams || count > rec->maxParams)) {
      std::string want = isCall ? "at least 1" : rec->minParams == rec->maxParams
                                                     ? std::to_string(rec->minParams)
                                                     : std::to_string(rec->minParams) + " to " +
                                                           std::to_string(rec->maxParams);
      add(ln, rec->name + " takes " + want + " parameter(s), not " + std::to_string(count));
      continue;
    }
    if (!rec->builtin()) continue;
    std::string lit;
    switch (rec->cmd()) {
      case Cmd::If: case Cmd::IfEx: blocks.push_back({'I', ln, false}); break;
      case Cmd::While: case Cmd::WhileEx: blocks.push_back({'W', ln, false}); break;
      case Cmd::Loop: blocks.push_back({'L', ln, false}); break;
      case Cmd::GotoLine: {
        int target;
        if (Literal(l.param(0), lit) && !TextToInt(lit, target) && !IsPlainNumber(lit) && !HasLabel(lines, lit))
          add(ln, "GotoLine to a missing label " + std::string(TrimView(lit)));
        break;
      }
      case Cmd::GoSub:
        if (Literal(l.param(0), lit)) {
          if (!subsParsed) {
            subs = SplitLines(ctx.subroutines);
            subsParsed = true;
          }
          if (!HasLabel(subs, lit)) add(ln, "GoSub to a missing subroutine " + std::string(TrimView(lit)));
        }
        break;
      case Cmd::GotoPage:
        if (ctx.pageExists && Literal(l.param(0), lit) && !ctx.pageExists(lit))
          add(ln, "GotoPage to a missing page \"" + lit + "\"");
        break;
      default: break;
    }
  }
  for (const Block& b : blocks) {
    const char* what = b.kind == 'I' ? "If without Endif" : b.kind == 'W' ? "While without EndWhile" : "Loop without EndLoop";
    add(b.line, what);
  }
  std::stable_sort(issues.begin(), issues.end(), [](const ScriptIssue& a, const ScriptIssue& b) { return a.line < b.line; });
  return issues;
}

}  // namespace ludora
