// The phase map of one cavity over a tuning stack (one pass over the stack per map), at the
// sizes of a multi-surface measurement: 640 x 480 x 160 frames of 8 bits and 640 x 480 x 32.
// bench/ftpsi_maps_bench.py times numpy's tensordot of the same stack with the same weights.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "analysis/wavelength_tuning/ftpsi.h"
#include "core/frame_queue.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "sim/sim_ftpsi_stack.h"

namespace {

struct Stack {
  SimFtpsiStack st{};
  dbl_ary phase{};
  explicit Stack(int frames) {
    SimFtpsiScene s;
    s.width = 640, s.height = 480, s.n_frames = frames, s.bits = 8;
    s.n_surfaces = frames > 100 ? 4 : 2;
    s.range_hz = frames > 100 ? 147.8e9 : 6e9;
    s.gap[0] = frames > 100 ? 12.17e-3 : 0.1, s.gap[1] = 25e-3, s.gap[2] = 4.06e-3;
    (void)sim_ftpsi_render(s, &st);
    phase = {frames, frames, st.mon_phase.data()};
  }
  ~Stack() { dm_free_fbmat(&st.fb); }
};

void BM_PhaseMap(benchmark::State& state) {
  static Stack* stacks[2] = {};
  const int frames = int(state.range(0));
  Stack*& s = stacks[frames > 100];
  if (!s) s = new Stack(frames);
  u_set_parallel_threads(int(state.range(1)));
  ftpsi_param p;
  ftpsi_param_clear(&p);
  p.n_frames = frames, p.n_peaks = 1, p.win_type = 4, p.mon_phase = &s->phase;
  p.counts_per_rad = kFtpsiCountsPerRad15, p.min_contrast_mode = 2;
  DataOwner valid, out, validity;
  (void)valid.alloc(s->st.fb.stored, 0);
  (void)out.alloc(s->st.fb.stored, 0);
  (void)validity.alloc(s->st.fb.stored, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(phase_at_opd_fb8(0.0383, &s->st.fb, &valid.m, &p, &out.m, &validity.m));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * frames);
  u_set_parallel_threads(0);
}

// One plain read of the whole stack, the floor of a map's single pass.
void BM_ReadStack(benchmark::State& state) {
  const int frames = int(state.range(0));
  std::vector<uint8_t> stack(size_t(640) * 480 * frames, 7);
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint8_t v : stack) sum += v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stack.size()));
}

}  // namespace

BENCHMARK(BM_PhaseMap)->Args({160, 1})->Args({160, 8})->Args({32, 1})->Args({32, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStack)->Arg(160)->Arg(32)->Unit(benchmark::kMillisecond);
