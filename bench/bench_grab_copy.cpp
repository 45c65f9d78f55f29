// Grabbing and copying 1024 x 1024 12-bit frames through the acquisition library and the
// frame-grabber layer, with the simulated camera rendering each frame (render included) or
// copying one rendered frame (render excluded), against a memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstring>
#include <vector>

#include "core/hooks.h"
#include "core/frame_queue.h"
#include "instrument/acq_manager.h"
#include "instrument/frame_grabber.h"
#include "test_data.h"

namespace {

// Times grabs of five frames into a five-bucket frame buffer from a simulated camera library, and
// a plain copy of as many bytes. Rig loads the library, sets its options, starts the acquisition
// manager on it and allocates the buffer, and run then repeats the grab on that one rig. This
// function takes the place of tb_printf and drops its messages.
int quiet(const char*, ...) { return 0; }

struct Rig {
  void* sim = nullptr;
  int (*control)(const char*, double) = nullptr;
  fbmat fb{};
  bool ok = false;
  explicit Rig(bool cache) {
    tb_printf = quiet;
    // Opening the same path again yields this loaded copy, so options set through control also
    // hold for a later user of the library.
    sim = dlopen(TS_SIM_DUVUD, RTLD_NOW | RTLD_LOCAL);
    if (!sim) return;
    control = reinterpret_cast<int (*)(const char*, double)>(dlsym(sim, "SimAcqControl"));
    control("reset", 0);
    control("mega", 1);
    control("cache", cache);
    acq_set_library(TS_SIM_DUVUD);
    // The entry is cleared before acq_mgrinit, and the mode slot is set only after it succeeds. A
    // failure on the way leaves ok false, which makes run skip the benchmark.
    std::memset(&sysInfoTable[0], 0, sizeof(sysInfo));
    if (acq_mgrinit(1, nullptr)) return;
    sysInfoTable[0].acqModeSlot = 0;
    windowInfo w{0, 0, 1024, 1024};
    dm_init_fbmat(&fb);
    fb.elem_size = 2;
    fb.elem_res = 12;
    ok = dm_resize_fbmat(&fb, &w, 5, 0) == 0;
  }
  ~Rig() {
    dm_free_fbmat(&fb);
    acq_mgrclose(&sysInfoTable[0]);
    // The library is closed last, so that its code is still loaded while the manager shuts down.
    if (sim) dlclose(sim);
  }
};

void run(benchmark::State& state, bool cache) {
  Rig rig(cache);
  if (!rig.ok) return state.SkipWithError("simulated library not available");
  for (auto _ : state)
    if (fg_grab_buckets(&sysInfoTable[0], &rig.fb, 5, 1)) return state.SkipWithError("grab failed");
  state.counters["frames/s"] = benchmark::Counter(5.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations()) * 5 * 1024 * 1024 * 2);
}

void BM_GrabCopyRenderExcluded(benchmark::State& state) { run(state, true); }
void BM_GrabCopyRenderIncluded(benchmark::State& state) { run(state, false); }

void BM_MemcpySameBytes(benchmark::State& state) {
  // Filling both vectors touches their pages before timing starts, so page faults stay out of the
  // copy. The size is 5 * 1024 * 1024 samples of 2 bytes, 10485760 bytes per iteration, as for one
  // grab.
  std::vector<uint16_t> a(1024 * 1024 * 5, 7), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 2);
    benchmark::DoNotOptimize(b.data());
  }
  state.counters["frames/s"] = benchmark::Counter(5.0 * state.iterations(), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(a.size()) * 2);
}

BENCHMARK(BM_GrabCopyRenderExcluded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrabCopyRenderIncluded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
