// The publication as the text reader leaves it: settings, menus, pages and the object tree.
// Plain data, no windows: the widget layer builds the pages and objects from it in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/objecttypes.h"
#include "startup/settings.h"

namespace ludora {

// A property value: an integer (colours included), a Boolean or a text (scripts with CR LF).
struct PropValue {
  enum class Kind : std::uint8_t { kInt, kBool, kText };
  Kind kind = Kind::kInt;
  std::int32_t i = 0;  // the integer, or 0/1 for a Boolean
  std::string s;       // the text

  static PropValue Int(std::int32_t v) { return PropValue{Kind::kInt, v, {}}; }
  static PropValue Bool(bool v) { return PropValue{Kind::kBool, v ? 1 : 0, {}}; }
  static PropValue Text(std::string v) { return PropValue{Kind::kText, 0, std::move(v)}; }
  bool operator==(const PropValue&) const = default;
};

// One object of a page, group or container. Properties carry the published property names
// of the object classes ("Name", "Left", "ClickAction", "VarName", "Font.Size", ...) in the
// order the text first set them; a later line for the same property replaces the value.
struct ObjectDesc {
  int type = 0;                           // OBJECTTYPE= number, 2 to 24 (ObjType)
  const ObjectTypeInfo* typeInfo = nullptr;
  std::vector<std::pair<std::string_view, PropValue>> props;  // names are static strings
  std::vector<std::unique_ptr<ObjectDesc>> children;          // members of a group or container

  ObjectDesc() = default;
  ObjectDesc(const ObjectDesc&) = delete;
  ObjectDesc& operator=(const ObjectDesc&) = delete;
  ~ObjectDesc();  // frees nested members without recursion (blocks may nest very deep)

  std::string_view className() const { return typeInfo ? typeInfo->className : std::string_view(); }
  void Set(std::string_view property, PropValue value);
  const PropValue* Find(std::string_view property) const;
  std::int32_t Int(std::string_view property, std::int32_t fallback = 0) const;
  bool Bool(std::string_view property, bool fallback = false) const;
  // Empty when the property is not set.
  const std::string& Text(std::string_view property) const;
  const std::string& name() const { return Text("Name"); }
};

// Every object of the list and its members, each holder before its members, in the order of the
// text, with its depth (0 for the objects of the list); f returns false to stop. Walks without
// recursion.
void ForEachObjectDesc(const std::vector<std::unique_ptr<ObjectDesc>>& objects,
                       const std::function<bool(const ObjectDesc&, std::size_t depth)>& f);

// A page and its background (TLudoraBackground) properties.
struct PageDesc {
  std::string name;                 // unique among the pages, without regard to case
  bool showMasterPage = true;       // ShowMasterPage
  int backgroundStyle = 0;          // BackgroundStyle: 0 solid, 1 gradient, 2 wallpaper
  std::int32_t color = 0xFFFFFF;    // Color
  std::string wallpaperFile;        // WallpaperFile
  int wallpaperStyle = 0;           // WallpaperStyle: 0 tiled, 1 centred, 2 stretched
  std::int32_t gradientColor1 = 0xFF0000;  // GradientColor1
  std::int32_t gradientColor2 = 0x0000FF;  // GradientColor2
  int gradientAngle = 1;            // GradientAngle: 0 horizontal, 1 vertical
  std::string enterAction;          // EnterAction (script)
  std::string exitAction;           // ExitAction (script)
  std::vector<std::uint32_t> palette;  // 256 entries 0x00BBGGRR when PAGEPALETTE= was given
  std::string effect;               // Effect
  std::string effectOptions;        // EffectOptions
  std::vector<std::unique_ptr<ObjectDesc>> objects;
};

struct Publication {
  PublicationSettings settings;
  std::optional<MenuTree> mainMenu;
  std::optional<MenuTree> trayMenu;   // only in publication mode 2
  std::vector<PageDesc> pages;        // page 0 is the master page (its name is empty)
  int linkedArticleCount = 0;
  std::size_t objectCount = 0;

  Publication() { pages.emplace_back(); }
  // Index of the first page whose name equals name without regard to case, or -1.
  int FindPageByName(std::string_view name) const;
};

}  // namespace ludora
