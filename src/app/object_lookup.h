// How the commands find a page object by name: the page shown (with its master page), then
// every page from the master page on (a page not built yet is built when it holds the object).
#pragma once

#include "objects/base/kind_commands.h"

namespace ludora {

class PageNavigator;

class WindowObjectLookup : public ObjectLookup {
 public:
  explicit WindowObjectLookup(PageNavigator& navigator) : navigator_(navigator) {}
  TLudoraObj* FindObject(std::string_view name) override;

 private:
  PageNavigator& navigator_;
};

}  // namespace ludora
