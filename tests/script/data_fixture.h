// The fixture of the data command tests: the fake host with a mouse, a media control interface
// and icons as its services, an engine on it, and a temporary publication folder ([PubDir]) with its own
// registry file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_util.h"
#include "fake_host.h"
#include "script/datafiles.h"

namespace ludora::test {

// Each service method returns false without recording anything while its flag (mouse, mci or
// icons) is false, so tests clear a flag to reach the engine's "not available" path. Otherwise it
// records every call for the test to inspect.
class DataHost : public FakeHost, public MouseService, public NullMediaControl, public IconService {
 public:
  bool mouse = true;
  int mouseX = 0, mouseY = 0;
  std::vector<std::pair<int, int>> moves;
  std::vector<bool> buttons;
  bool mci = true;
  std::vector<std::string> mciCommands;
  int mciError = 0;
  std::string mciResponse, mciErrorText;
  bool icons = true;
  // One recorded SetIcon call. hasData tells a call with a null data pointer, where data is left
  // empty, from one that passed data, even empty data.
  struct Icon {
    bool tray;
    std::string path;
    bool hasData;
    std::string data;
  };
  std::vector<Icon> iconCalls;

  bool GetPos(int& x, int& y) override {
    x = mouseX;
    y = mouseY;
    return mouse;
  }
  // A move also becomes the current position, so a GetPos after SetPos returns the last target.
  bool SetPos(int x, int y) override {
    if (!mouse) return false;
    moves.emplace_back(x, y);
    mouseX = x;
    mouseY = y;
    return true;
  }
  bool SendButton(bool down) override {
    if (!mouse) return false;
    buttons.push_back(down);
    return true;
  }
  // Logs the command string and hands back the preset code, response and error text unchanged, so
  // a test chooses the outcome before running the script.
  bool SendString(std::string_view command, int& error, std::string& response, std::string& errorText) override {
    if (!mci) return false;
    mciCommands.emplace_back(command);
    error = mciError;
    response = mciResponse;
    errorText = mciErrorText;
    return true;
  }
  bool SetIcon(bool tray, std::string_view path, const std::string* data) override {
    if (!icons) return false;
    iconCalls.push_back({tray, std::string(path), data != nullptr, data ? *data : std::string()});
    return true;
  }
};

class DataTest : public ::testing::Test {
 protected:
  DataHost host;
  // Members are built in declaration order, so host exists before the engine that is given it.
  ScriptEngine engine{host};
  TempDir dir;

  DataTest() {
    SetLocaleDecimalSeparator('.');
    SetDecimalSeparator('.');
    // PubDir gets a trailing slash and points at the temporary folder, and the registry variable
    // names a file in that folder, so a RegistryStore opened on file("registry") in a test sees
    // what the engine's registry commands write.
    host.builtins[kBiPubDir] = dir.path() + "/";
    host.builtins[kBiPubDrive] = "";
    ::setenv("LUDORA_REGISTRY", file("registry").c_str(), 1);
    engine.services().mouse = &host;
    engine.services().mediaControl = &host;
    engine.services().icons = &host;
    engine.SetShowErrors(false);
    // The line-read cache is cleared here and again in the destructor, so none of its state
    // carries from one test to the next.
    ClearLineReadCache();
  }
  ~DataTest() override {
    ::unsetenv("LUDORA_REGISTRY");
    ClearLineReadCache();
  }

  // Joins the lines with CRLF into one script and runs it as a single action, returning the
  // engine's result. Variables set through Set beforehand persist in engine.vars().
  int Run(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    return engine.RunAction(text, 0, 1, 25, "Button1");
  }
  std::string Get(std::string_view name) { return engine.vars().GetVariableValue(name); }
  void Set(std::string_view name, std::string_view value) { engine.vars().SetVariable(name, value); }
  std::string LastError() { return Get("LastError"); }
  // All file helpers resolve names inside the temporary folder.
  std::string file(std::string_view name) const { return dir.file(name); }
  std::string Read(std::string_view name) const { return ReadFileBytes(file(name)); }
  void Write(std::string_view name, std::string_view data) const { WriteFileBytes(file(name), data); }
};

// Messages of the data commands.
inline const char* kNotFound = "Fichier introuvable !";
inline const char* kAccessDenied = "Acc\xE8s refus\xE9 !";
inline const char* kBadName = "Nom de fichier ou de r\xE9pertoire invalide !";

}  // namespace ludora::test
