// Measure end to end on the simulated white-light scanning profiler of the CAN bus (board 8,
// system 22): the bus the profiler's scenario describes, the bridge's own ramp slots playing the
// PIFOC's scan ramps into the camera's world, the profiler application made whole by its class as
// the program makes it and its Measure button pressed in the Scan mode. The saved data file is
// read back by the outside reader and compared in numpy with the surface the simulation started
// from: the heights' scale against the truth's (the step's height, the sphere's sag, the ripple's
// amplitude, with their sign), the rms of what differs, and the lateral resolution the file
// carries against the world's pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "files/data_file/data_file.h"
#include "instrument/light_level_control.h"
#include "model/startup/startup_options.h"
#include "measure_repeats.h"
#include "profiler_rig.h"
#include "support/capture_printf.h"

namespace profiler_e2e_test {

namespace {

constexpr int kWindowW = 160, kWindowH = 96;

// A row of the table: the surface under the profiler, and what the reader checks of it.
struct Row {
  const char* name;
  std::function<void(SimWorld&)> surface;
  bool scaled = true;  // the truth has a shape beyond a plane whose scale the map must match
  int lost = 0;        // grabs in a row that lose frame 2
  int abort_polls = 0; // the user aborts at this poll of the abort check
  bool fails = false;  // the measurement ends without a map
};

int g_polls = 0, g_abort_at = 0;
int abort_at_poll(void*) { return ++g_polls >= g_abort_at ? 1 : 0; }

// What numpy makes of the saved map against the truth (see tools/measure_e2e_reference.py).
struct Answer {
  double worst = -1, rms_diff = -1, pv = -1, rms = -1, lateral = -1, scale = 0;
  long long valid = -1, misplaced = -1;
};

Answer compare(App2* app, const SimWorld& world, const sysInfo* si, const TempDir& dir) {
  const std::string data = dir / "profile.dat", truth = dir / "truth.bin";
  swinfo sw{};
  sw.type = 1;
  EXPECT_EQ(df_write_data_file(data.c_str(), &sw, app->dfattrPtr(), nullptr, &app->map()), 0);
  const windowInfo& win = app->map().window;
  std::vector<double> h(size_t(win.width) * win.height);
  for (int y = 0; y < win.height; ++y)
    for (int x = 0; x < win.width; ++x) {
      const int cx = win.x + x, cy = win.y + y;
      // Two pixels either side of a step's edge belong to neither side.
      bool edge = false;
      if (world.step_line && world.step_height != 0)
        for (int d = -2; d <= 2 && !edge; ++d)
          edge = world.in_step(cx + d, cy, si->acqWidth, si->acqHeight) != world.in_step(cx, cy, si->acqWidth, si->acqHeight);
      h[size_t(y) * win.width + x] = edge ? std::nan("") : world.surface_height(cx, cy, si->acqWidth, si->acqHeight);
    }
  FILE* f = std::fopen(truth.c_str(), "wb");
  const int32_t head[2] = {win.width, win.height};
  std::fwrite(head, sizeof head, 1, f);
  std::fwrite(h.data(), sizeof(double), h.size(), f);
  std::fclose(f);
  Answer a;
  const ScriptAnswer numpy =
      run_python_cached(TS_MEASURE_E2E_REFERENCE, {script_input(data), script_input(truth), "--scale"});
  EXPECT_EQ(std::sscanf(numpy.out.c_str(), "%lf %lf %lf %lf %lld %lld %lf %lf", &a.worst, &a.rms_diff, &a.pv, &a.rms,
                        &a.valid, &a.misplaced, &a.lateral, &a.scale),
            8)
      << numpy.text();
  return a;
}

void run(const Row& row) {
  SCOPED_TRACE(row.name);
  CapturePrintf cap;
  TempDir dir;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  ProfilerRig r(row.surface, kWindowW, kWindowH);
  ASSERT_TRUE(r.ok) << cap.text();
  CanRig& rig = *r.rig;
  sysInfo* si = rig.si;
  SimWorld& world = rig.world;
  App2* app = r.app;
  ActPC* measure = r.measure;
  if (row.lost) {
    ASSERT_EQ(rig.acq.sim.control("lost_repeats", row.lost), 1);
    ASSERT_EQ(rig.acq.sim.control("lost_frame", 2), 1);
  }
  auto saved_abort = tb_check_abort;
  if (row.abort_polls) g_polls = 0, g_abort_at = row.abort_polls, tb_check_abort = abort_at_poll;
  measure->press();
  tb_check_abort = saved_abort;
  (void)rig.acq.sim.control("lost_frame", -1);
  EXPECT_NE(si->acqRunning, 0) << "live video again";
  EXPECT_EQ(userAbortFlag != 0, row.fails) << app->errorNum() << " " << cap.text();
  EXPECT_EQ(app->dataValid() != 0, !row.fails);
  if (row.fails) {
    EXPECT_NE(app->errorNum(), 0) << "the failure is reported";
  } else {
    EXPECT_TRUE(world.ramp.started && world.ramp_drives_focus) << "the bridge played the scan into the focus";
  }
  if (!userAbortFlag) {
    const Answer a = compare(app, world, si, dir);
    std::printf("[ profiler ] %s: scale %.5f, rms(recovered - h) %.3g m, worst %.3g m, PV %.4g m, %lld points, "
                "lateral %.4g m\n",
                row.name, a.scale, a.rms_diff, a.worst, a.pv, a.valid, a.lateral);
    EXPECT_GT(a.valid, kWindowW * kWindowH * 9 / 10);
    EXPECT_LT(a.rms_diff, 2e-9) << cap.text();
    if (row.scaled) {
      EXPECT_NEAR(a.scale, 1, 0.01) << "heights to 1 % of the truth's, with its sign";
    }
    EXPECT_NEAR(a.lateral, world.pitch, 1e-4 * world.pitch) << "the file's lateral resolution is the part's pitch";
  }
  userAbortFlag = 0;
  resetStartupOptions();
}

TEST(ProfilerMeasure, KnownSurfacesComeBackFromTheScan) {
  const Row rows[] = {
      {"a step of 1 um", [](SimWorld& w) { w.step_height = 1e-6, w.step_line = true, w.tilt_x = 2e-4; }},
      {"a step of 40 nm", [](SimWorld& w) { w.step_height = 40e-9, w.step_line = true, w.step_angle = 0.5; }},
      {"a sphere", [](SimWorld& w) { w.radius = -0.05; }},
      {"a tilted flat", [](SimWorld& w) { w.tilt_x = 3e-3, w.tilt_y = -2e-3; }, false},
      {"a ripple", [](SimWorld& w) { w.ripple_amplitude = 60e-9, w.ripple_period = 200e-6, w.ripple_angle = 0.3; }},
      // A transparent film: its far side 3 um below the top, reflecting a fifth of the top's
      // light; the top surface is the one measured.
      {"a film over a sphere", [](SimWorld& w) { w.radius = -0.1, w.second_height = -3e-6, w.second_reflectivity = 0.2; }},
      {"a frame lost once: retried", [](SimWorld& w) { w.step_height = 1e-6, w.step_line = true; }, true, 1},
      {"a frame lost at every try: reported", [](SimWorld&) {}, false, 50, 0, true},
      {"the user aborts at the third poll", [](SimWorld&) {}, false, 0, 3, true},
  };
  for (const Row& r : rows) run(r);
}

// The profiler's scan of the same scenario gives the same map to the bit, whatever live video did
// before and beside a busy thread: the PIFOC's ramp point each frame sees is the same however far
// the clock stood when the ramp started.
TEST(ProfilerMeasure, TheSameScenarioGivesTheSameMapToTheBit) {
  CapturePrintf cap;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  ProfilerRig r([](SimWorld& w) { w.step_height = 1e-6, w.step_line = true, w.noise = 0; }, kWindowW, kWindowH);
  ASSERT_TRUE(r.ok) << cap.text();
  expect_measures_repeat_to_the_bit(r.rig->si, r.app, [&r] { r.measure->press(); });
  userAbortFlag = 0;
  resetStartupOptions();
}

// The scan is told the analysis it is for: the phase analysis ("Phase 1") of a scan on a
// white-light ramp is refused before the scan, and the map stays as it was.
TEST(ProfilerMeasure, APhaseAnalysisOfAWhiteLightRampIsRefused) {
  CapturePrintf cap;
  ProfilerRig r([](SimWorld& w) { w.noise = 0; }, 64, 48);
  ASSERT_TRUE(r.ok) << cap.text();
  test_cells::sel(r.app, "P_SCAN_TYPE", 4096);
  r.app->setFdaResSelections();
  test_cells::sel(r.app, "P_FDA_RES", 20);
  auto* length = dynamic_cast<SelPC*>(r.app->valueCellWithIdent("P_SCAN_LENGTH"));
  ASSERT_NE(length, nullptr);
  if (!length->hasKey(r.ramp)) length->addKeyLabelSTR(r.ramp, " 20 um");
  length->selectionKey(r.ramp);
  r.measure->press();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_NE(cap.text().find("invalid fdaType = 20 for rampType SWLI"), std::string::npos) << cap.text();
  EXPECT_EQ(r.app->map().matrix, nullptr) << "no map from the refused scan";
  userAbortFlag = 0;
}

// The stepped light adjustment of the Scan mode on the CAN profiler: the bridge plays the scan
// ramp (its start "1" and abort "128" written to the ramp node's 0x2000). With clean frames one
// run passes and leaves the light as the user set it. The LED does not dim this simulated
// camera's world, so frames saturated at 90 % stay saturated: each run is aborted and the light
// lowered by the step, 90 % down to 0 %, where the check gives up. Each passage ends with the
// ramp stopped.
TEST(ProfilerMeasure, TheScanSaturationCheckPlaysTheBridgesRamp) {
  const std::string start = "sdo 127 2000/0 1 bytes = 1\n", abort = "sdo 127 2000/0 1 bytes = 128\n";
  auto count = [](const std::string& log, const std::string& line) {
    int n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  };
  for (bool saturated : {false, true}) {
    SCOPED_TRACE(saturated);
    CapturePrintf cap;
    ProfilerRig r([](SimWorld& w) { w.noise = 0; }, 64, 48);
    ASSERT_TRUE(r.ok) << cap.text();
    r.rig->world.gain = saturated ? 2.5 : 0.1;
    test_cells::num(r.app, "P_LIGHT_LEVEL_PCT", 90);
    ASSERT_EQ(ac_llc_set_level_pct(r.rig->si, 90, 1), 0);
    r.rig->can.clear_log();
    r.app->adjustLightLevel2(10);
    const std::string log = r.rig->can.log();
    EXPECT_EQ(userAbortFlag, saturated ? 1 : 0) << r.app->errorNum() << " " << cap.text();
    if (saturated) {
      // Ten steps of 10 % from 90 % (the last to the bottom of the scale), each run aborted.
      EXPECT_GE(count(log, start), 10) << log;
      EXPECT_LE(count(log, start), 11) << log;
      EXPECT_EQ(count(log, abort), count(log, start)) << log;
      EXPECT_NE(cap.text().find("Cannot adjust light for acquire."), std::string::npos) << cap.text();
    } else {
      float reached = -1;
      ASSERT_EQ(ac_llc_get_level_pct(r.rig->si, &reached), 0);
      EXPECT_NEAR(reached, 90, 0.05);
      EXPECT_EQ(count(log, start), 1) << log;
      EXPECT_EQ(count(log, abort), 1) << "the clean-up stops the ramp that passed\n" << log;
    }
    userAbortFlag = 0;
  }
}

}  // namespace

}  // namespace profiler_e2e_test
