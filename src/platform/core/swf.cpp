#include "platform/core/swf.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>

#include "platform/core/le_bytes.h"

namespace ludora {

namespace {

constexpr std::uint32_t kMaxMovieBytes = 256u << 20;

// Inflates a zlib stream up to `want` bytes; fewer when the stream ends early or is damaged.
std::string Inflate(std::string_view in, std::size_t want) {
  std::string out(want, '\0');
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {};
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(want);
  int rc = Z_OK;
  while (rc == Z_OK && z.avail_out > 0) rc = inflate(&z, Z_NO_FLUSH);
  out.resize(want - z.avail_out);
  inflateEnd(&z);
  return out;
}

// The stage rectangle: 5 bits of field size, then four signed fields, in twips.
bool ReadRect(std::string_view b, std::size_t& pos, int& width, int& height) {
  if (pos >= b.size()) return false;
  const int n = static_cast<std::uint8_t>(b[pos]) >> 3;
  const std::size_t bytes = (5 + 4 * static_cast<std::size_t>(n) + 7) / 8;
  if (pos + bytes > b.size()) return false;
  std::size_t bit = pos * 8 + 5;
  auto field = [&] {
    std::int64_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) v = (v << 1) | ((static_cast<std::uint8_t>(b[bit / 8]) >> (7 - bit % 8)) & 1);
    if (n > 0 && (v >> (n - 1)) & 1) v -= std::int64_t{1} << n;
    return v;
  };
  const std::int64_t xmin = field(), xmax = field(), ymin = field(), ymax = field();
  pos += bytes;
  width = static_cast<int>(std::clamp<std::int64_t>((xmax - xmin) / 20, 0, 100000));
  height = static_cast<int>(std::clamp<std::int64_t>((ymax - ymin) / 20, 0, 100000));
  return true;
}

// --- A small assembler for the host movie.

std::string Z(std::string_view text) { return std::string(text) + '\0'; }

struct Undefined {};
struct Null {};
std::string PushItem(std::string_view s) { return '\0' + Z(s); }
std::string PushItem(const char* s) { return PushItem(std::string_view(s)); }
std::string PushItem(int v) {
  std::string r(1, '\7');
  AppendLe32(r, static_cast<std::uint32_t>(v));
  return r;
}
std::string PushItem(Undefined) { return std::string(1, '\3'); }
std::string PushItem(Null) { return std::string(1, '\2'); }
template <class... T>
std::string Push(const T&... items) {
  std::string body = (PushItem(items) + ...);
  std::string r(1, '\x96');
  AppendLe16(r, static_cast<unsigned>(body.size()));
  return r + body;
}

const std::string kGetVariable = "\x1C", kSetVariable = "\x1D", kGetMember = "\x4E", kSetMember = "\x4F",
                  kCallMethod = "\x52", kPop = "\x17", kReturn = "\x3E", kEquals = "\x49", kNot = "\x12",
                  kLess = "\x48", kGreater = "\x67", kAdd = "\x47", kEnd = std::string(1, '\0');

// Jumps over `code` when the top of the stack is true.
std::string IfTrueSkip(const std::string& code) {
  std::string r = "\x9D";
  AppendLe16(r, 2);
  AppendLe16(r, static_cast<unsigned>(static_cast<std::int16_t>(code.size())));
  return r + code;
}
// if (condition) code
std::string If(const std::string& condition, const std::string& code) { return condition + kNot + IfTrueSkip(code); }

std::string Function(std::initializer_list<const char*> params, const std::string& code) {
  std::string head = Z("");
  AppendLe16(head, static_cast<unsigned>(params.size()));
  for (const char* p : params) head += Z(p);
  AppendLe16(head, static_cast<unsigned>(code.size()));
  std::string r = "\x9B";
  AppendLe16(r, static_cast<unsigned>(head.size()));
  return r + head + code;
}

// _root.name and _level1.name onto the stack; _root.name = (value code).
std::string Root(const char* name) { return Push("_root") + kGetVariable + Push(name) + kGetMember; }
std::string Level(const char* name) { return Push("_level1") + kGetVariable + Push(name) + kGetMember; }
std::string SetRoot(const char* name, const std::string& value) {
  return Push("_root") + kGetVariable + Push(name) + value + kSetMember;
}
std::string Local(const char* name) { return Push(name) + kGetVariable; }
// _level1.method(args...) with its result dropped.
std::string CallLevel(const char* method, const std::string& args = {}, int count = 0) {
  return args + Push(count, "_level1") + kGetVariable + Push(method) + kCallMethod + kPop;
}

// flash.external.ExternalInterface.addCallback(name, null, function)
std::string AddCallback(const char* name, const std::string& function) {
  return function + Push(Null{}, name, 3, "flash") + kGetVariable + Push("external") + kGetMember +
         Push("ExternalInterface") + kGetMember + Push("addCallback") + kCallMethod + kPop;
}

std::string Tag(int code, const std::string& body) {
  std::string r;
  if (body.size() < 63) {
    AppendLe16(r, static_cast<unsigned>(code << 6 | static_cast<int>(body.size())));
  } else {
    AppendLe16(r, static_cast<unsigned>(code << 6 | 0x3F));
    AppendLe32(r, static_cast<std::uint32_t>(body.size()));
  }
  return r + body;
}

std::string StageRect(int width, int height) {
  // 16 signed bits hold up to 1638 pixels; the field size grows for larger stages.
  const std::int64_t tw = std::int64_t{std::max(width, 1)} * 20, th = std::int64_t{std::max(height, 1)} * 20;
  int n = 2;
  while ((std::int64_t{1} << (n - 1)) <= std::max(tw, th)) ++n;
  std::string bits;
  auto put = [&](std::int64_t v, int count) {
    for (int i = count - 1; i >= 0; --i) bits += ((v >> i) & 1) ? '1' : '0';
  };
  put(n, 5);
  put(0, n);
  put(tw, n);
  put(0, n);
  put(th, n);
  bits.append((8 - bits.size() % 8) % 8, '0');
  std::string r;
  for (std::size_t i = 0; i < bits.size(); i += 8) r += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
  return r;
}

}  // namespace

SwfCheck ReadSwfInfo(std::string_view bytes, SwfInfo& info) {
  info = SwfInfo{};
  if (bytes.size() < 8) return SwfCheck::kNotSwf;
  const std::string_view sig = bytes.substr(0, 3);
  if (sig != "FWS" && sig != "CWS" && sig != "ZWS") return SwfCheck::kNotSwf;
  info.version = static_cast<std::uint8_t>(bytes[3]);
  const std::uint32_t length = ReadLe32(bytes, 4);
  if (info.version == 0 || length < 8 + 5 + 4 || length > kMaxMovieBytes) return SwfCheck::kNotSwf;
  info.compressed = sig != "FWS";
  if (sig == "ZWS") {
    // LZMA bodies are left to the player: 4 bytes of compressed size and 5 of properties.
    return bytes.size() < 17 ? SwfCheck::kTruncated : SwfCheck::kOk;
  }
  std::string inflated;
  std::string_view body;
  if (sig == "CWS") {
    inflated = Inflate(bytes.substr(8), length - 8);
    body = inflated;
  } else {
    body = bytes.substr(8);
  }
  std::size_t pos = 0;
  if (!ReadRect(body, pos, info.width, info.height) || pos + 4 > body.size()) return SwfCheck::kTruncated;
  const unsigned rate = ReadLe16(body, pos);
  info.frameRate = rate == 0 ? 12.0 : rate / 256.0;
  info.frameCount = static_cast<int>(ReadLe16(body, pos + 2));
  pos += 4;
  if (body.size() < length - 8) return SwfCheck::kTruncated;
  // The tags before the first frame: file attributes and background colour.
  while (pos + 2 <= body.size()) {
    const unsigned head = ReadLe16(body, pos);
    pos += 2;
    const unsigned code = head >> 6;
    std::size_t len = head & 0x3F;
    if (len == 0x3F) {
      if (pos + 4 > body.size()) break;
      len = ReadLe32(body, pos);
      pos += 4;
    }
    if (len > body.size() - pos) break;
    if (code == 69 && len >= 1) info.actionScript3 = (static_cast<std::uint8_t>(body[pos]) & 0x08) != 0;
    if (code == 9 && len >= 3) {
      info.hasBackground = true;
      info.background = static_cast<std::uint32_t>(static_cast<std::uint8_t>(body[pos])) << 16 |
                        static_cast<std::uint8_t>(body[pos + 1]) << 8 | static_cast<std::uint8_t>(body[pos + 2]);
    }
    if (code == 0 || code == 1) break;
    pos += len;
  }
  return SwfCheck::kOk;
}

std::string MakeFlashHostMovie(const SwfInfo& movie, std::string_view target) {
  // Each frame: the level-1 movie's frame, frame count and loaded state; it stops at its end
  // unless it loops; the state goes to the page when it changed.
  const std::string total = Local("t");
  std::string tick;
  tick += Push("t") + Level("_totalframes") + kSetVariable;
  // Until the movie is there, level 1 may hold an empty placeholder: wait for the movie's own
  // frame count and address.
  const std::string notYet = Push(Undefined{}) + kReturn;
  if (movie.frameCount > 0) tick += total + Push(movie.frameCount) + kEquals + IfTrueSkip(notYet);
  else tick += total + Push(0) + kGreater + IfTrueSkip(notYet);
  const std::string name(target.substr(target.find_last_of('/') + 1));
  tick += Push(name.c_str(), 1) + Level("_url") + Push("indexOf") + kCallMethod + Push(-1) + kGreater + IfTrueSkip(notYet);
  tick += Push("f") + Level("_currentframe") + kSetVariable;
  // Playing while the frame moves from one tick to the next.
  tick += Push("p") + Local("f") + Root("lastFrame") + kEquals + kNot + kSetVariable;
  // The first sight of the movie: it waits on its first frame unless it starts at once, and it
  // plays as it was told to, whatever frame it was seen on.
  tick += If(Root("started") + Push(1) + kEquals + kNot,
             SetRoot("started", Push(1)) + Push("p") + Root("autostart") + Push("1") + kEquals + kSetVariable +
                 If(Root("autostart") + Push("1") + kEquals + kNot, CallLevel("gotoAndStop", Push(1), 1)));
  tick += If(Root("loop") + Push("1") + kEquals + kNot,
             If(Local("f") + total + kEquals, CallLevel("stop")));
  // "playing,frame,total,loaded".
  const std::string loaded = Level("_framesloaded") + total + kLess + kNot;
  tick += Push("s") + Local("p") + Push(",") + kAdd + Local("f") + kAdd + Push(",") + kAdd + total + kAdd + Push(",") + kAdd +
          loaded + kAdd + kSetVariable;
  tick += SetRoot("lastFrame", Local("f"));
  const std::string command = "FSCommand:" + std::string(kFlashStateCommand);
  tick += If(Local("s") + Root("lastState") + kEquals + kNot,
             SetRoot("lastState", Local("s")) + Push(command.c_str()) + Local("s") + std::string("\x9A\x01\x00\x00", 4));

  std::string actions;
  // loadMovieNum(target, 1)
  const std::string load = Z(target) + Z("_level1");
  actions += "\x83";
  AppendLe16(actions, static_cast<unsigned>(load.size()));
  actions += load;
  actions += AddCallback("getVar", Function({"n"}, Push("_level1") + kGetVariable + Local("n") + kGetMember + kReturn));
  actions += AddCallback("setVar", Function({"n", "v"}, Push("_level1") + kGetVariable + Local("n") + Local("v") + kSetMember));
  actions += AddCallback("getFrame", Function({}, Level("_currentframe") + kReturn));
  actions += AddCallback("getTotalFrames", Function({}, Level("_totalframes") + kReturn));
  actions += AddCallback("gotoAndStop", Function({"f"}, CallLevel("gotoAndStop", Local("f"), 1)));
  actions += AddCallback("gotoAndPlay", Function({"f"}, CallLevel("gotoAndPlay", Local("f"), 1)));
  actions += AddCallback("tlStop", Function({}, CallLevel("stop")));
  actions += AddCallback("tlPlay", Function({}, CallLevel("play")));
  actions += AddCallback("setLoop", Function({"v"}, SetRoot("loop", Local("v"))));
  // The next tick reports the state even when it did not change (the page asks after a call).
  actions += AddCallback("poke", Function({}, SetRoot("lastState", Push(""))));
  actions += Push("_root") + kGetVariable + Push("onEnterFrame") + Function({}, tick) + kSetMember;
  actions += kEnd;

  std::string tags;
  std::string attributes;
  AppendLe32(attributes, 0);
  tags += Tag(69, attributes);
  const std::uint32_t bg = movie.hasBackground ? movie.background : 0xFFFFFF;
  tags += Tag(9, std::string{static_cast<char>(bg >> 16 & 0xFF), static_cast<char>(bg >> 8 & 0xFF), static_cast<char>(bg & 0xFF)});
  tags += Tag(12, actions);
  tags += Tag(1, {});
  tags += Tag(0, {});

  std::string body = StageRect(movie.width > 0 ? movie.width : 550, movie.height > 0 ? movie.height : 400);
  const double fps = std::clamp(movie.frameRate, 1.0 / 256, 255.0);
  const unsigned rate = static_cast<unsigned>(std::lround(fps * 256));
  AppendLe16(body, rate);
  AppendLe16(body, 1);
  body += tags;
  std::string swf = "FWS";
  swf += static_cast<char>(8);
  AppendLe32(swf, static_cast<std::uint32_t>(8 + body.size()));
  return swf + body;
}

}  // namespace ludora
