/*
 * Default clock, wait and locale for ScriptHost. Now reads the local time, Wait polls every
 * millisecond until the time is up or stop() is true, and Locale builds the system locale once.
 */
#include "script/host.h"

#include <chrono>
#include <ctime>

#include "script/dates.h"
#include <thread>

namespace ludora {

ScriptDateTime ScriptHost::Now() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  ScriptDateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  // The milliseconds come from the epoch count modulo 1000, because tm holds whole seconds only.
  d.msec = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return d;
}

void ScriptHost::Wait(int ms, bool, const std::function<bool()>& stop) {
  // A negative ms waits its magnitude; this default ignores disableForms.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms < 0 ? -static_cast<long long>(ms) : ms);
  while (std::chrono::steady_clock::now() < end && !stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const ScriptLocale& ScriptHost::Locale() {
  // The user's locale (LC_ALL, LC_TIME, LANG): French and English names and formats.
  static const ScriptLocale kSystem = SystemScriptLocale();
  return kSystem;
}

}  // namespace ludora
