// Web browsers: a web view on the page (created when the page is entered, freed when it is
// left) with an optional navigation tool bar and status line. The address, title and status go
// to variables; scripts run before and after navigations; links of the publication's pages run
// scripts; the publication's embedded files are served as "ludora-ie:" addresses.
#pragma once

#include <memory>
#include <string>

#include <QPointer>

#include "objects/base/ludora_obj.h"
#include "platform/services/web_engine.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ludora {

class CommandTable;
class ObjectLookup;

// Event codes of the browser's scripts.
namespace objevent {
inline constexpr int kBeforeNavigate = 8;
inline constexpr int kNavigateComplete = 9;
inline constexpr int kDownloadBegin = 10;
inline constexpr int kDownloadComplete = 11;
inline constexpr int kBrowserScriptLink = 20;
}  // namespace objevent

// A web address: it holds "://", "HTTP:/", "HTTPS:/", "HTTP:\" or "HTTPS:\", or begins with
// "WWW.", and holds no "FILE://" (as written, case counts).
bool IsWebAddress(std::string_view address);
// The address as scripts see it: every "ludora-ie:" removed.
std::string AddressShown(std::string_view address);

class TLudoraWebBrowser : public TLudoraObj, public WebViewEvents {
  Q_OBJECT
 public:
  explicit TLudoraWebBrowser(QWidget* parent);
  ~TLudoraWebBrowser() override;

  bool SetProperty(std::string_view name, const PropValue& value) override;
  void HandleMessage(const ObjMessage& m) override;

  // URL: prefixes embedded names, "about:blank" for nothing; force navigates also when the
  // address is the current one.
  void SetURL(const std::string& address, bool force = false);
  const std::string& URL() const { return url_; }
  const std::string& DefaultURL() const { return defaultUrl_; }
  void SetDefaultURL(const std::string& address);
  bool SilentMode() const { return options_.silent; }
  // The view while the page is shown (null otherwise or without a web engine).
  WebView* View() const { return view_.get(); }
  // Opens the find field of the tool bar area.
  void ShowFindField();

  std::string FileNameText() const override { return AddressShown(url_); }
  bool SetFileNameText(const std::string& file) override;
  void RefreshFromScript() override;
  QWidget* InnerControl() const override;

  // --- WebViewEvents.
  std::string BeforeNavigate(const std::string& url, bool byPage, bool fromOwnPage) override;
  void NavigateComplete(const std::string& url, bool ok) override;
  void ScriptLink(const std::string& script, bool fromOwnPage) override;
  void StatusChanged(const std::string& text) override;
  void TitleChanged(const std::string& title) override;
  void DownloadBegin() override;
  void DownloadComplete() override;
  void PageExecAction(const std::string& script, bool ownPage) override;
  std::string PageGetVar(const std::string& name) override;
  void PageSetVar(const std::string& name, const std::string& value) override;

 protected:
  void PaintObject(QPainter& p) override;
  void resizeEvent(QResizeEvent* e) override;
  bool PaintChildToDC(QPainter& p, QWidget* child) override;

 private:
  WebEngineService* Engine() const;
  // The address the browser goes to for a script's address (embedded names prefixed).
  std::string Resolve(const std::string& address) const;
  void CreateView();
  void FreeView();
  void BuildBars();
  void Layout();
  void SetVar(const std::string& var, const std::string& value);
  // Flags of scripts that pages start: restricted unless the page is the publication's own and
  // the author did not ask for enhanced security.
  int PageScriptFlags(bool ownPage) const;

  std::unique_ptr<WebView> view_;
  QPointer<QWidget> toolBar_;
  QPointer<QLabel> statusBar_;
  QPointer<QLineEdit> findField_;
  WebViewOptions options_;
  std::string url_, defaultUrl_;
  std::string statusVar_, titleVar_, urlVar_;
  std::string beforeAction_, afterAction_, downloadBeginAction_, downloadCompleteAction_;
  std::string statusText_;
  bool showToolBar_ = false;
  bool showStatusBar_ = false;
  bool enhancedSecurity_ = false;
};

void RegisterWebBrowserCommands(CommandTable& table, ObjectLookup& lookup);

}  // namespace ludora
