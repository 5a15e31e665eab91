// Plug-in libraries: the sample plug-in (tests/plugins/sample_plugin.c) and its faulty variants
// loaded for real.
#include <gtest/gtest.h>

#include <fstream>

#include "common/test_util.h"
#include "fake_host.h"
#include "script/plugins.h"

using namespace ludora;
using ludora::test::EngineFixture;

namespace {

// Full path of a test plug-in under LUDORA_PLUGIN_DIR; name is given without the .so suffix.
std::string Lib(const char* name) { return std::string(LUDORA_PLUGIN_DIR) + "/" + name + ".so"; }

// Gives plug-ins fixed host answers: two page titles, subroutine names out of alphabetical order,
// paths resolved under /copy/, and the command words listed for a Windows library. Each alert is
// kept, so tests can count and read them.
class RecordingPluginHost : public PluginHost {
 public:
  std::vector<std::string> alerts;
  std::string resolvedFrom;
  void PluginAlert(const std::string& text) override { alerts.push_back(text); }
  std::vector<std::string> PageTitles() override { return {"Accueil", "Fin"}; }
  std::vector<std::string> SubroutineNames() override { return {"zeta", "Alpha"}; }
  std::string ResolveFile(const std::string& name) override { return "/copy/" + name; }
  std::vector<std::string> UnknownCommandWords() override { return {"WinOnly", "Other"}; }
};

// plugins is declared after pluginHost, and the EngineFixture base is built before both, so the
// engine and the host exist when PluginManager is constructed.
class PluginTest : public ::testing::Test, public EngineFixture {
 protected:
  RecordingPluginHost pluginHost;
  PluginManager plugins{engine, pluginHost};
};

}  // namespace

// SampleAdd adds two numbers to [SampleBase] and stores the sum in the named variable: 100+5+4 =
// 109 and 100+1+1 = 102. The command name matches in any case, and the variable may be named with
// or without brackets.
TEST_F(PluginTest, SampleCommandsRun) {
  ASSERT_EQ(plugins.LoadPlugIn(Lib("sample"), nullptr), kPluginLoaded);
  host.embedded["notes.txt"] = "first line\r\nsecond";
  Set("SampleBase", "100");
  EXPECT_EQ(RunLines({"SampleAdd \"[Sum]\" \"2+3\" \"4\"", "sampleadd \"Sum2\" \"1\" \"1\"",
                      "SampleQuery \"file\" \"notes.txt\" \"[Line]\"", "SampleQuery \"file\" \"none.txt\" \"[NoLine]\"",
                      "SampleQuery \"6\" \"\" \"[Version]\"", "SampleQuery \"3\" \"\" \"[Titles]\"",
                      "SampleQuery \"5\" \"\" \"[Subs]\"", "SampleQuery \"42\" \"x\" \"[Other]\""}),
            0);
  EXPECT_EQ(Get("Sum"), "109");
  EXPECT_EQ(Get("Sum2"), "102");
  EXPECT_EQ(Get("SampleRan"), "102");  // the script the plug-in ran
  // SampleQuery "file" returns the first line of an embedded file, or (no stream) when none opens.
  // The numbered queries return the version, the host's page titles and its subroutine names
  // sorted, each list joined with \r\n. An unknown number gives (no answer).
  EXPECT_EQ(Get("Line"), "first line");
  EXPECT_EQ(Get("NoLine"), "(no stream)");
  EXPECT_EQ(Get("Version"), "571.0");
  EXPECT_EQ(Get("Titles"), "Accueil\r\nFin");
  EXPECT_EQ(Get("Subs"), "Alpha\r\nzeta");
  EXPECT_EQ(Get("Other"), "(no answer)");

  // Number 0 and 200 parameters register nothing; a built-in's name is registered, never found.
  EXPECT_EQ(engine.commands().Find("SampleNever"), nullptr);
  EXPECT_EQ(engine.commands().Find("SampleTooMany"), nullptr);
  EXPECT_TRUE(engine.commands().Find("SetVar")->builtin());
  // The sample's group holds three commands: SampleAdd, SampleQuery and the one registered under
  // the built-in name.
  EXPECT_EQ(engine.commands().groups().back()->commands.size(), 3u);
  // The count is fixed.
  EXPECT_EQ(RunLines({"SampleAdd \"[Sum]\" \"1\""}), kErrParamCount);

  // Each notification reaches the plug-in, which appends code:value; to [SampleMessages] in call
  // order.
  plugins.NotifyPlugins(1, 0);
  plugins.NotifyPlugins(6, 3);
  EXPECT_EQ(Get("SampleMessages"), "1:0;6:3;");

  // Effect names match without regard to case, as the upper-case RenderEffect call in a later test
  // also shows.
  EXPECT_TRUE(plugins.HasEffect("sample wipe"));
  EXPECT_FALSE(plugins.HasEffect("Dissolve"));
  // UnloadAll removes the plug-in's commands and its group, leaving one group.
  plugins.UnloadAll();
  EXPECT_EQ(engine.commands().Find("SampleAdd"), nullptr);
  EXPECT_EQ(engine.commands().groups().size(), 1u);
}

// Every file goes to the same manager in order. The second load of sample therefore returns
// kPluginInstalled, sample_same_name clashes with it, and only one plug-in counts in the end.
TEST_F(PluginTest, LoadErrors) {
  test::TempDir tmp;
  std::string windowsDll = tmp.file("old.dll");
  std::ofstream(windowsDll) << "MZ\x90" << std::string(200, '\0');
  std::string garbage = tmp.file("garbage.so");
  std::ofstream(garbage) << "not a library";

  struct {
    std::string file;
    int code;
  } cases[] = {
      {tmp.file("absent.so"), kPluginNoFile},
      {Lib("not_a_plugin"), kPluginNotPlugin},
      {Lib("sample_no_name"), kPluginNotPlugin},
      {Lib("sample_crash"), kPluginCannotLoad},
      {garbage, kPluginCannotLoad},
      {Lib("sample"), kPluginLoaded},
      {Lib("sample"), kPluginInstalled},
      {Lib("sample_same_name"), kPluginNameTaken},
      {windowsDll, kPluginWindows},
  };
  // Only garbage.so raises an alert while loading, carrying its file name; the other codes come
  // back without one.
  for (const auto& c : cases) EXPECT_EQ(plugins.LoadPlugIn(c.file, nullptr), c.code) << c.file;
  EXPECT_EQ(plugins.count(), 1);
  // Only the system's text of the library that did not load was said so far.
  ASSERT_EQ(pluginHost.alerts.size(), 1u);
  EXPECT_NE(pluginHost.alerts[0].find("garbage.so"), std::string::npos) << pluginHost.alerts[0];
  // ReportWindowsLibraries raises the deferred alert for old.dll, listing the command words the
  // host gives.
  plugins.ReportWindowsLibraries();

  EXPECT_EQ(PluginLoadMessage(kPluginNameTaken, "x.so"),
            "x.so\rCe nom de module externe (Plug-in) entre en conflit avec un module d\xE9j\xE0 install\xE9.\r"
            "Veuillez contacter son vendeur.");
  EXPECT_EQ(PluginLoadMessage(kPluginNotPlugin, "x.so"), "x.so\rCe n'est pas un module externe (Plug-in) de Ludora !");
  // kPluginWindows has no load message of its own; it is reported through ReportWindowsLibraries
  // instead.
  EXPECT_EQ(PluginLoadMessage(kPluginWindows, "x.so"), "");

  // The Windows library: said once, with the words that are missing; they answer "not
  // available" and the script goes on.
  ASSERT_EQ(pluginHost.alerts.size(), 2u);
  EXPECT_NE(pluginHost.alerts.back().find("\"old.dll\" est une biblioth\xE8que Windows"), std::string::npos);
  EXPECT_NE(pluginHost.alerts.back().find("Commandes non disponibles : WinOnly, Other."), std::string::npos);
  // WinOnly is one of the listed words, so it returns 0, sets the not-available message, and lets
  // the next line run.
  EXPECT_EQ(RunLines({"WinOnly \"a\"", "SetVar \"after\" \"1\""}), 0);
  EXPECT_EQ(LastError(), NotAvailableMessage("WinOnly"));
  EXPECT_EQ(Get("after"), "1");
}

// The picture is 8x2 pixels: the old one all 0xFF000080, the new one all 0xFF00FF00. The wipe
// presents four frames, each waiting 20 ms, drawing into target.frame, which ends equal to the new
// picture.
TEST_F(PluginTest, EffectDrawsThroughTheTarget) {
  ASSERT_EQ(plugins.LoadPlugIn(Lib("sample"), nullptr), kPluginLoaded);
  constexpr int w = 8, h = 2;
  std::vector<std::uint32_t> oldPx(w * h, 0xFF000080u), newPx(w * h, 0xFF00FF00u), frame = oldPx;
  ldImage previous{w, h, w * 4, reinterpret_cast<unsigned char*>(oldPx.data())};
  ldImage next{w, h, w * 4, reinterpret_cast<unsigned char*>(newPx.data())};
  struct Seen {
    std::vector<std::vector<std::uint32_t>> frames;
    std::vector<int> waits;
  } seen;
  ldTarget target{};
  target.frame = {w, h, w * 4, reinterpret_cast<unsigned char*>(frame.data())};
  target.player = &seen;
  // The lambda captures nothing, so it reaches the test's state only through target.player.
  target.present = [](ldTarget* t, int ms) {
    auto* s = static_cast<Seen*>(t->player);
    auto* px = reinterpret_cast<std::uint32_t*>(t->frame.pixels);
    s->frames.emplace_back(px, px + t->frame.width * t->frame.height);
    s->waits.push_back(ms);
  };
  ldRect rect{0, 0, w, h};
  ASSERT_TRUE(plugins.RenderEffect("SAMPLE WIPE", previous, next, "5", 1, rect, target));
  ASSERT_EQ(seen.frames.size(), 4u);
  EXPECT_EQ(seen.waits, std::vector<int>(4, 20));
  // Half way: the left half is the new picture, the right half still the old one.
  const auto& mid = seen.frames[1];
  // Row 1 starts at index 8, since each row holds 8 pixels. In the second frame, columns 0 to 3
  // already show the new colour.
  for (int x = 0; x < w; ++x) EXPECT_EQ(mid[8 + x], x < 4 ? 0xFF00FF00u : 0xFF000080u) << x;
  EXPECT_EQ(frame, newPx);
  // An unknown effect name returns false.
  EXPECT_FALSE(plugins.RenderEffect("Unknown", previous, next, "5", 1, rect, target));
}
