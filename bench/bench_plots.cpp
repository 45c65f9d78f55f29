// Plot library at view size: the benchmark map (1024 x 1024) as a filled colour plot with axes and
// a colour bar into a 24-bit memory device, the whole picture redrawn per iteration; and the map
// thinned to 256 x 256 as a 3-D mesh edged by height with its box, on a 1024 x 1024 device. The
// peer is bench/matplotlib_filled_plot_bench.py (imshow with a colour bar; plot_surface; Agg).
// Also the same map as a shaded relief, flat and oblique, into 24-bit buffers (no peer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "aperture_map.h"
#include "core/record_alloc.h"
#include "platform/gdi/gdi.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gpick.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_buffer.h"
#include "plots/tidegraph/tg_plot2d.h"
#include "plots/tidegraph/tg_plot3d.h"
#include "plots/tidegraph/tg_solid.h"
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

void BM_Mesh256(benchmark::State& state) {
  std::vector<int32_t> values = bench::make_aperture_map();
  datamat full{bench::kSide * bench::kSide, windowInfo{0, 0, bench::kSide, bench::kSide}, values.data(), nullptr};
  datamat m{};
  if (tg_sample_data(&full, &m, 4) != 0) return state.SkipWithError("sample");
  int32_t lo = 0, hi = 0;
  bool any = false;
  for (int k = 0; k < 256 * 256; ++k)
    if (m.matrix[k] < kNoData) lo = any && lo < m.matrix[k] ? lo : m.matrix[k], hi = any && hi > m.matrix[k] ? hi : m.matrix[k], any = true;
  const int dev = gopen("/dev/null", 0, "SMDpixel", 4, 8);
  const int32_t size[2] = {bench::kSide, bench::kSide};
  gescape_out out{1, nullptr, 0};
  gescape(dev, SMD_DEFINE_XY, size, &out);
  tg_colors c{};
  c.plot_background = 0, c.axis_color = 15, c.grid_color = 7, c.box_color = 8, c.data_color = 10, c.fill_color = 0;
  std::vector<int32_t> entries(64);
  for (int k = 0; k < 64; ++k) entries[size_t(k)] = 16 + k;
  tg_color_table t{hi, lo, kTgNone, kTgNone, 64, 0, entries.data()};
  gdi::SetScreenFormat(gdi::ScreenFormat{1280, 1024, 24});
  if (gp_initPaletteState() != 0) return state.SkipWithError("palette");
  ColorMap* cmap = ColorMap::createFor(nullptr);
  if (tg_init_plot_3d(dev, 256, 0, &c, &t) != 0) return state.SkipWithError("set-up");
  cmap->free();
  gp_freePaletteState();
  t = tg_color_table{hi, lo, kTgNone, kTgNone, 64, 0, entries.data()};
  for (auto _ : state) {
    if (tg_do_plot_3d(dev, &m, 60, 0, 30, hi, lo, 0.3f, 1, 1, &c, &t) != 0) return state.SkipWithError("plot");
    benchmark::ClobberMemory();
  }
  gclose(dev);
  dm_free_data(&m);
}
BENCHMARK(BM_Mesh256)->Unit(benchmark::kMillisecond);

// A shaded relief of the benchmark map into a 24-bit buffer: flat (0) or oblique (1).
void BM_Solid1024(benchmark::State& state) {
  const bool oblique = state.range(0) != 0;
  std::vector<int32_t> values = bench::make_aperture_map();
  datamat m{bench::kSide * bench::kSide, windowInfo{0, 0, bench::kSide, bench::kSide}, values.data(), nullptr};
  gdi::SetScreenFormat(gdi::ScreenFormat{1280, 1024, 24});
  if (gp_initPaletteState() != 0) return state.SkipWithError("palette");
  std::vector<int32_t> entries(64);
  for (int k = 0; k < 64; ++k) entries[size_t(k)] = 16 + k;
  const tg_color_table t{1, 0, kTgNone, kTgNone, 64, 0, entries.data()};
  const int dev = gopen("/dev/null", 0, "SMDpixel", 0, 24);
  tg_smd_buffer b{int16_t(oblique ? 1400 : bench::kSide), int16_t(oblique ? 700 : bench::kSide), nullptr, 0, 0};
  if (dev < 0 || tg_smd_alloc(dev, &b) != 0) return state.SkipWithError("device");
  for (auto _ : state) {
    tg_smd_fill_color(&b, 0);
    if (oblique)
      tg_plot_solid_oblique(&m, &b, &t, 0);
    else
      tg_plot_solid(&m, &b, 1, 0, 0, 1, &t, 0);
    benchmark::DoNotOptimize(b.data[0]);
  }
  gclose(dev);
  gp_freePaletteState();
}
BENCHMARK(BM_Solid1024)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
