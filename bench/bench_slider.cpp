// The slider analyses on a 1024 x 1024 map: the row slopes alone (a running sum per row), the
// whole wall-angle analysis of a raised band between two walls, and the pole-tip levels of a
// region with the five-point curvature. bench/numpy_slider_bench.py times a numpy transcription
// of the row slopes and the running plane-fit rms on the same geometry.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/slider/pole_tip_levels.h"
#include "analysis/slider/slider_regions.h"
#include "analysis/slider/wall_angle.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"

namespace {

constexpr int kSide = 1024;

// Two walls 100 pixels wide dropping 8000 counts, on a tilted plane with a little pseudo-random
// roughness (the same formula as the numpy script).
std::vector<int32_t> wall_map() {
  std::vector<int32_t> z(size_t(kSide) * kSide);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) {
      double v = 374.2 * c - 126.3 * r + double((c * 7919 + r * 104729) % 401) - 200;
      if (c < 300) v -= 8000 * std::min(1.0, (300 - c) / 100.0);
      if (c > 724) v -= 8000 * std::min(1.0, (c - 724) / 100.0);
      z[size_t(r) * kSide + c] = int32_t(std::lround(v));
    }
  return z;
}

struct Owned {
  datamat m;
  explicit Owned(const std::vector<int32_t>* init = nullptr) {
    dm_init_data(&m);
    m.window = {0, 0, kSide, kSide};
    if (dm_alloc_data(&m)) std::abort();
    if (init) std::copy(init->begin(), init->end(), m.matrix);
  }
  ~Owned() { dm_free_data(&m); }
};

void BM_RowSlope(benchmark::State& state) {
  static const std::vector<int32_t> base = wall_map();
  Owned src(&base), dst;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mt_row_slope(&src.m, &dst.m, int(state.range(0)), 1));
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_RowSlope)->Arg(9)->Arg(17)->Unit(benchmark::kMillisecond);

void BM_WallAngle(benchmark::State& state) {
  static const std::vector<int32_t> base = wall_map();
  Owned m, abs, left, right;
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(base.begin(), base.end(), m.m.matrix);
    state.ResumeTiming();
    int32_t flags = -1;
    double width = 0, height = 0;
    wallAngInfo l, r;
    if (rw_wall_angle(&m.m, &abs.m, &left.m, &right.m, 6000, &flags, 2, &width, &height, &l, &r))
      state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(width);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_WallAngle)->Unit(benchmark::kMillisecond);

void BM_PoleTipLevels(benchmark::State& state) {
  std::vector<int32_t> base(size_t(kSide) * kSide);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c)
      base[size_t(r) * kSide + c] =
          int32_t(-800 * std::exp(-std::pow((r - 300) / 40.0, 2)) - 500 * std::exp(-std::pow((r - 700) / 30.0, 2)) +
                  30 * std::sin(c / 4.0) + (c * 31 + r * 17) % 23);
  Owned m(&base);
  const windowInfo region{0, 16, kSide, kSide - 32};
  for (auto _ : state) {
    int32_t l1, l2, r1, r2;
    benchmark::DoNotOptimize(
        rw_pole_tip_levels(&m.m, int(state.range(0)), &m.m.window, &region, nullptr, 3, 0, 0, &l1, &l2, &r1, &r2));
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_PoleTipLevels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The connected-region search that the slider cleave and the fiducial searches run, on a side x
// side map of rails and cavity islands (blocks of 13 x 9 with holes): its time should grow with
// the number of points.
void BM_FindRegions(benchmark::State& state) {
  const int side = int(state.range(0));
  datamat m;
  dm_init_data(&m);
  m.window = {0, 0, int16_t(side), int16_t(side)};
  if (dm_alloc_data(&m)) std::abort();
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const bool gap = c % 14 == 13 || r % 10 == 9 || (c * 7919 + r * 104729) % 17 == 0;
      m.matrix[size_t(r) * side + c] = gap ? kNoData : (r / 10) * 3 + c / 14;
    }
  shortmat ids;
  dm_init_short(&ids);
  ids.window = m.window;
  if (dm_alloc_short(&ids)) std::abort();
  for (auto _ : state) {
    regionList list{};
    if (cn_find_regions(&m, 1, 1, &list, &ids)) state.SkipWithError("search failed");
    benchmark::DoNotOptimize(list.count);
    region_list_empty(&list);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
  dm_free_short(&ids);
  dm_free_data(&m);
}
BENCHMARK(BM_FindRegions)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

// The rail-slider region map of a two-rail slider filling a 1024 x 1024 map: rails 300 columns wide
// with an unmeasured cavity between them, skewed by one column every 64 rows, a taper dropping 4000
// counts over its last 120 rows, found on each rail (Auto Cut), and twist boxes.
void BM_RailSliderRegions(benchmark::State& state) {
  std::vector<int32_t> base(size_t(kSide) * kSide, kNoData);
  for (int r = 16; r < kSide - 16; ++r)
    for (int c = 0; c < kSide; ++c) {
      const int k = c - r / 64;
      if (!((k >= 80 && k < 380) || (k >= 620 && k < 920))) continue;
      const int t = r - (kSide - 16 - 120);
      base[size_t(r) * kSide + c] = (t > 0 ? -4000 * t / 120 : 0) + (c * 7919 + r * 104729) % 401 - 200;
    }
  Owned m;
  shortmat regions;
  dm_init_short(&regions);
  regions.window = m.m.window;
  if (dm_alloc_short(&regions)) std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(base.begin(), base.end(), m.m.matrix);
    state.ResumeTiming();
    double skew = 0;
    if (int err = rw_rail_slider_regions(&m.m, &regions, &m.m.window, 0, 20, 3, 0, 1, 0, 1, 0.2, 1, &skew))
      state.SkipWithError(("region map failed: " + std::to_string(err)).c_str());
    benchmark::DoNotOptimize(skew);
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
  dm_free_short(&regions);
}
BENCHMARK(BM_RailSliderRegions)->Unit(benchmark::kMillisecond);

}  // namespace
