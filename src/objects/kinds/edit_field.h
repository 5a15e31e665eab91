// The edit field: a single-line masked edit (or a multi-line one) bound to a variable that
// follows every keystroke, with focus scripts, a numbers-only mode, a password character and
// files or text dropped from other programs.
#pragma once

#include <string>
#include <string_view>

#include <QLineEdit>
#include <QPlainTextEdit>

#include "objects/kinds/input_control.h"

namespace ludora {

// An edit mask of the publication, in the masked-edit conventions (see edit_field.cpp), turned
// into Qt's input mask. ok is false when the mask cannot be read (the field then has no mask).
struct EditMask {
  bool ok = true;
  QString qtMask;            // empty: no mask
  bool saveLiterals = true;  // the value keeps the literal characters
  QChar blank = QLatin1Char('_');
  std::vector<bool> literal;  // per position of the shown text
};
EditMask ParseEditMask(std::string_view mask);

// Reads as a 64-bit integer (blanks around it, an optional sign): its plain decimal form.
std::optional<std::string> PlainInteger(std::string_view text);

class TLudoraEditField;

// What both inner edits pass to their field: keys (numbers only, case, masks, Escape), focus,
// and drops from other programs.
template <class Edit>
class TFieldEdit : public Edit {
 public:
  TFieldEdit(TLudoraEditField* owner, QWidget* parent) : Edit(parent), owner_(owner) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  // A point of a drop event in the edit's own coordinates.
  virtual QPoint DropPoint(const QPoint& p) const { return p; }

  TLudoraEditField* owner_;
};

// The single-line inner edit.
class TSpecialEdit : public TFieldEdit<QLineEdit> {
  Q_OBJECT
 public:
  TSpecialEdit(TLudoraEditField* owner, QWidget* parent);
};

// The multi-line inner edit.
class TSpecialMemo : public TFieldEdit<QPlainTextEdit> {
  Q_OBJECT
 public:
  TSpecialMemo(TLudoraEditField* owner, QWidget* parent);

 protected:
  QPoint DropPoint(const QPoint& p) const override { return viewport()->mapTo(this, p); }
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

class TLudoraEditField : public TLudoraInputObj {
  Q_OBJECT
 public:
  explicit TLudoraEditField(QWidget* parent);
  bool SetProperty(std::string_view name, const PropValue& value) override;
  void Loaded() override;
  void HandleMessage(const ObjMessage& m) override;

  std::optional<std::string> CaptionText() const override { return Text(); }
  bool SetCaptionText(const std::string& text) override;
  std::string SelectedTextInfo() const override;
  std::string CursorPositionInfo() const override;
  QString SearchText() const override;
  void SelectSearchMatch(int start, int length) override;

  bool MultiLine() const { return multiLine_; }
  bool NumbersOnly() const { return numbersOnly_; }
  int MaxLength() const { return maxLength_; }
  const EditMask& Mask() const { return mask_; }
  // The text as the variable takes it (line breaks CR LF; a mask's value).
  std::string Text() const;
  QLineEdit* LineEdit() const { return line_; }
  QPlainTextEdit* Memo() const { return memo_; }
  // Times the field beeped (a refused paste).
  int Beeps() const { return beeps_; }
  // A masked field whose text, changed since it took the focus, does not satisfy its mask.
  bool MaskFails() const;

  // --- From the inner edits.
  // A key for the field: true when it was taken (Escape abandoning, a numbers-only paste,
  // a refused key); *replacement set when the key's text must change case.
  bool FieldKey(QKeyEvent* e, QString* replacement);
  void FieldFocus(bool in);
  bool AcceptsDrop(const QMimeData* data) const;
  // A drop at a point of the inner edit: files replace the text, text is inserted there.
  void Drop(const QMimeData* data, const QPoint& at);

 protected:
  void LayoutInner() override;
  bool HidesSelection() const override { return hideSelection_; }

 private:
  void CreateEdit();
  void TextEdited();
  void SetEditText(const std::string& text);
  void CheckMaskOnLeave();
  void CaretToFirstBlank();

  TSpecialEdit* line_ = nullptr;
  TSpecialMemo* memo_ = nullptr;
  bool multiLine_ = false, wordWrap_ = true, scrollBar_ = true, numbersOnly_ = false, hideSelection_ = true;
  int maxLength_ = 0;
  int charCase_ = 0;  // 0 as typed, 1 upper, 2 lower
  std::string passwordChar_;
  std::string maskText_;
  EditMask mask_;
  std::string gainFocusAction_, loseFocusAction_;
  bool fromVariable_ = false;  // the text is being set from the variable
  bool checkingMask_ = false;
  bool refocusing_ = false;
  std::string savedText_;      // the text when the field took the focus (Escape goes back to it)
  int beeps_ = 0;
};

// Escape goes to the focused field instead of the window: a masked entry whose modified text
// fails its mask abandons its changes.
bool FocusedEntryTakesEscape();

}  // namespace ludora
