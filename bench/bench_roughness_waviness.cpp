// The roughness/waviness map cell's whole processing on 512 x 512, 1024 x 1024 and 2048 x 2048
// maps with a few holes: plane removal, a 7 x 7 median, hole fill, then one forward FFT shared by
// the three bands (both cutoffs on, Gaussian edges) with their peak/valley, area and surface-area
// results.
// bench/scipy_roughness_waviness_bench.py runs this program and numpy/scipy doing the same steps
// and prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "app/app.h"
#include "cells/roughness_waviness/adv_text_mat.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "units/no_value.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// Tilt and waves of 128, 16 and 3 pixels along both axes; every 997th point no data.
void fill_map(datamat& m, int side) {
  dm_free_data(&m);
  m.window = windowInfo{0, 0, static_cast<int16_t>(side), static_cast<int16_t>(side)};
  if (dm_alloc_data(&m)) std::abort();
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      double z = 3.0 * x - 2.0 * y;
      for (auto [p, a] : {std::pair{128.0, 2000.0}, {16.0, 600.0}, {3.0, 150.0}})
        z += a * (std::sin(2 * M_PI * x / p) + std::sin(2 * M_PI * y / p));
      const int64_t k = int64_t(y) * side + x;
      m.matrix[k] = k % 997 == 500 ? kNoData : int32_t(std::floor(z + 0.5));
    }
}

void BM_Process(benchmark::State& state) {
  if (!rt::freeze_classes()) std::abort();
  const int side = int(state.range(0));
  App* app = App::staticClass()->perform(rt::sel<"new">).as<App>();
  app->lateralRes(1e-6);
  fill_map(app->map(), side);
  app->markDataValid(1);
  AdvTextMatDC* c = AdvTextMatDC::masterModelNew(nullptr, app);
  app->addChild(c);
  static_cast<SelPC*>(c->cell("P_FILTER_MODE"))->selectionKey(2);
  static_cast<SelPC*>(c->cell("P_LP_FILTER_MODE"))->selectionKey(2);
  static_cast<NumPC*>(c->cell("P_CUTOFF_WAVE"))->number(80e-6);
  static_cast<NumPC*>(c->cell("P_LP_WAVE"))->number(8e-6);
  static_cast<SelPC*>(c->cell("P_FILTER_CUTOFF"))->selectionKey(2);
  static_cast<SelPC*>(c->cell("P_CALC_LO"))->selectionKey(1);
  static_cast<SelPC*>(c->cell("P_CALC_HI"))->selectionKey(1);
  static_cast<SelPC*>(c->cell("P_FILTER_SIZE"))->selectionKey(7);
  static_cast<SelPC*>(c->cell("P_FILTER_TYPE"))->selectionKey(1);
  static_cast<SelPC*>(c->cell("P_DATA_FILL"))->selectionKey(1);
  // One run first, so that the buffers the cell keeps exist before the timing.
  userAbortFlag = 0;
  c->process();
  if (!c->dataValid()) state.SkipWithError("processing failed");
  for (auto _ : state) {
    userAbortFlag = 0;
    c->process();
    if (!c->dataValid()) state.SkipWithError("processing failed");
    benchmark::DoNotOptimize(c->resultValue(adv_text::kRSurfAreaRatio));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
  app->freeChildren();
  app->free();
}
BENCHMARK(BM_Process)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
