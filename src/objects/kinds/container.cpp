/*
 * Places a container's anchored members inside its client area, which is the rectangle left after
 * the outline and the margins. Changing a margin or resizing realigns the members. On a resize,
 * nested containers realign themselves and other objects get an OM_REALIGN message. The size
 * recorded at initialization lets the SizeAction script run only when the size really changes.
 */
#include "objects/kinds/container.h"

namespace ludora {

TLudoraContainer::TLudoraContainer(QWidget* parent) : TLudoraRepositor(parent, 21) {}

bool TLudoraContainer::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "VertMargin") SetVertMargin(v.i);
  else if (name == "HorzMargin") SetHorzMargin(v.i);
  else if (name == "SizeAction") sizeAction_ = v.s;
  else return TLudoraRepositor::SetProperty(name, v);
  return true;
}

void TLudoraContainer::SetVertMargin(int v) {
  if (v == vertMargin_) return;
  vertMargin_ = v;
  Realign();
}

void TLudoraContainer::SetHorzMargin(int v) {
  if (v == horzMargin_) return;
  horzMargin_ = v;
  Realign();
}

// Example: 200x100 with line width 2, horizontal margin 5 and vertical margin 3 gives a 186x90
// area at (7,5). Values of 0 or less are skipped.
QRect TLudoraContainer::ClientArea() const {
  QRect r = rect();
  if (lineWidth_ > 0) r.adjust(lineWidth_, lineWidth_, -lineWidth_, -lineWidth_);
  if (horzMargin_ > 0) r.adjust(horzMargin_, 0, -horzMargin_, 0);
  if (vertMargin_ > 0) r.adjust(0, vertMargin_, 0, -vertMargin_);
  return r;
}

void TLudoraContainer::Realign() { AlignChildren(this, ClientArea()); }

void TLudoraContainer::LayoutFromMembers() { Realign(); }

void TLudoraContainer::HandleMessage(const ObjMessage& m) {
  if (m.msg == OM_INITIALIZE) {
    recorded_ = size();
    recordedSet_ = true;
  }
  TLudoraRepositor::HandleMessage(m);
}

void TLudoraContainer::resizeEvent(QResizeEvent* e) {
  TLudoraRepositor::resizeEvent(e);
  Realign();
  ObjMessage realign;
  realign.msg = OM_REALIGN;
  // Only direct children are reached; nested containers pass the realignment on in their own
  // resize.
  for (QObject* c : children()) {
    if (auto* o = qobject_cast<TLudoraContainer*>(c)) o->Realign();
    else if (auto* obj = qobject_cast<TLudoraObj*>(c)) obj->HandleMessage(realign);
  }
  // Runs only when enabled, after initialization and outside start-up. recorded_ is updated before
  // the script runs, so a resize made by the script is compared with the new size.
  if (enabledState_ && recordedSet_ && size() != recorded_ && !(host_ && host_->IsStarting())) {
    recorded_ = size();
    RunObjectScript(sizeAction_, objevent::kContainerResized, 0);
  }
}

}  // namespace ludora
