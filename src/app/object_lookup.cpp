#include "app/object_lookup.h"

#include "app/page_navigator.h"
#include "objects/base/page_objects.h"

namespace ludora {

TLudoraObj* WindowObjectLookup::FindObject(std::string_view name) {
  if (TLudoraObj* o = FindObjectByName(navigator_.current(), name)) return o;
  int page = navigator_.FindPageOfObject(name);
  return page < 0 ? nullptr : FindObjectByName(navigator_.Built(page), name, false);
}

}  // namespace ludora
