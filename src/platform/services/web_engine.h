// The web engine the browser objects show pages with: one view per browser object, created on
// page entry and freed on page exit, the publication's embedded files served under the
// "ludora-ie:" scheme, and the "Publication" object offered to the publication's own pages.
// Texts crossing this interface are in the publication's character set (cp1252); widgets are
// forward-declared (this layer does not link Qt).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QWidget;
class QPainter;

namespace ludora {

// The prefix of the addresses of embedded files.
inline constexpr std::string_view kEmbeddedScheme = "ludora-ie:";

// What a view tells its owner, on the interface thread.
class WebViewEvents {
 public:
  virtual ~WebViewEvents() = default;
  // A top-level navigation is about to start. url: the address as the engine has it; byPage:
  // the reader or a page started it (a link, a form, a page script), not a command;
  // fromOwnPage: the page it starts from is one of the publication's own (or there is none).
  // Answer: the address to go to instead (url itself to go on), or empty to cancel.
  virtual std::string BeforeNavigate(const std::string& url, bool byPage, bool fromOwnPage) = 0;
  // A top-level document finished loading (ok: without error).
  virtual void NavigateComplete(const std::string& url, bool ok) = 0;
  // A script link was followed ("LUDORA:" or the publication's title and ":"); script is
  // decoded. The browser stays where it was.
  virtual void ScriptLink(const std::string& script, bool fromOwnPage) = 0;
  virtual void StatusChanged(const std::string& text) = 0;
  virtual void TitleChanged(const std::string& title) = 0;
  virtual void DownloadBegin() = 0;
  virtual void DownloadComplete() = 0;
  // The "Publication" object of a page: ownPage tells whether the calling page is one of the
  // publication's own (the object is offered to no other, but a call may race a navigation).
  virtual void PageExecAction(const std::string& script, bool ownPage) = 0;
  virtual std::string PageGetVar(const std::string& name) = 0;
  virtual void PageSetVar(const std::string& name, const std::string& value) = 0;
};

struct WebViewOptions {
  bool contextMenu = false;
  bool hideScrollBars = false;
  bool silent = false;      // no script error messages
  bool trapPopups = false;  // pages open no windows
};

class WebView {
 public:
  virtual ~WebView() = default;
  // The view's widget, a child of the parent given at creation.
  virtual QWidget* Widget() = 0;
  virtual void SetOptions(const WebViewOptions& options) = 0;
  // Goes to url (BeforeNavigate is told with byPage false).
  virtual void Navigate(const std::string& url) = 0;
  virtual void Back() = 0;
  virtual void Forward() = 0;
  virtual void Reload() = 0;
  virtual void Stop() = 0;
  virtual bool Loading() const = 0;
  // Shows html as the document; its relative names are embedded files.
  virtual void LoadHtml(const std::string& html) = 0;
  // The address of the document shown (with its "ludora-ie:" prefix).
  virtual std::string Url() const = 0;
  // Runs JavaScript in the document and waits at most timeoutMs for its value (as text); false
  // when the script failed, did not answer in time or the view went meanwhile. timeoutMs 0:
  // starts the script and returns at once (true).
  virtual bool RunScript(const std::string& code, std::string& result, int timeoutMs) = 0;
  // The document's HTML (waits as RunScript does).
  virtual bool DocumentHtml(std::string& html, int timeoutMs) = 0;
  // Finds text in the document (next occurrence; empty clears the highlight).
  virtual void FindText(const std::string& text) = 0;
  // Stops loading and reports nothing more (the view is about to go, maybe from inside one of
  // its own reports).
  virtual void Close() = 0;
  // Paints what the view shows into target of painter.
  virtual void Render(QPainter& painter, int x, int y, int width, int height) = 0;
  // Writes the document as a PDF file; false when it could not be written.
  virtual bool PrintToPdf(const std::string& nativePath, int timeoutMs) = 0;
};

class WebEngineService {
 public:
  virtual ~WebEngineService() = default;
  // False when this system has no web engine (browser objects then paint their message).
  virtual bool Available() const = 0;
  // The publication embeds a file of that name (its address is then "ludora-ie:" and the name).
  virtual bool IsEmbeddedFile(const std::string& name) = 0;
  // A new view inside parent reporting to events (which outlives it); null without an engine.
  virtual std::unique_ptr<WebView> CreateView(QWidget* parent, WebViewEvents& events) = 0;
};

class NullWebEngine : public WebEngineService {
 public:
  bool Available() const override { return false; }
  bool IsEmbeddedFile(const std::string&) override { return false; }
  std::unique_ptr<WebView> CreateView(QWidget*, WebViewEvents&) override { return nullptr; }
};

}  // namespace ludora
