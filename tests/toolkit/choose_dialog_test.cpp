// The choose dialog: pages of a list (its own copy, any length), Next and Prev and their keys, the
// simple form without paging, and a choice passed to the client.
#include "toolkit/dialogs/choose_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/char_string.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/chooser.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/graphics/solid_color.h"
#include "toolkit/layer_fixture.h"

namespace choose_dialog_test {
namespace {

// Plays the dialog's client: doLoad notes the text chosen at the time of the call, so the length
// of chosen counts the calls and its entries tell which item was picked.
class ChoiceClient : public rt::Object {
  TS_OBJECT(ChoiceClient)
 public:
  // The cast to CharString holds only in one-choice mode; with several choices itemsSelected gives
  // a collection. No selection is noted as an empty string, so the call still counts.
  int32_t doLoad() {
    auto* s = static_cast<rt::CharString*>(dialog->itemsSelected());
    chosen.push_back(s ? s->str() : "");
    return 0;
  }
  // Must be set before a choice is made, since doLoad uses it unchecked.
  ChooseDialog* dialog = nullptr;
  std::vector<std::string> chosen;
};
// TS_OP makes doLoad reachable by its selector, which is how the dialog is told to call it.
TS_CLASS(ChoiceClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("doLoad", doLoad));

class ChooseDialogTest : public layertest::LayerFixture {
 protected:
  // Item i reads "f" and i, so a button's text gives its place in the whole list. The caller frees
  // both the strings and the collection.
  rt::OrdCltn* names(int n) {
    auto* c = rt::make<rt::OrdCltn>();
    for (int i = 0; i < n; ++i)
      c->add(rt::CharString::str(rt::CharString::staticClass(), ("f" + std::to_string(i)).c_str()));
    return c;
  }
  void give(ChooseDialog* d, int n) {
    rt::OrdCltn* list = names(n);
    d->theItems(list);
    list->freeContents();  // the dialog keeps its own copy
    list->free();
  }
  // Fills the global current event directly instead of queueing input, so keyboardEvent must be
  // called next, before another event replaces it.
  static void key(int code) {
    gp_currentEvent.type = kEvKeyboard;
    gp_currentEvent.key_code = code;
    gp_currentEvent.character = 0;
  }
};

TEST_F(ChooseDialogTest, PagesTurnThroughTheList) {
  // 8 rows by 4 columns make 32 buttons, so 33 items need a second page that holds f32 alone.
  ChooseDialog* d = ChooseDialog::rowsColsChoiceLen(nullptr, 8, 4, 12);
  give(d, 33);
  EXPECT_EQ(d->pageCount(), 2);
  EXPECT_STREQ(d->theChooser()->buttonAt(31)->str(), "f31");
  EXPECT_FALSE(d->prevActive());
  EXPECT_TRUE(d->nextActive());
  d->nextPage();
  EXPECT_EQ(d->page(), 2);
  EXPECT_STREQ(d->theChooser()->buttonAt(0)->str(), "f32");
  EXPECT_STREQ(d->theChooser()->buttonAt(1)->str(), "");
  EXPECT_FALSE(d->nextActive());
  EXPECT_TRUE(d->prevActive());
  // Turning past the last page leaves the page as it is.
  d->nextPage();
  EXPECT_EQ(d->page(), 2);
  key(260);
  EXPECT_EQ(d->keyboardEvent(), 1);
  EXPECT_EQ(d->page(), 1);
  key(261);
  EXPECT_EQ(d->keyboardEvent(), 1);
  EXPECT_EQ(d->page(), 2);

  // Exactly 32 items fill one page without starting another, and an empty list still counts as one
  // page.
  give(d, 32);
  EXPECT_EQ(d->pageCount(), 1);
  give(d, 0);
  EXPECT_EQ(d->pageCount(), 1);
  // The simple form hides paging only while the list fits: 5 items need one page, 40 need two and
  // bring it back.
  d->simple(1);
  give(d, 5);
  EXPECT_FALSE(d->pagingShown());
  give(d, 40);
  EXPECT_TRUE(d->pagingShown());
  EXPECT_TRUE(d->nextActive());

  // More than 32767 items still page to the end.
  give(d, 40000);
  // 40000 / 32 is exactly 1250 pages; after 1249 turns, button 31 shows item 1249 x 32 + 31 =
  // 39999.
  EXPECT_EQ(d->pageCount(), 1250);
  for (int i = 1; i < 1250; ++i) d->nextPage();
  EXPECT_STREQ(d->theChooser()->buttonAt(31)->str(), "f39999");
  EXPECT_EQ(d->isMatch("anything"), 1);
  EXPECT_EQ(d->editType(), 255);
  d->deleteLayer();
}

// A click on Next or Prev as the user gives it: pressed and released on the button.
TEST_F(ChooseDialogTest, NextAndPrevAreGreyedAndDeadWhereThereIsNoPageToTurnTo) {
  // Creating the map points the shared colours at its indexes, so this comes before stdLightGrey
  // is read.
  ColorMap* colors = ColorMap::createFor(display);
  colors->putColorMap();
  ChooseDialog* d = ChooseDialog::rowsColsChoiceLen(nullptr, 2, 2, 8);
  give(d, 9);  // three pages
  d->format();
  d->outsideOrigin(pt_make(10, 10));
  d->show();
  const int32_t grey = stdLightGrey->colorIndex();
  // Press and release are both queued before the button handles the press. The loop drops events
  // up to the press, and the flush drops leftovers that the next click could mistake for its own.
  auto click = [&](Button* b) {
    screen.mouseMove(pt_x(b->center()), pt_y(b->center()));
    screen.button(present::kButtonLeft, true);
    screen.button(present::kButtonLeft, false);
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
    const int taken = b->leftButtonDown();
    EventQ::flush();
    return taken;
  };
  // Starts on page 1 and walks to page 3 and back; the steps with taken 0 are clicks at either
  // end, where the page must stay.
  struct Step {
    bool next;        // the button clicked
    int taken, page;  // the click taken by the button, the page after it
  } steps[] = {{false, 0, 1}, {true, 1, 2}, {true, 1, 3}, {true, 0, 3}, {false, 1, 2}, {false, 1, 1}, {false, 0, 1}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.next ? "Next" : "Prev") << " to page " << s.page);
    EXPECT_EQ(click(s.next ? d->nextButton() : d->prevButton()), s.taken);
    EXPECT_EQ(d->page(), s.page);
    // Both buttons are checked after a click on either, because one turn can change the state of
    // both.
    for (Button* b : {static_cast<Button*>(d->nextButton()), static_cast<Button*>(d->prevButton())}) {
      const bool live = b == d->nextButton() ? s.page < 3 : s.page > 1;
      EXPECT_EQ(b->activated() != 0, live);
      EXPECT_EQ(b->colorIndex() == grey, !live) << "greyed exactly when there is no page";
    }
  }
  d->deleteLayer();
  colors->free();
}

TEST_F(ChooseDialogTest, AChoiceIsPassedToTheClient) {
  ChooseDialog* d = ChooseDialog::rowsColsChoiceLen(nullptr, 2, 2, 8);
  auto* client = rt::make<ChoiceClient>();
  client->dialog = d;
  d->client(client);
  d->choiceSelector(rt::sel<"doLoad">);
  give(d, 6);
  // Four buttons a page put f4 and f5 on page 2, so button 1 must give item 4 + 1, not f1.
  d->nextPage();
  d->theChooser()->userPushed(d->theChooser()->buttonAt(1));
  ASSERT_EQ(client->chosen.size(), 1u);
  EXPECT_EQ(client->chosen[0], "f5");
  // Several choices are not reported; they are read back as a collection.
  d->chooseOne(0);
  d->theChooser()->userPushed(d->theChooser()->buttonAt(0));
  EXPECT_EQ(client->chosen.size(), 1u);
  // The caller owns this collection and its strings, so the contents are freed first and then the
  // collection.
  auto* several = static_cast<rt::OrdCltn*>(d->itemsSelected());
  ASSERT_EQ(several->size(), 1u);
  several->freeContents();
  several->free();
  d->deleteLayer();
  client->free();
}

}  // namespace
}  // namespace choose_dialog_test
