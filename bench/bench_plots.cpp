// Plot library at view size: the benchmark map (1024 x 1024) as a filled colour plot with axes and
// a colour bar into a 24-bit memory device, the whole picture redrawn per iteration. The peer is
// bench/matplotlib_filled_plot_bench.py (imshow with a colour bar, Agg, rendered to a buffer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "aperture_map.h"
#include "platform/gdi/gdi.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_buffer.h"
#include "plots/tidegraph/tg_plot2d.h"
#include "toolkit/graphics/color_map.h"
#include "toolkit/platform/gp_palette.h"

namespace {

struct Scene {
  std::vector<int32_t> values = bench::make_aperture_map();
  std::vector<int32_t> bar_values;
  datamat map{}, bar{};
  tg_colors colors{};
  std::vector<int32_t> entries = std::vector<int32_t>(256);
  tg_color_table table{};
  int width = 0, height = 0;
  double aspect = 1;
  int32_t lo = 0, hi = 0;
};

// Device size at which the plot area is 1024 x 1024 pixels: the margins depend on the aspect,
// which depends on the size, so a few rounds settle it.
void size_device(Scene& s) {
  double w = 1500, h = 1400;
  for (int k = 0; k < 8; ++k) {
    double ll[2], ur[2];
    tg_plot_window(h / w, 0, 0, bench::kSide, bench::kSide, ll, ur);
    w = ur[0] - ll[0];
    h = ur[1] - ll[1];
  }
  s.width = int(w + 0.5), s.height = int(h + 0.5);
  s.aspect = double(s.height) / s.width;
}

void draw(Scene& s, int dev, tg_smd_buffer* b) {
  const double side = bench::kSide;
  (void)tg_init_plot_2d(dev, s.aspect, 0, 0, side, side, 2, 2, 0, 0, "%g", "%g", "Height map", nullptr, "y",
                        &s.colors, 1, nullptr, nullptr);
  // Plot area position in the buffer, rows counted from the top.
  double ll[2], ur[2];
  tg_plot_window(s.aspect, 0, 0, side, side, ll, ur);
  const int x0 = int(-ll[0] * s.width / (ur[0] - ll[0]) + 0.5);
  const int top = int((ur[1] - side) * s.height / (ur[1] - ll[1]) + 0.5);
  tg_map_to_buffer(&s.map, &s.map.window, 1, &s.colors, &s.table, b, x0, top, 1);
  // Colour bar in the right margin: a ramp over the colour range, framed, with five values.
  const int bar_x = x0 + bench::kSide + 24;
  tg_map_to_buffer(&s.bar, &s.bar.window, 1, &s.colors, &s.table, b, bar_x, top, 1);
  clip_indicator(dev, 2);
  line_color_index(dev, s.colors.axis_color);
  const double px = (ur[0] - ll[0]) / s.width;
  const double bx0 = ll[0] + bar_x * px, bx1 = bx0 + 24 * px;
  move2d(dev, float(bx0), 0);
  draw2d(dev, float(bx1), 0);
  draw2d(dev, float(bx1), float(side));
  draw2d(dev, float(bx0), float(side));
  draw2d(dev, float(bx0), 0);
  text_alignment(dev, 0, 2, 0, 0);
  for (int i = 0; i <= 4; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", int(s.lo + int64_t(s.hi - s.lo) * i / 4));
    text2d(dev, float(bx1 + 6 * px), float(side * i / 4), text);
  }
}

void BM_FilledPlot1024(benchmark::State& state) {
  gdi::SetScreenFormat(gdi::ScreenFormat{1280, 1024, 24});
  if (gp_initPaletteState() != 0) return state.SkipWithError("palette");
  ColorMap* cmap = ColorMap::createFor(nullptr);
  Scene s;
  s.colors = {cmap->colorIndexAt(0), cmap->colorIndexAt(0), cmap->colorIndexAt(7), cmap->colorIndexAt(8), 0,
              cmap->colorIndexAt(2), 0, cmap->colorIndexAt(7), 0, 0, 0, cmap->colorIndexAt(0)};
  bool any = false;
  for (int32_t v : s.values)
    if (v < kNoData) s.lo = any && s.lo < v ? s.lo : v, s.hi = any && s.hi > v ? s.hi : v, any = true;
  s.map.window = windowInfo{0, 0, bench::kSide, bench::kSide};
  s.map.size = bench::kSide * bench::kSide;
  s.map.matrix = s.values.data();
  // The bar's ramp: one value per row, high at the top.
  for (int y = 0; y < bench::kSide; ++y)
    for (int x = 0; x < 24; ++x) s.bar_values.push_back(s.hi - int32_t(int64_t(s.hi - s.lo) * y / (bench::kSide - 1)));
  s.bar.window = windowInfo{0, 0, 24, bench::kSide};
  s.bar.size = 24 * bench::kSide;
  s.bar.matrix = s.bar_values.data();
  s.table = tg_color_table{s.hi, s.lo, kTgNone, kTgNone, 256, 0, s.entries.data()};
  if (tg_make_simple_color_table(0, &s.colors, &s.table, 0) != 0) return state.SkipWithError("colour table");
  size_device(s);
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 24);
  tg_smd_buffer b{int16_t(s.width), int16_t(s.height), nullptr, 0, 0};
  if (dev < 0 || tg_smd_alloc(dev, &b) != 0) return state.SkipWithError("device");
  for (auto _ : state) {
    draw(s, dev, &b);
    benchmark::DoNotOptimize(b.data[0]);
  }
  state.counters["width"] = s.width;
  state.counters["height"] = s.height;
  gclose(dev);
  cmap->free();
  gp_freePaletteState();
}
BENCHMARK(BM_FilledPlot1024)->Unit(benchmark::kMillisecond);

}  // namespace
