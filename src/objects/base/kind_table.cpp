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

namespace t = objtype;

constexpr ObjectKind kKinds[] = {
    {t::kArticle, New<TLudoraArticle>, RegisterArticleCommands, nullptr},
    {t::kPushButton, New<TLudoraPushBtn>, nullptr, nullptr},
    {t::kPicture, New<TLudoraPicture>, nullptr, nullptr},
    {t::kRect, New<TLudoraRect>, nullptr, nullptr},
    {t::kCircle, New<TLudoraCircle>, nullptr, nullptr},
    {t::kLine, New<TLudoraLine>, nullptr, nullptr},
    {t::kText, New<TLudoraText>, nullptr, nullptr},
    {t::kEditField, New<TLudoraEditField>, nullptr, BoundToVariable},
    {t::kListBox, New<TLudoraListBox>, RegisterListBoxCommands, nullptr},
    {t::kComboBox, New<TLudoraComboBox>, nullptr, nullptr},
    {t::kCheckBox, New<TLudoraCheckBox>, nullptr, BoundToVariable},
    {t::kRadioButton, New<TLudoraRadioBtn>, nullptr, BoundToVariable},
    {t::kWebBrowser, New<TLudoraWebBrowser>, RegisterWebBrowserCommands, nullptr},
    {t::kTimer, New<TLudoraTimer>, RegisterTimerCommands, nullptr},
    {t::kTrackBar, New<TLudoraTrackBar>, RegisterTrackBarCommands, BoundToVariable},
    {t::kRoundRect, New<TLudoraRoundRect>, nullptr, nullptr},
    {t::kMediaPlayer, New<TLudoraMediaPlayer>, RegisterMediaPlayerCommands, nullptr},
    {t::kAnimator, New<TLudoraAnimator>, RegisterAnimatorCommands, nullptr},
    {t::kGroup, New<TLudoraGroup>, nullptr, nullptr},
    {t::kContainer, New<TLudoraContainer>, nullptr, nullptr},
    {t::kFlash, New<TLudoraFlash>, RegisterFlashCommands, nullptr},
    {t::kPolygon, New<TLudoraPolygon>, nullptr, nullptr},
    {t::kLinkedArticle, New<TLudoraLinkedArticle>, nullptr, nullptr},
};

// The row of a type is found by its position.
constexpr bool OneRowPerTypeInOrder() {
  if (std::size(kKinds) != static_cast<std::size_t>(t::kLast - t::kFirst + 1)) return false;
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    if (kKinds[i].type != t::kFirst + static_cast<int>(i) || !kKinds[i].create) return false;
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
