// The camera view's tests: the instrument started on the simulated camera (12-bit 640 x 480 at
// 30 frames per second, live video running) with a frame that holds still (no phase step between
// frames, no noise) and three stuck pixels, the display's colour map, and scripted input that
// runs one step each time the view looks at its events, recording the camera's clock then.
#pragma once
#include <dlfcn.h>

#include <functional>
#include <memory>
#include <vector>

#include "hardware/camera_view.h"
#include "hw_fixture.h"
#include "instrument/light_level_control.h"
#include "plots/gplatform_hooks.h"
#include "platform/win/win_types.h"
#include "sim/sim_world.h"
#include "toolkit/display/cursor.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_draw.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_region.h"
#include "toolkit/platform/gp_palette.h"
#include "test_data.h"
#include "views/plot_fixture.h"

namespace camview {

inline std::vector<std::function<void()>> g_steps;
inline std::vector<double> g_polls;  // the camera's clock at each look at the events
inline SimClock* g_clock = nullptr;
inline std::vector<int> g_led_writes;

inline void next_step() {
  g_polls.push_back(g_clock ? g_clock->now() : 0);
  if (g_polls.size() > g_steps.size()) {
    ADD_FAILURE() << "the view looked at its events more often than scripted";
    std::abort();
  }
  g_steps[g_polls.size() - 1]();
}
inline int write_led(sysInfo*, uint16_t level, int) { return g_led_writes.push_back(level), 0; }
inline int read_led(sysInfo*, uint16_t* level, int) {
  return *level = uint16_t(g_led_writes.empty() ? 0 : g_led_writes.back()), 0;
}

}  // namespace camview

template <class Base>
class CameraViewFixture : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    if (testing::Test::IsSkipped() || testing::Test::HasFatalFailure()) return;
    gdev_install_platform_hooks();
    gp_releaseWindowDC(gp_mainHwnd(), nullptr);
    map_ = ColorMap::createFor(this->display);
    rig_ = std::make_unique<HwRig>();
    rig_->scenario("vktr_pmi.ini");
    InterfHw::initAllInterfHardware();
    ASSERT_TRUE(si()->acqRunning);
    // Live video in the camera's full 12-bit mode (this camera views and measures in its 8-bit half mode).
    si()->liveModeSlot = 0;
    ASSERT_EQ(fg_set_live(si(), 1), 0);
    ASSERT_EQ(si()->liveWidth, 640);
    ASSERT_EQ(si()->modeParams[12 + si()->liveModeSlot], 12);
    si()->camera_rate = 30;
    handle_ = dlopen(TS_SIM_DUVUD, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle_, nullptr);
    world_ = reinterpret_cast<SimWorld* (*)()>(dlsym(handle_, "SimAcqWorld"))();
    camview::g_clock = reinterpret_cast<SimClock* (*)()>(dlsym(handle_, "SimAcqClock"))();
    world_->step = 0;
    world_->noise = 0;
    world_->bad_pixels = {{320, 240, true}, {321, 240, true}, {200, 300, true}};
    camview::g_polls.clear();
    camview::g_steps.clear();
    camview::g_led_writes.clear();
    modalInputSource = camview::next_step;
    modalServeBetweenEvents = [] {};
  }
  void TearDown() override {
    modalInputSource = nullptr;
    modalServeBetweenEvents = nullptr;
    camview::g_clock = nullptr;
    llc_can_ops = llcCanOps{};
    rig_.reset();
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    const bool had = map_ != nullptr;
    plottest::endDrawing(map_, [this] { Base::TearDown(); }, had);
  }

  sysInfo* si() { return rig_->si; }
  SimClock* clock() { return camview::g_clock; }
  void acq(const char* knob, double v) { rig_->acq_control(knob, v); }
  void script(std::vector<std::function<void()>> steps) {
    camview::g_polls.clear();
    camview::g_steps = std::move(steps);
  }
  // The light on the CAN board's light source, whose writes are recorded.
  void useLedLight(int lo, int hi) {
    si()->board_type = 8;
    si()->llc[si()->current_camera].rangeLow = uint16_t(lo);
    si()->llc[si()->current_camera].rangeHigh = uint16_t(hi);
    llc_can_ops.write_led = camview::write_led;
    llc_can_ops.read_led = camview::read_led;
  }

  // The camera's frame as the simulator renders it.
  std::vector<uint16_t> cameraFrame() {
    std::vector<uint16_t> f(640 * 480);
    world_->render(0, 640, 480, 0, 0, 640, 480, f.data(), 640);
    return f;
  }
  // The colour a level v of a 12-bit frame is shown in: the grey of colour set 0 at
  // trunc(size x v / 4096), red for the top level alone.
  uint32_t expectedColour(int v) {
    const int32_t index = v == 4095 ? map_->colorIndexAt(map_->redIndex())
                                    : map_->colorIndexAt(ColorMap::colorSetStart(0) +
                                                         int32_t(int64_t(ColorMap::colorSetSize(0)) * v / 4096));
    uint8_t r = 0, g = 0, b = 0;
    gp_getRGB(index, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }
  bool viewShown() {
    Layer* l = this->root->frontLayerAt(pt_make(200, 150));
    return l && l->isKindOf(GraphicLayer::staticClass());
  }
  // The view's image, found under the window's centre: where its pixels (as pixel(x, y) gives
  // them in window coordinates) differ from the camera frame shown at the image's origin.
  // With a box (image coordinates) its outline is expected in yellow over the frame.
  template <class Pixel>
  int mismatchesAgainst(Pixel pixel, int winW, int winH, const windowInfo* box = nullptr, bool report = true) {
    Layer* l = this->root->frontLayerAt(pt_make(winW / 2, winH / 2));
    if (!l || !l->isKindOf(GraphicLayer::staticClass())) {
      if (report) ADD_FAILURE() << "no camera view";
      return -1;
    }
    const PT o = l->origin();
    const std::vector<uint16_t> frame = cameraFrame();
    int bad = 0;
    checkedPixels_ = redPixels_ = outlinePixels_ = 0;
    for (int y = 0; y < winH; ++y)
      for (int x = 0; x < winW; ++x) {
        const int fx = x - pt_x(o), fy = y - pt_y(o);
        if (fx < 0 || fy < 0 || fx >= 640 || fy >= 480) continue;
        const int v = frame[size_t(fy) * 640 + size_t(fx)];
        ++checkedPixels_;
        redPixels_ += v == 4095;
        const bool outline = box && onOutline(*box, fx, fy);
        outlinePixels_ += outline;
        const uint32_t want = outline ? yellow() : expectedColour(v);
        if (pixel(x, y) != want && ++bad <= 5 && report)
          ADD_FAILURE() << "at " << x << "," << y << " level " << v << (outline ? " (box)" : "") << ": "
                        << std::hex << pixel(x, y) << " for " << want;
      }
    return bad;
  }

  static bool onOutline(const windowInfo& b, int x, int y) {
    const int r = b.x + b.width - 1, t = b.y + b.height - 1;
    const bool inX = x >= b.x && x <= r, inY = y >= b.y && y <= t;
    return ((y == b.y || y == t) && inX) || ((x == b.x || x == r) && inY);
  }
  uint32_t yellow() {
    uint8_t r = 0, g = 0, b = 0;
    gp_getRGB(map_->colorIndexAt(map_->yellowIndex()), &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }

  std::unique_ptr<HwRig> rig_;
  ColorMap* map_ = nullptr;
  SimWorld* world_ = nullptr;
  void* handle_ = nullptr;
  int checkedPixels_ = 0, redPixels_ = 0, outlinePixels_ = 0;
};

class CameraViewTest : public CameraViewFixture<layertest::LayerFixture> {
 protected:
  int mismatchesAgainstFrame(const windowInfo* box = nullptr) {
    EventQ::sync();
    return mismatchesAgainst([this](int x, int y) { return screen.pixel(x, y); }, 400, 300, box);
  }
};
