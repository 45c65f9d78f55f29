// Graphic layers: what reaches the kernel's devices (recorded by a stand-in kernel) across sleep
// and awake, the redraw protocol, and with the real kernel the memory image copied to the screen.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "plots/gplatform_hooks.h"
#include "support/rt_errors.h"
#include "toolkit/layers/d3_plot_echo.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/layers/graphic_layer.h"
#include "runtime/class_def.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_region.h"

namespace layertest {
namespace graphic_layer_test {
namespace {

// The recorders append one line per call, so tests can compare the order and arguments of kernel
// calls as strings. All tests share the log, and SetUp clears it.
std::vector<std::string> g_calls;
// A number is not reused after a close: a layer's screen, memory and print devices are 0, 1 and 2,
// and after sleep and awake they are 3, 4 and 5.
int g_next_device = 0;

void log(const std::string& s) { g_calls.push_back(s); }
int rec_gopen(const char*, int, const char* driver, int, int) {
  log(std::string("gopen ") + driver);
  return g_next_device++;
}
int rec_gclose(int d) {
  log("gclose " + std::to_string(d));
  return 0;
}
void rec_gclose_void(int d) { rec_gclose(d); }
int rec_resize(int, int, int, int) { return 1; }
int rec_window(int, gdi::HWND) { return 1; }
uint8_t g_pixels[64 * 64 * 4];
// The allocation that fails, counted from 1 (0: none fails).
int g_failing_alloc = 0;
// The countdown disarms itself: from 2, the first call lowers it to 1 and succeeds, the second
// reaches 0 and fails, and later calls succeed again. All devices share one static pixel buffer,
// so nothing needs freeing and its content means nothing to the tests.
int rec_alloc(int d, GraphicBuffer* b) {
  if (g_failing_alloc && --g_failing_alloc == 0) return -1;
  b->data = g_pixels;
  b->depth = 8;
  b->device = d;
  return 0;
}
// Each use defines a recorder that logs name, device and value, such as "fill_color_index 3 5".
// Tests compare these names literally, so renaming one changes the expected strings.
#define REC1(name) \
  void rec_##name(int d, int v) { log(std::string(#name " ") + std::to_string(d) + " " + std::to_string(v)); }
REC1(fill_color_index)
REC1(line_color_index)
REC1(text_color_index)
REC1(perimeter_color_index)
REC1(background_color_index)
REC1(drawing_mode)
REC1(clip_indicator)
#undef REC1
void rec_interior(int d, int f, int e) { log("interior_style " + std::to_string(d) + " " + std::to_string(f) + std::to_string(e)); }
void rec_intvdc(int d, int, int, int, int) { log("intvdc_extent " + std::to_string(d)); }
void rec_vdc(int d, float, float, float, float, float, float) { log("vdc_extent " + std::to_string(d)); }
void rec_view(int d, int, float x1, float y1, float, float x2, float y2) {
  char t[96];
  std::snprintf(t, sizeof t, "view_port %d %.4f %.4f %.4f %.4f", d, x1, y1, x2, y2);
  log(t);
}

const GpKernelHooks kRecWindow{rec_gopen, rec_gclose_void, rec_resize, rec_window};
// Entries not assigned here stay null from the value-initialisation, so a layer that uses a
// further kernel call needs a recorder added for it.
GraphicKernel recordingKernel() {
  GraphicKernel k{};
  k.gopen = rec_gopen;
  k.gclose = rec_gclose;
  k.smd_alloc = rec_alloc;
  k.fill_color_index = rec_fill_color_index;
  k.line_color_index = rec_line_color_index;
  k.text_color_index = rec_text_color_index;
  k.perimeter_color_index = rec_perimeter_color_index;
  k.background_color_index = rec_background_color_index;
  k.drawing_mode = rec_drawing_mode;
  k.clip_indicator = rec_clip_indicator;
  k.interior_style = rec_interior;
  k.intvdc_extent = rec_intvdc;
  k.vdc_extent = rec_vdc;
  k.view_port = rec_view;
  return k;
}

// A layer that is its own client: counts its redraws and shows what it drew.
class GraphicClient : public GraphicLayer {
  TS_OBJECT(GraphicClient)
 public:
  int32_t redraws = 0;
  int32_t presses = 0;
  GraphicLayer* redraw(int32_t device) override {
    ++redraws;
    return updateGraphic(device);
  }
  int32_t press() { return ++presses; }
};
TS_CLASS(GraphicClient, GraphicLayer, TS_BORDER_LAYER_DESC "@***iiiiii@iiiiiiiiiiiiiii", rt::Archivable::no,
         TS_FIELDS(redraws, presses), TS_OP("press", press));

// Records the aspects it hears of.
class AspectLog : public rt::Object {
  TS_OBJECT(AspectLog)
 public:
  std::vector<std::string> heard;
  void updateBecause(rt::Object*, rt::Sel aspect) override { heard.push_back(aspect ? aspect.name() : "-"); }
};
TS_CLASS(AspectLog, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS());

class GraphicLayerTest : public LayerFixture {
 protected:
  void SetUp() override {
    LayerFixture::SetUp();
    g_calls.clear();
    g_next_device = 0;
    g_failing_alloc = 0;
  }
  void TearDown() override {
    gptest::resetDrawingHooks();
    LayerFixture::TearDown();
  }
  void useRecorder() {
    // Static because the toolkit is given its address and may call through it until TearDown
    // resets the hooks. Install it before layer(), since the devices are already open when that
    // returns.
    static GraphicKernel k = recordingKernel();
    graphic_set_kernel(&k);
    gp_setKernelHooks(&kRecWindow);
  }
  GraphicClient* layer(int x, int y, int w, int h) {
    // The factory is given the GraphicClient class, which is what makes the downcast right. Null
    // means the creation failed, so tests check the result. Position and size are set before the
    // layer joins the root.
    auto* l = static_cast<GraphicClient*>(GraphicLayer::xformPixeldepth(GraphicClient::staticClass(), 0, 0));
    if (!l) return nullptr;
    made.push_back(l);
    l->redrawSelector(rt::sel<"redraw:">);
    l->origin(pt_make(x, y));
    l->extent(pt_make(w, h));
    root->addFrontLayer(l);
    return l;
  }
  // Copies the log from an index to its end. Called with size() - 3 it gives the last three calls;
  // at least three must have been logged, or the unsigned subtraction wraps.
  std::vector<std::string> callsFrom(size_t first) {
    return std::vector<std::string>(g_calls.begin() + long(first), g_calls.end());
  }
};

TEST_F(GraphicLayerTest, AttributesSetWhileAwakeComeBackAfterSleepInTheirOrder) {
  useRecorder();
  GraphicClient* l = layer(10, 10, 40, 30);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->screenDevice(), 0);
  EXPECT_EQ(l->memoryDevice(), 1);
  EXPECT_EQ(l->printDevice(), 2);
  l->fillColorIndex(5);
  l->interiorStyle(1, 0);
  l->perimeterColorIndex(7);
  l->intvdcExtent(0, 0, 100, 100);
  l->vdcExtent(0, 0, 0, 1, 1, 1);  // replaces the integer extent
  EXPECT_EQ(callsFrom(g_calls.size() - 3), (std::vector<std::string>{"vdc_extent 0", "vdc_extent 1", "vdc_extent 2"}));
  // Sleeping closes all three devices, so the settings can come back only because the layer
  // remembers them.
  l->sleep();
  EXPECT_EQ(l->isAwake(), 0);
  EXPECT_EQ(callsFrom(g_calls.size() - 3), (std::vector<std::string>{"gclose 0", "gclose 1", "gclose 2"}));
  {
    RtErrors errors;
    l->lineColorIndex(3);
    EXPECT_EQ(errors.last(), "layer is not awake");
  }
  const size_t before = g_calls.size();
  l->awake();
  ASSERT_EQ(l->isAwake(), 1);
  std::vector<std::string> after = callsFrom(before);
  std::vector<std::string> attrs;
  // rfind with position 0 tests for a prefix. Opening, clipping and viewport calls are not
  // attributes being replayed, so they are left out of the comparison.
  for (const std::string& c : after)
    if (c.rfind("gopen", 0) != 0 && c.rfind("clip_indicator", 0) != 0 && c.rfind("view_port", 0) != 0)
      attrs.push_back(c);
  // Perimeter before fill, then the interior style, then the floating extent alone; the line
  // colour asked for while asleep was never taken.
  EXPECT_EQ(attrs, (std::vector<std::string>{"perimeter_color_index 3 7", "perimeter_color_index 4 7",
                                             "perimeter_color_index 5 7", "fill_color_index 3 5",
                                             "fill_color_index 4 5", "fill_color_index 5 5", "interior_style 3 10",
                                             "interior_style 4 10", "interior_style 5 10", "vdc_extent 3",
                                             "vdc_extent 4", "vdc_extent 5"}));
}

TEST_F(GraphicLayerTest, TheViewportIsTheLayersShareOfTheWindowAndFollowsIt) {
  useRecorder();
  GraphicClient* l = layer(0, 0, 40, 30);
  ASSERT_NE(l, nullptr);
  const int w = pt_x(display->extent()), h = pt_y(display->extent());
  auto expect = [&](int x, int y) {
    // Fractions of the window, y upward: left, bottom, right, top.
    char t[96];
    // Dividing by size - 1 maps the window's last pixel to 1. The layer is 40 by 30, hence + 39
    // and + 29: at (100, 50) it runs from 100 / (w - 1) to 139 / (w - 1) across, and from 1 - 79 /
    // (h - 1) up to 1 - 50 / (h - 1).
    std::snprintf(t, sizeof t, "view_port 0 %.4f %.4f %.4f %.4f", double(x) / (w - 1), 1 - double(y + 29) / (h - 1),
                  double(x + 39) / (w - 1), 1 - double(y) / (h - 1));
    return std::string(t);
  };
  l->origin(pt_make(100, 50));
  EXPECT_EQ(g_calls.back(), expect(100, 50));
  const size_t before = g_calls.size();
  // The last column would be w - 20 + 39 = w + 19, beyond the window's last column w - 1.
  l->origin(pt_make(w - 20, 50));  // sticks out of the window: the viewport stays
  EXPECT_EQ(g_calls.size(), before);
  // The base class call moves the rectangle past the layer's own origin(), so the kernel keeps the
  // old viewport until the root announces the window change.
  l->Quad::origin(pt_make(10, 20));  // placed without telling the kernel
  root->changed(rt::sel<"windowChanged">);
  EXPECT_EQ(g_calls.back(), expect(10, 20)) << "the root's window change moves the viewport";
}

// Opening clips both memory devices at level 2; a layer one pixel wide or one pixel high keeps
// the viewport it had; each failure says what failed.
TEST_F(GraphicLayerTest, OpeningNarrowLayersAndMisuseAreReported) {
  useRecorder();
  GraphicClient* l = layer(100, 50, 40, 30);
  ASSERT_NE(l, nullptr);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "clip_indicator 1 2"), g_calls.end());
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "clip_indicator 2 2"), g_calls.end());
  auto viewports = [] {
    return std::count_if(g_calls.begin(), g_calls.end(), [](const std::string& c) { return c.rfind("view_port", 0) == 0; });
  };
  const auto before = viewports();
  // With a side of one pixel, the first and last pixel coincide and the viewport would have no
  // width or no height. Two by two is the smallest square that sends one.
  l->extent(pt_make(40, 1));
  l->extent(pt_make(1, 30));
  EXPECT_EQ(viewports(), before) << "one pixel high, then one pixel wide";
  l->extent(pt_make(2, 2));
  EXPECT_EQ(viewports(), before + 1);
  struct Misuse {
    const char* what;
    std::function<void()> act;
    const char* message;
  } const misuses[] = {
      {"the memory device cannot be sized", [&] { g_failing_alloc = 1; l->extent(pt_make(30, 20)); }, " smd_alloc failed"},
      {"the print device cannot be sized", [&] { g_failing_alloc = 2; l->extent(pt_make(32, 20)); },
       " Print smd_alloc failed"},
      {"a device of no one's", [&] { l->updateGraphic(99); }, "illegal file descriptor"},
      {"no redraw operation", [&] { l->redrawSelector(rt::Sel()); l->setredraw(1); l->displayLayer(); },
       "redrawSelector not assigned"},
  };
  // The first two cases depend on the allocation order: a resize allocates for the memory device
  // first and the print device second, so failing call 1 or 2 picks the device. Their sizes
  // differ, so each call is a real resize.
  for (const Misuse& m : misuses) {
    RtErrors errors;
    m.act();
    EXPECT_EQ(errors.last(), m.message) << m.what;
  }
  l->redrawSelector(rt::sel<"redraw:">);
}

TEST_F(GraphicLayerTest, TheClientRedrawsOnlyWhenTheImageIsOutOfDate) {
  useRecorder();
  GraphicClient* l = layer(10, 10, 40, 30);
  ASSERT_NE(l, nullptr);
  l->show();
  EXPECT_EQ(l->redraws, 1);
  l->repaint();
  EXPECT_EQ(l->redraws, 1) << "the second showing only copies the memory image";
  // The stored image fits the old size only, so the next repaint has to call the client. Further
  // down, setredraw(1) forces the same with the size unchanged.
  l->extent(pt_make(50, 30));
  l->repaint();
  EXPECT_EQ(l->redraws, 2) << "a new size needs a new picture";
  l->setredraw(1);
  l->repaint();
  EXPECT_EQ(l->redraws, 3);
}

TEST_F(GraphicLayerTest, ALockedLayerLeavesTheMiddleButtonAlone) {
  useRecorder();
  GraphicClient* l = layer(10, 10, 40, 30);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->leftButtonDown(), 0) << "no control operation";
  EXPECT_EQ(l->middleButtonDown(), 0) << "no second control operation";
  l->controlSelector(rt::sel<"press">);
  l->controlSelector2(rt::sel<"press">);
  EXPECT_EQ(l->leftButtonDown(), 1);
  EXPECT_EQ(l->middleButtonDown(), 1);
  l->setLock(1);
  EXPECT_EQ(l->middleButtonDown(), 0);
  // One left and one middle press so far; the locked middle press added none. The unlocked middle
  // press and the last left press below bring the total to 4.
  EXPECT_EQ(l->presses, 2);
  l->setLock(0);
  EXPECT_EQ(l->middleButtonDown(), 1);
  l->setLock(5);  // any nonzero flag locks
  EXPECT_EQ(l->middleButtonDown(), 0);
  EXPECT_EQ(l->leftButtonDown(), 1) << "the left button is never locked";
  EXPECT_EQ(l->presses, 4);
}

TEST_F(GraphicLayerTest, TheMemoryImageReachesTheUncoveredPartOfTheScreen) {
  gdev_install_platform_hooks();
  GraphicClient* l = layer(20, 30, 60, 40);
  ASSERT_NE(l, nullptr);
  l->show();
  l->backgroundColorIndex(kRed);
  l->clear();
  int wrong = 0;
  for (int y = 30; y < 70; ++y)
    for (int x = 20; x < 80; ++x) wrong += at(x, y) != kRed;
  EXPECT_EQ(wrong, 0);
  // The layer covers columns 20 to 79 and rows 30 to 69, so the probe from (50, 50) hides a 30 by
  // 20 corner: 600 pixels must stay green while the other 1800 turn blue.
  Probe* over = probe(root, 50, 50, 100, 100, kGreen);
  EXPECT_EQ(l->clipped(), 1);
  l->backgroundColorIndex(kBlue);
  l->clear();
  wrong = 0;
  for (int y = 30; y < 70; ++y)
    for (int x = 20; x < 80; ++x) wrong += at(x, y) != (x >= 50 && y >= 50 ? kGreen : kBlue);
  EXPECT_EQ(wrong, 0);
  // The blue clear happened while this corner was covered, so blue at (60, 60) afterwards shows
  // that the memory image took the whole clear, not just the visible part.
  over->erase();
  EXPECT_EQ(l->clipped(), 0);
  EXPECT_EQ(at(60, 60), kBlue) << "the layer shows its memory image again where it was covered";
}

TEST_F(GraphicLayerTest, AnEchoDragTurnsTheBoxAndWrapsItsAngles) {
  useRecorder();
  D3PlotEcho* e = D3PlotEcho::withExtent(nullptr, pt_make(60, 60));
  ASSERT_NE(e, nullptr);
  made.push_back(e);
  e->origin(pt_make(20, 20));
  root->addFrontLayer(e);
  AspectLog* log = rt::make<AspectLog>();
  e->addDependent(log);
  e->xRotation(350);
  e->zRotation(10);
  // The input source is a lambda without captures, so it reaches the centre and the screen through
  // statics. They are assigned apart from their declarations because a static initialiser runs
  // only once and would keep an earlier run's screen.
  static PT centre;
  centre = desktopCenter();
  static present::HeadlessPresenter* s;
  s = &screen;
  // The press that starts the drag, as the main loop reads it; then 20 pixels down and 5 left
  // from where the drag puts the pointer, and the release.
  screen.mouseMove(40, 40);
  screen.button(present::kButtonLeft, true);
  while (EventQ::readEvent() != kEvLeftButtonDown) {
  }
  // Supplies the move and the release while leftButtonDown() runs the drag, and removes itself so
  // that it acts only once.
  modalInputSource = [] {
    s->mouseMove(pt_x(centre) - 5, pt_y(centre) + 20);
    s->button(present::kButtonLeft, false);
    modalInputSource = nullptr;
  };
  EXPECT_EQ(e->leftButtonDown(), 1);
  modalInputSource = nullptr;
  EXPECT_FLOAT_EQ(e->xRotation(), 6.0f) << "350 + 20 x 0.8 = 366, less 360";
  // Five pixels left at 0.8 each take off 4: 10 - 4 = 6.
  EXPECT_FLOAT_EQ(e->zRotation(), 6.0f);
  ASSERT_GE(log->heard.size(), 3u);
  EXPECT_EQ(log->heard.front(), "leftButtonDown");
  EXPECT_EQ(log->heard.back(), "leftButtonUp");
  // 360 itself is in range: 344 + 16 stays 360.
  e->xRotation(344);
  screen.mouseMove(40, 40);
  screen.button(present::kButtonLeft, true);
  while (EventQ::readEvent() != kEvLeftButtonDown) {
  }
  modalInputSource = [] {
    s->mouseMove(pt_x(centre), pt_y(centre) + 20);
    s->button(present::kButtonLeft, false);
    modalInputSource = nullptr;
  };
  EXPECT_EQ(e->leftButtonDown(), 1);
  modalInputSource = nullptr;
  EXPECT_FLOAT_EQ(e->xRotation(), 360.0f);
  EXPECT_FLOAT_EQ(e->zRotation(), 6.0f) << "no move across";
  // Detached before it is freed, as the echo would otherwise still hold a dead object among its
  // dependents.
  e->removeDependent(log);
  log->free();
}

}  // namespace layertest

}  // namespace
}  // namespace graphic_layer_test
