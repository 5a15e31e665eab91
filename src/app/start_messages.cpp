#include "app/start_messages.h"

#include <QApplication>
#include <QDialog>
#include <cstdio>

#include "app/dialogs.h"
#include "platform/core/ansi.h"

namespace ludora {

namespace {
bool g_startEnded = false;
}  // namespace

void ShowStartFailure(const std::string& title, const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (c == '\r') c = ' ';
  std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(title).c_str(), AnsiToUtf8(line).c_str());
  // Nothing handles events between this test and the box's own loop: a signal that comes later
  // finds the box up.
  if (g_startEnded) return;
  ShowQuery(title, text, "OK", "", DialogStyle{});
}

void EndStartBox() {
  g_startEnded = true;
  if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
}

}  // namespace ludora
