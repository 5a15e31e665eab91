/*
 * Holds the static tables that map object keys of the publication text to typed key definitions
 * and to per-kind property rules, builds a lookup index over those rules, and applies one rule to
 * an object description. kObjectKeys gives each recognised key its text, value kind and number.
 * kRules gives, per key, the object kinds that take it, the published property name and a PropRule
 * that says how the parsed value is converted. On first use, Index() groups the rule rows by
 * (type, key) into one flat pointer list, so FindObjectKeyRules returns a span without scanning
 * the table. Lookup and application are separate steps: FindObjectKeyRules yields the rows, and
 * each row can be passed with the key line to ApplyObjectKeyRule, which writes the converted value
 * into the ObjectDesc or refuses it.
 */
#include "pages/objectrules.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "pages/objecttypes.h"
#include "pages/pubmodel.h"
#include "script/varname.h"

namespace ludora {

namespace {

using enum KeyType;
using enum PropRule;
namespace k = objkey;
namespace t = objtype;

// Each entry pairs the key's text with the kind of value parsed from it and its objkey number.
// Marker entries carry no "=" and so no value. LINKPOS= is listed here so it is recognised, but it
// has no row in kRules. OBJECTTYPE= has no rule row either.
constexpr KeyDef kObjectKeys[] = {
    {"OBJECTTYPE=", kInteger, k::kObjectType},
    {"NAME=", kText, k::kName},
    {"X=", kInteger, k::kX},
    {"Y=", kInteger, k::kY},
    {"W=", kInteger, k::kW},
    {"H=", kInteger, k::kH},
    {"VISIBLE=", kBoolean, k::kVisible},
    {"ENABLED=", kBoolean, k::kEnabled},
    {"TABORDER=", kInteger, k::kTabOrder},
    {"ANCHOR=", kInteger, k::kAnchor},
    {"LINECOLOR=", kInteger, k::kLineColor},
    {"LINEWIDTH=", kInteger, k::kLineWidth},
    {"LINESTYLE=", kInteger, k::kLineStyle},
    {"FILLCOLOR=", kInteger, k::kFillColor},
    {"FILLPATTERN=", kInteger, k::kFillPattern},
    {"FILLMODE=", kBoolean, k::kFillMode},
    {"GROUPBEGIN", kMarker, k::kGroupBegin},
    {"GROUPEND", kMarker, k::kGroupEnd},
    {"CONTAINERBEGIN", kMarker, k::kContainerBegin},
    {"CONTAINEREND", kMarker, k::kContainerEnd},
    {"TEXTCOLOR=", kInteger, k::kTextColor},
    {"FONT=", kText, k::kFont},
    {"FONTSIZE=", kInteger, k::kFontSize},
    {"FONTSTYLE=", kInteger, k::kFontStyle},
    {"FONTCHARSET=", kInteger, k::kFontCharset},
    {"TEXT=", kText, k::kText},
    {"OBJACTION=", kText, k::kObjAction},
    {"OBJRACTION=", kText, k::kObjRAction},
    {"HINT=", kText, k::kHint},
    {"OBJENTERACTION=", kText, k::kObjEnterAction},
    {"OBJEXITACTION=", kText, k::kObjExitAction},
    {"KEY=", kInteger, k::kKey},
    {"ALIGN=", kInteger, k::kAlign},
    {"VARNAME=", kText, k::kVarName},
    {"INITSTATE=", kInteger, k::kInitState},
    {"XPTHEME=", kBoolean, k::kXpTheme},
    {"AUTOSIZE=", kBoolean, k::kAutoSize},
    {"IMAGESTYLE=", kInteger, k::kImageStyle},
    {"UPIMAGE=", kText, k::kUpImage},
    {"DOWNIMAGE=", kText, k::kDownImage},
    {"OVERIMAGE=", kText, k::kOverImage},
    {"UPTRANSCOLOR=", kInteger, k::kUpTransColor},
    {"DOWNTRANSCOLOR=", kInteger, k::kDownTransColor},
    {"OVERTRANSCOLOR=", kInteger, k::kOverTransColor},
    {"LIBIMAGE=", kText, k::kLibImage},
    {"OVERLAYTEXT=", kBoolean, k::kOverlayText},
    {"BEVELWIDTH=", kInteger, k::kBevelWidth},
    {"DEPRESSEFFECT=", kBoolean, k::kDepressEffect},
    {"VARTYPE=", kInteger, k::kVarType},
    {"SORTED=", kBoolean, k::kSorted},
    {"MULTISELECT=", kBoolean, k::kMultiSelect},
    {"DBLCLICK=", kText, k::kDblClick},
    {"WORDWRAP=", kBoolean, k::kWordWrap},
    {"SCROLLBAR=", kBoolean, k::kScrollBar},
    {"OBJSETFOCUSACTION=", kText, k::kObjSetFocusAction},
    {"OBJLOSEFOCUSACTION=", kText, k::kObjLoseFocusAction},
    {"EDITLEN=", kInteger, k::kEditLen},
    {"EDITMASK=", kText, k::kEditMask},
    {"EDITMULTILINE=", kBoolean, k::kEditMultiLine},
    {"EDITCASE=", kInteger, k::kEditCase},
    {"EDITPASSWORD=", kBoolean, k::kEditPassword},
    {"EDITNUMBER=", kBoolean, k::kEditNumber},
    {"HMARGIN=", kInteger, k::kHMargin},
    {"VMARGIN=", kInteger, k::kVMargin},
    {"DRAGMODE=", kInteger, k::kDragMode},
    {"DROPACTION=", kText, k::kDropAction},
    {"DROPTARGET=", kText, k::kDropTarget},
    {"AUTOSTART=", kBoolean, k::kAutoStart},
    {"INTERVAL=", kInteger, k::kInterval},
    {"RUNONCE=", kBoolean, k::kRunOnce},
    {"AUTOSTOP=", kBoolean, k::kAutoStop},
    {"FILENAME=", kText, k::kFileName},
    {"PICTSTYLE=", kInteger, k::kPictStyle},
    {"PICTTRANSCOLOR=", kInteger, k::kPictTransColor},
    {"PICTMOUSEPAN=", kBoolean, k::kPictMousePan},
    {"PICTZOOMFACTOR=", kInteger, k::kPictZoomFactor},
    {"CENTERED=", kBoolean, k::kCentered},
    {"OPACITYEX=", kInteger, k::kOpacityEx},
    {"RESAMPLE=", kBoolean, k::kResample},
    {"MIN=", kInteger, k::kMin},
    {"MAX=", kInteger, k::kMax},
    {"THUMBSIZE=", kInteger, k::kThumbSize},
    {"TRACKSIZE=", kInteger, k::kTrackSize},
    {"THUMBIMAGE=", kText, k::kThumbImage},
    {"TRACKIMAGE=", kText, k::kTrackImage},
    {"THUMBTRANSCOLOR=", kInteger, k::kThumbTransColor},
    {"TRACKTRANSCOLOR=", kInteger, k::kTrackTransColor},
    {"CHANGINGACTION=", kText, k::kChangingAction},
    {"OBJDONEACTION=", kText, k::kObjDoneAction},
    {"OBJCANCELACTION=", kText, k::kObjCancelAction},
    {"OBJPLAYACTION=", kText, k::kObjPlayAction},
    {"LOOPTIMES=", kInteger, k::kLoopTimes},
    {"AUTOREWIND=", kBoolean, k::kAutoRewind},
    {"SHOWCONTROLS=", kBoolean, k::kShowControls},
    {"LOOPPLAYBACK=", kBoolean, k::kLoopPlayback},
    {"USEBKNDCOLOR=", kBoolean, k::kUseBkndColor},
    {"USEINTERNALLOOP=", kBoolean, k::kUseInternalLoop},
    {"ALLOWCOPY=", kBoolean, k::kAllowCopy},
    {"OVERRIDEFONT=", kBoolean, k::kOverrideFont},
    {"LINKPOS=", kInteger, k::kLinkPos},
    {"X1=", kInteger, k::kX1},
    {"Y1=", kInteger, k::kY1},
    {"X2=", kInteger, k::kX2},
    {"Y2=", kInteger, k::kY2},
    {"ENDCAPS=", kInteger, k::kEndCaps},
    {"POINTS=", kText, k::kPoints},
    {"TITLEVARNAME=", kText, k::kTitleVarName},
    {"URLVARNAME=", kText, k::kUrlVarName},
    {"CONTEXTMENU=", kBoolean, k::kContextMenu},
    {"SILENTMODE=", kBoolean, k::kSilentMode},
    {"TRAPPOPUPS=", kBoolean, k::kTrapPopups},
    {"SHOWTOOLBAR=", kBoolean, k::kShowToolBar},
    {"SHOWSTATUSBAR=", kBoolean, k::kShowStatusBar},
    {"NAVCOMPACTION=", kText, k::kNavCompAction},
    {"ENHSECURITY=", kBoolean, k::kEnhSecurity},
};

// Every bit from type 2 to type 24 is set, so each row using this mask is indexed under every type
// in that span.
constexpr std::uint32_t kAll = kAllObjectKinds;
// Kinds with a font.
constexpr std::uint32_t kFontKinds = KindMask({t::kPushButton, t::kCheckBox, t::kRadioButton, t::kComboBox,
                                               t::kListBox, t::kEditField, t::kText, t::kLinkedArticle,
                                               t::kArticle, t::kWebBrowser});
// Kinds with mouse enter and leave scripts.
constexpr std::uint32_t kEnterExitKinds =
    KindMask({t::kPushButton, t::kCheckBox, t::kRadioButton, t::kComboBox, t::kListBox, t::kEditField,
              t::kText, t::kPicture, t::kTrackBar, t::kAnimator, t::kLinkedArticle, t::kArticle,
              t::kWebBrowser, t::kMediaPlayer, t::kContainer, t::kPolygon});

// Per kind, the first matching branch in the order push button; check box and radio button;
// drop-down list; list box; entry field; text; timer; picture; slider; animation; linked
// article; article; line; web browser; media player; container; Flash; polygon takes the line.
// Each type belongs to exactly one branch, so the rows below list, key by key, the types
// whose branch takes it: a push button (3) never takes VARNAME=, INITSTATE= or AUTOSIZE=.
// Rectangles, ellipses, rounded rectangles and groups take only the keys for all types.
constexpr ObjectKeyRule kRules[] = {
    // Keys for all object types.
    {k::kName, kAll, "Name", kString},
    {k::kX, kAll, "Left", kPosX},
    {k::kY, kAll, "Top", kPosY},
    {k::kW, kAll, "Width", kInt},
    {k::kH, kAll, "Height", kInt},
    {k::kVisible, kAll, "VisibleState", kBool},
    {k::kEnabled, kAll, "EnabledState", kBool},
    {k::kTabOrder, kAll, "TabOrder", kInt},
    {k::kAnchor, kAll, "Align", kInt},
    {k::kLineColor, kAll, "LineColor", kInt},
    {k::kLineWidth, kAll, "LineWidth", kInt},
    {k::kLineStyle, kAll, "LineStyle", kIntRange, 0, 7},
    {k::kFillColor, kAll, "FillColor", kInt},
    {k::kFillPattern, kAll, "FillPattern", kInt},
    {k::kFillMode, kAll, "Transparent", kBool},
    // Font.
    {k::kTextColor, kFontKinds, "Font.Color", kInt},
    {k::kFont, kFontKinds, "Font.Name", kString},
    {k::kFontSize, kFontKinds, "Font.Size", kInt},
    {k::kFontStyle, kFontKinds, "Font.Style", kInt},
    {k::kFontCharset, kFontKinds, "Font.Charset", kInt},
    // Keys by kind.
    {k::kText,
     KindMask({t::kPushButton, t::kCheckBox, t::kRadioButton, t::kComboBox, t::kEditField, t::kText,
               t::kLinkedArticle, t::kListBox}),
     "Txt", kScript},  // a list box also takes the lines as its items
    {k::kObjAction,
     KindMask({t::kPushButton, t::kCheckBox, t::kRadioButton, t::kPicture, t::kPolygon, t::kAnimator,
               t::kMediaPlayer}),
     "ClickAction", kScript},
    {k::kObjAction, KindMask({t::kComboBox, t::kListBox, t::kEditField, t::kTrackBar}), "ChangeAction", kScript},
    {k::kObjAction, KindMask({t::kTimer}), "TimerAction", kScript},
    {k::kObjAction, KindMask({t::kWebBrowser}), "BeforeAction", kScript},
    {k::kObjAction, KindMask({t::kContainer}), "SizeAction", kScript},
    {k::kObjRAction, KindMask({t::kPushButton, t::kPicture, t::kPolygon}), "RClickAction", kScript},
    {k::kHint,
     KindMask({t::kPushButton, t::kCheckBox, t::kRadioButton, t::kComboBox, t::kListBox, t::kEditField,
               t::kPicture, t::kTrackBar, t::kAnimator, t::kArticle, t::kPolygon}),
     "Hint", kScript},
    {k::kObjEnterAction, kEnterExitKinds, "EnterAction", kScript},
    {k::kObjExitAction, kEnterExitKinds, "ExitAction", kScript},
    {k::kKey,
     KindMask({t::kPushButton, t::kCheckBox, t::kRadioButton, t::kComboBox, t::kListBox, t::kEditField}),
     "HotKey", kShortcut},
    {k::kAlign, KindMask({t::kPushButton, t::kCheckBox, t::kRadioButton}), "Alignment", kInt},
    {k::kAlign, KindMask({t::kTrackBar}), "Orientation", kIntRange, 0, 1},
    {k::kVarName,
     KindMask({t::kCheckBox, t::kRadioButton, t::kComboBox, t::kListBox, t::kEditField, t::kTimer,
               t::kTrackBar, t::kMediaPlayer}),
     "VarName", kVarName},
    {k::kVarName, KindMask({t::kWebBrowser}), "StatusVarName", kVarName},
    {k::kInitState, KindMask({t::kCheckBox, t::kRadioButton}), "InitialState", kInt},
    {k::kInitState, KindMask({t::kTrackBar}), "InitialValue", kInt},
    {k::kXpTheme, KindMask({t::kPushButton, t::kCheckBox, t::kRadioButton, t::kComboBox, t::kListBox}),
     "UseXPTheme", kBool},
    {k::kAutoSize, KindMask({t::kCheckBox, t::kRadioButton}), "AutoSize", kBool},
    {k::kAutoSize, KindMask({t::kAnimator}), "AutoSizing", kBool},
    {k::kImageStyle, KindMask({t::kPushButton}), "ImageStyle", kIntRange, 0, 2},
    {k::kImageStyle, KindMask({t::kFlash}), "ScaleMode", kInt},
    {k::kUpImage, KindMask({t::kPushButton}), "UpImage", kFile},
    {k::kDownImage, KindMask({t::kPushButton}), "DownImage", kFile},
    {k::kOverImage, KindMask({t::kPushButton}), "OverImage", kFile},
    {k::kUpTransColor, KindMask({t::kPushButton}), "UpTransparentColor", kInt},
    {k::kDownTransColor, KindMask({t::kPushButton}), "DownTransparentColor", kInt},
    {k::kOverTransColor, KindMask({t::kPushButton}), "OverTransparentColor", kInt},
    {k::kLibImage, KindMask({t::kPushButton}), "LibImage", kString},
    {k::kOverlayText, KindMask({t::kPushButton}), "OverlayText", kBool},
    {k::kBevelWidth, KindMask({t::kPushButton}), "BevelWidth", kInt},
    {k::kDepressEffect, KindMask({t::kPushButton}), "DepressEffect", kBool},
    {k::kVarType, KindMask({t::kComboBox, t::kListBox}), "VariableType", kInt},
    {k::kSorted, KindMask({t::kComboBox, t::kListBox}), "Sorted", kBool},
    {k::kMultiSelect, KindMask({t::kListBox}), "MultiSelect", kBool},
    {k::kDblClick, KindMask({t::kListBox}), "DblClickAction", kScript},
    {k::kWordWrap, KindMask({t::kEditField, t::kArticle}), "WordWrap", kBool},
    {k::kScrollBar, KindMask({t::kEditField}), "ScrollBar", kBool},
    {k::kScrollBar, KindMask({t::kPicture, t::kArticle}), "ScrollBars", kBool},
    {k::kScrollBar, KindMask({t::kWebBrowser}), "HideScrollBars", kBool},
    {k::kObjSetFocusAction, KindMask({t::kEditField}), "GainFocusAction", kScript},
    {k::kObjLoseFocusAction, KindMask({t::kEditField}), "LoseFocusAction", kScript},
    {k::kEditLen, KindMask({t::kEditField}), "MaxLength", kInt},
    {k::kEditMask, KindMask({t::kEditField}), "EditMask", kString},
    {k::kEditMultiLine, KindMask({t::kEditField}), "MultiLine", kBool},
    {k::kEditCase, KindMask({t::kEditField}), "CharCase", kIntRange, 0, 2},
    {k::kEditPassword, KindMask({t::kEditField}), "PasswordChar", kEditPassword},
    {k::kEditNumber, KindMask({t::kEditField}), "NumbersOnly", kEditNumber},
    {k::kHMargin, KindMask({t::kText, t::kContainer}), "HorzMargin", kInt},
    {k::kVMargin, KindMask({t::kText, t::kContainer}), "VertMargin", kInt},
    {k::kDragMode, KindMask({t::kText, t::kPolygon}), "DragMode", kInt},
    {k::kDropAction, KindMask({t::kText, t::kPolygon}), "DropAction", kScript},
    {k::kDropTarget, KindMask({t::kText, t::kPolygon}), "DropTargets", kString},
    {k::kAutoStart, KindMask({t::kTimer, t::kAnimator, t::kFlash}), "AutoStart", kBool},
    {k::kInterval, KindMask({t::kTimer}), "Interval", kInt},
    {k::kRunOnce, KindMask({t::kTimer}), "RunOnce", kBool},
    {k::kAutoStop, KindMask({t::kTimer}), "AutoStop", kBool},
    {k::kFileName, KindMask({t::kPicture, t::kAnimator, t::kPolygon}), "ImageFile", kFile},
    {k::kFileName, KindMask({t::kLinkedArticle, t::kArticle}), "TextFile", kFile},
    {k::kFileName, KindMask({t::kMediaPlayer, t::kFlash}), "FileName", kFile},
    {k::kFileName, KindMask({t::kWebBrowser}), "DefaultURL", kString},
    {k::kPictStyle, KindMask({t::kPicture}), "PaintMode", kIntRange, 0, 6},
    {k::kPictStyle, KindMask({t::kMediaPlayer}), "PaintMode", kInt},
    {k::kPictStyle, KindMask({t::kPolygon}), "UseImageRgn", kIntIsOne},
    {k::kPictTransColor, KindMask({t::kPicture, t::kPolygon}), "TransColor", kInt},
    {k::kPictMousePan, KindMask({t::kPicture}), "MouseScrollable", kBool},
    {k::kPictZoomFactor, KindMask({t::kPicture}), "ZoomFactor", kIntAtLeast, 10},
    {k::kCentered, KindMask({t::kPicture}), "Centered", kBool},
    {k::kOpacityEx, KindMask({t::kPicture, t::kPolygon}), "Opacity", kInt},
    {k::kResample, KindMask({t::kPicture}), "ResampleMode", kBool},
    {k::kMin, KindMask({t::kTrackBar}), "Minimum", kInt},
    {k::kMax, KindMask({t::kTrackBar}), "Maximum", kInt},
    {k::kThumbSize, KindMask({t::kTrackBar}), "ThumbHeight", kInt},
    {k::kTrackSize, KindMask({t::kTrackBar}), "TrackWidth", kInt},
    {k::kThumbImage, KindMask({t::kTrackBar}), "ThumbImageFile", kFile},
    {k::kTrackImage, KindMask({t::kTrackBar}), "TrackImageFile", kFile},
    {k::kThumbTransColor, KindMask({t::kTrackBar}), "ThumbTransColor", kInt},
    {k::kTrackTransColor, KindMask({t::kTrackBar}), "TrackTransColor", kInt},
    {k::kChangingAction, KindMask({t::kTrackBar}), "ChangingAction", kScript},
    {k::kObjDoneAction, KindMask({t::kAnimator, t::kMediaPlayer, t::kFlash}), "DoneAction", kScript},
    {k::kObjCancelAction, KindMask({t::kMediaPlayer, t::kFlash}), "CancelAction", kScript},
    {k::kObjPlayAction, KindMask({t::kMediaPlayer}), "PlayAction", kScript},
    {k::kLoopTimes, KindMask({t::kAnimator}), "LoopCount", kInt},
    {k::kAutoRewind, KindMask({t::kAnimator, t::kFlash}), "AutoRewind", kBool},
    {k::kShowControls, KindMask({t::kMediaPlayer}), "ShowControls", kBool},
    {k::kLoopPlayback, KindMask({t::kMediaPlayer, t::kFlash}), "Loop", kBool},
    {k::kUseBkndColor, KindMask({t::kFlash}), "UseBackgroundColor", kBool},
    {k::kUseInternalLoop, KindMask({t::kFlash}), "UseFlashLoopSettings", kBool},
    {k::kAllowCopy, KindMask({t::kLinkedArticle, t::kArticle}), "AllowCopy", kBool},
    {k::kOverrideFont, KindMask({t::kLinkedArticle, t::kArticle}), "OverrideFont", kBool},
    // LINKPOS= is recognised; no kind takes it.
    {k::kX1, KindMask({t::kLine}), "X1", kLinePoint},
    {k::kY1, KindMask({t::kLine}), "Y1", kLinePoint},
    {k::kX2, KindMask({t::kLine}), "X2", kLinePoint},
    {k::kY2, KindMask({t::kLine}), "Y2", kLinePoint},
    {k::kEndCaps, KindMask({t::kLine}), "StartCap", kIntBit, 0x1},
    {k::kEndCaps, KindMask({t::kLine}), "EndCap", kIntBit, 0x200},
    {k::kPoints, KindMask({t::kPolygon}), "Points", kString},
    {k::kTitleVarName, KindMask({t::kWebBrowser}), "TitleVarName", kVarName},
    {k::kUrlVarName, KindMask({t::kWebBrowser}), "URLVarName", kVarName},
    {k::kContextMenu, KindMask({t::kWebBrowser, t::kFlash}), "AllowContextMenu", kBool},
    {k::kSilentMode, KindMask({t::kWebBrowser}), "SilentMode", kBool},
    {k::kTrapPopups, KindMask({t::kWebBrowser}), "TrapPopupWindows", kBool},
    {k::kShowToolBar, KindMask({t::kWebBrowser}), "ShowToolBar", kBool},
    {k::kShowStatusBar, KindMask({t::kWebBrowser}), "ShowStatusBar", kBool},
    {k::kNavCompAction, KindMask({t::kWebBrowser}), "AfterAction", kScript},
    {k::kNavCompAction, KindMask({t::kFlash}), "LoadedAction", kScript},
    {k::kEnhSecurity, KindMask({t::kWebBrowser}), "EnhancedSecurity", kBool},
    {k::kEnhSecurity, KindMask({t::kFlash}), "AllowScriptAccess", kBoolNot},
};

// (type, key) -> the rows that apply, as a range of a flat list.
struct RuleIndex {
  // Pointers into kRules, laid out type by type and, within a type, by ascending key number. A row
  // whose mask holds n types appears n times. Each contiguous run is the answer for one (type,
  // key) pair.
  std::vector<const ObjectKeyRule*> flat;
  // Maps Key(type, key) to (offset into flat, run length). Only pairs with at least one row get an
  // entry, so a miss means the kind does not take that key.
  std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> ranges;

  // Built once. For each type it filters all rows by mask bit, sorts them by key, then cuts the
  // sorted list into runs of equal key. The work is types times rows, and it runs a single time.
  RuleIndex() {
    // The mask test shifts 1u by the type, so a type must stay below 32 to have a bit in the
    // 32-bit kinds mask.
    for (int type = t::kFirst; type <= t::kLast; ++type) {
      std::vector<const ObjectKeyRule*> rows;
      for (const ObjectKeyRule& r : kRules)
        if (r.kinds & (1u << type)) rows.push_back(&r);
      // The sort is stable, so rows sharing a key keep their table order, and that is the order
      // FindObjectKeyRules returns them. For a line object, ENDCAPS= yields StartCap before
      // EndCap.
      std::stable_sort(rows.begin(), rows.end(),
                       [](const ObjectKeyRule* a, const ObjectKeyRule* b) { return a->key < b->key; });
      // i marks the start of a run and j scans forward to the first row with a different key; i
      // then jumps to j, so each row is visited once.
      for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j < rows.size() && rows[j]->key == rows[i]->key) ++j;
        // The offset is taken before the insert, so it is the index of the run's first pointer.
        // Example: if flat already holds 40 pointers and a line object's run for key 704 has 2
        // rows, the entry is {40, 2}.
        ranges[Key(type, rows[i]->key)] = {static_cast<std::uint32_t>(flat.size()), static_cast<std::uint32_t>(j - i)};
        // Appending may reallocate flat, which is why ranges stores offsets rather than pointers
        // into it.
        flat.insert(flat.end(), rows.begin() + static_cast<std::ptrdiff_t>(i), rows.begin() + static_cast<std::ptrdiff_t>(j));
        i = j;
      }
    }
  }
  // Packs the type into the upper 16 bits and the key into the lower 16. Example: type 3, key 27
  // gives 0x3001B. Every objkey number is below 0x10000, so distinct table keys never share a
  // slot.
  static std::uint32_t Key(int type, int key) {
    return (static_cast<std::uint32_t>(type) << 16) | static_cast<std::uint32_t>(key & 0xFFFF);
  }
};

const RuleIndex& Index() {
  // A function-local static, so the index is built on the first call only, and concurrent first
  // calls wait for that single construction.
  static const RuleIndex index;
  return index;
}

}  // namespace

// kObjectKeys has static storage, so the span stays valid for the life of the program.
std::span<const KeyDef> ObjectKeyDefs() { return kObjectKeys; }

// The rows come back in table order, not grouped by type or key.
std::span<const ObjectKeyRule> ObjectKeyRules() { return kRules; }

// Returns the ordered rows for one (type, key) pair. A caller that loops over the result does
// nothing for an empty span.
std::span<const ObjectKeyRule* const> FindObjectKeyRules(int type, int key) {
  // An out-of-range type returns before Index() is touched, so such a call never forces the index
  // to be built.
  if (type < t::kFirst || type > t::kLast) return {};
  const RuleIndex& idx = Index();
  auto it = idx.ranges.find(RuleIndex::Key(type, key));
  // No entry means no row's mask includes this type for this key. Marker keys and OBJECTTYPE=
  // always end here.
  if (it == idx.ranges.end()) return {};
  // The span points into flat, which cannot change after construction because the index is const,
  // so it stays valid for the program's life.
  return std::span<const ObjectKeyRule* const>(idx.flat.data() + it->second.first, it->second.second);
}

// Converts the parsed value of one key line according to the row's PropRule and stores it under
// the row's property name. The result is false only when a kIntRange value falls outside its
// bounds. In that case nothing is written.
bool ApplyObjectKeyRule(ObjectDesc& obj, const ObjectKeyRule& r, const KeyLine& line) {
  // Both parsed forms are read up front. Each rule uses only the one that matches its value kind.
  const std::int32_t v = line.intValue;
  const bool b = line.boolValue;
  // Every PropRule value has its own case, so every row leads to exactly one branch.
  switch (r.rule) {
    case kString:
    // The text is copied into an owned std::string before it is stored, so the object does not
    // depend on the line's buffer.
    case kFile: obj.Set(r.property, PropValue::Text(std::string(line.text))); break;
    // Script text is converted by ScriptText before storage rather than being kept as written.
    case kScript: obj.Set(r.property, PropValue::Text(ScriptText(line.text))); break;
    // Variable names are stored in the form NormalizeVariableName returns, not as written.
    case kVarName: obj.Set(r.property, PropValue::Text(NormalizeVariableName(line.text))); break;
    case kInt: obj.Set(r.property, PropValue::Int(v)); break;
    // Only the low 16 bits are kept. Example: 0x12345 is stored as 0x2345.
    case kShortcut: obj.Set(r.property, PropValue::Int(v & 0xFFFF)); break;
    // The value is stored as a Boolean property rather than an integer.
    case kBool: obj.Set(r.property, PropValue::Bool(b)); break;
    case kIntRange:
      // The bounds are inclusive. For LINESTYLE= (0 to 7), 7 is stored while 8 or -1 returns
      // false. For a slider's ALIGN= (0 to 1), 2 is refused.
      if (v < r.min || v > r.max) return false;
      obj.Set(r.property, PropValue::Int(v));
      break;
    // Values below the floor are clamped rather than refused. ZOOMFACTOR= 5 stores 10, while 25
    // stays 25.
    case kIntAtLeast: obj.Set(r.property, PropValue::Int(std::max(v, r.min))); break;
    // Only exactly 1 counts. For UseImageRgn, 1 gives true, while 0 or 2 gives false.
    case kIntIsOne: obj.Set(r.property, PropValue::Bool(v == 1)); break;
    // Inverts the flag. On a Flash object, ENHSECURITY= true stores AllowScriptAccess false.
    case kBoolNot: obj.Set(r.property, PropValue::Bool(!b)); break;
    // min holds a bit mask, not a bit index. Example: ENDCAPS= 0x201 gives StartCap 1 and EndCap
    // 1, while 0x200 gives StartCap 0 and EndCap 1.
    case kIntBit: obj.Set(r.property, PropValue::Int((v & r.min) != 0 ? 1 : 0)); break;
    // A false value writes nothing at all, not even the PasswordChar property itself.
    case kEditPassword:
      if (b) {
        // EditMask is cleared before the password character is set.
        obj.Set("EditMask", PropValue::Text({}));
        obj.Set(r.property, PropValue::Text("*"));
      }
      break;
    // NumbersOnly is written for both true and false. Only true also clears the other two
    // properties.
    case kEditNumber:
      if (b) {
        // When true, the edit mask and the password character are both cleared before NumbersOnly
        // is set.
        obj.Set("EditMask", PropValue::Text({}));
        obj.Set("PasswordChar", PropValue::Text({}));
      }
      // Unlike kEditPassword, this write happens whether the flag is true or false.
      obj.Set(r.property, PropValue::Bool(b));
      break;
    // These rows store the value exactly as read. No origin is added and no line end point is
    // combined here.
    case kPosX: case kPosY: case kLinePoint:
      // Positions depend on the reader's state; see ReadPublicationText.
      obj.Set(r.property, PropValue::Int(v));
      break;
  }
  // Reached by every branch except a refused kIntRange value, including kEditPassword with a false
  // flag, where nothing was written.
  return true;
}

}  // namespace ludora
