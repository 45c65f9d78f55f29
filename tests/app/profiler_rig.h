// The simulated white-light scanning profiler of the CAN bus (board 8, system 22) as the
// profiler's Measure tests and benchmark drive it: the bus the profiler's scenario describes, the
// bridge's own ramp slots playing the PIFOC's scan ramps into the camera's white-light world, and
// the profiler application made whole by its class as the program makes it, bound to the
// instrument and set to scan through a window of the camera. Included by one source of a program
// (the window class is defined here).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/engine/app2.h"
#include "core/row_access.h"
#include "hardware/interf_hw.h"
#include "instrument/can_rig.h"
#include "instrument/frame_grabber.h"
#include "instrument/ramps/ramp_table.h"
#include "measure_cal.h"
#include "model/startup/abort_check.h"
#include "param_cells.h"
#include "runtime/class.h"
#include "runtime/class_def.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"
#include "views/params/bool_pc.h"
#include "views/params/sel_pc.h"

// A mask editor whose acquisition mask is one rectangle about the frame centre: the scan's
// window.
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
TS_CLASS(ProfilerWindow, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("acquisitionMask", acquisitionMask));

// The profiler scenario's bus, generated once for the process.
inline const std::string& profiler_bus() {
  static TempDir* dir = new TempDir;
  static const std::string bus = [] {
    const ScriptAnswer made = run_python_cached(
        TS_MAKE_SCENARIO, {script_input(std::string(TS_SCENARIOS) + "/can_swli.ini"), script_output(dir->path())});
    EXPECT_TRUE(made.ok()) << made.text();
    return (*dir / "sim_can_bus.ini");
  }();
  return bus;
}

struct ProfilerRig {
  sysPifoc pifoc{};
  std::unique_ptr<CanRig> rig;
  App2* app = nullptr;
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  ProfilerWindow* window = nullptr;
  ActPC* measure = nullptr;
  int ramp = -1;   // the 20 um scan ramp
  bool ok = false; // everything above set up

  // The profiler scanning a window of width x height about the frame centre of its camera's
  // 60 Hz mode (a 20 um scan at 60 frames a second fits a slot of the bridge's PIFOC, at 30 it
  // would not) over the surface `surface` makes of a level flat, its frames at full light.
  // The application is of the class named, the plain microscope application unless told.
  ProfilerRig(const std::function<void(SimWorld&)>& surface, int width, int height, const char* appClass = "VexorApp",
              ProfilerWindow* editor = nullptr)
      : window(editor) {
    set_up(surface, width, height, appClass);
  }
  ~ProfilerRig() {
    userAbortFlag = 0;
    if (app) {
      app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
      measure_unbind(app, hw, cal);
    }
    if (window) window->free();
  }
  ProfilerRig(const ProfilerRig&) = delete;
  ProfilerRig& operator=(const ProfilerRig&) = delete;

  // The scan length of the rig's ramp. The lengths offered follow the scan direction and the
  // resolution, so a test that changes those chooses it again afterwards.
  bool selectScanRamp() {
    auto* length = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_SCAN_LENGTH"));
    if (!length) return false;
    if (!length->hasKey(ramp)) length->addKeyLabelSTR(ramp, " 20 um");
    length->selectionKey(ramp);
    return true;
  }
 private:
  void set_up(const std::function<void(SimWorld&)>& surface, int width, int height, const char* appClass) {
    // The CAN profiler: its LED, its PIFOC (the generated scan ramps are this PIFOC's) and the
    // scan calibrations at 1.
    auto profiler = [this](sysInfo& s) {
      s.system_type = 22;
      s.lightType = 5;
      s.usePzt = 0;
      pifoc.serial = 12345;
      pifoc.offset = 32768;
      s.pifoc = &pifoc;
      s.scanCal[0] = s.scanCal[1] = 1;
    };
    rig = std::make_unique<CanRig>(false, 0, false, profiler_bus().c_str(), profiler);
    ASSERT_EQ(rig->result, 0);
    inst_sleep_ms = [](int32_t ms) { can_rig::g_clock->advance(ms / 1000.0); };
    ASSERT_EQ(rig->use_mode(1), 0);
    sysInfo* si = rig->si;
    ASSERT_NEAR(si->modeRates[si->acqModeSlot], 60, 0.1);
    SimWorld& world = rig->world;
    // The scan ramp of the mode and the PIFOC's travel per count that makes its slope: the
    // system scans upward, a rising drive raising the focus.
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
    ASSERT_EQ(rig->acq.sim.control("sys_mag", 1), 1);
    ASSERT_GT(si->pixelSize, 0);
    world.light = 1;
    surface(world);

    const rt::Class* k = rt::class_named(appClass);
    ASSERT_NE(k, nullptr);
    app = k->perform(rt::sel<"new">).as<App2>();
    ASSERT_NE(app, nullptr);
    userAbortFlag = 0;
    measure_bind(app, si, world.wavelength, &hw, &cal);
    cal->resolutionValue = si->pixelSize * 1000;  // mm a pixel
    if (!window) window = rt::make<ProfilerWindow>();
    const int W = si->acqWidth, H = si->acqHeight;
    const windowInfo w{int16_t((W / 2 - width / 2) & ~3), int16_t((H / 2 - height / 2) & ~3), int16_t(width),
                       int16_t(height)};
    const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
    ASSERT_EQ(dm_resize_mask(&window->held, &camera, 0), 0);
    std::memset(window->held.matrix, 0, size_t(mask_padded_width(camera)) * size_t(H));
    for (int y = w.y; y < w.y + w.height; ++y) std::memset(mt_mask_elem(&window->held, w.x, y), 1, size_t(w.width));
    app->instrumentParts(cal, window, nullptr, nullptr, nullptr);
    // The choices the instrument offers, then the user's: the Scan mode, the camera's modes for
    // it, the scan's type and resolution, the scan length of the ramp.
    if (!si->frameGrabberType) si->frameGrabberType = 2;  // the grabber the calibration names
    app->setAcquireModeSelections();
    test_cells::sel(app, "P_ACQUISITION_MODE", 2);
    app->setCameraModeSelections()->setScanTypeSelections()->setFdaResSelections()->setScanLengthSelections();
    test_cells::sel(app, "P_FDA_RES", 1);  // "High": the fringes' phase within the envelope
    test_cells::sel(app, "P_DISCR_MODE", 1);
    test_cells::sel(app, "P_SCAN_TYPE", 1);
    test_cells::sel(app, "P_SCAN_DIRECTION", 1);
    ASSERT_TRUE(selectScanRamp()) << "the scan-length cell";
    test_cells::num(app, "P_WAVE_IN", world.wl_mean);
    test_cells::num(app, "P_BAND_IN", world.wl_band);
    test_cells::num(app, "P_MIN_MOD_PCT", 2);
    test_cells::num(app, "P_FDA_NOISE_THRESH", 10);
    measure = dynamic_cast<ActPC*>(app->lookupCell("APP/B_MEASURE"));
    ASSERT_NE(measure, nullptr) << "the Measure button";
    ASSERT_EQ(fg_set_live(si, 1), 0);
    ok = true;
  }
};
