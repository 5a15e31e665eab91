/*
 * Opens and closes the publication's extra windows for the script commands that
 * RegisterWindowCommands binds: image, text and custom windows, and the two close commands. Each
 * window is a TFloatingWindowForm that adds itself to its main window's CustomWindows list when
 * built and leaves it in closeEvent, or in the destructor when it was never closed, so lookups by
 * name see only open windows. A custom window borrows a page object: Borrow records its parent,
 * geometry, visibility and stacking and moves it onto a new page surface, and Release puts all of
 * that back. Place sizes and positions every kind of window against the desktop's work area.
 * ReadPublicationFile feeds image and text windows from disk, else from the publication's embedded
 * files.
 */
#include "app/commands/windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>
#include <cmath>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands/search.h"
#include "app/page_navigator.h"
#include "app/object_lookup.h"
#include "app/work_form.h"
#include "objects/base/kind_commands.h"
#include "objects/base/ludora_obj.h"
#include "objects/base/page_objects.h"
#include "objects/kinds/container.h"
#include "pages/qt/background.h"
#include "pages/qt/page_list.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/qt/picture.h"
#include "platform/richtext/caret_markup.h"
#include "platform/richtext/qt/rich_document.h"
#include "script/actioneval.h"
#include "script/mathparser.h"
#include "script/options.h"

namespace ludora {

namespace {

bool Has(const std::string& options, std::string_view word) { return HasOption(options, word); }

// Builds the message with its number and parameter and passes it straight to the object's
// HandleMessage; it carries the page enter, shown, exit and repositioned notices below.
void Send(TLudoraObj* obj, int msg, int param = 0) {
  ObjMessage m;
  m.msg = msg;
  m.param = param;
  obj->HandleMessage(m);
}

// The page area's origin on the screen.
QPoint PageOrigin(TWorkForm& w) {
  // Without a page list, the top-left of the main window's geometry is used instead.
  QWidget* area = w.pageList();
  return area ? area->mapToGlobal(QPoint(0, 0)) : w.geometry().topLeft();
}

QRect WorkArea(QWidget& w) {
  // Falls back from the widget's screen to the primary screen, and to a fixed 1024x768 rectangle
  // when no screen is known.
  QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Places a window of client size at left, top (page coordinates; -1 centres it), cut to the
// desktop and kept inside it.
void Place(TWorkForm& w, TFloatingWindowForm& win, int left, int top, QSize size) {
  // The size is first cut to the desktop: a 2000x500 picture on a 1920x1040 work area becomes
  // 1920x500, and with left = -1 it is centred at x = 0 + (1920 - 1920) / 2 = 0.
  QRect desk = WorkArea(w);
  size = size.boundedTo(desk.size());
  win.resize(size);
  QPoint origin;
  QRect centreIn = desk;
  // A FixedPos window is a child widget of the page list, so its coordinates are relative to that
  // widget: centring uses a rectangle at (0,0) and left/top get no offset. Top-level windows use
  // screen coordinates, with left/top offset by the page area's screen origin.
  if (win.fixedPos()) {
    centreIn = QRect(QPoint(0, 0), w.pageList() ? w.pageList()->size() : w.size());
  } else {
    origin = PageOrigin(w);
  }
  int x = left == -1 ? centreIn.x() + (centreIn.width() - size.width()) / 2 : origin.x() + left;
  int y = top == -1 ? centreIn.y() + (centreIn.height() - size.height()) / 2 : origin.y() + top;
  if (!win.fixedPos()) {
    // Only top-level windows are clamped, so the whole window stays on the desktop: with a
    // 400-wide window on a desktop 1920 wide, x = 1700 becomes min(1700, 1920 - 400) = 1520.
    x = std::max(desk.left(), std::min(x, desk.right() + 1 - size.width()));
    y = std::max(desk.top(), std::min(y, desk.bottom() + 1 - size.height()));
  }
  win.move(x, y);
}

}  // namespace

// A FixedPos custom window is parented to the page list so it sits inside the page; every other
// window is parented to the main window. The option is tested again below because the base class
// is built before any member.
TFloatingWindowForm::TFloatingWindowForm(TWorkForm& owner, FloatingKind kind, std::string name, const std::string& options)
    : QWidget(kind == FloatingKind::Custom && Has(options, OptionWord(Cmd::CustomWindow, "FixedPos")) ? static_cast<QWidget*>(owner.pageList()) : &owner),
      owner_(owner),
      kind_(kind),
      name_(std::move(name)) {
  setAttribute(Qt::WA_DeleteOnClose);
  // Only custom windows read the option words; image and text windows pass empty options and keep
  // every flag false.
  fixedPos_ = kind == FloatingKind::Custom && Has(options, OptionWord(Cmd::CustomWindow, "FixedPos"));
  exclusive_ = kind == FloatingKind::Custom && Has(options, OptionWord(Cmd::CustomWindow, "Exclusive"));
  // Any "@" in the options makes the window protected, so CloseMatching skips it and only CloseAll
  // closes it.
  protected_ = options.find('@') != std::string::npos;
  Qt::WindowFlags flags;
  // A fixed-position window is an ordinary child widget without a frame. Otherwise the frame is
  // chosen by the first option that matches, in this order: NoBorder, ToolWindow, then a
  // fixed-size dialog frame for a custom window that is not Sizeable.
  if (fixedPos_) {
    flags = Qt::Widget;
  } else {
    flags = Qt::Window;
    if (kind == FloatingKind::Custom && Has(options, OptionWord(Cmd::CustomWindow, "NoBorder"))) flags |= Qt::FramelessWindowHint, noBorder_ = true;
    else if (kind == FloatingKind::Custom && Has(options, OptionWord(Cmd::CustomWindow, "ToolWindow"))) flags |= Qt::Tool;
    else if (kind == FloatingKind::Custom && !Has(options, OptionWord(Cmd::CustomWindow, "Sizeable"))) flags |= Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    // CustomizeWindowHint with only WindowTitleHint keeps a title bar without a close button.
    if (Has(options, OptionWord(Cmd::CustomWindow, "NoCloseBtn"))) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  }
  setWindowFlags(flags);
  // Application-modal blocks input to the other windows; CustomWindow also waits until this window
  // goes.
  if (exclusive_) setWindowModality(Qt::ApplicationModal);
  // Listed from construction on, so Raised and Find see the window before it is shown.
  CustomWindowsOf(owner).Added(this);
}

TFloatingWindowForm::~TFloatingWindowForm() {
  // A window closed before is out of the list and gave its object back: the main window may
  // be going already.
  if (!listed_) return;
  // Reached when the window is destroyed without having been closed; the object goes back to its
  // page here instead.
  if (object_) Release();
  CustomWindowsOf(owner_).Removed(this);
}

// Called once, right after construction, by CustomWindow. Everything recorded here is what Release
// needs to put obj back as it was.
void TFloatingWindowForm::Borrow(TLudoraObj* obj) {
  object_ = obj;
  formerParent_ = obj->parentWidget();
  formerGeometry_ = obj->geometry();
  formerVisible_ = !obj->isHidden();
  formerAbove_ = nullptr;
  if (formerParent_) {
    // The sibling drawn just above it, to go back under it.
    const QObjectList& siblings = formerParent_->children();
    // obj is a child of formerParent_, so the search finds it. Children are kept in stacking
    // order, bottom to top, so the next widget sibling is the one drawn just above obj.
    auto it = std::find(siblings.begin(), siblings.end(), obj);
    for (++it; it != siblings.end(); ++it)
      if (auto* wdg = qobject_cast<QWidget*>(*it); wdg && !wdg->isWindow()) {
        formerAbove_ = wdg;
        break;
      }
  }
  // The object leaves its page before being moved, then gets enter, shown and repositioned on the
  // new surface at (0,0), sized to the object, as if its page had opened.
  Send(obj, OM_PAGEEXIT);
  surface_ = new TLudoraBackground(this);
  surface_->setGeometry(0, 0, obj->width(), obj->height());
  obj->setParent(surface_);
  obj->move(0, 0);
  obj->show();
  surface_->show();
  Send(obj, OM_PAGEENTER);
  Send(obj, OM_PAGESHOWN);
  Send(obj, OM_REPOSITIONED);
  // Dragging is added only for borderless, top-level windows showing a container, which have no
  // title bar to drag by.
  if (noBorder_ && !fixedPos_ && qobject_cast<TLudoraContainer*>(obj)) {
    obj->installEventFilter(this);
    surface_->installEventFilter(this);
  }
}

void TFloatingWindowForm::Release() {
  // object_ is cleared before any work, so closeEvent and the destructor cannot release the object
  // twice.
  TLudoraObj* obj = object_;
  object_ = nullptr;
  if (!obj) return;
  obj->removeEventFilter(this);
  Send(obj, OM_PAGEEXIT);
  // formerParent_ is a QPointer: when the page widget is gone, the object stays hidden on this
  // window's surface instead.
  if (!formerParent_) {
    obj->hide();
    return;
  }
  obj->setParent(formerParent_);
  obj->setGeometry(formerGeometry_);
  // The recorded sibling counts only if it is still a sibling; otherwise obj stays on top, where
  // setParent put it.
  if (formerAbove_ && formerAbove_->parentWidget() == formerParent_) obj->stackUnder(formerAbove_);
  obj->setVisible(formerVisible_);
  TLudoraBackground* page = obj->PageSurface();
  TLudoraBackground* shown = owner_.navigator().current();
  // The object is told it is entered and shown only when its page is on screen, either as the
  // current page or as the master page shown with it; an object of another page stays silent until
  // that page opens.
  if (page && (page == shown || (shown && shown->ShowMasterPage() && page == shown->MasterPage()))) {
    Send(obj, OM_PAGEENTER);
    Send(obj, OM_PAGESHOWN);
  }
}

void TFloatingWindowForm::CloseQuietly() {
  // quiet_ stops closeEvent from running the window's _OnClose subroutine.
  quiet_ = true;
  protected_ = false;
  close();
}

void TFloatingWindowForm::closeEvent(QCloseEvent* e) {
  // The _OnClose subroutine runs first, while the object is still in the window; after that the
  // window unlists itself before Release, and WA_DeleteOnClose deletes it once the event is
  // accepted.
  if (kind_ == FloatingKind::Custom && !quiet_) {
    if (owner_.SubroutineExists(name_ + "_OnClose")) owner_.CallSubroutine(name_ + "_OnClose", 0);
  }
  // Clearing "<name>.WinHandle" undoes the handle CustomWindow stored at opening.
  if (kind_ == FloatingKind::Custom) owner_.vars().SetVariable(name_ + ".WinHandle", "");
  CustomWindowsOf(owner_).Removed(this);
  listed_ = false;
  if (object_) Release();
  e->accept();
}

void TFloatingWindowForm::keyPressEvent(QKeyEvent* e) {
  // Shortcuts go to the objects of the window.
  if (surface_) {
    // A key that maps to a shortcut handled by an object on the surface stops here; any other key
    // goes to QWidget.
    int shortcut = ShortcutFromKey(e->key(), e->modifiers());
    if (shortcut && HandleHotKey(surface_, shortcut)) return;
  }
  QWidget::keyPressEvent(e);
}

// A borderless window showing a container moves when the container is dragged (Borrow
// watches the container's own presses; its members keep theirs).
// The press may go on to the page surface under it, which then gets the moves.
bool TFloatingWindowForm::eventFilter(QObject* watched, QEvent* e) {
  if (object_ && (watched == object_ || watched == surface_)) {
    auto* m = static_cast<QMouseEvent*>(e);
    if (e->type() == QEvent::MouseButtonPress && watched == object_ && m->button() == Qt::LeftButton) {
      dragging_ = true;
      // dragFrom_ is the grab point relative to the frame: a press at (500,300) on a frame at
      // (400,250) gives (100,50), so a move to (600,320) puts the window at (500,270).
      dragFrom_ = m->globalPosition().toPoint() - frameGeometry().topLeft();
    } else if (e->type() == QEvent::MouseMove && dragging_ && (m->buttons() & Qt::LeftButton)) {
      move(m->globalPosition().toPoint() - dragFrom_);
    } else if (e->type() == QEvent::MouseButtonRelease) {
      // Any release ends the drag, whichever of the two watched widgets gets it.
      dragging_ = false;
    }
  }
  // The base result is returned, so the watched widgets still get every mouse event.
  return QWidget::eventFilter(watched, e);
}

// The borrowed object is aligned to the client area: it follows a sizeable window.
void TFloatingWindowForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Nothing is done when the surface already has the window's size, as when the window was first
  // sized to its object.
  if (!surface_ || !object_ || surface_->size() == size()) return;
  surface_->setGeometry(rect());
  object_->setGeometry(rect());
  Send(object_, OM_REPOSITIONED);
}

// ---------------------------------------------------------------------------------------------

TLudoraObj* CustomWindows::FindObject(std::string_view name) const {
  // Windows are searched in opening order and the first object whose name matches, ignoring case,
  // wins. The callback returns true to go on and false to stop the walk.
  for (TFloatingWindowForm* w : windows_) {
    if (!w->surface()) continue;
    TLudoraObj* found = nullptr;
    ForEachObject(w->surface(), [&](TLudoraObj* o) {
      if (!AnsiSameText(o->Name(), name)) return true;
      found = o;
      return false;
    });
    if (found) return found;
  }
  return nullptr;
}

TFloatingWindowForm* CustomWindows::Find(std::string_view name) const {
  // The first window in opening order whose name matches, ignoring case.
  for (TFloatingWindowForm* w : windows_)
    if (AnsiSameText(w->name(), name)) return w;
  return nullptr;
}

// Erases every copy of w and does nothing when w is absent.
void CustomWindows::Removed(TFloatingWindowForm* w) { windows_.erase(std::remove(windows_.begin(), windows_.end(), w), windows_.end()); }

void CustomWindows::MainMinimized(bool minimized) {
  for (TFloatingWindowForm* w : windows_) {
    // Fixed-position windows lie inside the page and are minimised and restored with the main
    // window itself.
    if (w->fixedPos()) continue;
    if (minimized) w->showMinimized();
    else w->showNormal();
  }
}

void CustomWindows::CloseAll() {
  // A copy is walked because each close removes the window from windows_.
  std::vector<TFloatingWindowForm*> all = windows_;
  for (TFloatingWindowForm* w : all) w->CloseQuietly();
}

namespace {

std::string WindowName(TWorkForm& w, const std::string& name) {
  // The prefix is 10 characters, so only a longer name starting with it, in any case, is mapped;
  // any other name is used as it stands.
  if (name.size() > 10 && AnsiSameText(std::string_view(name).substr(0, 10), "embedded:\\")) return w.MapEmbeddedName(name);
  return name;
}

// An open window of that name comes forward instead of a second one.
bool Raised(TWorkForm& w, const std::string& name) {
  // The check is by name, ignoring case, among all open windows of any kind.
  TFloatingWindowForm* open = CustomWindowsOf(w).Find(name);
  if (!open) return false;
  if (open->isMinimized()) open->showNormal();
  open->raise();
  open->activateWindow();
  return true;
}

std::string NativeFile(const std::string& file) {
  // A file whose name differs on disk only in letter case is found by FindPathNoCase; without a
  // match the converted path is kept.
  std::string native = ToNativePath(file);
  if (auto real = FindPathNoCase(native)) return *real;
  return native;
}

// Parameters: 1 title, 2 left, 3 top, 4 picture file. The read is limited to kMaxPictureFileSize
// bytes, and a file that cannot be read or decoded sets the last error and opens no window.
void ImageWindow(TWorkForm& w, TActionEval& e) {
  std::string title = WindowName(w, e.param(1));
  if (Raised(w, title)) return;
  std::string data;
  std::shared_ptr<const Picture> picture;
  if (ReadPublicationFile(w, e.param(4), data, kMaxPictureFileSize))
    picture = Picture::FromData(QByteArray(data.data(), static_cast<qsizetype>(data.size())), PictureFormatFromName(e.param(4)));
  if (!picture || picture->isNull()) {
    e.vars().SetLastError("Impossible de lire l'image " + e.param(4));
    return;
  }
  auto* win = new TFloatingWindowForm(w, FloatingKind::Image, title, "");
  win->setWindowTitle(ToQString(title));
  // These flags replace the ones the constructor set.
  win->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  auto* scroll = new QScrollArea(win);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* label = new QLabel;
  label->setPixmap(QPixmap::fromImage(picture->image()));
  label->resize(picture->size());
  scroll->setWidget(label);
  // The scroll area first takes the full picture size; once Place has cut the window to the
  // desktop, the area is fitted to the window so that scroll bars appear for the rest.
  scroll->setGeometry(0, 0, picture->width(), picture->height());
  scroll->setWidgetResizable(false);
  Place(w, *win, TruncatedNumber(e.param(2)), TruncatedNumber(e.param(3)), picture->size());
  scroll->resize(win->size());
  win->show();
}

// Parameters: 1 title, 2 left, 3 top, 4 width, 5 height, 6 file, 7 options; a missing file sets
// the last error and opens no window.
void TextWindow(TWorkForm& w, TActionEval& e) {
  std::string title = WindowName(w, e.param(1));
  if (Raised(w, title)) return;
  std::string contents;
  if (!ReadPublicationFile(w, e.param(6), contents)) {
    e.vars().SetLastError("Fichier introuvable !");
    return;
  }
  auto* win = new TFloatingWindowForm(w, FloatingKind::Text, title, "");
  win->setWindowTitle(ToQString(title));
  // A formatted text without border, white, not copyable: RTF, caret markup (".TXT") or plain
  // text, as an article loads them.
  auto* edit = new QTextEdit(win);
  edit->setReadOnly(true);
  edit->setFrameShape(QFrame::NoFrame);
  edit->setContextMenuPolicy(Qt::NoContextMenu);
  edit->setTextInteractionFlags(Qt::NoTextInteraction);
  QPalette pal = edit->palette();
  pal.setColor(QPalette::Base, Qt::white);
  pal.setColor(QPalette::Text, Qt::black);
  edit->setPalette(pal);
  bool wrap = Has(e.param(7), OptionWord(Cmd::TextWindow, "WordWrap"));
  edit->setLineWrapMode(wrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
  QTextDocument* doc = edit->document();
  const std::string file = e.param(6);
  // A caret-markup file is turned into RTF first, with the same word-wrap choice; any other file
  // goes to LoadAuto.
  const bool caret = richtext::IsCaretFileName(file);
  if (caret) richtext::LoadRtf(doc, rtf::CaretToRtf(contents, wrap), edit->font());
  else richtext::LoadAuto(doc, contents, edit->font());
  int width = TruncatedNumber(e.param(4)), height = TruncatedNumber(e.param(5));
  QSize size(width, height);
  // A width or height of zero or less is taken from the text. With width 0, an ideal width of 300
  // and a 17-pixel scroll bar, the width is 300 + 17 + 8 = 325, the text is laid out 308 wide, and
  // the height is that layout's height + 4.
  if (width <= 0 || height <= 0) {
    // Sized to the text: its widest line, and its height at that width.
    doc->setTextWidth(-1);
    const int textWidth = static_cast<int>(std::ceil(doc->idealWidth()));
    if (width <= 0) size.setWidth(textWidth + edit->verticalScrollBar()->sizeHint().width() + 8);
    doc->setTextWidth(size.width() - edit->verticalScrollBar()->sizeHint().width());
    if (height <= 0) size.setHeight(static_cast<int>(std::ceil(doc->size().height())) + 4);
  }
  Place(w, *win, TruncatedNumber(e.param(2)), TruncatedNumber(e.param(3)), size);
  edit->setGeometry(0, 0, win->width(), win->height());
  win->show();
}

// Parameters: 1 title, 2 left, 3 top, 4 object name, 5 options. The window takes the object's own
// Name, which is then used for Find, the WinHandle variable and the _OnOpen and _OnClose
// subroutines.
void CustomWindow(TWorkForm& w, TActionEval& e) {
  std::string name = WindowName(w, e.param(4));
  const std::string& options = e.param(5);
  if (Raised(w, name)) return;
  TLudoraObj* obj = w.objectLookup().FindObject(name);
  if (!obj) {
    e.vars().SetLastError(ObjectMissingMessage(name));
    return;
  }
  auto* win = new TFloatingWindowForm(w, FloatingKind::Custom, obj->Name(), options);
  win->setWindowTitle(ToQString(e.param(1)));
  win->Borrow(obj);
  QSize size = obj->size();
  // Size limits from the publication's variables.
  Vars& v = e.vars();
  // Reads "<name>_MinWidth" and the like, with the name given to the command; atoi makes an empty
  // or non-numeric value 0.
  auto limit = [&](const char* kind) {
    return QSize(std::atoi(v.GetVariableValue(name + "_" + kind + "Width").c_str()),
                 std::atoi(v.GetVariableValue(name + "_" + kind + "Height").c_str()));
  };
  // A pair applies only when its sum is positive. A zero maximum side means no limit: MaxWidth 800
  // with no MaxHeight gives (800, QWIDGETSIZE_MAX).
  if (QSize min = limit("Min"); min.width() + min.height() > 0) win->setMinimumSize(min);
  if (QSize max = limit("Max"); max.width() + max.height() > 0)
    win->setMaximumSize(max.width() > 0 ? max.width() : QWIDGETSIZE_MAX, max.height() > 0 ? max.height() : QWIDGETSIZE_MAX);
  Place(w, *win, TruncatedNumber(e.param(2)), TruncatedNumber(e.param(3)), size);
  // Only a "Sizeable" border lets the user change the size.
  if (!win->fixedPos() && !Has(options, OptionWord(Cmd::CustomWindow, "Sizeable"))) win->setFixedSize(win->size());
  win->show();
  // Stores the native window id for scripts before _OnOpen runs.
  v.SetVariable(win->name() + ".WinHandle", std::to_string(win->winId()));
  if (w.SubroutineExists(win->name() + "_OnOpen")) w.CallSubroutine(win->name() + "_OnOpen", 0);
  if (win->exclusive()) {
    // The rest of the publication waits until it closes.
    QPointer<TFloatingWindowForm> guard(win);
    // guard turns null when the window is deleted on close, and the wait also ends as soon as the
    // window is hidden; guard outlives the call, so the reference capture holds.
    w.Wait(INT_MAX, false, [&] { return !guard || !guard->isVisible(); });
  }
}

// Closes the windows that match; "@" windows only at the publication's end.
void CloseMatching(TWorkForm& w, const std::function<bool(TFloatingWindowForm&)>& match) {
  // A copy is walked because each close removes the window from the list.
  std::vector<TFloatingWindowForm*> all = CustomWindowsOf(w).windows();
  for (TFloatingWindowForm* win : all)
    if (!win->isProtected() && match(*win)) {
      // Hiding alone satisfies the condition CustomWindow waits on.
      if (win->exclusive()) win->hide();
      win->close();
    }
}

void CloseWindow(TWorkForm& w, TActionEval& e) {
  std::string name = WindowName(w, e.param(1));
  // "FIND" closes only the search window; an empty name closes it plus every image and text
  // window, but no custom window; any other name closes every window of that name, of any kind.
  if (AnsiSameText(name, "FIND")) {
    CloseFindForm(w);
    return;
  }
  if (name.empty()) {
    CloseFindForm(w);
    CloseMatching(w, [](TFloatingWindowForm& f) { return f.kind() == FloatingKind::Image || f.kind() == FloatingKind::Text; });
    return;
  }
  CloseMatching(w, [&](TFloatingWindowForm& f) { return AnsiSameText(f.name(), name); });
}

void CloseCustomWindow(TWorkForm& w, TActionEval& e) {
  std::string name = WindowName(w, e.param(1));
  // An empty name closes every custom window that is not protected.
  CloseMatching(w, [&](TFloatingWindowForm& f) {
    return f.kind() == FloatingKind::Custom && (name.empty() || AnsiSameText(f.name(), name));
  });
}

}  // namespace

CustomWindows& CustomWindowsOf(TWorkForm& window) { return window.customWindows(); }

bool ReadPublicationFile(TWorkForm& w, const std::string& name, std::string& contents, std::size_t limit) {
  std::string native = NativeFile(name);
  std::error_code ec;
  // The error_code overloads do not throw: when file_size fails it returns the largest uintmax_t,
  // which is over any limit, so the call gives false.
  if (std::filesystem::is_regular_file(native, ec)) {
    if (std::filesystem::file_size(native, ec) > limit) return false;
    std::ifstream in(native, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    contents = text.str();
    return true;
  }
  // An embedded file is read whole and then checked against the limit.
  return w.ReadEmbeddedFile(name, contents) && contents.size() <= limit;
}

void RegisterWindowCommands(CommandTable& t, TWorkForm& w) {
  // Each handler keeps a reference to w, so the main window must outlive the table.
  t.Bind(Cmd::ImageWindow, [&w](TActionEval& e) { ImageWindow(w, e); });
  t.Bind(Cmd::TextWindow, [&w](TActionEval& e) { TextWindow(w, e); });
  t.Bind(Cmd::CustomWindow, [&w](TActionEval& e) { CustomWindow(w, e); });
  t.Bind(Cmd::CloseWindow, [&w](TActionEval& e) { CloseWindow(w, e); });
  t.Bind(Cmd::CloseCustomWindow, [&w](TActionEval& e) { CloseCustomWindow(w, e); });
}

}  // namespace ludora
