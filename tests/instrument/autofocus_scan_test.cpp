// The focus scans, tilt searches and the automatic find of focus and tilt on the simulated
// instrument: a textured part whose sharpness, fringe contrast and returned light the simulator
// derives from the stage state at each frame's time, so every search is judged by where the
// simulator put the truth, and every exit by the state it leaves in the simulator.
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
#include "instrument/autofocus/autofocus.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace {

SimClock* g_clock = nullptr;
double rig_now() { return g_clock->now(); }
void rig_sleep(int32_t ms) { g_clock->advance(ms / 1000.0); }

// The user's input during a scan: a press (input, no abort) or an abort at the n-th no-wait check.
int g_input_at = -1, g_input_checks = 0;
bool g_input_aborts = false;
int input_now() { return ++g_input_checks == g_input_at ? 1 : 0; }
int input_abort(void*) { return g_input_aborts && g_input_checks >= g_input_at && g_input_at > 0 ? 1 : 0; }

constexpr double kUin = 2.54e-8;  // metres per microinch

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

  AfRig() {
    if (acq.result || !motion.handle) return;
    g_clock = acq.sim.clock();
    motion.set_clock(rig_now);
    inst_sleep_ms = rig_sleep;
    inst_clock_sec = rig_now;
    g_input_at = -1, g_input_checks = 0, g_input_aborts = false;
    tb_check_abort_now = input_now;
    tb_check_abort = input_abort;
    link.board().world = &world;
    const std::string config = dir / "stage.cfg";
    std::FILE* f = std::fopen(config.c_str(), "w");
    std::fputs("# the library reads its own configuration\n", f);
    std::fclose(f);
    si->valid = 1;
    si->sysSerial = 100001;
    si->motionConfig = si_strdup(config.c_str());
    si->motionDevice = si_strdup("TessarayX");
    si->zAxisCal = 1;
    if ((result = mc_setup(si, 0))) return;
    mcInfo* mc = si->motionCtrlInfo;
    for (uint16_t a : {mc->z_axis, mc->r_axis, mc->p_axis, mc->x_axis, mc->y_axis})
      if ((result = mc_driver_table.find_home(mc, a))) return;
    if ((result = mc_wait_for_stop(mc, kMcAllAxes))) return;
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
    if (mcInfo* mc = si->motionCtrlInfo) (void)mc_close(si, mc);
    mc_free_record(si);
    si_free_text(&si->motionConfig);
    si_free_text(&si->motionDevice);
    si->valid = 0;
  }
  mcInfo* mc() const { return si->motionCtrlInfo; }
  double z_uin() const {
    float p = 0;
    EXPECT_EQ(mc_get_pos(mc(), mc()->z_axis, &p), 0);
    return double(p) * 1e6;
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

struct ImageCase {
  const char* name;
  double defocus;  // uin: where the part is sharp relative to the start
  double half_range;
  int lost_frame;  // a grab frame lost (-1 none), lost_repeats grabs in a row
  int lost_repeats;
  double live_ratio;  // camera frames per live frame processed
  int input_at;  // the no-wait input check that reports input (-1 none)
  bool input_aborts;
  int result;
  bool live;
};

class ImageScan : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageScan, EndsNearTheSimulatedFocusAndRestoresWhatItChanged) {
  const ImageCase c = GetParam();
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  const double depth_uin = rig.world.focus_scene.depth / kUin;
  rig.focus_at(c.defocus);
  if (c.live) ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  rig.acq.sim.control("lost_repeats", c.lost_repeats);
  rig.acq.sim.control("lost_frame", c.lost_frame);
  rig.acq.sim.control("live_ratio", c.live_ratio);
  g_input_at = c.input_at, g_input_aborts = c.input_aborts;
  const Found before(rig);
  const double z0 = rig.z_uin();
  double change = 0;
  const windowInfo w{16, 16, 280, 200};
  const int e = c.live ? af_image_contr_scan_focus_live(rig.si, &w, &change, c.half_range, 0)
                       : af_image_contr_scan_focus(rig.si, &w, &change, c.half_range, 0);
  EXPECT_EQ(e, c.result) << tb_err_name(e);
  Found(rig).expect_same(before, c.name);
  if (c.result == 0 && c.input_at < 0) {
    EXPECT_LE(std::fabs(rig.focus_error_uin()), depth_uin / 4) << "depth of focus " << depth_uin << " uin";
    EXPECT_NEAR(change, rig.z_uin() - z0, 1e-3);
  }
  if (e) EXPECT_EQ(change, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageScan,
    testing::Values(ImageCase{"above", 350, 1000, -1, 1, 1, -1, false, 0, false},
                    ImageCase{"below", -620, 1000, -1, 1, 1, -1, false, 0, false},
                    ImageCase{"lost_then_restart", 200, 1000, 7, 1, 1, -1, false, 0, false},
                    ImageCase{"lost_twice", 200, 1000, 7, 2, 1, -1, false, ERR_LOST_FRAME, false},
                    ImageCase{"abort", 200, 1000, -1, 1, 1, 1, true, ERR_TIDEBASE_ABORTED, false},
                    ImageCase{"live", -300, 1000, -1, 1, 1, -1, false, 0, true},
                    ImageCase{"live_half_rate", 420, 1000, -1, 1, 2, -1, false, 0, true}),
    [](const testing::TestParamInfo<ImageCase>& i) { return std::string(i.param.name); });

TEST(ImageScanRules, TargetArithmeticMousePressAndNoContrast) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  const windowInfo w{16, 16, 280, 200};
  // A press at the first poll (the half range of 1000 uin gives 20 frames, polled at frame 0
  // only, every two seconds of camera time): the scan ends after frame 0.
  rig.focus_at(1000);  // sharp at the top of the scan, where frame 0 is taken
  g_input_at = 1;
  double z0 = rig.z_uin(), change = 0;
  ASSERT_EQ(af_image_contr_scan_focus(rig.si, &w, &change, 1000, 30), 0);
  // Only frame 0 was seen: the target is z0 + half range - 0 + offset.
  EXPECT_NEAR(rig.z_uin(), z0 + 1000 + 30, 2);
  // Every mask byte 0 (a dark part): no frame has a total, the best frame stays -1 and the
  // target is z0 + half range + 100 + offset.
  g_input_at = -1;
  rig.world.reflectivity = 0;
  z0 = rig.z_uin();
  ASSERT_EQ(af_image_contr_scan_focus(rig.si, &w, &change, 1000, 30), 0);
  EXPECT_NEAR(rig.z_uin(), z0 + 1000 + 100 + 30, 2);
  // Refusals before any move.
  const windowInfo outside{0, 0, int16_t(rig.si->acqWidth + 4), 8};
  EXPECT_EQ(af_image_contr_scan_focus(rig.si, &outside, &change, 1000, 0), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(af_image_contr_scan_focus_live(rig.si, &w, &change, 1000, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(af_image_contr_scan_focus_and_tilt(rig.si, &w, 0, &change, false, 1000, 0, false, 0, 0, 0, 0, 0), 0);
}

TEST(ImageScanRules, TiltFromTheCoarseHeightMapLevelsThePart) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  float roll0 = 0, pitch0 = 0;
  ASSERT_EQ(mc_get_roll_pos(rig.mc(), &roll0), 0);
  ASSERT_EQ(mc_get_pitch_pos(rig.mc(), &pitch0), 0);
  // The part lies level at roll0 + 0.4, pitch0 - 0.3 degrees.
  rig.world.focus_scene.roll_level = roll0 + 0.4;
  rig.world.focus_scene.pitch_level = pitch0 - 0.3;
  rig.focus_at(150);
  const double z0 = rig.z_uin();
  const Found before(rig);
  double change = 0;
  const windowInfo w = rig.full();
  // Focus off, tilt on: Z comes back to z0 and the tilt is corrected once.
  ASSERT_EQ(af_image_contr_scan_focus_and_tilt(rig.si, &w, rig.world.pitch, &change, false, 1500, 0, true, 2, 0, 0,
                                               0.01, 0.01),
            0);
  Found(rig).expect_same(before, "tilt");
  EXPECT_NEAR(rig.z_uin(), z0, 1);
  float roll = 0, pitch = 0;
  ASSERT_EQ(mc_get_roll_pos(rig.mc(), &roll), 0);
  ASSERT_EQ(mc_get_pitch_pos(rig.mc(), &pitch), 0);
  EXPECT_NEAR(roll, roll0 + 0.4, 0.08);
  EXPECT_NEAR(pitch, pitch0 - 0.3, 0.08);
  // A correction above the largest allowed fails without moving the tilt.
  rig.world.focus_scene.roll_level = roll + 0.5;
  EXPECT_EQ(af_image_contr_scan_focus_and_tilt(rig.si, &w, rig.world.pitch, &change, true, 1500, 0, true, 0.2, 0, 0,
                                               0.01, 0.01),
            ERR_AUTO_TILT_FAILED);
  float roll2 = 0;
  ASSERT_EQ(mc_get_roll_pos(rig.mc(), &roll2), 0);
  EXPECT_FLOAT_EQ(roll2, roll);
  Found(rig).expect_same(before, "tilt too large");
}

}  // namespace
