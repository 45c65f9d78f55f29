// The text block: rows and columns from a message's lines, word wrapping, writing at cells, wide
// rows with their marks, and the size rule.
#include "toolkit/controls/text_layer.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/graphics/font.h"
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
