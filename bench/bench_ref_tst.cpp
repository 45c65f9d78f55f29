// One processing run of the test/reference data set on the 1024 x 1024 aperture map (5 % holes)
// with a step of 20000 counts over its right half: "Histogram" mode with the reference and test
// areas in two level bands, without a filter and with a 49 x 49 median low pass of the combined
// map; and "Editor" mode with a circular test mask and a rectangular reference mask; each run then
// processes the areas (their fits, peaks and valleys, and the combined map rebuilt from them). The
// areas' maps are the data set's own and are reused from run to run. bench/scipy_ref_tst_bench.py runs
// this program and numpy/scipy doing the same steps, and prints the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "aperture_map.h"

#include "app/app.h"
#include "cells/testref/ph_ref_tst_dc.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

using bench::kSide;
constexpr int32_t kStep = 20000;

struct Inputs {
  std::vector<int32_t> values = bench::make_aperture_map();
  datamat map{};
  mask test{}, reference{};
  Inputs() {
    for (int y = 0; y < kSide; ++y)
      for (int x = kSide / 2; x < kSide; ++x)
        if (int32_t& v = values[size_t(y) * kSide + x]; v != kNoData) v += kStep;
    map.window = {0, 0, kSide, kSide};
    map.size = kSide * kSide;
    map.matrix = values.data();
    for (mask* m : {&test, &reference}) {
      dm_init_mask(m);
      m->window = map.window;
      m->bits = 2;
      if (dm_alloc_mask(m)) std::abort();
    }
    // Rows are stored bottom-up.
    auto at = [](mask& m, int x, int y) -> uint8_t& {
      return m.matrix[(kSide - 1 - y) * mask_padded_width(m.window) + x];
    };
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        at(test, x, y) = std::hypot(x - 300, y - 512) <= 200 ? 2 : 0;
        at(reference, x, y) = x >= 600 && x < 900 && y >= 300 && y < 700 ? 2 : 0;
      }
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
};

// The mask editor's two masks.
class Editor : public rt::Object {
  TS_OBJECT(Editor)
 public:
  void* testMask() { return &inputs().test; }
  void* referenceMask() { return &inputs().reference; }
};

class BenchApp : public App {
  TS_OBJECT(BenchApp)
 public:
  rt::Object* editor() { return editor_; }
  rt::Object* editor_ = nullptr;
};

enum Mode { kHistogram, kHistogramMedian, kEditor };

void run(benchmark::State& state, Mode mode) {
  if (!rt::freeze_classes()) std::abort();
  auto* app = rt::make<BenchApp>();
  app->lateralRes(1e-6);
  Source* source = rt::make<Source>();
  PhRefTstDC* ds = PhRefTstDC::masterModelConverters(nullptr, app, nullptr, nullptr, nullptr);
  ds->dataSource(source)->dataSelector(rt::sel<"datamatPtr">)->dataValidSelector(rt::sel<"dataValid">);
  auto sel = [&](const char* path, int32_t key) {
    static_cast<SelPC*>(ds->lookupCell((std::string("D_REF_TST_MAT/") + path).c_str()))->selectionKey(key);
  };
  auto num = [&](const char* path, double v) {
    static_cast<NumPC*>(ds->lookupCell((std::string("D_REF_TST_MAT/") + path).c_str()))->number(v);
  };
  if (mode == kEditor) {
    app->editor_ = rt::make<Editor>();
  } else {
    sel("P_SEGMENTATION/P_SEGMENTATION_MODE", 1);
    sel("P_SEGMENTATION/P_HISTOGRAM/P_HISTOGRAM_REMOVE", 0);
    num("P_SEGMENTATION/P_HISTOGRAM/P_HISTOGRAM_N_BINS", 256);
    // R the lower level (peak 2 from the top), T1 the upper one; the heights are counts here.
    num("P_SEGMENTATION/P_REFERENCE/P_REF_MASK_LO", -5000);
    num("P_SEGMENTATION/P_REFERENCE/P_REF_MASK_HI", kStep / 2);
    num("P_SEGMENTATION/P_TEST/P_TST_MASK_LO", kStep / 2);
    num("P_SEGMENTATION/P_TEST/P_TST_MASK_HI", 2 * kStep);
  }
  if (mode == kHistogramMedian) {
    sel("P_FILTER/P_FILTER", 1);
    sel("P_FILTER/P_FILTER_TYPE", 1);
    sel("P_FILTER/P_FILTER_SIZE", 49);
    // Trimmed, every point would lose its value: each 49 x 49 window holds some of the holes.
    static_cast<BoolPC*>(ds->lookupCell("D_REF_TST_MAT/P_FILTER/P_FILTER_TRIM"))->state(0);
  }
  ds->process();
  if (!ds->dataValid() || !ds->areaValid(1)) state.SkipWithError("processing failed");
  for (auto _ : state) {
    ds->dataStale(1);
    ds->process();
    benchmark::DoNotOptimize(ds->areaMap(1)->matrix);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
  ds->freeChildren();
  ds->free();
  source->free();
  if (app->editor_) app->editor_->free();
  app->free();
}
void BM_RefTstHistogram(benchmark::State& state) { run(state, kHistogram); }
void BM_RefTstHistogramMedian49(benchmark::State& state) { run(state, kHistogramMedian); }
void BM_RefTstEditor(benchmark::State& state) { run(state, kEditor); }
BENCHMARK(BM_RefTstHistogram)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefTstHistogramMedian49)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefTstEditor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TS_CLASS(Source, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("dataValid", dataValid),
         TS_OP("datamatPtr", datamatPtr));
TS_CLASS(Editor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", testMask),
         TS_OP("referenceMask", referenceMask));
TS_CLASS(BenchApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("maskEditor", editor));
