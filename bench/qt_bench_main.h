// The main of the benchmarks that need a Qt application (offscreen unless a platform is set).
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <benchmark/benchmark.h>

namespace ludora::bench {

// Objects kept for the whole run (windows, and the parts they hold, which reach back to the
// application when they go): RunQtBenchmarks destroys them, newest first, before the
// application.
inline std::vector<std::unique_ptr<QObject>>& KeptUntilAppEnds() {
  static std::vector<std::unique_ptr<QObject>> objects;
  return objects;
}

inline void DestroyKeptObjects() {
  auto& kept = KeptUntilAppEnds();
  while (!kept.empty()) kept.pop_back();
}

}  // namespace ludora::bench

// beforeApp runs before the application exists (an audio server Qt must find).
inline int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& beforeApp = {}) {
  if (beforeApp) beforeApp();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ludora::bench::DestroyKeptObjects();
  return 0;
}
