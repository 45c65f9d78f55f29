// The radio box: column and row layouts with and without a title and border, and pushes that keep
// exactly one button in.
#include "toolkit/controls/radio_box.h"

#include <gtest/gtest.h>

#include "toolkit/controls/button.h"
#include "toolkit/controls/obj_vw.h"

#include <cfloat>
#include "toolkit/layer_fixture.h"

namespace radio_box_test {
namespace {

class RadioBoxTest : public layertest::LayerFixture {
 protected:
  RadioBox* box(const char* title, int n, int border = 2, int vertical = 1) {
    RadioBox* r = title ? RadioBox::titleSTR(title) : RadioBox::create();
    r->borderWidth(border);
    r->attachTo(root);
    r->vertical(vertical);
    const char* texts[] = {"Printer", "File", "A much longer one"};
    for (int i = 0; i < n; ++i) r->addButton(Button::str(DialogButton::staticClass(), texts[i]));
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
  EXPECT_EQ(a->outsideExtent(), b->outsideExtent());
  const int W = std::max<int>(a->outsideWidth(), r->titleLabel()->outsideWidth());
  EXPECT_EQ(r->width(), W + 2 * g);
  EXPECT_EQ(r->titleLabel()->outsideTop(), r->top() + g);
  EXPECT_EQ(a->outsideTop(), r->titleLabel()->adjacentBottom() + g);
  EXPECT_EQ(b->outsideTop(), a->adjacentBottom() + g);
  EXPECT_EQ(r->height(), b->adjacentBottom() + g - r->top());
  EXPECT_EQ(a->centerX(), r->centerX());
  r->deleteLayer();

  RadioBox* flat = box("Destination", 2, 0);
  const int fg = flat->gap();
  EXPECT_EQ(flat->titleLabel()->outsideTop(), flat->top());
  EXPECT_EQ(flat->height(), flat->buttons()[1]->adjacentBottom() + 2 * fg - flat->top());
  flat->deleteLayer();

  RadioBox* row = box("Format", 3, 0, 2);
  EXPECT_EQ(row->width(), row->buttons()[2]->adjacentRight() + 4 * row->gap() - row->left());
  row->deleteLayer();

  RadioBox* bare = box(nullptr, 2);
  EXPECT_EQ(bare->gap(), 0);
  EXPECT_EQ(bare->buttons()[1]->outsideTop(), bare->buttons()[0]->adjacentBottom());
  bare->deleteLayer();
}

TEST_F(RadioBoxTest, OneButtonStaysIn) {
  RadioBox* r = box("Image Format", 3);
  auto* a = static_cast<Button*>(r->buttons()[0]);
  auto* b = static_cast<Button*>(r->buttons()[1]);
  auto* c = static_cast<Button*>(r->buttons()[2]);
  EXPECT_EQ(a->client(), r);
  r->pushIn(a);
  EXPECT_EQ(a->pushedIn(), 1);
  r->userPushed(b);
  EXPECT_EQ(a->pushedIn(), 0);
  EXPECT_EQ(b->pushedIn(), 1);
  EXPECT_EQ(c->pushedIn(), 0);
  r->deleteLayer();
}

TEST(ObjectiveRow, LinesUpUnderItsHeading) {
  const float none[6] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  float one[6] = {FLT_MAX, FLT_MAX, 1.5f, FLT_MAX, FLT_MAX, FLT_MAX};
  const float first[6] = {0, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
  const float sixth[6] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, -2};
  const float seventh[7] = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX, 3};
  struct Case {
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
