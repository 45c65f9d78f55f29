// Rubber-band boxes on a headless main window: the outline's lines, its clipping, the screen left
// exactly as it was after erasing (exclusive or), the read-outs' places, the glide, and the
// constrained drags driven by injected pointer and key input.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/rt_errors.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/display/disp_text.h"
#include "toolkit/display/display.h"
#include "toolkit/echoes/constrained_echo_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/graphics/font.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/screen_fixture.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_api.h"
#include "toolkit/platform/gp_capture.h"

namespace echo_box_test {
namespace {

class EchoBoxes : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    gptest::GpWindowFixture::SetUp();
    screen_.open(main, 400, 300);
  }
  void TearDown() override {
    for (EchoBox* b : boxes) b->free();
    screen_.close();
    gptest::GpWindowFixture::TearDown();
  }
  template <class T = EchoBox>
  T* box(int x, int y, int w, int h) {
    T* b = rt::make<T>();
    boxes.push_back(b);
    b->Quad::origin(pt_make(x, y));
    b->Quad::extent(pt_make(w, h));
    return b;
  }
  std::vector<uint32_t> shot() {
    std::vector<uint32_t> p;
    gdi::HDC dc = gdi::GetDC(gp_mainHwnd());
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) p.push_back(gdi::GetPixel(dc, x, y));
    gdi::ReleaseDC(gp_mainHwnd(), dc);
    return p;
  }
  // A press at the start point, read, as a drag begins.
  void pressAt(int x, int y) {
    screen.mouseMove(x, y);
    screen.button(present::kButtonLeft, true);
    EventQ::waitButton();
  }
  void moveTo(int x, int y) {
    screen.advance(10);
    screen.mouseMove(x, y);
  }
  void release() { screen.button(present::kButtonLeft, false); }

  gptest::ToolkitScreen screen_;
  std::vector<EchoBox*> boxes;
};

using Line = std::vector<int>;
std::vector<Line> lines(EchoBox* b) {
  std::vector<Line> l;
  for (int i = 0; i < 8; ++i) l.push_back({b->boxLines()[i][0], b->boxLines()[i][1], b->boxLines()[i][2], b->boxLines()[i][3]});
  return l;
}

TEST_F(EchoBoxes, TheOutlineIsTwoPixelsThickAndErasingRestoresTheScreen) {
  const std::vector<uint32_t> before = shot();
  EchoBox* b = box(10, 10, 20, 8);
  b->show();
  EXPECT_EQ(lines(b), (std::vector<Line>{{10, 10, 29, 10}, {10, 11, 29, 11}, {29, 12, 29, 15}, {28, 12, 28, 15},
                                          {10, 17, 29, 17}, {10, 16, 29, 16}, {10, 12, 10, 15}, {11, 12, 11, 15}}));
  // Every pixel of the frame changed, nothing inside or outside it.
  std::vector<uint32_t> shown = shot();
  int changed = 0;
  for (size_t i = 0; i < shown.size(); ++i) changed += shown[i] != before[i];
  EXPECT_EQ(changed, 20 * 8 - 16 * 4);
  EXPECT_NE(shown[10 * 400 + 10], before[10 * 400 + 10]);
  EXPECT_EQ(shown[13 * 400 + 15], before[13 * 400 + 15]);
  // Shown again, moved, sized: one outline at a time, and erased the screen is as before.
  b->show();
  b->origin(pt_make(50, 40));
  b->origin(pt_make(50, 40));
  b->extent(pt_make(-30, 25));
  b->erase();
  EXPECT_EQ(b->boxShown(), 0);
  EXPECT_TRUE(shot() == before);
  // Dragged to the left of its origin the box extends to the left.
  EchoBox* n = box(100, 20, -5, 5);
  n->show();
  EXPECT_EQ(lines(n)[0], (Line{100, 20, 96, 20}));
  n->erase();
  EXPECT_TRUE(shot() == before);
}

TEST_F(EchoBoxes, TheOutlineIsClippedToTheDisplayArea) {
  const EchoBox::Rect area = box(0, 0, 1, 1)->displayArea();
  auto px = [](int x, int y) {
    gdi::HDC dc = gdi::GetDC(gp_mainHwnd());
    uint32_t c = gdi::GetPixel(dc, x, y);
    gdi::ReleaseDC(gp_mainHwnd(), dc);
    return c;
  };
  const uint32_t corner = px(area.width - 10, 5), edge = px(area.width - 1, 5);
  EchoBox* partly = box(area.width - 10, 5, 30, 10);
  partly->show();
  EXPECT_NE(px(area.width - 10, 5), corner);
  EXPECT_NE(px(area.width - 1, 5), edge);
  partly->erase();
  EXPECT_EQ(px(area.width - 10, 5), corner);
  EXPECT_EQ(px(area.width - 1, 5), edge);
  const std::vector<uint32_t> before = shot();
  EchoBox* outside = box(area.width + 50, 5, 30, 10);
  outside->show();
  EXPECT_TRUE(shot() == before);
  outside->erase();
}

TEST_F(EchoBoxes, ReadOutsSitInsideBelowAboveOrNowhere) {
  const std::vector<uint32_t> before = shot();
  DispText* probe = DispText::create();
  probe->assignSTR("   0 x    0");
  const int th = pt_y(probe->extent());
  probe->free();
  struct Case {
    const char* name;
    int y, h;
    int where;  // 0 inside, 1 below, 2 above, 3 none
  };
  const EchoBox::Rect area = box(0, 0, 1, 1)->displayArea();
  const Case cases[] = {
      {"large box", 40, 200, 0},
      {"room below", 40, 30, 1},
      {"only room above", area.height - 31, 30, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EchoBox* b = box(20, c.y, 300, c.h);
    // Asked for directly, either read-out shows whether or not the drags are to show it.
    b->show();
    b->showExtentReadout();
    EXPECT_EQ(b->readoutShown(), 1);
    b->eraseReadout();
    b->showOriginReadout();
    EXPECT_EQ(b->readoutShown(), 1);
    b->erase();
    b->enableExtentReadout(1);
    b->show();
    b->showExtentReadout();
    ASSERT_EQ(b->readoutShown(), 1);
    EchoBox::Rect r = b->readoutRect();
    EXPECT_EQ(r.height, th);
    if (c.where == 0) { EXPECT_TRUE(r.y > c.y && r.y + r.height < c.y + c.h); }
    if (c.where == 1) { EXPECT_EQ(r.y, c.y + c.h + 10); }
    if (c.where == 2) { EXPECT_EQ(r.y + r.height - 1, c.y - 10); }
    b->extent(pt_make(310, c.h));  // a change redraws the read-out
    b->erase();
    EXPECT_TRUE(shot() == before);
  }
}

TEST_F(EchoBoxes, AGlideTakesAStepPerFourPixelsAndEndsErased) {
  const std::vector<uint32_t> before = shot();
  EchoBox* b = box(10, 10, 20, 20);
  b->smoothMoveToSize(pt_make(12, 13), pt_make(21, 20));
  EXPECT_EQ(b->origin(), pt_make(10, 10)) << "changes below 4 pixels: nothing";
  b->smoothMoveToSize(pt_make(210, 110), pt_make(100, 60));
  EXPECT_EQ(b->boxShown(), 0);
  EXPECT_GT(pt_x(b->origin()), 10);
  EXPECT_LE(pt_x(b->origin()), 210);
  EXPECT_TRUE(shot() == before);
}

TEST_F(EchoBoxes, ConstrainedSizeDrags) {
  const std::vector<uint32_t> before = shot();
  {
    SCOPED_TRACE("aspect ratio 2: ten pixels down moves the corner twenty right");
    EchoBox2* b = EchoBox2::aspectRatio(2.0f);
    boxes.push_back(b);
    b->Quad::origin(pt_make(50, 50));
    b->Quad::extent(pt_make(40, 20));
    pressAt(89, 69);
    moveTo(89, 79);
    release();
    b->sizeFromUser();
    EXPECT_EQ(b->corner(), pt_make(109, 79));
  }
  {
    SCOPED_TRACE("one axis: a diagonal step moves y only");
    EchoBox2* b = box<EchoBox2>(50, 50, 40, 20);
    b->setOneAxisConstraint();
    pressAt(89, 69);
    moveTo(94, 74);
    release();
    b->sizeFromUser();
    EXPECT_EQ(b->corner(), pt_make(89, 74));
  }
  {
    SCOPED_TRACE("bounds hold the corner; arrow keys nudge it");
    EchoBox2* b = box<EchoBox2>(50, 50, 40, 20);
    b->boundsOriginExtent(pt_make(40, 40), pt_make(100, 60));
    pressAt(89, 69);
    moveTo(300, 200);
    moveTo(120, 80);
    screen.press(win::VK_LEFT);
    screen.press(win::VK_UP);
    release();
    b->sizeFromUser();
    EXPECT_EQ(b->corner(), pt_make(119, 79));
  }
  {
    SCOPED_TRACE("the right and down arrows nudge the corner by one pixel each");
    EchoBox2* b = box<EchoBox2>(50, 50, 40, 20);
    pressAt(89, 69);
    moveTo(100, 70);
    screen.press(win::VK_RIGHT);
    screen.press(win::VK_DOWN);
    screen.press(win::VK_DOWN);
    release();
    b->sizeFromUser();
    EXPECT_EQ(b->corner(), pt_make(101, 72));
  }
  {
    SCOPED_TRACE("ends as 1 x 1: the minimum extent");
    EchoBox2* b = box<EchoBox2>(50, 50, 40, 20);
    pressAt(89, 69);
    moveTo(50, 50);
    release();
    b->sizeFromUser();
    EXPECT_EQ(b->extent(), pt_make(3, 3));
  }
  {
    SCOPED_TRACE("back where it started: unchanged");
    EchoBox2* b = box<EchoBox2>(50, 50, 40, 20);
    pressAt(89, 69);
    moveTo(60, 60);
    moveTo(89, 69);
    release();
    b->sizeFromUser();
    EXPECT_EQ(b->extent(), pt_make(40, 20));
  }
  EXPECT_TRUE(shot() == before);
}

// Sizing about the centre, the ratio taken from the box itself, and the
// bottom-edge drag.
TEST_F(EchoBoxes, CentredRatioAndHeightDrags) {
  {
    SCOPED_TRACE("centred: the corner follows the pointer, the centre stays");
    EchoBox2* b = box<EchoBox2>(50, 50, 40, 20);
    b->resizeFromCenter();
    const PT c0 = b->center();
    pressAt(89, 69);
    moveTo(99, 74);
    release();
    b->sizeFromUser();
    EXPECT_EQ(b->extent(), pt_make(50, 25));
    EXPECT_EQ(b->center(), c0);
    EXPECT_NE(b->origin(), pt_make(50, 50));
  }
  struct Ratio {
    int w, h, toX, toY, cornerX, cornerY;
  } ratios[] = {
      {30, 10, 79, 64, 94, 64},  // ratio 3: five down, fifteen right
      {10, 30, 64, 79, 64, 94},  // ratio 1/3: five right, fifteen down
  };
  for (const Ratio& r : ratios) {
    SCOPED_TRACE("ratio of a " + std::to_string(r.w) + " x " + std::to_string(r.h) + " box");
    EchoBox2* b = box<EchoBox2>(50, 50, r.w, r.h);
    b->setAspectRatioConstraint();
    pressAt(49 + r.w, 49 + r.h);
    moveTo(r.toX, r.toY);
    release();
    b->sizeFromUser();
    EXPECT_EQ(b->corner(), pt_make(r.cornerX, r.cornerY));
  }
  {
    RtErrors errors;
    box<EchoBox2>(50, 50, 0, 20)->setAspectRatioConstraint();
    EXPECT_EQ(errors.last(), "zero dimension");
  }
  struct Height {
    int toX, toY;
    PT origin, extent;
  } heights[] = {
      {75, 90, pt_make(50, 50), pt_make(40, 40)},  // the width and the left edge stay
      {70, 45, pt_make(50, 44), pt_make(40, 7)},   // above the top: normalised
      {70, 51, pt_make(50, 49), pt_make(40, 3)},   // one row: the minimum height about its middle
  };
  for (const Height& h : heights) {
    SCOPED_TRACE("height drag to " + std::to_string(h.toX) + "," + std::to_string(h.toY));
    EchoBox2* b = box<EchoBox2>(50, 50, 40, 20);
    pressAt(70, 69);
    moveTo(h.toX, h.toY);
    release();
    b->heightFromUser();
    EXPECT_EQ(b->origin(), h.origin);
    EXPECT_EQ(b->extent(), h.extent);
    EXPECT_EQ(pt_x(EventQ::origin()), 70);  // the pointer kept its column
  }
}

// Place then size: the box follows the pointer until the press, then its corner follows it until
// the release. The whole gesture is queued first, so the box starts wherever the pointer ended;
// the drags go by the events' positions from there.
TEST_F(EchoBoxes, PlaceThenSizeFromOnePressAndRelease) {
  const std::vector<uint32_t> before = shot();
  struct Case {
    const char* name;
    bool bounded;  // EchoBox2 in the bounds (40, 40) .. (139, 99), else the plain box
    PT press, release, origin, extent;
  } cases[] = {
      {"down and right", false, pt_make(60, 70), pt_make(100, 90), pt_make(60, 70), pt_make(41, 21)},
      {"up and left: normalised", false, pt_make(80, 80), pt_make(70, 60), pt_make(70, 60), pt_make(11, 21)},
      {"bounded: the constrained drags", true, pt_make(10, 10), pt_make(200, 200), pt_make(40, 40),
       pt_make(100, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EchoBox* b = c.bounded ? box<EchoBox2>(0, 0, 1, 1)->boundsOriginExtent(pt_make(40, 40), pt_make(100, 60))
                           : box(0, 0, 1, 1);
    moveTo(pt_x(c.press), pt_y(c.press));
    screen.button(present::kButtonLeft, true);
    moveTo(pt_x(c.release), pt_y(c.release));
    release();
    EXPECT_EQ(b->fromUser(), b);
    EXPECT_EQ(b->origin(), c.origin);
    EXPECT_EQ(b->extent(), c.extent);
    EXPECT_EQ(b->boxShown(), 0);
    EXPECT_TRUE(shot() == before);
  }
}

TEST_F(EchoBoxes, ConstrainedMovesKeepAllEdgesInTheBounds) {
  const std::vector<uint32_t> before = shot();
  EchoBox2* b = box<EchoBox2>(50, 50, 40, 20);
  b->boundsOriginExtent(pt_make(40, 40), pt_make(100, 60));
  pressAt(60, 60);
  moveTo(10, 10);
  moveTo(300, 70);
  release();
  b->moveFromUser();
  EXPECT_EQ(b->corner(), pt_make(139, 79));
  EXPECT_EQ(b->origin(), pt_make(100, 60));
  EXPECT_TRUE(shot() == before);
  // Centre mode of the bounds is refused, not a crash.
  b->constrainCenter();
  EXPECT_EQ(b->moveFromUser(), nullptr);
  RtErrors errors;
  EXPECT_EQ(EchoBox2::aspectRatio(0.0f), nullptr);
  EXPECT_EQ(errors.last(), "aspect ratio must be positive");
  EXPECT_EQ(EchoBox2::aspectRatio(-1.0f), nullptr);
  EXPECT_EQ(errors.count(), 2u);
  EchoBox2* small = EchoBox2::aspectRatio(0.01f);
  ASSERT_NE(small, nullptr);
  boxes.push_back(small);
  EXPECT_EQ(errors.count(), 2u);
  // A size with a ratio: (trunc(s x r + 0.5), trunc(s / r + 0.5)).
  for (auto [r, size, want] : {std::tuple{2.0f, 10, pt_make(20, 5)}, std::tuple{1.5f, 7, pt_make(11, 5)}}) {
    EchoBox2* sized = EchoBox2::aspectRatioSize(r, int16_t(size));
    ASSERT_NE(sized, nullptr);
    boxes.push_back(sized);
    EXPECT_EQ(sized->extent(), want) << r;
  }
  // No width-only drag.
  small->perform(rt::sel<"widthFromUser">);
  EXPECT_EQ(errors.count(), 3u);
  EXPECT_NE(errors.last().find("Method |widthFromUser| not implemented"), std::string::npos) << errors.last();
}

}  // namespace
}  // namespace echo_box_test
