// The nulling loop on the simulated bench, judged by what the bench hides: where each axis nulls
// the cavity and how far the stage must travel per wave. With the factor cells a known share s of
// the bench's own travel per wave, every move covers s of the way still left to the null, so the
// moves of a run and their count follow from the start offsets alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "null_bench.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/frame_grabber.h"
#include "instrument/light_level_control.h"
#include "model/startup/error_text.h"
#include "test_data.h"

using namespace null_bench;

namespace {

constexpr double kInchMetres = 0.0254;

// How far each axis stands from the stage position that nulls its term (inches).
struct Offsets {
  double x, y, z;
};
Offsets from_null(const Bench& b) {
  const SimWorld& w = b.rig.world;
  const SimWorld::NullBench& nb = w.null_bench;
  const double t = af_rig::rig_now();
  const double z_null = w.radius != 0 ? nb.z0 - 1 / (w.radius * nb.curvature) : nb.z0;
  return {nb.x0 - w.tilt_x / nb.x_tilt - w.stage_at('X', t), nb.y0 - w.tilt_y / nb.y_tilt - w.stage_at('Y', t),
          z_null - w.stage_at('Z', t)};
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// The corrections of a debug file's moves (metres), one {x, y, z} per move.
std::vector<Offsets> corrections(const std::vector<std::string>& lines) {
  std::vector<Offsets> out;
  for (size_t i = 0; i + 2 < lines.size(); ++i) {
    Offsets c{};
    if (std::sscanf(lines[i].c_str(), "X correction: %lf (meters)", &c.x) == 1 &&
        std::sscanf(lines[i + 1].c_str(), "Y correction: %lf (meters)", &c.y) == 1 &&
        std::sscanf(lines[i + 2].c_str(), "Z correction: %lf (meters)", &c.z) == 1)
      out.push_back(c);
  }
  return out;
}

long count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  long n = 0;
  for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// The number of moves (at most `most`) until a term of `start` waves is inside `limit` when each
// move leaves |1 - s| of it; the row is refused when a term the run measures lands within 20 % of
// its limit, where the measurement's own error could decide the count.
int moves_to_null(double start, double s, double limit, int most, bool* clear) {
  int k = 0;
  for (double left = start;; left *= std::fabs(1 - s)) {
    if (left > 0 && std::fabs(left / limit - 1) < 0.2) *clear = false;
    if (left <= limit || k == most) break;
    ++k;
  }
  return k;
}

struct LoopRow {
  const char* name;
  int mode;
  double tilt_x, tilt_y, radius;  // the cavity with the stage at its start
  double tilt_share, z_share;     // the factor cells as shares of the bench's travel per wave
  int iterations;
  int32_t message;  // 0, or what the measurement ends with
};

void set_factors(Bench& b, const LoopRow& row) {
  set_cell(b.app, "P_AUTO_NULL_MODE", row.mode);
  set_cell(b.app, "P_AUTO_NULL_TLTX_CAL", b.x_factor_um * row.tilt_share);
  set_cell(b.app, "P_AUTO_NULL_TLTY_CAL", b.y_factor_um * row.tilt_share);
  set_cell(b.app, "P_AUTO_NULL_FOCUS_CAL", b.power_factor_um * row.z_share);
  set_cell(b.app, "P_AUTO_NULL_POWER_CAL", b.power_factor_um * row.z_share);
  set_cell(b.app, "P_AUTO_NULL_FOCUS_PASS_LIMIT", 0.02);
  set_cell(b.app, "P_AUTO_NULL_ITERATIONS", row.iterations);
}

}  // namespace

// Every mode from offsets of its own: the moves in the debug file are the shares of the way left
// to the bench's null that the factors give, the run ends when what the mode corrects is inside
// its limits, a direction the mode does not correct never moves, and a run whose iterations end
// outside the limits says so; the measurement then keeps the frames of the final pose.
TEST(AutoNullLoop, EveryModeMovesByItsFactorsToTheBenchsNull) {
  const LoopRow rows[] = {
      {"tilt with the bench's factors", 1, 1.5e-4, -1e-4, 0, 1, 1, 6, 0},
      {"tilt with factors 40 % short", 1, 1.5e-4, -1e-4, 0, 0.6, 1, 8, 0},
      {"tilt overshooting by half", 1, -0.8e-4, 1.2e-4, 0, 1.5, 1, 8, 0},
      {"focus leaves the tilt", 2, 1.5e-4, -1e-4, 3, 1, 0.7, 8, 0},
      {"power", 3, 0.8e-4, 0.8e-4, -6, 1, 0.75, 8, 0},
      {"tilt and focus", 4, 1.2e-4, 0.6e-4, 5, 0.75, 1.25, 8, 0},
      {"tilt and power", 5, -1.2e-4, 0.6e-4, -5, 0.7, 1, 8, 0},
      {"iterations run out", 1, 1.5e-4, -1e-4, 0, 0.3, 1, 3, 1395},
  };
  for (const LoopRow& row : rows) {
    SCOPED_TRACE(row.name);
    LogDir log;
    startupSettings.diagnosticOptions |= 0x1000;
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, {row.name, row.mode, row.tilt_x, row.tilt_y, row.radius, 1, 0})) << cap.text();
    set_factors(b, row);
    const Offsets start = from_null(b);
    const double tilt0 = b.tilt_waves(), power0 = b.power_waves();
    const bool tilt = row.mode == 1 || row.mode == 4 || row.mode == 5, z = row.mode >= 2;
    bool clear = true;
    const int tilt_moves = tilt ? moves_to_null(tilt0, row.tilt_share, 0.02, row.iterations, &clear) : 0;
    const int z_moves = z ? moves_to_null(power0, row.z_share, 0.02, row.iterations, &clear) : 0;
    ASSERT_TRUE(clear) << "a term lands too near its limit for the row to tell: " << tilt0 << " " << power0;
    const int moves = std::min(std::max(tilt_moves, z_moves), row.iterations);
    b.app->measure();
    const std::vector<std::string> lines = read_lines(log.dir / "auto_null_dbg.txt");
    const std::vector<Offsets> moved = corrections(lines);
    ASSERT_EQ(int(moved.size()), moves) << cap.text();
    for (int k = 0; k < moves; ++k) {
      SCOPED_TRACE("move " + std::to_string(k + 1));
      // The way left before move k is (1 - s)^k of the start's; the move is s of it.
      const double t_left = std::pow(1 - row.tilt_share, k), z_left = std::pow(1 - row.z_share, k);
      const Offsets expected{k < tilt_moves ? row.tilt_share * t_left * start.x * kInchMetres : 0,
                             k < tilt_moves ? row.tilt_share * t_left * start.y * kInchMetres : 0,
                             k < z_moves ? row.z_share * z_left * start.z * kInchMetres : 0};
      // Within 2 % of the first move's size: the fits' own error on a 0.02-wave residue.
      const double tol_xy = 0.02 * row.tilt_share * std::hypot(start.x, start.y) * kInchMetres + 1e-12;
      const double tol_z = 0.02 * row.z_share * std::fabs(start.z) * kInchMetres + 1e-12;
      EXPECT_NEAR(moved[k].x, expected.x, tol_xy);
      EXPECT_NEAR(moved[k].y, expected.y, tol_xy);
      EXPECT_NEAR(moved[k].z, expected.z, tol_z);
      if (!tilt) { EXPECT_EQ(moved[k].x, 0) << "X is not the mode's"; }
      if (!z) { EXPECT_EQ(moved[k].z, 0) << "Z is not the mode's"; }
    }
    // Iterations measured: one per move, and one more that finds the limits met, unless the
    // iterations ran out, when the final pose is measured after the loop instead.
    const bool ran_out = moves == row.iterations;
    EXPECT_EQ(count_prefix(lines, "Iteration: "), ran_out ? moves : moves + 1);
    EXPECT_EQ(count_prefix(lines, "Moved during final iteration, measure performed."), ran_out ? 1 : 0);
    if (row.message) {
      EXPECT_EQ(b.app->errorNum(), row.message) << cap.text();
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_STREQ(messageText(row.message), " Auto Null error.  Not nulled within the iteration count. ");
      EXPECT_GT(b.tilt_waves(), 0.02);
      continue;
    }
    ASSERT_EQ(userAbortFlag, 0) << b.app->errorNum() << " " << cap.text();
    if (tilt) EXPECT_LT(b.tilt_waves(), 0.02);
    else EXPECT_NEAR(b.tilt_waves(), tilt0, 1e-12) << "the tilt left as it was";
    if (z) EXPECT_LT(b.power_waves(), 0.02);
    else EXPECT_NEAR(b.power_waves(), power0, 1e-12) << "Z left as it was";
    EXPECT_LT(map_error(b.app->map(), b.rig.world, b.rig.si, af_rig::rig_now()), 0.15) << "the final pose's frames";
  }
}

// A cavity already inside the limits: the loop measures once, moves nothing and makes no
// acquisition after it; the measurement's map is that pose.
TEST(AutoNullLoop, AlreadyNulledMovesNothing) {
  LogDir log;
  startupSettings.diagnosticOptions |= 0x1000;
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up(b, {"nulled", 5, 1.5e-4, -1e-4, 5, 1, 0})) << cap.text();
  // The cavity at the null but for residues well inside the limits.
  SimWorld& w = b.rig.world;
  w.tilt_x = 2e-6, w.tilt_y = -1e-6, w.radius = 0;
  set_cell(b.app, "P_AUTO_NULL_FOCUS_PASS_LIMIT", 0.02);
  ASSERT_LT(b.tilt_waves(), 0.01);
  const Offsets before = from_null(b);
  b.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << b.app->errorNum() << " " << cap.text();
  const Offsets after = from_null(b);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.z, before.z);
  const std::vector<std::string> lines = read_lines(log.dir / "auto_null_dbg.txt");
  EXPECT_EQ(count_prefix(lines, "Iteration: "), 1);
  EXPECT_TRUE(corrections(lines).empty());
  EXPECT_EQ(count_prefix(lines, "Moved during final iteration"), 0);
  std::vector<std::string> files = log.dir.entries();
  EXPECT_EQ(files, (std::vector<std::string>{"anProc1.dat", "anRaw1.dat", "auto_null_dbg.txt"}));
  EXPECT_LT(map_error(b.app->map(), b.rig.world, b.rig.si, af_rig::rig_now()), 0.15);
}

// The user's Escape at each abort check a nulling run makes: the run answers " Processing
// aborted. ", and the instrument has its live video and its live light level back however far
// the run got.
TEST(AutoNullLoop, EscapeAtAnyPollAbortsAndGivesTheInstrumentBack) {
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up(b, {"abort", 5, 1.2e-4, 0.6e-4, 5, 1, 0})) << cap.text();
  App2* app = b.app;
  auto* mgr = static_cast<AutoNullMgr*>(app->autoNullMgr());
  sysInfo* si = b.rig.si;
  auto* saved = tb_check_abort;
  // The polls of a whole run, counted first.
  auto run = [&](int at) {
    acqParms ap{};
    acParms ac{};
    EXPECT_EQ(app->setAcqParmsSysInfoPtrOptions(&ap, si, 0x40), 0);
    EXPECT_EQ(app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si), 0);
    const sysCamera* cam = inst_current_camera(si);
    // The acquisition's own level, apart from the live one.
    ac.light_level = cam->light_level > 2000 ? cam->light_level - 1000 : cam->light_level + 1000;
    g_abort_at = at, g_checks = 0;
    userAbortFlag = 0;
    // The stage held for the run, as its callers hold it.
    auto* stage = dynamic_cast<SCMgr*>(mgr->stageControlMgr());
    EXPECT_NE(stage, nullptr);
    if (!stage || stage->getLock()) return -2;
    tb_check_abort = abort_at_check;
    const int32_t result = mgr->autoNull(si, &ac, nullptr, &ap, nullptr);
    tb_check_abort = saved;
    stage->releaseLock();
    return result;
  };
  ASSERT_EQ(fg_set_live(si, 1), 0);
  const int live_level = inst_current_camera(si)->light_level;
  // Every run starts from the same pose: the stage is put back where it stood.
  mcInfo* mc = si->motionCtrlInfo;
  float start[kMcAxes];
  ASSERT_EQ(mc_get_pos(mc, kMcAllAxes, start), 0);
  auto back = [&] {
    float to[kMcAxes];
    std::copy(start, start + kMcAxes, to);
    auto* stage = dynamic_cast<SCMgr*>(mgr->stageControlMgr());
    ASSERT_TRUE(stage && !stage->getLock());
    EXPECT_EQ(mc_points(mc, to), 0);
    EXPECT_EQ(mc_wait_for_stop(mc, kMcAllAxes), 0);
    stage->releaseLock();
  };
  ASSERT_EQ(run(0), 0) << cap.text();
  const int polls = g_checks;
  ASSERT_GE(polls, 3);
  EXPECT_EQ(si->acqRunning, 1);
  EXPECT_EQ(inst_current_camera(si)->light_level, live_level);
  // The first polls (before the first grab, inside it), a spread through the run, and its last
  // (the loop's own check after the final measurement).
  std::vector<int> ats{1, 2, 3};
  for (int i = 1; i < 8; ++i) ats.push_back(polls * i / 8);
  ats.push_back(polls - 1), ats.push_back(polls);
  for (int at : ats) {
    SCOPED_TRACE("Escape at poll " + std::to_string(at));
    ASSERT_NO_FATAL_FAILURE(back());
    EXPECT_EQ(run(at), 916) << cap.text();
    EXPECT_EQ(si->acqRunning, 1) << "live video running again";
    EXPECT_EQ(inst_current_camera(si)->light_level, live_level) << "the live light level back";
  }
  userAbortFlag = 0;
}

namespace {

// A map of a data file as the outside reader (tools/read_data_file.py) takes it.
bool read_outside(const std::string& path, datamat* map) {
  const std::string out =
      run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) + "/../../tools/read_data_file.py " + path);
  std::istringstream in(out);
  int w = 0, h = 0, cw = 0, ch = 0, res = 0;
  if (!(in >> w >> h >> cw >> ch >> res) || w <= 0 || h <= 0) return false;
  const windowInfo win{0, 0, int16_t(w), int16_t(h)};
  if (dm_resize_data(map, &win, 0)) return false;
  for (int i = 0; i < w * h; ++i) {
    std::string v;
    if (!(in >> v)) return false;
    map->matrix[i] = v == "nan" ? kNoData : std::stoi(v);
  }
  return true;
}

std::string fmt(const char* format, double v) {
  char text[128];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

// The debug file as its tables say, line for line: the settings of table A (spike removal and a
// filter add their lines, a cut-off without a value shows as the huge value) and of table B in
// metres, then for each iteration its tilt, angle in radians, power and focus, and the moves in
// metres after each iteration that moved. The maps of every iteration are data files an outside
// reader takes, the last of them the final pose; the maps an earlier run left are gone first. A
// diagnostic option without the debug bit leaves no file.
TEST(AutoNullLoop, TheDebugFileIsItsTablesLineForLine) {
  for (uint32_t bits : {0x1000u, 0x2080u}) {
    SCOPED_TRACE(bits);
    LogDir log;
    startupSettings.diagnosticOptions = bits;
    // What an earlier run left.
    for (const char* stale : {"anRaw7.dat", "anProc9.dat", "anRawFinal.dat", "anRawNotes.dat"})
      std::ofstream(log.dir / stale) << "old";
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, {"debug", 5, 1.2e-4, 0.6e-4, 5, 1, 0})) << cap.text();
    auto* spikes = dynamic_cast<BoolPC*>(b.app->valueCellWithIdent("P_AUTO_NULL_SPIKES"));
    ASSERT_NE(spikes, nullptr);
    spikes->state(1);
    set_cell(b.app, "P_AUTO_NULL_FILTER", 1);       // "Low Pass"
    set_cell(b.app, "P_AUTO_NULL_FILTER_TYPE", 0);  // "Average"
    set_cell(b.app, "P_AUTO_NULL_FILTER_SIZE", 5);
    const double tilt0 = b.tilt_waves(), power0 = b.power_waves();
    b.app->measure();
    ASSERT_EQ(userAbortFlag, 0) << b.app->errorNum() << " " << cap.text();
    if (!(bits & 0x1000)) {
      EXPECT_EQ(log.dir.entries(), (std::vector<std::string>{"anProc9.dat", "anRaw7.dat", "anRawFinal.dat",
                                                             "anRawNotes.dat"}))
          << "nothing written, nothing removed";
      continue;
    }
    const std::vector<std::string> lines = read_lines(log.dir / "auto_null_dbg.txt");
    std::vector<std::string> expected{"Start Auto Null",
                                      "Subtact Sys Err: 0",
                                      "Min Area: 0",
                                      "Trim Count: 0",
                                      "Trim Mode: 0",
                                      "Remove Spikes: 1",
                                      "Remove Spike Height: 7.5 (waves)",
                                      "Filter: 1",
                                      "Filter Type: 0",
                                      "Filter Trim: 1",
                                      "Filter Hi Freq: inf (1/m)",
                                      "Filter Hi Wave: inf (meters)",
                                      "Filter Lo Freq: inf (1/m)",
                                      "Filter Lo Wave: inf (meters)",
                                      "Filter Cutoff: 1",
                                      "Filter Window Type: 0",
                                      "Filter Window Shape: 0",
                                      "Filter Size: 5",
                                      "Zern Terms: 9",
                                      "Zern Sample: 1",
                                      fmt("Tilt X Cal Factor: %g (m/wave)", b.x_factor_um * 1e-6),
                                      fmt("Tilt Y Cal Factor: %g (m/wave)", b.y_factor_um * 1e-6),
                                      "Tilt Focus Cal Factor: -0 (m/wave)",
                                      fmt("Tilt Power Cal Factor: %g (m/wave)", -b.power_factor_um * 1e-6),
                                      "Max Iterations: 6",
                                      "Tilt Pass Limit: 0.02 (waves)",
                                      "Power Pass Limit: 0.02 (waves)",
                                      "Focus Pass Limit: 1 (waves)",
                                      "Lateral correct limit: 0.001 (m)",
                                      "Z correct limit: 0.001 (m)"};
    ASSERT_GE(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    // The iterations: table C, then table D when the iteration moved; the last one is inside.
    size_t at = expected.size();
    int iterations = 0;
    while (at < lines.size()) {
      SCOPED_TRACE("iteration " + std::to_string(iterations + 1));
      ASSERT_LE(at + 6, lines.size());
      EXPECT_EQ(lines[at], "");
      EXPECT_EQ(lines[at + 1], "Iteration: " + std::to_string(iterations + 1));
      double mag = 0, angle = 0, power = 0, focus = 0;
      EXPECT_EQ(std::sscanf(lines[at + 2].c_str(), "Tilt Mag: %lf (waves)", &mag), 1) << lines[at + 2];
      EXPECT_EQ(std::sscanf(lines[at + 3].c_str(), "Tilt Ang: %lf (radians)", &angle), 1) << lines[at + 3];
      EXPECT_EQ(std::sscanf(lines[at + 4].c_str(), "Power: %lf (waves)", &power), 1) << lines[at + 4];
      EXPECT_EQ(std::sscanf(lines[at + 5].c_str(), "Focus: %lf (waves)", &focus), 1) << lines[at + 5];
      EXPECT_LE(std::fabs(angle), kPi + 1e-9);
      if (iterations == 0) {
        // The filter's trimmed edge makes the pupil a little smaller than the camera's.
        EXPECT_NEAR(mag, tilt0, 0.05 * tilt0);
        EXPECT_NEAR(std::fabs(power), power0, 0.05 * power0);
      }
      at += 6, ++iterations;
      if (at == lines.size()) {
        EXPECT_LT(mag, 0.02);
        EXPECT_LT(std::fabs(power), 0.02);
        break;
      }
      ASSERT_LE(at + 3, lines.size());
      EXPECT_EQ(lines[at].rfind("X correction: ", 0), 0u) << lines[at];
      EXPECT_EQ(lines[at + 1].rfind("Y correction: ", 0), 0u) << lines[at + 1];
      EXPECT_EQ(lines[at + 2].rfind("Z correction: ", 0), 0u) << lines[at + 2];
      at += 3;
    }
    ASSERT_GE(iterations, 2);
    std::vector<std::string> files{"auto_null_dbg.txt", "anRawNotes.dat"};
    for (int i = 1; i <= iterations; ++i)
      for (const char* kind : {"anProc", "anRaw"}) files.push_back(kind + std::to_string(i) + ".dat");
    std::sort(files.begin(), files.end());
    EXPECT_EQ(log.dir.entries(), files) << "the earlier run's maps gone, a file of another name kept";
    // Every map an outside reader takes; the last as acquired is the final pose.
    for (int i = 1; i <= iterations; ++i)
      for (const char* kind : {"anProc", "anRaw"}) {
        datamat m;
        dm_init_data(&m);
        EXPECT_TRUE(read_outside(log.dir / (kind + std::to_string(i) + ".dat"), &m)) << kind << i;
        if (i == iterations && std::string(kind) == "anRaw") {
          datamat stored;
          dm_init_data(&stored);
          dfAttr attr{};
          ASSERT_EQ(df_read_data_file((log.dir / ("anRaw" + std::to_string(i) + ".dat")).c_str(), nullptr, &attr,
                                      nullptr, &stored),
                    0);
          m.window.x = stored.window.x, m.window.y = stored.window.y;
          EXPECT_LT(map_error(m, b.rig.world, b.rig.si, af_rig::rig_now()), 0.15);
          dm_free_data(&stored);
        }
        dm_free_data(&m);
      }
  }
}

// A bench whose response bends a little away from proportional: the first move, by the factors
// of the start, leaves part of the way, and the loop's further moves still end inside the limits.
TEST(AutoNullLoop, ASlightlyBentBenchStillNulls) {
  LogDir log;
  startupSettings.diagnosticOptions |= 0x1000;
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up(b, {"bent", 5, 1.2e-4, 0.6e-4, 5, 1, 0})) << cap.text();
  // 12 % more response at the start's distance from the null.
  b.rig.world.null_bench.bend = 0.12 / std::hypot(from_null(b).x, from_null(b).y);
  b.app->measure();
  ASSERT_EQ(userAbortFlag, 0) << b.app->errorNum() << " " << cap.text();
  EXPECT_LT(b.tilt_waves(), 0.02);
  EXPECT_LT(b.power_waves(), 0.02);
  EXPECT_GE(corrections(read_lines(log.dir / "auto_null_dbg.txt")).size(), 2u) << "one move is not enough";
}

// A run nobody attends (a stage-control pattern's) makes no settings check and no holding move:
// with the tilt X factor at 0 it is not refused, and a nulled cavity sees no move at all, where
// an attended run (its factor set) holds the axes it reads before it measures.
TEST(AutoNullLoop, AnUnattendedRunNeitherChecksNorHolds) {
  for (bool unattended : {false, true}) {
    SCOPED_TRACE(unattended ? "unattended" : "attended");
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, {"quiet", 1, 1.5e-4, -1e-4, 0, 0, 0})) << cap.text();
    auto* mgr = static_cast<AutoNullMgr*>(b.app->autoNullMgr());
    b.rig.world.tilt_x = 2e-6, b.rig.world.tilt_y = -1e-6;
    if (!unattended) set_cell(b.app, "P_AUTO_NULL_TLTX_CAL", b.x_factor_um);
    sysInfo* si = b.rig.si;
    acqParms ap{};
    acParms ac{};
    ASSERT_EQ(b.app->setAcqParmsSysInfoPtrOptions(&ap, si, 0x40), 0);
    ASSERT_EQ(b.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si), 0);
    auto* stage = dynamic_cast<SCMgr*>(mgr->stageControlMgr());
    ASSERT_TRUE(stage && !stage->getLock());
    b.rig.motion.clear_log();
    App2::quietFlag = unattended ? 1 : 0;
    const int32_t result = mgr->autoNull(si, &ac, nullptr, &ap, nullptr);
    App2::quietFlag = 0;
    stage->releaseLock();
    const std::string log = b.rig.motion.log();
    EXPECT_EQ(result, 0) << cap.text();
    EXPECT_EQ(log.find("Move ") != std::string::npos, !unattended) << log;
  }
}

// A controller whose Z encoder is the axis the focus would move: the encoder only reads, so the
// loop never corrects Z, and a focus run then cannot reach the null; without the encoder it does.
TEST(AutoNullLoop, TheZEncoderAxisIsNeverCorrected) {
  for (bool encoder : {false, true}) {
    SCOPED_TRACE(encoder ? "Z read by the encoder" : "no encoder");
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, {"focus", 2, 1.5e-4, -1e-4, 3, 1, 0})) << cap.text();
    set_factors(b, {"focus", 2, 1.5e-4, -1e-4, 3, 1, 0.7, 8, 0});
    mcInfo* mc = b.rig.si->motionCtrlInfo;
    ASSERT_NE(mc, nullptr);
    mc->z_encoder_axis = encoder ? mc->z_axis : uint16_t(MC_AXIS_NOT_FOUND);
    const double power0 = b.power_waves();
    ASSERT_GT(power0, 0.1);
    b.app->measure();
    if (encoder) {
      EXPECT_EQ(b.app->errorNum(), 1395) << cap.text();
      EXPECT_NEAR(b.power_waves(), power0, 1e-12) << "Z left as it was";
    } else {
      EXPECT_EQ(userAbortFlag, 0) << b.app->errorNum() << " " << cap.text();
      EXPECT_LT(b.power_waves(), 0.02);
    }
    userAbortFlag = 0;
  }
}

// Measuring once on the bench: tilt X is minus the magnitude times the cosine of the angle and
// tilt Y the magnitude times its sine, so that X runs against the cavity's tilt along the camera's
// x and Y against its tilt along the camera's y (the map reads up the columns).
TEST(AutoNullLoop, MeasuringOnceGivesTheTiltInXAndY) {
  CapturePrintf cap;
  Bench b;
  ASSERT_NO_FATAL_FAILURE(set_up(b, {"measure", 1, 1.5e-4, -1e-4, 0, 1, 0})) << cap.text();
  auto* mgr = static_cast<AutoNullMgr*>(b.app->autoNullMgr());
  sysInfo* si = b.rig.si;
  acqParms ap{};
  acParms ac{};
  ASSERT_EQ(b.app->setAcqParmsSysInfoPtrOptions(&ap, si, 0x40), 0);
  ASSERT_EQ(b.app->setAcParmsAcqParmsSysInfoPtr(&ac, &ap, si), 0);
  double power = 0, focus = 0, mag = 0, angle = 0, tx = 0, ty = 0;
  ASSERT_EQ(mgr->autoNullMeasure(si, &ac, &ap, &power, &focus, &mag, &angle, &tx, &ty), 0) << cap.text();
  EXPECT_DOUBLE_EQ(tx, -mag * std::cos(angle));
  EXPECT_DOUBLE_EQ(ty, mag * std::sin(angle));
  const double per_radian = b.half_diagonal / b.rig.world.wavelength;
  EXPECT_NEAR(tx, -b.rig.world.tilt_x * per_radian, 0.01 * mag);
  EXPECT_NEAR(ty, -b.rig.world.tilt_y * per_radian, 0.01 * mag);
  EXPECT_NEAR(mag, b.tilt_waves(), 0.01 * mag);
  // A second out value left out is no fault.
  EXPECT_EQ(mgr->autoNullMeasure(si, &ac, &ap, nullptr, nullptr, nullptr, nullptr, &tx, nullptr), 0);
}

// A correction larger than its limit ends the run before the stage moves, in either direction:
// " Auto Null error.  Lateral correction limit exceeded. " for X or Y, " Auto Null error.  Z-axis
// correction limit exceeded. " for Z, whatever the sign of the correction.
TEST(AutoNullLoop, ACorrectionBeyondItsLimitEitherWayMovesNothing) {
  const struct {
    const char* name;
    int mode;
    double tilt_x, radius;
    double lateral_mm, z_mm;
    int32_t message;
    double tilt_y = -1e-4;
  } cases[] = {
      {"X forward", 1, -1.5e-4, 0, 0.1, 1, 47},
      {"X backward", 1, 1.5e-4, 0, 0.1, 1, 47},
      // The cavity tilted about the other axis alone: the Y correction meets the same limit.
      {"Y forward", 1, 1e-7, 0, 0.1, 1, 47, 1.5e-4},
      {"Y backward", 1, 1e-7, 0, 0.1, 1, 47, -1.5e-4},
      {"Z forward", 3, 1e-5, -5, 1, 0.05, 52},
      {"Z backward", 3, 1e-5, 5, 1, 0.05, 52},
      {"within both", 5, 1.5e-4, 5, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    Bench b;
    ASSERT_NO_FATAL_FAILURE(set_up(b, {c.name, c.mode, 1.5e-4, -1e-4, c.radius, 1, 0})) << cap.text();
    b.rig.world.tilt_x = c.tilt_x;
    b.rig.world.tilt_y = c.tilt_y;
    set_cell(b.app, "P_AUTO_NULL_LAT_CORRECT_LIMIT", c.lateral_mm);
    set_cell(b.app, "P_AUTO_NULL_Z_CORRECT_LIMIT", c.z_mm);
    const Offsets before = from_null(b);
    b.app->measure();
    const Offsets after = from_null(b);
    if (c.message) {
      EXPECT_EQ(b.app->errorNum(), c.message) << cap.text();
      EXPECT_EQ(after.x, before.x);
      EXPECT_EQ(after.y, before.y);
      EXPECT_EQ(after.z, before.z);
    } else {
      EXPECT_EQ(userAbortFlag, 0) << b.app->errorNum() << " " << cap.text();
      EXPECT_LT(b.tilt_waves(), 0.02);
    }
  }
}
