// The phase autofocus on the simulated interferometer: phase-shifted frame sets of the textured
// part rendered at the stage state of their time, their fringe visibility falling away from focus
// and their tilt fringes following the stage's roll and pitch. Every run is judged by where the
// simulator put the focus and the level, and every exit by what it gives back; the kernels by
// formulas and numpy on frames of known modulation and frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/texture/profiles/edge_probe.h"
#include "phase_af_rig.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/system/console_prompt.h"
#include "instrument/acq_manager.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/autofocus/phase_autofocus.h"
#include "instrument/autofocus/phase_autofocus_common.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "phase/bucket_phase.h"
#include "support/capture_printf.h"
#include "test_data.h"

namespace autofocus_phase_test {

namespace {

using namespace af_rig;
constexpr double kPi = 3.14159265358979323846;

struct RunCase {
  const char* name;
  double defocus;          // uin: where the part is in focus relative to the start
  double roll, pitch;      // degrees the part is tilted from level at the start
  double max_adj;          // uin of focus
  double b;                // fringe amplitude (0: no fringes anywhere)
  double tilt_min_contr;   // above the contrast: the fringe-frequency step runs first
  double tilt_max;         // degrees
  int32_t passes;
  int result;
  double first_z = 0;  // uin: the first position the coarse search names (0: not checked)
  double depth_um = 25;  // the simulated depth of focus, also the search's
  int lost_repeats = 0;  // grabs in a row that lose their third frame
  double light = 1;      // the part's light (4: every fringe clipped at full scale)
};

// A case prints as its name: gtest would otherwise print its bytes, the padding among them.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class PhaseRun : public testing::TestWithParam<RunCase> {};

// The stage ends in focus within a quarter of the depth and level within the tolerances, or, on
// a focus or tilt failure, where it began; the joystick, reports, camera mode, light and live
// video are as they were.
TEST_P(PhaseRun, EndsFocusedAndLevelOrWhereItBegan) {
  const RunCase c = GetParam();
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0) << cap.text();
  AfRig& rig = p.rig;
  rig.world.b = c.b;
  rig.world.light = c.light;
  if (c.lost_repeats) {
    rig.acq.sim.control("lost_repeats", c.lost_repeats);
    rig.acq.sim.control("lost_frame", 2);
  }
  rig.world.focus_scene.depth = c.depth_um * 1e-6;
  rig.focus_at(c.defocus);
  p.tilt_by(c.roll, c.pitch);
  const double depth_uin = rig.world.focus_scene.depth / kUin;
  const Found before(rig);
  const double z0 = rig.z_uin(), r0 = rig.roll(), p0 = rig.pitch();
  const acParms parms = p.parms();
  const windowInfo w{64, 48, 256, 192};
  const double tol = 0.004;
  const int e = af_phase_auto_focus_and_tilt(rig.si, &w, &parms, nullptr, 0, rig.world.pitch, p.lat_res_z(), true,
                                             depth_uin, c.max_adj, 0, 60, true, 0, c.passes, c.tilt_max, c.tilt_min_contr,
                                             0, 0, tol, tol, 0, 0, 0, 1);
  EXPECT_EQ(e, c.result) << tb_err_name(e) << "\n" << cap.text();
  if (c.first_z != 0) {
    const size_t at = cap.text().find("      newZ = ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(cap.text().substr(at + 13)), c.first_z, std::fabs(c.first_z) < 600 ? 1 : depth_uin / 2);
  }
  Found(rig).expect_same(before, c.name);
  if (c.result == 0) {
    EXPECT_LE(std::fabs(rig.focus_error_uin()), depth_uin / 4) << cap.text();
    EXPECT_LE(std::fabs(p.roll_error()), 2 * tol) << cap.text();
    EXPECT_LE(std::fabs(p.pitch_error()), 2 * tol) << cap.text();
  } else {
    EXPECT_NEAR(rig.z_uin(), z0, 10);
    EXPECT_NEAR(rig.roll(), r0, 1e-4);
    EXPECT_NEAR(rig.pitch(), p0, 1e-4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhaseRun,
    testing::Values(RunCase{"near_focus_tilted", 400, 0.05, -0.03, 700, 80, 20, 0.5, 1, 0},
                    RunCase{"far_by_fringe_scan", -2000, 0.04, 0.02, 2700, 80, 20, 0.5, 2, 0, -2000},
                    RunCase{"zigzag_below", -700, -0.02, 0.03, 790, 80, 20, 0.5, 0, 0, 157.5, 8},
                    RunCase{"fringe_frequency_first", 300, 0.08, 0.0, 700, 80, 47, 0.5, 1, 0},
                    RunCase{"no_fringes", 300, 0.02, 0.02, 700, 0, 20, 0.5, 1, ERR_AUTO_FOCUS_FAILED},
                    RunCase{"tilt_beyond_max", 300, 0.05, 0.0, 700, 80, 20, 0.03, 1, ERR_AUTO_TILT_FAILED},
                    RunCase{"frames_lost", 300, 0.02, 0.02, 700, 80, 20, 0.5, 1, ERR_LOST_FRAME, 0, 25, 1000},
                    RunCase{"saturated", 300, 0.02, 0.02, 700, 80, 20, 0.5, 1, ERR_AUTO_FOCUS_FAILED, 0, 25, 0, 4}),
    [](const testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

// Neither focus nor tilt: nothing moves and nothing is acquired.
TEST(PhaseRunRules, NothingAskedDoesNothing) {
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  const double z0 = p.rig.z_uin();
  const acParms parms = p.parms();
  EXPECT_EQ(af_phase_auto_focus_and_tilt(p.rig.si, nullptr, &parms, nullptr, 0, 1e-5, 1, false, 1000, 700, 0, 50,
                                         false, 0, 1, 0.5, 20, 0, 0, 0.01, 0.01, 0, 0, 0, 0),
            0);
  EXPECT_EQ(p.rig.z_uin(), z0);
}

// Two tilt passes with offsets: the first takes the tilt out, the last leaves the offsets on the
// part. The coarse search aims at half the larger of the two minimum contrasts, and the run takes
// neither the automatic light level, the ramp calibration nor averaging from the caller.
TEST(PhaseRunRules, TheLastPassLeavesTheOffsetsAndTheSearchAimsAtTheLargerMinimum) {
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  AfRig& rig = p.rig;
  rig.focus_at(300);
  p.tilt_by(0.03, -0.02);
  const Found before(rig);
  acParms parms = p.parms();
  parms.sw_llc = 1, parms.ramp_cal = 1, parms.avg_count = 3;
  const windowInfo w{64, 48, 256, 192};
  const double depth_uin = rig.world.focus_scene.depth / kUin, tol = 0.004;
  fbmat fb;
  dm_init_fbmat(&fb);
  ASSERT_EQ(af_phase_auto_focus_and_tilt(rig.si, &w, &parms, &fb, 0, rig.world.pitch, p.lat_res_z(), true, depth_uin,
                                         700, 0, 15, true, 0, 2, 0.5, 20, 0.02, -0.01, tol, tol, 0, 0, 0, 1),
            0)
      << cap.text();
  EXPECT_NE(cap.text().find("targContr =  10\n"), std::string::npos) << cap.text();
  EXPECT_NEAR(p.roll_error(), -0.02, 2 * tol) << cap.text();
  EXPECT_NEAR(p.pitch_error(), 0.01, 2 * tol) << cap.text();
  Found(rig).expect_same(before, "two passes");
  dm_free_fbmat(&fb);
}

// The climb from the peak: +h and start - h both lower, so it goes back to the start; already
// good, it does not move.
TEST(PhaseRunRules, HillClimbProbes) {
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  AfRig& rig = p.rig;
  rig.focus_at(0);
  acParms parms = p.parms();
  fbmat fb;
  dm_init_fbmat(&fb);
  const windowInfo w{64, 48, 256, 192};
  const afContext cx{1};
  const double z0 = rig.z_uin(), depth = rig.world.focus_scene.depth / kUin;
  double pos = 0, contrast = -1;
  int32_t count = 0;
  bool moved = true;
  ASSERT_EQ(ac_acquire(rig.si, &parms, &w, &fb, nullptr), 0);
  ASSERT_EQ(af_adjust_axis(cx, rig.si, &parms, &w, &fb, 'Z', mc_adjust_focus, depth, 2000, 20, 0, &pos, &contrast,
                           &count, &moved),
            0);
  EXPECT_FALSE(moved);
  EXPECT_EQ(rig.z_uin(), z0);
  contrast = -1;
  ASSERT_EQ(af_adjust_axis(cx, rig.si, &parms, &w, &fb, 'Z', mc_adjust_focus, depth, 2000, 99, 0, &pos, &contrast,
                           &count, &moved),
            0)
      << cap.text();
  EXPECT_TRUE(moved);
  EXPECT_EQ(pos, 0);
  EXPECT_NEAR(rig.z_uin(), z0, 10);
  EXPECT_NE(cap.text().find("adjCount= 3"), std::string::npos) << cap.text();
  // A target beyond the limit fails with the axis's code.
  contrast = -1;
  EXPECT_EQ(af_adjust_axis(cx, rig.si, &parms, &w, &fb, 'R', mc_adjust_focus, depth, 100, 99, 0, &pos, &contrast,
                           &count, &moved),
            ERR_AUTO_TILT_FAILED);
  dm_free_fbmat(&fb);
}

// The climb's two limits on a contrast that keeps rising, whatever the camera shows: the eleventh
// move is refused (ten are made), and a target beyond the limit is refused on the negative side as
// on the positive one while one exactly at the limit is made.
TEST(PhaseRunRules, HillClimbStopsAfterTenMovesAndAtItsLimit) {
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  acParms parms = p.parms();
  fbmat fb;
  dm_init_fbmat(&fb);
  const windowInfo w{64, 48, 256, 192};
  const afContext cx{1};
  static std::vector<double> moves;
  const afMoveFn record = [](mcInfo*, double delta) {
    moves.push_back(delta);
    return 0;
  };
  const double h = 50;  // half the step
  struct Case {
    const char* name;
    char axis;
    double slope;       // contrast points per h of position
    double max_adjust;
    int result;
    std::vector<double> moved;
    const char* said;
  } const cases[] = {
      {"always higher upward", 'Z', 3, 1e9, ERR_AUTO_FOCUS_FAILED, std::vector<double>(10, h), "maxZ adjustments"},
      {"always higher upward in roll", 'R', 3, 1e9, ERR_AUTO_TILT_FAILED, std::vector<double>(10, h), "maxR adjustments"},
      {"higher downward, up to the limit", 'R', -3, 3 * h, ERR_AUTO_TILT_FAILED, {h, -2 * h, -h, -h}, "newR out of range"},
      {"higher upward, up to the limit", 'P', 3, 2 * h, ERR_AUTO_TILT_FAILED, {h, h}, "newP out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    moves.clear();
    double pos = 0, contrast = -1;
    int32_t count = 0;
    bool moved = false;
    const afJudge judge = [&](double* ct, int32_t* n) {
      *ct = 50 + c.slope * pos / h;
      *n = 1 << 20;
      return 0;
    };
    EXPECT_EQ(af_adjust_axis_by(cx, p.rig.si, &parms, &w, &fb, c.axis, record, 2 * h, c.max_adjust, 99, 0, &pos,
                                &contrast, &count, &moved, judge),
              c.result);
    EXPECT_EQ(moves, c.moved);
    EXPECT_NE(cap.text().find(c.said), std::string::npos) << cap.text();
  }
  dm_free_fbmat(&fb);
}

// The coarse walk on contrasts given by position (minimum contrast 40: a lobe from 2, the target
// 20; step 100): outward in a zig-zag until a lobe, then along the fitted slope once five points
// are in; the target ends it at once; ten evaluations after the lobe it goes back to the best
// point; it stops after fifty evaluations or before a position beyond the largest adjustment,
// and with that adjustment 800 uin or more the first move is a scan, not a step.
TEST(PhaseFocus, CoarseWalkZigZagsFollowsTheSlopeAndKeepsItsLimits) {
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  acParms parms = p.parms();
  parms.min_mod_count = 10;
  fbmat fb;
  dm_init_fbmat(&fb);
  const windowInfo w{64, 48, 256, 192};
  ASSERT_EQ(ac_acquire(p.rig.si, &parms, &w, &fb, nullptr), 0);
  const afContext cx{1};
  static std::vector<double> moves;
  const afMoveFn record = [](mcInfo*, double delta) {
    moves.push_back(delta);
    return 0;
  };
  auto tent = [](double base) { return [base](double z) { return base + 0.01 * std::max(0.0, 200 - std::fabs(z - 200)); }; };
  const std::vector<double> zigzag{100, -200, 300, -400, 500, -600};
  struct Case {
    const char* name;
    std::function<double(double)> contrast;
    int32_t count;
    double depth, max_adjust;
    int result;
    std::vector<double> moved;
    const char* said;
  } const cases[] = {
      {"no lobe: out to the limit, which is taken", [](double) { return 0.0; }, 1000, 200, 300, ERR_AUTO_FOCUS_FAILED,
       zigzag, "newZ out of range"},
      {"strong fringes on too few pixels are no lobe", [](double) { return 30.0; }, 9, 200, 300, ERR_AUTO_FOCUS_FAILED,
       zigzag, "newZ out of range"},
      {"strong fringes on enough pixels: done at once", [](double) { return 30.0; }, 10, 200, 300, 0, {}, nullptr},
      {"the target reached exactly, after a point above a third of the minimum",
       [](double z) { return z == 0 ? 2.5 : z == 100 ? 15 : z == -100 ? 5 : z == 200 ? 20 : 3; }, 1000, 200, 700, 0,
       {100, -200, 300}, nullptr},
      {"a lobe at the start: ten evaluations, the slope followed, back to the best", tent(2), 1000, 200, 700, 0,
       {100, -200, 300, -400, 500, 100, 100, 100, -900, 500}, "Return to peakContr"},
      {"the best point below the start: the slope turns the walk down at the fifth point",
       [](double z) { return 2 + 0.01 * std::max(0.0, 200 - std::fabs(z + 200)); }, 1000, 200, 700, 0,
       {100, -200, 300, -400, -100, -100, -100, -100, -100, 500}, "Return to peakContr"},
      {"the lobe one evaluation later", tent(1.99), 1000, 200, 700, 0,
       {100, -200, 300, -400, 500, 100, 100, 100, -900, 1000, -500}, "Return to peakContr"},
      {"fifty evaluations without a lobe", [](double) { return 0.0; }, 1000, 2, 799, ERR_AUTO_FOCUS_FAILED, {},
       "Too many coarse focus adjustments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    moves.clear();
    cap.clear();
    double focus = 0, contrast = -1;
    int32_t count = 0;
    const afJudge judge = [&](double* ct, int32_t* n) {
      *ct = c.contrast(focus);
      *n = c.count;
      return 0;
    };
    EXPECT_EQ(af_coarse_focus_lobes_by(cx, p.rig.si, &parms, &w, &fb, record, c.depth, c.max_adjust, 40, 0, &focus,
                                       &contrast, &count, judge),
              c.result);
    if (c.depth == 2) {
      // +1, -2, +3, ...: forty-nine steps between the fifty evaluations.
      ASSERT_EQ(moves.size(), 49u);
      for (size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i], (i % 2 ? -1.0 : 1.0) * double(i + 1)) << i;
    } else {
      EXPECT_EQ(moves, c.moved);
    }
    if (c.said) {
      EXPECT_NE(cap.text().find(c.said), std::string::npos) << cap.text();
    }
  }
  // From 800 uin of adjustment the first move is the fringe-contrast scan, not the walk's step.
  moves.clear();
  double focus = 0, contrast = -1;
  int32_t count = 0;
  const afJudge none = [](double* ct, int32_t* n) {
    *ct = 0, *n = 0;
    return 0;
  };
  cap.clear();
  (void)af_coarse_focus_lobes_by(cx, p.rig.si, &parms, &w, &fb, record, 200, 800, 40, 0, &focus, &contrast, &count,
                                 none);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(cap.text().find("newZ = "), std::string::npos) << cap.text();
  dm_free_fbmat(&fb);
}

// Candidates of the magnitude search without fringes: all contrasts equal, so the last candidate
// is the peak and the stage stays there.
TEST(PhaseTilt, MagnitudeSearchCandidates) {
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  AfRig& rig = p.rig;
  rig.world.b = 0;
  acParms parms = p.parms();
  fbmat fb;
  dm_init_fbmat(&fb);
  const windowInfo w{64, 48, 256, 192};
  const afContext cx{1};
  struct Case {
    double a, b, end_roll, end_pitch;
    int n;
  } cases[] = {{0.2, 0, -0.2, 0, 2}, {0, 0.1, 0, -0.1, 2}, {0.1, 0.05, -0.1, 0.05, 4}};
  for (const Case& c : cases) {
    cap.clear();
    const double r0 = rig.roll(), p0 = rig.pitch();
    double roll = 0, pitch = 0, contrast = 0;
    int32_t count = 0;
    ASSERT_EQ(af_adjust_tilt_mag(cx, rig.si, &parms, &w, &fb, c.a, c.b, 20, &roll, &pitch, 0.5, &contrast, &count, 0),
              0);
    EXPECT_NE(cap.text().find("      nPos = " + std::to_string(c.n) + "\n"), std::string::npos);
    EXPECT_EQ(cap.text().find("returning to peak"), std::string::npos);
    EXPECT_NEAR(rig.roll() - r0, c.end_roll, 1e-4);
    EXPECT_NEAR(rig.pitch() - p0, c.end_pitch, 1e-4);
    EXPECT_NEAR(roll, c.end_roll, 1e-9);
    EXPECT_NEAR(pitch, c.end_pitch, 1e-9);
  }
  double roll = 0, pitch = 0, contrast = 0;
  int32_t count = 0;
  EXPECT_EQ(af_adjust_tilt_mag(cx, rig.si, &parms, &w, &fb, 0, 0, 20, &roll, &pitch, 0.5, &contrast, &count, 0),
            ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(af_adjust_tilt_mag(cx, rig.si, &parms, &w, &fb, 0.6, 0, 20, &roll, &pitch, 0.5, &contrast, &count, 0),
            ERR_AUTO_TILT_FAILED);
  dm_free_fbmat(&fb);
}

// The stage may go as far as the largest adjustment and no further: a candidate exactly there is
// tried, a correction beyond it is refused with its line and no move.
TEST(PhaseTilt, TheLargestAdjustmentIsReachedNotPassed) {
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  AfRig& rig = p.rig;
  rig.world.b = 0;
  acParms parms = p.parms();
  fbmat fb;
  dm_init_fbmat(&fb);
  const windowInfo w{64, 48, 256, 192};
  const afContext cx{1};
  double roll = 0, pitch = 0, contrast = 0;
  int32_t count = 0;
  EXPECT_EQ(af_adjust_tilt_mag(cx, rig.si, &parms, &w, &fb, 0, 0.5, 20, &roll, &pitch, 0.5, &contrast, &count, 0), 0)
      << cap.text();
  EXPECT_EQ(cap.text().find("out of range"), std::string::npos) << cap.text();
  roll = 0, pitch = 0;
  cap.clear();
  EXPECT_EQ(af_adjust_tilt_mag(cx, rig.si, &parms, &w, &fb, 0, 0.5001, 20, &roll, &pitch, 0.5, &contrast, &count, 0),
            ERR_AUTO_TILT_FAILED);
  EXPECT_NE(cap.text().find("      newPitch[0] =  0.5001 out of range\n"), std::string::npos) << cap.text();
  // A measured error whose correction would pass the largest adjustment.
  rig.world.b = 80;  // fringes again, as the rig starts
  rig.focus_at(0);
  p.tilt_by(0.002, 0);
  ASSERT_EQ(ac_acquire(rig.si, &parms, &w, &fb, nullptr), 0);
  roll = 0, pitch = 0;
  bool adjusted = true;
  const double r0 = rig.roll(), p0 = rig.pitch();
  cap.clear();
  EXPECT_EQ(af_remove_tilt(cx, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, 0.001, false, 0, 0,
                           0.0005, 0.0005, 0, 0, 0),
            ERR_AUTO_TILT_FAILED);
  EXPECT_FALSE(adjusted);
  EXPECT_NE(cap.text().find(" out of range\n"), std::string::npos) << cap.text();
  EXPECT_EQ(rig.roll(), r0);
  EXPECT_EQ(rig.pitch(), p0);
  // The same frames measured again: a correction that ends exactly at the largest adjustment is
  // made.
  roll = 0, pitch = 0;
  ASSERT_EQ(af_remove_tilt(cx, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, 1, false, 0, 0, 0.0005,
                           0.0005, 0, 0, 0),
            0);
  const double reached = std::max(std::fabs(roll), std::fabs(pitch));
  ASSERT_GT(reached, 0.001);
  roll = 0, pitch = 0;
  cap.clear();
  EXPECT_EQ(af_remove_tilt(cx, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, reached, false, 0, 0,
                           0.0005, 0.0005, 0, 0, 0),
            0)
      << cap.text();
  EXPECT_TRUE(adjusted);
  // The pitch has the same limit.
  p.tilt_by(0, 0.002);
  ASSERT_EQ(ac_acquire(rig.si, &parms, &w, &fb, nullptr), 0);
  roll = 0, pitch = 0;
  cap.clear();
  const double r1 = rig.roll(), p1 = rig.pitch();
  EXPECT_EQ(af_remove_tilt(cx, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, 0.001, false, 0, 0,
                           0.0005, 0.0005, 0, 0, 0),
            ERR_AUTO_TILT_FAILED);
  EXPECT_NE(cap.text().find("      newPitch = "), std::string::npos) << cap.text();
  EXPECT_EQ(rig.roll(), r1);
  EXPECT_EQ(rig.pitch(), p1);
  dm_free_fbmat(&fb);
}

// The finer grab: camera mode 0 with a second mode and sampling 2 gives scale 4; the mode, the
// sampling and the light level are given back.
TEST(PhaseTilt, HigherResolution) {
  sysInfo si{};
  struct Case {
    int type, slot, modes, sample;
    bool possible;
    int scale;
  } cases[] = {{20, 0, 2, 2, true, 4}, {20, 0, 2, 1, true, 2}, {20, 1, 2, 3, true, 3},
               {20, 1, 2, 1, false, 1}, {6, 2, 3, 2, false, 1}, {20, 0, 1, 1, false, 1}};
  for (const Case& c : cases) {
    si.cameraType = c.type, si.acqModeSlot = int8_t(c.slot), si.primaryModeCount = c.modes;
    si.acqSubsample = int8_t(c.sample);
    int32_t scale = 0;
    EXPECT_EQ(af_higher_res_possible(&si, &scale), c.possible) << c.type << " " << c.slot << " " << c.sample;
    EXPECT_EQ(scale, c.scale);
  }
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  AfRig& rig = p.rig;
  // Sampling 2 in the 60 Hz mode: the finer frame is the same mode unsampled.
  acqWindowSettings req{1, 0, 2, {}};
  ASSERT_EQ(pl_set_acq_window(rig.si, nullptr, &req, nullptr, nullptr), 0);
  ASSERT_EQ(pl_update_sysinfo(rig.si, 0), 0);
  const Found before(rig);
  const int8_t sample = rig.si->acqSubsample;
  int32_t scale = 0;
  ASSERT_TRUE(af_higher_res_possible(rig.si, &scale));
  fbmat fb;
  dm_init_fbmat(&fb);
  const windowInfo big{int16_t(16 * scale), int16_t(16 * scale), int16_t(64 * scale), int16_t(48 * scale)};
  ASSERT_EQ(af_higher_res_grab(afContext{}, rig.si, &big, &fb), 0) << cap.text();
  EXPECT_EQ(fb.window.width, big.width);
  EXPECT_EQ(fb.n_buckets, 1);
  Found(rig).expect_same(before, "higher resolution grab");
  EXPECT_EQ(rig.si->acqSubsample, sample);
  dm_free_fbmat(&fb);
}

// In the full mode the finer frame is the second mode's: the light goes up by 500 for it, the
// device is set up in that mode for the grab, and afterwards the device and the record are back
// in the full mode and the light where it was, after a grab that fails as after one that works,
// and at debug level 2 (live video stopped in place of the reset) as below it.
TEST(PhaseTilt, HigherResolutionGrabSwitchesTheDeviceAndBack) {
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  AfRig& rig = p.rig;
  sysInfo* si = rig.si;
  acqWindowSettings full{0, 0, 1, {}};
  ASSERT_EQ(pl_set_acq_window(si, nullptr, &full, nullptr, nullptr), 0);
  ASSERT_EQ(pl_update_sysinfo(si, 0), 0);
  ASSERT_GT(si->primaryModeCount, 1);
  const uint32_t mode0 = si->modeIds[0];
  ASSERT_NE(mode0, si->modeIds[1]);
  ASSERT_EQ(acq_library()->GetCurrentInputMode(), mode0);
  const int16_t width0 = si->acqWidth;
  const Found before(rig);
  const int level = inst_current_camera(si)->light_level;
  int32_t scale = 0;
  ASSERT_TRUE(af_higher_res_possible(si, &scale));
  EXPECT_EQ(scale, 2);
  struct Case {
    const char* what;
    int debug;
    int16_t width;  // of the window at the finer scale
    bool ok;
  } cases[] = {{"grab", 0, 128, true}, {"grab at debug level 2", 2, 128, true}, {"failed grab", 0, 1000, false},
               {"failed grab at debug level 2", 2, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fbmat fb;
    dm_init_fbmat(&fb);
    const windowInfo win{32, 32, c.width, 96};
    const int e = af_higher_res_grab(afContext{c.debug}, si, &win, &fb);
    if (c.ok) {
      ASSERT_EQ(e, 0) << cap.text();
      // The second mode's 8-bit pixels, lit 500 counts brighter.
      EXPECT_EQ(fb.elem_res, 8);
      EXPECT_EQ(fb.window.width, c.width);
    } else {
      EXPECT_NE(e, 0);
    }
    EXPECT_EQ(acq_library()->GetCurrentInputMode(), mode0);
    EXPECT_EQ(uint32_t(si->openInputMode), mode0);
    EXPECT_EQ(si->acqModeSlot, 0);
    EXPECT_EQ(si->acqSubsample, 1);
    EXPECT_EQ(si->acqWidth, width0);
    EXPECT_EQ(inst_current_camera(si)->light_level, level);
    Found(rig).expect_same(before, c.what);
    dm_free_fbmat(&fb);
  }
  // Live video running: the grabber's reset refuses (and the grab with it), touching nothing;
  // at debug level 2 live video is stopped and the grab is made.
  for (int debug : {0, 2}) {
    SCOPED_TRACE(debug);
    ASSERT_EQ(pl_set_live(si, 1), 0);
    const uint32_t live_mode = acq_library()->GetCurrentInputMode();
    fbmat fb;
    dm_init_fbmat(&fb);
    const windowInfo win{32, 32, 128, 96};
    const int e = af_higher_res_grab(afContext{debug}, si, &win, &fb);
    EXPECT_EQ(e, debug ? 0 : ERR_INVALID_PARAM) << cap.text();
    EXPECT_EQ(si->acqRunning, debug ? 0 : 1);
    EXPECT_EQ(acq_library()->GetCurrentInputMode(), debug ? mode0 : live_mode);
    EXPECT_EQ(si->acqModeSlot, 0);
    EXPECT_EQ(si->acqSubsample, 1);
    EXPECT_EQ(si->acqWidth, width0);
    EXPECT_EQ(inst_current_camera(si)->light_level, level);
    dm_free_fbmat(&fb);
    ASSERT_EQ(pl_set_live(si, 0), 0);
  }
}

// ---- kernels on frames of known modulation ----

struct Frames {
  fbmat fb;
  Frames(int w, int h, int n, int elem_size, int elem_res) {
    dm_init_fbmat(&fb);
    fb.elem_size = elem_size, fb.elem_res = elem_res;
    const windowInfo win{0, 0, int16_t(w), int16_t(h)};
    EXPECT_EQ(dm_resize_fbmat(&fb, &win, n, 0), 0);
  }
  ~Frames() { dm_free_fbmat(&fb); }
  void set(int k, int x, int y, int v) {
    const size_t i = size_t(y) * fb.stored.width + x;
    if (fb.elem_size == 1) static_cast<uint8_t*>(fb.blocks[k])[i] = uint8_t(v);
    else static_cast<uint16_t*>(fb.blocks[k])[i] = uint16_t(v);
  }
};

// A + B(x, y) cos(phi + k 90 degrees): the modulation of four frames a quarter fringe apart is
// 2 B, so the contrast is 100 x mean(2 B) / full scale over the pixels the sampling grid visits.
TEST(PhaseContrast, ModulationOfTheChosenFramesOnTheSamplingGrid) {
  const afContext cx{};
  struct Case {
    int w, h, n, elem_size, bits, step;
  } cases[] = {{127, 128, 5, 2, 12, 1}, {128, 128, 5, 2, 12, 2}, {200, 150, 10, 1, 8, 2}, {200, 200, 10, 2, 12, 3},
               {300, 240, 5, 1, 8, 4}, {255, 128, 9, 1, 8, 2}, {256, 128, 5, 1, 8, 3}, {255, 256, 5, 1, 8, 3},
               {256, 256, 5, 1, 8, 4}, {217, 151, 5, 1, 8, 2}, {255, 257, 5, 1, 8, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    Frames f(c.w, c.h, c.n, c.elem_size, c.bits);
    const int full = (1 << c.bits) - 1;
    const double a = full * 0.45;
    // Ten frames step 45 degrees, so frames 0, 2, 4, 6 are the quarter-fringe set.
    const double per_frame = c.n >= 10 ? kPi / 4 : kPi / 2;
    double sum = 0;
    int n = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const double b = full * ((x + y) % 2 ? 0.1 : 0.3);
        for (int k = 0; k < c.n; ++k) f.set(k, x, y, int(std::lround(a + b * std::cos(0.3 * x + 0.2 * y + k * per_frame))));
        if (x % c.step == 0 && y % c.step == 0) sum += 2 * b, ++n;
      }
    double contrast = 0;
    int32_t count = 0;
    ASSERT_EQ(af_contrast(cx, &f.fb, 10, &contrast, &count), 0);
    EXPECT_NEAR(contrast, 100 * sum / n / full, 0.5);
    EXPECT_EQ(count, n * c.step * c.step);
    // A saturated sample in any one of the four frames takes the pixel out; with ten frames
    // frame 3 is not one of them.
    if (c.n >= 10) {
      for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) f.set(3, x, y, full);
      double again = 0;
      ASSERT_EQ(af_contrast(cx, &f.fb, 10, &again, &count), 0);
      EXPECT_EQ(again, contrast);
    }
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) f.set(c.n >= 10 ? 6 : 3, x, y, full);
    ASSERT_EQ(af_contrast(cx, &f.fb, 10, &contrast, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(contrast, 0);
  }
  Frames three(16, 16, 3, 2, 12);
  double contrast = 0;
  int32_t count = 0;
  EXPECT_EQ(af_contrast(cx, &three.fb, 10, &contrast, &count), ERR_PARAM_OUT_OF_RANGE);
  // The threshold is on |d1| + |d2| and includes its value; a value one below full scale still
  // counts. I0 - I2 = 6 and I1 - I3 = -4 on every pixel: modulation sqrt(52).
  for (auto [threshold, top, valid] : {std::tuple{10, 4094, true}, std::tuple{11, 4094, false}, std::tuple{10, 4095, false}}) {
    Frames edge(16, 16, 4, 2, 12);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        edge.set(0, x, y, top);
        edge.set(1, x, y, 4000);
        edge.set(2, x, y, top - 6);
        edge.set(3, x, y, 4004);
      }
    ASSERT_EQ(af_contrast(cx, &edge.fb, threshold, &contrast, &count), 0);
    EXPECT_EQ(count, valid ? 256 : 0) << threshold << " " << top;
    EXPECT_NEAR(contrast, valid ? 100 * std::sqrt(52.0) / 4095 : 0, 1e-9) << threshold << " " << top;
  }
  // The 5 % and 8 % thresholds truncate: 255 x 5 / 100 = 12.75, 4095 x 8 / 100 = 327.6.
  for (auto [bits, percent, want] : {std::tuple{8, 5, 12}, std::tuple{8, 8, 20}, std::tuple{12, 5, 204}, std::tuple{12, 8, 327},
                                     std::tuple{10, 5, 51}}) {
    Frames t(4, 4, 4, bits > 8 ? 2 : 1, bits);
    EXPECT_EQ(af_threshold(&t.fb, percent), want) << bits << " bits, " << percent << " %";
  }
  Frames no_bits(16, 16, 5, 2, 12);
  no_bits.fb.elem_res = 0;
  EXPECT_EQ(af_contrast(cx, &no_bits.fb, 10, &contrast, &count), ERR_BAD_PARAM);
}

// The strongest fringe of six rows and six columns of a frame of tilt fringes: the frequency equals
// numpy's peak of the same profiles' power spectrum (Hann window, padded to a power of two), and
// the magnitude atan(f lambda / (2 res)) the tilt the fringes were drawn from.
TEST(PhaseTilt, MagnitudeFromTheFringeFrequency) {
  install_kernels();
  const afContext cx{};
  const double lambda = 632.8e-9, res = 20e-6;
  const int w = 256, h = 200;
  struct Case {
    double roll, pitch;
  } cases[] = {{0.2, 0.0}, {0.0, -0.15}, {0.1, 0.3},
               // one fringe across the rows: the lowest bin of the spectrum, which the search admits
               {std::atan(lambda / (2 * w * res)) * 180 / kPi, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.roll) + ", " + std::to_string(c.pitch));
    Frames f(w, h, 1, 1, 8);
    const double fx = 2 * std::tan(c.roll * kPi / 180) * res / lambda, fy = 2 * std::tan(c.pitch * kPi / 180) * res / lambda;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) f.set(0, x, y, int(std::lround(120 + 100 * std::cos(2 * kPi * (fx * x + fy * y)))));
    // Saturated columns at the left edge are no data.
    double roll = 0, pitch = 0;
    ASSERT_EQ(af_calc_tilt_fb(cx, &f.fb, lambda, res, &roll, &pitch), 0);
    // numpy on the same profiles
    TempDir dir;
    const std::string in = dir / "rows.txt", out = dir / "peaks.txt";
    {
      std::ofstream o(in);
      for (int dirn = 0; dirn < 2; ++dirn) {
        slice s[6];
        for (slice& p : s) dm_init_slice(&p);
        ASSERT_EQ(af_get_fb_slices(&f.fb, nullptr, 6, dirn == 1, s), 0);
        for (slice& p : s) {
          o << dirn;
          for (int i = 0; i < p.count; ++i) o << ' ' << p.items[i].z;
          o << '\n';
          dm_free_slice(&p);
        }
      }
    }
    const std::string py =
        "import numpy as np,sys\n"
        "best={0:(0,0),1:(0,0)}\n"
        "for line in open(sys.argv[1]):\n"
        "  v=line.split(); d=int(v[0]); z=np.array([float(t) for t in v[1:]]); n=len(z)\n"
        "  N=1<<int(np.ceil(np.log2(n)))\n"
        "  z=np.concatenate([z-np.round(z.mean()),np.zeros(N-n)])*(1-np.cos(2*np.pi*np.arange(N)/(N-1)))\n"
        "  p=np.abs(np.fft.fft(z))**2\n"
        "  k=1+int(np.argmax(p[1:N//2]))\n"
        "  if p[k]*N/ p[1:N//2].sum() < 100: continue\n"
        "  if p[k]>best[d][0]: best[d]=(p[k],k*n/N/n)\n"
        "open(sys.argv[2],'w').write('%.9g %.9g\\n'%(best[0][1],best[1][1]))\n";
    const std::string script = dir / "peak.py";
    std::ofstream(script) << py;
    ASSERT_EQ(std::system(("/usr/bin/python3 " + script + " " + in + " " + out).c_str()), 0);
    double f_rows = 0, f_cols = 0;
    std::ifstream(out) >> f_rows >> f_cols;
    const double want_roll = std::atan(f_rows * lambda / 2 / res) * 180 / kPi;
    const double want_pitch = std::atan(f_cols * lambda / 2 / res) * 180 / kPi;
    EXPECT_NEAR(roll, want_roll, 1e-6);
    EXPECT_NEAR(pitch, want_pitch, 1e-6);
    // Within a bin of the drawn tilt: one bin is 1 / 256 cycles per pixel.
    const double bin = std::atan(1.0 / 256 * lambda / 2 / res) * 180 / kPi;
    EXPECT_NEAR(roll, std::fabs(c.roll), bin);
    EXPECT_NEAR(pitch, std::fabs(c.pitch), bin);
  }
  // All points saturated: no peak, magnitude 0.
  Frames sat(64, 64, 1, 1, 8);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) sat.set(0, x, y, 255);
  double roll = 1, pitch = 1;
  ASSERT_EQ(af_calc_tilt_fb(cx, &sat.fb, lambda, res, &roll, &pitch), 0);
  EXPECT_EQ(roll, 0);
  EXPECT_EQ(pitch, 0);
  const windowInfo outside{32, 32, 64, 64};
  slice s[6];
  EXPECT_EQ(af_get_fb_slices(&sat.fb, &outside, 6, false, s), ERR_IMPROPER_WINDOW);
}

// The tilt within tolerance in a pass that is not the last stays; in the last pass the offsets are
// left on the part, measured from the simulator's level.
TEST(PhaseTilt, RemovalPassesAndOffsets) {
  CapturePrintf cap;
  PhaseAfRig p;
  ASSERT_EQ(p.result, 0);
  AfRig& rig = p.rig;
  rig.focus_at(0);
  p.tilt_by(0.002, -0.001);
  acParms parms = p.parms();
  fbmat fb;
  dm_init_fbmat(&fb);
  const windowInfo w{64, 48, 256, 192};
  const afContext cx{1};
  ASSERT_EQ(ac_acquire(rig.si, &parms, &w, &fb, nullptr), 0);
  double roll = 0, pitch = 0;
  bool adjusted = true;
  const double r0 = rig.roll();
  ASSERT_EQ(af_remove_tilt(cx, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, 0.5, false, 0.01, 0.01,
                           0.005, 0.005, 0, 0, 0),
            0)
      << cap.text();
  EXPECT_FALSE(adjusted);
  EXPECT_NE(cap.text().find("      tilt ok\n"), std::string::npos);
  EXPECT_EQ(rig.roll(), r0);
  ASSERT_EQ(af_remove_tilt(cx, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, 0.5, true, 0.01, -0.02,
                           0.005, 0.005, 0, 0, 0),
            0);
  EXPECT_TRUE(adjusted);
  EXPECT_NEAR(p.roll_error(), -0.01, 1e-3);
  EXPECT_NEAR(p.pitch_error(), 0.02, 1e-3);
  EXPECT_NEAR(roll, rig.roll() - r0, 1e-4);
  // A roll error of 0.012 with offset 0.01 and tolerance 0.005: a pass that is not the last
  // corrects the raw error; with the offsets counted in every pass (the slider's) nothing moves.
  p.tilt_by(-0.012, 0);  // a measured roll error of +0.012
  ASSERT_EQ(ac_acquire(rig.si, &parms, &w, &fb, nullptr), 0);
  afTiltArea always;
  always.restrict = [](datamat*) { return 0; };
  always.offsets_always = true;
  const double r1 = rig.roll();
  ASSERT_EQ(af_remove_tilt_by(cx, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, 0.5, true, 0.01, 0,
                              0.005, 0.005, 0, 0, 0, &always),
            0);
  EXPECT_FALSE(adjusted);
  EXPECT_EQ(rig.roll(), r1);
  ASSERT_EQ(af_remove_tilt(cx, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, 0.5, false, 0.01, 0,
                           0.005, 0.005, 0, 0, 0),
            0);
  EXPECT_TRUE(adjusted);
  EXPECT_NEAR(p.roll_error(), 0, 1e-3);
  dm_free_fbmat(&fb);
}

// Debugged, the routine logs its acquisition settings field by field; at the interactive level it
// still corrects the tilt whatever the console holds, asking nothing.
TEST(PhaseTilt, DebugLevelsLogTheSettingsAndMoveWithoutAsking) {
  {
    CapturePrintf cap;
    PhaseAfRig p;
    ASSERT_EQ(p.result, 0);
    acParms parms = p.parms();
    parms.target_intens = 0.45, parms.target_range = 0.1;
    (void)af_phase_auto_focus_and_tilt(p.rig.si, nullptr, &parms, nullptr, 0, 1e-5, 1, false, 1000, 700, 0, 50, false,
                                       0, 1, 0.5, 20, 0, 0, 0.01, 0.01, 0, 0, 0, 1);
    auto line = [](const char* name, const std::string& value) {
      return "      " + std::string(name) + std::string(14 - std::strlen(name), ' ') + " = " + value + "\n";
    };
    auto n = [](long long v) { return std::to_string(v); };
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%06x", unsigned(reinterpret_cast<uintptr_t>(parms.mask) & 0xFFFFFFFFu));
    const std::string want =
        "      acParms:\n" + line("mask", parms.mask ? mask : "000000") + line("n_buckets", n(parms.n_buckets)) +
        line("ramp_mux", n(parms.ramp_mux)) + line("ramp_cal", n(parms.ramp_cal)) +
        line("ramp_gain", n(parms.ramp_gain)) + line("ramp_gain_dflt", n(parms.ramp_gain_dflt)) +
        line("sfac_limit", n(parms.sfac_limit)) + line("target_intens", "0.450") + line("target_range", "0.100") +
        line("sw_llc", n(parms.sw_llc)) + line("light_level", n(parms.light_level)) +
        line("min_mod", n(parms.min_mod)) + line("min_mod_count", n(parms.min_mod_count)) +
        line("n_sat_skip", n(parms.n_sat_skip)) + line("n_bright_skip", n(parms.n_bright_skip)) +
        line("do_avg", n(parms.do_avg)) + line("avg_count", n(parms.avg_count)) +
        line("avg_keep_sat", n(parms.avg_keep_sat)) + line("awm_enable", n(parms.awm_enable));
    EXPECT_NE(cap.text().find(want), std::string::npos) << cap.text() << "\nwanted\n" << want;
  }
  const struct {
    const char* answer;  // null: no console
  } rows[] = {{"n\n"}, {nullptr}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer ? r.answer : "no console");
    CapturePrintf cap;
    PhaseAfRig p;
    ASSERT_EQ(p.result, 0);
    AfRig& rig = p.rig;
    rig.focus_at(0);
    p.tilt_by(0.01, 0);
    acParms parms = p.parms();
    fbmat fb;
    dm_init_fbmat(&fb);
    const windowInfo w{64, 48, 256, 192};
    ASSERT_EQ(ac_acquire(rig.si, &parms, &w, &fb, nullptr), 0);
    FILE* in = std::tmpfile();
    FILE* out = std::tmpfile();
    if (r.answer) std::fputs(r.answer, in);
    std::rewind(in);
    u_prompt_streams(in, out);
    double roll = 0, pitch = 0;
    bool adjusted = false;
    const double r0 = rig.roll();
    const int e = af_remove_tilt(afContext{2}, rig.si, &fb, 0, p.lat_res_z(), 12, &roll, &pitch, &adjusted, 0.5,
                                 false, 0, 0, 0.001, 0.001, 0, 0, 0);
    u_prompt_streams(nullptr, nullptr);
    EXPECT_EQ(e, 0) << cap.text();
    EXPECT_TRUE(adjusted);
    EXPECT_NE(rig.roll(), r0);
    EXPECT_NE(cap.text().find("      tilt adjusted\n"), std::string::npos) << cap.text();
    char asked[256] = {};
    std::rewind(out);
    EXPECT_EQ(std::fgets(asked, sizeof asked, out), nullptr) << "asked: " << asked;
    // The interactive level also lists the connection settings (60 as a float is 0x42700000) and
    // the data window the tilt is fitted over (the frames' 256 x 192).
    EXPECT_NE(cap.text().find("      discon_filter   = 60 (0x42700000)\n"), std::string::npos) << cap.text();
    EXPECT_NE(cap.text().find("      width  =  256\n      height =  192\n"), std::string::npos) << cap.text();
    std::fclose(in);
    std::fclose(out);
    dm_free_fbmat(&fb);
  }
}

// At the interactive level the coarse focus walk takes the positions it names, whatever the
// console holds, and asks nothing; the level lists the frame buffer and the walk's contrast
// points, and the call's log opens with a time-stamped separator.
TEST(PhaseFocus, TheInteractiveLevelWalksWithoutAsking) {
  const struct {
    const char* answer;  // null: no console
    int result;
  } rows[] = {{nullptr, 0}, {"99999\n", 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.answer ? r.answer : "no console");
    CapturePrintf cap;
    PhaseAfRig p;
    ASSERT_EQ(p.result, 0);
    AfRig& rig = p.rig;
    // Below focus by more than the depth: the walk steps before it sees fringes.
    rig.world.focus_scene.depth = 8e-6;
    rig.focus_at(-700);
    const double depth_uin = rig.world.focus_scene.depth / kUin;
    const acParms parms = p.parms();
    const windowInfo w{64, 48, 256, 192};
    FILE* in = std::tmpfile();
    FILE* out = std::tmpfile();
    if (r.answer) std::fputs(r.answer, in);
    std::rewind(in);
    u_prompt_streams(in, out);
    fbmat fb;
    dm_init_fbmat(&fb);
    const int e = af_phase_auto_focus_and_tilt(rig.si, &w, &parms, &fb, 0, rig.world.pitch, p.lat_res_z(), true,
                                               depth_uin, 790, 0, 60, false, 0, 1, 0.5, 20, 0, 0, 0.004, 0.004, 0, 0,
                                               0, 2);
    u_prompt_streams(nullptr, nullptr);
    EXPECT_EQ(e, r.result) << tb_err_name(e) << "\n" << cap.text();
    const std::string log = cap.text();
    EXPECT_NE(log.find("      newZ = "), std::string::npos) << log;
    char asked[256] = {};
    std::rewind(out);
    EXPECT_EQ(std::fgets(asked, sizeof asked, out), nullptr) << "asked: " << asked;
    EXPECT_EQ(log.find("newZ out of range"), std::string::npos) << log;
    // "YYYY-MM-DD hh:mm:ss " and 52 '=' open the call's log.
    const std::regex separator("\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ={52}\n");
    EXPECT_TRUE(std::regex_search("\n" + log, separator)) << log;
    if (r.result == 0) {
      EXPECT_LE(std::fabs(rig.focus_error_uin()), depth_uin / 4) << log;
    }
    // The buffer as acquired (its window the one asked for) and one line per point walked.
    EXPECT_NE(log.find("      [ window\n      x      =   64\n"), std::string::npos) << log;
    size_t points = 0, contrasts = 0;
    const size_t begin = log.find("BEGIN af_coarse_focus_lobes"), end = log.find("END   af_coarse_focus_lobes");
    ASSERT_LT(begin, end);
    std::istringstream lines(log.substr(begin, end - begin));
    for (std::string line; std::getline(lines, line);) {
      if (line.find("      contr = ") == 0) ++contrasts;
      if (line.size() == 6 + 20 + 5 + 20 && line.find_first_not_of(" 0123456789.-") == std::string::npos) ++points;
    }
    EXPECT_GT(points, 0u);
    EXPECT_EQ(points, contrasts) << log;
    std::fclose(in);
    std::fclose(out);
    dm_free_fbmat(&fb);
  }
}

}  // namespace

}  // namespace autofocus_phase_test
