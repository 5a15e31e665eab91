// The main of the benchmarks that need a Qt application (offscreen unless a platform is set).
#pragma once

#include <cstdlib>
#include <functional>

#include <QApplication>
#include <benchmark/benchmark.h>

// beforeApp runs before the application exists (an audio server Qt must find).
inline int RunQtBenchmarks(int argc, char** argv, const std::function<void()>& beforeApp = {}) {
  if (beforeApp) beforeApp();
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
