// The test driver: with LUDORA_DRIVE=path, the player carries out the lines of that file as a
// person would (clicks, keys, typing, page changes), renders the page area to PNG files and
// closes at the end. Whole-publication tests and `ludora-tool render` use it.
//
// The first line runs once the start page is shown and its scripts have ended; each further
// line once the effects of the previous one were processed (no script running, no posted
// event waiting, the event loop quiet for a moment). Lines (UTF-8):
//
//   click NAME | click X Y       left press and release at the centre of the page object NAME
//                                (the page shown, then its master page), or at a point of the
//                                page area, delivered to the widget under that point
//   rightclick NAME | rightclick X Y
//   key KEY                      a key by its Qt name: PgDown, Escape, F1, ctrl+S...
//   type TEXT                    each character pressed and released
//   wait MS                      lets the publication run for MS milliseconds
//   page PAGE                    goes to a page (a number, else a name) as GotoPage does
//   render FILE.png              the page area as shown now
//   quit                         closes the window as its close box does
//   signal NAME [MS]             sends the player the signal TERM, HUP or INT, after MS
//                                milliseconds (0 unless given), from a thread of its own: it
//                                also comes while a script holds every event back. The next
//                                line does not wait for it.
//
// Blank lines and lines beginning with "#" are skipped. A line that cannot be carried out writes
// one line to standard error ("LUDORA_DRIVE line N: ...") and the driver goes on. At the end of
// the file the window closes as by `quit`, unless the publication closed already; a publication
// that refuses to close then is ended all the same.
#pragma once

#include <string>
#include <vector>

namespace ludora {

class TWorkForm;

// One line of a drive file: its command word and the rest of the line.
struct DriveLine {
  int number = 0;  // 1-based line number in the file
  std::string command;
  std::string rest;
};

// The lines to carry out: blank lines and comments left out, "\r" line ends accepted.
std::vector<DriveLine> ParseDriveText(const std::string& text);

// With LUDORA_DRIVE set, starts driving the window (the driver lives as the window's child).
// Call once the window was shown.
void StartDriver(TWorkForm& window);

}  // namespace ludora
