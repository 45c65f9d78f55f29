// Text layers: conversions of their text, layout by justification, change notices, the drop-down
// of choices driven by a scripted pointer, and popping up over the screen.
#include "toolkit/controls/string_layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/menu.h"
#include "toolkit/controls/pop_up_menu.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/font.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"

namespace string_layer_test {
namespace {

// Records the selector name of each change notice in the order it arrives, so a test can check how
// many came as well as which.
class Heard : public rt::Object {
  TS_OBJECT(Heard)
 public:
  void updateBecause(rt::Object*, rt::Sel aspect) override { aspects.push_back(aspect.name()); }
  std::vector<std::string> aspects;
};
TS_CLASS(Heard, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

class StringLayerTest : public layertest::LayerFixture {
 protected:
  // Frees the test's objects before the base teardown runs, while the fixture's own setup is still
  // in place.
  void TearDown() override {
    for (rt::Object* o : owned) o->free();
    LayerFixture::TearDown();
  }
  // The new layer goes into owned and is freed by TearDown, so a test must not free it itself.
  StringLayer* text(const char* s) {
    StringLayer* l = StringLayer::str(StringLayer::staticClass(), s);
    owned.push_back(l);
    return l;
  }
  // Reads row by row, so pixel (x, y) lands at index (y - y0) * w + (x - x0) and two captures of
  // one area can be compared directly.
  std::vector<int> pixels(int x0, int y0, int w, int h) {
    std::vector<int> v;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) v.push_back(at(x, y));
    return v;
  }
  std::vector<rt::Object*> owned;
};

// Expected when the text has no leading integer, and also when asInt or asLong overflows upwards.
constexpr int32_t kNoInt = std::numeric_limits<int32_t>::max();
const double kNoReal = std::numeric_limits<double>::infinity();

TEST_F(StringLayerTest, ConvertsDecimalTextOnly) {
  // Conversion stops at the first character that doesn't fit: "  3.5e2x" gives 3 as an integer,
  // ending at the point, but 350.0 as a double, ending at the x. Below the range the two integer
  // forms differ: asLong clamps to the minimum, while asInt gives kNoInt even for the minimum
  // itself.
  const struct {
    const char* text;
    int32_t asInt, asLong;
    double asDouble;
  } cases[] = {
      {"12abc", 12, 12, 12.0},
      {"abc", kNoInt, kNoInt, kNoReal},
      {"", kNoInt, kNoInt, kNoReal},
      {"-2147483648", kNoInt, std::numeric_limits<int32_t>::min(), -2147483648.0},
      {"99999999999", kNoInt, kNoInt, 99999999999.0},
      {"-99999999999", kNoInt, std::numeric_limits<int32_t>::min(), -99999999999.0},
      {"  3.5e2x", 3, 3, 350.0},
      {"\t+7.25", 7, 7, 7.25},
      {".5", kNoInt, kNoInt, 0.5},
      {"1e", 1, 1, 1.0},
      {"2E-3", 2, 2, 0.002},
      {"1e999", 1, 1, kNoReal},
      // Forms a C library reads as numbers, which would pass any limit check.
      {"nan", kNoInt, kNoInt, kNoReal},
      {"inf", kNoInt, kNoInt, kNoReal},
      {"-Infinity", kNoInt, kNoInt, kNoReal},
      {"0x1F", 0, 0, 0.0},
  };
  StringLayer* l = text("");
  for (const auto& c : cases) {
    l->assignSTR(c.text);
    EXPECT_EQ(l->asInt(), c.asInt) << c.text;
    EXPECT_EQ(l->asLong(), c.asLong) << c.text;
    EXPECT_EQ(l->asDouble(), c.asDouble) << c.text;
    EXPECT_EQ(l->asFloat(), float(c.asDouble)) << c.text;
  }
}

TEST_F(StringLayerTest, FormatsAndCopiesWithinTheirBuffers) {
  StringLayer* l = text("");
  // Longer than sprintf keeps: the text is cut to 511 characters rather than refused.
  const std::string big(600, 'x');
  l->sprintf("%s", big.c_str());
  EXPECT_EQ(std::string(l->str()), std::string(511, 'x'));
  StringLayer* made = StringLayer::sprintfNew(StringLayer::staticClass(), "%d-%s", 42, "go");
  owned.push_back(made);
  EXPECT_STREQ(made->str(), "42-go");
  char out[8];
  // The filler makes an overrun visible. A limit of 4 counts the terminator, so "abc" and its NUL
  // fill out[0] to out[3] and out[4] must still be '#'.
  std::memset(out, '#', sizeof out);
  l->assignSTR("abcdefgh");
  l->asSTRMaxSize(out, 4);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(out[4], '#') << "nothing written past n";
  rt::CharString* id = l->asId();
  EXPECT_STREQ(id->str(), "abcdefgh");
  id->free();
}

TEST_F(StringLayerTest, PadsItsTextToTheCellsThatFit) {
  StringLayer* l = text("abc");
  const int m = l->font()->widthOfM();
  // Ten cells less three characters leave seven spaces. Centring puts three before the text and
  // the odd one after it, making four.
  l->extent(pt_make(10 * m, l->height()));
  rt::CharString* t = l->asText();
  EXPECT_STREQ(t->str(), "   abc    ");
  t->free();
  // With fewer cells than characters there is no padding, but the text still comes back whole.
  l->extent(pt_make(2 * m, l->height()));
  t = l->asText();
  EXPECT_STREQ(t->str(), "abc");
  t->free();
}

TEST_F(StringLayerTest, SizesAndPlacesItsText) {
  // An empty text has no width but still takes the height of its font.
  StringLayer* empty = text("");
  Font* f = empty->font();
  EXPECT_EQ(empty->extent(), pt_make(0, f->height()));

  StringLayer* l = text("Hello");
  const int tw = f->widthOf("Hello"), th = f->height();
  EXPECT_EQ(l->extent(), pt_make(tw, th));
  EXPECT_EQ(l->borderWidth(), 0);
  // Narrower than the text and taller: centred clips both sides; left sits at the top.
  l->extent(pt_make(tw - 10, th + 20));
  // Each half is rounded separately. With tw = 40 and th = 16 the origin is (15 - 20, 18 - 8) =
  // (-5, 10), so the text starts left of the layer and is clipped there.
  EXPECT_EQ(l->dispText()->origin(), pt_make((tw - 10) / 2 - tw / 2, (th + 20) / 2 - th / 2));
  l->justification('L');
  EXPECT_EQ(l->dispText()->origin(), PT(0));
  l->justification('R');
  EXPECT_EQ(l->dispText()->origin(), PT(0)) << "drawn from the left like 'L'";
  // The display text spans the whole layer here, not just the measured text.
  EXPECT_EQ(l->dispText()->extent(), pt_make(tw - 10, th + 20));

  StringLayer2* s2 = StringLayer2::str(StringLayer2::staticClass(), "abcd");
  owned.push_back(s2);
  // Width is counted in cells as wide as an M, not measured from the letters as StringLayer does
  // above.
  EXPECT_EQ(s2->extent(), pt_make(4 * f->widthOfM(), th));
  s2->maxValueSize(10);
  EXPECT_EQ(s2->extent(), pt_make(10 * f->widthOfM(), th));
}

TEST_F(StringLayerTest, TellsItsDependentsOfRealChangesOnly) {
  StringLayer* l = text("Same");
  l->attachTo(root);
  l->outsideOrigin(pt_make(10, 10));
  l->show();
  auto* h = rt::make<Heard>();
  owned.push_back(h);
  // Added after the layer is attached and shown, so the list holds only notices from the changes
  // below.
  l->addDependent(h);
  const PT size = l->extent();
  l->assignSTR("Same");
  EXPECT_TRUE(h->aspects.empty());
  l->assignSTR("Something much longer");
  EXPECT_EQ(h->aspects, std::vector<std::string>{"assignSTR:"});
  EXPECT_EQ(l->extent(), size) << "a longer text is clipped, not grown into";
  l->justification('L');
  // Repeating the same justification must add no notice, which the count of two confirms.
  l->justification('L');
  EXPECT_EQ(h->aspects.back(), "justification:");
  EXPECT_EQ(h->aspects.size(), 2u);
  // An index past the end returns 0 and notifies nobody; a valid one returns the character it
  // replaced.
  EXPECT_EQ(l->charAtPut(100, 'x'), 0);
  EXPECT_EQ(h->aspects.size(), 2u);
  EXPECT_EQ(l->charAtPut(0, 'Z'), 'S');
  EXPECT_EQ(l->str()[0], 'Z');
  l->removeDependent(h);
}

TEST_F(StringLayerTest, ChoicesDropDownBelowTheLayer) {
  StringLayer* l = text("beta");
  l->attachTo(root);
  l->outsideOrigin(pt_make(50, 40));
  l->show();
  auto* h = rt::make<Heard>();
  owned.push_back(h);
  l->addDependent(h);

  auto* one = rt::make<rt::OrdCltn>();
  one->add(rt::CharString::str(rt::CharString::staticClass(), "alpha"));
  l->selectionList(one);
  EXPECT_EQ(l->leftButtonAction(), 0) << "one choice shows nothing";
  rt::OrdCltn* kept = rt::make<rt::OrdCltn>();
  // Shares the "alpha" string with the first list, so it must be taken before selectionList(kept)
  // frees that list.
  kept->add(one->at(0));
  kept->add(rt::CharString::str(rt::CharString::staticClass(), "beta"));
  // The layer frees the list but not its strings, so the test keeps them for TearDown.
  for (int i = 0; i < 2; ++i) owned.push_back(kept->at(i));
  l->selectionList(kept);  // the old list is freed, not its elements

  // The first choice becomes the menu's title and the rest its children, so two choices give a
  // size of 1. The caller frees the menu.
  Menu* m = l->selectionMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->str(), "alpha");
  ASSERT_EQ(m->size(), 1u);
  EXPECT_EQ(m->isHighlighted(), 0);
  EXPECT_EQ(static_cast<Menu*>(m->children()->at(0))->isHighlighted(), 1) << "the current text";
  m->free();

  // Where the drop-down will hang: its title row (alpha) just below the layer.
  const PT below = pt_make(l->centerX(), l->adjacentBottom() + 6);
  screen.mouseMove(pt_x(below), pt_y(below));
  screen.button(present::kButtonLeft, true);
  // Consumes the press first, so leftButtonAction starts with the button already down. The move
  // and release are queued before the call because nothing else could supply them while it runs.
  while (EventQ::readEvent() != kEvLeftButtonDown) {
  }
  screen.advance(10);
  screen.mouseMove(pt_x(below), pt_y(below) + 1);
  screen.button(present::kButtonLeft, false);
  EXPECT_EQ(l->leftButtonAction(), 1);
  EXPECT_STREQ(l->str(), "alpha");
  EXPECT_EQ(h->aspects, std::vector<std::string>{"assignSTR:"});
  EXPECT_EQ(l->dropDown(), nullptr);

  // Dismissed outside: nothing changes.
  screen.mouseMove(300, 250);
  screen.button(present::kButtonLeft, true);
  while (EventQ::readEvent() != kEvLeftButtonDown) {
  }
  screen.button(present::kButtonLeft, false);
  // Returns 1 although nothing was picked: the result tells that choices were shown, not that the
  // text changed.
  EXPECT_EQ(l->leftButtonAction(), 1);
  EXPECT_STREQ(l->str(), "alpha");
  EXPECT_EQ(h->aspects.size(), 1u);
  l->removeDependent(h);
}

TEST_F(StringLayerTest, PopsUpInsideTheDisplayAndRestoresTheScreen) {
  StringLayer* l = text("Popped up over everything");
  SolidColor* green = SolidColor::withColorIndex(layertest::kGreen);
  l->insideColor(green);
  // The test drops its own hold at once; the layer still paints green, as the corner pixel below
  // shows.
  green->free();
  l->attachTo(root);
  Quad* area = popup_display_area();
  root->extent(area->extent());
  // Right and bottom are inclusive: with right at 639, x0 is 340 and 300 columns reach exactly to
  // 639.
  const int x0 = area->right() - 299, y0 = area->bottom() - 99;
  // Puts a second colour in the compared area, so the capture isn't one uniform fill.
  gp_fillWindowRect(gp_mainHwnd(), int16_t(x0 + 250), int16_t(y0 + 50), 20, 20, 3, layertest::kBlue);
  const std::vector<int> before = pixels(x0, y0, 300, 100);
  // Three pixels from the corner the layer can't fit, so it is moved back until its right edge
  // meets the display's.
  l->openAt(pt_make(area->right() - 3, area->bottom() - 3));
  EXPECT_LE(l->outsideRight(), area->right());
  EXPECT_LE(l->outsideBottom(), area->bottom());
  EXPECT_EQ(l->outsideRight(), area->right());
  EXPECT_EQ(at(l->outsideRight(), l->outsideBottom()), layertest::kGreen);
  l->closeUp();
  EXPECT_EQ(pixels(x0, y0, 300, 100), before);
  EXPECT_EQ(l->visible(), 0);
}

}  // namespace
}  // namespace string_layer_test
