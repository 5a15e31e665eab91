// The text label and what the three text kinds share: variable fields, links that run scripts
// or jump to bookmarks, and the settings of their rich-text view.
#pragma once

#include <string>
#include <vector>

#include "objects/base/drag_obj.h"

class QTextDocument;

namespace ludora {

class TRichView;

namespace textkind {
// Builds the variable fields of doc, each showing its variable's value.
void BuildFields(QTextDocument* doc, ObjectHost* host);
// Supplies again the fields whose name contains changed ("[NAME]"); true when one changed.
bool RefreshFields(QTextDocument* doc, ObjectHost* host, const std::string& changed);
// The names (upper case, in brackets) of doc's fields.
std::vector<std::string> FieldNames(const QTextDocument* doc);
// A click on a link: sets [HyperlinkClickedText]; a target starting with ":" scrolls view to
// that bookmark (when there is a view), any other is a script whose "¶" separate its lines,
// run by obj with event code 12, deferred.
void LinkClicked(TLudoraObj* obj, TRichView* view, const QString& text, const QString& target);
// The view's common settings for obj.
void SetUpView(TRichView* view, TLudoraObj* obj, ObjectHost* host, bool transparent);
}  // namespace textkind

// Formatted text label.
class TLudoraText : public TLudoraDragObj {
  Q_OBJECT
 public:
  explicit TLudoraText(QWidget* parent);

  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;
  void SetTxt(const std::string& v) override;
  void HandleMessage(const ObjMessage& m) override;
  void SetLineWidth(int v) override;
  void SetTransparent(bool v) override;
  void SetFillPattern(int v) override;

  std::optional<std::string> CaptionText() const override;
  bool SetCaptionText(const std::string& text) override;
  std::string SelectedTextInfo() const override;
  void RefreshFromScript() override { Reload(); }
  QWidget* InnerControl() const override;
  QString SearchText() const override;
  void SelectSearchMatch(int start, int length) override;

  TRichView* View() const { return view_; }
  int HorzMargin() const { return horzMargin_; }
  int VertMargin() const { return vertMargin_; }
  // The rectangle the view fills.
  QRect ClientArea() const;

 protected:
  void FontChanged() override;
  void FillChanged() override;
  bool PaintChildToDC(QPainter& p, QWidget* child) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Reload();
  void Realign();
  TRichView* view_;
  int horzMargin_ = 0, vertMargin_ = 0;
  bool wordWrap_ = true;
  bool loaded_ = false;
};

}  // namespace ludora
