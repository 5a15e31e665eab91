/*
 * Converts between an rtf::Document model and a QTextDocument, and offers the queries and edits
 * the program runs on loaded text. Builder writes the model's paragraphs as blocks, tables, images
 * and zero-size marker objects (bookmarks, hidden text, field starts) whose data rides on format
 * properties; Extractor walks the blocks back into a model. Long words get U+200B break hints in
 * fragments tagged kBreakHints, so layout can wrap them. The text queries here strip those hints
 * again, and each edit that inserts text hints it again inside one edit block. A field is a marker
 * followed by value text carrying the same kFieldId.
 */
#include "platform/richtext/qt/rich_document.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>
#include <QtEndian>

#include "platform/core/ansi.h"
#include "platform/richtext/caret_markup.h"
#include "platform/qt/picture.h"

namespace ludora::richtext {

namespace {

// RTF measures in twips, 1440 to the inch, so 15 twips make one pixel; for example, 2880 twips are
// 192 px.
constexpr qreal kTwipsPerPixel = 15.0;  // 96 pixels per inch

// The marker objects take no room and draw nothing.
class MarkerHandler : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)
 public:
  using QObject::QObject;
  // A zero size keeps markers from moving the text around them.
  QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return {0, 0}; }
  void drawObject(QPainter*, const QRectF&, QTextDocument*, int, const QTextFormat&) override {}
};

// The one character that each marker or image takes in the document text.
const QChar kObjectChar = QChar::ObjectReplacementCharacter;

// Both sides hold 16-bit code units, so the units are reinterpreted as they stand.
QString FromU16(const std::u16string& s) { return QString(reinterpret_cast<const QChar*>(s.data()), static_cast<qsizetype>(s.size())); }
std::u16string ToU16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())); }

// Index 0, out-of-range indexes and automatic entries give an invalid QColor, which callers take
// as "leave unset".
QColor ModelColor(const rtf::Document& m, int index) {
  if (index <= 0 || static_cast<std::size_t>(index) >= m.colors.size() || m.colors[index].automatic) return {};
  const rtf::Color& c = m.colors[index];
  return QColor(c.r, c.g, c.b);
}

QTextCharFormat CharFormatOf(const rtf::Document& m, const rtf::CharFormat& f) {
  QTextCharFormat cf;
  // A font index outside the table, or one with an empty name, leaves the family unset, and the
  // document's default font applies.
  if (f.font > 0 && static_cast<std::size_t>(f.font) < m.fonts.size() && !m.fonts[f.font].name.empty())
    cf.setFontFamilies({QString::fromStdString(AnsiToUtf8(Trim(m.fonts[f.font].name)))});
  else if (f.font == 0 && !m.fonts.empty() && !m.fonts[0].name.empty())
    cf.setFontFamilies({QString::fromStdString(AnsiToUtf8(Trim(m.fonts[0].name)))});
  // Half-points clamped to 2..3276: 24 gives 12 pt, and 0 gives 1 pt.
  cf.setFontPointSize(std::clamp(f.size, 2, 3276) / 2.0);
  cf.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
  cf.setFontItalic(f.italic);
  cf.setFontStrikeOut(f.strike);
  // Kind 3 is dotted and every other non-zero kind a plain underline; kinds above 1 are also kept
  // in kUnderlineKind, so CharOf can give back the exact kind.
  if (f.underline == 3) cf.setUnderlineStyle(QTextCharFormat::DotLine);
  else cf.setFontUnderline(f.underline != 0);
  if (f.underline > 1) cf.setProperty(kUnderlineKind, f.underline);
  QColor fg = ModelColor(m, f.color);
  if (fg.isValid()) cf.setForeground(fg);
  QColor bg = ModelColor(m, f.highlight);
  if (bg.isValid()) cf.setBackground(bg);
  if (f.vertical == 1) cf.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  else if (f.vertical == 2) cf.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  return cf;
}

QTextBlockFormat BlockFormatOf(const rtf::ParaFormat& p) {
  QTextBlockFormat bf;
  static const Qt::Alignment al[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  // The alignment is clamped to 0..3; AlignAbsolute keeps left and right from swapping in
  // right-to-left text.
  bf.setAlignment(al[std::clamp(p.align, 0, 3)] | Qt::AlignAbsolute);
  bf.setLeftMargin(p.left / kTwipsPerPixel);
  bf.setRightMargin(p.right / kTwipsPerPixel);
  bf.setTextIndent(p.first / kTwipsPerPixel);
  bf.setTopMargin(p.before / kTwipsPerPixel);
  bf.setBottomMargin(p.after / kTwipsPerPixel);
  // A positive spacing is a minimum and a negative one a fixed height: -360 gives exactly 24 px.
  // ParaOf reverses this.
  if (p.line > 0) bf.setLineHeight(p.line / kTwipsPerPixel, QTextBlockFormat::MinimumHeight);
  else if (p.line < 0) bf.setLineHeight(-p.line / kTwipsPerPixel, QTextBlockFormat::FixedHeight);
  if (!p.tabs.empty()) {
    QList<QTextOption::Tab> tabs;
    static const QTextOption::TabType types[] = {QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab,
                                                 QTextOption::DelimiterTab};
    // Kind 3 is a decimal tab aligned on '.'; positions convert from twips, so 1440 gives 96 px.
    for (const rtf::TabStop& t : p.tabs)
      tabs.append(QTextOption::Tab(t.pos / kTwipsPerPixel, types[std::clamp(t.align, 0, 3)], t.align == 3 ? QChar('.') : QChar()));
    bf.setTabPositions(tabs);
  }
  return bf;
}

// Decodes a picture item through Picture::FromData, with the model's kind as the format hint;
// unknown kinds and failed decodes give a null image.
QImage PictureImage(const rtf::Item& it) {
  QByteArray data(it.data.data(), static_cast<qsizetype>(it.data.size()));
  PictureFormat hint = PictureFormat::Unknown;
  switch (it.pict) {
    case rtf::PictKind::Png: hint = PictureFormat::Png; break;
    case rtf::PictKind::Jpeg: hint = PictureFormat::Jpeg; break;
    case rtf::PictKind::Wmf: hint = PictureFormat::Wmf; break;
    case rtf::PictKind::Emf: hint = PictureFormat::Emf; break;
    case rtf::PictKind::Dib: {
      // a packed DIB: give it the file header of a BMP
      QByteArray bmp("BM", 2);
      quint32 size = static_cast<quint32>(data.size() + 14);
      // A DIB starts with its header size; 40 is used when fewer than four bytes exist.
      quint32 headerSize = data.size() >= 4 ? qFromLittleEndian<quint32>(data.constData()) : 40;
      quint32 offset = 14 + headerSize;  // palettes follow; the reader finds the bits from the header
      // The 14-byte file header is 'BM', the file size, four zero bytes and the offset: a
      // 1000-byte DIB with a 40-byte header gets size 1014 and offset 54.
      bmp.append(reinterpret_cast<const char*>(&size), 4);
      bmp.append(4, '\0');
      bmp.append(reinterpret_cast<const char*>(&offset), 4);
      data.prepend(bmp);
      hint = PictureFormat::Bmp;
      break;
    }
    default: return {};
  }
  auto pic = Picture::FromData(data, hint);
  if (!pic || pic->isNull()) return {};
  return pic->image();
}

// f is taken by value, so the caller's format stays as it was; the marker is one object character
// whose format holds its kind and text.
void InsertMarker(QTextCursor& c, QTextCharFormat f, int kind, const QString& text) {
  f.setObjectType(kMarkerObject);
  f.setProperty(kMarkerKind, kind);
  f.setProperty(kMarkerText, text);
  c.insertText(QString(kObjectChar), f);
}

// --- break hints of long words

const QChar kBreakHint(0x200B);

// U+200B is removed only from fragments with this property, so ones typed or loaded as text stay.
bool Hinted(const QTextCharFormat& f) { return f.boolProperty(kBreakHints); }

// The text of a fragment without its break hints.
QString FragmentText(const QTextFragment& frag) {
  QString t = frag.text();
  if (Hinted(frag.charFormat())) t.remove(kBreakHint);
  return t;
}

// The text of block b without break hints; at gets the block offset of each of its characters
// when the block holds hints (and stays empty when it holds none: offsets are indexes then).
QString UnhintedBlockText(const QTextBlock& b, std::vector<int>& at) {
  at.clear();
  QString text = b.text();
  // With no U+200B at all, or none in a hinted fragment, at stays empty and indexes are block
  // offsets.
  if (!text.contains(kBreakHint)) return text;
  bool hinted = false;
  for (auto it = b.begin(); !it.atEnd() && !hinted; ++it) hinted = Hinted(it.fragment().charFormat());
  if (!hinted) return text;
  QString out;
  out.reserve(text.size());
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    const QTextFragment frag = it.fragment();
    const bool h = Hinted(frag.charFormat());
    const int base = frag.position() - b.position();
    for (int k = 0; k < frag.length(); ++k) {
      const QChar ch = text[base + k];
      if (h && ch == kBreakHint) continue;
      out += ch;
      // For example, hinted "ab", hint, "c" gives "abc" with at = {0, 1, 3}.
      at.push_back(base + k);
    }
  }
  return out;
}

// Gives the words of block b that are longer than kLongWord their break hints: one after each
// grapheme cluster but the word's last (markers, pictures and white space get none).
void HintBlock(QTextDocument* doc, const QTextBlock& b) {
  // length() counts the block separator too; a block this short cannot hold a longer word.
  if (b.length() <= kLongWord) return;
  const QString text = b.text();
  std::vector<std::pair<int, int>> words;  // block offsets: between two places where a line may break
  QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
  int previous = 0;
  // Each run between two line-break boundaries that is longer than kLongWord is kept as a [start,
  // end) word.
  for (qsizetype at = lines.toNextBoundary(); at >= 0; at = lines.toNextBoundary()) {
    if (at - previous > kLongWord) words.emplace_back(previous, static_cast<int>(at));
    previous = static_cast<int>(at);
  }
  if (words.empty()) return;
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  struct Piece {
    int start, end;  // block offsets of one fragment's part of a word
    QTextCharFormat format;
  };
  std::vector<Piece> pieces;
  std::size_t w = 0;
  // Cuts each word at fragment edges into pieces, each rewritten in its own format; objects and
  // already hinted fragments are skipped, so a second call adds no second hints.
  for (auto it = b.begin(); !it.atEnd() && w < words.size(); ++it) {
    const QTextFragment frag = it.fragment();
    const int fs = frag.position() - b.position(), fe = fs + frag.length();
    while (w < words.size() && words[w].second <= fs) ++w;
    for (std::size_t k = w; k < words.size() && words[k].first < fe; ++k) {
      QTextCharFormat f = frag.charFormat();
      if (f.objectType() != 0 || Hinted(f)) continue;
      pieces.push_back({std::max(fs, words[k].first), std::min(fe, words[k].second), f});
    }
  }
  // From the end of the block backwards: the offsets of what comes before stay true.
  std::size_t word = words.size();
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
    while (word > 0 && words[word - 1].first > p->start) --word;
    const int wordEnd = words[word - 1].second;
    QString hinted;
    hinted.reserve(2 * (p->end - p->start));
    for (int k = p->start; k < p->end; ++k) {
      hinted += text[k];
      graphemes.setPosition(k + 1);
      // For example, a piece "abc" that ends its word becomes a, hint, b, hint, c. Positions come
      // from the unchanged copy, since the document is edited from the back.
      if (k + 1 < wordEnd && graphemes.isAtBoundary() && !text[k].isSpace()) hinted += kBreakHint;
    }
    QTextCursor c(doc);
    c.setPosition(b.position() + p->start);
    c.setPosition(b.position() + p->end, QTextCursor::KeepAnchor);
    // This tag is what FragmentText, SelectedText and RemoveBreakHints look for when they strip
    // the hints.
    p->format.setProperty(kBreakHints, true);
    c.insertText(hinted, p->format);
  }
}

// Break hints for the long words of the blocks from the one at position from to the one at
// position to (the end of the document when to is negative). Call inside an edit block, so that
// the document is laid out once the words have them.
void BreakLongWords(QTextDocument* doc, int from = 0, int to = -1) {
  QTextBlock b = doc->findBlock(from);
  // from and to may fall anywhere in a block; whole blocks are hinted.
  const int last = to < 0 ? doc->blockCount() - 1 : doc->findBlock(to).blockNumber();
  for (; b.isValid() && b.blockNumber() <= last; b = b.next()) HintBlock(doc, b);
}

// Writes a model into a freshly cleared document through one cursor, c_, which Table moves into
// cells and back out. The format caches rely on paragraphs arriving in order.
class Builder {
 public:
  Builder(QTextDocument* doc, const rtf::Document& m) : doc_(doc), m_(m), c_(doc) {}

  void Run() {
    // one edit block: the layout runs once at the end, not after every insertion
    c_.beginEditBlock();
    BuildAll();
    BreakLongWords(doc_);
    c_.endEditBlock();
  }

 private:
  void BuildAll() {
    const auto& ps = m_.paragraphs;
    // A cleared document already holds one empty block, so the first paragraph formats it instead
    // of adding another.
    bool first = true;
    for (std::size_t i = 0; i < ps.size(); ++i) {
      if (ps[i].fmt.inTable || ps[i].cellEnd || ps[i].rowEnd) {
        // Table uses up the whole run and returns the index after it; the -1 makes up for the
        // loop's ++i.
        i = Table(i) - 1;
        first = false;
        continue;
      }
      NewBlock(ps[i], first);
      first = false;
      Items(ps[i]);
    }
  }

  void NewBlock(const rtf::Paragraph& p, bool first) {
    // long texts repeat few formats: the last one made is used again while it matches
    if (!haveBlock_ || !(p.fmt == lastBlock_)) {
      lastBlockFormat_ = BlockFormatOf(p.fmt);
      lastBlock_ = p.fmt;
      haveBlock_ = true;
    }
    // The first paragraph and the one after a table reuse the block under the cursor; every other
    // paragraph inserts a new block.
    if (first || afterTable_) c_.setBlockFormat(lastBlockFormat_);
    else c_.insertBlock(lastBlockFormat_);
    afterTable_ = false;
  }

  // The returned reference stays valid only until the next call; Items copies it before changing
  // it.
  const QTextCharFormat& CharFormat(const rtf::CharFormat& f) {
    if (!haveChar_ || !(f == lastChar_)) {
      lastCharFormat_ = CharFormatOf(m_, f);
      lastChar_ = f;
      haveChar_ = true;
    }
    return lastCharFormat_;
  }

  void Items(const rtf::Paragraph& p) {
    for (const rtf::Item& it : p.items) {
      QTextCharFormat cf = CharFormat(it.fmt);
      switch (it.kind) {
        case rtf::ItemKind::Text: {
          // Hidden text becomes a marker that holds the text, so it takes no room and still comes
          // back in GetModel.
          if (it.fmt.hidden) {
            InsertMarker(c_, cf, kHiddenText, FromU16(it.text));
            break;
          }
          if (!it.link.empty()) {
            cf.setAnchor(true);
            cf.setAnchorHref(FromU16(it.link));
            if (it.linkField) cf.setProperty(kLinkField, true);
          }
          QString t = FromU16(it.text);
          // Line breaks become U+2028 so they stay inside the block; Extractor and VisibleText
          // turn them back.
          t.replace(QChar(u'\n'), QChar(0x2028));
          c_.insertText(t, cf);
          break;
        }
        case rtf::ItemKind::BookmarkStart: InsertMarker(c_, cf, kBookmarkStart, FromU16(it.text)); break;
        case rtf::ItemKind::BookmarkEnd: InsertMarker(c_, cf, kBookmarkEnd, FromU16(it.text)); break;
        case rtf::ItemKind::Picture: Picture(it, cf); break;
      }
    }
  }

  void Picture(const rtf::Item& it, const QTextCharFormat& cf) {
    QImage img = PictureImage(it);
    if (img.isNull()) return;
    // Names rtfpict:1, 2, ... are counted per build; MoveTail relies on this numbering.
    QString name = QStringLiteral("rtfpict:%1").arg(++pictures_);
    doc_->addResource(QTextDocument::ImageResource, QUrl(name), img);
    QTextImageFormat f;
    f.merge(cf);
    f.setName(name);
    // A goal size in twips wins over the image's own size (goalW 2880 gives 192 px); both are
    // capped at 16384.
    qreal w = it.goalW > 0 ? it.goalW / kTwipsPerPixel : img.width();
    qreal h = it.goalH > 0 ? it.goalH / kTwipsPerPixel : img.height();
    f.setWidth(std::min<qreal>(w, 16384));
    f.setHeight(std::min<qreal>(h, 16384));
    // The original bytes, kind and size ride on the format, so Image can write the picture back as
    // it came instead of as PNG.
    f.setProperty(kPictKind, static_cast<int>(it.pict));
    f.setProperty(kPictData, QByteArray(it.data.data(), static_cast<qsizetype>(it.data.size())));
    f.setProperty(kPictSize, QSize(it.picW, it.picH));
    c_.insertImage(f);
  }

  // The table starting at paragraph i; returns the index after it.
  std::size_t Table(std::size_t i) {
    const auto& ps = m_.paragraphs;
    std::vector<std::vector<std::vector<std::size_t>>> rows;  // rows of cells of paragraphs
    std::vector<std::vector<std::size_t>> row;
    std::vector<std::size_t> cell;
    std::size_t j = i;
    for (; j < ps.size(); ++j) {
      const rtf::Paragraph& p = ps[j];
      // The run ends at the first paragraph with none of the table flags.
      if (!(p.fmt.inTable || p.cellEnd || p.rowEnd)) break;
      // A row end closes any open cell and the row; the row-end paragraph itself adds no text.
      if (p.rowEnd) {
        if (!cell.empty()) row.push_back(std::move(cell));
        cell.clear();
        if (!row.empty()) rows.push_back(std::move(row));
        row.clear();
        continue;
      }
      cell.push_back(j);
      if (p.cellEnd) {
        row.push_back(std::move(cell));
        cell.clear();
      }
    }
    // A run without a final row end still keeps its last cell and row.
    if (!cell.empty()) row.push_back(std::move(cell));
    if (!row.empty()) rows.push_back(std::move(row));
    if (rows.empty()) return j;
    std::size_t cols = 0;
    for (const auto& r : rows) cols = std::max(cols, r.size());
    // Columns are as many as the widest row, capped at 64; cells past the cap are skipped.
    cols = std::min<std::size_t>(cols, 64);
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    QTextTable* table = c_.insertTable(static_cast<int>(rows.size()), static_cast<int>(cols), tf);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t k = 0; k < rows[r].size() && k < cols; ++k) {
        c_ = table->cellAt(static_cast<int>(r), static_cast<int>(k)).firstCursorPosition();
        bool firstInCell = true;
        // firstInCell reuses the cell's own block; clearing afterTable_ makes every later
        // paragraph in the cell add a block.
        afterTable_ = false;
        for (std::size_t pi : rows[r][k]) {
          NewBlock(ps[pi], firstInCell);
          firstInCell = false;
          Items(ps[pi]);
        }
      }
    }
    // The cursor is left in the block after the table; afterTable_ makes the next paragraph use
    // that block.
    c_ = table->lastCursorPosition();
    c_.movePosition(QTextCursor::NextBlock);
    afterTable_ = true;
    return j;
  }

  QTextDocument* doc_;
  const rtf::Document& m_;
  QTextCursor c_;
  int pictures_ = 0;
  bool afterTable_ = false;  // the cursor stands in the empty block that follows a table
  rtf::ParaFormat lastBlock_;
  QTextBlockFormat lastBlockFormat_;
  bool haveBlock_ = false;
  rtf::CharFormat lastChar_;
  QTextCharFormat lastCharFormat_;
  bool haveChar_ = false;
};

// --- extraction back to the model
class Extractor {
 public:
  // Font 0 is the default family and colour 0 the automatic entry, so formats without their own
  // map to index 0.
  explicit Extractor(const QTextDocument* doc) : doc_(doc) {
    m_.fonts.push_back({Utf8ToAnsi(doc->defaultFont().family().toStdString()), 0});
    m_.colors.push_back(rtf::Color{0, 0, 0, true});
  }

  // Each block becomes one paragraph. A rowEnd paragraph is added each time the table or its row
  // changes, and once after the last block.
  rtf::Document Run() {
    QTextTable* lastTable = nullptr;
    int lastRow = -1;
    for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
      QTextCursor c(b);
      QTextTable* t = c.currentTable();
      if (lastTable && (t != lastTable || (t && t->cellAt(b.position()).row() != lastRow))) {
        EndRow(lastTable);
      }
      rtf::Paragraph p;
      p.fmt = ParaOf(b.blockFormat());
      if (t) {
        QTextTableCell cell = t->cellAt(b.position());
        p.fmt.inTable = true;
        // A block ends its cell when the next block is in another cell or there is none.
        p.cellEnd = !b.next().isValid() || t->cellAt(b.next().position()) != cell;
        lastRow = cell.row();
      }
      lastTable = t;
      Items(b, p);
      m_.paragraphs.push_back(std::move(p));
    }
    if (lastTable) EndRow(lastTable);
    return std::move(m_);
  }

 private:
  // Cells are written as equal 1440-twip columns: three columns give edges 1440, 2880 and 4320.
  void EndRow(QTextTable* t) {
    rtf::Paragraph p;
    p.rowEnd = true;
    for (int k = 0; k < t->columns(); ++k) p.cellEdges.push_back((k + 1) * 1440);
    m_.paragraphs.push_back(std::move(p));
  }

  int FontIndex(const QString& family) {
    std::string name = Utf8ToAnsi(family.toStdString());
    for (std::size_t i = 0; i < m_.fonts.size(); ++i)
      if (m_.fonts[i].name == name) return static_cast<int>(i);
    m_.fonts.push_back({name, 0});
    return static_cast<int>(m_.fonts.size()) - 1;
  }

  // The search starts at 1, so the automatic entry 0 is never matched; a new colour is appended.
  int ColorIndex(const QColor& c) {
    rtf::Color mc{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                  static_cast<std::uint8_t>(c.blue()), false};
    for (std::size_t i = 1; i < m_.colors.size(); ++i)
      if (m_.colors[i] == mc) return static_cast<int>(i);
    m_.colors.push_back(mc);
    return static_cast<int>(m_.colors.size()) - 1;
  }

  rtf::CharFormat CharOf(const QTextCharFormat& f) {
    rtf::CharFormat r;
    QStringList fams = f.fontFamilies().toStringList();
    r.font = fams.isEmpty() ? 0 : FontIndex(fams.first());
    // Without its own size a fragment takes the default font's, and 10.5 pt becomes 21
    // half-points.
    qreal pt = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : doc_->defaultFont().pointSizeF();
    r.size = std::clamp(static_cast<int>(std::lround(pt * 2)), 2, 3276);
    // Weights from DemiBold up count as bold.
    r.bold = f.fontWeight() >= QFont::DemiBold;
    r.italic = f.fontItalic();
    r.strike = f.fontStrikeOut();
    if (f.hasProperty(kUnderlineKind)) r.underline = f.intProperty(kUnderlineKind);
    else if (f.underlineStyle() == QTextCharFormat::DotLine) r.underline = 3;
    else r.underline = f.fontUnderline() ? 1 : 0;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
      r.color = ColorIndex(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
      r.highlight = ColorIndex(f.background().color());
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) r.vertical = 1;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) r.vertical = 2;
    return r;
  }

  static int Twips(qreal px) { return static_cast<int>(std::lround(px * kTwipsPerPixel)); }

  static rtf::ParaFormat ParaOf(const QTextBlockFormat& f) {
    rtf::ParaFormat p;
    Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    // Centre is tested first, then right, then justify; anything else is 0.
    p.align = a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : a & Qt::AlignJustify ? 3 : 0;
    p.left = Twips(f.leftMargin());
    p.right = Twips(f.rightMargin());
    p.first = Twips(f.textIndent());
    p.before = Twips(f.topMargin());
    p.after = Twips(f.bottomMargin());
    if (f.lineHeightType() == QTextBlockFormat::MinimumHeight) p.line = Twips(f.lineHeight());
    else if (f.lineHeightType() == QTextBlockFormat::FixedHeight) p.line = -Twips(f.lineHeight());
    for (const QTextOption::Tab& t : f.tabPositions()) {
      int al = t.type == QTextOption::CenterTab ? 1 : t.type == QTextOption::RightTab ? 2 : t.type == QTextOption::DelimiterTab ? 3 : 0;
      p.tabs.push_back({Twips(t.position), al});
    }
    return p;
  }

  void Items(const QTextBlock& b, rtf::Paragraph& p) {
    // The id of the field whose value text to skip; it is set by a field-start marker earlier in
    // this block.
    int skipField = -1;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      QTextCharFormat f = frag.charFormat();
      QString text = FragmentText(frag);
      if (f.isImageFormat()) {
        // A fragment can hold several object characters of one format; each one is a picture or a
        // marker.
        for (qsizetype k = 0; k < text.size(); ++k) Image(f.toImageFormat(), p);
        continue;
      }
      if (f.objectType() == kMarkerObject) {
        for (qsizetype k = 0; k < text.size(); ++k) Marker(f, p, skipField);
        continue;
      }
      // The marker already wrote the field reference, so the value text of that field is left out.
      if (f.hasProperty(kFieldId) && f.intProperty(kFieldId) == skipField) continue;  // a field's value
      rtf::Item item;
      item.fmt = CharOf(f);
      text.replace(QChar(0x2028), QChar(u'\n'));
      item.text = ToU16(text);
      if (f.isAnchor()) {
        item.link = ToU16(f.anchorHref());
        item.linkField = f.boolProperty(kLinkField);
      }
      Append(p, std::move(item));
    }
  }

  // Neighbouring text items with equal format and link merge, so text split by hinted fragments
  // comes back as one item.
  static void Append(rtf::Paragraph& p, rtf::Item item) {
    if (!p.items.empty()) {
      rtf::Item& last = p.items.back();
      if (last.kind == rtf::ItemKind::Text && item.kind == rtf::ItemKind::Text && last.fmt == item.fmt &&
          last.link == item.link && last.linkField == item.linkField) {
        last.text += item.text;
        return;
      }
    }
    p.items.push_back(std::move(item));
  }

  void Marker(const QTextCharFormat& f, rtf::Paragraph& p, int& skipField) {
    rtf::Item item;
    item.fmt = CharOf(f);
    QString text = f.stringProperty(kMarkerText);
    switch (f.intProperty(kMarkerKind)) {
      case kBookmarkStart: item.kind = rtf::ItemKind::BookmarkStart; break;
      case kBookmarkEnd: item.kind = rtf::ItemKind::BookmarkEnd; break;
      case kHiddenText: item.fmt.hidden = true; break;
      case kFieldStart:
        // a field is saved as its reference, so that it is a field again when read back
        skipField = f.intProperty(kFieldId);
        text = f.stringProperty(kFieldName);
        break;
      // Unknown marker kinds are dropped.
      default: return;
    }
    item.text = ToU16(text);
    Append(p, std::move(item));
  }

  void Image(const QTextImageFormat& f, rtf::Paragraph& p) {
    rtf::Item item;
    item.kind = rtf::ItemKind::Picture;
    item.fmt = CharOf(f);
    item.goalW = Twips(f.width());
    item.goalH = Twips(f.height());
    // Pictures built from a model carry their original bytes; other images are encoded again from
    // the resource as PNG, and one whose resource is missing is dropped.
    if (f.hasProperty(kPictData)) {
      QByteArray d = f.property(kPictData).toByteArray();
      item.data.assign(d.constData(), static_cast<std::size_t>(d.size()));
      item.pict = static_cast<rtf::PictKind>(f.intProperty(kPictKind));
      QSize s = f.property(kPictSize).toSize();
      item.picW = s.width();
      item.picH = s.height();
    } else {
      QImage img = doc_->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
      if (img.isNull()) return;
      QByteArray d;
      QBuffer buf(&d);
      buf.open(QIODevice::WriteOnly);
      img.save(&buf, "PNG");
      item.data.assign(d.constData(), static_cast<std::size_t>(d.size()));
      item.pict = rtf::PictKind::Png;
      item.picW = img.width();
      item.picH = img.height();
    }
    p.items.push_back(std::move(item));
  }

  const QTextDocument* doc_;
  rtf::Document m_;
};

// Walks the fragments of the whole document (tables included) in order.
template <typename F>
void ForEachFragment(const QTextDocument* doc, F&& f) {
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().isValid()) f(b, it.fragment());
}

// Ids count up from 1 in a dynamic property on the document, so each field's marker and value
// share an id unique to that document.
int NextFieldId(QTextDocument* doc) {
  int id = doc->property("ludoraNextFieldId").toInt() + 1;
  doc->setProperty("ludoraNextFieldId", id);
  return id;
}

}  // namespace

std::u16string DecodeCodepage(int codepage, std::string_view bytes) {
  // Codepage 1252, 0 or a negative codepage decodes as ANSI. A few codepages map to named
  // encodings and the rest to "windows-N"; a name Qt does not know also falls back to ANSI.
  if (codepage == 1252 || codepage <= 0) return AnsiToUtf16(bytes);
  QByteArray name;
  switch (codepage) {
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 949: name = "EUC-KR"; break;
    case 950: name = "Big5"; break;
    case 437: name = "IBM437"; break;
    case 10000: name = "macintosh"; break;
    default: name = "windows-" + QByteArray::number(codepage); break;
  }
  QStringDecoder dec(name.constData());
  if (!dec.isValid()) return AnsiToUtf16(bytes);
  QString s = dec.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return ToU16(s);
}

void Prepare(QTextDocument* doc) {
  // A dynamic property guards the registration, so the handler, parented to doc, is registered
  // once per document.
  if (doc->property("ludoraPrepared").toBool()) return;
  doc->setProperty("ludoraPrepared", true);
  doc->documentLayout()->registerHandler(kMarkerObject, new MarkerHandler(doc));
}

void SetModel(QTextDocument* doc, const rtf::Document& model, const QFont& defaultFont) {
  Prepare(doc);
  doc->clear();
  doc->setDefaultFont(defaultFont);
  // With undo off, loading builds no undo history.
  doc->setUndoRedoEnabled(false);
  Builder(doc, model).Run();
}

rtf::Document GetModel(const QTextDocument* doc) { return Extractor(doc).Run(); }

void LoadRtf(QTextDocument* doc, std::string_view rtf, const QFont& defaultFont) {
  rtf::ReadOptions o;
  o.decoder = DecodeCodepage;
  SetModel(doc, rtf::ReadRtf(rtf, o), defaultFont);
}

namespace {
// Plain text bytes: UTF-8 or UTF-16 with a byte-order mark, else cp1252; line ends as "\n".
QString DecodePlain(std::string_view b) {
  QString text;
  auto u = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 3 && u(0) == 0xEF && u(1) == 0xBB && u(2) == 0xBF) {
    text = QString::fromUtf8(b.data() + 3, static_cast<qsizetype>(b.size() - 3));
  } else if (b.size() >= 2 && ((u(0) == 0xFF && u(1) == 0xFE) || (u(0) == 0xFE && u(1) == 0xFF))) {
    QStringDecoder dec(u(0) == 0xFF ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    text = dec.decode(QByteArrayView(b.data() + 2, static_cast<qsizetype>(b.size() - 2)));
  } else {
    text = FromU16(AnsiToUtf16(b));
  }
  // CR LF is replaced first and a lone CR second, so "a\r\nb\rc" gives "a\nb\nc" with no doubled
  // breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QChar(u'\r'), QChar(u'\n'));
  return text;
}
}  // namespace

void LoadPlain(QTextDocument* doc, std::string_view b, const QFont& defaultFont) {
  const QString text = DecodePlain(b);
  Prepare(doc);
  doc->clear();
  doc->setDefaultFont(defaultFont);
  doc->setUndoRedoEnabled(false);
  // as setPlainText does, in an edit block that gives long words their break hints first
  QTextCursor c(doc);
  c.beginEditBlock();
  c.insertText(text);
  BreakLongWords(doc);
  c.endEditBlock();
}

void LoadAuto(QTextDocument* doc, std::string_view bytes, const QFont& defaultFont) {
  if (rtf::LooksLikeRtf(bytes)) LoadRtf(doc, bytes, defaultFont);
  else LoadPlain(doc, bytes, defaultFont);
}

std::string SaveRtf(const QTextDocument* doc) { return rtf::WriteRtf(GetModel(doc)); }

// Gives the text a reader sees: markers skipped, break hints removed, "\n" between blocks and
// U+2028 back to "\n". VisibleRange counts indexes the same way.
QString VisibleText(const QTextDocument* doc) {
  QString out;
  bool firstBlock = true;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (!firstBlock) out += QChar(u'\n');
    firstBlock = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      QTextFragment frag = it.fragment();
      if (!frag.isValid() || frag.charFormat().objectType() == kMarkerObject) continue;
      out += FragmentText(frag);
    }
  }
  out.replace(QChar(0x2028), QChar(u'\n'));
  return out;
}

namespace {

// Visible texts of whole files by a hash of their bytes; dropped all at once past a total size.
class VisibleTextCache {
 public:
  // make runs only on a miss. kind keeps apart the plain or RTF reading and the two caret modes of
  // the same bytes.
  QString Get(std::string_view bytes, int kind, const std::function<QString()>& make) {
    if (bytes.size() < kMinBytes) return make();  // small texts are read again at no cost
    const Key key{std::hash<std::string_view>()(bytes), bytes.size(), kind};
    auto it = map_.find(key);
    if (it != map_.end()) return it->second;
    QString text = make();
    // When this text would push the total past 32 Mi characters, the whole map is dropped first
    // and then this text is stored.
    if (total_ + static_cast<std::size_t>(text.size()) > kMaxChars) {
      map_.clear();
      total_ = 0;
    }
    total_ += static_cast<std::size_t>(text.size());
    map_.emplace(key, text);
    return text;
  }

 private:
  static constexpr std::size_t kMinBytes = 4096;
  static constexpr std::size_t kMaxChars = 32u << 20;
  using Key = std::tuple<std::size_t, std::size_t, int>;
  std::map<Key, QString> map_;
  std::size_t total_ = 0;
};

// One cache for the process, made on first use.
VisibleTextCache& TextCache() {
  static VisibleTextCache cache;
  return cache;
}

// What VisibleText gives of the model (pictures left out: the reader cannot find them).
QString ModelVisibleText(const rtf::Document& d) {
  QString out = FromU16(rtf::PlainText(d));
  out.replace(QChar(0x2028), QChar(u'\n'));
  return out;
}

QString ReadVisible(std::string_view rtf) {
  rtf::ReadOptions o;
  o.decoder = DecodeCodepage;
  o.maxTotalPictureBytes = 0;  // the text is all that is wanted
  o.maxPictureBytes = 0;
  return ModelVisibleText(rtf::ReadRtf(rtf, o));
}

}  // namespace

QString VisibleTextOf(std::string_view bytes) {
  return TextCache().Get(bytes, 0, [bytes] { return rtf::LooksLikeRtf(bytes) ? ReadVisible(bytes) : DecodePlain(bytes); });
}

QString VisibleTextOfCaret(std::string_view bytes, bool wordWrap) {
  // Caret files go through RTF: kind 1 with word wrap, 2 without.
  return TextCache().Get(bytes, wordWrap ? 1 : 2, [bytes, wordWrap] { return ReadVisible(rtf::CaretToRtf(bytes, wordWrap)); });
}

bool IsCaretFileName(std::string_view fileName) {
  // Compares the last four bytes case-insensitively, so "notes.txt" counts.
  return fileName.size() >= 4 && AnsiSameText(fileName.substr(fileName.size() - 4), ".TXT");
}

QString VisibleTextOfFile(std::string_view fileName, std::string_view bytes, bool wordWrap) {
  return IsCaretFileName(fileName) ? VisibleTextOfCaret(bytes, wordWrap) : VisibleTextOf(bytes);
}

// Maps a [start, start+length) range of VisibleText indexes to a document selection.
QTextCursor VisibleRange(QTextDocument* doc, int start, int length) {
  // Walks the text as VisibleText makes it: markers skipped, one "\n" between blocks.
  auto position = [doc](int index) {
    int seen = 0;
    bool firstBlock = true;
    int last = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
      if (!firstBlock) {
        // The index of a block separator maps to the end of the previous block's text.
        if (index == seen) return last;
        ++seen;
      }
      firstBlock = false;
      last = b.position();
      for (auto it = b.begin(); !it.atEnd(); ++it) {
        QTextFragment frag = it.fragment();
        if (!frag.isValid() || frag.charFormat().objectType() == kMarkerObject) continue;
        if (Hinted(frag.charFormat())) {
          const QString t = frag.text();
          for (int k = 0; k < t.size(); ++k) {
            if (t[k] == kBreakHint) continue;
            if (index == seen) return frag.position() + k;
            ++seen;
          }
        } else {
          // In unhinted fragments every position is one index, so the fragment is skipped in one
          // step.
          if (index < seen + frag.length()) return frag.position() + (index - seen);
          seen += frag.length();
        }
        last = frag.position() + frag.length();
      }
    }
    // Indexes past the end map to the end of the last text seen.
    return last;
  };
  QTextCursor c(doc);
  const int a = position(std::max(0, start));
  // The end is the last character's position plus one: start 3 and length 2 look up indexes 3 and
  // 4. A length of 0 or less gives an empty cursor at a.
  const int b = length > 0 ? position(start + length - 1) + 1 : a;
  c.setPosition(a);
  c.setPosition(std::max(a, b), QTextCursor::KeepAnchor);
  return c;
}

QString SelectedText(const QTextCursor& selection) {
  QString s = selection.selectedText();
  if (!s.contains(kBreakHint)) return s;
  // selectedText gives one character per position
  const int start = selection.selectionStart(), end = selection.selectionEnd();
  std::vector<bool> hint(static_cast<std::size_t>(s.size()));
  // Only U+200B inside hinted fragments are marked; ones in plain text stay in the result.
  for (QTextBlock b = selection.document()->findBlock(start); b.isValid() && b.position() < end; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!Hinted(frag.charFormat())) continue;
      for (int p = std::max(start, frag.position()); p < std::min(end, frag.position() + frag.length()); ++p)
        hint[static_cast<std::size_t>(p - start)] = s[p - start] == kBreakHint;
    }
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i)
    if (!hint[static_cast<std::size_t>(i)]) out += s[i];
  return out;
}

// Collects the hinted fragments first, then rewrites them from the last back, so earlier positions
// stay valid.
void RemoveBreakHints(QTextDocument* doc) {
  std::vector<std::pair<int, int>> spans;  // the hinted fragments
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (Hinted(it.fragment().charFormat())) spans.emplace_back(it.fragment().position(), it.fragment().length());
  if (spans.empty()) return;
  QTextCursor edit(doc);
  edit.beginEditBlock();
  for (auto sp = spans.rbegin(); sp != spans.rend(); ++sp) {
    QTextCursor c(doc);
    // A cursor's format is that of the character before it, so start+1 reads the fragment's first
    // character; kBreakHints is dropped from it.
    c.setPosition(sp->first + 1);
    QTextCharFormat f = c.charFormat();
    f.clearProperty(kBreakHints);
    c.setPosition(sp->first);
    c.setPosition(sp->first + sp->second, QTextCursor::KeepAnchor);
    c.insertText(c.selectedText().remove(kBreakHint), f);
  }
  edit.endEditBlock();
}

// Neighbouring anchor fragments with the same target merge. A non-anchor fragment or a block
// separator between them keeps them apart, so a link never spans blocks.
std::vector<LinkInfo> Links(const QTextDocument* doc) {
  std::vector<LinkInfo> out;
  int lastEnd = -1;
  ForEachFragment(doc, [&](const QTextBlock&, const QTextFragment& frag) {
    QTextCharFormat f = frag.charFormat();
    if (!f.isAnchor()) {
      lastEnd = -1;
      return;
    }
    if (!out.empty() && lastEnd == frag.position() && out.back().target == f.anchorHref()) {
      out.back().end = frag.position() + frag.length();
      out.back().text += FragmentText(frag);
    } else {
      out.push_back({frag.position(), frag.position() + frag.length(), FragmentText(frag), f.anchorHref()});
    }
    lastEnd = frag.position() + frag.length();
  });
  return out;
}

// Builds the links of the one block holding position, merged the same way, and returns the one
// covering it with its object characters removed; nullopt if none does.
std::optional<LinkInfo> LinkAt(const QTextDocument* doc, int position) {
  QTextBlock b = doc->findBlock(position);
  if (!b.isValid()) return std::nullopt;
  std::vector<LinkInfo> links;
  int lastEnd = -1;
  for (auto it = b.begin(); !it.atEnd(); ++it) {
    QTextFragment frag = it.fragment();
    QTextCharFormat f = frag.charFormat();
    if (!frag.isValid() || !f.isAnchor()) {
      lastEnd = -1;
      continue;
    }
    if (!links.empty() && lastEnd == frag.position() && links.back().target == f.anchorHref()) {
      links.back().end = frag.position() + frag.length();
      links.back().text += FragmentText(frag);
    } else {
      links.push_back({frag.position(), frag.position() + frag.length(), FragmentText(frag), f.anchorHref()});
    }
    lastEnd = frag.position() + frag.length();
  }
  for (LinkInfo& l : links)
    if (position >= l.start && position < l.end) {
      l.text.remove(kObjectChar);
      return l;
    }
  return std::nullopt;
}

// Start markers in document order, with each marker's position.
std::vector<BookmarkInfo> Bookmarks(const QTextDocument* doc) {
  std::vector<BookmarkInfo> out;
  ForEachFragment(doc, [&](const QTextBlock&, const QTextFragment& frag) {
    QTextCharFormat f = frag.charFormat();
    if (f.objectType() == kMarkerObject && f.intProperty(kMarkerKind) == kBookmarkStart)
      out.push_back({f.stringProperty(kMarkerText), frag.position()});
  });
  return out;
}

// Case-insensitive; the first match wins, and -1 means none.
int BookmarkPosition(const QTextDocument* doc, const QString& name) {
  for (const BookmarkInfo& b : Bookmarks(doc))
    if (b.name.compare(name, Qt::CaseInsensitive) == 0) return b.position;
  return -1;
}

namespace {

// InsertField without the break hints of what it inserted.
void InsertFieldText(QTextDocument* doc, int start, int end, const QString& name, const QString& value) {
  QTextCursor c(doc);
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  // Without a selection the format is the one before start; with one it is that of its first
  // character, read at start+1.
  QTextCharFormat f = c.charFormat();
  if (start < end) {
    QTextCursor first(doc);
    first.setPosition(start + 1);
    f = first.charFormat();
  }
  c.removeSelectedText();
  int id = NextFieldId(doc);
  f.setProperty(kFieldName, name);
  f.setProperty(kFieldId, id);
  f.clearProperty(kBreakHints);
  QTextCharFormat marker = f;
  InsertMarker(c, marker, kFieldStart, QString());
  // The value keeps kFieldName and kFieldId, which tie it to its marker, but loses the marker
  // properties.
  f.setObjectType(0);
  f.clearProperty(kMarkerKind);
  f.clearProperty(kMarkerText);
  // An empty value leaves just the marker.
  if (!value.isEmpty()) c.insertText(value, f);
}

}  // namespace

void InsertField(QTextDocument* doc, int start, int end, const QString& name, const QString& value) {
  QTextCursor edit(doc);
  edit.beginEditBlock();
  InsertFieldText(doc, start, end, name, value);
  // Hints only the blocks from start to just past the marker character and the value.
  BreakLongWords(doc, start, start + static_cast<int>(value.size()) + 1);
  edit.endEditBlock();
}

// Turns every bracketed reference in the text into a field with the supplier's value, and returns
// how many it made.
int BuildVariableFields(QTextDocument* doc, const FieldSupplier& supplier) {
  Prepare(doc);
  struct Ref {
    int start, end;
    QString name;
  };
  std::vector<Ref> refs;
  std::vector<int> at;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const QString s = UnhintedBlockText(b, at);
    // Maps an index of the unhinted text back to a document position.
    auto position = [&](qsizetype i) { return b.position() + (at.empty() ? static_cast<int>(i) : at[i]); };
    qsizetype i = s.indexOf(QChar(u'['));
    while (i >= 0) {
      qsizetype j = s.indexOf(QChar(u']'), i + 1);
      if (j < 0) break;
      // balance: extend to further "]" while more "[" than "]" lie between
      auto count = [&](QChar ch, qsizetype from, qsizetype to) {
        qsizetype n = 0;
        for (qsizetype k = from; k <= to; ++k) n += s[k] == ch;
        return n;
      };
      // For example, "[b[c]d]": the first ']' leaves 2 opens against 1 close, so j moves to the
      // second ']', and the whole text is one reference.
      qsizetype opens = count(QChar(u'['), i, j), closes = 1;
      while (opens > closes) {
        qsizetype k = s.indexOf(QChar(u']'), j + 1);
        if (k < 0) break;
        opens += count(QChar(u'['), j + 1, k);
        ++closes;
        j = k;
      }
      // An unbalanced bracket ends the scan of this block.
      if (opens > closes) break;
      QString ref = s.mid(i, j - i + 1);
      if (!ref.contains(kObjectChar)) {
        // link targets are not text; a reference inside a link's visible text stays a field
        refs.push_back({position(i), position(j) + 1, ref.toUpper()});
      }
      // Scanning resumes after the reference, so brackets nested in it are not found again.
      i = s.indexOf(QChar(u'['), j + 1);
    }
  }
  if (refs.empty()) return 0;
  // one edit block: laid out once, when long values have their break hints
  QTextCursor edit(doc);
  edit.beginEditBlock();
  // References are replaced from the last back, so earlier positions stay valid; names are
  // upper-cased before the supplier sees them.
  for (auto it = refs.rbegin(); it != refs.rend(); ++it) InsertFieldText(doc, it->start, it->end, it->name, supplier(it->name));
  BreakLongWords(doc);
  edit.endEditBlock();
  return static_cast<int>(refs.size());
}

int RefreshFields(QTextDocument* doc, const FieldSupplier& supplier, const std::function<bool(const QString&)>& filter) {
  struct Span {
    int markerPos, valueEnd;
    QString name;
    QTextCharFormat fmt;
  };
  std::vector<Span> spans;
  ForEachFragment(doc, [&](const QTextBlock&, const QTextFragment& frag) {
    QTextCharFormat f = frag.charFormat();
    if (!f.hasProperty(kFieldId)) return;
    if (f.objectType() == kMarkerObject) {
      // one marker per character of the fragment (adjacent fields of one format)
      for (int k = 0; k < frag.length(); ++k) {
        QString name = f.stringProperty(kFieldName);
        // Filtered-out markers push a placeholder, so the value text after them is not joined to
        // an earlier field.
        if (filter(name)) spans.push_back({frag.position() + k, frag.position() + k + 1, name, f});
        else spans.push_back({-1, -1, {}, {}});
      }
    } else if (!spans.empty() && spans.back().markerPos >= 0 && spans.back().valueEnd == frag.position()) {
      spans.back().valueEnd = frag.position() + frag.length();
    }
  });
  int changed = 0;
  QTextCursor edit(doc);
  std::vector<QTextCursor> changedAt;  // the changed values, wherever later changes move them
  // Works from the end back, so positions of earlier spans stay valid.
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    if (it->markerPos < 0) continue;
    QString value = supplier(it->name);
    QTextCursor c(doc);
    c.setPosition(it->markerPos + 1);
    c.setPosition(it->valueEnd, QTextCursor::KeepAnchor);
    // Values that read the same, break hints aside, are left untouched.
    if (SelectedText(c) == value) continue;
    QTextCharFormat f = it->fmt;
    f.setObjectType(0);
    f.clearProperty(kMarkerKind);
    f.clearProperty(kMarkerText);
    f.clearProperty(kBreakHints);
    if (changed == 0) edit.beginEditBlock();  // laid out once, when long values have their break hints
    c.removeSelectedText();
    if (!value.isEmpty()) c.insertText(value, f);
    // Each changed range is kept as a cursor, which Qt moves with the later edits, so the hints
    // land in the right place after all the changes.
    changedAt.push_back(c);
    changedAt.back().setPosition(it->markerPos);
    changedAt.back().setPosition(c.position(), QTextCursor::KeepAnchor);
    ++changed;
  }
  if (changed == 0) return 0;
  for (const QTextCursor& c : changedAt) BreakLongWords(doc, c.selectionStart(), c.selectionEnd());
  edit.endEditBlock();
  return changed;
}

// One name per field-start marker, in document order.
std::vector<QString> FieldNames(const QTextDocument* doc) {
  std::vector<QString> out;
  ForEachFragment(doc, [&](const QTextBlock&, const QTextFragment& frag) {
    QTextCharFormat f = frag.charFormat();
    if (f.objectType() == kMarkerObject && f.intProperty(kMarkerKind) == kFieldStart)
      for (int k = 0; k < frag.length(); ++k) out.push_back(f.stringProperty(kFieldName));
  });
  return out;
}

// Returns the position of the first line that does not fit within height, or -1 when everything
// fits.
int OverflowPosition(QTextDocument* doc, qreal height) {
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  if (layout->documentSize().height() <= height) return -1;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    QRectF r = layout->blockBoundingRect(b);
    if (r.bottom() <= height) continue;
    QTextLayout* tl = b.layout();
    for (int k = 0; k < tl->lineCount(); ++k) {
      QTextLine line = tl->lineAt(k);
      if (r.top() + line.y() + line.height() > height) {
        int pos = b.position() + line.textStart();
        // the first line never moves (a box too small for one line would move everything)
        return pos == 0 ? -1 : pos;
      }
    }
    // A block that overflows with none of its lines crossing the bound (through its bottom margin,
    // for example) moves whole, unless it is the first block.
    if (b.position() > 0) return b.position();
  }
  return -1;
}

// Cuts everything from position to the end of from and inserts it at the start of to.
void MoveTail(QTextDocument* from, int position, QTextDocument* to) {
  QTextCursor c(from);
  c.setPosition(position);
  c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  QTextDocumentFragment frag = c.selection();
  // the pictures' resources go along
  for (int i = 1;; ++i) {
    QUrl url(QStringLiteral("rtfpict:%1").arg(i));
    QVariant v = from->resource(QTextDocument::ImageResource, url);
    if (!v.isValid()) break;
    to->addResource(QTextDocument::ImageResource, url, v);
  }
  c.removeSelectedText();
  // the paragraph break the cut leaves behind
  QTextCursor end(from);
  end.movePosition(QTextCursor::End);
  // An empty last block left after another block is removed.
  if (end.block().length() == 1 && end.block().previous().isValid()) {
    end.deletePreviousChar();
  }
  Prepare(to);
  QTextCursor t(to);
  t.movePosition(QTextCursor::Start);
  t.insertFragment(frag);
}

// Merges the font into every character, or just its size with sizeOnly. Pixel sizes convert at
// 0.75 pt per pixel, so 16 px gives 12 pt.
void ApplyFont(QTextDocument* doc, const QFont& font, bool sizeOnly) {
  QTextCursor c(doc);
  c.select(QTextCursor::Document);
  QTextCharFormat f;
  if (sizeOnly) {
    f.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75);
  } else {
    f.setFontFamilies({font.family()});
    f.setFontPointSize(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75);
    f.setFontWeight(font.weight());
    f.setFontItalic(font.italic());
    if (font.underline()) f.setFontUnderline(true);  // links keep their underline
    if (font.strikeOut()) f.setFontStrikeOut(true);
  }
  c.mergeCharFormat(f);
  // The default font changes too, so text added later matches.
  QFont d = doc->defaultFont();
  if (sizeOnly) {
    if (font.pointSizeF() > 0) d.setPointSizeF(font.pointSizeF());
  } else {
    d = font;
  }
  doc->setDefaultFont(d);
}

}  // namespace ludora::richtext

#include "rich_document.moc"
