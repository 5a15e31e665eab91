#include "script/commands.h"

#include <algorithm>

namespace ludora {

namespace {

// The built-in commands in table order: name, parameter kinds (one letter each, see
// KindFromLetter), minimum and maximum count. Trailing parameters above the minimum are
// optional.
const BuiltinCommandRow kRows[] = {
    {"GotoPage",                 "T",        1, 1},
    {"GotoPageNum",              "N",        1, 1},
    {"GotoPrevPage",             "",         0, 0},
    {"GotoNextPage",             "",         0, 0},
    {"GotoFirstPage",            "",         0, 0},
    {"GotoLastPage",             "",         0, 0},
    {"ReturnToPage",             "",         0, 0},
    {"StartSlideShow",           "TTTT",     4, 4},
    {"PauseSlideShow",           "",         0, 0},
    {"StopSlideShow",            "",         0, 0},
    {"AlertBox",                 "MM",       2, 2},
    {"MessageBox",               "MMMV",     4, 4},
    {"InputBox",                 "MMV",      3, 3},
    {"FileOpenBox",              "MTTVT",    5, 5},
    {"FileSaveBox",              "MTTV",     4, 4},
    {"FolderBox",                "MV",       2, 2},
    {"Balloon",                  "MNNN",     1, 4},
    {"StickyNote",               "NNMN",     4, 4},
    {"PopUpImage",               "NNFNTN",   6, 6},
    {"Menu",                     "NNMNN",    3, 5},
    {"MenuEx",                   "NNMVNN",   4, 6},
    {"Find",                     "T",        1, 1},
    {"FindFirst",                "MT",       2, 2},
    {"FindNext",                 "",         0, 0},
    {"HelpTopic",                "T",        1, 1},
    {"Exit",                     "MM",       2, 2},
    {"PlayCartoonFile",          "NNNNFNNT", 8, 8},
    {"PlaySoundFile",            "FT",       2, 2},
    {"PlayVideoFile",            "NNNNFT",   6, 6},
    {"StopMedia",                "T",        1, 1},
    {"MCICommand",               "T",        1, 1},
    {"PlayTone",                 "N",        1, 1},
    {"SoundBuzzer",              "",         0, 0},
    {"SystemSound",              "T",        1, 1},
    {"GetVolume",                "TV",       2, 2},
    {"SetVolume",                "TN",       2, 2},
    {"FileCopy",                 "TT",       2, 2},
    {"FileErase",                "T",        1, 1},
    {"FileSize",                 "TV",       2, 2},
    {"FileExists",               "TV",       2, 2},
    {"FolderExists",             "TV",       2, 2},
    {"CreateFolder",             "T",        1, 1},
    {"RemoveFolder",             "T",        1, 1},
    {"ExtractFile",              "FT",       2, 2},
    {"FileList",                 "TTV",      3, 3},
    {"FileRead",                 "DNV",      3, 3},
    {"FileWrite",                "DNT",      3, 3},
    {"FileInsLine",              "DN",       2, 2},
    {"FileDelLine",              "DN",       2, 2},
    {"FileLen",                  "DV",       2, 2},
    {"FileToVar",                "DV",       2, 2},
    {"ExtractFilePath",          "TV",       2, 2},
    {"ExtractFileName",          "TV",       2, 2},
    {"ExtractFileExt",           "TV",       2, 2},
    {"ExtractFileDrive",         "TV",       2, 2},
    {"ChangeFileExt",            "TTV",      3, 3},
    {"RegistryRead",             "TTV",      3, 3},
    {"RegistryWrite",            "TTT",      3, 3},
    {"PrintPage",                "TT",       1, 2},
    {"PrintImageFile",           "FN",       2, 2},
    {"PrintImageFileWH",         "FNN",      3, 3},
    {"PrintTextFile",            "MMF",      3, 3},
    {"PrintDataFile",            "MMF",      3, 3},
    {"SetPrinterOrientation",    "T",        1, 1},
    {"PrintSetup",               "V",        1, 1},
    {"StrIns",                   "TTNV",     4, 4},
    {"StrDel",                   "TNNV",     4, 4},
    {"StrLen",                   "TV",       2, 2},
    {"SubStr",                   "TNNV",     4, 4},
    {"SearchStr",                "TTVT",     3, 4},
    {"StrUpper",                 "TV",       2, 2},
    {"StrLower",                 "TV",       2, 2},
    {"StrReplace",               "TTTVT",    4, 5},
    {"StrParse",                 "TTVV",     4, 4},
    {"ShowObject",               "ONN",      3, 3},
    {"HideObject",               "ONN",      3, 3},
    {"EnableObject",             "O",        1, 1},
    {"DisableObject",            "O",        1, 1},
    {"GetObjectInfo",            "OTV",      3, 3},
    {"MoveObject",               "ONN",      3, 3},
    {"MoveObjectAlongPath",      "OTTTT",    4, 5},
    {"StopMovingObject",         "O",        1, 1},
    {"SizeObject",               "ONN",      3, 3},
    {"ObjectToFront",            "O",        1, 1},
    {"ObjectToBack",             "O",        1, 1},
    {"FocusObject",              "O",        1, 1},
    {"RefreshObject",            "O",        1, 1},
    {"GetObjectHandle",          "OV",       2, 2},
    {"SetObjectFill",            "OTTT",     4, 4},
    {"SetObjectLine",            "OTTT",     4, 4},
    {"SetObjectFont",            "OTTTTT",   5, 6},
    {"SetObjectCaption",         "OT",       2, 2},
    {"SetObjectFileName",        "OF",       2, 2},
    {"GIFPlay",                  "ON",       2, 2},
    {"GIFStop",                  "O",        1, 1},
    {"MediaPlayerPlay",          "O",        1, 1},
    {"MediaPlayerStop",          "O",        1, 1},
    {"MediaPlayerPause",         "O",        1, 1},
    {"MediaPlayerRewind",        "O",        1, 1},
    {"TimerStart",               "ON",       2, 2},
    {"TimerStop",                "O",        1, 1},
    {"ListBoxGetItem",           "ONV",      3, 3},
    {"ListBoxAddItem",           "ONT",      3, 3},
    {"ListBoxMoveItem",          "ONN",      3, 3},
    {"ListBoxDeleteItem",        "ON",       2, 2},
    {"ListBoxChangeItem",        "ONT",      3, 3},
    {"ListBoxSize",              "OV",       2, 2},
    {"ListBoxFindItem",          "OTV",      3, 3},
    {"ListBoxSort",              "OT",       1, 2},
    {"TrackBarSetMin",           "ON",       2, 2},
    {"TrackBarSetMax",           "ON",       2, 2},
    {"BrowserGoTo",              "OF",       2, 2},
    {"BrowserBack",              "O",        1, 1},
    {"BrowserForward",           "O",        1, 1},
    {"BrowserHome",              "O",        1, 1},
    {"BrowserSearch",            "O",        1, 1},
    {"BrowserPrint",             "OT",       1, 2},
    {"BrowserStop",              "O",        1, 1},
    {"BrowserExport",            "OV",       2, 2},
    {"BrowserFind",              "O",        1, 1},
    {"BrowserLoadFromStr",       "OT",       2, 2},
    {"BrowserExecScript",        "OTT",      3, 3},
    {"BrowserGetElement",        "OTV",      3, 3},
    {"BrowserSetElement",        "OTT",      3, 3},
    {"ArticleJumpTo",            "OT",       2, 2},
    {"PictureMagnify",           "ON",       2, 2},
    {"FlashPlay",                "OT",       2, 2},
    {"FlashPause",               "O",        1, 1},
    {"FlashStop",                "O",        1, 1},
    {"FlashRewind",              "O",        1, 1},
    {"FlashGotoFrame",           "ON",       2, 2},
    {"FlashForward",             "O",        1, 1},
    {"FlashBack",                "O",        1, 1},
    {"FlashGetVar",              "OTV",      3, 3},
    {"FlashSetVar",              "OTT",      3, 3},
    {"ShowMenuItem",             "I",        1, 1},
    {"HideMenuItem",             "I",        1, 1},
    {"EnableMenuItem",           "I",        1, 1},
    {"DisableMenuItem",          "I",        1, 1},
    {"CheckInternetConnection",  "V",        1, 1},
    {"ConnectToInternet",        "V",        1, 1},
    {"DisconnectFromInternet",   "",         0, 0},
    {"InternetLink",             "T",        1, 1},
    {"SendMail",                 "TTMMTT",   5, 6},
    {"DownloadFile",             "TTT",      3, 3},
    {"InternetFileExists",       "TVT",      2, 3},
    {"InternetFileSize",         "TVT",      2, 3},
    {"InternetPost",             "TTVT",     3, 4},
    {"InternetGet",              "TVT",      3, 3},
    {"Run",                      "TTTTV",    3, 5},
    {"RunInRectangle",           "OTTTTV",   6, 6},
    {"CloseApp",                 "TT",       2, 2},
    {"IsAppRunning",             "TV",       2, 2},
    {"SendKeys",                 "TT",       2, 2},
    {"SendMenuCommand",          "TT",       2, 2},
    {"DropFile",                 "TT",       2, 2},
    {"SetWindowPos",             "TNNNN",    5, 5},
    {"GetWindowPos",             "TVVVV",    5, 5},
    {"BringAppToFront",          "T",        1, 1},
    {"SendAppToBack",            "T",        1, 1},
    {"DisableApp",               "T",        1, 1},
    {"EnableApp",                "T",        1, 1},
    {"RunLudora",                "TT",       2, 2},
    {"ExecuteAddOn",             "TT",       2, 2},
    {"DOSCommand",               "TTT",      3, 3},
    {"ImageWindow",              "MNNF",     4, 4},
    {"TextWindow",               "MNNNNFT",  7, 7},
    {"CloseWindow",              "T",        1, 1},
    {"CustomWindow",             "MNNOT",    5, 5},
    {"CloseCustomWindow",        "O",        1, 1},
    {"If",                       "XTX",      3, 3},
    {"IfEx",                     "T",        1, 1},
    {"While",                    "XTX",      3, 3},
    {"WhileEx",                  "T",        1, 1},
    {"ExitWhile",                "",         0, 0},
    {"Loop",                     "NNV",      3, 3},
    {"ExitLoop",                 "",         0, 0},
    {"GotoLine",                 "X",        1, 1},
    {"Call",                     "T",        1, 1},
    {"GoSub",                    "T",        1, 1},
    {"Return",                   "",         0, 0},
    {"SetMousePos",              "NN",       2, 2},
    {"GetMousePos",              "VV",       2, 2},
    {"ClickMouse",               "",         0, 0},
    {"Math",                     "NNV",      3, 3},
    {"Random",                   "NV",       2, 2},
    {"DateToNum",                "TTV",      3, 3},
    {"NumToDate",                "NTV",      3, 3},
    {"Delay",                    "N",        1, 1},
    {"SystemInfo",               "TV",       2, 2},
    {"Suspend",                  "T",        1, 1},
    {"ShowErrors",               "T",        1, 1},
    {"LoadIcon",                 "FT",       2, 2},
    {"DebugBreakPoint",          "T",        1, 1},
    {"SetVar",                   "VX",       2, 2},
    {"DefineVar",                "VTTTX",    5, 5},
    {"SaveVariables",            "T",        1, 1},
    {"LoadVariables",            "T",        1, 1},
    {"ClearVariables",           "V",        0, 1},
    {"DeleteArray",              "VN",       2, 2},
    {"GetArrayInfo",             "VVVV",     4, 4},
};
static_assert(sizeof kRows / sizeof kRows[0] == kBuiltinCommandCount);

}  // namespace

ParamKind KindFromLetter(char c) {
  switch (c) {
    case 'T': return ParamKind::Text;
    case 'M': return ParamKind::Message;
    case 'N': return ParamKind::Number;
    case 'X': return ParamKind::Mixed;
    case 'F': return ParamKind::FileName;
    case 'V': return ParamKind::Variable;
    case 'D': return ParamKind::DataFile;
    case 'O': return ParamKind::Object;
    case 'I': return ParamKind::MenuItem;
    default: return ParamKind::None;
  }
}

const BuiltinCommandRow* BuiltinCommandRows() { return kRows; }

bool CommandRecord::builtin() const { return group && group->kind == 0; }

CommandTable::CommandTable() {
  auto g = std::make_unique<CommandGroup>();
  g->name = "_LDK";
  groups_.push_back(std::move(g));
  for (int i = 0; i < kBuiltinCommandCount; ++i) {
    ParamKind kinds[kMaxParams] = {};
    for (int k = 0; kRows[i].kinds[k]; ++k) kinds[k] = KindFromLetter(kRows[i].kinds[k]);
    CommandRecord& r = Register(*groups_.front(), i, kRows[i].name, kinds, kRows[i].minParams, kRows[i].maxParams);
    Cmd c = r.cmd();
    r.preparesOwnParams = c == Cmd::Math || c == Cmd::SetVar || c == Cmd::Call || c == Cmd::DefineVar ||
                          c == Cmd::WhileEx || c == Cmd::IfEx;
  }
}

CommandGroup& CommandTable::AddGroup(std::string_view name, std::string_view libraryFile) {
  auto g = std::make_unique<CommandGroup>();
  g->name = std::string(name);
  g->libraryFile = std::string(libraryFile);
  g->kind = 1;
  groups_.push_back(std::move(g));
  ++generation_;
  return *groups_.back();
}

CommandRecord& CommandTable::Register(CommandGroup& group, int number, std::string_view name,
                                      const ParamKind* kinds, int minParams, int maxParams) {
  auto r = std::make_unique<CommandRecord>();
  for (char c : name)
    if (c != ' ') r->name += c;
  r->number = number;
  maxParams = std::clamp(maxParams, 0, kMaxParams);
  for (int i = 0; i < maxParams; ++i) r->kinds[i] = kinds[i];
  r->minParams = static_cast<std::uint8_t>(std::clamp(minParams, 0, maxParams));
  r->maxParams = static_cast<std::uint8_t>(maxParams);
  r->group = &group;
  group.commands.push_back(std::move(r));
  indexValid_ = false;
  ++generation_;
  return *group.commands.back();
}

void CommandTable::RemovePluginGroups() {
  groups_.resize(1);
  indexValid_ = false;
  ++generation_;
}

void CommandTable::RebuildIndex() const {
  index_.clear();
  for (const auto& g : groups_)
    for (const auto& r : g->commands)
      if (!r->hidden) index_.try_emplace(r->name, r.get());  // the first one wins
  indexValid_ = true;
}

const CommandRecord* CommandTable::Find(std::string_view word) const {
  if (!indexValid_) RebuildIndex();
  auto it = index_.find(word);
  return it == index_.end() ? nullptr : it->second;
}

CommandGroup* CommandTable::FindGroup(std::string_view name) {
  for (auto& g : groups_)
    if (AnsiSameText(g->name, name)) return g.get();
  return nullptr;
}

CommandGroup* CommandTable::FindGroupByLibrary(std::string_view libraryFile) {
  for (auto& g : groups_)
    if (g->kind == 1 && AnsiSameText(g->libraryFile, libraryFile)) return g.get();
  return nullptr;
}

std::vector<std::string> CommandTable::ListCommands() const {
  std::vector<std::string> out = {"ELSE", "ENDIF", "ENDWHILE", "ENDLOOP", "DEBUGOFF", "DEBUGON"};
  for (const auto& g : groups_)
    for (const auto& r : g->commands)
      if (!r->hidden) out.push_back(r->name);
  return out;
}

}  // namespace ludora
