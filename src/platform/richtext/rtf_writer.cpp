// The RTF writer: cp1252 with \'hh for the upper half and \u for the rest; every run writes
// its whole character format after \plain so that runs never depend on each other.
#include <cstdio>

#include "platform/core/ansi.h"
#include "platform/richtext/rtf_model.h"

namespace ludora::rtf {

namespace {

// The number follows the word with no delimiter, so callers always follow it with a backslash,
// ';', space, newline or '?'.
void Num(std::string& out, const char* word, long long v) {
  out += word;
  out += std::to_string(v);
}

// Printable ASCII is written as is; other characters become escapes that ReadRtf maps back.
void Escape(std::string& out, std::u16string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    char16_t c = t[i];
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c == u'\u2028' || c == u'\n') {
      // Both U+2028 and '\n' become \line, which the reader reads back as U+2028.
      out += "\\line ";
    } else if (c == u'\u00A0') {
      out += "\\~";
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // other control characters are not text
    } else {
      unsigned char b;
      if (CodePointToAnsi(c, b)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\'%02x", b);
        out += buf;
      } else {
        Num(out, "\\u", static_cast<std::int16_t>(c));
        out += '?';
      }
    }
  }
}

void WriteCharFormat(std::string& out, const CharFormat& f) {
  // Every run resets with \plain and then writes its full format, with \f and \fs always present,
  // so it does not depend on earlier runs.
  out += "\\plain";
  Num(out, "\\f", f.font);
  Num(out, "\\fs", f.size);
  if (f.bold) out += "\\b";
  if (f.italic) out += "\\i";
  if (f.strike) out += "\\strike";
  if (f.hidden) out += "\\v";
  static const char* const ul[] = {"", "\\ul", "\\uldb", "\\uld", "\\ulw"};
  // Underline values outside 1 to 4 write nothing.
  if (f.underline > 0 && f.underline < 5) out += ul[f.underline];
  if (f.color > 0) Num(out, "\\cf", f.color);
  if (f.highlight > 0) Num(out, "\\highlight", f.highlight);
  if (f.vertical == 1) out += "\\super";
  if (f.vertical == 2) out += "\\sub";
  // The space ends the last word so the text that follows is not read as part of it.
  out += ' ';
}

void WriteParaFormat(std::string& out, const ParaFormat& p) {
  // After \pard only non-zero values need writing; align 0 still writes \ql.
  out += "\\pard";
  if (p.inTable) out += "\\intbl";
  static const char* const al[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
  if (p.align >= 0 && p.align < 4) out += al[p.align];
  if (p.left) Num(out, "\\li", p.left);
  if (p.right) Num(out, "\\ri", p.right);
  if (p.first) Num(out, "\\fi", p.first);
  if (p.before) Num(out, "\\sb", p.before);
  if (p.after) Num(out, "\\sa", p.after);
  if (p.line) Num(out, "\\sl", p.line);
  static const char* const ta[] = {"", "\\tqc", "\\tqr", "\\tqdec"};
  for (const TabStop& t : p.tabs) {
    // The alignment word comes before its \tx, as the reader expects.
    if (t.align > 0 && t.align < 4) out += ta[t.align];
    Num(out, "\\tx", t.pos);
  }
  out += ' ';
}

void WritePicture(std::string& out, const Item& it) {
  // Indexed by PictKind's order; None writes no kind word, and the reader drops such a picture.
  static const char* const kinds[] = {"", "\\pngblip", "\\jpegblip", "\\wmetafile8", "\\emfblip", "\\dibitmap0"};
  out += "{\\pict";
  out += kinds[static_cast<int>(it.pict)];
  if (it.picW) Num(out, "\\picw", it.picW);
  if (it.picH) Num(out, "\\pich", it.picH);
  if (it.goalW) Num(out, "\\picwgoal", it.goalW);
  if (it.goalH) Num(out, "\\pichgoal", it.goalH);
  out += '\n';
  static const char hex[] = "0123456789abcdef";
  std::size_t col = 0;
  for (unsigned char b : it.data) {
    out += hex[b >> 4];
    out += hex[b & 15];
    // Hex is broken into lines of 64 bytes (128 digits); the reader ignores the line breaks.
    if (++col == 64) {
      out += '\n';
      col = 0;
    }
  }
  out += '}';
}

}  // namespace

std::string WriteRtf(const Document& doc) {
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1";
  out += "{\\fonttbl";
  for (std::size_t i = 0; i < doc.fonts.size(); ++i) {
    out += "{";
    // Font i is written as \f i, so the reader's dense numbering gives the same indices back.
    Num(out, "\\f", static_cast<long long>(i));
    out += "\\fnil";
    if (doc.fonts[i].charset) Num(out, "\\fcharset", doc.fonts[i].charset);
    out += ' ';
    for (char c : doc.fonts[i].name)
      if (c != ';' && c != '{' && c != '}' && c != '\\') out += c;
    out += ";}";
  }
  out += "}\n{\\colortbl";
  for (std::size_t i = 0; i < doc.colors.size(); ++i) {
    const Color& c = doc.colors[i];
    // An automatic colour is a bare ';', which the reader reads as automatic.
    if (!c.automatic) {
      Num(out, "\\red", c.r);
      Num(out, "\\green", c.g);
      Num(out, "\\blue", c.b);
    }
    out += ';';
  }
  out += "}\n";
  for (const Paragraph& p : doc.paragraphs) {
    if (p.rowEnd) {
      // The row's cell edges are written after \trowd and before \row, where the reader collects
      // them and attaches them to the row end.
      out += "\\trowd";
      for (int e : p.cellEdges) Num(out, "\\cellx", e);
      out += "\\row\n";
      continue;
    }
    WriteParaFormat(out, p.fmt);
    const auto& items = p.items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& it = items[i];
      switch (it.kind) {
        case ItemKind::BookmarkStart:
        case ItemKind::BookmarkEnd:
          out += it.kind == ItemKind::BookmarkStart ? "{\\*\\bkmkstart " : "{\\*\\bkmkend ";
          Escape(out, it.text);
          out += '}';
          break;
        case ItemKind::Picture: WritePicture(out, it); break;
        case ItemKind::Text: {
          if (it.link.empty()) {
            out += '{';
            WriteCharFormat(out, it.fmt);
            Escape(out, it.text);
            out += '}';
            break;
          }
          // A link: its runs up to the next item with another target.
          std::size_t j = i;
          // Consecutive text items with the same target and kind of link are written as one link.
          while (j + 1 < items.size() && items[j + 1].kind == ItemKind::Text && items[j + 1].link == it.link &&
                 items[j + 1].linkField == it.linkField)
            ++j;
          if (it.linkField) {
            out += "{\\field{\\*\\fldinst HYPERLINK ";
            std::u16string_view target = it.link;
            if (!target.empty() && target[0] == u':') {
              // The ':' prefix becomes the \l switch; in the output it is "\\l", which the reader
              // turns back into "\l".
              out += "\\\\l ";
              target.remove_prefix(1);
            }
            out += '"';
            Escape(out, target);
            out += "\"}{\\fldrslt ";
          }
          for (std::size_t k = i; k <= j; ++k) {
            out += '{';
            WriteCharFormat(out, items[k].fmt);
            Escape(out, items[k].text);
            out += '}';
          }
          if (it.linkField) {
            out += "}}";
          } else {
            // A link outside a field is followed by a hidden run holding its target; the reader
            // pairs such a run with the double-underlined runs before it.
            out += '{';
            CharFormat h = items[j].fmt;
            h.hidden = true;
            WriteCharFormat(out, h);
            Escape(out, it.link);
            out += '}';
          }
          // The runs of the link were written here, so the loop skips past them.
          i = j;
          break;
        }
      }
    }
    // A cell end replaces \par, so the paragraph ends with \cell only.
    if (p.cellEnd) out += "\\cell\n";
    else out += "\\par\n";
  }
  out += "}";
  return out;
}

}  // namespace ludora::rtf
