// Numbers and dates: Random, DateToNum, NumToDate.
#include <random>
#include <string>

#include "platform/core/ansi.h"
#include "script/commands/data.h"
#include "script/dates.h"
#include "script/host.h"
#include "script/mathparser.h"

namespace ludora {

namespace {

std::mt19937_64& Generator() {
  thread_local std::mt19937_64 gen{std::random_device{}()};
  return gen;
}

void CmdRandom(TActionEval& e) {
  long long n = TruncatedNumber(e.param(1));
  // A negative range has no numbers above 0 to draw from: 0.
  long long r = n <= 0 ? 0 : std::uniform_int_distribution<long long>(0, n)(Generator());
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(2), std::to_string(r));
}

void CmdDateToNum(TActionEval& e) {
  ScriptHost& host = e.engine().host();
  ScriptDateTime d;
  std::string result = "Error";
  if (ParseDate(e.param(1), e.param(2), host.Locale(), host.Now(), d))
    result = std::to_string(DateToDayNumber(d.year, d.month, d.day));
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(3), result);
}

void CmdNumToDate(TActionEval& e) {
  ScriptHost& host = e.engine().host();
  const ScriptLocale& loc = host.Locale();
  std::string_view format = TrimView(e.param(2));
  if (format.empty() || AnsiSameText(format, "Default")) format = loc.shortDateFormat;
  ScriptDateTime d;
  // Day numbers outside the years 1 to 9999 have no date: "Error", as DateToNum gives.
  std::string result = "Error";
  if (DayNumberToDate(TruncatedNumber(e.param(1)), d)) result = FormatDateTime(format, d, loc);
  e.vars().SetLastError("");
  e.vars().SetVariable(e.param(3), result);
}

}  // namespace

void RegisterDateCommands(CommandTable& t) {
  t.Bind(Cmd::Random, CmdRandom);
  t.Bind(Cmd::DateToNum, CmdDateToNum);
  t.Bind(Cmd::NumToDate, CmdNumToDate);
}

}  // namespace ludora
