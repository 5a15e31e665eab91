// thumbnail: the picture file managers show for a publication (the thumbnailer of the desktop
// runs it): the preview picture its container names, else its start page as the player renders
// it, made at most SIZE pixels a side.
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pages/pubtext.h"
#include "platform/core/ansi.h"
#include "startup/container.h"
#include "tools/core/tool.h"

namespace fs = std::filesystem;

namespace ludora::tool {
namespace {

constexpr const char* kUsage = "usage: thumbnail FILE OUT.png SIZE";

int Fail(const std::string& message) {
  std::fprintf(stderr, "ludora-tool thumbnail: %s\n", message.c_str());
  return 1;
}

}  // namespace

int Thumbnail(const Args& args) {
  if (args.size() != 3) return Fail(kUsage);
  const std::string &file = args[0], &out = args[1];
  char* end = nullptr;
  const long size = std::strtol(args[2].c_str(), &end, 10);
  if (args[2].empty() || *end != '\0' || size < 1 || size > 4096) return Fail("SIZE is a number of pixels from 1 to 4096");

  QImage picture;
  int start = 1;
  {
    Container container;
    Publication pub;
    ReadResult read;
    if (!LoadPublication("thumbnail", file, container, pub, read)) return 1;
    // A screen saver's preview picture stands for it, as in the system's own settings.
    const std::string& preview = container.header().previewName;
    std::string bytes;
    if (!preview.empty() && container.ReadEntryToMemory(preview, bytes) == 0)
      picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    if (picture.isNull() && !read.loaded) return Fail(file + ": " + read.error);
    if (container.header().startPage > 0) start = container.header().startPage;
  }
  if (picture.isNull()) {
    ScratchFolder scratch("ludora-thumbnail");
    if (scratch.path().empty()) return Fail("cannot make a temporary folder");
    const std::string page = scratch.path() + "/page.png";
    if (int rc = Render({file, std::to_string(start), page, "--timeout", "20"}); rc != 0) return rc;
    picture.load(QString::fromStdString(page));
    if (picture.isNull()) return Fail("the rendered page could not be read back");
  }
  if (picture.width() > size || picture.height() > size)
    picture = picture.scaled(static_cast<int>(size), static_cast<int>(size), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  const std::string tmp = out + ".tmp.png";
  if (!picture.save(QString::fromStdString(tmp), "PNG")) return Fail("cannot write " + out);
  std::error_code ec;
  fs::rename(tmp, out, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return Fail("cannot write " + out);
  }
  return 0;
}

}  // namespace ludora::tool
