// The publication's own extra windows: image windows, text windows and custom windows that
// borrow a page object (TFloatingWindowForm), kept in one list in opening order.
#pragma once

#include <QWidget>
#include <QPointer>
#include <QRect>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ludora {

class CommandTable;
class TLudoraBackground;
class TLudoraObj;
class TWorkForm;

enum class FloatingKind { Image = 0, Text = 1, WebPage = 2, Custom = 3 };

class TFloatingWindowForm : public QWidget {
 public:
  TFloatingWindowForm(TWorkForm& owner, FloatingKind kind, std::string name, const std::string& options);
  ~TFloatingWindowForm() override;

  FloatingKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  bool fixedPos() const { return fixedPos_; }
  bool exclusive() const { return exclusive_; }
  bool isProtected() const { return protected_; }  // "@": scripts cannot close it
  TLudoraObj* object() const { return object_; }
  // The page surface a custom window shows its object on.
  TLudoraBackground* surface() const { return surface_; }

  // Custom windows: takes obj from its page into this window; Release puts it back.
  void Borrow(TLudoraObj* obj);
  void Release();
  // Closed by the publication's end: no scripts run.
  void CloseQuietly();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  TWorkForm& owner_;
  FloatingKind kind_;
  std::string name_;
  bool fixedPos_ = false, exclusive_ = false, protected_ = false, noBorder_ = false;
  bool quiet_ = false;
  bool listed_ = true;  // in the list of open windows (until closed)
  QPoint dragFrom_;
  bool dragging_ = false;
  // Where the borrowed object came from.
  TLudoraObj* object_ = nullptr;
  TLudoraBackground* surface_ = nullptr;
  QPointer<QWidget> formerParent_;
  QRect formerGeometry_;
  bool formerVisible_ = false;
  QPointer<QWidget> formerAbove_;  // the sibling it lay under, or null when it was on top
};

// The open windows of a main window, and the commands that open and close them.
class CustomWindows {
 public:
  explicit CustomWindows(TWorkForm& owner) : owner_(owner) {}
  // The object called name in a custom window (lookup searches them first), or null.
  TLudoraObj* FindObject(std::string_view name) const;
  TFloatingWindowForm* Find(std::string_view name) const;
  const std::vector<TFloatingWindowForm*>& windows() const { return windows_; }
  void Added(TFloatingWindowForm* w) { windows_.push_back(w); }
  void Removed(TFloatingWindowForm* w);
  // The main window was minimised or restored.
  void MainMinimized(bool minimized);
  // The publication closes (or is replaced with closeAll): every window goes, "@" ones too.
  void CloseAll();

 private:
  TWorkForm& owner_;
  std::vector<TFloatingWindowForm*> windows_;
};

// The contents of a file a script names: on disk (any case), else embedded in the publication.
// False when neither has it or it is larger than limit bytes.
bool ReadPublicationFile(TWorkForm& window, const std::string& name, std::string& contents,
                         std::size_t limit = std::size_t(1) << 30);

// The custom windows of a main window.
CustomWindows& CustomWindowsOf(TWorkForm& window);
void RegisterWindowCommands(CommandTable& table, TWorkForm& window);

}  // namespace ludora
