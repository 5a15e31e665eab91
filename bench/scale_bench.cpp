// Ways of showing a 640 x 480 page area three times larger, measured: painting the widgets at a
// device-pixel ratio of 3 (what Qt's scale factor does; the player's way), painting them through
// the 3x transform of a graphics view (the page in a proxy widget), and painting them at their size
// then stretching the picture smoothly. Each reports the time of a whole page's paint and, as
// "blur", the widest run of pixels between the page and the ink at the edges of upright strokes
// of text (0 or 1 is sharp), and as "ink" the share of dark pixels (the same page painted gives
// about the same share).
#include <QApplication>
#include <QFrame>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <memory>

#include "qt_bench_main.h"

namespace {

constexpr int kScale = 3;

// A page of 200 objects: filled frames and labels of upright letters.
std::unique_ptr<QWidget> MakePage() {
  auto page = std::make_unique<QWidget>();
  page->setFixedSize(640, 480);
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, Qt::white);
  page->setPalette(pal);
  for (int i = 0; i < 100; ++i) {
    auto* frame = new QFrame(page.get());
    frame->setGeometry((i % 10) * 64 + 2, (i / 10) * 24 + 240, 40, 20);
    frame->setAutoFillBackground(true);
    QPalette fp = frame->palette();
    fp.setColor(QPalette::Window, QColor(40, 40, 40));
    frame->setPalette(fp);
    auto* label = new QLabel(QStringLiteral("I l I l"), page.get());
    label->setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    label->setGeometry((i % 10) * 64, (i / 10) * 24, 64, 24);
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(lp);
  }
  page->show();
  return page;
}

// The widest run of in-between pixels at a change from page to ink, over the text rows.
int Blur(const QImage& image) {
  int widest = 0;
  for (int y = 0; y < 240 * kScale; y += 3) {
    int from = -1;
    for (int x = 0; x < image.width(); ++x) {
      int g = qGray(image.pixel(x, y));
      if (g <= 240 && g >= 15) continue;
      if (from >= 0 && (qGray(image.pixel(from, y)) > 240) != (g > 240)) widest = std::max(widest, x - from - 1);
      from = x;
    }
  }
  return widest;
}

// The share of dark pixels: the same page painted gives about the same share.
double Ink(const QImage& image) {
  long dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 64;
  return double(dark) / (double(image.width()) * image.height());
}

void BM_DevicePixelRatio(benchmark::State& state) {
  auto page = MakePage();
  QImage image(640 * kScale, 480 * kScale, QImage::Format_RGB32);
  image.setDevicePixelRatio(kScale);
  for (auto _ : state) page->render(&image);
  state.counters["blur"] = Blur(image);
  state.counters["ink"] = Ink(image);
}
BENCHMARK(BM_DevicePixelRatio)->Unit(benchmark::kMillisecond);

void BM_GraphicsViewTransform(benchmark::State& state) {
  auto page = MakePage();
  page->hide();  // a widget goes into a proxy as a window not shown
  QGraphicsScene scene;
  QGraphicsProxyWidget* proxy = scene.addWidget(page.release());
  proxy->show();
  proxy->widget()->show();
  QGraphicsView view(&scene);
  view.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.resize(640 * kScale, 480 * kScale);
  view.scale(kScale, kScale);
  view.setSceneRect(proxy->boundingRect());
  view.show();
  QApplication::processEvents();
  QImage image(640 * kScale, 480 * kScale, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::red);
    QPainter p(&image);
    p.setRenderHints(view.renderHints());
    scene.render(&p, QRectF(image.rect()), proxy->boundingRect());
  }
  state.counters["blur"] = Blur(image);
  state.counters["ink"] = Ink(image);
}
BENCHMARK(BM_GraphicsViewTransform)->Unit(benchmark::kMillisecond);

void BM_PaintedSmallThenStretched(benchmark::State& state) {
  auto page = MakePage();
  QImage small(640, 480, QImage::Format_RGB32), image;
  for (auto _ : state) {
    page->render(&small);
    image = small.scaled(640 * kScale, 480 * kScale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  state.counters["blur"] = Blur(image);
  state.counters["ink"] = Ink(image);
}
BENCHMARK(BM_PaintedSmallThenStretched)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunQtBenchmarks(argc, argv); }
