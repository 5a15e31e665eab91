/*
 * Implements the edit field: a single-line QLineEdit or a multi-line QPlainTextEdit, made again
 * whenever a style property changes after loading, and bound both ways to a script variable.
 * Variables hold text with CR LF line breaks while the Qt edits hold "\n", and the text is
 * converted each time it crosses. ParseEditMask turns a masked-edit pattern into a Qt input mask
 * plus a map of literal positions, and that map is used to read values back and to place the
 * caret. The inner edits hand keys, focus and drops to the field, which filters keys, checks the
 * mask when the focus leaves and runs the scripts. The fromVariable_ flag stops text set from the
 * variable from being written back.
 */
#include "objects/kinds/edit_field.h"

#include <charconv>
#include <limits>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "script/host.h"
#include "script/vars.h"

namespace ludora {

namespace {

inline constexpr int kFocusEvent = 26;
// The most a field takes from its variable when it sets no maximum.
inline constexpr int kDefaultMaxLength = 60000;
// Shown by CheckMaskOnLeave.
const char kInvalidInput[] = "Entr\xE9" "e d'une valeur invalide. Utilisez ECHAP pour abandonner les modifications.";

// Line breaks of any kind as CR LF.
std::string CrLf(std::string_view s) {
  // Example: "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd". A lone CR, a lone LF and a CR LF pair each
  // become one CR LF; the LF after a CR is skipped so the pair is not doubled.
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out += "\r\n";
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (s[i] == '\n') {
      out += "\r\n";
    } else {
      out += s[i];
    }
  }
  return out;
}

// CR LF text for a Qt edit (line breaks as "\n").
QString ToEditText(std::string_view crlf) {
  QString s = ToQString(crlf);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return s;
}

std::string FromEditText(const QString& s) {
  QString t = s;
  // QTextCursor::selectedText marks line breaks with U+2029; they become "\n" and then CR LF.
  t.replace(QChar(0x2029), QLatin1Char('\n'));
  return CrLf(FromQString(t));
}

// Characters that Qt's input masks read as mask characters: as literals they are escaped.
bool QtMaskMeta(char c) { return std::string_view("AaNnXx90Dd#HhBb><!\\;{}[]").find(c) != std::string_view::npos; }

}  // namespace

// The masked-edit conventions read here:
//   0 digit required, 9 digit optional, # digit or sign optional,
//   L letter required, l letter optional, A letter or digit required, a letter or digit optional,
//   C any character required, c any character optional,
//   > upper case from here, < lower case from here, <> as typed from here,
//   ! accepted and ignored (blanks are kept where typed), \ the next character as it is,
//   : and / literal separators, _ a literal blank, any other character a literal;
//   then optionally ";0" (the value leaves the literals out) or ";1" (keeps them, the default)
//   and ";c" the character shown in empty positions (default "_").
EditMask ParseEditMask(std::string_view text) {
  EditMask m;
  // Empty text gives a default EditMask with no Qt mask.
  if (text.empty()) return m;
  // The fields after the mask: the last two ";x" parts.
  std::string_view body = text;
  std::vector<std::string_view> fields;
  // At most two fields are taken, working from the right. The search stops at a semicolon that is
  // escaped or comes first. Example: "000;0;*" gives the fields "0" and "*" and the body "000";
  // "99;0" gives only the literals field.
  for (int i = 0; i < 2; ++i) {
    std::size_t semi = body.rfind(';');
    if (semi == std::string_view::npos || semi == 0 || body[semi - 1] == '\\') break;
    fields.insert(fields.begin(), body.substr(semi + 1));
    body = body.substr(0, semi);
  }
  if (!fields.empty()) {
    if (fields[0] == "0") m.saveLiterals = false;
    else if (fields[0] != "1" && !fields[0].empty()) m.ok = false;
  }
  if (fields.size() > 1) {
    if (fields[1].size() == 1) m.blank = QLatin1Char(fields[1][0]);
    else if (!fields[1].empty()) m.ok = false;
  }
  QString q;
  bool any = false;
  for (std::size_t i = 0; i < body.size() && m.ok; ++i) {
    const char c = body[i];
    // Each literal takes one shown position, so m.literal lines up with the line edit's
    // displayText. Qt mask characters are escaped so that Qt reads them as literals.
    auto literal = [&](char l) {
      if (QtMaskMeta(l)) q += QLatin1Char('\\');
      q += QChar(ToQString(std::string_view(&l, 1)).at(0));
      m.literal.push_back(true);
    };
    auto slot = [&](char qt) {
      q += QLatin1Char(qt);
      m.literal.push_back(false);
      any = true;
    };
    switch (c) {
      // Qt's meanings are the reverse: in Qt, '9' is a required digit and '0' an optional one.
      case '0': slot('9'); break;
      case '9': slot('0'); break;
      case '#': slot('#'); break;
      case 'L': slot('A'); break;
      case 'l': slot('a'); break;
      case 'A': slot('N'); break;
      case 'a': slot('n'); break;
      case 'C': slot('X'); break;
      case 'c': slot('x'); break;
      // '!' and the case switches add no literal entry because they take no shown position; an
      // entry here would shift the literal map.
      case '!': break;
      case '>': q += QLatin1Char('>'); break;
      case '<':
        // "<>" becomes Qt's '!', which turns case conversion off.
        if (i + 1 < body.size() && body[i + 1] == '>') {
          q += QLatin1Char('!');
          ++i;
        } else {
          q += QLatin1Char('<');
        }
        break;
      case '\\':
        // A trailing backslash has nothing to escape, so the mask is unreadable.
        if (i + 1 >= body.size()) m.ok = false;
        else literal(body[++i]);
        break;
      case '_': literal(' '); break;
      default: literal(c); break;
    }
  }
  // A mask without a single input position cannot be typed into.
  if (!any) m.ok = false;
  // The qWarning in CreateEdit reports this case, and the field then takes any text.
  if (!m.ok) return EditMask{false, {}, true, QLatin1Char('_'), {}};
  // Qt reads a trailing ";c" as the character shown in empty positions.
  q += QLatin1Char(';');
  q += m.blank;
  m.qtMask = q;
  return m;
}

// Example: " +0042 " gives "42", "-7" gives "-7", and "12a", an empty string or a value outside
// long long's range gives nullopt.
std::optional<std::string> PlainInteger(std::string_view text) {
  std::string_view t = TrimView(text);
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  long long v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return std::to_string(v);
}

// --- Inner edits

template <class Edit>
void TFieldEdit<Edit>::keyPressEvent(QKeyEvent* e) {
  QString text;
  // FieldKey returning true consumes the key. A replacement text that is not null is sent on in a
  // copy of the event, which carries the case change.
  if (owner_->FieldKey(e, &text)) return;
  if (!text.isNull()) {
    QKeyEvent changed(e->type(), e->key(), e->modifiers(), text, e->isAutoRepeat(), static_cast<ushort>(e->count()));
    Edit::keyPressEvent(&changed);
    return;
  }
  Edit::keyPressEvent(e);
}
template <class Edit>
void TFieldEdit<Edit>::focusInEvent(QFocusEvent* e) {
  // The edit handles the focus first, so the owner reads the text as it stands then.
  Edit::focusInEvent(e);
  owner_->FieldFocus(true);
}
template <class Edit>
void TFieldEdit<Edit>::focusOutEvent(QFocusEvent* e) {
  Edit::focusOutEvent(e);
  owner_->FieldFocus(false);
}
template <class Edit>
void TFieldEdit<Edit>::dragEnterEvent(QDragEnterEvent* e) {
  // Whether a drop is taken is left to the owner.
  if (owner_->AcceptsDrop(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}
template <class Edit>
void TFieldEdit<Edit>::dragMoveEvent(QDragMoveEvent* e) {
  if (owner_->AcceptsDrop(e->mimeData())) e->acceptProposedAction();
  else e->ignore();
}
template <class Edit>
void TFieldEdit<Edit>::dropEvent(QDropEvent* e) {
  owner_->Drop(e->mimeData(), DropPoint(e->position().toPoint()));
  e->acceptProposedAction();
}
// The two edit kinds the field creates.
template class TFieldEdit<QLineEdit>;
template class TFieldEdit<QPlainTextEdit>;

TSpecialEdit::TSpecialEdit(TLudoraEditField* owner, QWidget* parent) : TFieldEdit(owner, parent) { setFrame(false); }

TSpecialMemo::TSpecialMemo(TLudoraEditField* owner, QWidget* parent) : TFieldEdit(owner, parent) {
  setFrameShape(QFrame::NoFrame);
}

bool TSpecialMemo::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }
// Rich content is dropped and only the text is inserted.
void TSpecialMemo::insertFromMimeData(const QMimeData* source) {
  // Plain text only, as the system's edit pastes it.
  if (source->hasText()) insertPlainText(source->text());
}

// --- The field

TLudoraEditField::TLudoraEditField(QWidget* parent) : TLudoraInputObj(parent, 9) {}

bool TLudoraEditField::SetProperty(std::string_view name, const PropValue& v) {
  if (name == "MultiLine") multiLine_ = v.i != 0;
  else if (name == "WordWrap") wordWrap_ = v.i != 0;
  else if (name == "ScrollBar") scrollBar_ = v.i != 0;
  else if (name == "NumbersOnly") numbersOnly_ = v.i != 0;
  else if (name == "HideSelection") hideSelection_ = v.i != 0;
  else if (name == "MaxLength") maxLength_ = std::max(0, v.i);
  else if (name == "CharCase") charCase_ = std::clamp(v.i, 0, 2);
  else if (name == "PasswordChar") passwordChar_ = v.s;
  else if (name == "EditMask") maskText_ = v.s;
  else if (name == "GainFocusAction") gainFocusAction_ = v.s;
  else if (name == "LoseFocusAction") loseFocusAction_ = v.s;
  else return TLudoraInputObj::SetProperty(name, v);
  // Once the control exists, every handled property rebuilds it.
  if (inner_) CreateEdit();  // a style changed after loading: the control is made again
  return true;
}

void TLudoraEditField::Loaded() { CreateEdit(); }

void TLudoraEditField::CreateEdit() {
  // The text is kept across the rebuild.
  const std::string keep = inner_ ? Text() : std::string();
  delete inner_;
  inner_ = nullptr;
  line_ = nullptr;
  memo_ = nullptr;
  // Multi-line fields never use a mask.
  mask_ = multiLine_ ? EditMask{} : ParseEditMask(maskText_);
  if (!mask_.ok)
    qWarning("Edit field \"%s\": the edit mask \"%s\" cannot be read; the field takes any text", name_.c_str(),
             maskText_.c_str());
  if (multiLine_) {
    memo_ = new TSpecialMemo(this, this);
    memo_->setLineWrapMode(wordWrap_ ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo_->setVerticalScrollBarPolicy(scrollBar_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo_->setHorizontalScrollBarPolicy(scrollBar_ && !wordWrap_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    memo_->setTabChangesFocus(true);
    memo_->setAcceptDrops(false);
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] { TextEdited(); });
    SetInner(memo_);
  } else {
    line_ = new TSpecialEdit(this, this);
    // A MaxLength of 0 means the default of 60000.
    line_->setMaxLength(maxLength_ > 0 ? maxLength_ : kDefaultMaxLength);
    if (!mask_.qtMask.isEmpty()) line_->setInputMask(mask_.qtMask);
    if (!passwordChar_.empty()) {
      line_->setEchoMode(QLineEdit::Password);
      line_->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(static_cast<unsigned char>(passwordChar_[0])));
    }
    // Drops stay off until the page is entered; HandleMessage turns them on and off.
    line_->setAcceptDrops(false);
    connect(line_, &QLineEdit::textChanged, this, [this] { TextEdited(); });
    SetInner(line_);
  }
  if (!keep.empty()) {
    // Under fromVariable_, restoring the text neither writes the variable nor runs the change
    // script.
    fromVariable_ = true;
    SetEditText(keep);
    fromVariable_ = false;
  }
}

void TLudoraEditField::LayoutInner() {
  if (!inner_) return;
  const int lw = std::max(0, lineWidth_);
  if (multiLine_) {
    inner_->setGeometry(ClientRect());
    return;
  }
  // One line: the height of "Mg" plus 1, centred; the outline and a margin left free.
  const int h = QFontMetrics(font_).boundingRect(QStringLiteral("Mg")).height() + 1;
  const int w = std::max(0, width() - (2 * lw + 5));
  inner_->setGeometry(lw + 4, (height() - h) / 2, w, h);
}

QString TLudoraEditField::SearchText() const {
  if (memo_) return memo_->toPlainText();
  return line_ ? line_->text() : QString();
}

void TLudoraEditField::SelectSearchMatch(int start, int length) {
  if (memo_) {
    QTextCursor c = memo_->textCursor();
    c.setPosition(start);
    // KeepAnchor turns the cursor into a selection of the match.
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    memo_->setTextCursor(c);
    memo_->ensureCursorVisible();
  } else if (line_) {
    line_->setSelection(start, length);
  }
}

std::string TLudoraEditField::Text() const {
  if (memo_) return FromEditText(memo_->toPlainText());
  if (!line_) return {};
  if (mask_.qtMask.isEmpty()) return FromQString(line_->text());
  // A masked value: empty positions as blanks, the literals kept or left out.
  const QString shown = line_->displayText();
  QString out;
  // Example: mask "00/00" shown as "12/_5" reads "12 5" when literals are left out and "12/ 5"
  // when they are kept. Positions beyond the map count as input positions.
  for (int i = 0; i < shown.size(); ++i) {
    const bool lit = static_cast<std::size_t>(i) < mask_.literal.size() && mask_.literal[static_cast<std::size_t>(i)];
    if (lit && !mask_.saveLiterals) continue;
    out += !lit && shown[i] == mask_.blank ? QLatin1Char(' ') : shown[i];
  }
  if (!passwordChar_.empty()) return FromQString(line_->text());
  return FromQString(out);
}

void TLudoraEditField::SetEditText(const std::string& text) {
  if (memo_) {
    memo_->setPlainText(ToEditText(text));
    QTextCursor c = memo_->textCursor();
    c.movePosition(QTextCursor::End);
    memo_->setTextCursor(c);
    memo_->ensureCursorVisible();
  } else if (line_) {
    line_->setText(ToQString(text));
    // The caret moves to the end without selecting.
    line_->end(false);
  }
}

bool TLudoraEditField::SetCaptionText(const std::string& text) {
  // The text is brought to CR LF first; SetEditText turns it into the edit's form.
  SetEditText(CrLf(text));
  return true;
}

void TLudoraEditField::TextEdited() {
  // Changes made from the variable are ignored.
  if (fromVariable_) return;
  if (memo_) {
    const int max = maxLength_ > 0 ? maxLength_ : kDefaultMaxLength;
    // characterCount includes the final paragraph separator, hence the -1; the count is of "\n"
    // text, not CR LF. Example: with a maximum of 10, an 11th character is cut off.
    if (memo_->document()->characterCount() - 1 > max) {
      // Over the maximum: the text is cut back (this comes again with the cut text).
      QString t = memo_->toPlainText().left(max);
      memo_->setPlainText(t);
      memo_->moveCursor(QTextCursor::End);
      return;
    }
  }
  if (!host_) return;
  if (!varName_.empty()) {
    // The flag makes the OM_VARCHANGED message that this write sets off leave the edit alone.
    fromVariable_ = true;
    host_->vars().SetVariable(varName_, Text());
    fromVariable_ = false;
  }
  if (!host_->IsStarting()) RunObjectScript(changeAction_, objevent::kEditChange, 0);
}

void TLudoraEditField::HandleMessage(const ObjMessage& m) {
  TLudoraInputObj::HandleMessage(m);
  switch (m.msg) {
    case OM_INITIALIZE:
      if (!inner_) CreateEdit();
      SetEditText(txt_);
      // savedText_ becomes the baseline used by Escape and by the mask check.
      CaretToFirstBlank();
      savedText_ = Text();
      // On a restart, a field with no starting text clears its variable.
      if (txt_.empty() && !varName_.empty() && host_ && host_->IsRestarting()) host_->vars().SetVariable(varName_, "");
      break;
    case OM_VARCHANGED:
      // Only a different value is applied, so the field's own writes and unchanged values leave
      // the caret where it is.
      if (IsBoundVariable(m.text) && !fromVariable_ && m.value != Text()) {
        const int max = maxLength_ > 0 ? maxLength_ : kDefaultMaxLength;
        std::string v = CrLf(m.value);
        // The limit is counted in bytes of the CR LF text.
        if (v.size() > static_cast<std::size_t>(max)) v.resize(static_cast<std::size_t>(max));
        fromVariable_ = true;
        SetEditText(v);
        fromVariable_ = false;
      }
      break;
    case OM_PAGEENTER:
      if (inner_) inner_->setAcceptDrops(true);
      break;
    case OM_PAGEEXIT:
      if (inner_) inner_->setAcceptDrops(false);
      break;
    default:
      break;
  }
}

bool TLudoraEditField::MaskFails() const {
  // Only a single-line masked field whose input Qt does not accept and which changed since it took
  // the focus fails, so an untouched empty field can be left.
  return line_ && !mask_.qtMask.isEmpty() && !line_->hasAcceptableInput() && Text() != savedText_;
}

bool TLudoraEditField::FieldKey(QKeyEvent* e, QString* replacement) {
  // Escape is taken only by a changed single-line masked field.
  if (e->key() == Qt::Key_Escape && line_ && !mask_.qtMask.isEmpty() && Text() != savedText_) {
    // Escape abandons the changes made since the field took the focus.
    SetEditText(savedText_);
    CaretToFirstBlank();
    return true;
  }
  // A paste into a numbers-only field inserts the clipboard only when it is a plain integer,
  // normalised (e.g. "+0042" as "42"); anything else beeps and inserts nothing.
  if (e->matches(QKeySequence::Paste) && numbersOnly_) {
    const std::optional<std::string> n = PlainInteger(FromQString(QApplication::clipboard()->text()));
    if (!n) {
      ++beeps_;
      QApplication::beep();
    } else if (line_) {
      line_->insert(ToQString(*n));
    } else if (memo_) {
      memo_->insertPlainText(ToQString(*n));
    }
    return true;
  }
  const QString t = e->text();
  // Keys without printable text, such as arrows, Backspace and Enter, go on to the edit unchanged.
  if (t.isEmpty() || !t.at(0).isPrint()) return false;
  if (numbersOnly_) {
    // Signs count as non-digits here, so any typed character other than a digit beeps and is
    // dropped.
    for (QChar c : t)
      if (!c.isDigit()) {
        ++beeps_;
        QApplication::beep();
        return true;
      }
  }
  // CharCase 1 turns typed text to upper case and 2 to lower case; a replacement is set only when
  // the case actually changes.
  if (charCase_ == 1 && t != t.toUpper()) *replacement = t.toUpper();
  else if (charCase_ == 2 && t != t.toLower()) *replacement = t.toLower();
  return false;
}

void TLudoraEditField::FieldFocus(bool in) {
  if (in && refocusing_) return;  // back after the invalid-input message: the edit goes on
  if (in) {
    savedText_ = Text();
    // Deferred until the focus change and the click that caused it have been handled, since the
    // click would move the caret again.
    if (line_ && !mask_.qtMask.isEmpty()) QTimer::singleShot(0, this, [this] { CaretToFirstBlank(); });
  } else if (!checkingMask_ && MaskFails()) {
    // Left with a value the mask refuses: the message, and the focus back in the field (after
    // the focus change in progress has ended).
    QTimer::singleShot(0, this, [this] { CheckMaskOnLeave(); });
  }
  // No focus script runs without a host, while disabled or during start-up.
  if (!host_ || !isEnabled() || host_->IsStarting()) return;
  RunObjectScript(in ? gainFocusAction_ : loseFocusAction_, kFocusEvent, kObjRunAtOnce);
}

void TLudoraEditField::CaretToFirstBlank() {
  // A masked field with nothing typed yet starts at its first place, wherever it was clicked.
  if (!line_ || mask_.qtMask.isEmpty()) return;
  const QString shown = line_->displayText();
  for (int i = 0; i < shown.size(); ++i) {
    const bool lit = static_cast<std::size_t>(i) < mask_.literal.size() && mask_.literal[static_cast<std::size_t>(i)];
    // Example: "__/__" puts the caret at 0; "1_/__" leaves it where it is.
    if (!lit && shown[i] != mask_.blank) return;
  }
  line_->setCursorPosition(0);
}

void TLudoraEditField::CheckMaskOnLeave() {
  // Checked again because the value may have changed before the timer fired. checkingMask_ keeps
  // the focus loss caused by the message box from queuing another check.
  if (checkingMask_ || !MaskFails() || !inner_) return;
  checkingMask_ = true;
  // The message is shown only when the host is a ScriptHost.
  if (auto* script = dynamic_cast<ScriptHost*>(host_)) script->ShowErrorBox(kInvalidInput);
  if (inner_) {
    // With refocusing_ set, FieldFocus keeps the old savedText_, so Escape still brings back the
    // value from before the edit.
    refocusing_ = true;
    inner_->setFocus(Qt::OtherFocusReason);
    refocusing_ = false;
  }
  checkingMask_ = false;
}

std::string TLudoraEditField::SelectedTextInfo() const {
  if (line_) return FromQString(line_->selectedText());
  // FromEditText turns the U+2029 breaks of the selection into CR LF.
  if (memo_) return FromEditText(memo_->textCursor().selectedText());
  return {};
}

std::string TLudoraEditField::CursorPositionInfo() const {
  int start = 0, length = 0;
  if (line_) {
    start = line_->hasSelectedText() ? line_->selectionStart() : line_->cursorPosition();
    length = static_cast<int>(line_->selectedText().size());
  } else if (memo_) {
    const QTextCursor c = memo_->textCursor();
    // Counted in the CR LF text: every line break before a position counts two.
    auto crlfPos = [this](int pos) {
      // The block number equals the count of line breaks before pos, and each one adds a character
      // in CR LF form.
      return pos + memo_->document()->findBlock(pos).blockNumber();
    };
    start = crlfPos(c.selectionStart());
    // Example: in "ab\ncd" with the caret before "c" (position 3, block 1) and no selection, start
    // is 4 and the result is "5": one past the end of the selection, counted from 1.
    length = crlfPos(c.selectionEnd()) - start;
  } else {
    return {};
  }
  return std::to_string(start + length + 1);
}

bool TLudoraEditField::AcceptsDrop(const QMimeData* data) const {
  return data && (data->hasUrls() || data->hasText()) && isEnabled();
}

void TLudoraEditField::Drop(const QMimeData* data, const QPoint& at) {
  if (!data) return;
  // Dropped local files replace the whole text, one path per CR LF line; links that are not local
  // files are skipped. With no local file, the drop falls back to its text.
  if (data->hasUrls()) {
    std::string names;
    for (const QUrl& url : data->urls()) {
      if (!url.isLocalFile()) continue;
      if (!names.empty()) names += "\r\n";
      names += FromQString(url.toLocalFile());
    }
    if (!names.empty()) {
      SetEditText(names);
      return;
    }
  }
  if (!data->hasText()) return;
  QString text = data->text();
  if (line_) {
    line_->setCursorPosition(line_->cursorPositionAt(at));
    line_->insert(text);
  } else if (memo_) {
    // The drop point is in edit coordinates, but cursorForPosition expects viewport coordinates.
    memo_->setTextCursor(memo_->cursorForPosition(memo_->viewport()->mapFrom(memo_, at)));
    memo_->insertPlainText(text);
  }
  inner_->setFocus(Qt::MouseFocusReason);
}

bool FocusedEntryTakesEscape() {
  // Walks up from the focused widget to the nearest edit field. Escape is taken only when that
  // field's mask fails, and a focus outside any field gives false.
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (auto* field = qobject_cast<TLudoraEditField*>(w)) return field->MaskFails();
  return false;
}

}  // namespace ludora
