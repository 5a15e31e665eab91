// The parts of the web engine that need no engine running: the names the embedded-file scheme
// serves and the decoding of script links.
#include <gtest/gtest.h>

#include <QUrl>

#include "platform/web/web_engine.h"

using namespace ludora;

TEST(WebEngine, EmbeddedNameIsTheFileNamePartOfTheAddress) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"ludora-ie:lesson.htm", "lesson.htm"},
      {"ludora-ie:img/rouge.png", "rouge.png"},            // relative links inside embedded pages
      {"ludora-ie:a/b/style.css?v=2#top", "style.css"},    // no query, no fragment
      {"ludora-ie:Le%C3%A7on%20web.htm", "Le\xE7on web.htm"},  // decoded, in the publication's characters
      {"ludora-ie:dossier\\image.gif", "image.gif"},
      {"ludora-ie:", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EmbeddedNameOfUrl(QUrl(QString::fromUtf8(c.url))), c.name) << c.url;
  // The name is cut at 2055 characters.
  EXPECT_EQ(EmbeddedNameOfUrl(QUrl("ludora-ie:" + QString(3000, 'a'))).size(), 2055u);
}

TEST(WebEngine, ScriptLinksAreDecodedIntoScriptLines) {
  const struct {
    const char* encoded;
    const char* script;
  } cases[] = {
      {"GotoPage%20%22Deux%22", "GotoPage \"Deux\""},
      {"SetVar%20%22[A]%22%20%221%22%B6GotoPage%20%22B%22", "SetVar \"[A]\" \"1\"\r\nGotoPage \"B\""},  // cp1252 "¶"
      {"AlertBox%20%22%C3%89t%C3%A9%22%C2%B6Exit", "AlertBox \"\xC9t\xE9\"\r\nExit"},          // UTF-8 from the engine
      {"100%25%20s%FBr%zz%4", "100% s\xFBr%zz%4"},  // bad escapes stay as they are
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeScriptLink(c.encoded), c.script) << c.encoded;
}

TEST(WebEngine, ScriptLinkAddressesWithAStrayPercentKeepTheirEscapes) {
  const struct {
    const char* url;
    const char* script;
  } cases[] = {
      {"ludora:AlertBox%20%22A%22%20%22100%%20%C3%A9%22", "AlertBox \"A\" \"100% \xE9\""},
      {"ludora:SetVar%20%22[P]%22%20%225%%22%C2%B6Exit", "SetVar \"[P]\" \"5%\"\r\nExit"},
      {"ludora:A%2", "A%2"},
      {"ludora:100%25%20et%25zz", "100% et%zz"},  // no stray "%": decoded once
      {"MaPublication:GotoPage%20%22Deux%22", "GotoPage \"Deux\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ScriptLinkOfUrl(QUrl(QString::fromUtf8(c.url))), c.script) << c.url;
}
