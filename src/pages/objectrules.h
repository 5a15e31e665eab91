// Object keys of the publication text and the rules that turn them into object properties.
//
// This is the one table of which object kind takes which key under which property name. The
// text reader fills the object model with it, and the widget layer applies the same rows when
// it builds the objects.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "startup/keytable.h"

namespace ludora {

struct ObjectDesc;

namespace objkey {
inline constexpr int kObjectType = 5;
inline constexpr int kX = 6, kY = 7, kW = 8, kH = 9;
inline constexpr int kLineColor = 10, kLineWidth = 11, kLineStyle = 12;
inline constexpr int kFillColor = 14, kFillPattern = 15, kFillMode = 16;
inline constexpr int kTextColor = 17, kFont = 19, kFontSize = 52, kFontStyle = 53, kFontCharset = 106;
inline constexpr int kWordWrap = 20;
inline constexpr int kFileName = 22;
inline constexpr int kText = 26, kObjAction = 27;
inline constexpr int kGroupBegin = 29, kGroupEnd = 30;
inline constexpr int kAlign = 40, kKey = 44, kVarName = 56, kInitState = 58;
inline constexpr int kName = 98, kHint = 99, kObjEnterAction = 100, kObjExitAction = 101;
inline constexpr int kVisible = 102, kEnabled = 103, kScrollBar = 104, kTabOrder = 105, kAnchor = 107;
inline constexpr int kContainerBegin = 108, kContainerEnd = 109;
inline constexpr int kDragMode = 111, kDropAction = 116, kDropTarget = 118, kAutoStart = 121;
inline constexpr int kDblClick = 123, kObjSetFocusAction = 124, kObjLoseFocusAction = 125;
inline constexpr int kImageStyle = 200, kUpImage = 201, kDownImage = 202, kOverImage = 203;
inline constexpr int kUpTransColor = 204, kDownTransColor = 205, kOverTransColor = 206;
inline constexpr int kLibImage = 207, kOverlayText = 208, kBevelWidth = 209, kObjRAction = 210;
inline constexpr int kXpTheme = 211, kDepressEffect = 212;
inline constexpr int kMin = 226, kMax = 227, kThumbSize = 228, kTrackSize = 229;
inline constexpr int kThumbImage = 230, kTrackImage = 231, kThumbTransColor = 232, kTrackTransColor = 233;
inline constexpr int kChangingAction = 234;
inline constexpr int kHMargin = 301, kVMargin = 302;
inline constexpr int kEditLen = 350, kEditMask = 351, kEditMultiLine = 352, kEditCase = 354;
inline constexpr int kEditPassword = 355, kEditNumber = 356;
inline constexpr int kPictStyle = 400, kPictTransColor = 402, kPictMousePan = 403;
inline constexpr int kPictZoomFactor = 404, kCentered = 406, kOpacityEx = 407, kResample = 408;
inline constexpr int kInterval = 450, kRunOnce = 451, kAutoStop = 452;
inline constexpr int kVarType = 500, kSorted = 501, kMultiSelect = 502;
inline constexpr int kAllowCopy = 550, kOverrideFont = 551, kLinkPos = 552;
inline constexpr int kTitleVarName = 600, kUrlVarName = 601, kContextMenu = 602, kSilentMode = 603;
inline constexpr int kTrapPopups = 604, kShowToolBar = 605, kShowStatusBar = 606;
inline constexpr int kNavCompAction = 607, kEnhSecurity = 608;
inline constexpr int kShowControls = 650, kLoopPlayback = 651, kObjDoneAction = 652;
inline constexpr int kObjCancelAction = 653, kObjPlayAction = 654;
inline constexpr int kX1 = 700, kY1 = 701, kX2 = 702, kY2 = 703, kEndCaps = 704;
inline constexpr int kPoints = 725;
inline constexpr int kLoopTimes = 850, kAutoSize = 851, kAutoRewind = 852;
inline constexpr int kUseBkndColor = 853, kUseInternalLoop = 854;
}  // namespace objkey

// How a key's value becomes a property value.
enum class PropRule : std::uint8_t {
  kString,      // the text as it stands
  kFile,        // the text as it stands: the name of a file of the publication (packed or beside it)
  kScript,      // 0xB6 -> CR LF
  kVarName,     // bracket form of a variable name
  kInt,         // integer (colours included)
  kShortcut,    // integer, low 16 bits
  kBool,
  kIntRange,    // integer; values outside [min, max] are refused and the line skipped
  kIntAtLeast,  // integer; values below min become min
  kIntIsOne,    // integer; the property is true when the value is 1
  kBoolNot,     // Boolean; the property takes the opposite value
  kIntBit,      // integer; the property is 1 when bit min is set, else 0
  kEditPassword,  // Boolean; when true: PasswordChar "*" and EditMask cleared
  kEditNumber,    // Boolean NumbersOnly; when true also EditMask and PasswordChar cleared
  kPosX,        // Left: the page area's origin is added at page level
  kPosY,        // Top: likewise
  kLinePoint,   // a line's end point, applied when Y2= is read
};

struct ObjectKeyRule {
  int key;                    // key number
  std::uint32_t kinds;        // bit (1 << type) for every object type that takes the key
  std::string_view property;  // published property name
  PropRule rule;
  std::int32_t min = 0;
  std::int32_t max = 0;
};

// Bit mask of object types.
constexpr std::uint32_t KindMask(std::initializer_list<int> types) {
  std::uint32_t m = 0;
  for (int t : types) m |= 1u << t;
  return m;
}
inline constexpr std::uint32_t kAllObjectKinds = 0x1FFFFFCu;  // types 2 to 24

// Keys of the objects (OBJECTTYPE=, the keys for all types, the keys by kind).
std::span<const KeyDef> ObjectKeyDefs();

// Every rule row, in table order.
std::span<const ObjectKeyRule> ObjectKeyRules();
// The rows that apply to an object of the given type for the given key (empty when the key
// does not apply to that kind). Block markers and OBJECTTYPE= have no rows.
std::span<const ObjectKeyRule* const> FindObjectKeyRules(int type, int key);

// Applies one value rule to an object (not kPosX, kPosY, kLinePoint: positions depend on the
// reader's state). False when the value was refused.
bool ApplyObjectKeyRule(ObjectDesc& obj, const ObjectKeyRule& rule, const KeyLine& line);

}  // namespace ludora
