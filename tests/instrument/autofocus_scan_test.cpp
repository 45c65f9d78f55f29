// The focus scans, tilt searches and the automatic find of focus and tilt on the simulated
// instrument: a textured part whose sharpness, fringe contrast and returned light the simulator
// derives from the stage state at each frame's time, so every search is judged by where the
// simulator put the truth, and every exit by the state it leaves in the simulator.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "autofocus_rig.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/scan_focus.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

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

}  // namespace
