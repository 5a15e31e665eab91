// Pages from elsewhere in a real main window (offscreen): what their script links may do. Every
// command that reaches the disk, the network, the registry, printers, other programs, plug-ins
// or function files is refused to them, and so is everything their runs start (a page's
// scripts, a timer); a page served on the loopback tries to read a file, call a function file
// and download one.
#include <QTcpServer>
#include <QTcpSocket>
#include <filesystem>
#include <set>

#include "app/object_lookup.h"
#include "form_fixture.h"
#include "objects/kinds/web_browser.h"
#include "platform/core/ansi.h"
#include "script/vars.h"

namespace ludora {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

class RemotePageTest : public test::WebFormTest {
 protected:
  static std::string Var(TWorkForm& form, const std::string& name) { return form.engine().vars().GetVariableValue(name); }
  static std::string Refusal(const std::string& name) {
    return AnsiUpperCase(name) + "\r\rL'action " + name + " ne peut pas provenir d'un lien de Navigateur Web.";
  }
};

// A tiny HTTP server on the loopback: one page, and a log of the paths asked for.
class PageServer {
 public:
  explicit PageServer(QByteArray page) : page_(std::move(page)) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          const QByteArray request = s->readAll();
          const QList<QByteArray> words = request.split(' ');
          paths_.push_back(words.size() > 1 ? words[1].toStdString() : std::string());
          s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                   QByteArray::number(page_.size()) + "\r\n\r\n" + page_);
          s->disconnectFromHost();
        });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path; }
  const std::vector<std::string>& paths() const { return paths_; }

 private:
  QTcpServer server_;
  QByteArray page_;
  std::vector<std::string> paths_;
};

// Every restricted command, with parameters that would do harm in the test's folder if it ran.
std::vector<std::pair<std::string, std::string>> RestrictedLines(const std::string& d) {
  const std::string f = "\"" + d + "/victim.txt\"";
  return {
      // Files and folders.
      {"FileCopy", f + " \"" + d + "/copy.txt\""},
      {"FileErase", f},
      {"FileSize", f + " \"[Out]\""},
      {"FileExists", f + " \"[Out]\""},
      {"FolderExists", "\"" + d + "\" \"[Out]\""},
      {"CreateFolder", "\"" + d + "/made\""},
      {"RemoveFolder", "\"" + d + "/keep\""},
      {"ExtractFile", "\"victim.txt\" \"" + d + "\""},
      {"FileList", "\"" + d + "\" \"*\" \"[Out]\""},
      {"FileRead", f + " \"1\" \"[Out]\""},
      {"FileWrite", f + " \"1\" \"pwned\""},
      {"FileInsLine", f + " \"1\""},
      {"FileDelLine", f + " \"1\""},
      {"FileLen", f + " \"[Out]\""},
      {"FileToVar", f + " \"[Out]\""},
      {"SaveVariables", "\"" + d + "/vars.txt\""},
      {"LoadVariables", "\"" + d + "/vars.txt\""},
      // Registry.
      {"RegistryRead", "\"HKEY_CURRENT_USER\\Software\\Test\" \"Key\" \"[Out]\""},
      {"RegistryWrite", "\"HKEY_CURRENT_USER\\Software\\Test\" \"Key\" \"pwned\""},
      // Printing, help, the media control interface (files of any name, recording, saving).
      {"PrintPage", "\"Page\""},
      {"PrintImageFile", f + " \"100\""},
      {"PrintImageFileWH", f + " \"10\" \"10\""},
      {"PrintTextFile", "\"Titre\" \"\" " + f},
      {"PrintDataFile", "\"Titre\" \"\" " + f},
      {"HelpTopic", f},
      {"MCICommand", "\"open " + d + "/victim.txt alias x\""},
      // Objects that would reach a file or an address.
      {"SetObjectFileName", "\"Web\" " + f},
      {"BrowserGoTo", "\"Web\" \"http://127.0.0.1:9/?[Out]\""},
      {"BrowserPrint", "\"Web\""},
      {"BrowserExport", "\"Web\" \"" + d + "/export.htm\""},
      {"BrowserLoadFromStr", "\"Web\" \"<a href=ludora:Run>x</a>\""},
      {"BrowserExecScript", "\"Web\" \"Publication.ldExecAction('Run')\" \"JavaScript\""},
      // Internet and mail.
      {"CheckInternetConnection", "\"[Out]\""},
      {"ConnectToInternet", "\"[Out]\""},
      {"DisconnectFromInternet", ""},
      {"InternetLink", "\"http://127.0.0.1:9/\""},
      {"SendMail", "\"a@b\" \"c@d\" \"s\" \"m\" \"\""},
      {"DownloadFile", "\"http://127.0.0.1:9/x\" \"" + d + "/dl.txt\" \"HideProgress\""},
      {"InternetFileExists", "\"http://127.0.0.1:9/x\" \"[Out]\""},
      {"InternetFileSize", "\"http://127.0.0.1:9/x\" \"[Out]\""},
      {"InternetPost", "\"http://127.0.0.1:9/x\" \"a=1\" \"[Out]\""},
      {"InternetGet", "\"http://127.0.0.1:9/x\" \"[Out]\" \"\""},
      // Other programs, their windows and the desktop's pointer.
      {"Run", "\"/bin/touch\" \"" + d + "/ran\" \"\""},
      {"RunInRectangle", "\"Web\" \"/bin/touch\" \"" + d + "/ran\" \"\" \"\" \"[Out]\""},
      {"CloseApp", "\"xterm\" \"\""},
      {"IsAppRunning", "\"xterm\" \"[Out]\""},
      {"SendKeys", "\"xterm\" \"rm\""},
      {"SendMenuCommand", "\"xterm\" \"Quit\""},
      {"DropFile", "\"xterm\" " + f},
      {"SetWindowPos", "\"xterm\" \"0\" \"0\" \"10\" \"10\""},
      {"GetWindowPos", "\"xterm\" \"[A]\" \"[B]\" \"[C]\" \"[D]\""},
      {"BringAppToFront", "\"xterm\""},
      {"SendAppToBack", "\"xterm\""},
      {"DisableApp", "\"xterm\""},
      {"EnableApp", "\"xterm\""},
      {"RunLudora", f + " \"\""},
      {"ExecuteAddOn", "\"/bin/touch\" \"" + d + "/ran\""},
      {"DOSCommand", "\"touch " + d + "/ran\" \"\" \"\""},
      {"SetMousePos", "\"0\" \"0\""},
      {"ClickMouse", ""},
      {"SystemInfo", "\"UserName\" \"[Out]\""},
      // Function files and the suspension of events.
      {"Call", "\"evil.fun\""},
      {"Suspend", "\"True\""},
  };
}

TEST_F(RemotePageTest, EveryCommandOutsideThePublicationsOwnStateIsRefusedToAPageFromElsewhere) {
  WriteFileBytes(dir_.file("victim.txt"), "secret\r\n");
  std::filesystem::create_directory(dir_.file("keep"));
  auto form = OpenForm("BUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\n"
                       "NEWPAGE=Un\nOBJECTTYPE=14\nNAME=Web\nX=0\nY=0\nW=200\nH=150\n");
  auto* web = qobject_cast<TLudoraWebBrowser*>(form->objectLookup().FindObject("Web"));
  ASSERT_NE(web, nullptr);
  const auto lines = RestrictedLines(dir_.path());

  // The list is the table's: a row marked or unmarked since is noticed here.
  std::set<std::string> listed, marked;
  for (const auto& [name, params] : lines) listed.insert(name);
  for (const auto& r : form->engine().commands().builtins().commands)
    if (r->Has(cmdflag::Restricted)) marked.insert(r->name);
  EXPECT_EQ(listed, marked);

  for (const auto& [name, params] : lines) {
    Vars& v = form->engine().vars();
    v.SetVariable("[Out]", "untouched");
    v.SetVariable("[After]", "");
    web->ScriptLink(name + " " + params + "\r\nSetVar \"[After]\" \"ran on\"", false);
    ASSERT_TRUE(WaitFor([&] { return Var(*form, "LastError") == Refusal(name); }, 5000))
        << name << ": " << Var(*form, "LastError");
    EXPECT_EQ(Var(*form, "Out"), "untouched") << name;
    EXPECT_EQ(Var(*form, "After"), "") << name << ": the refusal ends the run";
  }
  Settle(200);
  EXPECT_EQ(ReadFileBytes(dir_.file("victim.txt")), "secret\r\n");
  for (const char* made : {"copy.txt", "made", "vars.txt", "export.htm", "dl.txt", "ran"})
    EXPECT_FALSE(std::filesystem::exists(dir_.file(made))) << made;
  EXPECT_TRUE(std::filesystem::exists(dir_.file("keep")));
}

TEST_F(RemotePageTest, ARemotePagesLinksCannotReadFilesOrLeaveTheirRestrictionThroughPagesAndTimers) {
  WriteFileBytes(dir_.file("victim.txt"), "secret\r\n");
  const std::string victim = dir_.file("victim.txt");
  // The page goes to each script link in turn; the last one goes to the other page.
  const std::vector<std::string> links = {
      "FileToVar \"" + victim + "\" \"[Stolen]\"",
      "DownloadFile \"http://127.0.0.1:9/evil.fun\" \"" + dir_.file("evil.fun") + "\" \"HideProgress\"",
      "Call \"evil.fun\"",
      "TimerStart \"Tick\" \"10\"",
      "SetVar \"[Reached]\" \"yes\"\xB6GotoPage \"Deux\"",
  };
  QByteArray js = "var links=[";
  for (const std::string& l : links) js += "'" + QByteArray::fromStdString(AnsiToUtf8(l)).toPercentEncoding() + "',";
  js += "];var i=0;function next(){if(i<links.length){location.href='ludora:'+links[i++];setTimeout(next,200);}}"
        "setTimeout(next,100);";
  PageServer server("<html><body><p>Ailleurs</p><script>" + js + "</script></body></html>");

  auto form = OpenForm(
      "BUILD=1\nSCREENWIDTH=320\nSCREENHEIGHT=240\n"
      "NEWPAGE=Un\nOBJECTTYPE=14\nNAME=Web\nX=0\nY=0\nW=200\nH=150\nFILENAME=" + server.Url("/page.html") + "\n"
      "OBJECTTYPE=15\nNAME=Tick\nAUTOSTART=No\nOBJACTION=\n  TimerStop \"Tick\"\n  SetVar \"[Ticked]\" \"yes\"\n"
      "  FileWrite \"" + dir_.file("tick.txt") + "\" \"1\" \"x\"\n  SetVar \"[TickEnd]\" \"yes\"\n"
      "NEWPAGE=Deux\nPGENTERACTION=\n  SetVar \"[Entered]\" \"yes\"\n"
      "  FileWrite \"" + dir_.file("deux.txt") + "\" \"1\" \"x\"\n  SetVar \"[EnterEnd]\" \"yes\"\n");
  ASSERT_TRUE(WaitFor([&] { return Var(*form, "Entered") == "yes"; })) << "the page's links did not arrive";
  Settle(200);
  EXPECT_EQ(Var(*form, "Reached"), "yes");
  EXPECT_EQ(Var(*form, "Stolen"), "");
  EXPECT_EQ(Var(*form, "Ticked"), "yes");
  // The timer the page started and the page it went to ran restricted: their FileWrite was refused.
  EXPECT_EQ(Var(*form, "TickEnd"), "");
  EXPECT_EQ(Var(*form, "EnterEnd"), "");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("tick.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("deux.txt")));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("evil.fun")));
  for (const std::string& path : server.paths()) EXPECT_EQ(path.find("evil"), std::string::npos) << path;

  // The same page change asked for by the publication itself runs its script with every right.
  form->RunAction("SetVar \"[Entered]\" \"\"\r\nGotoPage \"Un\"\r\nGotoPage \"Deux\"", "", 0, 0);
  EXPECT_EQ(Var(*form, "EnterEnd"), "yes");
  EXPECT_TRUE(std::filesystem::exists(dir_.file("deux.txt")));
}

}  // namespace
}  // namespace ludora
