/*
 * Checks the built-in command table against a published list. Each built-in's name and number must
 * follow kOrder. Each built-in's minimum and maximum parameter counts and its parameter kinds must
 * match its row in the grouped kSignatures table, with KindByName turning a row's kind words into
 * ParamKind values. A second test covers case-insensitive lookup, plug-in groups added through
 * AddGroup and Register, the combined listing from ListCommands, and removal of plug-in groups.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "fake_host.h"
#include "script/commands.h"

using namespace ludora;
using ludora::test::EngineFixture;

namespace {

// The command list as published: names in table order, and the parameter signatures grouped
// as "kinds in order" with the commands that share them.
struct Signature {
  // Accepted parameter counts, inclusive; when they differ, kinds still names a kind for every
  // position up to max, as Balloon shows with 1 to 4 parameters and four kinds.
  int min, max;
  const char* kinds;  // "Text, Variable, ..."
  const char* names;  // space-separated
};

// The index of each name here must equal the number of the built-in at that position; the test
// asserts there are 201 entries before comparing.
const char* const kOrder[] = {
    "GotoPage", "GotoPageNum", "GotoPrevPage", "GotoNextPage", "GotoFirstPage", "GotoLastPage",
    "ReturnToPage", "StartSlideShow", "PauseSlideShow", "StopSlideShow", "AlertBox", "MessageBox",
    "InputBox", "FileOpenBox", "FileSaveBox", "FolderBox", "Balloon", "StickyNote", "PopUpImage",
    "Menu", "MenuEx", "Find", "FindFirst", "FindNext", "HelpTopic", "Exit", "PlayCartoonFile",
    "PlaySoundFile", "PlayVideoFile", "StopMedia", "MCICommand", "PlayTone", "SoundBuzzer",
    "SystemSound", "GetVolume", "SetVolume", "FileCopy", "FileErase", "FileSize", "FileExists",
    "FolderExists", "CreateFolder", "RemoveFolder", "ExtractFile", "FileList", "FileRead",
    "FileWrite", "FileInsLine", "FileDelLine", "FileLen", "FileToVar", "ExtractFilePath",
    "ExtractFileName", "ExtractFileExt", "ExtractFileDrive", "ChangeFileExt", "RegistryRead",
    "RegistryWrite", "PrintPage", "PrintImageFile", "PrintImageFileWH", "PrintTextFile",
    "PrintDataFile", "SetPrinterOrientation", "PrintSetup", "StrIns", "StrDel", "StrLen", "SubStr",
    "SearchStr", "StrUpper", "StrLower", "StrReplace", "StrParse", "ShowObject", "HideObject",
    "EnableObject", "DisableObject", "GetObjectInfo", "MoveObject", "MoveObjectAlongPath",
    "StopMovingObject", "SizeObject", "ObjectToFront", "ObjectToBack", "FocusObject",
    "RefreshObject", "GetObjectHandle", "SetObjectFill", "SetObjectLine", "SetObjectFont",
    "SetObjectCaption", "SetObjectFileName", "GIFPlay", "GIFStop", "MediaPlayerPlay",
    "MediaPlayerStop", "MediaPlayerPause", "MediaPlayerRewind", "TimerStart", "TimerStop",
    "ListBoxGetItem", "ListBoxAddItem", "ListBoxMoveItem", "ListBoxDeleteItem", "ListBoxChangeItem",
    "ListBoxSize", "ListBoxFindItem", "ListBoxSort", "TrackBarSetMin", "TrackBarSetMax",
    "BrowserGoTo", "BrowserBack", "BrowserForward", "BrowserHome", "BrowserSearch", "BrowserPrint",
    "BrowserStop", "BrowserExport", "BrowserFind", "BrowserLoadFromStr", "BrowserExecScript",
    "BrowserGetElement", "BrowserSetElement", "ArticleJumpTo", "PictureMagnify", "FlashPlay",
    "FlashPause", "FlashStop", "FlashRewind", "FlashGotoFrame", "FlashForward", "FlashBack",
    "FlashGetVar", "FlashSetVar", "ShowMenuItem", "HideMenuItem", "EnableMenuItem",
    "DisableMenuItem", "CheckInternetConnection", "ConnectToInternet", "DisconnectFromInternet",
    "InternetLink", "SendMail", "DownloadFile", "InternetFileExists", "InternetFileSize",
    "InternetPost", "InternetGet", "Run", "RunInRectangle", "CloseApp", "IsAppRunning", "SendKeys",
    "SendMenuCommand", "DropFile", "SetWindowPos", "GetWindowPos", "BringAppToFront",
    "SendAppToBack", "DisableApp", "EnableApp", "RunLudora", "ExecuteAddOn", "DOSCommand",
    "ImageWindow", "TextWindow", "CloseWindow", "CustomWindow", "CloseCustomWindow", "If", "IfEx",
    "While", "WhileEx", "ExitWhile", "Loop", "ExitLoop", "GotoLine", "Call", "GoSub", "Return",
    "SetMousePos", "GetMousePos", "ClickMouse", "Math", "Random", "DateToNum", "NumToDate", "Delay",
    "SystemInfo", "Suspend", "ShowErrors", "LoadIcon", "DebugBreakPoint", "SetVar", "DefineVar",
    "SaveVariables", "LoadVariables", "ClearVariables", "DeleteArray", "GetArrayInfo",
};
// Rows are grouped by their counts and kinds; the names over all rows are counted and must total
// 201, and each must be found by Find. The first row's empty kinds text gives no kinds, so every
// slot of those commands must be None.
const Signature kSignatures[] = {
    {0, 0, "",
     "GotoPrevPage GotoNextPage GotoFirstPage GotoLastPage ReturnToPage PauseSlideShow StopSlideShow FindNext SoundBuzzer DisconnectFromInternet ExitWhile ExitLoop Return ClickMouse"},
    {0, 1, "Variable",
     "ClearVariables"},
    {1, 1, "MenuItem",
     "ShowMenuItem HideMenuItem EnableMenuItem DisableMenuItem"},
    {1, 1, "Mixed",
     "GotoLine"},
    {1, 1, "Number",
     "GotoPageNum PlayTone Delay"},
    {1, 1, "Object",
     "EnableObject DisableObject StopMovingObject ObjectToFront ObjectToBack FocusObject RefreshObject GIFStop MediaPlayerPlay MediaPlayerStop MediaPlayerPause MediaPlayerRewind TimerStop BrowserBack BrowserForward BrowserHome BrowserSearch BrowserStop BrowserFind FlashPause FlashStop FlashRewind FlashForward FlashBack CloseCustomWindow"},
    {1, 1, "Text",
     "GotoPage Find HelpTopic StopMedia MCICommand SystemSound FileErase CreateFolder RemoveFolder SetPrinterOrientation InternetLink BringAppToFront SendAppToBack DisableApp EnableApp CloseWindow IfEx WhileEx Call GoSub Suspend ShowErrors DebugBreakPoint SaveVariables LoadVariables"},
    {1, 1, "Variable",
     "PrintSetup CheckInternetConnection ConnectToInternet"},
    {1, 2, "Object, Text",
     "ListBoxSort BrowserPrint"},
    {1, 2, "Text, Text",
     "PrintPage"},
    {2, 2, "DataFile, Number",
     "FileInsLine FileDelLine"},
    {2, 2, "DataFile, Variable",
     "FileLen FileToVar"},
    {2, 2, "FileName, Number",
     "PrintImageFile"},
    {2, 2, "FileName, Text",
     "PlaySoundFile ExtractFile LoadIcon"},
    {2, 2, "Message, Message",
     "AlertBox Exit"},
    {2, 2, "Message, Text",
     "FindFirst"},
    {2, 2, "Message, Variable",
     "FolderBox"},
    {2, 2, "Number, Number",
     "SetMousePos"},
    {2, 2, "Number, Variable",
     "Random"},
    {2, 2, "Object, FileName",
     "SetObjectFileName BrowserGoTo"},
    {2, 2, "Object, Number",
     "GIFPlay TimerStart ListBoxDeleteItem TrackBarSetMin TrackBarSetMax PictureMagnify FlashGotoFrame"},
    {2, 2, "Object, Text",
     "SetObjectCaption BrowserLoadFromStr ArticleJumpTo FlashPlay"},
    {2, 2, "Object, Variable",
     "GetObjectHandle ListBoxSize BrowserExport"},
    {2, 2, "Text, Number",
     "SetVolume"},
    {2, 2, "Text, Text",
     "FileCopy CloseApp SendKeys SendMenuCommand DropFile RunLudora ExecuteAddOn"},
    {2, 2, "Text, Variable",
     "GetVolume FileSize FileExists FolderExists ExtractFilePath ExtractFileName ExtractFileExt ExtractFileDrive StrLen StrUpper StrLower IsAppRunning SystemInfo"},
    {2, 2, "Variable, Mixed",
     "SetVar"},
    {2, 2, "Variable, Number",
     "DeleteArray"},
    {2, 2, "Variable, Variable",
     "GetMousePos"},
    {2, 3, "Text, Variable, Text",
     "InternetFileExists InternetFileSize"},
    {3, 3, "DataFile, Number, Text",
     "FileWrite"},
    {3, 3, "DataFile, Number, Variable",
     "FileRead"},
    {3, 3, "FileName, Number, Number",
     "PrintImageFileWH"},
    {3, 3, "Message, Message, FileName",
     "PrintTextFile PrintDataFile"},
    {3, 3, "Message, Message, Variable",
     "InputBox"},
    {3, 3, "Mixed, Text, Mixed",
     "If While"},
    {3, 3, "Number, Number, Variable",
     "Loop Math"},
    {3, 3, "Number, Text, Variable",
     "NumToDate"},
    {3, 3, "Object, Number, Number",
     "ShowObject HideObject MoveObject SizeObject ListBoxMoveItem"},
    {3, 3, "Object, Number, Text",
     "ListBoxAddItem ListBoxChangeItem"},
    {3, 3, "Object, Number, Variable",
     "ListBoxGetItem"},
    {3, 3, "Object, Text, Text",
     "BrowserExecScript BrowserSetElement FlashSetVar"},
    {3, 3, "Object, Text, Variable",
     "GetObjectInfo ListBoxFindItem BrowserGetElement FlashGetVar"},
    {3, 3, "Text, Text, Text",
     "RegistryWrite DownloadFile DOSCommand"},
    {3, 3, "Text, Text, Variable",
     "FileList ChangeFileExt RegistryRead DateToNum"},
    {3, 3, "Text, Variable, Text",
     "InternetGet"},
    {1, 4, "Message, Number, Number, Number",
     "Balloon"},
    {3, 4, "Text, Text, Variable, Text",
     "SearchStr InternetPost"},
    {4, 4, "Message, Message, Message, Variable",
     "MessageBox"},
    {4, 4, "Message, Number, Number, FileName",
     "ImageWindow"},
    {4, 4, "Message, Text, Text, Variable",
     "FileSaveBox"},
    {4, 4, "Number, Number, Message, Number",
     "StickyNote"},
    {4, 4, "Object, Text, Text, Text",
     "SetObjectFill SetObjectLine"},
    {4, 4, "Text, Number, Number, Variable",
     "StrDel SubStr"},
    {4, 4, "Text, Text, Number, Variable",
     "StrIns"},
    {4, 4, "Text, Text, Text, Text",
     "StartSlideShow"},
    {4, 4, "Text, Text, Variable, Variable",
     "StrParse"},
    {4, 4, "Variable, Variable, Variable, Variable",
     "GetArrayInfo"},
    {3, 5, "Number, Number, Message, Number, Number",
     "Menu"},
    {3, 5, "Text, Text, Text, Text, Variable",
     "Run"},
    {4, 5, "Object, Text, Text, Text, Text",
     "MoveObjectAlongPath"},
    {4, 5, "Text, Text, Text, Variable, Text",
     "StrReplace"},
    {5, 5, "Message, Number, Number, Object, Text",
     "CustomWindow"},
    {5, 5, "Message, Text, Text, Variable, Text",
     "FileOpenBox"},
    {5, 5, "Text, Number, Number, Number, Number",
     "SetWindowPos"},
    {5, 5, "Text, Variable, Variable, Variable, Variable",
     "GetWindowPos"},
    {5, 5, "Variable, Text, Text, Text, Mixed",
     "DefineVar"},
    {4, 6, "Number, Number, Message, Variable, Number, Number",
     "MenuEx"},
    {5, 6, "Object, Text, Text, Text, Text, Text",
     "SetObjectFont"},
    {5, 6, "Text, Text, Message, Message, Text, Text",
     "SendMail"},
    {6, 6, "Number, Number, FileName, Number, Text, Number",
     "PopUpImage"},
    {6, 6, "Number, Number, Number, Number, FileName, Text",
     "PlayVideoFile"},
    {6, 6, "Object, Text, Text, Text, Text, Variable",
     "RunInRectangle"},
    {7, 7, "Message, Number, Number, Number, Number, FileName, Text",
     "TextWindow"},
    {8, 8, "Number, Number, Number, Number, FileName, Number, Number, Text",
     "PlayCartoonFile"},
};

// Maps a kind word to its ParamKind by exact, case-sensitive comparison. An unknown word fails the
// current test through ADD_FAILURE but still returns None, so the remaining rows are still
// checked.
ParamKind KindByName(const std::string& n) {
  static const std::pair<const char*, ParamKind> kinds[] = {
      {"Text", ParamKind::Text},         {"Message", ParamKind::Message},   {"Number", ParamKind::Number},
      {"Mixed", ParamKind::Mixed},       {"FileName", ParamKind::FileName}, {"Variable", ParamKind::Variable},
      {"DataFile", ParamKind::DataFile}, {"Object", ParamKind::Object},     {"MenuItem", ParamKind::MenuItem},
  };
  for (auto [name, k] : kinds)
    if (n == name) return k;
  ADD_FAILURE() << "kind " << n;
  return ParamKind::None;
}

}  // namespace

TEST(CommandTable, AllBuiltinsInOrderWithCountsAndKinds) {
  CommandTable table;
  const auto& cmds = table.builtins().commands;
  // Guards the expected list itself, so a slip in kOrder is caught before it is compared with the
  // table.
  ASSERT_EQ(std::size(kOrder), 201u);
  ASSERT_EQ(cmds.size(), 201u);
  std::set<std::string> seen;
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    EXPECT_EQ(cmds[i]->name, kOrder[i]) << i;
    // number is the zero-based position in the builtins list.
    EXPECT_EQ(cmds[i]->number, static_cast<int>(i));
    // set::insert reports false for a name already present, which catches a built-in listed twice.
    EXPECT_TRUE(seen.insert(cmds[i]->name).second) << cmds[i]->name << " twice";
  }
  int covered = 0;
  for (const Signature& s : kSignatures) {
    std::vector<ParamKind> kinds;
    std::stringstream ks(s.kinds);
    std::string k;
    // Splits the kinds text at commas and strips leading spaces, so "Text, Number" gives Text and
    // Number. An empty text gives no part at all, since the first getline on an empty stream
    // fails.
    while (std::getline(ks, k, ',')) {
      k.erase(0, k.find_first_not_of(' '));
      if (!k.empty()) kinds.push_back(KindByName(k));
    }
    std::stringstream ns(s.names);
    std::string name;
    // Names are whitespace-separated and read one by one with operator>>.
    while (ns >> name) {
      const CommandRecord* r = table.Find(name);
      ASSERT_NE(r, nullptr) << name;
      EXPECT_EQ(r->minParams, s.min) << name;
      EXPECT_EQ(r->maxParams, s.max) << name;
      // Slots from the row's kind count up to kMaxParams must be None, so a command cannot carry
      // kinds beyond those its row lists.
      for (int i = 0; i < kMaxParams; ++i)
        EXPECT_EQ(r->kinds[i], i < static_cast<int>(kinds.size()) ? kinds[i] : ParamKind::None) << name << " " << i;
      ++covered;
    }
  }
  // The count reaching 201 ties the signature rows to every entry of the table.
  EXPECT_EQ(covered, 201);
}

TEST(CommandTable, LookupGroupsAndListing) {
  CommandTable table;
  // Find ignores letter case, so both spellings must return the same record.
  EXPECT_EQ(table.Find("gotonextpage"), table.Find("GOTONEXTPAGE"));
  EXPECT_EQ(table.Find("gotonextpage")->cmd(), Cmd::GotoNextPage);
  // An unknown name gives nullptr rather than failing.
  EXPECT_EQ(table.Find("Nothing"), nullptr);
  // A plug-in command with a built-in's name is never found; its own names are, spaces removed.
  CommandGroup& g = table.AddGroup("Extra", "extra.so");
  ParamKind k[2] = {ParamKind::Text, ParamKind::Number};
  // Registering a name that a built-in already uses does not shadow it: Find keeps returning the
  // built-in record.
  table.Register(g, 1, "SetVar", k, 2, 2);
  // The space in "Do It" is dropped when registering, so the command is found as doit, again
  // without regard to case.
  table.Register(g, 2, "Do It", k, 2, 2);
  EXPECT_TRUE(table.Find("SetVar")->builtin());
  EXPECT_EQ(table.Find("doit")->group, &g);
  // FindGroupByLibrary matches the library name without regard to letter case as well.
  EXPECT_EQ(table.FindGroupByLibrary("EXTRA.SO"), &g);
  auto list = table.ListCommands();
  // The listing is six entries ahead of the built-ins, starting with ELSE, then the 201 built-ins
  // from GotoPage in table order, then both plug-in names. The plug-in SetVar therefore counts
  // even though Find never returns it, and the last entry is DoIt without its space.
  ASSERT_EQ(list.size(), 6u + 201u + 2u);
  EXPECT_EQ(list[0], "ELSE");
  EXPECT_EQ(list[6], "GotoPage");
  EXPECT_EQ(list.back(), "DoIt");
  // After RemovePluginGroups the plug-in names are no longer found.
  table.RemovePluginGroups();
  EXPECT_EQ(table.Find("DoIt"), nullptr);
}
