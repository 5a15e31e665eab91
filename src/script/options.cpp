/*
 * Looks up and checks the option words that commands accept, reading the rows of kCommandOptions.
 * FindCommandOptions finds a command's row and OptionWords splits its bar-separated word list.
 * UnknownOptionWords uses both, with HasOption, to list the parts of a literal options text that
 * the row does not recognise.
 */
#include "script/options.h"

#include "platform/core/ansi.h"

namespace ludora {

// Linear scan that returns the first matching row, so a command listed twice only ever uses its
// first row.
const CommandOptions* FindCommandOptions(Cmd command) {
  for (const CommandOptions& row : kCommandOptions)
    if (row.command == command) return &row;
  return nullptr;
}

// Empty pieces are kept: "A||B" gives "A", "", "B", and an empty list gives one empty word.
std::vector<std::string_view> OptionWords(const CommandOptions& row) {
  std::vector<std::string_view> words;
  std::string_view rest = row.words;
  while (true) {
    const std::size_t bar = rest.find('|');
    words.push_back(rest.substr(0, bar));
    if (bar == std::string_view::npos) return words;
    rest.remove_prefix(bar + 1);
  }
}

bool HasOption(std::string_view options, std::string_view word) {
  return AnsiFindText(options, word) != std::string_view::npos;
}

std::vector<std::string> UnknownOptionWords(const CommandOptions& row, std::string_view options) {
  std::vector<std::string> unknown;
  const std::vector<std::string_view> words = OptionWords(row);
  // A Whole row accepts only an empty text or a trimmed text equal to one word. E.g. with words
  // "Yes|No", " maybe " is reported as the single unknown word "maybe".
  if (row.match == OptionMatch::Whole) {
    const std::string_view text = TrimView(options);
    bool known = text.empty();
    for (std::string_view w : words) known = known || AnsiSameText(text, w);
    if (!known) unknown.emplace_back(text);
    return unknown;
  }
  // A letter is any byte whose upper and lower forms differ, so accented letters join tokens too.
  // Every other byte only separates tokens and is never reported.
  auto isWordChar = [](unsigned char c) { return (c >= '0' && c <= '9') || AnsiUpperChar(c) != AnsiLowerChar(c); };
  std::size_t i = 0;
  while (i < options.size()) {
    if (!isWordChar(static_cast<unsigned char>(options[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < options.size() && isWordChar(static_cast<unsigned char>(options[end]))) ++end;
    const std::string_view token = options.substr(i, end - i);
    bool known = false;
    // A token counts as known when it holds any row word anywhere, the same test the handlers make
    // with HasOption.
    for (std::string_view w : words) known = known || HasOption(token, w);
    if (!known) unknown.emplace_back(token);
    i = end;
  }
  return unknown;
}

}  // namespace ludora
