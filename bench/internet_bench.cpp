// Internet and mail figures against baselines measured in the same run, on loopback servers:
//  - DownloadFile of 200 MB from a server of this program (a thread that sends a file with
//    sendfile, so that the server is never what limits), against the curl program fetching the
//    same file with -o; throughput ratio (goal: at least 0.95) and how often a 16 ms interface
//    timer still ran during our transfer;
//  - SendMail of a 5 MB attachment to aiosmtpd (tests/app/net/servers.py), against Python's
//    smtplib sending the same message.
// Best of three runs each.
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/work_form.h"
#include "pages/source_form.h"
#include "startup/container_writer.h"

using namespace ludora;
namespace fs = std::filesystem;

namespace {

// Python script that starts the loopback test servers.
const std::string kServers = std::string(LUDORA_SOURCE_DIR) + "/tests/app/net/servers.py";

// Runs servers.py with the given arguments and takes the port from the first line the script
// prints.
struct Server {
  explicit Server(const QStringList& args) {
    proc.setProgram("/usr/bin/python3");
    proc.setArguments(QStringList{QString::fromStdString(kServers)} + args);
    // stderr goes to this process's stderr, so only the script's stdout is searched for the port
    // line.
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc.start();
    // The loop ends when a whole line is available or when no data arrives for 10 s. In the second
    // case readLine gives an empty line, and toInt turns it into port 0.
    while (!proc.canReadLine() && proc.waitForReadyRead(10000)) {
    }
    port = proc.readLine().trimmed().toInt();
  }
  ~Server() {
    // Killed, then waited for, so the child has ended before the QProcess is destroyed.
    proc.kill();
    proc.waitForFinished();
  }
  QProcess proc;
  int port = 0;
};

// 200 MiB, which is 209,715,200 bytes.
constexpr long long kDownloadBytes = 200LL * 1024 * 1024;

// An HTTP/1.0 server on 127.0.0.1 that answers every request with the whole of one file.
class FileServer {
 public:
  // The address is zero-initialized, so port 0 lets the kernel pick a free port, which getsockname
  // reads back. If any step fails, no serving thread starts and port stays 0.
  explicit FileServer(const std::string& file) : file_(file) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 8) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~FileServer() {
    ::shutdown(listen_, SHUT_RDWR);  // ends the accept
    // The thread is joined before the socket is closed, so the descriptor is never closed while
    // Serve may still be using it.
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
  }
  int port = 0;

 private:
  // Serves one connection at a time until accept fails.
  void Serve() {
    for (;;) {
      int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::string request;
      char buf[4096];
      // Reads until the blank line that ends the headers, or until the peer closes or errors. The
      // request is not otherwise examined.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      // The file is reopened for each request, so every transfer starts at offset 0.
      FILE* f = std::fopen(file_.c_str(), "rb");
      if (f) {
        // Content-Length is always kDownloadBytes, whatever the file's actual size.
        const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                 std::to_string(kDownloadBytes) + "\r\n\r\n";
        bool ok = ::write(c, head.data(), head.size()) == static_cast<ssize_t>(head.size());
        off_t offset = 0;
        while (ok && offset < kDownloadBytes) ok = ::sendfile(c, ::fileno(f), &offset, kDownloadBytes - offset) > 0;
        std::fclose(f);
      }
      ::close(c);
    }
  }
  std::string file_;
  int listen_ = -1;
  std::thread thread_;
};

// Runs f three times and returns the fastest wall-clock time. The 1e9 starting value is replaced
// by the first run.
double Seconds(const std::function<void()>& f) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto t = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("LUDORA_DIALOG_ANSWERS", "", 1);
  QApplication app(argc, argv);
  // The process id keeps parallel runs in separate folders.
  fs::path dir = fs::temp_directory_path() / ("ludora-net-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string pub = (dir / "pub.pub").string();
  {
    // A container with a single publication entry, built from a minimal source that has one page.
    std::vector<PackEntry> entries{{"RUNTIME.PUB", 1, SourceToPublicationText("TITLE=Bench\nBUILD=1\nNEWPAGE=Un\n"), false}};
    std::string bytes = BuildContainer(entries, {});
    std::ofstream(pub, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  TWorkForm form(ParseCommandLine("/opt/DEZada5", {"/R", pub}));
  // If the form cannot be created, the program exits with status 1.
  if (form.Create() != 0) return 1;
  form.ShowAtStart();

  const std::string served = (dir / "served.bin").string();
  {
    // A 1 MiB block written 200 times, so the file is exactly kDownloadBytes long. Byte i is (i *
    // 131) & 0xFF; for example, byte 2 is 262 & 255 = 6.
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) & 0xFF);
    std::ofstream out(served, std::ios::binary);
    for (long long n = 0; n < kDownloadBytes; n += static_cast<long long>(block.size()))
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  FileServer http(served);
  std::string url = "http://127.0.0.1:" + std::to_string(http.port) + "/big";
  std::string file = (dir / "big.bin").string();
  int ticks = 0;
  QTimer paint;
  // Each tick is counted and repaints the form. The total shows how often the event loop still ran
  // during the transfers.
  QObject::connect(&paint, &QTimer::timeout, [&] {
    ++ticks;
    form.update();
  });
  paint.start(16);
  double ours = Seconds([&] { form.RunAction("DownloadFile \"" + url + "\" \"" + file + "\" \"\"", "", 0, 0); });
  paint.stop();
  // Read after the third download only.
  std::string error = form.vars().GetVariableValue("LastError");
  // Size of the last download; 0 if the file is missing.
  auto size = fs::exists(file) ? fs::file_size(file) : 0;
  fs::remove(file);
  // command -v exits non-zero when curl is absent.
  if (std::system("command -v curl >/dev/null 2>&1") != 0) {
    std::printf("download 200 MB: ludora %.3f s; curl not found: install it (apt-get install -y curl) for the ratio\n",
                ours);
  } else {
    // curl's time includes starting the process. A ratio above 1 means the download here was
    // faster. Example: curl 0.40 s against 0.42 s here gives 0.95.
    double curl = Seconds([&] { std::system(("curl -s -o '" + file + ".curl' '" + url + "'").c_str()); });
    std::printf(
        "download 200 MB: ludora %.3f s (%.0f MB/s, %ju bytes%s%s), curl %.3f s; throughput ratio %.2f (goal >= 0.95)\n",
        ours, 200.0 / ours, static_cast<uintmax_t>(size), error.empty() ? "" : ", error: ", error.c_str(), curl,
        curl / ours);
  }
  fs::remove(file + ".curl");
  fs::remove(served);
  std::printf("interface timer during the three downloads: %d ticks of 16 ms\n", ticks);

  fs::path mails = dir / "mails";
  fs::create_directories(mails);
  // The SMTP server is started with the mail folder as its argument.
  Server smtp({"smtp", QString::fromStdString(mails.string())});
  std::string attachment = (dir / "five.bin").string();
  {
    // Same byte pattern as the downloaded file, 5 MiB long.
    std::string data(5 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) & 0xFF);
    std::ofstream(attachment, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  // Server and port variables are set before SendMail runs.
  form.vars().SetVariable("[MailServer]", "127.0.0.1");
  form.vars().SetVariable("[MailPort]", std::to_string(smtp.port));
  double mail = Seconds([&] {
    form.RunAction("SendMail \"a@ecole.fr\" \"b@maison.fr\" \"Bilan\" \"Texte\" \"" + attachment + "\" \"HideProgress\"", "",
                   0, 0);
  });
  std::string mailError = form.vars().GetVariableValue("LastError");
  // The baseline builds the same sender, recipient, subject, text and attachment with the standard
  // email package.
  std::string py =
      "import smtplib,sys\nfrom email.mime.multipart import MIMEMultipart\nfrom email.mime.text import MIMEText\n"
      "from email.mime.application import MIMEApplication\nm=MIMEMultipart()\nm['From']='b@maison.fr'\n"
      "m['To']='a@ecole.fr'\nm['Subject']='Bilan'\nm.attach(MIMEText('Texte'))\n"
      "m.attach(MIMEApplication(open(sys.argv[1],'rb').read(),Name='five.bin'))\n"
      "s=smtplib.SMTP('127.0.0.1'," + std::to_string(smtp.port) + ")\ns.sendmail('b@maison.fr',['a@ecole.fr'],m.as_bytes())\ns.quit()\n";
  std::string pyFile = (dir / "send.py").string();
  std::ofstream(pyFile) << py;
  // The Python time includes interpreter start-up. A ratio above 1 means SendMail was faster.
  double python = Seconds([&] { std::system(("/usr/bin/python3 '" + pyFile + "' '" + attachment + "'").c_str()); });
  std::printf("SendMail 5 MB attachment: ludora %.3f s%s%s, python smtplib %.3f s (incl. start-up); ratio %.2f\n", mail,
              mailError.empty() ? "" : ", error: ", mailError.c_str(), python, python / mail);
  // Removes the whole temporary folder, mails and attachment included.
  fs::remove_all(dir);
  form.close();
  return 0;
}
