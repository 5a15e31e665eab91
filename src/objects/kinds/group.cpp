#include "objects/kinds/group.h"

#include <algorithm>

namespace ludora {

TLudoraGroup::TLudoraGroup(QWidget* parent) : TLudoraRepositor(parent, 20) {
  isTransparent_ = true;
}

void TLudoraGroup::LayoutFromMembers() {
  // The group reaches as far as its members do.
  int w = width(), h = height();
  for (QObject* c : children()) {
    auto* o = qobject_cast<QWidget*>(c);
    if (!o) continue;
    w = std::max(w, o->x() + o->width());
    h = std::max(h, o->y() + o->height());
  }
  resize(std::min(w, 32767), std::min(h, 32767));
}

}  // namespace ludora
