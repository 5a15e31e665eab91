// The rich-text engine on QTextDocument: RTF and plain-text loading (with detection), saving as
// RTF, links, bookmarks, hidden text, fields whose text is supplied on demand, and the point
// where text overflows a box.
//
// What QTextDocument has no notion of is kept in the text as zero-width object characters
// (U+FFFC, object type kMarkerObject): bookmark starts and ends, hidden text that is no link
// target, and the start of every field (so that a field whose value is empty keeps its place).
// Link targets are the anchors' hrefs; a field's value is ordinary text carrying the field's id.
//
// A word too long for any line (kLongWord characters and more without a place to break: a
// damaged or hostile text) would cost QTextLayout, which looks for the word's end again for
// every line it breaks off it, time in the square of its length. Such a word gets a zero-width
// space after each of its characters (a break hint), in text that carries kBreakHints: it then
// breaks anywhere, in time in proportion to its length. Every text this engine gives (visible
// text, ranges, links, fields, saving, selections) leaves the hints out.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QString>
#include <QTextFormat>

#include "platform/richtext/rtf_model.h"

class QTextDocument;
class QTextCursor;

namespace ludora::richtext {

inline constexpr int kMarkerObject = QTextFormat::UserObject + 17;

enum Property {
  kMarkerKind = QTextFormat::UserProperty + 170,  // int, MarkerKind
  kMarkerText,     // QString: bookmark name, hidden text
  kFieldName,      // QString: the field's name (markers and value text)
  kFieldId,        // int: one per field
  kLinkField,      // bool: the link came from a HYPERLINK field
  kUnderlineKind,  // int: the model's underline kind (double underline of link text)
  kPictKind,       // int: the picture's stored kind (rtf::PictKind)
  kPictData,       // QByteArray: the picture as stored in the RTF
  kPictSize,       // QSize: picW, picH of the RTF
  kBreakHints,     // bool: the text holds break hints (every U+200B of it is one)
};

// Words of this many characters without a place to break get break hints: more than any line
// holds.
inline constexpr int kLongWord = 1000;

enum MarkerKind { kBookmarkStart = 1, kBookmarkEnd = 2, kHiddenText = 3, kFieldStart = 4 };

// Makes doc ready for this engine (the marker objects' handler). Idempotent.
void Prepare(QTextDocument* doc);

// Replaces the content of doc. defaultFont becomes the document's default font (runs of the RTF
// that name their font keep it).
void SetModel(QTextDocument* doc, const rtf::Document& model, const QFont& defaultFont);
rtf::Document GetModel(const QTextDocument* doc);

void LoadRtf(QTextDocument* doc, std::string_view rtf, const QFont& defaultFont);
// Plain text: UTF-8 or UTF-16 with a byte-order mark, else cp1252.
void LoadPlain(QTextDocument* doc, std::string_view bytes, const QFont& defaultFont);
// RTF when the bytes start with "{\rtf", else plain text.
void LoadAuto(QTextDocument* doc, std::string_view bytes, const QFont& defaultFont);
std::string SaveRtf(const QTextDocument* doc);

// The text as the reader sees it: markers left out, paragraphs separated by "\n".
QString VisibleText(const QTextDocument* doc);
// The visible text of bytes LoadAuto would load (RTF or plain text), or of a caret-markup file,
// without making a document. Results are kept in a small cache keyed by the bytes (interface
// thread only), so that searching the same files again costs a hash.
QString VisibleTextOf(std::string_view bytes);
QString VisibleTextOfCaret(std::string_view bytes, bool wordWrap);
// Whether a text file is in caret markup: its name ends in ".TXT" (in any case).
bool IsCaretFileName(std::string_view fileName);
// The visible text of a text file's bytes as an article would show them: caret markup for a
// ".TXT" file, else RTF or plain text.
QString VisibleTextOfFile(std::string_view fileName, std::string_view bytes, bool wordWrap);
// A cursor selecting [start, start + length) of VisibleText(doc).
QTextCursor VisibleRange(QTextDocument* doc, int start, int length);
// The selection's text as QTextCursor::selectedText gives it, without break hints.
QString SelectedText(const QTextCursor& selection);
// Takes the break hints out of doc (a copy of a selection for the clipboard).
void RemoveBreakHints(QTextDocument* doc);

struct LinkInfo {
  int start = 0, end = 0;  // document positions of the visible text
  QString text;            // visible text
  QString target;
};
std::vector<LinkInfo> Links(const QTextDocument* doc);
std::optional<LinkInfo> LinkAt(const QTextDocument* doc, int position);

struct BookmarkInfo {
  QString name;
  int position = 0;
};
std::vector<BookmarkInfo> Bookmarks(const QTextDocument* doc);
// The position of the bookmark of that name (case-insensitive), or -1.
int BookmarkPosition(const QTextDocument* doc, const QString& name);

// Fields. The supplier gives the text of a field by its name.
using FieldSupplier = std::function<QString(const QString& name)>;
// Turns every bracketed reference of the text into a field named by the upper-cased reference
// (brackets included): "[" up to "]", extended to further "]" while more "[" than "]" were
// seen. References that hold hidden text or cross a paragraph are left alone. Returns the
// number of fields made.
int BuildVariableFields(QTextDocument* doc, const FieldSupplier& supplier);
// Inserts a field over [start, end) of the text.
void InsertField(QTextDocument* doc, int start, int end, const QString& name, const QString& value);
// Supplies again the text of the fields whose name passes the filter; returns how many changed.
int RefreshFields(QTextDocument* doc, const FieldSupplier& supplier, const std::function<bool(const QString&)>& filter);
std::vector<QString> FieldNames(const QTextDocument* doc);

// The first position whose line does not fit within height (the document laid out at its
// text width), or -1 when everything fits.
int OverflowPosition(QTextDocument* doc, qreal height);
// Moves the text from position to the end of from to the start of to (formats, links, pictures
// and markers with it).
void MoveTail(QTextDocument* from, int position, QTextDocument* to);

// Applies font to the whole text (or only its size).
void ApplyFont(QTextDocument* doc, const QFont& font, bool sizeOnly);

// Decodes bytes of a Windows code page (every code page Qt knows; cp1252 otherwise).
std::u16string DecodeCodepage(int codepage, std::string_view bytes);

}  // namespace ludora::richtext
