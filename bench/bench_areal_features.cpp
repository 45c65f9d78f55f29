// The peaks/valleys and summits cells' whole processing of a 2048 x 2048 roughness map with about
// 5300 peaks, 5300 valleys and 5300 summits (a product of two sinusoids: blobs parted by the zero
// lines), with and without the shapes, and the re-sort alone. bench/scipy_areal_features_bench.py
// runs this program and scipy.ndimage.label with its per-label reductions on the same thresholded
// maps and prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "app/app.h"
#include "cells/roughness_waviness/areal_features.h"
#include "core/record_alloc.h"
#include "model/startup/abort_check.h"
#include "runtime/class.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

void fill_map(datamat& m, int side) {
  dm_free_data(&m);
  m.window = windowInfo{0, 0, static_cast<int16_t>(side), static_cast<int16_t>(side)};
  if (dm_alloc_data(&m)) std::abort();
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      m.matrix[int64_t(y) * side + x] =
          int32_t(std::floor(500 * std::sin(2 * M_PI * x / 37) * std::sin(2 * M_PI * y / 43) + 0.5));
}

template <typename Cell>
Cell* make(App* app) {
  rt::Object* o = Cell::staticClass()
                      ->perform(rt::sel<"masterModel:lateralUnitsConverter:linearUnitsConverter:"
                                        "heightUnitsConverter:slopeUnitsConverter:areaUnitsConverter:"
                                        "invAreaUnitsConverter:">,
                                app, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
                      .obj();
  auto* c = static_cast<Cell*>(o);
  app->addChild(c);
  return c;
}

App* make_app(int side) {
  if (!rt::freeze_classes()) std::abort();
  App* app = App::staticClass()->perform(rt::sel<"new">).as<App>();
  app->lateralRes(1e-6);
  fill_map(app->map(), side);
  app->markDataValid(1);
  return app;
}

void run(benchmark::State& state, DataCell* c) {
  userAbortFlag = 0;
  c->dataStale(1);
  c->requestData();
  if (!c->dataValid()) state.SkipWithError("processing failed");
}

void BM_PeaksValleys(benchmark::State& state) {
  App* app = make_app(int(state.range(0)));
  auto* c = make<PeaksValleysDC>(app);
  static_cast<NumPC*>(c->cell("P_MAX_PEAKS_VALLEYS"))->number(10000);
  // A band of 2 counts: the zero lines between the blobs belong to neither kind.
  static_cast<NumPC*>(c->cell("P_REFERENCE_BAND"))->number(2);
  static_cast<BoolPC*>(c->cell("P_CALC_EXTS"))->state(int32_t(state.range(1)));
  run(state, c);
  for (auto _ : state) {
    run(state, c);
    benchmark::DoNotOptimize(c->nPeaks());
  }
  state.counters["peaks"] = double(c->nPeaks());
  state.counters["valleys"] = double(c->nValleys());
  app->freeChildren();
  app->free();
}
BENCHMARK(BM_PeaksValleys)->Args({2048, 0})->Args({2048, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// A change of the sort key only: the kept features are sorted again.
void BM_PeaksValleysResort(benchmark::State& state) {
  App* app = make_app(int(state.range(0)));
  auto* c = make<PeaksValleysDC>(app);
  static_cast<NumPC*>(c->cell("P_MAX_PEAKS_VALLEYS"))->number(10000);
  // A band of 2 counts: the zero lines between the blobs belong to neither kind.
  static_cast<NumPC*>(c->cell("P_REFERENCE_BAND"))->number(2);
  run(state, c);
  auto* key = static_cast<SelPC*>(c->cell("P_SORT_KEY"));
  int32_t k = 0;
  for (auto _ : state) {
    key->selectionKey(k = k == 0 ? 2 : 0);
    userAbortFlag = 0;
    c->requestData();
    benchmark::DoNotOptimize(c->nPeaks());
  }
  app->freeChildren();
  app->free();
}
BENCHMARK(BM_PeaksValleysResort)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Summits(benchmark::State& state) {
  App* app = make_app(int(state.range(0)));
  auto* c = make<SummitsDC>(app);
  static_cast<NumPC*>(c->cell("P_MAX_SUMMITS"))->number(50000);
  run(state, c);
  for (auto _ : state) {
    run(state, c);
    benchmark::DoNotOptimize(c->nSummits());
  }
  state.counters["summits"] = double(c->nSummits());
  app->freeChildren();
  app->free();
}
BENCHMARK(BM_Summits)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
