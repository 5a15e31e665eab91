// A main window for the benchmarks that play a publication (offscreen, unattended): its
// publication, given in source form, is packed into a folder of the temporary folder.
#pragma once

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/work_form.h"
#include "qt_bench_main.h"
#include "pages/source_form.h"
#include "startup/command_line.h"
#include "startup/container_writer.h"

namespace ludora::bench {

// The temporary folder's subfolder name, made when missing.
inline std::string BenchFolder(const std::string& name) {
  const std::string d = QDir::tempPath().toStdString() + "/" + name;
  QDir().mkpath(QString::fromStdString(d));
  return d;
}

// The publication of source (with the files given, embedded beside it), shown as at start with
// its first events handled; aborts when the window refuses it.
inline std::unique_ptr<TWorkForm> OpenBenchForm(const std::string& folder, const std::string& source,
                                                std::vector<PackEntry> files = {}) {
  ::setenv("LUDORA_DIALOG_ANSWERS", "", 1);
  ::setenv("LUDORA_REGISTRY", (folder + "/registry").c_str(), 1);
  std::vector<PackEntry> entries{{"RUNTIME.PUB", 1, SourceToPublicationText(source), false}};
  for (auto& f : files) entries.push_back(std::move(f));
  const std::string file = folder + "/bench.pub";
  std::ofstream(file, std::ios::binary) << BuildContainer(entries, {});
  auto f = std::make_unique<TWorkForm>(ParseCommandLine("/opt/DEZada5", {"/R", file}));
  if (f->Create() != 0) std::abort();
  f->ShowAtStart();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  return f;
}

// A window for the whole run, destroyed before the application (see KeptUntilAppEnds).
inline TWorkForm& KeepForm(std::unique_ptr<TWorkForm> form) {
  TWorkForm& f = *form;
  KeptUntilAppEnds().push_back(std::move(form));
  return f;
}

}  // namespace ludora::bench
