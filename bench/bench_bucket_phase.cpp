// Bucket phase and modulation maps from 1024 x 1024 frame buffers of 5, 7 and 13 buckets at 8,
// 12 and 16 bits (8-bit samples in one byte, the others in two), on the shared workers, beside a
// plain summing loop over the same bytes on one thread: the memory-bandwidth limit of a kernel
// that reads every sample once. bench/numpy_bucket_phase_bench.py times numpy on the same
// formulas and runs this program, so both figures come from one run.
//
// Arguments: buckets, bits. Counter MB/s: the frame bytes read per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/system/parallel_bands.h"
#include "core/frame_queue.h"
#include "core/records.h"
#include "phase/bucket_phase.h"

namespace {

constexpr int16_t kSide = 1024;

// A frame buffer of fringes with a little pseudo-random noise and a few saturated samples.
struct Frames {
  fbmat fb{};
  std::vector<int32_t> phase, mod;
  datamat p{}, m{};
  Frames(int buckets, int bits) {
    dm_init_fbmat(&fb);
    fb.elem_size = bits > 8 ? 2 : 1;
    fb.elem_res = bits;
    fb.window = {0, 0, kSide, kSide};
    fb.n_buckets = int16_t(buckets);
    (void)dm_alloc_fbmat(&fb);
    const int32_t top = (1 << bits) - 1;
    const double step = buckets < 11 ? 0.25 : 0.125;  // of a fringe
    uint32_t h = 12345;
    for (int k = 0; k < buckets; ++k)
      for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
          h = h * 1664525u + 1013904223u;
          const double phi = 0.05 * x + 0.03 * y + k * step * 6.283185307179586;
          int32_t v = int32_t(top * (0.5 + 0.4 * __builtin_cos(phi)) + double(h >> 28) - 8);
          v = v < 0 ? 0 : v > top ? top : v;
          const int64_t i = int64_t(y) * kSide + x;
          if (fb.elem_size == 1) static_cast<uint8_t*>(fb.blocks[k])[i] = uint8_t(v);
          else static_cast<uint16_t*>(fb.blocks[k])[i] = uint16_t(v);
        }
    phase.resize(size_t(kSide) * kSide);
    mod.resize(phase.size());
    p.window = m.window = fb.stored;
    p.size = m.size = int32_t(phase.size());
    p.matrix = phase.data();
    m.matrix = mod.data();
  }
  ~Frames() { dm_free_fbmat(&fb); }
  int64_t bytes() const { return int64_t(fb.n_buckets) * kSide * kSide * fb.elem_size; }
};

void BM_BucketPhase(benchmark::State& state) {
  Frames f(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    int err = ac_phase_fb(&f.fb, &f.p, &f.m, 4, 1);
    benchmark::DoNotOptimize(err);
    benchmark::ClobberMemory();
  }
  state.counters["MB/s"] = benchmark::Counter(double(f.bytes()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["threads"] = u_parallel_threads();
}

// The same on one thread.
void BM_BucketPhaseOneThread(benchmark::State& state) {
  u_set_parallel_threads(1);
  BM_BucketPhase(state);
  u_set_parallel_threads(0);
}

template <typename S>
uint64_t sum_all(const fbmat& fb) {
  uint64_t s = 0;
  const int64_t n = int64_t(kSide) * kSide;
  for (int k = 0; k < fb.n_buckets; ++k) {
    const S* p = static_cast<const S*>(fb.blocks[k]);
    for (int64_t i = 0; i < n; ++i) s += p[i];
  }
  return s;
}

// Reading the same bytes once and adding them up, on one thread.
void BM_SumSamples(benchmark::State& state) {
  Frames f(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    uint64_t s = f.fb.elem_size == 1 ? sum_all<uint8_t>(f.fb) : sum_all<uint16_t>(f.fb);
    benchmark::DoNotOptimize(s);
  }
  state.counters["MB/s"] = benchmark::Counter(double(f.bytes()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Shapes(benchmark::internal::Benchmark* b) {
  for (int buckets : {5, 7, 13})
    for (int bits : {8, 12, 16}) b->Args({buckets, bits});
  b->ArgNames({"buckets", "bits"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BucketPhase)->Apply(Shapes);
BENCHMARK(BM_BucketPhaseOneThread)->Apply(Shapes);
BENCHMARK(BM_SumSamples)->Apply(Shapes);

}  // namespace
