// The key table of the publication text and the line reader (ReadKeyLine).
//
// The publication text (RUNTIME.PUB) is a list of CR LF lines "KEY=value". Every line goes
// through the key table, which maps the key text (without regard to case) to a value type and
// a key number. The table is rebuilt before each text from the key lists of the publication
// settings, the menus, the pages and the objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ansi.h"

namespace ludora {

class EntryReader;

// Value types of the key table.
enum class KeyType : std::uint8_t {
  kMarker = 0,   // a block line that stands alone ("MENUBEGIN", "GROUPEND")
  kText = 1,     // taken as it stands after the first "=" (not trimmed)
  kInteger = 2,  // decimal with an optional sign (see ParseKeyInteger)
  kBoolean = 3,  // true when the value is "Yes" without regard to case
};

struct KeyDef {
  std::string_view key;  // upper case; ends with "=" except for markers
  KeyType type;
  int number;
};

// Script values (keys ending in "ACTION=", and TEXT=, HINT=, DBLCLICK=) travel on one line with
// the byte 0xB6 between their lines.
bool IsScriptKey(std::string_view key);
// Every byte 0xB6 becomes CR LF.
std::string ScriptText(std::string_view value);

// Integer values: optional blanks, an optional sign, decimal digits, optional blanks. A value
// that is not such a number gives 0 (so "abc", "", "12abc" and "$10" all read as 0). Numbers
// up to 4294967295 are taken modulo 2^32 (colours are sometimes written unsigned, e.g.
// 4278190095 for 0xFF00000F); anything larger also reads as 0.
std::int32_t ParseKeyInteger(std::string_view value);
// "Yes" without regard to case; anything else (also "1", "true", "yes ") is false.
bool ParseKeyBoolean(std::string_view value);

// Hashed, case-insensitive map key text -> definition.
class KeyTable {
 public:
  // Frees the previous entries and inserts every definition of the given lists. A key listed
  // twice keeps its first definition.
  void Build(std::initializer_list<std::span<const KeyDef>> lists);
  void Clear();
  // Every line of a publication text is looked up here: an open-addressed table of the keys'
  // folded hashes, probed linearly, keeps the look-up to one hash and, mostly, one compare.
  const KeyDef* Find(std::string_view key) const {
    if (key.empty() || key.size() > maxKeyLength_) return nullptr;
    const std::uint64_t h = AnsiCaseHash(key);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.def) return nullptr;
      if (s.hash == h && AnsiSameText(s.def->key, key)) return s.def;
    }
  }
  std::size_t size() const { return count_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    const KeyDef* def = nullptr;
  };
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
  std::size_t maxKeyLength_ = 0;
};

// Where the reader gets its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to n bytes; 0 at the end. May throw (the read then fails as a whole).
  virtual std::size_t Read(char* buf, std::size_t n) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view data) : data_(data) {}
  std::size_t Read(char* buf, std::size_t n) override;

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Reads a container entry (RUNTIME.PUB).
class EntrySource final : public ByteSource {
 public:
  explicit EntrySource(EntryReader& reader) : reader_(reader) {}
  std::size_t Read(char* buf, std::size_t n) override;

 private:
  EntryReader& reader_;
};

// The splash screen's progress bar; the main window supplies the real one.
class ReadProgress {
 public:
  virtual ~ReadProgress() = default;
  virtual void SetProgress(int percent) = 0;
};

// One line of the text, as ReadKeyLine returns it. The views stay valid until the next call.
struct KeyLine {
  int number = 0;                // 0: skip the line (unknown key or empty value)
  const KeyDef* def = nullptr;   // the definition when number != 0
  std::string_view key;          // trimmed key text, "=" included
  std::string_view text;         // the value as it stands
  std::int32_t intValue = 0;     // parsed for integer keys
  bool boolValue = false;        // parsed for boolean keys
};

class KeyLineReader {
 public:
  static constexpr std::size_t kChunkSize = 2048;

  // total: the text's size, for the progress bar (0 or less: no progress).
  KeyLineReader(ByteSource& source, const KeyTable& table, std::int64_t total = 0,
                ReadProgress* progress = nullptr);

  // False at the end of the text; else the next line. Lines whose value is empty or whose key
  // is unknown come back with number 0, except for keys listed in keepEmpty (NEWPAGE=).
  bool ReadKeyLine(KeyLine& out);
  // The raw next line without the key table (CR LF removed); false at the end.
  bool ReadLine(std::string_view& line);

  std::int64_t bytesRead() const { return bytesRead_; }
  void SetKeepEmpty(int keyNumber) { keepEmpty_ = keyNumber; }

 private:
  // Position of the next CR LF in the unread part, or npos at the end of the source.
  std::size_t FillUntilLine();

  ByteSource& source_;
  const KeyTable& table_;
  std::int64_t total_;
  ReadProgress* progress_;
  std::string buf_;
  std::size_t start_ = 0;   // first byte of the unread part of buf_
  std::size_t scanned_ = 0; // bytes from start_ on already searched for CR LF
  bool exhausted_ = false;
  std::int64_t bytesRead_ = 0;
  int lastPercent_ = -1;
  int keepEmpty_ = 0;
};

}  // namespace ludora
