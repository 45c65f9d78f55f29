// The text block: rows and columns from a message's lines, word wrapping, writing at cells, wide
// rows with their marks, and the size rule.
#include "toolkit/controls/text_layer.h"

#include <gtest/gtest.h>

#include <string>

#include "support/heard_aspects.h"
#include "support/rt_errors.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"

namespace text_layer_test {
namespace {

class TextLayerTest : public layertest::LayerFixture {};

TEST_F(TextLayerTest, RowsAndColumnsComeFromTheLines) {
  struct Case {
    const char* text;
    int rows, cols;
  } const cases[] = {{"ab\ncd", 2, 2}, {"ab\ncd\n", 2, 2}, {"ab\ncd\n\n", 3, 2}, {"", 1, 0}, {"x\nlonger\ny", 3, 6}};
  for (const Case& c : cases) {
    TextLayer* t = TextLayer::str(c.text);
    EXPECT_EQ(t->rows(), c.rows) << c.text;
    EXPECT_EQ(t->cols(), c.cols) << c.text;
    t->free();
  }
  TextLayer* t = TextLayer::str("x\nlonger\ny");
  EXPECT_EQ(t->rowText(0), "x     ");
  EXPECT_EQ(t->rowText(2), "y     ");
  Font* f = t->font();
  const int d = int(0.1 * f->height());
  EXPECT_EQ(t->extent(), pt_make(f->widthOf("longer"), d + (f->height() + d) * 3));
  t->free();
  TextLayer* tiny = TextLayer::rowsCols(0, 0);
  EXPECT_EQ(tiny->rows(), 1);
  EXPECT_EQ(tiny->cols(), 1);
  tiny->free();
}

TEST_F(TextLayerTest, WordWrapBreaksAtBlanksOrInsideLongWords) {
  TextLayer* t = TextLayer::rowsCols(2, 10);
  t->assignSTR("aaaaaaaa bbbbbbb cccccccc");
  EXPECT_EQ(t->rowText(0), "aaaaaaaa  ");
  EXPECT_EQ(t->rowText(1), "bbbbbbb   ");
  t->assignSTR("abcdefghijklmnop");
  EXPECT_EQ(t->rowText(0), "abcdefghij");
  EXPECT_EQ(t->rowText(1), "klmnop    ");
  t->assignSTR("one\ntwo three");
  EXPECT_EQ(t->rowText(0), "one       ");
  EXPECT_EQ(t->rowText(1), "two three ");
  // A long text is wrapped as far as the rows go, not cut to a fixed work area first.
  TextLayer* big = TextLayer::rowsCols(300, 10);
  std::string words;
  for (int i = 0; i < 700; ++i) words += "word ";  // 3500 characters, two words a row
  big->assignSTR(words.c_str());
  EXPECT_EQ(big->rowText(299), "word word ");
  big->free();
  t->atColRowPutSTR(pt_make(9, 0), "XYZ");
  EXPECT_EQ(t->rowText(0), "one      X");
  t->atColRowPutSTR(pt_make(10, 0), "Q");
  t->atColRowPutSTR(pt_make(0, 2), "Q");
  EXPECT_EQ(t->rowText(0), "one      X");
  t->free();
}

// Edges of the wrap and of the cell writes: a word that fills its row exactly is broken there
// (the blank after it starts the next row); a column or row of -1 is ignored. A block made by
// rows and columns is sized by M widths with a margin on each side.
TEST_F(TextLayerTest, WrapAndCellEdges) {
  TextLayer* t = TextLayer::rowsCols(3, 10);
  Font* f = t->font();
  const int d = int(0.1 * f->height());
  EXPECT_EQ(t->extent(), pt_make(10 * f->widthOfM() + 2 * d, d + (f->height() + d) * 3));
  struct Case {
    const char* text;
    const char* rows[3];
  } const cases[] = {
      {"abcdefghi jk", {"abcdefghi ", "jk        ", "          "}},  // 9 + blank: fits
      {"abcdefghij kl", {"abcdefghij", " kl       ", "          "}},  // 10: broken at the scan
      {"abcdefghijk lm", {"abcdefghij", "k lm      ", "          "}},
      {"ab cdefghijk", {"ab        ", "cdefghijk ", "          "}},  // back to the last blank
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    t->assignSTR(c.text);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(t->rowText(r), c.rows[r]) << r;
  }
  t->assignSTR("");
  const struct {
    int col, row;
    const char* row0;
  } puts[] = {{-1, 1, "          "}, {0, -1, "          "}, {0, 3, "          "},
              {10, 0, "          "}, {0, 0, "Q         "}, {9, 0, "Q        Q"}};
  for (const auto& p : puts) {
    t->atColRowPutSTR(pt_make(p.col, p.row), "Q");
    EXPECT_EQ(t->rowText(0), p.row0) << p.col << "," << p.row;
  }
  EXPECT_EQ(t->rowText(2), "          ");
  t->free();
}

// A new block is one row of 20 M widths with its margins; a colour, background or font change is
// announced once under its own name (the same colour again is no change), the background becomes
// the inside colour, and a new font sizes the block again.
TEST_F(TextLayerTest, NewBlockAndAnnouncedChanges) {
  TextLayer* t = TextLayer::create();
  EXPECT_EQ(t->rows(), 1);
  EXPECT_EQ(t->cols(), 20);
  Font* f = t->font();
  const int d = int(0.1 * f->height());
  EXPECT_EQ(t->extent(), pt_make(20 * f->widthOfM() + 2 * d, d + f->height() + d));
  SolidColor* red = SolidColor::withColorIndex(layertest::kRed);
  SolidColor* red2 = SolidColor::withColorIndex(layertest::kRed);
  SolidColor* green = SolidColor::withColorIndex(layertest::kGreen);
  t->color(red);
  auto* ear = new HeardAspects;
  t->addDependent(ear);
  t->color(red2);
  EXPECT_TRUE(ear->heard.empty()) << "the same colour";
  t->color(green);
  t->backgroundColor(red);
  ASSERT_NE(t->color(), nullptr);
  EXPECT_EQ(t->color()->colorIndex(), layertest::kGreen);
  auto* inside = static_cast<SolidColor*>(t->insideColor());
  ASSERT_NE(inside, nullptr);
  EXPECT_EQ(inside->colorIndex(), layertest::kRed);
  Font* big = Font::fontName("Courier New(-24)");
  ASSERT_NE(big, nullptr);
  t->font(big);
  EXPECT_EQ(ear->heard, (std::vector<std::string>{"color:", "backgroundColor:", "font:"}));
  const int bd = int(0.1 * big->height());
  EXPECT_EQ(t->extent(), pt_make(20 * big->widthOfM() + 2 * bd, bd + big->height() + bd));
  big->free();
  t->removeDependent(ear);
  ear->free();
  for (SolidColor* c : {red, red2, green}) c->free();
  // Wrapping needs the cells a text or a size made.
  RtErrors errors;
  t->assignSTR("abc");
  ASSERT_GE(errors.count(), 1u);
  EXPECT_NE(errors.last().find("ERR_NO_MEM"), std::string::npos) << errors.last();
  t->free();
}

TEST_F(TextLayerTest, WideMessagesKeepAMarkOnEveryRow) {
  const char16_t text[] = {0xFEFF, u'a', u'b', u'\n', u'c', 0};
  TextLayer* t = TextLayer::str(reinterpret_cast<const char*>(text));
  EXPECT_TRUE(t->wide());
  EXPECT_EQ(t->rows(), 2);
  EXPECT_EQ(t->cols(), 2);
  EXPECT_EQ(t->wideRowText(0), u"ab");
  EXPECT_EQ(t->wideRowText(1), u"c ");
  t->free();
}

}  // namespace
}  // namespace text_layer_test
