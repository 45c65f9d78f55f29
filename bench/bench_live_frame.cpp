// One live frame of a 1024 x 1024 camera shown at zoom -2: the frame's peak and valley, the grey
// scale over them, its grey levels into the plot buffer and every second pixel of every second row
// into the picture, as the camera view does for each frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "app/views/interf_vw.h"
#include "core/result_records.h"
#include "plots/tidegraph/tg_buffer.h"

namespace {
constexpr int kSide = 1024;

void BM_LiveFrameAtZoomMinus2(benchmark::State& state) {
  std::vector<int32_t> values(size_t(kSide) * kSide);
  for (int r = 0; r < kSide; ++r)
    for (int c = 0; c < kSide; ++c) values[size_t(r) * kSide + c] = int32_t(2048 + 1500 * std::sin(c * 0.02 + r * 0.013));
  datamat frame{};
  frame.window = windowInfo{0, 0, kSide, kSide};
  frame.matrix = values.data();
  std::vector<uint8_t> buffer(size_t(kSide) * kSide), picture(size_t(kSide / 2) * (kSide / 2));
  tg_smd_buffer b{kSide, kSide, buffer.data(), 8, -1}, pic{kSide / 2, kSide / 2, picture.data(), 8, -1};
  std::vector<int32_t> entries(2000);
  tg_colors colours{};
  for (auto _ : state) {
    peakvalInfo pv{};
    if (!iv_valid_extremes(&frame, &pv.peak, &pv.valley)) state.SkipWithError("no peak");
    tg_color_table scale{pv.peak, pv.valley, kTgNone, kTgNone, 2000, 0, entries.data()};
    tg_make_maskcolor_table(6, 7, &colours, &scale);
    tg_map_to_buffer_unzoomed(&frame, &frame.window, &colours, &scale, &b, 0, 0);
    tg_smd_copy_subsample(&b, &pic, 2, 2);
    benchmark::DoNotOptimize(picture.data());
  }
}
BENCHMARK(BM_LiveFrameAtZoomMinus2)->Unit(benchmark::kMillisecond);

}  // namespace
