// ludora-tool render: the player beside the tool renders a page offscreen.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/png_image.h"
#include "common/test_util.h"
#include "tools/tool_run.h"

using namespace ludora::test;

namespace {

// Each test gets a fresh TempDir with colours.pub packed in it: two 64 x 48 pages, red then blue.
class Render : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef LUDORA_WITH_PLAYER
    // A skip in SetUp also skips the test body.
    GTEST_SKIP() << "the player is not built here";
#endif
    // Page colours are Windows colour values (0x00BBGGRR): red, then blue.
    WriteFileBytes(dir_.file("pub/RUNTIME.SRC"),
                   "TITLE=Couleurs\nBUILD=1\nSCREENWIDTH=64\nSCREENHEIGHT=48\n"
                   "NEWPAGE=Un\nPAGECOLOR=255\n"
                   "NEWPAGE=Deux\nPAGECOLOR=16711680\n");
    int rc;
    std::string out = ToolRun("pack " + dir_.file("pub") + " " + dir_.file("colours.pub"), &rc);
    // A failed pack stops the test, since every case renders colours.pub.
    ASSERT_EQ(rc, 0) << out;
  }

  // The colour of every pixel of the picture when they all share one, else a message.
  static std::string OnlyColour(const std::string& file) {
    PngImage image;
    std::string error;
    // A failure returns its message as the result, so the caller's EXPECT_EQ shows why no colour
    // came out.
    if (!ReadPng(file, image, &error)) return error;
    // 64 x 48 is the SCREENWIDTH and SCREENHEIGHT of the publication, so any other size is
    // reported.
    if (image.width != 64 || image.height != 48)
      return "size " + std::to_string(image.width) + " x " + std::to_string(image.height);
    // Each pixel is compared with the top-left one, and the first that differs is named.
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (image.At(x, y) != image.At(0, 0))
          return "differs at " + std::to_string(x) + "," + std::to_string(y) + ": " + ColorText(image.At(x, y));
    return ColorText(image.At(0, 0));
  }

  TempDir dir_;
};

}  // namespace

TEST_F(Render, PageByNumberOrNameGivesItsColour) {
  const struct {
    const char* page;
    const char* colour;
  } cases[] = {{"2", "#0000FF"}, {"deux", "#0000FF"}, {"Deux", "#0000FF"}, {"1", "#FF0000"}, {"Un", "#FF0000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    std::string png = dir_.file(std::string("page-") + c.page + ".png");
    int rc;
    // The arguments are the publication, the page, then the PNG to write.
    std::string out = ToolRun("render " + dir_.file("colours.pub") + " " + c.page + " " + png, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(OnlyColour(png), c.colour);
  }
}

TEST_F(Render, FailuresNameWhatFailedAndWriteNothing) {
  // A publication that ends in its start-up script never shows a page to render.
  WriteFileBytes(dir_.file("quits/RUNTIME.SRC"), "TITLE=Court\nBUILD=1\nSTARTUPACTION=Exit \"\" \"\"\nNEWPAGE=Un\n");
  int rc;
  ToolRun("pack " + dir_.file("quits") + " " + dir_.file("quits.pub"), &rc);
  ASSERT_EQ(rc, 0);
  // No case here succeeds, so out.png must never appear.
  const std::string colours = dir_.file("colours.pub"), png = dir_.file("out.png");
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {colours + " Trois " + png, "has no page \"Trois\""},
      {colours + " 0 " + png, "has no page \"0\""},
      {colours + " 3 " + png, "has no page \"3\""},
      {dir_.file("missing.pub") + " 1 " + png, dir_.file("missing.pub") + ": not found"},
      {dir_.file("quits.pub") + " 1 " + png, "the player did not render page 1"},
      {colours + " 1 " + png + " --frob", "unknown option --frob"},
      {colours + " 1", "usage: render"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out = ToolRun("render " + c.args, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // Checked after every case, so no failure may leave even a partial picture.
    EXPECT_FALSE(std::filesystem::exists(png));
  }
}

// thumbnail: the start page as the player renders it, or a screen saver's preview picture, made
// no larger than the size asked, proportions kept.
TEST_F(Render, ThumbnailShowsTheStartPageOrThePreviewPicture) {
  // A one-page red publication, to be packed with a blue preview picture that differs from its
  // page.
  WriteFileBytes(dir_.file("saver/RUNTIME.SRC"), "TITLE=Veille\nBUILD=1\nSCREENWIDTH=64\nSCREENHEIGHT=48\nNEWPAGE=Un\nPAGECOLOR=255\n");
  int rc;
  // Page 2 of colours.pub is blue; it is rendered into the saver folder so pack packs it and
  // --preview can name it.
  std::string out = ToolRun("render " + dir_.file("colours.pub") + " 2 " + dir_.file("saver/bleu.png"), &rc);
  ASSERT_EQ(rc, 0) << out;
  // --mode 1 with --preview bleu.png packs the saver, whose thumbnail must show this picture
  // rather than its red page.
  out = ToolRun("pack " + dir_.file("saver") + " " + dir_.file("saver.scr") + " --mode 1 --preview bleu.png", &rc);
  ASSERT_EQ(rc, 0) << out;
  const struct {
    std::string file, size;
    int width, height;
    std::string colour;
  } cases[] = {
      {dir_.file("colours.pub"), "32", 32, 24, "#FF0000"},   // the start page, made smaller
      {dir_.file("colours.pub"), "256", 64, 48, "#FF0000"},  // never made larger
      {dir_.file("saver.scr"), "16", 16, 12, "#0000FF"},     // the preview picture, not the page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.size);
    const std::string png = dir_.file("thumb.png");
    // Removing the previous case's picture keeps a leftover file from passing this one.
    std::filesystem::remove(png);
    out = ToolRun("thumbnail " + c.file + " " + png + " " + c.size, &rc);
    // Sizes keep the 4:3 shape of 64 x 48: asking for 32 gives 32 x 24, and 256 stays 64 x 48.
    ASSERT_EQ(rc, 0) << out;
    PngImage image;
    ASSERT_TRUE(ReadPng(png, image));
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    // Only the centre pixel is compared.
    EXPECT_EQ(ColorText(image.At(image.width / 2, image.height / 2)), c.colour);
  }
  // A size of 0, a size that is not a number, and a missing publication must each fail with status
  // 1 and write no picture.
  for (const std::string& bad : {dir_.file("colours.pub") + " " + dir_.file("t.png") + " 0",
                                 dir_.file("colours.pub") + " " + dir_.file("t.png") + " big",
                                 dir_.file("missing.pub") + " " + dir_.file("t.png") + " 32"}) {
    SCOPED_TRACE(bad);
    ToolRun("thumbnail " + bad, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.file("t.png")));
  }
}
