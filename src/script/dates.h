// Day numbers and the system's date formats for the date commands and Date variables.
#pragma once

#include <string_view>

#include "script/datetime.h"

namespace ludora {

// Whole days since 30 December 1899 (day 0; 31/12/1899 is 1, 1/1/1900 is 2).
long long DateToDayNumber(int year, int month, int day);
// The date of a day number; false when it falls outside the years 1 to 9999.
bool DayNumberToDate(long long days, ScriptDateTime& out);

// The formats and names of a locale name ("fr_FR.UTF-8", "en-US", "fr", ...): French and English
// have their own tables (French names with their accents, in cp1252); other languages get the
// default ScriptLocale.
ScriptLocale ScriptLocaleFor(std::string_view localeName);
// The user's locale: LC_ALL, else LC_TIME, else LANG.
ScriptLocale SystemScriptLocale();

}  // namespace ludora
