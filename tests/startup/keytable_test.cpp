// The line reader and the key table of the publication text, and the publication settings.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "startup/keytable.h"
#include "startup/settings.h"

namespace ludora {
namespace {

// Hands out at most `step` bytes per read, to move CR LF pairs across chunk boundaries.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(std::string data, std::size_t step) : data_(std::move(data)), step_(step) {}
  std::size_t Read(char* buf, std::size_t n) override {
    // Takes the smallest of the caller's room, the step and what is left, so with step 3, n 2048
    // and 10 bytes left it hands out 3; once everything is handed out it yields 0.
    const std::size_t k = std::min({n, step_, data_.size() - pos_});
    data_.copy(buf, k, pos_);
    pos_ += k;
    return k;
  }

 private:
  std::string data_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

// Collects every line through a fresh, empty KeyTable, so only line splitting is tested here; each
// string_view is copied into a std::string as it is appended.
std::vector<std::string> Lines(ByteSource& src) {
  KeyTable table;
  KeyLineReader r(src, table);
  std::vector<std::string> out;
  std::string_view line;
  while (r.ReadLine(line)) out.emplace_back(line);
  return out;
}

TEST(KeyLineReader, SplitsOnCrLfWhateverTheChunking) {
  // Only CR LF ends a line: the lone CR and the lone LF stay inside the fourth line, and the CR LF
  // CR LF pair gives one empty line between B=2 and lone.
  const std::string text = "A=1\r\nB=2\r\n\r\nlone\rcr and lone\nlf\r\nlast";
  const std::vector<std::string> want = {"A=1", "B=2", "", "lone\rcr and lone\nlf", "last"};
  // Steps 1, 2, 3 and 5 put a CR LF pair across two reads in different places; 2048 reads the
  // whole text at once.
  for (std::size_t step : {1u, 2u, 3u, 5u, 2048u}) {
    TrickleSource src(text, step);
    EXPECT_EQ(Lines(src), want) << "step " << step;
  }
  // A final CR LF closes its line without starting another, and an empty source gives no lines at
  // all.
  MemorySource trailing("X=1\r\n");
  EXPECT_EQ(Lines(trailing), std::vector<std::string>{"X=1"});  // no empty line after the last CR LF
  MemorySource empty("");
  EXPECT_TRUE(Lines(empty).empty());
}

TEST(KeyLineReader, ByteZeroEndsTheRestOfItsChunk) {
  // In a single chunk, everything behind the 0 byte is lost.
  std::string text = std::string("TITLE=ab\0cd\r\nAUTHOR=x\r\n", 23);
  // The whole 23-byte text arrives in one read, so the 0 at offset 8 drops "cd", the CR LF and the
  // AUTHOR line together.
  MemorySource one(text);
  EXPECT_EQ(Lines(one), std::vector<std::string>{"TITLE=ab"});
  // Only the rest of that chunk: the next chunk is read again.
  std::string big(2040, 'a');
  // 2040 bytes of 'a' plus these 8 bytes make exactly 2048, so the 0 sits at offset 2040 of the
  // first chunk and only "zzzzzzz" is dropped.
  big += std::string("\0zzzzzzz", 8);  // fills the first 2048-byte chunk
  // The second chunk starts with this CR LF, which ends the line of 2040 'a' bytes begun in the
  // first chunk.
  big += "\r\nNEXT=1\r\n";
  MemorySource two(big);
  auto lines = Lines(two);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(2040, 'a'));
  EXPECT_EQ(lines[1], "NEXT=1");
}

TEST(KeyLineReader, ReportsProgressUpTo100) {
  struct Recorder : ReadProgress {
    std::vector<int> seen;
    void SetProgress(int p) override { seen.push_back(p); }
  } rec;
  std::string text;
  // 1000 lines of 16 bytes are 16000 bytes, which 2048-byte reads cover in 8 chunks, the last one
  // partial.
  for (int i = 0; i < 1000; ++i) text += "TITLE=abcdefgh\r\n";  // 16000 bytes: 8 chunks
  MemorySource src(text);
  KeyTable table;
  // The total size and the recorder let the reader turn bytes read into a percentage.
  KeyLineReader r(src, table, static_cast<std::int64_t>(text.size()), &rec);
  std::string_view line;
  while (r.ReadLine(line)) {
  }
  ASSERT_FALSE(rec.seen.empty());
  // The expected values must rise in order and the last one must be 100 after the partial final
  // chunk.
  EXPECT_EQ(rec.seen.front(), 13);  // round(2048 * 100 / 16000)
  EXPECT_EQ(rec.seen.back(), 100);
  EXPECT_TRUE(std::is_sorted(rec.seen.begin(), rec.seen.end()));
}

TEST(KeyLineReader, ReadFailurePropagates) {
  struct Failing : ByteSource {
    // The exception from Read is expected to pass out of ReadKeyLine uncaught, not to end the
    // input quietly.
    std::size_t Read(char*, std::size_t) override { throw std::runtime_error("inflate failed"); }
  } src;
  KeyTable table;
  KeyLineReader r(src, table);
  KeyLine line;
  EXPECT_THROW(r.ReadKeyLine(line), std::runtime_error);
}

TEST(KeyTable, LinesSplitIntoKeyAndValue) {
  // Each definition holds the key text with its '=' (markers have none), the value type and the
  // number reported for a match.
  static constexpr KeyDef defs[] = {
      {"TITLE=", KeyType::kText, 61},
      {"SCREENWIDTH=", KeyType::kInteger, 2},
      {"ALLOWESC=", KeyType::kBoolean, 35},
      {"MENUBEGIN", KeyType::kMarker, 950},
  };
  KeyTable table;
  table.Build({defs});
  struct Case {
    std::string line;
    int number;
    std::string text;
    std::int32_t i;
    bool b;
  };
  // A number of 0 means no key matched, yet text still holds the value. An integer that does not
  // parse gives 0, and the boolean is true only for "Yes".
  const Case cases[] = {
      {"TITLE=Hello", 61, "Hello", 0, false},
      {"  title=  a=b ", 61, "  a=b ", 0, false},  // key trimmed and case-folded, value as it stands
      {"TITLE=", 0, "", 0, false},                 // empty value: skipped
      {"TITLE =x", 0, "x", 0, false},              // "TITLE =" is not a key
      {"UNKNOWN=1", 0, "1", 0, false},
      {"SCREENWIDTH=800", 2, "800", 800, false},
      {"ScreenWidth=wide", 2, "wide", 0, false},
      {"ALLOWESC=yes", 35, "yes", 0, true},
      {"ALLOWESC=1", 35, "1", 0, false},
      {"MENUBEGIN", 950, "MENUBEGIN", 0, false},   // no "=": the line is key and value
      {" menubegin\t", 950, " menubegin\t", 0, false},
      {"", 0, "", 0, false},
  };
  for (const Case& c : cases) {
    MemorySource src(c.line);
    KeyLineReader r(src, table);
    KeyLine kl;
    // An empty source yields no key line, so ReadKeyLine returns false at once.
    if (c.line.empty()) {
      EXPECT_FALSE(r.ReadKeyLine(kl));
      continue;
    }
    ASSERT_TRUE(r.ReadKeyLine(kl)) << c.line;
    EXPECT_EQ(kl.number, c.number) << c.line;
    EXPECT_EQ(kl.text, c.text) << c.line;
    EXPECT_EQ(kl.intValue, c.i) << c.line;
    EXPECT_EQ(kl.boolValue, c.b) << c.line;
  }
}

TEST(KeyTable, RebuildForgetsThePreviousKeys) {
  static constexpr KeyDef a[] = {{"ONE=", KeyType::kText, 1}};
  // "TWO=" and "two=" are the same key after case folding, so the table keeps one entry, the
  // first.
  static constexpr KeyDef b[] = {{"TWO=", KeyType::kText, 2}, {"two=", KeyType::kText, 3}};
  KeyTable table;
  table.Build({a});
  EXPECT_NE(table.Find("one="), nullptr);
  table.Build({b});
  EXPECT_EQ(table.Find("ONE="), nullptr);
  ASSERT_NE(table.Find("Two="), nullptr);
  EXPECT_EQ(table.Find("Two=")->number, 2);  // the first of two equal keys wins
  EXPECT_EQ(table.size(), 1u);
}

TEST(KeyValues, Integers) {
  // Surrounding blanks and a sign are accepted. Trailing junk, '$' hex, decimals and a lone sign
  // give 0. Values above INT32_MAX up to 4294967295 wrap: 4278190095 - 4294967296 = -16777201.
  // Anything past 32 bits gives 0.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"12", 12}, {"-5", -5}, {"+7", 7}, {" 42 ", 42}, {"0", 0},
      {"abc", 0}, {"12abc", 0}, {"", 0}, {"-", 0}, {"$FF", 0}, {"1.5", 0},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"4278190095", -16777201},  // an unsigned colour: 0xFF00000F
      {"4294967295", -1}, {"4294967296", 0}, {"99999999999999999999999", 0},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseKeyInteger(text), want) << text;
}

TEST(KeyValues, BooleansAndScripts) {
  EXPECT_TRUE(ParseKeyBoolean("Yes"));
  EXPECT_TRUE(ParseKeyBoolean("yEs"));
  // Only the exact word Yes counts, in any case: a trailing blank, "Y", "1" and "true" are all
  // false.
  for (const char* f : {"1", "true", "Yes ", "", "No", "Y"}) EXPECT_FALSE(ParseKeyBoolean(f)) << f;
  // Each 0xB6 byte in a script value becomes CR LF, and two in a row give two line breaks.
  EXPECT_EQ(ScriptText("SetVar \"[a]\" \"1\"\xB6GotoPage \"P2\""), "SetVar \"[a]\" \"1\"\r\nGotoPage \"P2\"");
  EXPECT_EQ(ScriptText("\xB6\xB6"), "\r\n\r\n");
  for (const char* k : {"OBJACTION=", "pgenteraction=", "TEXT=", "HINT=", "DBLCLICK=", "MENUACTION="})
    EXPECT_TRUE(IsScriptKey(k)) << k;
  // The match is on the whole key with its '=': "ACTION" lacks it and "TEXTCOLOR=" only starts
  // like "TEXT=".
  for (const char* k : {"TITLE=", "ACTION", "TEXTCOLOR="}) EXPECT_FALSE(IsScriptKey(k)) << k;
}

// ---- Publication settings ---------------------------------------------------------------

PublicationSettings ReadSettings(const std::string& text) {
  // Lines are applied in file order and those with number 0 are skipped, so a later line for the
  // same key overwrites an earlier one.
  KeyTable table;
  table.Build({PublicationKeyDefs()});
  MemorySource src(text);
  KeyLineReader r(src, table);
  PublicationSettings s;
  KeyLine line;
  while (r.ReadKeyLine(line))
    if (line.number) ApplySettingKey(s, line);
  return s;
}

TEST(Settings, Defaults) {
  const PublicationSettings s;
  EXPECT_EQ(s.screenWidth, 640);
  EXPECT_EQ(s.screenHeight, 480);
  EXPECT_TRUE(s.allowEsc);
  EXPECT_TRUE(s.allowPageUpDn);
  EXPECT_EQ(s.windowProps, 31);
  EXPECT_EQ(s.returnTime, 60);
  EXPECT_TRUE(s.showErrors);
  EXPECT_TRUE(s.useUpdateTimer);
  EXPECT_EQ(s.shapeTransColor, 0x20000000);
  EXPECT_EQ(s.customFontName, "MS Sans Serif");
  EXPECT_EQ(s.cacheSize, 30);
  EXPECT_EQ(s.extractOp, 0x84);
  EXPECT_FALSE(s.hasBuild);
  // Language strings default to French until L_ keys replace them one by one.
  EXPECT_EQ(s.Lang(L_CANCEL), "Annuler");
  EXPECT_EQ(s.Lang(L_SELECTALL), "Tout s\xE9lectionner");  // cp1252
  for (int i = 0; i < kLangStringCount; ++i) EXPECT_FALSE(s.Lang(i).empty()) << LangStringName(i);
  // The publication table is expected to hold 107 key definitions.
  EXPECT_EQ(PublicationKeyDefs().size(), 107u);
}

TEST(Settings, KeysSetTheirFields) {
  const PublicationSettings s = ReadSettings(
      "title=Mon livre\r\nAUTHOR=Moi\r\nSCREENWIDTH=800\r\nSCREENHEIGHT=600\r\n"
      "ALLOWESC=yes\r\nALLOWPAGEUPDN=1\r\nWINDOWSTYLE=2\r\nWINDOWPROPS=15\r\n"
      "STARTUPACTION=SetVar \"[a]\" \"1\"\xB6GotoPage \"Fin\"\r\n"
      "BKNDCOLOR=255\r\nSHAPETRANSCOLOR=-1\r\nEXTRACTOP=9\r\nEXTRACTDIR=C:\\x\r\n"
      "L_YES=Ja\r\nL_PLEASEWAIT=Bitte warten\r\nBUILD=1234\r\nPUBVERSION=1.2\r\n"
      "CUSTOMFONTSIZE=10\r\nBIDIMODE=1\r\nICON=app.ico\r\n");
  EXPECT_EQ(s.title, "Mon livre");
  EXPECT_EQ(s.author, "Moi");
  EXPECT_EQ(s.screenWidth, 800);
  EXPECT_EQ(s.screenHeight, 600);
  EXPECT_TRUE(s.allowEsc);
  // ALLOWPAGEUPDN follows the same rule: only Yes turns it on, so "1" gives false.
  EXPECT_FALSE(s.allowPageUpDn);  // "1" is not "Yes"
  EXPECT_EQ(s.windowStyle, 2);
  EXPECT_EQ(s.windowProps, 15);
  EXPECT_EQ(s.startupAction, "SetVar \"[a]\" \"1\"\r\nGotoPage \"Fin\"");
  EXPECT_EQ(s.bkndColor, 255);
  EXPECT_EQ(s.shapeTransColor, -1);
  EXPECT_EQ(s.extractOp, 9);
  EXPECT_EQ(s.extractDir, "C:\\x");
  EXPECT_EQ(s.Lang(L_YES), "Ja");
  EXPECT_EQ(s.Lang(L_PLEASEWAIT), "Bitte warten");
  // L_NO was not in the text, so it keeps its French default while L_YES is replaced.
  EXPECT_EQ(s.Lang(L_NO), "Non");
  EXPECT_TRUE(s.hasBuild);
  EXPECT_EQ(s.build, 1234);
  EXPECT_EQ(s.pubVersion, "1.2");
  EXPECT_EQ(s.customFontSize, 10);
  EXPECT_EQ(s.biDiMode, 1);
}

TEST(Settings, EmptyValuesKeepDefaultsAndLaterLinesWin) {
  // Lines with an empty value never reach ApplySettingKey, so the fields keep "First" and the
  // defaults.
  const PublicationSettings s = ReadSettings("TITLE=First\r\nTITLE=\r\nSCREENWIDTH=\r\nALLOWESC=\r\nCUSTOMFONTNAME=\r\n");
  EXPECT_EQ(s.title, "First");
  EXPECT_EQ(s.screenWidth, 640);
  EXPECT_TRUE(s.allowEsc);
  EXPECT_EQ(s.customFontName, "MS Sans Serif");
  // The title already defaults to empty, so a lone empty TITLE line leaves "".
  EXPECT_EQ(ReadSettings("TITLE=\r\n").title, "");
  // A last line without CR LF is still read and overrides the first.
  EXPECT_EQ(ReadSettings("TITLE=A\r\nTITLE=B").title, "B");
}

TEST(Settings, ScreenColorsCacheSizeAndBiDiMode) {
  // 24 is read as bit depth and becomes 2^24 = 16777216. -1 and text that does not parse also give
  // 16777216, and other values are kept as given.
  const std::pair<const char*, int> colors[] = {{"24", 16777216}, {"256", 256}, {"2", 2},
                                                {"65536", 65536}, {"-1", 16777216}, {"x", 16777216}};
  for (const auto& [v, want] : colors)
    EXPECT_EQ(ReadSettings(std::string("SCREENCOLORS=") + v).screenColors, want) << v;
  // The cache size is clamped to 1..100, and junk parses as 0, which gives 1.
  const std::pair<const char*, int> cache[] = {{"0", 1}, {"-7", 1}, {"1", 1}, {"55", 55},
                                               {"100", 100}, {"500", 100}, {"junk", 1}};
  for (const auto& [v, want] : cache) EXPECT_EQ(ReadSettings(std::string("CACHESIZE=") + v).cacheSize, want) << v;
  // BIDIMODE=9 is refused and leaves the earlier 2 in place.
  EXPECT_EQ(ReadSettings("BIDIMODE=2\r\nBIDIMODE=9").biDiMode, 2);  // a refused value is ignored
}

TEST(Settings, ScreenSaverModes) {
  PublicationSettings base;
  base.windowStyle = 2;
  base.windowOrder = 2;
  base.windowProps = 31;
  base.mouseExit = true;
  struct Want {
    int mode, style, order, props;
    bool noCad, mouseExit;
  };
  const Want cases[] = {
      {0, 2, 2, 31, false, false}, {1, 0, 2, 13, false, false}, {2, 0, 2, 13, false, false},
      {3, 1, 1, 31, true, true},   {4, 2, 2, 31, false, false}, {5, 2, 2, 31, false, false},
  };
  for (const Want& w : cases) {
    // Each mode starts from a fresh copy of base, so results never carry from one mode into the
    // next.
    PublicationSettings s = base;
    // Every mode but 3 clears mouseExit. Modes 1 and 2 set style 0 and props 13, mode 3 sets style
    // and order to 1 and turns on noCtrlAltDel, and 0, 4 and 5 change nothing else.
    ApplyScreenSaverMode(s, w.mode);
    EXPECT_EQ(s.windowStyle, w.style) << w.mode;
    EXPECT_EQ(s.windowOrder, w.order) << w.mode;
    EXPECT_EQ(s.windowProps, w.props) << w.mode;
    EXPECT_EQ(s.noCtrlAltDel, w.noCad) << w.mode;
    EXPECT_EQ(s.mouseExit, w.mouseExit) << w.mode;
  }
}

}  // namespace
}  // namespace ludora
