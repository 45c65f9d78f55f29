// The averaging of a phase measurement: 16 connected maps of 1024 x 1024 phase counts (a sphere
// with noise, a piston of its own per map and a few holes) accumulated with their counts, each
// map's piston removed first, the plane-removed maps summed with their squares, and the average
// and the standard deviation formed at the end. bench/numpy_phase_average_bench.py does the same
// steps in numpy and runs this program, so both figures come from one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/record_alloc.h"
#include "core/records.h"
#include "instrument/phase_acquisition/phase_average.h"

namespace {

constexpr int16_t kSide = 1024;
constexpr int kMaps = 16;

struct Maps {
  std::vector<datamat> maps;
  datamat out{}, dev{};
  Maps() {
    const windowInfo w{0, 0, kSide, kSide};
    uint32_t h = 12345;
    for (int k = 0; k < kMaps; ++k) {
      datamat m;
      dm_init_data(&m);
      m.window = w;
      (void)dm_alloc_data(&m);
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          h = h * 1664525u + 1013904223u;
          const double dx = x - 512.0, dy = y - 512.0;
          int32_t v = int32_t(0.02 * (dx * dx + dy * dy) + 300 * k + int32_t(h >> 27));
          if ((h & 0x3FF) == 5) v = kNoData;
          m.matrix[int64_t(y) * kSide + x] = v;
        }
      maps.push_back(m);
    }
    dm_init_data(&out);
    out.window = w;
    (void)dm_alloc_data(&out);
    dm_init_data(&dev);
  }
  ~Maps() {
    for (datamat& m : maps) dm_free_data(&m);
    dm_free_data(&out);
    dm_free_data(&dev);
  }
};

void BM_PhaseAverage(benchmark::State& state) {
  Maps s;
  phaseAverage a;
  for (auto _ : state) {
    (void)pa_begin(&a, &s.out.window, kMaps, kMaps / 2, true);
    for (const datamat& m : s.maps) (void)pa_add(&a, &m);
    (void)pa_finish(&a, &s.out, &s.dev);
    benchmark::ClobberMemory();
  }
  pa_free(&a);
}
BENCHMARK(BM_PhaseAverage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
