#include "app/object_lookup.h"

#include "app/page_navigator.h"
#include "objects/base/page_objects.h"
#include "pages/qt/background.h"
#include "platform/core/ansi.h"

namespace ludora {

WindowObjectLookup::PageIndex& WindowObjectLookup::IndexOf(TLudoraBackground* background) {
  PageIndex& index = indexes_[background];
  if (index.background != background) {
    index.background = background;
    index.objects.clear();
    // The master page lies on the page that shows it: its objects are not the page's own.
    TLudoraBackground* master = background->MasterPage();
    ForEachObject(background, [&](TLudoraObj* o) {
      if (!o->Name().empty() && (!master || master == background || !master->isAncestorOf(o)))
        index.objects.try_emplace(AnsiUpperCase(o->Name()), o);
      return true;
    });
  }
  return index;
}

TLudoraObj* WindowObjectLookup::FindOnPage(TLudoraBackground* background, std::string_view name,
                                           const std::string& key) {
  if (!background) return nullptr;
  PageIndex& index = IndexOf(background);
  auto it = index.objects.find(key);
  if (it == index.objects.end()) return nullptr;
  TLudoraObj* o = it->second;
  if (o && AnsiSameText(o->Name(), name)) return o;
  // Freed or renamed since the index was made: make it again.
  index.background = nullptr;
  PageIndex& fresh = IndexOf(background);
  auto again = fresh.objects.find(key);
  return again == fresh.objects.end() ? nullptr : again->second.data();
}

ObjectPlace WindowObjectLookup::Locate(std::string_view name) {
  if (name.empty()) return {};
  if (findInCustomWindows)
    if (TLudoraObj* o = findInCustomWindows(name)) return {o, -1};
  const std::string key = AnsiUpperCase(name);
  const int shown = navigator_.shownPage();
  TLudoraBackground* current = navigator_.current();
  // A page whose object a command reaches keeps its objects from then on (the command may change
  // them): it is pinned.
  if (TLudoraObj* o = FindOnPage(current, name, key)) {
    navigator_.Pin(shown);
    return {o, shown};
  }
  // The master page, then the other pages in order: the description tells which page holds it.
  int page = navigator_.FindPageOfObject(name);
  if (page < 0) return {};
  TLudoraBackground* bg = navigator_.Built(page);
  if (bg == current) return {};
  if (TLudoraObj* o = FindOnPage(bg, name, key)) {
    navigator_.Pin(page);
    return {o, page};
  }
  return {};
}

}  // namespace ludora
