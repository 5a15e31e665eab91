/*
 * Converts caret-markup text into one RTF string, line by line. CaretToRtf splits the bytes into
 * lines, cutting any that are too long, and feeds each to a CaretConverter. The converter's
 * constructor writes the RTF header, colour table and tab stops, and Finish closes the group.
 * Inside a line, a caret and a letter switch the size, colour, alignment, link or bookmark state
 * kept in the converter's fields, and that state carries from line to line. Text characters are
 * escaped for RTF on the way out.
 */
#include "platform/richtext/caret_markup.h"

#include <cctype>

namespace ludora::rtf {

namespace {

// Longest piece handed to the converter at once; a longer line is split into pieces of this size,
// each converted as a line of its own.
constexpr std::size_t kMaxLine = 30 * 1024;

class CaretConverter {
 public:
  explicit CaretConverter(bool wordWrap) : wrap_(wordWrap) {
    out_ = "{\\rtf1\\ansi\\ansicpg1252\\deflang1033{\\colortbl;";
    // index 0 black is the automatic colour of the table's first entry
    static const int table[15][3] = {{128, 0, 0},   {0, 128, 0},     {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
                                     {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0}, {0, 255, 0},
                                     {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 0}, {255, 255, 255}};
    // Entries follow the automatic entry 0, so ^P numbers 1 to 15 pick these rows in order (^P1 is
    // the first row).
    for (const auto& c : table)
      out_ += "\\red" + std::to_string(c[0]) + "\\green" + std::to_string(c[1]) + "\\blue" + std::to_string(c[2]) + ";";
    // Closes the colour table and sets default tab stops every 1440 twips (one inch).
    out_ += "}\\tx1440\\tx2880\\tx4320\\tx5760\\tx7200\\tx8640\\tx10080 ";
  }

  // Closes the outer group; call once, after the last Line, since out_ is moved away.
  std::string Finish() {
    out_ += "}";
    return std::move(out_);
  }

  void Line(std::string_view line) {
    if (line.empty()) {
      ParagraphStart();
      out_ += "\\par\r\n";
      // A paragraph break ends any ^c/^g deferral: the next paragraph starts with the pending
      // alignment.
      align_ = pending_;
      hasText_ = false;
      return;
    }
    ParagraphStart();
    for (std::size_t i = 0; i < line.size(); ++i) {
      char c = line[i];
      // A caret that is the last character of a line has no code after it, so it is written as
      // text.
      if (c == '^' && i + 1 < line.size()) {
        ++i;
        Code(line, i);
        continue;
      }
      Char(c);
    }
    // With word wrap the line only adds a space, so lines run into one paragraph; otherwise \par
    // ends the line here.
    out_ += wrap_ ? " " : "\\par ";
  }

 private:
  // Opens each line with its alignment, zero indents and spacing, and \plain plus the current
  // size, so bold, italic and colour codes last only to the end of the line while ^F sizes carry
  // on.
  void ParagraphStart() {
    static const char* const words[] = {"\\ql", "\\qc", "\\qr"};
    out_ += words[align_];
    out_ += "\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs" + std::to_string(size_) + " ";
  }

  void Escaped(char c) {
    if (c == '\\' || c == '{' || c == '}') out_ += '\\';
    out_ += c;
  }

  // Inside a link, the first '=' starts the target, hidden with \v; in the target, a '|' outside
  // double quotes is written as the \'b6 escape.
  void Char(char c) {
    if (inBookmark_) {
      // The name: kept for the end mark (escaped so that a brace cannot end the group early).
      if (bookmark_.size() < 1024) bookmark_ += c;
      Escaped(c);
      return;
    }
    // Records that the paragraph has text, so a later ^c or ^g leaves its alignment alone.
    hasText_ = true;
    if (link_ == 1 && c == '=') {
      out_ += "\\v ";
      link_ = 2;
      quoted_ = false;
      return;
    }
    if (link_ == 2) {
      if (c == '"') quoted_ = !quoted_;
      else if (c == '|' && !quoted_) {
        out_ += "\\'b6";
        return;
      }
    }
    Escaped(c);
  }

  // A number after a code: an optional minus sign and digits.
  static long long Number(std::string_view line, std::size_t& i) {
    // Reads from i+1 and leaves i on the last character used. For example, "^F12x" with i on 'F'
    // gives 12 and leaves i on '2'.
    bool neg = false;
    if (i + 1 < line.size() && line[i + 1] == '-') {
      neg = true;
      ++i;
    }
    long long v = 0;
    while (i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))) {
      // Digits stop adding once v reaches 100000, so long runs cannot overflow; they are still
      // consumed.
      if (v < 100000) v = v * 10 + (line[i + 1] - '0');
      ++i;
    }
    return neg ? -v : v;
  }

  void Plain() { out_ += "\\plain\\f0\\fs" + std::to_string(size_) + " "; }

  // Called with i on the letter after the caret; codes that take a number move i past it.
  void Code(std::string_view line, std::size_t& i) {
    switch (line[i]) {
      case 'B': out_ += "\\b "; break;
      case 'b': out_ += "\\b0 "; break;
      case 'I': out_ += "\\i "; break;
      case 'i': out_ += "\\i0 "; break;
      case 'U': out_ += "\\ul "; break;
      case 'u': out_ += "\\ulnone "; break;
      case 'X': out_ += "\\strike "; break;
      case 'x': out_ += "\\strike0 "; break;
      case 'F':
        // ^F is in points and \fs in half-points: ^F12 gives size_ 24, which later lines reuse.
        size_ = static_cast<int>(2 * Number(line, i));
        out_ += "\\fs" + std::to_string(size_) + " ";
        break;
      case 'f':
        size_ = 20;
        out_ += "\\fs20 ";
        break;
      case 'P': out_ += "\\cf" + std::to_string(Number(line, i)) + " "; break;
      case 'p': out_ += "\\cf0 "; break;
      // Setting pending_ as well keeps the alignment for the paragraphs after a blank line.
      case 'C':
        align_ = pending_ = 1;
        out_ += "\\qc ";
        break;
      case 'G':
        align_ = pending_ = 2;
        out_ += "\\qr ";
        break;
      // Ends the alignment for later paragraphs; the current one goes back to left only if no text
      // has been written in it yet.
      case 'c':
      case 'g':
        pending_ = 0;
        if (!hasText_) {
          align_ = 0;
          out_ += "\\ql ";
        }
        break;
      // The number is consumed but not used; each of these codes gives one tab.
      case 'S':
      case 'T':
      case 's':
      case 't':
        Number(line, i);
        out_ += "\\tab ";
        break;
      // ^L underlines the link text; ^l ends it with Plain, which also ends the hidden target.
      case 'L':
        out_ += "\\uldb ";
        link_ = 1;
        break;
      case 'l':
        Plain();
        link_ = 0;
        break;
      // Characters up to ^m go both into the bkmkstart group and into bookmark_.
      case 'M':
        out_ += "{\\*\\bkmkstart ";
        inBookmark_ = true;
        bookmark_.clear();
        break;
      case 'm':
        if (inBookmark_) {
          inBookmark_ = false;
          // the name shows as the bookmark's text, in shadow, between the marks
          out_ += "}\\shad ";
          for (char c : bookmark_) Escaped(c);
          out_ += "{\\*\\bkmkend ";
          for (char c : bookmark_) Escaped(c);
          out_ += "}";
          Plain();
          hasText_ = true;
        }
        break;
      // ^^ goes through Char, so a literal caret still obeys link and bookmark state.
      case '^': Char('^'); break;
      default: break;
    }
  }

  bool wrap_;
  std::string out_;
  int size_ = 20;
  int align_ = 0, pending_ = 0;
  bool hasText_ = false;
  int link_ = 0;  // 0 none, 1 visible text, 2 target
  bool quoted_ = false;
  bool inBookmark_ = false;
  std::string bookmark_;
};

}  // namespace

std::string CaretToRtf(std::string_view text, bool wordWrap) {
  CaretConverter conv(wordWrap);
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::size_t len = (end == std::string_view::npos ? text.size() : end) - pos;
    bool cut = len > kMaxLine;
    if (cut) len = kMaxLine;
    std::string_view line = text.substr(pos, len);
    pos += len;
    // After a cut piece, the next byte is still part of the line, so nothing is skipped; for
    // example, a 70000-byte line becomes pieces of 30720, 30720 and 8560 bytes.
    if (!cut && pos < text.size()) ++pos;  // the line end
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    conv.Line(line);
  }
  return conv.Finish();
}

}  // namespace ludora::rtf
