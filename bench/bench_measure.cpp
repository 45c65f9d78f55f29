// One Measure of the interferometer application on the bundled simulated CAN interferometer, as
// the end-to-end tests make it (tests/app/measure_e2e.h): 640 x 480 frames of a tilted sphere,
// 5 buckets, read noise of 12 counts that differs from grab to grab (so that every Measure
// renders its frames afresh), the PZT ramp and the camera on the virtual clock, whose sleeps cost
// no time here. The connection, the analysis and the results the window shows all run. Beside
// it, what its identifier questions cost: one question to the application's index, timed alone,
// and how many a Measure asks (counter "questions") and how often the index walks the tree again
// (counter "walks", per Measure). bench/numpy_measure_bench.py times numpy's computation of the same frames
// to the same map and runs this program, so that both figures come from one run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_cell_search.h"
#include "app/measure_e2e.h"
#include "applications/app_families.h"
#include "instrument/can_rig.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "views/params/bool_pc.h"

namespace {

int quiet(const char*, ...) { return 0; }
void virtual_sleep(int32_t ms) { can_rig::g_clock->advance(ms / 1000.0); }

// The bundled instrument with its 5- and 11-bucket ramps only, the application bound to it, live
// video running.
struct Bench {
  std::unique_ptr<CanRig> rig;
  OrvaneApp* app = nullptr;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  ActPC* measure = nullptr;
  bool ok = false;
  Bench() {
    if (!std::getenv("BENCH_MEASURE_LOG")) tb_printf = quiet;
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    auto instrument = [](sysInfo& si) {
      bundled_instrument(si);
      const std::string ramps = std::getenv("TB_RAMPS_DIR");
      for (const char* name : {"p7c30", "p7c60", "p13c30", "p13c60"}) std::remove((ramps + "/" + name + ".p100001").c_str());
    };
    // The camera library's own knobs from an empty folder, not the bundled configuration's: the
    // rig sets its camera and world itself, as the tests' rig does.
    static char knobs[] = "/tmp/bench_measure_XXXXXX";
    if (!mkdtemp(knobs)) return;
    setenv("VODIDARES", knobs, 1);
    rig = std::make_unique<CanRig>(false, 0, false, (std::string(TS_BUNDLED_CFG) + "/sim_can_bus.ini").c_str(),
                                   instrument);
    if (rig->result || rig->use_mode(0)) {
      std::fprintf(stderr, "the rig did not switch on: %d\n", rig->result);
      return;
    }
    inst_sleep_ms = virtual_sleep;
    SimWorld& world = rig->world;
    set_surface_for_mode(world, 0);
    world.tilt_x = 2e-5, world.tilt_y = -1.5e-5;
    world.noise = 12;
    rig->acq.sim.control("grab_noise", 1);
    app = rt::class_named("OrvaneApp")->perform(rt::sel<"new">).as<OrvaneApp>();
    if (!app) return;
    userAbortFlag = 0;
    bind(app, rig->si, world.wavelength, &hw, &cal);
    measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
    ok = measure && fg_set_live(rig->si, 1) == 0;
  }
  ~Bench() {
    if (app) measure_unbind(app, hw, cal);
    userAbortFlag = 0;
    resetStartupOptions();
  }
  bool once() {
    measure->press();
    const bool done = userAbortFlag == 0 && app->dataValid();
    if (!done) std::fprintf(stderr, "Measure: message %d\n", int(app->errorNum()));
    userAbortFlag = 0;
    return done;
  }
};

// Made once and kept to the end of the process: torn down by the exit handlers, it would free the
// application after the runtime's own tables are gone.
Bench& bench() {
  static Bench* b = new Bench;
  return *b;
}

void BM_Measure(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok || !b.once()) return state.SkipWithError("the rig or its first Measure failed");
  const uint64_t asked = b.app->identIndex().questions(), walked = b.app->identIndex().builds();
  for (auto _ : state)
    if (!b.once()) return state.SkipWithError("a Measure failed");
  const double n = double(state.iterations());
  state.counters["questions"] = double(b.app->identIndex().questions() - asked) / n;
  state.counters["walks"] = double(b.app->identIndex().builds() - walked) / n;
  const SimWorld& w = b.rig->world;
  state.counters["buckets"] = b.rig->si->rampTable[b.rig->si->rampIndex].hdr.nBuckets;
  state.counters["pixels"] = double(b.rig->si->acqWidth) * b.rig->si->acqHeight;
  state.counters["noise"] = w.noise;
}

// One identifier question to the application's index, over the idents a Measure asks for.
void BM_IdentQuestion(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) return state.SkipWithError("no rig");
  const char* idents[] = {"P_PHASE_RES", "P_RAMP_GAIN", "P_INTF_SF", "P_WAVE_IN", "P_SUB_NYQUIST",
                          "P_NO_SUCH_CELL", "A_LATERAL_RES", "P_AUTO_DATA_FILL"};
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(b.app->valueCellWithIdent(idents[i++ % 8]));
}

BENCHMARK(BM_Measure)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// Five Measures and no more, for a profile of them (perf record -g, callgrind).
BENCHMARK(BM_Measure)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdentQuestion)->Unit(benchmark::kNanosecond);

}  // namespace
