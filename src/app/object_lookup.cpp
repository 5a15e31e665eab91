#include "app/object_lookup.h"

#include "app/page_navigator.h"
#include "objects/base/page_objects.h"

namespace ludora {

TLudoraObj* WindowObjectLookup::FindObject(std::string_view name) {
  if (TLudoraObj* o = FindObjectByName(navigator_.current(), name)) return o;
  for (TLudoraBackground* page : navigator_.backgrounds())
    if (TLudoraObj* o = FindObjectByName(page, name, false)) return o;
  return nullptr;
}

}  // namespace ludora
