// The focus scans, tilt searches and the automatic find of focus and tilt on the simulated
// instrument: a textured part whose sharpness, fringe contrast and returned light the simulator
// derives from the stage state at each frame's time, so every search is judged by where the
// simulator put the truth, and every exit by the state it leaves in the simulator.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "autofocus_rig.h"
#include "board_fixture.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/scan_focus.h"
#include "instrument/autofocus/scan_focus2.h"
#include "analysis/white_light/fda_driver.h"
#include "analysis/texture/statistics/histogram_peaks.h"
#include "instrument/scan/scan_acquire.h"
#include "instrument/scan/scan_grab.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/board_registers.h"
#include "support/script_cache.h"
#include "support/run_shell.h"
#include "test_data.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace autofocus_scan_test {

namespace {

using namespace af_rig;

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

// A case prints as its name: gtest would otherwise print its bytes, the padding among them.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class ImageScan : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageScan, EndsNearTheSimulatedFocusAndRestoresWhatItChanged) {
  const ImageCase c = GetParam();
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  const double depth_uin = rig.world.focus_scene.depth / kUin;
  rig.focus_at(c.defocus);
  if (c.live) { ASSERT_EQ(fg_set_live(rig.si, 1), 0); }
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
  if (e) { EXPECT_EQ(change, 0); }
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

// The light level the scan runs at, seen from its user poll: 50 below the level when already in
// acquisition mode 1, 50 above it from another mode; the level comes back either way.
int g_level_at_poll = -1;
sysInfo* g_polled_si = nullptr;
int note_level() {
  g_level_at_poll = inst_current_camera(g_polled_si)->light_level;
  return 0;
}

TEST(ImageScanRules, ScanLightFollowsTheCameraMode) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  g_polled_si = rig.si;
  tb_check_abort_now = note_level;
  const windowInfo w{16, 16, 64, 64};
  for (int slot : {1, 0}) {
    SCOPED_TRACE(slot);
    acqWindowSettings req{slot, 0, 1, {}};
    ASSERT_EQ(0, pl_set_acq_window(rig.si, nullptr, &req, nullptr, nullptr));
    ASSERT_EQ(0, pl_update_sysinfo(rig.si, 0));
    ASSERT_EQ(slot, rig.si->acqModeSlot);
    const int level = inst_current_camera(rig.si)->light_level;
    g_level_at_poll = -1;
    double change = 0;
    ASSERT_EQ(0, af_image_contr_scan_focus(rig.si, &w, &change, 50, 0));
    EXPECT_EQ(slot == 1 ? level - 50 : level + 50, g_level_at_poll);
    EXPECT_EQ(level, inst_current_camera(rig.si)->light_level);
    EXPECT_EQ(slot, rig.si->acqModeSlot) << "the camera mode back";
  }
  // The refusals' lines and numbers.
  EXPECT_EQ(271, ERR_MC_INVALID_CONFIG);
  EXPECT_EQ(242, ERR_INVALID_PARAM);
  EXPECT_EQ(298, ERR_MC_Z_NO_HOME);
  EXPECT_EQ(38, ERR_AUTO_TILT_FAILED);
  double change = 0;
  {
    CapturePrintf log;
    EXPECT_EQ(ERR_INVALID_PARAM, af_image_contr_scan_focus_live(rig.si, &w, &change, 1000, 0));
    EXPECT_EQ("af_image_contr_scan_focus_live: sip->grabLive == NO\n", log.text());
  }
  const int z = rig.mc()->z_axis;
  rig.mc()->z_axis = MC_AXIS_NOT_FOUND;
  {
    CapturePrintf log;
    EXPECT_EQ(ERR_MC_INVALID_CONFIG, af_image_contr_scan_focus(rig.si, &w, &change, 1000, 0));
    EXPECT_EQ("af_image_contr_scan_focus_and_tilt: no z axis\n", log.text());
  }
  ASSERT_EQ(0, fg_set_live(rig.si, 1));
  {
    CapturePrintf log;
    EXPECT_EQ(ERR_MC_INVALID_CONFIG, af_image_contr_scan_focus_live(rig.si, &w, &change, 1000, 0));
    EXPECT_EQ("af_image_contr_scan_focus_live: no z axis\n", log.text());
  }
  rig.mc()->z_axis = z;
  EXPECT_EQ(0, fg_set_live(rig.si, 0));
  EXPECT_EQ(0, change);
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

// The fringe-contrast scan: the part's fringes lose visibility away from focus, and the scan
// moves 1.25 fringes per frame so frames two apart are opposite in phase where the fringes are.
struct FringeCase {
  const char* name;
  double defocus;     // uin
  double half_range;  // uin; < 0: in frames of the scan step
  int lost_frame, lost_repeats;
  int input_at;  // the no-wait input check that reports input (-1 none)
  bool input_aborts;
  int result;
};

void PrintTo(const FringeCase& c, std::ostream* os) { *os << c.name; }

class FringeScan : public testing::TestWithParam<FringeCase> {};

TEST_P(FringeScan, EndsNearTheSimulatedFocusAndRestoresWhatItChanged) {
  const FringeCase c = GetParam();
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  rig.world.b = 60;
  rig.si->wavelengths[0].wavelength = rig.world.wavelength;
  const double step = 3.937e7 * rig.world.wavelength * 1.25 / 2;  // uin per frame
  const double depth_uin = rig.world.focus_scene.depth / kUin;
  rig.focus_at(c.defocus);
  rig.acq.sim.control("lost_repeats", c.lost_repeats);
  rig.acq.sim.control("lost_frame", c.lost_frame);
  g_input_at = c.input_at, g_input_aborts = c.input_aborts;
  const Found before(rig);
  const double z0 = rig.z_uin();
  double change = 0;
  flt_pnt2_ary histogram;
  dm_init_flt_pnt2_ary(&histogram);
  const double half = c.half_range < 0 ? -c.half_range * step : c.half_range;
  const int e = af_fringe_contr_scan_focus_and_tilt(rig.si, nullptr, 0, &change, 5, true, half, 0, false, 0, 0, 0,
                                                    0, 0, &histogram);
  EXPECT_EQ(e, c.result) << tb_err_name(e);
  Found(rig).expect_same(before, c.name);
  if (c.result == 0) {
    EXPECT_LE(std::fabs(rig.focus_error_uin()), depth_uin / 4) << "depth of focus " << depth_uin << " uin";
    EXPECT_NEAR(change, rig.z_uin() - z0, 1e-3);
    // The histogram: x in percent of full scale, counts of the pixels at each peak contrast, up
    // to the largest one seen.
    ASSERT_GT(histogram.count, 1);
    EXPECT_FLOAT_EQ(histogram.items[0].x, 0.0f);
    EXPECT_GT(histogram.items[histogram.count - 1].y, 0);
  } else {
    EXPECT_EQ(change, 0);
    EXPECT_EQ(histogram.items, nullptr);
  }
  if (c.result == ERR_AUTO_FOCUS_FAILED) { EXPECT_NEAR(rig.z_uin(), z0, 1); }
  dm_free_flt_pnt2_ary(&histogram);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FringeScan,
    testing::Values(FringeCase{"above", 350, 1000, -1, 1, -1, false, 0},
                    FringeCase{"below", -540, 1000, -1, 1, -1, false, 0},
                    FringeCase{"lost_then_restart", 200, 1000, 9, 1, -1, false, 0},
                    FringeCase{"lost_twice", 200, 1000, 9, 2, -1, false, ERR_LOST_FRAME},
                    FringeCase{"abort", 200, 1000, -1, 1, 1, true, ERR_TIDEBASE_ABORTED},
                    FringeCase{"two_frames", 0, -1.2, -1, 1, -1, false, ERR_AUTO_FOCUS_FAILED}),
    [](const testing::TestParamInfo<FringeCase>& i) { return std::string(i.param.name); });

TEST(FringeScanRules, MousePressTiltAndNothingRequested) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  rig.world.b = 60;
  rig.si->wavelengths[0].wavelength = rig.world.wavelength;
  const double step = 3.937e7 * rig.world.wavelength * 1.25 / 2;
  const double every = int(2 * rig.si->camera_rate);  // frames between the checks for input
  // A press at the second check: the scan ends there and the sharpest frame so far is taken.
  const double half = 2 * every * step;
  rig.focus_at(half - 0.6 * every * step);
  g_input_at = 2;
  double change = 0;
  const Found before(rig);
  ASSERT_EQ(af_fringe_contr_scan_focus_and_tilt(rig.si, nullptr, 0, &change, 5, true, half, 0, false, 0, 0, 0, 0, 0,
                                                nullptr),
            0);
  Found(rig).expect_same(before, "press");
  EXPECT_LE(std::fabs(rig.focus_error_uin()), rig.world.focus_scene.depth / kUin / 4);
  // Tilt only: Z back where it was, the part levelled once.
  g_input_at = -1;
  rig.world.focus_scene.roll_level = rig.roll() + 0.3;
  rig.world.focus_scene.pitch_level = rig.pitch() - 0.2;
  rig.focus_at(100);
  const double z0 = rig.z_uin();
  const windowInfo w = rig.full();
  ASSERT_EQ(af_fringe_contr_scan_focus_and_tilt(rig.si, &w, rig.world.pitch, &change, 5, false, 1000, 0, true, 2, 0,
                                                0, 0.01, 0.01, nullptr),
            0);
  Found(rig).expect_same(before, "tilt");
  EXPECT_NEAR(rig.z_uin(), z0, 1);
  EXPECT_NEAR(rig.roll(), rig.world.focus_scene.roll_level, 0.05);
  EXPECT_NEAR(rig.pitch(), rig.world.focus_scene.pitch_level, 0.05);
  EXPECT_EQ(af_fringe_contr_scan_focus_and_tilt(rig.si, &w, 0, &change, 5, false, 1000, 0, false, 0, 0, 0, 0, 0,
                                                nullptr),
            0);
}

// The light the fringe scan runs at, seen from its user poll: 100 counts less for the fast fringes,
// and 100 more (with tilt, from a mode other than 1) or less again (without tilt, from a mode other
// than 0) for the camera mode it asks for; the level comes back either way.
TEST(FringeScanRules, ScanLightFollowsTiltAndTheCameraMode) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  rig.si->wavelengths[0].wavelength = rig.world.wavelength;
  g_polled_si = rig.si;
  tb_check_abort_now = note_level;
  const windowInfo w{16, 16, 64, 64};
  for (const bool tilt : {false, true})
    for (int slot : {1, 0}) {
      SCOPED_TRACE(std::string(tilt ? "tilt, slot " : "focus, slot ") + std::to_string(slot));
      acqWindowSettings req{slot, 0, 1, {}};
      ASSERT_EQ(0, pl_set_acq_window(rig.si, nullptr, &req, nullptr, nullptr));
      ASSERT_EQ(0, pl_update_sysinfo(rig.si, 0));
      ASSERT_EQ(slot, rig.si->acqModeSlot);
      const int level = inst_current_camera(rig.si)->light_level;
      const int want = level - 100 + (tilt && slot != 1 ? 100 : 0) - (!tilt && slot != 0 ? 100 : 0);
      g_level_at_poll = -1;
      double change = 0;
      (void)af_fringe_contr_scan_focus_and_tilt(rig.si, &w, rig.world.pitch, &change, 5, !tilt, 50, 0, tilt, 2, 0, 0,
                                                90, 90, nullptr);
      EXPECT_EQ(want, g_level_at_poll);
      EXPECT_EQ(level, inst_current_camera(rig.si)->light_level);
    }
}

// Twenty pixels with fringes are enough to focus on, nineteen are not. A slider shows fringes only
// on its rails: rows 238 to 241 and, on the right rail, the last rail_w camera columns up to 419
// (the slider 200 columns wide about the centre of the 640-column full mode). The focus scan
// samples that mode by 2, so the window of delivered rows 116 to 119 and columns 188 to 211 sees
// one row of the rail, (rail_w / 2) pixels wide: 40 columns give 20 pixels, 38 give 19.
TEST(FringeScanRules, TwentyPixelsWithFringesAreEnough) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  rig.world.b = 60;
  rig.si->wavelengths[0].wavelength = rig.world.wavelength;
  SimWorld::FocusScene& scene = rig.world.focus_scene;
  scene.texture = 0;  // the pixels beside the rails stay the same from frame to frame
  scene.slider_w = 200;
  scene.slider_h = 3;
  const windowInfo w{188, 116, 24, 4};
  for (const auto& [rail, result] : {std::pair<double, int>{40, 0}, std::pair<double, int>{38, ERR_AUTO_FOCUS_FAILED}}) {
    SCOPED_TRACE("rail " + std::to_string(rail));
    scene.rail_w = rail;
    rig.focus_at(300);
    const double z0 = rig.z_uin();
    double change = 0;
    EXPECT_EQ(af_fringe_contr_scan_focus_and_tilt(rig.si, &w, 0, &change, 5, true, 1000, 0, false, 0, 0, 0, 0, 0,
                                                  nullptr),
              result);
    if (result) {
      EXPECT_NEAR(rig.z_uin(), z0, 1) << "back at the start";
    } else {
      EXPECT_LE(std::fabs(rig.focus_error_uin()), scene.depth / kUin / 4);
    }
  }
}

// The focus offset is added to the best-focus position, once; without a Z axis nothing runs.
TEST(FringeScanRules, FocusOffsetAndTheRefusals) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  rig.world.b = 60;
  rig.si->wavelengths[0].wavelength = rig.world.wavelength;
  double change = 0;
  double ends[2] = {};
  const double offsets[2] = {0, 40};
  rig.focus_at(300);
  const double z0 = rig.z_uin();
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(mc_move_z_abs(rig.mc(), z0 * 1e-6, true), 0);
    ASSERT_EQ(af_fringe_contr_scan_focus_and_tilt(rig.si, nullptr, 0, &change, 5, true, 1000, offsets[k], false, 0, 0,
                                                  0, 0, 0, nullptr),
              0);
    ends[k] = rig.z_uin();
  }
  EXPECT_NEAR(ends[1] - ends[0], 40, 0.5);
  mcInfo* mc = rig.mc();
  const uint16_t z = mc->z_axis;
  mc->z_axis = MC_AXIS_NOT_FOUND;
  {
    CapturePrintf printed;
    EXPECT_EQ(af_fringe_contr_scan_focus_and_tilt(rig.si, nullptr, 0, &change, 5, true, 1000, 0, false, 0, 0, 0, 0, 0,
                                                  nullptr),
              ERR_MC_INVALID_CONFIG);
    EXPECT_NE(printed.text().find("af_fringe_contr_scan_focus_and_tilt: no z axis\n"), std::string::npos);
  }
  mc->z_axis = z;
}

// The white-light scan focus refuses what it cannot do before anything moves, with the error
// numbers of its callers' table, and gives back what it changed.
TEST(WhiteLightScanFocus, SetUpRefusals) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  mcInfo* mc = rig.mc();
  const Found before(rig);
  const double z0 = rig.z_uin();
  struct Row {
    const char* name;
    bool focus, tilt, no_controller, no_motion;
    int32_t rate_code, camera_type;
    double lateral_res;
    int want;
  } rows[] = {
      {"neither focus nor tilt", false, false, false, false, 1, 20, 1e-6, 0},
      {"no controller", true, false, true, false, 1, 20, 1e-6, ERR_MC_NOT_AVAIL},
      {"tilt without lateral resolution", false, true, false, false, 1, 20, 0, ERR_LATERAL_RES_UNKNOWN},
      {"unsupported camera", true, false, false, false, 1, 99, 1e-6, ERR_INVALID_PARAM},
      {"1.25 fringes a frame need a ramp", true, false, false, false, 5, 20, 1e-6,
       ERR_NO_RAMP_DATA_FOR_FOCUS_SCAN_RATE},
      {"measure only: the motor scan has no controller", true, false, true, true, 1, 20, 1e-6, ERR_NO_RAMP_INFO},
  };
  const int32_t camera = rig.si->cameraType;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf log;
    rig.si->cameraType = row.camera_type;
    rig.si->motionCtrlInfo = row.no_controller ? nullptr : mc;
    afScanRequest q;
    q.focus = row.focus, q.tilt = row.tilt;
    q.no_motion = row.no_motion ? 1 : 0;
    q.rate_code = row.rate_code;
    q.lateral_res = row.lateral_res;
    q.wavelength = 600e-9;
    q.max_adjust = 400;
    q.direction = 1;
    q.max_tilt = 1;
    double change = 0, roll = 0, pitch = 0;
    q.focus_change = &change, q.roll_change = &roll, q.pitch_change = &pitch;
    EXPECT_EQ(af_scan_focus_and_tilt(rig.si, q), row.want) << log.text();
    EXPECT_EQ(change, DBL_MAX) << "no change found";
    rig.si->motionCtrlInfo = mc;
    rig.si->cameraType = camera;
    if (row.camera_type == 99) { EXPECT_NE(log.text().find("unsupported camera type 99"), std::string::npos); }
  }
  Found(rig).expect_same(before, "after the refusals");
  EXPECT_NEAR(rig.z_uin(), z0, 1e-3) << "Z is where it was";
  // The queue of fast focusing by sub-Nyquist code.
  for (auto [code, want] : {std::pair{1, 64}, {3, 64}, {5, 32}, {7, 16}, {21, 16}}) EXPECT_EQ(af_fast_focus_qsize(code), want);
}

// The analysis of the focus scan: the peak-frame centroid at the record's modulation floor.
int centroid_analysis(fda_anal* f, datamat* out) {
  fdaParms p{};
  p.fdaType = f->fdaType;
  p.pxfbuf = f->queue;
  p.ramBuf = f->allFrames;
  p.pfn = f->pfn;
  p.contrast = f->contrast;
  p.ac_mat = f->intensMat;
  p.nframes = f->nFrames;
  p.fringesPerFrame = f->fringesPerFrame;
  p.RamptoPhase = f->rampToPhase;
  p.wavelengthMean = float(f->wavelengthMean);
  p.wavelengthBand = 250e-9f;
  p.cameraWidth = int16_t(f->cameraWidth);
  p.cameraHeight = int16_t(f->cameraHeight);
  p.scanWindow = f->window;
  p.intensityLocationPercent = 50;
  p.min_mod_pct = f->minModPct;
  p.noise_thresh = 10;
  for (int k = 0; k < kFdaMaxDisper; ++k)
    p.sys_disper[k] = p.sys_avg_k0[k] = p.matl_pcor[k] = p.matl_disper[k] = kNoFloat;
  return ac_fda(&p, out);
}

// The stage's white-light part with the scan's analysis the program would install.
// mode: the camera mode the part is set up under (its rate sets the motor's speed; null: the rig's).
// The scan data files the scans asked for (path and frame count), in place of the program's
// white-light file writer.
std::vector<std::pair<std::string, int>> g_scan_files;
int record_scan_file(const char* path, const uint8_t*, const swliScanHeader* hdr, const fbmat*, const datamat*,
                     const shortmat*, const mask*, const shortmat*) {
  g_scan_files.emplace_back(path, hdr ? hdr->n_frames : -1);
  return 0;
}

struct WhiteLightRig {
  AfRig rig;
  acVkScanAnalysisFn analysis{centroid_analysis};
  acVkWriteScanFileFn writer = ac_vk_write_scan_file;
  explicit WhiteLightRig(double defocus, acqWindowSettings* mode = nullptr) {
    g_scan_files.clear();
    ac_vk_write_scan_file = record_scan_file;
    if (!rig.result && mode) rig.result = pl_set_acq_window(rig.si, nullptr, mode, nullptr, nullptr);
    if (!rig.result && mode) rig.result = pl_update_sysinfo(rig.si, 0);
    if (!rig.result) rig.result = white_light_part(rig, defocus);
  }
  ~WhiteLightRig() {
    ac_vk_free_globals();
    ac_vk_write_scan_file = writer;
  }
  double focus_error(const windowInfo& win) const { return white_light_focus_error(rig, win); }
};

// The scan by the Z motor measures the part and moves Z until the surface's centre height is at
// the scan's reference height plus the offset: the simulator then finds the focus on the part,
// and the tilt reported is the part's.
TEST(WhiteLightScanFocus, TheMotorScanBringsThePartIntoFocus) {
  const windowInfo win{64, 48, 64, 32};
  struct Row {
    double defocus_um, offset_uin;
  } rows[] = {{4, 0}, {-6, 0}, {2, 79}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.defocus_um);
    WhiteLightRig wl(row.defocus_um * 1e-6);
    ASSERT_EQ(wl.rig.result, 0);
    const Found before(wl.rig);
    CapturePrintf log;
    afScanRequest q;
    q.analysis = &wl.analysis;
    q.window = &win;
    const acqWindowSettings mode{1, 0, 1, {}};  // the rig's mode, whose rate set the speed
    q.mode = &mode;
    q.focus = true;
    q.rate_code = 1;
    q.direction = 1;
    q.wavelength = wl.rig.world.wl_mean;
    q.lateral_res = wl.rig.world.pitch;
    q.min_mod = 2;
    q.max_adjust = 10 * 39.37;
    q.offset = row.offset_uin;
    double change = 0, roll = 0, pitch = 0;
    q.focus_change = &change;
    // The tilt measured on the plane, reported as the error from level (the tolerance 0).
    q.tilt = true, q.max_tilt = 1;
    q.roll_change = &roll, q.pitch_change = &pitch;
    const double to_surface = -wl.focus_error(win);  // metres the focus must rise
    const double roll0 = wl.rig.roll(), pitch0 = wl.rig.pitch();
    ASSERT_EQ(af_scan_focus_and_tilt(wl.rig.si, q), 0) << log.text();
    EXPECT_TRUE(g_scan_files.empty()) << "no scan data file without a diagnostic run";
    // The stage turned by the errors found, which the tilt searches' own tests show level the part.
    EXPECT_NEAR(wl.rig.roll() - roll0, roll, 1e-3);
    EXPECT_NEAR(wl.rig.pitch() - pitch0, pitch, 1e-3);
    // Within four frames of the scan (its frames start a little past the run-up's end), well
    // inside the coherence length; the offset raises the focus above the surface.
    const double frame = wl.rig.world.wl_mean / 8;
    EXPECT_NEAR(wl.focus_error(win), row.offset_uin / 39.37 * 1e-6, 4 * frame);
    EXPECT_NEAR(change / 39.3701 * 1e-6, to_surface + row.offset_uin / 39.37 * 1e-6, 4 * frame);
    EXPECT_LT(4 * frame, wl.rig.world.coherence_length());
    // Heights rise along the columns by tilt_x and down the rows by tilt_y; pitch is taken up them.
    const double deg = 180 / M_PI;
    EXPECT_NEAR(roll, std::atan(wl.rig.world.tilt_x) * deg, 0.02 * std::fabs(wl.rig.world.tilt_x) * deg);
    EXPECT_NEAR(pitch, std::atan(-wl.rig.world.tilt_y) * deg, 0.02 * std::fabs(wl.rig.world.tilt_y) * deg);
    Found(wl.rig).expect_same(before, "after the scan focus");
  }
}

// A surface found inside the scan whose focus, with the offset, lies beyond the adjustment limit:
// the stage goes back where it was and the failure names the range; measuring only, the change
// is reported.
TEST(WhiteLightScanFocus, AFocusBeyondTheLimitIsRefusedUnlessMeasuringOnly) {
  const windowInfo win{64, 48, 64, 32};
  for (const bool measure_only : {false, true}) {
    SCOPED_TRACE(measure_only ? "measure only" : "moving");
    WhiteLightRig wl(0);
    ASSERT_EQ(wl.rig.result, 0);
    const double z0 = wl.rig.z_uin();
    CapturePrintf log;
    afScanRequest q;
    q.analysis = &wl.analysis;
    q.window = &win;
    const acqWindowSettings mode{1, 0, 1, {}};
    q.mode = &mode;
    q.focus = true, q.rate_code = 1, q.direction = 1;
    q.wavelength = wl.rig.world.wl_mean, q.lateral_res = wl.rig.world.pitch, q.min_mod = 2;
    q.max_adjust = 5 * 39.37;  // 5 um
    q.offset = 7 * 39.37;      // 7 um above the surface
    q.no_motion = measure_only ? 1 : 0;
    double change = 0;
    q.focus_change = &change;
    const double to_surface = -wl.focus_error(win);  // metres
    const int e = af_scan_focus_and_tilt(wl.rig.si, q);
    if (measure_only) {
      ASSERT_EQ(e, 0) << log.text();
      EXPECT_NEAR(change / 39.3701 * 1e-6, to_surface + 7e-6, 4 * wl.rig.world.wl_mean / 8);
    } else {
      EXPECT_EQ(e, ERR_AUTO_FOCUS_FAILED_RANGE) << log.text();
      EXPECT_EQ(change, DBL_MAX) << "no change reported";
      EXPECT_NEAR(wl.rig.z_uin(), z0, 1) << "Z back where it was";
    }
  }
}

// The gauge's form on its two surfaces, in micrometres: tilted by the right surface, the scan over
// that surface alone brings it into focus and levels by it; without a tilt side both surfaces
// count. The part is set up under the mode the scan's camera table asks for on this camera (mode 0
// sampled by 2): the gauge's request names none.
TEST(WhiteLightScanFocus, TheGaugesTwoSurfacesFocusAndLevel) {
  const windowInfo left{64, 48, 32, 32}, right{96, 48, 32, 32}, both{64, 48, 64, 32};
  acqWindowSettings table_mode{0, 0, 2, {}};
  for (const int32_t side : {1, -1}) {
    SCOPED_TRACE(side);
    WhiteLightRig wl(3e-6, &table_mode);
    ASSERT_EQ(wl.rig.result, 0);
    CapturePrintf log;
    afGaugeScanRequest g;
    g.analysis = &wl.analysis;
    g.left = &left, g.right = &right;
    g.lateral_res = wl.rig.world.pitch;
    g.wavelength = wl.rig.world.wl_mean;
    g.min_mod = 2;
    g.scan_rate = 1;
    g.focus = true;
    g.half_range = 10;
    g.tilt = true, g.tilt_side = side, g.max_tilt = 1;
    double res = 0;
    g.lateral_res_out = &res;
    const double roll0 = wl.rig.roll(), pitch0 = wl.rig.pitch();
    ASSERT_EQ(af_gauge_scan_focus_and_tilt(wl.rig.si, g), 0) << log.text();
    const windowInfo& measured = side == 1 ? right : both;
    // Within four frames of the scan, a frame being its step.
    const double frame = wl.rig.world.wl_mean / 8;
    EXPECT_NEAR(wl.focus_error(measured), 0, 4 * frame) << log.text();
    // Levelled by the part's tilt, to the stage's step of a thousandth of a degree.
    const double deg = 180 / M_PI;
    EXPECT_NEAR(wl.rig.roll() - roll0, std::atan(wl.rig.world.tilt_x) * deg, 1e-3);
    EXPECT_NEAR(wl.rig.pitch() - pitch0, std::atan(-wl.rig.world.tilt_y) * deg, 1e-3);
    EXPECT_GT(res, 0);
  }
  // Neither focus nor tilt: nothing at all.
  WhiteLightRig wl(3e-6, &table_mode);
  ASSERT_EQ(wl.rig.result, 0);
  afGaugeScanRequest g;
  g.analysis = &wl.analysis;
  g.left = &left, g.right = &right;
  EXPECT_EQ(af_gauge_scan_focus_and_tilt(wl.rig.si, g), 0);
}

// A part with a step down of 3 um across the window, the step side three quarters of it and of a
// material reflecting half the light: by height (and by intensity) the histogram's highest peak
// is the narrow upper (brighter) side, its largest the lower one, and the focus goes to the plane
// of the side the request names at the window's centre.
TEST(WhiteLightScanFocus, ASteppedPartIsFocusedOnTheSurfaceAskedFor) {
  af_set_peak_range(&hi_focus_surface_range);
  const windowInfo win{64, 48, 64, 32};
  for (const int32_t data : {0, 1})
  for (const int32_t surface : {0, 1}) {
    SCOPED_TRACE(testing::Message() << (data ? "by intensity" : "by height") << ", surface " << surface);
    WhiteLightRig wl(0);
    ASSERT_EQ(wl.rig.result, 0);
    SimWorld& w = wl.rig.world;
    w.step_column = 80, w.step_height = -3e-6, w.step_reflectivity = 0.5;
    w.tilt_x = 1e-4, w.tilt_y = 0;
    CapturePrintf log;
    afScanRequest q;
    q.analysis = &wl.analysis;
    q.window = &win;
    const acqWindowSettings mode{1, 0, 1, {}};
    q.mode = &mode;
    q.focus = true;
    q.rate_code = 1;
    q.direction = 1;
    q.wavelength = w.wl_mean;
    q.lateral_res = w.pitch;
    q.min_mod = 2;
    q.max_adjust = 10 * 39.37;
    q.surfaces = 2;
    q.focus_surface = surface;
    q.focus_data = data;
    const double centre_step_side = -wl.focus_error(win);  // the centre pixel lies on the step side
    const double want = surface == 0 ? centre_step_side - w.step_height : centre_step_side;
    double change = 0;
    q.focus_change = &change;
    ASSERT_EQ(af_scan_focus_and_tilt(wl.rig.si, q), 0) << log.text();
    EXPECT_NEAR(change / 39.3701 * 1e-6, want, 4 * w.wl_mean / 8) << "upper side " << centre_step_side - w.step_height
                                                                   << " m, lower side " << centre_step_side << " m";
  }
  af_set_peak_range(nullptr);
}

// The scan's choices, read from its debug lines: a fast fraction outside (0, 1) is no fast
// focusing; the fewest frames it scans with is 16; a ramp whose usable length is just the
// length asked for is taken and stays selected after the call, one a little shorter is not.
TEST(WhiteLightScanFocus, QueueRampAndFastChoices) {
  WhiteLightRig wl(0);
  ASSERT_EQ(wl.rig.result, 0);
  sysInfo* si = wl.rig.si;
  const windowInfo win{64, 48, 64, 32};
  const acqWindowSettings mode{1, 0, 1, {}};
  auto request = [&](double wavelength, double max_adjust, double fast) {
    afScanRequest q;
    q.analysis = &wl.analysis;
    q.window = &win, q.mode = &mode;
    q.focus = true, q.rate_code = 1, q.direction = 1;
    q.wavelength = wavelength, q.lateral_res = wl.rig.world.pitch, q.min_mod = 2;
    q.max_adjust = max_adjust, q.fast_fraction = fast;
    q.debug = 1, q.no_motion = 1;
    return q;
  };
  const double lambda = wl.rig.world.wl_mean;
  // The motor scan of no range: 5 um grown, trunc(5 / (lambda / 8) + 0.5) frames.
  struct QueueRow {
    const char* name;
    double wavelength, fast;
    const char* line;
    int want;  // 0: not this refusal
  } queue_rows[] = {
      {"16 frames", 8 * 5.0e-6 / 16, 1, "qsize           = 16\n", 0},
      {"15 frames", 8 * 5.0e-6 / 15, 1, "nFrames < 16", ERR_PARAM_OUT_OF_RANGE},
      {"fast fraction 0 is not fast", lambda, 0, "discr_mode      = RAM1\n", 0},
      {"fast fraction 1.5 is not fast", lambda, 1.5, "discr_mode      = RAM1\n", 0},
      {"fast fraction 1 is not fast", lambda, 1, "discr_mode      = RAM1\n", 0},
      {"fast fraction 0.999", lambda, 0.999, "discr_mode      = NORM\n", 0},
      {"fast fraction -0.5 is not fast", lambda, -0.5, "discr_mode      = RAM1\n", 0},
      {"fast fraction 0.5", lambda, 0.5, "discr_mode      = NORM\n", 0},
  };
  for (const QueueRow& row : queue_rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf log;
    const int e = af_scan_focus_and_tilt(si, request(row.wavelength, row.name[0] == 'f' ? 400 : 0, row.fast));
    EXPECT_NE(log.text().find(row.line), std::string::npos) << log.text();
    if (row.want) { EXPECT_EQ(e, row.want); } else { EXPECT_NE(e, ERR_PARAM_OUT_OF_RANGE); }
  }
  // The rate codes' fringes per frame; without a ramp only up to 0.75 can be scanned by the motor.
  const struct {
    int32_t code;
    const char* fringes;
    int refused;
  } rates[] = {{1, "0.25", 0},  {2, "0.25", 0}, {3, "0.75", 0},
               {5, nullptr, ERR_NO_RAMP_DATA_FOR_FOCUS_SCAN_RATE}, {11, nullptr, ERR_NO_RAMP_DATA_FOR_FOCUS_SCAN_RATE}};
  for (const auto& r : rates) {
    SCOPED_TRACE(r.code);
    afScanRequest q = request(lambda, 400, 1);
    q.rate_code = r.code;
    CapturePrintf log;
    const int e = af_scan_focus_and_tilt(si, q);
    if (r.refused) {
      EXPECT_EQ(e, r.refused) << log.text();
    } else {
      EXPECT_NE(e, ERR_NO_RAMP_DATA_FOR_FOCUS_SCAN_RATE);
      EXPECT_NE(log.text().find(std::string("fringesPerFrame = ") + r.fringes + "\n"), std::string::npos) << log.text();
    }
  }
  // The fast-focus queue by sub-Nyquist code (four times the fringes per frame).
  for (auto [code, size] : {std::pair{1, 64}, {3, 64}, {5, 32}, {7, 16}, {9, 16}, {2, 16}})
    EXPECT_EQ(af_fast_focus_qsize(code), size) << code;
  // RAM scans hold width x height x frames below 32000000: 1000 frames of a 200 x 160 window are
  // a NORM scan, of 200 x 156 a RAM one (a 100 um motor scan at 0.1 um a frame).
  for (auto [height, line] : {std::pair{160, "discr_mode      = NORM\n"}, {156, "discr_mode      = RAM1\n"}}) {
    SCOPED_TRACE(height);
    const windowInfo big{0, 0, 200, int16_t(height)};
    afScanRequest q = request(0.8e-6, (100 - 5 - si->zAxisBacklash) / 2 * 39.37, 1);
    q.window = &big;
    // Measuring only without a controller, the motor scan itself is refused: the choice is made.
    mcInfo* mc = si->motionCtrlInfo;
    si->motionCtrlInfo = nullptr;
    CapturePrintf log;
    EXPECT_EQ(af_scan_focus_and_tilt(si, q), ERR_NO_RAMP_INFO);
    si->motionCtrlInfo = mc;
    EXPECT_NE(log.text().find("nFrames         = 1000\n"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
  }
  // A table of one scan ramp for 400 uin (2 x 400 / 39.37 um), usable length = scanLen - 64
  // frames of its slope.
  const double wanted = 2 * 400 / 39.37, slope = 0.25 * 1e9 * lambda * 0.5;
  for (const double spare : {0.0, -0.01}) {
    SCOPED_TRACE(spare);
    rampInfo entry{};
    std::snprintf(entry.fileName, sizeof entry.fileName, "%s", "scan.rmp");
    entry.hdr.rampType = 0, entry.hdr.polar = 98, entry.hdr.cameraRate = float(si->camera_rate);
    entry.hdr.fringesPerFrame = 0.25f, entry.hdr.rampSlope = float(slope), entry.hdr.nBuckets = 400;
    entry.hdr.scanLen = float(wanted + 64 * slope / 1000 + spare);
    entry.direction = 1, entry.durationMs = 5000;
    rampInfo* const table = si->rampTable;
    const int32_t count = si->rampCount, use = si->useFocusRamps;
    si->rampTable = &entry, si->rampCount = 1, si->useFocusRamps = 1;
    CapturePrintf log;
    (void)af_scan_focus_and_tilt(si, request(lambda, 400, 1));
    const bool taken = spare >= 0;
    EXPECT_EQ(log.text().find("Using PIFOC/POWFOC\n") != std::string::npos, taken) << log.text();
    EXPECT_EQ(si->rampIndex, taken ? 0 : -1);
    si->rampTable = table, si->rampCount = count, si->useFocusRamps = use, si->rampIndex = -1;
  }
}

// At debug level 1 the steps' maps go to the diagnostic data files (in the diagnostics directory,
// replacing a file of an earlier run, never through a link planted there), which an outside reader
// reads as maps of the window; the final one holds the surface's heights in phase counts (4096 a
// half wavelength), whose slopes are the part's tilt.
TEST(WhiteLightScanFocus, DebugRunWritesTheStepsAsDataFiles) {
  WhiteLightRig wl(2e-6);
  ASSERT_EQ(wl.rig.result, 0);
  TempDir dir;
  af_set_diagnostics_dir(dir.path().c_str());
  const windowInfo win{64, 48, 64, 32};
  const acqWindowSettings mode{1, 0, 1, {}};
  afScanRequest q;
  q.analysis = &wl.analysis;
  q.window = &win, q.mode = &mode;
  q.focus = true, q.rate_code = 1, q.direction = 1;
  q.wavelength = wl.rig.world.wl_mean, q.lateral_res = wl.rig.world.pitch, q.min_mod = 2;
  q.max_adjust = 10 * 39.37;
  q.debug = 1;
  // A file of an earlier run is replaced; a link planted in the directory is neither followed
  // nor removed.
  TempDir elsewhere;
  const std::string target = elsewhere / "kept.txt";
  { std::FILE* f = std::fopen(target.c_str(), "w"); std::fputs("kept", f); std::fclose(f); }
  ASSERT_EQ(symlink(target.c_str(), (dir / "fat1.dat").c_str()), 0);
  { std::FILE* f = std::fopen((dir / "fat4.dat").c_str(), "w"); std::fputs("old", f); std::fclose(f); }
  CapturePrintf log;
  ASSERT_EQ(af_scan_focus_and_tilt(wl.rig.si, q), 0) << log.text();
  af_set_diagnostics_dir(nullptr);
  // The scan's frames are kept and written as the scan data file, once.
  ASSERT_EQ(g_scan_files.size(), 1u) << log.text();
  EXPECT_EQ(g_scan_files[0].first, "data.swl");
  EXPECT_GE(g_scan_files[0].second, 16);
  EXPECT_TRUE(ac_vk_globals().scan_present);
  EXPECT_EQ(TempDir::read(target), "kept");
  struct stat st {};
  EXPECT_EQ(lstat((dir / "fat1.dat").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_NE(log.text().find("fat1.dat is not a file of ours, not written"), std::string::npos);
  const std::string reader = "/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_file.py ";
  for (const char* name : {"fat2.dat", "fat3a.dat", "fat4.dat"}) {
    SCOPED_TRACE(name);
    const std::string out = run_shell(reader + (dir / name) + " | head -1");
    EXPECT_EQ(out.substr(0, 5), "64 32") << out;
  }
  const std::string fit = run_shell(
      "/usr/bin/python3 -c \"import sys, numpy as np; sys.path.insert(0, '" + std::string(TS_TEST_DATA) +
      "/../../tools'); import read_data_file as r; p, a = r.read('" + (dir / "fat4.dat") +
      "'); p = p.astype(float); p[p >= 0x7FFFFFF8] = np.nan; y, x = np.nonzero(~np.isnan(p)); "
      "A = np.c_[x, y, np.ones_like(x)]; c = np.linalg.lstsq(A, p[y, x], rcond=None)[0]; print(c[0], c[1])\"");
  double sx = 0, sy = 0;
  ASSERT_EQ(std::sscanf(fit.c_str(), "%lf %lf", &sx, &sy), 2) << fit;
  const double per_count = wl.rig.world.wl_mean / 2 / 4096;  // metres
  const double want = wl.rig.world.tilt_x * wl.rig.world.pitch / per_count;  // counts a pixel
  EXPECT_NEAR(sx, want, 0.02 * want);
  EXPECT_NEAR(sy, wl.rig.world.tilt_y * wl.rig.world.pitch / per_count, 0.02 * want);
}

// A camera whose fast mode the scan takes as it is, sampled by 1 (type 6 at 120 Hz), gives results
// under-sampled by 2: the height map and the intensity record halve together, so the raw
// diagnostic file (read by an outside reader) holds both on the same halved window, and the
// lateral resolution doubles.
TEST(WhiteLightScanFocus, AnUnderSampledScanHalvesItsIntensityWithItsHeights) {
  WhiteLightRig wl(2e-6);
  ASSERT_EQ(wl.rig.result, 0);
  ASSERT_EQ(wl.rig.si->acqSubsample, 1);
  wl.rig.si->cameraType = 6;
  wl.rig.si->camera_rate = 120;
  TempDir dir;
  af_set_diagnostics_dir(dir.path().c_str());
  const windowInfo win{64, 48, 64, 32};
  afScanRequest q;
  q.analysis = &wl.analysis;
  q.window = &win;
  q.focus = true, q.rate_code = 1, q.direction = 1;
  q.wavelength = wl.rig.world.wl_mean, q.lateral_res = wl.rig.world.pitch, q.min_mod = 2;
  q.max_adjust = 10 * 39.37;
  q.debug = 1;
  double res = 0;
  q.lateral_res_out = &res;
  CapturePrintf log;
  ASSERT_EQ(af_scan_focus_and_tilt(wl.rig.si, q), 0) << log.text();
  af_set_diagnostics_dir(nullptr);
  EXPECT_DOUBLE_EQ(res, 2 * wl.rig.world.pitch);
  // The intensity window (offsets 48 to 55) and the phase window (64 to 71), big-endian.
  const std::string windows = run_shell(
      "/usr/bin/python3 -c \"import struct; b = open('" + (dir / "fat1.dat") +
      "', 'rb').read(); print(*struct.unpack_from('>4h', b, 48), *struct.unpack_from('>4h', b, 64))\"");
  EXPECT_EQ(windows, "64 48 32 16 64 48 32 16\n") << log.text();
}

// The same part scanned by the objective's piezo: the scan ramps of the 60 Hz mode in the table,
// the simulated PIFOC moving the focus by the played ramp, Z moving only for the focus itself.
struct PifocRig {
  GeneratedRamps ramps{"--no-config"};
  WhiteLightRig wl;
  sysPifoc pifoc{};
  int ramp = -1;
  explicit PifocRig(double defocus) : wl(defocus) {
    if (wl.rig.result) return;
    sysInfo* si = wl.rig.si;
    if ((wl.rig.result = run_python_cached(TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"),
                                                           "--serial 100001 --pifoc 12345 --rate 60 --no-config"})
                             .status))
      return;
    si->pifoc = &pifoc;
    pifoc.serial = 12345, pifoc.offset = 32768, pifoc.noGainCorrection = 1;
    if ((wl.rig.result = rr_get_ramp_info(si)) || (wl.rig.result = uz_write_pzt_type(si, 1))) return;
    SimWorld& w = wl.rig.world;
    w.wl_mean = 648e-9;  // a quarter fringe per 81 nm frame, the scan ramps' step
    for (int k = 0; k < si->rampCount; ++k) {
      const rampInfo& e = si->rampTable[k];
      if (e.hdr.rampType == 0 && std::fabs(e.hdr.cameraRate - si->camera_rate) < 0.5 && e.points) ramp = k;
    }
    if (ramp < 0) {
      wl.rig.result = ERR_NO_RAMP_INFO;
      return;
    }
    const rampInfo& e = si->rampTable[ramp];
    const double per_frame = e.hdr.sampleClkFreq * 1000.0 / e.hdr.cameraRate;
    const int s = e.hdr.trigStartAddr;
    const double counts = (double(e.points[s + int(8 * per_frame)]) - e.points[s]) / 8;
    // A rising ramp lowers the focus on this instrument.
    w.pifoc_m_per_count = -e.hdr.rampSlope * 1e-9 / counts;
    // The piezo at rest, and the part where the rig put it from there.
    w.pifoc_level = w.pifoc_offset;
    w.piston = w.focus_at(g_clock->now()) + defocus;
    si->useFocusRamps = 1;
    si->rampIndex = -1;
  }
  ~PifocRig() {
    rr_free_ramp_table(wl.rig.si);
    wl.rig.si->pifoc = nullptr;
    wl.rig.si->useFocusRamps = 0;
  }
};

// With a scan ramp of the table long enough, the scan is the piezo's: the ramp chosen stays
// selected, the piezo comes back to rest, and Z alone brings the part into focus.
TEST(WhiteLightScanFocus, ThePiezoScanBringsThePartIntoFocus) {
  const windowInfo win{64, 48, 64, 32};
  for (const double defocus_um : {2.0, -2.5}) {
    SCOPED_TRACE(defocus_um);
    PifocRig r(defocus_um * 1e-6);
    ASSERT_EQ(r.wl.rig.result, 0);
    sysInfo* si = r.wl.rig.si;
    const Found before(r.wl.rig);
    CapturePrintf log;
    afScanRequest q;
    q.analysis = &r.wl.analysis;
    q.window = &win;
    const acqWindowSettings mode{1, 0, 1, {}};
    q.mode = &mode;
    q.focus = true, q.rate_code = 1;
    q.direction = si->rampTable[r.ramp].direction;
    q.wavelength = r.wl.rig.world.wl_mean, q.lateral_res = r.wl.rig.world.pitch, q.min_mod = 2;
    q.max_adjust = 5 * 39.37;
    q.debug = 1;
    double change = 0;
    q.focus_change = &change;
    const double to_surface = -r.wl.focus_error(win);
    ASSERT_EQ(af_scan_focus_and_tilt(si, q), 0) << log.text();
    EXPECT_NE(log.text().find("Using PIFOC/POWFOC\n"), std::string::npos) << log.text();
    EXPECT_GE(si->rampIndex, 0);
    EXPECT_EQ(r.wl.rig.world.pifoc_level, 32768) << "the piezo at rest";
    const double frame = r.wl.rig.world.wl_mean / 8;
    EXPECT_NEAR(r.wl.focus_error(win), 0, 4 * frame) << log.text();
    EXPECT_NEAR(change / 39.3701 * 1e-6, to_surface, 4 * frame);
    Found(r.wl.rig).expect_same(before, "after the piezo scan");
  }
  // Measure only: no controller is needed, the change and the tilt are reported, nothing moves.
  PifocRig r(1.5e-6);
  ASSERT_EQ(r.wl.rig.result, 0);
  sysInfo* si = r.wl.rig.si;
  mcInfo* mc = si->motionCtrlInfo;
  si->motionCtrlInfo = nullptr;
  afScanRequest q;
  q.analysis = &r.wl.analysis;
  q.window = &win;
  const acqWindowSettings mode{1, 0, 1, {}};
  q.mode = &mode;
  q.focus = true, q.tilt = true, q.max_tilt = 1, q.rate_code = 1;
  q.direction = si->rampTable[r.ramp].direction;
  q.wavelength = r.wl.rig.world.wl_mean, q.lateral_res = r.wl.rig.world.pitch, q.min_mod = 2;
  q.max_adjust = 5 * 39.37;
  q.no_motion = 1;
  double change = 0, roll = 0, pitch = 0;
  q.focus_change = &change, q.roll_change = &roll, q.pitch_change = &pitch;
  const double to_surface = -r.wl.focus_error(win);
  CapturePrintf log;
  const int e = af_scan_focus_and_tilt(si, q);
  si->motionCtrlInfo = mc;
  ASSERT_EQ(e, 0) << log.text();
  EXPECT_NEAR(change / 39.3701 * 1e-6, to_surface, 4 * r.wl.rig.world.wl_mean / 8);
  EXPECT_NEAR(-r.wl.focus_error(win), to_surface, 1e-12) << "nothing moved";
  EXPECT_NEAR(roll, std::atan(r.wl.rig.world.tilt_x) * 180 / M_PI, 0.02 * std::fabs(r.wl.rig.world.tilt_x) * 180 / M_PI);
}

}  // namespace

}  // namespace autofocus_scan_test
