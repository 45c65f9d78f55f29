// The filled plot from its data cell through its configuration to the picture in the plot
// layer's memory image: the map picture against an independent numpy rendering
// (tools/fc_plot_reference.py) in three sizes and each limit mode, the layout rules, the point
// conversions, the colour limits derived from the PV limits, the configuration's archive round
// trip and the notices that make the view draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/engine/app2.h"
#include "cells/figure/mtf_map.h"
#include "views/params/num_pc.h"
#include "core/record_alloc.h"
#include "core/records.h"
#include "core/result_records.h"
#include "toolkit/platform/gp_host.h"
#include "toolkit/platform/gp_region.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gplatform_hooks.h"
#include "plot_cells/plot_data_cells.h"
#include "results/numeric/limits_mgr.h"
#include "results/numeric/num_dc.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/units_mgr.h"
#include "runtime/archive/ascii_filer.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/label_value.h"
#include "toolkit/controls/slider.h"
#include "toolkit/geometry/pt_pair.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/layer_fixture.h"
#include "views/plot_fixture.h"
#include "toolkit/layers/graphic_layer.h"
#include "toolkit/platform/gp_palette.h"
#include "cells/profiles/profile_cell.h"
#include "cells/maps/region_cells.h"
#include "cells/maps/region_map_info.h"
#include "core/hooks.h"
#include "toolkit/display/cursor.h"
#include "toolkit/events/timer.h"
#include "views/plots/fc_circle_vw.h"
#include "views/plots/fc_cntrl_pnl.h"
#include "views/plots/fc_ovrly_vw.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"
#include "views/plots/fc_uc_plot_vw.h"
#include "views/plots/fc_point_mapping.h"
#include "views/menu_entries.h"
#include "views/data_vw.h"
#include "model/cells/data_set.h"
#include "model/startup/startup_options.h"
#include "toolkit/echoes/echo_box.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/platform/gp_window.h"
#include "toolkit/platform/gp_event.h"
#include "toolkit/events/event_queue.h"
#include "views/map_source_stubs.h"

// An application that answers its angle unit system's selection key itself.
class AngleModelStub : public rt::Object {
  TS_OBJECT(AngleModelStub)
 public:
  int32_t key = 4;
  rt::Object* masterAngleUnitSystemPC() { return this; }
  int32_t selectionKey() const { return key; }
};
TS_CLASS(AngleModelStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(),
         TS_OP("masterAngleUnitSystemPC", masterAngleUnitSystemPC), TS_OP("selectionKey", selectionKey));

namespace fc_plot_test {
namespace {

using namespace layertest;

constexpr int32_t kNoData = 0x7FFFFFF8;

// The master model a cell asks nothing of here.
rt::Object* model() {
  static rt::Object* m = rt::make<rt::OrdCltn>();
  return m;
}

class FilledPlot : public plottest::Drawing<LayerFixture> {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    colours();
    ASSERT_NE(colours_, nullptr);
  }
  void TearDown() override {
    Drawing::TearDown();
  }
  // A filled plot cell over a map it holds directly (no source) and its configuration.
  FcPlotVwCfg* configFor(datamat* m) {
    FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
    cell->dataPtr(m);
    return configOf(cell);
  }
  // A filled plot cell over the map of a source cell (whose slice cells it finds), slicing in
  // every mode, and its configuration.
  template <class Source>
  FcPlotVwCfg* configOver(Source* source) {
    FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
    cell->dataSource(source);
    cell->sliceAbility(0x1FFF);
    return configOf(cell);
  }
  // The cell computed and its configuration, a 400 x 300 window at the origin.
  FcPlotVwCfg* configOf(FcPlotDC* cell) {
    cell->process();
    cells_.push_back(cell);
    auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
    cfg->origin(uint32_t(pt_make(0, 0)));
    cfg->extent(uint32_t(pt_make(400, 300)));
    return cfg;
  }
  FcPlotVw* viewOf(FcPlotVwCfg* cfg) {
    auto* v = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, nullptr));
    v->attachTo(root);
    return v;
  }
  void release(FcPlotVw* v, FcPlotVwCfg* cfg) {
    v->removeFromBackLayer();
    v->free();
    cfg->free();
    for (DataCell* c : cells_) c->free();
    cells_.clear();
  }
  // The user's drag, queued for the code under test to read: press, move by the offset, release.
  void drag(PT from, PT by) {
    screen.mouseMove(pt_x(from), pt_y(from));
    screen.button(present::kButtonLeft, true);
    screen.advance(10);
    screen.mouseMove(pt_x(from) + pt_x(by), pt_y(from) + pt_y(by));
    screen.advance(10);
    screen.button(present::kButtonLeft, false);
  }
  // Sizes the window so that its plot layer is W x H pixels.
  static void fit(FcPlotVw* v, int W, int H) {
    const PT inner = v->plotLayer()->extent(), outer = v->extent();
    v->extent(pt_make(pt_x(outer) - pt_x(inner) + W, pt_y(outer) - pt_y(inner) + H));
  }
  static std::string menuOf(StdVw* v) {
    Menu1* m = v->defaultMenu();
    std::string t = menu_entries(m);
    m->free();
    return t;
  }
  // The user's click or drag in the plot layer (absolute points), with the keys held at the
  // press: queued, then handed to the layer as the main loop does. A point marked in corners gets
  // a middle-button click once the pointer is there.
  void clickAlong(GraphicLayer* l, const std::vector<PT>& path, uint32_t keys, const std::vector<bool>& corners = {}) {
    pressAt(path.front());
    for (size_t i = 1; i < path.size(); ++i) {
      moveTo(path[i]);
      if (i < corners.size() && corners[i]) {
        screen.button(present::kButtonMiddle, true);
        screen.button(present::kButtonMiddle, false);
      }
    }
    LayerFixture::release();
    gp_currentEvent.modifiers = keys;
    l->leftButtonDown();
    gp_currentEvent.modifiers = 0;
    EventQ::flush();
  }
  // The fake clock for the drags; the refusals stay up a second of it, which need not pass in
  // real time.
  void quickClock() {
    useFakeClock();
    static const TimerHooks noSleep{fakeclock::clock, [](int32_t) {}, nullptr};
    timer_set_hooks(&noSleep);
  }
  // A 100 x 100 map of one value magnified 3 times: a 300 x 300 picture at (50, 0) of the
  // 400 x 300 plot layer, drawn in the slice mode.
  FcPlotVw* squarePicture(std::vector<int32_t>* values, datamat* m, int mode, FcPlotVwCfg** cfg, bool panel = true) {
    values->assign(100 * 100, 3);
    (*values)[0] = 0;
    *m = datamat{100 * 100, windowInfo{0, 0, 100, 100}, values->data(), nullptr};
    *cfg = configFor(m);
    if (!panel) (*cfg)->controlPanelConfig(nullptr);
    (*cfg)->zoomOn(1)->showScales(0)->showPV(0)->sliceMode(mode);
    FcPlotVw* v = viewOf(*cfg);
    fit(v, 400, 300);
    v->show();
    v->draw();
    return v;
  }
  // squarePicture for the cases that follow the slices in the configuration: a plot without a
  // panel configuration, so that no panel comes up to take the slices into its working copy.
  FcPlotVw* panelLessPicture(std::vector<int32_t>* values, datamat* m, int mode, FcPlotVwCfg** cfg) {
    return squarePicture(values, m, mode, cfg, false);
  }
  // squarePicture, checked to be the 300 x 300 picture at (50, 0) that the cases count on.
  FcPlotVw* squarePictureAt50(std::vector<int32_t>* values, datamat* m, int mode, FcPlotVwCfg** cfg) {
    FcPlotVw* v = squarePicture(values, m, mode, cfg);
    EXPECT_EQ(v->plotOrigin(), pt_make(50, 0));
    EXPECT_EQ(v->plotSize(), pt_make(300, 300));
    return v;
  }
  // The panel the user opens from the plot's menu.
  FcCntrlPnl* openPanel(FcPlotVw* v) {
    drag(pt_make(200, 150), pt_make(0, 0));
    v->activateControlPanel();
    PCntrlPnl* p = v->controlPanel();
    return p && p->isKindOf(FcCntrlPnl::staticClass()) ? static_cast<FcCntrlPnl*>(p) : nullptr;
  }
  // The cell's own kind of configuration for a 400 x 300 window; the cell goes with the test.
  FcPlotVwCfg* ownConfigFor(FcPlotDC* cell) {
    cells_.push_back(cell);
    auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(cell->configClass(), cell, nullptr));
    cfg->extent(uint32_t(pt_make(400, 300)));
    return cfg;
  }
  std::vector<DataCell*> cells_;
};

// A map with values over [-20000, 19999] (both ends present) and holes: a block and a sprinkle.
std::vector<int32_t> fixture(int w, int h, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int32_t> v(-20000, 19999);
  std::vector<int32_t> values(size_t(w * h));
  for (auto& x : values) x = v(gen);
  for (int y = h / 4; y < h / 4 + h / 6; ++y)
    for (int x = w / 3; x < w / 3 + w / 5; ++x) values[size_t(y * w + x)] = kNoData;
  for (size_t i = 7; i < values.size(); i += 97) values[i] = kNoData;
  values[1] = -20000;
  values[values.size() - 2] = 19999;
  return values;
}

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The pixel of a memory image as a colour index (8-bit) or packed RGB (24-bit).
uint32_t pixel(const GraphicBuffer* b, int x, int y) {
  const int bpp = b->depth > 8 ? 3 : 1, stride = (b->width * bpp + 3) & ~3;
  const uint8_t* p = b->data + size_t(b->height - 1 - y) * size_t(stride) + size_t(x) * size_t(bpp);
  return bpp == 1 ? p[0] : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
uint32_t as_pixel(int32_t index, int depth) {
  if (depth <= 8) return uint32_t(index) & 0xFF;
  uint8_t r = 0, g = 0, b = 0;
  gp_getRGB(index, &r, &g, &b);
  return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

TEST_F(FilledPlot, PictureMatchesTheNumpyRenderingInEachSizeAndLimitMode) {
  struct Size {
    const char* name;
    int w, h;
  } const sizes[] = {{"reduced", 900, 700}, {"one to one", 250, 200}, {"magnified", 45, 30}};
  const int32_t hi = 8000, lo = -6000, top = 19999, bottom = -20000, band = hi - lo;
  TempDir tmp;
  const std::string tool = std::string(TS_TEST_DATA) + "/../../tools/fc_plot_reference.py";
  for (const Size& s : sizes) {
    std::vector<int32_t> values = fixture(s.w, s.h, unsigned(s.w));
    datamat m{s.w * s.h, windowInfo{0, 0, int16_t(s.w), int16_t(s.h)}, values.data(), nullptr};
    for (int mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE(std::string(s.name) + ", limit mode " + std::to_string(mode));
      FcPlotVwCfg* cfg = configFor(&m);
      static_cast<FcPlotDC*>(cells_.back())->hiLimit(hi)->loLimit(lo);
      const int fit = mode % 2 == 0;
      cfg->limitMode(mode)->colorFit(fit)->zoomOn(1)->showScales(mode < 2 ? 1 : 0);
      FcPlotVw* v = viewOf(cfg);
      v->draw();
      const GraphicBuffer* img = v->plotLayer()->imagePtr();
      ASSERT_NE(img, nullptr);
      ASSERT_TRUE(img->data);
      const int A = cfg->showScales() ? int(float(img->width) / 1.35f) : img->width, H = img->height;
      // Clip values by the written rule of each mode, from the fixture's own range.
      int64_t high = int64_t(top) + 1, low = int64_t(bottom) - 1;
      if (mode == 1) high = int64_t(top) + 1, low = top - band;
      if (mode == 2) high = hi, low = lo;
      if (mode == 3) high = bottom + band, low = int64_t(bottom) - 1;
      const int32_t start = ColorMap::colorSetStart(cfg->colorSetIndex());
      std::string set;
      for (int e = 0; e < ColorMap::colorSetSize(cfg->colorSetIndex()); ++e)
        set += (e ? "," : "") + std::to_string(colours_->colorIndexAt(start + e));
      char json[512];
      std::snprintf(json, sizeof json,
                    "{\"width\": %d, \"height\": %d, \"A\": %d, \"H\": %d, \"min\": %d, \"max\": %d, "
                    "\"high_clip\": %lld, \"low_clip\": %lld, \"color_fit\": %d, \"high_clip_colour\": %d, "
                    "\"low_clip_colour\": %d, \"no_data_colour\": %d, \"background\": %d, \"zoom\": 1, \"set\": [",
                    s.w, s.h, A, H, bottom, top, (long long)high, (long long)low, fit,
                    colours_->colorIndexAt(colours_->redIndex()), colours_->colorIndexAt(colours_->redIndex()),
                    colours_->colorIndexAt(colours_->blackIndex()), colours_->colorIndexAt(colours_->backgroundIndex()));
      std::ofstream(tmp / "case.json") << json << set << "]}";
      std::ofstream(tmp / "map.i32", std::ios::binary)
          .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
      const std::string cmd =
          "/usr/bin/python3 " + tool + " " + (tmp / "case.json") + " " + (tmp / "map.i32") + " " + (tmp / "out.i32");
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      const std::string out = read_all(tmp / "out.i32");
      ASSERT_EQ(out.size(), size_t(A) * size_t(H) * 4);
      const auto* expect = reinterpret_cast<const int32_t*>(out.data());
      long wrong = 0;
      int fx = -1, fy = -1;
      // The two columns next to the colour scale are left out: the scale's bands start there.
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < A - 2; ++x)
          if (pixel(img, x, y) != as_pixel(expect[size_t(y) * size_t(A) + size_t(x)], img->depth)) {
            if (!wrong++) fx = x, fy = y;
          }
      EXPECT_EQ(wrong, 0) << "first at " << fx << ", " << fy;
      release(v, cfg);
    }
  }
}

TEST_F(FilledPlot, LayoutReducesMagnifiesAndCentres) {
  struct Row {
    int w, h, W, H, scales;
    int reduce, magnify, code, ox, oy, pw, ph;
  } const rows[] = {
      {100, 80, 500, 300, 0, 1, 3, 3, 100, 30, 300, 240},
      {100, 80, 500, 300, 1, 1, 3, 3, 35, 30, 300, 240},
      {1000, 1000, 500, 300, 0, 4, 1, -4, 125, 25, 250, 250},
      {500, 300, 500, 300, 0, 1, 1, 0, 0, 0, 500, 300},
      // The magnification stops at 50, and only a whole factor that fits both ways is taken.
      {2, 1, 500, 300, 0, 1, 50, 50, 200, 125, 100, 50},
      {250, 150, 500, 300, 0, 1, 2, 2, 0, 0, 500, 300},
      // Zoomed, a window no whole factor enlarges is enlarged by the largest fraction that fits,
      // here 15 / 8 (held as the pair 8, 15, the picture sampled to its size).
      {251, 150, 500, 300, 0, 8, 15, 0, 15, 10, 470, 281},
      // One pixel too many either way halves the picture, rounded up.
      {501, 300, 500, 300, 0, 2, 1, -2, 125, 75, 251, 150},
      {500, 301, 500, 300, 0, 2, 1, -2, 125, 75, 250, 151},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.w) + " x " + std::to_string(r.h));
    std::vector<int32_t> values(size_t(r.w * r.h), 5);
    values[0] = -5;
    datamat m{r.w * r.h, windowInfo{0, 0, int16_t(r.w), int16_t(r.h)}, values.data(), nullptr};
    FcPlotVwCfg* cfg = configFor(&m);
    cfg->zoomOn(1)->showScales(r.scales);
    FcPlotVw* v = viewOf(cfg);
    // The window's frame around the plot layer: size the window so that the layer is W x H.
    const PT inner = v->plotLayer()->extent(), outer = v->extent();
    v->extent(pt_make(pt_x(outer) - pt_x(inner) + r.W, pt_y(outer) - pt_y(inner) + r.H));
    ASSERT_EQ(v->plotLayer()->extent(), pt_make(r.W, r.H));
    v->draw();
    EXPECT_EQ(v->reduceFactor(), r.reduce);
    EXPECT_EQ(v->magnifyFactor(), r.magnify);
    EXPECT_EQ(v->zoomCode(), r.code);
    EXPECT_EQ(v->plotOrigin(), pt_make(r.ox, r.oy));
    EXPECT_EQ(v->plotSize(), pt_make(r.pw, r.ph));
    release(v, cfg);
  }
  // The frame: unzoomed, a dark grey edge one pixel outside the picture; zoomed, none (the
  // black rectangle is the picture itself).
  for (int zoom : {0, 1}) {
    SCOPED_TRACE(zoom);
    std::vector<int32_t> values(size_t(100 * 80), 5);
    values[0] = -5;
    datamat m{100 * 80, windowInfo{0, 0, 100, 80}, values.data(), nullptr};
    FcPlotVwCfg* cfg = configFor(&m);
    cfg->zoomOn(zoom)->showScales(0)->showPV(0);
    FcPlotVw* v = viewOf(cfg);
    const PT inner = v->plotLayer()->extent(), outer = v->extent();
    v->extent(pt_make(pt_x(outer) - pt_x(inner) + 500, pt_y(outer) - pt_y(inner) + 300));
    v->draw();
    ASSERT_EQ(v->plotOrigin(), pt_make(100, 30));
    const GraphicBuffer* img = v->plotLayer()->imagePtr();
    const int32_t edge = zoom ? colours_->backgroundIndex() : colours_->darkGreyIndex();
    for (auto [x, y] : {std::pair{99, 29}, std::pair{400, 270}, std::pair{99, 150}})
      EXPECT_EQ(pixel(img, x, y), as_pixel(colours_->colorIndexAt(edge), img->depth)) << x << "," << y;
    release(v, cfg);
  }
  // A map of one value: the colour table runs from the value to the value plus one.
  std::vector<int32_t> flat(size_t(20 * 10), 7);
  datamat m{20 * 10, windowInfo{0, 0, 20, 10}, flat.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  FcPlotVw* v = viewOf(cfg);
  v->draw();
  EXPECT_EQ(v->zAxisMin(), 7);
  EXPECT_EQ(v->zAxisMax(), 8);
  release(v, cfg);
}

TEST(FilledPlotPoints, ConversionsFollowTheIntegerRules) {
  const FcPoint o{100, 30};
  struct Row {
    const char* what;
    FcPlacement at;
    PT in;
    PT world, data;
  } const rows[] = {
      {"one to one, zoomed", {{10, 20}, o, 1, 1, 1}, pt_make(103, 34), pt_make(13, 24), pt_make(3, 4)},
      {"one to one, camera field", {{10, 20}, o, 1, 1, 0}, pt_make(103, 34), pt_make(3, 4), pt_make(-7, -16)},
      {"magnified 4, offsets 0..3", {{0, 0}, o, 1, 4, 1}, pt_make(103, 30), pt_make(0, 0), pt_make(0, 0)},
      {"magnified 4, offset -1", {{0, 0}, o, 1, 4, 1}, pt_make(99, 29), pt_make(-1, -1), pt_make(-1, -1)},
      {"magnified 4, offset -4", {{0, 0}, o, 1, 4, 1}, pt_make(96, 26), pt_make(-2, -2), pt_make(-2, -2)},
      {"magnified 4, offset -8", {{0, 0}, o, 1, 4, 1}, pt_make(92, 22), pt_make(-3, -3), pt_make(-3, -3)},
      {"reduced 3, offset 2", {{0, 0}, o, 3, 1, 1}, pt_make(102, 32), pt_make(7, 7), pt_make(7, 7)},
      {"magnified 2, offsets 3 and -1", {{0, 0}, o, 1, 2, 1}, pt_make(103, 29), pt_make(1, -1), pt_make(1, -1)},
      {"reduced 2, offset 3", {{0, 0}, o, 2, 1, 1}, pt_make(103, 30), pt_make(7, 1), pt_make(7, 1)},
      // Enlarged 3 / 2: pixel offset d shows data point floor(2 d / 3).
      {"enlarged 3 / 2, offsets 3 and 4", {{10, 20}, o, 2, 3, 1}, pt_make(103, 34), pt_make(12, 22), pt_make(2, 2)},
      {"enlarged 3 / 2, offset -1", {{10, 20}, o, 2, 3, 1}, pt_make(99, 29), pt_make(9, 19), pt_make(-1, -1)},
      {"enlarged 3 / 2, offset -2", {{0, 0}, o, 2, 3, 1}, pt_make(98, 28), pt_make(-2, -2), pt_make(-2, -2)},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(imagePtToWorldPt(r.in, r.at), r.world);
    EXPECT_EQ(imagePtToDataPt(r.in, r.at), r.data);
  }
  const FcPlacement reduced{{0, 0}, o, 3, 1, 1};
  EXPECT_EQ(dataPtToImagePt(pt_make(7, 7), reduced), pt_make(102, 32)) << "(7 + 1) / 3 = 2";
  EXPECT_EQ(dataPtToImagePt(pt_make(-7, 0), reduced), pt_make(98, 30)) << "-((1 + 7) / 3) = -2";
  EXPECT_EQ(dataPtToImagePt(pt_make(1, -1), (FcPlacement{{0, 0}, o, 1, 2, 1})), pt_make(103, 27)) << "2 + 1, -2 - 1";
  const FcPlacement magnified{{10, 20}, o, 1, 4, 0};
  EXPECT_EQ(dataPtToImagePt(pt_make(1, 0), magnified), pt_make(100 + 4 * 11 + 2, 30 + 4 * 20 + 2));
  EXPECT_EQ(worldPtToImagePt(pt_make(-1, 2), magnified), pt_make(100 - 4 - 2, 30 + 8 + 2));
  const FcPlacement zoomed{{10, 20}, o, 1, 1, 1};
  EXPECT_EQ(worldPtToImagePt(pt_make(13, 24), zoomed), pt_make(103, 34));
  // Enlarged 3 / 2, a data point goes to the middle of the pixels that show it: point 2 is shown
  // by pixels 3 and 4, point -1 by pixel -1 alone, points 3 and 0 by pixels 5, 6 and 0, 1 (the
  // lower middle).
  const FcPlacement fraction{{0, 0}, o, 2, 3, 1};
  EXPECT_EQ(dataPtToImagePt(pt_make(2, -1), fraction), pt_make(103, 29));
  EXPECT_EQ(dataPtToImagePt(pt_make(3, 0), fraction), pt_make(105, 30));

  // Beyond 16 bits the same rules hold, and a packed result stops at the range's end: a map of
  // 60400 columns decimated by 151 into 400 pixels, a window at column 40000, a strong zoom.
  struct Wide {
    const char* what;
    FcPlacement at;
    FcPoint in, world, data;
  } const wide[] = {
      {"decimated 151, pixel 399", {{0, 0}, o, 151, 1, 1}, {499, 30}, {151 * 399 + 75, 75}, {151 * 399 + 75, 75}},
      {"decimated 151, pixel -1", {{0, 0}, o, 151, 1, 1}, {99, 30}, {-151 + 75, 75}, {-151 + 75, 75}},
      {"window at 40000, zoomed", {{40000, 0}, o, 1, 1, 1}, {110, 30}, {40010, 0}, {10, 0}},
      {"window at 40000, camera field", {{40000, 0}, o, 1, 1, 0}, {110, 30}, {10, 0}, {-39990, 0}},
      {"magnified 50, offset -1", {{0, 0}, o, 1, 50, 1}, {99, 29}, {-1, -1}, {-1, -1}},
  };
  for (const Wide& r : wide) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(imagePtToWorldPt(r.in, r.at), r.world);
    EXPECT_EQ(imagePtToDataPt(r.in, r.at), r.data);
  }
  const FcPlacement strong{{0, 0}, o, 1, 50, 1};
  EXPECT_EQ(dataPtToImagePt(FcPoint{1000, -1000}, strong), (FcPoint{100 + 50 * 1000 + 25, 30 - 50 * 1000 - 25}));
  EXPECT_EQ(dataPtToImagePt(pt_make(1000, -1000), strong), pt_make(32767, -32768)) << "held, not wrapped";
  EXPECT_EQ(worldPtToImagePt(FcPoint{40010, 0}, FcPlacement{{40000, 0}, o, 1, 1, 1}), (FcPoint{110, 30}));
  const FcPlacement wideDecimated{{0, 0}, o, 151, 1, 1};
  EXPECT_EQ(dataPtToImagePt(FcPoint{151 * 399 + 75, 0}, wideDecimated), (FcPoint{499, 30})) << "back again";
  EXPECT_EQ(imagePtToWorldPt(pt_make(499, 30), wideDecimated), pt_make(32767, 75));
}

TEST(FilledPlotCell, ColourLimitsComeFromThePvLimitsUnlessFixed) {
  auto* pv = rt::make<PvStubDC>();
  pv->masterModel(model());
  pv->pv = NumDC::masterModelOptions(nullptr, model(), 2);
  pv->peak = NumDC::masterModelOptions(nullptr, model(), 2);
  pv->valley = NumDC::masterModelOptions(nullptr, model(), 2);
  pv->peak->number(40);
  pv->valley->number(-30);
  auto* src = rt::make<MapStubDC>();
  src->masterModel(model());
  src->pvCell = pv;
  src->info.peak_x = 3, src->info.peak_y = 4, src->info.valley_x = 5, src->info.valley_y = 6;
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  cell->dataSource(src);
  EXPECT_EQ(cell->hiLimit(), HUGE_VAL) << "no limits yet";
  LimitsMgr* lm = pv->pv->limitsMgr();
  ASSERT_NE(lm, nullptr);
  lm->hiLimit(200);
  EXPECT_EQ(cell->hiLimit(), 100);
  EXPECT_EQ(cell->loLimit(), -100);
  lm->nominalValue(100)->hiAllowance(50);
  EXPECT_EQ(cell->hiLimit(), 75) << "the smaller of 200 and 100 + 50";
  EXPECT_EQ(cell->loLimit(), -75);
  lm->hiLimitValid(0);
  EXPECT_EQ(cell->hiLimit(), 75) << "the nominal value and its allowance alone";
  lm->hiAllowanceValid(0);
  EXPECT_EQ(cell->hiLimit(), HUGE_VAL) << "a nominal value without its allowance limits nothing";
  EXPECT_EQ(cell->loLimit(), HUGE_VAL);
  lm->hiLimit(120);
  EXPECT_EQ(cell->hiLimit(), 60) << "the high limit alone";
  EXPECT_EQ(cell->loLimit(), -60);
  lm->hiAllowance(50);
  EXPECT_EQ(cell->hiLimit(), 60) << "the smaller of 120 and 100 + 50";
  lm->hiLimit(200);
  cell->hiLimit(12.0);
  EXPECT_EQ(cell->hiLimit(), 12.0) << "fixed";
  EXPECT_EQ(cell->loLimit(), -75) << "still derived";
  cell->process();
  EXPECT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->zDataMax(), 40);
  EXPECT_EQ(cell->zAxisMin(), -30);
  EXPECT_EQ(cell->peakPt(), pt_make(3, 4));
  EXPECT_EQ(cell->valleyPt(), pt_make(5, 6));
  cell->zAxisMin(5.0);
  pv->valley->number(-31);
  cell->process();
  EXPECT_EQ(cell->zDataMin(), -31);
  EXPECT_EQ(cell->zAxisMin(), 5.0) << "fixed ends stay";
  cell->zAxisMin(HUGE_VAL)->process();
  EXPECT_EQ(cell->zAxisMin(), -31);
  // Without a peak/valley cell, a record of the map's peak and valley gives the range and places.
  FcPlotDC* byRecord = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  byRecord->dataSource(src);
  byRecord->peakvalDCSelector(rt::Sel());
  byRecord->peakvalInfoSelector(rt::sel<"peakvalInfoPtr">);
  src->info.peak = 70, src->info.valley = -20;
  byRecord->process();
  EXPECT_EQ(byRecord->dataValid(), 1);
  EXPECT_EQ(byRecord->zDataMax(), 70);
  EXPECT_EQ(byRecord->zDataMin(), -20);
  EXPECT_EQ(byRecord->zAxisMax(), 70);
  EXPECT_EQ(byRecord->peakPt(), pt_make(3, 4));
  EXPECT_EQ(byRecord->valleyPt(), pt_make(5, 6));
  byRecord->free();
  // The PV cells are watched while the plot cell has dependents, whoever lets go of it last.
  auto watched = [&] { return pv->pv->dependents() && pv->pv->dependents()->contains(cell); };
  rt::Object* viewer = rt::make<rt::OrdCltn>();
  static_cast<rt::Object*>(cell)->addDependent(viewer);
  EXPECT_TRUE(watched());
  static_cast<rt::Object*>(cell)->removeDependent(viewer);
  EXPECT_FALSE(watched());
  viewer->free();
  cell->peakvalDCSelector(rt::Sel());
  EXPECT_EQ(cell->limitAbility(), 0);
  EXPECT_EQ(cell->loLimit(), HUGE_VAL);
  FcPlotDC* alone = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  EXPECT_EQ(alone->hiLimit(), HUGE_VAL) << "without any source: no limits";
  EXPECT_EQ(alone->loLimit(), HUGE_VAL);
  alone->process();
  EXPECT_EQ(alone->dataValid(), 0);
  for (rt::Object* o : {static_cast<rt::Object*>(alone), static_cast<rt::Object*>(cell),
                        static_cast<rt::Object*>(src), static_cast<rt::Object*>(pv->pv),
                        static_cast<rt::Object*>(pv->peak), static_cast<rt::Object*>(pv->valley),
                        static_cast<rt::Object*>(pv)})
    o->free();
}

TEST(FilledPlotCell, VariantsCarryTheirDefaults) {
  struct Row {
    const rt::Class* cls;
    const char* label;
    const char* ident;
    int32_t colors;
    const char* config;
  } const rows[] = {{FcPlotDC::staticClass(), "Filled Plot", "D_FC_PLOT", 2, "FcPlotVwCfg"},
                    {FcCircleDC::staticClass(), "Filled Plot", "D_FC_PLOT", 2, "FcCircleVwCfg"},
                    {UCFcPlotDC::staticClass(), "Filled Plot", "D_FC_PLOT", 2, "FcPlotVwCfg"},
                    {FcOvrlyDC::staticClass(), "Overlay Filled Plot", "D_OVRLY_FC_PLOT", 2, "FcOvrlyVwCfg"},
                    {SdPlotDC::staticClass(), "Solid Plot", "D_SD_PLOT", 1, "SdPlotVwCfg"},
                    {ObPlotDC::staticClass(), "Oblique Plot", "D_OBL_PLOT", 2, "ObPlotVwCfg"},
                    {D3PlotDC::staticClass(), "3D Plot", "D_3D_PLOT", 2, "D3PlotVwCfg"},
                    {D3SModelPlotDC::staticClass(), "3D Model", "D_3D_SOLID_PLOT", 4, "D3SModelPlotVwCfg"},
                    {CaPlotDC::staticClass(), "Cartesian Angle Plot", "D_CA_PLOT", 4, "CaPlotVwCfg"}};
  for (const Row& r : rows) {
    auto* c = MatPlotDC::masterModelNew(r.cls, model());
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->labelSTR(), r.label);
    EXPECT_STREQ(c->identSTR(), r.ident);
    EXPECT_EQ(c->defaultColorSetIndex(), r.colors) << r.label;
    ASSERT_NE(c->configClass(), nullptr) << r.label;
    EXPECT_STREQ(c->configClass()->name(), r.config) << r.label;
    // The defaults the 3-D and oblique configurations read when they are made.
    if (auto* d3 = dynamic_cast<D3PlotDC*>(c)) {
      EXPECT_EQ(d3->defaultVerticalMag(), 0.5);
      EXPECT_EQ(d3->defaultStepSize(), 0);
    }
    if (auto* model3 = dynamic_cast<D3SModelPlotDC*>(c)) {
      EXPECT_EQ(model3->defaultVerticalMag(), 0.5);
      EXPECT_EQ(model3->defaultStepSize(), 0);
    }
    if (auto* ob = dynamic_cast<ObPlotDC*>(c)) {
      EXPECT_EQ(ob->defaultStepSize(), 0);
      EXPECT_EQ(ob->defaultColorSetIndex2(), 0);
    }
    c->free();
  }
  // A new filled plot cell has no data range yet, an automatic colour scale, no fixed limits, no
  // peak or valley position and offers slicing modes 1 to 5.
  FcPlotDC* fresh = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  EXPECT_EQ(fresh->zDataMin(), 0);
  EXPECT_EQ(fresh->zDataMax(), 0);
  EXPECT_EQ(fresh->zAxisMin(), HUGE_VAL);
  EXPECT_EQ(fresh->zAxisMax(), HUGE_VAL);
  EXPECT_EQ(fresh->peakPt(), 0x7FFF7FFF);
  EXPECT_EQ(fresh->valleyPt(), 0x7FFF7FFF);
  EXPECT_EQ(fresh->sliceAbility(), 0x3E);
  fresh->free();
  auto* d3 = D3PlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  EXPECT_EQ(d3->defaultVerticalMag(), 0.5);
  EXPECT_EQ(d3->defaultStepSize(), 0);
  d3->free();
  auto* model3 = D3SModelPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  EXPECT_EQ(model3->defaultVerticalMag(), 0.5);
  EXPECT_EQ(model3->defaultStepSize(), 0);
  model3->free();
  auto* ob = ObPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  EXPECT_EQ(ob->defaultStepSize(), 0);
  EXPECT_EQ(ob->defaultColorSetIndex2(), 0);
  ob->free();
  auto* ca = CaPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  EXPECT_EQ(ca->angCvtType(), 0);
  ca->free();
}

// The base matrix plot cell's defaults, and its map and extent without a source: a map held
// directly gives its window's size, nothing gives 0 and an invalid cell.
TEST(FilledPlotCell, TheBaseCellsDefaultsAndADirectMap) {
  auto* c = MatPlotDC::masterModelNew(MatPlotDC::staticClass(), model());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->defaultColorSetIndex(), 2);
  EXPECT_EQ(c->zoom(), 0);
  EXPECT_EQ(c->scale(), 1);
  EXPECT_EQ(c->thickLine(), 0);
  EXPECT_EQ(c->internalXYPrec(), 0);
  EXPECT_EQ(c->internalZPrec(), 0);
  EXPECT_EQ(c->menuKey(), 2);
  EXPECT_STREQ(c->dataSelector().name(), "datamatPtr");
  EXPECT_STREQ(c->peakvalDCSelector().name(), "peakvalDC");
  c->dataSelector(rt::Sel());
  c->process();
  EXPECT_EQ(c->dataValid(), 0);
  EXPECT_EQ(c->worldCoordExtent(), 0u);
  std::vector<int32_t> values(37 * 21, 1);
  datamat m{37 * 21, windowInfo{3, 4, 37, 21}, values.data(), nullptr};
  c->dataPtr(&m);
  EXPECT_EQ(c->datamatPtr(), &m);
  EXPECT_EQ(c->worldCoordExtent(), (37u << 16) | 21u);
  c->process();
  EXPECT_EQ(c->dataValid(), 1);
  c->free();
}

// The colour range comes from a map held directly; a map without one valid value is logged (the
// peak search's failure does not end the program) and leaves the cell invalid, and so does a
// source that is not valid: either way the range keeps what the last good map gave.
TEST(FilledPlotCell, AMapWithoutValuesOrAnInvalidSourceKeepsTheRange) {
  std::vector<int32_t> values(12 * 9);
  for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t(i % 17) - 5;
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  const double valley = *lo, peak = *hi;
  datamat m{12 * 9, windowInfo{0, 0, 12, 9}, values.data(), nullptr};
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  cell->dataPtr(&m);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  EXPECT_EQ(cell->zDataMin(), valley);
  EXPECT_EQ(cell->zDataMax(), peak);
  EXPECT_EQ(cell->zAxisMin(), valley);
  std::fill(values.begin(), values.end(), int32_t(0x7FFFFFF8));
  {
    CapturePrintf log;
    cell->process();
    EXPECT_NE(log.text().find("pv_peakval failed"), std::string::npos) << log.text();
  }
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(cell->zDataMin(), valley);
  EXPECT_EQ(cell->zDataMax(), peak);
  EXPECT_EQ(cell->zAxisMax(), peak);
  // A source that holds no valid data: nothing is logged, the range stays.
  auto* src = rt::make<MapStubDC>();
  src->masterModel(model());
  src->deactivate();
  cell->dataPtr(nullptr);
  cell->dataSource(src);
  {
    CapturePrintf log;
    cell->process();
    EXPECT_EQ(log.text(), "");
  }
  EXPECT_EQ(cell->dataValid(), 0);
  EXPECT_EQ(cell->zDataMin(), valley);
  EXPECT_EQ(cell->zAxisMax(), peak);
  cell->free();
  src->free();
}

// A unit code without its converter, or a converter without its code, is a fault of the cell
// tree: the pair is logged with the cell's ident, the message follows, and the plot stays empty.
TEST_F(FilledPlot, UnitsNeedTheirConverter) {
  std::vector<int32_t> values(10 * 10, 3);
  datamat m{10 * 10, windowInfo{0, 0, 10, 10}, values.data(), nullptr};
  UnCvtr* length = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  const struct {
    int32_t xy;
    UnCvtr* xyc;
    int32_t z;
    UnCvtr* zc;
    const char* line;  // the pair logged, up to the unit's name
  } rows[] = {{17, length, 17, length, nullptr},
              {0, nullptr, 0, nullptr, nullptr},
              {17, nullptr, 17, length, "\n xyUnitsConverter=Nil  internalXYUnits=17 ("},
              {17, length, 0, length, "\n zUnitsConverter=LnUnCvtr  internalZUnits=0 ("}};
  for (const auto& r : rows) {
    for (const rt::Class* cls : {FcPlotDC::staticClass(), SdPlotDC::staticClass()}) {
      SCOPED_TRACE(std::string(cls->name()) + " " + (r.line ? r.line : "paired"));
      CapturePrintf log;
      MatPlotDC* cell = MatPlotDC::masterModelXyZ(cls, model(), r.xy, r.xyc, r.z, r.zc);
      cell->dataPtr(&m);
      cell->process();
      EXPECT_EQ(cell->dataValid(), r.line ? 0 : 1);
      const std::string text = log.text();
      if (r.line) {
        EXPECT_NE(text.find(r.line), std::string::npos) << text;
        EXPECT_NE(text.find(std::string(")  ident=") + cell->identSTR() + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find(" Invalid combination of units converter and internal units "), std::string::npos)
            << text;
      } else {
        EXPECT_EQ(text.find("Invalid combination"), std::string::npos) << text;
      }
      cell->free();
    }
  }
}

// A radius typed into the panel makes the circle slice of the circle modes about the data centre,
// its second point (radius - 1) data pixels to its right on the picture; a redraw of the window
// makes it again, and in a line mode the view makes none.
TEST_F(FilledPlot, ATypedRadiusMakesTheCircleAboutTheDataCentre) {
  // A 100 x 100 map in micrometres, shown in micrometres and magnified 3 times in circle mode 5.
  std::vector<int32_t> values(100 * 100, 3);
  datamat m{100 * 100, windowInfo{0, 0, 100, 100}, values.data(), nullptr};
  UnCvtr* length = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 17, length, 17, length);
  cell->dataPtr(&m);
  cell->sliceAbility(1 | 1 << 1 | 1 << 5);
  cell->process();
  FcPlotVwCfg* cfg = ownConfigFor(cell);
  cfg->zoomOn(1)->showScales(0)->showPV(0)->sliceMode(5);
  ASSERT_TRUE(static_cast<UnitsMgr*>(cfg->xyUnitsMgr())->currentUnits(17));
  FcPlotVw* v = viewOf(cfg);
  fit(v, 400, 300);
  v->show();
  v->draw();
  ASSERT_EQ(v->magnifyFactor(), 3);
  FcCntrlPnl* panel = openPanel(v);
  ASSERT_NE(panel, nullptr);
  panel->updateUserDefSliceCntrls();
  ASSERT_TRUE(panel->radiusField()->isEnabled());
  static_cast<StringLayer*>(panel->radiusField()->value())->assignSTR("30");
  ASSERT_EQ(panel->working()->sliceLength(), 30);
  const PT c = v->dataCenterAsImagePt();
  auto circle = [&] { return static_cast<PtPair*>(v->sliceDefs()->at(0)); };
  ASSERT_EQ(v->slicesActive(), 1);
  ASSERT_EQ(v->sliceDefs()->size(), 1u);
  EXPECT_EQ(circle()->pt1(), c);
  EXPECT_EQ(pt_x(circle()->pt2()) - pt_x(c), (30 - 1) * 3);
  EXPECT_EQ(pt_y(circle()->pt2()), pt_y(c));
  EXPECT_EQ(panel->working()->sliceDefs()->size(), 1u) << "committed with the panel's settings";
  // The window's redraw keeps the one circle.
  v->redraw(0);
  ASSERT_EQ(v->sliceDefs()->size(), 1u);
  EXPECT_EQ(pt_x(circle()->pt2()) - pt_x(c), (30 - 1) * 3);
  // Ctrl on the circle deletes it and its typed radius: the panel's radius field empties.
  clickAlong(v->plotLayer(), {v->plotLayer()->asAbsolute(circle()->pt2())}, kModLeftControl);
  EXPECT_EQ(v->sliceDefs()->size(), 0u);
  const double left = panel->working()->sliceLength();
  EXPECT_TRUE(left <= 1 || left == HUGE_VAL) << left;
  EXPECT_STREQ(panel->radiusField()->valueAsStr(), "");
  release(v, cfg);
  std::vector<int32_t> square;
  datamat sm{};
  v = squarePicture(&square, &sm, 1, &cfg);
  cfg->sliceLength(30);
  v->perform(rt::sel<"userDefSlice">);
  EXPECT_EQ(v->slicesActive(), 0);
  release(v, cfg);
}

TEST_F(FilledPlot, ConfigurationSurvivesTheArchiveAndClampsWhatItReads) {
  std::vector<int32_t> values(64, 1);
  datamat m{64, windowInfo{0, 0, 8, 8}, values.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  // A new configuration: the cell's colour set (Bands), limits and slices off, colour fit on, the
  // crosshair at the middle.
  EXPECT_EQ(cfg->colorSetIndex(), 2);
  EXPECT_EQ(cfg->limitMode(), 0);
  EXPECT_EQ(cfg->sliceMode(), 0);
  EXPECT_EQ(cfg->sliceWidth(), 0.0);
  EXPECT_EQ(cfg->sliceLength(), 0.0);
  EXPECT_EQ(cfg->showPV(), 0);
  EXPECT_EQ(cfg->colorFit(), 1);
  EXPECT_EQ(cfg->zFsVals()->mode, 0);
  EXPECT_EQ(cfg->zFsVals()->first.set + cfg->zFsVals()->second.set, 0);
  EXPECT_EQ(std::vector<float>({cfg->getVerSlcTopPct(), cfg->getVerSlcBtmPct(), cfg->getHorSlcLftPct(),
                                cfg->getHorSlcRgtPct()}),
            std::vector<float>(4, 50.0f));
  cfg->colorSetIndex(4)->limitMode(2)->sliceMode(3)->sliceWidth(2.5)->sliceLength(HUGE_VAL)->showPV(1);
  cfg->setVerSlcTopPct(150)->setHorSlcLftPct(-3);
  EXPECT_EQ(cfg->getVerSlcTopPct(), 100.0f);
  EXPECT_EQ(cfg->getHorSlcLftPct(), 0.0f);
  rt::OrdCltn* defs = rt::make<rt::OrdCltn>();
  defs->add(PtPair::newPt1Pt2(nullptr, pt_make(1, 2), pt_make(3, 4)));
  cfg->sliceDefs(defs);
  rt::OrdCltn* own = cfg->sliceDefs();
  defs->freeContents()->free();
  ASSERT_EQ(own->size(), 1u) << "the caller's collection stays the caller's";
  fsValsInfo fs{2, {1, 7.5}, {0, 0}};
  cfg->zFsVals(&fs);
  rt::AsciiFiler writer;
  const std::string text = writer.archiveText(cfg);
  EXPECT_NE(text.find("1.7976931348623157e+308"), std::string::npos) << "the no-value length as its text";
  rt::AsciiFiler reader;
  auto* back = static_cast<FcPlotVwCfg*>(reader.readBytes(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->colorSetIndex(), 4);
  EXPECT_EQ(back->limitMode(), 2);
  EXPECT_EQ(back->sliceMode(), 3);
  EXPECT_EQ(back->sliceWidth(), 2.5);
  EXPECT_EQ(back->sliceLength(), HUGE_VAL);
  EXPECT_EQ(back->zFsVals()->mode, 2);
  EXPECT_EQ(back->zFsVals()->first.value, 7.5);
  ASSERT_EQ(back->sliceDefs()->size(), 1u);
  EXPECT_EQ(static_cast<PtPair*>(back->sliceDefs()->at(0))->pt2(), pt_make(3, 4));
  rt::AsciiFiler again;
  EXPECT_EQ(again.archiveText(back), text) << "field order kept";
  back->free();
  // Indexes out of their ranges in a file come up as 0.
  struct Bad {
    const char* what;
    void (*set)(FcPlotVwCfg*);
    int32_t (*get)(FcPlotVwCfg*);
  } const bad[] = {
      {"colour set", [](FcPlotVwCfg* c) { c->colorSetIndex(40); }, [](FcPlotVwCfg* c) { return c->colorSetIndex(); }},
      {"limit mode", [](FcPlotVwCfg* c) { c->limitMode(9); }, [](FcPlotVwCfg* c) { return c->limitMode(); }},
      {"slice mode", [](FcPlotVwCfg* c) { c->sliceMode(77); }, [](FcPlotVwCfg* c) { return c->sliceMode(); }},
      {"zoom flag", [](FcPlotVwCfg* c) { c->zoomOn(5); }, [](FcPlotVwCfg* c) { return c->zoomOn() == 1 ? 0 : 1; }},
  };
  for (const Bad& b : bad) {
    b.set(cfg);
    rt::AsciiFiler w, r;
    auto* loaded = static_cast<FcPlotVwCfg*>(r.readBytes(w.archiveText(cfg)));
    ASSERT_NE(loaded, nullptr) << b.what;
    EXPECT_EQ(b.get(loaded), 0) << b.what;
    loaded->free();
  }
  // The last index of each range is kept, the one after it is not.
  const int32_t sets = ColorMap::nColorSets();
  const struct Edge {
    int32_t value, kept;
    void (*set)(FcPlotVwCfg*, int32_t);
    int32_t (*get)(FcPlotVwCfg*);
  } edges[] = {
      {sets - 1, sets - 1, [](FcPlotVwCfg* c, int32_t v) { c->colorSetIndex(v); }, [](FcPlotVwCfg* c) { return c->colorSetIndex(); }},
      {sets, 0, [](FcPlotVwCfg* c, int32_t v) { c->colorSetIndex(v); }, [](FcPlotVwCfg* c) { return c->colorSetIndex(); }},
      {3, 3, [](FcPlotVwCfg* c, int32_t v) { c->limitMode(v); }, [](FcPlotVwCfg* c) { return int32_t(c->limitMode()); }},
      {4, 0, [](FcPlotVwCfg* c, int32_t v) { c->limitMode(v); }, [](FcPlotVwCfg* c) { return int32_t(c->limitMode()); }},
      {12, 12, [](FcPlotVwCfg* c, int32_t v) { c->sliceMode(v); }, [](FcPlotVwCfg* c) { return int32_t(c->sliceMode()); }},
      {13, 0, [](FcPlotVwCfg* c, int32_t v) { c->sliceMode(v); }, [](FcPlotVwCfg* c) { return int32_t(c->sliceMode()); }},
  };
  for (const Edge& e : edges) {
    e.set(cfg, e.value);
    rt::AsciiFiler w, r;
    auto* loaded = static_cast<FcPlotVwCfg*>(r.readBytes(w.archiveText(cfg)));
    ASSERT_NE(loaded, nullptr) << e.value;
    EXPECT_EQ(e.get(loaded), e.kept) << e.value;
    loaded->free();
  }
  // A copy owns its own panel configuration, units managers and slice definitions.
  auto* copy = static_cast<FcPlotVwCfg*>(cfg->copy());
  EXPECT_NE(copy->controlPanelConfig(), cfg->controlPanelConfig());
  EXPECT_NE(copy->sliceDefs(), cfg->sliceDefs());
  copy->free();
  cfg->free();
  for (DataCell* c : cells_) c->free();
  cells_.clear();
}

// The z full-scale record applied to a data range of 1..10: nothing unless an entry is given, and
// each mode's pair of entries by its meaning (maximum and minimum, centre and range, maximum and
// range, minimum and range). With a converter, a value that cannot be converted to the cell's
// internal units leaves the range alone.
TEST_F(FilledPlot, TheZFullScaleRecordSetsTheRangeByItsMode) {
  std::vector<int32_t> values(64, 1);
  datamat m{64, windowInfo{0, 0, 8, 8}, values.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  const struct {
    fsValsInfo fs;
    int32_t applied;
    double min, max;
  } rows[] = {
      {{0, {0, 3}, {0, 2}}, 0, 1, 10},   {{1, {0, 3}, {0, 2}}, 0, 1, 10}, {{2, {0, 3}, {0, 2}}, 0, 1, 10},
      {{3, {0, 3}, {0, 2}}, 0, 1, 10},   {{0, {1, 7}, {0, 0}}, 1, 1, 7},  {{0, {0, 0}, {1, -2}}, 1, -2, 10},
      {{0, {1, 8}, {1, 3}}, 1, 3, 8},    {{1, {1, 4}, {1, 6}}, 1, 1, 7},  {{2, {1, 5}, {1, 2}}, 1, 3, 5},
      {{3, {1, -1}, {1, 3}}, 1, -1, 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.fs.mode) + " " + std::to_string(r.fs.first.set) + std::to_string(r.fs.second.set));
    cfg->zFsVals(&r.fs);
    double lo = 1, hi = 10;
    EXPECT_EQ(cfg->setMinMax(3, &lo, &hi), r.applied);
    EXPECT_DOUBLE_EQ(lo, r.min);
    EXPECT_DOUBLE_EQ(hi, r.max);
  }
  cfg->free();
  // Micrometres inside, their own standard unit.
  UnCvtr* length = rt::make<LnUnCvtr>();
  UnCvtr* height = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  owned_.push_back(height);
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 17, length, 17, height);
  cell->dataPtr(&m);
  cells_.push_back(cell);
  ASSERT_EQ(cell->standardZUnits(), 17);
  cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
  const fsValsInfo micrometres{0, {1, 2}, {1, -3}};
  cfg->zFsVals(&micrometres);
  double lo = 1, hi = 10;
  EXPECT_EQ(cfg->setMinMax(3, &lo, &hi), 1);
  EXPECT_EQ(hi, 2);
  EXPECT_EQ(lo, -3);
  // Either form of the no-value (the largest double is what files written elsewhere hold), even
  // where the units are the same and the converter hands the number back unchanged.
  for (const double nothing : {HUGE_VAL, DBL_MAX}) {
    const fsValsInfo none{0, {1, 7}, {1, nothing}};
    cfg->zFsVals(&none);
    lo = 1, hi = 10;
    EXPECT_EQ(cfg->setMinMax(3, &lo, &hi), 0) << nothing;
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 10);
  }
  cfg->free();
  for (DataCell* c : cells_) c->free();
  cells_.clear();
}

// Each axis of a map plot is named by its own units manager: lateral coordinates in one unit,
// heights in another, the names and abbreviations asked by name as a script or window would.
// A scale left in the map's own unit says in words what that unit counts: "q" alone (code 102,
// the instrument's phase counts) tells a reader nothing.
TEST(FilledPlotCell, AScaleLeftInPhaseCountsSaysSo) {
  EXPECT_EQ(unconverted_axis_text("Filled plot", "height scale", 102, 19),
            "Filled plot: the height scale stays in q, the instrument's phase counts, as mm needs a value not known "
            "yet (the camera resolution or a wavelength)");
  EXPECT_EQ(unconverted_axis_text("Profile plot", "lateral scale", 101, 19),
            "Profile plot: the lateral scale stays in pix, as mm needs a value not known yet (the camera resolution "
            "or a wavelength)");
  // Codes outside the unit table have no abbreviation to show.
  EXPECT_EQ(unconverted_axis_text("Filled plot", "height scale", 0, 0),
            "Filled plot: the height scale stays in its own unit, as the chosen unit needs a value not known yet (the "
            "camera resolution or a wavelength)");
}

TEST_F(FilledPlot, EachAxisIsNamedByItsOwnUnitsManager) {
  std::vector<int32_t> values(64, 1);
  datamat m{64, windowInfo{0, 0, 8, 8}, values.data(), nullptr};
  UnCvtr* length = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 17, length, 17, length);
  cell->dataPtr(&m);
  FcPlotVwCfg* cfg = ownConfigFor(cell);
  ASSERT_TRUE(static_cast<UnitsMgr*>(cfg->xyUnitsMgr())->currentUnits(19));
  ASSERT_TRUE(static_cast<UnitsMgr*>(cfg->zUnitsMgr())->currentUnits(22));
  const struct {
    rt::Sel op;
    const char* text;
  } names[] = {{rt::sel<"xyUnitsNameSTR">, "Millimeters"},
               {rt::sel<"zUnitsNameSTR">, "Nanometers"},
               {rt::sel<"xyUnitsAbbrevSTR">, "mm"},
               {rt::sel<"zUnitsAbbrevSTR">, "nm"}};
  for (const auto& n : names) EXPECT_STREQ(cfg->perform(n.op).str(), n.text) << n.text;
  cfg->free();
  for (DataCell* c : cells_) c->free();
  cells_.clear();
}

TEST_F(FilledPlot, NoticesReachTheViewAndThePanelChangesTheDrawing) {
  std::vector<int32_t> values = fixture(40, 30, 3);
  datamat m{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  FcPlotVw* v = viewOf(cfg);
  v->draw();
  const double first = v->lastDrawTime();
  EXPECT_GT(first, 0);
  // Activation with data no newer than the drawing draws nothing.
  cfg->activate();
  EXPECT_EQ(v->lastDrawTime(), first);
  // The cell's change travels through the configuration to the view. Drawing times are in
  // milliseconds: the clock moves on first, so that a redraw shows as a later time.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  cells_.back()->changed(rt::sel<"changed">);
  EXPECT_GT(v->lastDrawTime(), first);
  // A change heard from anything but the plotted cell is not passed on to the view.
  const double relayed = v->lastDrawTime();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  rt::Object* stranger = rt::make<rt::Object>();
  cfg->updateBecause(stranger, rt::sel<"changed">);
  stranger->free();
  EXPECT_EQ(v->lastDrawTime(), relayed);
  const GraphicBuffer* img = v->plotLayer()->imagePtr();
  const PT at = v->plotOrigin();
  const uint32_t before = pixel(img, pt_x(at) + 1, pt_y(at) + 1);
  // An open panel is the parameter object: its working copy changes the picture, not the file.
  drag(pt_make(200, 150), pt_make(0, 0));
  v->activateControlPanel();
  ASSERT_NE(v->controlPanel(), nullptr);
  EXPECT_EQ(v->paramObject(), static_cast<rt::Object*>(v->controlPanel()));
  auto* panel = static_cast<FcCntrlPnl*>(v->controlPanel());
  panel->working()->colorSetIndex(0);
  panel->update();
  EXPECT_NE(pixel(img, pt_x(at) + 1, pt_y(at) + 1), before);
  EXPECT_EQ(cfg->colorSetIndex(), 2);
  panel->saveChanges();
  EXPECT_EQ(cfg->colorSetIndex(), 0);
  // Without units managers the menu has no units entries.
  Menu1* menu = v->defaultMenu();
  EXPECT_EQ(menu_entries(menu).rfind("Plot Window ... [Show Controller, Copy to Clipboard, Window Control [Move", 0), 0u)
      << menu_entries(menu);
  menu->free();
  release(v, cfg);
}

// ---- the control panel's life, copies of the data, the plot as an item of a data window

TEST_F(FilledPlot, ControlPanelLivesWithItsPlot) {
  std::vector<int32_t> values = fixture(40, 30, 5);
  datamat m{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  auto* windows = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr));
  cfg->attachTo(windows);
  auto* pc = static_cast<StdVwCfg*>(cfg->controlPanelConfig());
  ASSERT_NE(pc, nullptr);
  pc->titleSTR("Power Spectral Density Plot");
  pc->extent(uint32_t(pt_make(160, 100)));
  auto* v = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, root));
  v->attachTo(root);
  v->show();
  EXPECT_NE(v->printBox(), nullptr);

  // "Show Controller": the new panel's outline follows the pointer to where the user presses,
  // and the press drags it on by (10, 5) before it is let go.
  drag(pt_make(150, 150), pt_make(10, 5));
  v->activateControlPanel();
  PCntrlPnl* p = v->controlPanel();
  ASSERT_NE(p, nullptr);
  const PT e = p->outsideExtent();
  EXPECT_EQ(p->outsideLeft(), 150 + 10 - pt_x(e) / 2);
  // The panel is taller than this window: its top (its title) stays inside.
  ASSERT_GT(pt_y(e), 300);
  EXPECT_EQ(p->outsideTop(), 0);
  EXPECT_TRUE(p->visible());
  EXPECT_STREQ(pc->titleSTR(), "Pwr Spect Dens Plot");
  // The other long title is shortened too; near misses are left as they are.
  for (const auto& [title, shown] : {std::pair{"Peak Amplitude Spectrum Plot", "Pk Amp Spect Plot"},
                                     {"Power Spectral Density", "Power Spectral Density"},
                                     {"power spectral density plot", "power spectral density plot"},
                                     {"Peak Amplitude Spectrum Plot ", "Peak Amplitude Spectrum Plot "}}) {
    pc->titleSTR(title);
    p->patchTitle();
    EXPECT_STREQ(pc->titleSTR(), shown) << title;
  }
  pc->titleSTR("Pwr Spect Dens Plot");
  EXPECT_EQ(pc->iconized(), 0);
  EXPECT_NE(p->closeBox(), nullptr);
  EXPECT_EQ(p->stretchBox(), nullptr);
  EXPECT_EQ(menuOf(p), "Plot Controller [Move, To Front, To Back, Attach, Close]");

  // Closed it stays, hidden; shown again it is the same panel at the same place, without a drag.
  p->close();
  EXPECT_FALSE(p->visible());
  EXPECT_EQ(pc->iconized(), 1);
  const PT at = p->outsideOrigin();
  v->activateControlPanel();
  EXPECT_EQ(v->controlPanel(), p);
  EXPECT_TRUE(p->visible());
  EXPECT_EQ(p->outsideOrigin(), at);
  EXPECT_EQ(pc->iconized(), 0);

  // Attached: a window of the application without a close box, kept when the application sleeps.
  p->attach();
  EXPECT_EQ(pc->backConfig(), windows);
  EXPECT_EQ(p->closeBox(), nullptr);
  EXPECT_EQ(menuOf(p), "Plot Controller [Move, To Front, To Back, Delete]");
  cfg->deactivate();
  EXPECT_EQ(v->controlPanel(), p);
  cfg->activate();

  // Deleted from the application: placed afresh next time, closed, its close box back.
  p->deleteFromApp();
  EXPECT_EQ(pc->backConfig(), nullptr);
  EXPECT_EQ(pc->origin(), 0x7FFF7FFFu);
  EXPECT_EQ(pc->iconized(), 1);
  EXPECT_NE(p->closeBox(), nullptr);
  // A panel that is no window of the application goes when the application sleeps.
  cfg->deactivate();
  EXPECT_EQ(v->controlPanel(), nullptr);
  EXPECT_EQ(v->paramObject(), static_cast<rt::Object*>(cfg));
  cfg->activate();

  // An attached panel opens with its plot, at its saved place.
  drag(pt_make(200, 150), pt_make(0, 0));
  v->activateControlPanel();
  v->controlPanel()->attach();
  const uint32_t saved = pc->origin();
  cfg->closePosition(uint32_t(pt_make(5, 250)));  // the icon has its place: nobody is asked to put it
  v->close();
  EXPECT_EQ(v->controlPanel(), nullptr);
  v->free();
  v = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, root));
  v->attachTo(root);
  v->show();
  v->opened();
  ASSERT_NE(v->controlPanel(), nullptr);
  EXPECT_TRUE(v->controlPanel()->visible());
  EXPECT_EQ(uint32_t(v->controlPanel()->origin()), saved);
  EXPECT_EQ(v->paramObject(), static_cast<rt::Object*>(v->controlPanel()));

  // Deleting the plot window takes its panel and its configuration with it.
  v->deleteWindow();
  EXPECT_TRUE(!windows->frontConfigs() || windows->frontConfigs()->size() == 0);

  // A transient view has no gadgets and ignores attach requests from its panel.
  FcPlotVwCfg* shown = configFor(&m);
  auto* t = static_cast<FcPlotVw*>(PlotVw::createTransientViewOf(FcPlotVw::staticClass(), shown));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->closeBox(), nullptr);
  EXPECT_EQ(t->stretchBox(), nullptr);
  EXPECT_EQ(t->printBox(), nullptr);
  t->attachTo(root);
  drag(pt_make(200, 150), pt_make(0, 0));
  t->activateControlPanel();
  ASSERT_NE(t->controlPanel(), nullptr);
  t->controlPanel()->attach();
  EXPECT_EQ(shown->controlPanelConfig()->backConfig(), nullptr);
  EXPECT_NE(t->controlPanel()->closeBox(), nullptr);
  release(t, shown);
  windows->free();
}

// Every plot panel starts closed under its own title, and attached to the application's windows
// it is share-counted there: the application freeing its windows leaves it to its plot.
TEST_F(FilledPlot, PanelConfigurationsStartClosedAndShareWhenAttached) {
  const struct {
    const char* cls;
    const char* title;
  } kinds[] = {{"FcCntrlPnlCfg", "Filled Plot"},
               {"FcOvrlyCtlPnlCfg", "Overlay Filled Plot"},
               {"D2CntrlPnlCfg", "Profile Plot"},
               {"PolarCntrlPnlCfg", "Polar Plot"}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.cls);
    const rt::Class* cls = rt::class_named(k.cls);
    ASSERT_NE(cls, nullptr);
    auto* pc = static_cast<StdVwCfg*>(Config::createInterfaceFor(cls, nullptr, nullptr));
    ASSERT_NE(pc, nullptr);
    EXPECT_STREQ(pc->titleSTR(), k.title);
    EXPECT_EQ(pc->iconized(), 1);
    auto* windows = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr));
    pc->attachTo(windows);
    EXPECT_EQ(pc->shareCount(), 2u);
    windows->freeFrontConfigs();
    EXPECT_EQ(pc->backConfig(), nullptr);
    EXPECT_EQ(pc->shareCount(), 1u);
    windows->free();
    pc->free();
  }

  // Through the plot: its panel attached beside it, the application frees its windows, the
  // plot's configuration and with it the panel's, once.
  std::vector<int32_t> values = fixture(40, 30, 5);
  datamat m{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  auto* windows = static_cast<StdVwCfg*>(Config::createInterfaceFor(StdVwCfg::staticClass(), nullptr, nullptr));
  cfg->attachTo(windows);
  auto* pc = static_cast<StdVwCfg*>(cfg->controlPanelConfig());
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->iconized(), 1);
  auto* v = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, root));
  v->attachTo(root);
  v->show();
  drag(pt_make(200, 150), pt_make(0, 0));
  v->activateControlPanel();
  ASSERT_NE(v->controlPanel(), nullptr);
  v->controlPanel()->attach();
  EXPECT_EQ(pc->backConfig(), windows);
  EXPECT_EQ(pc->shareCount(), 2u);
  v->removeFromBackLayer();
  v->free();
  windows->freeFrontConfigs();
  windows->free();
  for (DataCell* c : cells_) c->free();
  cells_.clear();
}

TEST_F(FilledPlot, CopiesTheDataUnderAPoint) {
  // Two regions: A (x 2..9, y 3..8) and B (x 20..29, y 10..19); no data elsewhere.
  constexpr int W = 40, H = 30;
  std::vector<int32_t> values(W * H, kNoData);
  auto inA = [](int x, int y) { return x >= 2 && x <= 9 && y >= 3 && y <= 8; };
  auto inB = [](int x, int y) { return x >= 20 && x <= 29 && y >= 10 && y <= 19; };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (inA(x, y) || inB(x, y)) values[size_t(y * W + x)] = 100 * y + x;
  datamat m{W * H, windowInfo{0, 0, W, H}, values.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  cfg->zoomOn(1);
  FcPlotVw* v = viewOf(cfg);
  v->show();
  datamat out{};
  dm_init_data(&out);
  EchoBox* outline = nullptr;
  auto screenPt = [&](int x, int y) {
    return v->plotLayer()->asAbsolute(dataPtToImagePt(pt_make(int16_t(x), int16_t(y)), v->placement()));
  };
  v->erasePlot();
  EXPECT_EQ(v->copyData(screenPt(5, 5), 1, 1, &out, nullptr), 0) << "nothing plotted";
  v->draw();
  ASSERT_EQ(v->dataPlotted(), 1);

  // One region: the map's window, the region's values, no data elsewhere; an outline around it.
  ASSERT_EQ(v->copyData(screenPt(5, 5), 2, 1, &out, &outline), 1);
  ASSERT_EQ(out.window.width, W);
  ASSERT_EQ(out.window.height, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      EXPECT_EQ(out.matrix[y * W + x], inA(x, y) ? 100 * y + x : kNoData) << x << "," << y;
  ASSERT_NE(outline, nullptr);
  const int mag = v->magnifyFactor();
  const PT first = screenPt(2, 3);
  EXPECT_EQ(outline->origin(), pt_make(pt_x(first) - 2, pt_y(first) - 2));
  EXPECT_EQ(outline->extent(), pt_make(8 * mag + 4, 6 * mag + 4));
  outline->free();

  // The whole data: the bounding window of the valid points.
  ASSERT_EQ(v->copyData(screenPt(25, 15), 1, 1, &out, nullptr), 1);
  EXPECT_EQ(out.window.x, 2);
  EXPECT_EQ(out.window.y, 3);
  EXPECT_EQ(out.window.width, 28);
  EXPECT_EQ(out.window.height, 17);
  EXPECT_EQ(out.matrix[0], 302);
  EXPECT_EQ(out.matrix[(15 - 3) * 28 + (25 - 2)], 1525);

  // No region under a point without data, nor one smaller than the minimum area (A has 48 points).
  EXPECT_EQ(v->copyData(screenPt(15, 15), 2, 1, &out, nullptr), 0);
  EXPECT_EQ(v->copyData(screenPt(5, 5), 2, 49, &out, nullptr), 0);
  EXPECT_EQ(v->copyData(screenPt(25, 15), 2, 49, &out, nullptr), 1);
  dm_free_data(&out);
  release(v, cfg);
}

TEST_F(FilledPlot, OpensAsAnItemOfADataWindow) {
  std::vector<int32_t> values = fixture(40, 30, 9);
  auto* src = rt::make<MapStubDC>();
  src->masterModel(model());
  src->map = datamat{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  src->info.peak = 19999, src->info.valley = -20000;
  auto* set = rt::make<DataSet>();
  set->identSTR("D_SURF")->labelSTR("Surface");
  set->updateMode(2);
  FcPlotDC* plot = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  plot->labelSTR("Surface Map");
  plot->menuKey(2);
  set->addChild(plot);
  plot->dataSource(src);
  plot->peakvalDCSelector(rt::Sel());
  plot->peakvalInfoSelector(rt::sel<"peakvalInfoPtr">);
  gp_backgroundModeFlag = 1;  // the item lands in the middle; nobody drags it
  auto* dcfg = static_cast<DataVwCfg*>(Config::createInterfaceFor(DataVwCfg::staticClass(), set, nullptr));
  auto* w = static_cast<StdVw*>(dcfg->viewClass()->perform(rt::sel<"createViewOf:masterView:">, dcfg, nullptr).obj());
  w->attachTo(root);
  w->show();
  rt::OrdCltn* plots = dcfg->plotMenuCltn();
  ASSERT_NE(plots, nullptr);
  ASSERT_EQ(plots->size(), 1u);
  dcfg->menuSelection(plots->at(0));
  plots->freeContents()->free();
  Layer* app = w->applicationLayer();
  ASSERT_EQ(app->frontLayerCount(), 1u);
  auto* item = static_cast<FcPlotVw*>(app->frontLayerAtIndex(0));
  ASSERT_TRUE(item->is<FcPlotVw>());
  EXPECT_EQ(item->config()->client(), static_cast<rt::Object*>(plot));
  EXPECT_STREQ(item->str(), "Surface Map");
  // Shown, it drew the map over the source's range.
  EXPECT_EQ(item->dataPlotted(), 1);
  EXPECT_EQ(item->zAxisMin(), -20000);
  EXPECT_EQ(item->zAxisMax(), 19999);
  gp_backgroundModeFlag = 0;
  w->erase();
  w->removeFromBackLayer();
  w->free();
  dcfg->freeFrontConfigs();
  dcfg->free();
  set->free();
  plot->free();
  src->free();
}

// ---- slices over the picture

std::vector<uint8_t> image_bytes(const GraphicBuffer* b) {
  const int bpp = b->depth > 8 ? 3 : 1, stride = (b->width * bpp + 3) & ~3;
  return std::vector<uint8_t>(b->data, b->data + size_t(stride) * size_t(b->height));
}

PtPair* segment(int x1, int y1, int x2, int y2) {
  return PtPair::newPt1Pt2(PtPair::staticClass(), pt_make(x1, y1), pt_make(x2, y2));
}

// A polyline through the corners, one segment per pair of neighbours.
rt::OrdCltn* polyline(std::initializer_list<PT> corners) {
  auto* p = rt::make<rt::OrdCltn>();
  const PT* c = corners.begin();
  for (size_t i = 1; i < corners.size(); ++i)
    p->add(PtPair::newPt1Pt2(PtPair::staticClass(), c[i - 1], c[i]));
  return p;
}

void free_defs(rt::OrdCltn* defs) {
  for (uint32_t i = 0; i < defs->size(); ++i)
    if (rt::Object* e = defs->at(int(i)); e->isKindOf(rt::OrdCltn::staticClass()))
      static_cast<rt::OrdCltn*>(e)->freeContents();
  defs->freeContents()->free();
}

// Whether pixel (x, row y from the top) differs between two copies of b's image.
bool differs(const GraphicBuffer* b, const std::vector<uint8_t>& one, const std::vector<uint8_t>& other, int x,
             int y) {
  const int bpp = b->depth > 8 ? 3 : 1, stride = (b->width * bpp + 3) & ~3;
  const size_t at = size_t(b->height - 1 - y) * size_t(stride) + size_t(x) * size_t(bpp);
  return std::memcmp(&one[at], &other[at], size_t(bpp)) != 0;
}

// A polygon's number stands beyond the end of the segment that arrives there: aligned right when
// the segment comes from more than 10 pixels to the right, left when from more than 10 to the
// left, else centred, above the end when the segment comes down to it and below otherwise.
TEST_F(FilledPlot, PolygonNumbersStandBeyondTheirSegmentsEnd) {
  std::vector<int32_t> values = fixture(100, 75, 7);
  datamat m{100 * 75, windowInfo{0, 0, 100, 75}, values.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  FcPlotVw* v = viewOf(cfg);
  v->draw();
  const int dev = v->plotLayer()->memory();
  ASSERT_GE(dev, 0);
  // The device's alignment fractions of the codes: horizontal 0 left 0, 2 right 1, 6 centre 0.5;
  // vertical 0 top 1, 2 half 0.5, 8 bottom 0.
  const struct {
    int sx, sy;
    float h, v;
  } cases[] = {{111, 100, 1.0f, 0.5f}, {110, 100, 0.5f, 0.0f}, {89, 100, 0.0f, 0.5f}, {90, 100, 0.5f, 0.0f},
               {100, 99, 0.5f, 1.0f},  {100, 100, 0.5f, 0.0f}, {100, 101, 0.5f, 0.0f}, {105, 80, 0.5f, 1.0f}};
  for (const auto& c : cases) {
    v->drawNumberAtStartPtNumber(pt_make(100, 100), pt_make(int16_t(c.sx), int16_t(c.sy)), 2);
    const gdevice* d = gdev_get(dev);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->text_halign, c.h) << c.sx << "," << c.sy;
    EXPECT_EQ(d->text_valign, c.v) << c.sx << "," << c.sy;
  }
  // Drawn with the polygons: the number of the last polygon follows the end of its last segment.
  const struct {
    rt::OrdCltn* polygon;
    float h, v;
  } drawn[] = {{polyline({pt_make(40, 40), pt_make(120, 40), pt_make(60, 40)}), 1.0f, 0.5f},
               {polyline({pt_make(200, 60), pt_make(120, 60), pt_make(180, 60)}), 0.0f, 0.5f},
               {polyline({pt_make(40, 40), pt_make(40, 140)}), 0.5f, 1.0f}};
  for (const auto& k : drawn) {
    auto* defs = rt::make<rt::OrdCltn>();
    defs->add(k.polygon);
    cfg->sliceMode(12)->sliceDefs(defs);
    v->draw();
    const gdevice* d = gdev_get(dev);
    EXPECT_EQ(d->text_halign, k.h) << &k - drawn;
    EXPECT_EQ(d->text_valign, k.v) << &k - drawn;
    free_defs(defs);
  }
  release(v, cfg);
}

TEST_F(FilledPlot, SlicesAndMarksDrawnTwiceLeaveThePictureAsItWas) {
  std::vector<int32_t> values = fixture(100, 75, 7);
  datamat m{100 * 75, windowInfo{0, 0, 100, 75}, values.data(), nullptr};
  struct Row {
    const char* what;
    int mode;
    std::vector<rt::Object*> defs;
  };
  std::vector<Row> rows;
  rows.push_back({"lines, the fourth without marks", 1,
                  {segment(60, 40, 160, 40), segment(60, 120, 200, 200), segment(250, 50, 250, 250),
                   segment(300, 100, 380, 100)}});
  rows.push_back({"circles", 4, {segment(100, 100, 103, 104), segment(200, 150, 202, 153)}});
  rows.push_back({"trace points", 10, {segment(80, 80, 80, 80), segment(150, 90, 150, 90), segment(220, 200, 220, 200)}});
  rows.push_back({"polylines with shared corners, numbered", 12,
                  {polyline({pt_make(40, 40), pt_make(120, 40), pt_make(120, 140), pt_make(40, 140), pt_make(40, 60)}),
                   polyline({pt_make(200, 60), pt_make(260, 200), pt_make(330, 60)})}});
  rows.push_back({"a tilted crosshair", 8, {}});
  for (Row& r : rows) {
    SCOPED_TRACE(r.what);
    auto* defs = rt::make<rt::OrdCltn>();
    for (rt::Object* d : r.defs) defs->add(d);
    FcPlotVwCfg* cfg = configFor(&m);
    cfg->zoomOn(1)->showScales(0)->showPV(0)->colorFit(0);
    cfg->setVerSlcTopPct(40)->setVerSlcBtmPct(60)->setHorSlcLftPct(30)->setHorSlcRgtPct(70);
    FcPlotVw* v = viewOf(cfg);
    v->draw();
    const GraphicBuffer* img = v->plotLayer()->imagePtr();
    const std::vector<uint8_t> plain = image_bytes(img);
    cfg->sliceMode(r.mode)->sliceDefs(defs);
    v->draw();
    ASSERT_EQ(v->slicesActive(), 1);
    const std::vector<uint8_t> sliced = image_bytes(img);
    EXPECT_NE(sliced, plain);
    if (r.mode == 12) {
      // Polyline numbers are plain text: they go when the picture is drawn again without marks.
      v->eraseSliceMarksExcept(-1);
    } else {
      v->eraseSliceMarks();
    }
    v->eraseSlices();
    EXPECT_EQ(v->slicesActive(), 0);
    EXPECT_TRUE(image_bytes(img) == plain) << "erasing restores the picture drawn without slices";
    v->eraseSlices();
    EXPECT_TRUE(image_bytes(img) == plain) << "a second erase does nothing";
    v->drawSlices();
    v->drawSlices();
    v->drawSliceMarks();
    EXPECT_TRUE(image_bytes(img) == sliced) << "a second draw does nothing; the marks come back";
    // The device-pixel lines put an image point (x, y) on the picture's row y - 1 (the kernel's
    // rows count from 1 at the top).
    const std::vector<uint8_t> now = image_bytes(img);
    auto changed = [&](int x, int y) { return differs(img, now, plain, x, y - 1); };
    if (r.mode == 1) {
      // Outline corners after the first: slice 0's upward triangle, slice 1's square, slice 2's
      // diamond; the same offsets about the fourth line keep the picture's pixels.
      EXPECT_TRUE(changed(60 + 10, 40 + 6));
      EXPECT_TRUE(changed(60 - 10, 40 + 6));
      EXPECT_TRUE(changed(60 - 7, 120 + 7));
      EXPECT_TRUE(changed(200 + 7, 200 + 7));
      EXPECT_TRUE(changed(250 + 9, 50)) << "slice 2 has diamonds";
      EXPECT_FALSE(changed(300 + 10, 100 + 6));
      EXPECT_FALSE(changed(300 - 7, 100 + 7));
      EXPECT_FALSE(changed(300, 100 - 9));
    }
    if (r.mode == 12) {
      // Each shared corner is toggled by the segment that ends there, not again by the next.
      EXPECT_TRUE(changed(120, 40));
      EXPECT_TRUE(changed(120, 140));
      EXPECT_TRUE(changed(40, 140));
      EXPECT_TRUE(changed(260, 200));
    }
    if (r.mode == 10) {
      // The second point's cross of two 13-pixel strokes, inside its square mark.
      EXPECT_TRUE(changed(150, 90 + 6));
      EXPECT_TRUE(changed(150 + 6, 90));
      EXPECT_TRUE(changed(150 - 6, 90));
      EXPECT_FALSE(changed(150 + 6, 90 + 3));
    }
    if (r.mode == 4) {
      // The second circle's square sits floor(hypot(2, 3) + 1 + 0.5) = 5 to the right of its
      // centre: its corner (205 + 7, 150 + 7).
      EXPECT_TRUE(changed(212, 157));
      EXPECT_FALSE(changed(213, 157));
      v->eraseSliceMarks();
      const std::vector<uint8_t> ring = image_bytes(img);
      int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
      for (int y = 0; y < img->height; ++y)
        for (int x = 0; x < 150; ++x)
          if (differs(img, ring, plain, x, y))
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      // hypot(3, 4) + 1 = 6 pixels about the centre.
      EXPECT_EQ(x0, 94);
      EXPECT_EQ(x1, 106);
      EXPECT_EQ(y1 - y0, 12);
      v->drawSliceMarks();
    }
    free_defs(defs);
    release(v, cfg);
  }
}

// The slice kind of each slice mode (1 lines, 2 circles, 3 trace points, 4 polygons) and the
// shortest line dropped: 20 pixels for lines, 5 for the other kinds.
TEST_F(FilledPlot, EachSliceModeHasItsKindAndShortestDrop) {
  const int kinds[13] = {0, 1, 1, 1, 2, 2, 1, 2, 1, 1, 3, 1, 4};
  std::vector<int32_t> values(20 * 10, 3);
  values[0] = 0;
  datamat m{20 * 10, windowInfo{0, 0, 20, 10}, values.data(), nullptr};
  for (int mode = 1; mode <= 12; ++mode) {
    SCOPED_TRACE(mode);
    FcPlotVwCfg* cfg = configFor(&m);
    cfg->zoomOn(1)->showScales(0)->showPV(0)->sliceMode(mode);
    FcPlotVw* v = viewOf(cfg);
    v->draw();
    EXPECT_EQ(v->sliceKind(), kinds[mode]);
    EXPECT_EQ(v->minSliceLength(), kinds[mode] == 1 ? 20.0f : 5.0f);
    release(v, cfg);
  }
}

TEST_F(FilledPlot, CrosshairCrossesWhereItsLinesMeet) {
  // A 100 x 100 map magnified 3 times: a 300 x 300 picture at (50, 0) of the 400 x 300 layer.
  std::vector<int32_t> values(100 * 100, 3);
  values[0] = 0;
  datamat m{100 * 100, windowInfo{0, 0, 100, 100}, values.data(), nullptr};
  FcPlotVwCfg* cfg = configFor(&m);
  cfg->zoomOn(1)->showScales(0)->sliceMode(8);
  FcPlotVw* v = viewOf(cfg);
  fit(v, 400, 300);
  v->draw();
  ASSERT_EQ(v->plotOrigin(), pt_make(50, 0));
  ASSERT_EQ(v->plotSize(), pt_make(300, 300));
  const double X0 = 50, Y0 = 0, W = 300, H = 300;
  struct Row {
    float T, B, L, R;
  } const rows[] = {{50, 50, 50, 50}, {33.3f, 33.3f, 71, 71}, {40, 60, 50, 50}, {50, 50, 30, 70},
                    {20, 70, 10, 90}, {90, 5, 60, 20},   {0, 100, 40, 45}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.T) + " " + std::to_string(r.B) + " " + std::to_string(r.L) + " " +
                 std::to_string(r.R));
    v->setVerSlcTopPct(r.T)->setVerSlcBtmPct(r.B)->setHorSlcLftPct(r.L)->setHorSlcRgtPct(r.R);
    // The two lines through their ends, met by Cramer's rule in double precision.
    const double ax = X0, ay = Y0 + r.L / 100.0 * H, bx = X0 + W, by = Y0 + r.R / 100.0 * H;
    const double cx = X0 + r.T / 100.0 * W, cy = Y0, dx = X0 + r.B / 100.0 * W, dy = Y0 + H;
    const double den = (ax - bx) * (cy - dy) - (ay - by) * (cx - dx);
    const double px = ((ax * by - ay * bx) * (cx - dx) - (ax - bx) * (cx * dy - cy * dx)) / den;
    const double py = ((ax * by - ay * bx) * (cy - dy) - (ay - by) * (cx * dy - cy * dx)) / den;
    const PT got = v->getCrosshairPt();
    EXPECT_NEAR(pt_x(got), px, 1.0);
    EXPECT_NEAR(pt_y(got), py, 1.0);
    if (r.T == r.B && r.L == r.R) {
      EXPECT_EQ(got, pt_make(int16_t(X0 + int(W * r.T / 100)), int16_t(Y0 + int(H * r.L / 100))));
    }
  }
  // Both lines on the same diagonal meet all along it: the middle of the picture stands for it.
  for (float a : {0.0f, 100.0f}) {
    v->setVerSlcTopPct(a)->setVerSlcBtmPct(100 - a)->setHorSlcLftPct(a)->setHorSlcRgtPct(100 - a);
    EXPECT_EQ(v->getCrosshairPt(), pt_make(200, 150));
  }
  v->setVerSlcTopPct(150)->setVerSlcBtmPct(-5);
  EXPECT_EQ(v->getVerSlcTopPct(), 100);
  EXPECT_EQ(v->getVerSlcBtmPct(), 0);
  release(v, cfg);
}

// The centred crosshair (mode 11) stands on the camera field's centre at every drawing, whatever
// the percentages say: the field of the 100 x 100 map has its centre at (49, 49), magnified 3 the
// middle of picture pixels 197..199 from the picture's origin (50, 0). A map whose window lies
// away from that centre, zoomed, shows no crosshair and hands an empty list to its configuration.
TEST_F(FilledPlot, TheCentredCrosshairStandsOnTheCameraCentre) {
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* v = squarePictureAt50(&values, &m, 11, &cfg);
  cfg->setVerSlcTopPct(20)->setVerSlcBtmPct(70)->setHorSlcLftPct(10)->setHorSlcRgtPct(90);
  v->draw();
  const float centre = 148.0f / 300 * 100;
  EXPECT_NEAR(cfg->getVerSlcTopPct(), centre, 1e-3);
  EXPECT_NEAR(cfg->getVerSlcBtmPct(), centre, 1e-3);
  EXPECT_NEAR(cfg->getHorSlcLftPct(), centre, 1e-3);
  EXPECT_NEAR(cfg->getHorSlcRgtPct(), centre, 1e-3);
  ASSERT_EQ(cfg->sliceDefs()->size(), 2u);
  auto* h = static_cast<PtPair*>(cfg->sliceDefs()->at(0));
  auto* vl = static_cast<PtPair*>(cfg->sliceDefs()->at(1));
  EXPECT_EQ(pt_x(h->pt1()), 50);
  EXPECT_EQ(pt_x(h->pt2()), 350);
  EXPECT_NEAR(pt_y(h->pt1()), 148, 1);
  EXPECT_EQ(pt_y(h->pt1()), pt_y(h->pt2()));
  EXPECT_NEAR(pt_x(vl->pt1()), 198, 1);
  EXPECT_EQ(pt_x(vl->pt1()), pt_x(vl->pt2()));
  EXPECT_EQ(pt_y(vl->pt1()), 0);
  EXPECT_EQ(pt_y(vl->pt2()), 300);
  // A field 60 rows high: the centre (49, 29) is the middle of its picture pixel block in each
  // direction on its own.
  m.window = windowInfo{0, 0, 100, 60};
  v->draw();
  const PT e = v->plotSize();
  const int mag = pt_x(e) / 100;
  ASSERT_EQ(pt_x(e), 100 * mag);
  ASSERT_EQ(pt_y(e), 60 * mag);
  EXPECT_NEAR(cfg->getVerSlcTopPct(), float(mag * 49 + mag / 2) / float(100 * mag) * 100, 1e-3);
  EXPECT_NEAR(cfg->getHorSlcRgtPct(), float(mag * 29 + mag / 2) / float(60 * mag) * 100, 1e-3);
  EXPECT_NEAR(cfg->getHorSlcLftPct(), float(mag * 29 + mag / 2) / float(60 * mag) * 100, 1e-3);
  m.window = windowInfo{200, 200, 100, 100};
  v->draw();
  EXPECT_EQ(cfg->sliceDefs()->size(), 0u);
  release(v, cfg);
}

// The picture and the layer take their far edges in: the row and column one beyond the last
// plotted pixel are in the plot, as is the layer's far corner in its bounds. The data centre of a
// map 100 x 60 is its point (50, 30), the middle pixel of that point's block.
TEST_F(FilledPlot, ThePlotsEdgesAndTheDataCentre) {
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* v = squarePictureAt50(&values, &m, 0, &cfg);
  const struct {
    int x, y, in;
  } plot[] = {{50, 0, 1}, {49, 0, 0}, {50, -1, 0}, {350, 300, 1}, {351, 300, 0}, {350, 301, 0}, {200, 150, 1}};
  for (const auto& q : plot) EXPECT_EQ(v->ptInPlot(pt_make(int16_t(q.x), int16_t(q.y))), q.in) << q.x << "," << q.y;
  GraphicLayer* l = v->plotLayer();
  const PT o = l->asAbsolute(0), e = l->extent();
  const struct {
    int dx, dy, in;
  } bounds[] = {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {pt_x(e), pt_y(e), 1}, {pt_x(e) + 1, pt_y(e), 0}, {pt_x(e), pt_y(e) + 1, 0}};
  for (const auto& b : bounds)
    EXPECT_EQ(v->ptInBounds(pt_make(int16_t(pt_x(o) + b.dx), int16_t(pt_y(o) + b.dy))), b.in) << b.dx << "," << b.dy;
  m.window = windowInfo{0, 0, 100, 60};
  v->draw();
  const PT at = v->plotOrigin();
  const int mag = pt_x(v->plotSize()) / 100;
  ASSERT_EQ(pt_y(v->plotSize()), 60 * mag);
  EXPECT_EQ(v->dataCenterAsImagePt(), pt_make(int16_t(pt_x(at) + mag * 50 + mag / 2), int16_t(pt_y(at) + mag * 30 + mag / 2)));
  release(v, cfg);
}

TEST_F(FilledPlot, SlicesReachTheProfileCellsInCameraPixels) {
  std::vector<int32_t> values(100 * 100, 3);
  values[0] = 0;
  auto* src = rt::make<MapStubDC>();
  src->masterModel(model());
  src->map = datamat{100 * 100, windowInfo{0, 0, 100, 100}, values.data(), nullptr};
  src->process();
  SlcDC* general = SlcDC::masterModelNew(SlcDC::staticClass(), model());
  SlcDC* x = SlcDC::masterModelNew(SlcDC::staticClass(), model());
  SlcDC* y = SlcDC::masterModelNew(SlcDC::staticClass(), model());
  general->identSTR("D_PH_SLC");
  x->identSTR("D_PH_SLC_CH_X");
  y->identSTR("D_PH_SLC_CH_Y");
  for (SlcDC* c : {general, x, y}) src->addChild(c);
  FcPlotVwCfg* cfg = configOver(src);
  cfg->zoomOn(1)->showScales(0)->sliceMode(8);
  cfg->setVerSlcTopPct(20)->setVerSlcBtmPct(20)->setHorSlcLftPct(70)->setHorSlcRgtPct(70);
  FcPlotVw* v = viewOf(cfg);
  fit(v, 400, 300);
  v->draw();
  ASSERT_EQ(v->magnifyFactor(), 3);
  v->updateSliceDataCell(0);
  // Camera pixels of the picture's edges: (image - origin) / 3, the far edge one past the map.
  auto line = [](SlcDC* c, int i) { return static_cast<PtPair*>(c->sliceDefs()->at(i)); };
  ASSERT_EQ(x->sliceDefs()->size(), 1u);
  EXPECT_EQ(line(x, 0)->pt1(), pt_make(0, 70));
  EXPECT_EQ(line(x, 0)->pt2(), pt_make(100, 70));
  ASSERT_EQ(y->sliceDefs()->size(), 1u);
  EXPECT_EQ(line(y, 0)->pt1(), pt_make(20, 0));
  EXPECT_EQ(line(y, 0)->pt2(), pt_make(20, 100));
  ASSERT_EQ(general->sliceDefs()->size(), 2u);
  EXPECT_EQ(general->sliceMode(), 8);
  EXPECT_EQ(cfg->sliceDefs()->size(), 2u) << "the configuration keeps the crosshair it was drawn with";

  // A line drawn at image (53, 3) - (113, 33) lies on camera points (1, 1) - (21, 11). A new
  // layout (the window sized so that the map is enlarged 3 / 2 in place of 3) moves it with the
  // data it lies on: the profile cell gets the same camera points.
  {
    auto* line_defs = rt::make<rt::OrdCltn>();
    line_defs->add(PtPair::newPt1Pt2(PtPair::staticClass(), pt_make(53, 3), pt_make(113, 33)));
    cfg->sliceMode(1)->sliceDefs(line_defs);
    free_defs(line_defs);
    for (const PT size : {pt_make(400, 300), pt_make(200, 150)}) {
      SCOPED_TRACE(pt_x(size));
      fit(v, pt_x(size), pt_y(size));
      v->draw();
      v->updateSliceDataCell(0);
      ASSERT_EQ(general->sliceDefs()->size(), 1u);
      EXPECT_EQ(line(general, 0)->pt1(), pt_make(1, 1));
      EXPECT_EQ(line(general, 0)->pt2(), pt_make(21, 11));
    }
    EXPECT_EQ(v->reduceFactor(), 2);
    EXPECT_EQ(v->magnifyFactor(), 3);
    fit(v, 400, 300);
    v->draw();
    // A view opened anew over the configuration's line draws it where it was left.
    auto* again = viewOf(cfg);
    fit(again, 400, 300);
    again->draw();
    again->updateSliceDataCell(0);
    ASSERT_EQ(general->sliceDefs()->size(), 1u);
    EXPECT_EQ(line(general, 0)->pt1(), pt_make(1, 1));
    EXPECT_EQ(line(general, 0)->pt2(), pt_make(21, 11));
    again->removeFromBackLayer();
    again->free();
  }

  // A polyline goes over as a polyline; the crosshair cells get empty lists outside modes 8, 11.
  auto* defs = rt::make<rt::OrdCltn>();
  defs->add(polyline({pt_make(53, 3), pt_make(83, 33), pt_make(113, 3)}));
  cfg->sliceMode(12)->sliceDefs(defs);
  v->draw();
  v->updateSliceDataCell(0);
  EXPECT_EQ(x->sliceDefs()->size(), 0u);
  ASSERT_EQ(general->sliceDefs()->size(), 1u);
  auto* poly = static_cast<rt::OrdCltn*>(general->sliceDefs()->at(0));
  ASSERT_TRUE(poly->isKindOf(rt::OrdCltn::staticClass()));
  ASSERT_EQ(poly->size(), 2u);
  EXPECT_EQ(static_cast<PtPair*>(poly->at(0))->pt1(), pt_make(1, 1));
  EXPECT_EQ(static_cast<PtPair*>(poly->at(1))->pt2(), pt_make(21, 1));
  // A waking application and the panel's "Update" hand the slices over again.
  general->sliceDefsModeUpdate(nullptr, 0, 0);
  ASSERT_EQ(general->sliceDefs()->size(), 0u);
  cfg->deactivate();
  cfg->activate();
  EXPECT_EQ(general->sliceDefs()->size(), 1u) << "after activation";
  FcCntrlPnl* panel = openPanel(v);
  ASSERT_NE(panel, nullptr);
  general->sliceDefsModeUpdate(nullptr, 0, 0);
  panel->update();
  EXPECT_EQ(general->sliceDefs()->size(), 1u) << "after Update";
  EXPECT_EQ(general->sliceMode(), 12);
  free_defs(defs);
  release(v, cfg);
  for (SlcDC* c : {general, x, y}) c->free();
  src->free();
}

// The window's completion hands the new view's slices to the profile cells at once: a slice cell
// still holding another window's polyline is given the view's own (none yet, in mode 0).
TEST_F(FilledPlot, CompletingTheWindowHandsItsSlicesToTheProfileCells) {
  std::vector<int32_t> values(100 * 100, 3);
  values[0] = 0;
  auto* src = rt::make<MapStubDC>();
  src->masterModel(model());
  src->map = datamat{100 * 100, windowInfo{0, 0, 100, 100}, values.data(), nullptr};
  src->process();
  SlcDC* general = SlcDC::masterModelNew(SlcDC::staticClass(), model());
  general->identSTR("D_PH_SLC");
  src->addChild(general);
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  cell->dataSource(src);
  cell->sliceAbility(0x1FFF);
  cell->process();
  cells_.push_back(cell);
  auto* stale = rt::make<rt::OrdCltn>();
  stale->add(polyline({pt_make(1, 1), pt_make(20, 20)}));
  general->sliceDefsModeUpdate(stale, 12, 0);
  ASSERT_EQ(general->sliceDefs()->size(), 1u);
  auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
  cfg->origin(uint32_t(pt_make(0, 0)));
  cfg->extent(uint32_t(pt_make(400, 300)));
  FcPlotVw* v = viewOf(cfg);
  fit(v, 400, 300);
  v->viewComplete();
  EXPECT_EQ(general->sliceDefs()->size(), 0u);
  EXPECT_EQ(general->sliceMode(), 0);
  free_defs(stale);
  release(v, cfg);
  general->free();
  src->free();
}

// A source that is no cell, as a multi-test node is: it hands out its map and answers its children.
class NodeSourceStub : public rt::Object {
  TS_OBJECT(NodeSourceStub)
 public:
  datamat map{};
  rt::OrdCltn* kids = nullptr;
  int32_t dataValid() const { return 1; }
  void* datamatRecord() { return &map; }
  rt::OrdCltn* children() const { return kids; }
};
TS_CLASS(NodeSourceStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("datamatPtr", datamatRecord), TS_OP("children", children));

TEST_F(FilledPlot, CrosshairReachesTheProfilesOfASourceThatIsNoCell) {
  std::vector<int32_t> values(100 * 100, 3);
  values[0] = 0;
  auto* src = rt::make<NodeSourceStub>();
  src->map = datamat{100 * 100, windowInfo{0, 0, 100, 100}, values.data(), nullptr};
  src->kids = rt::make<rt::OrdCltn>();
  SlcDC* x = SlcDC::masterModelNew(SlcDC::staticClass(), model());
  SlcDC* y = SlcDC::masterModelNew(SlcDC::staticClass(), model());
  x->identSTR("D_PH_SLC_CH_X3");
  y->identSTR("D_PH_SLC_CH_Y3");
  src->kids->add(x);
  src->kids->add(y);
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  cell->dataSource(src);
  cell->sliceAbility(256);
  cell->process();
  cells_.push_back(cell);
  auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
  cfg->origin(uint32_t(pt_make(0, 0)));
  cfg->extent(uint32_t(pt_make(400, 300)));
  cfg->zoomOn(1)->showScales(0)->sliceMode(8);
  cfg->setVerSlcTopPct(20)->setVerSlcBtmPct(20)->setHorSlcLftPct(70)->setHorSlcRgtPct(70);
  FcPlotVw* v = viewOf(cfg);
  fit(v, 400, 300);
  v->draw();
  v->updateSliceDataCell(0);
  ASSERT_EQ(x->sliceDefs()->size(), 1u);
  EXPECT_EQ(static_cast<PtPair*>(x->sliceDefs()->at(0))->pt1(), pt_make(0, 70));
  ASSERT_EQ(y->sliceDefs()->size(), 1u);
  EXPECT_EQ(static_cast<PtPair*>(y->sliceDefs()->at(0))->pt1(), pt_make(20, 0));
  release(v, cfg);
  src->kids->emptyYourself();
  src->kids->free();
  for (SlcDC* c : {x, y}) c->free();
  src->free();
}

TEST_F(FilledPlot, PanelCyclesAndTakesTypedValuesByItsRules) {
  std::vector<int32_t> values = fixture(40, 30, 5);
  datamat m{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  UnCvtr* length = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 17, length, 0, nullptr);
  cell->dataPtr(&m);
  cell->sliceAbility(1 | 1 << 4);
  cell->process();
  FcPlotVwCfg* cfg = ownConfigFor(cell);
  FcPlotVw* v = viewOf(cfg);
  v->draw();
  FcCntrlPnl* panel = openPanel(v);
  ASSERT_NE(panel, nullptr);
  FcPlotVwCfg* w = panel->working();

  // Cycles wrap; the slice modes step over those the cell cannot slice in (only 0 and 4 here),
  // and each slice step forgets the slices and centres the crosshair first.
  const int32_t sets = ColorMap::nColorSets();
  w->colorSetIndex(sets - 1);
  panel->changeColorSet(0);
  EXPECT_EQ(w->colorSetIndex(), 0);
  panel->changeColorSet(1);
  EXPECT_EQ(w->colorSetIndex(), sets - 1);
  w->limitMode(3);
  panel->changeLimitMode(0);
  EXPECT_EQ(w->limitMode(), 0);
  panel->changeLimitMode(1);
  EXPECT_EQ(w->limitMode(), 3);
  auto* defs = rt::make<rt::OrdCltn>();
  defs->add(segment(1, 2, 30, 40));
  w->sliceDefs(defs);
  defs->freeContents()->free();
  w->setVerSlcTopPct(10)->setHorSlcRgtPct(90);
  const int forward[] = {4, 0, 4}, backward[] = {0, 4};
  for (int want : forward) {
    panel->changeSliceMode(0);
    EXPECT_EQ(w->sliceMode(), want);
  }
  EXPECT_EQ(w->sliceDefs()->size(), 0u);
  EXPECT_EQ(w->getVerSlcTopPct(), 50);
  EXPECT_EQ(w->getHorSlcRgtPct(), 50);
  for (int want : backward) {
    panel->changeSliceMode(1);
    EXPECT_EQ(w->sliceMode(), want);
  }
  // The buttons' names of every slice, limit and highlight mode and of the colour sets.
  const char* slices[] = {"Slices Off", "Linear", "Radial Ctr", "Radial",    "Circular",  "Circ Ctr", "AvgRad Ctr",
                          "Circ MinPV", "Crosshair", "AvgRad", "Pnt Trace", "Cross Ctr", "Poly"};
  for (int k = 0; k < 13; ++k) EXPECT_STREQ(FcCntrlPnl::sliceModeName(k), slices[k]) << k;
  const char* limits[] = {"Limit Off", "Limit Lo", "Limit Ctr", "Limit Hi"};
  const char* hilites[] = {"HiliteOff", "HiliteBar", "HiliteTop", "HiliteBtm"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_STREQ(FcCntrlPnl::limitModeName(k), limits[k]) << k;
    EXPECT_STREQ(FcCntrlPnl::hiliteModeName(k), hilites[k]) << k;
  }
  const char* colourSets[] = {"Greys", "Golds", "Bands", "Neons", "Spectrum", "CMYK"};
  for (int k = 0; k < 6; ++k) EXPECT_STREQ(ColorMap::colorSetName(k), colourSets[k]) << k;

  // Typed slice width and radius, in the display unit, kept in the internal one.
  struct Typed {
    const char* what;
    int32_t display;
    bool radius;
    double before, typed, after;
  } const typed[] = {
      {"width 2 um", 17, false, HUGE_VAL, 2, 2},
      {"width 40000 um is too wide", 17, false, 2, 40000, HUGE_VAL},
      {"width 1 um is too narrow", 17, false, 2, 1, HUGE_VAL},
      {"width 32766 um", 17, false, 2, 32766, 32766},
      {"width 32767 um is too wide", 17, false, 2, 32767, HUGE_VAL},
      {"radius 5 keeps 10", 17, true, 10, 5, 10},
      {"radius 6", 17, true, 10, 6, 6},
      {"radius 65533", 17, true, 10, 65533, 65533},
      {"width 0.003 mm", 19, false, HUGE_VAL, 0.003, 3},
      {"empty width", 17, false, 2, HUGE_VAL, HUGE_VAL},
      {"radius 3 keeps 10", 17, true, 10, 3, 10},
      {"radius -4 keeps 10", 17, true, 10, -4, 10},
      {"radius 65534 keeps 10", 17, true, 10, 65534, 10},
      {"radius 0 clears", 17, true, 10, 0, HUGE_VAL},
      {"empty radius clears", 17, true, 10, HUGE_VAL, HUGE_VAL},
      {"radius 0.02 mm", 19, true, 10, 0.02, 20},
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.what);
    panel->xyUnit(t.display);
    double got;
    if (t.radius) {
      w->sliceLength(t.before);
      panel->takeSliceLength(t.typed);
      got = w->sliceLength();
    } else {
      w->sliceWidth(t.before);
      panel->takeSliceWidth(t.typed);
      got = w->sliceWidth();
    }
    if (t.after == HUGE_VAL) {
      EXPECT_EQ(got, HUGE_VAL) << "no value";
    } else {
      EXPECT_NEAR(got, t.after, 1e-9 * t.after);
    }
  }

  // Four right clicks on a full-scale field return to the first pair with both values forgotten.
  fsValsInfo fs{0, {1, 5.0}, {1, -5.0}};
  w->zFsVals(&fs);
  for (int pair : {1, 2, 3, 0}) {
    panel->changeZFSPair();
    EXPECT_EQ(w->zFsVals()->mode, pair);
    EXPECT_EQ(w->zFsVals()->first.set, 0);
    EXPECT_EQ(w->zFsVals()->second.set, 0);
  }

  // The highlight percentage of a typed value, clamped to the range; an empty range gives 0.
  EXPECT_FLOAT_EQ(FcCntrlPnl::hilitePercent(25, 0, 100), 25.0f);
  EXPECT_FLOAT_EQ(FcCntrlPnl::hilitePercent(250, 0, 100), 100.0f);
  EXPECT_FLOAT_EQ(FcCntrlPnl::hilitePercent(-250, 0, 100), 0.0f);
  EXPECT_FLOAT_EQ(FcCntrlPnl::hilitePercent(7, 7, 7), 0.0f);
  release(v, cfg);
}

// The display units reach the panel: lateral micrometres shown in the chosen millimetres with
// three more decimals, heights without a converter in their internal unit and decimals, and a
// cell's own abbreviation whatever the unit.
TEST_F(FilledPlot, DisplayUnitsReachThePanel) {
  std::vector<int32_t> values = fixture(40, 30, 5);
  datamat m{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  UnCvtr* length = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 17, length, 17, nullptr);
  cell->dataPtr(&m);
  cell->internalXYPrec(2)->internalZPrec(1);
  cell->sliceAbility(1 | 1 << 4);
  cell->process();
  FcPlotVwCfg* cfg = ownConfigFor(cell);
  ASSERT_TRUE(static_cast<UnitsMgr*>(cfg->xyUnitsMgr())->currentUnits(19));
  FcPlotVw* v = viewOf(cfg);
  v->draw();
  FcCntrlPnl* panel = openPanel(v);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(v->xyUnit(), 19);
  EXPECT_DOUBLE_EQ(v->xyScaleFactor(), 1e-3);
  EXPECT_EQ(v->zScaleFactor(), 1.0);
  EXPECT_EQ(panel->xyUnit(), 19);
  EXPECT_EQ(panel->xyDecPlaces(), 2 + 3 + 1);
  EXPECT_STREQ(panel->xyUnitSTR(), "mm");
  EXPECT_EQ(panel->zUnit(), 17);
  EXPECT_EQ(panel->zDecPlaces(), 1 + 1);
  EXPECT_STREQ(panel->zUnitSTR(), "um");
  cell->xyLabelAbbrev("px");
  v->draw();
  EXPECT_STREQ(panel->xyUnitSTR(), "px");
  EXPECT_EQ(panel->xyUnit(), 19);
  release(v, cfg);
}

TEST_F(FilledPlot, ReadOutsShowTheSliceAndThePointInTheirFormats) {
  // An 800 x 600 map decimated by 2 into the 400 x 300 layer: one picture pixel is 2 map pixels.
  std::vector<int32_t> values = fixture(800, 600, 3);
  datamat m{800 * 600, windowInfo{0, 0, 800, 600}, values.data(), nullptr};
  auto* app = rt::make<AngleModelStub>();
  owned_.push_back(app);
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, app, 0, nullptr, 0, nullptr);
  cell->dataPtr(&m);
  cell->xyLabelAbbrev("um")->zLabelAbbrev("nm")->internalXYPrec(2)->internalZPrec(1);
  cell->process();
  cells_.push_back(cell);
  auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
  cfg->extent(uint32_t(pt_make(400, 300)));
  cfg->zoomOn(1)->showScales(0);
  FcPlotVw* v = viewOf(cfg);
  fit(v, 400, 300);
  v->show();
  v->draw();
  ASSERT_EQ(v->reduceFactor(), 2);
  GraphicLayer* l = v->plotLayer();
  struct Row {
    const char* what;
    int mode, key;
    PT from, to;
    const char* text;
  } const rows[] = {
      // hypot(3, 4) + 1 = 6 pixels of 2 um; the angle of (3, -4) with y up.
      {"a line in radians", 1, 0, pt_make(10, 10), pt_make(13, 14), " Length: 12.00      um \n  Angle: -0.93      rad "},
      {"upward in degrees", 1, 4, pt_make(10, 20), pt_make(10, 10), " Length: 22.00      um \n  Angle: +90.0      deg "},
      {"a circle's radius", 4, 0, pt_make(10, 10), pt_make(13, 14), " Radius: 12.00      um "},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    app->key = r.key;
    cfg->sliceMode(r.mode);
    v->draw();
    v->showReadOut(1);
    v->initSlicing(l->asAbsolute(r.from), l->asAbsolute(r.to));
    ASSERT_NE(v->readOutBox(), nullptr);
    EXPECT_STREQ(v->readOutBox()->title(), "Slice Info");
    v->readOut();
    EXPECT_STREQ(v->readOutBox()->messageText(), r.text);
    v->endSlicing();
    EXPECT_EQ(v->readOutBox(), nullptr);
  }
  // Without the read-out flag the line is placed but no box comes.
  v->showReadOut(0)->initSlicing(l->asAbsolute(pt_make(5, 5)), l->asAbsolute(pt_make(50, 5)));
  EXPECT_EQ(v->readOutBox(), nullptr);

  // Decimated by 2 from the origin, picture pixel (x, y) reads camera pixel (2x + 1, 2y + 1).
  // The crossing point in length units, from the centre of the 800 x 600 camera field, y up.
  v->showReadOut(1)->initPtChReadOut();
  v->ptChReadOut(l->asAbsolute(pt_make(0, 0)));
  EXPECT_STREQ(v->readOutBox()->messageText(), " X: -399.00    um \n Y:  299.00    um ");
  v->endPtReadOut();

  // A trace point: world index and point, data index and point, the value (none on a hole).
  v->initPtTraceReadOut();
  EXPECT_STREQ(v->readOutBox()->title(), "Point Info");
  ASSERT_EQ(values[7 * 800 + 33], 0x7FFFFFF8) << "the fixture's sprinkle of holes";
  v->ptTraceReadOut(l->asAbsolute(pt_make(16, 3)));
  EXPECT_STREQ(v->readOutBox()->messageText(), "    5633 (  33,   7)   5633  (  33,   7)            nm ");
  char value[32];
  std::snprintf(value, sizeof value, "%9.1f", double(values[7 * 800 + 35]));
  v->ptTraceReadOut(l->asAbsolute(pt_make(17, 3)));
  EXPECT_EQ(std::string(v->readOutBox()->messageText()),
            std::string("    5635 (  35,   7)   5635  (  35,   7)  ") + value + " nm ");
  v->endPtReadOut();
  release(v, cfg);
}

// The read-outs of a press in slice mode 0, run as the user runs them: the press starts the
// loop, which follows the pointer until the release. Each time the loop waits for input, the
// box's text is taken down and the next move (or the release) is made.
std::function<void()> g_onSleep;
void sleep_hook(int32_t) {
  if (g_onSleep) g_onSleep();
}

struct PressTrail {
  std::vector<std::string> texts;  // the text at each point after the first; "-" with no box or hidden
  std::string title;
  bool boxAfter = true;
};

TEST_F(FilledPlot, PressesInModeZeroReadOutRegionsAndValues) {
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* plainCfg = nullptr;
  FcPlotVw* plain = squarePicture(&values, &m, 0, &plainCfg);
  values[size_t(5 * 100 + 7)] = 0x7FFFFFF8;
  for (int x = 0; x < 100; ++x) values[size_t(20 * 100 + x)] = 1000 + x;
  plain->draw();
  ASSERT_EQ(plain->magnifyFactor(), 3);
  ASSERT_EQ(plain->plotOrigin(), pt_make(50, 0));

  useFakeClock();
  static const TimerHooks hooks{fakeclock::clock, sleep_hook, nullptr};
  timer_set_hooks(&hooks);
  // A press at the data point of the first cell, moves over the others, then the release.
  auto press = [&](FcPlotVw* v, const std::vector<PT>& data) {
    GraphicLayer* l = v->plotLayer();
    auto screenPt = [&](PT d) {
      return l->asAbsolute(pt_make(pt_x(v->plotOrigin()) + 3 * pt_x(d) + 1, pt_y(v->plotOrigin()) + 3 * pt_y(d) + 1));
    };
    PressTrail trail;
    size_t next = 1;
    g_onSleep = [&] {
      if (EventQ::eventReady()) return;
      MsgBox* b = v->readOutBox();
      if (next == 1 && b) trail.title = b->title();
      if (next > 1) trail.texts.push_back(b && b->visible() ? b->messageText() : "-");
      if (next < data.size())
        screen.mouseMove(pt_x(screenPt(data[next])), pt_y(screenPt(data[next])));
      else
        LayerFixture::release();
      ++next;
    };
    pressAt(screenPt(data[0]));
    l->leftButtonDown();
    g_onSleep = nullptr;
    trail.boxAfter = v->readOutBox() != nullptr;
    EventQ::flush();
    return trail;
  };

  // A plain map: nothing without the diagnostics options, the value under the pointer with them.
  PressTrail quiet = press(plain, {pt_make(2, 2), pt_make(3, 3)});
  EXPECT_EQ(quiet.title, "");
  startupSettings.diagnosticsEnabled = 1;
  PressTrail data = press(plain, {pt_make(1, 1), pt_make(7, 5), pt_make(9, 20), pt_make(200, 1)});
  startupSettings.diagnosticsEnabled = 0;
  EXPECT_EQ(data.title, "Point Info");
  ASSERT_EQ(data.texts.size(), 3u);
  EXPECT_EQ(data.texts[0], "     507 (   7,   5)    507  (   7,   5)                 ") << "no data: no value";
  EXPECT_EQ(data.texts[1], "    2009 (   9,  20)   2009  (   9,  20)        1009     ");
  EXPECT_EQ(data.texts[2], "-") << "off the layer the box hides";
  EXPECT_FALSE(data.boxAfter) << "the release ends the read-out";
  release(plain, plainCfg);

  // A plot of regions: a region map cell with ids on the left and right halves and the region
  // numbers 0 and 1; its application names its ids when it is a head-slider application. The
  // plot shows the same map from a source of its own.
  auto* source = rt::make<MapStubDC>();
  source->masterModel(model());
  source->map = m;
  owned_.push_back(source);
  // The plot of the same map whose cell is the region cell's child under the ident.
  auto regionPlot = [&](DataCell* parent, const char* ident, FcPlotVwCfg** cfg) {
    FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
    cell->dataSource(source);
    cell->identSTR(ident);
    cell->parent(parent);
    cell->process();
    *cfg = ownConfigFor(cell);
    (*cfg)->zoomOn(1)->showScales(0)->showPV(0)->sliceMode(0);
    FcPlotVw* v = viewOf(*cfg);
    fit(v, 400, 300);
    v->show();
    v->draw();
    return v;
  };
  const rt::Class* magHd = rt::class_named("MagHdApp");
  ASSERT_NE(magHd, nullptr);
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named ids" : "plain application");
    rt::Object* app = named ? magHd->create() : model();
    RegionMapDC* editor = RegionMapDC::make(nullptr, app);
    auto* info = rt::make<RegionMapInfo>();
    const windowInfo w{0, 0, 100, 100};
    ASSERT_EQ(info->dataWindowMaxUniqRegionIDs(&w, 100), 0);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        info->regionMatPtr()->matrix[y * 100 + x] = x < 50 ? 130 : 129;
        info->regionMapPtr()->matrix[y * 100 + x] = int16_t(x < 50 ? 0 : 1);
      }
    regionList* list = info->regionListPtr();
    list->items = static_cast<regionInfo*>(dm_alloc(2 * sizeof(regionInfo)));
    list->count = 2;
    list->items[0] = regionInfo{4900, 0, 0, 130, 0, 0, 49, 99};
    list->items[1] = regionInfo{5000, 1, 0, 129, 50, 0, 99, 99};
    editor->regionMapInfo(info);
    FcPlotVwCfg* cfg = nullptr;
    FcPlotVw* v = regionPlot(editor, "D_REGION_MAP_FILLED_PLOT", &cfg);
    EXPECT_EQ(v->regionCell(), editor);
    PressTrail regions = press(v, {pt_make(0, 0), pt_make(10, 10), pt_make(80, 10), pt_make(7, 5)});
    EXPECT_EQ(regions.title, "Region Info");
    ASSERT_EQ(regions.texts.size(), 3u);
    const char* left = named ? " (  10,  10)  Left ABS              UserID:  130  Points: 4900 "
                             : " (  10,  10)  No Name               UserID:  130  Points: 4900 ";
    EXPECT_EQ(regions.texts[0], left);
    EXPECT_EQ(regions.texts[1], " (  80,  10)  No Name               UserID:  129  Points: 5000 ")
        << "an id the table does not name";
    EXPECT_EQ(regions.texts[2], " (   7,   5)                                                   ") << "no data";
    EXPECT_FALSE(regions.boxAfter);

    // The region map editor's selection cursor reads 8 pixels up and left of the pointer.
    Cursor::builtin(Cursor::kArrow)->beCursor();
    Cursor::push(Cursor::selectCursor());
    PressTrail selecting = press(v, {pt_make(0, 0), pt_make(20, 20)});
    Cursor::pop();
    ASSERT_EQ(selecting.texts.size(), 1u);
    EXPECT_EQ(selecting.texts[0].substr(0, 13), " (  17,  17) ") << "3 x 20 + 1 - 8 = 53 is column 17";
    release(v, cfg);
    editor->freeChildren();
    editor->free();
    if (named) app->free();
  }

  // A region model's plot: ids only, no region numbers, so no point counts.
  {
    RegionModelDC* modelCell = RegionModelDC::make(nullptr, model());
    const windowInfo w{0, 0, 100, 100};
    ASSERT_EQ(dm_resize_data(modelCell->regionMatPtr(), &w, 0), 0);
    for (int i = 0; i < 100 * 100; ++i) modelCell->regionMatPtr()->matrix[i] = 2048;
    FcPlotVwCfg* cfg = nullptr;
    FcPlotVw* v = regionPlot(modelCell, "D_MODEL_REGION_MAP_FILLED_PLOT", &cfg);
    PressTrail ids = press(v, {pt_make(0, 0), pt_make(30, 40)});
    ASSERT_EQ(ids.texts.size(), 1u);
    EXPECT_EQ(ids.texts[0], " (  30,  40)  No Name               UserID: 2048               ");
    // The same plot under an ident without "REGION" is a plain map again.
    static_cast<DataCell*>(v->client())->identSTR("D_FILLED_PLOT");
    EXPECT_EQ(v->regionCell(), nullptr);
    release(v, cfg);
    modelCell->freeChildren();
    modelCell->free();
  }
}

TEST_F(FilledPlot, ClicksAndKeysPlaceMoveAndDeleteSlices) {
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* v = panelLessPicture(&values, &m, 1, &cfg);
  ASSERT_EQ(v->magnifyFactor(), 3);
  quickClock();
  GraphicLayer* l = v->plotLayer();
  auto abs = [l](int x, int y) { return l->asAbsolute(pt_make(int16_t(x), int16_t(y))); };
  auto defs = [&] { return cfg->sliceDefs(); };
  auto line = [&](int i) { return static_cast<PtPair*>(defs()->at(i)); };

  // Two lines placed before: A from (100, 100) to (200, 140), B from (60, 20) to (160, 20).
  auto* placed = rt::make<rt::OrdCltn>();
  placed->add(segment(100, 100, 200, 140));
  placed->add(segment(60, 20, 160, 20));
  cfg->sliceDefs(placed);
  free_defs(placed);
  v->draw();
  const PT unchecked = PT(0xFFFFFFFF);
  struct Step {
    const char* what;
    int mode;
    std::vector<PT> path;
    uint32_t keys;
    size_t count;         // definitions in the configuration afterwards
    PT pt1, pt2;          // of the first one, when there is one
    const char* message;  // the refusal shown, or ""
  } const steps[] = {
      {"Shift on empty ground", 1, {abs(300, 250)}, kModShift, 2, pt_make(100, 100), unchecked,
       " Shift key does nothing \n in this slice mode "},
      {"Shift on a line's end", 1, {abs(160, 20)}, kModShift, 2, pt_make(100, 100), unchecked,
       " Shift key does nothing \n in this slice mode "},
      {"a single-group mode refuses a second line", 3, {abs(300, 250)}, 0, 2, pt_make(100, 100), unchecked,
       " Cannot create second group \n in this slice mode "},
      {"B's end dragged: B comes first", 1, {abs(160, 20), abs(170, 40), abs(180, 60)}, 0, 2, pt_make(60, 20),
       pt_make(180, 60), ""},
      {"B's start dragged", 1, {abs(60, 20), abs(40, 30)}, 0, 2, pt_make(40, 30), pt_make(180, 60), ""},
      {"B's body dragged moves it", 1, {abs(110, 45), abs(120, 55)}, 0, 2, pt_make(50, 40), pt_make(190, 70), ""},
      {"Shift on B's body moves both lines", 1, {abs(120, 55), abs(120, 65)}, kModShift, 2, pt_make(50, 50),
       pt_make(190, 80), ""},
      {"a drag on empty ground draws a third line", 1, {abs(250, 200), abs(280, 230), abs(300, 260)}, 0, 3,
       pt_make(250, 200), pt_make(300, 260), ""},
      {"a line shorter than 20 pixels is refused", 1, {abs(300, 100), abs(305, 100)}, 0, 3, pt_make(250, 200),
       pt_make(300, 260), " Line is too short \n Try again "},
      // A, moved with B, runs from (100, 110) to (200, 150).
      {"Ctrl on a line deletes it", 1, {abs(150, 130)}, kModLeftControl, 2, pt_make(250, 200), unchecked, ""},
      {"Ctrl on empty ground deletes all", 1, {abs(380, 280)}, kModLeftControl, 0, 0, unchecked, ""},
  };
  int mode = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.mode != mode) {
      cfg->sliceMode(s.mode);
      v->draw();
      mode = s.mode;
    }
    const std::string told = v->lastMessage();
    clickAlong(l, s.path, s.keys);
    ASSERT_EQ(defs()->size(), s.count);
    if (s.count) {
      EXPECT_EQ(line(0)->pt1(), s.pt1);
      if (s.pt2 != unchecked) {
        EXPECT_EQ(line(0)->pt2(), s.pt2);
      }
    }
    EXPECT_EQ(v->lastMessage(), *s.message ? std::string(s.message) : told);
    // What the drag left on the picture is what drawing the lines afresh gives.
    const std::vector<uint8_t> edited = image_bytes(l->imagePtr());
    v->draw();
    EXPECT_TRUE(image_bytes(l->imagePtr()) == edited);
  }
  EXPECT_EQ(v->slicesActive(), 0) << "nothing left on the picture";

  // The arrow keys move every slice by one picture pixel per map pixel, ten with Shift.
  placed = rt::make<rt::OrdCltn>();
  placed->add(segment(200, 150, 230, 190));
  cfg->sliceDefs(placed);
  free_defs(placed);
  v->draw();
  gp_currentEvent.key_code = 266;
  gp_currentEvent.modifiers = kModShift;
  EXPECT_EQ(v->keyboardEvent(), 1);
  gp_currentEvent.modifiers = 0;
  EXPECT_EQ(line(0)->pt1(), pt_make(230, 150));
  gp_currentEvent.key_code = 265;
  EXPECT_EQ(v->keyboardEvent(), 1);
  EXPECT_EQ(line(0)->pt1(), pt_make(230, 147));
  gp_currentEvent.key_code = 'A';
  EXPECT_EQ(v->keyboardEvent(), 0) << "other keys are not taken";
  release(v, cfg);
}

// The first slice drawn on a plot without a panel brings the panel up: it becomes the view's
// parameter object (so the slice lands in its working copy), hangs on the plot's back layer
// behind its siblings, centred on the plot. Later clicks keep the same panel.
TEST_F(FilledPlot, TheFirstSliceOpensThePanel) {
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* v = squarePicture(&values, &m, 1, &cfg);
  quickClock();
  GraphicLayer* l = v->plotLayer();
  auto abs = [l](int x, int y) { return l->asAbsolute(pt_make(int16_t(x), int16_t(y))); };
  ASSERT_EQ(v->controlPanel(), nullptr);
  clickAlong(l, {abs(100, 100), abs(150, 120), abs(200, 140)}, 0);
  PCntrlPnl* p = v->controlPanel();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->isKindOf(FcCntrlPnl::staticClass()));
  EXPECT_EQ(v->paramObject(), static_cast<rt::Object*>(p));
  EXPECT_EQ(p->backLayer(), root);
  ASSERT_NE(root->frontLayers(), nullptr);
  EXPECT_EQ(root->frontLayers()->at(0), static_cast<rt::Object*>(p)) << "sent behind its siblings";
  const PT c = v->center(), pc = p->center();
  EXPECT_LE(std::abs(pt_x(pc) - pt_x(c)), 1);
  EXPECT_LE(std::abs(pt_y(pc) - pt_y(c)), 1);
  rt::OrdCltn* defs = static_cast<FcCntrlPnl*>(p)->working()->sliceDefs();
  ASSERT_NE(defs, nullptr);
  ASSERT_EQ(defs->size(), 1u);
  EXPECT_EQ(static_cast<PtPair*>(defs->at(0))->pt2(), pt_make(200, 140));
  clickAlong(l, {abs(100, 200), abs(150, 220), abs(200, 240)}, 0);
  EXPECT_EQ(v->controlPanel(), p);
  EXPECT_EQ(static_cast<FcCntrlPnl*>(p)->working()->sliceDefs()->size(), 2u);
  release(v, cfg);
}

// The slicing rules at their edges: a line of exactly 20 pixels is taken and one of 19 refused
// (a line's length counts both end pixels), a drop while dragging needs the same length and is
// refused in modes 6 and 9, a point is near below 10 (approximate distance) and a circle's
// centre or edge below 7 (lengths again: a click 5 pixels off the centre is 6 away), the typed-in circle
// needs a length of at least 5, and each arrow key moves its own way while other codes are not
// taken.
TEST_F(FilledPlot, SlicingEdgesOfLengthNearnessDropsAndKeys) {
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* v = panelLessPicture(&values, &m, 1, &cfg);
  ASSERT_EQ(v->magnifyFactor(), 3);
  quickClock();
  GraphicLayer* l = v->plotLayer();
  auto abs = [l](int x, int y) { return l->asAbsolute(pt_make(int16_t(x), int16_t(y))); };
  auto set_defs = [&](std::initializer_list<PtPair*> pairs) {
    auto* placed = rt::make<rt::OrdCltn>();
    for (PtPair* p : pairs) placed->add(p);
    cfg->sliceDefs(placed);
    free_defs(placed);
    v->draw();
  };
  auto mode = [&](int n) {
    cfg->sliceMode(n);
    v->draw();
  };
  const std::string too_short = " Line is too short \n Try again ";
  const struct Drag {
    const char* what;
    int mode;
    std::vector<PT> path;
    std::vector<bool> corners;
    size_t count;
    bool refused;
  } drags[] = {
      {"20 pixels", 1, {abs(250, 100), abs(260, 100), abs(269, 100)}, {}, 1, false},
      {"19 pixels", 1, {abs(250, 100), abs(260, 100), abs(268, 100)}, {}, 0, true},
      {"two drops and the release", 1, {abs(250, 100), abs(280, 100), abs(290, 120), abs(300, 130)},
       {false, true, true, false}, 3, false},
      {"a drop at 19 pixels is none", 1, {abs(250, 100), abs(268, 100), abs(300, 100)}, {false, true, false}, 1, false},
      {"a drop at 20 pixels", 1, {abs(250, 100), abs(269, 100), abs(300, 100)}, {false, true, false}, 2, false},
      {"no drops in mode 9", 9, {abs(250, 100), abs(280, 100), abs(300, 130)}, {false, true, false}, 1, false},
      {"no drops in mode 6", 6, {abs(250, 100), abs(280, 100), abs(300, 130)}, {false, true, false}, 1, false},
      {"drops in mode 3", 3, {abs(250, 100), abs(280, 100), abs(300, 130)}, {false, true, false}, 2, false},
  };
  for (const Drag& d : drags) {
    SCOPED_TRACE(d.what);
    mode(d.mode);
    set_defs({});
    const std::string told = v->lastMessage();
    clickAlong(l, d.path, 0, d.corners);
    EXPECT_EQ(cfg->sliceDefs()->size(), d.count);
    EXPECT_EQ(v->lastMessage(), d.refused ? too_short : told);
  }

  // After a point was dragged in mode 10 a copy dropped from a new line runs from the moving end
  // back to the fixed point, until a line's start is dragged again.
  mode(10);
  set_defs({});
  clickAlong(l, {abs(150, 150), abs(160, 160)}, 0);
  mode(1);
  set_defs({});
  clickAlong(l, {abs(250, 100), abs(280, 100), abs(300, 130)}, 0, {false, true, false});
  ASSERT_EQ(cfg->sliceDefs()->size(), 2u);
  EXPECT_EQ(static_cast<PtPair*>(cfg->sliceDefs()->at(1))->pt1(), pt_make(280, 100));
  EXPECT_EQ(static_cast<PtPair*>(cfg->sliceDefs()->at(1))->pt2(), pt_make(250, 100));

  // Ctrl near B's end (9) deletes B alone; at 10 it is empty ground and deletes both lines.
  mode(1);
  for (auto [dy, left] : {std::pair{9, 1u}, std::pair{10, 0u}}) {
    set_defs({segment(60, 20, 160, 20), segment(100, 200, 200, 260)});
    clickAlong(l, {abs(160, 20 + dy)}, kModLeftControl);
    EXPECT_EQ(cfg->sliceDefs()->size(), left) << dy;
  }

  // A circle of radius 40 about the data centre: its edge is hit within 6 pixels, not at 7 (the
  // click then asks for a second group); in mode 5 its centre is hit within 6 pixels.
  const std::string second = " Cannot create second group \n in this slice mode ";
  const std::string locked = " Slice not movable when \n locked to center of data ";
  const PT c = v->dataCenterAsImagePt();
  const int cx = pt_x(c), cy = pt_y(c);
  const struct Press {
    int mode, dx;
    const std::string* message;  // null: none
  } presses[] = {{4, 46, nullptr}, {4, 47, &second}, {4, 34, nullptr}, {4, 33, &second},
                 {5, 5, &locked},  {5, 6, &second}};
  for (const Press& p : presses) {
    SCOPED_TRACE(std::to_string(p.mode) + " at " + std::to_string(p.dx));
    mode(p.mode);
    set_defs({segment(cx, cy, cx + 40, cy)});
    const std::string told = v->lastMessage();
    clickAlong(l, {abs(cx + p.dx, cy)}, 0);
    EXPECT_EQ(v->lastMessage(), p.message ? *p.message : told);
    EXPECT_EQ(cfg->sliceDefs()->size(), 1u);
  }

  // The typed-in circle of mode 5 takes a length of 5, not one below it.
  mode(5);
  for (auto [length, made] : {std::pair{4.9, false}, std::pair{5.0, true}}) {
    set_defs({});
    cfg->sliceLength(length);
    v->perform(rt::sel<"userDefSlice">);
    ASSERT_EQ(v->sliceDefs()->size(), made ? 1u : 0u) << length;
    if (made) {
      EXPECT_EQ(pt_x(static_cast<PtPair*>(v->sliceDefs()->at(0))->pt2()) - cx, (5 - 1) * 3);
    }
  }
  cfg->sliceLength(0);

  mode(1);
  set_defs({segment(200, 150, 230, 190)});
  auto first = [&] { return static_cast<PtPair*>(cfg->sliceDefs()->at(0))->pt1(); };
  const struct Key {
    int code, taken;
    PT pt1;
  } keys[] = {{264, 1, pt_make(197, 150)}, {267, 1, pt_make(197, 153)}, {263, 0, pt_make(197, 153)},
              {268, 0, pt_make(197, 153)}, {266, 1, pt_make(200, 153)}, {265, 1, pt_make(200, 150)}};
  for (const Key& k : keys) {
    gp_currentEvent.key_code = k.code;
    EXPECT_EQ(v->keyboardEvent(), k.taken) << k.code;
    EXPECT_EQ(first(), k.pt1) << k.code;
  }
  set_defs({});
  ASSERT_EQ(v->slicesActive(), 0);
  gp_currentEvent.key_code = 266;
  EXPECT_EQ(v->keyboardEvent(), 0) << "nothing on the picture to move";
  release(v, cfg);
}

// Which drags each mode refuses, and with which words: a centre-locked line keeps its origin and
// its group, mode 3 fixes the ends of a group of two, a circle of mode 4 keeps its centre among
// two, a typed-in radius keeps the edge, and the arrow keys leave centre-locked slices alone.
// Each refusal changes nothing; the same drag with a single slice goes through.
TEST_F(FilledPlot, RefusedDragsSayWhyAndChangeNothing) {
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* v = panelLessPicture(&values, &m, 1, &cfg);
  ASSERT_EQ(v->magnifyFactor(), 3);
  quickClock();
  GraphicLayer* l = v->plotLayer();
  auto abs = [l](int x, int y) { return l->asAbsolute(pt_make(int16_t(x), int16_t(y))); };
  const PT c = v->dataCenterAsImagePt();
  const int cx = pt_x(c), cy = pt_y(c);
  const std::string originLocked = " Slice origin not movable when \n locked to center of data ";
  const std::string originFixed = " Slice origin not movable \n in this slice mode ";
  const std::string endFixed = " Slice end point not movable \n in this slice mode ";
  const std::string groupLocked = " Slice group not movable when \n locked to center of data ";
  const std::string sliceFixed = " Slice not movable \n in this slice mode ";
  const struct Case {
    const char* what;
    int mode;
    std::vector<std::array<int, 4>> defs;
    std::vector<PT> path;
    uint32_t keys;
    const std::string* message;  // null: taken, and the first slice's pt1 or pt2 moved
  } cases[] = {
      {"a centre-locked line's start", 2, {{cx, cy, cx + 60, cy}}, {abs(cx, cy), abs(cx - 30, cy)}, 0, &originLocked},
      {"mode 3: the start of one of two", 3, {{60, 20, 160, 20}, {100, 200, 200, 260}}, {abs(60, 20), abs(40, 40)}, 0,
       &originFixed},
      {"mode 3: the start of a single line", 3, {{60, 20, 160, 20}}, {abs(60, 20), abs(40, 40)}, 0, nullptr},
      {"mode 3: the end of one of two", 3, {{60, 20, 160, 20}, {100, 200, 200, 260}}, {abs(160, 20), abs(180, 40)}, 0,
       &endFixed},
      {"mode 3: the end of a single line", 3, {{60, 20, 160, 20}}, {abs(160, 20), abs(180, 40)}, 0, nullptr},
      {"a centre-locked group's end", 2, {{cx, cy, cx + 60, cy}, {cx, cy + 50, cx + 60, cy + 50}},
       {abs(cx + 60, cy), abs(cx + 70, cy + 20)}, 0, &endFixed},
      {"a centre-locked single line's end", 2, {{cx, cy, cx + 60, cy}}, {abs(cx + 60, cy), abs(cx + 70, cy + 20)}, 0,
       nullptr},
      {"Shift on a centre-locked body", 2, {{cx, cy, cx + 60, cy}}, {abs(cx + 30, cy), abs(cx + 30, cy + 20)},
       kModShift, &groupLocked},
      {"mode 4: the centre of one of two circles", 4, {{cx, cy, cx + 40, cy}, {cx, cy, cx + 20, cy}},
       {abs(cx, cy), abs(cx + 10, cy + 10)}, 0, &sliceFixed},
      {"mode 4: the centre of a single circle", 4, {{cx, cy, cx + 40, cy}}, {abs(cx, cy), abs(cx + 10, cy + 10)}, 0,
       nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    cfg->sliceMode(k.mode);
    auto* placed = rt::make<rt::OrdCltn>();
    for (const auto& d : k.defs) placed->add(segment(d[0], d[1], d[2], d[3]));
    cfg->sliceDefs(placed);
    free_defs(placed);
    v->draw();
    auto first = [&] { return static_cast<PtPair*>(cfg->sliceDefs()->at(0)); };
    const PT p1 = first()->pt1(), p2 = first()->pt2();
    const std::string told = v->lastMessage();
    clickAlong(l, k.path, k.keys);
    ASSERT_EQ(cfg->sliceDefs()->size(), k.defs.size());
    if (k.message) {
      EXPECT_EQ(v->lastMessage(), *k.message);
      EXPECT_EQ(first()->pt1(), p1);
      EXPECT_EQ(first()->pt2(), p2);
    } else {
      EXPECT_EQ(v->lastMessage(), told);
      EXPECT_TRUE(first()->pt1() != p1 || first()->pt2() != p2);
    }
  }

  // A radius typed in (40 data pixels: 117 picture pixels at magnification 3) fixes the edge.
  cfg->sliceMode(5);
  cfg->sliceLength(40);
  v->redraw(1);
  ASSERT_EQ(cfg->sliceDefs()->size(), 1u);
  const PT edge = static_cast<PtPair*>(cfg->sliceDefs()->at(0))->pt2();
  ASSERT_EQ(pt_x(edge) - cx, (40 - 1) * 3);
  clickAlong(l, {abs(cx + 117, cy), abs(cx + 140, cy)}, 0);
  EXPECT_EQ(v->lastMessage(), endFixed);
  EXPECT_EQ(static_cast<PtPair*>(cfg->sliceDefs()->at(0))->pt2(), edge);

  // The arrow keys are taken in a centre-locked mode but move nothing.
  gp_currentEvent.key_code = 266;
  gp_currentEvent.modifiers = 0;
  const PT before = static_cast<PtPair*>(cfg->sliceDefs()->at(0))->pt1();
  EXPECT_EQ(v->keyboardEvent(), 1);
  EXPECT_EQ(v->lastMessage(), " Slices not movable \n in this slice mode ");
  EXPECT_EQ(static_cast<PtPair*>(cfg->sliceDefs()->at(0))->pt1(), before);
  cfg->sliceLength(0);
  release(v, cfg);
}

TEST_F(FilledPlot, CrosshairAndTracePointsFollowThePointer) {
  // The drags poll every 0.15 s of the fake clock.
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* v = panelLessPicture(&values, &m, 8, &cfg);
  ASSERT_EQ(v->plotOrigin(), pt_make(50, 0));
  ASSERT_EQ(v->plotSize(), pt_make(300, 300));
  quickClock();
  GraphicLayer* l = v->plotLayer();
  auto abs = [l](int x, int y) { return l->asAbsolute(pt_make(int16_t(x), int16_t(y))); };
  auto click = [&](const std::vector<PT>& path, uint32_t keys) { clickAlong(l, path, keys); };
  struct Pct {
    float T, B, L, R;
  };
  struct Step {
    const char* what;
    Pct before;
    std::vector<PT> path;
    uint32_t keys;
    Pct after;
    const char* message;
  } const steps[] = {
      {"the crossing point follows the pointer", {50, 50, 50, 50}, {abs(200, 150), abs(215, 135), abs(230, 120)}, 0,
       {60, 60, 40, 40}, ""},
      {"the horizontal line moves without turning", {50, 50, 50, 50}, {abs(100, 150), abs(100, 180)}, 0,
       {50, 50, 60, 60}, ""},
      {"a click away from both lines brings the cross and drags it", {50, 50, 50, 50},
       {abs(110, 60), abs(140, 90)}, 0, {30, 30, 30, 30}, ""},
      {"a plain click near a line's end does nothing", {50, 50, 50, 50}, {abs(52, 156), abs(52, 186)}, 0,
       {50, 50, 50, 50}, ""},
      {"Shift drags the left end: only the left percentage changes", {50, 50, 50, 50}, {abs(52, 156), abs(52, 186)},
       kModShift, {50, 50, 60, 50}, ""},
      {"Shift on a line's body", {50, 50, 50, 50}, {abs(100, 150)}, kModShift, {50, 50, 50, 50},
       " Shift key does nothing \n in this slice mode "},
      // The right end (350, 150) catches a click closer than 25.
      {"Shift 24 from the right end drags it: only the right percentage changes", {50, 50, 50, 50},
       {abs(350, 174), abs(350, 204)}, kModShift, {50, 50, 50, 60}, ""},
      {"Shift 25 from the right end is away from it", {50, 50, 50, 50}, {abs(350, 175), abs(350, 205)}, kModShift,
       {50, 50, 50, 50}, " Shift key does nothing \n in this slice mode "},
      {"a plain click beside the picture does nothing", {50, 50, 50, 50}, {abs(20, 60), abs(30, 70)}, 0,
       {50, 50, 50, 50}, ""},
      {"the top end dragged past the picture's edge stops at 100", {50, 50, 50, 50},
       {abs(206, 2), abs(300, 2), abs(390, 2)}, kModShift, {100, 50, 50, 50}, ""},
      {"Ctrl away from both lines straightens the cross in the middle", {20, 70, 10, 90}, {abs(300, 20)},
       kModLeftControl, {50, 50, 50, 50}, ""},
      // The perpendicular through (200, 150) to the line from (170, 0) to (230, 300).
      {"Ctrl on the horizontal line turns it square to the vertical one", {40, 60, 50, 50}, {abs(100, 150)},
       kModLeftControl, {40, 60, 60, 40}, ""},
      {"Ctrl on the vertical line turns it square to the horizontal one", {50, 50, 40, 60}, {abs(200, 50)},
       kModLeftControl, {60, 40, 40, 60}, ""},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    cfg->setVerSlcTopPct(s.before.T)->setVerSlcBtmPct(s.before.B);
    cfg->setHorSlcLftPct(s.before.L)->setHorSlcRgtPct(s.before.R);
    v->draw();
    const std::vector<uint8_t> drawn = image_bytes(l->imagePtr());
    const std::string told = v->lastMessage();
    click(s.path, s.keys);
    EXPECT_NEAR(cfg->getVerSlcTopPct(), s.after.T, 1e-3);
    EXPECT_NEAR(cfg->getVerSlcBtmPct(), s.after.B, 1e-3);
    EXPECT_NEAR(cfg->getHorSlcLftPct(), s.after.L, 1e-3);
    EXPECT_NEAR(cfg->getHorSlcRgtPct(), s.after.R, 1e-3);
    EXPECT_EQ(v->lastMessage(), *s.message ? std::string(s.message) : told);
    // The lines handed over run from edge to edge through the new percentages.
    ASSERT_EQ(cfg->sliceDefs()->size(), 2u);
    auto* h = static_cast<PtPair*>(cfg->sliceDefs()->at(0));
    auto* vl = static_cast<PtPair*>(cfg->sliceDefs()->at(1));
    EXPECT_EQ(h->pt1(), pt_make(50, int16_t(std::lround(s.after.L * 3))));
    EXPECT_EQ(h->pt2(), pt_make(350, int16_t(std::lround(s.after.R * 3))));
    EXPECT_EQ(vl->pt1(), pt_make(int16_t(50 + std::lround(s.after.T * 3)), 0));
    EXPECT_EQ(vl->pt2(), pt_make(int16_t(50 + std::lround(s.after.B * 3)), 300));
    // Drawing the same crosshair afresh gives the picture the drag left.
    const std::vector<uint8_t> dragged = image_bytes(l->imagePtr());
    v->draw();
    EXPECT_TRUE(image_bytes(l->imagePtr()) == dragged);
    if (std::memcmp(&s.before, &s.after, sizeof(Pct)) == 0) {
      EXPECT_TRUE(dragged == drawn);
    }
  }

  // Trace points: a click places one and drags it; a point grabbed later ends first.
  auto* none = rt::make<rt::OrdCltn>();
  cfg->sliceMode(10)->sliceDefs(none);
  none->free();
  v->draw();
  v->eraseSliceMarks();
  v->eraseSlices();
  const std::vector<uint8_t> plain = image_bytes(l->imagePtr());
  struct Trace {
    const char* what;
    std::vector<PT> path;
    uint32_t keys;
    std::vector<PT> points;  // pt1 of each definition afterwards, front first
  } const traces[] = {
      {"a click places a point and drags it", {abs(100, 100), abs(120, 105), abs(130, 110)}, 0, {pt_make(130, 110)}},
      {"a second point goes first", {abs(250, 250)}, 0, {pt_make(250, 250), pt_make(130, 110)}},
      {"a point grabbed near it follows the pointer and comes first",
       {abs(133, 112), abs(150, 140), abs(163, 172)}, 0, {pt_make(163, 172), pt_make(250, 250)}},
      {"a drag outside the layer leaves the point where it was", {abs(250, 250), abs(380, 320)}, 0,
       {pt_make(163, 172), pt_make(250, 250)}},
      {"Shift on a point", {abs(250, 250)}, kModShift, {pt_make(163, 172), pt_make(250, 250)}},
      {"Ctrl on a point deletes it", {abs(250, 251)}, kModLeftControl, {pt_make(163, 172)}},
      {"Ctrl on empty ground deletes all", {abs(60, 250)}, kModLeftControl, {}},
  };
  for (const Trace& t : traces) {
    SCOPED_TRACE(t.what);
    click(t.path, t.keys);
    ASSERT_EQ(cfg->sliceDefs()->size(), t.points.size());
    for (size_t i = 0; i < t.points.size(); ++i) {
      auto* p = static_cast<PtPair*>(cfg->sliceDefs()->at(int(i)));
      EXPECT_EQ(p->pt1(), t.points[i]);
      EXPECT_EQ(p->pt2(), t.points[i]);
    }
  }
  EXPECT_TRUE(image_bytes(l->imagePtr()) == plain) << "every point and mark taken off again";
  release(v, cfg);
}

TEST_F(FilledPlot, PolylinesAreDrawnEditedMovedAndDeletedByClicks) {
  // The press starts a polyline, the middle button adds a corner, the release ends it.
  std::vector<int32_t> values;
  datamat m{};
  FcPlotVwCfg* cfg = nullptr;
  FcPlotVw* v = panelLessPicture(&values, &m, 12, &cfg);
  quickClock();
  GraphicLayer* l = v->plotLayer();
  const std::vector<uint8_t> plain = image_bytes(l->imagePtr());
  auto abs = [l](int x, int y) { return l->asAbsolute(pt_make(int16_t(x), int16_t(y))); };
  // A path whose points marked with a corner get a middle click there.
  struct At {
    int x, y;
    bool corner = false;
  };
  auto click = [&](const std::vector<At>& path, uint32_t keys) {
    std::vector<PT> points;
    std::vector<bool> corners;
    for (const At& a : path) {
      points.push_back(abs(a.x, a.y));
      corners.push_back(a.corner);
    }
    clickAlong(l, points, keys, corners);
  };
  // The polylines as corner lists, front first.
  using Corners = std::vector<std::vector<PT>>;
  auto corners = [&] {
    Corners all;
    for (uint32_t i = 0; i < cfg->sliceDefs()->size(); ++i) {
      auto* poly = static_cast<rt::OrdCltn*>(cfg->sliceDefs()->at(int(i)));
      std::vector<PT> c;
      for (uint32_t j = 0; j < poly->size(); ++j) {
        auto* s = static_cast<PtPair*>(poly->at(int(j)));
        if (j == 0) {
          c.push_back(s->pt1());
        } else {
          EXPECT_EQ(s->pt1(), c.back()) << "each segment starts where the one before ended";
        }
        c.push_back(s->pt2());
      }
      all.push_back(c);
    }
    return all;
  };
  auto P = [](int x, int y) { return pt_make(int16_t(x), int16_t(y)); };
  struct Step {
    const char* what;
    std::vector<At> path;
    uint32_t keys;
    Corners after;
    const char* message;
  } const steps[] = {
      {"a corner by the middle button", {{100, 100}, {160, 100, true}, {160, 180}}, 0,
       {{P(100, 100), P(160, 100), P(160, 180)}}, ""},
      {"a click without a drag: one segment of no length, first", {{320, 40}}, 0,
       {{P(320, 40), P(320, 40)}, {P(100, 100), P(160, 100), P(160, 180)}}, ""},
      {"a third polyline", {{250, 200}, {300, 250}}, 0,
       {{P(250, 200), P(300, 250)}, {P(320, 40), P(320, 40)}, {P(100, 100), P(160, 100), P(160, 180)}}, ""},
      {"the last segment drawn again; the edited polyline comes first", {{160, 180}, {200, 200}}, 0,
       {{P(100, 100), P(160, 100), P(200, 200)}, {P(250, 200), P(300, 250)}, {P(320, 40), P(320, 40)}}, ""},
      {"Shift on a segment moves them all, the grabbed one first", {{275, 225}, {280, 220}, {285, 215}}, kModShift,
       {{P(260, 190), P(310, 240)}, {P(110, 90), P(170, 90), P(210, 190)}, {P(330, 30), P(330, 30)}}, ""},
      {"a segment dragged moves its polyline only", {{140, 90}, {140, 110}}, 0,
       {{P(110, 110), P(170, 110), P(210, 210)}, {P(260, 190), P(310, 240)}, {P(330, 30), P(330, 30)}}, ""},
      {"a first segment drawn too short is lost", {{110, 110}, {168, 110}}, 0,
       {{P(170, 110), P(210, 210)}, {P(260, 190), P(310, 240)}, {P(330, 30), P(330, 30)}},
       " Line is too short \n Try again "},
      {"the first segment drawn again from a new start", {{170, 110}, {120, 60}}, 0,
       {{P(120, 60), P(210, 210)}, {P(260, 190), P(310, 240)}, {P(330, 30), P(330, 30)}}, ""},
      {"Shift on a polyline's end", {{310, 240}}, kModShift,
       {{P(120, 60), P(210, 210)}, {P(260, 190), P(310, 240)}, {P(330, 30), P(330, 30)}},
       " Shift key does nothing \n in this slice mode "},
      {"Ctrl on a start deletes that polyline", {{330, 30}}, kModLeftControl,
       {{P(120, 60), P(210, 210)}, {P(260, 190), P(310, 240)}}, ""},
  };
  auto play = [&](const Step& s) {
    SCOPED_TRACE(s.what);
    const std::string told = v->lastMessage();
    click(s.path, s.keys);
    EXPECT_EQ(corners(), s.after);
    EXPECT_EQ(v->lastMessage(), *s.message ? std::string(s.message) : told);
    // What the edit left on the picture is what drawing the polylines afresh gives.
    const std::vector<uint8_t> edited = image_bytes(l->imagePtr());
    v->draw();
    EXPECT_TRUE(image_bytes(l->imagePtr()) == edited);
  };
  for (const Step& s : steps) play(s);

  // With "-staticOrderSlice" an edited polyline keeps its place.
  startupSettings.staticOrderSlice = 1;
  click({{210, 210}, {230, 260}}, 0);
  EXPECT_EQ(corners(), (Corners{{P(120, 60), P(230, 260)}, {P(260, 190), P(310, 240)}}));
  click({{310, 240}, {330, 280}}, 0);
  EXPECT_EQ(corners(), (Corners{{P(120, 60), P(230, 260)}, {P(260, 190), P(330, 280)}}));
  const Step fixedOrder[] = {
      {"a segment dragged keeps its polyline in place", {{295, 235}, {295, 245}}, 0,
       {{P(120, 60), P(230, 260)}, {P(260, 200), P(330, 290)}}, ""},
      {"a new polyline goes last", {{60, 40}, {100, 40}}, 0,
       {{P(120, 60), P(230, 260)}, {P(260, 200), P(330, 290)}, {P(60, 40), P(100, 40)}}, ""},
      {"Shift away from every polyline", {{200, 150}}, kModShift,
       {{P(120, 60), P(230, 260)}, {P(260, 200), P(330, 290)}, {P(60, 40), P(100, 40)}},
       " Shift key does nothing \n in this slice mode "},
  };
  for (const Step& s : fixedOrder) play(s);
  startupSettings.staticOrderSlice = 0;

  // The middle button makes a corner of a rubber line 5 pixels long (4 steps), not of one 4 long;
  // while the first segment is drawn again it adds nothing, since that line does not start at the
  // polyline's end.
  const Corners kept{{P(120, 60), P(230, 260)}, {P(260, 200), P(330, 290)}, {P(60, 40), P(100, 40)}};
  auto front = [&](std::vector<std::vector<PT>> first) {
    for (const auto& c : kept) first.push_back(c);
    return first;
  };
  const Step corners4and5[] = {
      {"a middle click 3 steps from the start makes no corner", {{100, 250}, {103, 250, true}, {103, 280}}, 0,
       front({{P(100, 250), P(103, 280)}}), ""},
      {"a middle click 4 steps from the start makes a corner", {{200, 20}, {204, 20, true}, {204, 60}}, 0,
       front({{P(200, 20), P(204, 20), P(204, 60)}, {P(100, 250), P(103, 280)}}), ""},
      {"a middle click while the first segment is drawn again", {{200, 20}, {190, 30, true}, {180, 40}}, 0,
       front({{P(180, 40), P(204, 20), P(204, 60)}, {P(100, 250), P(103, 280)}}), ""},
  };
  for (const Step& s : corners4and5) play(s);

  click({{60, 280}}, kModLeftControl);
  EXPECT_EQ(cfg->sliceDefs()->size(), 0u) << "Ctrl on empty ground deletes every polyline";
  EXPECT_TRUE(image_bytes(l->imagePtr()) == plain);
  release(v, cfg);
}

// ---- the control panel's fields and buttons

TEST_F(FilledPlot, PanelButtonsFieldsAndHighlightFollowTheUser) {
  std::vector<int32_t> values = fixture(40, 30, 8);
  datamat m{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  UnCvtr* length = rt::make<LnUnCvtr>();
  UnCvtr* height = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  owned_.push_back(height);
  // Micrometres inside, both ways; shown laterally in micrometres and heights in millimetres.
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 17, length, 17, height);
  cell->dataPtr(&m);
  cell->internalXYPrec(0)->internalZPrec(1);
  cell->sliceAbility(1 | 1 << 1 | 1 << 5 | 1 << 7);
  cell->process();
  FcPlotVwCfg* cfg = ownConfigFor(cell);
  cfg->zoomOn(1)->colorSetIndex(1);
  auto* xyUnits = static_cast<UnitsMgr*>(cfg->xyUnitsMgr());
  auto* zUnits = static_cast<UnitsMgr*>(cfg->zUnitsMgr());
  ASSERT_TRUE(xyUnits && zUnits);
  ASSERT_TRUE(xyUnits->currentUnits(17) && zUnits->currentUnits(17));
  FcPlotVw* v = viewOf(cfg);
  v->draw();
  FcCntrlPnl* p = openPanel(v);
  ASSERT_NE(p, nullptr);
  p->outsideOrigin(pt_make(0, 0));
  FcPlotVwCfg* w = p->working();

  // Twelve buttons, the two columns either side of the centre of the column of fields.
  const char* texts[] = {"Update", "Reset",      "Set",  ColorMap::colorSetName(1), "HiliteOff", "Limit Off",
                         "Slices Off", "Zoom", "Legends", "Show PV",              "Color Fit", ""};
  const int cx = p->applicationLayer()->centerX();
  for (int i = 0; i < FcCntrlPnl::kButtons; ++i) {
    SCOPED_TRACE(i);
    Button* b = p->button(i);
    EXPECT_STREQ(b->str(), texts[i]);
    EXPECT_EQ(b->outsideExtent(), pt_make(122, 25));
    EXPECT_EQ(b->outsideLeft(), cx + (i < 6 ? -61 : 61) - 61);
    EXPECT_EQ(b->outsideTop(), i % 6 ? p->button(i - 1)->adjacentBottom() : p->radiusField()->adjacentBottom() + 3);
  }
  EXPECT_EQ(p->button(FcCntrlPnl::kZoom)->latched(), 1);
  EXPECT_EQ(p->button(FcCntrlPnl::kShowPV)->latched(), 0);
  EXPECT_EQ(p->width(), std::max<int>(p->zFsField(0)->outsideWidth(), 2 * 122) + 6);
  EXPECT_EQ(p->hiliteSlider()->outsideExtent(), pt_make(244, 15));
  EXPECT_EQ(p->hiliteSlider()->outsideTop(), p->applicationLayer()->top());
  EXPECT_EQ(p->widthField()->outsideTop(), p->zFsField(1)->adjacentBottom() + 3);

  // Clicks: a latch button flips its flag, a cycle button steps forward with the left button and
  // back with the right one, the blank button does nothing, and a push button acts.
  auto click = [&](int i, int which) {
    Button* b = p->button(i);
    pressAt(b->outsideCenter(), which);
    LayerFixture::release(which);
    if (which == present::kButtonLeft)
      b->leftButtonDown();
    else
      b->rightButtonDown();
    EventQ::flush();
  };
  click(FcCntrlPnl::kShowPV, present::kButtonLeft);
  EXPECT_EQ(w->showPV(), 1);
  EXPECT_EQ(p->button(FcCntrlPnl::kShowPV)->latched(), 1);
  click(FcCntrlPnl::kLimitMode, present::kButtonRight);
  EXPECT_EQ(w->limitMode(), 3);
  EXPECT_STREQ(p->button(FcCntrlPnl::kLimitMode)->str(), "Limit Hi");
  click(FcCntrlPnl::kSliceMode, present::kButtonLeft);
  EXPECT_EQ(w->sliceMode(), 1);
  click(FcCntrlPnl::kCircles, present::kButtonLeft);
  EXPECT_STREQ(p->button(FcCntrlPnl::kCircles)->str(), "");
  EXPECT_EQ(cfg->showPV(), 0) << "the configuration waits for Set";
  click(FcCntrlPnl::kSet, present::kButtonLeft);
  EXPECT_EQ(cfg->showPV(), 1);
  EXPECT_EQ(cfg->limitMode(), 3);

  // Held with auto-repeat, a cycle button steps at once and every half second of the fake clock
  // until the button is let go: released after 1.2 s it has stepped three times.
  quickClock();
  PCntrlPnl::cycleButtons(1);
  w->limitMode(0);
  Button* limit = p->button(FcCntrlPnl::kLimitMode);
  pressAt(limit->outsideCenter());
  fakeclock::releaseAt = fakeclock::now + 1.2;
  limit->leftButtonDown();
  EventQ::flush();
  PCntrlPnl::cycleButtons(0);
  EXPECT_EQ(w->limitMode(), 3);

  // Typed slice values, in micrometres: the width where the mode takes one, a radius outside
  // (5, 65534) keeps the old one, which the field shows again in the panel's format.
  const struct Typed {
    const char* what;
    LabelValueLabel* field;
    int mode;
    const char* text;
    double width, radius;
    const char* shown;
  } typed[] = {
      {"width 2", p->widthField(), 1, "2", 2, 0, "2.0000"},
      {"width 40000 clears", p->widthField(), 1, "40000", HUGE_VAL, 0, ""},
      {"radius 10", p->radiusField(), 5, "10", HUGE_VAL, 10, "10.0000"},
      {"radius 3 keeps 10", p->radiusField(), 5, "3", HUGE_VAL, 10, "10.0000"},
  };
  for (const Typed& t : typed) {
    SCOPED_TRACE(t.what);
    w->sliceMode(t.mode);
    p->updateUserDefSliceCntrls();
    static_cast<StringLayer*>(t.field->value())->assignSTR(t.text);
    EXPECT_EQ(w->sliceWidth(), t.width);
    EXPECT_EQ(w->sliceLength(), t.radius);
    std::string shown = t.field->valueAsStr();
    shown.erase(0, shown.find_first_not_of(' ') == std::string::npos ? shown.size() : shown.find_first_not_of(' '));
    EXPECT_EQ(shown, t.shown);
  }
  // Another slice mode zeroes the width, and the field shows it: empty, not the old 5.0000.
  w->sliceMode(1);
  p->updateUserDefSliceCntrls();
  static_cast<StringLayer*>(p->widthField()->value())->assignSTR("5");
  ASSERT_EQ(w->sliceWidth(), 5);
  click(FcCntrlPnl::kSliceMode, present::kButtonRight);
  ASSERT_EQ(w->sliceMode(), 0);
  EXPECT_EQ(w->sliceWidth(), 0);
  EXPECT_EQ(std::string(p->widthField()->valueAsStr()).find_first_not_of(' '), std::string::npos)
      << p->widthField()->valueAsStr();
  // Which fields take typing, by slice mode.
  const struct Editable {
    int mode;
    int width, radius;
  } editable[] = {{0, 0, 0}, {1, 1, 0}, {5, 1, 1}, {7, 0, 1}, {12, 1, 0}};
  for (const Editable& e : editable) {
    w->sliceMode(e.mode);
    p->updateUserDefSliceCntrls();
    EXPECT_EQ(p->widthField()->isEnabled(), e.width) << e.mode;
    EXPECT_EQ(p->radiusField()->isEnabled(), e.radius) << e.mode;
  }

  // A full-scale value typed in millimetres is kept in micrometres and shown as typed; a right
  // click steps the pair, forgets both values and relabels the fields. The width typed after it
  // is taken.
  ASSERT_TRUE(zUnits->currentUnits(19));
  v->draw();
  static_cast<StringLayer*>(p->zFsField(0)->value())->assignSTR("0.002");
  EXPECT_EQ(w->zFsVals()->first.set, 1);
  EXPECT_NEAR(w->zFsVals()->first.value, 2.0, 1e-12);
  EXPECT_DOUBLE_EQ(p->zFsField(0)->valueAsDouble(), 0.002);
  p->zFsField(1)->rightButtonDown();
  EXPECT_EQ(w->zFsVals()->mode, 1);
  EXPECT_EQ(w->zFsVals()->first.set, 0);
  EXPECT_STREQ(p->zFsField(0)->getLabel1STR(), " zCtr: ");
  EXPECT_STREQ(p->zFsField(1)->getLabel1STR(), " zRng: ");
  EXPECT_STREQ(p->zFsField(0)->valueAsStr(), "");
  // The other pairs in their turn, and round to centre and range again.
  const struct {
    int mode;
    const char *first, *second;
  } pairs[] = {{2, " zMax: ", " zRng: "}, {3, " zMin: ", " zRng: "}, {0, " zMax: ", " zMin: "}, {1, " zCtr: ", " zRng: "}};
  for (const auto& pr : pairs) {
    p->zFsField(0)->rightButtonDown();
    EXPECT_EQ(w->zFsVals()->mode, pr.mode);
    EXPECT_STREQ(p->zFsField(0)->getLabel1STR(), pr.first) << pr.mode;
    EXPECT_STREQ(p->zFsField(1)->getLabel1STR(), pr.second) << pr.mode;
  }
  // Decimal places below 0 are none.
  const int32_t places = p->xyDecPlaces(), zPlaces = p->zDecPlaces();
  p->xyDecPlaces(-2)->zDecPlaces(-1);
  EXPECT_EQ(p->xyDecPlaces(), 0);
  EXPECT_EQ(p->zDecPlaces(), 0);
  p->xyDecPlaces(places)->zDecPlaces(zPlaces);
  w->sliceMode(1);
  p->updateUserDefSliceCntrls();
  static_cast<StringLayer*>(p->widthField()->value())->assignSTR("7");
  EXPECT_EQ(w->sliceWidth(), 7);
  // Other lateral units show the width in them at once.
  // Other lateral units show the width in them at once.
  ASSERT_TRUE(xyUnits->currentUnits(19));
  EXPECT_DOUBLE_EQ(p->widthField()->valueAsDouble(), 0.007);
  ASSERT_TRUE(xyUnits->currentUnits(17));
  EXPECT_DOUBLE_EQ(p->widthField()->valueAsDouble(), 7.0);

  // The highlight: the colour map's level shows on the slider and as a z value in millimetres;
  // the slider and a typed value set the colour map's level.
  ASSERT_TRUE(zUnits->currentUnits(17));
  v->draw();
  colours_->setHighlightMode(1);
  EXPECT_STREQ(p->button(FcCntrlPnl::kHiliteMode)->str(), "HiliteBar");
  EXPECT_EQ(p->hiliteSlider()->enabled(), 1);
  colours_->setGreyHighlightPercentUsing(25.0f, stdGreen);
  EXPECT_FLOAT_EQ(p->hiliteSlider()->currentValue(), 0.25f);
  const double z = v->zAxisMin() + (v->zAxisMax() - v->zAxisMin()) * 0.25;
  EXPECT_NEAR(p->hiliteValueField()->valueAsDouble(), z, 0.05);
  p->hiliteSlider()->updateValue(0.5f);
  EXPECT_FLOAT_EQ(colours_->greyHighlightPercent(), 50.0f);
  const double typedZ = v->zAxisMin() + (v->zAxisMax() - v->zAxisMin()) * 0.75;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", typedZ);
  static_cast<StringLayer*>(p->hiliteValueField()->value())->assignSTR(text);
  EXPECT_NEAR(colours_->greyHighlightPercent(), (std::atof(text) - v->zAxisMin()) / (v->zAxisMax() - v->zAxisMin()) * 100, 1e-3);
  colours_->setHighlightMode(0);
  EXPECT_EQ(p->hiliteSlider()->enabled(), 0);

  // Choosing other height units redisplays a typed value in them: with the colour scale shown the
  // plot redraws first and hands the panel its units.
  ASSERT_EQ(w->showScales(), 1);
  ASSERT_TRUE(zUnits->currentUnits(19));
  v->draw();
  static_cast<StringLayer*>(p->zFsField(0)->value())->assignSTR("0.002");
  ASSERT_EQ(w->zFsVals()->first.set, 1);
  ASSERT_TRUE(zUnits->currentUnits(17));
  EXPECT_DOUBLE_EQ(p->zFsField(0)->valueAsDouble(), 2.0);
  ASSERT_TRUE(zUnits->currentUnits(19));
  EXPECT_DOUBLE_EQ(p->zFsField(0)->valueAsDouble(), 0.002);
  release(v, cfg);
}

// The panel's edges: every cycle wraps at both ends (slice modes 12 → 0 and 0 → 12 when the cell
// slices in all of them, highlight modes 3 → 0 → 3), Set keeps the slices of both crosshair modes
// (8 and 11) but not of mode 12, the middle button does nothing on a cycle button and acts on a
// latch one, and the slice and limit buttons are live exactly when the cell can slice or limit.
TEST_F(FilledPlot, PanelWrapsAtBothEndsAndTheMiddleButtonOnlyActsOnLatches) {
  std::vector<int32_t> values = fixture(40, 30, 11);
  datamat m{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  cell->dataPtr(&m);
  cell->sliceAbility(0x1FFF);
  cell->process();
  FcPlotVwCfg* cfg = ownConfigFor(cell);
  FcPlotVw* v = viewOf(cfg);
  v->draw();
  FcCntrlPnl* p = openPanel(v);
  ASSERT_NE(p, nullptr);
  p->outsideOrigin(pt_make(0, 0));
  FcPlotVwCfg* w = p->working();
  EXPECT_TRUE(p->button(FcCntrlPnl::kSliceMode)->activated());
  EXPECT_EQ(p->button(FcCntrlPnl::kLimitMode)->activated() != 0, cell->limitAbility() != 0);

  w->sliceMode(11);
  for (int want : {12, 0}) {
    p->changeSliceMode(0);
    EXPECT_EQ(w->sliceMode(), want);
  }
  p->changeSliceMode(1);
  EXPECT_EQ(w->sliceMode(), 12);
  EXPECT_STREQ(p->button(FcCntrlPnl::kSliceMode)->str(), "Poly");
  colours_->setHighlightMode(3);
  p->changeHiliteMode(0);
  EXPECT_EQ(colours_->highlightMode(), 0);
  EXPECT_STREQ(p->button(FcCntrlPnl::kHiliteMode)->str(), "HiliteOff");
  p->changeHiliteMode(1);
  EXPECT_EQ(colours_->highlightMode(), 3);
  p->changeHiliteMode(1);
  EXPECT_EQ(colours_->highlightMode(), 2);
  colours_->setHighlightMode(0);

  for (int mode : {11, 12}) {
    auto* defs = rt::make<rt::OrdCltn>();
    defs->add(segment(1, 2, 30, 40 + mode));
    cfg->sliceDefs(nullptr);
    w->sliceMode(mode)->sliceDefs(defs);
    defs->freeContents()->free();
    p->saveChanges();
    EXPECT_EQ(cfg->sliceDefs()->size(), mode == 11 ? 0u : 1u) << mode;
  }

  auto middle = [&](int i) {
    Button* b = p->button(i);
    pressAt(b->outsideCenter(), present::kButtonMiddle);
    LayerFixture::release(present::kButtonMiddle);
    b->middleButtonDown();
    EventQ::flush();
  };
  w->limitMode(1);
  middle(FcCntrlPnl::kLimitMode);
  EXPECT_EQ(w->limitMode(), 1) << "a cycle button has no middle-button action";
  const int pv = w->showPV();
  middle(FcCntrlPnl::kShowPV);
  EXPECT_EQ(w->showPV(), 1 - pv);
  release(v, cfg);

  // A cell that cannot slice: the slice-mode button is inactive and a cycle asked anyway changes
  // nothing.
  FcPlotDC* flat = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  flat->dataPtr(&m);
  flat->sliceAbility(1);
  flat->process();
  cfg = ownConfigFor(flat);
  v = viewOf(cfg);
  v->draw();
  p = openPanel(v);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->button(FcCntrlPnl::kSliceMode)->activated());
  CapturePrintf log;
  p->changeSliceMode(0);
  EXPECT_EQ(p->working()->sliceMode(), 0);
  EXPECT_NE(log.text().find("no slice ability"), std::string::npos) << log.text();
  release(v, cfg);
}

// The copy rules of Set and Reset, field by field, and the circle switch only on circle plots.
TEST_F(FilledPlot, PanelSetAndResetCopyTheirFields) {
  std::vector<int32_t> values = fixture(40, 30, 9);
  datamat m{40 * 30, windowInfo{0, 0, 40, 30}, values.data(), nullptr};
  for (bool circles : {false, true}) {
    SCOPED_TRACE(circles ? "circle plot" : "plain plot");
    FcPlotDC* cell = circles ? FcCircleDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr)
                             : FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
    cell->dataPtr(&m);
    cell->process();
    FcPlotVwCfg* cfg = ownConfigFor(cell);
    FcPlotVw* v = viewOf(cfg);
    v->draw();
    FcCntrlPnl* p = openPanel(v);
    ASSERT_NE(p, nullptr);
    FcPlotVwCfg* w = p->working();
    EXPECT_STREQ(p->button(FcCntrlPnl::kCircles)->str(), circles ? "Circles" : "");
    using Get = std::function<double(FcPlotVwCfg*)>;
    using Put = std::function<void(FcPlotVwCfg*)>;
    const struct Field {
      const char* name;
      Put put;
      Get get;
      bool copied;
    } fields[] = {
        {"colorSetIndex", [](FcPlotVwCfg* c) { c->colorSetIndex(4); }, [](FcPlotVwCfg* c) { return c->colorSetIndex(); }, true},
        {"zoomOn", [](FcPlotVwCfg* c) { c->zoomOn(1); }, [](FcPlotVwCfg* c) { return c->zoomOn(); }, true},
        {"limitMode", [](FcPlotVwCfg* c) { c->limitMode(2); }, [](FcPlotVwCfg* c) { return c->limitMode(); }, true},
        {"showScales", [](FcPlotVwCfg* c) { c->showScales(0); }, [](FcPlotVwCfg* c) { return c->showScales(); }, true},
        {"sliceWidth", [](FcPlotVwCfg* c) { c->sliceWidth(9); }, [](FcPlotVwCfg* c) { return c->sliceWidth(); }, true},
        {"sliceLength", [](FcPlotVwCfg* c) { c->sliceLength(12); }, [](FcPlotVwCfg* c) { return c->sliceLength(); }, true},
        {"showPV", [](FcPlotVwCfg* c) { c->showPV(1); }, [](FcPlotVwCfg* c) { return c->showPV(); }, true},
        {"colorFit", [](FcPlotVwCfg* c) { c->colorFit(0); }, [](FcPlotVwCfg* c) { return c->colorFit(); }, true},
        {"zFsVals", [](FcPlotVwCfg* c) { c->zFsVals()->mode = 2, c->zFsVals()->second = {1, 4.5}; },
         [](FcPlotVwCfg* c) { return c->zFsVals()->mode * 100 + c->zFsVals()->second.value; }, true},
        {"crosshair", [](FcPlotVwCfg* c) { c->setVerSlcTopPct(10)->setHorSlcRgtPct(70); },
         [](FcPlotVwCfg* c) { return c->getVerSlcTopPct() * 1000 + c->getHorSlcRgtPct(); }, true},
        {"circle", [](FcPlotVwCfg* c) { if (auto* k = dynamic_cast<FcCircleVwCfg*>(c)) k->circle(1); },
         [](FcPlotVwCfg* c) { auto* k = dynamic_cast<FcCircleVwCfg*>(c); return k ? k->circle() : -1.0; }, circles},
    };
    for (const Field& f : fields) {
      SCOPED_TRACE(f.name);
      const double before = f.get(cfg);
      f.put(w);
      if (f.get(w) == before) continue;  // a row that changes nothing here (no circle switch)
      EXPECT_EQ(f.get(cfg), before) << "untouched until Set";
      p->saveChanges();
      EXPECT_EQ(f.get(cfg), f.copied ? f.get(w) : before);
    }
    // Slices go with Set, except in the crosshair modes.
    for (int mode : {1, 8}) {
      auto* defs = rt::make<rt::OrdCltn>();
      defs->add(segment(1, 2, 30, 40 + mode));
      cfg->sliceDefs(nullptr);
      w->sliceMode(mode)->sliceDefs(defs);
      defs->freeContents()->free();
      p->saveChanges();
      EXPECT_EQ(cfg->sliceDefs()->size(), mode == 8 ? 0u : 1u) << mode;
    }
    // Reset brings the configuration back into the copy and onto the buttons.
    cfg->showPV(0)->zoomOn(0)->limitMode(1);
    p->userReset();
    EXPECT_EQ(p->working()->showPV(), 0);
    EXPECT_EQ(p->button(FcCntrlPnl::kShowPV)->latched(), 0);
    EXPECT_EQ(p->button(FcCntrlPnl::kZoom)->latched(), 0);
    EXPECT_STREQ(p->button(FcCntrlPnl::kLimitMode)->str(), "Limit Lo");
    if (circles) {
      EXPECT_EQ(p->button(FcCntrlPnl::kCircles)->latched(), 1);
    }
    release(v, cfg);
  }
}

// ---- the plot with circles

TEST_F(FilledPlot, CirclesSitAboutTheCentreTheAliasAndTheMainPeak) {
  // A flat spectrum with a carrier blob below and right of the centre (32, 32) and its twin
  // through the centre, the twin the stronger: the carrier is looked for in the second half of
  // the rows only, so the weaker blob at (44, 46) is the main peak.
  constexpr int N = 64;
  std::vector<int32_t> values(N * N);
  auto blob = [](int x, int y, int cx, int cy) { return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 8.0); };
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x)
      values[size_t(y * N + x)] = int32_t(12000 * blob(x, y, 20, 18) + 10000 * blob(x, y, 44, 46));
  datamat m{N * N, windowInfo{0, 0, N, N}, values.data(), nullptr};
  int32_t px = 0, py = 0;
  ASSERT_EQ(psd_find_main_peak(&m, &px, &py), 0);
  EXPECT_LE(std::hypot(px - 44, py - 46), 1.5) << px << "," << py;
  // Window-relative: the same spectrum placed at (100, 200) answers the same point.
  datamat moved{N * N, windowInfo{100, 200, N, N}, values.data(), nullptr};
  int32_t mx = 0, my = 0;
  ASSERT_EQ(psd_find_main_peak(&moved, &mx, &my), 0);
  EXPECT_EQ(mx, px);
  EXPECT_EQ(my, py);
  EXPECT_NE(psd_find_main_peak(nullptr, &px, &py), 0);

  // The application's own Snap Fringe settings, found by the plot through the application.
  App2* app = rt::make<App2>();
  owned_.push_back(app);
  NumPC* sigma[3] = {};
  const char* idents[3] = {"P_EFI_SIGMA_CENTER", "P_EFI_SIGMA_ALIAS", "P_EFI_SIGMA_MAIN_PEAK"};
  for (int k = 0; k < 3; ++k) {
    sigma[k] = rt::make<NumPC>();
    sigma[k]->identSTR(idents[k]);
    app->addParam(sigma[k]);
  }
  FcPlotDC* cell = FcCircleDC::masterModelUnits(nullptr, app, 0, nullptr, 0, nullptr);
  cell->dataPtr(&m);
  cell->process();
  FcPlotVwCfg* cfg = ownConfigFor(cell);
  ASSERT_TRUE(cfg->isKindOf(FcCircleVwCfg::staticClass()));
  cfg->zoomOn(1)->showScales(0);
  auto* v = static_cast<FcPlotVw*>(PlotVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
  ASSERT_TRUE(v->isKindOf(FcCircleVw::staticClass()));
  v->attachTo(root);
  fit(v, 400, 300);
  v->show();
  v->draw();
  const GraphicBuffer* img = v->plotLayer()->imagePtr();
  const std::vector<uint8_t> plain = image_bytes(img);

  // Centre sigma 0: radius r / 3; alias without a value: left out; main peak 5 at the carrier,
  // below and right of the centre (a peak above and left would be mirrored there).
  sigma[0]->number(0);
  sigma[1]->number(-1);
  sigma[2]->number(5);
  static_cast<FcCircleVwCfg*>(cfg)->circle(1);
  v->draw();
  const int mag = v->magnifyFactor();
  ASSERT_GT(mag, 1);
  const double r = std::hypot(px - 32, py - 32);
  struct Circle {
    double x, y, radius;
  };
  // Image point of a map point's block centre.
  const PT o = v->plotOrigin();
  auto image = [&](double mx, double my, double radius) {
    return Circle{pt_x(o) + mx * mag + mag / 2, pt_y(o) + my * mag + mag / 2, radius * mag};
  };
  // The changed pixels lie on the expected circles only, and each circle has its pixels.
  auto onlyThese = [&](const std::vector<Circle>& expected) {
    std::vector<int> near(expected.size(), 0), own(expected.size(), 0);
    std::vector<double> off(expected.size(), 0);  // summed distance from the radius, own pixels only
    int stray = 0;
    const std::vector<uint8_t> circled = image_bytes(img);
    const int bpp = img->depth > 8 ? 3 : 1, stride = (img->width * bpp + 3) & ~3;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        const size_t at = size_t(img->height - 1 - y) * size_t(stride) + size_t(x * bpp);
        if (std::memcmp(&plain[at], &circled[at], size_t(bpp)) == 0) continue;
        int hits = 0;
        size_t which = 0;
        for (size_t k = 0; k < expected.size(); ++k)
          if (std::abs(std::hypot(x - expected[k].x, y - expected[k].y) - expected[k].radius) <= mag / 2.0 + 1.5)
            ++near[k], ++hits, which = k;
        if (hits == 1) {
          ++own[which];
          off[which] += std::hypot(x - expected[which].x, y - expected[which].y) - expected[which].radius;
        }
        stray += hits == 0;
      }
    EXPECT_EQ(stray, 0) << "changed pixels off the circles";
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_GT(near[k], 4 * expected[k].radius) << "circle " << k;
      // On average the ring lies on its radius (a drawn ring is one pixel wide, in image pixels).
      EXPECT_LT(std::abs(off[k] / std::max(own[k], 1)), 1.0) << "circle " << k;
    }
  };
  onlyThese({image(32, 32, r / 3), image(px, py, 5)});
  // Alias and main peak at 0: r / 6 about the centre mirrored through the main peak, and r about
  // the main peak; the centre left out at 2147483640.
  sigma[0]->number(2147483640);
  sigma[1]->number(0);
  sigma[2]->number(0);
  v->draw();
  onlyThese({image(2 * px - 32, 2 * py - 32, r / 6), image(px, py, r)});
  sigma[1]->number(-1);
  sigma[2]->number(5);

  // The panel's switch draws at once; off again, the picture is the plain one.
  FcCntrlPnl* p = openPanel(v);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->button(FcCntrlPnl::kCircles)->latched(), 1);
  p->toggleCircles();
  EXPECT_EQ(image_bytes(img), plain);
  release(v, cfg);
}

// The three circles with every sigma 0 (radii r / 3, r / 6 and r about the centre, the alias and
// the main peak, r their distance), an alias on the far edge of the map's window drawn and one
// beyond it left out, a radius divided by the decimation step, and the panel's Reset drawing at
// once. Each drawing is read against the plot without circles: every changed pixel lies on one of
// the circles expected, and each of those has its pixels.
TEST_F(FilledPlot, CircleDefaultsEdgesAndScale) {
  constexpr int N = 64;
  App2* app = rt::make<App2>();
  owned_.push_back(app);
  NumPC* sigma[3] = {};
  const char* idents[3] = {"P_EFI_SIGMA_CENTER", "P_EFI_SIGMA_ALIAS", "P_EFI_SIGMA_MAIN_PEAK"};
  for (int k = 0; k < 3; ++k) {
    sigma[k] = rt::make<NumPC>();
    sigma[k]->identSTR(idents[k]);
    app->addParam(sigma[k]);
  }
  struct Circle {
    double x, y, radius;  // map points
  };
  struct Case {
    const char* name;
    int bx, by;            // the main peak's blob (its twin through the centre is stronger)
    double s[3];           // the sigmas
    int plotW, plotH;      // the plot layer's size
    bool reset;            // drawn by the panel's Reset
  } const cases[] = {
      {"every sigma 0", 44, 46, {0, 0, 0}, 400, 300, false},
      {"the alias on the window's far edge", 48, 40, {-1, 2, -1}, 400, 300, false},
      {"the alias beyond it", 49, 40, {-1, 2, 4}, 400, 300, false},
      {"a peak left of the centre only: not mirrored", 20, 46, {-1, 3, 4}, 400, 300, false},
      {"reduced by 2", 44, 46, {10, -1, -1}, 40, 34, false},
      {"the panel's Reset", 44, 46, {6, -1, -1}, 400, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> values(N * N);
    auto blob = [](int x, int y, int cx, int cy) { return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 8.0); };
    for (int y = 0; y < N; ++y)
      for (int x = 0; x < N; ++x)
        values[size_t(y * N + x)] = int32_t(12000 * blob(x, y, N - c.bx, N - c.by) + 10000 * blob(x, y, c.bx, c.by));
    datamat m{N * N, windowInfo{0, 0, N, N}, values.data(), nullptr};
    int32_t px = 0, py = 0;
    ASSERT_EQ(psd_find_main_peak(&m, &px, &py), 0);
    ASSERT_LE(std::hypot(px - c.bx, py - c.by), 1.5);
    if (c.bx >= 48 || c.bx < 32) {
      ASSERT_EQ(px, c.bx) << "the alias's x 2 px - 32 as meant";
    }
    const double r = std::hypot(px - 32, py - 32);
    std::vector<Circle> want;
    if (c.s[0] >= 0) want.push_back({32, 32, c.s[0] == 0 ? r / 3 : c.s[0]});
    if (c.s[1] >= 0 && 2 * px - 32 <= N) want.push_back({2.0 * px - 32, 2.0 * py - 32, c.s[1] == 0 ? r / 6 : c.s[1]});
    if (c.s[2] >= 0) want.push_back({double(px), double(py), c.s[2] == 0 ? r : c.s[2]});
    for (int k = 0; k < 3; ++k) sigma[k]->number(c.s[k]);

    FcPlotDC* cell = FcCircleDC::masterModelUnits(nullptr, app, 0, nullptr, 0, nullptr);
    cell->dataPtr(&m);
    cell->process();
    FcPlotVwCfg* cfg = ownConfigFor(cell);
    cfg->zoomOn(1)->showScales(0);
    auto* v = static_cast<FcPlotVw*>(PlotVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
    v->attachTo(root);
    fit(v, c.plotW, c.plotH);
    v->show();
    v->draw();
    const GraphicBuffer* img = v->plotLayer()->imagePtr();
    const std::vector<uint8_t> plain = image_bytes(img);
    if (c.reset) {
      FcCntrlPnl* p = openPanel(v);
      ASSERT_NE(p, nullptr);
      static_cast<FcCircleVwCfg*>(cfg)->circle(1);
      p->userReset();  // the panel takes the configuration's switch again and tells the plot
      ASSERT_EQ(p->button(FcCntrlPnl::kCircles)->latched(), 1);
    } else {
      static_cast<FcCircleVwCfg*>(cfg)->circle(1);
      v->draw();
    }
    const int mag = v->magnifyFactor(), reduce = v->reduceFactor();
    if (c.plotW < 64) {
      EXPECT_EQ(reduce, 2);
    }
    const PT o = v->plotOrigin();
    const std::vector<uint8_t> circled = image_bytes(img);
    const int bpp = img->depth > 8 ? 3 : 1, stride = (img->width * bpp + 3) & ~3;
    std::vector<int> near(want.size(), 0);
    int stray = 0, notBlack = 0;
    const uint32_t black = as_pixel(colours_->colorIndexAt(colours_->blackIndex()), img->depth);
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        const size_t at = size_t(img->height - 1 - y) * size_t(stride) + size_t(x * bpp);
        if (std::memcmp(&plain[at], &circled[at], size_t(bpp)) == 0) continue;
        notBlack += pixel(img, x, y) != black;
        bool any = false;
        for (size_t k = 0; k < want.size(); ++k) {
          const double cx = reduce > 1 ? pt_x(o) + want[k].x / reduce : pt_x(o) + want[k].x * mag + mag / 2.0;
          const double cy = reduce > 1 ? pt_y(o) + want[k].y / reduce : pt_y(o) + want[k].y * mag + mag / 2.0;
          const double radius = reduce > 1 ? want[k].radius / reduce : want[k].radius * mag;
          if (std::abs(std::hypot(x - cx, y - cy) - radius) <= mag / 2.0 + 1.5) ++near[k], any = true;
        }
        stray += !any;
      }
    EXPECT_EQ(stray, 0) << "changed pixels off the circles expected";
    for (size_t k = 0; k < want.size(); ++k) EXPECT_GT(near[k], 0) << "circle " << k;
    // The centre and alias circles are black; the main peak's is white, exclusive-or.
    if (c.s[2] < 0) {
      EXPECT_EQ(notBlack, 0);
    } else {
      EXPECT_GT(notBlack, 0);
    }
    release(v, cfg);
  }
}

// ---- the 8-bit plot

// The light-level dialog's side of the 8-bit plot: an image it hands out while valid.
class ByteSourceStub : public rt::Object {
  TS_OBJECT(ByteSourceStub)
 public:
  tg_byte_image* image = nullptr;
  int32_t dataValid() const { return 1; }
  void* matrixPtr() { return image; }
};
TS_CLASS(ByteSourceStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("matrixPtr", matrixPtr));

TEST_F(FilledPlot, ByteImagesShowTheirLevelsAndReadOutTheirBytes) {
  // 16 x 16 bytes, each its own level, so every value 0..255 appears once.
  constexpr int N = 16;
  std::vector<uint8_t> bytes(N * N);
  std::vector<uint8_t*> rows(N);
  for (int i = 0; i < N * N; ++i) bytes[size_t(i)] = uint8_t(i);
  for (int y = 0; y < N; ++y) rows[size_t(y)] = &bytes[size_t(y * N)];
  tg_byte_image image{rows.data(), 0, windowInfo{0, 0, N, N}, N * N, nullptr, 1};
  auto* source = rt::make<ByteSourceStub>();
  source->image = &image;
  owned_.push_back(source);
  auto* cell = UCFcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
  // The image comes from the source alone: a direct data pointer (a height map) is no image.
  datamat heights{};
  cell->dataPtr(&heights);
  EXPECT_EQ(cell->cMatPtr(), nullptr);
  cell->dataPtr(nullptr);
  cell->dataSource(source);
  cell->dataValidSelector(rt::sel<"dataValid">);
  cell->dataSelector(rt::sel<"matrixPtr">);
  EXPECT_EQ(cell->cMatPtr(), &image);
  cell->sliceAbility(1);
  cell->zAxisMin(0)->zAxisMax(255)->hiLimit(255)->loLimit(-1);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  cells_.push_back(cell);
  auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
  cfg->extent(uint32_t(pt_make(400, 300)));
  cfg->colorSetIndex(0)->limitMode(2)->colorFit(0)->showScales(0)->zoomOn(1);
  auto* v = static_cast<UCFcPlotVw*>(PlotVw::createViewOf(UCFcPlotVw::staticClass(), cfg, nullptr));
  v->attachTo(root);
  fit(v, 400, 300);
  v->show();
  auto picture = [&](int x, int y) {
    const int m = v->magnifyFactor();
    const PT o = v->plotOrigin();
    return pixel(v->plotLayer()->imagePtr(), pt_x(o) + x * m + m / 2, pt_y(o) + y * m + m / 2);
  };
  const int depth = v->plotLayer()->imagePtr()->depth;
  // Byte v shows table entry v; 248 is no data while the flag is set, an ordinary level without.
  for (uint8_t flag : {1, 0}) {
    image.has_no_data = flag;
    v->draw();
    ASSERT_EQ(v->colorTable().count, 256);
    ASSERT_GT(v->magnifyFactor(), 1);
    for (int b : {0, 1, 100, 247, 248, 255}) {
      SCOPED_TRACE(b);
      const int32_t want = flag && b == 248 ? v->plotColors().no_data_color : v->colorTable().entries[b];
      EXPECT_EQ(picture(b % N, b / N), as_pixel(want, depth));
    }
  }
  // The read-out shows the byte under the pointer, nothing on no data.
  image.has_no_data = 1;
  v->draw();
  GraphicLayer* l = v->plotLayer();
  auto at = [&](int b) {
    const int m = v->magnifyFactor();
    return l->asAbsolute(pt_make(pt_x(v->plotOrigin()) + (b % N) * m + 1, pt_y(v->plotOrigin()) + (b / N) * m + 1));
  };
  v->showReadOut(1)->initPtTraceReadOut();
  v->ptTraceReadOut(at(200));
  EXPECT_STREQ(v->readOutBox()->messageText(), "     200 (   8,  12)    200  (   8,  12)        200  ");
  v->ptTraceReadOut(at(248));
  EXPECT_STREQ(v->readOutBox()->messageText(), "     248 (   8,  15)    248  (   8,  15)             ");
  v->endPtReadOut();
  release(v, cfg);
}

// ---- the overlay plot

// The spectrum map cell of a texture analysis: an angle and lay lines per direction.
class LayStub : public rt::Object {
  TS_OBJECT(LayStub)
 public:
  double angles[6] = {0, 90, HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
  int32_t lines[6][8] = {{10, 14, 40, 40}, {28, 32, 0, 0}};  // (start, end) per line
  int32_t counts[6] = {2, 1};
  rt::Object* app = nullptr;
  double textureAngle(int32_t n) const { return n >= 0 && n < 6 ? angles[n] : HUGE_VAL; }
  void* lineCount(int32_t n, void* count) {
    if (n < 0 || n > 5 || counts[n] == 0) return nullptr;
    *static_cast<int32_t*>(count) = counts[n];
    return lines[n];
  }
  int32_t layInfoValid = 1;
  int32_t textureLayInfoValid() const { return layInfoValid; }
  rt::Object* spectMatDC() { return this; }
};
TS_CLASS(LayStub, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("textureAngle:", textureAngle),
         TS_OP("lineCount:count:", lineCount), TS_OP("textureLayInfoValid", textureLayInfoValid),
         TS_OP("spectMatDC", spectMatDC));

TEST_F(FilledPlot, OverlayDrawsTheLayLinesOfTheDirectionsSwitchedOn) {
  constexpr int N = 64;
  std::vector<int32_t> values(N * N);
  for (int i = 0; i < N * N; ++i) values[size_t(i)] = (i * 7919) % 1000;
  datamat m{N * N, windowInfo{0, 0, N, N}, values.data(), nullptr};
  auto* lay = rt::make<LayStub>();
  owned_.push_back(lay);
  auto* cell = FcOvrlyDC::masterModelUnits(nullptr, lay, 0, nullptr, 0, nullptr);
  cell->dataPtr(&m);
  cell->thickLine(1);
  cell->process();
  cells_.push_back(cell);
  auto* cfg = static_cast<FcOvrlyVwCfg*>(Config::createInterfaceFor(cell->configClass(), cell, nullptr));
  ASSERT_TRUE(cfg->isKindOf(FcOvrlyVwCfg::staticClass()));
  // A new overlay shows direction 0 alone; its panel is of its own kind, closed, with the label.
  const int32_t fresh[6] = {cfg->angle1(), cfg->angle2(), cfg->angle3(), cfg->angle4(), cfg->angle5(), cfg->angle6()};
  EXPECT_EQ(std::vector<int32_t>(fresh, fresh + 6), (std::vector<int32_t>{1, 0, 0, 0, 0, 0}));
  auto* pc = static_cast<StdVwCfg*>(cfg->controlPanelConfig());
  ASSERT_TRUE(pc && pc->isKindOf(FcOvrlyCtlPnlCfg::staticClass()));
  EXPECT_STREQ(pc->titleSTR(), "Overlay Filled Plot");
  EXPECT_EQ(pc->iconized(), 1);

  cfg->extent(uint32_t(pt_make(400, 300)));
  cfg->zoomOn(1)->showScales(0)->colorFit(0);
  auto* v = static_cast<FcOvrlyVw*>(PlotVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
  ASSERT_TRUE(v && v->isKindOf(FcOvrlyVw::staticClass()));
  v->attachTo(root);
  fit(v, 400, 300);
  v->show();
  cell->thickLine(0);
  v->draw();
  const GraphicBuffer* img = v->plotLayer()->imagePtr();
  const std::vector<uint8_t> plain = image_bytes(img);
  const int mag = v->magnifyFactor();
  const PT o = v->plotOrigin();
  ASSERT_LE(N * mag, 319) << "one-pixel lines";
  // The changed pixels: each must lie in the block column of a vertical line's position or the
  // block row of a horizontal one (angle 90: y = c); the lines reach across the whole picture.
  auto check = [&](std::vector<int> columns, std::vector<int> rows) {
    const std::vector<uint8_t> now = image_bytes(img);
    const int bpp = img->depth > 8 ? 3 : 1, stride = (img->width * bpp + 3) & ~3;
    int stray = 0;
    std::vector<int> hits(columns.size() + rows.size(), 0);
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        const size_t at = size_t(img->height - 1 - y) * size_t(stride) + size_t(x * bpp);
        if (std::memcmp(&plain[at], &now[at], size_t(bpp)) == 0) continue;
        bool any = false;
        for (size_t k = 0; k < columns.size(); ++k)
          if (x >= pt_x(o) + columns[k] * mag && x < pt_x(o) + (columns[k] + 1) * mag) ++hits[k], any = true;
        for (size_t k = 0; k < rows.size(); ++k)
          if (y >= pt_y(o) + rows[k] * mag && y < pt_y(o) + (rows[k] + 1) * mag) ++hits[columns.size() + k], any = true;
        stray += !any;
      }
    EXPECT_EQ(stray, 0);
    for (size_t k = 0; k < hits.size(); ++k) EXPECT_GE(hits[k], (N - 1) * mag) << "line " << k;
  };
  // Direction 0 at 0 degrees: vertical lines at the middles 12 and 40 of its two lay lines.
  cell->thickLine(1);
  v->draw();
  check({12, 40}, {});
  // Without valid lay information no line is drawn.
  lay->layInfoValid = 0;
  v->draw();
  EXPECT_TRUE(image_bytes(img) == plain);
  lay->layInfoValid = 1;
  v->draw();
  // "Angle 2" in the panel adds direction 1 (90 degrees: a row at 30) at once, unsaved; Reset
  // takes it away again.
  FcCntrlPnl* panel = openPanel(v);
  ASSERT_TRUE(panel && panel->isKindOf(FcOvrlyCtlPnl::staticClass()));
  auto* p = static_cast<FcOvrlyCtlPnl*>(panel);
  const char* const labels[12] = {"Update", "Reset", "Set", "", "", "",
                                   "Angle 1", "Angle 2", "Angle 3", "Angle 4", "Angle 0", "Angle 90"};
  for (int k = 0; k < 12; ++k) EXPECT_STREQ(p->overlayButton(k)->str(), labels[k]) << k;
  EXPECT_EQ(p->overlayButton(6)->latched(), 1);
  p->toggleAng2();
  check({12, 40}, {30});
  EXPECT_EQ(cfg->angle2(), 0);
  p->userReset();
  check({12, 40}, {});
  p->toggleAng2();
  p->saveChanges();
  EXPECT_EQ(cfg->angle2(), 1);

  // Tilted lays. A lay line at angle a and position c is the line at distance c from the
  // picture's top-left corner (bottom-left for a negative angle) whose normal makes the angle a
  // with the x axis: every pixel the overlay changes lies on one of them, in its direction's
  // colour, and together they cover each line's run across the picture. The positions grow,
  // so the side rule of the first lines gives way to the far-edge rule of the later ones. The
  // end points are truncated and the start put a row inside the picture, so a line may stray up
  // to two data pixels from the exact one (most at steep angles, where a line leaves by a side).
  struct Tilt {
    const char* what;
    int n;
    double angle;
    std::vector<int> positions;
    SolidColor* color;
  } const tilts[] = {
      {"30 degrees", 2, 30, {8, 30, 52}, stdCyan},
      {"-60 degrees", 3, -60, {6, 40}, stdBlue},
      {"85 degrees", 4, 85, {20}, stdBlack},
  };
  for (const Tilt& t : tilts) {
    SCOPED_TRACE(t.what);
    lay->angles[t.n] = t.angle;
    lay->counts[t.n] = int32_t(t.positions.size());
    for (size_t i = 0; i < t.positions.size(); ++i) lay->lines[t.n][2 * i] = lay->lines[t.n][2 * i + 1] = t.positions[i];
    for (int k = 0; k < 6; ++k)
      if (p->angle(k) != (k == t.n ? 1 : 0)) p->toggleAng(k);
    v->draw();
    const std::vector<uint8_t> now = image_bytes(img);
    const int bpp = img->depth > 8 ? 3 : 1, stride = (img->width * bpp + 3) & ~3;
    const double r = std::fabs(t.angle) * M_PI / 180;
    const uint32_t want = as_pixel(t.color->colorIndex(), img->depth);
    int stray = 0, offColour = 0;
    std::vector<int> hits(t.positions.size(), 0);
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        const size_t at = size_t(img->height - 1 - y) * size_t(stride) + size_t(x * bpp);
        if (std::memcmp(&plain[at], &now[at], size_t(bpp)) == 0) continue;
        offColour += pixel(img, x, y) != want;
        const double dx = (x - pt_x(o) + 0.5) / mag, dy = (y - pt_y(o) + 0.5) / mag;
        const double along = dx * std::cos(r) + (t.angle > 0 ? dy : N - dy) * std::sin(r);
        bool any = false;
        for (size_t k = 0; k < t.positions.size(); ++k)
          if (std::fabs(along - t.positions[k]) <= 2.0) ++hits[k], any = true;
        stray += !any;
      }
    EXPECT_EQ(stray, 0);
    EXPECT_EQ(offColour, 0);
    for (size_t k = 0; k < t.positions.size(); ++k) {
      // The run of the line inside the N x N picture, in picture pixels (one per step along
      // the line's steeper axis).
      const double c = t.positions[k], cs = std::cos(r), sn = std::sin(r);
      std::vector<std::pair<double, double>> ends;
      for (double u : {0.0, double(N)}) {
        if (const double w = (c - u * cs) / sn; w >= 0 && w <= N) ends.emplace_back(u, w);
        if (const double w = (c - u * sn) / cs; w >= 0 && w <= N) ends.emplace_back(w, u);
      }
      ASSERT_GE(ends.size(), 2u);
      const double run = std::max(std::fabs(ends[0].first - ends[1].first), std::fabs(ends[0].second - ends[1].second));
      EXPECT_GE(hits[k], int(run * mag) - 2 * mag) << "line " << k;
    }
    lay->counts[t.n] = 0;
  }
  release(v, cfg);
}

// The overlay's line width: one pixel unless the map as plotted (shrunk or enlarged by the zoom)
// is at least 320 both ways, then 6, and 8 for a lay strictly between 80 and 90 degrees.
TEST_F(FilledPlot, OverlayLineWidthFollowsThePlottedSizeAndTheAngle) {
  struct Case {
    int W, H;
    bool zoom;
    uint32_t extent_w, extent_h;
    float angle;
  } const cases[] = {
      {320, 320, false, 420, 420, 0},   {319, 400, false, 420, 500, 0},   {400, 319, false, 500, 420, 0},
      {320, 320, false, 420, 420, 85},  {320, 320, false, 420, 420, 80},  {320, 320, false, 420, 420, 90},
      {320, 320, false, 420, 420, -85}, {320, 320, false, 420, 420, 89.5f}, {320, 320, false, 420, 420, -80.5f},
      {319, 400, false, 420, 500, 85},  {640, 640, true, 400, 400, 0},    {638, 700, true, 400, 400, 0},
      {80, 80, true, 360, 360, 0},      {79, 90, true, 360, 360, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H) + (c.zoom ? " zoomed" : "") + " at " +
                 std::to_string(c.angle));
    std::vector<int32_t> values(size_t(c.W) * size_t(c.H));
    for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t((i * 7919) % 1000);
    datamat m{c.W * c.H, windowInfo{0, 0, int16_t(c.W), int16_t(c.H)}, values.data(), nullptr};
    auto* lay = rt::make<LayStub>();
    owned_.push_back(lay);
    auto* cell = FcOvrlyDC::masterModelUnits(nullptr, lay, 0, nullptr, 0, nullptr);
    cell->dataPtr(&m);
    cell->thickLine(1);
    cell->process();
    cells_.push_back(cell);
    auto* cfg = static_cast<FcOvrlyVwCfg*>(Config::createInterfaceFor(cell->configClass(), cell, nullptr));
    cfg->extent(uint32_t(pt_make(int16_t(c.extent_w), int16_t(c.extent_h))));
    cfg->zoomOn(c.zoom ? 1 : 0)->showScales(0)->colorFit(0);
    auto* v = static_cast<FcOvrlyVw*>(PlotVw::createViewOf(cfg->normalViewClass(), cfg, nullptr));
    v->attachTo(root);
    fit(v, int(c.extent_w), int(c.extent_h));
    v->show();
    v->draw();
    const int z = v->zoomCode();
    if (!c.zoom) EXPECT_EQ(z, 0);
    else EXPECT_NE(z, 0);
    // The plotted size, by the zoom's own rule.
    const int pw = z == 0 ? c.W : z < 0 ? c.W / -z : c.W * z, ph = z == 0 ? c.H : z < 0 ? c.H / -z : c.H * z;
    int want = pw <= 319 || ph <= 319 ? 1 : 6;
    const float mag = std::fabs(c.angle);
    if (want == 6 && mag > 80 && mag < 90) want = 8;
    const int32_t at = 5;
    v->drawThickLineAt(c.angle, &at, 1, stdRed->colorIndex());
    EXPECT_EQ(gdev_get(v->plotLayer()->memory())->line_width_vdc, float(want)) << "zoom " << z;
    release(v, cfg);
  }
}

// The peak/valley legend beside the colour scale: "Valley" by the low end of the scale (the
// lower half of the window) and "Peak" by the high end. What the legend adds to the scale is told
// apart from the rest of the drawing by drawing without it; the arrows of the two ends are mirror
// images, so what is left between the halves is the words: a six-letter word against a four-letter
// one of the same face and size.
TEST_F(FilledPlot, TheLegendNamesTheValleyBelowAndThePeakAbove) {
  std::vector<int32_t> values = fixture(100, 80, 5);
  datamat m{100 * 80, windowInfo{0, 0, 100, 80}, values.data(), nullptr};
  std::vector<uint32_t> shots[2];
  int W = 0, H = 0, A = 0;
  // A map source that knows where its peak and valley lie, as a map cell does.
  auto* source = rt::make<MapStubDC>();
  source->masterModel(model());
  source->map = m;
  source->info.peak = 19999, source->info.valley = -20000;
  source->info.peak_x = 98, source->info.peak_y = 79, source->info.valley_x = 1, source->info.valley_y = 0;
  owned_.push_back(source);
  for (int pv = 0; pv < 2; ++pv) {
    FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
    cell->dataSource(source);
    cell->peakvalDCSelector(rt::Sel());
    cell->peakvalInfoSelector(rt::sel<"peakvalInfoPtr">);
    cell->process();
    FcPlotVwCfg* cfg = ownConfigFor(cell);
    cfg->zoomOn(1)->showScales(1)->showPV(pv)->colorFit(1);
    FcPlotVw* v = viewOf(cfg);
    fit(v, 500, 400);
    v->show();
    v->draw();
    const GraphicBuffer* img = v->plotLayer()->imagePtr();
    ASSERT_NE(img, nullptr);
    W = img->width, H = img->height, A = int(float(img->width) / 1.35f);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) shots[pv].push_back(pixel(img, x, y));
    release(v, cfg);
  }
  long ink[2] = {0, 0};  // the upper and the lower half of the scale's column
  for (int y = 0; y < H; ++y)
    for (int x = A; x < W; ++x) ink[y < H / 2 ? 0 : 1] += shots[0][size_t(y * W + x)] != shots[1][size_t(y * W + x)];
  ASSERT_GT(ink[0], 50) << "a legend beside the scale";
  // "Valley" (V, a, l, l, e, y) is drawn with about a quarter more ink than "Peak".
  EXPECT_GT(double(ink[1]), 1.1 * double(ink[0])) << "upper " << ink[0] << ", lower " << ink[1];
  EXPECT_LT(double(ink[1]), 1.6 * double(ink[0])) << "upper " << ink[0] << ", lower " << ink[1];
}

// The peak and valley marks on the image are the slice marks' outlined triangles: an outer
// outline 21 pixels wide and 18 high (apex 11 above or below the point, base 6 beyond it) with a
// smaller one inside, the peak's apex at the top and the valley's at the bottom. What the marks add
// is read against the same plot without them, in the plot area left of the scale.
TEST_F(FilledPlot, PeakAndValleyAreMarkedWithTheSliceTriangles) {
  std::vector<int32_t> values = fixture(100, 80, 5);
  datamat m{100 * 80, windowInfo{0, 0, 100, 80}, values.data(), nullptr};
  auto* source = rt::make<MapStubDC>();
  source->masterModel(model());
  source->map = m;
  source->info.peak = 19999, source->info.valley = -20000;
  source->info.peak_x = 80, source->info.peak_y = 50, source->info.valley_x = 15, source->info.valley_y = 20;
  owned_.push_back(source);
  std::vector<uint32_t> shots[2];
  int W = 0, H = 0, A = 0;
  for (int pv = 0; pv < 2; ++pv) {
    FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 0, nullptr);
    cell->dataSource(source);
    cell->peakvalDCSelector(rt::Sel());
    cell->peakvalInfoSelector(rt::sel<"peakvalInfoPtr">);
    cell->process();
    FcPlotVwCfg* cfg = ownConfigFor(cell);
    cfg->zoomOn(1)->showScales(1)->showPV(pv)->colorFit(1);
    FcPlotVw* v = viewOf(cfg);
    fit(v, 500, 400);
    v->show();
    v->draw();
    const GraphicBuffer* img = v->plotLayer()->imagePtr();
    ASSERT_NE(img, nullptr);
    W = img->width, H = img->height, A = int(float(img->width) / 1.35f);
    shots[pv].clear();
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) shots[pv].push_back(pixel(img, x, y));
    release(v, cfg);
  }
  // The changed pixels, split at the middle of their columns: the valley lies left, the peak right.
  int lo = W, hi = -1;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < A; ++x) {
      if (shots[0][size_t(y * W + x)] != shots[1][size_t(y * W + x)]) lo = std::min(lo, x), hi = std::max(hi, x);
    }
  ASSERT_GT(hi, lo) << "marks on the plot";
  const int mid = (lo + hi) / 2;
  struct Box {
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
  };
  Box box[2];  // valley, peak
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < A; ++x) {
      if (shots[0][size_t(y * W + x)] == shots[1][size_t(y * W + x)]) continue;
      Box& b = box[x > mid ? 1 : 0];
      b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    }
  auto row = [&](int y, const Box& b) {
    int n = 0;
    for (int x = b.x0; x <= b.x1; ++x) n += shots[0][size_t(y * W + x)] != shots[1][size_t(y * W + x)];
    return n;
  };
  for (int k = 0; k < 2; ++k) {
    const Box& b = box[k];
    const char* what = k ? "peak" : "valley";
    // The outline's first corner, the apex, is crossed by its first and its last stroke and so
    // keeps the picture's pixel: 17 rows of the 18 are changed.
    EXPECT_EQ(b.x1 - b.x0 + 1, 21) << what;
    EXPECT_EQ(b.y1 - b.y0 + 1, 17) << what;
    const int step = k ? 1 : -1, apex = k ? b.y0 : b.y1, base = k ? b.y1 : b.y0;
    EXPECT_EQ(row(apex, b), 2) << what << ": the two strokes beside the apex";
    EXPECT_GE(row(base, b), 19) << what << ": the base is a full side";
    // The inner outline's base, 15 pixels wide, two rows inside the outer base; between them only
    // the outer sides.
    EXPECT_GE(row(base - 2 * step, b), 15) << what;
    EXPECT_LE(row(base - step, b), 4) << what;
  }
}

// The slice-width line under the colour scale: only for a slice wider than 1 (not the no-value
// width) on a plot with a lateral converter, its decimals the lateral ones held to 1 .. 5. What the
// line adds is read from the strip under the scale's bands, against the same plot without it.
TEST_F(FilledPlot, TheSliceWidthLineNeedsAWideSliceAndHoldsItsDecimals) {
  std::vector<int32_t> values = fixture(60, 60, 9);
  datamat m{60 * 60, windowInfo{0, 0, 60, 60}, values.data(), nullptr};
  UnCvtr* length = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  auto strip = [&](double width, int prec, bool converter) {
    FcPlotDC* cell = converter ? FcPlotDC::masterModelUnits(nullptr, model(), 17, length, 17, length)
                               : FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 17, length);
    cell->dataPtr(&m);
    cell->internalXYPrec(prec);
    cell->process();
    FcPlotVwCfg* cfg = ownConfigFor(cell);
    if (cfg->xyUnitsMgr()) static_cast<UnitsMgr*>(cfg->xyUnitsMgr())->currentUnits(17);
    cfg->zoomOn(1)->showScales(1)->showPV(0)->sliceWidth(width);
    FcPlotVw* v = viewOf(cfg);
    fit(v, 540, 400);
    v->show();
    v->draw();
    std::vector<uint32_t> out;
    const GraphicBuffer* img = v->plotLayer()->imagePtr();
    EXPECT_NE(img, nullptr);
    if (img) {
      const int W = img->width, H = img->height, A = int(float(W) * 100.0f / 135.0f);
      for (int y = H - H * 7 / 100; y < H; ++y)
        for (int x = A; x < W; ++x) out.push_back(pixel(img, x, y));
    }
    release(v, cfg);
    return out;
  };
  const std::vector<uint32_t> none = strip(0, 2, true);
  ASSERT_FALSE(none.empty());
  struct Case {
    const char* name;
    double width;
    bool converter, drawn;
  } const cases[] = {{"width 0.5", 0.5, true, false},      {"width 1", 1.0, true, false},
                     {"width 1.5", 1.5, true, true},       {"no-value width", HUGE_VAL, true, false},
                     {"no lateral converter", 2.5, false, false}};
  const std::vector<uint32_t> noneUnconverted = strip(0, 2, false);
  for (const Case& c : cases)
    EXPECT_EQ(strip(c.width, 2, c.converter) != (c.converter ? none : noneUnconverted), c.drawn) << c.name;
  // Decimals 0 and 1 write the same line, 2 another; 5 and 6 the same, 4 another.
  const auto d0 = strip(2.5, 0, true), d1 = strip(2.5, 1, true), d2 = strip(2.5, 2, true);
  const auto d4 = strip(2.5, 4, true), d5 = strip(2.5, 5, true), d6 = strip(2.5, 6, true);
  EXPECT_EQ(d0, d1);
  EXPECT_NE(d1, d2);
  EXPECT_NE(d4, d5);
  EXPECT_EQ(d5, d6);
}

// The scale's end labels give the z range, except under a modulation-transfer map, whose labels
// are 1 and 0 whatever the range: read from the scale's column right of its bands.
TEST_F(FilledPlot, AModulationTransferMapsScaleReadsOneAndZero) {
  std::vector<int32_t> narrow = fixture(60, 60, 4), wide = narrow;
  for (int32_t& v : wide)
    if (v != kNoData) v *= 3;
  UnCvtr* length = rt::make<LnUnCvtr>();
  owned_.push_back(length);
  int inkTop = 0, inkBottom = 0;
  auto labels = [&](std::vector<int32_t>& values, bool mtf) {
    const int32_t scale = values == narrow ? 1 : 3;
    auto* source = rt::make<MapStubDC>();
    source->masterModel(model());
    source->map = datamat{60 * 60, windowInfo{0, 0, 60, 60}, values.data(), nullptr};
    source->info.peak = 19999 * scale, source->info.valley = -20000 * scale;
    source->info.peak_x = 58, source->info.peak_y = 59, source->info.valley_x = 1, source->info.valley_y = 0;
    owned_.push_back(source);
    FcPlotDC* cell = FcPlotDC::masterModelUnits(nullptr, model(), 0, nullptr, 17, length);
    MtfMatDC* parent = mtf ? MtfMatDC::make(nullptr, model()) : nullptr;
    if (parent) parent->addChild(cell);
    cell->dataSource(source);
    cell->peakvalDCSelector(rt::Sel());
    cell->peakvalInfoSelector(rt::sel<"peakvalInfoPtr">);
    cell->process();
    EXPECT_EQ(cell->dataValid(), 1);
    FcPlotVwCfg* cfg = ownConfigFor(cell);
    if (cfg->zUnitsMgr()) static_cast<UnitsMgr*>(cfg->zUnitsMgr())->currentUnits(17);
    cfg->zoomOn(1)->showScales(1)->showPV(0);
    FcPlotVw* v = viewOf(cfg);
    fit(v, 540, 400);
    v->show();
    v->draw();
    std::vector<uint32_t> out;
    if (const GraphicBuffer* img = v->plotLayer()->imagePtr()) {
      const int W = img->width, H = img->height, A = int(float(W) * 100.0f / 135.0f);
      const uint32_t back = pixel(img, W - 1, H / 2);
      for (int y = 0; y < H; ++y)
        for (int x = A + (W - A) * 14 / 100; x < W; ++x) {
          out.push_back(pixel(img, x, y));
          // The ink of the labels at the top (y 90 of 100) and the bottom (y 10) of the scale.
          if (mtf && out.back() != back && std::abs(y - H / 10) <= H * 4 / 100) ++inkTop;
          if (mtf && out.back() != back && std::abs(y - H * 9 / 10) <= H * 4 / 100) ++inkBottom;
        }
    }
    if (parent) cell->removeFromParent();
    release(v, cfg);
    // The MTF map made its own optical plots as children; they go with it.
    if (parent) parent->freeChildren()->free();
    return out;
  };
  const auto plainNarrow = labels(narrow, false), plainWide = labels(wide, false);
  const auto mtfNarrow = labels(narrow, true);
  // A 1 is drawn with less ink than a 0: the 1 stands at the top.
  EXPECT_GT(inkTop, 0);
  EXPECT_LT(inkTop, inkBottom) << "the top label 1, the bottom 0";
  const auto mtfWide = labels(wide, true);
  ASSERT_FALSE(plainNarrow.empty());
  EXPECT_NE(plainNarrow, plainWide) << "the labels follow the z range";
  EXPECT_EQ(mtfNarrow, mtfWide) << "1 and 0 whatever the range";
  EXPECT_NE(mtfNarrow, plainNarrow);
}

}  // namespace
}  // namespace fc_plot_test
