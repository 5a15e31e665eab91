// Registry commands over the registry store, SystemInfo, and the services the host offers
// (mouse, media control, icons) through the engine with the fake host.
#include <cstdlib>

#include "data_fixture.h"
#include "platform/core/registry_store.h"

using namespace ludora;
using namespace ludora::test;

// Root names match without regard to case, and so do key paths: "SOFTWARE\maker" finds the key
// written as "Software\Maker", and the absent value reads as "" with no error. The four-byte value
// containing NULs comes back as "ab".
TEST_F(DataTest, RegistryKeepsValueTypes) {
  RegistryStore store(file("registry"));
  RegistryValue n{RegistryType::Integer, "", 7};
  RegistryValue b{RegistryType::Bytes, std::string("a\0b\0", 4), 0};
  store.Write(RegistryRoot::LocalMachine, "Software\\Maker", "Count", n);
  store.Write(RegistryRoot::LocalMachine, "Software\\Maker", "Blob", b);
  Run({"RegistryRead \"hkey_local_machine\" \"Software\\Maker\\Count\" \"c\"",
       "RegistryRead \"HKEY_LOCAL_MACHINE\" \"Software\\Maker\\Blob\" \"b\"",
       "RegistryRead \"HKEY_LOCAL_MACHINE\" \"SOFTWARE\\maker\\Absent\" \"a\""});
  EXPECT_EQ(Get("c"), "7");
  EXPECT_EQ(Get("b"), "ab");
  EXPECT_EQ(Get("a"), "");
  EXPECT_EQ(LastError(), "");

  // Writes keep an existing value's type when they can.
  Run({"RegistryWrite \"HKEY_LOCAL_MACHINE\" \"Software\\Maker\\Count\" \"-12\""});
  // RegistryWrite keeps the existing type when the text fits it. "-12" stays an integer and ""
  // becomes integer 0. "many" turns the value into a string, and "" written to a bytes value
  // stores a single NUL byte.
  EXPECT_EQ(store.Read(RegistryRoot::LocalMachine, "Software\\Maker", "Count")->number, -12);
  Run({"RegistryWrite \"HKEY_LOCAL_MACHINE\" \"Software\\Maker\\Count\" \"\""});
  auto v = store.Read(RegistryRoot::LocalMachine, "Software\\Maker", "Count");
  EXPECT_EQ(v->type, RegistryType::Integer);
  EXPECT_EQ(v->number, 0);
  Run({"RegistryWrite \"HKEY_LOCAL_MACHINE\" \"Software\\Maker\\Count\" \"many\""});
  v = store.Read(RegistryRoot::LocalMachine, "Software\\Maker", "Count");
  EXPECT_EQ(v->type, RegistryType::String);
  EXPECT_EQ(v->text, "many");
  Run({"RegistryWrite \"HKEY_LOCAL_MACHINE\" \"Software\\Maker\\Blob\" \"\""});
  v = store.Read(RegistryRoot::LocalMachine, "Software\\Maker", "Blob");
  EXPECT_EQ(v->type, RegistryType::Bytes);
  EXPECT_EQ(v->text, std::string(1, '\0'));

  // Any other root name is the current user's; new keys are created.
  Run({"RegistryWrite \"HKCU\" \"Software\\Game\\Level\" \"3\"", "RegistryRead \"\" \"Software\\Game\\Level\" \"l\""});
  // "HKCU" and "" both reach the current user's root, and the new value is created as a string
  // even though "3" is numeric.
  EXPECT_EQ(Get("l"), "3");
  EXPECT_EQ(store.Read(RegistryRoot::CurrentUser, "Software\\Game", "Level")->type, RegistryType::String);

  // A failed read sets the invalid-key error and leaves the target variable unchanged, so the
  // preset "old" survives.
  Set("keep", "old");
  Run({"RegistryRead \"HKEY_USERS\" \"No\\Such\\Value\" \"keep\""});
  EXPECT_EQ(LastError(), "Cl\xE9 de la base de registre invalide !");
  EXPECT_EQ(Get("keep"), "old");
}

// "%NAME%" expands an environment variable, and its two-byte UTF-8 sequence comes back as a single
// byte. An unset variable gives "", and plain names such as WindowsDir read the host's builtins.
TEST_F(DataTest, SystemInfoReadsEnvironmentAndBuiltins) {
  ::setenv("LUDORA_TEST_VALUE", "caf\xC3\xA9", 1);
  host.builtins[kBiWindowsDir] = "/home/u/.local/share/ludora/";
  Run({"SystemInfo \"%LUDORA_TEST_VALUE%\" \"a\"", "SystemInfo \"WindowsDir\" \"b\"", "SystemInfo \"Year\" \"c\"",
       "SystemInfo \"%LUDORA_NOT_SET%\" \"d\""});
  ::unsetenv("LUDORA_TEST_VALUE");
  EXPECT_EQ(Get("a"), "caf\xE9");
  EXPECT_EQ(Get("b"), "/home/u/.local/share/ludora/");
  EXPECT_EQ(Get("c"), "2024");
  EXPECT_EQ(Get("d"), "");
}

// From (0,0) to (20,10) the pointer moves in three steps, (8,4), (16,8) and then the exact target,
// with two waits of -15 for those three moves.
TEST_F(DataTest, MouseMovesInStepsAndClicks) {
  host.mouseX = 0;
  host.mouseY = 0;
  Run({"SetMousePos \"20\" \"10\"", "GetMousePos \"x\" \"y\""});
  EXPECT_EQ(host.moves, (std::vector<std::pair<int, int>>{{8, 4}, {16, 8}, {20, 10}}));
  EXPECT_EQ(host.waits, (std::vector<int>{-15, -15}));
  EXPECT_EQ(Get("x"), "20");
  EXPECT_EQ(Get("y"), "10");
  host.moves.clear();
  Run({"SetMousePos \"20-30\" \"10\""});  // arithmetic: to -10, straight left
  EXPECT_EQ(host.moves.back(), std::make_pair(-10, 10));
  // Going left also takes four steps, never passing -10 or leaving row 10.
  EXPECT_EQ(host.moves.size(), 4u);
  for (auto [mx, my] : host.moves) {
    EXPECT_GE(mx, -10);
    EXPECT_EQ(my, 10);
  }
  host.waits.clear();
  Run({"ClickMouse"});
  // ClickMouse sends a press and then a release, with a single wait of -100.
  EXPECT_EQ(host.buttons, (std::vector<bool>{true, false}));
  EXPECT_EQ(host.waits, std::vector<int>{-100});

  // With the mouse service off, each command sets the not-available error, and GetMousePos leaves
  // x as it was.
  host.mouse = false;
  Set("x", "old");
  for (const char* line : {"SetMousePos \"1\" \"1\"", "GetMousePos \"x\" \"y\"", "ClickMouse"}) {
    Run({line});
    EXPECT_NE(LastError().find("n'est pas disponible"), std::string::npos) << line;
  }
  EXPECT_EQ(Get("x"), "old");
}

// A 300-byte response is cut to 259 bytes in MCIResponse. The host's error code goes to MCIResult
// and its error text to LastError. With the media service off, the command reports itself
// unavailable.
TEST_F(DataTest, MCICommandResultsAndErrors) {
  host.mciResponse = std::string(300, 'r');
  Run({"MCICommand \"status cd mode\""});
  EXPECT_EQ(host.mciCommands, std::vector<std::string>{"status cd mode"});
  EXPECT_EQ(Get("MCIResult"), "0");
  EXPECT_EQ(Get("MCIResponse"), std::string(259, 'r'));
  EXPECT_EQ(LastError(), "");
  host.mciError = 263;
  host.mciResponse = "";
  host.mciErrorText = "Le p\xE9riph\xE9rique n'est pas ouvert.";
  Run({"MCICommand \"play x\""});
  EXPECT_EQ(Get("MCIResult"), "263");
  EXPECT_EQ(Get("MCIResponse"), "");
  EXPECT_EQ(LastError(), host.mciErrorText);
  host.mci = false;
  Run({"MCICommand \"play x\""});
  EXPECT_EQ(LastError(), "La commande MCICommand n'est pas disponible sur ce syst\xE8me.");
}

// A name found among the embedded resources under "icons/" is passed as data, and "TrayIcon"
// targets the tray. A file in PubDir is passed by its full path, and an empty name passes an empty
// path with no data. A missing file sets the not-found error without calling the host.
TEST_F(DataTest, LoadIconSources) {
  host.embedded["icons/app.ico"] = "ICO";
  Write("disk.ico", "DISK");
  Run({"LoadIcon \"app.ico\" \"TrayIcon\"", "LoadIcon \"disk.ico\" \"\"", "LoadIcon \"\" \"\""});
  ASSERT_EQ(host.iconCalls.size(), 3u);
  EXPECT_TRUE(host.iconCalls[0].tray);
  EXPECT_TRUE(host.iconCalls[0].hasData);
  EXPECT_EQ(host.iconCalls[0].data, "ICO");
  EXPECT_FALSE(host.iconCalls[1].tray);
  EXPECT_EQ(host.iconCalls[1].path, file("disk.ico"));
  EXPECT_EQ(host.iconCalls[2].path, "");
  EXPECT_FALSE(host.iconCalls[2].hasData);
  EXPECT_EQ(LastError(), "");
  Run({"LoadIcon \"none.ico\" \"\""});
  EXPECT_EQ(LastError(), kNotFound);
  EXPECT_EQ(host.iconCalls.size(), 3u);
  host.icons = false;
  Run({"LoadIcon \"\" \"\""});
  EXPECT_EQ(LastError(), "La commande LoadIcon n'est pas disponible sur ce syst\xE8me.");
}
