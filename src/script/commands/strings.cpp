// String commands: StrLen, SubStr, StrDel, StrIns, StrUpper, StrLower, SearchStr, StrReplace,
// StrParse. Positions count bytes (cp1252 characters) from 1.
#include <string>

#include "platform/core/ansi.h"
#include "script/commands/data.h"
#include "script/mathparser.h"
#include "script/options.h"

namespace ludora {

namespace {

// Clears [LastError] first so that a typed result variable can still report a failed conversion.
void Store(TActionEval& e, int varParam, std::string_view value) {
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(varParam), value);
}

// The length counts bytes, so each cp1252 character counts as one.
void CmdStrLen(TActionEval& e) { Store(e, 2, std::to_string(e.param(1).size())); }

void CmdSubStr(TActionEval& e) {
  const std::string& s = e.param(1);
  long long from = TruncatedNumber(e.param(2)), count = TruncatedNumber(e.param(3));
  if (from < 1) from = 1;
  std::string out;
  // A start below 1 is taken as 1, and substr cuts a count that runs past the end. For example,
  // "Hello" from 2 with count 3 gives "ell"; a start past the end or a count of 0 or less gives
  // empty text.
  if (count > 0 && from <= static_cast<long long>(s.size()))
    out = s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
  Store(e, 4, out);
}

void CmdStrDel(TActionEval& e) {
  std::string s = e.param(1);
  long long from = TruncatedNumber(e.param(2)), count = TruncatedNumber(e.param(3));
  // Unlike SubStr, a start out of range is not moved: the text is stored unchanged. For example,
  // "Hello" from 2 with count 3 leaves "Ho".
  if (from >= 1 && from <= static_cast<long long>(s.size()) && count > 0)
    s.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
  Store(e, 4, s);
}

void CmdStrIns(TActionEval& e) {
  std::string s = e.param(2);
  long long pos = TruncatedNumber(e.param(3));
  // Parameter 1 is inserted into parameter 2 at a position clamped to 1..size+1. For example, "X"
  // into "abc" at 9 gives "abcX".
  if (pos < 1) pos = 1;
  if (pos > static_cast<long long>(s.size()) + 1) pos = static_cast<long long>(s.size()) + 1;
  s.insert(static_cast<std::size_t>(pos - 1), e.param(1));
  Store(e, 4, s);
}

void CmdStrUpper(TActionEval& e) { Store(e, 2, AnsiUpperCase(e.param(1))); }
void CmdStrLower(TActionEval& e) { Store(e, 2, AnsiLowerCase(e.param(1))); }

void CmdSearchStr(TActionEval& e) {
  std::string find = e.param(1), text = e.param(2);
  // Without CaseSensitive both sides are upper-cased, except a parameter for which e.literal is
  // true, which is kept as written.
  if (!HasOption(e.param(4), OptionWord(Cmd::SearchStr, "CaseSensitive"))) {
    if (!e.literal(1)) find = AnsiUpperCase(find);
    if (!e.literal(2)) text = AnsiUpperCase(text);
  }
  // The result is the 1-based position of the first hit, or 0 when not found or when the searched
  // text is empty; "lo" in "Hello" gives 4.
  std::size_t pos = find.empty() ? std::string::npos : text.find(find);
  Store(e, 3, std::to_string(pos == std::string::npos ? 0 : pos + 1));
}

void CmdStrReplace(TActionEval& e) {
  const std::string& text = e.param(1);
  const std::string& find = e.param(2);
  const std::string& repl = e.param(3);
  // A literal search text always matches case exactly.
  bool exact = e.literal(2) || HasOption(e.param(5), OptionWord(Cmd::StrReplace, "CaseSensitive"));
  std::string out;
  if (exact) {
    out = data::ReplaceAll(text, find, repl);
  } else if (find.empty()) {
    out = text;
  } else {
    // cp1252 case mapping is byte for byte, so positions in the upper-cased copies are positions
    // in the text.
    std::string ut = AnsiUpperCase(text), uf = AnsiUpperCase(find);
    std::size_t pos = 0;
    for (;;) {
      std::size_t hit = ut.find(uf, pos);
      if (hit == std::string::npos) break;
      out.append(text, pos, hit - pos);
      out += repl;
      // The search resumes after each hit, so inserted text is never searched again. For example,
      // "aAa" with "a" replaced by "b" gives "bbb".
      pos = hit + uf.size();
    }
    out.append(text, pos, std::string::npos);
  }
  Store(e, 4, out);
}

void CmdStrParse(TActionEval& e) {
  Vars& v = e.vars();
  v.SetLastError("");
  const std::string& text = e.param(1);
  const std::string& delim = e.param(2);
  const std::string& base = e.param(3);
  long long count = 0;
  std::size_t pos = 0;
  // Each piece before a delimiter goes to base1, base2 and so on. For example, "a,,b" with ","
  // gives "a", an empty piece and "b", with a count of 3.
  if (!delim.empty()) {
    for (;;) {
      std::size_t hit = text.find(delim, pos);
      if (hit == std::string::npos) break;
      ++count;
      // An empty piece deletes the variable, as any empty assignment does.
      v.SetVariable(base + std::to_string(count), std::string_view(text).substr(pos, hit - pos));
      pos = hit + delim.size();
    }
  }
  // Text after the last delimiter counts only when it is not empty, so "a,b," gives a count of 2.
  // An empty delimiter makes the whole text one piece, and empty text gives 0.
  if (pos < text.size()) {
    ++count;
    v.SetVariable(base + std::to_string(count), std::string_view(text).substr(pos));
  }
  v.SetVariable(e.param(4), std::to_string(count));
}

}  // namespace

void RegisterStringCommands(CommandTable& t) {
  t.Bind(Cmd::StrLen, CmdStrLen);
  t.Bind(Cmd::SubStr, CmdSubStr);
  t.Bind(Cmd::StrDel, CmdStrDel);
  t.Bind(Cmd::StrIns, CmdStrIns);
  t.Bind(Cmd::StrUpper, CmdStrUpper);
  t.Bind(Cmd::StrLower, CmdStrLower);
  t.Bind(Cmd::SearchStr, CmdSearchStr);
  t.Bind(Cmd::StrReplace, CmdStrReplace);
  t.Bind(Cmd::StrParse, CmdStrParse);
}

}  // namespace ludora
