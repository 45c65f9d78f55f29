// The simulated nulling bench of the automatic-nulling tests: the measurement tests' profiler on a
// stage of X, Y, Z, roll and pitch whose X and Y axes tilt the cavity and whose Z changes its
// curvature, an interferometer application on it with Auto Null on and the factors the bench's
// proportions need, and what the tests ask of the desktop and the log directory.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/data_prompts.h"
#include "app/engine/app2.h"
#include "app_build.h"
#include "applications/interferometer/auto_null_cal_dialog.h"
#include "applications/interferometer/auto_null_mgr.h"
#include "cells/figure/confocal_radius.h"
#include "core/map/map_clone.h"
#include "model/startup/startup_options.h"
#include "files/data_file/data_file_header.h"
#include "files/data_file/data_file.h"
#include "core/fs/config_dirs.h"
#include "core/record_alloc.h"
#include "stage_rig.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/phase_rig.h"
#include "instrument/surface_check.h"
#include "support/temp_dir.h"
#include "measure_e2e.h"
#include "model/startup/abort_check.h"
#include "param_cells.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "toolkit/controls/check_box.h"
#include "toolkit/controls/text_layer.h"
#include "toolkit/modal_script.h"

namespace null_bench {


inline constexpr double kPi = 3.14159265358979323846;

struct Row {
  const char* name;
  int mode;                        // "Auto Null Mode:" key
  double tilt_x, tilt_y, radius;   // the cavity with the stage at its start
  double tilt_x_factor_scale;      // 0: the factor cell left at 0
  int32_t message;                 // what the measurement answers (0: measured)
};

// A cell's value as its control shows it: the state, the key or the number (NaN without the cell).
inline double cell_value(App* app, const char* ident) {
  ParamCell* c = app->valueCellWithIdent(ident);
  if (auto* b = dynamic_cast<BoolPC*>(c)) return b->state();
  if (auto* s = dynamic_cast<SelPC*>(c)) return s->selectionKey();
  if (auto* n = dynamic_cast<NumPC*>(c)) return n->number();
  return NAN;
}

// The world's surface phase at the pose of time t minus the map (radians), piston aside: the
// largest difference over the valid points.
inline double map_error(const datamat& m, const SimWorld& world, const sysInfo* si, double t) {
  const SimWorld posed = world.posed(t);
  const int w = m.window.width, h = m.window.height;
  double sum = 0;
  long n = 0;
  auto diff = [&](int x, int y) {
    const double counts = m.matrix[size_t(y) * w + x];
    return counts * 2 * kPi / 4096 -
           posed.surface_phase(m.window.x + x, m.window.y + y, si->acqWidth, si->acqHeight);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (m.matrix[size_t(y) * w + x] != kNoData) sum += diff(x, y), ++n;
  const double mean = n ? sum / n : 0;
  double worst = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (m.matrix[size_t(y) * w + x] != kNoData) worst = std::max(worst, std::fabs(diff(x, y) - mean));
  return n ? worst : HUGE_VAL;
}

// The profiler of the measurement tests on a stage of X, Y, Z, roll and pitch, homed, the
// camera and the motion library on one virtual clock.
struct NullRig {
  PhaseRig phase;
  SimMotion motion;
  TempDir dir;
  sysInfo* si = phase.si;
  SimWorld& world = phase.world;
  int result = -1;
  // mode: the camera mode, 1 the half (the tests') or 0 the full one.
  explicit NullRig(int mode = 1) {
    if (phase.result || !motion.handle || (result = phase.use_mode(mode))) return;
    af_rig::g_clock = phase.acq.sim.clock();
    motion.set_clock(af_rig::rig_now);
    inst_sleep_ms = af_rig::rig_sleep;
    inst_clock_sec = af_rig::rig_now;
    if ((result = af_rig::home_stage(si, dir / "stage.cfg"))) return;
    motion.attach_world(&world);
    si->instOn = 1;
    for (sysLlcSet& l : si->llc) l.rangeLow = 0, l.rangeHigh = 4095;
    vk_attach_sequences();
  }
  ~NullRig() {
    inst_reset_sequences();
    motion.attach_world(nullptr);
    af_rig::release_stage(si);
  }
};

// The bench of a row: the world posed as the row says, with the stage tilting and curving the
// cavity, and an interferometer application on the rig with Auto Null on and the factors a bench
// of these proportions needs.
struct Bench {
  explicit Bench(int cameraMode = 1) : rig(cameraMode), mode(cameraMode) {}
  NullRig rig;
  int mode;
  const char* cls = "OrvaneApp";  // the application class on the bench
  App2* app = nullptr;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  double half_diagonal = 0, x_factor_um = 0, y_factor_um = 0, power_factor_um = 0;
  ~Bench() {
    userAbortFlag = 0;
    if (app) measure_unbind(app, hw, cal);
  }
  // The pose's residues in waves at the pupil's edge, as the world holds them.
  double tilt_waves() const {
    const SimWorld posed = rig.world.posed(af_rig::rig_now());
    return std::hypot(posed.tilt_x, posed.tilt_y) * half_diagonal / rig.world.wavelength;
  }
  double power_waves() const {
    const SimWorld posed = rig.world.posed(af_rig::rig_now());
    return posed.radius == 0 ? 0.0
                             : std::fabs(half_diagonal * half_diagonal / (2 * posed.radius) / rig.world.wavelength);
  }
};

// The bench switched on through the acquisition library's knobs, as a program's initialisation
// file does: radians of tilt per inch of the X and Y axes, metres^-1 of curvature per inch of Z,
// the world's own surface where the axes stand at t0.
inline void switch_on_bench(int (*control)(const char*, double), const SimWorld& world, double t0) {
  const std::pair<const char*, double> knobs[] = {
      {"null_x_tilt", 1e-2}, {"null_y_tilt", 1e-2}, {"null_curvature", 50}, {"null_x0", world.stage_at('X', t0)},
      {"null_y0", world.stage_at('Y', t0)}, {"null_z0", world.stage_at('Z', t0)}, {"null_bend", 0}, {"null_bench", 1}};
  for (auto [knob, value] : knobs) ASSERT_EQ(control(knob, value), 1) << knob;
}

// The factors a bench of these proportions needs (micrometres of stage per wave of tilt at the
// pupil's edge, per wave of power there): the pupil is the camera's half diagonal, the map reads
// up the columns, so a tilt along y shows with the other sign.
struct BenchFactors {
  double half_diagonal, x_um, y_um, power_um;
};
inline BenchFactors bench_factors(const sysInfo* si, const SimWorld& world) {
  const double r = 0.5 * std::hypot(si->acqWidth - 1, si->acqHeight - 1) * world.pitch, lambda = world.wavelength;
  return {r, -25.4e3 * lambda / (r * world.null_bench.x_tilt), 25.4e3 * lambda / (r * world.null_bench.y_tilt),
          50.8e3 * lambda / (world.null_bench.curvature * r * r)};
}

// "Auto Null:" on in the mode given with the bench's factors (tilt X's scaled), limits of 0.02
// wave, correction limits of a millimetre and six iterations.
inline void null_settings(App2* app, const BenchFactors& f, int mode, double x_scale = 1) {
  auto* on = dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_AUTO_NULL"));
  ASSERT_NE(on, nullptr);
  on->state(1);
  const std::pair<const char*, double> cells[] = {
      {"P_AUTO_NULL_MODE", double(mode)},       {"P_AUTO_NULL_TLTX_CAL", f.x_um * x_scale}, {"P_AUTO_NULL_TLTY_CAL", f.y_um},
      {"P_AUTO_NULL_POWER_CAL", f.power_um}, {"P_AUTO_NULL_TLT_PASS_LIMIT", 0.02},   {"P_AUTO_NULL_POWER_PASS_LIMIT", 0.02},
      {"P_AUTO_NULL_LAT_CORRECT_LIMIT", 1}, {"P_AUTO_NULL_Z_CORRECT_LIMIT", 1},      {"P_AUTO_NULL_ITERATIONS", 6}};
  for (auto [ident, value] : cells) ASSERT_NO_FATAL_FAILURE(set_cell(app, ident, value));
}

// An application without a nulling manager (`nulling` false) gets the bench without the settings.
inline void set_up(Bench& b, const Row& row, bool nulling = true) {
  ASSERT_EQ(b.rig.result, 0);
  SimWorld& world = b.rig.world;
  set_surface_for_mode(world, b.mode);
  // The half mode's pixel spans twice the full mode's on the part: the field, and with it every
  // residue in waves at the pupil's edge, is the full mode's.
  if (b.mode == 1) world.pitch = 2 * SimWorld{}.pitch;
  world.tilt_x = row.tilt_x, world.tilt_y = row.tilt_y, world.radius = row.radius;
  const double t0 = af_rig::rig_now();
  ASSERT_NO_FATAL_FAILURE(switch_on_bench(b.rig.phase.acq.sim.control, world, t0));
  sysInfo* si = b.rig.si;
  ASSERT_GT(si->acqWidth, 0);
  App* built = build(b.cls);
  b.app = dynamic_cast<App2*>(built);
  ASSERT_NE(b.app, nullptr);
  App2* app = b.app;
  app->errorReportMode(App::kReportLog);
  bind(app, si, world.wavelength, &b.hw, &b.cal);
  // The rig's camera mode offered as the instrument list offers it (no undersampling), so that
  // the application's camera is the rig's whenever it reads it from the instrument.
  auto* modes = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_CAMERA_MODE"));
  ASSERT_NE(modes, nullptr);
  const int32_t key = b.mode << 8 | 0x11;
  modes->addKeyLabelSTR(key, b.mode == 1 ? "Half" : "Full")->selectionKey(key);
  app->setInstrCameraParams();
  ASSERT_EQ(app->camera().width, si->acqWidth);
  ASSERT_EQ(app->camera().height, si->acqHeight);
  set_cell(app, "P_RAMP_GAIN", default_gain(si));  // the mode's change starts the gain afresh
  const BenchFactors f = bench_factors(si, world);
  b.half_diagonal = f.half_diagonal, b.x_factor_um = f.x_um, b.y_factor_um = f.y_um, b.power_factor_um = f.power_um;
  if (nulling) {
    ASSERT_NE(app->autoNullMgr(), nullptr);
    ASSERT_NO_FATAL_FAILURE(null_settings(app, f, row.mode, row.tilt_x_factor_scale));
  }
  ASSERT_GT(b.tilt_waves(), 0.2);
  userAbortFlag = 0;
}

inline constexpr double kRadiusMm = 0.5;  // the radius bench's nulls' distance along Z and its nominal radius

// The cat's-eye and confocal application on the bench with "Measure Radius of Curvature:" on, a
// sphere's two nulls one radius apart along Z, the encoder the Z axis's own.
struct RadiusBench {
  explicit RadiusBench(int mode = 1) : b(mode) {}
  Bench b;
  App2* app = nullptr;
  sysInfo* si = nullptr;
  mcInfo* mc = nullptr;

  // The stage stands on the first position's null; the second is kRadiusMm further along Z, the
  // Z axis travelling (1 + scale) times what its counts say.
  void set_up(int32_t sequence, double scale) {
    b.cls = "PeraluxApp";
    ASSERT_NO_FATAL_FAILURE(null_bench::set_up(b, {"radius", 3, 1.2e-4, 0.6e-4, 5, 1, 0}));
    app = b.app;
    si = b.rig.si;
    mc = si->motionCtrlInfo;
    mc->z_encoder_axis = mc->z_axis;
    float z = 0;
    ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &z), 0);
    auto& control = b.rig.phase.acq.sim.control;
    ASSERT_EQ(control("null_z0", double(z)), 1);
    ASSERT_EQ(control("null_z_second", kRadiusMm / 25.4), 1);
    ASSERT_EQ(control("null_z_scale", scale), 1);
    dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_AUTO_NULL"))->state(0);
    // The null errors in the encoder's length: its counts are read as 0.05 micrometres, the
    // simulated stage's own counts are not, and the bench's factor is the stage's travel per wave.
    const mcAxis& za = mc->axis[mc->z_axis];
    const double encoder_per_stage = 5e-8 * za.steps * za.pitch / 0.0254;
    set_cell(app, "P_AUTO_NULL_FOCUS_CAL", b.power_factor_um * encoder_per_stage);
    set_cell(app, "P_AUTO_NULL_POWER_CAL", b.power_factor_um * encoder_per_stage);
    set_cell(app, "P_MEASURMENT_SEQUENCE", sequence);
    set_cell(app, "P_RAD_CRV_NOMINAL", kRadiusMm);  // millimetres
    dynamic_cast<BoolPC*>(app->valueCellWithIdent("P_RAD_CRV_MEASURE"))->state(1);
    si->radCrvFocCal = si->radCrvPwrCal = 1.0f;
    // The focus term comes from each surface map's Zernike fit, off until the user picks terms.
    auto* group = dynamic_cast<ConfocalRadCrvDC*>(app_cells::find_data_cell(app, "D_RADIUS_CURVATURE"));
    ASSERT_NE(group, nullptr);
    for (rt::Object* map : {group->dataSource(), group->catseyeDataSource()}) {
      auto* terms = dynamic_cast<SelPC*>(app_cells::find_ident(dynamic_cast<DataCell*>(map), "P_ZERN_TERMS"));
      ASSERT_NE(terms, nullptr);
      terms->selectionKey(9);
    }
  }
};

// The attributes show the nulling settings of the run, in the settings' units.
inline void expect_settings_shown(const Bench& b, const Row& row) {
  const struct {
    const char* ident;
    double expected;
  } shown[] = {{"A_AUTO_NULL", 1},
               {"A_AUTO_NULL_OP", double(row.mode)},
               {"A_AUTO_NULL_TLTX_CAL", b.x_factor_um},
               {"A_AUTO_NULL_TLTY_CAL", b.y_factor_um},
               {"A_AUTO_NULL_POWER_CAL", b.power_factor_um},
               {"A_AUTO_NULL_TLT_PASS_LIMIT", 0.02},
               {"A_AUTO_NULL_ITERATIONS", 6}};
  for (const auto& c : shown) EXPECT_NEAR(cell_value(b.app, c.ident), c.expected, 1e-9 * (1 + std::fabs(c.expected))) << c.ident;
}

// The log directory of a test, with the diagnostic options given back afterwards.
struct LogDir {
  TempDir dir;
  uint32_t options = startupSettings.diagnosticOptions;
  LogDir() {
    setenv("TB_LOG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
  }
  ~LogDir() {
    startupSettings.diagnosticOptions = options;
    unsetenv("TB_LOG_DIR");
    tb_reset_config_dirs();
  }
};

// What the application asks of its desktop while a command runs.
struct Host : AppHost {
  AppHost* previous = set_app_host(this);
  std::vector<std::string> calls;
  ~Host() override { set_app_host(previous); }
  void messageArea(App*, const char*) override {}
  void confirmError(const char* text) override { calls.push_back(std::string("error:") + text); }
  void showFor(const char* text, double seconds) override {
    calls.push_back(std::string("shown:") + text + "@" + std::to_string(seconds).substr(0, 3));
  }
  void pushBusy() override { calls.push_back("busy"); }
  void popBusy() override { calls.push_back("idle"); }
  void flushEvents() override {}
};


// The user's Escape at the n-th abort check (0 never), and the checks made so far.
inline int g_abort_at = 0, g_checks = 0;
inline int abort_at_check(void*) {
  if (++g_checks != g_abort_at) return 0;
  userAbortFlag = 1;
  return 1;
}

}  // namespace null_bench
