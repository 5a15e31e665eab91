// Other programs on Linux: POSIX spawn without a shell, /proc for the running processes, and,
// under X11, their windows through Xlib with libxdo typing the keys.
#pragma once

#include <memory>

#include "platform/services/processes.h"

namespace ludora {

// The service for this system: windows are reached when the player runs on an X server.
std::unique_ptr<ProcessService> CreateProcessService();

}  // namespace ludora
