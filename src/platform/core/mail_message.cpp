/*
 * Builds the text of an outgoing mail as a list of lines without line ends. ParseSender and
 * ParseRecipients turn user text into MailAddress values. BuildMailLines checks the header values
 * and writes the Message-ID, From, To, Subject, Date and MIME headers. It then adds a plain or
 * HTML body (BodyPart, TextPart), places the body and any Base64 attachments inside a
 * multipart/mixed container, and finally dot-stuffs every line. Time, local address and random
 * digits all come in through MailParts.
 */
#include "platform/core/mail_message.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/ansi.h"

namespace ludora {

namespace {

// Returns the text after the first open up to the next close, or up to the end when no close
// follows; it is empty when there is no open. For example, Between("x <a@b> y", '<', '>') is
// "a@b".
std::string Between(std::string_view s, char open, char close) {
  auto a = s.find(open);
  if (a == std::string_view::npos) return {};
  auto b = s.find(close, a + 1);
  return std::string(s.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
}

// Drops each enclosed part with its brackets, counting nesting, so "a(b(c)d)e" gives "ae"; a close
// with nothing open is kept as an ordinary character.
std::string WithoutEnclosed(std::string_view s, char open, char close) {
  std::string out;
  int depth = 0;
  for (char c : s) {
    if (c == open) ++depth;
    else if (c == close && depth > 0) --depth;
    else if (depth == 0) out += c;
  }
  return out;
}

std::string WithoutQuotes(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '"' && c != '\'') out += c;
  return out;
}

// Quotes inside the name are removed first, so the added pair cannot be closed early.
std::string Quoted(std::string_view name) { return "\"" + WithoutQuotes(name) + "\""; }

std::string AddressField(const MailAddress& a) {
  if (a.name.empty()) return "<" + a.address + ">";
  return Quoted(a.name) + " <" + a.address + ">";
}

// The lines of a text: "|", CR LF, LF and CR all end a line.
void SplitLines(std::string_view text, std::vector<std::string>& out) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '|' || c == '\n' || c == '\r') {
      out.push_back(line);
      line.clear();
      // CR LF counts as one break, not two.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  // The last line is always added, so an empty text gives one empty line and "a|" gives "a" and
  // "".
  out.push_back(line);
}

// The reading text of an HTML body for its text/plain alternative: tags dropped, the common
// entities replaced.
std::string HtmlToText(std::string_view html) {
  // &amp; is replaced last, so "&amp;lt;" turns into "&lt;" rather than "<".
  std::string out = WithoutEnclosed(html, '<', '>');
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
  for (auto [from, to] : kEntities) {
    std::string f = from;
    // The search resumes one past the replacement, so a replaced "&" is not read again as the
    // start of an entity.
    for (auto p = out.find(f); p != std::string::npos; p = out.find(f, p + 1)) out.replace(p, f.size(), to);
  }
  return out;
}

std::string Hex8(std::uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

// Two digits with a leading zero: 7 gives "07".
std::string Two(int v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Every text part is declared iso-8859-1 with 8-bit transfer encoding. It gets its header lines, a
// blank line, and then the text split into lines.
void TextPart(std::vector<std::string>& lines, const char* type, std::string_view text) {
  lines.push_back(std::string("Content-Type: ") + type + ";");
  lines.push_back("\tcharset=\"iso-8859-1\"");
  lines.push_back("Content-Transfer-Encoding: 8Bit");
  lines.push_back("");
  SplitLines(text, lines);
}

// The text of the mail as its own part (plain) or as a multipart/alternative (HTML).
void BodyPart(std::vector<std::string>& lines, const std::string& message, bool html, const std::string& boundary) {
  if (!html) {
    TextPart(lines, "text/plain", message);
    return;
  }
  // An HTML body goes out as two alternatives, its tag-free text first and the HTML itself second,
  // separated by boundary lines; the final boundary ends with "--".
  lines.push_back("Content-Type: multipart/alternative;");
  lines.push_back("\tboundary=\"" + boundary + "\"");
  lines.push_back("");
  lines.push_back("");
  lines.push_back("--" + boundary);
  std::string plain = HtmlToText(message);
  TextPart(lines, "text/plain", plain);
  lines.push_back("");
  lines.push_back("--" + boundary);
  TextPart(lines, "text/html", message);
  lines.push_back("");
  lines.push_back("--" + boundary + "--");
}

// Quotes, CR, LF and backslashes become '_' because the name is written inside quoted header
// parameters.
std::string SafeFileName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '"' || c == '\r' || c == '\n' || c == '\\') c = '_';
  return out;
}

}  // namespace

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

MailAddress ParseSender(std::string_view text) {
  MailAddress a;
  std::string address = Trim(WithoutEnclosed(text, '(', ')'));
  if (address.find('<') != std::string::npos) address = Trim(Between(address, '<', '>'));
  a.address = address;
  std::string name = WithoutEnclosed(text, '<', '>');
  if (name.find('(') != std::string::npos) name = Between(name, '(', ')');
  a.name = Trim(WithoutQuotes(name));
  return a;
}

std::string GreetingDomain(std::string_view s) {
  auto at = s.find('@');
  if (at != std::string_view::npos) return std::string(s.substr(at + 1));
  auto dot = s.find('.');
  if (dot != std::string_view::npos) return std::string(s.substr(dot + 1));
  return std::string(s);
}

std::vector<MailAddress> ParseRecipients(std::string_view text) {
  std::vector<MailAddress> out;
  std::string item;
  bool quoted = false;
  auto flush = [&] {
    if (!TrimView(item).empty()) {
      out.push_back(ParseSender(item));
      // A bare address yields a name equal to the address, because nothing was enclosed. That name
      // is cleared, so the field is written as "<address>" alone.
      if (out.back().name == out.back().address) out.back().name.clear();
    }
    item.clear();
  };
  for (char c : text) {
    // A double quote toggles quoting, so ',' '|' and ';' inside a quoted name stay in the item.
    // The quote itself is kept for ParseSender to strip.
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == '|' || c == ';')) flush();
    else item += c;
  }
  flush();
  return out;
}

// Base64 with '=' padding: every 3 bytes give 4 characters, and a tail of 1 or 2 bytes gives 2 or
// 3 characters plus padding. So "M" gives "TQ==" and "Ma" gives "TWE=".
std::string Base64Encode(std::string_view in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                 static_cast<unsigned char>(in[i + 2]);
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += k[(v >> 6) & 63];
    out += k[v & 63];
  }
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += k[v >> 18];
    out += k[(v >> 12) & 63];
    out += i + 1 < in.size() ? k[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string AttachmentType(std::string_view fileName) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"txt", "text/plain"},       {"htm", "text/html"},         {"html", "text/html"},
      {"csv", "text/csv"},         {"xml", "text/xml"},          {"rtf", "application/rtf"},
      {"pdf", "application/pdf"},  {"zip", "application/zip"},   {"doc", "application/msword"},
      {"xls", "application/vnd.ms-excel"},                       {"ppt", "application/vnd.ms-powerpoint"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"odt", "application/vnd.oasis.opendocument.text"},
      {"gif", "image/gif"},        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"png", "image/png"},        {"bmp", "image/bmp"},         {"tif", "image/tiff"},
      {"tiff", "image/tiff"},      {"ico", "image/x-icon"},      {"svg", "image/svg+xml"},
      {"wav", "audio/wav"},        {"mp3", "audio/mpeg"},        {"mid", "audio/midi"},
      {"ogg", "audio/ogg"},        {"avi", "video/x-msvideo"},   {"mpg", "video/mpeg"},
      {"mpeg", "video/mpeg"},      {"mp4", "video/mp4"},         {"mov", "video/quicktime"},
      {"swf", "application/x-shockwave-flash"},
  };
  // The extension is whatever follows the last dot, compared without regard to case; a name with
  // no dot or an unknown extension gets application/octet-stream.
  auto dot = fileName.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view ext = fileName.substr(dot + 1);
    for (auto [e, type] : kTypes)
      if (AnsiSameText(ext, e)) return type;
  }
  return "application/octet-stream";
}

bool BuildMailLines(const MailParts& p, std::vector<std::string>& lines, std::string& error) {
  lines.clear();
  auto header = [&](const char* field, const std::string& value) {
    // Header values may not contain CR or LF, since either one would start a new header line in
    // the message.
    if (HasLineBreak(value)) {
      error = std::string("\"") + field + "\" field contains a line break.";
      return false;
    }
    return true;
  };
  if (!header("From", p.from.name) || !header("From", p.from.address) || !header("Subject", p.subject)) return false;
  if (p.from.address.find('@') == std::string::npos) {
    error = "\"From\" address not complete.";
    return false;
  }
  if (p.to.empty()) {
    error = "No e-mail addresses in the SendTo field.";
    return false;
  }
  for (const MailAddress& a : p.to)
    if (!header("To", a.name) || !header("To", a.address)) return false;

  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Year followed by a two-digit month and day; the same string also appears in every boundary.
  std::string ymd = std::to_string(p.year) + Two(p.month) + Two(p.day);
  std::string domain = GreetingDomain(p.from.address);
  // When the local IPv4 address is known (non-zero), it supplies the first 8 hex digits; otherwise
  // a random value does.
  lines.push_back("Message-ID: <LD" + ymd + "$" + (p.localAddress ? Hex8(p.localAddress) : p.randomHex8()) + ".$" +
                  p.randomHex8() + "@" + domain + ">");
  lines.push_back("From: " + Quoted(p.from.name) + " <" + p.from.address + ">");
  std::string to = "To: ";
  // Recipients after the first go on continuation lines: the previous line gets a trailing comma,
  // and the next line starts with a tab.
  for (std::size_t i = 0; i < p.to.size(); ++i) {
    if (i > 0) {
      lines.push_back(to + ",");
      to = "\t";
    }
    to += AddressField(p.to[i]);
  }
  lines.push_back(to);
  lines.push_back("Subject: " + p.subject);
  int off = p.utcOffsetMinutes;
  char zone[16];
  // The UTC offset is written as sign, hours and minutes, so -90 minutes gives "-0130".
  std::snprintf(zone, sizeof zone, "%c%02d%02d", off < 0 ? '-' : '+', std::abs(off) / 60, std::abs(off) % 60);
  // Month 1 maps to kMonths[0] and month 12 to kMonths[11]; weekDay 0 is Sunday.
  lines.push_back(std::string("Date: ") + kDays[p.weekDay % 7] + ", " + std::to_string(p.day) + " " +
                  kMonths[(p.month + 11) % 12] + " " + std::to_string(p.year) + " " + Two(p.hour) + ":" +
                  Two(p.minute) + ":" + Two(p.second) + " " + zone);
  lines.push_back("MIME-Version: 1.0");

  // Each call draws two new random parts, so the outer and inner boundaries of a mail with
  // attachments differ.
  auto newBoundary = [&] {
    return "----=_boundary_" + Two(p.hour) + "_" + Two(p.minute) + Two(p.second) + "_" + ymd + "_" +
           p.randomHex8() + "." + p.randomHex8();
  };
  // A message containing "<HTML>" in any case is sent as HTML with a plain-text alternative.
  bool html = AnsiFindText(p.message, "<HTML>") != std::string_view::npos;
  std::vector<std::string> body;
  if (p.attachments.empty()) {
    BodyPart(body, p.message, html, newBoundary());
    // The part's own header lines become the message's, X-Priority after them.
    std::size_t blank = 0;
    while (blank < body.size() && !body[blank].empty()) ++blank;
    // blank is the index of the part's first empty line. BodyPart writes such a line after its
    // header lines in both its plain and HTML forms, so the +1 below stays in range.
    lines.insert(lines.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(blank));
    lines.push_back("X-Priority: 3");
    lines.push_back("");
    // For HTML, the preamble sits between the header's blank line and the blank line the multipart
    // part already carries.
    if (html) lines.push_back("This is a multi-part message in MIME format.");
    lines.insert(lines.end(), body.begin() + static_cast<std::ptrdiff_t>(blank) + 1, body.end());
  } else {
    std::string boundary = newBoundary();
    lines.push_back("Content-Type: multipart/mixed;");
    lines.push_back("\tboundary=\"" + boundary + "\"");
    lines.push_back("X-Priority: 3");
    lines.push_back("");
    lines.push_back("This is a multi-part message in MIME format.");
    lines.push_back("");
    lines.push_back("--" + boundary);
    BodyPart(lines, p.message, html, newBoundary());
    for (const MailAttachment& a : p.attachments) {
      std::string name = SafeFileName(a.name);
      lines.push_back("");
      lines.push_back("--" + boundary);
      lines.push_back("Content-Type: " + AttachmentType(name) + ";");
      lines.push_back("\tname=\"" + name + "\"");
      lines.push_back("Content-Transfer-Encoding: base64");
      lines.push_back("Content-Disposition: attachment;");
      lines.push_back("\tfilename=\"" + name + "\"");
      lines.push_back("");
      std::string b64 = Base64Encode(a.contents);
      // The Base64 text is cut into lines of at most 76 characters.
      for (std::size_t i = 0; i < b64.size(); i += 76) lines.push_back(b64.substr(i, 76));
    }
    lines.push_back("");
    lines.push_back("--" + boundary + "--");
  }
  // Dot-stuffing: a line starting with '.' gets a second one, so a line holding only "." cannot
  // end the SMTP data early.
  for (std::string& l : lines)
    if (!l.empty() && l[0] == '.') l.insert(l.begin(), '.');
  return true;
}

}  // namespace ludora
