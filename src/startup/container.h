// The publication container: files appended to the player (or held in a publication file),
// a zlib-compressed directory, a directory pointer and the 7-byte trailer "#n%B&e)".
//
// Every name and path here is cp1252 text with "/" separators where the player makes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/ansi.h"

namespace ludora {

// Codes of OpenContainer.
inline constexpr int kContainerOk = 0;
inline constexpr int kContainerNoMemory = 8;
inline constexpr int kContainerReadError = 100;
// Not a code of the original: the directory asked for a single instance and another copy
// already runs; the caller hands over its command line and ends quietly.
inline constexpr int kContainerSecondInstance = -1;

// Entry kinds that the player treats specially.
inline constexpr int kEntryPublicationText = 1;
inline constexpr int kEntryPicture = 3;
inline constexpr int kEntrySound = 4;
inline constexpr int kEntryFont = 6;
inline constexpr int kEntryPlugin = 10;
inline constexpr int kEntryPluginSupport = 11;
inline constexpr int kEntryPlugin2 = 16;

// Extraction option bits (EXTRACTOP=).
inline constexpr int kExtractPubFolder = 0x01;
inline constexpr int kExtractWindowsFolder = 0x02;
inline constexpr int kExtractTempFolder = 0x04;
inline constexpr int kExtractOwnFolder = 0x08;
inline constexpr int kExtractHidden = 0x40;
inline constexpr int kExtractDeleteAtEnd = 0x80;

// Results of ExtractEntry.
inline constexpr int kExtractFailed = 0;
inline constexpr int kExtractDone = 1;
inline constexpr int kExtractAlreadyThere = 2;
inline constexpr int kExtractException = 100;

inline constexpr std::string_view kPublicationTextName = "RUNTIME.PUB";
inline constexpr std::string_view kEmbeddedPrefix = "embedded:\\\\\\";
inline constexpr std::string_view kTrailer = "#n%B&e)";
// The text of code 100.
inline constexpr std::string_view kReadErrorText =
    "Erreur de lecture sur le disque ! Le fichier est peut-\xEAtre endommag\xE9.";

struct ContainerEntry {
  std::string name;
  int kind = 0;
  std::int32_t unpackedSize = 0;  // <= 0: stored as is
  std::int32_t dataPos = 0;
  std::int32_t storedSize = 0;
  std::int32_t width = 0;  // kind 3 only
  std::int32_t height = 0;
  bool imageFlag = false;
  bool extracted = false;     // written to disk by us; deleted at the end by the rules
  std::string extractedPath;  // where it was written, while extracted

  bool compressed() const { return unpackedSize > 0; }
  std::int64_t size() const { return compressed() ? unpackedSize : storedSize; }
};

// What the directory header holds.
struct ContainerHeader {
  std::int32_t stamp = 0;
  int runKind = 0;            // 0 published, 1 or 2 test run
  std::int32_t startPage = 1;
  std::string debugLink;      // test runs: the four strings
  std::string sourceFolder;
  std::string thirdString;
  std::string iconFile;
  int pubMode = 0;            // 0 application, 1 screen saver, 2 tray, 3 package
  bool singleInstance = false;
  bool displayChange = false;
  std::int32_t displayWidth = 0, displayHeight = 0;
  int displayBits = 0;
  std::string splashName;
  std::string previewName;
  bool debugging() const { return runKind != 0; }
};

// Services of the window system that the container calls while it opens and closes. The
// defaults do nothing; the main window supplies real ones.
class ContainerServices {
 public:
  virtual ~ContainerServices() = default;
  // The directory asks for a single instance: true when another copy runs (which then has been
  // handed the command line and brought to the front).
  virtual bool IsSecondInstance() { return false; }
  virtual void ChangeDisplayMode(int width, int height, int bits) {}
  virtual void RestoreDisplayMode() {}
  virtual void SetApplicationIcon(const std::string& iconFile) {}
  virtual bool RegisterFont(const std::string& path) { return false; }
  virtual void UnregisterFont(const std::string& path) {}
  virtual void FontsChanged() {}
};

// Reads an entry's contents in order, inflating when the entry is compressed. Reads never
// allocate more than the data seen so far proves.
class EntryReader {
 public:
  virtual ~EntryReader() = default;
  // Up to n bytes; 0 at the end. Throws std::runtime_error on a read or inflate failure.
  virtual std::size_t Read(char* buf, std::size_t n) = 0;
  virtual std::int64_t total() const = 0;  // the entry's size
};

class Container {
 public:
  Container();
  ~Container();
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  void SetServices(ContainerServices* services) { services_ = services; }

  // Finds the trailer and reads the directory. replacing: opened by the chain operation, where
  // a ".pkg" file is a package without a header. Returns kContainerOk, kContainerNoMemory,
  // kContainerReadError or kContainerSecondInstance.
  int OpenContainer(const std::string& fileName, bool replacing = false);
  // Closes the file and forgets the entries. Extracted fonts are always deleted; other
  // extracted files when deleteExtracted is set and the options carry kExtractDeleteAtEnd.
  void CloseContainer(bool deleteExtracted);
  bool isOpen() const { return fd_ >= 0; }

  const ContainerHeader& header() const { return header_; }
  const std::string& fileName() const { return fileName_; }
  // The entries in directory (file) order.
  const std::vector<ContainerEntry>& entries() const { return entries_; }

  // Case-insensitive lookup; a later entry of the same name wins; "/" retried as "\".
  // RUNTIME.PUB is not found once HidePublicationText() was called.
  ContainerEntry* FindEntry(std::string_view name);
  void HidePublicationText() { pubTextHidden_ = true; }

  // Where entries are extracted, the publication's folder, the extraction options.
  void SetExtractionFolder(const std::string& folder) { extractionFolder_ = folder; }
  const std::string& extractionFolder() const { return extractionFolder_; }
  void SetPublicationFolder(const std::string& folder) { pubFolder_ = folder; }
  const std::string& publicationFolder() const { return pubFolder_; }
  void SetExtractOptions(int bits) { extractOptions_ = bits; }
  int extractOptions() const { return extractOptions_; }

  struct Extraction {
    int result = kExtractFailed;
    std::string path;
  };
  Extraction ExtractEntry(ContainerEntry& entry, bool uniqueName);

  struct Resolved {
    std::string path;
    bool found = false;
    int errorCode = 0;  // 2 when not found
  };
  Resolved ResolveFile(std::string_view name);
  // Where ResolveFile would find the name, without extracting anything: an entry (found, with
  // the entry's name as path), else a file of the publication's folder or the name's own path.
  Resolved LocateFile(std::string_view name);

  void ReleaseFile(std::string_view name);

  // 0 success, 1 no such entry, 2 the copy failed.
  int ReadEntryToMemory(std::string_view name, std::string& out);
  // Raw stored bytes: -2 no entry, 0 offset beyond the data, -100 read failure, else the count.
  int ReadEntryBytes(std::string_view name, std::int64_t offset, char* buffer, std::int64_t count);
  // Empty on success, else the French error text for the script.
  std::string ExtractToFile(std::string_view name, const std::string& destination, bool createIfMissing);

  // A reader over one entry's contents (nullptr when the entry is unusable).
  std::unique_ptr<EntryReader> OpenEntry(const ContainerEntry& entry);

  // Test runs: "embedded:\\\name" -> real path (EMBEDDEDFILES=).
  void SetEmbeddedFiles(std::string_view pairs);
  // The mapped path of an "embedded:\\\" name in a test run; the name itself otherwise.
  std::string MapEmbeddedName(std::string_view name) const;
  // The stored name of the embedded file called name ("embedded:\\\" prefix or not, with or
  // without its stored folder), or empty when there is none.
  std::string FindEmbeddedName(std::string_view name);
  // Contents of an embedded file (in a test run, the mapped copy of an "embedded:\\\" name);
  // false when the publication has no such file.
  bool ReadEmbeddedFile(std::string_view name, std::string& contents);

  // Start-up steps: fonts (kind 6) and plug-ins (kinds 10, 11, 16).
  int RegisterFonts();
  // load(path, name) returns 0 or an error number; report(name, error) is called for
  // failures. name: the entry's bare file name (path may be a unique temporary name).
  void LoadPlugins(const std::function<int(const std::string& path, const std::string& name)>& load,
                   const std::function<void(const std::string& name, int)>& report);

 private:
  void RebuildIndex();
  bool CopyEntry(const ContainerEntry& entry, int outFd, std::int64_t& copied);

  ContainerServices defaultServices_;
  ContainerServices* services_ = &defaultServices_;
  int fd_ = -1;
  std::int64_t fileSize_ = 0;
  std::string fileName_;
  ContainerHeader header_;
  std::vector<ContainerEntry> entries_;
  std::unordered_map<std::string, std::size_t, AnsiCaseHasher, AnsiCaseEqual> index_;
  std::unordered_map<std::string, std::string, AnsiCaseHasher, AnsiCaseEqual> embedded_;
  bool pubTextHidden_ = false;
  bool displayChanged_ = false;
  std::string extractionFolder_;
  std::string pubFolder_;
  int extractOptions_ = kExtractTempFolder | kExtractDeleteAtEnd;
};

// Trailer search: the distance of the trailer's first byte from the end of the file, or 0 when
// the file is shorter than 7 bytes. The search stops past 10000 bytes (the result is then wrong
// and the directory read fails).
std::int64_t FindTrailerDistance(int fd, std::int64_t fileSize);

}  // namespace ludora
