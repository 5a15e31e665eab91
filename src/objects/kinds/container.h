// The container: a holder of objects with an outline and margins that places its anchored
// members and runs its SizeAction when its size changes.
#pragma once

#include <string>

#include <QSize>

#include "objects/base/ludora_obj.h"

namespace ludora {

class TLudoraContainer : public TLudoraRepositor {
  Q_OBJECT
 public:
  explicit TLudoraContainer(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  int VertMargin() const { return vertMargin_; }
  int HorzMargin() const { return horzMargin_; }
  void SetVertMargin(int v);
  void SetHorzMargin(int v);
  const std::string& SizeAction() const { return sizeAction_; }
  QRect ClientArea() const;
  void Realign() override;
  void HandleMessage(const ObjMessage& m) override;
  void LayoutFromMembers() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  int vertMargin_ = 0;
  int horzMargin_ = 0;
  std::string sizeAction_;
  QSize recorded_;
  bool recordedSet_ = false;
};

}  // namespace ludora
