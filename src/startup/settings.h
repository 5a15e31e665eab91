// Publication-wide settings of the publication text, the language strings and the menu blocks.
//
// The settings are the first lines of RUNTIME.PUB. Each key has a number, a value type and a
// default (the value a new main window has); an absent key or an empty value leaves the default.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "startup/keytable.h"

namespace ludora {

// Key numbers of the publication keys.
namespace pubkey {
inline constexpr int kScreenColors = 1;
inline constexpr int kScreenWidth = 2;
inline constexpr int kScreenHeight = 3;
inline constexpr int kPal = 18;
inline constexpr int kAllowEsc = 35;
inline constexpr int kAllowPageUpDn = 36;
inline constexpr int kAuthor = 37;
inline constexpr int kAutoReturn = 42;
inline constexpr int kReturnTime = 43;
inline constexpr int kTitle = 61;
inline constexpr int kLudoraVer = 62;
inline constexpr int kExitPassword = 63;
inline constexpr int kIcon = 64;
inline constexpr int kReturnAction = 65;
inline constexpr int kWindowStyle = 66;
inline constexpr int kWindowOrder = 67;
inline constexpr int kWindowProps = 71;
inline constexpr int kExtractOp = 75;
inline constexpr int kExtractDir = 76;
inline constexpr int kAppCursor = 89;
inline constexpr int kHotSpotCursor = 90;
inline constexpr int kMouseExit = 91;
inline constexpr int kShowErrors = 92;
inline constexpr int kShowMarquee = 93;
inline constexpr int kSsPreview = 95;
inline constexpr int kBypassPrintDlg = 96;
inline constexpr int kSplashScreen = 97;
inline constexpr int kDragCursor = 117;
inline constexpr int kBusyCursor = 119;
inline constexpr int kStartupAction = 750;
inline constexpr int kShutdownAction = 751;
inline constexpr int kActivateAction = 752;
inline constexpr int kDeactivateAction = 753;
inline constexpr int kPageChangeAction = 754;
inline constexpr int kUseUpdateTimer = 755;
inline constexpr int kHelpFile = 757;
inline constexpr int kBkndColor = 758;
inline constexpr int kShapeFile = 759;
inline constexpr int kShapeTransColor = 760;
inline constexpr int kStartPassword = 761;
inline constexpr int kNoCtrlAltDel = 762;
inline constexpr int kAlertBoxImage = 763;
inline constexpr int kMsgBoxImage = 764;
inline constexpr int kCustomFontName = 765;
inline constexpr int kCustomFontSize = 766;
inline constexpr int kCustomFontStyle = 767;
inline constexpr int kLinkColor = 768;
inline constexpr int kCustomCharset = 769;
inline constexpr int kCacheSize = 770;
inline constexpr int kNoPrintScrn = 771;
inline constexpr int kScreenAutoSize = 772;
inline constexpr int kWindowPos = 773;
inline constexpr int kWindowRegKey = 774;
inline constexpr int kMinPubWidth = 775;
inline constexpr int kMinPubHeight = 776;
inline constexpr int kBiDiMode = 777;
inline constexpr int kLangFirst = 800;  // L_OK= ... L_PLEASEWAIT= are 800 to 834
inline constexpr int kLangLast = 834;
inline constexpr int kSubroutineAction = 903;
inline constexpr int kExitBoxImage = 906;
inline constexpr int kBuild = 910;
inline constexpr int kEmbeddedFiles = 912;
inline constexpr int kPubVersion = 917;
// Menu blocks.
inline constexpr int kMenuBegin = 950;
inline constexpr int kMenuEnd = 951;
inline constexpr int kMenuName = 952;
inline constexpr int kMenuText = 953;
inline constexpr int kMenuAction = 954;
inline constexpr int kMenuState = 955;
inline constexpr int kMenuKey = 956;
inline constexpr int kMenuVar = 957;
// The tray menu's marker has no number of its own in the files we know; 958 is free.
inline constexpr int kTrayMenuBegin = 958;
inline constexpr int kMenuImage = 959;
inline constexpr int kMenuImTransClr = 960;
}  // namespace pubkey

// The 35 language strings, in the order of their key numbers (800 + index).
enum LangString : int {
  L_OK, L_CANCEL, L_YES, L_NO, L_CLOSE, L_ERRORTITLE, L_FINDTITLE, L_FINDPROMPT, L_FINDFIRST,
  L_FINDNEXT, L_FINDERROR, L_PWORDTITLE, L_PWORDMSG, L_PWORDPROMPT, L_PWORDERROR, L_MEDIAERROR,
  L_INTERNETERROR, L_ABORTFUNCTION, L_EXTRACTERROR, L_INSTDIRPROMPT, L_INSTFOLDERPROMPT,
  L_INSTRUNPROMPT, L_INSTDISKPROMPT, L_INSTDISKERROR, L_INSTGENERROR, L_INSTEXITPROMPT,
  L_INSTWINTITLE, L_INSTPROGTITLE, L_INSTSUBTITLE, L_SENDEMAIL, L_MAILSERVER, L_COPY,
  L_SELECTALL, L_DONWLOADFILE, L_PLEASEWAIT,
  kLangStringCount
};
// "L_OK" ... (without the "=").
std::string_view LangStringName(int index);
// The French text used when the publication does not give one (cp1252).
const std::string& DefaultLangString(int index);

// Colour depths that SCREENCOLORS= accepts.
bool IsAcceptedScreenColors(std::int32_t colors);

struct PublicationSettings {
  std::string title;
  std::string icon;  // ICON=: the picture every window of the publication shows
  std::string author;
  int screenWidth = 640;
  int screenHeight = 480;
  // Colour depth the publication was made for; the display's own count until the text says
  // otherwise (the caller sets it from the display before reading).
  std::int32_t screenColors = 16777216;
  std::string appCursor, hotSpotCursor, dragCursor, busyCursor;
  std::string exitPassword;
  bool allowEsc = true;
  bool allowPageUpDn = true;
  int windowStyle = 0;
  int windowOrder = 0;
  int windowProps = 31;
  bool autoReturn = false;
  int returnTime = 60;
  std::string returnAction;  // scripts: CR LF between lines
  bool mouseExit = false;
  bool showErrors = true;
  bool showMarquee = false;
  bool bypassPrintDlg = false;
  std::string startupAction, shutdownAction, activateAction, deactivateAction, pageChangeAction;
  bool useUpdateTimer = true;
  std::string helpFile;
  std::int32_t bkndColor = 0;
  std::string shapeFile;
  std::int32_t shapeTransColor = 0x20000000;
  std::string startPassword;
  bool noCtrlAltDel = false;
  std::string alertBoxImage, msgBoxImage, exitBoxImage;
  std::string customFontName = "MS Sans Serif";
  int customFontSize = 8;
  int customFontStyle = 0;         // 1 bold, 2 italic, 4 underline, 8 strike-out
  std::int32_t linkColor = 0xFF0000;  // blue (0x00BBGGRR)
  int customCharset = 1;           // DEFAULT_CHARSET
  int cacheSize = 30;              // 1 to 100
  std::string subroutineAction;
  bool noPrintScrn = false;
  bool screenAutoSize = false;
  int windowPos = 0;
  std::string windowRegKey;
  int minPubWidth = 0;
  int minPubHeight = 0;
  int biDiMode = 0;                // 0 to 3; other values are refused
  int extractOp = 0x84;
  std::string extractDir;
  bool hasBuild = false;           // a BUILD= line was read: the text is acceptable
  std::int32_t build = 0;
  std::string pubVersion;
  std::string embeddedFiles;       // raw pairs name=path separated by 0xB6 (test runs)
  std::array<std::string, kLangStringCount> lang;

  PublicationSettings();
  const std::string& Lang(int index) const { return lang[static_cast<std::size_t>(index)]; }
};

// The keys of the publication settings and of the menu blocks.
std::span<const KeyDef> PublicationKeyDefs();

// Applies a publication key to the settings. False when the line is not a settings key (menu
// keys are not settings keys: see MenuReader).
bool ApplySettingKey(PublicationSettings& s, const KeyLine& line);

// The screen-saver mode (0 none, 1 and 2 configure, 3 run, 4 preview, 5 password) forces some
// window settings; applied after the text has been read.
void ApplyScreenSaverMode(PublicationSettings& s, int screenSaverMode);

// Blocks of the publication text (menus and submenus, groups and containers) nest at most this
// deep, far beyond what authors make. The reader leaves out what lies deeper and says what it
// left out, so that the player and the tools all see the same bounded tree.
inline constexpr std::size_t kMaxBlockNesting = 256;

// ---- Menus ----------------------------------------------------------------------------------

// MENUSTATE= bits.
inline constexpr int kMenuVisible = 1;
inline constexpr int kMenuEnabled = 2;
inline constexpr int kMenuChecked = 4;
inline constexpr int kMenuCheckItem = 8;

struct MenuItem {
  std::string name;
  std::string caption;      // raw text; may hold variable references, expanded when shown
  std::string action;       // script
  int state = kMenuVisible | kMenuEnabled;
  std::int32_t shortcut = 0;  // 16-bit shortcut value, 0 = none
  std::string varName;      // raw text of MENUVAR=
  std::string image;
  std::int32_t imageTransColor = 0x20000000;
  std::vector<MenuItem> items;  // submenu

  MenuItem() = default;
  MenuItem(const MenuItem&) = default;
  MenuItem(MenuItem&&) noexcept = default;
  MenuItem& operator=(const MenuItem&) = default;
  MenuItem& operator=(MenuItem&&) noexcept = default;
  ~MenuItem();  // frees submenus without recursion (menu blocks may nest very deep)

  bool isSeparator() const { return caption == "-"; }
  // Every item but a separator gets the main window's menu-click handler.
  bool hasClickHandler() const { return !isSeparator(); }
};

struct MenuTree {
  std::vector<MenuItem> items;
};

// Every item of the list and of its submenus, each before its submenu's items, in the order of
// the text, with its depth (0 for the items of the list); f returns false to stop. Walks
// without recursion.
void ForEachMenuItem(const std::vector<MenuItem>& items, const std::function<bool(const MenuItem&, std::size_t depth)>& f);

// Reads the lines of a menu block after its opening marker. Each Apply returns false once the
// outermost MENUEND has closed the block.
class MenuReader {
 public:
  // tree may be null: the block is read and dropped (a tray menu outside tray mode).
  explicit MenuReader(MenuTree* tree);
  bool Apply(const KeyLine& line);
  bool open() const { return !levels_.empty(); }
  // Items left out because their submenu lay deeper than kMaxBlockNesting blocks.
  std::size_t cutItems() const { return cutItems_; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Level {
    std::vector<MenuItem>* items;  // null inside a dropped block or submenu
    std::size_t current;           // index of the last item this level created, or kNone
    bool cut;                      // dropped for lying too deep (or inside such a submenu)
  };
  std::vector<Level> levels_;
  std::size_t cutItems_ = 0;
};

}  // namespace ludora
