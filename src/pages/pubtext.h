// Reading the publication text (RUNTIME.PUB): settings, menus, the master page, the pages and
// their objects, into the plain publication model.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/pubmodel.h"
#include "startup/container.h"
#include "startup/keytable.h"

namespace ludora {

namespace pagekey {
inline constexpr int kNewPage = 4;
inline constexpr int kPageColor = 28;
inline constexpr int kMasterPage = 31;
inline constexpr int kShowMasterPage = 32;
inline constexpr int kPageStyle = 33;
inline constexpr int kPageWallpaper = 34;
inline constexpr int kPgEnterAction = 54;
inline constexpr int kPagePalette = 55;
inline constexpr int kPageEffect = 59;
inline constexpr int kEffectSpeed = 60;
inline constexpr int kPgExitAction = 88;
inline constexpr int kPageGradient1 = 112;
inline constexpr int kPageGradient2 = 113;
inline constexpr int kPageGradientDir = 114;
inline constexpr int kWallpaperStyle = 115;
}  // namespace pagekey

std::span<const KeyDef> PageKeyDefs();

// Builds the key table for a publication text: publication, menu, page and object keys.
void BuildPublicationKeyTable(KeyTable& table);

struct ReadOptions {
  int screenSaverMode = 0;  // forces some window settings after the read
  int publicationMode = 0;  // the container's mode; the tray menu is built only in mode 2
  int originX = 0;          // the page area's offset inside the main window, added to
  int originY = 0;          //   the positions of objects at page level
  std::int64_t totalSize = 0;  // for the progress bar
  ReadProgress* progress = nullptr;
};

// An OBJECTTYPE= line whose number is no object kind: nothing is made, and the keys after it
// change the object before it (its NAME= renames that object).
struct UnknownObjectType {
  int line = 0;  // of the publication text
  int type = 0;
  int page = -1;          // the page index it stands on (0 the master page), -1 before the first
  std::string pageName;
  std::string name;       // the NAME= that follows it, when one does
  bool hasPrevious = false;
  std::string previous;   // the name of the object its keys change (when hasPrevious)
  const ObjectTypeInfo* previousType = nullptr;

  // Where it stands and what becomes of it, in one sentence (cp1252): page "Un", object
  // "Etoile": OBJECTTYPE=99 is not an object kind...
  std::string Describe() const;
};

struct ReadResult {
  bool loaded = false;
  std::string error;  // why the publication counts as not loaded
  // What the reader left out of a publication it read (cp1252 text, one sentence each). The
  // player and the tools write them to standard error.
  std::vector<std::string> warnings;
  std::vector<UnknownObjectType> unknownTypes;

  // The warnings, then "line N: " and the description of each unknown object type.
  std::vector<std::string> Messages() const;
};

// Reads and applies every line of the text into pub (which starts as a fresh Publication:
// the master page exists and is page 0). The publication counts as loaded when the whole text
// was read without a failure and held a BUILD= line.
ReadResult ReadPublicationText(ByteSource& source, Publication& pub, const ReadOptions& options = {});
ReadResult ReadPublicationText(std::string_view text, Publication& pub, const ReadOptions& options = {});

// The publication-wide settings that stand before the first page, read without the rest (the
// window a publication asks for, known before the player makes its windows); false when the
// container has no publication text or it cannot be read. hasMainMenu: whether the main menu
// block holds an item (the window then has a menu bar).
bool ReadLeadingSettings(Container& container, PublicationSettings& settings, bool* hasMainMenu = nullptr);

// Reads the entry RUNTIME.PUB of an open container (the publication mode and the size for the
// progress bar are taken from it). The entry is hidden from later lookups when hideText is set,
// so that scripts cannot extract the publication text.
ReadResult ReadPublicationFromContainer(Container& container, Publication& pub, ReadOptions options,
                                        bool hideText = false);

// The unique page name rule: a name that is not empty and not used by another page (without
// regard to case) is kept; otherwise trailing blanks and digits are removed, a blank is
// appended when the rest holds one, and the first free rest+"1", rest+"2", ... is taken.
// This is the stem that the number is appended to.
std::string PageNameStem(std::string_view name);

// Parses PAGEPALETTE=: up to 256 numbers, each followed by a blank; missing entries are black.
std::vector<std::uint32_t> ParsePagePalette(std::string_view text);

}  // namespace ludora
