// The two-sphere calculation on five 1024 x 1024 maps (a cat's eye and four confocal maps, a tenth
// of each without data): copies, common window, the half and quarter turns about the fiducial and
// the pair sums. bench/numpy_two_sphere_bench.py times a numpy transcription of the same steps and
// runs this program, so both figures come from one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/procedures/absolute_tests.h"
#include "core/record_alloc.h"

namespace {

constexpr int16_t kSide = 1024;

struct Series {
  datamat maps[5]{};
  datamat result{};
  Series() {
    uint32_t h = 97;
    for (datamat& m : maps) {
      dm_init_data(&m);
      m.window = {0, 0, kSide, kSide};
      (void)dm_alloc_data(&m);
      for (int32_t i = 0; i < m.size; ++i) {
        h = h * 1664525u + 1013904223u;
        m.matrix[i] = (h >> 28) == 0 ? kNoData : int32_t(h >> 12) - (1 << 19);
      }
    }
    dm_init_data(&result);
  }
  ~Series() {
    for (datamat& m : maps) dm_free_data(&m);
    dm_free_data(&result);
  }
};

void BM_TwoSphere(benchmark::State& state) {
  Series s;
  const datamat* in[5] = {&s.maps[0], &s.maps[1], &s.maps[2], &s.maps[3], &s.maps[4]};
  for (auto _ : state) {
    if (abs_two_sphere(in, 500, 520, true, false, &s.result, nullptr)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(s.result.matrix);
  }
}
BENCHMARK(BM_TwoSphere)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
