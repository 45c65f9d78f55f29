// Measure end to end on the simulated CAN interferometer of the bundled configuration (its
// calibration file and the bus the simulated bridge reads, both written by the scenario tool): the
// interferometer application's Measure run headless, the saved data file read back by the outside
// reader and compared in numpy with the surface the simulation started from.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app2.h"
#include "applications/app_families.h"
#include "core/errors.h"
#include "files/data_file.h"
#include "files/syscal.h"
#include "hardware/interf_hw.h"
#include "instrument/can_rig.h"
#include "instrument/surface_check.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "measure_cal.h"
#include "param_cells.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace {

// A row of the table: noise-free frames and the buckets the application's Measure chooses for
// them (a board of this kind takes 7 where it has the ramp, 5 only without one).
struct Scenario {
  const char* name;
  int phase_res;  // the "P_PHASE_RES" key: 0 4096 counts a fringe, 1 32768
  int buckets;
  int averages;
};

// The residual of the saved map against the truth, numpy's figures: largest and rms difference,
// PV and rms of the map (metres), valid points.
struct Check {
  double worst = -1, rms_diff = -1, pv = -1, rms = -1;
  long long valid = -1;
};

Check check_saved(App2* app, const SimWorld& world, const sysInfo* si, const std::string& dir) {
  const std::string data = dir + "/measured.dat", truth = dir + "/truth.bin";
  swinfo sw{};
  sw.type = 1;
  EXPECT_EQ(df_write_data_file(data.c_str(), &sw, app->dfattrPtr(), nullptr, &app->map()), 0);
  const windowInfo& win = app->map().window;
  FILE* f = std::fopen(truth.c_str(), "wb");
  const int32_t head[2] = {win.width, win.height};
  std::fwrite(head, sizeof head, 1, f);
  for (int y = 0; y < win.height; ++y)
    for (int x = 0; x < win.width; ++x) {
      const double h = world.surface_phase(win.x + x, win.y + y, si->acqWidth, si->acqHeight) * world.wavelength /
                       (4 * kSurfacePi);
      std::fwrite(&h, sizeof h, 1, f);
    }
  std::fclose(f);
  const std::string cmd = "/usr/bin/python3 " TS_MEASURE_E2E_REFERENCE " " + data + " " + truth;
  Check c;
  FILE* p = popen(cmd.c_str(), "r");
  if (p) {
    EXPECT_EQ(std::fscanf(p, "%lf %lf %lf %lf %lld", &c.worst, &c.rms_diff, &c.pv, &c.rms, &c.valid), 5);
    pclose(p);
  }
  return c;
}

// The bundled instrument's calibration file as the program reads it: its system and board, and
// the parts in use (the rig's record keeps its camera, ramps and light set-up).
void bundled_instrument(sysInfo& s) {
  auto cal = std::make_unique<sysInfo>();
  ASSERT_EQ(syscal_read_record(cal.get(), TS_BUNDLED_CFG "/CanRqi.cal"), 0);
  EXPECT_EQ(cal->system_type, 23);
  EXPECT_EQ(cal->board_type, 8);
  EXPECT_EQ(cal->llc[0].rangeHigh, s.llc[0].rangeHigh);
  EXPECT_EQ(cal->llc[0].target, s.llc[0].target);
  s.usePzt = cal->usePzt, s.useLaps = cal->useLaps, s.useWand = cal->useWand, s.useZoom = cal->useZoom;
  s.useFocusNdw = cal->useFocusNdw, s.useDualBrushMotor = cal->useDualBrushMotor, s.ringSpot = cal->ringSpot;
  s.diffDiskRate = cal->diffDiskRate, s.diffDiskFraction = cal->diffDiskFraction;
  ASSERT_NE(cal->can, nullptr);
  EXPECT_EQ(std::memcmp(cal->can->macAddress, SimCan::kMac, 6), 0) << "the bridge the rig's record finds";
  can_free_info(cal.get());
  si_free_text(&cal->calFilePath);
}

}  // namespace

// One table of scenarios through Measure; each row's saved file equals the known surface after
// piston and tilt removal within the floor of intensity and phase-count quantisation.
TEST(MeasureEndToEnd, SavedMapOfTheCanInterferometerIsTheKnownSurface) {
  const Scenario rows[] = {
      {"noise-free, 12 bits, 7 buckets", 0, 7, 1},
      {"noise-free, 12 bits, 13 buckets through the phase resolution", 1, 13, 1},
  };
  for (const Scenario& s : rows) {
    SCOPED_TRACE(s.name);
    CapturePrintf cap;
    TempDir dir;
    resetStartupOptions();
    userAbortFlag = 0;
    App2::quietFlag = 0;
    CanRig rig(false, 0, false, TS_BUNDLED_CFG "/sim_can_bus.ini", bundled_instrument);
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(rig.use_mode(0), 0);
    SimWorld& world = rig.world;
    sysInfo* si = rig.si;
    set_surface_for_mode(world, 0);
    world.tilt_x = 2e-5;
    world.tilt_y = -1.5e-5;
    world.noise = 0;
    auto* app = rt::make<OrvaneApp>();
    ASSERT_EQ(app->systemType(), 1) << "an interferometer application";
    InterfHw* hw = nullptr;
    MeasureCal* cal = nullptr;
    measure_bind(app, si, world.wavelength, &hw, &cal);
    test_cells::num(app, "P_PHASE_AVG_CNT", s.averages);
    test_cells::sel(app, "P_PHASE_RES", s.phase_res);
    const auto t0 = std::chrono::steady_clock::now();
    app->measure();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    EXPECT_TRUE(app->dataValid());
    EXPECT_EQ(si->board_type, 8);
    EXPECT_TRUE(world.ramp.started) << "the PZT node played the ramp";
    // Nodes the rig itself does not set: the bus is the bundled instrument's.
    const std::pair<uint8_t, uint32_t> products[] = {{64, 0x26721164}, {68, 0x26721168}, {70, 0x26721170}};
    for (const auto& [node, product] : products) EXPECT_EQ(le(rig.can.object(node, 0x1018, 2)), product) << int(node);
    std::printf("[ measure  ] %s: %dx%d in %.3f s wall\n", s.name, si->acqWidth, si->acqHeight, seconds);
    if (!userAbortFlag) {
      const Check c = check_saved(app, world, si, dir.path());
      std::printf("[ measure  ] worst %.3g m, rms(recovered - h) %.3g m, PV %.4g m, rms %.4g m, %lld points\n", c.worst,
                  c.rms_diff, c.pv, c.rms, c.valid);
      EXPECT_GT(c.valid, int64_t(si->acqWidth) * si->acqHeight * 9 / 10);
      // Half a count of the map, the intensity quantisation over the modulation, and the ramp's
      // sampling of a step, as heights.
      ASSERT_GE(si->rampIndex, 0);
      const rampInfo& ramp = si->rampTable[si->rampIndex];
      EXPECT_EQ(ramp.hdr.nBuckets, s.buckets);
      const double per_frame = ramp.hdr.sampleClkFreq * 1000.0 / ramp.hdr.cameraRate;
      const double modulation = world.b * world.light * world.gain * world.exposure;
      const double counts = s.phase_res ? 32768 : 4096;
      const double step = ramp.hdr.nBuckets >= 11 ? kSurfacePi / 4 : kSurfacePi / 2;
      const double floor_rad = 0.5 * 2 * kSurfacePi / counts + 4 * 0.5 / modulation + 2 * step / per_frame;
      const double floor_m = floor_rad * world.wavelength / (4 * kSurfacePi);
      EXPECT_GE(c.worst, 0);
      EXPECT_LT(c.worst, floor_m) << cap.text();
      EXPECT_LT(c.rms_diff, 0.2e-9) << "rms of recovered - h";
      EXPECT_GT(c.pv, 10 * floor_m) << "the sphere shows";
    }
    userAbortFlag = 0;
    measure_unbind(app, hw, cal);
    resetStartupOptions();
  }
}
