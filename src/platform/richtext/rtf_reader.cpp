// The RTF reader: one pass over the bytes with a stack of group states. Destinations it does
// not show (style sheet, information, headers, every unknown "\*" destination...) are skipped;
// so are groups deeper than the limit (only counted), so that memory stays bounded.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <unordered_map>

#include "platform/core/ansi.h"
#include "platform/richtext/rtf_model.h"

namespace ludora::rtf {

// Each listed \fcharset value maps to one Windows code page number; any value not in the list, 0
// and 1 included, gives 1252.
int CodepageOfCharset(int charset) {
  switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 1252;
  }
}

// The code page argument is ignored, so every byte string goes through AnsiToUtf16 whatever font
// it came from.
std::u16string DecodeCp1252(int, std::string_view bytes) { return AnsiToUtf16(bytes); }

// One leading UTF-8 byte-order mark is stripped, then spaces, tabs, CR and LF; substr clamps, so
// input shorter than five bytes compares false.
bool LooksLikeRtf(std::string_view b) {
  if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xEF && static_cast<unsigned char>(b[1]) == 0xBB &&
      static_cast<unsigned char>(b[2]) == 0xBF)
    b.remove_prefix(3);
  while (!b.empty() && (b[0] == ' ' || b[0] == '\t' || b[0] == '\r' || b[0] == '\n')) b.remove_prefix(1);
  return b.substr(0, 5) == "{\\rtf";
}

// Row-end paragraphs add neither text nor a separator, and pictures and bookmarks add nothing; the
// first flag keeps a newline from leading the result.
std::u16string PlainText(const Document& doc) {
  std::u16string out;
  bool first = true;
  for (const Paragraph& p : doc.paragraphs) {
    if (p.rowEnd) continue;
    if (!first) out += u'\n';
    first = false;
    for (const Item& it : p.items)
      if (it.kind == ItemKind::Text && !it.fmt.hidden) out += it.text;
  }
  return out;
}

namespace {

// Where the bytes and control words of the current group go; a nested group inherits its parent's
// destination unless a destination word changes it.
enum class Dest { Normal, Skip, FontTable, ColorTable, Pict, FldInst, FldRslt, BkmkStart, BkmkEnd };

// Per-group state: OpenGroup copies the outer state and CloseGroup pops it, which is how
// formatting set inside braces is undone at the closing brace.
struct State {
  Dest dest = Dest::Normal;
  CharFormat chr;
  ParaFormat para;
  int uc = 1;
  int field = -1;  // index of the field this group belongs to
  bool starred = false;  // "\*" seen at the start of this group
  bool fresh = true;     // no control word nor text yet in this group
};

// One \field of the document, found by the index that State::field carries into its fldinst and
// fldrslt groups.
struct Field {
  std::string inst;  // instruction bytes
  std::u16string link;
  bool isLink = false;
  bool linkResolved = false;
};

// Clamps a 64-bit parameter before narrowing, e.g. Clamp(5000000, -1000000, 1000000) gives
// 1000000.
int Clamp(long long v, int lo, int hi) { return static_cast<int>(std::clamp<long long>(v, lo, hi)); }

// Control characters other than the tab are no text: what a document holds of them (bytes, \'hh,
// \u) is left out, as the writer leaves them out.
bool IsControl(char16_t c) { return c < 0x20 && c != u'\t'; }

void DropControls(std::u16string& t) { std::erase_if(t, IsControl); }

class Reader {
 public:
  // Font slot 0, a first paragraph and a root state exist from the start, so Top() and
  // doc_.paragraphs.back() are valid for the whole run.
  Reader(std::string_view in, const ReadOptions& o) : in_(in), opt_(o) {
    doc_.fonts.push_back({});
    doc_.paragraphs.emplace_back();
    stack_.push_back(State{});
  }

  Document Run() {
    // white space (and a byte-order mark) before the document's group is not text
    std::size_t start = in_.find('{');
    // Input that does not look like RTF is read from its first byte, so its leading bytes become
    // text.
    if (start != std::string_view::npos && LooksLikeRtf(in_)) pos_ = start;
    while (pos_ < in_.size()) {
      char c = in_[pos_++];
      switch (c) {
        case '{': OpenGroup(); break;
        case '}': CloseGroup(); break;
        case '\\': ControlWord(); break;
        // Raw line breaks are not content; paragraphs end only through \par and similar words or a
        // backslash before a newline.
        case '\r':
        case '\n': break;
        default: Byte(static_cast<unsigned char>(c)); break;
      }
    }
    FlushBytes();
    // A stack still holding open groups, or depth-skipped groups still open, means the closing
    // braces never came.
    if (stack_.size() > 1 || flat_ > 0) doc_.truncated = true;
    // A final paragraph without \par keeps the format in effect.
    Paragraph& last = doc_.paragraphs.back();
    last.fmt = Top().para;
    // Drops the empty paragraph opened by a final \par, but a document that is only one empty
    // paragraph keeps it.
    if (last.items.empty() && doc_.paragraphs.size() > 1 && !sawText_) doc_.paragraphs.pop_back();
    ResolveHiddenLinks();
    MergeEmptyCellEnds();
    // Guarantees the model's index-0 automatic colour when the input had no colour table.
    if (doc_.colors.empty()) doc_.colors.push_back(Color{0, 0, 0, true});
    // doc_ is moved out, so Run is meant to be called once per Reader.
    return std::move(doc_);
  }

 private:
  State& Top() { return stack_.back(); }

  void OpenGroup() {
    // Pending bytes are decoded before the state changes, so they use the outer group's font code
    // page.
    FlushBytes();
    skip_ = 0;
    // Past maxDepth no state is pushed; flat_ counts the skipped groups, and Byte and Word ignore
    // everything until they are closed.
    if (stack_.size() >= opt_.maxDepth) {
      ++flat_;
      doc_.tooDeep = true;
      return;
    }
    State s = Top();
    s.starred = false;
    s.fresh = true;
    if (s.dest == Dest::FontTable || s.dest == Dest::ColorTable) {
      // entries of the tables are groups of their own; keep the destination
    }
    // The copy keeps the outer destination, so groups nested in a skipped destination or in a
    // table entry stay there.
    stack_.push_back(std::move(s));
  }

  void CloseGroup() {
    FlushBytes();
    skip_ = 0;
    // A brace closing a depth-skipped group only lowers the count, so the real stack stays
    // matched.
    if (flat_ > 0) {
      --flat_;
      return;
    }
    if (stack_.size() <= 1) {
      // the closing brace of the document (or one too many): stop reading
      pos_ = in_.size();
      return;
    }
    State done = std::move(stack_.back());
    stack_.pop_back();
    State& outer = Top();
    // Each finishing action runs only when leaving the destination, not when closing a group
    // nested inside it (outer.dest is the same).
    switch (done.dest) {
      case Dest::Pict:
        if (outer.dest != Dest::Pict) FinishPicture(done);
        break;
      case Dest::BkmkStart:
      case Dest::BkmkEnd:
        if (outer.dest != done.dest) {
          Item it;
          it.kind = done.dest == Dest::BkmkStart ? ItemKind::BookmarkStart : ItemKind::BookmarkEnd;
          // Bookmark names are decoded with the document code page, not the font's.
          it.text = opt_.decoder(doc_.codepage, bookmark_);
          DropControls(it.text);
          it.fmt = outer.chr;
          doc_.paragraphs.back().items.push_back(std::move(it));
          bookmark_.clear();
        }
        break;
      case Dest::FldInst:
        // The instruction is parsed when its group closes, which is before the sibling fldrslt
        // group's text arrives, so that text already knows its link.
        if (outer.dest != Dest::FldInst && done.field >= 0) ParseFieldInst(fields_[done.field]);
        break;
      case Dest::FontTable:
        if (outer.dest != Dest::FontTable) fontName_.clear();
        break;
      default: break;
    }
  }

  // --- text
  void Byte(unsigned char c) {
    // Bytes inside depth-skipped groups are dropped.
    if (flat_ > 0) return;  // groups beyond the depth limit are skipped
    if (skip_ > 0) {
      --skip_;
      return;
    }
    State& s = Top();
    // After content, a control word in this group is no longer taken as a destination.
    s.fresh = false;
    switch (s.dest) {
      case Dest::Normal:
      // Text bytes are buffered and decoded together by FlushBytes, so multi-byte code page
      // sequences stay whole.
      case Dest::FldRslt: bytes_.push_back(static_cast<char>(c)); break;
      case Dest::FontTable:
        // A ';' closes the current font entry and stores its name in curFont_'s slot; names stop
        // growing at 256 bytes.
        if (c == ';') {
          if (curFont_ >= 0 && static_cast<std::size_t>(curFont_) < doc_.fonts.size())
            doc_.fonts[curFont_].name = fontName_;
          fontName_.clear();
        } else if (fontName_.size() < 256) {
          fontName_.push_back(static_cast<char>(c));
        }
        break;
      case Dest::ColorTable:
        if (c == ';') {
          // An entry with no red, green or blue word becomes automatic; so a table starting with
          // ";" puts automatic at index 0.
          doc_.colors.push_back(colorSet_ ? color_ : Color{0, 0, 0, true});
          color_ = {};
          colorSet_ = false;
        }
        break;
      case Dest::Pict: PictByte(c); break;
      case Dest::FldInst:
        // Field instructions are capped at 4096 bytes and bookmark names at 1024.
        if (s.field >= 0 && fields_[s.field].inst.size() < 4096) fields_[s.field].inst.push_back(static_cast<char>(c));
        break;
      case Dest::BkmkStart:
      case Dest::BkmkEnd:
        if (bookmark_.size() < 1024) bookmark_.push_back(static_cast<char>(c));
        break;
      case Dest::Skip: break;
    }
  }

  // Hex digits are paired into bytes; nibble_ keeps the first digit across calls, so "8" then "9"
  // give 0x89 even with white space or a control word between them.
  void PictByte(unsigned char c) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return;  // white space and junk between the digits
    if (nibble_ < 0) {
      nibble_ = v;
    } else {
      // Once the limit is reached further bytes are counted as lost and FinishPicture drops the
      // whole picture.
      if (pict_.data.size() < opt_.maxPictureBytes) pict_.data.push_back(static_cast<char>(nibble_ * 16 + v));
      else pictTooBig_ = true;
      nibble_ = -1;
    }
  }

  // A font with charset 0 or 1 (or no known font) falls back to the document's \ansicpg code page.
  int FontCodepage() const {
    const State& s = stack_.back();
    if (s.chr.font > 0 && static_cast<std::size_t>(s.chr.font) < doc_.fonts.size()) {
      int cs = doc_.fonts[s.chr.font].charset;
      if (cs != 0 && cs != 1) return CodepageOfCharset(cs);
    } else if (s.chr.font == 0 && !doc_.fonts.empty()) {
      int cs = doc_.fonts[0].charset;
      if (cs != 0 && cs != 1) return CodepageOfCharset(cs);
    }
    return doc_.codepage;
  }

  // Decodes with the code page of the current state's font, which is why every group, destination
  // and format change calls it first.
  void FlushBytes() {
    if (bytes_.empty()) return;
    std::u16string t = opt_.decoder(FontCodepage(), bytes_);
    bytes_.clear();
    AddText(t);
  }

  void AddText(std::u16string_view t) {
    if (t.empty()) return;
    State& s = Top();
    if (s.dest != Dest::Normal && s.dest != Dest::FldRslt) {
      if (s.dest == Dest::FldInst || s.dest == Dest::BkmkStart || s.dest == Dest::BkmkEnd) {
        std::string b = Utf16ToAnsi(t);
        for (char c : b) Byte(static_cast<unsigned char>(c));
      }
      return;
    }
    std::u16string kept;
    // Control characters are removed; text made only of them adds nothing and does not count as
    // text seen.
    if (std::any_of(t.begin(), t.end(), IsControl)) {
      kept.assign(t);
      DropControls(kept);
      if (kept.empty()) return;
      t = kept;
    }
    sawText_ = true;
    std::u16string link;
    bool linkField = false;
    // Text in the result of a HYPERLINK field carries that field's target.
    if (s.dest == Dest::FldRslt && s.field >= 0 && fields_[s.field].isLink) {
      link = fields_[s.field].link;
      linkField = true;
    }
    auto& items = doc_.paragraphs.back().items;
    if (!items.empty() && items.back().kind == ItemKind::Text && items.back().fmt == s.chr && items.back().link == link &&
        items.back().linkField == linkField) {
      items.back().text += t;
      return;
    }
    Item it;
    it.text = std::u16string(t);
    it.fmt = s.chr;
    it.link = std::move(link);
    it.linkField = linkField;
    items.push_back(std::move(it));
  }

  void AddChar(char16_t c) {
    // Flushing first keeps the character after any bytes buffered before it; a character from a
    // symbol or word also uses up one fallback character.
    FlushBytes();
    if (skip_ > 0) {
      --skip_;
      return;
    }
    AddText(std::u16string_view(&c, 1));
  }

  void EndParagraph(bool cell, bool row) {
    FlushBytes();
    State& s = Top();
    // Paragraph ends inside tables, pictures or skipped destinations are ignored.
    if (s.dest != Dest::Normal && s.dest != Dest::FldRslt) return;
    Paragraph& p = doc_.paragraphs.back();
    // The paragraph takes the format in effect at its end, not at its start.
    p.fmt = s.para;
    p.cellEnd = cell;
    p.rowEnd = row;
    // A row end carries the \cellx edges collected since the last \trowd.
    if (row) p.cellEdges = rowEdges_;
    doc_.paragraphs.emplace_back();
    sawText_ = false;
  }

  // --- control words
  void ControlWord() {
    // A backslash at the very end of the input is ignored.
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    // A backslash followed by a non-letter is a control symbol of one character.
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      ++pos_;
      ControlSymbol(c);
      return;
    }
    std::size_t start = pos_;
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && pos_ - start < 32) ++pos_;
    std::string_view word = in_.substr(start, pos_ - start);
    while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;  // overlong word
    bool hasParam = false;
    long long param = 0;
    bool neg = false;
    // A '-' is a sign only when a digit follows; otherwise it stays in the input as text.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_ + 1]))) {
      neg = true;
      ++pos_;
    }
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
      // Accumulation stops once the value passes 10^11, so long digit strings cannot overflow;
      // their digits are still consumed.
      if (param < 100000000000LL) param = param * 10 + (in_[pos_] - '0');
      hasParam = true;
      ++pos_;
    }
    if (neg) param = -param;
    // One space after the word is its delimiter and is not text.
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    Word(word, hasParam, param);
  }

  void ControlSymbol(char c) {
    switch (c) {
      case '\\':
      case '{':
      // Escaped braces and backslash go through Byte, so they land in whatever destination is
      // current.
      case '}': Byte(static_cast<unsigned char>(c)); break;
      case '\'': {
        int v = 0, n = 0;
        while (n < 2 && pos_ < in_.size() && std::isxdigit(static_cast<unsigned char>(in_[pos_]))) {
          char h = in_[pos_++];
          // Up to two hex digits; (h | 0x20) lowercases A-F, so "\'E9" and "\'e9" give the same
          // byte, which is decoded later with the run's code page.
          v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          ++n;
        }
        if (n > 0) Byte(static_cast<unsigned char>(v));
        break;
      }
      case '~': AddChar(u'\u00A0'); break;
      case '_': AddChar(u'\u2011'); break;
      // An optional hyphen is not shown and is dropped.
      case '-': break;
      case '*': Top().starred = true; break;
      case '\r':
      case '\n': EndParagraph(false, false); break;
      case '\t': AddChar(u'\t'); break;
      default: break;
    }
  }

  // Buffered bytes are decoded before the change, so they belong to the old destination.
  void SetDest(Dest d) {
    FlushBytes();
    Top().dest = d;
  }

  void Word(std::string_view w, bool hasParam, long long param) {
    if (flat_ > 0) return;
    State& s = Top();
    // Destination words count only as the first thing in a group or after \*; fresh is cleared
    // here, so at most one word per group qualifies.
    bool wasFresh = s.fresh;
    s.fresh = false;
    // Destinations first.
    if (wasFresh || s.starred) {
      if (w == "fonttbl") return SetDest(Dest::FontTable);
      if (w == "colortbl") return SetDest(Dest::ColorTable);
      if (w == "pict") {
        SetDest(Dest::Pict);
        // Each \pict starts a new picture with the group's character format.
        pict_ = Item{};
        pict_.kind = ItemKind::Picture;
        pict_.fmt = s.chr;
        nibble_ = -1;
        pictTooBig_ = false;
        return;
      }
      if (w == "bkmkstart") return SetDest(Dest::BkmkStart);
      if (w == "bkmkend") return SetDest(Dest::BkmkEnd);
      if (w == "field") {
        // Past 65536 fields no index is recorded, so the instruction group is skipped and the
        // result is read as plain text.
        if (fields_.size() >= 65536) return;  // more fields than any document holds: plain text
        fields_.push_back({});
        s.field = static_cast<int>(fields_.size()) - 1;
        return;
      }
      if (w == "fldinst") {
        // An fldinst group that is not inside a field is skipped.
        if (s.field < 0) return SetDest(Dest::Skip);
        return SetDest(Dest::FldInst);
      }
      if (w == "fldrslt") return SetDest(s.dest == Dest::Skip ? Dest::Skip : Dest::FldRslt);
      // These groups are read as ordinary text.
      if (w == "shppict" || w == "pntext" || w == "listtext") return;  // shown
      static const std::array<std::string_view, 30> skipped = {
          "stylesheet", "info",   "header",   "headerl",  "headerr", "headerf",  "footer",   "footerl",
          "footerr",    "footerf", "footnote", "nonshppict", "object", "xe",     "tc",       "themedata",
          "colorschememapping", "latentstyles", "datastore", "listtable", "listoverridetable", "rsidtbl",
          "generator", "pgdsctbl", "revtbl", "filetbl", "pn", "userprops", "xmlnstbl", "mmathPr"};
      if (std::find(skipped.begin(), skipped.end(), w) != skipped.end()) return SetDest(Dest::Skip);
      // Any other destination marked with \* is skipped whole.
      if (s.starred) return SetDest(Dest::Skip);  // unknown destination that may be ignored
    }
    if (s.dest == Dest::Skip) return;
    // Outside pictures, each control word uses up one pending fallback character instead of taking
    // effect.
    if (skip_ > 0 && s.dest != Dest::Pict) {
      --skip_;
      return;
    }
    const int p = Clamp(param, -1000000, 1000000);
    if (s.dest == Dest::FontTable) {
      if (w == "f") {
        FlushBytes();
        curFont_ = FontIndex(p);
        fontName_.clear();
      } else if (w == "fcharset" && curFont_ >= 0) {
        doc_.fonts[curFont_].charset = p;
      }
      return;
    }
    if (s.dest == Dest::ColorTable) {
      int v = Clamp(param, 0, 255);
      if (w == "red") color_.r = static_cast<std::uint8_t>(v), colorSet_ = true;
      else if (w == "green") color_.g = static_cast<std::uint8_t>(v), colorSet_ = true;
      else if (w == "blue") color_.b = static_cast<std::uint8_t>(v), colorSet_ = true;
      return;
    }
    if (s.dest == Dest::Pict) {
      if (w == "pngblip") pict_.pict = PictKind::Png;
      else if (w == "jpegblip") pict_.pict = PictKind::Jpeg;
      else if (w == "wmetafile") pict_.pict = PictKind::Wmf;
      else if (w == "emfblip") pict_.pict = PictKind::Emf;
      else if (w == "dibitmap") pict_.pict = PictKind::Dib;
      else if (w == "picw") pict_.picW = Clamp(param, 0, 100000);
      else if (w == "pich") pict_.picH = Clamp(param, 0, 100000);
      else if (w == "picwgoal") pict_.goalW = Clamp(param, 0, 1000000);
      else if (w == "pichgoal") pict_.goalH = Clamp(param, 0, 1000000);
      else if (w == "bin" && hasParam && param > 0) {
        // \bin n: the next n raw bytes, cut to what the input still holds, are picture data, and
        // pos_ jumps past them so they are never parsed.
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(param), in_.size() - pos_);
        if (pict_.data.size() + n <= opt_.maxPictureBytes) pict_.data.append(in_.substr(pos_, n));
        else pictTooBig_ = true;
        pos_ += n;
      }
      return;
    }
    if (s.dest == Dest::BkmkStart || s.dest == Dest::BkmkEnd || s.dest == Dest::FldInst) {
      if (w == "u") UnicodeChar(param);
      return;
    }
    CharFormat& f = s.chr;
    ParaFormat& pf = s.para;
    // A word with no parameter or a non-zero one switches on: \b and \b1 set bold, \b0 clears it.
    auto on = [&] { return !hasParam || param != 0; };
    // Formatting changes end the pending run of bytes (they may change the code page too).
    FlushBytes();
    if (w == "par" || w == "sect" || w == "page") return EndParagraph(false, false);
    if (w == "cell" || w == "nestcell") return EndParagraph(true, false);
    if (w == "row" || w == "nestrow") {
      EndParagraph(false, true);
      return;
    }
    if (w == "tab") return AddChar(u'\t');
    if (w == "line") return AddChar(u'\u2028');
    if (w == "u") return UnicodeChar(param);
    if (w == "uc") {
      s.uc = Clamp(param, 0, 10);
      return;
    }
    if (w == "plain") {
      f = CharFormat{};
      f.font = deff_;
      return;
    }
    // Dashed and wave underlines all become 3 (dotted), and each underline word replaces the
    // previous kind.
    if (w == "b") f.bold = on();
    else if (w == "i") f.italic = on();
    else if (w == "strike" || w == "striked") f.strike = on();
    else if (w == "v") f.hidden = on();
    else if (w == "ul") f.underline = on() ? 1 : 0;
    else if (w == "uldb") f.underline = on() ? 2 : 0;
    else if (w == "uld" || w == "uldash" || w == "uldashd" || w == "uldashdd" || w == "ulwave") f.underline = on() ? 3 : 0;
    else if (w == "ulw") f.underline = on() ? 4 : 0;
    else if (w == "ulnone") f.underline = 0;
    else if (w == "f") f.font = FontIndex(p);
    else if (w == "fs") f.size = hasParam ? Clamp(param, 2, 3276) : 24;
    else if (w == "cf") f.color = std::max(0, p);
    else if (w == "cb" || w == "highlight" || w == "chcbpat") f.highlight = std::max(0, p);
    else if (w == "super") f.vertical = 1;
    else if (w == "sub") f.vertical = 2;
    else if (w == "nosupersub") f.vertical = 0;
    else if (w == "pard") {
      // \pard resets the whole paragraph format, tab stops and table flag included.
      pf = ParaFormat{};
    } else if (w == "ql") pf.align = 0;
    else if (w == "qc") pf.align = 1;
    else if (w == "qr") pf.align = 2;
    else if (w == "qj") pf.align = 3;
    else if (w == "li") pf.left = p;
    else if (w == "ri") pf.right = p;
    else if (w == "fi") pf.first = p;
    else if (w == "sb") pf.before = p;
    else if (w == "sa") pf.after = p;
    else if (w == "sl") pf.line = hasParam ? p : 0;
    else if (w == "tqc") tabAlign_ = 1;
    else if (w == "tqr") tabAlign_ = 2;
    else if (w == "tqdec") tabAlign_ = 3;
    else if (w == "tx") {
      // The stop takes the alignment of a preceding \tqc/\tqr/\tqdec, then that alignment resets:
      // "\tqr\tx5000\tx6000" gives right at 5000 and left at 6000. At most 64 stops are kept.
      if (pf.tabs.size() < 64) pf.tabs.push_back({std::max(0, p), tabAlign_});
      tabAlign_ = 0;
    } else if (w == "intbl") pf.inTable = true;
    else if (w == "trowd") rowEdges_.clear();
    else if (w == "cellx") {
      // At most 64 cell edges per row; they stay until the next \trowd.
      if (rowEdges_.size() < 64) rowEdges_.push_back(p);
    } else if (w == "deff") {
      // \deff also sets the current font, and \plain later returns to this one.
      deff_ = FontIndex(p);
      f.font = deff_;
    } else if (w == "ansicpg") doc_.codepage = p > 0 ? p : 1252;
    else if (w == "emdash") AddChar(u'\u2014');
    else if (w == "endash") AddChar(u'\u2013');
    else if (w == "bullet") AddChar(u'\u2022');
    else if (w == "lquote") AddChar(u'\u2018');
    else if (w == "rquote") AddChar(u'\u2019');
    else if (w == "ldblquote") AddChar(u'\u201C');
    else if (w == "rdblquote") AddChar(u'\u201D');
    else if (w == "emspace" || w == "enspace" || w == "qmspace") AddChar(u' ');
  }

  void UnicodeChar(long long param) {
    FlushBytes();
    int v = Clamp(param, -32768, 65535);
    if (v < 0) v += 65536;
    char16_t c = static_cast<char16_t>(v);
    State& s = Top();
    if (s.dest == Dest::BkmkStart || s.dest == Dest::BkmkEnd || s.dest == Dest::FldInst) {
      std::string b = Utf16ToAnsi(std::u16string_view(&c, 1));
      for (char ch : b) Byte(static_cast<unsigned char>(ch));
    } else {
      AddText(std::u16string_view(&c, 1));
    }
    // Set after the character is added, so the next uc characters, bytes or control words are
    // dropped as its fallback.
    skip_ = s.uc;
  }

  // Fonts are numbered freely (\f0, \f31507...); the model keeps them dense.
  int FontIndex(int number) {
    // A font number seen before always maps to the same index.
    auto it = fontIndex_.find(number);
    if (it != fontIndex_.end()) return it->second;
    // Past 4096 fonts, new numbers share index 0.
    if (doc_.fonts.size() >= 4096) return 0;
    int idx;
    // The first number seen takes the slot the constructor reserved, later ones are appended:
    // \f31507 then \f2 give 0 and 1.
    if (!firstFontTaken_) {
      idx = 0;
      firstFontTaken_ = true;
    } else {
      idx = static_cast<int>(doc_.fonts.size());
      doc_.fonts.push_back({});
    }
    fontIndex_.emplace(number, idx);
    return idx;
  }

  void FinishPicture(const State& done) {
    // A picture is dropped and counted when it overflowed, would pass the total limit, has no
    // known format or has no data.
    if (pictTooBig_ || totalPict_ + pict_.data.size() > opt_.maxTotalPictureBytes || pict_.pict == PictKind::None ||
        pict_.data.empty()) {
      ++doc_.droppedPictures;
      pict_ = Item{};
      return;
    }
    totalPict_ += pict_.data.size();
    pict_.fmt = done.chr;
    // A picture read inside a non-text destination is not added to the document, though its size
    // still counts toward the total.
    if (Top().dest == Dest::Normal || Top().dest == Dest::FldRslt) {
      sawText_ = true;
      doc_.paragraphs.back().items.push_back(std::move(pict_));
    }
    pict_ = Item{};
  }

  void ParseFieldInst(Field& f) {
    std::string_view s = f.inst;
    auto skipWs = [&] { while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1); };
    skipWs();
    // The first nine bytes after leading blanks are compared with AnsiSameText; instructions of
    // other fields leave the field without a link.
    if (s.size() < 9 || !AnsiSameText(s.substr(0, 9), "HYPERLINK")) return;
    s.remove_prefix(9);
    bool local = false;
    std::string target;
    while (true) {
      skipWs();
      if (s.empty()) break;
      // A backslash and the character after it are a switch; \l marks a link inside the document.
      if (s[0] == '\\' && s.size() >= 2) {
        if (s[1] == 'l') local = true;
        s.remove_prefix(2);
        // switches with an argument: \o "tip", \t "frame"
        continue;
      }
      std::string word;
      if (s[0] == '"') {
        s.remove_prefix(1);
        // A quote with no closing quote takes the rest of the instruction.
        std::size_t e = s.find('"');
        word = std::string(s.substr(0, e));
        s.remove_prefix(e == std::string_view::npos ? s.size() : e + 1);
      } else {
        std::size_t e = s.find_first_of(" \t");
        word = std::string(s.substr(0, e));
        s.remove_prefix(e == std::string_view::npos ? s.size() : e);
      }
      // Only the first word that is not a switch becomes the target; later words are read and
      // ignored.
      if (target.empty()) target = word;
    }
    f.isLink = true;
    // Links inside the document get a ":" prefix: HYPERLINK \l "top" gives ":top", which the
    // writer turns back into \l.
    f.link = AnsiToUtf16(local ? ":" + target : target);
    DropControls(f.link);
  }

  // "text\par\cell" (a writer that ends every paragraph with \par): the cell's last paragraph is
  // the one with text, or its only one, not an empty one after it. An empty paragraph that
  // follows another empty one of the cell stays, so that the cell written and read again is the
  // same.
  void MergeEmptyCellEnds() {
    auto& ps = doc_.paragraphs;
    // The vector is compacted in place; out is the number of paragraphs kept so far.
    std::size_t out = 0;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      // An empty \cell paragraph folds into the kept paragraph before it when that one is in a
      // table, ends no cell or row, and has text or starts its cell: "A\par\cell" gives one
      // paragraph "A" marked as a cell end.
      if (out > 0 && ps[i].cellEnd && ps[i].items.empty()) {
        const Paragraph& last = ps[out - 1];
        // The previous paragraph starts its cell when nothing was kept before it or the one before
        // it closed a cell or row or lay outside a table.
        const bool firstOfCell = out == 1 || ps[out - 2].cellEnd || ps[out - 2].rowEnd || !ps[out - 2].fmt.inTable;
        if (last.fmt.inTable && !last.cellEnd && !last.rowEnd && (!last.items.empty() || firstOfCell)) {
          ps[out - 1].cellEnd = true;
          continue;
        }
      }
      if (out != i) ps[out] = std::move(ps[i]);
      ++out;
    }
    ps.resize(out);
  }

  // "{\uldb text}{\v target}": the hidden run after double-underlined text is the link target.
  void ResolveHiddenLinks() {
    for (Paragraph& p : doc_.paragraphs) {
      auto& items = p.items;
      // A hidden unlinked run right after a visible double-underlined unlinked run supplies the
      // link for every such run before it back to the first that differs; the hidden run is erased
      // and --i rechecks the item that moved into its place.
      for (std::size_t i = 1; i < items.size(); ++i) {
        Item& h = items[i];
        if (h.kind != ItemKind::Text || !h.fmt.hidden || !h.link.empty()) continue;
        Item& prev = items[i - 1];
        if (prev.kind != ItemKind::Text || prev.fmt.underline != 2 || prev.fmt.hidden || !prev.link.empty()) continue;
        std::u16string target = h.text;
        for (std::size_t j = i; j-- > 0;) {
          Item& v = items[j];
          if (v.kind != ItemKind::Text || v.fmt.underline != 2 || v.fmt.hidden || !v.link.empty()) break;
          v.link = target;
        }
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
      }
    }
  }

  std::string_view in_;
  ReadOptions opt_;
  std::size_t pos_ = 0;
  Document doc_;
  std::vector<State> stack_;
  // Groups opened beyond maxDepth, counted instead of pushed.
  std::size_t flat_ = 0;
  int skip_ = 0;
  // Text bytes of the current state not yet decoded.
  std::string bytes_;
  // Text or a picture was added since the last paragraph end.
  bool sawText_ = false;
  // tables
  std::vector<int> rowEdges_;
  // Alignment for the next \tx, reset after each stop.
  int tabAlign_ = 0;
  // font and colour tables
  std::unordered_map<int, int> fontIndex_;
  // Whether font slot 0 has been claimed by a font number.
  bool firstFontTaken_ = false;
  int deff_ = 0;
  // Font table entry being read; -1 until the first \f in the table.
  int curFont_ = -1;
  std::string fontName_;
  Color color_;
  // Whether the current colour entry had any red, green or blue word.
  bool colorSet_ = false;
  // pictures, fields, bookmarks
  Item pict_;
  // First hex digit of a pending picture byte, -1 when none.
  int nibble_ = -1;
  bool pictTooBig_ = false;
  // Bytes of all pictures accepted so far, checked against maxTotalPictureBytes.
  std::size_t totalPict_ = 0;
  std::vector<Field> fields_;
  // Name bytes of the bookmark group being read, cleared when its outermost group closes.
  std::string bookmark_;
};

}  // namespace

Document ReadRtf(std::string_view rtf, const ReadOptions& options) { return Reader(rtf, options).Run(); }

}  // namespace ludora::rtf
