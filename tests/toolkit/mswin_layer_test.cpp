// Layers backed by child windows: the window follows the layer's place, and its region follows
// the layer's clip list through the tree's notifications, so toolkit layers in front stay visible.
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/child_window_layer.h"
#include "toolkit/platform/gp_region.h"
#include "runtime/class_def.h"

namespace layertest {
namespace mswin_layer_test {
namespace {

class MSWinLayers : public LayerFixture {
 protected:
  void TearDown() override {
    for (MSWinLayer* w : windows) w->free();
    LayerFixture::TearDown();
  }
  MSWinLayer* child(Layer* back, int x, int y, int w, int h) {
    MSWinLayer* l = MSWinLayer::newFrom(MSWinLayer::staticClass(), nullptr);
    windows.push_back(l);
    l->originExtent(pt_make(x, y), pt_make(w, h));
    back->addFrontLayer(l);
    l->show();
    return l;
  }
  // Whether the child window's region holds a point given in main-window coordinates.
  bool inRegion(MSWinLayer* l, int x, int y) {
    gdi::HRGN r = gp_createRectRegion(0, 0, 0, 0);
    bool has = win::GetWindowRgn(l->MsWinHandle(), r) != gdi::ERROR;
    bool in = has && gdi::PtInRegion(r, x - l->left(), y - l->top());
    gp_deleteObject(r);
    return in;
  }
  std::vector<MSWinLayer*> windows;
};

TEST_F(MSWinLayers, TheWindowFollowsTheInsideRectangle) {
  MSWinLayer* l = child(root, 50, 40, 100, 80);
  EXPECT_NE(l->MsWinHandle(), nullptr);
  l->moveBy(pt_make(5, 0));
  EXPECT_EQ(l->UpdateWindowPosition(), 0);
  MSWinLayer* m = MSWinLayer::newFrom(MSWinLayer::staticClass(), nullptr);
  windows.push_back(m);
  // A new window layer: messages on, drawing off until its first region, background on,
  // nothing covered or pending.
  EXPECT_EQ(m->MsWinMsgEnabled(), 1);
  EXPECT_EQ(m->drawingEnabled(), 0);
  EXPECT_EQ(m->BackgroundEnabled(), 1);
  EXPECT_EQ(m->covered(), 0);
  EXPECT_EQ(m->firstClipPending(), 1);
  EXPECT_EQ(m->pendingDisplays(), 0);
  m->originExtent(pt_make(10, 10), pt_make(20, 20));
  EXPECT_EQ(m->UpdateWindowPosition(), 0) << "setting the origin and extent already placed it";
  GpRect r{};
  gp_windowRect(m->MsWinHandle(), &r);
  EXPECT_EQ(r.width, 20);
  EXPECT_EQ(r.height, 20);

  Layer* plainOne = MSWinLayer::newAttachedTo(MSWinLayer::staticClass(), root);
  made.push_back(plainOne);
  auto* attached = static_cast<MSWinLayer*>(plainOne);
  EXPECT_EQ(attached->MsWinHandle(), nullptr) << "only newFrom: makes a window";
  EXPECT_EQ(attached->MsWinDC(), nullptr);
  EXPECT_EQ(attached->UpdateWindowPosition(), 0);
}

TEST_F(MSWinLayers, TheRegionIsTheClipListAndGrowsBackWhenALayerInFrontGoes) {
  MSWinLayer* l = child(root, 50, 50, 100, 100);
  EXPECT_EQ(l->firstClipPending(), 0);
  EXPECT_TRUE(inRegion(l, 120, 120));
  Probe* menu = probe(root, 100, 100, 100, 100, kRed);
  EXPECT_FALSE(inRegion(l, 120, 120)) << "the layer in front stays visible";
  EXPECT_TRUE(inRegion(l, 60, 60));
  EXPECT_EQ(at(120, 120), kRed);
  menu->erase();
  EXPECT_TRUE(inRegion(l, 120, 120));
  EXPECT_EQ(l->windowShown(), 1);
}

// A layer in front moved by the program, sized by the user and sent to the back: each time the
// window's region leaves out exactly what the layer covers then.
TEST_F(MSWinLayers, TheRegionFollowsALayerInFrontThatMovesIsSizedOrGoesBack) {
  MSWinLayer* l = child(root, 50, 50, 100, 100);
  Probe* menu = probe(root, 200, 200, 30, 30, kRed);
  EXPECT_TRUE(inRegion(l, 120, 120));
  menu->moveTo(pt_make(110, 110));
  EXPECT_FALSE(inRegion(l, 120, 120)) << "moved over the window";
  EXPECT_TRUE(inRegion(l, 105, 105));
  menu->moveTo(pt_make(10, 10));
  EXPECT_TRUE(inRegion(l, 120, 120)) << "moved off again";
  EXPECT_TRUE(inRegion(l, 55, 55));
  // The user drags the corner (39, 39) down to (120, 120): the layer now spans 10..120.
  screen.mouseMove(39, 39);
  screen.button(present::kButtonLeft, true);
  screen.advance(20);
  screen.mouseMove(120, 120);
  screen.button(present::kButtonLeft, false);
  menu->sizeFromUser();
  ASSERT_EQ(menu->extent(), pt_make(111, 111));
  EXPECT_FALSE(inRegion(l, 55, 55)) << "sized over the window";
  EXPECT_FALSE(inRegion(l, 115, 115));
  EXPECT_TRUE(inRegion(l, 125, 125));
  menu->toBack();
  EXPECT_TRUE(inRegion(l, 55, 55)) << "gone behind the window";
  EXPECT_TRUE(inRegion(l, 115, 115));
}

// The window's own back layer sent behind another layer: what that one covers leaves the region.
TEST_F(MSWinLayers, TheRegionFollowsItsBackLayerSentBehindAnother) {
  Probe* other = probe(root, 0, 0, 80, 80, kBlue);
  Probe* panel = probe(root, 40, 40, 200, 200, kGreen);
  MSWinLayer* l = child(panel, 50, 50, 100, 100);
  EXPECT_TRUE(inRegion(l, 60, 60));
  panel->toBack();
  EXPECT_FALSE(inRegion(l, 60, 60));
  EXPECT_TRUE(inRegion(l, 90, 90));
  EXPECT_EQ(at(60, 60), kBlue);
  other->toBack();
  EXPECT_TRUE(inRegion(l, 60, 60));
}

// A layer moved over the whole window hides it; moved away again, the window shows once more.
TEST_F(MSWinLayers, AWindowCoveredByAMoveIsHiddenAndShownWhenUncovered) {
  MSWinLayer* l = child(root, 50, 50, 40, 40);
  Probe* cover = probe(root, 200, 150, 100, 100, kRed);
  EXPECT_EQ(l->windowShown(), 1);
  cover->moveTo(pt_make(20, 20));
  EXPECT_EQ(l->covered(), 1);
  EXPECT_EQ(l->windowShown(), 0);
  cover->moveTo(pt_make(250, 150));
  EXPECT_EQ(l->covered(), 0);
  EXPECT_EQ(l->windowShown(), 1);
  EXPECT_TRUE(inRegion(l, 60, 60));
}

TEST_F(MSWinLayers, AWindowWhollyCoveredIsHidden) {
  MSWinLayer* l = child(root, 50, 50, 40, 40);
  Probe* cover = probe(root, 0, 0, 200, 200, kRed, false);
  cover->show();
  cover->toFront();
  EXPECT_EQ(l->isCovered(), 1);
  EXPECT_EQ(l->covered(), 1);
  EXPECT_EQ(l->windowShown(), 0);
}

TEST_F(MSWinLayers, AWindowOutsideItsBackLayerStaysHidden) {
  Probe* back = probe(root, 0, 0, 50, 50, kRed);
  MSWinLayer* l = MSWinLayer::newFrom(MSWinLayer::staticClass(), nullptr);
  windows.push_back(l);
  l->originExtent(pt_make(100, 100), pt_make(20, 20));
  back->addFrontLayer(l);
  l->setMSWinVisible(1);
  EXPECT_EQ(l->covered(), 1);
  EXPECT_EQ(l->windowShown(), 0);
  GpRect r{};
  EXPECT_EQ(l->getMinBackLayerSize(&r), 1);
  MSWinLayer* rootOne = MSWinLayer::newFrom(MSWinLayer::staticClass(), nullptr);
  windows.push_back(rootOne);
  rootOne->originExtent(pt_make(3, 4), pt_make(5, 6));
  EXPECT_EQ(rootOne->getMinBackLayerSize(&r), 0);
  EXPECT_EQ(r.x, 3);
  EXPECT_EQ(r.width, 5);
}

// A clip rectangle reaching past the inside origin gives a region that starts at 0 and still ends
// where the rectangle ends; an empty list or one of no rectangle gives no region.
TEST_F(MSWinLayers, RegionRectanglesAreClampedAtTheInsideOrigin) {
  MSWinLayer* l = child(root, 50, 40, 100, 80);
  const struct {
    int x, y, w, h;
    gdi::RECT box;
  } rows[] = {
      {45, 40, 20, 10, {0, 0, 15, 10}},   // 5 left of the origin
      {50, 35, 20, 10, {0, 0, 20, 5}},    // 5 above it
      {49, 39, 1, 1, {0, 0, 0, 0}},       // ends on the origin: nothing left
      {50, 40, 20, 10, {0, 0, 20, 10}},   // on it
      {51, 41, 20, 10, {1, 1, 21, 11}},   // one inside
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x * 1000 + r.y);
    RectList* list = RectList::node(pt_make(r.x, r.y), pt_make(r.w, r.h));
    auto region = static_cast<gdi::HRGN>(l->BuildClipRegion(list));
    ASSERT_NE(region, nullptr);
    gdi::RECT box{-1, -1, -1, -1};
    gdi::GetRgnBox(region, &box);
    EXPECT_EQ(std::vector<long>({box.left, box.top, box.right, box.bottom}),
              std::vector<long>({r.box.left, r.box.top, r.box.right, r.box.bottom}));
    gp_deleteObject(region);
    RectList::release(list);
  }
  EXPECT_EQ(l->BuildClipRegion(nullptr), nullptr);
}

// The visible part of the inside rectangle is cut by every back layer; the window follows a
// move, a size or both (1 only for both); the counters answer their previous values.
TEST_F(MSWinLayers, TheVisibleBoxTheWindowsStepsAndTheCounters) {
  Probe* back = probe(root, 10, 10, 100, 80, kRed);
  MSWinLayer* l = MSWinLayer::newFrom(MSWinLayer::staticClass(), nullptr);
  windows.push_back(l);
  l->originExtent(pt_make(50, 40), pt_make(100, 80));
  back->addFrontLayer(l);
  GpRect r{};
  EXPECT_EQ(l->getMinBackLayerSize(&r), 0);
  EXPECT_EQ(std::vector<int>({r.x, r.y, r.width, r.height}), std::vector<int>({50, 40, 60, 50}));
  RectList* box = l->minDisplayBox();
  EXPECT_EQ(box->origin(), pt_make(50, 40));
  EXPECT_EQ(box->extent(), pt_make(60, 50));
  RectList::release(box);
  // Reaching above and left of the back layer: cut at its top and left.
  MSWinLayer* high = MSWinLayer::newFrom(MSWinLayer::staticClass(), nullptr);
  windows.push_back(high);
  high->originExtent(pt_make(5, 4), pt_make(30, 30));
  back->addFrontLayer(high);
  EXPECT_EQ(high->getMinBackLayerSize(&r), 0);
  EXPECT_EQ(std::vector<int>({r.x, r.y, r.width, r.height}), std::vector<int>({10, 10, 25, 24}));

  l->Quad::origin(pt_make(60, 45));
  l->Quad::extent(pt_make(30, 20));
  EXPECT_EQ(l->UpdateWindowPosition(), 1) << "moved and sized";
  GpRect w{};
  gp_windowRect(l->MsWinHandle(), &w);
  EXPECT_EQ(std::vector<int>({w.x, w.y, w.width, w.height}), std::vector<int>({60, 45, 30, 20}));
  l->Quad::origin(pt_make(62, 47));
  EXPECT_EQ(l->UpdateWindowPosition(), 0) << "moved only";
  gp_windowRect(l->MsWinHandle(), &w);
  EXPECT_EQ(std::vector<int>({w.x, w.y, w.width, w.height}), std::vector<int>({62, 47, 30, 20}));
  l->Quad::extent(pt_make(31, 22));
  EXPECT_EQ(l->UpdateWindowPosition(), 0) << "sized only";
  gp_windowRect(l->MsWinHandle(), &w);
  EXPECT_EQ(std::vector<int>({w.x, w.y, w.width, w.height}), std::vector<int>({62, 47, 31, 22}));

  const int32_t total = MSWinLayer::drawingDisabledTotal();
  const int32_t before = l->disableDrawing(5);
  EXPECT_EQ(l->disableDrawing(7), 5);
  EXPECT_EQ(l->enableDrawing(), 7);
  EXPECT_EQ(l->drawingEnabled(), 1);
  EXPECT_EQ(MSWinLayer::drawingDisabledTotal(), total) << "setting the count leaves the total";
  l->disableDrawing(before);
  EXPECT_EQ(l->enableBackground(0), 1);
  EXPECT_EQ(l->BackgroundEnabled(), 0);
  EXPECT_EQ(l->enableBackground(1), 0);
  EXPECT_EQ(l->enableMessages(0), 1);
  EXPECT_EQ(l->enableMessages(1), 0);
  l->setVisible(0);
  EXPECT_EQ(l->containsPt(pt_make(70, 50)), 0) << "hidden";
}

TEST_F(MSWinLayers, DrawingDisablesCountAndNeverGoBelowZero) {
  MSWinLayer* l = MSWinLayer::newFrom(MSWinLayer::staticClass(), nullptr);
  windows.push_back(l);
  int32_t total = MSWinLayer::drawingDisabledTotal();
  EXPECT_EQ(l->drawingEnabled(), 0) << "drawing waits for the first region";
  l->restoreDrawing();
  l->restoreDrawing();
  EXPECT_EQ(l->drawingEnabled(), 1);
  l->disableDrawing();
  EXPECT_EQ(MSWinLayer::drawingDisabledTotal(), std::max(total - 2, 0) + 1);
  EXPECT_EQ(l->restoreDrawing(), 1);
}

TEST_F(MSWinLayers, MessagesReachTheClientOnlyWhenEnabled) {
  MSWinLayer* l = child(root, 50, 50, 40, 40);
  MsWinMessage m{l->MsWinHandle(), 0x0201, 0, 0};
  EXPECT_EQ(mswin_dispatch(&m), -1) << "no client";
  MSWinLayer* host = MSWinLayer::newFrom(MSWinLayer::staticClass(), l);
  windows.push_back(host);
  MsWinMessage n{host->MsWinHandle(), 0x0201, 0, 0};
  EXPECT_EQ(mswin_dispatch(&n), -1) << "a layer as client handles nothing itself";
  l->enableMessages(0);
  EXPECT_EQ(mswin_dispatch(&n), 0);
  gp_currentEvent.position = pt_make(200, 200);
  gp_currentEvent.type = kEvLeftButtonUp;
  gp_currentEvent.operation = 0;
  EXPECT_EQ(l->processEvent(), 0) << "outside the layer";
}

}  // namespace
}  // namespace mswin_layer_test
}  // namespace layertest

// A layer that handles its window's messages: it answers the message number plus both parameters.
class HandlingLayer : public MSWinLayer {
  TS_OBJECT(HandlingLayer)
 public:
  HandlingLayer() = default;
  HandlingLayer(const HandlingLayer&) = delete;
  int32_t handle(void* window, uint32_t msg, uint64_t p1, uint64_t p2) {
    seen = window;
    return int32_t(msg + p1 + p2);
  }
  void* seen = nullptr;
};
TS_CLASS(HandlingLayer, MSWinLayer, "#SSiii@@i@@@@iii@$iiiiiiiii", rt::Archivable::no, TS_FIELDS(),
         TS_OP("MSWinProcedure:msg:param1:param2:", handle));

// A client that draws its window's content when asked, or declines.
class DrawingClient : public rt::Object {
  TS_OBJECT(DrawingClient)
 public:
  int32_t displayMSWindow() { return ++draws, answer; }
  int32_t draws = 0;
  int32_t answer = 1;
};
TS_CLASS(DrawingClient, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("displayMSWindow", displayMSWindow));

namespace layertest {
namespace mswin_layer_test {
namespace {

// Drawing the window's content: the client draws when the layer is shown, uncovered and may
// draw; otherwise the request waits and is served once drawing is allowed again; a hidden layer
// forgets what waits; a client that declines leaves the request waiting.
TEST_F(MSWinLayers, DisplaysWaitUntilDrawingIsAllowed) {
  auto* client = rt::make<DrawingClient>();
  MSWinLayer* l = MSWinLayer::newFrom(MSWinLayer::staticClass(), client);
  windows.push_back(l);
  l->originExtent(pt_make(30, 30), pt_make(40, 40));
  root->addFrontLayer(l);
  l->show();
  l->enableDrawing();
  const int before = client->draws;
  EXPECT_EQ(l->displayMSWindow(), 1);
  EXPECT_EQ(client->draws, before + 1);
  EXPECT_EQ(l->pendingDisplays(), 0);
  l->disableDrawing();
  EXPECT_EQ(l->displayMSWindow(), 0);
  EXPECT_EQ(l->displayMSWindow(), 0);
  EXPECT_EQ(l->pendingDisplays(), 2);
  EXPECT_EQ(client->draws, before + 1);
  l->restoreDrawing();
  l->updateDispIfRequired();
  EXPECT_EQ(client->draws, before + 2) << "one drawing serves what waited";
  EXPECT_EQ(l->pendingDisplays(), 0);
  l->updateDispIfRequired();
  EXPECT_EQ(client->draws, before + 2) << "nothing waits";
  client->answer = 0;
  l->disableDrawing();
  l->displayMSWindow();
  l->restoreDrawing();
  EXPECT_EQ(l->displayMSWindow(), 0);
  EXPECT_EQ(l->pendingDisplays(), 1) << "declined: still waiting";
  l->setVisible(0);
  EXPECT_EQ(l->displayMSWindow(), 0);
  EXPECT_EQ(l->pendingDisplays(), 0) << "hidden: forgotten";
  l->free();
  windows.pop_back();
  client->free();
}

// The window procedure by name: the layer's own answers "not handled"; a message record reaches a
// class's own procedure with its window and parameters while messages are enabled, else 0.
TEST_F(MSWinLayers, WindowProcedureByName) {
  MSWinLayer* plain = child(root, 10, 10, 20, 20);
  EXPECT_EQ(plain->perform(rt::sel<"MSWinProcedure:msg:param1:param2:">, rt::Value::record(nullptr, 0), 0x0201,
                           int64_t(1), int64_t(2))
                .integer(),
            -1);
  // A layer prints no window of its own: the clients that can print theirs answer otherwise.
  EXPECT_EQ(plain->perform(rt::sel<"printMSWindow:atx:aty:">, rt::Value::record(nullptr, 0), 3, 4).integer(), 0);
  auto* l = rt::make<HandlingLayer>();
  int window = 0;
  MsWinMessage m{reinterpret_cast<win::HWND>(&window), 0x0100, 20, 3};
  const struct {
    int32_t enabled;
    int64_t answer;
  } rows[] = {{1, 0x0100 + 23}, {0, 0}};
  for (const auto& r : rows) {
    l->enableMessages(r.enabled);
    l->seen = nullptr;
    EXPECT_EQ(l->perform(rt::sel<"processWndMsg:">, rt::Value::record(&m, 0)).integer(), r.answer) << r.enabled;
    EXPECT_EQ(l->seen, r.enabled ? static_cast<void*>(&window) : nullptr);
  }
  l->free();
}

}  // namespace
}  // namespace mswin_layer_test
}  // namespace layertest
