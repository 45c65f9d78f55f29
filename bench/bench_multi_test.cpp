// A pass of the multi-test map over a 1024 x 1024 connected map with ten configured nodes, each a
// test rectangle and a reference rectangle with the plane fitted on the reference removed from both
// (the masks files loaded into the shared editor, the areas cut out, cleaned, fitted, their peak and
// valley found). bench/numpy_multi_test_bench.py times numpy doing the same ten cuts, fits and
// peak-to-valleys and prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/masks/mask_editor.h"
#include "aperture_map.h"
#include "cells/testref/ph_multi_tst_dc.h"
#include "cells/testref/ph_multi_tst_node.h"
#include "core/record_alloc.h"
#include "masks/figure.h"
#include "runtime/ord_cltn.h"
#include "runtime/char_string.h"
#include "runtime/class.h"
#include "views/params/fname_pc.h"
#include "views/params/sel_pc.h"

namespace {

using bench::kSide;

struct Set {
  App* app = nullptr;
  PhMultiTstDC* ds = nullptr;
  Set() {
    app = static_cast<App*>(rt::class_named("App")->create());
    app->camera() = cameraParams{1e-5f, 1e-5f, kSide, kSide};
    ds = PhMultiTstDC::make(nullptr, app, nullptr, nullptr, nullptr);
    app->addChild(ds);
    ds->dataSelector(rt::sel<"cnmatPtr">);
    const std::vector<int32_t> values = bench::make_aperture_map();
    windowInfo w{0, 0, kSide, kSide};
    if (dm_resize_data(&app->map(), &w, 0)) std::abort();
    for (int i = 0; i < kSide * kSide; ++i) app->map().matrix[i] = values[size_t(i)];
    app->markDataValid(1);
    auto* e = static_cast<MaskEditor*>(ds->maskEditor());
    ds->masksDirPC()->string("/tmp");
    for (int id = 1; id <= 10; ++id) {
      // Node id's test rectangle in column id of a 5 x 2 layout, its reference beside it, each
      // node inside the aperture (neighbours may overlap: every node has its own masks).
      const double cx = 236 + ((id - 1) % 5) * 130, cy = 312 + ((id - 1) / 5) * 200;
      auto at = [](double x, double y) {
        return realPoint{float((x - (kSide / 2.0 - 0.5)) * 0.01), float((y - (kSide / 2.0 - 0.5)) * 0.01)};
      };
      e->reset();
      e->clearDefaultMask();
      e->dfltCursorExclude();
      e->addRectangleOf(1.2f, 2.0f, at(cx, cy))->isFilled(1);
      e->defineTstMask();
      e->clearDefaultMask();
      e->dfltCursorExclude();
      // Clearing gives the test figure back for editing: outlined, it stays out of the reference.
      rt::OrdCltn* drawn = e->figures();
      for (uint32_t i = 0; i < drawn->size(); ++i) static_cast<Figure*>(drawn->at(int(i)))->isFilled(0);
      e->addRectangleOf(0.6f, 2.0f, at(cx + 60, cy + 200))->isFilled(1);
      e->defineRefMask();
      const std::string name = "bench_multi_test_" + std::to_string(id) + ".mas";
      auto* p = rt::CharString::str(rt::CharString::staticClass(), ("/tmp/" + name).c_str());
      if (rt::Object* m = e->saveMasksTo(p)) m->free();
      p->free();
      const std::string n = std::to_string(id);
      static_cast<StrPC*>(ds->lookupCell(("D_MULTI_TST_MAT/P_TR" + n + "/P_TR" + n + "_SEG/P_TR" + n + "_MASK_FILE").c_str()))
          ->string(name.c_str());
      static_cast<SelPC*>(ds->lookupCell(("D_MULTI_TST_MAT/P_TR" + n + "/P_TR" + n + "_SEG/P_TR" + n + "_REM_SURF_TYPE").c_str()))
          ->selectionKey(3);
    }
    e->reset();
  }
};

void BM_MultiTestPass(benchmark::State& state) {
  if (!rt::freeze_classes()) std::abort();
  static Set set;
  for (auto _ : state) {
    set.ds->process();
    if (!set.ds->node(10)->testValid()) state.SkipWithError("node 10 did not process");
    benchmark::DoNotOptimize(set.ds->node(1)->testPeakval()->pv);
  }
}
BENCHMARK(BM_MultiTestPass)->Unit(benchmark::kMillisecond);

}  // namespace
