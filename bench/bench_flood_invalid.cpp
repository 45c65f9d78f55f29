// Removing the 4-connected areas of a 1024 x 1024 map of values above its mean one by one, each
// from its first remaining point, as the ten-point height's regions are: the fill kernel with the
// rows it reached against the fill the height used to inline, in one run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/numeric/flood_fill_span.h"
#include "core/records.h"
#include "core/region/flood_fill_invalid.h"

namespace bench_flood_invalid {

namespace {

constexpr int kSide = 1024;

struct Map {
  std::vector<int32_t> v;
  std::vector<int32_t*> rows;
  Map() : v(size_t(kSide) * kSide), rows(kSide) {
    for (int y = 0; y < kSide; ++y) {
      rows[size_t(y)] = &v[size_t(y) * kSide];
      for (int x = 0; x < kSide; ++x) {
        const double z = std::sin(0.05 * x) * std::cos(0.043 * y) + 0.4 * std::sin(0.31 * x + 0.17 * y);
        v[size_t(y) * kSide + x] = z > 0 ? int32_t(1000 * z) : kNoData;
      }
    }
  }
};

// The inlined fill, as the height had it.
int old_fill(int32_t** rs, int W, int H, int col, int row, int* top, int* bottom) {
  *top = *bottom = row;
  rs[row][col] = kNoData;
  return flood::fill(
      col, row, 0, 0, W - 1, H - 1, [rs](int cx, int cy) { return dm_valid(rs[cy][cx]); },
      [&](int cx, int cy) {
        rs[cy][cx] = kNoData;
        *top = cy < *top ? cy : *top;
        *bottom = cy > *bottom ? cy : *bottom;
      });
}

template <typename Fill>
void remove_all(benchmark::State& state, Fill fill) {
  const Map base;
  for (auto _ : state) {
    state.PauseTiming();
    Map m = base;
    for (int y = 0; y < kSide; ++y) m.rows[size_t(y)] = &m.v[size_t(y) * kSide];
    state.ResumeTiming();
    int64_t reached = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        if (dm_valid(m.rows[size_t(y)][x])) {
          int top = 0, bottom = 0;
          benchmark::DoNotOptimize(fill(m.rows.data(), kSide, kSide, x, y, &top, &bottom));
          reached += bottom - top + 1;
        }
    benchmark::DoNotOptimize(reached);
    state.counters["rows"] = double(reached);
  }
}

void BM_FloodOld(benchmark::State& state) { remove_all(state, old_fill); }
void BM_FloodNew(benchmark::State& state) {
  remove_all(state, [](int32_t** rs, int W, int H, int col, int row, int* top, int* bottom) {
    return u_flood_fill_invalid(rs, H, W, col, row, top, bottom);
  });
}

}  // namespace

BENCHMARK(BM_FloodOld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodNew)->Unit(benchmark::kMillisecond);

}  // namespace bench_flood_invalid

BENCHMARK_MAIN();
