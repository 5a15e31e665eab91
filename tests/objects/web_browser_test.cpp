// Web browsers over a fake web engine: the view's life with the page, the addresses, the scripts
// before and after navigations, script links and page calls with their trust.
#include <gtest/gtest.h>

#include <QPainter>

#include "objects/base/kind_table.h"
#include "objects/kinds/web_browser.h"
#include "objects/object_fixture.h"
#include "platform/core/ansi.h"

using namespace ludora;
using namespace ludora::test;

namespace {

// Counts FakeView objects alive, so the tests can see when a browser's view is destroyed.
int liveViews = 0;

// Web view that records navigations, scripts and reloads, and answers every script with the text
// the test put in answer.
class FakeView : public WebView {
 public:
  // The inner widget is a child of the browser's widget and is deleted with the view.
  explicit FakeView(QWidget* parent) : widget(new QWidget(parent)) { ++liveViews; }
  ~FakeView() override {
    delete widget;
    --liveViews;
  }
  QWidget* Widget() override { return widget; }
  void SetOptions(const WebViewOptions& o) override { options = o; }
  void Navigate(const std::string& url) override { navigations.push_back(url); }
  void Back() override {}
  void Forward() override {}
  void Reload() override { ++reloads; }
  void Stop() override {}
  bool Loading() const override { return false; }
  void LoadHtml(const std::string& html) override { navigations.push_back("html:" + html); }
  // The current address is the last navigation recorded, or empty before any.
  std::string Url() const override { return navigations.empty() ? std::string() : navigations.back(); }
  // Always succeeds; the timeout argument is ignored.
  bool RunScript(const std::string& code, std::string& result, int) override {
    scripts.push_back(code);
    result = answer;
    return true;
  }
  bool DocumentHtml(std::string& html, int) override {
    html = "<p>x</p>";
    return true;
  }
  void FindText(const std::string&) override {}
  void Close() override { closed = true; }
  void Render(QPainter&, int, int, int, int) override {}
  bool PrintToPdf(const std::string&, int) override { return false; }

  QWidget* widget;
  WebViewOptions options;
  std::vector<std::string> navigations, scripts;
  std::string answer;
  int reloads = 0;
  bool closed = false;
};

// Engine that is always available and treats only "lesson.htm", compared with AnsiSameText, as a
// file embedded in the publication.
class FakeEngine : public WebEngineService {
 public:
  bool Available() const override { return true; }
  bool IsEmbeddedFile(const std::string& name) override { return AnsiSameText(name, "lesson.htm"); }
  // Ownership of the view passes to the caller. The engine keeps a raw pointer to the latest view
  // and to its events, so a test can drive them.
  std::unique_ptr<WebView> CreateView(QWidget* parent, WebViewEvents& e) override {
    auto v = std::make_unique<FakeView>(parent);
    view = v.get();
    events = &e;
    return v;
  }
  FakeView* view = nullptr;
  WebViewEvents* events = nullptr;
};

struct BrowserPage : PageFixture {
  // Every page built here holds one browser named Web, with lesson.htm as its default address and
  // [Adr] as its address variable; extra adds keys to that same object.
  explicit BrowserPage(const std::string& extra = "")
      : PageFixture("OBJECTTYPE=14\nNAME=Web\nX=0\nY=0\nW=200\nH=150\nFILENAME=lesson.htm\nURLVARNAME=Adr\n" + extra) {
    // Setting the engine after the page is built is enough, because the view is made only when the
    // page is shown.
    host.web = &engine;
    browser = Obj<TLudoraWebBrowser>("Web");
  }
  // Page enter followed by page shown is the pair on which the browser makes its view.
  void Show() {
    Broadcast(OM_PAGEENTER);
    Broadcast(OM_PAGESHOWN, 0);
  }
  FakeEngine engine;
  TLudoraWebBrowser* browser = nullptr;
};

}  // namespace

TEST(WebBrowser, WebAddressesAndTheAddressScriptsSee) {
  const struct {
    const char* address;
    bool web;
  } cases[] = {
      {"http://example.org/", true}, {"HTTP:/x", true},      {"HTTPS:\\x", true}, {"WWW.site.fr", true},
      {"www.site.fr", false},        {"FILE://c:/a.htm", false}, {"lesson.htm", false}, {"ftp://h/f", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.address), c.web) << c.address;
  // The prefix is removed in any case and wherever it appears, also after a "#".
  EXPECT_EQ(AddressShown("ludora-ie:lesson.htm"), "lesson.htm");
  EXPECT_EQ(AddressShown("LUDORA-IE:a.htm#ludora-ie:b"), "a.htm#b");
}

TEST(WebBrowser, ViewLivesWhileThePageIsShownAndLoadsTheDefaultAddress) {
  BrowserPage page;
  ASSERT_NE(page.browser, nullptr);
  // No view exists before the page is shown.
  EXPECT_EQ(liveViews, 0);
  page.Show();
  EXPECT_EQ(page.browser->URL(), "ludora-ie:lesson.htm");  // an embedded name gets the prefix
  ASSERT_EQ(liveViews, 1);
  FakeView* view = page.engine.view;
  EXPECT_EQ(view->navigations, std::vector<std::string>{"ludora-ie:lesson.htm"});
  EXPECT_EQ(page.browser->InnerControl(), view->widget);
  page.browser->SetURL("lesson.htm");  // unchanged: nothing
  // An empty address navigates to about:blank, as the list below shows.
  page.browser->SetURL("");
  page.browser->SetURL("other.htm");   // not embedded: as given
  page.browser->SetURL("www.site.fr");
  EXPECT_EQ(view->navigations,
            (std::vector<std::string>{"ludora-ie:lesson.htm", "about:blank", "other.htm", "www.site.fr"}));
  page.Broadcast(OM_PAGEEXIT);
  EXPECT_TRUE(view->closed);  // freed once the events being handled are done
  // The view is freed by a deferred delete, so flushing those posted events is what brings the
  // count back to zero.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(liveViews, 0);
  EXPECT_EQ(page.browser->InnerControl(), nullptr);
  // Entered again: a new view shows the default address again.
  page.Show();
  // The new view starts from the default address; the addresses set on the old view are not kept.
  EXPECT_EQ(page.engine.view->navigations, std::vector<std::string>{"ludora-ie:lesson.htm"});
}

// A navigation made by the page runs the browser's action once before it goes, and what the action
// leaves in [Adr] decides the answer. Empty cancels; a changed address redirects, with an embedded
// name getting the prefix; an unchanged one goes on. A navigation not made by the page runs
// nothing and keeps its address.
TEST(WebBrowser, BeforeActionRunsAtOnceAndMayCancelOrRedirect) {
  const struct {
    const char* script;
    bool byPage;
    const char* answer;
  } cases[] = {
      {"SetVar \"[Adr]\" \"\"", true, ""},                                       // cancelled
      {"SetVar \"[Adr]\" \"lesson.htm\"", true, "ludora-ie:lesson.htm"},         // redirected
      {"SetVar \"[Seen]\" \"[Adr]\"", true, "ludora-ie:page.htm"},               // goes on
      {"SetVar \"[Adr]\" \"\"", false, "ludora-ie:page.htm"},                    // a command's: no script
  };
  for (const auto& c : cases) {
    // Each case gets a fresh page, so no variable carries over.
    BrowserPage page(std::string("OBJACTION=") + c.script + "\n");
    page.Show();
    // Runs from showing the page are cleared, so only the one from BeforeNavigate is counted.
    page.host.runs.clear();
    EXPECT_EQ(page.engine.events->BeforeNavigate("ludora-ie:page.htm", c.byPage, true), c.answer) << c.script;
    ASSERT_EQ(page.host.runs.size(), c.byPage ? 1u : 0u) << c.script;
    if (c.byPage) {
      EXPECT_EQ(page.host.runs[0].kind, objevent::kBeforeNavigate);
      EXPECT_EQ(page.host.runs[0].flags, kObjRunNoPageChange);
    }
  }
  BrowserPage page("OBJACTION=SetVar \"[Seen]\" \"[Adr]\"\n");
  page.Show();
  page.engine.events->BeforeNavigate("ludora-ie:page.htm", true, true);
  // The script sees the address without the prefix.
  EXPECT_EQ(page.host.Var("[Seen]"), "page.htm");  // never the prefix
}

TEST(WebBrowser, NavigationCompleteSetsTheAddressAndRunsAfterAction) {
  BrowserPage page("NAVCOMPACTION=SetVar \"[Done]\" \"[Adr]\"\nTITLEVARNAME=T\nVARNAME=S\n");
  page.Show();
  // The completed address sets URL; the title and status that follow fill [T] and [S].
  page.engine.events->NavigateComplete("ludora-ie:b.htm", true);
  page.engine.events->TitleChanged("Le\xE7on");
  page.engine.events->StatusChanged("ludora-ie:c.htm");
  QCoreApplication::processEvents();  // AfterAction is posted
  EXPECT_EQ(page.browser->URL(), "ludora-ie:b.htm");
  // FileNameText is the address without its prefix.
  EXPECT_EQ(page.browser->FileNameText(), "b.htm");
  EXPECT_EQ(page.host.Var("[Done]"), "b.htm");
  EXPECT_EQ(page.host.Var("[T]"), "Le\xE7on");
  // The status address reaches [S] without the prefix and also becomes the browser's text.
  EXPECT_EQ(page.host.Var("[S]"), "c.htm");
  EXPECT_EQ(page.browser->Txt(), "c.htm");
  page.engine.events->StatusChanged("Termin\xE9");  // not an address: the text keeps the last one
  EXPECT_EQ(page.browser->Txt(), "c.htm");
  // Not while the publication starts.
  page.host.starting = true;
  page.engine.events->NavigateComplete("ludora-ie:d.htm", true);
  // While the host is starting, a completed navigation leaves [Adr] at its last value.
  EXPECT_EQ(page.host.Var("[Adr]"), "b.htm");
}

// Scripts run unrestricted only from the publication's own page with enhanced security off; every
// other case runs with kRunRestricted.
TEST(WebBrowser, PagesRunScriptsRestrictedUnlessTheyAreThePublicationsOwn) {
  const struct {
    bool enhanced, ownPage;
    int flags;
  } cases[] = {{false, true, 0}, {true, true, kRunRestricted}, {false, false, kRunRestricted}, {true, false, kRunRestricted}};
  for (const auto& c : cases) {
    BrowserPage page(c.enhanced ? "ENHSECURITY=Yes\n" : "");
    page.Show();
    page.host.runs.clear();
    // The SetVar runs in every case. The FileErase is refused under restriction and leaves its
    // message in [LastError].
    page.engine.events->ScriptLink("SetVar \"[A]\" \"1\"\r\nFileErase \"nothing-here.txt\"", c.ownPage);
    page.engine.events->PageExecAction("SetVar \"[B]\" \"2\"", c.ownPage);
    // Both runs are posted, so the event loop runs before they are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(page.host.runs.size(), 2u);
    for (const ScriptRun& r : page.host.runs) {
      EXPECT_EQ(r.flags, c.flags);
      // Script links and page calls run with the same kind.
      EXPECT_EQ(r.kind, objevent::kBrowserScriptLink);
    }
    EXPECT_EQ(page.host.Var("[A]"), "1");
    EXPECT_EQ(page.host.Var("[B]"), "2");
    const bool refused = page.host.Var("[LastError]").find("ne peut pas provenir d'un lien") != std::string::npos;
    // The refusal message appears exactly when the runs were restricted.
    EXPECT_EQ(refused, c.flags != 0);
  }
}

TEST(WebBrowser, CommandsActOnTheViewAndFormElementsGoThroughPageScripts) {
  BrowserPage page;
  CommandTable& table = page.host.engine.commands();
  PageLookup lookup(page.bg.get());
  // The commands find the browser through the lookup over this page.
  RegisterWebBrowserCommands(table, lookup);
  // Each call runs the given lines as one action.
  auto run = [&](const std::string& line) { page.host.engine.RunAction(line, 0, 51, 0, ""); };
  // Without its view (page not shown) the browser ignores its commands; printing says so.
  run("BrowserGoTo \"Web\" \"http://a/\"\r\nBrowserPrint \"Web\" \"NoPrompt\"");
  EXPECT_EQ(page.host.Var("[LastError]"), "La commande requiert un objet visible.");
  page.Show();
  FakeView* view = page.engine.view;
  // Navigations made while showing the page are cleared, so only the commands' own remain.
  view->navigations.clear();
  run("BrowserGoTo \"Web\" \"lesson.htm\"\r\nBrowserHome \"Web\"");
  page.browser->RefreshFromScript();
  // BrowserGoTo adds the prefix to the embedded name and BrowserHome goes to the default address,
  // giving the same entry twice. RefreshFromScript counts as one reload.
  EXPECT_EQ(view->navigations, (std::vector<std::string>{"ludora-ie:lesson.htm", "ludora-ie:lesson.htm"}));
  EXPECT_EQ(view->reloads, 1);
  // The page script answers with a flag character followed by the value, so "1Paul" sets [N] to
  // "Paul".
  view->answer = "1Paul";
  run("BrowserGetElement \"Web\" \"nom\" \"[N]\"");
  EXPECT_EQ(page.host.Var("[N]"), "Paul");
  ASSERT_FALSE(view->scripts.empty());
  EXPECT_NE(view->scripts.back().find("\"nom\""), std::string::npos);
  // With "0" the element is reported missing, [N] keeps "Paul", and the error reaches [E] through
  // [LastError] on the next line.
  view->answer = "0";
  // [#34] in the element name becomes a double quote.
  run("BrowserGetElement \"Web\" \"x[#34]y\" \"[N]\"\r\nSetVar \"[E]\" \"[LastError]\"");
  EXPECT_EQ(page.host.Var("[N]"), "Paul");
  EXPECT_NE(page.host.Var("[E]").find("n'existe pas dans la page"), std::string::npos);
  EXPECT_NE(view->scripts.back().find(R"("x\"y")"), std::string::npos) << view->scripts.back();  // quoted for JavaScript
  view->answer = "1";
  run("BrowserSetElement \"Web\" \"ok\" \"Yes\"");
  // "Yes" reaches the page script as true, "Non" as false.
  EXPECT_NE(view->scripts.back().find(",true)"), std::string::npos);
  run("BrowserSetElement \"Web\" \"ok\" \"Non\"");
  EXPECT_NE(view->scripts.back().find(",false)"), std::string::npos);
  // Asking for VBScript fails with an error naming it.
  run("BrowserExecScript \"Web\" \"x()\" \"VBScript\"");
  EXPECT_NE(page.host.Var("[LastError]").find("VBScript"), std::string::npos);
  run("BrowserLoadFromStr \"Web\" \"<b>Salut</b>\"");
  // The HTML string is loaded directly, recorded with its "html:" mark.
  EXPECT_EQ(view->navigations.back(), "html:<b>Salut</b>");
}

// No web engine is set on this host, so entering the page makes no view and the browser paints a
// message instead.
TEST(WebBrowser, WithoutAWebEngineTheBrowserPaintsItsMessage) {
  PageFixture page("OBJECTTYPE=14\nNAME=Web\nX=0\nY=0\nW=200\nH=150\n");
  page.Broadcast(OM_PAGEENTER);
  auto* browser = page.Obj<TLudoraWebBrowser>("Web");
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->View(), nullptr);
  QImage img = page.Render();
  // A pixel away from the message keeps the gray fill 0xC0C0C0.
  EXPECT_EQ(Px(img, 150, 120), 0xC0C0C0u);
  int dark = 0;
  // Counts fully black pixels in the top 20 rows over the first 150 columns.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 150; ++x) dark += Px(img, x, y) == 0 ? 1 : 0;
  EXPECT_GT(dark, 20);  // the black message
}
