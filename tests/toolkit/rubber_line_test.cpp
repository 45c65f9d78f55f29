// Rubber-band lines on the headless screen: exclusive-or drawing that puts the pixels back, and
// the size, move and pivot interactions driven by injected pointer input.
#include "toolkit/echoes/rubber_line.h"

#include <gtest/gtest.h>

#include "toolkit/platform/gp_api.h"

#include <string>
#include <vector>

#include "runtime/class_def.h"
#include "toolkit/display/display.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/gp_window_fixture.h"
#include "toolkit/layers/layer_medium.h"
#include "toolkit/platform/gp_capture.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_palette.h"
#include "toolkit/platform/gp_window_drawing.h"

// The client and dependent of a line: records the end point at every update and the aspects.
class LineWatcher : public rt::Object {
  TS_OBJECT(LineWatcher)
 public:
  LineWatcher* lineMoved(rt::Object* line) {
    ends.push_back(static_cast<RubberLine2*>(line)->endPt());
    return this;
  }
  void updateBecause(rt::Object*, rt::Sel aspect) override { aspects.push_back(aspect.name()); }
  std::vector<PT> ends;
  std::vector<std::string> aspects;
};
TS_CLASS(LineWatcher, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("lineMoved:", lineMoved));

namespace rubber_line_test {
namespace {

constexpr int kW = 160, kH = 120;  // the part of the window the tests look at

class RubberLines : public gptest::GpWindowFixture {
 protected:
  void SetUp() override {
    GpWindowFixture::SetUp();
    EventQ::initialize();
    EventQ::enableMouseButtons(7);
    gp_setPaletteEntry(2, 200, 30, 30);
    gp_setPaletteEntry(3, 20, 120, 220);
    display = Display::overWindow(main);
    currentMedium = display;
    // Stripes of two colours, so that a wrong restore shows.
    for (int x = 0; x < kW; x += 8) gp_fillWindowRect(gp_mainHwnd(), x, 0, 8, kH, 3, (x / 8) % 2 ? 2 : 3);
    before = snapshot();
  }
  void TearDown() override {
    currentMedium = nullptr;
    display->free();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    GpWindowFixture::TearDown();
  }
  std::vector<int> snapshot() {
    std::vector<int> s;
    s.reserve(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) s.push_back(gp_windowGetPixel(gp_mainHwnd(), x, y));
    return s;
  }
  int changedPixels() {
    std::vector<int> now = snapshot();
    int n = 0;
    for (size_t i = 0; i < now.size(); ++i) n += now[i] != before[i];
    return n;
  }
  // The left button goes down at p and that event is read: the drag starts from it.
  void pressLeftAt(int x, int y) {
    screen.mouseMove(x, y);
    screen.button(present::kButtonLeft, true);
    while (EventQ::readEvent() != kEvLeftButtonDown) {
    }
  }

  Display* display = nullptr;
  std::vector<int> before;
};

TEST_F(RubberLines, ExclusiveOrDrawingPutsThePixelsBack) {
  RubberLine2* line = RubberLine2::newOriginEndPt(nullptr, pt_make(10, 10), pt_make(100, 60));
  // Both kinds of line may be shared.
  RubberLine* shared = RubberLine::newOrigin(nullptr, pt_make(3, 3));
  EXPECT_EQ(shared->perform(rt::sel<"sharable$">).integer(), 1);
  EXPECT_EQ(line->perform(rt::sel<"sharable$">).integer(), 1);
  shared->free();
  line->show();
  const int drawn = changedPixels();
  EXPECT_EQ(drawn, 91);  // one pixel per column, both ends included
  EXPECT_NE(gp_windowGetPixel(gp_mainHwnd(), 10, 10), before[10 * kW + 10]);
  line->show();  // already shown: nothing
  EXPECT_EQ(changedPixels(), drawn);
  line->origin(pt_make(10, 10));  // the same point: nothing redrawn
  EXPECT_EQ(changedPixels(), drawn);
  line->endPt(pt_make(10, 100));  // redrawn where it now lies
  EXPECT_EQ(changedPixels(), 91);
  EXPECT_EQ(gp_windowGetPixel(gp_mainHwnd(), 100, 60), before[60 * kW + 100]);
  line->erase();
  line->erase();
  EXPECT_EQ(changedPixels(), 0);
  EXPECT_EQ(gp_windowDrawingDepth(), 0);
  // Every drawing bracket was closed: the next one is the outermost.
  EXPECT_EQ(gp_lockDisplay(display->windowId()), 1);
  gp_unlockDisplay(display->windowId());

  // Clipped to the display: a line that leaves the window still erases cleanly.
  line->originEndPt(pt_make(-50, 30), pt_make(900, 30));
  line->show();
  EXPECT_EQ(changedPixels(), kW);
  line->erase();
  EXPECT_EQ(changedPixels(), 0);
  line->free();

  // The plain line erases itself when released.
  RubberLine* plain = RubberLine::newOrigin(nullptr, pt_make(5, 5));
  plain->endPt(pt_make(5, 50));
  plain->show();
  EXPECT_EQ(changedPixels(), 46);
  plain->free();
  EXPECT_EQ(changedPixels(), 0);
}

TEST_F(RubberLines, BoundsAreInclusive) {
  RubberLine2* line = RubberLine2::newOrigin(nullptr, 0);
  EXPECT_EQ(line->endPt(), 0);
  EXPECT_EQ(line->isShown(), 0);
  EXPECT_EQ(line->boundsSet(), 0);
  line->boundsOrigin(pt_make(10, 20));
  line->boundsExtent(pt_make(100, 50));
  EXPECT_EQ(line->boundsExtent(), pt_make(100, 50));
  EXPECT_EQ(line->boundsCorner(), pt_make(109, 69));
  EXPECT_EQ(line->boundsSet(), 1);
  line->unsetBounds();
  EXPECT_EQ(line->boundsSet(), 0);
  line->free();
}

TEST_F(RubberLines, SizingKeepsTheEndAndThePointerInsideTheBounds) {
  RubberLine2* line = RubberLine2::newOriginEndPt(nullptr, pt_make(10, 10), pt_make(10, 10));
  line->boundsOriginExtent(0, pt_make(100, 100));
  pressLeftAt(10, 10);
  screen.mouseMove(150, 50);
  screen.button(present::kButtonLeft, false);
  line->sizeFromUser();
  EXPECT_EQ(line->endPt(), pt_make(99, 50));
  EXPECT_EQ(line->origin(), pt_make(10, 10));
  EXPECT_EQ(EventQ::origin(), pt_make(99, 50));
  EXPECT_EQ(line->isShown(), 0);
  EXPECT_EQ(changedPixels(), 0);
  line->free();
}

TEST_F(RubberLines, MovingStopsAtTheBoundsAndMiddlePressesAreAnnounced) {
  RubberLine2* line = RubberLine2::newOriginEndPt(nullptr, pt_make(10, 10), pt_make(50, 10));
  line->boundsOriginExtent(0, pt_make(200, 200));
  auto* watcher = rt::make<LineWatcher>();
  line->addDependent(watcher);
  pressLeftAt(100, 100);
  screen.mouseMove(80, 100);  // 20 to the left: only 10 fit
  screen.button(present::kButtonMiddle, true);     // middle down and up during the drag
  screen.button(present::kButtonMiddle, false);
  screen.mouseMove(90, 110);
  screen.button(present::kButtonLeft, false);
  line->moveFromUser();
  EXPECT_EQ(watcher->aspects, std::vector<std::string>{"middleButtonDown"});
  EXPECT_EQ(line->origin(), pt_make(0, 20));
  EXPECT_EQ(line->endPt(), pt_make(40, 20));
  EXPECT_EQ(changedPixels(), 0);
  line->removeDependent(watcher);
  watcher->free();
  line->free();
}

TEST_F(RubberLines, MovingStopsAtTheRightAndBottomEdgesAndRightPressesAreAnnounced) {
  RubberLine2* line = RubberLine2::newOriginEndPt(nullptr, pt_make(10, 10), pt_make(50, 10));
  line->boundsOriginExtent(0, pt_make(100, 80));  // right edge 99, bottom 79
  auto* watcher = rt::make<LineWatcher>();
  line->addDependent(watcher);
  pressLeftAt(60, 40);
  screen.mouseMove(110, 40);  // 50 to the right, one past the edge: only 49 fit
  screen.button(present::kButtonRight, true);  // announced; its release does not end the drag
  screen.button(present::kButtonRight, false);
  screen.mouseMove(110, 110);  // 70 down, one past the edge: only 69 fit; no room to the right
  screen.button(present::kButtonLeft, false);
  line->moveFromUser();
  EXPECT_EQ(watcher->aspects, std::vector<std::string>{"rightButtonDown"});
  EXPECT_EQ(line->origin(), pt_make(59, 79));
  EXPECT_EQ(line->endPt(), pt_make(99, 79));
  EXPECT_EQ(EventQ::origin(), pt_make(109, 109));
  EXPECT_EQ(changedPixels(), 0);
  line->removeDependent(watcher);
  watcher->free();
  line->free();
}

TEST_F(RubberLines, APivotStepThatLeavesTheBoundsIsIgnored) {
  RubberLine2* line = RubberLine2::newOriginEndPt(nullptr, pt_make(50, 50), pt_make(59, 50));  // length 10
  line->boundsOriginExtent(pt_make(45, 0), pt_make(100, 100));
  auto* watcher = rt::make<LineWatcher>();
  line->client(watcher)->updateSelector(rt::sel<"lineMoved:">);
  pressLeftAt(59, 50);
  screen.mouseMove(20, 50);  // left of the origin: (40, 50) lies outside
  screen.mouseMove(50, 20);  // above it: (50, 40) lies inside
  screen.button(present::kButtonLeft, false);
  line->pivotFromUser();
  EXPECT_EQ(watcher->ends, (std::vector<PT>{pt_make(59, 50), pt_make(50, 40)}));
  EXPECT_EQ(line->endPt(), pt_make(50, 40));
  EXPECT_EQ(changedPixels(), 0);
  line->free();
  watcher->free();
}

TEST_F(RubberLines, PivotingKeepsTheLengthAndTellsTheClient) {
  RubberLine2* line = RubberLine2::newOriginEndPt(nullptr, pt_make(50, 50), pt_make(59, 50));  // length 10
  auto* watcher = rt::make<LineWatcher>();
  line->client(watcher)->updateSelector(rt::sel<"lineMoved:">);
  pressLeftAt(59, 50);
  screen.mouseMove(50, 80);  // straight below the origin
  screen.mouseMove(80, 80);  // diagonal
  screen.mouseMove(50, 50);  // on the origin
  screen.button(present::kButtonLeft, false);
  line->pivotFromUser();
  EXPECT_EQ(watcher->ends, (std::vector<PT>{pt_make(59, 50), pt_make(50, 60), pt_make(57, 57), pt_make(50, 50)}));
  EXPECT_EQ(line->endPt(), pt_make(50, 50));
  EXPECT_EQ(changedPixels(), 0);
  line->free();
  watcher->free();
}

}  // namespace
}  // namespace rubber_line_test
