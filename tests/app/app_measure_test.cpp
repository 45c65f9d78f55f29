// Measuring the simulated instrument through the application: the connected map of the known
// surface, the averages and deviations against numpy over the same iterations, the attributes
// recorded with the data, and every way out of the sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cfloat>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <map>
#include <memory>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "applications/app_families.h"
#include "model/startup/error_text.h"
#include "masks/figure.h"
#include "core/map/data_window.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "analysis/image_contrast.h"
#include "core/map/frame_modulation.h"
#include "core/map/matrix_copy.h"
#include "analysis/texture/frames/intensity_image.h"
#include "core/result_records.h"
#include "files/data_file/data_file.h"
#include "files/error_correction.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/window.h"
#include "core/record_alloc.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "app_build.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/phase_acquisition/phase_average.h"
#include "instrument/inst_dispatch.h"
#include "instrument/can_rig.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_wand.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "sim/sim_wave_monitor.h"
#include "instrument/phase_rig.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "model/startup/startup_services.h"
#include "views/params/bool_pc.h"
#include "instrument/board_registers.h"
#include "instrument/scan/scan_acquire.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "sim/sim_board.h"
#include "sim/sim_wave_monitor.h"
#include "app/scan_setup.h"
#include "core/fs/dir_util.h"
#include <unistd.h>
#include "core/region/mask_apply.h"
#include "core/row_access.h"
#include "views/params/sel_pc.h"
#include "instrument/surface_check.h"
#include "instrument/light_level_control.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/image_contrast_reference.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "support/run_shell.h"
#include <fstream>
#include <sstream>
#include "measure_cal.h"
#include "instrument/scan_profiler_rig.h"
#include "param_cells.h"
#include "test_data.h"

// The measuring application of these tests: it keeps a copy of every iteration's connected map.
class MeasureApp : public App2 {
  TS_OBJECT(MeasureApp)
 public:
  MeasureApp() = default;
  MeasureApp(const MeasureApp&) = delete;
  int32_t phaseConnect(datamat* guide, int32_t kind, datamat* phase, datamat* out, connectParms* parms,
                       regionList* list, shortmat* regionMap) override {
    const int32_t m = App2::phaseConnect(guide, kind, phase, out, parms, list, regionMap);
    if (!m) {
      iterations.emplace_back(out->matrix, out->matrix + int64_t(out->window.width) * out->window.height);
      window = out->window;
    }
    return m;
  }
  std::vector<std::vector<int32_t>> iterations;
  windowInfo window{};
  // The focus and tilt procedures: the base's, or one that records what it was given, reports
  // what it found and answers `answer`.
  bool ownProcedures = false;
  int32_t answer = 0;
  double foundFocus = HUGE_VAL, foundAdjust = HUGE_VAL, foundRoll = HUGE_VAL, foundPitch = HUGE_VAL;
  acParms given{};
  bool givenWindow = false;
  std::string ran;
  bool procedure(const char* name, const windowInfo* w, acParms* ac, int32_t* uiErr) {
    ran = name;
    given = *ac;
    givenWindow = w != nullptr;
    auto* ap = static_cast<acqParms*>(acqParmsPtr());
    ap->focus_pos = foundFocus, ap->focus_adjustment = foundAdjust;
    ap->auto_tilt_roll_pos = ap->pitch_adjustment = foundPitch;
    ap->auto_tilt_pitch_pos = ap->roll_adjustment = foundRoll;
    *uiErr = answer;
    return answer == 0;
  }
  bool autoFocus(sysInfo* si, const windowInfo* w, acParms* ac, int32_t* uiErr) override {
    return ownProcedures ? procedure("focus", w, ac, uiErr) : App2::autoFocus(si, w, ac, uiErr);
  }
  bool autoFocusAndTilt(sysInfo* si, const windowInfo* w, acParms* ac, int32_t* uiErr) override {
    return ownProcedures ? procedure("focus and tilt", w, ac, uiErr) : App2::autoFocusAndTilt(si, w, ac, uiErr);
  }
  bool autoTilt(sysInfo* si, const windowInfo* w, acParms* ac, int32_t* uiErr) override {
    return ownProcedures ? procedure("tilt", w, ac, uiErr) : App2::autoTilt(si, w, ac, uiErr);
  }
};
TS_CLASS(MeasureApp, App2, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

namespace {

// A simulated instrument (the VKTR profiler, or the CAN interferometer switched on through its
// bridge) measured through a MeasureApp.
template <class Rig, class A = MeasureApp>
struct MeasureOn {
  Rig rig;
  A* app = nullptr;
  MeasureCal* cal = nullptr;
  InterfHw* hw = nullptr;
  sysInfo* si = rig.si;
  SimWorld& world = rig.world;

  MeasureOn() {
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    EXPECT_EQ(rig.result, 0);
    EXPECT_EQ(rig.use_mode(0), 0);
    set_surface_for_mode(world, 0);
    world.tilt_x = 2e-5;
    world.tilt_y = -1.5e-5;
    if (si->board_type == 1) {
      si->instOn = 1;
      for (sysLlcSet& s : si->llc) s.rangeLow = 0, s.rangeHigh = 4095;  // the VKTR board's counts
      vk_attach_sequences();
    }
    app = rt::make<A>();
    measure_bind(app, si, world.wavelength, &hw, &cal);
    test_cells::text(app, "P_COMMENT", "measured", 160);  // room for more than the header keeps
  }
  ~MeasureOn() {
    measure_unbind(app, hw, cal);
    resetStartupOptions();
    if (si->board_type == 1) inst_reset_sequences();
    App2::quietFlag = 0;
    userAbortFlag = 0;
  }
  MeasureOn(const MeasureOn&) = delete;
  MeasureOn& operator=(const MeasureOn&) = delete;

  void num(const char* ident, double v) { test_cells::num(app, ident, v); }
  void sel(const char* ident, int key) { test_cells::sel(app, ident, key); }
  void on(const char* ident, bool state = true) { test_cells::on(app, ident, state); }
  void text(const char* ident, const char* t) { test_cells::text(app, ident, t); }
};
using MeasureRig = MeasureOn<PhaseRig>;

// numpy's stdout for `mode` on the file at `path` (none when empty), with more arguments after it.
std::string python(const std::string& mode, const std::string& path, std::vector<ScriptArg> more = {}) {
  std::vector<ScriptArg> args{mode};
  if (!path.empty()) args.push_back(script_input(path));
  if (mode == "profile") args.push_back(script_reads(path + ".dat"));  // the data file saved beside it
  args.insert(args.end(), more.begin(), more.end());
  return run_python_cached(TS_MEASURE_REFERENCE, args).out;
}

void put(FILE* f, const void* p, size_t n) { ASSERT_EQ(std::fwrite(p, 1, n, f), n); }

// The connected map against the world's surface phase, piston and tilt aside (numpy): the
// largest difference in radians (border pixels from the edges left out) and the number of valid
// points.
template <class R>
std::pair<double, int64_t> surface_error(const R& r, const std::string& path, int border = 0, int sign = 1) {
  const datamat& m = r.app->map();
  const int w = m.window.width, h = m.window.height;
  std::vector<double> truth(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      truth[size_t(y) * w + x] =
          sign * r.world.surface_phase(m.window.x + x, m.window.y + y, r.si->acqWidth, r.si->acqHeight);
  FILE* f = std::fopen(path.c_str(), "wb");
  const int32_t head[3] = {w, h, 4096};
  put(f, head, sizeof head);
  put(f, m.matrix, sizeof(int32_t) * truth.size());
  put(f, truth.data(), sizeof(double) * truth.size());
  std::fclose(f);
  double worst = -1;
  long long valid = 0;
  std::sscanf(python("surface", path, {std::to_string(border)}).c_str(), "%lf %lld", &worst, &valid);
  return {worst, valid};
}

}  // namespace

// The floor of the library's own check of a measured map, in radians: half a count, the
// intensity quantisation and the ramp's sampling of a step.
template <class R>
double surface_floor(const R& r) {
  const rampInfo& ramp = r.si->rampTable[r.si->rampIndex];
  const double per_frame = ramp.hdr.sampleClkFreq * 1000.0 / ramp.hdr.cameraRate;
  const double step = ramp.hdr.nBuckets >= 11 ? kSurfacePi / 4 : kSurfacePi / 2;
  const double modulation = r.world.b * r.world.light * r.world.gain * r.world.exposure;
  return 0.5 * 2 * kSurfacePi / 4096 + 4 * 0.5 / modulation + 2 * step / per_frame;
}

// One measurement of the known sphere: the map is connected, covers the acquisition window and
// equals the surface phase (times sign) within the floor of the 5-bucket algorithm on 12-bit
// frames; the data are valid and analysed.
template <class R>
void expect_known_surface(R& r, const std::string& path, CapturePrintf& cap, int sign = 1) {
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_TRUE(r.app->dataValid());
  const auto [worst, valid] = surface_error(r, path, 0, sign);
  EXPECT_GT(valid, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
  ASSERT_GE(r.si->rampIndex, 0);
  EXPECT_LT(worst, surface_floor(r)) << cap.text();
  EXPECT_GE(worst, 0);
}

TEST(Measure, KnownSurfaceComesBackConnected) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  expect_known_surface(r, dir / "surface.bin", cap);
  // "Inverted" data are the surface upside down.
  r.sel("P_DATA_SIGN", 1);
  expect_known_surface(r, dir / "surface.bin", cap, -1);
}

// Each instrument (the VKTR profiler's 5 buckets, the CAN interferometer's 7) averaging N
// measurements of the sphere with read noise: the averaged map equals the surface phase (piston
// and tilt aside, numpy) within the floor of one noiseless measurement and six times the rms
// phase noise that N averages of the buckets' noise leave, sqrt(2 / buckets) noise / modulation
// / sqrt(N). A phase shifter miscalibrated by epsilon adds what the bucket combination makes of
// that step (numpy's peak-to-peak over the phase); a frame lost once in the first grab is grabbed
// again, and the map is the same surface.
template <class R>
void expect_averaged_surface(R& r, const std::string& path, CapturePrintf& cap, int n, double noise,
                             double epsilon = 0, bool lost = false) {
  r.world.noise = noise;
  r.world.epsilon = epsilon;
  if (lost) r.rig.acq.sim.control("lost_frame", 2);
  r.num("P_PHASE_AVG_CNT", n);
  r.num("P_PHASE_AVG_MIN_N_PCT", 100);
  r.app->iterations.clear();
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_EQ(r.app->iterations.size(), size_t(n));
  const auto [worst, valid] = surface_error(r, path);
  EXPECT_GT(valid, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
  ASSERT_GE(r.si->rampIndex, 0);
  const rampInfo& ramp = r.si->rampTable[r.si->rampIndex];
  const double modulation = r.world.b * r.world.light * r.world.gain * r.world.exposure;
  const double spread = std::sqrt(2.0 / ramp.hdr.nBuckets) * noise / modulation / std::sqrt(double(n));
  double step_error = -1;
  std::sscanf(python("steperror", "", {std::to_string(ramp.hdr.nBuckets) + " " + std::to_string(epsilon)}).c_str(), "%lf",
              &step_error);
  ASSERT_GE(step_error, 0);
  EXPECT_LT(worst, surface_floor(r) * (1 + std::fabs(epsilon)) + 6 * spread + step_error)
      << ramp.hdr.nBuckets << " buckets " << cap.text();
  EXPECT_GE(worst, 0);
}

TEST(Measure, AveragedMapsOfEachInstrumentAreTheKnownSurface) {
  CapturePrintf cap;
  TempDir dir;
  const struct {
    bool can;
    int buckets, n;
    double noise, epsilon = 0;
    bool lost = false;
  } rows[] = {{false, 5, 3, 4},         {false, 7, 2, 4},         {true, 7, 3, 0},
              {true, 7, 2, 4},          {false, 5, 2, 0, 0.1},    {false, 7, 1, 0, -0.1},
              {true, 7, 2, 0, 0.08},    {false, 5, 2, 4, 0, true}, {true, 7, 1, 0, 0, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.can ? "CAN " : "VKTR ") + std::to_string(row.buckets) + " buckets x" +
                 std::to_string(row.n) + " noise " + std::to_string(row.noise) + " epsilon " +
                 std::to_string(row.epsilon) + (row.lost ? " a frame lost" : ""));
    // Five buckets are measured where the instrument holds no seven-bucket ramp.
    auto only = [&](sysInfo* si) {
      for (int k = 0; k < si->rampCount; ++k)
        if (si->rampTable[k].hdr.nBuckets > row.buckets) si->rampTable[k].hdr.rampType = -1;
    };
    if (row.can) {
      MeasureOn<CanRig> r;
      ASSERT_EQ(r.rig.result, 0) << cap.text();
      only(r.si);
      expect_averaged_surface(r, dir / "surface.bin", cap, row.n, row.noise, row.epsilon, row.lost);
      EXPECT_EQ(r.si->rampTable[r.si->rampIndex].hdr.nBuckets, row.buckets);
    } else {
      MeasureRig r;
      ASSERT_EQ(r.rig.result, 0) << cap.text();
      only(r.si);
      expect_averaged_surface(r, dir / "surface.bin", cap, row.n, row.noise, row.epsilon, row.lost);
      EXPECT_EQ(r.si->rampTable[r.si->rampIndex].hdr.nBuckets, row.buckets);
    }
  }
}

// The same on the CAN interferometer, switched on through its bridge: its self test is the
// bridge's status, its phase shifter the triple PZT node.
TEST(Measure, KnownSurfaceComesBackOnTheCanInterferometer) {
  CapturePrintf cap;
  TempDir dir;
  MeasureOn<CanRig> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  expect_known_surface(r, dir / "surface.bin", cap);
  EXPECT_EQ(r.si->board_type, 8);
  EXPECT_TRUE(r.world.ramp.started) << "the node played the ramp";
}

namespace {

// The wave monitor of the CAN tuning interferometer (system 30) on its pseudo terminal, there
// before the instrument is switched on: calibrated in the extended reply format, its last ramp
// valid, its laser off.
struct MonitorPort {
  SimWaveMonitor board;
  SimBoardPort port{&board, nullptr};
  MonitorPort() {
    board.status_flags = 0x60000001;
    board.cal_age_s = 3600, board.powered_s = 7200;
    board.range_max_mhz = 150000, board.rate_min_mhz = 10, board.rate_max_mhz = 4750;
    board.sys_gain = 0.0375f;
    for (int k = 0; k < 4; ++k) board.adc_gain[k] = 1.25f + 0.25f * k, board.adc_offs[k] = uint16_t(100 + k);
    board.phs_offs[0] = 0.5f, board.phs_offs[1] = -0.25f, board.phs_offs[2] = 0.125f;
  }
};

// The CAN interferometer as system 30: its monitor's link named in the record as the calibration
// names it, the monitor OPD of the calibration.
struct CanMonitorRig : MonitorPort, CanRig {
  CanMonitorRig()
      : CanRig(false, 0, false, nullptr, [this](sysInfo& s) {
          s.system_type = 30;
          s.wmComm = si_strdup(port.slave_path().c_str());
          s.wmMonOpd = 0.0123456789;
          // The system's tuning limits as the calibration file writes them, maximum first.
          s.wmTuneRange[0] = 2e11, s.wmTuneRange[1] = 0;
          s.wmTuneRate[0] = 1e10, s.wmTuneRate[1] = 0;
        }) {}
  ~CanMonitorRig() {
    (void)wm_comm_close(&si->wmLink);
    si_free_text(&si->wmComm);
  }
};

}  // namespace

// The tuning interferometer with a wave monitor switches on through the dispatch and brings its
// monitor up: the laser switched on and waited for, the monitor OPD sent in units of 1e-7 m
// (truncated), the calibration read in the extended format and logged, and the monitor's own
// ramps built. A measurement then grabs along the monitor's external ramp, the bridge's
// frame-grabber trigger output on, and gives the known surface; the laser's tuning steps the
// phase a quarter wave a frame (the world's fixed steps) and no PZT ramp plays.
TEST(Measure, KnownSurfaceComesBackOnTheCanTuningInterferometer) {
  CapturePrintf cap;
  TempDir dir;
  MeasureOn<CanMonitorRig> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  sysInfo* si = r.si;
  SimWaveMonitor& board = r.rig.board;
  const std::vector<std::string> on(board.commands.begin(), board.commands.begin() + std::min<size_t>(6, board.commands.size()));
  EXPECT_EQ(on, (std::vector<std::string>{"MS?", "LO=1", "LO?", "CL=123456", "MS?", "CC?"}));
  EXPECT_NE(board.status_flags & 0x8000u, 0u) << "the laser is on";
  EXPECT_NEAR(board.opd, 0.0123456, 1e-12);
  // The calibration as the board reported it, its limits in Hz.
  EXPECT_EQ(si->wmCalibrated, 1);
  const int64_t now = int64_t(std::time(nullptr));
  EXPECT_LE(si->wmCalTime, now - 3600);
  EXPECT_GE(si->wmCalTime, now - 3600 - 600);
  EXPECT_FLOAT_EQ(si->wmSysGain, 0.0375f);
  EXPECT_FLOAT_EQ(si->wmAdcGain[3], 2.0f);
  EXPECT_EQ(si->wmAdcOffs[2], 102);
  EXPECT_DOUBLE_EQ(si->wmPhsOffs[1], -0.25);
  EXPECT_DOUBLE_EQ(si->wmMonRangeMax, 1.5e11);
  EXPECT_DOUBLE_EQ(si->wmMonRateMin, 1e7);
  EXPECT_DOUBLE_EQ(si->wmMonRateMax, 4.75e9);
  for (const char* line : {"ADC Gain B : 1.500000\n", "ADC Offs D : 103\n", "Phs Offs 23: 0.125000\n",
                           "System Gain: 0.037500\n"})
    EXPECT_NE(cap.text().find(line), std::string::npos) << line;
  // The monitor's own ramps are active after the switch-on: the linear one and the chirp of the
  // extended format; the configuration's ramps are held, none downloaded, loop status 1.
  EXPECT_EQ(si->wmRampActive, 1);
  ASSERT_EQ(si->wmRampCount, 2);
  EXPECT_EQ(si->wmRampTable[0].type, 1u);
  EXPECT_EQ(si->wmRampTable[1].type, 2u);
  EXPECT_EQ(si->wmRampTable[1].n_buckets, 80);
  EXPECT_DOUBLE_EQ(si->wmRampTable[1].quad, 1250.0);
  ASSERT_GT(si->rampCount, 0);
  for (int32_t k = 0; k < si->rampCount; ++k) {
    EXPECT_EQ(si->rampTable[k].slot, k);
    EXPECT_EQ(si->rampTable[k].hdr.reserved180[0], 1);
  }
  board.commands.clear();
  r.rig.can.clear_log();
  expect_known_surface(r, dir / "surface.bin", cap);
  EXPECT_EQ(si->wmRampActive, 0) << "the measurement runs along the configuration's ramps";
  EXPECT_FALSE(r.world.ramp.started) << "no PZT ramp";
  // The grab along the monitor's ramp holds the bridge's trigger output off until the ramp is
  // armed, then switches it on; it stays on.
  std::vector<uint32_t> trigger;
  std::istringstream log(r.rig.can.log());
  for (std::string line; std::getline(log, line);) {
    unsigned bytes = 0, value = 0;
    if (std::sscanf(line.c_str(), "sdo 127 2010/5 %u bytes = %u", &bytes, &value) == 2) trigger.push_back(value);
  }
  ASSERT_GE(trigger.size(), 2u) << r.rig.can.log();
  EXPECT_NE(std::adjacent_find(trigger.begin(), trigger.end(), [](uint32_t a, uint32_t b) { return a == 0 && b == 1; }),
            trigger.end());
  EXPECT_EQ(trigger.back(), 1u);
  EXPECT_EQ(le(r.rig.can.object(127, 0x2010, 5)) & 0xFF, 1u) << "the trigger output on";
  EXPECT_NE(std::find(board.commands.begin(), board.commands.end(), "RS=1"), board.commands.end());
  EXPECT_NE(std::find(board.commands.begin(), board.commands.end(), "BS?"), board.commands.end());
}

namespace {

// The abort check of the tests: it answers `answer` from its `at`-th call on, and before that may
// raise the abort flag without answering (an Escape the acquisition has not looked at yet).
int g_calls = 0, g_at = -1, g_raise_at = -1;
int TestAbortCheck(void*) {
  ++g_calls;
  if (g_calls == g_raise_at) userAbortFlag = 1;
  return g_at >= 0 && g_calls >= g_at ? 1 : 0;
}
struct AbortHook {
  tb_check_abort_fn saved = tb_check_abort;
  AbortHook(int at, int raise_at) {
    g_calls = 0, g_at = at, g_raise_at = raise_at;
    tb_check_abort = TestAbortCheck;
  }
  ~AbortHook() { tb_check_abort = saved; }
};

}  // namespace

// Four noisy acquisitions with a drifting piston: the average (piston removed from each map, as
// fewer than four samples may make a pixel) and the population deviation of the plane-removed
// maps agree with numpy on the same four maps within the rounding of the fits.
TEST(Measure, AveragesAndDeviationAgreeWithNumpy) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  startupSettings.diagnosticsEnabled = 1;
  r.world.noise = 6;
  r.world.drift = 0.7;
  r.num("P_PHASE_AVG_CNT", 4);
  r.num("P_PHASE_AVG_MIN_N_PCT", 50);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  ASSERT_EQ(r.app->iterations.size(), 4u);
  const datamat& avg = r.app->map();
  const auto* dev = static_cast<const datamat*>(r.app->stdDevMatPtr());
  ASSERT_TRUE(r.app->stdDevDataValid());
  ASSERT_TRUE(same_window(avg.window, r.app->window));
  ASSERT_TRUE(same_window(dev->window, r.app->window));
  const std::string path = dir / "average.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  const int32_t head[4] = {4, 2, avg.window.width, avg.window.height};
  put(f, head, sizeof head);
  const size_t n = size_t(avg.window.width) * avg.window.height;
  for (const auto& m : r.app->iterations) put(f, m.data(), n * 4);
  put(f, avg.matrix, n * 4);
  put(f, dev->matrix, n * 4);
  std::fclose(f);
  double davg = -1, dstd = -1, spread = 0;
  long long bad = -1;
  std::sscanf(python("average", path).c_str(), "%lf %lf %lld %lf", &davg, &dstd, &bad, &spread);
  EXPECT_EQ(bad, 0);
  EXPECT_GE(davg, 0);
  EXPECT_LE(davg, 1);
  EXPECT_GE(dstd, 0);
  EXPECT_LE(dstd, 1);
  EXPECT_GT(spread, 2) << "the noise must show in the deviation";
}

// An application that measures a step between a test and a reference area refuses to measure
// without its mask editor, and without both masks in it, before it touches the instrument.
TEST(Measure, TheStepHeightApplicationNeedsTestAndReferenceMasks) {
  CapturePrintf cap;
  MeasureOn<PhaseRig, StepHtApp> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), 806) << "no mask editor";
  EXPECT_EQ(userAbortFlag, 1);
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), r.app);
  ASSERT_NE(editor, nullptr);
  r.app->instrumentParts(r.cal, editor, nullptr, nullptr, nullptr);
  userAbortFlag = 0;
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), 1098);
  EXPECT_STREQ(messageText(1098), " Test and reference masks are required. ");
  EXPECT_EQ(userAbortFlag, 1);
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  editor->free();
}

// Every way out: the message, the abort flag, and the application's data and camera context as
// they were before the call (the map of an earlier good measurement stays its data).
TEST(Measure, EveryExitReportsOnceAndKeepsTheData) {
  CapturePrintf cap;
  struct Case {
    const char* name;
    std::function<void(MeasureRig&)> inject;
    int32_t msg;
    const char* text = nullptr;  // the words the user reads, where the row checks them
  } cases[] = {
      {"no instrument", [](MeasureRig& r) { r.app->instrHardware(nullptr); }, 781},
      {"no calibrator", [](MeasureRig& r) { r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr); }, 788},
      {"no objective", [](MeasureRig& r) { r.cal->obliquityValue = 0; }, 813},
      {"distortion correction uncalibrated", [](MeasureRig& r) { r.on("P_SPH_DISTORTION_CORRECTION"); }, 1036},
      {"distortion correction without a part radius",
       [](MeasureRig& r) {
         r.on("P_SPH_DISTORTION_CORRECTION");
         r.cal->sdc.valid = 1;
         r.num("P_PART_RADIUS", 0);
       },
       1037},
      {"power off", [](MeasureRig& r) { r.si->instOn = 0; }, 605},
      {"no ramp for the buckets", [](MeasureRig& r) { r.si->rampCount = 0; }, 819},
      {"two wavelengths 0.3 nm apart",
       [](MeasureRig& r) {
         r.text("P_WAVELEN_SELECT", "1,2");
         r.num("P_WAVE_IN_1", 632.8e-9);
         r.num("P_SEC_WAVE_IN", 632.5e-9);
       },
       1187, " Wavelength separation is too small. "},
      // A frame lost again in the pass grabbed anew.
      {"a frame lost twice",
       [](MeasureRig& r) {
         r.rig.acq.sim.control("lost_repeats", 2);
         r.rig.acq.sim.control("lost_frame", 2);
       },
       errorNumToMessage(ERR_LOST_FRAME)},
      {"abort during the grab", [](MeasureRig&) {}, 916},
      {"escape the acquisition did not see", [](MeasureRig&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << cap.text();
    const std::vector<int32_t> before(r.app->map().matrix,
                                      r.app->map().matrix + int64_t(r.app->map().window.width) * r.app->map().window.height);
    const int32_t rampCount = r.si->rampCount;
    c.inject(r);
    const bool abort = std::string(c.name) == "abort during the grab";
    const bool escape = std::string(c.name) == "escape the acquisition did not see";
    {
      AbortHook hook(abort ? 1 : -1, escape ? 1 : -1);
      r.app->measure();
    }
    r.si->rampCount = rampCount;
    EXPECT_EQ(userAbortFlag, 1);
    if (c.msg) {
      EXPECT_EQ(r.app->errorNum(), c.msg);
      // The user reads words, not a blank box.
      const std::string text = r.app->errorMessageSTR() ? r.app->errorMessageSTR() : "";
      EXPECT_NE(text.find_first_not_of(" \n"), std::string::npos) << c.msg;
      if (c.text) {
        EXPECT_EQ(text, c.text);
      }
    }
    EXPECT_TRUE(r.app->dataValid());
    EXPECT_EQ(r.app->cameraContext(), 2);
    ASSERT_EQ(int64_t(before.size()), int64_t(r.app->map().window.width) * r.app->map().window.height);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), r.app->map().matrix)) << "the earlier data stay";
    userAbortFlag = 0;
  }
}

// The scriptable acquisition: quiet for one call with 4, the quiet flag given back also after a
// failure.
TEST(Measure, ExecAcquireKeepsTheQuietFlagForOneCall) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  for (int32_t flags : {0, 4, 6}) {
    SCOPED_TRACE(flags);
    App2::quietFlag = 0;
    r.si->instOn = 0;  // 605 from the checks
    r.app->execAcquireFlags(flags);
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(App2::quietFlag, 0);
    userAbortFlag = 0;
  }
  // A quiet run skips the self test but still measures.
  r.si->instOn = 1;
  r.app->execAcquireFlags(4);
  EXPECT_EQ(userAbortFlag, 0) << cap.text();
  EXPECT_TRUE(r.app->dataValid());
}

// Forty full-range maps: their sums pass 2^31 and must not wrap. A checkerboard of +-1000 that
// turns over from map to map has a deviation of exactly 1000 and averages to its base; a pixel
// missing from one map is left out of that pixel's average when fewer samples are enough, and
// has no deviation.
TEST(PhaseAverage, FullRangeSumsOfManyMapsDoNotWrap) {
  const windowInfo w{3, 5, 8, 6};
  constexpr int32_t kBase = (1 << 26) - 2000, kN = 40;
  for (int16_t min_n : {int16_t(kN), int16_t(kN - 1)}) {
    SCOPED_TRACE(min_n);
    phaseAverage a;
    ASSERT_EQ(pa_begin(&a, &w, kN, min_n, true), 0);
    datamat m;
    dm_init_data(&m);
    m.window = w;
    ASSERT_EQ(dm_alloc_data(&m), 0);
    for (int k = 0; k < kN; ++k) {
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) m.matrix[y * 8 + x] = kBase + ((x + y + k) % 2 ? 1000 : -1000);
      if (k == 7) m.matrix[9] = kNoData;
      ASSERT_EQ(pa_add(&a, &m), 0);
    }
    datamat out, dev;
    dm_init_data(&out);
    dm_init_data(&dev);
    out.window = w;
    ASSERT_EQ(dm_alloc_data(&out), 0);
    ASSERT_EQ(pa_finish(&a, &out, &dev), 0);
    for (int i = 0; i < 48; ++i) {
      if (i == 9) {
        EXPECT_EQ(dev.matrix[i], kNoData);
        if (min_n == kN) {
          EXPECT_EQ(out.matrix[i], kNoData);
        }
        continue;
      }
      // With fewer samples allowed, each map's piston (its mean, the base) is removed first.
      // (the map with the hole has its fits a little off the pattern's).
      if (min_n == kN) {
        EXPECT_EQ(out.matrix[i], kBase) << i;
      } else {
        EXPECT_NEAR(out.matrix[i], 0, 1) << i;
      }
      EXPECT_NEAR(dev.matrix[i], 1000, 2) << i;
    }
    datamat other;
    dm_init_data(&other);
    other.window = windowInfo{3, 5, 8, 5};
    ASSERT_EQ(dm_alloc_data(&other), 0);
    EXPECT_EQ(pa_add(&a, &other), ERR_WINDOWS_MISMATCHED);
    for (datamat* d : {&m, &out, &dev, &other}) dm_free_data(d);
    pa_free(&a);
  }
  phaseAverage a;
  EXPECT_EQ(pa_begin(&a, &w, 1, 1, false), ERR_PARAM_OUT_OF_RANGE);
}

namespace {

// The header fields of a saved file as an outside reader (Python's struct, at the offsets and
// byte orders of the header table) sees them.
std::map<std::string, std::string> header_fields(const std::string& path) {
  std::map<std::string, std::string> fields;
  std::string out = python("header", path);
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    if (const size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return fields;
}

std::map<std::string, std::string> saved_header(App2* app, const std::string& path) {
  swinfo sw{};
  sw.type = 1;
  EXPECT_EQ(df_write_data_file(path.c_str(), &sw, app->dfattrPtr(), nullptr, &app->map()), 0);
  return header_fields(path);
}

double as_number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

}  // namespace

// A measurement's data-file header, field by field as the reader sees it: the conditions of the
// acquisition, texts cut to their fields and terminated, the instrument's identity, the short
// header while nothing of the extension is set.
TEST(Measure, SavedHeaderHoldsTheAcquisition) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  const std::string comment(100, 'c'), part(50, 'p');
  r.text("P_COMMENT", comment.c_str());
  r.text("P_PART_NAME", part.c_str());
  r.text("P_PART_SER_NUM", "SN-7");
  r.sel("P_DATA_SIGN", 1);
  r.si->sysSerial = 100001;
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  const auto h = saved_header(r.app, dir / "saved.dat");
  const datamat& m = r.app->map();
  const auto* ap = static_cast<const acqParms*>(r.app->acqParmsPtr());
  EXPECT_EQ(h.at("magic_number"), std::to_string(0x881B036F));
  EXPECT_EQ(h.at("header_format"), "1");
  EXPECT_EQ(h.at("header_size"), "834");
  EXPECT_EQ(h.at("file_size"), std::to_string(834 + 4 * int64_t(m.window.width) * m.window.height));
  EXPECT_EQ(h.at("cn_width"), std::to_string(m.window.width));
  EXPECT_EQ(h.at("cn_height"), std::to_string(m.window.height));
  EXPECT_EQ(h.at("time_stamp"), std::to_string(int64_t(r.app->timeStamp())));
  EXPECT_EQ(h.at("comment"), "81:" + comment.substr(0, 81));
  EXPECT_EQ(h.at("part_name"), "39:" + part.substr(0, 39));
  EXPECT_EQ(h.at("part_ser_num"), "4:SN-7");
  EXPECT_EQ(h.at("obj_name"), "3:10X");
  EXPECT_EQ(h.at("source"), "0");
  EXPECT_EQ(as_number(h.at("intf_scale_factor")), 0.5);
  EXPECT_FLOAT_EQ(float(as_number(h.at("wavelength_in"))), float(r.world.wavelength));
  EXPECT_FLOAT_EQ(float(as_number(h.at("num_aperture"))), 0.2f);
  EXPECT_FLOAT_EQ(float(as_number(h.at("lateral_res"))), float(ap->lateral_res));
  EXPECT_EQ(h.at("magnification"), "0");
  EXPECT_EQ(h.at("acq_type"), "0");
  EXPECT_EQ(h.at("sfac_limit"), "3");
  EXPECT_EQ(h.at("ramp_gain"), std::to_string(default_gain(r.si)));
  EXPECT_EQ(h.at("min_mod"), std::to_string(int(0.05 * 4095)));
  EXPECT_EQ(h.at("phase_res"), "0");
  EXPECT_EQ(h.at("sign"), "1");
  EXPECT_EQ(h.at("camera_width"), std::to_string(r.si->acqWidth));
  EXPECT_EQ(h.at("camera_height"), std::to_string(r.si->acqHeight));
  EXPECT_EQ(h.at("sys_type"), "6");
  EXPECT_EQ(h.at("sys_board"), "1");
  EXPECT_EQ(h.at("sys_serial"), std::to_string(int16_t(100001 & 0xFFFF)));
  EXPECT_EQ(h.at("sys_serial2"), "100001");
  EXPECT_EQ(h.at("phase_avg_cnt"), "1");
  EXPECT_EQ(h.at("wrapped"), "0");
  EXPECT_EQ(h.at("wavelen_select"), "1:1");
  EXPECT_FLOAT_EQ(float(as_number(h.at("wavelength_in_1"))), float(r.world.wavelength));
  EXPECT_FLOAT_EQ(float(as_number(h.at("pixel_width"))), 5e-6f);
  EXPECT_FLOAT_EQ(float(as_number(h.at("min_mod_pct"))), 5.0f);
  EXPECT_EQ(h.at("mod_full_scale"), "4095");
  EXPECT_EQ(h.at("ring_spot_mode"), std::to_string(r.si->ringSpot ? 1 : 0));
  // The light level as the percentage of its 0..255 scale that is left (255 is 0 %).
  const double level = r.app->lightLevel();
  ASSERT_GT(level, 0);
  EXPECT_FLOAT_EQ(float(as_number(h.at("light_level_pct"))), float(100 - level * 100 / 255));
  // The attribute cells the analysis reads follow the same record.
  EXPECT_STREQ(r.app->dfattrPtr()->comment, comment.substr(0, 81).c_str());
}

// Minimum modulation counts above 16 bits are stored whole, and wavelength-meter results switch
// the file to the long header with their values in their slots (an unmeasured one as the largest
// float).
TEST(Measure, LargeCountsAndMeterResultsReachTheLongHeader) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << cap.text();
  acParms ac{};
  ac.min_mod = 40000;
  ac.min_mod_count = 50000;
  ac.awm_enable = 1;
  ac.awm_results = awmResults{{632.99, 632.8, HUGE_VAL, 20.5, 760, 45, 0.9}};
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  r.app->setDfAttrFromAcq(r.app->dfattrPtr(), ap, &ac, r.si, 0);
  const auto h = saved_header(r.app, dir / "long.dat");
  EXPECT_EQ(h.at("magic_number"), std::to_string(0x881B0371));
  EXPECT_EQ(h.at("header_size"), "4096");
  EXPECT_EQ(h.at("min_mod"), "40000");
  EXPECT_EQ(h.at("min_mod_count"), "50000");
  EXPECT_EQ(h.at("awm_valid"), "1");
  EXPECT_FLOAT_EQ(float(as_number(h.at("awm_vacuum_wavelength"))), 632.99f);
  EXPECT_FLOAT_EQ(float(as_number(h.at("awm_input_power"))), FLT_MAX);
}

// The attribute cells of a measurement: what the records held, the instrument's light level on
// its 0..255 scale and as a percentage, and the optical and identification values.
TEST(Measure, AttributeCellsRecordTheAcquisition) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  for (const char* ident : {"A_WAVE_IN", "A_MIN_MOD_PCT", "A_RAMP_GAIN", "A_PHASE_AVG_CNT", "A_F_NUMBER", "A_INTF",
                            "A_CAMERA_SIZE_X", "A_LIGHT_LEVEL", "A_LIGHT_LEVEL_PCT", "A_LLC_DELAY"})
    r.num(ident, -1);
  r.sel("A_ACQUIRE_MODE", 3);
  r.text("A_COMMENT", "");
  r.text("A_OBJECTIVE", "");
  r.num("P_LLC_DELAY", 0.25);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  auto number = [&](const char* ident) { return r.app->valueCellWithIdent(ident)->perform(rt::sel<"number">).dbl(); };
  auto text = [&](const char* ident) { return std::string(r.app->valueCellWithIdent(ident)->perform(rt::sel<"string">).str()); };
  EXPECT_FLOAT_EQ(float(number("A_WAVE_IN")), float(r.world.wavelength));
  EXPECT_FLOAT_EQ(float(number("A_MIN_MOD_PCT")), 5.0f);
  EXPECT_EQ(number("A_RAMP_GAIN"), default_gain(r.si));
  EXPECT_EQ(number("A_PHASE_AVG_CNT"), 1);
  EXPECT_DOUBLE_EQ(number("A_F_NUMBER"), 2.5);
  EXPECT_EQ(number("A_INTF"), 0.5);
  EXPECT_EQ(number("A_CAMERA_SIZE_X"), r.si->acqWidth);
  EXPECT_NEAR(number("A_LIGHT_LEVEL"), 128, 0.5);
  EXPECT_NEAR(number("A_LIGHT_LEVEL_PCT"), 100 - number("A_LIGHT_LEVEL") * 100 / 255, 1e-9);
  EXPECT_DOUBLE_EQ(number("A_LLC_DELAY"), 0.25);
  EXPECT_EQ(r.app->valueCellWithIdent("A_ACQUIRE_MODE")->perform(rt::sel<"selectionKey">).integer(), 0);
  EXPECT_EQ(text("A_COMMENT"), "measured");
  EXPECT_EQ(text("A_OBJECTIVE"), "10X");
}

// In an application's own tree the light level, gain and focus position of an acquisition are
// result cells of the attribute menus, and they receive the acquisition's values too; the phase
// contexts follow the attribute cells from then on.
TEST(Measure, TheTreesResultAttributesRecordTheAcquisition) {
  App* built = build("OrvaneApp");
  ASSERT_NE(built, nullptr);
  auto* app = static_cast<App2*>(built);
  sysInfo si;
  std::memset(&si, 0, sizeof si);
  si.valid = 1;
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  *ap = acqParms{};
  ap->valid = 1, ap->acq_mode = 0, ap->n_wavelengths = 1;
  acParms ac{};
  ac.light_level = 102;  // without a board, already on the 0..255 scale
  ac.ramp_gain = 1234;
  app->setAttrCellsFromAcq(&ac, &si, 0);
  const struct {
    const char* path;
    double want;
  } results[] = {{"APP/A_CAPTURE/A_LIGHT_LEVEL", 102}, {"APP/A_CAPTURE/A_LIGHT_LEVEL_PCT", 100 - 102 * 100.0 / 255},
                 {"APP/A_CAPTURE/A_RAMP_GAIN", 1234}};
  for (const auto& r : results) {
    rt::Object* cell = app->lookupCell(r.path);
    ASSERT_NE(cell, nullptr) << r.path;
    EXPECT_NEAR(cell->perform(rt::sel<"number">).dbl(), r.want, 1e-9) << r.path;
  }
  // The data's scale and sign now follow the recorded attributes, not the settings of the next
  // measurement: both phase contexts read the attribute cells.
  test_cells::num(app, "A_WAVE_IN", 5.5e-7);
  test_cells::num(app, "A_INTF", 0.25);
  test_cells::num(app, "P_WAVE_IN", 6.1e-7);
  test_cells::num(app, "P_INTF_SF", 1);
  for (int i : {0, 1}) {
    auto* pc = static_cast<PhaseContext*>(app->phaseContext(i));
    ASSERT_NE(pc, nullptr);
    EXPECT_DOUBLE_EQ(pc->wavelengthIn(), 5.5e-7) << i;
    EXPECT_DOUBLE_EQ(pc->intfScaleFactor(), 0.25) << i;
  }
  app->instrHardware(nullptr);
  app->free();
  hw->free();
}

// A phase acquisition asked for before the settings record was filled is refused with a
// message, and the program goes on.
TEST(Measure, PhaseAcquisitionRefusesAnUnfilledRecord) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  *static_cast<acqParms*>(r.app->acqParmsPtr()) = acqParms{};
  datamat cv1, cv2, cn;
  for (datamat* m : {&cv1, &cv2, &cn}) dm_init_data(m);
  acParms ac{};
  const windowInfo w{0, 0, 64, 48};
  int32_t msg = 0;
  EXPECT_FALSE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, &msg));
  EXPECT_EQ(msg, errorNumToMessage(ERR_INVALID_PARAM));
  EXPECT_EQ(cn.matrix, nullptr);
}

namespace {

// The application's acquisition records filled as a measurement fills them, after a measurement
// has taken the instrument, for the tests that call the phase acquisition themselves.
void prepare_records(MeasureRig& r, acParms* ac, CapturePrintf& cap) {
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  App2::AcqPrepared prepared;
  std::string text;
  ASSERT_EQ(r.app->prepareAcquisition(static_cast<acqParms*>(r.app->acqParmsPtr()), ac, &prepared, &text), 0) << text;
}

}  // namespace

// The simulated acquisition reads each iteration's wrapped phase from "ACQ01.dat", "ACQ02.dat",
// ... in the working directory: two files of a bowl three fringes deep, the second with a third
// of a fringe of piston, average to the bowl (piston aside) at every point; a missing file ends
// the acquisition with the reader's error.
TEST(Measure, SimulatedAcquisitionReadsTheWrappedPhaseOfEachIteration) {
  CapturePrintf cap;
  TempWorkingDir here;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto& ap = *static_cast<acqParms*>(r.app->acqParmsPtr());
  acParms ac{};
  ASSERT_NO_FATAL_FAILURE(prepare_records(r, &ac, cap));
  ap.acq_mode = 6;
  ap.rem_tilt_bias = 0;
  ap.rem_surf_fit = -1;
  ap.phase_avg_cnt = 2;
  ap.phase_avg_min_n = 1;
  ap.valid = 1;
  const int64_t fringe[] = {4096, 32768, 131072};
  const int64_t R = fringe[ap.phase_res_index];
  const windowInfo w{0, 0, 64, 48};
  auto truth = [&](int x, int y) { return 3.0 * R * ((x - 31.5) * (x - 31.5) + (y - 23.5) * (y - 23.5)) / (40.0 * 40.0); };
  for (int file = 1; file <= 2; ++file) {
    datamat m;
    dm_init_data(&m);
    ASSERT_EQ(dm_resize_data(&m, &w, 0), 0);
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x)
        m.matrix[y * w.width + x] = int32_t(std::fmod(std::floor(truth(x, y) + (file - 1) * R / 3.0), double(R)));
    dfAttr attr{};
    attr.wrapped = 1;
    char name[16];
    std::snprintf(name, sizeof name, "ACQ%02d.dat", file);
    ASSERT_EQ(df_write_data_file(name, nullptr, &attr, nullptr, &m), 0);
    dm_free_data(&m);
  }
  App2::quietFlag = 1;
  datamat cv1, cv2, cn;
  for (datamat* m : {&cv1, &cv2, &cn}) dm_init_data(m);
  int32_t msg = -1;
  EXPECT_TRUE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, &msg))
      << msg << " " << cap.text();
  EXPECT_EQ(r.si->rampIndex, -1);
  ASSERT_TRUE(same_window(cn.window, w));
  // The map against the bowl: one offset everywhere, within the rounding of the average.
  const int sign = r.si->invertData == 1 ? -1 : 1;
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const int32_t v = cn.matrix[y * w.width + x];
      ASSERT_TRUE(dm_valid(v)) << x << "," << y;
      const double d = sign * v - truth(x, y);
      lo = std::min(lo, d), hi = std::max(hi, d);
    }
  EXPECT_LE(hi - lo, 2.0);

  ap.phase_avg_cnt = 3;
  ap.valid = 1;
  EXPECT_FALSE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, &msg));
  EXPECT_EQ(msg, errorNumToMessage(ERR_CANT_OPEN_FILE)) << "ACQ03.dat is missing";
  for (datamat* m : {&cv1, &cv2, &cn}) dm_free_data(m);
}

// The PZT calibration map of the phase buckets, 256 cos(step): from averaged 16-bit frames it is
// the world's step of 90 degrees times (1 + epsilon) at every point; a measurement whose PZT
// Calibration Map window is open in diagnostics grabs into the frame buffer, which has none, and
// says so, keeping the data it had.
TEST(Measure, PztCalibrationMapOfTheBuckets) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.world.epsilon = 0.2;
  auto& ap = *static_cast<acqParms*>(r.app->acqParmsPtr());
  acParms ac{};
  ASSERT_NO_FATAL_FAILURE(prepare_records(r, &ac, cap));
  ap.valid = 1;
  ac.avg_count = 2;
  const windowInfo w{0, 0, int16_t(r.si->acqWidth), int16_t(r.si->acqHeight)};
  datamat cv1, cv2, cn, pzt;
  for (datamat* m : {&cv1, &cv2, &cn, &pzt}) dm_init_data(m);
  int32_t msg = -1;
  EXPECT_TRUE(r.app->acquirePhase(r.si, &w, &w, &ac, nullptr, &cv1, &cv2, &cn, nullptr, nullptr, &pzt, nullptr,
                                  nullptr, nullptr, nullptr, &msg))
      << msg << " " << cap.text();
  ASSERT_NE(pzt.matrix, nullptr);
  const int64_t n = int64_t(pzt.window.width) * pzt.window.height;
  std::vector<int32_t> v;
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(pzt.matrix[i])) v.push_back(pzt.matrix[i]);
  EXPECT_GT(int64_t(v.size()), n * 9 / 10);
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  EXPECT_NEAR(v[v.size() / 2], 256 * std::cos(kSurfacePi / 2 * 1.2), 4);
  for (datamat* m : {&cv1, &cv2, &cn, &pzt}) dm_free_data(m);

  startupSettings.diagnosticsEnabled = 1;
  DataCell* cell = rt::class_named("RampCalMatDC")
                       ->perform(rt::sel<"masterModel:lateralUnitsConverter:">, r.app, rt::Value())
                       .as<DataCell>();
  ASSERT_NE(cell, nullptr);
  r.app->addChild(cell);
  rt::Object* window = rt::make<rt::Object>();
  cell->rt::Object::addDependent(window);
  const std::vector<int32_t> before(r.app->map().matrix,
                                    r.app->map().matrix + int64_t(r.app->map().window.width) * r.app->map().window.height);
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), errorNumToMessage(ERR_NOT_IMPLEMENTED));
  EXPECT_EQ(userAbortFlag, 1);
  userAbortFlag = 0;
  EXPECT_TRUE(std::equal(before.begin(), before.end(), r.app->map().matrix)) << "the earlier map stays";
  cell->rt::Object::removeDependent(window);
  window->free();
}

// A system error map made by the calibration-file generator for the simulated camera is
// subtracted from the measured map: two measurements of the same surface, without and with the
// map, differ by the generator's closed form (to the spread of repeated measurements) at every
// point the map holds; the point it leaves without data is without data in the result.
TEST(Measure, SystemErrorMapIsSubtracted) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  const int w = r.si->acqWidth, h = r.si->acqHeight;
  std::string tool = TS_MEASURE_REFERENCE;
  tool = tool.substr(0, tool.rfind('/')) + "/make_calibration_maps.py";
  const std::string cmd = "/usr/bin/python3 " + tool + " syserr " + (dir / "SysErr.dat") + " " + std::to_string(w) +
                          " " + std::to_string(h);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  const datamat& m = r.app->map();
  const std::vector<int32_t> plain(m.matrix, m.matrix + int64_t(m.window.width) * m.window.height);
  const windowInfo window = m.window;
  // Two measurements of the same surface differ by a few counts (the frames' quantisation against
  // the ramp's sampling): that spread bounds the comparison below.
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << cap.text();
  int32_t spread = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    if (dm_valid(plain[i]) && dm_valid(r.app->map().matrix[i]))
      spread = std::max(spread, std::abs(plain[i] - r.app->map().matrix[i]));
  ASSERT_LT(spread, 16);

  r.on("P_SUB_SYS_ERR");
  r.text("P_SYS_ERR_DIR", dir.path().c_str());
  r.text("P_SYS_ERR_FILE", "SysErr.dat");
  auto error = [](int x, int y) { return x == 0 && y == 0 ? kNoData : 3 * x * x - 2 * y * y + 5 * x * y - 700; };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << r.app->errorMessageSTR() << " " << cap.text();
    ASSERT_TRUE(same_window(r.app->map().window, window));
    int64_t compared = 0;
    int32_t worst = 0;
    for (int y = 0; y < window.height; ++y)
      for (int x = 0; x < window.width; ++x) {
        const int32_t before = plain[size_t(y) * window.width + x], after = r.app->map().matrix[size_t(y) * window.width + x];
        const int32_t e = error(window.x + x, window.y + y);
        if (!dm_valid(before)) continue;
        if (!dm_valid(e)) {
          EXPECT_FALSE(dm_valid(after)) << x << "," << y;
          continue;
        }
        worst = std::max(worst, std::abs(before - after - e));
        ++compared;
      }
    EXPECT_GT(compared, int64_t(window.width) * window.height * 9 / 10);
    EXPECT_LE(worst, spread + 1);
    ASSERT_NE(r.app->sysErrMat(), nullptr) << "held for the next measurement";
  }
}

namespace {

void put_window(FILE* f, const datamat& m) {
  const int32_t head[4] = {m.window.x, m.window.y, m.window.width, m.window.height};
  put(f, head, sizeof head);
  put(f, m.matrix, sizeof(int32_t) * size_t(m.window.width) * m.window.height);
}

}  // namespace

// A step of a second, darker material: its phase follows the modulation exactly. With the phase
// modulation correction the measured map keeps no least-squares line against the modulation map
// (numpy's polyfit); the same measurement without it keeps the step along that line.
TEST(Measure, PhaseModCorrectionTakesOffWhatFollowsTheModulation) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  startupSettings.diagnosticsEnabled = 1;
  r.world.step_height = 40e-9;
  r.world.step_column = r.si->acqWidth / 2;
  r.world.step_reflectivity = 0.35;
  r.sel("P_REM_SURF_TYPE", 0);
  datamat modulation;
  dm_init_data(&modulation);
  for (bool correct : {true, false}) {
    SCOPED_TRACE(correct);
    r.on("P_PHASE_MOD_CORRECTION", correct);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    if (correct) {
      const auto* mod = static_cast<const datamat*>(r.app->modMatPtr());
      ASSERT_NE(mod->matrix, nullptr);
      ASSERT_EQ(dm_resize_data(&modulation, &mod->window, 0), 0);
      ASSERT_EQ(mt_copy(mod, &modulation), 0);
    }
    const std::string path = dir / "modcorr.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    put_window(f, r.app->map());
    put_window(f, modulation);
    std::fclose(f);
    double line = -1, offset = -1;
    long long points = 0;
    std::sscanf(python("modcorr", path).c_str(), "%lf %lf %lld", &line, &offset, &points);
    EXPECT_GT(points, int64_t(r.si->acqWidth) * r.si->acqHeight * 8 / 10);
    if (correct) {
      EXPECT_GE(line, 0);
      EXPECT_LT(line, 1);
      EXPECT_LT(offset, 1);
    } else {
      EXPECT_GT(line, 100) << "the step follows the modulation";
    }
  }
  dm_free_data(&modulation);
}

// The vibration-tolerant conversion in place of the bucket kernel, through the stand-in plug-in
// (it fills the map with 1000 x frames + 10 x method + phase resolution code and answers its
// minimum modulation in percent as the error: 10 is too few fringes): the map is the plug-in's,
// too few fringes ends the measurement unless the average-error setting drops the iteration, and
// when every iteration is dropped the acquisition gives a map without data, which the measurement
// reports as such.
TEST(Measure, VibrationCorrectedPhaseComesFromThePlugIn) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  std::string tool = TS_MEASURE_REFERENCE;
  tool = tool.substr(0, tool.rfind('/')) + "/make_calibration_maps.py";
  const std::string profile = dir / "illum.dat";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + tool + " syserr " + profile + " " + std::to_string(r.si->acqWidth) +
                         " " + std::to_string(r.si->acqHeight))
                            .c_str()),
            0);
  ec_set_library(TS_EC_PLUGIN);
  r.sel("P_VIBRATION_CORRECTION", 1);
  r.sel("P_REM_SURF_TYPE", 0);
  r.on("P_REMOVE_TILT_BIAS", false);
  r.num("P_PHASE_AVG_CNT", 3);
  struct Case {
    const char* name;
    const char* profile;
    double minModPct;
    bool dropFewFringes;
    int32_t error;  // 0, a message number, or -1 for a text
    const char* text;
    bool data;
  } cases[] = {
      {"converted", "illum.dat", 0.4, false, 0, "", true},
      {"too few fringes", "illum.dat", 10, false, 776, "", false},
      {"every iteration dropped", "illum.dat", 10, true, 841, "", false},
      {"no profile", "", 0.4, false, -1, " Cannot read illumination profile file. ", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    r.app->illumValid(0);
    r.text("P_ILLUMINATION_FILE", k.profile[0] ? profile.c_str() : "");
    r.num("P_MIN_MOD_PCT", k.minModPct);
    r.sel("P_VIBRATION_CORRECTION_AVG_ERROR", k.dropFewFringes ? 1 : 0);
    r.app->errorNum(0);
    r.app->measure();
    EXPECT_EQ(r.app->errorNum(), k.error);
    if (k.error == -1) {
      EXPECT_STREQ(r.app->errorMessageSTR(), k.text);
    }
    EXPECT_EQ(userAbortFlag, k.error ? 1 : 0);
    userAbortFlag = 0;
    if (k.error) continue;
    const datamat& m = r.app->map();
    ASSERT_NE(m.matrix, nullptr);
    const int64_t n = int64_t(m.window.width) * m.window.height;
    EXPECT_GE(n, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
    const int64_t valid = std::count_if(m.matrix, m.matrix + n, [](int32_t v) { return dm_valid(v); });
    if (!k.data) {
      EXPECT_EQ(valid, 0);
      continue;
    }
    // The plug-in's constant at every point (the sphere's phase varies), connected as one
    // region.
    EXPECT_EQ(valid, n);
    EXPECT_TRUE(std::all_of(m.matrix, m.matrix + n, [&](int32_t v) { return v == m.matrix[0]; }));
  }
  ec_set_library(nullptr);
}

// A measuring application that keeps the regions of its connection and counts their processing.
class RegionApp : public MeasureApp {
  TS_OBJECT(RegionApp)
 public:
  RegionApp() = default;
  RegionApp(const RegionApp&) = delete;
  int32_t regionListRequired() override { return 1; }
  int32_t regionMapRequired() override { return 1; }
  int32_t processRegionList() override { return ++processed, answer; }
  int processed = 0;
  int32_t answer = 0;
};
TS_CLASS(RegionApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// Three saturated camera columns split the surface in two: the application's region map and list, after
// an averaged measurement, are the two parts scipy labels on the map, and the regions are
// processed once; the processing's message ends the measurement.
TEST(Measure, RegionsOfTheConnectionReachTheApplication) {
  CapturePrintf cap;
  TempDir dir;
  MeasureOn<PhaseRig, RegionApp> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  for (int y = 0; y < r.si->acqHeight; ++y)
    for (int x = r.si->acqWidth / 3; x < r.si->acqWidth / 3 + 3; ++x) r.world.bad_pixels.push_back({x, y, true});
  r.num("P_PHASE_AVG_CNT", 2);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_EQ(r.app->processed, 1);
  const datamat& m = r.app->map();
  const auto* ids = static_cast<const shortmat*>(r.app->regionMapPtr());
  const auto* list = static_cast<const regionList*>(r.app->regionListPtr());
  ASSERT_TRUE(same_window(ids->window, m.window));
  const std::string path = dir / "regions.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  put_window(f, m);
  put(f, ids->matrix, sizeof(int16_t) * size_t(m.window.width) * m.window.height);
  put(f, &list->count, 4);
  for (int i = 0; i < list->count; ++i) {
    const regionInfo& g = list->items[i];
    const int32_t row[6] = {g.npoints, g.region, g.xmin, g.ymin, g.xmax, g.ymax};
    put(f, row, sizeof row);
  }
  std::fclose(f);
  int labels = -1, bad = -1, wrong = -1;
  std::sscanf(python("regions", path).c_str(), "%d %d %d", &labels, &bad, &wrong);
  EXPECT_EQ(labels, 2);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(wrong, 0);

  r.app->answer = 331;
  r.app->measure();
  EXPECT_EQ(r.app->errorNum(), 331);
  EXPECT_EQ(userAbortFlag, 1);
}

namespace {

// An application on an instrument record of one camera type at one frame rate, with the
// exposure cells.
struct ShutterRig {
  sysInfo si;
  App2* app;
  InterfHw* hw;
  SelPC* speed;
  NumPC* manual;
  ShutterRig(int camera, double rate) {
    resetStartupOptions();
    std::memset(&si, 0, sizeof si);
    si.valid = 1, si.board_type = 1, si.system_type = 6, si.cameraType = camera, si.frameGrabberType = 0;
    si.modeRates[0] = rate;
    app = rt::make<App2>();
    hw = InterfHw::withSysInfo(nullptr, &si);
    app->instrHardware(hw);
    test_cells::sel(app, "P_CAMERA_MODE", 1);  // mode 0, no frame undersampling
    speed = SelPC::withEntries("P_SHUTTER_SPEED", "Shutter Speed:", {{0, "None"}});
    app->addParam(speed);
    manual = rt::make<NumPC>();
    manual->identSTR("P_MANUAL_SHUTTER");
    app->addParam(manual);
    app->addParam(SelPC::withEntries("P_SCAN_TYPE", "Scan Type:",
                                     {{1, "Bipolar"}, {5, "3X Bipolar"}, {9, "5X Bipolar"}, {17, "7X Bipolar"}}));
  }
  ~ShutterRig() {
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    resetStartupOptions();
  }
  ShutterRig(const ShutterRig&) = delete;
  ShutterRig& operator=(const ShutterRig&) = delete;
  std::string labels() const {
    std::string s;
    for (int32_t i = 0; i < speed->size(); ++i) s += std::string(i ? "," : "") + speed->labelAt(i);
    return s;
  }
  std::string check() {
    rt::CharString* m = app->checkSubNyquistSettings();
    std::string s = m ? m->str() : "";
    if (m) m->free();
    return s;
  }
};

}  // namespace

// The shutter-speed choices follow the camera and its rate; the saved choice comes back where it
// is offered and stays saved where it is not.
TEST(Shutter, ChoicesFollowTheCameraAndItsRate) {
  struct Case {
    int camera;
    double rate;
    double saved;  // HUGE_VAL: none
    const char* labels;
    const char* selected;
  } cases[] = {
      {13, 120, HUGE_VAL, "OFF,1/125,1/250,1/500,1/1000,1/2000", "OFF"},
      {13, 300, HUGE_VAL, "OFF,1/1000,1/2000", "OFF"},
      {6, 400, 8, "OFF,1/360,1/500", "1/360"},
      {6, 550, 8, "OFF,1/500", "OFF"},
      {8, 200, 4, "OFF,1/250,1/500", "1/250"},
      {20, 30, HUGE_VAL, "None", ""},  // a manual-shutter camera: the list is not chosen from
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.camera) + " at " + std::to_string(c.rate));
    ShutterRig r(c.camera, c.rate);
    r.speed->clear()->addKeyLabelSTR(int32_t(c.saved < HUGE_VAL ? c.saved : 0), "x");
    r.speed->selectionIndex(0);
    if (c.saved < HUGE_VAL) r.app->saveShutterSpeed();
    r.app->setShutterSpeedSelections();
    EXPECT_EQ(r.labels(), c.labels);
    EXPECT_STREQ(r.speed->selectionSTR(), c.selected);
    if (c.saved < HUGE_VAL) {
      EXPECT_EQ(r.app->getSavedShutterSpeed(), c.saved) << "the slot keeps the user's choice";
    }
  }
}

// The sub-Nyquist rule: the exposure nearest a frame period over the scan's factor, the message
// when the cells differ, none in diagnostic mode or for an ordinary scan.
TEST(Shutter, SubNyquistScansAskForTheirExposure) {
  {
    ShutterRig r(13, 60);
    r.app->setShutterSpeedSelections();
    test_cells::sel(r.app, "P_SCAN_TYPE", 9);  // 5X Bipolar: 1/300 wanted, 1/250 nearest
    rt::CharString* label = r.app->getSubNyquistShutterSpeedSTR();
    EXPECT_STREQ(label->str(), "1/250");
    label->free();
    EXPECT_EQ(r.check(), " Shutter Speed must be set to 1/250 for the current sub-nyquist scan. ");
    r.app->setSubNyquistShutter();
    EXPECT_STREQ(r.speed->selectionSTR(), "1/250");
    EXPECT_EQ(r.check(), "");
    test_cells::sel(r.app, "P_SCAN_TYPE", 1);
    r.speed->selectionIndex(0);
    EXPECT_EQ(r.check(), "") << "not a sub-Nyquist scan";
  }
  {
    ShutterRig r(13, 1200);  // 1/1200 x 3 wanted: only "1/2000" is still offered
    r.app->setShutterSpeedSelections();
    test_cells::sel(r.app, "P_SCAN_TYPE", 5);
    EXPECT_EQ(r.labels(), "OFF,1/2000");
    EXPECT_EQ(r.check(), " Shutter Speed must be set to 1/2000 for the current sub-nyquist scan. ");
  }
  {
    ShutterRig r(20, 30);
    r.manual->maxNumber(1000);
    test_cells::sel(r.app, "P_SCAN_TYPE", 5);  // 3X Bipolar
    EXPECT_NEAR(r.app->getSubNyquistManualShutter(), 1000.0 / 3, 1e-9);
    r.manual->number(334);
    EXPECT_EQ(r.check(), "");
    r.manual->number(335);
    EXPECT_EQ(r.check(), " Manual Shutter must be set to 333.333 for the current sub-nyquist scan. ");
    startupSettings.diagnosticsEnabled = 1;
    EXPECT_EQ(r.check(), "");
  }
}

// A measurement whose exposure does not suit its sub-Nyquist scan stops before it acquires. Taking
// the instrument, the application gives the cell the camera's range (1 to 100 for this camera)
// and its value within it: full exposure, three times what a 3X scan allows.
TEST(Measure, SubNyquistMismatchStopsTheMeasurement) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto* manual = rt::make<NumPC>();
  manual->identSTR("P_MANUAL_SHUTTER");
  manual->maxNumber(1000);
  manual->number(1000);
  r.app->addParam(manual);
  r.sel("P_SCAN_TYPE", 5);
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_STREQ(r.app->errorMessageSTR(), " Manual Shutter must be set to 33.3333 for the current sub-nyquist scan. ");
  EXPECT_FALSE(r.app->dataValid());
}

// The checks before a measurement on instrument records of each kind, in their order; a quiet run
// skips the self test. The record's self test here is the program's stand-in, which refuses every
// board: the refusal is the test's, and it marks the instrument off.
TEST(PreAcquisitionChecks, AnswerTheFirstReasonNotToMeasure) {
  struct Case {
    const char* name;
    int board;
    int32_t instOn, focusLocked, rampMux, largeAp;
    uint32_t diag;
    int32_t quiet;
    int32_t want;
    bool stillOn;
  } cases[] = {
      {"no board", 0, 1, 0, 0, 0, 0, 0, 781, true},
      {"no board, synthetic data", 0, 1, 0, 0, 0, 0x800, 0, 0, true},
      {"large aperture missing", 0, 1, 0, 1, 0, 0x800, 0, 803, true},
      {"large aperture present", 0, 1, 0, 1, 1, 0x800, 0, 0, true},
      {"power off", 1, 0, 0, 0, 0, 0, 0, 605, false},
      {"focus lock off", 6, 1, 0, 0, 0, 0, 0, 519, true},
      {"focus lock on, quiet", 6, 1, 1, 0, 0, 0, 1, 0, true},
      {"self test refuses", 1, 1, 0, 0, 0, 0, 0, errorNumToMessage(ERR_WRONG_INSTR_BOARD), false},
      {"quiet skips the self test", 1, 1, 0, 0, 0, 0, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShutterRig r(20, 30);
    inst_reset_sequences();
    r.si.board_type = c.board, r.si.instOn = int8_t(c.instOn), r.si.focusLocked = uint8_t(c.focusLocked);
    r.si.rampMux = c.rampMux, r.si.largeApAvail = uint8_t(c.largeAp);
    startupSettings.diagnosticOptions = c.diag;
    App2::quietFlag = c.quiet;
    uint8_t joy = 0, report = 0, wand = 0;
    EXPECT_EQ(r.app->checkInstBeforeAcq(&joy, &report, &wand), c.want);
    EXPECT_EQ(r.si.instOn != 0, c.stillOn);
    EXPECT_EQ(joy + report + wand, 0) << "no motion controller and no wand: nothing pushed";
    App2::quietFlag = 0;
  }
  // No interferometer hardware: nothing to check.
  ShutterRig r(20, 30);
  r.app->instrHardware(nullptr);
  uint8_t joy = 0, report = 0, wand = 0;
  EXPECT_EQ(r.app->checkInstBeforeAcq(&joy, &report, &wand), 0);
}

// On a tuning system with a wave monitor the monitor's status is asked before a measurement: an
// uncalibrated monitor or one whose laser is off stops it before anything is grabbed, with the
// message of the monitor's error; a quiet run does not ask.
TEST(PreAcquisitionChecks, TheWaveMonitorMustBeCalibratedWithItsLaserOn) {
  CapturePrintf cap;
  const struct {
    const char* name;
    uint32_t flags;
    int err;
  } cases[] = {
      {"laser off", 0x20000001, ERR_HW_FAIL},
      {"not calibrated", 0x20008000, ERR_WM_INST_NOT_CALIBRATED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    SimWaveMonitor board;
    board.world = &r.world;
    board.status_flags = c.flags;
    SimBoardPort port(&board, nullptr);
    r.si->wmLink = -1;
    ASSERT_EQ(wm_comm_open_fd(&r.si->wmLink, port.slave_path().c_str()), 0);
    r.si->system_type = 19;
    r.app->measure();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(r.app->errorNum(), errorNumToMessage(c.err)) << cap.text();
    EXPECT_FALSE(r.app->dataValid());
    EXPECT_TRUE(r.app->iterations.empty()) << "nothing measured";
    EXPECT_NE(std::find(board.commands.begin(), board.commands.end(), "MS?"), board.commands.end());
    userAbortFlag = 0;
    board.commands.clear();
    uint8_t joy = 0, report = 0, wand = 0;
    App2::quietFlag = 1;
    EXPECT_EQ(r.app->checkInstBeforeAcq(&joy, &report, &wand), 0);
    App2::quietFlag = 0;
    EXPECT_TRUE(board.commands.empty());
    (void)wm_comm_close(&r.si->wmLink);
  }
}

namespace {

// The operator of the two-wavelength tests: a filter prompt puts that filter in (the world's
// wavelength follows); every prompt is counted.
struct FilterHost : AppHost {
  SimWorld* world = nullptr;
  std::vector<std::string> prompts;
  AppHost* saved = set_app_host(this);
  ~FilterHost() override { set_app_host(saved); }
  void messageArea(App*, const char*) override {}
  size_t escapeAt = 0;  // the prompt (counted from 1) the user answers with Escape; 0 none
  void confirmError(const char* text) override {
    prompts.push_back(text);
    if (prompts.size() == escapeAt) userAbortFlag = 1;
    double nm = 0;
    if (std::sscanf(text, " Set %lf nm filter", &nm) == 1) world->wavelength = nm * 1e-9;
  }
  std::vector<std::string> shown;
  void showFor(const char* text, double) override { shown.push_back(text); }
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
};

}  // namespace

// Two wavelengths, 632.8 and 600 nm: a step of 400 nm (far more than a quarter of either wave)
// on the tilted sphere comes back through the synthetic wavelength, in its counts, equal to the
// surface phase at the synthetic wavelength within the two maps' floors; the effective wavelength
// recorded is the synthetic one. On the VKTR profiler and on the CAN tuning interferometer; the
// plain CAN interferometer's system has no wavelength selection and measures the one wavelength
// of its cell without asking for a filter.
TEST(Measure, TwoWavelengthsRecoverAStepBeyondAQuarterWave) {
  CapturePrintf cap;
  TempDir dir;
  auto measure = [&](auto& r) {
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    const double l1 = 632.8e-9, l2 = 600e-9, synthetic = l1 * l2 / (l1 - l2);
    FilterHost host;
    host.world = &r.world;
    const int32_t interactive = interactiveMode;
    interactiveMode = 1;
    r.world.radius = 3;
    r.world.step_height = 400e-9;
    r.world.step_column = r.si->acqWidth / 2;
    r.text("P_WAVELEN_SELECT", "1,2");
    r.num("P_WAVE_IN_1", l1);
    r.num("P_SEC_WAVE_IN", l2);
    r.app->measure();
    interactiveMode = interactive;
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(host.prompts, (std::vector<std::string>{" Set 632.8 nm filter ", " Set 600 nm filter "}));
    const auto* ap = static_cast<const acqParms*>(r.app->acqParmsPtr());
    EXPECT_NEAR(ap->wavelength_in[0], synthetic, synthetic * 1e-5);  // of the wavelengths as floats
    // The surface phase at the synthetic wavelength.
    r.world.wavelength = synthetic;
    const auto [worst, valid] = surface_error(r, dir / "two.bin");
    EXPECT_GT(valid, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
    const double step_phase = 4 * kSurfacePi * 400e-9 / synthetic;
    EXPECT_GE(worst, 0);
    EXPECT_LT(worst, step_phase / 4) << "the step is in the map, where it belongs";
  };
  {
    SCOPED_TRACE("VKTR");
    MeasureRig r;
    measure(r);
  }
  {
    SCOPED_TRACE("CAN tuning");
    MeasureOn<CanMonitorRig> r;
    measure(r);
  }
  MeasureOn<CanRig> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  FilterHost host;
  host.world = &r.world;
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  r.text("P_WAVELEN_SELECT", "1,2");
  r.num("P_WAVE_IN", 612e-9);
  r.num("P_SEC_WAVE_IN", 600e-9);
  r.app->measure();
  interactiveMode = interactive;
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_FLOAT_EQ(float(static_cast<const acqParms*>(r.app->acqParmsPtr())->wavelength_in[0]), 612e-9f);
}

// From a script nobody is asked to change the filter: the measurement runs without a prompt.
TEST(Measure, TwoWavelengthPromptsWaitForNobodyInAScript) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  FilterHost host;
  host.world = &r.world;
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;
  r.text("P_WAVELEN_SELECT", "1,2");
  r.num("P_WAVE_IN_1", 632.8e-9);
  r.num("P_SEC_WAVE_IN", 600e-9);
  r.app->execAcquireFlags(0);
  interactiveMode = interactive;
  EXPECT_TRUE(host.prompts.empty());
}

// Averaging with pauses: before every iteration after the first the user is asked, with the
// iteration's number; Escape at the second pause ends the measurement before its third grab.
TEST(Measure, PausesBetweenAveragesAskAndEscapeEnds) {
  CapturePrintf cap;
  for (size_t escape : {size_t(0), size_t(2)}) {
    SCOPED_TRACE(escape);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    FilterHost host;
    host.world = &r.world;
    host.escapeAt = escape;
    const int32_t interactive = interactiveMode;
    interactiveMode = 1;
    r.num("P_PHASE_AVG_CNT", 3);
    r.on("P_PHASE_AVG_PAUSE");
    r.app->measure();
    interactiveMode = interactive;
    const std::vector<std::string> asked = {" Paused before phase averaging iteration 2 of 3. ",
                                            " Paused before phase averaging iteration 3 of 3. "};
    // After an Escape the error box follows the two pauses.
    ASSERT_EQ(host.prompts.size(), escape ? 3u : 2u);
    EXPECT_EQ(std::vector<std::string>(host.prompts.begin(), host.prompts.begin() + 2), asked);
    EXPECT_EQ(userAbortFlag, escape ? 1 : 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(r.app->iterations.size(), escape ? 2u : 3u);
    if (escape) {
      EXPECT_EQ(r.app->errorNum(), 916);
    }
    userAbortFlag = 0;
  }
}

// Focus and tilt are off by default; asked for, the measurement hands them to the phase method's
// search, which needs the stage: without a motion controller it says so and nothing is measured.
TEST(Measure, FocusAndTiltAskedForGoToThePhaseSearchWhichNeedsTheStage) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.on("P_FOCUS");
  r.sel("P_FOCUS_ACTION", 1);
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 784) << cap.text();  // " There is no active motion controller. "
  EXPECT_FALSE(r.app->dataValid());
}

// A measuring application whose centring notes how it was asked and answers `answer`.
class CentringNoteApp : public MeasureApp {
  TS_OBJECT(CentringNoteApp)
 public:
  CentringNoteApp() = default;
  CentringNoteApp(const CentringNoteApp&) = delete;
  int32_t autoCenter(sysInfo*, datamat* input, const windowInfo* window, acParms*, int32_t okToMove,
                     int32_t* moved, int32_t fromUser) override {
    ++calls;
    asked = input == nullptr && window != nullptr && okToMove == 1 && moved == nullptr && fromUser == 0;
    return answer;
  }
  int calls = 0;
  bool asked = false;
  int32_t answer = 0;
};
TS_CLASS(CentringNoteApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// Centring of the pole tips before the first of the averaged phase acquisitions: asked once, with
// the stage free to move and no input map; its message ends the measurement, and it refuses to
// run while the light or the ramp gain are adjusted automatically.
TEST(Measure, CentringComesBeforeTheFirstPhaseAcquisitionOnly) {
  CapturePrintf cap;
  MeasureOn<PhaseRig, CentringNoteApp> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.num("P_PHASE_AVG_CNT", 2);
  const struct {
    const char* name;
    int mode;
    bool agc;
    int32_t answer, error;
    int calls;
  } cases[] = {
      {"pole tips centred", 2, false, 0, 0, 1},
      {"centring fails", 4, false, 88, 88, 1},
      {"with automatic light level", 5, true, 0, 90, 0},
      {"no centring", 0, false, 0, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    r.sel("P_AUTO_CENTER_MODE", k.mode);
    r.on("P_AGC", k.agc);
    r.app->answer = k.answer;
    r.app->calls = 0;
    r.app->iterations.clear();
    r.app->errorNum(0);
    r.app->measure();
    EXPECT_EQ(r.app->errorNum(), k.error) << cap.text();
    EXPECT_EQ(r.app->calls, k.calls);
    if (k.calls) {
      EXPECT_TRUE(r.app->asked);
    }
    EXPECT_EQ(r.app->iterations.size(), k.error ? 0u : 2u);
    userAbortFlag = 0;
  }
}

// The self test before a manager's own acquisition, and the member values from its record.
TEST(AcquisitionRecords, SelfTestAndMemberValuesForOtherCallers) {
  ShutterRig r(20, 30);
  inst_reset_sequences();
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(nullptr), 614);
  r.si.board_type = 0;
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), 0) << "nothing to test without a board";
  r.si.rampMux = 1;
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), 803);
  r.si.rampMux = 0, r.si.board_type = 1, r.si.instOn = 1;
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), errorNumToMessage(ERR_WRONG_INSTR_BOARD));
  EXPECT_EQ(r.si.instOn, 0) << "a failed self test marks the instrument off";
  EXPECT_EQ(r.app->prepareInstrumentForAcquire(&r.si), 605);

  acqParms ap{};
  ap.wavelen_sel[0] = 2;
  ap.wavelength_in[2] = 600e-9f;
  ap.intf_scale_factor = 0.5, ap.lateral_res = 2.2e-6, ap.measurement_id = 17, ap.rem_fringes = 1;
  EXPECT_EQ(r.app->setMemberVarsFromAcqParms(&ap), errorNumToMessage(ERR_INVALID_PARAM)) << "not filled";
  ap.valid = 1;
  EXPECT_EQ(r.app->setMemberVarsFromAcqParms(&ap), 0);
  EXPECT_FLOAT_EQ(float(r.app->acqContext().waveIn), 600e-9f);
  EXPECT_EQ(r.app->acqContext().intfScaleFactor, 0.5);
  EXPECT_EQ(r.app->acqContext().lateralRes, 2.2e-6);
  EXPECT_EQ(r.app->measurementId(), 17);
  EXPECT_EQ(r.app->removeFringes(), 1);
}

// With the synthetic-data option the measurement generates its map from the generation cells:
// the default paraboloid of a tenth of a wave per pixel squared about the window's centre pixel
// (width / 2, height / 2; one count per wave without a phase context), whose peak-to-valley is
// that of the corner at the origin and whose rms is the paraboloid's.
TEST(Measure, SyntheticDataOptionGeneratesTheMap) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  startupSettings.diagnosticOptions = 0x800;
  r.app->noiseSeed(3);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  EXPECT_TRUE(r.app->dataValid());
  const datamat& m = r.app->map();
  EXPECT_EQ(m.window.width, r.si->acqWidth);
  EXPECT_EQ(m.window.height, r.si->acqHeight);
  const double hx = m.window.width / 2, hy = m.window.height / 2;
  const auto* pv = static_cast<const peakvalInfo*>(r.app->peakvalInfoPtr());
  EXPECT_NEAR(pv->pv, 0.1 * (hx * hx + hy * hy), 2);
  // The rms about the mean against the paraboloid's own (a sum over the same grid).
  double sum = 0, sum2 = 0, fsum = 0, fsum2 = 0;
  const int64_t n = int64_t(m.window.width) * m.window.height;
  for (int y = 0; y < m.window.height; ++y)
    for (int x = 0; x < m.window.width; ++x) {
      const double f = 0.1 * ((x - hx) * (x - hx) + (y - hy) * (y - hy));
      const int32_t v = m.matrix[int64_t(y) * m.window.width + x];
      ASSERT_TRUE(dm_valid(v)) << x << "," << y;
      sum += v, sum2 += double(v) * v, fsum += f, fsum2 += f * f;
    }
  const double rms = std::sqrt(sum2 / n - (sum / n) * (sum / n)), frms = std::sqrt(fsum2 / n - (fsum / n) * (fsum / n));
  EXPECT_NEAR(rms, frms, 0.5);
  EXPECT_EQ(cap.text().find("ac_acquire"), std::string::npos) << "no frames were grabbed";
}

// Live video running before a measurement runs again after it, at the light level it had, whether
// the measurement succeeded or was aborted during the grab.
TEST(Measure, LiveVideoRunsAgainAfterEveryMeasurement) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "aborted" : "measured");
    ASSERT_EQ(fg_set_live(r.si, 1), 0) << cap.text();
    ASSERT_TRUE(r.si->acqRunning);
    ASSERT_EQ(ac_llc_set_level(r.si, 60), 0) << cap.text();
    {
      AbortHook hook(abort ? 1 : -1, -1);
      r.app->measure();
    }
    EXPECT_EQ(userAbortFlag, abort ? 1 : 0) << r.app->errorNum() << cap.text();
    EXPECT_TRUE(r.si->acqRunning) << "live video again";
    EXPECT_EQ(inst_current_camera(r.si)->light_level, 60) << "the live light level again";
    userAbortFlag = 0;
  }
  (void)fg_set_live(r.si, 0);
}

// The scriptable acquisition's flags on a child cell: without 1 the children's data-needed flags
// are recomputed first (the child has no dependent: not needed); without 2 they are all stale
// afterwards.
TEST(Measure, ExecAcquireFlagsReachTheChildren) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  DataCell* child = DataCell::masterModelNew(DataCell::staticClass(), r.app);
  child->identSTR("D_MEASURE_CHILD");
  r.app->addChild(child);
  struct Case {
    int32_t flags;
    int32_t needed, stale;
  } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 0, 0}, {3, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    child->dataNeeded(1);
    child->dataStale(0);
    r.app->execAcquireFlags(c.flags);
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(child->dataNeeded(), c.needed);
    EXPECT_EQ(child->dataStale(), c.stale);
  }
}

// The modulation of four phase-shifted frames, against numpy on the same frames:
// 131070 sqrt((I0-I2)^2 + (I1-I3)^2) / sum, truncated; no data where a frame saturates or the sum is 0.
TEST(IntensityModulation, EqualsTheFormulaOnTheSameFrames) {
  const uint16_t buckets[4][6] = {{1000, 2000, 0, 40000, 65535, 123},
                                  {1500, 2500, 0, 30000, 100, 456},
                                  {500, 1000, 0, 20000, 100, 789},
                                  {1200, 1800, 0, 10000, 100, 1011}};
  // numpy: np.trunc(131070*np.sqrt((I[0]-I[2])**2+(I[1]-I[3])**2)/I.sum(0))
  const int32_t want[6] = {18196, 21916, kNoData, 37072, kNoData, 47763};
  auto frames_of = [&](int n, bool spread) {
    acmat m;
    dm_init_ac(&m);
    m.window = {0, 0, 3, 2};
    m.n_frames = int16_t(n);
    EXPECT_EQ(dm_alloc_ac(&m), 0);
    for (int k = 0; k < n; ++k)
      for (int p = 0; p < 6; ++p) m.matrix[k * 6 + p] = spread ? (k % 2 || k > 6 ? 7 : buckets[k / 2][p]) : buckets[k % 4][p];
    return m;
  };
  datamat out;
  dm_init_data(&out);
  out.window = {0, 0, 3, 2};
  ASSERT_EQ(dm_alloc_data(&out), 0);
  acmat four = frames_of(4, false);
  ASSERT_EQ(mt_ac_modulation_map(&four, &out), 0);
  EXPECT_EQ(out.window.width, 3);
  EXPECT_EQ(out.window.height, 2);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(out.matrix[p], want[p]) << p;
  // Thirteen buckets: frames 0, 2, 4 and 6 (the others would change every value).
  acmat thirteen = frames_of(13, true);
  ASSERT_EQ(mt_ac_modulation_map(&thirteen, &out), 0);
  for (int p = 0; p < 6; ++p) EXPECT_EQ(out.matrix[p], want[p]) << p;
  acmat three = frames_of(3, false);
  EXPECT_EQ(mt_ac_modulation_map(&three, &out), ERR_BAD_PARAM);
  for (acmat* m : {&four, &thirteen, &three}) dm_free_ac(m);
  dm_free_data(&out);
}

// A first measurement of the rig, which fills the application's acquisition record.
void measure_once(MeasureRig& r, CapturePrintf& cap) {
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
}

// The Intens mode grabs one frame of the simulated instrument and makes no phase: the frame is the
// world's fringe pattern over the acquisition window (a least-squares fit of c0 + c1 cos + c2 sin
// of the surface phase leaves no more than the quantisation), and the connected map of the
// earlier measurement stays the application's.
TEST(Measure, IntensModeKeepsOneFrameOfTheFringes) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_NO_FATAL_FAILURE(measure_once(r, cap));
  const datamat& map = r.app->map();
  const std::vector<int32_t> before(map.matrix, map.matrix + int64_t(map.window.width) * map.window.height);
  EXPECT_TRUE(r.app->acDataValid()) << "the phase measurement keeps its first bucket";
  EXPECT_EQ(r.app->acmatPtr()->n_frames, 1);
  EXPECT_EQ(r.app->phaseProcessing(), 1);
  r.sel("P_ACQUISITION_MODE", 3);
  EXPECT_EQ(r.app->phaseProcessing(), 0);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  const acmat& f = *r.app->acmatPtr();
  EXPECT_TRUE(r.app->acDataValid());
  ASSERT_EQ(f.n_frames, 1);
  EXPECT_EQ(f.window.width, r.si->acqWidth);
  EXPECT_EQ(f.window.height, r.si->acqHeight);
  EXPECT_EQ(static_cast<const acqParms*>(r.app->acqParmsPtr())->phase_processing, 0);
  const std::string path = dir / "frame.bin";
  FILE* out = std::fopen(path.c_str(), "wb");
  const int32_t head[2] = {f.window.width, f.window.height};
  put(out, head, sizeof head);
  put(out, f.matrix, 2 * size_t(f.window.width) * f.window.height);
  for (int y = 0; y < f.window.height; ++y)
    for (int x = 0; x < f.window.width; ++x) {
      const double p = r.world.surface_phase(f.window.x + x, f.window.y + y, r.si->acqWidth, r.si->acqHeight);
      put(out, &p, sizeof p);
    }
  std::fclose(out);
  double residual = -1, amplitude = 0;
  long long valid = 0;
  std::sscanf(python("frame", path).c_str(), "%lf %lf %lld", &residual, &amplitude, &valid);
  EXPECT_GE(residual, 0);
  EXPECT_LE(residual, 1.0) << "the quantisation of one frame";
  EXPECT_GT(amplitude, 0.5 * r.world.b * r.world.light) << "fringes, not a flat field";
  EXPECT_EQ(valid, int64_t(f.window.width) * f.window.height);
  ASSERT_EQ(int64_t(before.size()), int64_t(map.window.width) * map.window.height);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), map.matrix)) << "no phase was made";
}

// The buckets of one phase ramp grabbed as intensity, kept whole (diagnostic option 0x1), from
// the frame queue of a single grab and from the 16-bit frames of an averaged one: the modulation
// map and the fringe contrast of each equal numpy's on the same frames.
TEST(IntensityModulation, BucketsOfTheInstrumentAgreeWithNumpy) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  ASSERT_NO_FATAL_FAILURE(measure_once(r, cap));
  acParms ac{};
  App2::AcqPrepared prepared;
  std::string text;
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  ASSERT_EQ(r.app->prepareAcquisition(ap, &ac, &prepared, &text), 0) << text;
  const int buckets = r.si->rampTable[ap->ramp_index].hdr.nBuckets;
  ASSERT_GE(buckets, 4);
  startupSettings.diagnosticOptions = 0x1;
  for (int16_t averages : {0, 2}) {
    SCOPED_TRACE(averages);
    ac.avg_count = averages;
    acmat frames;
    dm_init_ac(&frames);
    datamat mod;
    dm_init_data(&mod);
    int32_t uiErr = -1;
    double contrasts[2] = {0, 0};
    ap->fringe_contrast_mats[0] = &contrasts[0], ap->fringe_contrast_mats[1] = &contrasts[1];
    ASSERT_TRUE(r.app->acquireIntensity(r.si, &prepared.window, &ac, &frames, &mod, nullptr, &uiErr))
        << uiErr << cap.text();
    EXPECT_EQ(uiErr, 0);
    ASSERT_EQ(frames.n_frames, buckets);
    // The fringe contrast of the same buckets (no masks: the test's is the reference's).
    double want = -1;
    const ImageContrastCase c{frames.n_frames, frames.window.width, frames.window.height, frames.range, frames.range,
                              frames.matrix, nullptr};
    ASSERT_EQ(std::sscanf(image_contrast_reference(c, ap->min_mod_pct / 100).c_str(), "%lf", &want), 1);
    EXPECT_NEAR(contrasts[0], want, 1e-9 * want);
    EXPECT_EQ(contrasts[1], contrasts[0]);
    ASSERT_TRUE(same_window(frames.window, mod.window));
    const size_t n = size_t(mod.window.width) * mod.window.height;
    EXPECT_GT(std::count_if(mod.matrix, mod.matrix + n, [](int32_t v) { return v < kNoData && v > 1000; }),
              int64_t(n) / 2);
    const std::string path = dir / "modulation.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t head[3] = {frames.n_frames, mod.window.width, mod.window.height};
    put(f, head, sizeof head);
    put(f, frames.matrix, 2 * n * frames.n_frames);
    put(f, mod.matrix, 4 * n);
    std::fclose(f);
    EXPECT_EQ(python("modulation", path), "0\n");
    dm_free_ac(&frames);
    dm_free_data(&mod);
  }
}

// The intensity grabs refuse what they do not serve: a scan, a stream in the Phase mode (nothing
// grabbed), an unfilled record.
TEST(IntensityAcquisition, RefusesWhatItDoesNotServe) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_NO_FATAL_FAILURE(measure_once(r, cap));
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  acParms ac{};
  const windowInfo w{0, 0, int16_t(r.si->acqWidth), int16_t(r.si->acqHeight)};
  int32_t uiErr = 0;
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.n_buckets = 4;
  EXPECT_FALSE(r.app->acquireIntenStrm(r.si, &w, &ac, nullptr, &fb, &uiErr));
  EXPECT_EQ(uiErr, 476);
  EXPECT_EQ(fb.matrix, nullptr) << "nothing grabbed";
  EXPECT_NE(cap.text().find("Acquire Mode is not implemented in acquireIntenStrm:acWindow:acParms:acMat:fbMat:uiErr:\n"),
            std::string::npos);
  ap->acq_mode = 2;
  EXPECT_FALSE(r.app->acquireIntensity(r.si, &w, &ac, nullptr, nullptr, nullptr, &uiErr));
  EXPECT_EQ(uiErr, 476);
  EXPECT_NE(cap.text().find("acquireMode ACQUIRE_SCAN is not implemented in "
                            "acquireIntensity:acWindow:acParms:acMat:modMat:rampCalMat:uiErr:\n"),
            std::string::npos);
  ap->valid = 0;
  EXPECT_FALSE(r.app->acquireIntensity(r.si, &w, &ac, nullptr, nullptr, nullptr, &uiErr));
  EXPECT_EQ(uiErr, errorNumToMessage(ERR_INVALID_PARAM));
}

// The illumination profile in the Intens mode: the averaged frame over its largest value on the
// frame's window widened to multiples of 4 (numpy), the raw frame saved where the illumination
// file names, the settings recorded and the request switched off. A field too dark for its
// average count (a reference of 0, or one whose count would leave the record) is refused.
TEST(Measure, IlluminationProfileFromTheIntensModeAgreesWithNumpy) {
  CapturePrintf cap;
  TempDir dir;
  struct Case {
    const char* name;
    double light, pedestal;
    bool refused;
  } cases[] = {{"lit", 0.8, 20, false}, {"dark", 0, 0, true}, {"a count beyond the field", 0, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    r.world.light = c.light;
    r.world.set_light(c.light, 0);
    r.world.pedestal = c.pedestal;
    const std::string file = dir / "illumination.bin.dat";
    std::remove(file.c_str());
    r.sel("P_ACQUISITION_MODE", 3);
    r.on("P_VIBRATION_GEN_ILLUM_PROFILE");
    test_cells::text(r.app, "P_ILLUMINATION_FILE", file.c_str(), 260);
    r.on("A_VIBRATION_GEN_ILLUM_PROFILE", false);
    test_cells::text(r.app, "A_ILLUMINATION_FILE", "", 260);
    r.app->measure();
    if (c.refused) {
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_EQ(r.app->errorNum(), -1);
      ASSERT_NE(r.app->errorMessage(), nullptr);
      EXPECT_STREQ(r.app->errorMessage()->str(), " Not enough light for an illumination profile. ");
      EXPECT_FALSE(r.app->illumValid());
      EXPECT_TRUE(app_cells::stateOf(r.app, "P_VIBRATION_GEN_ILLUM_PROFILE")) << "still asked for";
      continue;
    }
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    ASSERT_TRUE(r.app->illumValid());
    const acmat& f = *r.app->acmatPtr();
    ASSERT_EQ(f.n_frames, 1);
    const doublemat& p = r.app->illumMap();
    const std::string path = dir / "illumination.bin";
    FILE* out = std::fopen(path.c_str(), "wb");
    const int32_t fhead[4] = {f.window.x, f.window.y, f.window.width, f.window.height};
    put(out, fhead, sizeof fhead);
    put(out, f.matrix, 2 * size_t(f.window.width) * f.window.height);
    const int32_t phead[4] = {p.window.x, p.window.y, p.window.width, p.window.height};
    put(out, phead, sizeof phead);
    put(out, p.matrix, 8 * size_t(p.window.width) * p.window.height);
    std::fclose(out);
    double worst = -1;
    long long bad = -2;
    std::sscanf(python("profile", path).c_str(), "%lf %lld", &worst, &bad);
    EXPECT_GE(worst, 0);
    EXPECT_LT(worst, 1e-12);
    EXPECT_EQ(bad, 0) << "the saved raw map";
    EXPECT_FALSE(app_cells::stateOf(r.app, "P_VIBRATION_GEN_ILLUM_PROFILE")) << "switched off once made";
    EXPECT_TRUE(app_cells::stateOf(r.app, "A_VIBRATION_GEN_ILLUM_PROFILE"));
    EXPECT_EQ(app_cells::textOf(r.app, "A_ILLUMINATION_FILE"), file);
  }
}

// The records filled for a caller that acquires by itself: options 0 clears and marks filled
// (even without a calibrator); each option bit adds its group and no other; the refusals leave
// the record unfilled; the hardware record follows the filled one.
TEST(AcquisitionRecords, OptionBitsFillTheirGroups) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.sel("P_AUTO_FOCUS_MODE", 2);
  r.sel("P_AUTO_CENTER_MODE", 3);
  r.on("P_FOCUS");
  r.sel("P_FOCUS_ACTION", 1);
  r.sel("P_FOCUS_MODE", 2);
  r.num("P_FOCUS_OFFSET", 1.5);
  acqParms ap{};
  ap.acq_mode = 5;
  ap.focus = 1;
  r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, nullptr, 0), 0);
  EXPECT_EQ(ap.valid, 1);
  EXPECT_EQ(ap.acq_mode, 0);
  EXPECT_EQ(ap.focus, 0);
  EXPECT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 788);
  EXPECT_EQ(ap.valid, 0);
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  struct Row {
    uint32_t options;
    int32_t focusMode, center;
    uint8_t focus;
    int32_t focusModeStored;
  } rows[] = {{0x1, 0, 0, 0, 0}, {0x2, 2, 0, 0, 0}, {0x4, 0, 3, 0, 0}, {0x8, 0, 0, 1, 1}, {0x10, 0, 0, 1, 1},
              {0x1E, 2, 3, 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options);
    ap = acqParms{};
    ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, row.options), 0) << cap.text();
    EXPECT_EQ(ap.valid, 1);
    EXPECT_EQ(ap.auto_focus_mode, row.focusMode);
    EXPECT_EQ(ap.auto_center, row.center);
    EXPECT_EQ(ap.focus, row.focus);
    EXPECT_EQ(ap.focus_mode, row.focusModeStored) << "mode 2 is stored as 1";
    EXPECT_EQ(ap.focus_offset, row.focus ? 1.5 : 0);
    // Always: the phase ramp, wavelength 1 from the single wavelength cell, the lateral
    // resolution in millimetres, the numerical aperture of f/2.5.
    EXPECT_GE(ap.ramp_index, 0);
    EXPECT_EQ(ap.wavelen_sel[0], 1);
    EXPECT_FLOAT_EQ(ap.wavelength_in[1], float(r.world.wavelength));
    EXPECT_EQ(ap.wavelength_in[0], 0.0f) << "slot 0 is never written";
    EXPECT_DOUBLE_EQ(ap.lateral_res, 2.2e-3);
    EXPECT_DOUBLE_EQ(ap.numeric_aperture, 0.2);
  }
  struct Refusal {
    const char* name;
    std::function<void()> inject, undo;
    uint32_t options;
    int32_t msg;
  } refusals[] = {
      {"no objective", [&] { r.cal->obliquityValue = 0; }, [&] { r.cal->obliquityValue = 1; }, 1, 813},
      {"no ramp", [&] { r.si->rampCount = 0; }, [] {}, 1, 819},
      {"no distortion calibration", [&] { r.on("P_SPH_DISTORTION_CORRECTION"); },
       [&] { r.on("P_SPH_DISTORTION_CORRECTION", false); }, 0x20, 1036},
  };
  const int32_t rampCount = r.si->rampCount;
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.name);
    c.inject();
    EXPECT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, c.options), c.msg);
    EXPECT_EQ(ap.valid, 0);
    c.undo();
    r.si->rampCount = rampCount;
  }

  acParms ac{};
  EXPECT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 614) << "an unfilled record";
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0);
  ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 0) << cap.text();
  EXPECT_EQ(ac.n_buckets, r.si->rampTable[ap.ramp_index].hdr.nBuckets);
  EXPECT_EQ(ac.sfac_limit, 3);
  EXPECT_EQ(ac.min_mod, int(0.01 * 5 * 4095)) << "5 % of the 12-bit camera's full scale";
  EXPECT_EQ(ac.ramp_gain, default_gain(r.si));
  EXPECT_EQ(ac.do_avg, 1);
  r.sel("P_ACQUISITION_MODE", 3);
  ac = acParms{};
  ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0);
  EXPECT_EQ(ap.phase_processing, 0);
  EXPECT_EQ(ap.ramp_index, -1);
  ASSERT_EQ(r.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, r.si), 0);
  EXPECT_EQ(ac.n_buckets, 1);
  EXPECT_EQ(ac.min_mod, 0) << "no modulation threshold without phase";
}

// The Snap Fringe subtraction of a filled record: the chosen transmission sphere's records, as the
// start-up read them, only for the sphere correction in Snap Fringe mode and only when its file
// was read; otherwise no sphere and no records.
TEST(AcquisitionRecords, TheChosenSpheresRecordsAreHandedOnWhenRead) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  snapfringeSubtract* slots = sf_subtract_slots(r.si);
  ASSERT_NE(slots, nullptr);
  const struct {
    const char* name;
    int mode, sub, sphere;
    bool read;
    int32_t sphereKept;
    bool handed;
  } rows[] = {{"the sphere's file read", 8, 1, 3, true, 3, true},
              {"its file not read", 8, 1, 3, false, 0, false},
              {"the error file's correction", 8, 2, 3, true, 0, false},
              {"phase mode", 0, 1, 3, true, 0, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    slots->loaded[3] = row.read ? 1 : 0;
    r.sel("P_ACQUISITION_MODE", row.mode);
    r.sel("P_SNAP_FRINGE_SUB", row.sub);
    r.sel("P_SNAP_FRINGE_TRANS_SPHERE", row.sphere);
    acqParms ap{};
    ASSERT_EQ(r.app->setAcqParmsSysInfoPtrOptions(&ap, r.si, 1), 0) << cap.text();
    EXPECT_EQ(ap.snap_trans_sphere, row.sphereKept);
    EXPECT_EQ(ap.snap_sub_zernikes, row.handed ? &slots->zernike[3] : nullptr);
    EXPECT_EQ(ap.snap_sub_attr, row.handed ? &slots->attr[3] : nullptr);
  }
  slots->loaded[3] = 0;
}

// The Focus, Focus / Tilt and Auto Tilt commands: the records they build for the procedure (focus
// settings in, the focus threshold over the camera's full scale, no mask and no window without a
// mask editor), the results published in the attribute cells, the closing message only after a
// success, and the refusals.
TEST(FocusTiltCommands, BuildTheirRecordsAndPublishWhatWasFound) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  FilterHost host;
  r.num("P_FOCUS_TILT_DELAY", 1.9);
  r.sel("P_FOCUS_MODE", 2);
  r.sel("P_AUTO_TILT_MODE", 2);
  r.num("P_FOCUS_MIN_MOD_PCT", 10);
  r.num("P_FOCUS_OFFSET", 1.5);
  for (const char* ident : {"A_FOCUS_POS", "A_FOCUS_ADJUST", "A_FOCUS_PITCH_ADJUST", "A_FOCUS_ROLL_ADJUST",
                            "A_AUTO_TILT_X_POS", "A_AUTO_TILT_Y_POS"})
    r.num(ident, -1);
  const int32_t grabber = r.si->frameGrabberType;
  r.si->frameGrabberType = 0;
  r.app->execAutoFocus();
  EXPECT_EQ(r.app->errorNum(), 798) << "no frame grabber";
  userAbortFlag = 0;
  r.si->frameGrabberType = grabber ? grabber : 2;
  r.app->ownProcedures = true;
  r.app->foundFocus = 12.5, r.app->foundAdjust = 3, r.app->foundRoll = 0.25, r.app->foundPitch = -0.5;
  struct Row {
    App2* (App2::*command)();
    const char* ran;
    const char* done;
    uint8_t focus, tilt;
  } rows[] = {{&App2::userAutoFocus, "focus", " Focus done. ", 1, 0},
              {&App2::userAutoFocusAndTilt, "focus and tilt", " Focus and tilt done. ", 1, 1},
              {&App2::userAutoTilt, "tilt", " Auto tilt done. ", 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ran);
    host.prompts.clear();
    (r.app->*row.command)();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(r.app->ran, row.ran);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back(), row.done);
    const auto& ap = *static_cast<const acqParms*>(r.app->acqParmsPtr());
    EXPECT_EQ(ap.valid, 1);
    EXPECT_EQ(ap.focus, row.focus) << "the tilt alone keeps the last record's focus switch";
    EXPECT_EQ(ap.auto_tilt, row.tilt);
    EXPECT_EQ(ap.focus_mode, 1) << "Hardware reaches the procedure as Software";
    EXPECT_EQ(ap.focus_tilt_delay, 1900) << "seconds times 1000, not whole seconds";
    EXPECT_EQ(ap.focus_offset, 1.5);
    if (row.tilt) { EXPECT_EQ(ap.auto_tilt_mode, 1); }
    EXPECT_DOUBLE_EQ(ap.lateral_res, 2.2e-3);
    EXPECT_EQ(r.app->given.n_sat_skip, 8);
    EXPECT_EQ(r.app->given.avg_count, 0);
    EXPECT_EQ(r.app->given.min_mod, int(4095 * 0.01 * (row.focus && std::string(row.ran) != "tilt" ? 10 : 5)));
    EXPECT_EQ(r.app->given.mask, nullptr);
    EXPECT_FALSE(r.app->givenWindow) << "the whole camera";
    EXPECT_GE(r.app->given.n_buckets, 4);
    const std::string ran = row.ran;
    if (ran != "tilt") { EXPECT_EQ(app_cells::numberOf(r.app, "A_FOCUS_POS"), 12.5); }
    if (ran == "focus") { EXPECT_EQ(app_cells::numberOf(r.app, "A_FOCUS_ADJUST"), 3); }
    if (ran != "focus") {
      EXPECT_EQ(app_cells::numberOf(r.app, "A_AUTO_TILT_X_POS"), -0.5);
      EXPECT_EQ(app_cells::numberOf(r.app, "A_AUTO_TILT_Y_POS"), 0.25);
    }
    if (ran == "tilt") {
      EXPECT_EQ(app_cells::numberOf(r.app, "A_FOCUS_PITCH_ADJUST"), -0.5);
      EXPECT_EQ(app_cells::numberOf(r.app, "A_FOCUS_ROLL_ADJUST"), 0.25);
    }
  }
  // A procedure's refusal is the application's error, and no closing message is shown.
  r.app->answer = 786;
  const size_t shown = host.shown.size();
  r.app->userAutoFocus();
  EXPECT_EQ(host.shown.size(), shown) << "no closing message";
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 786);
  userAbortFlag = 0;
  // The application's own procedures need the stage this instrument does not have.
  r.app->ownProcedures = false;
  r.app->execAutoFocus();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 784) << "There is no active motion controller.";
  userAbortFlag = 0;
  r.app->instrHardware(nullptr);
  r.app->execAutoTilt();
  EXPECT_EQ(r.app->errorNum(), 781);
  userAbortFlag = 0;
  r.app->instrHardware(r.hw);
  r.si->frameGrabberType = grabber;
}

// The procedures behind the commands, on this instrument without a stage: each refusal in the
// order the checks come, the method chosen by acquisition mode, and "Calc. Only" letting them
// start without a motion controller.
TEST(FocusTiltProcedures, ChecksInOrderAndTheMethodByAcquisitionMode) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  ASSERT_EQ(r.si->motionCtrlInfo, nullptr);
  struct Row {
    const char* name;
    int kind;  // 0 focus, 1 focus and tilt, 2 tilt
    int32_t acq_mode, action, focus_mode, tilt_mode;
    uint8_t hardware;
    double magnification;
    int32_t want;
  } rows[] = {
      {"no stage to move", 0, 0, 0, 1, 1, 0, 10, 784},
      {"tilt with no stage to move", 2, 1, 0, 1, 1, 0, 10, 784},
      {"no objective on the profiler", 0, 1, 1, 1, 1, 0, 0, 813},
      {"fringe mode: nothing to adjust", 0, 1, 1, 1, 1, 0, 10, 0},
      {"mode 7: nothing to adjust", 1, 7, 1, 1, 1, 0, 10, 0},
      {"fringe mode has no tilt method", 2, 1, 1, 1, 1, 0, 10, 108},
      {"focus hardware missing", 0, 0, 1, 2, 1, 0, 10, 786},
      {"tilt hardware missing", 2, 0, 1, 1, 2, 0, 10, 787},
      {"focus and tilt: tilt hardware missing", 1, 0, 1, 1, 2, 0, 10, 787},
      {"focus and tilt: one by hardware, one not", 1, 0, 1, 2, 1, 1, 10, 517},
  };
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = row.acq_mode;
    ap->focus = row.kind != 2;
    ap->auto_tilt = row.kind != 0;
    ap->focus_action = row.action;
    r.sel("P_FOCUS_ACTION", row.action);
    ap->focus_mode = row.focus_mode;
    ap->auto_tilt_mode = row.tilt_mode;
    ap->focus_pos = ap->auto_tilt_roll_pos = -1;
    r.si->hasHwAutoFocus = row.hardware;
    r.cal->magnificationValue = row.magnification;
    acParms ac{};
    int32_t err = -1;
    const bool ok = row.kind == 0   ? r.app->autoFocus(r.si, nullptr, &ac, &err)
                    : row.kind == 1 ? r.app->autoFocusAndTilt(r.si, nullptr, &ac, &err)
                                    : r.app->autoTilt(r.si, nullptr, &ac, &err);
    EXPECT_EQ(err, row.want) << cap.text();
    EXPECT_EQ(ok, row.want == 0);
    if (row.want == 0) {
      // Without a stage nothing is read: the positions say so.
      if (row.kind != 2) { EXPECT_EQ(ap->focus_pos, DBL_MAX); }
      if (row.kind != 0) { EXPECT_EQ(ap->auto_tilt_roll_pos, DBL_MAX); }
    }
  }
  r.si->hasHwAutoFocus = 0;
  r.cal->magnificationValue = 10;
  // An unfilled settings record is refused, not a program end.
  *ap = acqParms{};
  acParms ac{};
  int32_t err = 0;
  EXPECT_FALSE(r.app->autoFocus(r.si, nullptr, &ac, &err));
  EXPECT_EQ(err, 614);
  EXPECT_NE(cap.text().find("masterModel acqParms structure not set"), std::string::npos);
}

// The scan method of the gauge application works on its two surfaces (the left and right halves
// of the camera): the side Auto Tilt is told to work on must agree with the setup (bit 0: the
// left surface is not measured) and hold part of the acquisition mask, or of the window without a
// mask; a side not offered by the instrument is the gauge's choice. What passes reaches the
// gauge's own scan focus, which on this record without a motion controller answers so.
TEST(FocusTiltProcedures, TheGaugesScanMethodChecksItsTwoSurfaces) {
  CapturePrintf cap;
  Options options;
  App2* app = static_cast<App2*>(build("FTPApp"));
  ASSERT_NE(app, nullptr);
  auto* sideCell = static_cast<SelPC*>(app->valueCellWithIdent("P_AUTO_TILT_SIDE"));
  ASSERT_NE(sideCell, nullptr);
  sideCell->addKeyLabelSTR(2, "Both Sides");  // a side an application file may offer
  std::unique_ptr<sysInfo> si(new sysInfo{});
  si->board_type = 7;
  si->surfaceWindows[0] = {0, 0, 32, 48};
  si->surfaceWindows[1] = {32, 0, 32, 48};
  mask m;
  dm_init_mask(&m);
  m.window = {0, 0, 64, 48};
  ASSERT_EQ(dm_alloc_mask(&m), 0);
  m.bits = 1;
  enum Inside { kNoMask, kLeftOnly, kRightOnly };
  struct Row {
    const char* name;
    int setup, enable, side;  // setup: the gauge's keys, 5 right side only, 6 both sides
    bool focus, tilt;
    Inside inside;
    windowInfo window;  // width 0: none
    int32_t want;
  };
  const int32_t reached = errorNumToMessage(ERR_MC_NOT_AVAIL);
  const Row rows[] = {
      {"tilt on both sides at once", 6, 1, 2, false, true, kLeftOnly, {}, 867},
      {"tilt on the left, which the setup leaves out", 5, 1, 0, false, true, kLeftOnly, {}, 109},
      {"tilt on the right, the mask only on the left", 6, 1, 1, false, true, kLeftOnly, {}, 21},
      {"tilt on the left, the mask on the left", 6, 1, 0, true, true, kLeftOnly, {}, reached},
      {"tilt on the left, the window only over the right", 6, 1, 0, false, true, kNoMask, {40, 4, 16, 16}, 21},
      {"tilt on the right, the window over both", 6, 1, 1, false, true, kNoMask, {24, 4, 16, 16}, reached},
      {"tilt on the right, no mask or window: the surfaces", 6, 1, 1, false, true, kNoMask, {}, reached},
      {"the side not offered: the gauge chooses", 6, 0, 1, false, true, kLeftOnly, {}, reached},
      {"focus only: no side asked", 5, 1, 0, true, false, kRightOnly, {}, reached},
  };
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_cells::sel(app, "P_SETUP_TYPE", row.setup);
    test_cells::sel(app, "P_AUTO_TILT_SIDE", row.side);
    si->tiltSideEnable = row.enable;
    const int pad = (m.window.width + 3) & ~3;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool in = row.inside == kLeftOnly ? x >= 4 && x < 20 && y >= 10 && y < 30
                        : row.inside == kRightOnly ? x >= 40 && x < 60 && y >= 10 && y < 30
                                                   : false;
        m.matrix[(47 - y) * pad + x] = in ? 1 : 0;
      }
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = 2;
    ap->focus = row.focus;
    ap->auto_tilt = row.tilt;
    ap->focus_mode = ap->auto_tilt_mode = 1;
    acParms ac{};
    ac.mask = row.inside == kNoMask ? nullptr : &m;
    const windowInfo* window = row.window.width ? &row.window : nullptr;
    EXPECT_EQ(app->scanAutoFocusAndTilt(si.get(), window, &ac, nullptr, nullptr), row.want) << cap.text();
  }
  // The gauge's messages as its user reads them.
  EXPECT_STREQ(messageText(109), " The Auto Tilt Side is inconsistent with the Setup Type. ");
  EXPECT_STREQ(messageText(21), " The acquisition mask does not include points for the specified Auto Tilt Surface. ");
  EXPECT_STREQ(messageText(867), " Option is not implemented. ");
  dm_free_mask(&m);
  app->free();
}

// The Focus command of an application in scan mode on a white-light instrument with a stage:
// the scan method measures the part with a Z-motor scan analysed by the application's own focus
// analysis and moves Z until the simulator finds the focus on the part's surface at the middle of
// the data; the adjustment is published in the attribute cell. A part beyond the scan's range is
// looked for once more over the retry range, when that is the larger.
TEST(FocusTiltProcedures, TheScanMethodFocusesAWhiteLightPart) {
  struct Row {
    const char* name;
    double defocus_um, adjust_um, retry_um;
    bool found;
  } rows[] = {{"within the range", 3, 6, 0, true},
              {"beyond it, found on the retry", 9, 4, 12, true},
              {"beyond it, no larger retry range", 9, 4, 4, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    af_rig::AfRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    // The camera mode the scan focus chooses for this camera (mode 0, sampling 2), so that the
    // part's wavelength makes the scan's speed one the controller sets exactly.
    acqWindowSettings mode{0, 0, 2, {}};
    ASSERT_EQ(pl_set_acq_window(rig.si, nullptr, &mode, nullptr, nullptr), 0);
    ASSERT_EQ(pl_update_sysinfo(rig.si, 0), 0);
    ASSERT_EQ(af_rig::white_light_part(rig, row.defocus_um * 1e-6), 0);
    rig.world.tilt_x = rig.world.tilt_y = 0;
    auto* app = rt::make<MeasureApp>();
    InterfHw* hw = nullptr;
    MeasureCal* cal = nullptr;
    measure_bind(app, rig.si, rig.world.wl_mean, &hw, &cal);
    test_cells::sel(app, "P_ACQUISITION_MODE", 2);
    test_cells::sel(app, "P_FOCUS_MODE", 1);
    test_cells::sel(app, "P_FOCUS_SCAN_RATE", 1);
    test_cells::sel(app, "P_SCAN_DIRECTION", 1);
    test_cells::num(app, "P_FOCUS_ADJUST", row.adjust_um * 39.37);
    test_cells::num(app, "P_FOCUS_RETRY_ADJUST", row.retry_um * 39.37);
    test_cells::num(app, "P_FOCUS_MIN_MOD_PCT", 2);
    test_cells::num(app, "P_FOCUS_OFFSET", 0);
    test_cells::num(app, "A_FOCUS_ADJUST", -1);
    if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
    userAbortFlag = 0;
    const windowInfo whole{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
    const double to_surface = -af_rig::white_light_focus_error(rig, whole);
    const double frame = rig.world.wl_mean / 8;
    app->execAutoFocus();
    if (row.found) {
      EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << cap.text();
      EXPECT_NEAR(af_rig::white_light_focus_error(rig, whole), 0, 4 * frame) << cap.text();
      EXPECT_NEAR(app_cells::numberOf(app, "A_FOCUS_ADJUST") / 39.3701 * 1e-6, to_surface, 4 * frame);
    } else {
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_TRUE(app->errorNum() == errorNumToMessage(ERR_AUTO_FOCUS_FAILED) ||
                  app->errorNum() == errorNumToMessage(ERR_AUTO_FOCUS_FAILED_RANGE))
          << app->errorNum() << cap.text();
      EXPECT_NEAR(-af_rig::white_light_focus_error(rig, whole), to_surface, 1e-9) << "Z back where it was";
    }
    userAbortFlag = 0;
    measure_unbind(app, hw, cal);
    ac_vk_free_globals();
  }
}

// ---- Auto Center

// A pole-tip application centring on a region of 40 by 30 pixels of the simulated camera.
class CentringApp : public MeasureApp {
  TS_OBJECT(CentringApp)
 public:
  CentringApp() = default;
  CentringApp(const CentringApp&) = delete;
  double pitch = 0;
  double autoCenterRegionSizeX() override { return 40.5 * pitch; }
  double autoCenterRegionSizeY() override { return 30.5 * pitch; }
  double autoCenterNomP1Width() override { return 8 * pitch; }
};
TS_CLASS(CentringApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// The lateral calibrator of the simulated camera's pixels (millimetres per pixel).
class CentringCal : public rt::Object {
  TS_OBJECT(CentringCal)
 public:
  double millimetres = 0;
  double resolution() { return millimetres; }
  double magnification() { return 10; }
  double nominalMag() { return 10; }
  double obliquity() { return 1; }
};
TS_CLASS(CentringCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("resolution", resolution),
         TS_OP("magnification", magnification), TS_OP("nominalMag", nominalMag), TS_OP("obliquity", obliquity));

// A mask editor holding a rectangular test mask and no acquisition mask.
class CentringEditor : public rt::Object {
  TS_OBJECT(CentringEditor)
 public:
  CentringEditor() {
    dm_init_mask(&test);
    test.bits = 1;
  }
  CentringEditor(const CentringEditor&) = delete;
  ~CentringEditor() override { dm_free_mask(&test); }
  void* testMask() { return &test; }
  void* acquisitionMask() { return nullptr; }
  mask test{};
};
TS_CLASS(CentringEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", testMask),
         TS_OP("acquisitionMask", acquisitionMask));

// A pole-tip application bound to the instrument of the simulated stage, with a calibrator of the
// simulated camera's pixels.
struct CentringBind {
  CentringApp* app = rt::make<CentringApp>();
  CentringCal* cal = rt::make<CentringCal>();
  InterfHw* hw = nullptr;
  MeasureCal* unused = nullptr;
  explicit CentringBind(af_rig::AfRig& rig) {
    if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
    app->pitch = rig.world.pitch;
    measure_bind(app, rig.si, rig.world.wavelength, &hw, &unused);
    cal->millimetres = rig.world.pitch * 1000;
  }
  ~CentringBind() {
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    cal->free();
    userAbortFlag = 0;
    measure_unbind(app, hw, unused);
  }
  CentringBind(const CentringBind&) = delete;
  CentringBind& operator=(const CentringBind&) = delete;
};

// Auto Center of a pole-tip application on the simulated stage: the bright region of the part
// comes under the centre of the test mask, whether it is found in frames grabbed for it (phase
// mode) or in the scan focus's intensity map (scan mode). Where the region lies is the simulator's
// own account of the part and the stage; the joystick, the reports and the light are given back.
TEST(AutoCenter, TheBrightRegionComesUnderTheTestMask) {
  const struct {
    const char* name;
    int32_t acqMode;
  } rows[] = {{"phase: frames grabbed for it", 0}, {"scan: the scan focus intensity map", 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    // The phase-shift ramps of both camera modes, for the buckets grabbed in phase mode.
    GeneratedRamps ramps{"--no-config"};
    const ScriptAnswer more = run_python_cached(
        TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"), "--serial 100001 --pifoc 12345 --rate 60 --no-config"});
    ASSERT_TRUE(more.ok()) << more.text();
    af_rig::AfRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    sysPifoc pifoc{};  // the profiler's ramps come with its piezo focus
    pifoc.serial = 12345;
    pifoc.offset = 32768;
    pifoc.noGainCorrection = 1;
    rig.si->pifoc = &pifoc;
    ASSERT_EQ(rr_get_ramp_info(rig.si), 0) << cap.text();
    rig.si->rampIndex = -1;
    auto& scene = rig.world.focus_scene;
    scene.spot_x = -70, scene.spot_y = 35, scene.spot_w = 40, scene.spot_h = 30, scene.spot_gain = 2.5;
    rig.focus_at(0);
    rig.world.a = 60;
    CentringBind bind(rig);
    CentringApp* app = bind.app;
    auto* editor = rt::make<CentringEditor>();
    const windowInfo camera{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
    const windowInfo test{int16_t(camera.width / 2 + 20), int16_t(camera.height / 2 - 40), 60, 40};
    ASSERT_EQ(dm_resize_mask(&editor->test, &camera, 0), 0);
    std::memset(editor->test.matrix, 0, size_t(mask_padded_width(camera)) * size_t(camera.height));
    for (int y = test.y; y < test.y + test.height; ++y)
      std::memset(mt_mask_elem(&editor->test, test.x, int16_t(y)), 1, size_t(test.width));
    app->instrumentParts(bind.cal, editor, nullptr, nullptr, nullptr);
    auto* modeCell = SelPC::withEntries("P_AUTO_CENTER_MODE", "Auto Center Mode:", {{0, "None"}, {2, "Pole Tip"}});
    app->addParam(modeCell);
    modeCell->selectionKey(2);
    test_cells::sel(app, "P_ACQUISITION_MODE", row.acqMode);
    if (row.acqMode == 2) {
      // The scan focus left the part's intensity in its map.
      fbmat fb;
      dm_init_fbmat(&fb);
      fb.elem_size = 1, fb.elem_res = 8;
      windowInfo whole = camera;
      ASSERT_EQ(dm_resize_fbmat(&fb, &whole, 1, 0), 0);
      ASSERT_EQ(fg_grab_buckets(rig.si, &fb, 1, 5), 0) << cap.text();
      auto* inten = static_cast<datamat*>(app->scanFocusIntenMatPtr());
      ASSERT_EQ(dm_resize_data(inten, &fb.window, 0), 0);
      ASSERT_EQ(mt_copy_fb_frame_to_data(&fb, 0, 1, inten), 0);
      dm_free_fbmat(&fb);
    }
    const af_rig::Found before(rig);
    userAbortFlag = 0;
    app->userAutoCenter();
    EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    // Where the simulator now shows the bright region's centre (pixels, rows downwards).
    float x = 0, y = 0;
    ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x), 0);
    ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y), 0);
    const double col = camera.width / 2.0 + scene.spot_x + x * 0.0254 / rig.world.pitch;
    const double line = camera.height / 2.0 + scene.spot_y - y * 0.0254 / rig.world.pitch;
    EXPECT_NEAR(col, test.x + test.width / 2.0, 1.0);
    EXPECT_NEAR(line, test.y + test.height / 2.0, 1.0);
    af_rig::Found(rig).expect_same(before, row.name);
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    editor->free();
    rr_free_ramp_table(rig.si);
    rig.si->pifoc = nullptr;
  }
}

// MR pole tips found in a scan whose masks would leave the acquisition mask: the test and
// reference masks go back to the middle of the camera and the simulated stage moves the tips
// under the test mask there, by the data's pixels at the calibration's resolution; the joystick,
// the reports and the light are given back.
TEST(AutoCenter, MrPoleTipsOutOfTheMaskAreBroughtUnderItByTheStage) {
  CapturePrintf cap;
  af_rig::AfRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  CentringBind bind(rig);
  CentringApp* app = bind.app;
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), app);
  const int W = rig.si->acqWidth, H = rig.si->acqHeight;
  editor->dfltCursorExclude();
  // An acquisition mask about the camera's centre, test and reference masks on its left.
  auto rect = [&](float x, float y, float wd, float ht) {
    const realPoint size = editor->cameraPixelToCameraRealExtent({wd, ht});
    Figure* f = editor->makeRectangleFigureOf(size.x, size.y, editor->cameraPixelToCameraRealCoord({x, y}));
    editor->addFigure(f);
    return f;
  };
  Figure* figures[3] = {rect(W / 2.0f, H / 2.0f, 80, 80), rect(W / 2.0f - 20, H / 2.0f, 20, 12),
                        rect(W / 2.0f - 20, H / 2.0f + 20, 20, 8)};
  MaskEditor* (MaskEditor::*define[3])() = {&MaskEditor::defineAcqMask, &MaskEditor::defineTstMask,
                                            &MaskEditor::defineRefMask};
  for (int i = 0; i < 3; ++i) {
    for (Figure* f : figures) f->isFilled(0);
    figures[i]->isFilled(1);
    (editor->*define[i])();
  }
  ASSERT_NE(editor->testMask(), nullptr);
  ASSERT_EQ(editor->testMask()->window.width, W) << "the editor's camera is the instrument's";
  app->instrumentParts(bind.cal, editor, nullptr, nullptr, nullptr);
  auto* modeCell = SelPC::withEntries("P_AUTO_CENTER_MODE", "Auto Center Mode:", {{4, "MR Pole Tip"}});
  app->addParam(modeCell);
  modeCell->selectionKey(4);
  test_cells::sel(app, "P_ACQUISITION_MODE", 2);
  // The scan focus's intensity: a bright band 10 rows high with the 8 tip columns above it, near
  // the camera's corner, where the masks moved onto them would leave the acquisition mask.
  auto* inten = static_cast<datamat*>(app->scanFocusIntenMatPtr());
  const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
  ASSERT_EQ(dm_resize_data(inten, &camera, 0), 0);
  const int band = H - 40, tips = W - 40;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool bright = (y >= band && y < band + 10) || (y >= band - 15 && y < band && x >= tips && x < tips + 8);
      inten->matrix[size_t(y) * W + x] = bright ? 1000 : 100;
    }
  const double pole[2] = {double((tips + tips + 7) / 2), double((band + band + 9) / 2 - 31 / 4)};
  float x0 = 0, y0 = 0;
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x0), 0);
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y0), 0);
  const af_rig::Found before(rig);
  userAbortFlag = 0;
  app->execAutoCenter();
  EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  // The test figures now centred on the camera's middle, and the stage moved by the tips' offset
  // from the test mask there (within a pixel: the centre of an even width lies between two).
  const realPoint middle = editor->cameraRealToCameraPixelCoord(editor->tstMaskCenter());
  EXPECT_NEAR(middle.x, W / 2.0 - 0.5, 0.5);
  EXPECT_NEAR(middle.y, H / 2.0 - 0.5, 0.5);
  windowInfo t{};
  ASSERT_EQ(mt_find_mask_window(editor->testMask(), nullptr, &t), 0);
  const double cx = t.x + (t.width - 1) / 2.0, cy = t.y + (t.height - 1) / 2.0;
  float x1 = 0, y1 = 0;
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x1), 0);
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y1), 0);
  const double inch = 39.37 * rig.world.pitch;
  EXPECT_GT(std::fabs(x1 - x0), 50 * inch) << "the tips were far from the mask";
  EXPECT_NEAR(x1 - x0, -(pole[0] - cx) * inch, inch);
  EXPECT_NEAR(y1 - y0, (pole[1] - cy) * inch, inch);
  af_rig::Found(rig).expect_same(before, "centring");
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  editor->free();
}

namespace {

// The known sphere, flat enough that its slope stays well below the carrier's everywhere (the
// sidebands do not meet), under a carrier of 30 fringes in the direction `angle`.
void under_carrier(MeasureRig& r, double angle) {
  r.world.radius = 5;
  r.world.tilt_x = r.world.tilt_y = 0;
  r.world.carrier_fringes = 30;
  r.world.carrier_angle = angle;
}

// Snap Fringe with the application's own settings: normalised fringes, the default filter
// widths, and a connection that filters discontinuities rather than deleting their regions.
void snap_fringe_mode(MeasureRig& r) {
  r.sel("P_ACQUISITION_MODE", 8);
  r.sel("P_EFI_INTENS_NORM", 1);
  r.num("P_EFI_SIGMA_MAIN_PEAK", 0);
  r.sel("P_DISCON_ACTION", 1);
  r.num("P_DISCON_FILTER", 60);
}

}  // namespace

// A Snap Fringe measurement: one frame of the known sphere under a tilt carrier of about 30
// fringes at 45 degrees, made into the connected map by its spatial carrier, equals the world's
// surface phase once piston and tilt (the carrier among it) are left aside (numpy), over the
// whole window; the frame is the application's. Averaged, the frames come through the frame
// stream, without which there is no room for them.
TEST(SnapFringe, OneCarrierFrameGivesTheSurfacePhase) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  under_carrier(r, kSurfacePi / 4);
  snap_fringe_mode(r);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  const acmat& f = *r.app->acmatPtr();
  ASSERT_EQ(f.n_frames, 1);
  // The Fourier filter's reach: the frame's edges are as far from the carrier's sideband as the
  // window about the carrier is wide (about 24 pixels here), so the phase there is left out.
  const auto [worst, valid] = surface_error(r, dir / "snap.bin", 24);
  EXPECT_EQ(valid, int64_t(r.si->acqWidth) * r.si->acqHeight);
  EXPECT_GE(worst, 0);
  EXPECT_LT(worst, 0.1) << cap.text();

  r.num("P_PHASE_AVG_CNT", 3);
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 809) << "no frame stream to average";
  userAbortFlag = 0;

  // With the stream the three frames are grabbed in one go, each connected on its own, and their
  // average is the surface again.
  if (!r.si->frameGrabberType) r.si->frameGrabberType = 2;
  r.app->resizeFbmatStream();
  ASSERT_NE(r.app->frameStream(), nullptr);
  const size_t connected = r.app->iterations.size();
  cap.clear();
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_EQ(r.app->iterations.size(), connected + 3);
  const auto [worst3, valid3] = surface_error(r, dir / "snap3.bin", 24);
  EXPECT_EQ(valid3, int64_t(r.si->acqWidth) * r.si->acqHeight);
  EXPECT_LT(worst3, 0.1) << cap.text();
  userAbortFlag = 0;
}

// A Fringe measurement: one frame of the known sphere under a carrier of 30 straight fringes
// across the rows, made into the connected map fringe by fringe, equals the world's surface phase
// once piston and tilt (the carrier among them) are left aside (numpy), within the frame's
// sampling of a fringe; the frame kept is the one analysed.
TEST(Measure, FringeModeGivesTheSurfaceFromOneCarrierFrame) {
  CapturePrintf cap;
  TempDir dir;
  MeasureRig r;
  under_carrier(r, 0);
  r.sel("P_ACQUISITION_MODE", 1);
  r.num("P_FRINGE_THRESHOLD", 0.25);
  r.num("P_FRINGE_LIMIT", 2);
  r.num("P_FRINGE_SPACING", 0.7);
  r.sel("P_FRINGE_ORIENTATION", 0);
  r.on("P_REMOVE_TILT_BIAS");
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_EQ(r.si->rampIndex, -1);
  EXPECT_EQ(r.app->acmatPtr()->n_frames, 1);
  EXPECT_EQ(static_cast<acqParms*>(r.app->acqParmsPtr())->rem_tilt_bias, 0) << "no ramp tilt to remove";
  const auto [worst, valid] = surface_error(r, dir / "fringe.bin", 24);
  EXPECT_GT(valid, int64_t(r.si->acqWidth) * r.si->acqHeight * 9 / 10);
  EXPECT_GE(worst, 0);
  EXPECT_LT(worst, 0.05) << cap.text();
}

// Loaded Snap Fringe frames processed again without an instrument: the camera's depth from the
// frame's recorded range (255 is 8 bits, 0 was never recorded), and the filter and connection
// settings taken from the cells.
TEST(SnapFringe, LoadedFramesAreProcessedFromTheirCells) {
  CapturePrintf cap;
  auto* app = rt::make<MeasureApp>();
  app->camera() = cameraParams{5e-6f, 5e-6f, 128, 128};
  test_cells::sel(app, "P_PHASE_RES", 2);
  test_cells::num(app, "P_INTF_SF", 0.5);
  test_cells::num(app, "P_WAVE_IN", 632.8e-9);
  test_cells::num(app, "P_MIN_MOD_PCT", 5);
  test_cells::sel(app, "P_DISCON_ACTION", 2);
  test_cells::num(app, "P_DISCON_FILTER", 60);
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  *ap = acqParms{};
  ap->rem_surf_fit = -1;
  // Carrier fringes of a flat part across an 8-bit frame.
  const windowInfo w{0, 0, 128, 128};
  acmat frames;
  dm_init_ac(&frames);
  datamat cv{}, cn{};
  int32_t uiErr = -1;
  EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), -1) << "no frame, nothing made";
  ASSERT_EQ(dm_resize_ac(&frames, &w, 1, 0), 0);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      frames.matrix[y * 128 + x] = uint16_t(std::lround(120 + 90 * std::cos(2 * kSurfacePi * 20 * (x + y) / (128 * std::sqrt(2.0)))));
  frames.range = 0;
  EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 0);
  EXPECT_EQ(uiErr, 131) << "no depth recorded";
  frames.range = 255;
  EXPECT_EQ(app->processEFI(nullptr, &w, &frames, &cv, &cn, nullptr, nullptr, &uiErr), 1) << uiErr << cap.text();
  EXPECT_EQ(uiErr, 0);
  EXPECT_EQ(app->efiParms().carrier_sigma, -1) << "no filter without its cell";
  EXPECT_EQ(app->efiParms().phase_res, 2);
  EXPECT_DOUBLE_EQ(app->efiHeightPerCount(), 0.5 * 632.8e-9 / 131072);
  EXPECT_EQ(app->dfattrPtr()->discon_filter, 0.0f) << "a filter only for the filtering action";
  EXPECT_EQ(app->dfattrPtr()->wrapped, 0);
  dm_free_data(&cv);
  dm_free_data(&cn);
  dm_free_ac(&frames);
  app->free();
}

// ---- white-light scans

// A mask editor whose acquisition mask is one rectangle of the camera.
class ScanWindowEditor : public rt::Object {
  TS_OBJECT(ScanWindowEditor)
 public:
  ScanWindowEditor() {
    dm_init_mask(&held);
    held.bits = 1;
  }
  ScanWindowEditor(const ScanWindowEditor&) = delete;
  ~ScanWindowEditor() override { dm_free_mask(&held); }
  void* acquisitionMask() { return &held; }
  mask held{};
};
TS_CLASS(ScanWindowEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask));

// The scan tests' application: the centring of a pole-tip family that moves the stage at its
// first call when allowed, and a focus routine that finds nothing to do; each call is noted.
class ScanApp : public MeasureApp {
  TS_OBJECT(ScanApp)
 public:
  ScanApp() = default;
  ScanApp(const ScanApp&) = delete;
  int32_t autoCenterCall(void* si, void* input, void* window, void*, int32_t okToMove, void* moved, int32_t fromUser) {
    centring.push_back(okToMove);
    EXPECT_NE(si, nullptr);
    EXPECT_EQ(fromUser, 0);
    const auto* w = static_cast<const windowInfo*>(window);
    const auto* data = static_cast<const datamat*>(input);
    EXPECT_TRUE(data && data->matrix) << "the scan's intensity guides the centring";
    if (w) centringWindow = *w;
    if (moved) *static_cast<int32_t*>(moved) = okToMove && moveOnce;
    return 0;
  }
  int32_t focusCall(void*, void* window, void*, void* special, void*) {
    ++focusCalls;
    focusWindow = window != nullptr;
    focusSpecial = special != nullptr;
    return focusAnswer;
  }
  std::vector<int32_t> centring;
  windowInfo centringWindow{};
  bool moveOnce = true;
  int focusCalls = 0;
  bool focusWindow = false, focusSpecial = false;
  int32_t focusAnswer = 0;
};
TS_CLASS(ScanApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_OP("autoCenter:inputData:acWindow:acParms:okToMoveStage:stageWasMoved:fromUser:", autoCenterCall),
         TS_OP("scanAutoFocusAndTilt:::::", focusCall));

namespace {

// The application measuring in the scan mode through a 64 x 32 window about the frame centre,
// where a convex sphere falls a few micrometres, well inside the scan.
struct ScanMeasure : MeasureOn<ScanProfilerRig, ScanApp> {
  ScanWindowEditor* editor = rt::make<ScanWindowEditor>();
  int ramp = -1;
  ScanMeasure() {
    world.white_light = true;
    world.wl_mean = world.wavelength = 648e-9;  // a quarter fringe per 81 nm frame
    world.wl_band = 250e-9;
    world.radius = -0.01, world.tilt_x = 2e-3, world.tilt_y = -1e-3, world.piston = 0.5e-6;
    world.light = 1;
    ramp = rig.scan_ramp();
    const int W = si->acqWidth, H = si->acqHeight;
    const windowInfo w{int16_t((W / 2 - 32) & ~3), int16_t((H / 2 - 16) & ~3), 64, 32};
    const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
    EXPECT_EQ(dm_resize_mask(&editor->held, &camera, 0), 0);
    const size_t stride = size_t(mask_padded_width(camera));
    std::memset(editor->held.matrix, 0, stride * size_t(H));
    for (int y = w.y; y < w.y + w.height; ++y) std::memset(mt_mask_elem(&editor->held, w.x, y), 1, size_t(w.width));
    app->instrumentParts(cal, editor, nullptr, nullptr, nullptr);
    sel("P_ACQUISITION_MODE", 2);
    auto* length = SelPC::withEntries("P_SCAN_LENGTH", "Scan Length:", {{ramp, " 20 um"}, {999, "Extended"}});
    app->addParam(length);
    length->selectionKey(ramp);
    sel("P_FDA_RES", 0);
    sel("P_DISCR_MODE", 1);
    sel("P_SCAN_TYPE", 1);
    sel("P_SCAN_DIRECTION", 1);
    num("P_WAVE_IN", 648e-9);
    num("P_BAND_IN", 250e-9);
    num("P_MIN_MOD_PCT", 2);
    num("P_FDA_NOISE_THRESH", 10);
  }
  ~ScanMeasure() {
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    editor->free();
  }
  const acqParms& ap() const { return *static_cast<const acqParms*>(app->acqParmsPtr()); }
};

}  // namespace

// The user's change of acquisition mode on the PIFOC profiler, answered by the table's answer:
// from Phase to Scan the PIFOC is switched to its scan configuration and prepared by its exercise
// on the simulated board's clock, and the other application sharing the instrument follows; a
// declined change stays on Phase and touches nothing; a switch the board refuses runs no
// preparation and is reported.
int g_switch_answer = 0;
std::vector<std::string> g_switch_questions;
int switch_question(const char* q) {
  g_switch_questions.push_back(q);
  return g_switch_answer;
}

TEST(AcquireModeSwitch, ToScanPreparesThePifocAndEveryApplicationFollows) {
  const struct {
    const char* name;
    int answer, refusals;
    bool switched, prepared;
    const char* other;  // the other application's mode afterwards
  } rows[] = {{"answered yes", 1, 0, true, true, "Scan"},
              {"declined", 0, 0, false, false, "Phase"},
              {"refused by the board", 1, 50, false, false, "Phase"}};
  const int32_t interactive = interactiveMode;
  interactiveMode = 1;
  App::AskYesNo saved = App::setAcquireModeQuestion(&switch_question);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    MeasureOn<ScanProfilerRig> r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    if (!r.si->frameGrabberType) r.si->frameGrabberType = 2;
    ASSERT_EQ(uz_write_pzt_type(r.si, 2), 0);  // in its phase configuration, not yet prepared
    r.si->phaseShiftKind = 2;
    r.rig.pifoc.cooked = 0;
    auto* other = rt::make<MeasureApp>();
    other->instrHardware(r.hw);
    other->addParam(SelPC::withEntries("P_ACQUISITION_MODE", "Acquisition Mode:", {}));
    r.hw->newClientApp(r.app);
    r.hw->newClientApp(other);
    for (App* a : {static_cast<App*>(r.app), static_cast<App*>(other)}) {
      a->setAcquireModeSelections();
      a->setAcquireModePC();
      EXPECT_STREQ(app_cells::selectionOf(a, "P_ACQUISITION_MODE")->selectionLabel(), "Phase");
    }
    r.app->saveAcquireMode();
    SelPC* cell = app_cells::selectionOf(r.app, "P_ACQUISITION_MODE");
    cell->selectionKey(2);  // the user picks "Scan"
    g_switch_answer = row.answer;
    g_switch_questions.clear();
    r.rig.link.board().faults.nak = row.refusals;
    const double t0 = r.rig.link.clock().now();
    r.rig.link.board().received.clear();
    r.app->errorNum(0);
    r.app->setAcquireMode();
    r.rig.link.board().faults.nak = 0;
    const double took = r.rig.link.clock().now() - t0;
    EXPECT_EQ(g_switch_questions, std::vector<std::string>{" Change to Scan mode ? "});
    EXPECT_EQ(r.si->phaseShiftKind, row.switched ? 1 : 2);
    EXPECT_EQ(r.rig.pifoc.cooked, row.prepared ? 1 : 0);
    // Thirty exercise cycles, each driving the PIFOC up to 40000 and back, or none.
    int cycles = 0;
    for (const auto& f : r.rig.link.board().received)
      cycles += f.size() > 3 && f[1] == uz_code(1, UZ_PIFOC_LEVEL) && f[2] == (40000 >> 8) && f[3] == (40000 & 255);
    EXPECT_EQ(cycles, row.prepared ? 30 : 0);
    if (row.prepared) {
      EXPECT_GT(took, 0) << "the moves settle in the board's time";
    }
    EXPECT_EQ(r.app->errorNum() != 0, row.refusals > 0) << r.app->errorNum();
    EXPECT_STREQ(cell->selectionLabel(), row.answer ? "Scan" : "Phase") << "a declined change goes back";
    EXPECT_STREQ(app_cells::selectionOf(other, "P_ACQUISITION_MODE")->selectionLabel(), row.other);
    other->instrHardware(nullptr);
    other->free();
  }
  App::setAcquireModeQuestion(saved);
  interactiveMode = interactive;
}

TEST(ScanMeasure, KnownSphereComesBackFromTheScanOfTheApplication) {
  ScanMeasure r;
  ASSERT_GE(r.ramp, 0);
  ASSERT_EQ(r.si->rampTable[r.ramp].slot, kRampNoSlot) << "the first scan loads its ramp";
  CapturePrintf cap;
  TempDir dir;
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_NE(r.si->rampTable[r.ramp].slot, kRampNoSlot);
  EXPECT_EQ(r.si->rampIndex, r.ramp);
  const auto [worst, valid] = surface_error(r, dir / "scan.bin");
  EXPECT_GT(valid, 64 * 32 * 9 / 10);
  // The sphere's sag over the window, for scale, against what the scan's analysis misses.
  const int W = r.si->acqWidth, H = r.si->acqHeight;
  const windowInfo& m = r.app->map().window;
  const double sag = r.world.surface_phase(W / 2, H / 2, W, H) - r.world.surface_phase(m.x, m.y, W, H);
  EXPECT_GT(std::fabs(sag), 20.0);
  EXPECT_LT(worst, 0.35) << cap.text();
  // The record keeps what the scan was.
  const rampInfo& e = r.si->rampTable[r.ramp];
  char label[24];
  std::snprintf(label, sizeof label, e.hdr.polar == 'b' ? "%3d um bipolar" : "%3d um unipolar", r.ap().nominal_scan_len);
  EXPECT_STREQ(r.ap().scan_descr, label);
  EXPECT_FLOAT_EQ(r.ap().ramp_slope, e.hdr.rampSlope);
  EXPECT_EQ(r.ap().focus_error, DBL_MAX) << "the scan reported no focus error";
  EXPECT_EQ(r.app->focusCalls, 0);
}

TEST(ScanMeasure, CentringThatMovesTheStageScansOnceMore) {
  struct Case {
    const char* name;
    int centreMode;
    bool moves;
    std::vector<int32_t> calls;  // okToMoveStage of each centring
  } cases[] = {
      {"no centring", 0, true, {}},
      {"centring, the stage stays", 2, false, {1}},
      {"centring moves the stage: one more scan, which may not move it", 4, true, {1, 0}},
      {"mode 5 as 4", 5, true, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScanMeasure r;
    ASSERT_GE(r.ramp, 0);
    r.on("P_REMOVE_FRINGES");
    r.sel("P_AUTO_CENTER_MODE", c.centreMode);
    r.app->moveOnce = c.moves;
    CapturePrintf cap;
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    EXPECT_EQ(r.app->centring, c.calls);
    if (!c.calls.empty()) {
      EXPECT_EQ(r.app->centringWindow.width, r.si->acqWidth) << "the centring sees the whole camera";
      EXPECT_EQ(r.app->centringWindow.height, r.si->acqHeight);
    }
  }
  // Without the fringes removed the scan's intensity cannot guide the centring.
  ScanMeasure r;
  r.sel("P_AUTO_CENTER_MODE", 2);
  CapturePrintf cap;
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 759);
  EXPECT_TRUE(r.app->centring.empty());
}

TEST(ScanMeasure, FocusRoutineRunsOnceAndItsRefusalEndsTheScan) {
  ScanMeasure r;
  r.on("P_FOCUS");
  r.sel("P_FOCUS_ACTION", 1);  // calculate only: no motion controller is asked
  r.app->focusAnswer = 798;
  CapturePrintf cap;
  r.app->measure();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 798);
  EXPECT_EQ(r.app->focusCalls, 1);
  EXPECT_TRUE(r.app->focusWindow) << "the acquisition window is not the camera";
  EXPECT_FALSE(r.app->focusSpecial);
}

// The peak-frame window of a scan: filled only in diagnostics mode and only while the window is
// open; the frame of each pixel's peak follows the known surface at the ramp's slope per frame
// (numpy's line fit of frame against height).
TEST(ScanMeasure, DiagnosticsFillThePeakFrameMapOfAnOpenWindow) {
  for (const bool diag : {false, true}) {
    SCOPED_TRACE(diag ? "diagnostics" : "no diagnostics");
    ScanMeasure r;
    ASSERT_GE(r.ramp, 0);
    startupSettings.diagnosticsEnabled = diag ? 1 : 0;
    DataCell* cell = rt::class_named("PeakFrameMatDC")
                         ->perform(rt::sel<"masterModel:lateralUnitsConverter:heightUnitsConverter:">, r.app,
                                   rt::Value(), rt::Value())
                         .as<DataCell>();
    ASSERT_NE(cell, nullptr);
    r.app->addChild(cell);
    cell->dataSelector(rt::sel<"peakFrameMatPtr">)->dataValidSelector(rt::sel<"peakFrameDataValid">);
    rt::Object* window = rt::make<rt::Object>();
    cell->rt::Object::addDependent(window);
    CapturePrintf cap;
    TempDir dir;
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    cell->process();
    EXPECT_EQ(r.app->errorNum(), 0);
    ASSERT_EQ(cell->dataValid(), diag ? 1 : 0);
    if (diag) {
      const auto* pf = static_cast<const datamat*>(r.app->peakFrameMatPtr());
      const int w = pf->window.width, h = pf->window.height;
      std::vector<double> height(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          height[size_t(y) * w + x] = r.world.surface_phase(pf->window.x + x, pf->window.y + y, r.si->acqWidth,
                                                            r.si->acqHeight) *
                                      r.world.wavelength / (4 * kSurfacePi);
      const std::string path = dir / "peaks.bin";
      FILE* f = std::fopen(path.c_str(), "wb");
      put(f, pf->matrix, height.size() * 4);
      put(f, height.data(), height.size() * 8);
      std::fclose(f);
      std::ofstream(dir / "fit.py") << "import sys, numpy as np\n"
                                       "n = int(sys.argv[2])\n"
                                       "raw = open(sys.argv[1], 'rb').read()\n"
                                       "pf = np.frombuffer(raw[:4 * n], dtype='<i4')\n"
                                       "h = np.frombuffer(raw[4 * n:], dtype='<f8')\n"
                                       "ok = pf < 0x7FFFFFF8\n"
                                       "a, b = np.polyfit(h[ok] * 1e9, pf[ok].astype(float), 1)\n"
                                       "res = pf[ok] - (a * h[ok] * 1e9 + b)\n"
                                       "print(a, np.sqrt((res * res).mean()), ok.sum(), np.ptp(pf[ok]))\n";
      double slope = 0, residual = -1;
      long long valid = -1, spread = -1;
      const std::string out = run_shell("/usr/bin/python3 " + (dir / "fit.py") + " " + path + " " +
                                        std::to_string(height.size()));
      ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lld %lld", &slope, &residual, &valid, &spread), 4) << out;
      EXPECT_GT(valid, 64 * 32 * 9 / 10);
      const double perFrame = r.si->rampTable[r.ramp].hdr.rampSlope;  // nm
      EXPECT_NEAR(std::fabs(slope) * perFrame, 1.0, 0.05);
      EXPECT_LT(residual, 1.0) << "frames off the line";
      EXPECT_EQ(static_cast<const peakvalInfo*>(cell->perform(rt::sel<"peakvalInfoPtr">).ptr())->pv, spread);
    } else {
      EXPECT_EQ(r.app->peakFrameDataValid(), 0);
    }
    cell->rt::Object::removeDependent(window);
    window->free();
  }
}

// The ramp slope map of the application adjusting the generated table's derived phase-scan ramps
// without dialogs: the current ramp, loaded in the instrument, and the other ramp of its filter
// and objective get the new slope; the file the outside reader reads holds the table, and the
// table read back from it at the next switch-on has the same slopes.
TEST(RampSlopeAdjustment, GeneratedPhaseScanRampsTakeTheNewSlopeThroughTheFile) {
  ScanProfilerRig rig("--phase-scans");
  ASSERT_EQ(rig.result, 0);
  sysInfo* si = rig.si;
  ASSERT_EQ(si->rampCfgUsed, 1);
  std::vector<int> derived;
  for (int k = 0; k < si->rampCount; ++k)
    if (si->rampTable[k].hdr.rampType == 17 && si->rampTable[k].fileName[0] == '+') derived.push_back(k);
  ASSERT_EQ(derived.size(), 4u) << "filter 2 at objective 10 twice, at 20, filter 3";
  const int current = derived[0];
  ASSERT_EQ(rr_load_ramp(si, current), 0);
  si->rampIndex = current;
  MeasureApp* app = rt::make<MeasureApp>();
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  measure_bind(app, si, 600e-9, &hw, &cal);
  DataCell* cell = rt::class_named("RampSlopeMatDC")->perform(rt::sel<"masterModel:">, app).as<DataCell>();
  ASSERT_NE(cell, nullptr);
  app->addChild(cell);
  auto* map = static_cast<datamat*>(app->rampSlopeMatPtr());
  const windowInfo w{0, 0, 8, 6};
  ASSERT_EQ(dm_resize_data(map, &w, 0), 0);
  for (int k = 0; k < 48; ++k) map->matrix[k] = 25000 + (k % 7) * 300;  // microradians
  app->mapValid(App::kRampSlopeMap, 1);
  cell->process();
  ASSERT_EQ(cell->dataValid(), 1);
  double sum = 0;
  for (int k = 0; k < 48; ++k) sum += map->matrix[k];
  const double factor = 1 - 2e-6 * (sum / 48) / M_PI;
  std::vector<float> want;
  for (int k = 0; k < si->rampCount; ++k) want.push_back(si->rampTable[k].hdr.rampSlope);
  const float s = float(factor * want[size_t(current)]);
  want[size_t(current)] = want[size_t(derived[1])] = s;
  const int32_t interactive = interactiveMode;
  interactiveMode = 0;
  CapturePrintf cap;
  ActPC* button = nullptr;
  for (uint32_t i = 0; i < cell->actuators()->size(); ++i) {
    auto* b = static_cast<ActPC*>(cell->actuators()->at(int(i)));
    if (std::string(b->identSTR()) == "B_ADJUST_RAMP_SLOPE") button = b;
  }
  ASSERT_NE(button, nullptr);
  button->actuate();
  interactiveMode = interactive;
  EXPECT_EQ(userAbortFlag, 0) << app->errorMessageSTR() << cap.text();
  for (int k = 0; k < si->rampCount; ++k) EXPECT_FLOAT_EQ(si->rampTable[k].hdr.rampSlope, want[size_t(k)]) << k;
  const std::string cfg = rig.ramps.dir / "ramps/rampcfg.txt";
  const std::string read = run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_ramp_config.py " + cfg);
  std::istringstream lines(read);
  std::string type, name;
  double slope = 0;
  std::vector<double> file;
  while (lines >> type >> name >> slope) file.push_back(slope);
  ASSERT_EQ(file.size(), want.size()) << read;
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(file[k], want[k], 5e-5) << k;
  // The next switch-on reads the table from the file.
  rr_free_ramp_table(si);
  ASSERT_EQ(rr_get_ramp_info(si), 0) << cap.text();
  ASSERT_EQ(si->rampCount, int32_t(want.size()));
  for (int k = 0; k < si->rampCount; ++k) EXPECT_NEAR(si->rampTable[k].hdr.rampSlope, want[size_t(k)], 5e-5) << k;
  measure_unbind(app, hw, cal);
}

TEST(ScanSetup, LabelsAndWindowsOfEachKindOfScan) {
  // A record of resident ramps (no instrument needed) of 2.6 s: 3 s shown.
  sysInfo si{};
  si.camera_rate = 30;
  si.scanCal[0] = 1;
  std::vector<rampInfo> ramps(5);
  const struct {
    char polar;
    float fpf;
    int32_t type;
    float objMag;
  } shapes[] = {{'b', 0.25f, 0, 5}, {'u', 0.25f, 0, 5}, {'b', 0.75f, 0, 5}, {'b', 0.25f, 17, 5}, {'b', 0.5f, 0, 5}};
  for (size_t k = 0; k < ramps.size(); ++k) {
    rampInfo& e = ramps[k];
    e.slot = 3;
    e.durationMs = 2600;
    e.hdr.polar = shapes[k].polar;
    e.hdr.fringesPerFrame = shapes[k].fpf;
    e.hdr.rampType = shapes[k].type;
    e.hdr.objMag = shapes[k].objMag;
    e.hdr.rampSlope = 81;
  }
  si.rampTable = ramps.data();
  si.rampCount = int32_t(ramps.size());
  struct Case {
    const char* name;
    int32_t ramp, scanType, direction;
    double nominalMag;
    int32_t answer, err;
    const char *label, *window;
  } cases[] = {
      {"bipolar", 0, 1, 2, 5, 0, 0, " 20 um bipolar",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um bipolar downward scan (3 sec) "},
      {"unipolar", 1, 1, 1, 5, 0, 0, " 20 um unipolar",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um unipolar upward scan (3 sec)"},
      {"three quarters of a fringe", 2, 1, 2, 5, 0, 0, "X  20 um bipolar",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um 3X bipolar downward scan (3 sec) "},
      {"external profile", 3, 1, 0, 5.1, 0, 0, " 20 um phase",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um  phase scan using F1 (3 sec) "},
      {"external profile of another objective", 3, 1, 1, 5.3, 972, 0, "", ""},
      {"half a fringe per frame", 4, 1, 1, 5, -1, ERR_INTERNAL_TB, "", ""},
      // 100 um + 5 at 0.075 um a frame after 7.5 um of run-up, 30 frames a second: 50 s.
      {"extended, a quarter fringe", 999, 1, 1, 5, 0, 0, "100 um extended",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n    100 um extended upward scan (50 sec) "},
      // At 0.225 um a frame: 16.7 s.
      {"extended, key 5", 999, 5, 2, 5, 0, 0, "X 100 um extended",
       " ACQUIRING - DO NOT TOUCH INSTRUMENT \n  100 um extended 3X downward scan (17 sec) "},
      {"extended, no such scan type", 999, 2, 1, 5, -1, ERR_INTERNAL_TB, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    acqParms ap{};
    ap.ramp_index = c.ramp;
    ap.scan_type = c.scanType;
    ap.scan_direction = c.direction;
    ap.nominal_scan_len = c.ramp == 999 ? 100 : 20;
    ap.nominal_mag = c.nominalMag;
    ap.wavelen_sel[0] = 1;
    ap.wavelength_in[1] = 600e-9f;
    ap.intf_scale_factor = 0.5;
    ScanSetup s;
    int err = 0;
    CapturePrintf cap;
    EXPECT_EQ(scan_setup(&si, &ap, true, &s, &err), c.answer);
    EXPECT_EQ(err, c.err);
    if (c.answer) continue;
    EXPECT_EQ(s.label, c.label);
    EXPECT_EQ(s.acquiring, c.window);
    EXPECT_EQ(s.loading, "") << "a resident ramp loads nothing";
    EXPECT_EQ(si.rampIndex, c.ramp == 999 ? -1 : c.ramp);
    if (c.ramp == 3) {
      EXPECT_DOUBLE_EQ(s.K, 81 / (0.5 * 0.25 * 1e9 * double(600e-9f)));
    }
    if (c.ramp != 999) {
      EXPECT_FLOAT_EQ(ap.ramp_slope, 81);
    }
  }
  // The phase scan names the wavelength it uses by its selection (F0 for one out of range),
  // in the window and in the loading text of a ramp that is not resident.
  for (const auto& [selected, named] : {std::pair{2, "F2"}, std::pair{4, "F4"}, std::pair{7, "F0"}}) {
    SCOPED_TRACE(selected);
    acqParms ap{};
    ap.ramp_index = 3;
    ap.scan_type = 1;
    ap.scan_direction = 1;
    ap.nominal_scan_len = 20;
    ap.nominal_mag = 5;
    ap.wavelen_sel[0] = selected;
    for (float& w : ap.wavelength_in) w = 600e-9f;
    ap.intf_scale_factor = 0.5;
    ScanSetup s;
    int err = 0;
    CapturePrintf cap;
    ramps[3].slot = 3;
    ASSERT_EQ(scan_setup(&si, &ap, true, &s, &err), 0);
    EXPECT_EQ(s.acquiring, std::string(" ACQUIRING - DO NOT TOUCH INSTRUMENT \n  20 um upward phase scan using ") + named +
                               " (3 sec) ");
    ramps[3].slot = kRampNoSlot;
    (void)scan_setup(&si, &ap, true, &s, &err);  // no instrument to load it into
    EXPECT_EQ(s.loading, std::string(" Loading ramp data for 20 um phase upward scan using ") + named + " ");
  }
  si.rampTable = nullptr;
  si.rampCount = 0;
}

TEST(ScanSetup, ARampNotResidentIsLoadedOnceWithItsWindow) {
  ScanMeasure r;
  ASSERT_GE(r.ramp, 0);
  const rampInfo& e = r.si->rampTable[r.ramp];
  ASSERT_EQ(e.slot, kRampNoSlot);
  acqParms ap{};
  ap.ramp_index = r.ramp;
  ap.scan_direction = 1;
  ap.nominal_scan_len = 15;
  ScanSetup s;
  int err = 0;
  CapturePrintf cap;
  ASSERT_EQ(scan_setup(r.si, &ap, true, &s, &err), 0) << err;
  EXPECT_EQ(s.loading, e.hdr.polar == 'b' ? " Loading ramp data for 15 um bipolar upward scan "
                                          : " Loading ramp data for 15 um unipolar scan. ");
  EXPECT_NE(e.slot, kRampNoSlot);
  ASSERT_EQ(scan_setup(r.si, &ap, true, &s, &err), 0) << err;
  EXPECT_EQ(s.loading, "");
}

TEST(ScanSetup, FilmFrameQueueIsThePowerOfTwoAboveTheFilm) {
  // trunc(t n 2 / (slope / 1000) + 32), raised to a power of two: 402 -> 512, 40 -> 64, 32 -> 32.
  EXPECT_EQ(film_queue_size(10, 1.5, 81), 512);
  EXPECT_EQ(film_queue_size(1, 1, 250), 64);
  EXPECT_EQ(film_queue_size(0.0001, 1, 1000), 32);
  // Just above and at a power of two: 33 + 32 = 65 -> 128, 32 + 32 = 64 stays; the index counts.
  EXPECT_EQ(film_queue_size(4.125, 1, 250), 128);
  EXPECT_EQ(film_queue_size(4, 1, 250), 64);
  EXPECT_EQ(film_queue_size(2.0625, 2, 250), 128);
  EXPECT_EQ(film_queue_size(2.0625, 1, 250), 64);
}

// A mask editor that notes the parking of its masks.
class NotingEditor : public ScanWindowEditor {
  TS_OBJECT(NotingEditor)
 public:
  NotingEditor() = default;
  NotingEditor(const NotingEditor&) = delete;
  rt::Object* saveMasksTo(rt::Object*) {
    calls += "save ";
    return nullptr;
  }
  rt::Object* loadMasksFrom(rt::Object*) {
    calls += "load ";
    return nullptr;
  }
  NotingEditor* reset() {
    calls += "reset ";
    return this;
  }
  std::string calls;
};
TS_CLASS(NotingEditor, ScanWindowEditor, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("saveMasksTo:", saveMasksTo),
         TS_OP("loadMasksFrom:", loadMasksFrom), TS_OP("reset", reset));

TEST(ScanCalibration, AntiVibrationMeasurementRunsWithoutItsSettingsAndPutsThemBack) {
  // The calibration measured on the instrument as a script asks for it: the scan runs with the
  // generating flag, without focus, averaging or system-error subtraction, and whatever the
  // analysis made of it, those settings and the masks are back afterwards.
  ScanMeasure r;
  TempDir dir;
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  auto* editor = rt::make<NotingEditor>();
  editor->held = r.editor->held;
  r.editor->held = mask{};
  r.app->instrumentParts(r.cal, editor, nullptr, nullptr, nullptr);
  r.sel("P_FDA_RES", 7);
  r.sel("P_DISCR_MODE", 2);
  r.text("P_ANTI_VIBRATION_CAL_FILE_NAME", "");
  r.on("P_FOCUS");
  r.num("P_PHASE_AVG_CNT", 4);
  r.on("P_SUB_SYS_ERR");
  const int interactive = interactiveMode;
  interactiveMode = 0;
  CapturePrintf cap;
  rt::CharString* answer = r.app->generateAntiVibrationCal("cal.avc", nullptr, 1);
  const std::string said = answer && answer != r.app->errorMessage() ? answer->str() : "";
  if (answer && answer != r.app->errorMessage()) answer->free();
  interactiveMode = interactive;
  const auto& ap = r.ap();
  EXPECT_EQ(ap.acq_mode, 2) << said << cap.text();
  EXPECT_EQ(ap.focus, 0) << "focus off for the calibration";
  EXPECT_LE(ap.phase_avg_cnt, 1);
  EXPECT_EQ(ap.sub_sys_err, 0);
  EXPECT_STREQ(ap.anti_vib_cal_file, "cal.avc");
  EXPECT_TRUE(app_cells::stateOf(r.app, "P_FOCUS"));
  EXPECT_EQ(app_cells::numberOf(r.app, "P_PHASE_AVG_CNT"), 4);
  EXPECT_TRUE(app_cells::stateOf(r.app, "P_SUB_SYS_ERR"));
  EXPECT_EQ(editor->calls, "save reset load ");
  EXPECT_EQ(r.app->antiVibCalGenerating(), 0);
  // Made only when the file is there; otherwise said so, and no file is left.
  if (said.empty() && !userAbortFlag) {
    EXPECT_TRUE(u_file_status("cal.avc"));
  } else {
    EXPECT_FALSE(u_file_status("cal.avc")) << said;
  }
  r.app->instrumentParts(r.cal, r.editor, nullptr, nullptr, nullptr);
  editor->free();
  EXPECT_EQ(chdir(old), 0);
}

namespace {
std::vector<std::string> g_questions;
bool g_answer = false;
bool decide_for_test(const char* question) {
  g_questions.push_back(question);
  return g_answer;
}
}  // namespace

namespace {
// The zoom node of the CAN interferometer with its diffuser disk turning: its status (bit 8 while
// the beam attenuator is pushed in) and the speed reads before the disks are at speed (-1: never).
void fit_zoom_disk_node(MeasureOn<CanRig>& r, uint8_t status, int speedReads) {
  r.rig.can.set_node(70, 1, 0);
  r.rig.can.set<uint8_t>(70, 0x2000, 0, 1);
  r.rig.can.set<uint8_t>(70, 0x2001, 0, status);
  r.rig.can.set<uint32_t>(70, 0x1002, 0, 0);
  r.rig.can.set_disk_speed_reads(speedReads);
  r.si->ddZoomAvail = 1;
}
}  // namespace

// The CAN interferometer with its zoom diffuser disk: a pulled beam attenuator refuses before
// anything is acquired; disks that do not reach their speed within ten seconds stop a script at
// once and let a user at the instrument decide; without the disk check nobody waits.
TEST(Measure, BeamAttenuatorAndDiffuserDisksGateTheCanInterferometer) {
  CapturePrintf cap;
  struct Case {
    const char* name;
    uint8_t status;  // the disk node's status: bit 8 while the attenuator is pushed in
    int speedReads;  // -1: never at speed
    int32_t interactive;
    bool answer, checkSpeed;
    int32_t msg;
    size_t questions;
  } cases[] = {
      {"attenuator pulled out", 0x00, 0, 1, true, true, 30, 0},
      {"disks at speed", 0x08, 0, 1, true, true, 0, 0},
      {"disks slow to start", 0x08, 3, 1, false, true, 0, 0},
      {"never at speed in a script", 0x08, -1, 0, true, true, 43, 0},
      {"never at speed, the user goes on", 0x08, -1, 1, true, true, 0, 1},
      {"never at speed, the user stops", 0x08, -1, 1, false, true, 43, 1},
      {"speed not checked", 0x08, -1, 1, false, false, 0, 0},
  };
  DataPrompts prompts = data_prompts();
  prompts.decide = decide_for_test;
  const DataPrompts saved = set_data_prompts(&prompts);
  const int32_t interactive = interactiveMode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureOn<CanRig> r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    fit_zoom_disk_node(r, c.status, c.speedReads);
    r.on("P_CHECK_DIFF_DISK_SPEED", c.checkSpeed);
    g_questions.clear();
    g_answer = c.answer;
    interactiveMode = c.interactive;
    r.app->measure();
    interactiveMode = interactive;
    EXPECT_EQ(userAbortFlag, c.msg ? 1 : 0) << cap.text();
    if (c.msg) {
      EXPECT_EQ(r.app->errorNum(), c.msg);
      EXPECT_FALSE(r.app->dataValid()) << "nothing was measured";
      EXPECT_EQ(r.si->rampIndex, -1) << "no acquisition ran";
    } else {
      EXPECT_TRUE(r.app->dataValid());
    }
    ASSERT_EQ(g_questions.size(), c.questions);
    if (c.questions) { EXPECT_EQ(g_questions[0], " Diffuser Disk is not at the desired speed. \n Do you want to continue? "); }
    r.rig.can.set_disk_speed_reads(1);
  }
  set_data_prompts(&saved);
}

// The sphere measured with the spherical distortion correction, by phase shifting and by Snap
// Fringe: the map is the connected map spread along the arc as numpy spreads it (about the
// calibrated centre, its sine scaled to the measured pupil), with the length per pixel along the
// sphere as the map's lateral resolution.
TEST(Measure, SphericalDistortionCorrectionSpreadsTheMapAlongTheArc) {
  for (const int mode : {0, 8}) {
    SCOPED_TRACE(mode ? "Snap Fringe" : "phase");
    CapturePrintf cap;
    TempDir dir;
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    if (mode == 8) {
      under_carrier(r, kSurfacePi / 4);
      snap_fringe_mode(r);
    }
    const double cx = r.si->acqWidth / 2.0 + 3.5, cy = r.si->acqHeight / 2.0 - 2.25;
    r.cal->sdc = acqSdcCal{1, cx, cy, double(r.si->acqWidth) * 0.9, 0.004, 0.02, 0.3, {}};
    r.on("P_SPH_DISTORTION_CORRECTION");
    r.num("P_PART_RADIUS", 0.015);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
    ASSERT_EQ(r.app->iterations.size(), 1u);
    const datamat& m = r.app->map();
    ASSERT_TRUE(same_window(m.window, r.app->window));
    const std::string path = dir / "pupil.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    const int32_t head[3] = {m.window.width, m.window.height, 1};
    const double parms[5] = {cx - m.window.x, cy - m.window.y, 0.3, double(r.si->acqWidth) * 0.9, 0.015};
    put(f, head, sizeof head);
    put(f, parms, sizeof parms);
    const size_t n = size_t(m.window.width) * m.window.height;
    put(f, r.app->iterations[0].data(), n * 4);
    put(f, m.matrix, n * 4);
    std::fclose(f);
    double diff = -1, sine = 0, perPixel = 0;
    long long validity = -1;
    ASSERT_EQ(std::sscanf(python("pupil", path).c_str(), "%lf %lld %lf %lf", &diff, &validity, &sine, &perPixel), 4);
    EXPECT_LE(diff, 2) << "the plane taken out, rounded in both";
    EXPECT_EQ(validity, 0);
    const auto* ap = static_cast<const acqParms*>(r.app->acqParmsPtr());
    EXPECT_NEAR(ap->sdc_part_na, sine, 1e-12);
    EXPECT_NEAR(r.app->lateralRes(), perPixel, 1e-15);
    EXPECT_GT(perPixel, 0);
  }
}

namespace {

// The converted-phase files a directory holds, by name.
std::vector<std::string> cv_files(const TempDir& dir) {
  std::vector<std::string> names;
  for (const std::string& n : dir.entries())
    if (n.find("cv") == 1) names.push_back(n);
  return names;
}
}  // namespace

// Diagnostic option 0x100000: the wrapped phase of each wavelength is written under the next
// letter, read back by an outside reader as the world's surface phase wrapped at that wavelength,
// with the measurement's header marked wrapped at that wavelength and without its wavelength
// list; the second wavelength's letter follows the first's.
TEST(Measure, ConvertedPhaseFilesHoldTheWrappedPhaseOfEachWavelength) {
  CapturePrintf cap;
  const double l1 = 632.8e-9, l2 = 600e-9;
  char letter = 0;
  for (int waves : {1, 2}) {
    SCOPED_TRACE(waves);
    InTempDir here;
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    FilterHost host;
    host.world = &r.world;
    const int32_t interactive = interactiveMode;
    interactiveMode = 1;
    if (waves == 2) {
      r.text("P_WAVELEN_SELECT", "1,2");
      r.num("P_WAVE_IN_1", l1);
      r.num("P_SEC_WAVE_IN", l2);
    }
    startupSettings.diagnosticOptions = 0x100000;
    r.app->measure();
    interactiveMode = interactive;
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    const std::vector<std::string> files = cv_files(here.dir);
    ASSERT_EQ(files.size(), size_t(waves)) << cap.text();
    if (letter) { EXPECT_EQ(files[0][0], letter == 'Z' ? 'A' : letter + 1); }
    letter = files[0][0];
    if (waves == 1) {
      EXPECT_EQ(files[0], std::string(1, letter) + "cv.dat");
      EXPECT_NE(cap.text().find("Saving converted phase data to file " + files[0] + "\n"), std::string::npos);
    } else {
      EXPECT_EQ(files, (std::vector<std::string>{std::string(1, letter) + "cv1.dat", std::string(1, letter) + "cv2.dat"}));
      EXPECT_NE(cap.text().find("Saving converted phase data to files " + files[0] + " and " + files[1] + "\n"),
                std::string::npos);
    }
    for (int k = 0; k < waves; ++k) {
      const double wave = waves == 1 ? r.world.wavelength : k == 0 ? l1 : l2;
      r.world.wavelength = wave;
      const int w = r.si->acqWidth, h = r.si->acqHeight;
      std::vector<double> truth(size_t(w) * h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) truth[size_t(y) * w + x] = r.world.surface_phase(x, y, w, h);
      const std::string tp = here.dir / "truth.bin";
      FILE* f = std::fopen(tp.c_str(), "wb");
      const int32_t head[2] = {w, h};
      put(f, head, sizeof head);
      put(f, truth.data(), truth.size() * sizeof(double));
      std::fclose(f);
      const std::string path = here.dir / files[k];
      double worst = -1;
      long long valid = 0;
      ASSERT_EQ(std::sscanf(python("wrapped", path, {script_input(tp), "4096"}).c_str(), "%lf %lld", &worst, &valid), 2);
      EXPECT_GT(valid, int64_t(w) * h * 9 / 10);
      EXPECT_LT(worst, 0.05) << files[k];
      auto cv = header_fields(path);
      auto own = saved_header(r.app, here.dir / "own.dat");
      EXPECT_EQ(cv["wrapped"], "1");
      EXPECT_EQ(own["wrapped"], "0");
      EXPECT_NEAR(as_number(cv["wavelength_in"]), wave, wave * 1e-6);
      for (const char* field : {"wavelength_fold", "wavelength_in_1", "wavelength_in_2", "wavelength_in_3", "wavelength_in_4"})
        EXPECT_EQ(as_number(cv[field]), 0) << field;
      EXPECT_EQ(cv["wavelen_select"], "0:");
      if (waves == 2) { EXPECT_NE(own["wavelen_select"], "0:"); }
      for (const char* field : {"comment", "lateral_res", "intf_scale_factor", "time_stamp", "phase_res", "camera_width"})
        EXPECT_EQ(cv[field], own[field]) << field;
    }
  }
}

// With a motion controller the measurement takes the joysticks and the position reports away and
// gives back exactly what it took, on every way out: a refusal of the checks, a failure of the
// preparation, an abort during the grab, and a measurement that succeeded.
TEST(Measure, JoysticksAndReportsComeBackOnEveryExit) {
  CapturePrintf cap;
  TempDir dir;
  struct Case {
    const char* name;
    int32_t msg;
  } cases[] = {{"measured", 0}, {"power off", 605}, {"no ramp for the buckets", 819}, {"abort during the grab", 916}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    SimMotion motion;
    ASSERT_NE(motion.handle, nullptr);
    const std::string config = dir / "stage.cfg";
    TempDir::write(config, "# the library reads its own configuration\n");
    r.si->motionConfig = si_strdup(config.c_str());
    r.si->motionDevice = si_strdup("TessarayX");
    r.si->zAxisCal = 1;
    ASSERT_EQ(mc_setup(r.si, 0), 0) << cap.text();
    mcInfo* mc = r.si->motionCtrlInfo;
    const uint8_t joysticks = mc->joystick_bits, reports = mc->pos_report_on;
    const int32_t joystickTop = mc->joystick_top, reportTop = mc->pos_report_top;
    const int32_t rampCount = r.si->rampCount;
    if (c.msg == 605) r.si->instOn = 0;
    if (c.msg == 819) r.si->rampCount = 0;
    {
      AbortHook hook(c.msg == 916 ? 1 : -1, -1);
      r.app->measure();
    }
    r.si->rampCount = rampCount;
    EXPECT_EQ(userAbortFlag, c.msg ? 1 : 0) << cap.text();
    if (c.msg) { EXPECT_EQ(r.app->errorNum(), c.msg); }
    EXPECT_EQ(mc->joystick_top, joystickTop);
    EXPECT_EQ(mc->pos_report_top, reportTop);
    EXPECT_EQ(mc->joystick_bits, joysticks);
    EXPECT_EQ(mc->pos_report_on, reports);
    (void)mc_close(r.si, mc);
    mc_free_record(r.si);
    si_free_text(&r.si->motionConfig);
    si_free_text(&r.si->motionDevice);
  }
}

namespace {
// A lens-coded zoom changer on the brush-motor node of a brush-motor system, the lens in the light
// path given by its raw id (15: between lenses).
void fit_coded_zoom(MeasureOn<CanRig>& r, uint8_t raw) {
  r.si->system_type = 22;
  r.si->zoom = 1;
  r.si->can->brushMotorProductId = int32_t(0x267215D5u);
  r.rig.can.set_node(63, 1, 0);
  r.rig.can.set<uint8_t>(63, 0x2012, 0, raw);
}
}  // namespace

// With a wand the measurement takes the zoom node's keys away (the keypress mode's bit 1 cleared)
// and writes back what it took on every way out after the push: a success, a pulled beam
// attenuator, diffuser disks that never reach their speed in a script, a failure of the
// preparation, the align camera in use and an abort during the grab; a refusal before the push
// (power off, the zoom door open, no lens in the light path) writes nothing.
TEST(Measure, TheWandsKeysComeBackOnEveryExit) {
  CapturePrintf cap;
  struct Case {
    const char* name;
    std::function<void(MeasureOn<CanRig>&)> inject;
    int32_t msg;
    bool pushed;
  } cases[] = {
      {"measured", [](MeasureOn<CanRig>&) {}, 0, true},
      {"power off", [](MeasureOn<CanRig>& r) { r.si->instOn = 0; }, 605, false},
      {"attenuator pulled out", [](MeasureOn<CanRig>& r) { r.rig.can.set<uint8_t>(70, 0x2001, 0, 0x00); }, 30, true},
      {"disks never at speed in a script",
       [](MeasureOn<CanRig>& r) {
         r.rig.can.set_disk_speed_reads(-1);
         r.on("P_CHECK_DIFF_DISK_SPEED", true);
         interactiveMode = 0;
       },
       43, true},
      {"no ramp for the buckets", [](MeasureOn<CanRig>& r) { r.si->rampCount = 0; }, 819, true},
      {"the zoom door open",
       [](MeasureOn<CanRig>& r) {
         fit_coded_zoom(r, 3);
         // The changer reports its door open, as the instrument's events are decoded.
         const canPdoMsg door = pdo(0x2BF, {0x08, 15});
         int32_t codes[8];
         ASSERT_GE(can_decode_pdo(r.si, &door, codes, 8), 1);
         ASSERT_EQ(codes[0], CAN_EVENT_ZOOM_DOOR_OPEN);
       },
       1208, false},
      {"no lens in the light path", [](MeasureOn<CanRig>& r) { fit_coded_zoom(r, 15); }, 229, false},
      {"the align camera in use", [](MeasureOn<CanRig>& r) { r.si->primaryCameraActive = 0; }, 608, true},
      {"abort during the grab", [](MeasureOn<CanRig>&) {}, 916, true},
  };
  const int32_t interactive = interactiveMode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureOn<CanRig> r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    // The wand and the zoom node with its diffuser disk at speed and the attenuator pushed in; the
    // zoom keys the wand's own (bits 0 and 1).
    r.rig.can.set_node(72, 1, 0);
    fit_zoom_disk_node(r, 0x08, 0);
    r.rig.can.set<uint8_t>(70, 0x2044, 8, 0x03);
    r.si->useWand = 1, r.si->wandAvail = 1;
    r.si->can->zoomKeypressMode = 0x03;
    r.on("P_CHECK_DIFF_DISK_SPEED", false);
    ASSERT_EQ(can_wand_stack_create(r.si, 10), 0);
    const int32_t top = r.si->can->wandTop, rampCount = r.si->rampCount, instOn = r.si->instOn;
    const int32_t type = r.si->system_type;
    const int32_t zoom = r.si->zoom;
    const int8_t primary = r.si->primaryCameraActive;
    c.inject(r);
    r.rig.can.clear_log();
    {
      AbortHook hook(c.msg == 916 ? 1 : -1, -1);
      r.app->measure();
    }
    interactiveMode = interactive;
    r.si->rampCount = rampCount;
    r.si->instOn = instOn;  // switched off as it was switched on
    r.si->system_type = type, r.si->zoom = zoom, r.si->primaryCameraActive = primary;
    can_brmtr_reset_decoder();
    EXPECT_EQ(userAbortFlag, c.msg ? 1 : 0) << cap.text();
    if (c.msg) {
      EXPECT_EQ(r.app->errorNum(), c.msg) << cap.text();
    }
    // The writes to the zoom node's keypress register, in order: the push's, then the pop's.
    std::vector<std::string> writes;
    std::istringstream log(r.rig.can.log());
    for (std::string line; std::getline(log, line);)
      if (line.rfind("sdo 70 2044/8", 0) == 0) writes.push_back(line);
    const std::vector<std::string> pushAndPop{"sdo 70 2044/8 1 bytes = 1", "sdo 70 2044/8 1 bytes = 3"};
    EXPECT_EQ(writes, c.pushed ? pushAndPop : std::vector<std::string>());
    EXPECT_EQ(le(r.rig.can.object(70, 0x2044, 8)) & 0xFF, 0x03u);
    EXPECT_EQ(r.si->can->zoomKeypressMode, 0x03);
    EXPECT_EQ(r.si->can->wandTop, top);
    r.rig.can.set_disk_speed_reads(1);
  }
}

// A mask editor with a reference and a test mask (and no acquisition mask), whose inside pixels
// the tests decide.
class ContrastMaskEditor : public rt::Object {
  TS_OBJECT(ContrastMaskEditor)
 public:
  ContrastMaskEditor() {
    dm_init_mask(&ref);
    dm_init_mask(&test);
  }
  ContrastMaskEditor(const ContrastMaskEditor&) = delete;
  ~ContrastMaskEditor() override {
    dm_free_mask(&ref);
    dm_free_mask(&test);
  }
  void* referenceMask() { return &ref; }
  void* testMask() { return &test; }
  void* acquisitionMask() { return nullptr; }
  // A w x h mask at the origin whose inside pixels are those `in` picks (bit 1, rows bottom-up).
  static void make(mask* m, int w, int h, const std::function<bool(int, int)>& in) {
    m->window = {0, 0, int16_t(w), int16_t(h)};
    ASSERT_EQ(dm_alloc_mask(m), 0);
    m->bits = 1;
    const int pad = (w + 3) & ~3;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) m->matrix[int64_t(h - 1 - y) * pad + x] = in(x, y) ? 1 : 0;
  }
  mask ref{}, test{};
};
TS_CLASS(ContrastMaskEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("referenceMask", referenceMask),
         TS_OP("testMask", testMask), TS_OP("acquisitionMask", acquisitionMask));

// The fringe contrasts are measured from the buckets of a measurement only while the intensity
// map shows one of its fringe-contrast results: then the reference's and the test's equal numpy's
// on the buckets the application keeps (all of them, diagnostic option 0x1), inside the mask
// editor's reference and test masks (a disc and a ring), or both the whole frames' without masks,
// near twice the world's modulation in percent of the full scale; the result cells show them.
TEST(Measure, FringeContrastsOfTheBucketsWhileTheIntensityMapShowsThem) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  startupSettings.diagnosticOptions = 0x1;
  DataCell* iy = rt::class_named("IyMatDC")
                     ->perform(rt::sel<"masterModel:lateralUnitsConverter:">, r.app, rt::Value())
                     .as<DataCell>();
  ASSERT_NE(iy, nullptr);
  iy->dataSelector(rt::sel<"acmatPtr">)->dataValidSelector(rt::sel<"acDataValid">);
  r.app->addChild(iy);
  r.app->intensDC(iy);
  r.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
  EXPECT_EQ(r.app->fringeContrastRef(), HUGE_VAL) << "nobody shows them: not measured";
  EXPECT_EQ(r.app->fringeContrastTest(), HUGE_VAL);

  auto* shown = static_cast<DataCell*>(iy->lookupCell("D_IY_MAT/D_FRINGE_CONTRAST"));
  auto* shownTest = static_cast<DataCell*>(iy->lookupCell("D_IY_MAT/D_FRINGE_CONTRAST_TEST"));
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shownTest, nullptr);
  rt::Object* window = rt::make<rt::Object>();
  shown->rt::Object::addDependent(window);
  const int W = r.si->acqWidth, H = r.si->acqHeight;
  auto* editor = rt::make<ContrastMaskEditor>();
  const double cx = 0.5 * W, cy = 0.5 * H, R = 0.45 * std::min(W, H);
  ContrastMaskEditor::make(&editor->ref, W, H, [&](int x, int y) { return std::hypot(x - cx, y - cy) < 0.4 * R; });
  ContrastMaskEditor::make(&editor->test, W, H, [&](int x, int y) {
    const double d = std::hypot(x - cx, y - cy);
    return d > 0.6 * R && d < R;
  });
  for (bool masks : {false, true}) {
    SCOPED_TRACE(masks ? "reference and test masks" : "no mask editor");
    r.app->instrumentParts(r.cal, masks ? editor : nullptr, nullptr, nullptr, nullptr);
    r.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    const acmat& f = *r.app->acmatPtr();
    ASSERT_GT(f.n_frames, 3);
    const int w = f.window.width, h = f.window.height;
    std::vector<uint8_t> refIn(size_t(w) * h), testIn(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto at = [&](const mask& m) {
          return m.matrix[int64_t(H - 1 - (y + f.window.y)) * ((W + 3) & ~3) + x + f.window.x];
        };
        refIn[size_t(y) * w + x] = at(editor->ref);
        testIn[size_t(y) * w + x] = at(editor->test);
      }
    ImageContrastCase c{f.n_frames, w, h, f.range, f.range, f.matrix, masks ? refIn.data() : nullptr};
    const double f5 = 0.05;  // "P_MIN_MOD_PCT" 5
    double want = 0, wantTest = 0;
    ASSERT_EQ(std::sscanf(image_contrast_reference(c, f5).c_str(), "%lf", &want), 1);
    c.inside = masks ? testIn.data() : nullptr;
    ASSERT_EQ(std::sscanf(image_contrast_reference(c, f5).c_str(), "%lf", &wantTest), 1);
    EXPECT_NEAR(r.app->fringeContrastRef(), want, 1e-9 * want);
    EXPECT_NEAR(r.app->fringeContrastTest(), wantTest, 1e-9 * wantTest);
    // The world's fringes: a step of 90 degrees a bucket gives twice the modulation everywhere.
    const double modulation = r.world.b * r.world.light * r.world.gain * r.world.exposure;
    EXPECT_NEAR(want, 200 * modulation / f.range, 0.05 * want);
    if (masks) EXPECT_GT(std::fabs(want - wantTest), 1e-6 * want) << "the two masks hold different pixels";
    else EXPECT_EQ(r.app->fringeContrastTest(), r.app->fringeContrastRef());
    for (DataCell* cell : {shown, shownTest}) cell->process();
    EXPECT_EQ(shown->perform(rt::sel<"number">).dbl(), r.app->fringeContrastRef());
    EXPECT_EQ(shownTest->perform(rt::sel<"number">).dbl(), r.app->fringeContrastTest());
  }
  r.app->instrumentParts(r.cal, nullptr, nullptr, nullptr, nullptr);
  editor->free();
  shown->rt::Object::removeDependent(window);
  window->free();
}
