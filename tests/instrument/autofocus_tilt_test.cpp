// The intensity tilt searches and the automatic find of focus and tilt on the simulated stage: the
// part returns the most light at a roll and pitch the simulator chooses, so every search is judged
// by where the simulator put the peak, and every exit by the state it leaves in the simulator.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "autofocus_rig.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/autofocus/autofocus.h"
#include "support/capture_printf.h"

namespace autofocus_tilt_test {

namespace {

using namespace af_rig;

// The brightest tilt at (roll0 + roll, pitch0 + pitch) of where the stage stands now.
void peak_at(AfRig& rig, double roll, double pitch) {
  rig.world.focus_scene.roll_level = rig.roll() + roll;
  rig.world.focus_scene.pitch_level = rig.pitch() + pitch;
  rig.world.focus_scene.light_width = 2.0;
}

struct LogLine {
  double roll, pitch, total;
};
std::vector<LogLine> read_log(const std::string& path) {
  std::vector<LogLine> out;
  std::ifstream f(path);
  LogLine l{};
  while (f >> l.roll >> l.pitch >> l.total) out.push_back(l);
  return out;
}

struct TiltCase {
  const char* name;
  bool live;
  double peak_roll, peak_pitch;  // from the start
  double probe, fine, max_adjust, roll_offset, pitch_offset;
  int abort_after;  // the n-th abort check aborts (0 never)
  int result;
  double tolerance;  // of the final tilt from the peak plus the offsets; < 0 unchecked
};

// A case prints as its name: gtest would otherwise print its bytes, the padding among them.
void PrintTo(const TiltCase& c, std::ostream* os) { *os << c.name; }

class TiltSearch : public testing::TestWithParam<TiltCase> {};

TEST_P(TiltSearch, EndsAtTheSimulatedPeakAndRestoresWhatItChanged) {
  const TiltCase c = GetParam();
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  peak_at(rig, c.peak_roll, c.peak_pitch);
  if (c.live) { ASSERT_EQ(fg_set_live(rig.si, 1), 0); }
  g_abort_after = c.abort_after;
  const Found before(rig);
  const double roll0 = rig.roll(), pitch0 = rig.pitch();
  const windowInfo w{16, 16, 280, 200};
  const int e = c.live ? af_intensity_tilt_live(rig.si, &w, c.probe, c.fine, c.max_adjust, c.roll_offset,
                                                c.pitch_offset, 0)
                       : af_intensity_tilt(rig.si, &w, false, c.probe, c.fine, c.max_adjust, c.roll_offset,
                                           c.pitch_offset, 0);
  EXPECT_EQ(e, c.result) << tb_err_name(e);
  Found(rig).expect_same(before, c.name);
  if (c.tolerance >= 0) {
    EXPECT_NEAR(rig.roll(), rig.world.focus_scene.roll_level + c.roll_offset, c.tolerance);
    EXPECT_NEAR(rig.pitch(), rig.world.focus_scene.pitch_level + c.pitch_offset, c.tolerance);
  }
  if (c.result == ERR_PARAM_OUT_OF_RANGE) {
    EXPECT_EQ(rig.roll(), roll0);
    EXPECT_EQ(rig.pitch(), pitch0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TiltSearch,
    testing::Values(TiltCase{"climb", false, 0.8, -0.6, 0.5, 0.25, 2, 0, 0, 0, 0, 0.25},
                    TiltCase{"negative_steps", false, -0.7, 0.4, -0.5, -0.25, 2, 0, 0, 0, 0, 0.25},
                    TiltCase{"offsets", false, 0.8, -0.6, 0.5, 0.25, 2, 0.1, -0.2, 0, 0, 0.25},
                    TiltCase{"abort", false, 0.8, -0.6, 0.5, 0.25, 2, 0, 0, 3, ERR_TIDEBASE_ABORTED, -1},
                    TiltCase{"max_below_step", false, 0.8, -0.6, 0.5, 0.25, 0.2, 0, 0, 0, ERR_PARAM_OUT_OF_RANGE, -1},
                    TiltCase{"plane_fit_fails", false, 0.8, -0.6, 0, 0.25, 2, 0, 0, 0, ERR_AUTO_TILT_FAILED, -1},
                    TiltCase{"live", true, 0.8, -0.6, 0.5, 0.25, 2, 0, 0, 0, 0, 0.08},
                    TiltCase{"live_offsets", true, -0.6, 0.3, 0.5, 0.25, 2, 0.1, -0.2, 0, 0, 0.08},
                    TiltCase{"live_abort", true, 0.8, -0.6, 0.5, 0.25, 2, 0, 0, 5, ERR_TIDEBASE_ABORTED, -1},
                    TiltCase{"live_max_below_step", true, 0.8, -0.6, 0.5, 0.25, 0.2, 0, 0, 0, ERR_PARAM_OUT_OF_RANGE,
                             -1},
                    TiltCase{"live_plane_fit_fails", true, 0.8, -0.6, 0, 0.25, 2, 0, 0, 0, ERR_AUTO_TILT_FAILED, -1}),
    [](const testing::TestParamInfo<TiltCase>& i) { return std::string(i.param.name); });

TEST(TiltSearchRules, MeasurementSequenceLogAndRefusals) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  af_set_diagnostics_dir((rig.dir / "diag").c_str());
  const double roll0 = rig.roll(), pitch0 = rig.pitch();
  peak_at(rig, 0.6, 0.45);
  const windowInfo w{16, 16, 280, 200};
  // Two probes of 0.5 along roll and pitch, then steps of 0.25 from the brightest of the three.
  ASSERT_EQ(af_intensity_tilt(rig.si, &w, true, 0.5, 0.25, 2, 0, 0, 4), 0);
  std::vector<LogLine> log = read_log(rig.dir / "diag/inten4.log");
  ASSERT_GE(log.size(), 4u);
  EXPECT_LE(log.size(), 16u);
  const double start[3][2] = {{roll0, pitch0}, {roll0 + 0.5, pitch0}, {roll0, pitch0 + 0.5}};
  int brightest = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(log[size_t(i)].roll, start[i][0], 5e-4) << i;
    EXPECT_NEAR(log[size_t(i)].pitch, start[i][1], 5e-4) << i;
    if (log[size_t(i)].total > log[size_t(brightest)].total) brightest = i;
  }
  EXPECT_NEAR(std::hypot(log[3].roll - log[size_t(brightest)].roll, log[3].pitch - log[size_t(brightest)].pitch), 0.25,
              2e-3);
  // Each later step is 0.25 from the one before.
  for (size_t i = 4; i < log.size(); ++i)
    EXPECT_NEAR(std::hypot(log[i].roll - log[i - 1].roll, log[i].pitch - log[i - 1].pitch), 0.25, 2e-3) << i;

  // A peak out of reach with max adjust 1 and steps of 0.25: at most 8 measurements, none more
  // than 1 from the start; the stage ends at the brightest of them.
  ASSERT_EQ(mc_move_rp_abs(rig.mc(), roll0, pitch0, true), 0);
  rig.world.focus_scene.roll_level = roll0 + 3, rig.world.focus_scene.pitch_level = pitch0;
  ASSERT_EQ(af_intensity_tilt(rig.si, &w, false, 0.5, 0.25, 1, 0, 0, 5), 0);
  log = read_log(rig.dir / "diag/inten5.log");
  ASSERT_FALSE(log.empty());
  EXPECT_LE(log.size(), 8u);
  size_t best = 0;
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_LE(std::fabs(log[i].roll - roll0), 1 + 5e-4) << i;
    EXPECT_LE(std::fabs(log[i].pitch - pitch0), 1 + 5e-4) << i;
    if (log[i].total > log[best].total) best = i;
  }
  EXPECT_NEAR(rig.roll(), log[best].roll, 5e-4);
  EXPECT_NEAR(rig.pitch(), log[best].pitch, 5e-4);

  // A log that cannot be made is reported and the search goes on without it.
  {
    std::ofstream(rig.dir / "plain") << "x";
    af_set_diagnostics_dir((rig.dir / "plain/sub").c_str());
    CapturePrintf printed;
    EXPECT_EQ(af_intensity_tilt(rig.si, &w, false, 0.5, 0.25, 1, 0, 0, 6), 0);
    EXPECT_NE(printed.text().find("Cannot create file " + (rig.dir / "plain/sub/inten6.log")), std::string::npos)
        << printed.text();
  }
  // A FIFO nobody reads in the log's place is refused at once, named, and not waited on (should
  // the open wait after all, a reader comes after two seconds so that the test ends).
  {
    af_set_diagnostics_dir((rig.dir / "diag").c_str());
    const std::string fifo = rig.dir / "diag/inten7.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::atomic<bool> done{false};
    std::thread rescue([&] {
      for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (done) return;
      const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (fd >= 0) ::close(fd);
    });
    CapturePrintf printed;
    EXPECT_EQ(af_intensity_tilt(rig.si, &w, false, 0.5, 0.25, 1, 0, 0, 7), 0);
    done = true;
    rescue.join();
    EXPECT_NE(printed.text().find("Cannot write \"" + fifo + "\": a FIFO, not a regular file"), std::string::npos)
        << printed.text();
  }
  af_set_diagnostics_dir(nullptr);

  // Refusals before any move.
  const windowInfo outside{0, 0, int16_t(rig.si->acqWidth + 4), 8};
  EXPECT_EQ(af_intensity_tilt(rig.si, &outside, false, 0.5, 0.25, 1, 0, 0, 0), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(af_intensity_tilt_live(rig.si, &w, 0.5, 0.25, 1, 0, 0, 0), ERR_INVALID_PARAM);  // no live video
  mcInfo* mc = rig.mc();
  const uint16_t r_axis = mc->r_axis;
  mc->r_axis = MC_AXIS_NOT_FOUND;
  {
    CapturePrintf printed;
    EXPECT_EQ(af_intensity_tilt(rig.si, &w, false, 0.5, 0.25, 1, 0, 0, 0), ERR_MC_INVALID_CONFIG);
    EXPECT_NE(printed.text().find("No pitch or roll axis\n"), std::string::npos);
  }
  mc->r_axis = r_axis;
}

// The room for measurements is 2 x (int)(max adjust / fine step): none below the fine step,
// two at it; step signs do not count; the offsets move only the final position.
TEST(TiltSearchRules, RoomForMeasurementsStepSignsAndOffsets) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  af_set_diagnostics_dir((rig.dir / "diag").c_str());
  const double roll0 = rig.roll(), pitch0 = rig.pitch();
  peak_at(rig, 0.6, 0.45);
  const windowInfo w{16, 16, 280, 200};
  EXPECT_EQ(af_intensity_tilt(rig.si, &w, false, 0.5, 0.25, 0.2, 0, 0, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_NEAR(rig.roll(), roll0, 5e-4);
  ASSERT_EQ(af_intensity_tilt(rig.si, &w, false, 0.25, 0.25, 0.25, 0, 0, 1), 0);
  EXPECT_EQ(read_log(rig.dir / "diag/inten1.log").size(), 2u);
  ASSERT_EQ(mc_move_rp_abs(rig.mc(), roll0, pitch0, true), 0);
  ASSERT_EQ(af_intensity_tilt(rig.si, &w, false, 0.5, 0.25, 2, 0, 0, 2), 0);
  const double r2 = rig.roll(), p2 = rig.pitch();
  ASSERT_EQ(mc_move_rp_abs(rig.mc(), roll0, pitch0, true), 0);
  ASSERT_EQ(af_intensity_tilt(rig.si, &w, false, -0.5, -0.25, 2, 0.1, -0.05, 3), 0);
  const std::vector<LogLine> plus = read_log(rig.dir / "diag/inten2.log"), minus = read_log(rig.dir / "diag/inten3.log");
  ASSERT_EQ(plus.size(), minus.size());
  for (size_t i = 0; i < plus.size(); ++i) {
    EXPECT_NEAR(plus[i].roll, minus[i].roll, 5e-4) << i;
    EXPECT_NEAR(plus[i].pitch, minus[i].pitch, 5e-4) << i;
  }
  EXPECT_NEAR(rig.roll(), r2 + 0.1, 5e-4);
  EXPECT_NEAR(rig.pitch(), p2 - 0.05, 5e-4);
  af_set_diagnostics_dir(nullptr);
}

// On live video the climb ends in a grid of 3 x 3 points 2 probe steps apart about the brightest
// point, visited in a serpentine (along roll up, down, up; pitch up between rows), and the stage
// goes to the quadratic's peak of the grid.
TEST(TiltSearchRules, TheLiveGridIsASerpentineOfTwoProbeSteps) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  peak_at(rig, 0.6, -0.4);
  ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  const windowInfo w{16, 16, 280, 200};
  rig.motion.clear_log();
  ASSERT_EQ(af_intensity_tilt_live(rig.si, &w, 0.3, 0.25, 2, 0, 0, 0), 0);
  // The roll and pitch targets of each move, in counts of the stage (1000 a degree).
  std::vector<std::pair<long, long>> at;
  {
    std::istringstream log(rig.motion.log());
    long r = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.rfind("Move R ", 0) == 0) r = std::stol(line.substr(7));
      if (line.rfind("Move P ", 0) == 0) at.emplace_back(r, std::stol(line.substr(7)));
    }
  }
  ASSERT_GE(at.size(), 10u) << rig.motion.log();
  const std::pair<long, long>* grid = &at[at.size() - 10];
  const int want[9][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 2}, {1, 2}, {2, 2}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(grid[i].first - grid[0].first, 600 * want[i][0], 1) << i;
    EXPECT_NEAR(grid[i].second - grid[0].second, 600 * want[i][1], 1) << i;
  }
  // A peak beyond the largest adjustment in pitch alone: the grid's peak is refused there too.
  ASSERT_EQ(mc_move_rp_abs(rig.mc(), rig.roll() - 0.6, rig.pitch() + 0.4, true), 0);
  const double roll0 = rig.roll(), pitch0 = rig.pitch();
  peak_at(rig, 0.1, 1.6);
  CapturePrintf printed;
  ASSERT_EQ(af_intensity_tilt_live(rig.si, &w, 0.3, 0.25, 1, 0, 0, 0), 0);
  EXPECT_NE(printed.text().find("adjustment to grid peak would exceed tiltMaxAdjust\n"), std::string::npos)
      << printed.text();
  EXPECT_LE(std::fabs(rig.pitch() - pitch0), 1 + 1e-3);
  EXPECT_LE(std::fabs(rig.roll() - roll0), 1 + 1e-3);
}

// A part that returns the same light at every tilt: the grid has no single top, so the stage
// stays with the brightest point measured, a finite tilt within the largest adjustment.
TEST(TiltSearchRules, AFlatLiveGridKeepsTheBrightestPointMeasured) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  rig.world.focus_scene.light_width = std::numeric_limits<double>::infinity();
  ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  const windowInfo w{16, 16, 280, 200};
  const double roll0 = rig.roll(), pitch0 = rig.pitch();
  CapturePrintf printed;
  ASSERT_EQ(af_intensity_tilt_live(rig.si, &w, 0.3, 0.25, 1, 0, 0, 0), 0);
  EXPECT_TRUE(std::isfinite(rig.roll()) && std::isfinite(rig.pitch())) << printed.text();
  EXPECT_LE(std::fabs(rig.roll() - roll0), 1 + 1e-3) << printed.text();
  EXPECT_LE(std::fabs(rig.pitch() - pitch0), 1 + 1e-3) << printed.text();
}

// The automatic find: the request table with its diagnostic lines, each row read back from the
// log, the result, whether the tilt step moved the stage, and the state it gives back.
struct FindCase {
  const char* name;
  bool find;
  int32_t find_mode;
  bool focus;
  int32_t focus_mode, focus_method;
  bool tilt;
  int32_t tilt_mode, tilt_method;
  int result;
  const char* line;  // printed, "" none
  bool tilted;
};

constexpr const char* kHw = "find_mode = AFT_MODE_HARDWARE only implemented for Castrel instruments\n";

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class Find : public testing::TestWithParam<FindCase> {};

TEST_P(Find, RunsTheStepsTheRequestAsksFor) {
  const FindCase c = GetParam();
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  // The part lies level away from the start only where the request levels it.
  if (c.tilt) peak_at(rig, 0.6, -0.4);
  rig.focus_at(300);
  const Found before(rig);
  const double roll0 = rig.roll();
  aftRequest q;
  q.find = c.find, q.find_mode = c.find_mode;
  q.focus = c.focus, q.focus_mode = c.focus_mode, q.focus_method = c.focus_method;
  q.focus_max_adjust = 1000;
  q.tilt = c.tilt, q.tilt_mode = c.tilt_mode, q.tilt_method = c.tilt_method;
  q.tilt_max_adjust = 2;
  const windowInfo w{16, 16, 280, 200};
  CapturePrintf printed;
  const int e = aft_auto_find_focus_and_tilt(rig.si, &w, q);
  EXPECT_EQ(e, c.result) << tb_err_name(e);
  if (*c.line) { EXPECT_NE(printed.text().find(c.line), std::string::npos) << printed.text(); }
  Found(rig).expect_same(before, c.name);
  EXPECT_EQ(rig.roll() != roll0, c.tilted);
  if (c.tilted && !e) {
    EXPECT_NEAR(rig.roll(), rig.world.focus_scene.roll_level, 0.25);
    EXPECT_NEAR(rig.pitch(), rig.world.focus_scene.pitch_level, 0.25);
  }
  if (c.focus && !e) { EXPECT_LE(std::fabs(rig.focus_error_uin()), rig.world.focus_scene.depth / kUin / 4); }
}

const std::string kSoftware = "aft_auto_find_focus_and_tilt:\n   find_mode = AFT_MODE_SOFTWARE not implemented\n";
const std::string kHw0 = std::string("aft_auto_find_focus_and_tilt:\n   ") + kHw;
const std::string kHw1 = std::string("\taft_auto_find_focus_and_tilt:\n\t   ") + kHw;
const std::string kHw2 = std::string("\t\taft_auto_find_focus_and_tilt:\n\t\t   ") + kHw;

INSTANTIATE_TEST_SUITE_P(
    Requests, Find,
    testing::Values(FindCase{"nothing", false, 0, false, 0, 0, false, 0, 0, ERR_INVALID_PARAM, "", false},
                    FindCase{"find_mode_0", true, 0, false, 0, 0, false, 0, 0, ERR_INVALID_PARAM, "", false},
                    FindCase{"find_mode_3", true, 3, false, 0, 0, false, 0, 0, ERR_INVALID_PARAM, "", false},
                    FindCase{"focus_mode_0", false, 0, true, 0, 1, false, 0, 0, ERR_INVALID_PARAM, "", false},
                    FindCase{"focus_mode_4", false, 0, true, 4, 1, false, 0, 0, ERR_INVALID_PARAM, "", false},
                    FindCase{"tilt_mode_0", false, 0, false, 0, 0, true, 0, 1, ERR_INVALID_PARAM, "", false},
                    FindCase{"tilt_mode_3", false, 0, false, 0, 0, true, 3, 1, ERR_INVALID_PARAM, "", false},
                    FindCase{"find_software", true, 1, true, 1, 1, true, 1, 1, ERR_NOT_IMPLEMENTED, kSoftware.c_str(),
                             false},
                    FindCase{"find_hardware", true, 2, true, 1, 1, true, 1, 1, ERR_NOT_IMPLEMENTED, kHw0.c_str(), false},
                    FindCase{"all_hardware", true, 2, true, 2, 1, true, 2, 1, ERR_NOT_IMPLEMENTED, kHw1.c_str(), false},
                    FindCase{"tilt_hardware", false, 0, true, 1, 1, true, 2, 1, ERR_NOT_IMPLEMENTED, kHw2.c_str(), false},
                    FindCase{"focus_hardware_after_tilt", true, 2, true, 2, 1, true, 1, 1, ERR_NOT_IMPLEMENTED,
                             kHw1.c_str(), true},
                    FindCase{"tilt_method_0", false, 0, false, 0, 0, true, 1, 0, ERR_INVALID_PARAM, "", false},
                    FindCase{"focus_method_2", false, 0, true, 1, 2, false, 0, 0, ERR_INVALID_PARAM, "", false},
                    FindCase{"tilt_only", false, 0, false, 0, 0, true, 1, 1, 0, "", true},
                    FindCase{"focus_mode_3", false, 0, true, 3, 1, false, 0, 0, 0, "", false},
                    FindCase{"tilt_then_focus", false, 0, true, 1, 1, true, 1, 1, 0, "", true},
                    // The mode of a step not asked for counts as 0, whatever it says.
                    FindCase{"find_hardware_focus_mode_2_unasked", true, 2, false, 2, 0, true, 1, 1, ERR_NOT_IMPLEMENTED,
                             kHw0.c_str(), false},
                    FindCase{"focus_only_tilt_mode_2_unasked", false, 0, true, 1, 1, false, 2, 0, 0, "", false},
                    FindCase{"tilt_only_find_mode_1_unasked", false, 1, false, 0, 0, true, 1, 1, 0, "", true}),
    [](const testing::TestParamInfo<FindCase>& i) { return std::string(i.param.name); });

// The tilt step leaves the roll and pitch offsets on the part, and the focus step the focus
// offset, off live video and on it: the same search from the same start ends that far from where
// it ends without them.
TEST(FindRules, TheOffsetsReachTheSteps) {
  struct End {
    double roll, pitch, z;
  };
  auto run = [](bool live, bool tilt, double roll_offset, double pitch_offset, double focus_offset) {
    AfRig rig;
    EXPECT_EQ(rig.result, 0);
    peak_at(rig, 0.6, -0.4);
    rig.focus_at(300);
    if (live) {
      EXPECT_EQ(fg_set_live(rig.si, 1), 0);
    }
    aftRequest q;
    q.focus = !tilt, q.focus_mode = 1, q.focus_method = 1, q.focus_max_adjust = 1000, q.focus_offset = focus_offset;
    q.tilt = tilt, q.tilt_mode = 1, q.tilt_method = 1, q.tilt_max_adjust = 2;
    q.roll_offset = roll_offset, q.pitch_offset = pitch_offset;
    const windowInfo w{16, 16, 280, 200};
    EXPECT_EQ(aft_auto_find_focus_and_tilt(rig.si, &w, q), 0);
    return End{rig.roll(), rig.pitch(), rig.z_uin()};
  };
  for (bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "grabbed");
    const End plain = run(live, true, 0, 0, 0), off = run(live, true, 0.3, -0.2, 0);
    EXPECT_NEAR(off.roll - plain.roll, 0.3, 1e-3);
    EXPECT_NEAR(off.pitch - plain.pitch, -0.2, 1e-3);
    const End focused = run(live, false, 0, 0, 0), shifted = run(live, false, 0, 0, 150);
    EXPECT_NEAR(shifted.z - focused.z, 150, 1);
  }
}

TEST(FindRules, AxesTheRequestNeedsAndLiveVideo) {
  AfRig rig;
  ASSERT_EQ(rig.result, 0);
  mcInfo* mc = rig.mc();
  aftRequest q;
  q.focus = true, q.focus_mode = 1, q.focus_method = 1, q.focus_max_adjust = 1000;
  // Focus only needs no tilt axes.
  const uint16_t r_axis = mc->r_axis, p_axis = mc->p_axis;
  mc->r_axis = mc->p_axis = MC_AXIS_NOT_FOUND;
  rig.focus_at(-250);
  EXPECT_EQ(aft_auto_find_focus_and_tilt(rig.si, nullptr, q), 0);
  EXPECT_LE(std::fabs(rig.focus_error_uin()), rig.world.focus_scene.depth / kUin / 4);
  q.tilt = true, q.tilt_mode = 1, q.tilt_method = 1, q.tilt_max_adjust = 2;
  EXPECT_EQ(aft_auto_find_focus_and_tilt(rig.si, nullptr, q), ERR_MC_INVALID_CONFIG);
  // Either tilt axis alone missing is enough to refuse, before any mode is looked at.
  for (int32_t mode : {1, 2})
    for (bool roll_missing : {true, false}) {
      mc->r_axis = roll_missing ? MC_AXIS_NOT_FOUND : r_axis;
      mc->p_axis = roll_missing ? p_axis : MC_AXIS_NOT_FOUND;
      q.tilt_mode = mode;
      EXPECT_EQ(aft_auto_find_focus_and_tilt(rig.si, nullptr, q), ERR_MC_INVALID_CONFIG) << roll_missing << mode;
    }
  q.tilt_mode = 1;
  mc->r_axis = r_axis, mc->p_axis = p_axis;
  const uint16_t z_axis = mc->z_axis;
  mc->z_axis = MC_AXIS_NOT_FOUND;
  EXPECT_EQ(aft_auto_find_focus_and_tilt(rig.si, nullptr, q), ERR_MC_INVALID_CONFIG);
  mc->z_axis = z_axis;
  // On live video both steps run their live forms, and live video runs on afterwards.
  peak_at(rig, -0.5, 0.5);
  rig.focus_at(400);
  ASSERT_EQ(fg_set_live(rig.si, 1), 0);
  const Found before(rig);
  const windowInfo w{16, 16, 280, 200};
  EXPECT_EQ(aft_auto_find_focus_and_tilt(rig.si, &w, q), 0);
  Found(rig).expect_same(before, "live");
  EXPECT_NEAR(rig.roll(), rig.world.focus_scene.roll_level, 0.08);
  EXPECT_NEAR(rig.pitch(), rig.world.focus_scene.pitch_level, 0.08);
  EXPECT_LE(std::fabs(rig.focus_error_uin()), rig.world.focus_scene.depth / kUin / 4);
  sysInfo* si = rig.si;
  si->motionCtrlInfo = nullptr;
  EXPECT_EQ(aft_auto_find_focus_and_tilt(si, &w, q), ERR_MC_NOT_AVAIL);
  si->motionCtrlInfo = mc;
}

}  // namespace

}  // namespace autofocus_tilt_test
