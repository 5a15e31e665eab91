#include "script/datetime.h"

#include <cstdio>

#include "platform/core/ansi.h"

namespace ludora {

int DayOfWeek(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

int DaysInMonth(int y, int m) {
  static const int n[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return n[m - 1];
}

bool IsValidDate(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m); }

namespace {

std::string Num(int v, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, v);
  return buf;
}

// Length of the run of letter c (case-insensitive) at position i.
std::size_t Run(std::string_view f, std::size_t i, char c) {
  std::size_t n = 0;
  while (i + n < f.size() && AnsiUpperChar(static_cast<unsigned char>(f[i + n])) == static_cast<unsigned char>(c)) ++n;
  return n;
}

void Format(std::string& out, std::string_view f, const ScriptDateTime& dt, const ScriptLocale& loc, int depth) {
  // Whether the format uses an am/pm marker (which makes hours 12-hour).
  bool twelve = AnsiFindText(f, "AM/PM") != std::string_view::npos ||
                AnsiFindText(f, "A/P") != std::string_view::npos ||
                AnsiFindText(f, "AMPM") != std::string_view::npos;
  bool lastWasHour = false;
  std::size_t i = 0;
  while (i < f.size()) {
    char c = f[i];
    char u = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
    if (c == '"' || c == '\'') {
      std::size_t e = f.find(c, i + 1);
      if (e == std::string_view::npos) e = f.size();
      out.append(f.substr(i + 1, e - i - 1));
      i = e + 1;
      continue;
    }
    if (u == 'A') {
      if (AnsiStartsText("AM/PM", f.substr(i))) {
        out += dt.hour < 12 ? (c == 'a' ? "am" : "AM") : (c == 'a' ? "pm" : "PM");
        i += 5;
      } else if (AnsiStartsText("A/P", f.substr(i))) {
        out += dt.hour < 12 ? (c == 'a' ? "a" : "A") : (c == 'a' ? "p" : "P");
        i += 3;
      } else if (AnsiStartsText("AMPM", f.substr(i))) {
        out += dt.hour < 12 ? loc.amString : loc.pmString;
        i += 4;
      } else {
        out += c;
        ++i;
      }
      continue;
    }
    std::size_t n = (u == 'D' || u == 'M' || u == 'Y' || u == 'H' || u == 'N' || u == 'S' || u == 'Z' || u == 'T')
                        ? Run(f, i, u) : 1;
    switch (u) {
      case 'Y':
        out += n <= 2 ? Num(dt.year % 100, 2) : Num(dt.year, 4);
        break;
      case 'M':
        if (lastWasHour && n <= 2) {
          out += Num(dt.minute, n == 2 ? 2 : 1);
        } else if (n == 1) out += std::to_string(dt.month);
        else if (n == 2) out += Num(dt.month, 2);
        else if (n == 3) out += loc.shortMonthNames[dt.month - 1];
        else out += loc.monthNames[dt.month - 1];
        break;
      case 'D':
        if (n == 1) out += std::to_string(dt.day);
        else if (n == 2) out += Num(dt.day, 2);
        else if (n == 3) out += loc.shortDayNames[DayOfWeek(dt.year, dt.month, dt.day)];
        else if (n == 4) out += loc.dayNames[DayOfWeek(dt.year, dt.month, dt.day)];
        else if (depth < 2) Format(out, n == 5 ? loc.shortDateFormat : loc.longDateFormat, dt, loc, depth + 1);
        break;
      case 'H': {
        int h = dt.hour;
        if (twelve) {
          h %= 12;
          if (h == 0) h = 12;
        }
        out += n >= 2 ? Num(h, 2) : std::to_string(h);
        break;
      }
      case 'N': out += n >= 2 ? Num(dt.minute, 2) : std::to_string(dt.minute); break;
      case 'S': out += n >= 2 ? Num(dt.second, 2) : std::to_string(dt.second); break;
      case 'Z': out += n >= 3 ? Num(dt.msec, 3) : std::to_string(dt.msec); break;
      case 'T':
        if (depth < 2) Format(out, n >= 2 ? loc.longTimeFormat : loc.shortTimeFormat, dt, loc, depth + 1);
        break;
      case 'C':
        if (depth < 2) {
          Format(out, loc.shortDateFormat, dt, loc, depth + 1);
          if (dt.hour || dt.minute || dt.second) {
            out += ' ';
            Format(out, loc.longTimeFormat, dt, loc, depth + 1);
          }
        }
        break;
      case '/': out += loc.dateSeparator; break;
      case ':': out += loc.timeSeparator; break;
      default: out += c; break;
    }
    if (u == 'H') lastWasHour = true;
    else if (u != ' ' && u != ':') lastWasHour = false;
    i += n;
  }
}

}  // namespace

std::string FormatDateTime(std::string_view format, const ScriptDateTime& dt, const ScriptLocale& loc) {
  std::string out;
  Format(out, format, dt, loc, 0);
  return out;
}

bool ParseDate(std::string_view text, std::string_view format, const ScriptLocale& loc,
               const ScriptDateTime& now, ScriptDateTime& out) {
  std::string s(TrimView(text));
  for (char& c : s)
    if ((c == '-' || c == '\\' || c == '/') && c != loc.dateSeparator) c = loc.dateSeparator;
  // Field order.
  std::string_view order = format;
  if (AnsiSameText(TrimView(format), "Default")) order = loc.shortDateFormat;
  enum { MDY, DMY, YMD } ord = MDY;
  for (char c : order) {
    char u = static_cast<char>(AnsiUpperChar(static_cast<unsigned char>(c)));
    if (u == 'D') { ord = DMY; break; }
    if (u == 'E' || u == 'Y') { ord = YMD; break; }
    if (u == 'M') { ord = MDY; break; }
  }
  int v[3] = {0, 0, 0}, len[3] = {0, 0, 0};
  int n = 0;
  std::size_t i = 0;
  while (n < 3) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    long val = 0;
    int l = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      val = val * 10 + (s[i++] - '0');
      if (++l > 4) return false;
    }
    v[n] = static_cast<int>(val);
    len[n++] = l;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    if (s[i] != loc.dateSeparator) return false;
    ++i;
  }
  if (i < s.size() || n < 2) return false;
  int y, m, d, ylen;
  if (n == 2) {
    y = now.year;
    ylen = 4;
    if (ord == DMY) { d = v[0]; m = v[1]; }
    else { m = v[0]; d = v[1]; }
  } else if (ord == DMY) { d = v[0]; m = v[1]; y = v[2]; ylen = len[2]; }
  else if (ord == YMD) { y = v[0]; m = v[1]; d = v[2]; ylen = len[0]; }
  else { m = v[0]; d = v[1]; y = v[2]; ylen = len[2]; }
  if (ylen <= 2) y += now.year / 100 * 100;
  if (!IsValidDate(y, m, d)) return false;
  out = ScriptDateTime{};
  out.year = y;
  out.month = m;
  out.day = d;
  return true;
}

}  // namespace ludora
