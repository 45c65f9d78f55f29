// The radio box: column and row layouts with and without a title and border, and pushes that keep
// exactly one button in.
#include "toolkit/controls/radio_box.h"

#include <gtest/gtest.h>

#include "toolkit/controls/button.h"
#include "toolkit/controls/obj_vw.h"
#include "toolkit/controls/string_layer.h"

#include <cfloat>
#include "toolkit/layer_fixture.h"

namespace radio_box_test {
namespace {

// Builds its boxes under the root layer that the fixture supplies.
class RadioBoxTest : public layertest::LayerFixture {
 protected:
  // Returns a box that is already laid out, with a column and a border of 2 as defaults. A null
  // title makes an untitled box. At most three buttons can be asked for, as there are only three
  // texts. The test releases the box with deleteLayer.
  RadioBox* box(const char* title, int n, int border = 2, int vertical = 1) {
    RadioBox* r = title ? RadioBox::titleSTR(title) : RadioBox::create();
    r->borderWidth(border);
    r->attachTo(root);
    r->vertical(vertical);
    const char* texts[] = {"Printer", "File", "A much longer one"};
    for (int i = 0; i < n; ++i) r->addButton(Button::str(DialogButton::staticClass(), texts[i]));
    // Layout comes last because it depends on the border, the direction and the buttons set above,
    // and the tests measure its result.
    r->format();
    return r;
  }
};

TEST_F(RadioBoxTest, ColumnsAndRowsAroundTheirTitle) {
  RadioBox* r = box("Destination", 2);
  const int g = r->gap();
  EXPECT_EQ(g, r->titleLabel()->outsideHeight() / 2);
  Layer* a = r->buttons()[0];
  Layer* b = r->buttons()[1];
  // Buttons are stretched to a common size although their texts differ in length.
  EXPECT_EQ(a->outsideExtent(), b->outsideExtent());
  const int W = std::max<int>(a->outsideWidth(), r->titleLabel()->outsideWidth());
  // One gap on each side of the widest element, which may be the title.
  EXPECT_EQ(r->width(), W + 2 * g);
  EXPECT_EQ(r->titleLabel()->outsideTop(), r->top() + g);
  EXPECT_EQ(a->outsideTop(), r->titleLabel()->adjacentBottom() + g);
  EXPECT_EQ(b->outsideTop(), a->adjacentBottom() + g);
  // adjacentBottom is already one pixel past the button, so subtracting the top gives the height
  // without adding one.
  EXPECT_EQ(r->height(), b->adjacentBottom() + g - r->top());
  EXPECT_EQ(a->centerX(), r->centerX());
  r->deleteLayer();

  RadioBox* flat = box("Destination", 2, 0);
  const int fg = flat->gap();
  // Without a border the title sits on the top edge itself, and the space under the last button
  // grows from one gap to two.
  EXPECT_EQ(flat->titleLabel()->outsideTop(), flat->top());
  EXPECT_EQ(flat->height(), flat->buttons()[1]->adjacentBottom() + 2 * fg - flat->top());
  flat->deleteLayer();

  RadioBox* row = box("Format", 3, 0, 2);
  EXPECT_EQ(row->width(), row->buttons()[2]->adjacentRight() + 4 * row->gap() - row->left());
  row->deleteLayer();

  RadioBox* bare = box(nullptr, 2);
  // The gap derives from the title's height, so an untitled box has none and its buttons touch.
  EXPECT_EQ(bare->gap(), 0);
  EXPECT_EQ(bare->buttons()[1]->outsideTop(), bare->buttons()[0]->adjacentBottom());
  bare->deleteLayer();
}

// The box's size against its buttons' and title's extents, for each layout: a column or a row
// (any flag but 1 is a row), with a border or without, with a title or without.
TEST_F(RadioBoxTest, EveryLayoutSizesItselfFromItsGap) {
  const struct {
    const char* title;
    int border, vertical;
    // A bordered column is W + 2g wide and ends one gap below its last button; without the border
    // these become four gaps and two. For untitled boxes g is 0, so their multipliers add nothing.
    int wGaps, hGaps;  // the gaps beyond the widest element (column) or last right edge (row)
  } cases[] = {
      {"Destination", 2, 1, 2, 1}, {"Destination", 1, 1, 2, 1}, {"Destination", 0, 1, 4, 2},
      {"Format", 2, 2, 1, 2},      {"Format", 0, 2, 4, 4},      {"Format", 1, 0, 1, 2},
      {"Format", 2, -1, 1, 2},     {nullptr, 0, 1, 4, 2},       {nullptr, 2, 2, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title ? c.title : "untitled") + " border " + std::to_string(c.border) + " vertical " +
                 std::to_string(c.vertical));
    RadioBox* r = box(c.title, 3, c.border, c.vertical);
    StringLayer* t = r->titleLabel();
    const int g = t ? t->outsideHeight() / 2 : 0;
    EXPECT_EQ(r->gap(), g);
    const auto& b = r->buttons();
    int W = 0, H = 0;
    // Measured after the layout, so these are the sizes of the stretched buttons; the next loop
    // then requires each button to have both.
    for (Layer* l : b) W = std::max<int>(W, l->outsideWidth()), H = std::max<int>(H, l->outsideHeight());
    for (Layer* l : b) EXPECT_EQ(l->outsideExtent(), pt_make(int16_t(W), int16_t(H)));
    if (c.vertical == 1) {
      // The title joins the maximum only after the buttons have been compared, because a wide
      // title widens the box but not the buttons.
      if (t) W = std::max<int>(W, t->outsideWidth());
      EXPECT_EQ(r->width(), W + c.wGaps * g);
      EXPECT_EQ(r->height(), b[2]->adjacentBottom() + c.hGaps * g - r->top());
      // The first element starts a gap below the top only with both a title and a border; a
      // borderless title and an untitled box start right at the top.
      const int first = t ? (c.border ? g : 0) : 0;
      EXPECT_EQ((t ? static_cast<Layer*>(t) : b[0])->outsideTop(), r->top() + first);
      for (Layer* l : b) EXPECT_EQ(l->centerX(), r->centerX());
    } else {
      if (t) H = std::max<int>(H, t->outsideHeight());
      EXPECT_EQ(r->height(), H + c.hGaps * g);
      EXPECT_EQ(r->width(), b[2]->adjacentRight() + c.wGaps * g - r->left());
      // In a row the first element is one gap in from the left with or without a border, unlike
      // the top of a column.
      EXPECT_EQ((t ? static_cast<Layer*>(t) : b[0])->outsideLeft(), r->left() + g);
      EXPECT_EQ(b[1]->outsideLeft(), b[0]->adjacentRight() + g);
      for (Layer* l : b) EXPECT_EQ(l->centerY(), r->centerY());
    }
    r->deleteLayer();
  }
}

TEST_F(RadioBoxTest, NewLooksSunkenInAColumnAndRefusesWhatIsNoButton) {
  RadioBox* r = RadioBox::create();
  EXPECT_EQ(r->appearsNear(), 0);
  EXPECT_EQ(r->looks3D(), 1);
  EXPECT_EQ(r->borderWidth(), 2);
  EXPECT_EQ(r->gap(), 0);
  EXPECT_EQ(r->titleLabel(), nullptr);
  r->attachTo(root);
  for (const char* text : {"Color", "White"}) r->addButton(Button::str(DialogButton::staticClass(), text));
  r->format();
  EXPECT_EQ(r->buttons()[1]->outsideTop(), r->buttons()[0]->adjacentBottom());  // a column
  {
    // Lives only in this block, so the single expected message comes from the refused layer and
    // not from the buttons added before.
    RtErrors errors;
    Layer* notAButton = rt::make<Layer>();
    r->addButton(notAButton);
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"bad button"});
    EXPECT_EQ(r->buttons().size(), 2u);
    // The box did not take the refused layer, so deleting the box would not release it.
    notAButton->free();
  }
  r->deleteLayer();
}

// Without a border the box draws its frame in yellow, gap pixels inside its edges.
TEST_F(RadioBoxTest, ABorderlessBoxDrawsItsFrameAGapInside) {
  RadioBox* r = box("Destination", 2, 0);
  // The box has to be drawn before its pixels can be read back.
  r->show();
  const int g = r->gap(), w = r->width(), h = r->height();
  // With a gap of 1, the point at g - 1 would fall on the edge of the box instead of between edge
  // and frame.
  ASSERT_GT(g, 1);
  const int x0 = r->left(), y0 = r->top();
  // The frame colour is sampled from the left line at half height and then compared with the
  // background, since if the two matched the checks below would mean nothing.
  const int yellow = at(x0 + g, y0 + h / 2);
  EXPECT_NE(yellow, r->insideColorIndex());
  const struct {
    int x, y;
    // Whether the pixel belongs to the frame, whose lines are one pixel wide: with a width of 100
    // and a gap of 8 the right line is at x = 91, and both 90 and 92 must be clear.
    bool frame;
  } points[] = {
      {g, h / 2, true},          {g - 1, h / 2, false},         {g + 1, h / 2, false},
      {w - 1 - g, h / 2, true},  {w - g, h / 2, false},         {w - 2 - g, h / 2, false},
      {w / 2, h - 1 - g, true},  {w / 2, h - g, false},         {w / 2, h - 2 - g, false},
      {g, h - 1 - g, true},      {w - 1 - g, h - 1 - g, true},
      // the corners beside the title, which covers the middle of the top line
      {w - 1 - g, g + 1, true},  {w - g, g + 1, false},         {w - 2 - g, g, true},
      {w - 2 - g, g - 1, false}, {g + 1, g, true},              {g, g + 1, true},
  };
  for (const auto& p : points)
    EXPECT_EQ(at(x0 + p.x, y0 + p.y) == yellow, p.frame) << p.x << "," << p.y;
  r->deleteLayer();
}

TEST_F(RadioBoxTest, OneButtonStaysIn) {
  RadioBox* r = box("Image Format", 3);
  auto* a = static_cast<Button*>(r->buttons()[0]);
  auto* b = static_cast<Button*>(r->buttons()[1]);
  auto* c = static_cast<Button*>(r->buttons()[2]);
  // Adding a button makes the box its client.
  EXPECT_EQ(a->client(), r);
  r->pushIn(a);
  EXPECT_EQ(a->pushedIn(), 1);
  // Reporting a push of b must also let a out; c, which was never in, stays out.
  r->userPushed(b);
  EXPECT_EQ(a->pushedIn(), 0);
  EXPECT_EQ(b->pushedIn(), 1);
  EXPECT_EQ(c->pushedIn(), 0);
  r->deleteLayer();
}

TEST(ObjectiveRow, LinesUpUnderItsHeading) {
  // FLT_MAX marks a coordinate as not set, and a row whose first six are all unset ends in "no".
  const float none[6] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  float one[6] = {FLT_MAX, FLT_MAX, 1.5f, FLT_MAX, FLT_MAX, FLT_MAX};
  // Zero is a real coordinate, so this row must read "yes"; testing for nonzero values would get
  // it wrong.
  const float first[6] = {0, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  const float sixth[6] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, -2};
  const float seventh[7] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, 3};
  struct Case {
    // The name is right-aligned in 12 columns. In the fifth field zero prints "none" and a
    // negative value prints its magnitude after a star, so -9.87 becomes "*  9.87X". With 1 in the
    // fourth field the row ends after the magnification, and the empty entry prints its name
    // alone, without padding.
    ObjectiveRow row;
    const char* text;
  } const cases[] = {
      {{"10X", "0.30", 10, 0, 0, none}, "         10X  0.30  10.0X    none   no "},
      {{"10X", "0.30", 10, 0, -9.87f, none}, "         10X  0.30  10.0X *  9.87X  no "},
      {{"10X", "0.30", 10, 0, 9.87f, one}, "         10X  0.30  10.0X    9.87X yes "},
      {{"Zoom", "0.10", 2.5f, 1, 7, one}, "        Zoom  0.10   2.5X "},
      {{"Empty", "", 0, 0, 0, none}, "Empty"},
      // The first and the sixth coordinate count; a seventh does not.
      {{"10X", "0.30", 10, 0, 0, first}, "         10X  0.30  10.0X    none  yes "},
      {{"10X", "0.30", 10, 0, 0, sixth}, "         10X  0.30  10.0X    none  yes "},
      {{"10X", "0.30", 10, 0, 0, seventh}, "         10X  0.30  10.0X    none   no "},
  };
  for (const Case& c : cases) EXPECT_EQ(objective_row_text(c.row), c.text) << c.text;
}

}  // namespace
}  // namespace radio_box_test
