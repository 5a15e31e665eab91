/*
 * Checks a script's text without running it. It parses the text with the context's command table
 * and walks the lines while keeping a stack of open If, While and Loop blocks. Along the way it
 * records issues for unknown commands, unbalanced quotes, wrong parameter counts, unknown option
 * words, and labels, subroutines, pages or function files that cannot be found. Targets are
 * checked only when the parameter is a plain literal, because a bracketed variable is known only
 * at run time. Blocks still open at the end are reported, and the issues come back sorted by line.
 */
#include "script/checker.h"

#include <optional>
#include <string>

#include "platform/core/ansi.h"
#include "script/commands.h"
#include "script/engine.h"
#include "script/mathparser.h"
#include "script/options.h"

namespace ludora {

namespace {

// A parameter that is a plain literal (no variables): its text without the "!" mark.
bool Literal(std::string_view p, std::string& out) {
  // Any bracket means the parameter may contain a variable, so its value cannot be known here.
  if (p.find('[') != std::string_view::npos || p.find(']') != std::string_view::npos) return false;
  // Only one leading "!" is removed, e.g. "!Start" gives "Start".
  if (!p.empty() && p[0] == '!') p.remove_prefix(1);
  out = std::string(p);
  return true;
}

}  // namespace

std::vector<ScriptIssue> CheckScript(std::string_view script, const ScriptCheckContext& ctx) {
  std::vector<ScriptIssue> issues;
  const ParsedScript parsed = ParseScriptText(script, ctx.commands);
  const std::vector<ParsedLine>& lines = parsed.lines;
  std::optional<ParsedScript> subs;
  struct Block {
    char kind;  // 'I' If, 'W' While, 'L' Loop
    int line;
    bool sawElse;
  };
  std::vector<Block> blocks;
  auto add = [&](int line, std::string msg) { issues.push_back({line, std::move(msg)}); };
  // Ends the innermost block when it has the given kind. Otherwise it reports one issue and
  // unwinds the stack as described below.
  auto close = [&](int line, char kind, const char* word) {
    if (blocks.empty() || blocks.back().kind != kind) {
      const char* opener = kind == 'I' ? "If" : kind == 'W' ? "While" : "Loop";
      if (blocks.empty()) add(line, std::string(word) + " without " + opener);
      else add(line, std::string(word) + " closes the block opened on line " + std::to_string(blocks.back().line));
      // Drop a matching block further down, so one mistake is reported once.
      for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if (it->kind == kind) {
          // std::next(it).base() points at the matching block itself, so that block and every
          // block opened after it are dropped. For example, with I(2), W(4), L(6) open, an Endif
          // removes all three.
          blocks.erase(std::next(it).base(), blocks.end());
          return;
        }
      // When no block of this kind is open anywhere, the stack is left unchanged.
      return;
    }
    blocks.pop_back();
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const ParsedLine& l = lines[n];
    // Issues use 1-based line numbers.
    int ln = static_cast<int>(n + 1);
    switch (l.kind) {
      case ParsedLine::Empty:
      case ParsedLine::Comment:
      case ParsedLine::Label:
      case ParsedLine::DebugOff:
      case ParsedLine::DebugOn:
        continue;
      case ParsedLine::Else:
        // Else is matched only against the innermost block, so an Else inside a While nested in an
        // If is still reported.
        if (blocks.empty() || blocks.back().kind != 'I') add(ln, "Else without If");
        else if (blocks.back().sawElse) add(ln, "second Else for the If on line " + std::to_string(blocks.back().line));
        else blocks.back().sawElse = true;
        continue;
      case ParsedLine::EndIf: close(ln, 'I', "Endif"); continue;
      case ParsedLine::EndWhile: close(ln, 'W', "EndWhile"); continue;
      case ParsedLine::EndLoop: close(ln, 'L', "EndLoop"); continue;
      case ParsedLine::Command: break;
    }
    const CommandRecord* rec = l.record;
    // record is null when the command word was not found in the table.
    if (!rec) {
      add(ln, "unknown command " + l.word);
      continue;
    }
    if (l.oddQuotes) {
      add(ln, "unbalanced quotes");
      continue;
    }
    bool isCall = rec->Has(cmdflag::AnyCount);
    int count = l.paramCount;
    // For commands that take any count, only too few parameters fail, with maxParams serving as
    // the lower bound.
    if (isCall ? count < rec->maxParams : (count < rec->minParams || count > rec->maxParams)) {
      std::string want = isCall ? "at least 1" : rec->minParams == rec->maxParams
                                                     ? std::to_string(rec->minParams)
                                                     : std::to_string(rec->minParams) + " to " +
                                                           std::to_string(rec->maxParams);
      add(ln, rec->name + " takes " + want + " parameter(s), not " + std::to_string(count));
      continue;
    }
    std::string lit;
    // The function file named by the first literal parameter sets the required count: its declared
    // parameters plus the file name itself, so n = 2 requires 3. The continue skips the option and
    // block checks for such calls.
    if (isCall && ctx.functionParams && Literal(l.param(0), lit)) {
      int n = ctx.functionParams(TrimView(lit));
      if (n == -1) add(ln, rec->name + " of a missing function file \"" + lit + "\"");
      else if (n == -2) add(ln, rec->name + " of the function file \"" + lit + "\", whose header has no {End} line");
      else if (count != n + 1)
        add(ln, rec->name + " \"" + lit + "\" takes " + std::to_string(n + 1) + " parameter(s), not " + std::to_string(count));
      continue;
    }
    // Options are checked only for built-in commands whose options parameter (o->param, 1-based)
    // is present and literal. Each unknown word gets its own issue listing every known word.
    if (const CommandOptions* o = rec->builtin() ? FindCommandOptions(rec->cmd()) : nullptr;
        o && count >= o->param && Literal(l.param(o->param - 1), lit)) {
      for (const std::string& word : UnknownOptionWords(*o, lit)) {
        std::string known;
        for (std::string_view w : OptionWords(*o)) known += (known.empty() ? "" : ", ") + std::string(w);
        add(ln, rec->name + ": unknown option \"" + word + "\" (its options: " + known + ")");
      }
    }
    if (rec->Has(cmdflag::OpensIf)) blocks.push_back({'I', ln, false});
    else if (rec->Has(cmdflag::OpensWhile)) blocks.push_back({'W', ln, false});
    else if (rec->Has(cmdflag::OpensLoop)) blocks.push_back({'L', ln, false});
    else if (rec->Has(cmdflag::NamesLabel)) {
      int target;
      // A literal that converts to an integer, or that is a plain number, is treated as a line
      // number rather than a label.
      if (Literal(l.param(0), lit) && !TextToInt(lit, target) && !IsPlainNumber(lit) && !parsed.FindLabel(lit))
        add(ln, rec->name + " to a missing label " + std::string(TrimView(lit)));
    } else if (rec->Has(cmdflag::NamesSubroutine)) {
      if (Literal(l.param(0), lit)) {
        // The subroutine text is parsed lazily, at most once per check, and without a command
        // table, only so its labels can be looked up.
        if (!subs) subs = ParseScriptText(ctx.subroutines, nullptr);
        if (!subs->FindLabel(lit)) add(ln, rec->name + " to a missing subroutine " + std::string(TrimView(lit)));
      }
    } else if (rec->Has(cmdflag::NamesPage)) {
      // Pages are checked only when the context supplies pageExists.
      if (ctx.pageExists && Literal(l.param(0), lit) && !ctx.pageExists(lit))
        add(ln, rec->name + " to a missing page \"" + lit + "\"");
    }
  }
  // Each block still open was never closed and is reported on its opening line.
  for (const Block& b : blocks) {
    const char* what = b.kind == 'I' ? "If without Endif" : b.kind == 'W' ? "While without EndWhile" : "Loop without EndLoop";
    add(b.line, what);
  }
  // A stable sort keeps issues found for the same line in the order they were found.
  std::stable_sort(issues.begin(), issues.end(), [](const ScriptIssue& a, const ScriptIssue& b) { return a.line < b.line; });
  return issues;
}

}  // namespace ludora
