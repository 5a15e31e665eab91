// How the page area meets today's screens. A reader may scale every publication (--scale N,
// --fit, or LUDORA_SCALE); a publication whose container asks for a display mode gets a virtual
// one: it shows full screen, its page area scaled to the largest size that keeps its
// proportions, the rest black. The screen's real display mode is never changed.
//
// The scale is Qt's own device-pixel ratio for the whole program (QT_SCALE_FACTOR), given before
// the application is made: widgets, scripts, object positions and the mouse keep counting in
// publication pixels, while text and shapes are drawn at the screen's resolution and pictures are
// scaled smoothly by the painter. (Measured against painting the page through a transform of a
// graphics view: the same sharpness, without the cost of rendering each object through a proxy
// and with web views and other programs' windows, which a proxy cannot hold, still working.)
#pragma once

#include <string>

namespace ludora {

struct ScreenFit {
  double scale = 1;         // a fixed scale of the reader's (--scale N)
  bool fit = false;         // fit the screen (--fit, or the container's display mode)
  bool fullScreen = false;  // shown full screen on black, the page area centred
  int width = 0, height = 0;  // what is fitted to the screen: the display mode or the page area
  bool menuBar = false;     // the window has a menu bar above the page area, fitted with it
  bool active() const { return fit || scale != 1; }
};

// Takes --scale N and --fit out of the arguments (argv rewritten, argc lowered); without them,
// LUDORA_SCALE ("fit" or a number). False, with the reason, for a scale that is not one.
bool TakeScaleSwitches(int& argc, char** argv, ScreenFit& fit, std::string& error);

// What the publication itself asks for (its container's display mode) and its page size (what the
// reader's fit fits) added to the reader's choice; publicationFile is the one the command line
// names (cp1252). A page that follows the window's size (SCREENAUTOSIZE=) is not fitted.
void AddPublicationWishes(const std::string& publicationFile, ScreenFit& fit);

// Sets Qt's scale before the application is made; a fit measures the screen first (with a
// short-lived application of its own). Returns the value to put back into QT_SCALE_FACTOR once
// the application exists, so that programs the publication starts are not scaled.
struct ScaleEnvironment {
  bool hadValue = false;
  std::string value;
};
ScaleEnvironment ApplyScreenFit(int argc, char** argv, const ScreenFit& fit);
void RestoreScaleEnvironment(const ScaleEnvironment& saved);

// Under a Wayland session that also offers X11 (XWayland), the X11 platform, unless the user
// chose one (QT_QPA_PLATFORM or -platform): moving the pointer, clicking, typing into other
// programs and hosting their windows only work there.
void ChooseXWaylandWhenBoth(int argc, char** argv);

}  // namespace ludora
