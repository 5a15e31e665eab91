// Escape while a script holds a suspension, when no event is handled (X11 only; nothing
// elsewhere):
//  - EscapeKeyDown: whether the key is held down now, asked of the window system;
//  - EscapeWatch: the presses of the key on the player's windows, kept from the moment the
//    suspension starts. It opens its own connection to the X server and asks it for the key
//    presses of those windows (any number of clients may ask for the key events of a window),
//    so a press waits there, however short the tap, until it is looked at.
#pragma once

#include <memory>
#include <optional>

namespace ludora {

bool EscapeKeyDown();

class EscapeWatch {
 public:
  EscapeWatch();
  ~EscapeWatch();
  EscapeWatch(const EscapeWatch&) = delete;
  EscapeWatch& operator=(const EscapeWatch&) = delete;

  // Starts keeping the presses on the application's visible windows (and the windows inside
  // them); a press from before is not kept.
  void Start();
  // Stops keeping them; what was kept is forgotten.
  void Stop();
  // The X server's time of the last Escape press since Start or the last call that found one
  // (the time that Qt gives the same press's key event), or nothing.
  std::optional<unsigned long> TakePress();

 private:
  struct Connection;
  std::unique_ptr<Connection> x_;
};

}  // namespace ludora
