/*
 * An embedded web view object: the view is created from the host's web engine service when its
 * page is entered or shown, and given up when the page is left. The view reports back through
 * BeforeNavigate, NavigateComplete, StatusChanged, ScriptLink and the other report methods; these
 * write the URL, status and title variables and run the object's scripts. The page's own scripts
 * reach the variables through PageGetVar and PageSetVar. An optional tool bar, status bar and find
 * field are child widgets laid out around the view. The registered commands act only while a view
 * exists, and element access runs small JavaScript snippets in the page with a timeout.
 */
#include "objects/kinds/web_browser.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "objects/base/kind_commands.h"
#include "pages/qt/qt_text.h"
#include "platform/core/ansi.h"
#include "platform/core/paths.h"
#include "platform/qt/picture.h"
#include "platform/services/script_languages.h"
#include "platform/services/services.h"
#include "script/datafiles.h"
#include "script/engine.h"
#include "script/messages.h"
#include "script/vars.h"
#include "script/options.h"

namespace ludora {

namespace {

// Heights used by Layout for the bars, and the wait for page scripts whose answers are read back.
constexpr int kToolBarHeight = 28;
constexpr int kStatusBarHeight = 18;
constexpr int kPageScriptTimeoutMs = 5000;
constexpr const char* kNoEngineText = "Requires Internet Explorer 4+";
constexpr const char* kNeedsVisibleText = "La commande requiert un objet visible.";
// The page the search button of the original opened: the system's search page.
constexpr const char* kSearchPage = "https://duckduckgo.com/";

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// A status text that is an address.
bool IsAddressText(std::string_view s) {
  // A status starting with one of these also becomes the object's text (see StatusChanged).
  for (std::string_view p : {"ludora-ie:", "http:", "www.", "file:", "https:"})
    if (AnsiStartsText(p, s)) return true;
  return false;
}

}  // namespace

bool IsWebAddress(std::string_view a) {
  if (Contains(a, "FILE://")) return false;
  return Contains(a, "://") || Contains(a, "HTTP:/") || Contains(a, "HTTPS:/") || Contains(a, "HTTP:\\") ||
         Contains(a, "HTTPS:\\") || a.starts_with("WWW.");
}

std::string AddressShown(std::string_view address) {
  std::string out(address);
  // Removes every kEmbeddedScheme, so embedded addresses are shown without it; the search resumes
  // at the erase point, so adjacent copies also go.
  for (std::size_t at = AnsiFindText(out, kEmbeddedScheme); at != std::string::npos; at = AnsiFindText(out, kEmbeddedScheme, at))
    out.erase(at, kEmbeddedScheme.size());
  return out;
}

TLudoraWebBrowser::TLudoraWebBrowser(QWidget* parent) : TLudoraObj(parent, 14) {}

TLudoraWebBrowser::~TLudoraWebBrowser() {
  // The view is closed before it is destroyed.
  if (view_) view_->Close();
  view_.reset();
}

WebEngineService* TLudoraWebBrowser::Engine() const {
  // Null when there is no host, no services, no engine, or the engine reports it is not available;
  // PaintObject then draws a message instead.
  WebEngineService* e = host_ && host_->services() ? host_->services()->webEngine : nullptr;
  return e && e->Available() ? e : nullptr;
}

bool TLudoraWebBrowser::SetProperty(std::string_view name, const PropValue& v) {
  const bool on = v.i != 0;
  if (name == "AllowContextMenu") options_.contextMenu = on;
  else if (name == "HideScrollBars") options_.hideScrollBars = on;
  else if (name == "SilentMode") options_.silent = on;
  else if (name == "TrapPopupWindows") options_.trapPopups = on;
  else if (name == "ShowToolBar") showToolBar_ = on;
  else if (name == "ShowStatusBar") showStatusBar_ = on;
  else if (name == "EnhancedSecurity") enhancedSecurity_ = on;
  else if (name == "Floating") {}  // known; a browser shows in its page either way
  else if (name == "DefaultURL") SetDefaultURL(v.s);
  else if (name == "URL") SetURL(v.s);
  else if (name == "StatusVarName") statusVar_ = v.s;
  else if (name == "TitleVarName") titleVar_ = v.s;
  else if (name == "URLVarName") urlVar_ = v.s;
  else if (name == "BeforeAction") beforeAction_ = v.s;
  else if (name == "AfterAction") afterAction_ = v.s;
  else if (name == "DownloadBeginAction") downloadBeginAction_ = v.s;
  else if (name == "DownloadCompleteAction") downloadCompleteAction_ = v.s;
  else return TLudoraObj::SetProperty(name, v);
  // Any property handled here, set while a view exists, pushes all options to the view and
  // rebuilds the bars, so the bar flags take effect at once.
  if (view_) {
    view_->SetOptions(options_);
    BuildBars();
  }
  return true;
}

std::string TLudoraWebBrowser::Resolve(const std::string& address) const {
  // An empty address loads a blank page.
  if (address.empty()) return "about:blank";
  WebEngineService* e = host_ && host_->services() ? host_->services()->webEngine : nullptr;
  // Web addresses, addresses already in the embedded scheme, and names the engine does not know as
  // embedded files pass unchanged; without an engine every address passes.
  if (IsWebAddress(address) || AnsiStartsText(kEmbeddedScheme, address) || !e || !e->IsEmbeddedFile(address))
    return address;
  // File names of scripts may come as the container's own "embedded:\\\" names.
  std::string name =
      AnsiStartsText(kEmbeddedFilePrefix, address) ? address.substr(kEmbeddedFilePrefix.size()) : address;
  return std::string(kEmbeddedScheme) + name;
}

void TLudoraWebBrowser::SetURL(const std::string& address, bool force) {
  const std::string target = Resolve(address);
  // Without force, an unchanged resolved address is not loaded again; url_ changes even without a
  // view, but navigation happens only when a view exists.
  if (target == url_ && !force) return;
  url_ = target;
  if (view_) view_->Navigate(url_);
}

void TLudoraWebBrowser::SetDefaultURL(const std::string& address) {
  defaultUrl_ = address;
  // The stored default keeps its variables unexpanded; they are expanded at each use, here and on
  // page show and Home.
  SetURL(Expanded(address));
}

bool TLudoraWebBrowser::SetFileNameText(const std::string& file) {
  SetURL(file);
  return true;
}

void TLudoraWebBrowser::RefreshFromScript() {
  // Without a view, only the object itself is repainted.
  if (view_) view_->Reload();
  else update();
}

QWidget* TLudoraWebBrowser::InnerControl() const { return view_ ? view_->Widget() : nullptr; }

void TLudoraWebBrowser::HandleMessage(const ObjMessage& m) {
  TLudoraObj::HandleMessage(m);
  switch (m.msg) {
    // Entering a page makes the view but does not navigate.
    case OM_PAGEENTER: CreateView(); break;
    case OM_PAGESHOWN:
      // The start page is shown without being entered.
      if (m.param != 0) break;
      CreateView();
      // Forced, so the expanded default loads even when url_ already holds it.
      if (view_) SetURL(Expanded(defaultUrl_), true);
      break;
    // Leaving the page gives up the view and its bars.
    case OM_PAGEEXIT: FreeView(); break;
    default: break;
  }
}

void TLudoraWebBrowser::CreateView() {
  // Creates the view at most once; the object stays without a view when there is no engine or
  // creation fails.
  if (view_) return;
  WebEngineService* engine = Engine();
  if (!engine) return;
  view_ = engine->CreateView(this, *this);
  if (!view_) return;
  view_->SetOptions(options_);
  BuildBars();
  view_->Widget()->show();
}

namespace {
// Keeps a view until the events being handled are done: a page may be left from inside one of
// the view's own reports (a script run before a navigation handles events).
class RetiredView : public QObject {
 public:
  explicit RetiredView(std::unique_ptr<WebView> view) : view_(std::move(view)) {}

 private:
  std::unique_ptr<WebView> view_;
};
}  // namespace

void TLudoraWebBrowser::FreeView() {
  // Deleting a null pointer does nothing, so bars that were never made cause no trouble here.
  delete toolBar_.data();
  delete statusBar_.data();
  delete findField_.data();
  if (!view_) return;
  // The view is closed now but destroyed only after the current events finish, by deleteLater on a
  // holder that owns it; view_ is null from here on.
  view_->Close();
  (new RetiredView(std::move(view_)))->deleteLater();
}

void TLudoraWebBrowser::BuildBars() {
  if (!view_) return;
  // Each bar is made or removed to match its flag; an existing bar is kept as it is.
  if (showToolBar_ && !toolBar_) {
    toolBar_ = new QWidget(this);
    auto* row = new QHBoxLayout(toolBar_);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    struct Button {
      const char* picture;
      QStyle::StandardPixmap drawn;
      void (WebView::*action)();
    };
    // Each button prefers a picture loaded from the host by file name and falls back to a style
    // icon; its action is a WebView member called on the current view.
    static const Button kButtons[] = {
        {"Nav_Bouton_Pr\xE9" "c\xE9" "dent.png", QStyle::SP_ArrowBack, &WebView::Back},
        {"Nav_Bouton_Suivant.png", QStyle::SP_ArrowForward, &WebView::Forward},
        {"Nav_Bouton_Stopper.png", QStyle::SP_BrowserStop, &WebView::Stop},
        {"Nav_Bouton_Rafra\xEE" "chir.png", QStyle::SP_BrowserReload, &WebView::Reload},
    };
    for (const Button& b : kButtons) {
      auto* button = new QPushButton(toolBar_);
      button->setFocusPolicy(Qt::NoFocus);
      button->setFlat(true);
      std::shared_ptr<const Picture> picture = host_ ? host_->LoadPicture(b.picture) : nullptr;
      if (picture && !picture->isNull()) {
        const QPixmap pixmap = QPixmap::fromImage(picture->image());
        button->setIcon(pixmap);
        // The picture is shown no larger than 24 x 24 on the 28-pixel bar.
        button->setIconSize(pixmap.size().boundedTo(QSize(kToolBarHeight - 4, kToolBarHeight - 4)));
      } else {
        button->setIcon(style()->standardIcon(b.drawn));
      }
      button->setFixedSize(kToolBarHeight - 2, kToolBarHeight - 4);
      auto action = b.action;
      connect(button, &QPushButton::clicked, this, [this, action] {
        // view_ is checked at click time, because the view may have been given up since the button
        // was made.
        if (view_) (view_.get()->*action)();
      });
      row->addWidget(button);
    }
    row->addStretch(1);
    toolBar_->show();
  } else if (!showToolBar_ && toolBar_) {
    delete toolBar_.data();
  }
  if (showStatusBar_ && !statusBar_) {
    statusBar_ = new QLabel(this);
    statusBar_->setFrameShape(QFrame::StyledPanel);
    statusBar_->setFrameShadow(QFrame::Sunken);
    // A new status bar starts with the last status text, so a bar turned on later is not blank.
    statusBar_->setText(ToQString(statusText_));
    statusBar_->show();
  } else if (!showStatusBar_ && statusBar_) {
    delete statusBar_.data();
  }
  Layout();
}

void TLudoraWebBrowser::Layout() {
  // Inside the line-width frame, the tool bar goes at the top, the status bar at the bottom, and
  // the view between them; e.g. a 300 x 200 object with line width 1 and both bars puts the view
  // at (1, 29), sized 298 x 152.
  QRect area = rect().adjusted(lineWidth_, lineWidth_, -lineWidth_, -lineWidth_);
  if (toolBar_) {
    toolBar_->setGeometry(area.x(), area.y(), area.width(), kToolBarHeight);
    area.setTop(area.top() + kToolBarHeight);
  }
  if (statusBar_) {
    statusBar_->setGeometry(area.x(), area.bottom() + 1 - kStatusBarHeight, area.width(), kStatusBarHeight);
    area.setBottom(area.bottom() - kStatusBarHeight);
  }
  // The find field sits in the view's top-right corner and is raised after the view is placed, so
  // it stays above the view.
  if (findField_) findField_->setGeometry(area.right() - 180, area.top() + 2, 176, 22);
  if (view_) view_->Widget()->setGeometry(area);
  if (findField_) findField_->raise();
}

void TLudoraWebBrowser::resizeEvent(QResizeEvent* e) {
  TLudoraObj::resizeEvent(e);
  Layout();
}

void TLudoraWebBrowser::ShowFindField() {
  // Without a view there is nothing to search; the field is made once, then only shown and
  // focused.
  if (!view_) return;
  if (!findField_) {
    findField_ = new QLineEdit(this);
    findField_->setClearButtonEnabled(true);
    // Each edit and each Return press searches the page again for the field's text.
    connect(findField_, &QLineEdit::returnPressed, this, [this] {
      if (view_ && findField_) view_->FindText(FromQString(findField_->text()));
    });
    connect(findField_, &QLineEdit::textChanged, this, [this](const QString& t) {
      if (view_) view_->FindText(FromQString(t));
    });
    Layout();
  }
  findField_->show();
  findField_->setFocus();
}

void TLudoraWebBrowser::PaintObject(QPainter& p) {
  // Without an engine, a message is drawn in place of the page.
  if (!Engine()) {
    DrawObjectMessage(p, kNoEngineText);
    return;
  }
  TLudoraObj::PaintObject(p);
}

bool TLudoraWebBrowser::PaintChildToDC(QPainter& p, QWidget* child) {
  // Renders only the view's widget, at its place in the object; any other child returns false.
  if (!view_ || child != view_->Widget()) return false;
  const QRect r = child->geometry();
  view_->Render(p, r.x(), r.y(), r.width(), r.height());
  return true;
}

void TLudoraWebBrowser::SetVar(const std::string& var, const std::string& value) {
  if (!var.empty() && host_) host_->vars().SetVariable(var, value);
}

int TLudoraWebBrowser::PageScriptFlags(bool ownPage) const {
  // Scripts from pages other than the object's own run restricted; with EnhancedSecurity, every
  // page script runs restricted.
  return enhancedSecurity_ || !ownPage ? kRunRestricted : 0;
}

// --- What the view tells.

std::string TLudoraWebBrowser::BeforeNavigate(const std::string& url, bool byPage, bool) {
  // Returns the address to load: the given one when the variable is unchanged, empty to cancel, or
  // else the resolved replacement.
  if (!host_) return url;
  const std::string shown = AddressShown(url);
  SetVar(urlVar_, shown);
  // BeforeAction runs only for navigations the page starts, and it may rewrite the URL variable:
  // set it to "" to cancel, or to another address to go there instead.
  if (byPage && !beforeAction_.empty()) host_->RunScript(beforeAction_, kObjRunNoPageChange, objevent::kBeforeNavigate, objType_, name_);
  // Without a URL variable the script cannot redirect, so the given address is kept.
  if (urlVar_.empty()) return url;
  const std::string after = host_->vars().GetVariableValue(urlVar_);
  if (after.empty()) return {};
  if (after == shown) return url;
  return Resolve(after);
}

void TLudoraWebBrowser::NavigateComplete(const std::string& url, bool) {
  // Completions while the host starts are ignored entirely, url_ included.
  if (host_ && host_->IsStarting()) return;
  url_ = url;
  SetVar(urlVar_, AddressShown(url));
  RunObjectScript(afterAction_, objevent::kNavigateComplete, 0);
}

void TLudoraWebBrowser::ScriptLink(const std::string& script, bool fromOwnPage) {
  // The status is cleared before the link's script runs.
  StatusChanged("");
  PageExecAction(script, fromOwnPage);
}

void TLudoraWebBrowser::StatusChanged(const std::string& text) {
  const std::string shown = AddressShown(text);
  statusText_ = shown;
  // Only a status that looks like an address replaces the object's text.
  if (IsAddressText(text)) txt_ = shown;
  SetVar(statusVar_, shown);
  if (statusBar_) statusBar_->setText(ToQString(shown));
}

void TLudoraWebBrowser::TitleChanged(const std::string& title) { SetVar(titleVar_, title); }

void TLudoraWebBrowser::DownloadBegin() { RunObjectScript(downloadBeginAction_, objevent::kDownloadBegin, 0); }

void TLudoraWebBrowser::DownloadComplete() {
  RunObjectScript(downloadCompleteAction_, objevent::kDownloadComplete, 0);
}

void TLudoraWebBrowser::PageExecAction(const std::string& script, bool ownPage) {
  RunObjectScript(script, objevent::kBrowserScriptLink, PageScriptFlags(ownPage));
}

std::string TLudoraWebBrowser::PageGetVar(const std::string& name) {
  return host_ ? host_->vars().GetVariableValue(name) : std::string();
}

void TLudoraWebBrowser::PageSetVar(const std::string& name, const std::string& value) {
  if (host_) host_->vars().SetVariable(name, value);
}

// --- Commands

namespace {

// A JavaScript string literal of an ANSI text.
std::string JsString(const std::string& s) {
  QString q = ToQString(s);
  QString out = QStringLiteral("\"");
  for (QChar c : q) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else out += c;
  }
  out += '"';
  return FromQString(out);
}

// Finds an element by id, else by name; null when the page has none.
constexpr const char* kFindElement =
    "function ldElement(n){return document.getElementById(n)||(document.getElementsByName(n)||[])[0]||null;}";

// Check boxes read "Checked" or nothing; a radio button reads the value of its group's checked
// member (nothing when none is); a file-upload field reads the file name the reader chose;
// lists, fields and areas their value; other elements their text.
constexpr const char* kGetElement =
    "(function(n){%1var e=ldElement(n);if(!e)return '0';return '1'+(function(){var t=(e.type||'').toLowerCase();"
    "if(t==='checkbox')return e.checked?'Checked':'';"
    "if(t==='radio'){var g=e.name?document.getElementsByName(e.name):[e];"
    "for(var i=0;i<g.length;i++)if(g[i].checked)return g[i].value;return '';}"
    "if(t==='file')return e.files&&e.files.length?e.files[0].name:'';"
    "if('value' in e&&/^(INPUT|SELECT|TEXTAREA|BUTTON|OPTION)$/.test(e.tagName))return String(e.value);"
    "return e.innerText;})();})(%2)";

// Check boxes are checked by a truth word; in a radio group the member whose value is the text
// is checked, else the element itself by a truth word; file-upload fields cannot be written
// (only the reader chooses a file); the others take the text as their value (or text).
constexpr const char* kSetElement =
    "(function(n,v,on){%1var e=ldElement(n);if(!e)return '0';var t=(e.type||'').toLowerCase();"
    "if(t==='file')return 'F';"
    "if(t==='checkbox')e.checked=on;"
    "else if(t==='radio'){var g=e.name?document.getElementsByName(e.name):[e],hit=null;"
    "for(var i=0;i<g.length;i++)if(String(g[i].value).toLowerCase()===v.toLowerCase())hit=g[i];"
    "if(hit)hit.checked=true;else e.checked=on;if(hit)e=hit;}"
    "else if('value' in e&&/^(INPUT|SELECT|TEXTAREA|BUTTON|OPTION)$/.test(e.tagName))e.value=v;"
    "else e.innerText=v;"
    "e.dispatchEvent(new Event('input',{bubbles:true}));e.dispatchEvent(new Event('change',{bubbles:true}));"
    "return '1';})(%2,%3,%4)";

std::string ElementMissing(const std::string& element) {
  return "\"" + element + "\"||L'\xE9l\xE9ment n'existe pas dans la page.";
}

// GoTo forces the load, so going to the current address reloads it.
void GoTo(TLudoraWebBrowser& b, TActionEval& e) { b.SetURL(e.param(2), true); }
void Back(TLudoraWebBrowser& b, TActionEval&) {
  if (WebView* v = b.View()) v->Back();
}
void Forward(TLudoraWebBrowser& b, TActionEval&) {
  if (WebView* v = b.View()) v->Forward();
}
void Home(TLudoraWebBrowser& b, TActionEval& e) {
  // The default is expanded with the variables as they are when the command runs.
  if (b.View()) b.SetURL(e.vars().ExpandText(b.DefaultURL()), true);
}
void Search(TLudoraWebBrowser& b, TActionEval&) {
  if (b.View()) b.SetURL(kSearchPage, true);
}
void Stop(TLudoraWebBrowser& b, TActionEval&) {
  if (WebView* v = b.View()) v->Stop();
}
void Find(TLudoraWebBrowser& b, TActionEval&) { b.ShowFindField(); }

void LoadFromStr(TLudoraWebBrowser& b, TActionEval& e) {
  if (WebView* v = b.View()) v->LoadHtml(e.param(2));
}

void ExecScript(TLudoraWebBrowser& b, TActionEval& e) {
  WebView* v = b.View();
  if (!v) return;
  const std::string& language = e.param(3);
  // Only an empty language, JavaScript or JScript is accepted, compared case-insensitively; any
  // other sets the last error and runs nothing.
  if (!language.empty() && !AnsiSameText(language, "JavaScript") && !AnsiSameText(language, "JScript")) {
    e.vars().SetLastError(UnknownLanguageMessage(language));
    return;
  }
  // The page runs it on its own: the script goes on at once.
  std::string ignored;
  // Timeout 0 and the answer is never read: the command does not wait for the page.
  v->RunScript(e.param(2), ignored, 0);
}

// The answer of the element scripts: "0" no such element, else "1" and the value.
void GetElement(TLudoraWebBrowser& b, TActionEval& e) {
  WebView* v = b.View();
  if (!v) return;
  // %1 receives the finder function and %2 the element name as a JavaScript literal.
  const QString code = QString::fromLatin1(kGetElement).arg(QString::fromLatin1(kFindElement), ToQString(JsString(e.param(2))));
  std::string answer;
  // A failed or timed-out run, an empty answer, or an answer not starting with "1" counts as a
  // missing element; otherwise the text after the "1" goes into the variable named by param(3).
  if (!v->RunScript(FromQString(code), answer, kPageScriptTimeoutMs) || answer.empty() || answer[0] != '1') {
    e.vars().SetLastError(ElementMissing(e.param(2)));
    return;
  }
  e.vars().SetVariable(e.param(3), answer.substr(1));
}

void SetElement(TLudoraWebBrowser& b, TActionEval& e) {
  WebView* v = b.View();
  if (!v) return;
  // The value is passed both as a literal and as a truth flag; the flag sets check boxes and any
  // radio button not matched by value.
  const QString code = QString::fromLatin1(kSetElement)
                           .arg(QString::fromLatin1(kFindElement), ToQString(JsString(e.param(2))),
                                ToQString(JsString(e.param(3))), IsTrueText(e.param(3)) ? "true" : "false");
  std::string answer;
  // Answers: "0" means no element, "F" means a file field, and "1" means written; a failed run or
  // an empty answer is treated as a missing element.
  if (!v->RunScript(FromQString(code), answer, kPageScriptTimeoutMs) || answer.empty() || answer[0] == '0')
    e.vars().SetLastError(ElementMissing(e.param(2)));
  else if (answer == "F")
    e.vars().SetLastError("\"" + e.param(2) + "\"||Un champ de fichier ne peut pas \xEAtre rempli par un script.");
}

void Export(TLudoraWebBrowser& b, TActionEval& e) {
  WebView* v = b.View();
  if (!v) return;
  // The parameter is a file name, or a variable holding one.
  std::string file = e.param(2);
  // A name in brackets, such as "[OUT]", is replaced by that variable's value; "[]" itself stays a
  // file name.
  if (file.size() > 2 && file.front() == '[' && file.back() == ']') file = e.vars().GetVariableValue(file);
  std::string html;
  if (!v->DocumentHtml(html, kPageScriptTimeoutMs)) {
    e.vars().SetLastError("Le document n'a pas pu \xEAtre lu.");
    return;
  }
  // The name is expanded and made native before writing; a failed open or a short write sets the
  // last error.
  QFile out(QString::fromStdString(ToNativePath(ExpandFileName(file))));
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      out.write(html.data(), static_cast<qint64>(html.size())) != static_cast<qint64>(html.size()))
    e.vars().SetLastError("Impossible d'\xE9" "crire le fichier " + file);
}

void Print(TLudoraWebBrowser& b, TActionEval& e) {
  WebView* v = b.View();
  if (!v) {
    e.vars().SetLastError(kNeedsVisibleText);
    return;
  }
  PrinterService& printer = *e.engine().services().printer;
  const std::string& options = e.paramCount() >= 2 ? e.param(2) : std::string();
  const std::string title = AddressShown(v->Url());
  int copies = 1;
  // The dialog is skipped in SilentMode or with the NoPrompt option; cancelling it ends the
  // command without an error.
  const bool prompt = !b.SilentMode() && !HasOption(options, OptionWord(Cmd::BrowserPrint, "NoPrompt"));
  if (prompt && !printer.Dialog(title, title, copies)) return;
  std::string error, where;
  if (!printer.Begin(title, copies, error)) {
    // When the printer service is not available, the error names the command instead.
    e.vars().SetLastError(printer.Available() ? error : NotAvailableMessage(e.record().name));
    return;
  }
  const PrintArea area = printer.Area();
  const QSize shown = v->Widget()->size();
  if (!shown.isEmpty()) {
    // The view is scaled to fit the printable area, keeping its proportions; e.g. 800 x 600 on a
    // 4000 x 6000 area prints at 4000 x 3000.
    const QSize fitted = shown.scaled(area.width, area.height, Qt::KeepAspectRatio);
    QPainter& p = *printer.Painter();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    v->Render(p, 0, 0, fitted.width(), fitted.height());
  }
  if (!printer.End(false, error, where)) e.vars().SetLastError(error);
}

}  // namespace

void RegisterWebBrowserCommands(CommandTable& table, ObjectLookup& lookup) {
  BindKindCommand(table, Cmd::BrowserGoTo, lookup, GoTo);
  BindKindCommand(table, Cmd::BrowserBack, lookup, Back);
  BindKindCommand(table, Cmd::BrowserForward, lookup, Forward);
  BindKindCommand(table, Cmd::BrowserHome, lookup, Home);
  BindKindCommand(table, Cmd::BrowserSearch, lookup, Search);
  BindKindCommand(table, Cmd::BrowserPrint, lookup, Print);
  BindKindCommand(table, Cmd::BrowserStop, lookup, Stop);
  BindKindCommand(table, Cmd::BrowserExport, lookup, Export);
  BindKindCommand(table, Cmd::BrowserFind, lookup, Find);
  BindKindCommand(table, Cmd::BrowserLoadFromStr, lookup, LoadFromStr);
  BindKindCommand(table, Cmd::BrowserExecScript, lookup, ExecScript);
  BindKindCommand(table, Cmd::BrowserGetElement, lookup, GetElement);
  BindKindCommand(table, Cmd::BrowserSetElement, lookup, SetElement);
}

}  // namespace ludora
