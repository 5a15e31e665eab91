/*
 * Shows the modal dialogs that scripts ask for: a query with buttons, an input box, a password
 * entry, file open and save, folder and print dialogs. The query, input and password forms are
 * laid out by hand in pixels from the DialogStyle's font and captions. Each Show or Ask function
 * first checks LUDORA_DIALOG_ANSWERS: when it is set, no dialog opens, and the next answer of that
 * ';'-separated list is taken and logged to stderr instead. A global index that Restart resets
 * moves through the list. Otherwise the form gets the given parent or the active window, is
 * brought to front and run modally.
 */
#include "app/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cstdio>
#include <cstdlib>

#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"

namespace ludora {
namespace {

// The position of the next answer in the list, shared by every dialog kind.
std::size_t g_answerIndex = 0;

// Carriage returns, CR-LF pairs and '|' all become line breaks: "a|b\r\nc" shows three lines.
QString Lines(const std::string& text) {
  QString s = ToQString(text);
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  s.replace(QLatin1Char('|'), QLatin1Char('\n'));
  return s;
}

// Empty text gives no buttons, empty pieces are kept ("Yes||No" gives three captions), and
// anything after the 50th caption is dropped.
std::vector<std::string> SplitButtons(const std::string& buttons) {
  std::vector<std::string> out;
  if (buttons.empty()) return out;
  std::size_t pos = 0;
  while (out.size() < 50) {
    std::size_t bar = buttons.find('|', pos);
    out.push_back(buttons.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
    if (bar == std::string::npos) break;
    pos = bar + 1;
  }
  return out;
}

int ScreenWidth() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry().width() : 1024;
}

void BringToFront(QDialog* d) {
  d->raise();
  d->activateWindow();
}

}  // namespace

// Bits 1, 2, 4 and 8 of fontStyle give bold, italic, underline and strike-out; an empty name or a
// size of zero or less keeps the application font's.
QFont DialogFont(const DialogStyle& s) {
  QFont f = QApplication::font();
  if (!s.fontName.empty()) f.setFamily(ToQString(s.fontName));
  if (s.fontSize > 0) f.setPointSize(s.fontSize);
  f.setBold(s.fontStyle & 1);
  f.setItalic(s.fontStyle & 2);
  f.setUnderline(s.fontStyle & 4);
  f.setStrikeOut(s.fontStyle & 8);
  return f;
}

bool DialogAnswers::Unattended() { return std::getenv("LUDORA_DIALOG_ANSWERS") != nullptr; }

// The answer is found by skipping g_answerIndex separators each time. With "2;;abc", answers 0 to
// 3 are "2", "", "abc" and then "", because running out of separators puts start past the end.
// Most callers treat an empty answer as a cancel.
std::string DialogAnswers::Next() {
  const char* list = std::getenv("LUDORA_DIALOG_ANSWERS");
  if (!list) return {};
  // The n-th answer of the list, read afresh so that a test may change the variable.
  std::string_view all(list);
  std::size_t start = 0;
  for (std::size_t i = 0; i < g_answerIndex; ++i) {
    std::size_t semi = all.find(';', start);
    if (semi == std::string_view::npos) {
      start = all.size() + 1;
      break;
    }
    start = semi + 1;
  }
  ++g_answerIndex;
  if (start > all.size()) return {};
  std::size_t semi = all.find(';', start);
  return Utf8ToAnsi(all.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
}

void DialogAnswers::Restart() { g_answerIndex = 0; }

void DialogAnswers::Log(const std::string& what, const std::string& answer) {
  std::string w = what;
  // Line breaks become spaces, so each answer logs a single stderr line.
  for (char& c : w)
    if (c == '\r' || c == '\n') c = ' ';
  std::fprintf(stderr, "[dialog] %s -> answered \"%s\"\n", AnsiToUtf8(w).c_str(), AnsiToUtf8(answer).c_str());
}

TQueryForm::TQueryForm(const std::string& title, const std::string& message, const std::string& buttonsText,
                       const std::string& imageFile, const DialogStyle& style, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(ToQString(title));
  setFont(DialogFont(style));
  QFontMetrics fm(font());
  std::vector<std::string> captions = SplitButtons(buttonsText);

  // Every button gets the same width: the widest caption + 16, at least 45; height is at least 25.
  int buttonWidth = 45;
  for (const auto& c : captions) buttonWidth = std::max(buttonWidth, fm.horizontalAdvance(ToQString(c)) + 16);
  int buttonHeight = std::max(25, fm.height() + 4);

  // The icon: alert with fewer than two buttons, question otherwise; a loadable picture wins.
  image_ = new QLabel(this);
  QPixmap picture;
  // The picture path is converted from ANSI to UTF-8 before loading; a picture that fails to load
  // falls back to the standard icon.
  if (!imageFile.empty()) picture.load(QString::fromStdString(AnsiToUtf8(imageFile)));
  if (picture.isNull()) {
    questionIcon_ = captions.size() >= 2;
    QStyle::StandardPixmap sp = questionIcon_ ? QStyle::SP_MessageBoxQuestion : QStyle::SP_MessageBoxWarning;
    picture = QApplication::style()->standardIcon(sp).pixmap(32, 32);
  }
  image_->setPixmap(picture);
  image_->resize(picture.size());

  message_ = new QLabel(Lines(message), this);
  message_->setTextFormat(Qt::PlainText);
  QSize textSize = fm.size(0, message_->text());
  // The message wraps only when wider than the screen's work width less the icon and 48 pixels of
  // margins.
  int maxText = ScreenWidth() - image_->width() - 48;
  if (textSize.width() > maxText) {
    message_->setWordWrap(true);
    textSize = fm.boundingRect(QRect(0, 0, maxText, 100000), Qt::TextWordWrap, message_->text()).size();
  }
  message_->resize(textSize);

  // The shorter of picture and message is centred vertically on the other.
  int imageX = 12, top = 12;
  int blockHeight = std::max(image_->height(), textSize.height());
  image_->move(imageX, top + (blockHeight - image_->height()) / 2);
  int messageX = imageX + image_->width() + 8;
  message_->move(messageX, top + (blockHeight - textSize.height()) / 2);

  // n buttons take n × (width + 8) - 8 pixels: three 60-pixel buttons take 196, so the window is
  // at least 12 + 196 + 12 = 220 wide.
  int rowWidth = captions.empty() ? 0 : static_cast<int>(captions.size()) * (buttonWidth + 8) - 8;
  int messageRight = messageX + textSize.width();
  int clientWidth = std::max(12 + rowWidth + 12, messageRight + 12);
  int buttonsY = top + blockHeight + 24;
  int clientHeight = captions.empty() ? top + blockHeight + 16 : buttonsY + buttonHeight + 16;
  // The narrower of the two blocks is centred.
  if (12 + rowWidth < messageRight) {
    int x = (clientWidth - rowWidth) / 2;
    for (std::size_t i = 0; i < captions.size(); ++i) {
      auto* b = new QPushButton(ToQString(captions[i]), this);
      b->setGeometry(x + static_cast<int>(i) * (buttonWidth + 8), buttonsY, buttonWidth, buttonHeight);
      buttons_.push_back(b);
    }
  } else {
    int shift = (clientWidth - 12 - messageRight) / 2;
    image_->move(image_->x() + shift, image_->y());
    message_->move(message_->x() + shift, message_->y());
    for (std::size_t i = 0; i < captions.size(); ++i) {
      auto* b = new QPushButton(ToQString(captions[i]), this);
      b->setGeometry(12 + static_cast<int>(i) * (buttonWidth + 8), buttonsY, buttonWidth, buttonHeight);
      buttons_.push_back(b);
    }
  }
  // A button gives its 1-based position as the result; Escape gives 0.
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    connect(buttons_[i], &QPushButton::clicked, this, [this, i] {
      result_ = static_cast<int>(i) + 1;
      accept();
    });
  }
  // The first button is the default, so Enter picks it.
  if (!buttons_.empty()) buttons_.front()->setDefault(true);
  setFixedSize(clientWidth, clientHeight);
}

void TQueryForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    result_ = 0;
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

int ShowQuery(const std::string& title, const std::string& message, const std::string& buttons,
              const std::string& imageFile, const DialogStyle& style, QWidget* parent) {
  if (DialogAnswers::Unattended()) {
    std::string a = DialogAnswers::Next();
    // atoi turns a non-number into 0, and any answer outside 0 to the number of buttons also
    // becomes 0.
    int n = std::atoi(a.c_str());
    int count = static_cast<int>(SplitButtons(buttons).size());
    if (n < 0 || n > count) n = 0;
    DialogAnswers::Log("query \"" + title + "\": " + message + " [" + buttons + "]", std::to_string(n));
    return n;
  }
  TQueryForm form(title, message, buttons, imageFile, style, parent ? parent : QApplication::activeWindow());
  BringToFront(&form);
  form.exec();
  return form.result();
}

TInputBoxForm::TInputBoxForm(const std::string& title, const std::string& prompt, const std::string& initial,
                             const DialogStyle& style, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(ToQString(title));
  setFont(DialogFont(style));
  QFontMetrics fm(font());
  auto* label = new QLabel(Lines(prompt), this);
  QSize promptSize = fm.size(0, label->text());
  label->setGeometry(12, 12, promptSize.width(), promptSize.height());
  edit_ = new QLineEdit(ToQString(initial), this);
  // The entry is at least 200 pixels wide, and the window fits both it and the prompt with
  // 12-pixel margins.
  int editWidth = std::max(edit_->sizeHint().width(), 200);
  int clientWidth = std::max(editWidth + 24, promptSize.width() + 24);
  int editY = 12 + promptSize.height() + 8;
  edit_->setGeometry(12, editY, clientWidth - 24, edit_->sizeHint().height());
  int bw = std::max(fm.horizontalAdvance(ToQString(style.ok)), fm.horizontalAdvance(ToQString(style.cancel))) + 16;
  int bh = std::max(25, fm.height() + 4);
  int by = editY + edit_->height() + 12;
  auto* ok = new QPushButton(ToQString(style.ok), this);
  auto* cancel = new QPushButton(ToQString(style.cancel), this);
  // OK and Cancel share one width and sit either side of the middle with an 8-pixel gap.
  ok->setGeometry(clientWidth / 2 - 4 - bw, by, bw, bh);
  cancel->setGeometry(clientWidth / 2 + 4, by, bw, bh);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(clientWidth, by + bh + 12);
}

std::optional<std::string> ShowInputBox(const std::string& title, const std::string& prompt,
                                        const std::string& initial, const DialogStyle& style, QWidget* parent) {
  if (DialogAnswers::Unattended()) {
    std::string a = DialogAnswers::Next();
    DialogAnswers::Log("input \"" + title + "\": " + prompt, a);
    // An empty answer cancels, so an unattended run cannot give empty text; an interactive OK with
    // an empty entry returns "".
    if (a.empty()) return std::nullopt;
    return a;
  }
  TInputBoxForm form(title, prompt, initial, style, parent ? parent : QApplication::activeWindow());
  BringToFront(&form);
  if (form.exec() != QDialog::Accepted) return std::nullopt;
  return FromQString(form.edit()->text());
}

TPasswordEntryForm::TPasswordEntryForm(const DialogStyle& style, QWidget* parent) : QDialog(parent) {
  setWindowTitle(ToQString(style.passwordTitle));
  setFont(DialogFont(style));
  QFontMetrics fm(font());
  auto* lock = new QLabel(this);
  QPixmap lockPicture = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32);
  lock->setPixmap(lockPicture);
  lock->setGeometry(12, 12, 32, 32);
  auto* message = new QLabel(Lines(style.passwordMessage), this);
  QSize ms = fm.size(0, message->text());
  message->setGeometry(12 + 32 + 8, 12 + std::max(0, (32 - ms.height()) / 2), ms.width(), ms.height());
  auto* prompt = new QLabel(ToQString(style.passwordPrompt), this);
  QSize ps = fm.size(0, prompt->text());
  edit_ = new QLineEdit(this);
  edit_->setEchoMode(QLineEdit::Password);
  int editWidth = 160;
  int bw = std::max(fm.horizontalAdvance(ToQString(style.ok)), fm.horizontalAdvance(ToQString(style.cancel))) + 16;
  int bh = std::max(25, fm.height() + 4);
  // The window width is the largest of the message row, the prompt-and-entry row and the
  // two-button row.
  int clientWidth = std::max({32 + ms.width() + 32, ps.width() + 8 + editWidth + 28, 2 * bw + 8 + 24});
  int rowY = 12 + std::max(32, ms.height()) + 16;
  int rowWidth = ps.width() + 8 + editWidth;
  int rowX = (clientWidth - rowWidth) / 2;
  int editHeight = edit_->sizeHint().height();
  prompt->setGeometry(rowX, rowY + (editHeight - ps.height()) / 2, ps.width(), ps.height());
  edit_->setGeometry(rowX + ps.width() + 8, rowY, editWidth, editHeight);
  int by = rowY + editHeight + 16;
  ok_ = new QPushButton(ToQString(style.ok), this);
  auto* cancel = new QPushButton(ToQString(style.cancel), this);
  ok_->setGeometry(clientWidth / 2 - 4 - bw, by, bw, bh);
  cancel->setGeometry(clientWidth / 2 + 4, by, bw, bh);
  // OK stays disabled until something is typed, so an accepted dialog always has text.
  ok_->setEnabled(false);
  ok_->setDefault(true);
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) { ok_->setEnabled(!t.isEmpty()); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(clientWidth, by + bh + 12);
}

// Returns kPasswordOk when the text matches expected with AnsiSameText, kPasswordCancelled on
// cancel or an empty unattended answer, and otherwise shows passwordError with a single OK button
// before returning kPasswordWrong.
int AskPassword(const std::string& expected, const DialogStyle& style, QWidget* parent) {
  std::string entered;
  if (DialogAnswers::Unattended()) {
    entered = DialogAnswers::Next();
    // The unattended log masks the password.
    DialogAnswers::Log("password \"" + style.passwordTitle + "\"", entered.empty() ? "" : "********");
    if (entered.empty()) return kPasswordCancelled;
  } else {
    TPasswordEntryForm form(style, parent ? parent : QApplication::activeWindow());
    BringToFront(&form);
    if (form.exec() != QDialog::Accepted) return kPasswordCancelled;
    entered = FromQString(form.edit()->text());
  }
  if (AnsiSameText(entered, expected)) return kPasswordOk;
  ShowQuery(style.passwordTitle, style.passwordError, style.ok, style.alertImage, style, parent);
  return kPasswordWrong;
}

// ---------------------------------------------------------------------------------------------
// File and folder dialogs

namespace {

QString NativeQ(const std::string& path) { return QString::fromStdString(ToNativePath(path)); }
std::string FromNativeQ(const QString& path) { return FromNativePath(path.toStdString()); }

// "*.*" is every file here; a pattern is also given in capitals and small letters since names
// written on another system come in either.
QString Patterns(const std::string& patterns) {
  QStringList out;
  for (const QString& raw : ToQString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    QString p = raw.trimmed();
    if (p.isEmpty()) continue;
    if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    for (const QString& v : {p, p.toLower(), p.toUpper()})
      if (!out.contains(v)) out << v;
  }
  return out.join(QLatin1Char(' '));
}

std::string JoinedLog(const std::string& kind, const std::string& title, const std::string& detail) {
  return kind + " \"" + title + "\": " + detail;
}

std::optional<std::string> Unanswered(const std::string& what) {
  std::string a = DialogAnswers::Next();
  DialogAnswers::Log(what, a);
  if (a.empty()) return std::nullopt;
  return a;
}

std::string WithoutTrailingDots(std::string name) {
  while (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

}  // namespace

// The filter alternates description and patterns: "Text|*.txt|All|*.*" gives "Text (*.txt *.TXT)"
// and "All (*)". An empty filter gives one empty piece and so no filters.
QStringList FileDialogFilters(const std::string& filter) {
  QStringList out;
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= filter.size()) {
    std::size_t bar = filter.find('|', pos);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(pos, bar - pos));
    pos = bar + 1;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {  // a description without patterns is left out
    const std::string& description = parts[i];
    QString p = Patterns(parts[i + 1]);
    if (p.isEmpty()) continue;
    // The dialog reads the patterns from the last parentheses of each filter.
    out << ToQString(description).trimmed() + QStringLiteral(" (") + p + QLatin1Char(')');
  }
  return out;
}

std::optional<std::string> ShowFileOpenBox(const std::string& title, const std::string& filter,
                                           const std::string& folder, bool multiple, QWidget* parent) {
  if (DialogAnswers::Unattended())
    return Unanswered(JoinedLog(multiple ? "open several" : "open", title, "[" + filter + "] in \"" + folder + "\""));
  QFileDialog d(parent ? parent : QApplication::activeWindow(), ToQString(title));
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  d.setDirectory(folder.empty() ? QDir::currentPath() : NativeQ(folder));
  QStringList filters = FileDialogFilters(filter);
  if (!filters.isEmpty()) d.setNameFilters(filters);
  d.setSizeGripEnabled(true);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  std::string out;
  // Several chosen files come back joined with ';'.
  for (const QString& f : d.selectedFiles()) out += (out.empty() ? "" : ";") + FromNativeQ(f);
  return out;
}

std::optional<std::string> ShowFileSaveBox(const std::string& title, const std::string& filter,
                                           const std::string& defaultName, QWidget* parent) {
  if (DialogAnswers::Unattended()) {
    auto a = Unanswered(JoinedLog("save", title, "[" + filter + "] as \"" + defaultName + "\""));
    // Trailing dots are stripped, and a name left empty counts as a cancel.
    if (a) a = WithoutTrailingDots(*a);
    return a && !a->empty() ? a : std::nullopt;
  }
  QFileDialog d(parent ? parent : QApplication::activeWindow(), ToQString(title));
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  QStringList filters = FileDialogFilters(filter);
  if (!filters.isEmpty()) d.setNameFilters(filters);
  d.setSizeGripEnabled(true);
  // A defaultName that is an existing folder opens the dialog there; otherwise its folder part is
  // the start and its file name is preselected.
  if (!defaultName.empty() && DirectoryExistsNative(ToNativePath(defaultName))) {
    d.setDirectory(NativeQ(defaultName));
  } else if (!defaultName.empty()) {
    std::string folder = ExtractFilePath(defaultName);
    d.setDirectory(folder.empty() ? QDir::currentPath() : NativeQ(folder));
    d.selectFile(ToQString(ExtractFileName(defaultName)));
  }
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  // "report." becomes "report"; a name of dots only becomes empty and counts as a cancel.
  std::string chosen = WithoutTrailingDots(FromNativeQ(d.selectedFiles().first()));
  if (chosen.empty()) return std::nullopt;
  return chosen;
}

std::optional<std::string> ShowFolderBox(const std::string& title, const std::string& start, QWidget* parent) {
  // The trailing delimiter is removed only from paths longer than one character, so a root such as
  // "/" is kept.
  std::string folder = start.size() > 1 ? ExcludeTrailingPathDelimiter(start) : start;
  if (DialogAnswers::Unattended()) return Unanswered(JoinedLog("folder", title, "from \"" + folder + "\""));
  QFileDialog d(parent ? parent : QApplication::activeWindow(), ToQString(title));
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly, true);
  if (!folder.empty()) d.setDirectory(NativeQ(folder));
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
  return FromNativeQ(d.selectedFiles().first());
}

bool ShowPrintDialog(QPrinter& printer, const std::string& what, int& copies, QWidget* parent) {
  // Copies and collation are reset before each dialog, so earlier settings do not carry over.
  printer.setCopyCount(1);
  printer.setCollateCopies(false);
  if (DialogAnswers::Unattended()) {
    std::string a = DialogAnswers::Next();
    DialogAnswers::Log("print \"" + what + "\"", a);
    if (a.empty()) return false;
    // The answer is the number of copies, at least 1: "abc" gives 1, and an empty answer cancels.
    copies = std::max(1, std::atoi(a.c_str()));
    return true;
  }
  QPrintDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return false;
  copies = std::max(1, printer.copyCount());
  QCoreApplication::processEvents();  // what the dialog left pending
  return true;
}

}  // namespace ludora
