// The rich-text model shared by the RTF reader and writer: paragraphs of formatted items (text
// runs, pictures, bookmark marks), a font table and a colour table. Qt-free: the Qt side builds a
// QTextDocument from it and extracts it back (platform/richtext/qt).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ludora::rtf {

struct CharFormat {
  int font = 0;       // index into Document::fonts
  int size = 24;      // half-points
  bool bold = false, italic = false, strike = false, hidden = false;
  int underline = 0;  // 0 none, 1 single, 2 double (hyperlink text), 3 dotted, 4 words
  int color = 0;      // colour table index; 0 = automatic
  int highlight = 0;  // colour table index of the background; 0 = none
  int vertical = 0;   // 0 normal, 1 superscript, 2 subscript
  bool operator==(const CharFormat&) const = default;
};

struct TabStop {
  int pos = 0;    // twips
  int align = 0;  // 0 left, 1 centre, 2 right, 3 decimal
  bool operator==(const TabStop&) const = default;
};

struct ParaFormat {
  int align = 0;  // 0 left, 1 centre, 2 right, 3 justified
  int left = 0, right = 0, first = 0, before = 0, after = 0;  // twips
  int line = 0;   // \sl: 0 auto, > 0 at least, < 0 exactly (twips)
  std::vector<TabStop> tabs;
  bool inTable = false;
  bool operator==(const ParaFormat&) const = default;
};

enum class PictKind { None, Png, Jpeg, Wmf, Emf, Dib };

enum class ItemKind { Text, Picture, BookmarkStart, BookmarkEnd };

struct Item {
  ItemKind kind = ItemKind::Text;
  std::u16string text;  // the run's text; the bookmark's name (UTF-16)
  CharFormat fmt;
  // Hyperlinks: the target of a run of link text; linkField when it came from a HYPERLINK
  // field (else from double-underlined text followed by hidden text).
  std::u16string link;
  bool linkField = false;
  // Pictures: the data as stored (PNG, JPEG, WMF, EMF or a packed DIB), the natural size in
  // pixels when known and the wanted size in twips (0 when not given).
  PictKind pict = PictKind::None;
  std::string data;
  int picW = 0, picH = 0, goalW = 0, goalH = 0;
};

struct Paragraph {
  ParaFormat fmt;
  std::vector<Item> items;
  // Tables: the paragraph ends a cell (\cell), or is the end of a row (\row, holds no text);
  // the row end carries the cells' right edges (twips).
  bool cellEnd = false;
  bool rowEnd = false;
  std::vector<int> cellEdges;
};

struct Font {
  std::string name;  // as written (bytes of the table, cp1252)
  int charset = 0;
};

struct Color {
  std::uint8_t r = 0, g = 0, b = 0;
  bool automatic = false;
  bool operator==(const Color&) const = default;
};

struct Document {
  std::vector<Font> fonts;    // index 0 is the default font
  std::vector<Color> colors;  // index 0 is "automatic"
  std::vector<Paragraph> paragraphs;
  int codepage = 1252;
  // What the reader met and could not take: the text was cut (unbalanced or truncated input),
  // groups deeper than the limit, pictures dropped for size.
  bool truncated = false;
  bool tooDeep = false;
  int droppedPictures = 0;
};

// Code page of an RTF \fcharset (1252 for the ANSI and default sets and for unknown values).
int CodepageOfCharset(int charset);

// Decodes bytes of a code page into UTF-16. The reader's default knows cp1252 (and takes every
// other code page as cp1252); the Qt side passes one that knows them all.
using Decoder = std::u16string (*)(int codepage, std::string_view bytes);
std::u16string DecodeCp1252(int codepage, std::string_view bytes);

struct ReadOptions {
  Decoder decoder = DecodeCp1252;
  std::size_t maxDepth = 512;                       // deeper groups are skipped
  std::size_t maxPictureBytes = 32u * 1024 * 1024;  // one picture
  std::size_t maxTotalPictureBytes = 128u * 1024 * 1024;
};

// Reads RTF. Never fails: what cannot be read is skipped and flagged in the document.
Document ReadRtf(std::string_view rtf, const ReadOptions& options = {});

// Writes the document as RTF 1 (cp1252, \'hh and \u escapes). ReadRtf(WriteRtf(d)) gives back
// d's paragraphs, formats, links, bookmarks and pictures.
std::string WriteRtf(const Document& doc);

// True when the bytes start (after white space and a UTF-8 byte-order mark) with "{\rtf".
bool LooksLikeRtf(std::string_view bytes);

// The document's visible text: paragraphs separated by "\n", hidden text left out.
std::u16string PlainText(const Document& doc);

}  // namespace ludora::rtf
