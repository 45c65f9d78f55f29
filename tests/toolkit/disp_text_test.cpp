// Displayable texts: defaults, sizing to text and font, change notices, colours
// as private copies, drawing clipped to the text's rectangle, greyed drawing,
// and the string operations.
#include "toolkit/display/disp_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "support/heard_aspects.h"
#include "toolkit/graphics/disp_medium.h"
#include "toolkit/graphics/font.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/geometry/rect_list.h"
#include "toolkit/resources/bit_map.h"

namespace disp_text_test {
namespace {

// Records the text writes that reach it and the rectangles of their clip lists.
class TextMedium : public DispMedium {
  TS_OBJECT(TextMedium)
 public:
  DispMedium* textWriteLengthAtFontForegroundBackgroundRuleClipBy(const char* text, int16_t length, PT at,
                                                                  rt::Object*, int32_t fg, int32_t bg, int32_t,
                                                                  Quad* clip) override {
    // The text is taken by its length, so it need not end in a zero byte. A write of "hi" at 10,20
    // in colours 4 and 5 becomes "hi 10,20 4/5".
    std::string r = std::string(text, size_t(length)) + " " + std::to_string(pt_x(at)) + "," +
                    std::to_string(pt_y(at)) + " " + std::to_string(fg) + "/" + std::to_string(bg);
    // Each rectangle of the clip list adds one bracket, so a write that arrives with an unexpected
    // number of rectangles fails the string comparison.
    for (Quad* q = clip; q; q = q->next())
      r += " [" + std::to_string(q->left()) + "," + std::to_string(q->top()) + " " + std::to_string(q->width()) +
           "x" + std::to_string(q->height()) + "]";
    writes.push_back(r);
    return this;
  }
  std::vector<std::string> writes;
};
TS_CLASS(TextMedium, DispMedium, "#SSiii", rt::Archivable::no, TS_FIELDS());

using DispTextTest = gptest::GpWindowFixture;

TEST_F(DispTextTest, SizesItselfToTextAndFontAndAnnouncesChanges) {
  DispText* t = DispText::create();
  EXPECT_STREQ(t->str(), "");
  EXPECT_EQ(t->font(), Font::defaultFont());
  auto* l = rt::make<HeardAspects>();
  t->addDependent(l);
  // Assigning equal text must stay silent, or dependents would be told of changes that did not
  // happen.
  t->assignSTR("");  // the same text: nothing
  EXPECT_TRUE(l->heard.empty());
  t->assignSTR("abc");
  Font* f = Font::defaultFont();
  EXPECT_EQ(t->extent(), pt_make(f->widthOf("abc"), f->height()));
  Font* big = Font::standard(6);
  t->font(big);
  EXPECT_EQ(t->extent(), pt_make(big->widthOf("abc"), big->height()));
  // Appending is announced under the same aspect as assigning, hence the second "assignSTR:" in
  // the list below.
  t->concatSTR("de");
  EXPECT_STREQ(t->str(), "abcde");
  EXPECT_EQ(t->length(), 5u);
  EXPECT_EQ(l->heard, (std::vector<std::string>{"assignSTR:", "font:", "assignSTR:"}));
  // The listener is taken off the text before it is freed, so the text is not left with a
  // dependent that no longer exists.
  t->removeDependent(l);
  l->free();
  t->free();
}

TEST_F(DispTextTest, ColoursAreOwnCopiesChangedOnlyWhenDifferent) {
  SolidColor* red = SolidColor::withColorIndex(2);
  DispText* t = DispText::str("x");
  auto* l = rt::make<HeardAspects>();
  t->addDependent(l);
  t->color(red);
  EXPECT_NE(t->color(), red);
  EXPECT_EQ(t->colorIndex(), 2);
  // The pointer is kept to show that a second colour object with the same index neither replaces
  // the copy nor sends a notice: one "color:" is heard for two assignments.
  SolidColor* kept = t->color();
  SolidColor* same = SolidColor::withColorIndex(2);
  t->color(same);
  EXPECT_EQ(t->color(), kept);
  EXPECT_EQ(l->heard, (std::vector<std::string>{"color:"}));
  red->free();  // the text's copy is its own
  EXPECT_EQ(t->colorIndex(), 2);
  t->removeDependent(l);
  for (rt::Object* o : std::initializer_list<rt::Object*>{same, l, t}) o->free();
}

TEST_F(DispTextTest, DrawsClippedToItsRectangleInItsColours) {
  auto* m = rt::make<TextMedium>();
  m->originExtent(0, pt_make(200, 100));
  SolidColor* fg = SolidColor::withColorIndex(4);
  // Four different indices are used, so the recorded pair shows which colour was taken and in
  // which position.
  fg->inverseColorIndex(7);
  SolidColor* bg = SolidColor::withColorIndex(5);
  bg->inverseColorIndex(8);
  DispText* t = DispText::str("hi");
  t->color(fg);
  t->backgroundColor(bg);
  // The clip spans x 0 to 15 and the text box x 10 to 40, y 20 to 32. What they share starts at
  // 10,20 and is 5 wide and 12 high, which is the rectangle expected in both writes.
  RectList* clip = RectList::node(pt_make(0, 0), pt_make(15, 100));
  t->displayAtSizeRuleClipByOn(pt_make(10, 20), pt_make(30, 12), 3, clip, m);
  t->highlight();
  t->displayAtSizeRuleClipByOn(pt_make(10, 20), pt_make(30, 12), 3, clip, m);
  // This box starts at x 100, beyond the clip's right edge at 15, so no write may reach the medium
  // and the list stays at two.
  t->displayAtSizeRuleClipByOn(pt_make(100, 20), pt_make(30, 12), 3, clip, m);  // outside the clip
  // Text colour first, then the background; highlighted, the inverse of each.
  EXPECT_EQ(m->writes, (std::vector<std::string>{"hi 10,20 4/5 [10,20 5x12]", "hi 10,20 7/8 [10,20 5x12]"}));
  clip->freeAll();
  for (rt::Object* o : std::initializer_list<rt::Object*>{fg, bg, t, m}) o->free();
}

// A greyed text shows only where the grey checkerboard has ink ((x + y) even
// from the text's corner); the other pixels keep what was under it. The
// reference is the same text drawn plainly.
TEST_F(DispTextTest, GreyedTextShowsThroughEveryOtherPixel) {
  const PT at = pt_make(3, 2);
  gp_setPaletteEntry(4, 0, 0, 255);
  gp_setPaletteEntry(6, 255, 255, 0);
  gp_setPaletteEntry(9, 0, 200, 0);
  DispText* t = DispText::str("Mg#");
  SolidColor* ink = SolidColor::withColorIndex(4);
  SolidColor* paper = SolidColor::withColorIndex(6);
  t->color(ink);
  t->backgroundColor(paper);
  const PT e = t->extent();
  // With the text placed at 3,2 this leaves a margin of 3 pixels left and right and 2 above and
  // below, where drawing outside the box would show.
  const PT whole = pt_add(e, pt_make(6, 4));
  BitMap* plain = BitMap::withImage(whole, nullptr, 8);
  BitMap* grey = BitMap::withImage(whole, nullptr, 8);
  // Both images start out filled with index 9, which neither the ink (4) nor the paper (6) uses,
  // so an untouched pixel can be recognised.
  for (BitMap* b : {plain, grey}) b->fillColorIndexAtSizeRuleClipBy(9, 0, whole, 3, b);
  // The reference has to be drawn before the mask is switched on, since both images come from the
  // same text object.
  t->displayAtSizeRuleClipByOn(at, e, 3, plain, plain);
  t->useMask(1);
  EXPECT_EQ(t->usesMask(), 1);
  t->displayAtSizeRuleClipByOn(at, e, 3, grey, grey);
  int shown = 0, kept = 0, inked = 0;
  for (int y = 0; y < pt_y(whole); ++y)
    for (int x = 0; x < pt_x(whole); ++x) {
      const int dx = x - pt_x(at), dy = y - pt_y(at);
      const bool inside = dx >= 0 && dy >= 0 && dx < pt_x(e) && dy < pt_y(e);
      // Inside the box, pixels the glyphs leave unpainted show the text's
      // background.
      const int32_t drawn = plain->valueAt(pt_make(x, y));
      // At the box's corner, 3,2, dx + dy is 0: ink 4 in the reference stays 4, and an unpainted 9
      // becomes paper 6. One pixel to the right the sum is 1, so 9 is expected whatever the
      // reference holds.
      const int32_t want = inside && (dx + dy) % 2 == 0 ? (drawn == 9 ? 6 : drawn) : 9;
      ASSERT_EQ(grey->valueAt(pt_make(x, y)), want) << x << "," << y;
      if (inside) ((dx + dy) % 2 == 0 ? shown : kept)++;
      if (inside && want == 4) ++inked;
    }
  // These counts keep the loop from passing on an empty box or on a text that left no ink.
  EXPECT_GT(shown, 0);
  EXPECT_GT(kept, 0);
  EXPECT_GT(inked,
            0);  // the glyphs themselves reached the image, not only the background
  for (rt::Object* o : std::initializer_list<rt::Object*>{ink, paper, t, plain, grey}) o->free();
}

// Numbers are read as decimal text only; no digits give the "not a number"
// answers.
TEST_F(DispTextTest, ReadsDecimalNumbersOnly) {
  const double inf = std::numeric_limits<double>::infinity();
  const int32_t none = std::numeric_limits<int32_t>::max();
  // Reading skips a leading space and stops at the first character that does not fit: "1.5e2" is 1
  // as a whole number but 150 as a double, and "0x1F" ends at the x with 0. "99999999999" is too
  // large for 32 bits and gives the "not a number" answer, while the double holds it.
  struct Row {
    const char* text;
    int32_t asLong;
    double asDouble;
  } rows[] = {
      {" -42abc", -42, -42},
      {"1.5e2", 1, 150},
      {"nan", none, inf},
      {"inf", none, inf},
      {"0x1F", 0, 0},
      {"", none, inf},
      {"+7", 7, 7},
      {"-2147483648", INT32_MIN, -2147483648.0},
      {"99999999999", none, 99999999999.0},
  };
  DispText* t = DispText::create();
  for (const Row& r : rows) {
    t->assignSTR(r.text);
    EXPECT_EQ(t->asLong(), r.asLong) << r.text;
    // asInt differs from asLong in one row: the smallest 32-bit value is answered as "not a
    // number".
    EXPECT_EQ(t->asInt(), r.asLong == INT32_MIN ? none : r.asLong) << r.text;
    EXPECT_EQ(t->asDouble(), r.asDouble) << r.text;
    // The expected value is narrowed too, because 99999999999 has no exact float.
    EXPECT_EQ(t->asFloat(), float(r.asDouble)) << r.text;
  }
  t->free();
}

TEST_F(DispTextTest, PassesStringOperationsToItsString) {
  DispText* t = DispText::str("Alpha");
  auto* l = rt::make<HeardAspects>();
  t->addDependent(l);
  rt::CharString* other = rt::CharString::str(rt::CharString::staticClass(), "alpha");
  // The plain comparison heeds case, A (65) sorting before a (97); the dictionary comparison
  // treats the two words as equal.
  EXPECT_LT(t->compare(other), 0);
  EXPECT_EQ(t->dictCompare(other), 0);
  EXPECT_EQ(t->dictCompareSTR("ALPHB"), -1);
  EXPECT_EQ(t->isEqualSTR("Alpha"), 1);
  EXPECT_EQ(t->isEqualSTR("alpha"), 0);
  EXPECT_EQ(t->isEqualSTR(nullptr), 0);
  // Four bytes hold three characters and the closing zero, so "Alpha" is cut to "Alp".
  char small[4];
  t->asSTRMaxSize(small, sizeof small);
  EXPECT_STREQ(small, "Alp");
  // The result is the inner string, not the text object, yet the change still goes through the
  // text: its extent grows and its dependents hear of it.
  EXPECT_EQ(t->strcat("-1"), t->charString());
  t->concat(other);
  EXPECT_STREQ(t->str(), "Alpha-1alpha");
  Font* f = Font::defaultFont();
  EXPECT_EQ(t->extent(), pt_make(f->widthOf("Alpha-1alpha"), f->height()));
  // One notice comes from strcat and one from concat; the comparisons and the copy before them
  // sent none.
  EXPECT_EQ(l->heard, (std::vector<std::string>{"assignSTR:", "assignSTR:"}));
  char* printed = nullptr;
  size_t n = 0;
  FILE* mem = open_memstream(&printed, &n);
  t->printOn(mem);
  // The stream must be closed before the buffer is read, as that is when the pointer and size are
  // brought up to date. The buffer then belongs to the caller, who frees it.
  std::fclose(mem);
  EXPECT_STREQ(printed, "Alpha-1alpha");
  std::free(printed);
  EXPECT_EQ(t->mask(nullptr), t);
  // A formatted text keeps at most 511 characters.
  DispText* cut = DispText::sprintf("%s-%d", std::string(600, 'x').c_str(), 7);
  // 600 characters plus "-7" make 602, so the cut falls within the x's and the number is lost.
  EXPECT_EQ(std::string(cut->str()), std::string(511, 'x'));
  DispText* whole = DispText::sprintf("%s%d", std::string(509, 'x').c_str(), 42);
  // 509 characters plus "42" make exactly 511, the longest text that is kept whole.
  EXPECT_EQ(std::string(whole->str()), std::string(509, 'x') + "42");
  cut->free();
  whole->free();
  t->removeDependent(l);
  for (rt::Object* o : std::initializer_list<rt::Object*>{other, l, t}) o->free();
}

}  // namespace
}  // namespace disp_text_test
