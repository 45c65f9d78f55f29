// Check boxes: sizes, the mark drawn only while checked and enabled, a press followed to its
// release (flips only when released inside, never when disabled), and the label that flips its box.
#include "toolkit/controls/check_box.h"

#include <gtest/gtest.h>

#include "toolkit/display/disp_text.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "runtime/ord_cltn.h"
#include "toolkit/layer_fixture.h"

namespace check_box_test {
namespace {

class CheckBoxTest : public layertest::LayerFixture {
 protected:
  void click(PT down, PT up) {
    screen.mouseMove(pt_x(down), pt_y(down));
    screen.button(present::kButtonLeft, true);
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
    screen.mouseMove(pt_x(up), pt_y(up));
    screen.button(present::kButtonLeft, false);
  }
  // Pixels of the mark that show colour index 0.
  int markPixels(CheckBoxLayer* b) {
    int n = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        if (CheckBoxLayer::kCheckImage[y][x] == 'X' && at(b->left() + x, b->top() + y) == 0) ++n;
    return n;
  }
};

TEST_F(CheckBoxTest, ClicksFlipTheBoxAndTheMarkFollows) {
  CheckBoxLayer* b = CheckBoxLayer::create();
  made.push_back(b);
  b->attachTo(root);
  b->outsideOrigin(pt_make(30, 30));
  b->show();
  EXPECT_EQ(b->extent(), pt_make(12, 12));
  EXPECT_EQ(b->outsideExtent(), pt_make(16, 16));
  EXPECT_EQ(b->isChecked(), 0);
  const PT in = b->center(), out = pt_make(200, 200);
  click(in, out);
  EXPECT_EQ(b->leftButtonDown(), 1);
  EXPECT_EQ(b->isChecked(), 0) << "released outside";
  click(in, in);
  EXPECT_EQ(b->leftButtonDown(), 1);
  EXPECT_EQ(b->isChecked(), 1);
  EXPECT_EQ(markPixels(b), 29) << "every pixel of the mark";
  b->enabled(0);
  b->drawCheck();
  EXPECT_EQ(markPixels(b), 0) << "a disabled box shows no mark";
  click(in, in);
  EXPECT_EQ(b->leftButtonDown(), 1);
  EXPECT_EQ(b->isChecked(), 1) << "a disabled box does not flip";
}

// The mark as drawn on paper: X is ink (colour index 0), a dot the box's white.
const char* const kMarkRows[12] = {
    "............", "............", ".........XX.", "........XXX.", ".......XXX..", ".X....XXX...",
    ".XX..XXX....", ".XXXXXX.....", "..XXXX......", "...XX.......", "............", "............",
};

TEST_F(CheckBoxTest, TheInsideIsWhiteWithTheMarkOrLightGreyWhenDisabled) {
  // Stand-ins for the named colours, told apart from the fixture's own.
  SolidColor* white = stdWhite;
  SolidColor* grey = stdLightGrey;
  stdWhite = SolidColor::withColorIndex(layertest::kBlue);
  stdLightGrey = SolidColor::withColorIndex(layertest::kGreen);
  CheckBoxLayer* b = CheckBoxLayer::create();
  made.push_back(b);
  b->attachTo(root);
  b->outsideOrigin(pt_make(30, 30));
  b->show();
  const struct {
    int checked, enabled;
    bool mark;
    int colour;
  } cases[] = {{0, 1, false, layertest::kBlue}, {1, 1, true, layertest::kBlue}, {1, 0, false, layertest::kGreen},
               {0, 0, false, layertest::kGreen}};
  for (const auto& c : cases) {
    b->checked(c.checked);
    b->enabled(c.enabled);
    b->drawCheck();
    int wrong = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const int want = c.mark && kMarkRows[y][x] == 'X' ? 0 : c.colour;
        wrong += at(b->left() + x, b->top() + y) != want;
      }
    EXPECT_EQ(wrong, 0) << "checked " << c.checked << " enabled " << c.enabled;
  }
  // The looks of a press: light grey without the mark while the pointer is inside, white with the
  // mark of the state when it is outside, and white again at the release.
  b->enabled(1);
  b->checked(1);
  const struct {
    const char* look;
    CheckBoxLayer* (CheckBoxLayer::*step)();
    bool mark;
    int colour;
  } looks[] = {{"pressed inside", &CheckBoxLayer::leftButtonDownInBounds, false, layertest::kGreen},
               {"pointer outside", &CheckBoxLayer::leftButtonDownOutOfBounds, true, layertest::kBlue},
               {"released", &CheckBoxLayer::myLeftButtonUp, false, layertest::kBlue}};
  for (const auto& l : looks) {
    (b->*l.step)();
    int wrong = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const int want = l.mark && kMarkRows[y][x] == 'X' ? 0 : l.colour;
        wrong += at(b->left() + x, b->top() + y) != want;
      }
    EXPECT_EQ(wrong, 0) << l.look;
  }
  stdWhite->free();
  stdLightGrey->free();
  stdWhite = white;
  stdLightGrey = grey;
}

TEST_F(CheckBoxTest, TheLabelCarriesItsBoxAndFlipsIt) {
  LabelCheckBox* l = LabelCheckBox::str("Auto");
  made.push_back(l);
  l->attachTo(root);
  l->outsideOrigin(pt_make(40, 60));
  l->show();
  const PT t = l->dispText()->extent();
  EXPECT_EQ(l->extent(), pt_make(pt_x(t) + 18, std::max<int>(pt_y(t), 12) + 4));
  CheckBoxLayer* b = l->checkBox();
  EXPECT_EQ(b->outsideLeft(), l->left());
  EXPECT_EQ(pt_x(l->dispText()->origin()), b->outsideWidth() + 8);
  EXPECT_EQ(b->centerY(), l->centerY());
  // The text's middle on the label's vertical centre too (inside coordinates).
  EXPECT_EQ(pt_y(l->dispText()->origin()) + pt_y(t) / 2, l->height() / 2);
  click(pt_make(l->right() - 3, l->centerY()), pt_make(l->right() - 3, l->centerY()));
  EXPECT_EQ(l->leftButtonDown(), 1);
  EXPECT_EQ(l->isChecked(), 1);
  l->labelLeft();
  EXPECT_EQ(pt_x(l->dispText()->origin()), 2);
  EXPECT_EQ(b->outsideLeft(), l->left() + pt_x(t) + 4);
  EXPECT_EQ(b->centerY(), l->centerY());
  EXPECT_EQ(pt_y(l->dispText()->origin()) + pt_y(t) / 2, l->height() / 2);
}

// The label is its box's dependent, a box put in place of another takes over, the formatting
// factory labels as printf formats, and a box shown or hidden with its label only takes the flag.
TEST_F(CheckBoxTest, TheLabelDependsOnItsBoxAndFormatsItsText) {
  LabelCheckBox* l = LabelCheckBox::sprintfNew(" Height (%s)    ", "nm");
  made.push_back(l);
  EXPECT_STREQ(l->dispText()->str(), " Height (nm)    ");
  const auto depends = [l](CheckBoxLayer* b) {
    rt::OrdCltn* d = b->eachDependent();
    const bool in = d && d->contains(l);
    if (d) d->free();
    return in;
  };
  ASSERT_NE(l->checkBox(), nullptr);
  EXPECT_TRUE(depends(l->checkBox()));
  CheckBoxLayer* other = CheckBoxLayer::create();
  l->checkBox(other);
  EXPECT_EQ(l->checkBox(), other);
  EXPECT_EQ(other->backLayer(), l);
  EXPECT_TRUE(depends(other));
  l->attachTo(root);
  l->outsideOrigin(pt_make(40, 60));
  l->show();
  other->checked(1);
  other->drawCheck();
  const int before = markPixels(other);
  EXPECT_EQ(before, 29);
  // Hidden with the label: the box keeps its picture and its place in the clip lists until the
  // label's own repair.
  RectList* clip = other->clipList();
  other->setVisible(0);
  EXPECT_EQ(other->visible(), 0);
  EXPECT_EQ(other->clipList(), clip);
  EXPECT_EQ(markPixels(other), before);
  other->setVisible(1);
  EXPECT_EQ(other->visible(), 1);
}

}  // namespace
}  // namespace check_box_test
