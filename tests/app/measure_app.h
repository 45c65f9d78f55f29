// The measuring application of the measurement tests and what they share: the rig that measures a
// simulated instrument through it, numpy's view of the connected map, the CAN tuning rig with its
// wave monitor, the abort check and the operator of the two-wavelength prompts. A test program that
// includes it links measure_app.cpp, which registers the application's class once.
#pragma once

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "applications/app_families.h"
#include "masks/figure.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/result_records.h"
#include "files/data_file/data_file.h"
#include "files/error_correction.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/window.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "app_build.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/can_rig.h"
#include "instrument/can/can_events.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "sim/sim_wave_monitor.h"
#include "instrument/phase_rig.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_slots.h"
#include "views/params/bool_pc.h"
#include "sim/sim_board.h"
#include "app/scan_setup.h"
#include "views/params/sel_pc.h"
#include "instrument/surface_check.h"
#include "instrument/light_level_control.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/image_contrast_reference.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "support/run_shell.h"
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
    guideKind = kind;
    connectGiven = *parms;
    guideValues.clear();
    if (guide && guide->matrix)
      guideValues.assign(guide->matrix, guide->matrix + int64_t(guide->window.width) * guide->window.height);
    const int32_t m = App2::phaseConnect(guide, kind, phase, out, parms, list, regionMap);
    if (!m) {
      iterations.emplace_back(out->matrix, out->matrix + int64_t(out->window.width) * out->window.height);
      window = out->window;
    }
    return m;
  }
  std::vector<std::vector<int32_t>> iterations;
  windowInfo window{};
  // The guide of the last connection: its kind and values (none without one).
  int32_t guideKind = -1;
  std::vector<int32_t> guideValues;
  // The connection settings the last connection was given.
  connectParms connectGiven{};
  // The focus and tilt procedures: the base's, or one that records what it was given, reports
  // what it found and answers `answer`.
  bool ownProcedures = false;
  int32_t answer = 0;
  double foundFocus = HUGE_VAL, foundAdjust = HUGE_VAL, foundRoll = HUGE_VAL, foundPitch = HUGE_VAL;
  acParms given{};
  bool givenWindow = false;
  std::string ran;
  // Whether the procedure leaves a height map of 8 by 4 points (100 counts apart) as the scan
  // method does.
  bool leavesHeightMap = false;
  bool procedure(const char* name, const windowInfo* w, acParms* ac, int32_t* uiErr) {
    ran = name;
    given = *ac;
    givenWindow = w != nullptr;
    auto* ap = static_cast<acqParms*>(acqParmsPtr());
    if (auto* height = static_cast<datamat*>(ap->scan_focus_height_mat); height && leavesHeightMap) {
      height->window = {0, 0, 8, 4};
      if (dm_alloc_data(height) == 0)
        for (int i = 0; i < 32; ++i) height->matrix[i] = 100 * i;
    }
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
  // The phase search, the base's: whether it was handed frames to leave its last set in, and the
  // frame sets it grabbed (counted by `grabs`, when set).
  int64_t (*grabs)() = nullptr;
  int64_t phaseSearchGrabs = 0;
  int phaseSearchGivenFrames = -1;
  int32_t phaseAutoFocusAndTilt(sysInfo* si, const windowInfo* w, acParms* ac, fbmat* frames) override {
    const int64_t before = grabs ? grabs() : 0;
    const int32_t m = App2::phaseAutoFocusAndTilt(si, w, ac, frames);
    phaseSearchGrabs += grabs ? grabs() - before : 0;
    phaseSearchGivenFrames = frames != nullptr;
    return m;
  }
};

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
inline std::string python(const std::string& mode, const std::string& path, std::vector<ScriptArg> more = {}) {
  std::vector<ScriptArg> args{mode};
  if (!path.empty()) args.push_back(script_input(path));
  if (mode == "profile") args.push_back(script_reads(path + ".dat"));  // the data file saved beside it
  args.insert(args.end(), more.begin(), more.end());
  return run_python_cached(TS_MEASURE_REFERENCE, args).out;
}

// The header fields of a saved file as an outside reader (Python's struct, at the offsets and
// byte orders of the header table) sees them.
inline std::map<std::string, std::string> header_fields(const std::string& path) {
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

inline std::map<std::string, std::string> saved_header(App2* app, const std::string& path) {
  swinfo sw{};
  sw.type = 1;
  EXPECT_EQ(df_write_data_file(path.c_str(), &sw, app->dfattrPtr(), nullptr, &app->map()), 0);
  return header_fields(path);
}

inline void put(FILE* f, const void* p, size_t n) { ASSERT_EQ(std::fwrite(p, 1, n, f), n); }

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
        }) {
    // The monitor answers the grab's status polls from its port's own thread, in real time, and
    // the grab fails a reply later than 8 frames: the frames come no faster than the camera takes
    // them, as on the instrument, so that a busy machine leaves the replies their time.
    world.frames_in_real_time = true;
  }
  ~CanMonitorRig() {
    (void)wm_comm_close(&si->wmLink);
    si_free_text(&si->wmComm);
  }
};

// The abort check of the tests: it answers `answer` from its `at`-th call on, and before that may
// raise the abort flag without answering (an Escape the acquisition has not looked at yet).
inline int g_calls = 0, g_at = -1, g_raise_at = -1;
inline int TestAbortCheck(void*) {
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

// The operator of the two-wavelength tests: a filter prompt puts that filter in (the world's
// wavelength follows); every prompt and error box is counted.
struct FilterHost : AppHost {
  SimWorld* world = nullptr;
  std::vector<std::string> prompts;
  AppHost* saved = set_app_host(this);
  ~FilterHost() override { set_app_host(saved); }
  void messageArea(App*, const char*) override {}
  size_t escapeAt = 0;  // the prompt (counted from 1) the user answers with Escape; 0 none
  bool confirm(const char* text) override {
    prompts.push_back(text);
    double nm = 0;
    if (prompts.size() != escapeAt && std::sscanf(text, " Set %lf nm filter", &nm) == 1) world->wavelength = nm * 1e-9;
    return prompts.size() == escapeAt;
  }
  void confirmError(const char* text) override { prompts.push_back(text); }
  std::vector<std::string> shown;
  void showFor(const char* text, double) override { shown.push_back(text); }
  void pushBusy() override {}
  void popBusy() override {}
  void flushEvents() override {}
};
