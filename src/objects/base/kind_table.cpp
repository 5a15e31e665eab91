#include "objects/base/kind_table.h"

#include <iterator>

#include "objects/kinds/animator.h"
#include "objects/kinds/article.h"
#include "objects/kinds/check_box.h"
#include "objects/kinds/combo_box.h"
#include "objects/kinds/container.h"
#include "objects/kinds/edit_field.h"
#include "objects/kinds/ellipse.h"
#include "objects/kinds/flash.h"
#include "objects/kinds/group.h"
#include "objects/kinds/line.h"
#include "objects/kinds/list_box.h"
#include "objects/kinds/media_player.h"
#include "objects/kinds/picture.h"
#include "objects/kinds/polygon.h"
#include "objects/kinds/push_button.h"
#include "objects/kinds/radio_button.h"
#include "objects/kinds/rect.h"
#include "objects/kinds/round_rect.h"
#include "objects/kinds/text.h"
#include "objects/kinds/timer.h"
#include "objects/kinds/track_bar.h"
#include "objects/kinds/web_browser.h"
#include "pages/objecttypes.h"
#include "pages/pubmodel.h"

namespace ludora {

namespace {

template <class T>
TLudoraObj* New(QWidget* parent) {
  return new T(parent);
}

// Check boxes, radio buttons, edit fields and track bars set their variable when the
// publication starts (or clear it when it restarts); a checked radio button rewrites it when its
// caption changes.
bool BoundToVariable(const ObjectDesc& d) { return !d.Text("VarName").empty(); }

// Shapes, labels, push buttons and groups keep only what their description and the commands give.
bool Always(const ObjectDesc&) { return true; }
// A picture the reader can scroll keeps where it was scrolled to.
bool FixedPicture(const ObjectDesc& d) { return d.Int("ScrollBars") == 0 && d.Int("MouseScrollable") == 0; }

namespace t = objtype;

constexpr ObjectKind kKinds[] = {
    {t::kArticle, New<TLudoraArticle>, RegisterArticleCommands, nullptr, nullptr},
    {t::kPushButton, New<TLudoraPushBtn>, nullptr, nullptr, Always},
    {t::kPicture, New<TLudoraPicture>, nullptr, nullptr, FixedPicture},
    {t::kRect, New<TLudoraRect>, nullptr, nullptr, Always},
    {t::kCircle, New<TLudoraCircle>, nullptr, nullptr, Always},
    {t::kLine, New<TLudoraLine>, nullptr, nullptr, Always},
    {t::kText, New<TLudoraText>, nullptr, nullptr, Always},
    {t::kEditField, New<TLudoraEditField>, nullptr, BoundToVariable, nullptr},
    {t::kListBox, New<TLudoraListBox>, RegisterListBoxCommands, nullptr, nullptr},
    {t::kComboBox, New<TLudoraComboBox>, nullptr, nullptr, nullptr},
    {t::kCheckBox, New<TLudoraCheckBox>, nullptr, BoundToVariable, nullptr},
    {t::kRadioButton, New<TLudoraRadioBtn>, nullptr, BoundToVariable, nullptr},
    {t::kWebBrowser, New<TLudoraWebBrowser>, RegisterWebBrowserCommands, nullptr, nullptr},
    {t::kTimer, New<TLudoraTimer>, RegisterTimerCommands, nullptr, nullptr},
    {t::kTrackBar, New<TLudoraTrackBar>, RegisterTrackBarCommands, BoundToVariable, nullptr},
    {t::kRoundRect, New<TLudoraRoundRect>, nullptr, nullptr, Always},
    {t::kMediaPlayer, New<TLudoraMediaPlayer>, RegisterMediaPlayerCommands, nullptr, nullptr},
    {t::kAnimator, New<TLudoraAnimator>, RegisterAnimatorCommands, nullptr, nullptr},
    {t::kGroup, New<TLudoraGroup>, nullptr, nullptr, Always},
    {t::kContainer, New<TLudoraContainer>, nullptr, nullptr, nullptr},
    {t::kFlash, New<TLudoraFlash>, RegisterFlashCommands, nullptr, nullptr},
    {t::kPolygon, New<TLudoraPolygon>, nullptr, nullptr, Always},
    {t::kLinkedArticle, New<TLudoraLinkedArticle>, nullptr, nullptr, nullptr},
};

// The row of a type is found by its position. (Only numbers are compared: comparing function
// addresses is not a constant expression under UndefinedBehaviorSanitizer; the kind table's
// test creates an object of every type.)
constexpr bool OneRowPerTypeInOrder() {
  if (std::size(kKinds) != static_cast<std::size_t>(t::kLast - t::kFirst + 1)) return false;
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    if (kKinds[i].type != t::kFirst + static_cast<int>(i)) return false;
  return true;
}
static_assert(OneRowPerTypeInOrder(), "kKinds needs one row per object type, in type order");

}  // namespace

std::span<const ObjectKind> ObjectKinds() { return kKinds; }

const ObjectKind* FindObjectKind(int type) {
  if (type < t::kFirst || type > t::kLast) return nullptr;
  return &kKinds[type - t::kFirst];
}

}  // namespace ludora
