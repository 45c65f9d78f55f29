// The robust peak-to-valley of a 1024 x 1024 map with spikes: the 36-term fit, the residual and
// fit surfaces, the searched band and the clip, as one request of the map cell. The map is the
// file named by $PVR_BENCH_MAP (int32, row by row; bench/numpy_pvr_bench.py writes it and times
// numpy on it beside this program), else the shared aperture map with 4000 spikes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "aperture_map.h"

#include "app/app.h"
#include "cells/figure/pvr_map.h"
#include "core/record_alloc.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "views/params/sel_pc.h"

namespace {

class PvrBenchSource : public DataCell {
  TS_OBJECT(PvrBenchSource)
 public:
  DataCell* process() override {
    setDataValid(1);
    return this;
  }
  void* datamatPtr() { return &map; }
  rt::Object* removeTypePC() { return removal; }
  datamat map{};
  SelPC* removal = nullptr;
};

}  // namespace

TS_CLASS(PvrBenchSource, DataCell, "#SS@@@@**$*@@@@@c@@iiciidddii@@", rt::Archivable::no, TS_FIELDS(),
         TS_OP("datamatPtr", datamatPtr), TS_OP("removeTypePC", removeTypePC));

namespace {

std::vector<int32_t> bench_map() {
  std::vector<int32_t> v(size_t(bench::kSide) * bench::kSide);
  if (const char* path = std::getenv("PVR_BENCH_MAP")) {
    std::ifstream in(path, std::ios::binary);
    if (in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(int32_t)))) return v;
  }
  v = bench::make_aperture_map(10);
  for (int i = 0; i < 4000; ++i) {
    int32_t& z = v[bench::mix(i, 7) % v.size()];
    if (dm_valid(z)) z += i % 2 ? 25000 : -20000;
  }
  return v;
}

void BM_PvrRequest(benchmark::State& state) {
  if (!rt::freeze_classes()) std::abort();
  App* app = rt::make<App>();
  auto* source = static_cast<PvrBenchSource*>(DataCell::masterModelNew(PvrBenchSource::staticClass(), app));
  source->removal = SelPC::withEntries("P_REMOVE_TYPE", "Remove:", {{7, "Power"}});
  source->removal->selectionKey(7);
  dm_init_data(&source->map);
  source->map.window = {0, 0, bench::kSide, bench::kSide};
  if (dm_alloc_data(&source->map)) {
    state.SkipWithError("no memory");
    return;
  }
  const std::vector<int32_t> v = bench_map();
  std::copy(v.begin(), v.end(), source->map.matrix);
  PvrDC* c = PvrDC::make(nullptr, app);
  source->addChild(c);
  for (auto _ : state) {
    c->dataStale(1);
    c->requestData();
    if (!c->clipDataValid()) state.SkipWithError("no clipped map");
    benchmark::DoNotOptimize(c->clippedCount());
  }
  state.counters["clipped"] = c->clippedCount();
  source->freeChildren();
  source->removal->free();
  dm_free_data(&source->map);
  source->free();
  app->free();
}
BENCHMARK(BM_PvrRequest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
