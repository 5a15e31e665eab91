// The mail SendMail composes: sender and recipient parsing, the greeting domain, and the
// message text (header fields, MIME parts, Base64 attachments, dot-stuffing). Qt-free.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ludora {

struct MailAddress {
  std::string name;     // display name, may be empty
  std::string address;
};

// The sender text: the address without parenthesised comments, the part between "<" and ">"
// when present; the display name without the part between angle brackets, the part inside
// "(" and ")" when present, without quotes; both trimmed.
MailAddress ParseSender(std::string_view text);
// The part after "@", else after the first ".", else the whole text.
std::string GreetingDomain(std::string_view addressOrServer);
// Recipients separated by "," or "|" (a comma inside double quotes belongs to the name).
std::vector<MailAddress> ParseRecipients(std::string_view text);

std::string Base64Encode(std::string_view bytes);
// The content type of an attachment by the extension of its name.
std::string AttachmentType(std::string_view fileName);

struct MailAttachment {
  std::string name;      // the file name shown to the reader
  std::string contents;  // its bytes
};

struct MailParts {
  MailAddress from;
  std::vector<MailAddress> to;
  std::string subject;
  std::string message;   // "|" or line ends separate lines
  std::vector<MailAttachment> attachments;
  // Varying parts: the local time, its offset from UTC in minutes, the local IPv4 address
  // (0: none) and eight random hexadecimal digits per call.
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0, weekDay = 0;  // 0 Sunday
  int utcOffsetMinutes = 0;
  std::uint32_t localAddress = 0;
  std::function<std::string()> randomHex8;
};

// The lines of the message (without line ends, dot-stuffed), or the client's error text in
// error: a sender without "@", no recipient, a header field with a line break.
bool BuildMailLines(const MailParts& parts, std::vector<std::string>& lines, std::string& error);

// True when text holds a carriage return or a line feed (refused in header fields).
bool HasLineBreak(std::string_view text);

}  // namespace ludora
