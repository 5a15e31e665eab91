#include "pages/pubtext.h"

#include <exception>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "pages/objectrules.h"

namespace ludora {

namespace {

using enum KeyType;
namespace pk = pagekey;

constexpr KeyDef kPageKeys[] = {
    {"NEWPAGE=", kText, pk::kNewPage},
    {"MASTERPAGE", kMarker, pk::kMasterPage},
    {"SHOWMASTERPAGE=", kBoolean, pk::kShowMasterPage},
    {"PAGESTYLE=", kInteger, pk::kPageStyle},
    {"PAGECOLOR=", kInteger, pk::kPageColor},
    {"PAGEWALLPAPER=", kText, pk::kPageWallpaper},
    {"WALLPAPERSTYLE=", kInteger, pk::kWallpaperStyle},
    {"PAGEGRADIENT1=", kInteger, pk::kPageGradient1},
    {"PAGEGRADIENT2=", kInteger, pk::kPageGradient2},
    {"PAGEGRADIENTDIR=", kInteger, pk::kPageGradientDir},
    {"PGENTERACTION=", kText, pk::kPgEnterAction},
    {"PGEXITACTION=", kText, pk::kPgExitAction},
    {"PAGEPALETTE=", kText, pk::kPagePalette},
    {"PAGEEFFECT=", kText, pk::kPageEffect},
    {"EFFECTSPEED=", kText, pk::kEffectSpeed},
};

bool ApplyPageKey(PageDesc& page, const KeyLine& line) {
  const std::int32_t i = line.intValue;
  switch (line.number) {
    case pk::kShowMasterPage: page.showMasterPage = line.boolValue; break;
    case pk::kPageStyle: page.backgroundStyle = i; break;
    case pk::kPageColor: page.color = i; break;
    case pk::kPageWallpaper: page.wallpaperFile = std::string(line.text); break;
    case pk::kWallpaperStyle: page.wallpaperStyle = i; break;
    case pk::kPageGradient1: page.gradientColor1 = i; break;
    case pk::kPageGradient2: page.gradientColor2 = i; break;
    case pk::kPageGradientDir: page.gradientAngle = i; break;
    case pk::kPgEnterAction: page.enterAction = ScriptText(line.text); break;
    case pk::kPgExitAction: page.exitAction = ScriptText(line.text); break;
    case pk::kPagePalette: page.palette = ParsePagePalette(line.text); break;
    case pk::kPageEffect: page.effect = std::string(line.text); break;
    case pk::kEffectSpeed: page.effectOptions = std::string(line.text); break;
    default: return false;
  }
  return true;
}

class Reader {
 public:
  Reader(Publication& pub, const ReadOptions& opt) : pub_(pub), opt_(opt) {
    for (std::size_t i = 0; i < pub_.pages.size(); ++i) names_.emplace(pub_.pages[i].name, static_cast<int>(i));
  }

  void Apply(const KeyLine& line, int number);
  void Finish(ReadResult& result);

 private:
  void NewPage(std::string_view name);
  void NewObject(int type);
  void ApplyObjectKey(const KeyLine& line);
  // The current object takes its properties into a buffer that keeps its room from object to
  // object; when another object becomes current they move into a vector of their exact size,
  // so that reading allocates once for the properties of each object.
  void MakeCurrent(ObjectDesc* obj);
  void OpenBlock();
  void CloseBlock();
  void CloseAllBlocks();
  void EndMenu();
  bool AtPageLevel() const { return blocks_.empty() && cutBlocks_ == 0; }

  Publication& pub_;
  const ReadOptions& opt_;
  int curPage_ = -1;
  ObjectDesc* curObj_ = nullptr;
  std::vector<std::pair<std::string_view, PropValue>> spare_;
  // Open group and container blocks, innermost last; null for a block opened without a
  // current object, whose objects are dropped.
  std::vector<ObjectDesc*> blocks_;
  std::vector<std::unique_ptr<ObjectDesc>> dropped_;
  // Blocks open beyond kMaxBlockNesting (innermost, inside blocks_): their objects are left out.
  // An object left out is read into cutObj_, which each such object reuses.
  std::size_t cutBlocks_ = 0;
  ObjectDesc cutObj_;
  std::size_t cutObjects_ = 0;
  int firstCutPage_ = -1;
  std::optional<MenuReader> menu_;
  std::size_t* menuCutItems_ = nullptr;  // where the open menu block's count goes
  std::size_t cutMainMenuItems_ = 0;
  std::size_t cutTrayMenuItems_ = 0;
  // Page names without regard to case, and per number stem the next number worth trying.
  std::unordered_map<std::string, int, AnsiCaseHasher, AnsiCaseEqual> names_;
  std::unordered_map<std::string, int, AnsiCaseHasher, AnsiCaseEqual> nextNumber_;
  // A line's end points until Y2= applies them.
  std::int32_t lineX1_ = 0, lineY1_ = 0, lineX2_ = 0;
  // The line being applied, the OBJECTTYPE= lines of no kind, and the one whose keys are read now.
  int lineNumber_ = 0;
  std::vector<UnknownObjectType> unknown_;
  bool readingUnknown_ = false;
};

void Reader::Apply(const KeyLine& line, int number) {
  lineNumber_ = number;
  if (menu_) {
    if (line.number != 0 && !menu_->Apply(line)) EndMenu();
    return;
  }
  if (line.number == 0) return;
  PublicationSettings& s = pub_.settings;
  if (ApplySettingKey(s, line)) return;
  switch (line.number) {
    case pubkey::kMenuBegin:
      // A second main menu block replaces the first.
      pub_.mainMenu.emplace();
      menu_.emplace(&*pub_.mainMenu);
      menuCutItems_ = &cutMainMenuItems_;
      cutMainMenuItems_ = 0;
      return;
    case pubkey::kTrayMenuBegin:
      if (opt_.publicationMode == 2) {
        pub_.trayMenu.emplace();
        menu_.emplace(&*pub_.trayMenu);
        menuCutItems_ = &cutTrayMenuItems_;
        cutTrayMenuItems_ = 0;
      } else {
        menu_.emplace(nullptr);  // read and dropped
        menuCutItems_ = nullptr;
      }
      return;
    case pk::kNewPage:
      readingUnknown_ = false;
      NewPage(line.text);
      return;
    case pk::kMasterPage:
      readingUnknown_ = false;
      CloseAllBlocks();
      curPage_ = 0;
      return;
    default:
      break;
  }
  if (curPage_ >= 0 && ApplyPageKey(pub_.pages[static_cast<std::size_t>(curPage_)], line)) return;
  ApplyObjectKey(line);
}

void Reader::EndMenu() {
  if (menuCutItems_) *menuCutItems_ = menu_->cutItems();
  menu_.reset();
}

void Reader::NewPage(std::string_view name) {
  // A block never spans pages: a page line closes the blocks left open.
  CloseAllBlocks();
  std::string unique;
  if (!name.empty() && names_.find(name) == names_.end()) {
    unique = std::string(name);
  } else {
    // Names only get added while reading, so the first free number of a stem never goes down:
    // remembering it keeps many equal names linear.
    std::string stem = PageNameStem(name);
    int& next = nextNumber_[stem];
    if (next < 1) next = 1;
    const std::size_t base = stem.size();
    for (;; ++next) {
      stem.resize(base);
      stem += std::to_string(next);
      if (names_.find(stem) == names_.end()) break;
    }
    ++next;
    unique = std::move(stem);
  }
  const int index = static_cast<int>(pub_.pages.size());
  PageDesc page;
  page.name = unique;
  pub_.pages.push_back(std::move(page));
  names_.emplace(std::move(unique), index);
  curPage_ = index;
  // The current object stays as it was.
}

void Reader::NewObject(int type) {
  const ObjectTypeInfo* info = FindObjectType(type);
  readingUnknown_ = !info;
  if (!info) {
    // Creates nothing; the previous object stays current and takes the keys that follow.
    UnknownObjectType u;
    u.line = lineNumber_;
    u.type = type;
    u.page = curPage_;
    if (curPage_ >= 0) u.pageName = pub_.pages[static_cast<std::size_t>(curPage_)].name;
    u.hasPrevious = curObj_ != nullptr;
    if (curObj_) {
      u.previous = curObj_->name();
      u.previousType = curObj_->typeInfo;
    }
    unknown_.push_back(std::move(u));
    return;
  }
  if (cutBlocks_ > 0) {
    // Read (its keys must go somewhere) but left out of the page.
    MakeCurrent(&cutObj_);  // with no properties yet
    cutObj_.type = type;
    cutObj_.typeInfo = info;
    if (curPage_ >= 0) {  // before the first page it had no page to go on anyway
      ++cutObjects_;
      if (firstCutPage_ < 0) firstCutPage_ = curPage_;
    }
    lineX1_ = lineY1_ = lineX2_ = 0;
    return;
  }
  std::vector<std::unique_ptr<ObjectDesc>>* owner;
  if (!blocks_.empty()) {
    owner = blocks_.back() ? &blocks_.back()->children : &dropped_;
  } else if (curPage_ >= 0) {
    owner = &pub_.pages[static_cast<std::size_t>(curPage_)].objects;
  } else {
    return;  // an object before the first page has no page to go on
  }
  auto obj = std::make_unique<ObjectDesc>();
  obj->type = type;
  obj->typeInfo = info;
  MakeCurrent(obj.get());
  owner->push_back(std::move(obj));
  ++pub_.objectCount;
  if (type == objtype::kLinkedArticle) ++pub_.linkedArticleCount;
  lineX1_ = lineY1_ = lineX2_ = 0;
}

void Reader::MakeCurrent(ObjectDesc* obj) {
  if (curObj_) {
    spare_.swap(curObj_->props);
    curObj_->props.assign(std::make_move_iterator(spare_.begin()), std::make_move_iterator(spare_.end()));
    spare_.clear();
  }
  curObj_ = obj;
  if (curObj_) {
    if (spare_.capacity() < 32) spare_.reserve(32);
    curObj_->props.swap(spare_);
  }
}

void Reader::ApplyObjectKey(const KeyLine& line) {
  if (readingUnknown_ && line.number == objkey::kName) unknown_.back().name = std::string(line.text);
  switch (line.number) {
    case objkey::kObjectType:
      NewObject(line.intValue);
      return;
    case objkey::kGroupBegin:
    case objkey::kContainerBegin:
      readingUnknown_ = false;
      OpenBlock();
      return;
    case objkey::kGroupEnd:
    case objkey::kContainerEnd:
      readingUnknown_ = false;
      // Either marker closes the innermost block; one without a block is ignored. The group or
      // container computes its layout from its members when the widgets are built.
      CloseBlock();
      return;
    default:
      break;
  }
  if (!curObj_) return;
  const int originX = AtPageLevel() ? opt_.originX : 0;
  const int originY = AtPageLevel() ? opt_.originY : 0;
  for (const ObjectKeyRule* r : FindObjectKeyRules(curObj_->type, line.number)) {
    switch (r->rule) {
      case PropRule::kPosX:
        curObj_->Set(r->property, PropValue::Int(line.intValue + originX));
        break;
      case PropRule::kPosY:
        curObj_->Set(r->property, PropValue::Int(line.intValue + originY));
        break;
      case PropRule::kLinePoint:
        if (line.number == objkey::kX1) lineX1_ = line.intValue;
        else if (line.number == objkey::kY1) lineY1_ = line.intValue;
        else if (line.number == objkey::kX2) lineX2_ = line.intValue;
        else {
          curObj_->Set("X1", PropValue::Int(lineX1_ + originX));
          curObj_->Set("Y1", PropValue::Int(lineY1_ + originY));
          curObj_->Set("X2", PropValue::Int(lineX2_ + originX));
          curObj_->Set("Y2", PropValue::Int(line.intValue + originY));
        }
        break;
      default:
        ApplyObjectKeyRule(*curObj_, *r, line);  // a refused value skips the line
        break;
    }
  }
}

void Reader::OpenBlock() {
  // The members of an object left out are left out too.
  if (cutBlocks_ > 0 || curObj_ == &cutObj_ || blocks_.size() >= kMaxBlockNesting) ++cutBlocks_;
  else blocks_.push_back(curObj_);
}

void Reader::CloseBlock() {
  if (cutBlocks_ > 0) --cutBlocks_;
  else if (!blocks_.empty()) blocks_.pop_back();
}

void Reader::CloseAllBlocks() {
  blocks_.clear();
  cutBlocks_ = 0;
}

// "1 object", "2 objects".
std::string Count(std::size_t n, std::string_view noun) {
  return std::to_string(n) + " " + std::string(noun) + (n == 1 ? "" : "s");
}

void Reader::Finish(ReadResult& result) {
  std::vector<std::string>& warnings = result.warnings;
  result.unknownTypes = std::move(unknown_);
  MakeCurrent(nullptr);
  if (menu_) EndMenu();  // a menu block left open at the end of the text
  ApplyScreenSaverMode(pub_.settings, opt_.screenSaverMode);
  const std::string limit = std::to_string(kMaxBlockNesting);
  if (cutObjects_ > 0) {
    const std::string where = firstCutPage_ == 0 ? std::string("the master page")
                                                 : "page \"" + pub_.pages[static_cast<std::size_t>(firstCutPage_)].name + "\"";
    warnings.push_back(Count(cutObjects_, "object") + " nested deeper than " + limit +
                       " groups or containers left out (the first on " + where + ")");
  }
  if (cutMainMenuItems_ > 0)
    warnings.push_back(Count(cutMainMenuItems_, "item") + " of the main menu nested deeper than " + limit + " menus left out");
  if (cutTrayMenuItems_ > 0)
    warnings.push_back(Count(cutTrayMenuItems_, "item") + " of the tray menu nested deeper than " + limit + " menus left out");
}

}  // namespace

std::span<const KeyDef> PageKeyDefs() { return kPageKeys; }

std::string UnknownObjectType::Describe() const {
  std::string text = page < 0 ? std::string("before the first page")
                     : page == 0 ? std::string("master page")
                                 : "page \"" + pageName + "\"";
  if (!name.empty()) text += ", object \"" + name + "\"";
  text += ": OBJECTTYPE=" + std::to_string(type) + " is not an object kind (" + std::to_string(objtype::kFirst) + " to " +
          std::to_string(objtype::kLast) + "): nothing is made";
  if (!hasPrevious) return text + ", and the keys after it are skipped";
  text += ", and the keys after it change the object before it, ";
  if (!previous.empty()) text += "\"" + previous + "\"";
  else text += "a " + std::string(previousType ? previousType->kind : std::string_view("object")) + " without a name";
  if (!name.empty()) text += " (which NAME= renames \"" + name + "\")";
  return text;
}

std::vector<std::string> ReadResult::Messages() const {
  std::vector<std::string> all = warnings;
  for (const UnknownObjectType& u : unknownTypes) all.push_back("line " + std::to_string(u.line) + ": " + u.Describe());
  return all;
}

void BuildPublicationKeyTable(KeyTable& table) {
  table.Build({PublicationKeyDefs(), PageKeyDefs(), ObjectKeyDefs()});
}

std::string PageNameStem(std::string_view name) {
  std::size_t e = name.size();
  while (e > 0 && (name[e - 1] == ' ' || (name[e - 1] >= '0' && name[e - 1] <= '9'))) --e;
  std::string rest(name.substr(0, e));
  if (rest.find(' ') != std::string::npos) rest += ' ';
  return rest;
}

std::vector<std::uint32_t> ParsePagePalette(std::string_view text) {
  std::vector<std::uint32_t> palette(256, 0);
  std::size_t i = 0, pos = 0;
  while (i < palette.size() && pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    if (end > pos) palette[i++] = static_cast<std::uint32_t>(ParseKeyInteger(text.substr(pos, end - pos))) & 0xFFFFFF;
    pos = end + 1;
  }
  return palette;
}

ReadResult ReadPublicationText(ByteSource& source, Publication& pub, const ReadOptions& options) {
  ReadResult result;
  try {
    KeyTable table;
    BuildPublicationKeyTable(table);
    KeyLineReader lines(source, table, options.totalSize, options.progress);
    // A page line starts a page even when its name is empty.
    lines.SetKeepEmpty(pagekey::kNewPage);
    Reader reader(pub, options);
    KeyLine line;
    for (int number = 1; lines.ReadKeyLine(line); ++number) reader.Apply(line, number);
    reader.Finish(result);
  } catch (const std::bad_alloc&) {
    result.error = "out of memory";
    return result;
  } catch (const std::exception& e) {
    result.error = e.what();
    return result;
  }
  if (!pub.settings.hasBuild) {
    result.error = "no BUILD= line (every publication text needs one, such as BUILD=1)";
    return result;
  }
  result.loaded = true;
  return result;
}

ReadResult ReadPublicationFromContainer(Container& container, Publication& pub, ReadOptions options,
                                        bool hideText) {
  ReadResult result;
  const ContainerEntry* entry = container.FindEntry(kPublicationTextName);
  if (!entry) {
    result.error = "no RUNTIME.PUB in the publication";
    return result;
  }
  const ContainerEntry text = *entry;
  if (hideText) container.HidePublicationText();
  std::unique_ptr<EntryReader> reader = container.OpenEntry(text);
  if (!reader) {
    result.error = "RUNTIME.PUB lies outside the file";
    return result;
  }
  options.publicationMode = container.header().pubMode;
  options.totalSize = reader->total();
  EntrySource source(*reader);
  return ReadPublicationText(source, pub, options);
}

bool ReadLeadingSettings(Container& container, PublicationSettings& settings, bool* hasMainMenu) {
  const ContainerEntry* entry = container.FindEntry(kPublicationTextName);
  if (!entry) return false;
  std::unique_ptr<EntryReader> reader = container.OpenEntry(*entry);
  if (!reader) return false;
  try {
    EntrySource source(*reader);
    KeyTable table;
    BuildPublicationKeyTable(table);
    KeyLineReader lines(source, table);
    lines.SetKeepEmpty(pagekey::kNewPage);
    KeyLine line;
    int block = 0;  // the menu block being read
    if (hasMainMenu) *hasMainMenu = false;
    while (lines.ReadKeyLine(line) && line.number != pagekey::kNewPage) {
      if (line.number == pubkey::kMenuBegin || line.number == pubkey::kTrayMenuBegin) block = line.number;
      else if (line.number == pubkey::kMenuEnd) block = 0;
      else if (line.number == pubkey::kMenuText && block == pubkey::kMenuBegin && hasMainMenu) *hasMainMenu = true;
      else if (line.number != 0) ApplySettingKey(settings, line);
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

ReadResult ReadPublicationText(std::string_view text, Publication& pub, const ReadOptions& options) {
  MemorySource source(text);
  ReadOptions o = options;
  if (o.totalSize <= 0) o.totalSize = static_cast<std::int64_t>(text.size());
  return ReadPublicationText(source, pub, o);
}

}  // namespace ludora
