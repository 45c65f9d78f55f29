// The test-surface map cell's processing of the 1024 x 1024 aperture map (5 % holes): plane
// removal with peak-to-valley and rms, and the same with a Gaussian spline low pass (automatic
// cut-off). Beside each, the library calls the cell makes, in a row, and each of them alone; what
// the cell adds is the difference. bench/scipy_test_map_bench.py runs this program and numpy/scipy
// doing the same steps, and prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "aperture_map.h"

#include "analysis/texture/filters/areal_gauss_filter.h"
#include "analysis/texture/statistics/areal_peak_valley.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "app/app.h"
#include "cells/test_map/test_map_cell.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "results/numeric/num_dc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"

namespace {

using bench::kSide;
constexpr double kPixel = 1e-6;  // metres per pixel

struct Inputs {
  std::vector<int32_t> values = bench::make_aperture_map();
  datamat map{};
  Inputs() {
    map.window = {0, 0, kSide, kSide};
    map.size = kSide * kSide;
    map.matrix = values.data();
  }
};
Inputs& inputs() {
  static Inputs in;
  return in;
}

class Source : public rt::Object {
  TS_OBJECT(Source)
 public:
  int32_t dataValid() const { return 1; }
  void* datamatPtr() { return &inputs().map; }
  void* windowInfoPtr() { return &inputs().map.window; }
};

// The cell with plane removal, and with filter 1 (low pass) of type 7 (automatic Gaussian spline)
// when filtered; the results a window shows beside the map are asked for in each run.
void run_cell(benchmark::State& state, bool filtered) {
  if (!rt::freeze_classes()) std::abort();
  App* app = rt::make<App>();
  app->lateralRes(kPixel);
  Source* source = rt::make<Source>();
  PhTstDC* c = PhTstDC::masterModelConverters(nullptr, app, nullptr, nullptr);
  c->dataSource(source)->dataSelector(rt::sel<"datamatPtr">);
  if (filtered) {
    static_cast<SelPC*>(c->lookupCell("D_PH_TST_MAT/P_FILTER"))->selectionKey(1);
    static_cast<SelPC*>(c->lookupCell("D_PH_TST_MAT/P_FILTER_TYPE"))->selectionKey(7);
  }
  auto* pv = static_cast<DataCell*>(c->lookupCell("D_PH_TST_MAT/D_PV_ATTR"));
  auto* rms = static_cast<NumDC*>(c->lookupCell("D_PH_TST_MAT/D_RMS"));
  c->process();
  for (auto _ : state) {
    c->process();
    pv->process();
    rms->process();
    if (!c->dataValid()) state.SkipWithError("processing failed");
    benchmark::DoNotOptimize(rms->number());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
  c->freeChildren();
  c->free();
  source->free();
  app->free();
}
void BM_TestMap(benchmark::State& state) { run_cell(state, false); }
void BM_TestMapFiltered(benchmark::State& state) { run_cell(state, true); }
BENCHMARK(BM_TestMap)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestMapFiltered)->Unit(benchmark::kMillisecond)->UseRealTime();

// The calls the cell makes, step by step: 0 copy of the source, 1 the unfiltered copy, 2 data
// window and fits, 3 plane removal, 4 peak-to-valley, 5 sub-window heights (both passes run 2 to
// 5 once each: the unfiltered and the filtered), 6 the spline filter with its edge trim, 7 rms.
struct Chain {
  datamat m{}, local{};
  allSurfInfo fits{};
  peakvalInfo pv{};
  double rms = 0, spt = 0;
  bool filtered;
  explicit Chain(bool f) : filtered(f) {
    dm_init_data(&m);
    dm_init_data(&local);
  }
  ~Chain() {
    dm_free_data(&m);
    dm_free_data(&local);
  }
  static int pass(datamat* a, allSurfInfo* fits, peakvalInfo* pv, int part) {
    windowInfo w{};
    if (int e = mt_find_data_window(a, nullptr, &w)) return e;
    switch (part) {
      case 2: return fi_fit_all_surfs(a, &w, fits);
      case 3: {
        surfInfo plane{};
        plane.type = 1;
        plane.offset = fits->pln_offset;
        plane.x_coef = fits->pln_x_coef;
        plane.y_coef = fits->pln_y_coef;
        plane.center_x = fits->center_x;
        plane.center_y = fits->center_y;
        return mt_subtract_fit(a, &w, &plane, -67108864, 67108863);
      }
      case 4: return pv_peakval(a, &w, pv);
      case 5: {
        double v[7];
        return pv_iso_cells(a, &w, 5, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]);
      }
    }
    return 0;
  }
  int step(int n) {
    switch (n) {
      case 0:
        if (int e = dm_resize_data(&m, &inputs().map.window, 1)) return e;
        return mt_extract(&inputs().map, &m);
      case 1:
        dm_free_data(&local);
        return dm_clone(&m, &local);
      case 2:
      case 3:
      case 4:
      case 5:
        if (int e = pass(&local, &fits, &pv, n)) return e;
        return pass(&m, &fits, &pv, n);
      case 6: {
        if (!filtered) return 0;
        int side = 0;
        if (int e = mt_min_side(&m, &side)) return e;
        if (int e = mt_filter_gauss(&m, kPixel * 1e6, kPixel * 1000.0 / (30.0 / side), HUGE_VAL, 0.625242, 4.447806654,
                                    0, 1, 1, 100))
          return e;
        return mt_trim_data_mode(&m, nullptr, 5, 1);
      }
      case 7: return mt_rms(&m, &m.window, &rms);
    }
    return 0;
  }
};
constexpr int kSteps = 8;
// The filter runs before the second pass in the cell; here after it: the figures are the same
// work on maps of the same size.

void chain(benchmark::State& state, bool filtered) {
  Chain c(filtered);
  for (int n = 0; n < kSteps; ++n) (void)c.step(n);
  for (auto _ : state)
    for (int n = 0; n < kSteps; ++n)
      if (c.step(n)) state.SkipWithError("step failed");
}
void BM_KernelChain(benchmark::State& state) { chain(state, false); }
void BM_KernelChainFiltered(benchmark::State& state) { chain(state, true); }
BENCHMARK(BM_KernelChain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KernelChainFiltered)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step alone, the steps before it run untimed.
void BM_Kernel(benchmark::State& state) {
  Chain c(true);
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i)
      if (c.step(i)) state.SkipWithError("step failed");
    state.ResumeTiming();
    if (c.step(n)) state.SkipWithError("step failed");
  }
}
BENCHMARK(BM_Kernel)->DenseRange(0, kSteps - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TS_CLASS(Source, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("datamatPtr", datamatPtr), TS_OP("windowInfoPtr", windowInfoPtr));
