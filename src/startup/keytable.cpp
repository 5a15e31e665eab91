/*
 * Implements the case-insensitive key table, the value parsers and the chunked line reader that
 * turn a publication text into KeyLine records. KeyTable::Build fills an open-addressed array of
 * hashed slots that Find probes. KeyLineReader pulls kChunkSize-byte chunks from a ByteSource into
 * one buffer and cuts them at CR LF. It splits each line at its first "=" and looks the key up, so
 * a caller gets a key number and an integer or boolean already parsed. The views it returns point
 * into the reader's buffer.
 */
#include "startup/keytable.h"

#include <cmath>
#include <cstring>

#include "startup/container.h"

namespace ludora {

namespace {

// Only the tail is compared; a tail longer than s gives false instead of an out-of-range substr.
bool EndsWithNoCase(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && AnsiSameText(s.substr(s.size() - tail.size()), tail);
}

}  // namespace

// "ACTION=" is matched as a suffix, so STARTUPACTION= and MENUACTION= both count; the other three
// keys must match whole.
bool IsScriptKey(std::string_view key) {
  return EndsWithNoCase(key, "ACTION=") || AnsiSameText(key, "TEXT=") || AnsiSameText(key, "HINT=") ||
         AnsiSameText(key, "DBLCLICK=");
}

// For example, the bytes a, 0xB6, b give a, CR, LF, b; a value without 0xB6 comes back unchanged.
std::string ScriptText(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 16);
  std::size_t from = 0;
  for (;;) {
    const std::size_t p = value.find('\xB6', from);
    if (p == std::string_view::npos) break;
    out.append(value, from, p - from);
    out += "\r\n";
    from = p + 1;
  }
  out.append(value, from);
  return out;
}

std::int32_t ParseKeyInteger(std::string_view value) {
  std::string_view s = TrimView(value);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Checking after every digit keeps v exact in 64 bits: "4294967296" reads as 0.
    if (v > 0xFFFFFFFFull) return 0;
  }
  // Two's complement wrap: "-1" and "4294967295" both give -1.
  std::uint32_t u = static_cast<std::uint32_t>(v);
  // Unsigned negation: "-4294967295" gives u = 0xFFFFFFFF, then 1.
  if (negative) u = 0u - u;
  return static_cast<std::int32_t>(u);
}

bool ParseKeyBoolean(std::string_view value) { return AnsiSameText(value, "Yes"); }

void KeyTable::Clear() {
  // One empty slot, so that Find ends at once.
  slots_.assign(1, Slot{});
  // A mask of 0 keeps every probe on the single empty slot, and a maxKeyLength_ of 0 makes Find
  // reject every key before hashing.
  mask_ = 0;
  count_ = 0;
  maxKeyLength_ = 0;
}

void KeyTable::Build(std::initializer_list<std::span<const KeyDef>> lists) {
  Clear();
  std::size_t n = 0;
  for (const auto& l : lists) n += l.size();
  // At most a quarter full: probes stay short.
  std::size_t size = 8;
  while (size < n * 4) size *= 2;
  // Example: the 107 publication keys alone raise size 8, 16, ... to 512 (the first power of two
  // at least 428), giving a mask of 511; the power of two lets h & mask_ stand for a modulo.
  slots_.assign(size, Slot{});
  mask_ = size - 1;
  for (const auto& l : lists) {
    for (const KeyDef& d : l) {
      // Find never looks up an empty key, so one is never stored.
      if (d.key.empty()) continue;
      const std::uint64_t h = AnsiCaseHash(d.key);
      std::size_t i = h & mask_;
      bool listed = false;
      // The probe runs on to the first empty slot even after a match; that slot is where a new key
      // goes, and a table at most a quarter full always has one, so the loop ends.
      for (; slots_[i].def; i = (i + 1) & mask_)
        if (slots_[i].hash == h && AnsiSameText(slots_[i].def->key, d.key)) listed = true;
      if (listed) continue;
      // Pointers into the caller's lists are kept, so the lists must outlive the table.
      slots_[i] = Slot{h, &d};
      ++count_;
      if (d.key.size() > maxKeyLength_) maxKeyLength_ = d.key.size();
    }
  }
}

std::size_t MemorySource::Read(char* buf, std::size_t n) {
  // pos_ never passes data_.size(), so the difference cannot wrap; at the end k is 0, which tells
  // the reader the source is done.
  const std::size_t k = std::min(n, data_.size() - pos_);
  if (k) std::memcpy(buf, data_.data() + pos_, k);
  pos_ += k;
  return k;
}

std::size_t EntrySource::Read(char* buf, std::size_t n) { return reader_.Read(buf, n); }

KeyLineReader::KeyLineReader(ByteSource& source, const KeyTable& table, std::int64_t total,
                             ReadProgress* progress)
    : source_(source), table_(table), total_(total), progress_(progress) {}

// Appends chunks until the unread part holds a CR LF or the source is exhausted.
std::size_t KeyLineReader::FillUntilLine() {
  for (;;) {
    std::string_view unread(buf_.data() + start_, buf_.size() - start_);
    // The search resumes at scanned_, so bytes already searched are not searched again.
    const std::size_t p = unread.find("\r\n", scanned_);
    if (p != std::string_view::npos) return p;
    // Keep a trailing CR in view: its LF may come with the next chunk.
    scanned_ = unread.empty() ? 0 : unread.size() - 1;
    if (exhausted_) return std::string_view::npos;
    // Drop the consumed part once it is at least half the buffer (amortised linear).
    if (start_ > 0 && start_ * 2 >= buf_.size()) {
      // scanned_ counts from start_, so it stays valid after the consumed bytes are erased.
      buf_.erase(0, start_);
      start_ = 0;
    }
    char chunk[kChunkSize];
    const std::size_t got = source_.Read(chunk, kChunkSize);
    if (got == 0) {
      // Loops once more so the final search reports the last CR LF or npos.
      exhausted_ = true;
      continue;
    }
    bytesRead_ += static_cast<std::int64_t>(got);
    // A byte 0 ends the appended part of the chunk.
    const void* zero = std::memchr(chunk, 0, got);
    const std::size_t keep = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - chunk) : got;
    buf_.append(chunk, keep);
    if (progress_ && total_ > 0) {
      // Example: 1024 bytes of a 4096-byte text give 25; SetProgress is called only when the
      // rounded percent changes.
      const int percent = static_cast<int>(std::llround(static_cast<double>(bytesRead_) * 100.0 / static_cast<double>(total_)));
      if (percent != lastPercent_) {
        lastPercent_ = percent;
        progress_->SetProgress(percent);
      }
    }
  }
}

bool KeyLineReader::ReadLine(std::string_view& line) {
  const std::size_t p = FillUntilLine();
  std::string_view unread(buf_.data() + start_, buf_.size() - start_);
  if (p != std::string_view::npos) {
    line = unread.substr(0, p);
    // Skips the CR LF; the view stays in buf_, which the next fill may erase or reallocate.
    start_ += p + 2;
  } else {
    if (unread.empty()) return false;
    line = unread;  // the last line may lack its CR LF
    start_ = buf_.size();
  }
  scanned_ = 0;
  return true;
}

bool KeyLineReader::ReadKeyLine(KeyLine& out) {
  std::string_view line;
  if (!ReadLine(line)) return false;
  // A fresh record has number 0, so every early return below means "skip this line".
  out = KeyLine{};
  const std::size_t eq = line.find('=');
  // Marker lines such as MENUBEGIN have no "="; the whole trimmed line is the key.
  if (eq == std::string_view::npos) {
    out.key = TrimView(line);
    out.text = line;
  } else {
    // The "=" stays in the key to match the table: "TITLE=My show" gives key "TITLE=" and text "My
    // show".
    out.key = TrimView(line.substr(0, eq + 1));
    out.text = line.substr(eq + 1);
  }
  const KeyDef* def = table_.Find(out.key);
  if (!def) return true;
  // "TITLE=" comes back with number 0, but the key whose number was set with SetKeepEmpty is kept
  // with its empty text.
  if (out.text.empty() && def->number != keepEmpty_) return true;
  out.def = def;
  out.number = def->number;
  // Values are parsed once here, so each consumer reads intValue or boolValue.
  if (def->type == KeyType::kInteger) out.intValue = ParseKeyInteger(out.text);
  else if (def->type == KeyType::kBoolean) out.boolValue = ParseKeyBoolean(out.text);
  return true;
}

}  // namespace ludora
