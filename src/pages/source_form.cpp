#include "pages/source_form.h"

#include "platform/core/ansi.h"

namespace ludora {

std::string SourceToPublicationText(std::string_view source) {
  std::string out;
  std::string current;
  bool open = false;
  std::size_t indent = 0;  // indentation of the current value's first continuation line
  bool firstContinuation = true;
  auto flush = [&] {
    if (open) {
      out += current;
      out += "\r\n";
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
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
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
      if (!startsValue) current += '\xB6';
      current += Utf8ToAnsi(line.substr(lead < indent ? lead : indent));
      continue;
    }
    flush();
    current = Utf8ToAnsi(indented ? TrimView(line) : line);
    open = true;
    firstContinuation = true;
  }
  flush();
  return out;
}

}  // namespace ludora
