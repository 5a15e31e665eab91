// The parts of a mail that SendMail composes: addresses, the greeting domain, Base64, the
// message lines.
#include <gtest/gtest.h>

#include "platform/core/mail_message.h"

using namespace ludora;

TEST(MailMessage, SenderAndRecipients) {
  // With a bare address, the trimmed address also serves as the name.
  struct Case {
    const char* text;
    const char* name;
    const char* address;
  } cases[] = {
      {"Jean Dupont <jean@maison.fr>", "Jean Dupont", "jean@maison.fr"},
      {"\"Jean\" <jean@maison.fr>", "Jean", "jean@maison.fr"},
      {"jean@maison.fr (Jean D.)", "Jean D.", "jean@maison.fr"},
      {"  jean@maison.fr  ", "jean@maison.fr", "jean@maison.fr"},
  };
  for (const Case& c : cases) {
    MailAddress a = ParseSender(c.text);
    EXPECT_EQ(a.name, c.name) << c.text;
    EXPECT_EQ(a.address, c.address) << c.text;
  }
  // Recipients split on | or on commas, but not on a comma inside a quoted name. An address alone
  // gets an empty name.
  auto to = ParseRecipients("a@x.fr|\"Dupont, Jean\" <j@y.fr>, b@z.fr");
  ASSERT_EQ(to.size(), 3u);
  EXPECT_EQ(to[0].name, "");
  EXPECT_EQ(to[1].name, "Dupont, Jean");
  EXPECT_EQ(to[1].address, "j@y.fr");
  // After an @ the domain is what follows it; for a host name without one, the first label is
  // dropped.
  EXPECT_EQ(GreetingDomain("jean@maison.fr"), "maison.fr");
  EXPECT_EQ(GreetingDomain("smtp.maison.fr"), "maison.fr");
  // Output is padded with = to whole groups of four: one byte gives two =, two bytes one, and four
  // bytes fill one group and pad the next with two.
  EXPECT_EQ(Base64Encode(""), "");
  EXPECT_EQ(Base64Encode("a"), "YQ==");
  EXPECT_EQ(Base64Encode("ab"), "YWI=");
  EXPECT_EQ(Base64Encode("abc\xFF"), "YWJj/w==");
  EXPECT_EQ(AttachmentType("photo.JPG"), "image/jpeg");
  EXPECT_EQ(AttachmentType("sans"), "application/octet-stream");
}

TEST(MailMessage, LinesOfAPlainMail) {
  MailParts p;
  p.from = ParseSender("Jean <jean@maison.fr>");
  p.to = ParseRecipients("a@x.fr|b@y.fr");
  p.subject = "Bilan";
  // | separates message lines, and a line starting with a dot gains one more dot, so "." becomes
  // ".." and "..deux" becomes "...deux".
  p.message = "Un|.|..deux";
  p.year = 2026, p.month = 3, p.day = 4, p.hour = 5, p.minute = 6, p.second = 7, p.weekDay = 3;
  // -90 minutes shows as -0130 in the Date line.
  p.utcOffsetMinutes = -90;
  p.localAddress = 0x7F000001;
  // Injected so the Message-ID is predictable; the ID joins the date digits, localAddress as eight
  // hex digits, this value and the sender's domain.
  p.randomHex8 = [] { return std::string("ABCDEF01"); };
  std::vector<std::string> lines;
  std::string error;
  ASSERT_TRUE(BuildMailLines(p, lines, error));
  // Each recipient after the first goes on its own tab-indented line, and a comma ends every line
  // but the last.
  std::vector<std::string> expected = {
      "Message-ID: <LD20260304$7F000001.$ABCDEF01@maison.fr>", "From: \"Jean\" <jean@maison.fr>",
      "To: <a@x.fr>,", "\t<b@y.fr>", "Subject: Bilan", "Date: Wed, 4 Mar 2026 05:06:07 -0130", "MIME-Version: 1.0",
      "Content-Type: text/plain;", "\tcharset=\"iso-8859-1\"", "Content-Transfer-Encoding: 8Bit", "X-Priority: 3", "",
      "Un", "..", "...deux"};
  EXPECT_EQ(lines, expected);
  // A line break would start another header line, so the message is refused with this error text.
  p.subject = "Bilan\r\nBcc: x@y.z";
  EXPECT_FALSE(BuildMailLines(p, lines, error));
  EXPECT_EQ(error, "\"Subject\" field contains a line break.");
}
