#include "app/start_messages.h"

#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "platform/core/ansi.h"

namespace ludora {

void ShowStartFailure(const std::string& title, const std::string& text) {
  std::string shown = text;
  for (char& c : shown)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(title).c_str(), AnsiToUtf8(shown).c_str());
  if (std::getenv("LUDORA_DIALOG_ANSWERS")) {
    std::fprintf(stderr, "[dialog] \"%s\" answered: OK\n", AnsiToUtf8(title).c_str());
    return;
  }
  QMessageBox box(QMessageBox::Critical, QString::fromStdString(AnsiToUtf8(title)),
                  QString::fromStdString(AnsiToUtf8(shown)), QMessageBox::Ok);
  box.exec();
}

}  // namespace ludora
