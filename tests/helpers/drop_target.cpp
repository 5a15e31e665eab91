// A program that takes files dropped on its window (X11 drag and drop) and writes their paths,
// one a line, to the file named by its argument: the other side of DropFile in the tests.
#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>

namespace {

class DropTarget : public QWidget {
 public:
  explicit DropTarget(QString out) : out_(std::move(out)) {
    setAcceptDrops(true);
    resize(200, 100);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* e) override {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    QFile f(out_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    for (const QUrl& url : e->mimeData()->urls()) f.write(url.toLocalFile().toUtf8() + "\n");
    e->acceptProposedAction();
  }

 private:
  QString out_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  DropTarget target(QString::fromLocal8Bit(argv[1]));
  target.show();
  return app.exec();
}
