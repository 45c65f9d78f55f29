// One Measure of the white-light profiler application on the simulated CAN profiler, as the
// profiler's end-to-end tests make it (tests/app/profiler_rig.h): a 20 um scan of 247 frames of the
// camera's 320 x 240 8-bit mode at 60 Hz over a step of 1 um, the PIFOC ramp on the bridge and the
// camera on the virtual clock, whose sleeps cost no time here; the scan's analysis in its "High"
// resolution (the envelope, then the fringes' phase within it) and the results the window shows.
// bench/numpy_measure_bench.py times numpy's computation of the same frames to the same map and
// runs this program, so that both figures come from one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/profiler_rig.h"
#include "model/startup/startup_options.h"

namespace {

int quiet(const char*, ...) { return 0; }

// Made once and kept to the end of the process: torn down by the exit handlers, it would free the
// application after the runtime's own tables are gone.
ProfilerRig* rig() {
  static ProfilerRig* r = [] {
    if (!std::getenv("BENCH_MEASURE_LOG")) tb_printf = quiet;
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    // The camera library's own knobs from an empty folder, not the bundled configuration's: the
    // rig sets its camera and world itself, as the tests' rig does.
    static char knobs[] = "/tmp/bench_profiler_XXXXXX";
    if (mkdtemp(knobs)) setenv("VODIDARES", knobs, 1);
    return new ProfilerRig([](SimWorld& w) { w.step_height = 1e-6, w.step_line = true; }, 320, 240);
  }();
  return r;
}

bool once(ProfilerRig& r) {
  r.measure->press();
  const bool done = userAbortFlag == 0 && r.app->dataValid();
  if (!done) std::fprintf(stderr, "Measure: message %d\n", int(r.app->errorNum()));
  userAbortFlag = 0;
  return done;
}

void BM_ProfilerMeasure(benchmark::State& state) {
  ProfilerRig& r = *rig();
  if (!r.ok || !once(r)) return state.SkipWithError("the rig or its first Measure failed");
  for (auto _ : state)
    if (!once(r)) return state.SkipWithError("a Measure failed");
  const rampInfo& e = r.rig->si->rampTable[r.ramp];
  state.counters["frames"] = e.hdr.nBuckets;
  state.counters["pixels"] = double(r.app->map().window.width) * r.app->map().window.height;
}

BENCHMARK(BM_ProfilerMeasure)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
