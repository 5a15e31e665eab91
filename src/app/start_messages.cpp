#include "app/start_messages.h"

#include <cstdio>

#include "app/dialogs.h"
#include "platform/core/ansi.h"

namespace ludora {

void ShowStartFailure(const std::string& title, const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\r') c = ' ';
  std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(title).c_str(), AnsiToUtf8(line).c_str());
  ShowQuery(title, text, "OK", "", DialogStyle{});
}

}  // namespace ludora
