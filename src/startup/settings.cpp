/*
 * Defines the publication and menu keys, the French defaults of the language strings, and the code
 * that applies key lines. PublicationKeyDefs hands the static definitions to a key table.
 * ApplySettingKey writes one parsed settings line into a PublicationSettings, whose constructor
 * starts from the defaults. ApplyScreenSaverMode then overrides window fields for the screen-saver
 * modes. MenuReader takes the lines of one menu block and builds a nested MenuItem tree with a
 * stack of levels, dropping blocks that have no owner or lie too deep. ForEachMenuItem and the
 * MenuItem destructor walk such trees without recursion.
 */
#include "startup/settings.h"

#include <algorithm>
#include <utility>

namespace ludora {

namespace {

using enum KeyType;
namespace k = pubkey;

// Order does not matter for look-up; lines without "=" are the block markers. The L_ numbers must
// stay 800 plus their LangString index, because ApplySettingKey indexes lang by number minus
// kLangFirst.
constexpr KeyDef kPublicationKeys[] = {
    {"TITLE=", kText, k::kTitle},
    {"AUTHOR=", kText, k::kAuthor},
    {"SCREENWIDTH=", kInteger, k::kScreenWidth},
    {"SCREENHEIGHT=", kInteger, k::kScreenHeight},
    {"SCREENCOLORS=", kInteger, k::kScreenColors},
    {"ICON=", kText, k::kIcon},
    {"APPCURSOR=", kText, k::kAppCursor},
    {"HOTSPOTCURSOR=", kText, k::kHotSpotCursor},
    {"DRAGCURSOR=", kText, k::kDragCursor},
    {"BUSYCURSOR=", kText, k::kBusyCursor},
    {"EXITPASSWORD=", kText, k::kExitPassword},
    {"ALLOWESC=", kBoolean, k::kAllowEsc},
    {"ALLOWPAGEUPDN=", kBoolean, k::kAllowPageUpDn},
    {"LUDORAVER=", kText, k::kLudoraVer},
    {"PAL=", kText, k::kPal},
    {"WINDOWSTYLE=", kInteger, k::kWindowStyle},
    {"WINDOWORDER=", kInteger, k::kWindowOrder},
    {"WINDOWPROPS=", kInteger, k::kWindowProps},
    {"AUTORETURN=", kBoolean, k::kAutoReturn},
    {"RETURNTIME=", kInteger, k::kReturnTime},
    {"RETURNACTION=", kText, k::kReturnAction},
    {"MOUSEEXIT=", kBoolean, k::kMouseExit},
    {"SHOWERRORS=", kBoolean, k::kShowErrors},
    {"SHOWMARQUEE=", kBoolean, k::kShowMarquee},
    {"SSPREVIEW=", kBoolean, k::kSsPreview},
    {"BYPASSPRINTDLG=", kBoolean, k::kBypassPrintDlg},
    {"SPLASHSCREEN=", kText, k::kSplashScreen},
    {"STARTUPACTION=", kText, k::kStartupAction},
    {"SHUTDOWNACTION=", kText, k::kShutdownAction},
    {"ACTIVATEACTION=", kText, k::kActivateAction},
    {"DEACTIVATEACTION=", kText, k::kDeactivateAction},
    {"PAGECHANGEACTION=", kText, k::kPageChangeAction},
    {"USEUPDATETIMER=", kBoolean, k::kUseUpdateTimer},
    {"HELPFILE=", kText, k::kHelpFile},
    {"BKNDCOLOR=", kInteger, k::kBkndColor},
    {"SHAPEFILE=", kText, k::kShapeFile},
    {"SHAPETRANSCOLOR=", kInteger, k::kShapeTransColor},
    {"STARTPASSWORD=", kText, k::kStartPassword},
    {"NOCTRLALTDEL=", kBoolean, k::kNoCtrlAltDel},
    {"ALERTBOXIMAGE=", kText, k::kAlertBoxImage},
    {"MSGBOXIMAGE=", kText, k::kMsgBoxImage},
    {"EXITBOXIMAGE=", kText, k::kExitBoxImage},
    {"CUSTOMFONTNAME=", kText, k::kCustomFontName},
    {"CUSTOMFONTSIZE=", kInteger, k::kCustomFontSize},
    {"CUSTOMFONTSTYLE=", kInteger, k::kCustomFontStyle},
    {"LINKCOLOR=", kInteger, k::kLinkColor},
    {"CUSTOMCHARSET=", kInteger, k::kCustomCharset},
    {"CACHESIZE=", kInteger, k::kCacheSize},
    {"SUBROUTINEACTION=", kText, k::kSubroutineAction},
    {"NOPRINTSCRN=", kBoolean, k::kNoPrintScrn},
    {"SCREENAUTOSIZE=", kBoolean, k::kScreenAutoSize},
    {"WINDOWPOS=", kInteger, k::kWindowPos},
    {"WINDOWREGKEY=", kText, k::kWindowRegKey},
    {"MINPUBWIDTH=", kInteger, k::kMinPubWidth},
    {"MINPUBHEIGHT=", kInteger, k::kMinPubHeight},
    {"BIDIMODE=", kInteger, k::kBiDiMode},
    {"EXTRACTOP=", kInteger, k::kExtractOp},
    {"EXTRACTDIR=", kText, k::kExtractDir},
    {"BUILD=", kInteger, k::kBuild},
    {"PUBVERSION=", kText, k::kPubVersion},
    {"EMBEDDEDFILES=", kText, k::kEmbeddedFiles},
    {"L_OK=", kText, 800},
    {"L_CANCEL=", kText, 801},
    {"L_YES=", kText, 802},
    {"L_NO=", kText, 803},
    {"L_CLOSE=", kText, 804},
    {"L_ERRORTITLE=", kText, 805},
    {"L_FINDTITLE=", kText, 806},
    {"L_FINDPROMPT=", kText, 807},
    {"L_FINDFIRST=", kText, 808},
    {"L_FINDNEXT=", kText, 809},
    {"L_FINDERROR=", kText, 810},
    {"L_PWORDTITLE=", kText, 811},
    {"L_PWORDMSG=", kText, 812},
    {"L_PWORDPROMPT=", kText, 813},
    {"L_PWORDERROR=", kText, 814},
    {"L_MEDIAERROR=", kText, 815},
    {"L_INTERNETERROR=", kText, 816},
    {"L_ABORTFUNCTION=", kText, 817},
    {"L_EXTRACTERROR=", kText, 818},
    {"L_INSTDIRPROMPT=", kText, 819},
    {"L_INSTFOLDERPROMPT=", kText, 820},
    {"L_INSTRUNPROMPT=", kText, 821},
    {"L_INSTDISKPROMPT=", kText, 822},
    {"L_INSTDISKERROR=", kText, 823},
    {"L_INSTGENERROR=", kText, 824},
    {"L_INSTEXITPROMPT=", kText, 825},
    {"L_INSTWINTITLE=", kText, 826},
    {"L_INSTPROGTITLE=", kText, 827},
    {"L_INSTSUBTITLE=", kText, 828},
    {"L_SENDEMAIL=", kText, 829},
    {"L_MAILSERVER=", kText, 830},
    {"L_COPY=", kText, 831},
    {"L_SELECTALL=", kText, 832},
    {"L_DONWLOADFILE=", kText, 833},
    {"L_PLEASEWAIT=", kText, 834},
    // Menu blocks.
    {"MENUBEGIN", kMarker, k::kMenuBegin},
    {"MENUEND", kMarker, k::kMenuEnd},
    {"TRAYMENUBEGIN", kMarker, k::kTrayMenuBegin},
    {"MENUNAME=", kText, k::kMenuName},
    {"MENUTEXT=", kText, k::kMenuText},
    {"MENUACTION=", kText, k::kMenuAction},
    {"MENUSTATE=", kInteger, k::kMenuState},
    {"MENUKEY=", kInteger, k::kMenuKey},
    {"MENUVAR=", kText, k::kMenuVar},
    {"MENUIMAGE=", kText, k::kMenuImage},
    {"MENUIMTRANSCLR=", kInteger, k::kMenuImTransClr},
};

// 61 settings keys, 35 language keys and 11 menu keys: adding or removing a line without changing
// this sum fails the build.
static_assert(std::size(kPublicationKeys) == 61 + 35 + 11);

// Written in UTF-8 here, turned into cp1252 once.
constexpr std::string_view kLangDefaultsUtf8[kLangStringCount] = {
    "OK",                                                   // L_OK
    "Annuler",                                              // L_CANCEL
    "Oui",                                                  // L_YES
    "Non",                                                  // L_NO
    "Fermer",                                               // L_CLOSE
    "Erreur",                                               // L_ERRORTITLE
    "Rechercher",                                           // L_FINDTITLE
    "Rechercher :",                                         // L_FINDPROMPT
    "Rechercher",                                           // L_FINDFIRST
    "Suivant",                                              // L_FINDNEXT
    "Le texte recherché est introuvable.",                  // L_FINDERROR
    "Mot de passe",                                         // L_PWORDTITLE
    "Cette publication est protégée par un mot de passe.",  // L_PWORDMSG
    "Entrez le mot de passe :",                             // L_PWORDPROMPT
    "Mot de passe incorrect !",                             // L_PWORDERROR
    "Impossible de lire ce fichier multimédia.",            // L_MEDIAERROR
    "Impossible de se connecter à Internet.",               // L_INTERNETERROR
    "Voulez-vous interrompre cette opération ?",            // L_ABORTFUNCTION
    "Impossible d'extraire le fichier.",                    // L_EXTRACTERROR
    "Choisissez le dossier d'installation :",               // L_INSTDIRPROMPT
    "Choisissez le dossier du menu Démarrer :",             // L_INSTFOLDERPROMPT
    "Voulez-vous lancer le programme maintenant ?",         // L_INSTRUNPROMPT
    "Insérez le disque suivant.",                           // L_INSTDISKPROMPT
    "Impossible de lire le disque.",                        // L_INSTDISKERROR
    "L'installation a échoué.",                             // L_INSTGENERROR
    "Voulez-vous quitter l'installation ?",                 // L_INSTEXITPROMPT
    "Installation",                                         // L_INSTWINTITLE
    "Installation en cours",                                // L_INSTPROGTITLE
    "Copie des fichiers...",                                // L_INSTSUBTITLE
    "Envoi d'un e-mail",                                    // L_SENDEMAIL
    "Serveur de messagerie (SMTP) :",                       // L_MAILSERVER
    "Copier",                                               // L_COPY
    "Tout sélectionner",                                    // L_SELECTALL
    "Téléchargement de %s",                                 // L_DONWLOADFILE
    "Veuillez patienter...",                                // L_PLEASEWAIT
};

// Indexed by LangString, in the same order as the key numbers; the names lack the "=" of their
// keys.
constexpr std::string_view kLangNames[kLangStringCount] = {
    "L_OK", "L_CANCEL", "L_YES", "L_NO", "L_CLOSE", "L_ERRORTITLE", "L_FINDTITLE", "L_FINDPROMPT",
    "L_FINDFIRST", "L_FINDNEXT", "L_FINDERROR", "L_PWORDTITLE", "L_PWORDMSG", "L_PWORDPROMPT",
    "L_PWORDERROR", "L_MEDIAERROR", "L_INTERNETERROR", "L_ABORTFUNCTION", "L_EXTRACTERROR",
    "L_INSTDIRPROMPT", "L_INSTFOLDERPROMPT", "L_INSTRUNPROMPT", "L_INSTDISKPROMPT",
    "L_INSTDISKERROR", "L_INSTGENERROR", "L_INSTEXITPROMPT", "L_INSTWINTITLE", "L_INSTPROGTITLE",
    "L_INSTSUBTITLE", "L_SENDEMAIL", "L_MAILSERVER", "L_COPY", "L_SELECTALL", "L_DONWLOADFILE",
    "L_PLEASEWAIT",
};

// A function-local static: the conversion runs on the first call, C++ makes that initialisation
// thread-safe, and every later call returns the same array.
const std::array<std::string, kLangStringCount>& LangDefaults() {
  static const std::array<std::string, kLangStringCount> defaults = [] {
    std::array<std::string, kLangStringCount> a;
    for (int i = 0; i < kLangStringCount; ++i) a[i] = Utf8ToAnsi(kLangDefaultsUtf8[i]);
    return a;
  }();
  return defaults;
}

}  // namespace

// Out of range, including kLangStringCount itself, gives an empty view.
std::string_view LangStringName(int index) {
  return index >= 0 && index < kLangStringCount ? kLangNames[index] : std::string_view();
}

// Out of range gives a reference to a static empty string, so callers may keep the reference
// either way.
const std::string& DefaultLangString(int index) {
  static const std::string empty;
  return index >= 0 && index < kLangStringCount ? LangDefaults()[static_cast<std::size_t>(index)] : empty;
}

// Only these six counts are accepted; 24 or 0 are refused, and ApplySettingKey then keeps the
// previous value.
bool IsAcceptedScreenColors(std::int32_t colors) {
  switch (colors) {
    case 2: case 16: case 256: case 32768: case 65536: case 16777216: return true;
    default: return false;
  }
}

// A text without L_ lines keeps the French strings, because the defaults are copied in before any
// line is applied.
PublicationSettings::PublicationSettings() : lang(LangDefaults()) {}

// A view of the static array, with no copy; KeyTable keeps pointers into it, which stay valid for
// the life of the program.
std::span<const KeyDef> PublicationKeyDefs() { return kPublicationKeys; }

// Integer and boolean values arrive already parsed by ReadKeyLine. Lines skipped there arrive with
// number 0 and fall to the default case.
bool ApplySettingKey(PublicationSettings& s, const KeyLine& line) {
  const int n = line.number;
  // Example: L_ERRORTITLE= has number 805 and lands in lang[5]; the text is stored as it stands,
  // with no script conversion.
  if (n >= k::kLangFirst && n <= k::kLangLast) {
    s.lang[static_cast<std::size_t>(n - k::kLangFirst)] = std::string(line.text);
    return true;
  }
  const std::int32_t i = line.intValue;
  const bool b = line.boolValue;
  // The lambdas build a string only in the case that uses it; script() turns each 0xB6 into CR LF.
  auto text = [&] { return std::string(line.text); };
  auto script = [&] { return ScriptText(line.text); };
  switch (n) {
    case k::kTitle: s.title = text(); break;
    case k::kAuthor: s.author = text(); break;
    case k::kScreenWidth: s.screenWidth = i; break;
    case k::kScreenHeight: s.screenHeight = i; break;
    case k::kScreenColors:
      // An unlisted count leaves screenColors as it was, yet the line still counts as a settings
      // key.
      if (IsAcceptedScreenColors(i)) s.screenColors = i;
      break;
    case k::kAppCursor: s.appCursor = text(); break;
    case k::kHotSpotCursor: s.hotSpotCursor = text(); break;
    case k::kDragCursor: s.dragCursor = text(); break;
    case k::kBusyCursor: s.busyCursor = text(); break;
    case k::kExitPassword: s.exitPassword = text(); break;
    case k::kAllowEsc: s.allowEsc = b; break;
    case k::kAllowPageUpDn: s.allowPageUpDn = b; break;
    case k::kWindowStyle: s.windowStyle = i; break;
    case k::kWindowOrder: s.windowOrder = i; break;
    case k::kWindowProps: s.windowProps = i; break;
    case k::kAutoReturn: s.autoReturn = b; break;
    case k::kReturnTime: s.returnTime = i; break;
    case k::kReturnAction: s.returnAction = script(); break;
    case k::kMouseExit: s.mouseExit = b; break;
    case k::kShowErrors: s.showErrors = b; break;
    case k::kShowMarquee: s.showMarquee = b; break;
    case k::kBypassPrintDlg: s.bypassPrintDlg = b; break;
    case k::kStartupAction: s.startupAction = script(); break;
    case k::kShutdownAction: s.shutdownAction = script(); break;
    case k::kActivateAction: s.activateAction = script(); break;
    case k::kDeactivateAction: s.deactivateAction = script(); break;
    case k::kPageChangeAction: s.pageChangeAction = script(); break;
    case k::kUseUpdateTimer: s.useUpdateTimer = b; break;
    case k::kHelpFile: s.helpFile = text(); break;
    case k::kBkndColor: s.bkndColor = i; break;
    case k::kShapeFile: s.shapeFile = text(); break;
    case k::kShapeTransColor: s.shapeTransColor = i; break;
    case k::kStartPassword: s.startPassword = text(); break;
    case k::kNoCtrlAltDel: s.noCtrlAltDel = b; break;
    case k::kAlertBoxImage: s.alertBoxImage = text(); break;
    case k::kMsgBoxImage: s.msgBoxImage = text(); break;
    case k::kExitBoxImage: s.exitBoxImage = text(); break;
    case k::kCustomFontName: s.customFontName = text(); break;
    case k::kCustomFontSize: s.customFontSize = i; break;
    case k::kCustomFontStyle: s.customFontStyle = i; break;
    case k::kLinkColor: s.linkColor = i; break;
    case k::kCustomCharset: s.customCharset = i; break;
    // Example: CACHESIZE=0 gives 1, 250 gives 100, and a non-number reads as 0 and also gives 1.
    case k::kCacheSize: s.cacheSize = std::clamp<std::int32_t>(i, 1, 100); break;
    case k::kSubroutineAction: s.subroutineAction = script(); break;
    case k::kNoPrintScrn: s.noPrintScrn = b; break;
    case k::kScreenAutoSize: s.screenAutoSize = b; break;
    case k::kWindowPos: s.windowPos = i; break;
    case k::kWindowRegKey: s.windowRegKey = text(); break;
    case k::kMinPubWidth: s.minPubWidth = i; break;
    case k::kMinPubHeight: s.minPubHeight = i; break;
    case k::kBiDiMode:
      // Left to right, right to left, and the two right-to-left reading variants; the window
      // refuses anything else and the line is then ignored.
      if (i >= 0 && i <= 3) s.biDiMode = i;
      break;
    case k::kExtractOp: s.extractOp = i; break;
    case k::kExtractDir: s.extractDir = text(); break;
    case k::kBuild:
      // Set even when the value does not parse: "BUILD=abc" gives hasBuild true and build 0.
      s.hasBuild = true;
      s.build = i;
      break;
    case k::kPubVersion: s.pubVersion = text(); break;
    case k::kEmbeddedFiles: s.embeddedFiles = text(); break;
    // Recognised, no effect at run time.
    case k::kIcon: s.icon = text(); break;
    // Accepted and discarded, so these lines still return true.
    case k::kLudoraVer: case k::kPal: case k::kSsPreview: case k::kSplashScreen: break;
    // Menu keys, unknown numbers and number 0 all end here.
    default: return false;
  }
  return true;
}

// Must run after the text is read, or later lines would override what it forces. Mode 3 sets
// windowStyle, windowOrder and noCtrlAltDel. Modes 1 and 2 set windowStyle to 0 and windowProps to
// 13. Every mode but 3, including 0, clears mouseExit.
void ApplyScreenSaverMode(PublicationSettings& s, int mode) {
  if (mode == 3) {
    s.windowStyle = 1;
    s.windowOrder = 1;
    s.noCtrlAltDel = true;  // mouseExit keeps the publication's value
  } else {
    if (mode == 1 || mode == 2) {
      s.windowStyle = 0;
      s.windowProps = 13;
    }
    s.mouseExit = false;
  }
}

// ---- Menus ----------------------------------------------------------------------------------

MenuItem::~MenuItem() {
  // A leaf returns at once, which also ends the loop below for each popped item.
  if (items.empty()) return;
  std::vector<MenuItem> pending = std::move(items);
  while (!pending.empty()) {
    MenuItem m = std::move(pending.back());
    pending.pop_back();
    // Each popped item hands its children to the pending list and is left with no children, so its
    // own destructor returns at once. A chain nested 10,000 deep is freed with constant stack
    // depth.
    for (auto& c : m.items) pending.push_back(std::move(c));
    m.items.clear();
  }
}

// The stack holds each open list with the index of its next item; depth is the stack size minus
// one. Example: A with child A1, then B, visits A at 0, A1 at 1, B at 0.
void ForEachMenuItem(const std::vector<MenuItem>& items, const std::function<bool(const MenuItem&, std::size_t)>& f) {
  std::vector<std::pair<const std::vector<MenuItem>*, std::size_t>> stack;
  stack.emplace_back(&items, 0);
  while (!stack.empty()) {
    auto& [list, i] = stack.back();
    if (i >= list->size()) {
      stack.pop_back();
      continue;
    }
    // The index advances before emplace_back, which may reallocate the stack and leave list and i
    // dangling; they are not used after it.
    const MenuItem& m = (*list)[i++];
    // A false return stops the whole walk, not just the current submenu.
    if (!f(m, stack.size() - 1)) return;
    if (!m.items.empty()) stack.emplace_back(&m.items, 0);
  }
}

MenuReader::MenuReader(MenuTree* tree) {
  // With a null tree the top level has no list, so every line is read for its nesting only.
  levels_.push_back(Level{tree ? &tree->items : nullptr, kNone, false});
}

bool MenuReader::Apply(const KeyLine& line) {
  // After the outermost MENUEND every further line returns false.
  if (levels_.empty()) return false;
  Level& level = levels_.back();
  // The last item this level created, or null before its first MENUNAME= or inside a dropped
  // block.
  MenuItem* item = level.items && level.current != kNone ? &(*level.items)[level.current] : nullptr;
  switch (line.number) {
    case pubkey::kMenuBegin: {
      // A submenu of the last item this level created; without one, the submenu is dropped.
      // One that would lie deeper than the limit is dropped too, and its items counted.
      const bool cut = level.cut || (level.items && levels_.size() >= kMaxBlockNesting);
      levels_.push_back(Level{item && !cut ? &item->items : nullptr, kNone, cut});
      return true;
    }
    case pubkey::kMenuEnd:
      // Returns false exactly when this MENUEND closed the outermost level.
      levels_.pop_back();
      return !levels_.empty();
    case pubkey::kMenuName:
      // Items inside a cut level are counted but never stored, since such a level has no list.
      if (level.cut) ++cutItems_;
      if (level.items) {
        MenuItem m;
        m.name = std::string(line.text);
        // The caption starts as the name and is replaced by a later MENUTEXT=.
        m.caption = m.name;
        level.items->push_back(std::move(m));
        // Later item keys apply to this item until the next MENUNAME= at this level.
        level.current = level.items->size() - 1;
      }
      return true;
    default:
      break;
  }
  // Item keys before the first MENUNAME= of a level, and every other line inside the block,
  // are ignored.
  if (!item) return true;
  switch (line.number) {
    case pubkey::kMenuText: item->caption = std::string(line.text); break;
    // Actions are scripts: each 0xB6 becomes CR LF.
    case pubkey::kMenuAction: item->action = ScriptText(line.text); break;
    case pubkey::kMenuState: item->state = line.intValue; break;
    // Only the low 16 bits are kept: 65601 gives 65.
    case pubkey::kMenuKey: item->shortcut = line.intValue & 0xFFFF; break;
    case pubkey::kMenuVar: item->varName = std::string(line.text); break;
    case pubkey::kMenuImage: item->image = std::string(line.text); break;
    case pubkey::kMenuImTransClr: item->imageTransColor = line.intValue; break;
    default: break;
  }
  return true;
}

}  // namespace ludora
