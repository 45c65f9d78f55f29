// The profile plot window at work: a 10^6-point trace (a noisy sine, as a long profile) drawn with
// its axes by the profile plot view into a 1024 x 768 plot layer on a headless screen. "Draw" is the
// full cycle a new measurement causes: the curve copied from the cell, its extremes, the axes, the
// scaling into plotted values and the trace. The peer is bench/matplotlib_profile_plot_bench.py
// (plot on the Agg backend into a buffer of the same size).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/record_alloc.h"
#include "headless_screen.h"
#include "plot_cells/plot_data_cells.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "runtime/ord_cltn.h"
#include "toolkit/layers/graphic_layer.h"
#include "views/plots/profile_plot_vw.h"
#include "views/plots/profile_plot_vw_cfg.h"

class BenchCurveSource : public rt::Object {
  TS_OBJECT(BenchCurveSource)
 public:
  bool sharable() const override { return true; }
  void requestData() {}
  int32_t dataValid() const { return 1; }
  void* curves() { return &curves_; }
  CurveCltn curves_;
};
TS_CLASS(BenchCurveSource, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("curves", curves));

namespace {

constexpr int32_t kPoints = 1000000;

struct Scene {
  bench::HeadlessScreen screen;
  BenchCurveSource* source = rt::make<BenchCurveSource>();
  D2PlotDC* cell = nullptr;
  D2PlotVw* view = nullptr;
  Scene() {
    flt_pnt2_ary c{};
    if (dm_resize_flt_pnt2_ary(&c, kPoints, 0) != 0) return;
    // The same curve as the peer: sin(x / 5000) plus a deterministic ripple.
    for (int32_t i = 0; i < kPoints; ++i)
      c.items[i] = {float(i), float(std::sin(i / 5000.0) + 0.1 * std::sin(i * 0.7))};
    c.count = kPoints;
    source->curves_.push_back(c);
    cell = D2PlotDC::masterModelUnits(nullptr, rt::make<rt::OrdCltn>(), 0, nullptr, 0, nullptr);
    cell->dataSource(source);
    cell->dataSelector(rt::sel<"curves">);
    cell->process();
    auto* cfg = static_cast<D2PlotVwCfg*>(Config::createInterfaceFor(D2PlotVwCfg::staticClass(), cell, nullptr));
    view = static_cast<D2PlotVw*>(PlotVw::createViewOf(D2PlotVw::staticClass(), cfg, nullptr));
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

void BM_ProfilePlotDraw(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) s.view->draw();
  state.counters["points"] = kPoints;
  state.counters["width"] = s.view->plotLayer()->imagePtr()->width;
  state.counters["height"] = s.view->plotLayer()->imagePtr()->height;
}
BENCHMARK(BM_ProfilePlotDraw)->Unit(benchmark::kMillisecond);

}  // namespace
