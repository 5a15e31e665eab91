#include "app/display_scale.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pages/pubtext.h"
#include "startup/container.h"

namespace ludora {

namespace {

// A scale as the reader writes it: 0.25 to 8.
bool ParseScale(const char* text, double& out) {
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(v) || v < 0.25 || v > 8) return false;
  out = v;
  return true;
}

}  // namespace

bool TakeScaleSwitches(int& argc, char** argv, ScreenFit& fit, std::string& error) {
  bool given = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fit") == 0) {
      fit.fit = true;
      given = true;
    } else if (std::strcmp(argv[i], "--scale") == 0 || std::strncmp(argv[i], "--scale=", 8) == 0) {
      const char* value = argv[i][7] == '=' ? argv[i] + 8 : (i + 1 < argc ? argv[++i] : "");
      if (!ParseScale(value, fit.scale)) {
        error = std::string("--scale needs a number from 0.25 to 8, not \"") + value + "\"";
        return false;
      }
      given = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argv[kept] = nullptr;
  argc = kept;
  if (given) return true;
  const char* env = std::getenv("LUDORA_SCALE");
  if (!env || !*env) return true;
  if (std::strcmp(env, "fit") == 0) {
    fit.fit = true;
  } else if (!ParseScale(env, fit.scale)) {
    error = std::string("LUDORA_SCALE is \"fit\" or a number from 0.25 to 8, not \"") + env + "\"";
    return false;
  }
  return true;
}

void AddPublicationWishes(const std::string& publicationFile, ScreenFit& fit) {
  if (publicationFile.empty()) return;
  Container container;
  if (container.OpenContainer(publicationFile) != kContainerOk) return;  // the start says why
  const ContainerHeader& h = container.header();
  if (h.displayChange && h.displayWidth > 0 && h.displayHeight > 0) {
    // The display mode the publication was made for becomes a virtual screen.
    fit.fit = fit.fullScreen = true;
    fit.width = h.displayWidth;
    fit.height = h.displayHeight;
    return;
  }
  // Screen savers and tray publications keep their windows; without a fit the page size is not
  // needed.
  if (h.pubMode != 0 || !fit.fit) return;
  PublicationSettings s;
  bool menu = false;
  if (!ReadLeadingSettings(container, s, &menu) || s.screenAutoSize) return;  // a page that follows the window
  fit.menuBar = menu;
  fit.width = s.screenWidth;
  fit.height = s.screenHeight;
  // The reader's fit shows the page area full screen, whatever window the publication has.
  fit.fullScreen = true;
}

ScaleEnvironment ApplyScreenFit(int argc, char** argv, const ScreenFit& fit) {
  ScaleEnvironment saved;
  if (const char* v = std::getenv("QT_SCALE_FACTOR")) {
    saved.hadValue = true;
    saved.value = v;
  }
  if (!fit.active()) return saved;
  double user = saved.hadValue ? std::atof(saved.value.c_str()) : 1;
  if (!(user > 0)) user = 1;
  double scale = fit.scale;
  if (fit.fit && fit.width > 0 && fit.height > 0) {
    // The screen as the platform gives it, from an application made for that alone (its
    // arguments a copy: the application takes Qt's own switches out of them).
    std::vector<std::string> copies(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    int count = argc;
    QSize screen;
    int bar = 0;  // the menu bar's height, which is scaled with the page
    {
      QApplication probe(count, args.data());
      if (QScreen* s = QGuiApplication::primaryScreen()) screen = s->size();
      if (fit.menuBar) {
        QMenuBar menu;
        menu.addMenu(QStringLiteral("Fichier"));
        bar = menu.sizeHint().height();
      }
    }
    if (screen.isEmpty()) return saved;
    // Thousandths, rounded down: the page area never spills over the screen.
    scale = std::floor(std::min(double(screen.width()) / fit.width, double(screen.height()) / (fit.height + bar)) * 1000) / 1000;
  }
  if (scale <= 0 || scale == 1) return saved;
  qputenv("QT_SCALE_FACTOR", QByteArray::number(user * scale, 'g', 6));
  return saved;
}

void RestoreScaleEnvironment(const ScaleEnvironment& saved) {
  if (saved.hadValue) qputenv("QT_SCALE_FACTOR", QByteArray::fromStdString(saved.value));
  else qunsetenv("QT_SCALE_FACTOR");
}

void ChooseXWaylandWhenBoth(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) return;
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("DISPLAY")) return;
  qputenv("QT_QPA_PLATFORM", "xcb");
}

}  // namespace ludora
