/*
 * Tests the RTF reader, the RTF writer and the caret markup converter through what they produce.
 * ReadRtf turns RTF text into a Document of paragraphs, each holding items with character formats,
 * plus font and color tables and flags that report problems met while reading. PlainText flattens
 * a Document, and the helpers here narrow it to single-byte text so that expectations can be
 * written as byte literals. The writer is checked by reading its output back and comparing every
 * field, and CaretToRtf is checked both by its exact text and by reading that text again.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/ansi.h"
#include "platform/richtext/caret_markup.h"
#include "platform/richtext/rtf_model.h"

namespace ludora::rtf {
namespace {

// Narrowing lets cases compare against literals such as "caf\xe9" instead of UTF-16 strings.
std::string Plain(const Document& d) { return Utf16ToAnsi(PlainText(d)); }
std::string Text(const Item& it) { return Utf16ToAnsi(it.text); }

// The item holding the first occurrence of word.
const Item* Find(const Document& d, const std::string& word) {
  // Only Text items are searched, and a word inside a longer run matches that whole item; the
  // result is nullptr when no item contains the word.
  for (const Paragraph& p : d.paragraphs)
    for (const Item& it : p.items)
      if (it.kind == ItemKind::Text && Text(it).find(word) != std::string::npos) return &it;
  return nullptr;
}

TEST(RtfReader, TextEscapesAndTables) {
  struct Case {
    const char* rtf;
    const char* plain;
  } cases[] = {
      {R"({\rtf1\ansi Hello\par World})", "Hello\nWorld"},
      {R"({\rtf1\ansi caf\'e9 \u8364?x\uc2\u8364??y})", "caf\xe9 \x80x\x80y"},
      {R"({\rtf1 a\tab b\~c\line d\emdash})", "a\tb\xa0" "c?d\x97"},
      {R"({\rtf1{\*\unknown skipped}{\stylesheet{\s0 Normal;}}{\info{\title T}}shown\foo123 bar})", "shownbar"},
      {R"({\rtf1 \\\{\}})", "\\{}"},
      {R"({\rtf1 {\pntext 1.\tab}item})", "1.\titem"},
      {R"({\rtf1\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row after\par})", "a\nb\nafter"},
      // a cell's paragraphs all ended by \par: the empty one that \cell ends after them is left
      // out when it follows text or is the cell's second
      {R"({\rtf1\intbl A\par\cell\row})", "A"},
      {R"({\rtf1\intbl \par\cell\row})", ""},
      {R"({\rtf1\intbl A\par B\par\cell\row})", "A\nB"},
      {R"({\rtf1\intbl A\par\par\cell\row})", "A\n\n"},
      {R"({\rtf1\intbl \par\par\cell\row})", "\n\n"},
  };
  // The RTF source is printed on failure so the failing case can be identified.
  for (const Case& c : cases) EXPECT_EQ(Plain(ReadRtf(c.rtf)), c.plain) << c.rtf;
}

TEST(RtfReader, CharacterAndParagraphFormats) {
  Document d = ReadRtf(
      R"({\rtf1\ansi\deff0{\fonttbl{\f0\froman Times;}{\f3\fswiss\fcharset0 Arial;}})"
      R"({\colortbl;\red255\green0\blue0;\red0\green0\blue255;})"
      R"(\pard\qc\li720\sb120\tx1440\tqr\tx2880 {\b\i bolditalic}{\f3\fs40\cf1\ul big}{\strike\super up}\par)"
      R"(\pard plain\par})");
  ASSERT_EQ(d.paragraphs.size(), 2u);
  EXPECT_EQ(d.fonts.size(), 2u);
  EXPECT_EQ(d.fonts[1].name, "Arial");
  // The color table starts with an empty entry, read as the automatic color at index 0, so red is
  // 1 and blue is 2.
  ASSERT_EQ(d.colors.size(), 3u);
  EXPECT_TRUE(d.colors[0].automatic);
  EXPECT_EQ(d.colors[2], (Color{0, 0, 255, false}));
  const ParaFormat& pf = d.paragraphs[0].fmt;
  EXPECT_EQ(pf.align, 1);
  EXPECT_EQ(pf.left, 720);
  EXPECT_EQ(pf.before, 120);
  // "\tqr" applies to the "\tx" that follows it, so only the stop at 2880 is right-aligned (kind
  // 2); the one at 1440 keeps the default kind.
  ASSERT_EQ(pf.tabs.size(), 2u);
  EXPECT_EQ(pf.tabs[1], (TabStop{2880, 2}));
  const Item* bi = Find(d, "bolditalic");
  ASSERT_TRUE(bi);
  EXPECT_TRUE(bi->fmt.bold && bi->fmt.italic);
  const Item* big = Find(d, "big");
  ASSERT_TRUE(big);
  // "\f3" resolves to index 1, the font's position in the table, not its RTF number.
  EXPECT_EQ(big->fmt.font, 1);
  // Sizes stay in RTF half-points: "\fs40" stores 40.
  EXPECT_EQ(big->fmt.size, 40);
  EXPECT_EQ(big->fmt.color, 1);
  EXPECT_EQ(big->fmt.underline, 1);
  EXPECT_FALSE(big->fmt.bold);  // the group ended
  const Item* up = Find(d, "up");
  EXPECT_TRUE(up->fmt.strike);
  EXPECT_EQ(up->fmt.vertical, 1);
  EXPECT_EQ(d.paragraphs[1].fmt.align, 0);  // \pard
}

TEST(RtfReader, CodePagesOfFonts) {
  // "\fcharset204" makes the reader pass code page 1251 to the decoder for text in "\f1". The
  // callback maps each byte to U+0410 only for that page, so a single U+0410 shows that the font's
  // character set was used.
  Document d = ReadRtf(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\fcharset204 Arial Cyr;}}{\f1 \'c0}})",
                       ReadOptions{[](int cp, std::string_view b) {
                         return cp == 1251 ? std::u16string(b.size(), u'\u0410') : DecodeCp1252(cp, b);
                       }});
  EXPECT_EQ(PlainText(d), u"\u0410");
}

TEST(RtfReader, LinksBookmarksAndHiddenText) {
  Document d = ReadRtf(
      R"({\rtf1 see {\uldb here}{\v GotoPage 2\'b6Beep} and )"
      R"({\field{\*\fldinst{HYPERLINK "http://example.org/a"}}{\fldrslt{\ul site}}} )"
      R"({\field{\*\fldinst HYPERLINK \\l "intro"}{\fldrslt back}} )"
      R"({\*\bkmkstart intro}Intro{\*\bkmkend intro}{\v secret}.})");
  // Hidden text, both the link target and "secret", is left out of the plain text even though
  // "secret" stays an item.
  EXPECT_EQ(Plain(d), "see here and site back Intro.");
  const Item* here = Find(d, "here");
  ASSERT_TRUE(here);
  EXPECT_EQ(Utf16ToAnsi(here->link), "GotoPage 2\xb6" "Beep");
  EXPECT_FALSE(here->linkField);
  const Item* site = Find(d, "site");
  EXPECT_EQ(Utf16ToAnsi(site->link), "http://example.org/a");
  EXPECT_TRUE(site->linkField);
  EXPECT_EQ(Utf16ToAnsi(Find(d, "back")->link), ":intro");
  // Each comparison adds 1 when true, so each count is the number of matching items.
  int starts = 0, ends = 0, hidden = 0;
  for (const Item& it : d.paragraphs[0].items) {
    starts += it.kind == ItemKind::BookmarkStart && Text(it) == "intro";
    ends += it.kind == ItemKind::BookmarkEnd && Text(it) == "intro";
    hidden += it.kind == ItemKind::Text && it.fmt.hidden && Text(it) == "secret";
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(hidden, 1);
}

TEST(RtfReader, Pictures) {
  // Hex digits are read in pairs, and whitespace and other characters between them are ignored. In
  // the "\shppict" group the picture is kept, while the "\nonshppict" copy is skipped.
  Document d = ReadRtf(
      "{\\rtf1 {\\pict\\pngblip\\picw2\\pich3\\picwgoal300\\pichgoal450 89 50\n4e zz 47}"
      "{\\*\\shppict{\\pict\\jpegblip ffd8}}{\\nonshppict{\\pict\\wmetafile8 0102}}{\\pict\\wbitmap0 00}}");
  std::vector<const Item*> pics;
  for (const Item& it : d.paragraphs[0].items)
    if (it.kind == ItemKind::Picture) pics.push_back(&it);
  ASSERT_EQ(pics.size(), 2u);  // the non-picture copy is skipped, an unknown kind dropped
  EXPECT_EQ(pics[0]->pict, PictKind::Png);
  EXPECT_EQ(pics[0]->data, std::string("\x89PNG", 4));  // junk between the digits ignored
  EXPECT_EQ(pics[0]->goalW, 300);
  EXPECT_EQ(pics[1]->pict, PictKind::Jpeg);
  EXPECT_EQ(d.droppedPictures, 1);
}

TEST(RtfReader, BadInputIsReadAsFarAsPossible) {
  // truncated in the middle of a group and of a control word
  Document t = ReadRtf(R"({\rtf1 {\b bold text \par more {\i it)");
  EXPECT_EQ(Plain(t), "bold text \nmore it");
  EXPECT_TRUE(t.truncated);
  // 100,000 nested groups: what lies beyond the limit is skipped, what follows them is read
  std::string deep = "{\\rtf1 a" + std::string(100000, '{') + "deep" + std::string(100000, '}') + "b}";
  // Groups beyond the nesting limit are skipped as a whole, tooDeep is set, and "b" after the
  // closing braces is still read.
  Document dd = ReadRtf(deep);
  EXPECT_TRUE(dd.tooDeep);
  EXPECT_FALSE(dd.truncated);
  EXPECT_EQ(Plain(dd), "ab");
  // huge numbers are clamped, junk picture data and unknown words skipped
  Document h = ReadRtf(R"({\rtf1\fs99999999999999 big\fs-5 small\zork77 {\pict\pngblip xyz!}end})");
  ASSERT_EQ(h.paragraphs[0].items.size(), 2u);
  EXPECT_EQ(h.paragraphs[0].items[0].fmt.size, 3276);
  EXPECT_EQ(h.paragraphs[0].items[1].fmt.size, 2);
  EXPECT_EQ(Plain(h), "bigsmallend");
  EXPECT_EQ(h.droppedPictures, 1);
  // empty bookmark and link names
  Document e = ReadRtf(R"({\rtf1 {\*\bkmkstart}{\uldb}{\v}{\uldb x}{\v}})");
  EXPECT_EQ(Plain(e), "x");
  EXPECT_FALSE(LooksLikeRtf("plain text"));
  // A UTF-8 byte order mark and leading whitespace before "{\rtf" are allowed.
  EXPECT_TRUE(LooksLikeRtf("\xEF\xBB\xBF \r\n{\\rtf1}"));
}

// Reading what the writer wrote gives the document that was read.
TEST(RtfWriter, RoundTrip) {
  // A backslash followed by a newline is an RTF paragraph break, so "\\\n" ends a paragraph here.
  const std::string sources[] = {
      R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times;}{\f1 Arial;}}{\colortbl;\red255\green0\blue0;})"
      R"(\pard\qr\li100\ri200\fi-50\sb10\sa20\sl-240\tqc\tx500 {\b\i\f1\fs30\cf1 caf\'e9 \u8364?}{\strike\sub s}\tab t\par)"
      R"(\pard {\uldb go}{\v GotoPage 2} {\field{\*\fldinst HYPERLINK \\l "b"}{\fldrslt {\ul back}}})"
      R"({\*\bkmkstart b}{\*\bkmkend b}{\v hidden}{\pict\pngblip\picw1\pich1 89504e47}\par)"
      R"(\trowd\cellx1000\cellx2000\pard\intbl a\cell b\cell\row last})",
      // control characters are no text, in a table cell as elsewhere (the writer leaves them out)
      "\\intbl\\\n\x0f\\cell",
      "\\intbl\\\n\x0f\\cel\\\n\x0f\\cell",
      "{\\rtf1\\intbl a\\par \\'01\\u2?\\cell\\row}",
      "{\\rtf1 a\x01{\\*\\bkmkstart m\\'02}{\\field{\\*\\fldinst HYPERLINK \"x\\'03y\"}{\\fldrslt \\u4?}}b}",
  };
  for (const std::string& src : sources) {
    Document a = ReadRtf(src);
    // The test compares the Documents read before and after writing, not the RTF texts.
    std::string written = WriteRtf(a);
    Document b = ReadRtf(written);
    ASSERT_EQ(a.paragraphs.size(), b.paragraphs.size()) << src << "\n" << written;
    for (std::size_t i = 0; i < a.paragraphs.size(); ++i) {
      const Paragraph &pa = a.paragraphs[i], &pb = b.paragraphs[i];
      EXPECT_EQ(pa.fmt, pb.fmt) << i;
      EXPECT_EQ(pa.cellEnd, pb.cellEnd);
      EXPECT_EQ(pa.rowEnd, pb.rowEnd);
      ASSERT_EQ(pa.items.size(), pb.items.size()) << i << "\n" << written;
      for (std::size_t k = 0; k < pa.items.size(); ++k) {
        const Item &x = pa.items[k], &y = pb.items[k];
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.text, y.text);
        EXPECT_EQ(x.fmt, y.fmt) << Text(x);
        EXPECT_EQ(x.link, y.link);
        EXPECT_EQ(x.linkField, y.linkField);
        EXPECT_EQ(x.data, y.data);
      }
    }
    // Only the color tables are compared at document level; fonts are checked through each item's
    // format index.
    EXPECT_EQ(a.colors, b.colors);
  }
}

// What control characters leave: a cell of nothing but one is an empty cell, the one paragraph
// that "\intbl" started.
TEST(RtfReader, ControlCharactersAreNoText) {
  // The "\\\n" break ends one empty paragraph. "\cell" then ends a second empty one, which the
  // reader leaves out as the cell's second, so one paragraph remains and it carries cellEnd.
  Document cell = ReadRtf("\\intbl\\\n\x0f\\cell");
  ASSERT_EQ(cell.paragraphs.size(), 1u);
  EXPECT_TRUE(cell.paragraphs[0].cellEnd);
  EXPECT_TRUE(cell.paragraphs[0].items.empty());
  Document d = ReadRtf("{\\rtf1 a\x01\\'02\\u3?b\\tab c{\\*\\bkmkstart m\\'04n}}");
  EXPECT_EQ(Plain(d), "ab\tc");
  ASSERT_EQ(d.paragraphs[0].items.size(), 2u);
  EXPECT_EQ(d.paragraphs[0].items[1].text, u"mn");
}

TEST(CaretMarkup, CodesAsWritten) {
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg1252\\deflang1033{\\colortbl;\\red128\\green0\\blue0;";
  // With the second argument true, the line "a" ends in "a }" with no "\par", as the head and tab
  // checks below show.
  std::string rtf = CaretToRtf("a", true);
  EXPECT_EQ(rtf.substr(0, head.size()), head);
  // Default tab stops are set every 1440 twips, seven in all.
  EXPECT_NE(rtf.find("\\red255\\green255\\blue255;}\\tx1440\\tx2880\\tx4320\\tx5760\\tx7200\\tx8640\\tx10080 "),
            std::string::npos);
  EXPECT_TRUE(rtf.ends_with("\\tx10080 \\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20 a }")) << rtf;
  struct Case {
    const char* line;
    const char* body;  // what the line writes after its paragraph start
  } cases[] = {
      {"^Bb^b^Ii^i^Uu^u^Xx^x", "\\b b\\b0 \\i i\\i0 \\ul u\\ulnone \\strike x\\strike0 "},
      {"^F14a^fb", "\\fs28 a\\fs20 b"},
      {"^P9r^p", "\\cf9 r\\cf0 "},
      {"^S10a^t5b", "\\tab a\\tab b"},
      {"x^^y^z^", "x^y^"},
      {"{\\}", "\\{\\\\\\}"},
      {"^Lgo=A \"x|y\"|B^l", "\\uldb go\\v A \"x|y\"\\'b6B\\plain\\f0\\fs20 "},
      {"^MChap^m", "{\\*\\bkmkstart Chap}\\shad Chap{\\*\\bkmkend Chap}\\plain\\f0\\fs20 "},
  };
  // Every paragraph opens with this reset of alignment, indents, spacing and character format, so
  // a body can be compared from the point just after it.
  const std::string start = "\\ql\\li0\\fi0\\ri0\\sb0\\sl\\sa0 \\plain\\f0\\fs20 ";
  for (const Case& c : cases) {
    std::string r = CaretToRtf(c.line, false);
    std::size_t at = r.find(start);
    ASSERT_NE(at, std::string::npos);
    // In the cases above, "^F14" doubles to "\fs28", and both "^S10" and "^t5" become "\tab". "^^"
    // is a literal caret, "^z" is dropped and a final "^" is kept. Inside a link target, "|"
    // outside quotes becomes "\'b6".
    EXPECT_EQ(r.substr(at + start.size()), std::string(c.body) + "\\par }") << c.line;
  }
}

TEST(CaretMarkup, ParagraphsAlignmentAndReading) {
  // word wrap: the lines of a paragraph run together separated by spaces
  Document w = ReadRtf(CaretToRtf("one\r\ntwo\r\n\r\nthree", true));
  // With word wrap, each source line gets a trailing space and only a blank line starts a new
  // paragraph.
  EXPECT_EQ(Plain(w), "one two \nthree ");
  Document n = ReadRtf(CaretToRtf("one\r\ntwo", false));
  EXPECT_EQ(Plain(n), "one\ntwo");
  // ^C centres this and the following paragraphs; ^c after text only the following ones
  Document a = ReadRtf(CaretToRtf("^Ccentred\r\n\r\nstill^c\r\n\r\nleft\r\n\r\n^Gx\r\n\r\n^gy", true));
  ASSERT_GE(a.paragraphs.size(), 5u);
  EXPECT_EQ(a.paragraphs[0].fmt.align, 1);
  EXPECT_EQ(a.paragraphs[1].fmt.align, 1);
  EXPECT_EQ(a.paragraphs[2].fmt.align, 0);
  EXPECT_EQ(a.paragraphs[3].fmt.align, 2);
  EXPECT_EQ(a.paragraphs[4].fmt.align, 0);
  // a bold red word and a link running a command
  Document l = ReadRtf(CaretToRtf("Le ^B^P9mot^p^b et ^Lici=GotoPage 2^l.", true));
  const Item* mot = Find(l, "mot");
  ASSERT_TRUE(mot);
  EXPECT_TRUE(mot->fmt.bold);
  EXPECT_EQ(mot->fmt.color, 9);
  // The generated color table has 16 entries, with "^P9" pointing at red.
  ASSERT_EQ(l.colors.size(), 16u);
  EXPECT_EQ(l.colors[9], (Color{255, 0, 0, false}));
  const Item* ici = Find(l, "ici");
  ASSERT_TRUE(ici);
  EXPECT_EQ(ici->fmt.underline, 2);
  EXPECT_EQ(Utf16ToAnsi(ici->link), "GotoPage 2");
  EXPECT_EQ(Plain(l), "Le mot et ici. ");
  EXPECT_EQ(Find(ReadRtf(CaretToRtf("^F14a^fb", true)), "a")->fmt.size, 28);
}

TEST(CaretMarkup, LongLinesAreCut) {
  // The line holds three full pieces of 30*1024 characters plus 10 more, so it is cut into four
  // paragraphs, the last holding 10 characters.
  std::string line(30 * 1024 * 3 + 10, 'x');
  Document d = ReadRtf(CaretToRtf(line, false));
  ASSERT_EQ(d.paragraphs.size(), 4u);
  EXPECT_EQ(d.paragraphs[0].items[0].text.size(), 30u * 1024);
  EXPECT_EQ(d.paragraphs[3].items[0].text.size(), 10u);
}

}  // namespace
}  // namespace ludora::rtf
