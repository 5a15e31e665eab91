// The Internet and mail commands against real servers on loopback: Python's http.server with
// handlers of our own and aiosmtpd (tests/app/net/servers.py), what they received, and the mail
// as Python's email package reads it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <cstdlib>
#include <optional>

#include "app/dialogs.h"
#include "app/form_fixture.h"
#include "app/work_form.h"
#include "common/qt_app.h"
#include "common/test_util.h"
#include "pages/source_form.h"
#include "platform/qt/smtp_client.h"
#include "startup/container_writer.h"

using namespace ludora;

namespace {

// Runs the publication's Internet and mail commands in a main window against helper servers
// started from a Python script, then compares the variables the commands set with what the servers
// logged or saved. Server launches one helper process and reads its port from the first line it
// prints. Internet opens a one-page publication and runs scripts through RunAction. Mail adds an
// SMTP server whose files go to a fresh folder, and a certificate made with openssl that is
// trusted through the default TLS configuration, which TearDown puts back. The checks read
// variables right after Run, so each command has finished when RunAction returns.
const std::string kPython = "/usr/bin/python3";

// Resolves a helper script in tests/app/net of the source tree.
std::string NetScript(const char* name) { return test::SourceDir() + "/tests/app/net/" + name; }

// A server process of servers.py; stopped with the test.
class Server {
 public:
  // Starts python3 with servers.py and the given arguments, the first naming the kind (http or
  // smtp), then waits up to 10 s for a line on standard output; that line holds the port the
  // server bound. If no line comes in time, readLine gives an empty line and port becomes 0.
  explicit Server(const QStringList& args) {
    proc_.setProgram(QString::fromStdString(kPython));
    proc_.setArguments(QStringList{QString::fromStdString(NetScript("servers.py"))} + args);
    // Standard error goes straight to the test's output, so only the port line reaches readLine.
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.start();
    QElapsedTimer t;
    t.start();
    while (!proc_.canReadLine() && t.elapsed() < 10000) proc_.waitForReadyRead(100);
    port = proc_.readLine().trimmed().toInt();
  }
  // The process is killed, not asked to stop, then waited for up to 3 s before the object is gone.
  ~Server() {
    proc_.kill();
    proc_.waitForFinished(3000);
  }
  int port = 0;

 private:
  QProcess proc_;
};

class Internet : public test::FormTest {
 protected:
  // LUDORA_TRACE is set only by the traced mail test; unsetting it here keeps it from reaching
  // later tests.
  void TearDown() override {
    FormTest::TearDown();
    ::unsetenv("LUDORA_TRACE");
  }

  // Only 200 ms of events run after opening, less than the fixture's default.
  std::unique_ptr<TWorkForm> Open() { return OpenForm("TITLE=Quiz reseau\nBUILD=1\nNEWPAGE=Un\n", 200); }
  // Every script here is a list of commands joined by CR LF; RunAction's other arguments are left
  // empty or zero.
  static void Run(TWorkForm& f, const std::string& script) { f.RunAction(script, "", 0, 0); }
  static std::string Var(TWorkForm& f, const char* name) { return f.vars().GetVariableValue(name); }
  // StartHttp must run first: http_ is null until then.
  std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(http_->port) + path; }
  // The HTTP server writes what it receives to http.log in the test's folder, which HttpLog reads
  // back.
  void StartHttp() { http_ = std::make_unique<Server>(QStringList{"http", QString::fromStdString(dir_.file("http.log"))}); }
  std::string HttpLog() { return test::ReadFileBytes(dir_.file("http.log")); }
  // Files of a folder other than the ones named.
  static int FileCount(const std::string& folder) {
    // Hidden files are counted too, so a leftover temporary file whose name starts with a dot
    // would still show.
    return static_cast<int>(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size());
  }

  std::unique_ptr<Server> http_;
};

// Checks the body returned, the variables set on success (LastError empty, DownloadProgress 100)
// and, from the server's log, the request line and headers each command sent: HTTP/1.0 for both
// requests, the publication's title as user agent until [HTTPAgent] is set, the referrer from
// [HTTPReferrer], and the form content type for the POST.
TEST_F(Internet, RequestsAsTheServerSeesThem) {
  StartHttp();
  auto f = Open();
  Run(*f, "SetVar \"[HTTPReferrer]\" \"http://quiz.example/\"\r\nInternetGet \"" + Url("/hello?q=1") + "\" \"R\" \"\"");
  EXPECT_EQ(Var(*f, "R"), "Bonjour \xE0 tous\n");
  EXPECT_EQ(Var(*f, "LastError"), "");
  EXPECT_EQ(Var(*f, "DownloadProgress"), "100");
  // The Async option still leaves Answer filled when Run returns, as the next check shows.
  Run(*f, "SetVar \"[HTTPAgent]\" \"Agent/2\"\r\nInternetPost \"" + Url("/form") + "\" \"nom=Jean&score=12\" \"Answer\" \"Async\"");
  EXPECT_EQ(Var(*f, "Answer"), "posted:nom=Jean&score=12");
  std::string log = HttpLog();
  for (const char* seen : {"\"method\": \"GET\", \"path\": \"/hello?q=1\", \"version\": \"HTTP/1.0\"",
                           "\"user-agent\": \"Quiz reseau\"", "\"referer\": \"http://quiz.example/\"",
                           "\"accept\": \"*/*\"", "\"pragma\": \"no-cache\"",
                           "\"method\": \"POST\", \"path\": \"/form\", \"version\": \"HTTP/1.0\"",
                           "\"content-type\": \"application/x-www-form-urlencoded\"", "\"user-agent\": \"Agent/2\"",
                           "\"body\": \"nom=Jean&score=12\""})
    EXPECT_NE(log.find(seen), std::string::npos) << seen << "\n" << log;
}

// Covers HTTP errors with and without a reason phrase, a redirect that is followed, a reply
// without a length, InternetFileExists and InternetFileSize, log-in from [HTTPUserID] and
// [HTTPUserPassword], a default port from [HTTPPort], a closed port, a malformed URL and an
// oversized header. The log-in case clears the user ID at its end, so the next case asks for /auth
// without credentials and gets 401; the port case sets [HTTPPort] back to -1 the same way.
TEST_F(Internet, StatusLengthAndErrors) {
  StartHttp();
  auto f = Open();
  struct Case {
    std::string script;  // sets [R]
    const char* value;
    const char* error;
  } cases[] = {
      {"InternetGet \"" + Url("/missing") + "\" \"R\" \"HideProgress\"", "", "404 Not Found"},
      {"InternetGet \"" + Url("/noreason") + "\" \"R\" \"\"", "", "Fichier introuvable !"},
      {"InternetGet \"" + Url("/fail") + "\" \"R\" \"\"", "", "500 Internal Server Error"},
      {"InternetGet \"" + Url("/redirect") + "\" \"R\" \"\"", "Bonjour \xE0 tous\n", ""},
      {"InternetGet \"" + Url("/nolen") + "\" \"R\" \"\"", nullptr, ""},
      {"InternetFileExists \"" + Url("/hello") + "\" \"R\"", "True", ""},
      {"InternetFileExists \"" + Url("/nolen") + "\" \"R\"", "False", ""},
      {"InternetFileExists \"" + Url("/empty") + "\" \"R\"", "False", ""},
      {"InternetFileExists \"" + Url("/missing") + "\" \"R\"", "False", ""},
      {"InternetFileSize \"" + Url("/hello") + "\" \"R\"", "15", ""},
      {"InternetFileSize \"" + Url("/nolen") + "\" \"R\"", "0", ""},
      {"InternetFileSize \"" + Url("/missing") + "\" \"R\"", "-1", "404 Not Found"},
      {"SetVar \"[HTTPUserID]\" \"user\"\r\nSetVar \"[HTTPUserPassword]\" \"s3cret\"\r\nInternetGet \"" + Url("/auth") +
           "\" \"R\" \"\"\r\nSetVar \"[HTTPUserID]\" \"\"",
       "welcome", ""},
      {"InternetGet \"" + Url("/auth") + "\" \"R\" \"\"", "", "401 Unauthorized"},
      {"SetVar \"[HTTPPort]\" \"" + std::to_string(http_->port) + "\"\r\nInternetGet \"http://127.0.0.1/hello\" \"R\" \"\"\r\n"
       "SetVar \"[HTTPPort]\" \"-1\"",
       "Bonjour \xE0 tous\n", ""},
      {"InternetGet \"http://127.0.0.1:1/x\" \"R\" \"\"", "", "Impossible d'\xE9tablir une connexion avec le serveur."},
      {"InternetGet \"http://exa mple/\" \"R\" \"\"", "", "L'URL n'est pas valide."},
      {"InternetGet \"" + Url("/hugeheader") + "\" \"R\" \"\"", "", nullptr},
  };
  for (const Case& c : cases) {
    // R is set to "old" before each case, so a case expecting an empty value shows the command
    // cleared R. A null value leaves R unchecked; a null error only requires LastError to be
    // non-empty.
    f->vars().SetVariable("[R]", "old");
    Run(*f, c.script);
    if (c.value) {
      EXPECT_EQ(Var(*f, "R"), c.value) << c.script;
    }
    if (c.error) {
      EXPECT_EQ(Var(*f, "LastError"), c.error) << c.script;
    } else {
      EXPECT_NE(Var(*f, "LastError"), "") << c.script;
    }
    // After every case, success or failure, the interface must be unlocked again.
    EXPECT_FALSE(f->InterfaceLocked());
  }
  // A document without a length: the progress is minus the bytes.
  Run(*f, "InternetGet \"" + Url("/nolen") + "\" \"R\" \"\"");
  // The /nolen reply carries 5000 bytes and no length, so DownloadProgress holds -5000 instead of
  // a percentage.
  EXPECT_EQ(Var(*f, "DownloadProgress"), "-5000");
}

// Each failing download (an HTTP error, a connection closed in the middle of the body, an
// oversized header) must leave the old file unchanged and nothing beside it; a successful one
// replaces the contents and is still the only file in the folder.
TEST_F(Internet, DownloadsReplaceTheFileWholeOrNotAtAll) {
  StartHttp();
  auto f = Open();
  test::TempDir folder;
  std::string file = folder.file("data.txt");
  test::WriteFileBytes(file, "old contents");
  for (const char* path : {"/missing", "/closemid", "/hugeheader"}) {
    Run(*f, "DownloadFile \"" + Url(path) + "\" \"" + file + "\" \"HideProgress\"");
    EXPECT_NE(Var(*f, "LastError"), "") << path;
    EXPECT_EQ(test::ReadFileBytes(file), "old contents") << path;
    EXPECT_EQ(FileCount(folder.path()), 1) << path;  // no temporary file left
  }
  Run(*f, "DownloadFile \"" + Url("/hello") + "\" \"" + file + "\" \"\"");
  EXPECT_EQ(Var(*f, "LastError"), "");
  EXPECT_EQ(test::ReadFileBytes(file), "Bonjour \xE0 tous\n");
  EXPECT_EQ(FileCount(folder.path()), 1);
}

// A timer script cancels a download through [DownloadProgress]: meanwhile the interface was
// locked, the byte count grew negative, a second command was refused; the partial file is gone.
TEST_F(Internet, CancelFromATimerScriptDeletesThePartialFile) {
  StartHttp();
  auto f = Open();
  test::TempDir folder;
  std::string file = folder.file("slow.bin");
  std::string progressSeen, secondError;
  bool lockedSeen = false;
  // Fires at 400 ms while DownloadFile is still inside Run, from the event loop the download keeps
  // running. It records the progress and the lock state, then tries a second Internet command,
  // which must be refused.
  QTimer::singleShot(400, [&] {
    progressSeen = Var(*f, "DownloadProgress");
    lockedSeen = f->InterfaceLocked();
    Run(*f, "InternetGet \"" + Url("/hello") + "\" \"Other\" \"\"");
    secondError = Var(*f, "LastError");
  });
  // At 700 ms the script writes cancel into [DownloadProgress], and the running download stops on
  // it.
  QTimer::singleShot(700, [&] { Run(*f, "SetVar \"[DownloadProgress]\" \"cancel\""); });
  QElapsedTimer t;
  t.start();
  Run(*f, "DownloadFile \"" + Url("/slow") + "\" \"" + file + "\" \"\"");
  // Run has to return within 5 s, soon after the cancel at 700 ms.
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_TRUE(lockedSeen);
  // A negative count, like the -5000 of a reply without a length, shows bytes were arriving when
  // the first timer fired.
  EXPECT_LT(std::atoll(progressSeen.c_str()), 0) << progressSeen;
  EXPECT_EQ(secondError, "Une seule commande Internet n'est possible \xE0 la fois.");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
  EXPECT_EQ(FileCount(folder.path()), 0);
  EXPECT_FALSE(f->InterfaceLocked());
  Run(*f, "InternetGet \"" + Url("/hello") + "\" \"R\" \"\"");  // the busy flag was restored
  EXPECT_EQ(Var(*f, "R"), "Bonjour \xE0 tous\n");
}

// With [HTTPTimeOut] at 500, a stalled read ends with the timeout message and keeps the 1000 bytes
// already received. Then, with the timeout set to 0, a close() from a timer at 300 ms must end a
// slow download within 5 s and leave the folder empty.
TEST_F(Internet, StalledServerTimesOutAndClosingStopsTheTransfer) {
  StartHttp();
  auto f = Open();
  QElapsedTimer t;
  t.start();
  Run(*f, "SetVar \"[HTTPTimeOut]\" \"500\"\r\nInternetGet \"" + Url("/stall") + "\" \"R\" \"\"");
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(Var(*f, "LastError"), "Le d\xE9lai d'attente de l'op\xE9ration a expir\xE9.");
  EXPECT_EQ(Var(*f, "R").size(), 1000u);  // the text received so far stays
  // Closing the publication during a transfer stops it; no file and no thread are left.
  test::TempDir folder;
  std::string file = folder.file("big.bin");
  // close() runs from the event loop inside Run; the form object itself lives on until f goes out
  // of scope.
  QTimer::singleShot(300, [&] { f->close(); });
  t.restart();
  Run(*f, "SetVar \"[HTTPTimeOut]\" \"0\"\r\nDownloadFile \"" + Url("/slow") + "\" \"" + file + "\" \"\"");
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(FileCount(folder.path()), 0);
}

// --- Mail

class Mail : public Internet {
 protected:
  // Each call makes a new mail folder, so Saved and Parsed read the files of the newest server.
  std::unique_ptr<Server> Smtp(QStringList options = {}) {
    mailDir_ = std::make_unique<test::TempDir>();
    return std::make_unique<Server>(QStringList{"smtp", QString::fromStdString(mailDir_->path())} + options);
  }
  // Sets the variables directly instead of by script, so no other command runs before the one
  // under test.
  static void UseServer(TWorkForm& f, int port) {
    f.vars().SetVariable("[MailServer]", "127.0.0.1");
    f.vars().SetVariable("[MailPort]", std::to_string(port));
  }
  std::string Saved(const char* name) { return test::ReadFileBytes(mailDir_->file(name)); }
  // A certificate for these IP addresses, trusted until the test ends; returns the arguments of
  // the server's --tls.
  QStringList TrustedCertificate(const QStringList& addresses) {
    std::string cert = keys_.file("cert.pem"), key = keys_.file("key.pem");
    std::string names;
    for (const QString& a : addresses) names += (names.empty() ? "IP:" : ",IP:") + a.toStdString();
    EXPECT_EQ(test::RunCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + addresses[0].toStdString() +
                               " -addext subjectAltName=" + names + " -keyout " + key + " -out " + cert + " 2>/dev/null"),
              0);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    // Only the first call saves the default configuration, so TearDown restores the one from
    // before the test even if certificates were added twice.
    if (!savedSsl_) savedSsl_ = conf;
    conf.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
    QSslConfiguration::setDefaultConfiguration(conf);
    return {"--tls", QString::fromStdString(cert), QString::fromStdString(key)};
  }
  void TearDown() override {
    if (savedSsl_) QSslConfiguration::setDefaultConfiguration(*savedSsl_);
    Internet::TearDown();
  }
  std::string Parsed(const char* mail) {
    std::string out;
    // mail_parse.py prints the parsed message as lines such as "part: ..." and "| " body lines,
    // and the tests match them by substring.
    test::RunCommand(kPython + " " + NetScript("mail_parse.py") + " " + mailDir_->file(mail), &out);
    return out;
  }
  std::unique_ptr<test::TempDir> mailDir_;
  test::TempDir keys_;
  std::optional<QSslConfiguration> savedSsl_;
};

// Recipients are split at | and [#34] gives a double quote, so the second recipient has a quoted
// display name. The envelope must list the bare addresses, EHLO must use the sender's domain, and
// body lines that begin with a dot must come back unchanged after the server and Python read them.
TEST_F(Mail, PlainMailAsTheServerAndPythonReadIt) {
  auto smtp = Smtp();
  auto f = Open();
  UseServer(*f, smtp->port);
  Run(*f, "SendMail \"eleve@ecole.fr|[#34]Le Prof[#34] <prof@ecole.fr>\" \"Jean Dupont <jean@maison.fr>\" "
          "\"R\xE9sultats du quiz\" \"Bonjour,|.|.cach\xE9|Fin\" \"\" \"HideProgress\"");
  EXPECT_EQ(Var(*f, "LastError"), "");
  // MailProgress is empty again once the command ends.
  EXPECT_EQ(Var(*f, "MailProgress"), "");
  std::string env = Saved("mail1.json");
  EXPECT_NE(env.find("\"from\": \"jean@maison.fr\", \"to\": [\"eleve@ecole.fr\", \"prof@ecole.fr\"]"), std::string::npos) << env;
  EXPECT_NE(Saved("helo.txt").find("EHLO maison.fr"), std::string::npos);
  std::string parsed = Parsed("mail1.eml");
  for (const char* seen : {"From: \"Jean Dupont\" <jean@maison.fr>\n", "To: <eleve@ecole.fr>, \"Le Prof\" <prof@ecole.fr>\n",
                           "Subject: R\xC3\xA9sultats du quiz\n", "MIME-Version: 1.0\n", "X-Priority: 3\n",
                           "Message-ID ok: True\n", "Date parses: True\n", "part: text/plain charset=iso-8859-1\n",
                           "| Bonjour,\n| .\n| .cach\xC3\xA9\n| Fin\n"})
    EXPECT_NE(parsed.find(seen), std::string::npos) << seen << "\n" << parsed;
}

// Sends an HTML body with two attachments to a server that needs STARTTLS and LOGIN, with tracing
// on. The parsed mail must hold mixed and alternative parts and the PDF with its size and SHA-256
// equal to the file on disk. The trace must name the password variable but never its value.
TEST_F(Mail, HtmlWithAttachmentsOverStartTlsWithLogin) {
  auto smtp = Smtp(QStringList{"--auth", "maitre:s3cr3t-pw"} + TrustedCertificate({"127.0.0.1"}));
  std::string trace = dir_.file("trace.txt");
  ::setenv("LUDORA_TRACE", trace.c_str(), 1);
  auto f = Open();
  UseServer(*f, smtp->port);
  std::string bytes;
  // Byte i is (i*7) mod 256, and since 7 is odd the 70000 bytes take every value from 0 to 255, so
  // the attachment's encoding is checked on binary data.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>((i * 7) & 0xFF);
  test::WriteFileBytes(dir_.file("r\xC3\xA9sum\xC3\xA9.pdf"), bytes);
  test::WriteFileBytes(dir_.file("notes.txt"), "a\nb\n");
  Run(*f, "SetVar \"[MailUserID]\" \"maitre\"\r\nSetVar \"[MailUserPassword]\" \"s3cr3t-pw\"\r\n"
          "SendMail \"eleve@ecole.fr\" \"Le Ma\xEEtre <maitre@ecole.fr>\" \"Bilan\" \"<HTML><body><b>\xC9t\xE9</b> &amp; hiver</body></HTML>\" \"" +
          dir_.file("r\xE9sum\xE9.pdf") + "|" + dir_.file("notes.txt") + "\" \"\"");
  EXPECT_EQ(Var(*f, "LastError"), "");
  std::string env = Saved("mail1.json");
  EXPECT_NE(env.find("\"tls\": true, \"login\": \"maitre\""), std::string::npos) << env;
  std::string parsed = Parsed("mail1.eml");
  std::string sha;
  test::RunCommand("printf '' | sha256sum >/dev/null; sha256sum '" + dir_.file("r\xC3\xA9sum\xC3\xA9.pdf") + "'", &sha);
  for (std::string seen : {std::string("part: multipart/mixed\n"), std::string("part: multipart/alternative\n"),
                           std::string("| \xC3\x89t\xC3\xA9 & hiver\n"), std::string("part: text/html charset=iso-8859-1\n"),
                           "attachment: application/pdf r\xC3\xA9sum\xC3\xA9.pdf 70000 " + sha.substr(0, 64) + "\n",
                           std::string("attachment: text/plain notes.txt 4 ")})
    EXPECT_NE(parsed.find(seen), std::string::npos) << seen << "\n" << parsed;
  EXPECT_EQ(test::ReadFileBytes(trace).find("s3cr3t-pw"), std::string::npos);
  EXPECT_NE(test::ReadFileBytes(trace).find("MailUserPassword"), std::string::npos);
}

// Each case starts its own server and window. --fail makes the server answer one command with the
// given code, and LastError must hold that command and the server's reply. The other cases cover a
// server without EHLO (sending still succeeds), a wrong password, a closed port, a line break in
// the subject, a missing attachment, an incomplete sender and no recipients.
TEST_F(Mail, FailuresLeaveTheDocumentedMessage) {
  struct Case {
    QStringList server;
    std::string script;  // before SendMail
    std::string sendMail;
    std::string error;
  } cases[] = {
      {{"--fail", "MAIL:451"}, "", "", "MAIL FROM : 451 not you"},
      {{"--fail", "RCPT:550"}, "", "", "RCPT TO:<eleve@ecole.fr> : 550 unknown user"},
      {{"--fail", "DATA:554"}, "", "", "DATA : 554 refused"},
      {{"--no-ehlo"}, "", "", ""},
      {{"--auth", "maitre:juste"}, "SetVar \"[MailUserID]\" \"maitre\"\r\nSetVar \"[MailUserPassword]\" \"faux\"", "", "Acc\xE8s refus\xE9 !"},
      {{}, "SetVar \"[MailPort]\" \"1\"", "", "Connexion impossible avec l'h\xF4te de messagerie : 127.0.0.1"},
      {{}, "", "SendMail \"eleve@ecole.fr\" \"jean@maison.fr\" \"Bilan[#13][#10]Bcc: x@y.z\" \"m\" \"\" \"HideProgress\"",
       "\"Subject\" field contains a line break."},
      {{}, "", "SendMail \"eleve@ecole.fr\" \"jean@maison.fr\" \"Bilan\" \"m\" \"/nulle/part.txt\" \"HideProgress\"",
       "Fichier introuvable ! /nulle/part.txt"},
      {{}, "", "SendMail \"eleve@ecole.fr\" \"jean\" \"Bilan\" \"m\" \"\" \"HideProgress\"", "\"From\" address not complete."},
      {{}, "", "SendMail \"\" \"jean@maison.fr\" \"Bilan\" \"m\" \"\" \"HideProgress\"", "No e-mail addresses in the SendTo field."},
  };
  for (const Case& c : cases) {
    auto smtp = Smtp(c.server);
    auto f = Open();
    UseServer(*f, smtp->port);
    if (!c.script.empty()) Run(*f, c.script);
    // An empty sendMail field means the plain default message.
    Run(*f, c.sendMail.empty() ? "SendMail \"eleve@ecole.fr\" \"jean@maison.fr\" \"Bilan\" \"m\" \"\" \"HideProgress\""
                               : c.sendMail);
    EXPECT_EQ(Var(*f, "LastError"), c.error) << c.server.join(' ').toStdString() << " " << c.sendMail;
    EXPECT_EQ(Var(*f, "MailProgress"), "");
    EXPECT_FALSE(f->InterfaceLocked());
  }
}

TEST(MailLogIn, WithoutTlsOnlyToTheLoopbackNetwork) {
  struct Case {
    const char* address;
    bool allowed;
  } cases[] = {
      {"127.0.0.1", true},  {"127.45.6.7", true},  {"::1", true},       {"::ffff:127.0.0.1", true},
      {"192.0.2.2", false}, {"10.0.0.1", false},   {"0.0.0.0", false},  {"::", false},
      {"fe80::1", false},   {"::ffff:10.0.0.1", false}, {"128.0.0.1", false}, {"2001:db8::1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MayLogInWithoutTls(QHostAddress(QString(c.address))), c.allowed) << c.address;
}

// The user name and password travel only over TLS or to this machine; elsewhere the mail goes
// without log-in and the server decides. Another host is played by this machine's own address
// on a network interface.
TEST_F(Mail, LogInOnlyOverTlsOrToThisMachine) {
  // Picks the first IPv4 address of this machine that is neither loopback nor link-local to stand
  // for another host; other stays empty if there is none.
  QString other;
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal()) {
      other = a.toString();
      break;
    }
  QStringList tls = TrustedCertificate({"127.0.0.1", other.isEmpty() ? "127.0.0.2" : other});
  struct Case {
    const char* name;
    QString listen, server;
    bool startTls;
    std::string error;
    std::string auth;  // what the server saw of AUTH
    const char* login;
  } cases[] = {
      {"loopback, plain", "127.0.0.1", "127.0.0.1", false, "", "LOGIN tls=False\n", "maitre"},
      {"localhost, plain", "127.0.0.1", "localhost", false, "", "LOGIN tls=False\n", "maitre"},
      {"another host, plain", other, other, false, "MAIL FROM : 530 5.7.0 Authentication required", "", nullptr},
      {"another host, STARTTLS", other, other, true, "", "LOGIN tls=True\n", "maitre"},
  };
  for (const Case& c : cases) {
    // Cases that need another host are skipped when none was found; the loopback cases still run,
    // and the skip is reported at the end.
    if (c.listen.isEmpty()) continue;
    // --host makes the server listen on c.listen; the TLS arguments are added only for the
    // STARTTLS case.
    auto smtp = Smtp(QStringList{"--auth", "maitre:s3cr3t-pw", "--host", c.listen} + (c.startTls ? tls : QStringList{}));
    auto f = Open();
    f->vars().SetVariable("[MailServer]", c.server.toStdString());
    f->vars().SetVariable("[MailPort]", std::to_string(smtp->port));
    Run(*f, "SetVar \"[MailUserID]\" \"maitre\"\r\nSetVar \"[MailUserPassword]\" \"s3cr3t-pw\"\r\n"
            "SendMail \"eleve@ecole.fr\" \"jean@maison.fr\" \"Bilan\" \"m\" \"\" \"HideProgress\"");
    EXPECT_EQ(Var(*f, "LastError"), c.error) << c.name;
    // auth.txt holds what the server saw of AUTH and is empty when the client did not log in.
    EXPECT_EQ(Saved("auth.txt"), c.auth) << c.name;
    if (c.login) {
      EXPECT_NE(Saved("mail1.json").find(std::string("\"login\": \"") + c.login + "\""), std::string::npos) << c.name;
    }
  }
  if (other.isEmpty()) GTEST_SKIP() << "this machine has no address besides loopback: another host was not tried";
}

// A server that refuses AUTH LOGIN gets the mail without a log-in (no other way of sending the
// password is tried); its answers to the rest of the dialogue decide.
TEST_F(Mail, ServerRefusingTheLogInDecidesByItsAnswers) {
  struct Case {
    QStringList server;
    std::string error;
  } cases[] = {
      {{"--no-login"}, ""},
      {{"--no-login", "--fail", "MAIL:530"}, "MAIL FROM : 530 not you"},
  };
  for (const Case& c : cases) {
    auto smtp = Smtp(c.server);
    auto f = Open();
    UseServer(*f, smtp->port);
    Run(*f, "SetVar \"[MailUserID]\" \"maitre\"\r\nSetVar \"[MailUserPassword]\" \"s3cr3t-pw\"\r\n"
            "SendMail \"eleve@ecole.fr\" \"jean@maison.fr\" \"Bilan\" \"m\" \"\" \"HideProgress\"");
    const std::string name = c.server.join(' ').toStdString();
    EXPECT_EQ(Var(*f, "LastError"), c.error) << name;
    // An empty login in the envelope shows the mail went through without one.
    if (c.error.empty()) {
      EXPECT_NE(Saved("mail1.json").find("\"login\": \"\""), std::string::npos) << name;
    }
  }
}

// The server asked for, confirmed once for the run; a thousand recipients; cancel by script.
TEST_F(Mail, ServerDialogRecipientsAndCancel) {
  auto smtp = Smtp();
  ::setenv("LUDORA_DIALOG_ANSWERS", "127.0.0.1", 1);
  // Restart makes the dialogs read the new LUDORA_DIALOG_ANSWERS, so the question about the server
  // is answered with 127.0.0.1.
  DialogAnswers::Restart();
  auto f = Open();
  f->vars().SetVariable("[MailPort]", std::to_string(smtp->port));
  std::string many;
  for (int i = 0; i < 1000; ++i) many += (i ? "|" : "") + std::string("e") + std::to_string(i) + "@ecole.fr";
  Run(*f, "SendMail \"" + many + "\" \"jean@maison.fr\" \"Bilan\" \"m\" \"\" \"\"");
  EXPECT_EQ(Var(*f, "LastError"), "");
  EXPECT_NE(Saved("mail1.json").find("\"e999@ecole.fr\"]"), std::string::npos);
  // Confirmed: no second question (the answers are exhausted, a question would cancel).
  std::string big(20 * 1024 * 1024, 'z');
  test::WriteFileBytes(dir_.file("big.bin"), big);
  QTimer::singleShot(100, [&] { Run(*f, "SetVar \"[MailProgress]\" \"Cancel\""); });
  Run(*f, "SendMail \"eleve@ecole.fr\" \"jean@maison.fr\" \"Gros\" \"m\" \"" + dir_.file("big.bin") + "\" \"\"");
  EXPECT_EQ(Var(*f, "LastError"), "Action 'Envoyer un e-mail' (SendMail) annul\xE9" "e.");
  EXPECT_EQ(Var(*f, "MailProgress"), "");
  EXPECT_FALSE(f->InterfaceLocked());
  // A server nobody gives: message 249.
  auto g = Open();
  // The dialog answers are used up, so this new window's question about the server ends with none.
  Run(*g, "SendMail \"eleve@ecole.fr\" \"jean@maison.fr\" \"Bilan\" \"m\" \"\" \"\"");
  EXPECT_EQ(Var(*g, "LastError"), "Aucun serveur de messagerie n'a \xE9t\xE9 sp\xE9" "cifi\xE9.");
}

}  // namespace
