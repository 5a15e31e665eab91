// The player's modal dialogs: the query dialog behind AlertBox, MessageBox and the player's own
// questions; the input dialog; the password dialog.
//
// Unattended runs: when LUDORA_DIALOG_ANSWERS is set, no dialog waits for a person. The
// variable holds the answers in order, separated by ";" (a button number, a text, or nothing
// for cancel); an exhausted list answers cancel. Each dialog writes one line to standard error
// saying what it showed and what it answered.
#pragma once

#include <QDialog>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace ludora {

// Captions and font of the publication (L_ texts, CUSTOMFONT... settings); cp1252.
struct DialogStyle {
  std::string ok = "OK";
  std::string cancel = "Annuler";
  std::string passwordTitle = "Mot de passe";
  std::string passwordMessage = "Cette publication est prot\xE9g\xE9" "e par un mot de passe.";
  std::string passwordPrompt = "Mot de passe :";
  std::string passwordError = "Mot de passe incorrect !";
  std::string fontName;  // empty: the system's dialog font
  int fontSize = 0;      // points; 0: the default
  int fontStyle = 0;     // 1 bold, 2 italic, 4 underline, 8 strike-out
  std::string alertImage;  // resolved picture files, or empty
};

// The dialogs' font (also the text of balloons and notes).
QFont DialogFont(const DialogStyle& s);

// Answers of unattended runs.
class DialogAnswers {
 public:
  static bool Unattended();
  // The next answer ("" = cancel once the list is exhausted).
  static std::string Next();
  static void Log(const std::string& what, const std::string& answer);
  static void Restart();  // back to the first answer
};

// The query dialog: title, message ("|" = line break), buttons separated by "|" (at most 50),
// an optional picture file in place of the icon. Returns the 1-based button, 0 for Escape or
// close.
class TQueryForm : public QDialog {
  Q_OBJECT
 public:
  TQueryForm(const std::string& title, const std::string& message, const std::string& buttons,
             const std::string& imageFile, const DialogStyle& style, QWidget* parent = nullptr);
  int result() const { return result_; }
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  QLabel* messageLabel() const { return message_; }
  QLabel* imageLabel() const { return image_; }
  bool questionIcon() const { return questionIcon_; }  // else the alert icon, or the picture

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int result_ = 0;
  bool questionIcon_ = false;
  std::vector<QPushButton*> buttons_;
  QLabel* message_ = nullptr;
  QLabel* image_ = nullptr;
};

int ShowQuery(const std::string& title, const std::string& message, const std::string& buttons,
              const std::string& imageFile, const DialogStyle& style, QWidget* parent = nullptr);

// The input dialog: the edited text, or nothing when cancelled.
class TInputBoxForm : public QDialog {
  Q_OBJECT
 public:
  TInputBoxForm(const std::string& title, const std::string& prompt, const std::string& initial,
                const DialogStyle& style, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }

 private:
  QLineEdit* edit_ = nullptr;
};

std::optional<std::string> ShowInputBox(const std::string& title, const std::string& prompt,
                                        const std::string& initial, const DialogStyle& style,
                                        QWidget* parent = nullptr);

inline constexpr int kPasswordOk = 6;
inline constexpr int kPasswordWrong = 7;
inline constexpr int kPasswordCancelled = 2;

class TPasswordEntryForm : public QDialog {
  Q_OBJECT
 public:
  explicit TPasswordEntryForm(const DialogStyle& style, QWidget* parent = nullptr);
  QLineEdit* edit() const { return edit_; }
  QPushButton* okButton() const { return ok_; }

 private:
  QLineEdit* edit_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// One attempt: the entry is compared with the expected password without regard to case; a wrong
// one shows the error box and fails.
int AskPassword(const std::string& expected, const DialogStyle& style, QWidget* parent = nullptr);

// The platform's file dialogs. Paths in and out are the player's (cp1252, "/" separators);
// nothing when cancelled.
//
// A filter is the publication's: description and patterns in pairs separated by "|"
// ("Textes|*.txt;*.doc|Tout|*.*"); each pair becomes one of the dialog's filters, its patterns
// matched without regard to case.
QStringList FileDialogFilters(const std::string& filter);
// Open: starts in folder (the current folder when empty); multiple allows several files, given
// as the first full name followed by each further one, separated by ";".
std::optional<std::string> ShowFileOpenBox(const std::string& title, const std::string& filter,
                                           const std::string& folder, bool multiple, QWidget* parent);
// Save: when defaultName names an existing folder the dialog starts there with no file name,
// otherwise in its folder with its file name; no extension is forced, an existing file is only
// replaced once the reader confirms, and trailing dots leave the chosen name.
std::optional<std::string> ShowFileSaveBox(const std::string& title, const std::string& filter,
                                           const std::string& defaultName, QWidget* parent);
// Folder: starts at start (a trailing separator removed); the reader may make new folders.
std::optional<std::string> ShowFolderBox(const std::string& title, const std::string& start, QWidget* parent);
// The print dialog for printer, copies 1 and collation off; true when confirmed, with the copies
// chosen. Unattended, an answer confirms with that many copies (at least 1) and an empty one
// cancels; what names the document in the log line.
bool ShowPrintDialog(QPrinter& printer, const std::string& what, int& copies, QWidget* parent = nullptr);

}  // namespace ludora
