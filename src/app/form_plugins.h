// The main window's side of the plug-ins: the PluginHost answers (pages, subroutines, objects,
// files, alerts), the plug-in transitions of page changes, and the JScript engine of function
// files. One per main window; the plug-ins live from start-up until the publication closes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pages/qt/transitions.h"
#include "platform/qt/modules.h"
#include "script/plugins.h"

namespace ludora {

class TWorkForm;

class FormPlugins : public PluginHost, public TransitionPlugins {
 public:
  explicit FormPlugins(TWorkForm& form);
  ~FormPlugins() override;

  PluginManager& manager() { return manager_; }
  // Loads the publication's plug-ins (kinds 10, 11 and 16 of the container), each failure
  // reported in its alert.
  void LoadAll();
  void UnloadAll() { manager_.UnloadAll(); }
  void Notify(int code, int value) { manager_.NotifyPlugins(code, value); }

  // --- PluginHost.
  void PluginAlert(const std::string& text) override;
  void PluginError(const std::string& text) override;
  std::vector<std::string> PageTitles() override;
  std::vector<std::string> SubroutineNames() override;
  std::string ObjectWindow(const std::string& name) override;
  std::string ResolveFile(const std::string& name) override;
  std::vector<std::string> UnknownCommandWords() override;

  // --- TransitionPlugins.
  bool PlayPluginTransition(const std::string& name, const QImage& oldPicture, const QImage& newPicture,
                            const std::string& speedText, int direction, QImage& frame,
                            const std::function<void(int waitMs)>& present) override;

 private:
  TWorkForm& form_;
  PluginManager manager_;
  OnDemandScriptLanguages languages_;
};

}  // namespace ludora
