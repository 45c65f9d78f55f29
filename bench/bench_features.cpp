// Feature analyses over a 1024 x 1024 height map with a circular aperture and 5 % holes: the
// summit search (every point against its four neighbours), the peak regions above a level
// (limits, region connection and region growing) and the ten-point height of every row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "aperture_map.h"

#include "analysis/texture/statistics/areal_peak_valley.h"
#include "analysis/texture/regions/peak_valley_regions.h"
#include "analysis/texture/regions/summits.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/records.h"

namespace {

using bench::kSide;

struct Fixture {
  std::vector<int32_t> buf = bench::make_aperture_map();
  datamat m{};
  Fixture() {
    m.window = {0, 0, kSide, kSide};
    m.size = kSide * kSide;
    m.matrix = buf.data();
  }
};

Fixture& map() {
  static Fixture f;
  return f;
}

void BM_FindSummits(benchmark::State& state) {
  const int32_t capacity = 1 << 20;
  std::vector<summitInfo> out(capacity);
  int32_t count = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_find_summits(&map().m, 1.0f, int32_t(state.range(0)), INT32_MIN, capacity,
                                             out.data(), &count));
  }
  state.counters["summits"] = count;
}
BENCHMARK(BM_FindSummits)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

// Points above about 4000 (the level is half the threshold): the upper side of the tilted
// paraboloid, its edge broken up by the noise into many small regions.
void BM_FindPeakRegions(benchmark::State& state) {
  datamat work;
  dm_init_data(&work);
  work.window = map().m.window;
  (void)dm_alloc_data(&work);
  pvRegionList list{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(pv_find_peaks(&map().m, 8000, kNoData, kNoData, 1, 0, 1 << 20, &work, &list, 0));
  }
  state.counters["regions"] = list.count;
  pv_region_list_free(&list);
  dm_free_data(&work);
}
BENCHMARK(BM_FindPeakRegions)->Unit(benchmark::kMillisecond);

void BM_RzRows(benchmark::State& state) {
  double out = 0;
  for (auto _ : state) benchmark::DoNotOptimize(mt_rz_rows(&map().m, nullptr, &out));
}
BENCHMARK(BM_RzRows)->Unit(benchmark::kMillisecond);

}  // namespace
