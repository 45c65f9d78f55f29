// Minimum-zone flatness of 10^5 points (a 400 x 250 map of noise on a tilt and a bowl) and the MTF
// map of a 1024 x 1024 wavefront (a disc with a little defocus). bench/scipy_wavelength_tuning_bench.py
// times scipy's linear-programming zone and numpy's MTF of the same data in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/wavelength_tuning/min_zone_flatness.h"
#include "analysis/wavelength_tuning/mtf_map.h"
#include "core/records.h"

namespace {

// The maps of the Python side: a 32-bit hash of (x, y) gives the noise.
uint32_t h(uint32_t x, uint32_t y) { return ((x * 73856093u) ^ (y * 19349663u) ^ 83492791u) & 0xFFFF; }

void BM_MinZoneFlatness100k(benchmark::State& state) {
  constexpr int kW = 400, kH = 250;
  std::vector<int32_t> z(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      z[size_t(y) * kW + x] = int32_t(h(x, y) % 2000) + 3 * x - 2 * y + ((x - 200) * (x - 200) + (y - 125) * (y - 125)) / 50;
  datamat m{};
  m.window = {0, 0, kW, kH};
  m.size = kW * kH;
  m.matrix = z.data();
  double f = 0;
  for (auto _ : state)
    if (iso_flatness_min_zone(&m, nullptr, nullptr, nullptr, &f, nullptr, 0, 1e-5, 1e-9)) state.SkipWithError("zone");
  state.counters["flatness"] = f;
}
BENCHMARK(BM_MinZoneFlatness100k)->Unit(benchmark::kMillisecond);

void BM_MtfMap1024(benchmark::State& state) {
  constexpr int kSide = 1024;
  std::vector<int32_t> z(size_t(kSide) * kSide, kNoData);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double u = (x - 511.5) / 512, v = (y - 511.5) / 512, r2 = u * u + v * v;
      if (r2 <= 1) z[size_t(y) * kSide + x] = int32_t(4096 * 0.1 * (2 * r2 - 1));
    }
  datamat src{}, out{};
  src.window = {0, 0, kSide, kSide};
  src.size = kSide * kSide;
  src.matrix = z.data();
  std::vector<int32_t> o(64 * 64);
  out.window = {0, 0, 64, 64};
  out.size = 64 * 64;
  out.matrix = o.data();
  mtfInfo info{};
  for (auto _ : state)
    if (mtf_compute_map(&src, &src.window, &out, 0, 1.0, &info)) state.SkipWithError("mtf");
}
BENCHMARK(BM_MtfMap1024)->Unit(benchmark::kMillisecond);

}  // namespace
