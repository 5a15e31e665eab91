// The reader's scale switches and the choice of X11 under a Wayland session, read before the
// application is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "app/display_scale.h"

using namespace ludora;

namespace {

// One environment variable to set, or to unset when value is null.
struct Env {
  const char* name;
  const char* value;  // nullptr: unset
};

void Apply(const std::vector<Env>& env) {
  for (const Env& e : env) {
    if (e.value) ::setenv(e.name, e.value, 1);
    else ::unsetenv(e.name);
  }
}

}  // namespace

TEST(DisplayScale, SwitchesAndEnvironment) {
  // Each row gives the arguments after the program name, LUDORA_SCALE, whether the switches are
  // accepted, the expected scale and fit, and what remains of argv. Accepted switches are removed
  // from argv. Scales 0 and 9, a word, a missing value or an unknown LUDORA_SCALE value all fail.
  const struct {
    std::vector<std::string> args;
    const char* env;  // LUDORA_SCALE
    bool ok;
    double scale;
    bool fit;
    std::vector<std::string> left;  // the arguments that stay for the player
  } cases[] = {
      {{"/R", "a.pub"}, nullptr, true, 1, false, {"/R", "a.pub"}},
      {{"--scale", "3", "/R", "a.pub"}, nullptr, true, 3, false, {"/R", "a.pub"}},
      {{"/R", "a.pub", "--scale=1.5", "/Kdeux"}, nullptr, true, 1.5, false, {"/R", "a.pub", "/Kdeux"}},
      {{"--fit", "x"}, nullptr, true, 1, true, {"x"}},
      {{"/R", "a.pub"}, "2", true, 2, false, {"/R", "a.pub"}},
      {{"/R", "a.pub"}, "fit", true, 1, true, {"/R", "a.pub"}},
      {{"--scale", "2"}, "fit", true, 2, false, {}},  // the command line wins
      {{"--scale", "0"}, nullptr, false, 1, false, {}},
      {{"--scale", "9"}, nullptr, false, 1, false, {}},
      {{"--scale", "deux"}, nullptr, false, 1, false, {}},
      {{"--scale"}, nullptr, false, 1, false, {}},
      {{}, "grand", false, 1, false, {}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown + "LUDORA_SCALE=" + (c.env ? c.env : "(unset)"));
    Apply({{"LUDORA_SCALE", c.env}});
    // argv is built as main receives it: the program name first, then pointers into storage so
    // they stay valid, then a null end.
    std::vector<std::string> storage{"ludora"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    ScreenFit fit;
    std::string error;
    // TakeScaleSwitches shrinks argc and argv in place. For example, "ludora --scale 3 /R a.pub"
    // goes from argc 5 to 3.
    EXPECT_EQ(TakeScaleSwitches(argc, argv.data(), fit, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(fit.scale, c.scale);
    EXPECT_EQ(fit.fit, c.fit);
    std::vector<std::string> left(argv.begin() + 1, argv.begin() + argc);
    EXPECT_EQ(left, c.left);
    // The null end must move down along with the removed switches.
    EXPECT_EQ(argv[argc], nullptr);
  }
  // Unset so that later tests start with no scale chosen.
  Apply({{"LUDORA_SCALE", nullptr}});
}

// QT_QPA_PLATFORM becomes "xcb" only when WAYLAND_DISPLAY and DISPLAY are both set and neither
// QT_QPA_PLATFORM nor a -platform argument has chosen already.
TEST(DisplayScale, XWaylandWhenBothAndNobodyChose) {
  const struct {
    std::vector<Env> env;
    std::vector<std::string> args;
    const char* platform;  // QT_QPA_PLATFORM afterwards, nullptr: unset
  } cases[] = {
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", nullptr}}, {}, "xcb"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", nullptr}, {"QT_QPA_PLATFORM", nullptr}}, {}, nullptr},
      {{{"WAYLAND_DISPLAY", nullptr}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", nullptr}}, {}, nullptr},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "wayland"}}, {}, "wayland"},
      {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", nullptr}}, {"-platform", "wayland"}, nullptr},
  };
  // This process's own values come back at the end.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  // The three variables are saved so the loop at the end can restore or unset each one.
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    const char* v = std::getenv(name);
    saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  for (const auto& c : cases) {
    Apply(c.env);
    std::vector<std::string> storage{"ludora"};
    storage.insert(storage.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    ChooseXWaylandWhenBoth(static_cast<int>(storage.size()), argv.data());
    const char* now = std::getenv("QT_QPA_PLATFORM");
    if (c.platform) EXPECT_STREQ(now, c.platform);
    else EXPECT_EQ(now, nullptr);
  }
  for (const auto& [name, value] : saved) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
}
