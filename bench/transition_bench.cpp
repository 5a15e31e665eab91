// Transition and background figures on a 1024 x 768 area: the composition time of one frame of
// each effect against a plain copy of a whole frame (the least any frame can cost), and the
// painting of a gradient and a tiled wallpaper against a solid fill, in the same run.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "pages/qt/background.h"
#include "pages/qt/picturesource.h"
#include "pages/qt/transitions.h"

using namespace ludora;

namespace {

const QSize kArea(1024, 768);

QImage Filled(QRgb rgb) {
  QImage image(kArea, QImage::Format_RGB32);
  image.fill(rgb);
  return image;
}

void BM_CopyFrame(benchmark::State& state) {
  const QImage from = Filled(0xFF102030);
  QImage to = Filled(0xFF000000);
  for (auto _ : state) {
    QPainter painter(&to);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, from);
    benchmark::DoNotOptimize(to.constBits());
  }
}
BENCHMARK(BM_CopyFrame);

void BM_TransitionFrame(benchmark::State& state) {
  const int effect = static_cast<int>(state.range(0));
  const QImage oldPic = Filled(0xFF102030), newPic = Filled(0xFFC0B0A0);
  const auto steps = PlanTransition(effect, kArea, 5, 1, [](int n) { return n / 2; });
  std::int64_t frames = 0;
  for (auto _ : state) {
    QImage area = oldPic.copy();
    for (const TransitionStep& step : steps) ComposeTransitionStep(effect, area, oldPic, newPic, step, 1);
    frames += static_cast<std::int64_t>(steps.size());
    benchmark::DoNotOptimize(area.constBits());
  }
  state.SetLabel(std::string(TransitionEffectName(effect)));
  state.counters["frames"] = static_cast<double>(steps.size());
  state.counters["us_per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                         benchmark::Counter::kIs1000);
}
BENCHMARK(BM_TransitionFrame)->DenseRange(1, 23)->Unit(benchmark::kMillisecond);

class OnePicture : public PictureSource {
 public:
  QImage Picture(const std::string&) override { return picture; }
  QImage picture;
};

void PaintLook(benchmark::State& state, const BackgroundLook& look, PictureSource* pictures) {
  QImage canvas = Filled(0xFF000000);
  for (auto _ : state) {
    QPainter painter(&canvas);
    PaintBackground(look, painter, canvas.rect(), false, 1, 1, pictures);
    benchmark::DoNotOptimize(canvas.constBits());
  }
}

void BM_PaintSolid(benchmark::State& state) { PaintLook(state, BackgroundLook{}, nullptr); }
BENCHMARK(BM_PaintSolid);

void BM_PaintGradient(benchmark::State& state) {
  BackgroundLook look;
  look.backgroundStyle = pbGradient;
  look.gradientAngle = static_cast<int>(state.range(0));
  PaintLook(state, look, nullptr);
}
BENCHMARK(BM_PaintGradient)->Arg(G_Vert)->Arg(G_Horz);

void BM_PaintTiledWallpaper(benchmark::State& state) {
  OnePicture pictures;
  pictures.picture = QImage(static_cast<int>(state.range(0)), static_cast<int>(state.range(0)), QImage::Format_RGB32);
  pictures.picture.fill(0xFF336699);
  BackgroundLook look;
  look.backgroundStyle = pbWallpaper;
  look.wallpaperFile = "tile";
  PaintLook(state, look, &pictures);
}
BENCHMARK(BM_PaintTiledWallpaper)->Arg(1)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
