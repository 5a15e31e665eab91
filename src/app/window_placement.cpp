/*
 * Keeps the main window's geometry as the text "left,top,width,height,maximized" under the
 * registry path named by windowRegKey. RestorePlacement reads that text and applies the fields it
 * finds; SavePlacement writes the current values back. Both return without doing anything when the
 * path is empty or has fewer than two backslashes.
 */
#include "app/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/core/registry_store.h"
#include "startup/settings.h"

namespace ludora {

namespace {

bool SplitRegistryValue(const std::string& text, RegistryRoot& root, std::string& key, std::string& value) {
  // The text before the first backslash names the root (anything else: the current user's).
  std::size_t first = text.find('\\'), last = text.rfind('\\');
  // For example "Root\A\B\Pos" gives the root name "Root", the key "A\B" and the value "Pos".
  if (first == std::string::npos || last == first) return false;
  root = RegistryRootFromName(text.substr(0, first));
  key = text.substr(first + 1, last - first - 1);
  value = text.substr(last + 1);
  return true;
}
}  // namespace

void RestorePlacement(QWidget& window, const PublicationSettings& s) {
  RegistryRoot root;
  std::string key, value;
  if (s.windowRegKey.empty() || !SplitRegistryValue(s.windowRegKey, root, key, value)) return;
  RegistryStore reg;
  auto v = reg.Read(root, key, value);
  if (!v || v->type != RegistryType::String) return;
  std::vector<int> f;
  std::size_t pos = 0;
  // At most five fields are read, and atoi turns any field that is not a number into 0; an empty
  // text gives a single 0.
  while (pos <= v->text.size() && f.size() < 5) {
    std::size_t comma = v->text.find(',', pos);
    f.push_back(std::atoi(v->text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos).c_str()));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  QSize desk = screen ? screen->geometry().size() : QSize(1024, 768);
  QRect r = window.geometry();
  // Width and height are taken only when windowProps has bit 2 set; the position is always taken.
  if (f.size() >= 3 && (s.windowProps & 2)) r.setWidth(f[2]);
  if (f.size() >= 4 && (s.windowProps & 2)) r.setHeight(f[3]);
  // A left or top beyond the primary screen is pulled back so the window ends at the screen's
  // edge, but not below 0. For example, with a width of 1920, a stored left of 3000 and a window
  // 800 wide, left becomes 1120. Negative values are kept.
  if (f.size() >= 1) r.moveLeft(f[0] > desk.width() ? std::max(0, desk.width() - r.width()) : f[0]);
  if (f.size() >= 2) r.moveTop(f[1] > desk.height() ? std::max(0, desk.height() - r.height()) : f[1]);
  window.setGeometry(r);
  if (f.size() >= 5 && f[4] == 1) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SavePlacement(const QWidget& window, const PublicationSettings& s) {
  RegistryRoot root;
  std::string key, value;
  if (s.windowRegKey.empty() || !SplitRegistryValue(s.windowRegKey, root, key, value)) return;
  // normalGeometry is the size the window returns to from maximized, so a maximized window stores
  // that size along with the flag 1.
  QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  std::string text = std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
                     std::to_string(r.height()) + "," + (window.isMaximized() ? "1" : "0");
  RegistryStore().Write(root, key, value, {RegistryType::String, text});
}

}  // namespace ludora
