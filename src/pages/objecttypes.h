// The object types of the publication text: the number written after OBJECTTYPE= and the class
// the object becomes.
#pragma once

#include <span>
#include <string_view>

namespace ludora {

namespace objtype {
inline constexpr int kArticle = 2;
inline constexpr int kPushButton = 3;
inline constexpr int kPicture = 4;
inline constexpr int kRect = 5;
inline constexpr int kCircle = 6;
inline constexpr int kLine = 7;
inline constexpr int kText = 8;
inline constexpr int kEditField = 9;
inline constexpr int kListBox = 10;
inline constexpr int kComboBox = 11;
inline constexpr int kCheckBox = 12;
inline constexpr int kRadioButton = 13;
inline constexpr int kWebBrowser = 14;
inline constexpr int kTimer = 15;
inline constexpr int kTrackBar = 16;
inline constexpr int kRoundRect = 17;
inline constexpr int kMediaPlayer = 18;
inline constexpr int kAnimator = 19;
inline constexpr int kGroup = 20;
inline constexpr int kContainer = 21;
inline constexpr int kFlash = 22;
inline constexpr int kPolygon = 23;
inline constexpr int kLinkedArticle = 24;
inline constexpr int kFirst = 2;
inline constexpr int kLast = 24;
}  // namespace objtype

struct ObjectTypeInfo {
  int number;
  std::string_view className;
  std::string_view kind;  // a short description
};

// The 23 types in number order.
std::span<const ObjectTypeInfo> ObjectTypes();
// nullptr for numbers outside 2 to 24 (such an OBJECTTYPE= creates nothing).
const ObjectTypeInfo* FindObjectType(int number);

}  // namespace ludora
