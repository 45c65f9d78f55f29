// Averaging 64 frames of 1024 x 1024 16-bit samples (12-bit values, some saturated) into one
// 16-bit frame, saturated samples left out, on the shared workers and on one thread; beside a
// plain summing loop over the same bytes on one thread (the memory-bandwidth limit of a pass that
// reads every sample once). bench/numpy_frame_average_bench.py times numpy's masked integer mean
// of the same frames and runs this program, so both figures come from one run.
//
// BM_ParallelCopy copies each frame into one frame's worth of memory on the shared workers, the
// bandwidth bound of the threaded average (which also reads and writes 4-byte sums).
//
// Counter MB/s: the frame bytes read per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/frame_queue.h"
#include "core/records.h"
#include "core/system/parallel_bands.h"
#include "instrument/phase_acquisition/frame_average.h"
#include "parallel_copy.h"

namespace {

constexpr int16_t kSide = 1024;
constexpr int kFrames = 64;

// 64 frames in one frame buffer's buckets; each is averaged in as bucket 0 would be.
struct Stream {
  fbmat fb{};
  std::vector<uint16_t> frame;
  std::vector<uint32_t> sums;
  Stream() {
    dm_init_fbmat(&fb);
    fb.elem_size = 2;
    fb.elem_res = 12;
    fb.window = {0, 0, kSide, kSide};
    fb.n_buckets = kFrames;
    (void)dm_alloc_fbmat(&fb);
    uint32_t h = 777;
    for (int k = 0; k < kFrames; ++k)
      for (int64_t i = 0; i < int64_t(kSide) * kSide; ++i) {
        h = h * 1664525u + 1013904223u;
        static_cast<uint16_t*>(fb.blocks[k])[i] = uint16_t(3000 + (h >> 22));  // 3000..4023, some 4095
        if ((h & 0xFFF) == 7) static_cast<uint16_t*>(fb.blocks[k])[i] = 4095;
      }
    frame.resize(size_t(kSide) * kSide);
    sums.resize(frame.size());
  }
  ~Stream() { dm_free_fbmat(&fb); }
  int64_t bytes() const { return int64_t(kFrames) * kSide * kSide * 2; }
};

void BM_FrameAverage(benchmark::State& state) {
  Stream s;
  for (auto _ : state) {
    for (int k = 0; k < kFrames; ++k) {
      fbmat one = s.fb;
      one.matrix = s.fb.blocks[k];
      ac_avg_add_frame(&one, s.frame.data(), s.sums.data(), k);
    }
    ac_avg_divide(&s.fb, s.frame.data(), s.sums.data(), kFrames);
    benchmark::ClobberMemory();
  }
  state.counters["MB/s"] = benchmark::Counter(double(s.bytes()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = u_parallel_threads();
}

void BM_FrameAverageOneThread(benchmark::State& state) {
  u_set_parallel_threads(1);
  BM_FrameAverage(state);
  u_set_parallel_threads(0);
}

// Every sample read once into a running total: what a pass over the bytes costs at the least.
void BM_PlainSum(benchmark::State& state) {
  Stream s;
  for (auto _ : state) {
    uint64_t total = 0;
    for (int k = 0; k < kFrames; ++k) {
      const uint16_t* p = static_cast<const uint16_t*>(s.fb.blocks[k]);
      for (int64_t i = 0; i < int64_t(kSide) * kSide; ++i) total += p[i];
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["MB/s"] = benchmark::Counter(double(s.bytes()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Each frame copied on the shared workers into one frame's memory, as the average reads each frame
// into its running sums.
void BM_ParallelCopy(benchmark::State& state) {
  Stream s;
  std::vector<uint16_t> to(s.frame.size());
  for (auto _ : state) {
    for (int k = 0; k < kFrames; ++k) bench::parallel_copy(s.fb.blocks[k], to.data(), to.size() * 2);
    benchmark::ClobberMemory();
  }
  state.counters["MB/s"] = benchmark::Counter(double(s.bytes()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = u_parallel_threads();
}

BENCHMARK(BM_FrameAverage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameAverageOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainSum)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParallelCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
