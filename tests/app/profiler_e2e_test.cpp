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
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/app_cell_values.h"
#include "app/engine/app2.h"
#include "core/row_access.h"
#include "applications/app_families.h"
#include "files/data_file/data_file.h"
#include "hardware/interf_hw.h"
#include "instrument/can_rig.h"
#include "instrument/frame_grabber.h"
#include "instrument/ramps/ramp_table.h"
#include "measure_cal.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "param_cells.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_pc.h"

namespace {

// A mask editor whose acquisition mask is one rectangle about the frame centre: the scan's
// window, so that a row scans a few thousand points rather than the whole camera.
class ProfilerWindow : public rt::Object {
  TS_OBJECT(ProfilerWindow)
 public:
  ProfilerWindow() {
    dm_init_mask(&held);
    held.bits = 1;
  }
  ProfilerWindow(const ProfilerWindow&) = delete;
  ~ProfilerWindow() override { dm_free_mask(&held); }
  void* acquisitionMask() { return &held; }
  mask held{};
};

}  // namespace

TS_CLASS(ProfilerWindow, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask));

namespace {

constexpr int kWindowW = 160, kWindowH = 96;

// The profiler scenario's bus, generated once for the process.
const std::string& profiler_bus() {
  static TempDir* dir = new TempDir;
  static const std::string bus = [] {
    const ScriptAnswer made = run_python_cached(
        TS_MAKE_SCENARIO, {script_input(std::string(TS_SCENARIOS) + "/can_swli.ini"), script_output(dir->path())});
    EXPECT_TRUE(made.ok()) << made.text();
    return (*dir / "sim_can_bus.ini");
  }();
  return bus;
}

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

// The frame rate of the acquisition's camera mode.
double si_rate(const sysInfo* si) { return si->modeRates[si->acqModeSlot]; }

void run(const Row& row) {
  SCOPED_TRACE(row.name);
  CapturePrintf cap;
  TempDir dir;
  resetStartupOptions();
  userAbortFlag = 0;
  App2::quietFlag = 0;
  static sysPifoc pifoc;
  // The CAN profiler: its LED, its PIFOC (the generated scan ramps are this PIFOC's) and the scan
  // calibrations at 1.
  auto profiler = [](sysInfo& s) {
    s.system_type = 22;
    s.lightType = 5;
    s.usePzt = 0;
    pifoc = sysPifoc{};
    pifoc.serial = 12345;
    pifoc.offset = 32768;
    s.pifoc = &pifoc;
    s.scanCal[0] = s.scanCal[1] = 1;
  };
  CanRig rig(false, 0, false, profiler_bus().c_str(), profiler);
  ASSERT_EQ(rig.result, 0) << cap.text();
  inst_sleep_ms = [](int32_t ms) { can_rig::g_clock->advance(ms / 1000.0); };
  // The camera's 60 Hz mode: a 20 um scan at 60 frames a second fits a slot of the bridge's
  // PIFOC, at 30 it would not.
  ASSERT_EQ(rig.use_mode(1), 0);
  ASSERT_NEAR(si_rate(rig.si), 60, 0.1);
  sysInfo* si = rig.si;
  SimWorld& world = rig.world;
  // The 20 um scan ramp of the 60 Hz mode and the PIFOC's travel per count that makes its slope:
  // the system scans upward, a rising drive raising the focus.
  int ramp = -1;
  for (int k = 0; k < si->rampCount && ramp < 0; ++k)
    if (si->rampTable[k].hdr.rampType == 0 && std::fabs(si->rampTable[k].hdr.cameraRate - 60) < 0.1 &&
        si->rampTable[k].points && si->rampTable[k].hdr.polar == 'b')
      ramp = k;
  ASSERT_GE(ramp, 0) << "the PIFOC's scan ramp";
  const rampInfo& e = si->rampTable[ramp];
  const double per_frame = e.hdr.sampleClkFreq * 1000.0 / e.hdr.cameraRate;
  // The drive's rise per frame over the whole trigger window.
  const int s0 = e.hdr.trigStartAddr, s1 = e.hdr.trigEndAddr - 1;
  const double counts = (double(e.points[s1]) - e.points[s0]) / ((s1 - s0) / per_frame);
  world.pifoc_m_per_count = e.hdr.rampSlope * 1e-9 / counts;
  world.white_light = true;
  world.wl_mean = world.wavelength = 8 * e.hdr.rampSlope * 1e-9;  // a quarter fringe a frame
  world.wl_band = 250e-9;
  world.radius = 0, world.tilt_x = world.tilt_y = 0, world.piston = 0;
  // The part drawn as the camera library draws it through the system magnification (1), and
  // the user's lateral calibration at that magnification: the camera's pixel over it.
  ASSERT_EQ(rig.acq.sim.control("sys_mag", 1), 1);
  ASSERT_GT(si->pixelSize, 0);
  world.light = 1;
  row.surface(world);

  const rt::Class* k = rt::class_named("VexorApp");
  ASSERT_NE(k, nullptr);
  auto* app = k->perform(rt::sel<"new">).as<App2>();
  ASSERT_NE(app, nullptr);
  userAbortFlag = 0;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  measure_bind(app, si, world.wavelength, &hw, &cal);
  cal->resolutionValue = si->pixelSize * 1000;  // mm a pixel
  auto* window = rt::make<ProfilerWindow>();
  const int W = si->acqWidth, H = si->acqHeight;
  const windowInfo w{int16_t((W / 2 - kWindowW / 2) & ~3), int16_t((H / 2 - kWindowH / 2) & ~3), kWindowW, kWindowH};
  const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
  ASSERT_EQ(dm_resize_mask(&window->held, &camera, 0), 0);
  std::memset(window->held.matrix, 0, size_t(mask_padded_width(camera)) * size_t(H));
  for (int y = w.y; y < w.y + w.height; ++y) std::memset(mt_mask_elem(&window->held, w.x, y), 1, size_t(w.width));
  app->instrumentParts(cal, window, nullptr, nullptr, nullptr);
  // The choices the instrument offers, then the user's: the Scan mode, the camera's modes for it,
  // the scan's type and resolution, the scan length of the ramp.
  if (!si->frameGrabberType) si->frameGrabberType = 2;  // the grabber the calibration names
  app->setAcquireModeSelections();
  test_cells::sel(app, "P_ACQUISITION_MODE", 2);
  app->setCameraModeSelections()->setScanTypeSelections()->setFdaResSelections()->setScanLengthSelections();
  auto* length = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_SCAN_LENGTH"));
  ASSERT_NE(length, nullptr);
  if (!length->hasKey(ramp)) length->addKeyLabelSTR(ramp, " 20 um");
  length->selectionKey(ramp);
  test_cells::sel(app, "P_FDA_RES", 1);  // "High": the fringes' phase within the envelope
  test_cells::sel(app, "P_DISCR_MODE", 1);
  test_cells::sel(app, "P_SCAN_TYPE", 1);
  test_cells::sel(app, "P_SCAN_DIRECTION", 1);
  test_cells::num(app, "P_WAVE_IN", world.wl_mean);
  test_cells::num(app, "P_BAND_IN", world.wl_band);
  test_cells::num(app, "P_MIN_MOD_PCT", 2);
  test_cells::num(app, "P_FDA_NOISE_THRESH", 10);
  auto* measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
  ASSERT_NE(measure, nullptr) << "the Measure button";
  ASSERT_EQ(fg_set_live(si, 1), 0);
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
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  window->free();
  measure_unbind(app, hw, cal);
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

}  // namespace
