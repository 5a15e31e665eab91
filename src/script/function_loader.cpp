/*
 * Splits a function file's text into lines and reads an optional header of key=value lines, up to
 * "{End}", into the language and the parameters. The remaining lines are joined as the body.
 * FunctionParamType turns a "Param=" type word into a kind, and IsLudora tells whether the file is
 * in the player's own language.
 */
#include "script/function_loader.h"

#include "platform/core/ansi.h"

namespace ludora {

bool FunctionFile::IsLudora() const { return AnsiSameText(TrimView(language), "Ludora"); }

ParamKind FunctionParamType(std::string_view word) {
  word = TrimView(word);
  if (AnsiSameText(word, "Number")) return ParamKind::Number;
  if (AnsiSameText(word, "Mixed")) return ParamKind::Mixed;
  if (AnsiSameText(word, "FileName")) return ParamKind::FileName;
  if (AnsiSameText(word, "Variable")) return ParamKind::Variable;
  if (AnsiSameText(word, "DataFile")) return ParamKind::DataFile;
  return ParamKind::Text;
}

bool ParseFunctionFile(std::string_view text, FunctionFile& out) {
  out.language = "Ludora";
  out.params.clear();
  out.body.clear();
  // Lines end with CR LF, LF or CR.
  std::vector<std::string_view> lines;
  // The test is "<=" so that a text ending in a break still gives a last, empty line: "a\n" gives
  // "a" and "".
  for (std::size_t i = 0; i <= text.size();) {
    std::size_t j = text.find_first_of("\r\n", i);
    if (j == std::string_view::npos) j = text.size();
    lines.push_back(text.substr(i, j - i));
    if (j >= text.size()) break;
    // CR LF counts as one break, so it does not add an empty line.
    if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
    i = j + 1;
  }
  std::size_t first = 0;
  if (!lines.empty() && AnsiSameText(TrimView(lines[0]), "{Ludora Function}")) {
    bool ended = false;
    for (first = 1; first < lines.size(); ++first) {
      std::string_view line = lines[first];
      std::size_t eq = line.find('=');
      std::string_view key = eq == std::string_view::npos ? std::string_view() : TrimView(line.substr(0, eq));
      // A line without "=" has an empty key but its whole text as value, so a bare "{End}" line
      // also ends the header.
      std::string_view value = TrimView(eq == std::string_view::npos ? line : line.substr(eq + 1));
      if (AnsiSameText(value, "{End}")) {
        ended = true;
        // Moves first past "{End}" so that the body starts on the next line.
        ++first;
        break;
      }
      if (AnsiSameText(key, "Language")) {
        out.language = std::string(value);
      } else if (AnsiSameText(key, "Param") && out.params.size() < kMaxFunctionParams) {
        std::size_t bar = value.find('|');
        FunctionParam p;
        p.name = std::string(TrimView(value.substr(0, bar)));
        if (bar != std::string_view::npos) p.type = FunctionParamType(value.substr(bar + 1));
        out.params.push_back(std::move(p));
      }
    }
    if (!ended) return false;
  }
  for (std::size_t i = first; i < lines.size(); ++i) {
    // Lines are joined again with CR LF, whatever breaks the file used.
    if (i > first) out.body += "\r\n";
    out.body += lines[i];
  }
  return true;
}

}  // namespace ludora
