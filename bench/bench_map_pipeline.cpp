// The phase map cell's whole pipeline on the 1024 x 1024 aperture map: mask (a circle inside the
// aperture), one trim pass, plane fit and removal, spikes at 3 x rms, a 5 x 5 median low pass with
// trimmed edges, peak-to-valley, size, radius and the rms result. Beside it the same library
// calls made directly one after the other (what the cell adds is the difference), and each of
// them alone. bench/scipy_map_pipeline_bench.py runs this program and numpy/scipy doing the same
// steps, and prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "aperture_map.h"

#include "analysis/kernels/max_radius.h"
#include "analysis/matrix_filter.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "app/app.h"
#include "cells/phase/phase_map_cell.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_trim.h"
#include "core/map/spike_removal.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "results/numeric/num_dc.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

using bench::kSide;

// The map as a record and a mask of the circle of radius 450 about the centre: inside the
// aperture, so the mask step really masks and shrinks (a mask holding every data point would be
// skipped by the cell and leave it a larger window than the direct calls).
struct Inputs {
  std::vector<int32_t> values = bench::make_aperture_map();
  datamat map{};
  mask mk{};
  Inputs() {
    map.window = {0, 0, kSide, kSide};
    map.size = kSide * kSide;
    map.matrix = values.data();
    mk.window = {0, 0, kSide, kSide};
    mk.bits = 1;
    if (dm_alloc_mask(&mk)) std::abort();
    mt_fill_mask(&mk, 0);
    if (mt_set_mask_ring(&mk, nullptr, 511.5, 511.5, 0, 450, 1)) std::abort();
  }
};
Inputs& inputs() {
  static Inputs in;
  return in;
}

// Hands the map and the mask to the cell.
class Source : public rt::Object {
  TS_OBJECT(Source)
 public:
  void requestData() {}
  int32_t dataValid() const { return 1; }
  void* datamatPtr() { return &inputs().map; }
  void* maskPtr() { return &inputs().mk; }
};

constexpr double kSpikeFactor = 3.0;

void BM_Pipeline(benchmark::State& state) {
  if (!rt::freeze_classes()) std::abort();
  App* app = rt::make<App>();
  app->worldCoordExtent((uint32_t(kSide) << 16) | kSide);
  Source* source = rt::make<Source>();
  using namespace ph_options;
  PhMatDC* c = PhMatDC::masterModelOptionsResultsPlots(nullptr, app, kMask | kTrim | kRemoveSurface | kSpikes | kFilter,
                                                       0x1F | ph_results::kTilt, 0);
  c->dataSource(source)->dataSelector(rt::sel<"datamatPtr">);
  c->maskSelector(rt::sel<"maskPtr">);
  static_cast<NumPC*>(c->lookupCell("D_PH_MAT/P_TRIM_CNT"))->number(1);
  static_cast<BoolPC*>(c->lookupCell("D_PH_MAT/P_SPIKES"))->state(1);
  static_cast<NumPC*>(c->lookupCell("D_PH_MAT/P_SPIKE_VAL"))->number(kSpikeFactor);
  static_cast<SelPC*>(c->lookupCell("D_PH_MAT/P_FILTER"))->selectionKey(1);
  static_cast<SelPC*>(c->lookupCell("D_PH_MAT/P_FILTER_TYPE"))->selectionKey(1);
  static_cast<SelPC*>(c->lookupCell("D_PH_MAT/P_FILTER_SIZE"))->selectionKey(5);
  auto* rms = static_cast<NumDC*>(c->lookupCell("D_PH_MAT/D_RMS"));
  // One run first, so that the buffers the cell keeps exist before the timing.
  c->process();
  for (auto _ : state) {
    c->process();
    rms->process();
    if (!c->dataValid()) state.SkipWithError("pipeline failed");
    benchmark::DoNotOptimize(rms->number());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
  c->freeChildren();
  c->free();
  source->free();
  app->free();
}
BENCHMARK(BM_Pipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

// The steps, stage by stage; stage n runs steps 0..n-1 untimed and times step n (stage -1: all).
struct Chain {
  datamat m{};
  surfInfo plane{};
  peakvalInfo pv{};
  double rms = 0, radius = 0;
  Chain() { dm_init_data(&m); }
  ~Chain() { dm_free_data(&m); }
  int step(int n) {
    switch (n) {
      case 0: {
        if (int e = dm_resize_data(&m, &inputs().map.window, 1)) return e;
        return mt_copy(&inputs().map, &m);
      }
      case 1:
        if (int e = mt_mask_data(&inputs().mk, &m)) return e;
        return mt_shrink_to_data(&m);
      case 2: return mt_trim_data_mode(&m, nullptr, 1, 0);
      case 3: return fi_fit_poly_surf(&m, &m.window, FIT_PLANE, &plane, nullptr);
      case 4: {
        surfInfo f{};
        if (int e = fi_fit_poly_surf(&m, &m.window, FIT_PLANE, &f, nullptr)) return e;
        return mt_subtract_fit(&m, &m.window, &f, kNoData, kNoData);
      }
      case 5: {
        double r = 0;
        if (int e = mt_rms(&m, &m.window, &r)) return e;
        return mt_remove_spikes(&m, int32_t(kSpikeFactor * r + 0.5));
      }
      case 6: return mt_filter_median(&m, &m.window, 5, 5, 0, 0);
      case 7: {
        if (int e = pv_peakval(&m, &m.window, &pv)) return e;
        std::vector<const int32_t*> rows(size_t(m.window.height));
        for (int y = 0; y < m.window.height; ++y) rows[size_t(y)] = m.matrix + int64_t(y) * m.window.width;
        radius = std::sqrt(double(mt_max_radius2(m.window.height, m.window.width, (m.window.width - 1) >> 1,
                                                 (m.window.height - 1) >> 1, const_cast<int32_t* const*>(rows.data()))));
        return mt_rms(&m, &m.window, &rms);
      }
    }
    return 0;
  }
};
constexpr int kSteps = 8;

void BM_KernelChain(benchmark::State& state) {
  Chain chain;
  for (int n = 0; n < kSteps; ++n) (void)chain.step(n);
  for (auto _ : state)
    for (int n = 0; n < kSteps; ++n)
      if (chain.step(n)) state.SkipWithError("step failed");
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_KernelChain)->Unit(benchmark::kMillisecond)->UseRealTime();

// One kernel alone on the map as the steps before it leave it. 0 copy, 1 mask, 2 trim, 3 plane
// fit, 4 fit and removal, 5 rms and spikes, 6 median 5 x 5, 7 peak-to-valley, radius and rms.
void BM_Kernel(benchmark::State& state) {
  Chain chain;
  const int n = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i)
      if (chain.step(i)) state.SkipWithError("step failed");
    state.ResumeTiming();
    if (chain.step(n)) state.SkipWithError("step failed");
  }
}
BENCHMARK(BM_Kernel)->DenseRange(0, kSteps - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TS_CLASS(Source, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("requestData", requestData),
         TS_OP("dataValid", dataValid), TS_OP("datamatPtr", datamatPtr), TS_OP("maskPtr", maskPtr));
