// The simulated interferometer and stage the focus, tilt and centring searches are run on, and
// the state every search must give back, read from the simulator and the records.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "acq_test_support.h"
#include "board_fixture.h"
#include "motion_sim.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "support/temp_dir.h"

namespace af_rig {

// A stage of X, Y, Z, R and P with the focus axis of surface A (the controller has room for six
// axes, so surface B's is missing).
inline constexpr const char* kTwoAxisStage =
    "# the library reads its own configuration\n"
    "[axis X]\nnode = 1\npitch = 100000\nhome_type = 1\nmin = -2\nmax = 2\nvelocity = 100000\n"
    "[axis Y]\nnode = 2\npitch = 100000\nhome_type = 1\nmin = -2\nmax = 2\nvelocity = 100000\n"
    "[axis Z]\nnode = 3\npitch = 200000\nhome_type = 5\nzero = 0.5\nmin = -0.5\nmax = 0.5\nvelocity = 20000\n"
    "[axis R]\nnode = 4\npitch = 360000\nhome_type = 1\nmin = -5\nmax = 5\nvelocity = 72000\n"
    "[axis P]\nnode = 5\npitch = 360000\nhome_type = 1\nmin = -5\nmax = 5\nvelocity = 72000\n"
    "[axis A]\nnode = 6\npitch = 200000\nhome_type = 1\nmin = -0.5\nmax = 0.5\nvelocity = 20000\n";

inline SimClock* g_clock = nullptr;
inline double rig_now() { return g_clock->now(); }
inline void rig_sleep(int32_t ms) { g_clock->advance(ms / 1000.0); }

// The user's input during a scan: a press (input, no abort) or an abort at the n-th no-wait check.
inline int g_input_at = -1, g_input_checks = 0;
inline bool g_input_aborts = false;
inline int input_now() { return ++g_input_checks == g_input_at ? 1 : 0; }
// Or an abort at the n-th check that waits for the user (g_abort_after; 0 never).
inline int g_abort_after = 0, g_abort_calls = 0;
inline int input_abort(void*) {
  if (g_abort_after > 0 && ++g_abort_calls >= g_abort_after) return 1;
  return g_input_aborts && g_input_checks >= g_input_at && g_input_at > 0 ? 1 : 0;
}

constexpr double kUin = 2.54e-8;  // metres per microinch

// The motion library's stage of the configuration text (null: its default stage of X, Y, Z, R
// and P) set up for the instrument of si and homed: 0 or the first error.
inline int home_stage(sysInfo* si, const std::string& config, const char* stage = nullptr) {
  std::FILE* f = std::fopen(config.c_str(), "w");
  std::fputs(stage ? stage : "# the library reads its own configuration\n", f);
  std::fclose(f);
  si->valid = 1;
  si->sysSerial = 100001;
  si->motionConfig = si_strdup(config.c_str());
  si->motionDevice = si_strdup("TessarayX");
  si->zAxisCal = 1;
  if (int e = mc_setup(si, 0)) return e;
  mcInfo* mc = si->motionCtrlInfo;
  for (uint16_t a : {mc->z_axis, mc->r_axis, mc->p_axis, mc->x_axis, mc->y_axis})
    if (int e = mc_driver_table.find_home(mc, a)) return e;
  return mc_wait_for_stop(mc, kMcAllAxes);
}
// What home_stage set up, closed and released.
inline void release_stage(sysInfo* si) {
  if (mcInfo* mc = si->motionCtrlInfo) (void)mc_close(si, mc);
  mc_free_record(si);
  si_free_text(&si->motionConfig);
  si_free_text(&si->motionDevice);
}

// The simulated interferometer with its stage: camera and motion library on one virtual clock,
// the VKTR board for the light level, the part of the focus searches under the camera.
struct AfRig {
  Started acq;
  Link link{1, 7, acq.sim.clock()};
  SimMotion motion;
  TempDir dir;
  sysInfo* si = acq.si;
  SimWorld& world = *acq.sim.world();
  tb_check_abort_now_fn saved_now = tb_check_abort_now;
  int result = -1;

  // stage: the motion library's own configuration (null: its default stage of X, Y, Z, R and P).
  explicit AfRig(const char* stage = nullptr) {
    if (acq.result || !motion.handle) return;
    g_clock = acq.sim.clock();
    motion.set_clock(rig_now);
    inst_sleep_ms = rig_sleep;
    inst_clock_sec = rig_now;
    g_input_at = -1, g_input_checks = 0, g_input_aborts = false;
    g_abort_after = 0, g_abort_calls = 0;
    tb_check_abort_now = input_now;
    tb_check_abort = input_abort;
    link.board().world = &world;
    if ((result = home_stage(si, dir / "stage.cfg", stage))) return;
    motion.attach_world(&world);
    // A depth of focus of 25 um (about 1000 uin) with the texture blurred by a pixel every 5 um:
    // a quarter of it spans the 100 uin frame step and the frame that live video runs behind.
    world.focus_scene.on = true;
    world.focus_scene.depth = 25e-6;
    world.focus_scene.blur_px_per_m = 2e5;
    world.pitch = 20e-6;
    world.bits = 8, world.a = 110, world.b = 0, world.pedestal = 5;
    world.light = 1;
    for (sysLlcSet& l : si->llc) l.rangeLow = 0, l.rangeHigh = 4095;
    if ((result = ac_llc_set_level(si, 1000))) return;
    acqWindowSettings req{1, 0, 1, {}};
    if ((result = pl_set_acq_window(si, nullptr, &req, nullptr, nullptr))) return;
    result = pl_update_sysinfo(si, 0);
  }
  ~AfRig() {
    tb_check_abort_now = saved_now;
    motion.attach_world(nullptr);
    release_stage(si);
    si->valid = 0;
  }
  mcInfo* mc() const { return si->motionCtrlInfo; }
  double z_uin() const {
    float p = 0;
    EXPECT_EQ(mc_get_pos(mc(), mc()->z_axis, &p), 0);
    return double(p) * 1e6;
  }
  double roll() const {
    float p = 0;
    EXPECT_EQ(mc_get_roll_pos(mc(), &p), 0);
    return p;
  }
  double pitch() const {
    float p = 0;
    EXPECT_EQ(mc_get_pitch_pos(mc(), &p), 0);
    return p;
  }
  // The part in focus `defocus` microinches above the focus where Z stands now.
  void focus_at(double defocus_uin) { world.focus_scene.focus = world.focus_at(g_clock->now()) + defocus_uin * kUin; }
  // How far (microinches) the focus now is from the part's.
  double focus_error_uin() const { return (world.focus_at(g_clock->now()) - world.focus_scene.focus) / kUin; }
  windowInfo full() const { return {0, 0, int16_t(si->acqWidth), int16_t(si->acqHeight)}; }
};

// What an automatic operation must give back, read from the simulator and the records.
struct Found {
  int32_t joystick_top, report_top;
  int8_t live, slot, skip;
  uint16_t level, rate;
  explicit Found(const AfRig& r)
      : joystick_top(r.mc()->joystick_top), report_top(r.mc()->pos_report_top), live(r.si->acqRunning),
        slot(r.si->acqModeSlot), skip(r.si->grab_skip), level(inst_current_camera(r.si)->light_level),
        rate(r.mc()->axis[r.mc()->z_axis].prog_rate) {}
  void expect_same(const Found& o, const char* what) const {
    EXPECT_EQ(joystick_top, o.joystick_top) << what;
    EXPECT_EQ(report_top, o.report_top) << what;
    EXPECT_EQ(live, o.live) << what;
    EXPECT_EQ(slot, o.slot) << what;
    EXPECT_EQ(skip, o.skip) << what;
    EXPECT_EQ(level, o.level) << what;
    EXPECT_EQ(rate, o.rate) << what;
  }
};

// A white-light part under the stage in place of the focus scene: a scan by the Z motor at a
// quarter fringe a frame in the rig's camera mode (slot 1, no skip, no sampling), the source's
// mean wavelength chosen so that the controller sets that speed exactly (it sets speeds in coarse
// steps), and the part's surface `defocus` metres from the focus where Z stands.
inline int white_light_part(AfRig& rig, double defocus) {
  SimWorld& w = rig.world;
  w.focus_scene.on = false;
  w.white_light = true;
  w.wl_band = 250e-9;
  w.radius = 0, w.tilt_x = 2e-4, w.tilt_y = -1e-4;
  w.bits = 8, w.a = 120, w.b = 100;
  rig.si->scanCal[0] = rig.si->scanCal[1] = 1;
  mcInfo* mc = rig.mc();
  const int z = mc->z_axis;
  const uint16_t rate = mc->axis[z].prog_rate;
  const double fps = rig.si->camera_rate / (rig.si->grab_skip + 1);
  float achieved = 0;
  if (int e = mc_set_lin_velocity(mc, z, float(fps * 0.081 * kMcMicronsToInches), &achieved)) return e;
  if (int e = mc_driver_table.set_velocity(mc, z, rate)) return e;
  w.wl_mean = 8 * achieved / kMcMicronsToInches / fps * 1e-6;
  w.piston = w.focus_at(g_clock->now()) + defocus;
  return 0;
}
// The white-light part, level, `defocus` metres from the focus, in the camera mode the scan focus
// chooses for the rig's camera (mode 0, sampling 2), so that the part's wavelength makes the
// scan's speed one the controller sets exactly: 0 or the first error.
inline int level_white_light_part_for_scan(AfRig& rig, double defocus) {
  acqWindowSettings mode{0, 0, 2, {}};
  if (int e = pl_set_acq_window(rig.si, nullptr, &mode, nullptr, nullptr)) return e;
  if (int e = pl_update_sysinfo(rig.si, 0)) return e;
  if (int e = white_light_part(rig, defocus)) return e;
  rig.world.tilt_x = rig.world.tilt_y = 0;
  return 0;
}
// How far the focus is from the surface at the middle of the window (metres).
inline double white_light_focus_error(const AfRig& rig, const windowInfo& win) {
  const int cx = win.x + win.width / 2, cy = win.y + win.height / 2;
  return rig.world.focus_at(g_clock->now()) - rig.world.surface_height(cx, cy, rig.si->acqWidth, rig.si->acqHeight);
}

}  // namespace af_rig
