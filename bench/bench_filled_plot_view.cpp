// The filled plot window at work: the benchmark map (1024 x 1024) drawn by the filled plot view in
// a 1024 x 768 plot layer with its colour scale and colour fit, on a headless screen. "Steady" is a
// redraw of the same data (the colour-fit levels are kept for the map's time stamp); "new data"
// recomputes the cell first, so the levels are worked out again as after a measurement. The peer
// is bench/matplotlib_filled_view_bench.py (imshow with a colour bar, Agg, the same buffer size).
#include <benchmark/benchmark.h>

#include <vector>

#include "aperture_map.h"
#include "headless_screen.h"
#include "plot_cells/plot_data_cells.h"
#include "runtime/ord_cltn.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/plots/fc_plot_vw.h"
#include "views/plots/fc_plot_vw_cfg.h"

namespace {

struct Scene {
  bench::HeadlessScreen screen;
  std::vector<int32_t> values = bench::make_aperture_map();
  datamat map{bench::kSide * bench::kSide, windowInfo{0, 0, bench::kSide, bench::kSide}, values.data(), nullptr};
  FcPlotDC* cell = nullptr;
  FcPlotVw* view = nullptr;
  Scene() {
    cell = FcPlotDC::masterModelUnits(nullptr, rt::make<rt::OrdCltn>(), 0, nullptr, 0, nullptr);
    cell->dataPtr(&map);
    auto* cfg = static_cast<FcPlotVwCfg*>(Config::createInterfaceFor(FcPlotVwCfg::staticClass(), cell, nullptr));
    cfg->zoomOn(1)->showScales(1)->colorFit(1);
    view = static_cast<FcPlotVw*>(PlotVw::createViewOf(FcPlotVw::staticClass(), cfg, nullptr));
    view->attachTo(screen.root);
    const PT inner = view->plotLayer()->extent(), outer = view->extent();
    view->extent(pt_make(pt_x(outer) - pt_x(inner) + 1024, pt_y(outer) - pt_y(inner) + 768));
    view->show();
  }
};

Scene& scene() {
  static Scene* s = new Scene;
  return *s;
}

void BM_FilledPlotDraw(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) s.view->draw();
  state.counters["width"] = s.view->plotLayer()->imagePtr()->width;
  state.counters["height"] = s.view->plotLayer()->imagePtr()->height;
}
BENCHMARK(BM_FilledPlotDraw)->Unit(benchmark::kMillisecond);

void BM_FilledPlotDrawNewData(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) {
    s.cell->reset();
    s.cell->requestData();
    s.view->draw();
  }
}
BENCHMARK(BM_FilledPlotDrawNewData)->Unit(benchmark::kMillisecond);

}  // namespace
