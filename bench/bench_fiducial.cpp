// The fiducial pattern search: a 50 x 50 pattern over a 500 x 500 search window, every offset
// scored by the direct sum (451 x 451 offsets x 2500 products), threads over rows.
// bench/numpy_fiducial_bench.py times a numpy brute force of the same sums on the same maps.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "analysis/slider/fiducial.h"
#include "core/record_alloc.h"

namespace {

constexpr int kSide = 500, kPattern = 50, kAt = 217;

// The same formulas as the numpy script: a rough ground with the pattern planted at (217, 217).
int32_t pattern_value(int r, int c) { return (r * 37 + c * 91) % 500; }
int32_t ground_value(int r, int c) { return (r * 7919 + c * 104729) % 97; }

void BM_FidFindPattern(benchmark::State& state) {
  datamat m, p;
  dm_init_data(&m);
  dm_init_data(&p);
  m.window = {0, 0, kSide, kSide};
  p.window = {0, 0, kPattern, kPattern};
  if (dm_alloc_data(&m) || dm_alloc_data(&p)) {
    state.SkipWithError("no memory");
    return;
  }
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) m.matrix[r * kSide + c] = ground_value(r, c);
  for (int r = 0; r < kPattern; ++r)
    for (int c = 0; c < kPattern; ++c)
      m.matrix[(kAt + r) * kSide + kAt + c] = p.matrix[r * kPattern + c] = pattern_value(r, c);
  const windowInfo search = m.window;
  double x = 0, y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fid_find_pattern(&m, &search, &p, 50, nullptr, &x, &y));
  }
  state.counters["x"] = x;
  state.counters["y"] = y;
  dm_free_data(&m);
  dm_free_data(&p);
}
BENCHMARK(BM_FidFindPattern)->Unit(benchmark::kMillisecond)->UseRealTime();

// The script's pattern search at a camera's size: a 64 x 64 pattern planted at (401, 577) in a
// 1024 x 1024 map, the same search as above (the correlation coefficient at every offset).
// bench/skimage_pattern_match_bench.py times scikit-image's match_template on the same arrays.
constexpr int kBigSide = 1024, kBigPattern = 64, kBigRow = 401, kBigCol = 577;
int32_t big_ground(int r, int c) { return (r * 7919 + c * 104729) % 997; }
int32_t big_pattern(int r, int c) { return (r * 37 + c * 91) % 1000 - 500; }

void BM_FidMatchPattern(benchmark::State& state) {
  datamat m, p;
  dm_init_data(&m);
  dm_init_data(&p);
  m.window = {0, 0, kBigSide, kBigSide};
  p.window = {0, 0, kBigPattern, kBigPattern};
  if (dm_alloc_data(&m) || dm_alloc_data(&p)) {
    state.SkipWithError("no memory");
    return;
  }
  for (int r = 0; r < kBigSide; ++r)
    for (int c = 0; c < kBigSide; ++c) m.matrix[r * kBigSide + c] = big_ground(r, c);
  for (int r = 0; r < kBigPattern; ++r)
    for (int c = 0; c < kBigPattern; ++c)
      m.matrix[(kBigRow + r) * kBigSide + kBigCol + c] = p.matrix[r * kBigPattern + c] = big_pattern(r, c);
  const windowInfo search = m.window;
  double x = 0, y = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fid_find_pattern(&m, &search, &p, 50, nullptr, &x, &y));
  }
  state.counters["x"] = x;
  state.counters["y"] = y;
  dm_free_data(&m);
  dm_free_data(&p);
}
BENCHMARK(BM_FidMatchPattern)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
