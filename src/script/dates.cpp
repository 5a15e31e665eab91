#include "script/dates.h"

#include <cstdlib>
#include <string>

#include "platform/core/ansi.h"

namespace ludora {

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's civil calendar method).
long long DaysFromCivil(long long y, int m, int d) {
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, long long& y, int& m, int& d) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
}

const long long kEpoch = DaysFromCivil(1899, 12, 30);

ScriptLocale French() {
  ScriptLocale l;
  l.shortDateFormat = "dd/mm/yyyy";
  l.longDateFormat = "dddd d mmmm yyyy";
  l.shortTimeFormat = "hh:nn";
  l.longTimeFormat = "hh:nn:ss";
  // The French locale has no morning and afternoon designators.
  l.amString = "";
  l.pmString = "";
  // "décembre" and "déc." are written with escapes only, so no literal ends in a hex digit.
  const char* months[12] = {"janvier", "f\xE9vrier", "mars",      "avril",   "mai",      "juin",
                            "juillet", "ao\xFBt",    "septembre", "octobre", "novembre", "d\xE9\x63\x65mbre"};
  const char* shortMonths[12] = {"janv.", "f\xE9vr.", "mars", "avr.", "mai",  "juin",
                                 "juil.", "ao\xFBt",  "sept.", "oct.", "nov.", "d\xE9\x63."};
  const char* days[7] = {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"};
  const char* shortDays[7] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
  for (int i = 0; i < 12; ++i) {
    l.monthNames[i] = months[i];
    l.shortMonthNames[i] = shortMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    l.dayNames[i] = days[i];
    l.shortDayNames[i] = shortDays[i];
  }
  return l;
}

}  // namespace

long long DateToDayNumber(int year, int month, int day) { return DaysFromCivil(year, month, day) - kEpoch; }

bool DayNumberToDate(long long days, ScriptDateTime& out) {
  // Years 1 to 9999 only (also keeps the arithmetic far from overflowing).
  if (days < DateToDayNumber(1, 1, 1) || days > DateToDayNumber(9999, 12, 31)) return false;
  long long y;
  int m, d;
  CivilFromDays(days + kEpoch, y, m, d);
  out = ScriptDateTime{};
  out.year = static_cast<int>(y);
  out.month = m;
  out.day = d;
  return true;
}

ScriptLocale ScriptLocaleFor(std::string_view name) {
  std::string n = AnsiLowerCase(TrimView(name));
  for (char& c : n)
    if (c == '-') c = '_';
  if (n.rfind("fr", 0) == 0 && (n.size() == 2 || n[2] == '_' || n[2] == '.')) {
    ScriptLocale l = French();
    // French Canada writes its short dates year first.
    if (n.rfind("fr_ca", 0) == 0) {
      l.shortDateFormat = "yyyy-mm-dd";
      l.dateSeparator = '-';
    }
    return l;
  }
  if (n.rfind("en", 0) == 0 && (n.size() == 2 || n[2] == '_' || n[2] == '.')) {
    ScriptLocale l;  // English names
    if (n.rfind("en_us", 0) == 0 || n.size() == 2 || n[2] == '.') {
      l.shortDateFormat = "m/d/yyyy";
      l.longDateFormat = "dddd, mmmm d, yyyy";
      l.shortTimeFormat = "h:nn ampm";
      l.longTimeFormat = "h:nn:ss ampm";
    } else {
      l.shortDateFormat = "dd/mm/yyyy";
      l.longDateFormat = "dd mmmm yyyy";
    }
    return l;
  }
  return ScriptLocale{};
}

ScriptLocale SystemScriptLocale() {
  for (const char* var : {"LC_ALL", "LC_TIME", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return ScriptLocaleFor(v);
  return ScriptLocale{};
}

}  // namespace ludora
