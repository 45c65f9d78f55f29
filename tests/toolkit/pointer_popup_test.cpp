// The pointer popup: placed beside the pointer, ended by any other event (which is delivered
// afterwards) or by moving away.
#include "toolkit/controls/pointer_popup.h"

#include <gtest/gtest.h>

#include "toolkit/layer_fixture.h"

namespace pointer_popup_test {
namespace {

using layertest::LayerFixture;

class PointerPopup : public LayerFixture {
 protected:
  // The pointer at (x, y), read as the current event.
  void pointerAt(int x, int y) {
    screen.mouseMove(x, y);
    while (EventQ::readEvent() != kEvCursorMove) {
    }
  }
};

TEST_F(PointerPopup, SitsBesideThePointerOnTheRoomierSide) {
  const struct {
    int x, y;
    int left, top;  // outside origin of a 40 x 20 popup
  } cases[] = {
      {100, 100, 108, 108},         // upper left quarter: right of and below the pointer
      {300, 200, 300 - 8 - 39, 200 - 8 - 19},
      {200, 100, 200 + 8, 108},     // on the middle line, upper half: right of it
      {200, 150, 200 - 8 - 39, 150 - 8 - 19},
  };
  for (const auto& c : cases) {
    layertest::Probe* popup = probe(root, 0, 0, 40, 20, layertest::kRed, false);
    pointerAt(c.x, c.y);
    screen.key('K', true);
    showPointerPopup(popup);
    EXPECT_EQ(popup->outsideOrigin(), pt_make(c.left, c.top)) << c.x << "," << c.y;
    EXPECT_EQ(popup->visible(), 0);
    EXPECT_EQ(EventQ::readEvent(), kEvKeyboard) << "the key is delivered afterwards";
  }
}

TEST_F(PointerPopup, ShowsUntilThePointerMovesAway) {
  layertest::Probe* popup = probe(root, 0, 0, 40, 20, layertest::kRed, false);
  pointerAt(100, 100);
  screen.mouseMove(120, 120);  // 28 pixels away: still shown
  screen.mouseMove(130, 130);  // 42 pixels away: gone
  screen.key('K', true);
  showPointerPopup(popup);
  EXPECT_GT(popup->paints, 0);
  EXPECT_EQ(popup->visible(), 0);
  EXPECT_EQ(gp_currentEvent.position, pt_make(130, 130));
  EXPECT_EQ(EventQ::readEvent(), kEvKeyboard);
  EXPECT_EQ(at(110, 110), layertest::kBaseColor) << "erased";
}

// Exactly 40 pixels away the popup stays; the first position beyond it ends it.
TEST_F(PointerPopup, FortyPixelsAwayIsStillNear) {
  layertest::Probe* popup = probe(root, 0, 0, 40, 20, layertest::kRed, false);
  pointerAt(100, 100);
  screen.mouseMove(124, 132);  // 24, 32: 40 pixels
  screen.mouseMove(124, 133);  // 40.8 pixels
  screen.mouseMove(124, 170);
  screen.key('K', true);
  showPointerPopup(popup);
  EXPECT_EQ(popup->visible(), 0);
  EXPECT_EQ(gp_currentEvent.position, pt_make(124, 133)) << "ended by the first move beyond 40 pixels";
  EXPECT_NE(EventQ::readEvent(), kEvKeyboard) << "the later move is still to come";
  EXPECT_EQ(gp_currentEvent.position, pt_make(124, 170));
  EXPECT_EQ(EventQ::readEvent(), kEvKeyboard);
}

}  // namespace
}  // namespace pointer_popup_test
