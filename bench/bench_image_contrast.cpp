// The local contrast of a 1024 x 1024 intensity frame (12-bit values, a few saturated pixels).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "analysis/image_contrast.h"
#include "core/records.h"

namespace {

constexpr int kSide = 1024;

void BM_ImageContrast(benchmark::State& state) {
  std::vector<uint16_t> frame(static_cast<size_t>(kSide) * kSide);
  uint32_t u = 12345;
  for (uint16_t& v : frame) {
    // Unsigned overflow wraps modulo 2^32, so the fixed seed gives the same frame on every run.
    // The value is taken from bits 16 to 27 because the low bits of such a generator repeat after
    // short periods.
    u = u * 1664525u + 1013904223u;
    v = static_cast<uint16_t>((u >> 16) & 0xFFF);
  }
  // 1052 pixels get 0xFFFF, a value the 12-bit mask above cannot produce; as 997 is 27 short of a
  // row, they drift across the columns.
  for (size_t i = 0; i < frame.size(); i += 997) frame[i] = 0xFFFF;
  std::vector<int32_t> out(frame.size());
  acmat ac{};
  ac.window = {0, 0, kSide, kSide};
  ac.n_frames = 1;
  ac.size = static_cast<int32_t>(frame.size());
  ac.matrix = frame.data();
  datamat m{};
  m.window = ac.window;
  m.size = static_cast<int32_t>(out.size());
  m.matrix = out.data();
  for (auto _ : state) {
    if (mt_ac_local_contrast_map(&ac, 1000, &m)) state.SkipWithError("contrast failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_ImageContrast)->Unit(benchmark::kMillisecond);

}  // namespace
