// Internet and mail commands: HTTP transfers on a worker thread (DownloadFile, InternetGet,
// InternetPost, InternetFileExists, InternetFileSize), the connection state
// (CheckInternetConnection, ConnectToInternet, DisconnectFromInternet) and SendMail over our
// SMTP client; the progress window with its cancel button serves both.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ludora {

class CommandTable;
class TWorkForm;

void RegisterInternetCommands(CommandTable& table, TWorkForm& window);

// The progress window of transfers and mails: a text, a bar from 0 to 100 (or a byte count)
// and a cancel button.
class TMailProgressForm : public QDialog {
  Q_OBJECT
 public:
  TMailProgressForm(const std::string& title, const std::string& text, const std::string& cancel, QWidget* parent);
  // percent, or minus the bytes received when the length is not known.
  void SetProgress(long long value);
  bool cancelled() const { return cancelled_; }
  QProgressBar* bar() const { return bar_; }
  QLabel* bytesLabel() const { return bytes_; }

 protected:
  void reject() override { cancelled_ = true; }

 private:
  QProgressBar* bar_ = nullptr;
  QLabel* bytes_ = nullptr;
  bool cancelled_ = false;
};

// An address of an HTTP command split as the request needs it.
struct HttpAddress {
  bool secure = false;
  std::string host;
  int port = 80;
  std::string path = "/";
};
HttpAddress SplitHttpAddress(const std::string& address, int portVariable);

}  // namespace ludora
