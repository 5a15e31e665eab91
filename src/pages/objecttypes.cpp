/*
 * Maps each OBJECTTYPE= number to its class name and short description through one constant table.
 * FindObjectType turns a number into a table index by subtracting kFirst, and ObjectTypes hands
 * out the whole table in number order.
 */
#include "pages/objecttypes.h"

namespace ludora {

namespace {

// Entries must stay in number order with no gaps, because the lookup indexes by position and never
// reads the number field.
constexpr ObjectTypeInfo kTypes[] = {
    {objtype::kArticle, "TLudoraArticle", "rich-text article loaded from a file"},
    {objtype::kPushButton, "TLudoraPushBtn", "push button"},
    {objtype::kPicture, "TLudoraPicture", "picture"},
    {objtype::kRect, "TLudoraRect", "rectangle"},
    {objtype::kCircle, "TLudoraCircle", "ellipse"},
    {objtype::kLine, "TLudoraLine", "line"},
    {objtype::kText, "TLudoraText", "text"},
    {objtype::kEditField, "TLudoraEditField", "text entry field"},
    {objtype::kListBox, "TLudoraListBox", "list box"},
    {objtype::kComboBox, "TLudoraComboBox", "drop-down list"},
    {objtype::kCheckBox, "TLudoraCheckBox", "check box"},
    {objtype::kRadioButton, "TLudoraRadioBtn", "radio button"},
    {objtype::kWebBrowser, "TLudoraWebBrowser", "web browser"},
    {objtype::kTimer, "TLudoraTimer", "timer"},
    {objtype::kTrackBar, "TLudoraTrackBar", "slider"},
    {objtype::kRoundRect, "TLudoraRoundRect", "rounded rectangle"},
    {objtype::kMediaPlayer, "TLudoraMediaPlayer", "media player"},
    {objtype::kAnimator, "TLudoraAnimator", "animation player"},
    {objtype::kGroup, "TLudoraGroup", "group"},
    {objtype::kContainer, "TLudoraContainer", "container"},
    {objtype::kFlash, "TLudoraFlash", "Flash movie"},
    {objtype::kPolygon, "TLudoraPolygon", "polygon"},
    {objtype::kLinkedArticle, "TLudoraLinkedArticle", "linked article"},
};
// Checks only that the count matches the range, not the order of the entries.
static_assert(std::size(kTypes) == objtype::kLast - objtype::kFirst + 1);

}  // namespace

std::span<const ObjectTypeInfo> ObjectTypes() { return kTypes; }

const ObjectTypeInfo* FindObjectType(int number) {
  if (number < objtype::kFirst || number > objtype::kLast) return nullptr;
  // For example, 5 (kRect) gives index 3, the fourth entry.
  return &kTypes[number - objtype::kFirst];
}

}  // namespace ludora
