// The camera calibration's pass over a dark stack (120 frames of 1024 x 1024 x 16 bits: lowest,
// highest and mean of every pixel, then the classification) and the copy of a grabbed queue of 160
// buckets of 640 x 480 into 16-bit frames, beside a plain memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/camera_pixel_stats.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/map/frame_modulation.h"
#include "core/record_alloc.h"

namespace {

int quiet(const char*, ...) { return 0; }

void fill_queue(fbmat* f, int16_t w, int16_t h, int32_t n, int32_t res) {
  dm_init_fbmat(f);
  f->window = {0, 0, w, h};
  f->n_buckets = int16_t(n);
  f->elem_size = 2;
  f->elem_res = res;
  if (dm_alloc_fbmat(f)) return;
  uint64_t u = 0x9E3779B97F4A7C15ull;
  const size_t plane = size_t(f->stored.width) * f->stored.height;
  for (int32_t b = 0; b < n; ++b) {
    auto* v = static_cast<uint16_t*>(f->blocks[b]);
    for (size_t i = 0; i < plane; ++i) {
      u ^= u << 13, u ^= u >> 7, u ^= u << 17;  // xorshift: no period shared with the plane
      v[i] = uint16_t(200 + (u >> 60));
    }
  }
}

void BM_DarkStackStatistics(benchmark::State& state) {
  tb_printf_fn saved = tb_printf;
  tb_printf = &quiet;
  fbmat f;
  fill_queue(&f, 1024, 1024, 120, 12);
  slice out;
  dm_init_slice(&out);
  for (auto _ : state) {
    if (int e = cam_bad_pix_stats(&f, &out)) state.SkipWithError(("statistics failed: " + std::to_string(e)).c_str());
    benchmark::DoNotOptimize(out.items);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(120) * 1024 * 1024 * 2);
  dm_free_slice(&out);
  dm_free_fbmat(&f);
  tb_printf = saved;
}
BENCHMARK(BM_DarkStackStatistics)->Unit(benchmark::kMillisecond)->Iterations(3);

constexpr int32_t kBuckets = 160;

void BM_QueueToFrames(benchmark::State& state) {
  fbmat f;
  fill_queue(&f, 640, 480, kBuckets, 12);
  acmat ac;
  dm_init_ac(&ac);
  ac.window = f.window;
  ac.n_frames = kBuckets;
  if (dm_alloc_ac(&ac)) state.SkipWithError("no memory");
  for (auto _ : state) {
    if (mt_copy_fb_to_ac(&f, &ac, false)) state.SkipWithError("copy failed");
    benchmark::DoNotOptimize(ac.matrix);
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kBuckets) * 640 * 480 * 2);
  dm_free_ac(&ac);
  dm_free_fbmat(&f);
}
BENCHMARK(BM_QueueToFrames)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheQueue(benchmark::State& state) {
  const size_t bytes = size_t(kBuckets) * 640 * 480 * 2;
  std::vector<uint8_t> from(bytes, 3), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MemcpyOfTheQueue)->Unit(benchmark::kMillisecond);

}  // namespace
