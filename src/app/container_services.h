// What the container asks of the window while it opens and closes (second instance, icon,
// fonts), and the splash screen's progress while the publication text is read.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pages/pubtext.h"
#include "startup/command_line.h"
#include "startup/container.h"

class QSplashScreen;

namespace ludora {

class InstanceServer;

// The icon of every window of the program: the pictures of that file (native path); false when it
// holds none.
bool SetApplicationIconFrom(const std::string& path);

class WindowServices : public ContainerServices {
 public:
  WindowServices(InstanceServer& instance, const CommandLine& cl) : instance_(instance), cl_(cl) {}
  bool IsSecondInstance() override;
  void SetApplicationIcon(const std::string& iconFile) override;
  bool RegisterFont(const std::string& path) override;
  void UnregisterFont(const std::string& path) override;

 private:
  InstanceServer& instance_;
  const CommandLine& cl_;
  std::vector<std::pair<std::string, int>> fonts_;
};

// The splash screen's progress bar follows the reading of the publication text.
class SplashProgress : public ReadProgress {
 public:
  explicit SplashProgress(QSplashScreen* s) : splash_(s) {}
  void SetProgress(int percent) override;

 private:
  QSplashScreen* splash_;
  int last_ = -1;
};

}  // namespace ludora
