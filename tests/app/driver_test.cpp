// The lines of a LUDORA_DRIVE file as the driver reads them (carrying them out is covered by the
// tests/publications/driver_* cases).
#include <gtest/gtest.h>

#include "app/driver.h"

using namespace ludora;

TEST(DriveText, CommentsBlankLinesAndLineEnds) {
  // Files written on Windows end their lines with CR LF; "type" keeps the blanks of its text.
  std::vector<DriveLine> lines = ParseDriveText(
      "# a comment\r\n\r\n  click  Bouton vert \r\n   # indented comment\ntype  deux  mots \r\nquit\r\nkey ctrl+S");
  ASSERT_EQ(lines.size(), 4u);
  const struct {
    int number;
    const char* command;
    const char* rest;
  } expected[] = {{3, "click", "Bouton vert"}, {5, "type", " deux  mots "}, {6, "quit", ""}, {7, "key", "ctrl+S"}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].number, expected[i].number);
    EXPECT_EQ(lines[i].command, expected[i].command);
    EXPECT_EQ(lines[i].rest, expected[i].rest);
  }
}
