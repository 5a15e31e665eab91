/*
 * Turns the readable source form into the publication text, one source line at a time. An
 * unindented line, or an indented one with no entry open, starts a new entry. The indented lines
 * after it are appended to that entry, each joined by the byte 0xB6. flush writes the finished
 * entry with CR LF and records its SourceLines.
 */
#include "pages/source_form.h"

#include "platform/core/ansi.h"

namespace ludora {

std::string SourceToPublicationText(std::string_view source, std::vector<SourceLines>* lines) {
  std::string out;
  std::string current;
  SourceLines where;
  int number = 0;
  bool open = false;
  std::size_t indent = 0;  // indentation of the current value's first continuation line
  bool firstContinuation = true;
  // Writes nothing while no entry is open, so a text made only of blank lines gives an empty
  // result and no SourceLines.
  auto flush = [&] {
    if (open) {
      out += current;
      out += "\r\n";
      if (lines) lines->push_back(where);
    }
    current.clear();
    open = false;
  };
  std::size_t pos = 0;
  while (pos < source.size()) {
    std::size_t end = source.find('\n', pos);
    if (end == std::string_view::npos) end = source.size();
    std::string_view line = source.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Blank lines are still counted in number, so the recorded lines stay those of the source.
    if (TrimView(line).empty()) continue;
    bool indented = line[0] == ' ' || line[0] == '\t';
    if (indented && open) {
      std::size_t lead = line.find_first_not_of(" \t");
      // A value that starts on the next line ("KEY=" alone) takes no empty first line.
      bool startsValue = firstContinuation && !current.empty() && current.back() == '=';
      if (firstContinuation) {
        indent = lead;
        firstContinuation = false;
      }
      // For "A=" followed by "  x", no 0xB6 is added: the result is "A=x" with keyLine 1, and the
      // key line's entry in valueLines is replaced by 2.
      if (startsValue) {
        where.valueLines.back() = number;
      } else {
        current += '\xB6';
        where.valueLines.push_back(number);
      }
      // At most the first continuation's indentation is cut. With indent 4, a line with 6 leading
      // spaces keeps 2, and a line with 2 loses both.
      current += Utf8ToAnsi(line.substr(lead < indent ? lead : indent));
      continue;
    }
    flush();
    current = Utf8ToAnsi(indented ? TrimView(line) : line);
    where = SourceLines{number, {number}};
    open = true;
    firstContinuation = true;
  }
  flush();
  return out;
}

}  // namespace ludora
