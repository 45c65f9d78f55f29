// White-light scan grabbing at 1024 x 1024, 8 and 16 bits per pixel, through the NORM grab (the
// discriminator in line with a four-frame ring) and the RAM grab with its worker: a Z-motor scan
// on the simulated camera copying one rendered frame (render excluded), against the camera's
// frame rate and a memcpy of the same bytes.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/acq_manager.h"
#include "instrument/board_link.h"
#include "platform/win/dev_event.h"
#include "instrument/frame_grabber.h"
#include "instrument/motion/drivers/tsx_driver.h"
#include "instrument/motion/motion.h"
#include "instrument/scan/scan_acquire.h"
#include "sim/sim_world.h"
#include "test_data.h"

namespace {

// Both the scan length in scan() and the frames/s counters are derived from this count, so
// changing it keeps them in step.
constexpr int kFrames = 64;

int quiet(const char*, ...) { return 0; }
// The hooks are plain function pointers and can carry no state, so the clock sits in a global. Rig
// sets it from the camera library before it installs clock_now and clock_sleep, which dereference
// it unchecked.
SimClock* g_clock = nullptr;
double clock_now() { return g_clock->now(); }
// A wait moves simulated time forward instead of blocking: 250 ms adds 0.25 s to the clock and
// costs next to no real time.
void clock_sleep(int32_t ms) { g_clock->advance(ms / 1000.0); }

// The constructor returns early on a failed step and leaves ok false; the destructor still runs
// then, so it has to cope with a half-built rig. The rig works on entry 0 of the global
// sysInfoTable and on global hooks, so two must not be alive at once.
struct Rig {
  void* acq = nullptr;
  void* motion = nullptr;
  sysInfo* si = &sysInfoTable[0];
  std::string config;
  datamat out{};
  bool ok = false;
  explicit Rig(int slot) {
    tb_printf = quiet;
    acq = dlopen(TS_SIM_DUVUD, RTLD_NOW | RTLD_LOCAL);
    motion = dlopen(TS_SIM_MOTION, RTLD_NOW | RTLD_LOCAL);
    if (!acq || !motion) return;
    auto control = reinterpret_cast<int (*)(const char*, double)>(dlsym(acq, "SimAcqControl"));
    control("reset", 0);
    control("mega", 1);
    control("cache", 1);
    g_clock = reinterpret_cast<SimClock* (*)()>(dlsym(acq, "SimAcqClock"))();
    reinterpret_cast<void (*)()>(dlsym(motion, "SimMwiReset"))();
    // The motion library gets the clock taken from the camera library, so stage movement and
    // camera frames share one time base.
    reinterpret_cast<void (*)(double (*)())>(dlsym(motion, "SimMwiSetClock"))(clock_now);
    inst_sleep_ms = clock_sleep;
    inst_clock_sec = clock_now;
    acq_set_library(TS_SIM_DUVUD);
    mc_tsx_set_library(TS_SIM_MOTION);
    // The table entry outlives a Rig, so what an earlier benchmark left in it is cleared before
    // the new set-up fills it.
    std::memset(si, 0, sizeof *si);
    if (acq_mgrinit(1, nullptr)) return;
    acqWindowSettings req{slot, 0, 1, {}};
    if (pl_set_acq_window(si, nullptr, &req, nullptr, nullptr) || pl_update_sysinfo(si, 0)) return;
    char dir[] = "/tmp/bench_scan_XXXXXX";
    // mkdtemp writes the final name into dir itself, which is why dir is a writable array. config
    // stays empty until the directory exists, and the destructor takes an empty config to mean
    // there is nothing to remove.
    if (!mkdtemp(dir)) return;
    config = std::string(dir) + "/stage.cfg";
    std::FILE* f = std::fopen(config.c_str(), "w");
    std::fputs("# the library reads its own configuration\n", f);
    std::fclose(f);
    si->valid = 1;
    si->scanCal[0] = si->scanCal[1] = 1;
    // These copies belong to the rig and are released with si_free_text in the destructor.
    si->motionConfig = si_strdup(config.c_str());
    si->motionDevice = si_strdup("TessarayX");
    si->zAxisCal = 1;
    si->rampIndex = -1;
    (void)dev_init_cntrl(0);
    // The order of the two tests matters: motionCtrlInfo is read for the homing move only after
    // mc_setup has returned 0.
    if (mc_setup(si, 0) || mc_driver_table.find_home(si->motionCtrlInfo, si->motionCtrlInfo->z_axis)) return;
    const windowInfo w{0, 0, 1024, 1024};
    dm_init_data(&out);
    ok = dm_resize_data(&out, &w, 0) == 0;
  }
  ~Rig() {
    dm_free_data(&out);
    ac_vk_free_globals();
    // The controller is closed while its record and the motion library still exist; the record is
    // freed next, and the libraries are unloaded last.
    if (mcInfo* mc = si->motionCtrlInfo) (void)mc_close(si, mc);
    mc_free_record(si);
    si_free_text(&si->motionConfig);
    si_free_text(&si->motionDevice);
    if (!config.empty()) {
      std::remove(config.c_str());
      // rmdir takes an empty directory only, so stage.cfg is deleted first. Cutting config at its
      // last slash gives back the directory name.
      rmdir(config.substr(0, config.rfind('/')).c_str());
    }
    acq_mgrclose(si);
    acq_set_library(nullptr);
    mc_tsx_set_library(nullptr);
    // The motion library goes first because the clock callback it was given reads an object that
    // came from the camera library.
    if (motion) dlclose(motion);
    if (acq) dlclose(acq);
  }
  // A scan of kFrames frames: its length grown by 5 um gives the frames at 81 nm each.
  int scan(int mode, int fda_type = 0) {
    fda_anal f{};
    f.fdaType = fda_type;
    f.wavelengthMean = 648e-9;
    // A fringe is half a wavelength of height, 324 nm here, so a quarter fringe per frame gives
    // the 81 nm step that the length below relies on.
    f.fringesPerFrame = 0.25f;
    // With 64 frames this is 5.184 - 5 = 0.184 um; adding the 5 um back and dividing by 0.081
    // returns 64.
    const double len = kFrames * 0.081 - 5;
    return ac_vk_measure(si, &out, nullptr, mode, 1, &f, 16, 0, 0, 0, 0, 1, len, nullptr, nullptr, nullptr, nullptr);
  }
};

void run(benchmark::State& state, int slot, int mode, int fda_type = 0) {
  // The rig is built before the timing loop, so loading the libraries, homing and allocating the
  // output map are not measured.
  Rig rig(slot);
  if (!rig.ok) return state.SkipWithError("simulated instrument not available");
  for (auto _ : state)
    if (rig.scan(mode, fda_type)) return state.SkipWithError("scan failed");
  // The rate is kFrames times the iterations over the measured time, which is wall time for the
  // scans because they are registered with UseRealTime.
  state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["camera frames/s"] = 100;  // the fastest simulated mode
}

// The slot picks the camera mode in Rig's window request: 1 is used for the 8-bit runs and 0 for
// the 16-bit ones.
void BM_ScanNorm8(benchmark::State& s) { run(s, 1, kDiscrNorm); }
void BM_ScanNorm16(benchmark::State& s) { run(s, 0, kDiscrNorm); }
void BM_ScanRamWorker8(benchmark::State& s) { run(s, 1, kDiscrRamWorker); }
void BM_ScanRamWorker16(benchmark::State& s) { run(s, 0, kDiscrRamWorker); }
// A top-slice analysis of a RAM scan takes no discriminator: the frames are only copied.
void BM_ScanCopyOnly16(benchmark::State& s) { run(s, 0, kDiscrRamAfter, 4); }

// The bytes the ring copy moves per frame, copied plainly.
void BM_MemcpyFrames16(benchmark::State& state) {
  // One frame is 1024 * 1024 * 2 bytes = 2 MiB, so an iteration copies 128 MiB. The fill of 7 also
  // touches the source pages before timing starts.
  std::vector<uint16_t> a(size_t(1024) * 1024, 7), b(a.size());
  for (auto _ : state)
    for (int k = 0; k < kFrames; ++k) {
      std::memcpy(b.data(), a.data(), a.size() * 2);
      // Without this the compiler could drop the copies, since nothing reads b.
      benchmark::DoNotOptimize(b.data());
    }
  state.counters["frames/s"] = benchmark::Counter(double(kFrames) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

// Wall time is used because processor time is by default that of the benchmark's own thread and
// would miss work done on a worker.
BENCHMARK(BM_ScanNorm8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanNorm16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanRamWorker8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanRamWorker16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScanCopyOnly16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemcpyFrames16)->Unit(benchmark::kMillisecond);

}  // namespace
