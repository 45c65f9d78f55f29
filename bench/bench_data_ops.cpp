// The two heavy data operations at realistic sizes: averaging 32 phase maps of 512², 1024² and
// 2048² (a sixteenth of each map without data) in exact double sums with a per-point count, then
// the rounded average of the points at least 2 maps hold, on 1 and 4 threads; and a 37-term
// Zernike surface over a 1024 x 1024 map. bench/numpy_data_ops_bench.py times numpy on the same work (masked sum and
// count; polynomial evaluation) and runs this program, so both figures come from one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/texture/fits/zernike_surface.h"
#include "core/map/matrix_average.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"

namespace {

constexpr int16_t kSide = 1024;
constexpr int kFiles = 32;

struct Maps {
  std::vector<datamat> maps;
  doublemat sum{};
  shortmat count{};
  datamat out{};
  explicit Maps(int16_t side) : maps(kFiles) {
    const windowInfo w{0, 0, side, side};
    uint32_t h = 79;
    for (datamat& m : maps) {
      m.window = w;
      (void)dm_alloc_data(&m);
      for (int32_t i = 0; i < m.size; ++i) {
        h = h * 1664525u + 1013904223u;
        m.matrix[i] = (h >> 28) == 0 ? kNoData : int32_t(h >> 5) - (1 << 26);
      }
    }
    sum.window = count.window = out.window = w;
    (void)dm_alloc_double(&sum);
    (void)dm_alloc_short(&count);
    (void)dm_alloc_data(&out);
  }
  ~Maps() {
    for (datamat& m : maps) dm_free_data(&m);
    dm_free_double(&sum);
    dm_free_short(&count);
    dm_free_data(&out);
  }
};

// state.range(0): the side; state.range(1): the threads.
void BM_AverageFiles(benchmark::State& state) {
  Maps s(int16_t(state.range(0)));
  u_set_parallel_threads(int32_t(state.range(1)));
  for (auto _ : state) {
    mt_fill_short(&s.count, 0);
    for (const datamat& m : s.maps) benchmark::DoNotOptimize(mt_accumulate(&m, &s.sum, &s.count));
    benchmark::DoNotOptimize(mt_average(&s.out, &s.sum, &s.count, 2));
  }
  u_set_parallel_threads(0);
}

void BM_ZernikeSurface37(benchmark::State& state) {
  datamat m{};
  m.window = {0, 0, kSide, kSide};
  (void)dm_alloc_data(&m);
  zerngenInfo z{};
  z.nterms = 37;
  for (int i = 0; i < 37; ++i) z.coef[i] = 100.0 * (i + 1) * (i % 2 ? -1 : 1);
  z.center_x = z.center_y = -1;
  z.radius2 = -1;
  for (auto _ : state) benchmark::DoNotOptimize(zernike_surface(&m, &z, 0));
  dm_free_data(&m);
}

}  // namespace

BENCHMARK(BM_AverageFiles)
    ->ArgNames({"side", "threads"})
    ->ArgsProduct({{512, 1024, 2048}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ZernikeSurface37)->Unit(benchmark::kMillisecond)->UseRealTime();
