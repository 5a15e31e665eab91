// How the commands find a page object by name: the custom windows first, then the page shown
// (with its master page), then every page from the master page on (a page not built yet is built
// when it holds the object). Each built page keeps an index of its objects by name, so a lookup
// never walks the objects of a page, nor the other pages for an object of the page shown.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <QPointer>

#include "objects/base/kind_commands.h"

namespace ludora {

class PageNavigator;
class TLudoraBackground;

class WindowObjectLookup : public ObjectLookup {
 public:
  explicit WindowObjectLookup(PageNavigator& navigator) : navigator_(navigator) {}
  TLudoraObj* FindObject(std::string_view name) override { return Locate(name).object; }
  ObjectPlace Locate(std::string_view name) override;

  // The custom windows' side: the object of that name held by a custom window, or null. Set by
  // the custom windows when they exist; until then nothing is found there.
  std::function<TLudoraObj*(std::string_view name)> findInCustomWindows;

  // Forgets every page's index (a publication was replaced, objects were added or renamed).
  void InvalidateIndexes() { indexes_.clear(); }

 private:
  struct PageIndex {
    QPointer<TLudoraBackground> background;  // guards against a freed page at the same address
    std::unordered_map<std::string, QPointer<TLudoraObj>> objects;  // upper-case name -> first
  };
  // The object of the page itself (not its master page) called name, through its index.
  TLudoraObj* FindOnPage(TLudoraBackground* background, std::string_view name, const std::string& key);
  PageIndex& IndexOf(TLudoraBackground* background);

  PageNavigator& navigator_;
  std::unordered_map<const TLudoraBackground*, PageIndex> indexes_;
};

}  // namespace ludora
