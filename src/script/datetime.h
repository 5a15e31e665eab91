// Dates and times as scripts see them: the system's date formats and names, formatting with
// the format letters of the original runtime (d, dd, ddd, dddd, ddddd, dddddd, m..mmmm, yy, yyyy,
// h, hh, n, nn, s, ss, z, zzz, t, tt, c, ampm, am/pm, a/p, "/" and ":") and date parsing.
#pragma once

#include <string>
#include <string_view>

namespace ludora {

struct ScriptDateTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// The user locale's formats and names. The defaults are those of a plain C locale; the host
// replaces them with the system's.
struct ScriptLocale {
  std::string shortDateFormat = "dd/mm/yyyy";
  std::string longDateFormat = "dddd d mmmm yyyy";
  std::string shortTimeFormat = "hh:nn";
  std::string longTimeFormat = "hh:nn:ss";
  std::string amString = "AM";
  std::string pmString = "PM";
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string monthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
  std::string shortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Sunday first.
  std::string dayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  std::string shortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
};

int DayOfWeek(int year, int month, int day);  // 0 = Sunday
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);

std::string FormatDateTime(std::string_view format, const ScriptDateTime& dt, const ScriptLocale& loc);

// Reads a date with a variable format ("Default" = the system short date order): "-", "\" and
// "/" count as the date separator; the first of D, E, Y, M in the format picks the field order
// (D: day month year; E or Y: year month day; M or none: month day year). Two numbers are
// taken without the year (the current year); two-digit years fall in the current century.
bool ParseDate(std::string_view text, std::string_view format, const ScriptLocale& loc,
               const ScriptDateTime& now, ScriptDateTime& out);

}  // namespace ludora
