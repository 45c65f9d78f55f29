// The chooser: the grid of equal buttons numbered down the columns, items shown on a page, one- and
// several-choice selection with its reports, and selection by program.
#include "toolkit/controls/chooser.h"

#include <gtest/gtest.h>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "model/startup/startup_options.h"
#include "toolkit/controls/button.h"
#include "toolkit/graphics/font.h"
#include "toolkit/layer_fixture.h"
#include "support/rt_errors.h"

namespace chooser_test {
namespace {

// A dependent that counts the chooser's reports of a user's push; other aspects pass through
// uncounted.
class Reports : public rt::Object {
  TS_OBJECT(Reports)
 public:
  void updateBecause(rt::Object* sender, rt::Sel aspect) override {
    rt::Object::updateBecause(sender, aspect);
    if (aspect == rt::sel<"userPushed:">) ++count;
  }
  int count = 0;
};
TS_CLASS(Reports, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

class ChooserTest : public layertest::LayerFixture {
 protected:
  // The caller owns the collection and its strings and frees both.
  rt::OrdCltn* texts(std::initializer_list<const char*> list) {
    auto* c = rt::make<rt::OrdCltn>();
    for (const char* t : list) c->add(rt::CharString::str(rt::CharString::staticClass(), t));
    return c;
  }
  // The cast is unchecked, so this takes a single chosen item or an element of a collection, never
  // null.
  static std::string text(rt::Object* o) { return static_cast<rt::CharString*>(o)->str(); }
};

TEST_F(ChooserTest, AGridOfEqualButtonsDownTheColumns) {
  Chooser* c = Chooser::rowsColsChoiceLen(8, 4, 12);
  EXPECT_EQ(c->slots(), 32);
  Button* b0 = c->buttonAt(0);
  // With 8 rows, button 9 falls in column 9 / 8 = 1 and row 9 % 8 = 1.
  Button* b9 = c->buttonAt(9);
  const int W = b0->outsideWidth(), H = b0->outsideHeight();
  EXPECT_EQ(b9->outsideOrigin(), pt_make(c->left() + W, c->top() + H)) << "column 1, row 1";
  EXPECT_EQ(c->extent(), pt_make(4 * W, 8 * H));
  c->deleteLayer();
  // The setting is global and takes effect while the buttons are built, so it is put back right
  // after the chooser is made, before other choosers can pick it up.
  startupSettings.touchScreen = 1;
  Chooser* touch = Chooser::rowsColsChoiceLen(2, 2, 1);
  startupSettings.touchScreen = 0;
  EXPECT_GE(pt_x(touch->buttonAt(3)->extent()), 38);
  EXPECT_GE(pt_y(touch->buttonAt(3)->extent()), 38);
  touch->free();
}

TEST_F(ChooserTest, ButtonsFitTheChoiceLengthInTheStandardFont) {
  Font* f = Font::standard(0);
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->fontName(), "Courier New(-16)");
  const int h = f->height() + 4;
  // The width is that of choiceLen blanks plus 8. The length is capped at 256, so 300 must give
  // the same width as 256.
  struct Case {
    int choiceLen, blanks;
  } cases[] = {{1, 1}, {12, 12}, {256, 256}, {300, 256}};
  for (const Case& k : cases) {
    Chooser* c = Chooser::rowsColsChoiceLen(1, 2, k.choiceLen);
    const int w = f->widthOf(std::string(size_t(k.blanks), ' ').c_str()) + 8;
    EXPECT_EQ(c->buttonAt(1)->extent(), pt_make(w, h)) << k.choiceLen;
    c->free();
  }
  // The touch screen raises each side to 38 and no further.
  startupSettings.touchScreen = 1;
  Chooser* small = Chooser::rowsColsChoiceLen(1, 1, 1);
  Chooser* wide = Chooser::rowsColsChoiceLen(1, 1, 12);
  startupSettings.touchScreen = 0;
  // Both natural sides must be under 38 here, or the check that they are raised would prove
  // nothing.
  ASSERT_LT(f->widthOf(" ") + 8, 38);
  ASSERT_LT(h, 38);
  EXPECT_EQ(small->buttonAt(0)->extent(), pt_make(38, 38));
  // Only the height is raised: twelve blanks keep their natural width.
  EXPECT_EQ(wide->buttonAt(0)->extent(), pt_make(f->widthOf(std::string(12, ' ').c_str()) + 8, 38));
  small->free();
  wide->free();
}

TEST_F(ChooserTest, ChoicesLatchAndReport) {
  Chooser* c = Chooser::rowsColsChoiceLen(2, 2, 6);
  auto* reports = rt::make<Reports>();
  c->addDependent(reports);
  rt::OrdCltn* items = texts({"alpha", "beta", "gamma"});
  c->theItems(items);
  EXPECT_STREQ(c->buttonAt(2)->str(), "gamma");
  // Three items leave button 3 empty; pushing it neither selects nor reports, so the count below
  // comes from the next two pushes alone.
  c->userPushed(c->buttonAt(3));
  EXPECT_TRUE(c->selected().empty()) << "a button without an item";
  c->userPushed(c->buttonAt(0));
  // In one-choice mode this push releases button 0 as it latches button 2, and both pushes report.
  c->userPushed(c->buttonAt(2));
  EXPECT_EQ(reports->count, 2);
  EXPECT_EQ(c->buttonAt(0)->latched(), 0);
  EXPECT_EQ(c->buttonAt(2)->latched(), 1);
  // The result belongs to the caller and is separate from the entry in items, which is freed on
  // its own at the end.
  rt::Object* chosen = c->itemsSelected();
  EXPECT_EQ(text(chosen), "gamma");
  chosen->free();
  // Pushing a latched button releases it, which leaves no selection and so a null result.
  c->userPushed(c->buttonAt(2));
  EXPECT_EQ(reports->count, 2) << "releasing reports nothing";
  EXPECT_EQ(c->itemsSelected(), nullptr);

  c->chooseOne(0);
  // Several choices come back in the order they were pushed, not in button order: 2 then 0 gives
  // gamma, alpha.
  c->userPushed(c->buttonAt(2));
  c->userPushed(c->buttonAt(0));
  auto* several = static_cast<rt::OrdCltn*>(c->itemsSelected());
  ASSERT_EQ(several->size(), 2u);
  EXPECT_EQ(text(several->at(0)), "gamma");
  EXPECT_EQ(text(several->at(1)), "alpha");
  several->freeContents();
  several->free();

  c->chooseOne(1);
  // Button 1 has an item and latches. Button 3 has none, and would also be a second choice in
  // one-choice mode, so it stays released.
  c->itemsSelectedSet({1, 3});
  EXPECT_EQ(c->buttonAt(1)->latched(), 1);
  EXPECT_EQ(c->buttonAt(3)->latched(), 0);
  // Turning reports off silences the dependents only; the push below still latches its button.
  c->reportWanted(0);
  const int before = reports->count;
  c->userPushed(c->buttonAt(0));
  EXPECT_EQ(reports->count, before);
  EXPECT_EQ(c->buttonAt(0)->latched(), 1);
  // The dependent is taken off before it is freed, so the chooser is not left with a pointer to
  // it.
  c->removeDependent(reports);
  reports->free();
  items->freeContents();
  items->free();
  c->free();
}

TEST_F(ChooserTest, NewItemsAndModesClearTheSelection) {
  Chooser* c = Chooser::rowsColsChoiceLen(2, 2, 6);
  rt::OrdCltn* four = texts({"a", "b", "c", "d"});
  rt::OrdCltn* one = texts({"x"});
  c->theItems(four);
  // Selects the last of the four buttons, one that the shorter list will leave without an item.
  c->userPushed(c->buttonAt(3));
  ASSERT_EQ(c->buttonAt(3)->latched(), 1);
  // A shorter page: the old selection is released and the buttons past the items go blank
  // and inactive.
  c->theItems(one);
  EXPECT_EQ(c->buttonAt(3)->latched(), 0);
  EXPECT_TRUE(c->selected().empty());
  EXPECT_STREQ(c->buttonAt(0)->str(), "x");
  for (int i : {1, 3}) {
    EXPECT_STREQ(c->buttonAt(i)->str(), "") << i;
    // The action is what tells the buttons apart: "ignore" makes a push on a blank one do nothing,
    // while one with an item keeps "report".
    EXPECT_EQ(c->buttonAt(i)->action(), rt::sel<"ignore">) << i;
  }
  EXPECT_EQ(c->buttonAt(0)->action(), rt::sel<"report">);
  // Changing the mode with a selection releases it.
  c->userPushed(c->buttonAt(0));
  ASSERT_EQ(c->buttonAt(0)->latched(), 1);
  c->chooseOne(0);
  EXPECT_EQ(c->buttonAt(0)->latched(), 0);
  EXPECT_TRUE(c->selected().empty());
  EXPECT_EQ(c->chooseOne(), 0);
  // A button whose action was never set is a programming error.
  {
    // Collects the errors raised in this block, so the message can be checked.
    RtErrors errors;
    // An empty selector is not the same as "ignore": a push then raises an error instead of
    // passing quietly.
    c->buttonAt(2)->action(rt::Sel{});
    c->userPushed(c->buttonAt(2));
    EXPECT_EQ(errors.last(), "button action not set");
  }
  // The refused push must not leave the button latched.
  EXPECT_EQ(c->buttonAt(2)->latched(), 0);
  four->freeContents();
  four->free();
  one->freeContents();
  one->free();
  c->free();
}

}  // namespace
}  // namespace chooser_test
