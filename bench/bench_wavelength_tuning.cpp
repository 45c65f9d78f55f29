// Minimum-zone flatness of 10^5 points (a 400 x 250 map of noise on a tilt and a bowl) and the MTF
// map of a wavefront of 512, 1024 and 2048 on a side (a disc with a little defocus). bench/scipy_wavelength_tuning_bench.py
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

// The MTF map of a wavefront of the given side (state.range(0)). The transfer function itself
// is of the 32 x 32 pupil sampled from it, on one thread at every side.
void BM_MtfMap(benchmark::State& state) {
  const int side = int(state.range(0));
  const double centre = (side - 1) / 2.0, radius = side / 2.0;
  std::vector<int32_t> z(size_t(side) * side, kNoData);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double u = (x - centre) / radius, v = (y - centre) / radius, r2 = u * u + v * v;
      if (r2 <= 1) z[size_t(y) * side + x] = int32_t(4096 * 0.1 * (2 * r2 - 1));
    }
  datamat src{}, out{};
  src.window = {0, 0, int16_t(side), int16_t(side)};
  src.size = side * side;
  src.matrix = z.data();
  std::vector<int32_t> o(64 * 64);
  out.window = {0, 0, 64, 64};
  out.size = 64 * 64;
  out.matrix = o.data();
  mtfInfo info{};
  for (auto _ : state)
    if (mtf_compute_map(&src, &src.window, &out, 0, 1.0, &info)) state.SkipWithError("mtf");
}
BENCHMARK(BM_MtfMap)->ArgName("side")->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
