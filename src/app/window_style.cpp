/*
 * Sets up the main window from the publication's settings. ApplyWindowStyle picks the frame flags
 * from windowStyle and windowProps, the stacking order, the scroll area's background and scroll
 * bars, and then the size and position. It ends with RestorePlacement, so a saved placement
 * overrides the computed one. ApplyWindowShape fixes the window to a picture's size and clips it
 * to that picture's region. The placement helpers read and write the same comma list under the
 * settings' registry path.
 */
#include "app/window_style.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <string>
#include <vector>

#include "pages/qt/colors.h"
#include "platform/core/registry_store.h"
#include "platform/qt/picture.h"
#include "platform/qt/picture_cache.h"
#include "startup/settings.h"

namespace ludora {

namespace {

bool SplitRegistryValue(const std::string& text, RegistryRoot& root, std::string& key, std::string& value) {
  // The text before the first backslash names the root (anything else: the current user's).
  std::size_t first = text.find('\\'), last = text.rfind('\\');
  // At least two backslashes are needed: the key lies between the first and the last one, and the
  // value follows the last.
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
  // Reads up to five comma-separated fields; a field that is not a number counts as 0.
  while (pos <= v->text.size() && f.size() < 5) {
    std::size_t comma = v->text.find(',', pos);
    f.push_back(std::atoi(v->text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos).c_str()));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  QSize desk = screen ? screen->geometry().size() : QSize(1024, 768);
  QRect r = window.geometry();
  if (f.size() >= 3 && (s.windowProps & 2)) r.setWidth(f[2]);
  if (f.size() >= 4 && (s.windowProps & 2)) r.setHeight(f[3]);
  // Positions past the primary screen are clamped so the window's far edge meets the screen's
  // edge, but never below 0.
  if (f.size() >= 1) r.moveLeft(f[0] > desk.width() ? std::max(0, desk.width() - r.width()) : f[0]);
  if (f.size() >= 2) r.moveTop(f[1] > desk.height() ? std::max(0, desk.height() - r.height()) : f[1]);
  window.setGeometry(r);
  if (f.size() >= 5 && f[4] == 1) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void SavePlacement(const QWidget& window, const PublicationSettings& s) {
  RegistryRoot root;
  std::string key, value;
  if (s.windowRegKey.empty() || !SplitRegistryValue(s.windowRegKey, root, key, value)) return;
  // A maximized window saves the size it returns to from maximized, plus the flag 1.
  QRect r = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  std::string text = std::to_string(r.x()) + "," + std::to_string(r.y()) + "," + std::to_string(r.width()) + "," +
                     std::to_string(r.height()) + "," + (window.isMaximized() ? "1" : "0");
  RegistryStore().Write(root, key, value, {RegistryType::String, text});
}

void ApplyWindowStyle(QMainWindow& w, QScrollArea& scroll, QWidget& pageArea, const PublicationSettings& s,
                      bool hasMainMenu) {
  QScreen* screen = QGuiApplication::primaryScreen();
  QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  Qt::WindowFlags flags = Qt::Window;
  QPalette pal = scroll.palette();
  // bkndColor holds red in its low byte, then green, then blue.
  if (s.windowStyle == 1 || s.windowStyle == 3) {
    flags |= Qt::FramelessWindowHint;
    pal.setColor(QPalette::Window, QColor(s.bkndColor & 0xFF, (s.bkndColor >> 8) & 0xFF, (s.bkndColor >> 16) & 0xFF));
  } else if (s.windowStyle == 2) {
    // Style 2 is frameless but keeps the scroll area's palette.
    flags |= Qt::FramelessWindowHint;
  } else {
    int props = s.windowProps;
    // CustomizeWindowHint drops the default title bar controls, so only the ones the bits add
    // appear: 1 the title, 8 the system menu with a close button unless bit 128 is set, 16
    // minimize and 32 maximize.
    flags |= Qt::CustomizeWindowHint;
    if (props & 1) flags |= Qt::WindowTitleHint;
    if (props & 8) {
      flags |= Qt::WindowSystemMenuHint;
      if (!(props & 128)) flags |= Qt::WindowCloseButtonHint;
      if (props & 16) flags |= Qt::WindowMinimizeButtonHint;
      if (props & 32) flags |= Qt::WindowMaximizeButtonHint;
    }
  }
  if (s.windowOrder == 1) flags |= Qt::WindowStaysOnTopHint;
  else if (s.windowOrder == 2) flags |= Qt::WindowStaysOnBottomHint;
  w.setWindowFlags(flags);
  scroll.setPalette(pal);
  scroll.setAutoFillBackground(true);
  // With auto-size, the page area loses its size limits and follows the scroll area.
  if (s.screenAutoSize && (s.windowStyle == 0 || s.windowStyle == 1 || s.windowStyle == 3)) {
    scroll.setWidgetResizable(true);
    pageArea.setMinimumSize(0, 0);
    pageArea.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  // Style 2 never shows scroll bars.
  if (s.windowStyle == 2) {
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  if (s.windowStyle == 1) {
    // The whole monitor at its origin, set here as well: without a window manager nobody acts
    // on the full-screen state.
    w.setGeometry(screen ? screen->geometry() : QRect(0, 0, 1024, 768));
  } else if (s.windowStyle == 3) {
    // Style 3 takes the work area, which leaves out the parts of the screen that availableGeometry
    // excludes.
    w.setGeometry(work);
  } else if (s.windowStyle == 0 || s.windowStyle == 2) {
    // A publication without a main menu has no menu bar (asking QMainWindow for one would make it).
    QWidget* bar = w.menuWidget();
    // The client is the page size plus the menu bar's height, clamped to the work area. For
    // example, a 1024x768 page with a 20-pixel bar on a 1280x800 work area gives 1024x788.
    QSize client(s.screenWidth, s.screenHeight + ((bar && bar->isVisible()) || hasMainMenu ? w.menuBar()->sizeHint().height() : 0));
    client = client.boundedTo(work.size());
    w.resize(client);
    int x = work.x(), y = work.y();
    // The +1 makes up for QRect's right and bottom being inclusive. With a work area at x 0 that
    // is 1280 wide and a client 1024 wide, cx is 128 and rx is 256.
    int cx = work.x() + (work.width() - client.width()) / 2, cy = work.y() + (work.height() - client.height()) / 2;
    int rx = work.right() + 1 - client.width(), by = work.bottom() + 1 - client.height();
    switch (s.windowPos) {
      case 1: x = cx; break;                       // top centre
      case 2: x = cx; y = by; break;               // bottom centre
      case 3: break;                               // top left
      case 4: y = cy; break;                       // centre left
      case 5: y = by; break;                       // bottom left
      case 6: x = rx; break;                       // top right
      case 7: x = rx; y = cy; break;               // centre right
      case 8: x = rx; y = by; break;               // bottom right
      default: x = cx; y = cy; break;              // centre
    }
    w.move(x, y);
    // A style 0 window without windowProps bit 2 cannot be resized; the same bit decides whether a
    // saved width and height are applied.
    if (!(s.windowProps & 2) && s.windowStyle == 0) w.setFixedSize(w.size());
  }
  // Runs last, so a saved placement replaces the position just computed.
  RestorePlacement(w, s);
}

// The shaped window: the SHAPEFILE= picture's alpha channel, or its pixels other than
// SHAPETRANSCOLOR=, make the window's region; the client takes the picture's size.
void ApplyWindowShape(QMainWindow& w, const PublicationSettings& s) {
  // No shape file, or a picture that fails to load, leaves the window as it is.
  if (s.shapeFile.empty()) return;
  std::shared_ptr<const Picture> picture = SharedPictureCache().LoadByName(s.shapeFile);
  if (picture->isNull()) return;
  QSize size = picture->size();
  w.setFixedSize(size);
  QRegion region = picture->Region(ResolveColor(static_cast<std::uint32_t>(s.shapeTransColor)));
  // The menu bar, if any, sits above the page area.
  QWidget* bar = w.menuWidget();
  // The region is moved down by the visible bar's height so that it lines up with the page area
  // below the bar.
  w.setMask(region.translated(0, bar && bar->isVisible() ? bar->height() : 0));
}

}  // namespace ludora
