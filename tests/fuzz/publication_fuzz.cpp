// Loads arbitrary bytes as a publication file the way the player starts one, without windows:
// the container, its publication text read into the model (and hidden from scripts), the
// start-up steps that need no window, then the walks the page builder, the object index and the
// menu bar make over the model. Nothing the reader keeps may lie deeper than its limit.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fuzz/bytes_file.h"
#include "pages/pubtext.h"
#include "platform/core/ansi.h"
#include "startup/container.h"
#include "startup/start_sequence.h"

namespace {

void WalkMenu(const std::optional<ludora::MenuTree>& menu) {
  if (!menu) return;
  ludora::ForEachMenuItem(menu->items, [](const ludora::MenuItem& m, std::size_t depth) {
    // Each item lies inside its own menu block and those of the items above it.
    if (depth + 1 > ludora::kMaxBlockNesting) __builtin_trap();
    (void)m.hasClickHandler();
    return true;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ludora::fuzz::BytesFile file(data, size);
  if (!file.ok()) return 0;
  ludora::Container c;
  if (c.OpenContainer(file.path()) == ludora::kContainerOk) {
    ludora::Publication pub;
    ludora::ReadOptions options;
    options.screenSaverMode = size > 0 ? data[size - 1] % 6 : 0;
    ludora::ReadResult r = ludora::ReadPublicationFromContainer(c, pub, options, true);
    if (c.FindEntry(ludora::kPublicationTextName)) __builtin_trap();  // scripts must not reach it
    if (r.loaded) {
      const ludora::PublicationSettings& s = pub.settings;
      c.SetExtractOptions(s.extractOp);
      if (c.header().debugging()) c.SetEmbeddedFiles(s.embeddedFiles);
      const int pages = static_cast<int>(pub.pages.size());
      const int start = ludora::ChooseStartPage(c.header().startPage, ludora::CommandLine{}, pages,
                                                [&](std::string_view name) { return pub.FindPageByName(name); });
      if (start < 0 || start >= pages) __builtin_trap();
      ludora::SubroutineLabels(s.subroutineAction);
      // The index of object names over every page, as lookups of objects on pages not built use.
      std::unordered_map<std::string, int> objectPages;
      for (int i = 0; i < pages; ++i) {
        ludora::ForEachObjectDesc(pub.pages[static_cast<std::size_t>(i)].objects,
                                  [&](const ludora::ObjectDesc& d, std::size_t depth) {
                                    if (depth > ludora::kMaxBlockNesting || !d.typeInfo) __builtin_trap();
                                    if (!d.name().empty()) objectPages.try_emplace(ludora::AnsiUpperCase(d.name()), i);
                                    return true;
                                  });
      }
      WalkMenu(pub.mainMenu);
      WalkMenu(pub.trayMenu);
    }
  }
  c.CloseContainer(false);
  return 0;
}
