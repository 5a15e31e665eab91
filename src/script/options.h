// The option words of the commands (options.def): what the handlers look for, what the static
// checker accepts and what the reference lists.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "script/commands.h"

namespace ludora {

enum class OptionMatch : std::uint8_t { Anywhere, Whole };

struct CommandOptions {
  Cmd command;
  int param;  // 1 is the first parameter
  OptionMatch match;
  std::string_view words;  // "Word|Word|..."
};

inline constexpr CommandOptions kCommandOptions[] = {
#define OPTIONS(name, param, match, words) {Cmd::name, param, OptionMatch::match, words},
#include "script/options.def"
#undef OPTIONS
};

// The row of a command, or null when it takes no options.
const CommandOptions* FindCommandOptions(Cmd command);
// The words of a row, in table order.
std::vector<std::string_view> OptionWords(const CommandOptions& row);

namespace options_detail {
consteval bool Lists(std::string_view words, std::string_view word) {
  while (true) {
    const std::size_t bar = words.find('|');
    if (words.substr(0, bar) == word) return true;
    if (bar == std::string_view::npos) return false;
    words.remove_prefix(bar + 1);
  }
}
}  // namespace options_detail

// An option word of a command, checked when compiled: a handler cannot look for a word that the
// command's row does not list (the build fails on the throw).
consteval std::string_view OptionWord(Cmd command, std::string_view word) {
  for (const CommandOptions& row : kCommandOptions)
    if (row.command == command && options_detail::Lists(row.words, word)) return word;
  throw "an option word that the command's row in script/options.def does not list";
}

// Whether the options text holds the word anywhere, without regard to case.
bool HasOption(std::string_view options, std::string_view word);

// The words of a literal options text that the command does not know (each a run of letters and
// digits holding none of the row's words; for a Whole row, the whole text unless it is a word).
std::vector<std::string> UnknownOptionWords(const CommandOptions& row, std::string_view options);

}  // namespace ludora
