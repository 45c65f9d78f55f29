// One radius-of-curvature Measure of the cat's-eye and confocal application on the automatic-
// nulling tests' simulated bench (tests/app/null_bench.h): the focus axis to the first position,
// an acquisition and its header, the move by the nominal radius, the second acquisition and its
// header, the stage back to its start, then the radius from both maps. Argument 1 also saves each
// position's wrapped phase under its own header (diagnostic option 0x100000), the cost of those
// two files beside the run. The camera and the stage run on the rig's virtual clock, whose sleeps
// cost no time here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

#include "null_bench.h"

namespace {

int quiet(const char*, ...) { return 0; }

struct Run {
  null_bench::RadiusBench p{0};  // the camera's full mode
  TempDir here;
  bool ok = false;
  Run() {
    tb_printf = quiet;
    p.set_up(0, 0);
    ok = p.app && chdir(here.path().c_str()) == 0;
  }
  bool once(uint32_t options) {
    startupSettings.diagnosticOptions = options;
    p.app->measure();
    const bool done = userAbortFlag == 0 && p.app->cnMatValid(0) && p.app->cnMatValid(1);
    if (!done) std::fprintf(stderr, "Measure: message %d\n", int(p.app->errorNum()));
    userAbortFlag = 0;
    startupSettings.diagnosticOptions = 0;
    return done;
  }
};

// Made once and kept to the end of the process, as the application outlives the runtime's tables
// when the exit handlers tear it down.
Run& run() {
  static Run* r = new Run;
  return *r;
}

void BM_RadiusRun(benchmark::State& state) {
  Run& r = run();
  const uint32_t options = state.range(0) ? 0x100000u : 0u;
  if (!r.ok || !r.once(options)) return state.SkipWithError("the bench or its first Measure failed");
  for (auto _ : state)
    if (!r.once(options)) return state.SkipWithError("a Measure failed");
  state.counters["pixels"] = double(r.p.si->acqWidth) * r.p.si->acqHeight;
}

BENCHMARK(BM_RadiusRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
