// The camera controls an application keeps in step with its instrument, on the simulated
// acquisition device: the gain the user chooses reaches the cameras that have one, the manual
// shutter is offered only where the instrument lets the user set it (and opened wide elsewhere),
// and the frame stream of averaged Snap Fringe frames follows the averaging count and the mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/engine/app2.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_test_support.h"
#include "model/startup/startup_options.h"
#include "param_cells.h"
#include "support/capture_printf.h"

namespace {

struct ControlsRig {
  Started acq;
  sysInfo* si = acq.si;
  App2* app = rt::make<App2>();
  InterfHw* hw = nullptr;
  std::vector<ParamCell*> heard;

  ControlsRig(int camera, int system) : acq(false, camera, system) {
    resetStartupOptions();
    EXPECT_EQ(acq.result, 0);
    si->valid = 1, si->instOn = 1, si->frameGrabberType = 1;
    hw = InterfHw::withSysInfo(nullptr, si);
    app->instrHardware(hw);
  }
  ~ControlsRig() {
    for (ParamCell* c : heard) c->removeDependent(app);
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    resetStartupOptions();
  }
  ControlsRig(const ControlsRig&) = delete;
  ControlsRig& operator=(const ControlsRig&) = delete;

  // The cell tells the application of its changes, as in a built application.
  void listen(const char* ident) {
    ParamCell* c = app->valueCellWithIdent(ident);
    c->addDependent(app);
    heard.push_back(c);
  }
  // The camera's shutter in microseconds, whatever steps the camera counts in.
  double shutter() {
    double v = -1;
    EXPECT_EQ(fg_get_shutter(si, &v), 0);
    return v;
  }
  // What the device itself was sent.
  double wire_shutter() {
    double v = -1;
    EXPECT_EQ(pl_get_shutter(si, &v), 0);
    return v;
  }
  double rate() {
    double r = 0;
    acq_library()->AcqInputModeQuery("DATA RATE", &r);
    return r;
  }
};

TEST(CameraControls, TheChosenGainReachesTheCamerasThatHaveOne) {
  struct Case {
    int camera;
    bool has_gain;
  } cases[] = {{19, true}, {20, true}, {23, true}, {26, true}, {27, true}, {21, false}, {6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    ControlsRig r(c.camera, 6);
    r.app->addParam(SelPC::withEntries("P_CAMERA_GAIN", "Camera Gain:", {{1, "x1"}, {2, "x2"}, {4, "x4"}}));
    r.listen("P_CAMERA_GAIN");
    for (int key : {4, 2}) {
      r.acq.sim.world()->gain = -1;
      r.app->valueCellWithIdent("P_CAMERA_GAIN")->perform(rt::sel<"selectionKey:">, key);
      EXPECT_EQ(r.acq.sim.world()->gain, c.has_gain ? key : -1) << key;
    }
  }
}

// Cameras 21 count their shutter in microseconds of the frame period: "100" opens it to the
// longest exposure the period allows, 98.25 % of it.
TEST(CameraControls, TheManualShutterIsOfferedOnlyWhereTheInstrumentLetsTheUserSetIt) {
  struct Case {
    const char* what;
    int camera, system, mode;
    uint32_t diagnostics;
    int enabled;  // 1 on, 0 off (and the shutter wide open), -1 left as it was
  } cases[] = {
      {"Snap Fringe on system 23", 21, 23, 8, 0, 1},
      {"Snap Fringe on system 26", 21, 26, 8, 0, 1},
      {"Phase on system 23", 21, 23, 0, 0, 0},
      {"Phase with the diagnostic option", 21, 23, 0, 0x40000000, 1},
      {"a camera without a manual shutter", 13, 23, 8, 0, 0},
      {"another system type", 21, 6, 8, 0, -1},
      {"camera type 12", 12, 23, 8, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CapturePrintf cap;
    ControlsRig r(c.camera, c.system);
    startupSettings.diagnosticOptions = c.diagnostics;
    test_cells::sel(r.app, "P_ACQUISITION_MODE", c.mode);
    test_cells::num(r.app, "P_MANUAL_SHUTTER", 50);
    auto* cell = static_cast<NumPC*>(r.app->valueCellWithIdent("P_MANUAL_SHUTTER"));
    cell->disable();
    if (c.enabled == -1) cell->enable();
    const double before = r.shutter();
    // as the instrument's refills send it
    r.app->perform(rt::sel<"setManualShutterStatus">);
    EXPECT_EQ(cell->isEnabled(), c.enabled != 0);
    if (c.enabled == 0 && c.camera == 21)
      EXPECT_NEAR(r.shutter(), 0.9825 * 1e6 / r.rate(), 1e-6) << "the shutter is opened wide";
    else
      EXPECT_EQ(r.shutter(), before);
  }
}

TEST(CameraControls, TheSnapFringeStreamFollowsTheAveragingCountAndTheMode) {
  ControlsRig r(20, 6);
  test_cells::sel(r.app, "P_ACQUISITION_MODE", 8);
  test_cells::num(r.app, "P_PHASE_AVG_CNT", 1);
  r.listen("P_PHASE_AVG_CNT");
  r.listen("P_ACQUISITION_MODE");
  ASSERT_EQ(r.app->frameStream(), nullptr);
  auto user_sets = [&](double n) { r.app->valueCellWithIdent("P_PHASE_AVG_CNT")->perform(rt::sel<"number:">, n); };

  r.si->liveModeSlot = 1, r.si->acqModeSlot = 0, r.si->acqSubsample = 2;
  r.si->modeParams[6 + 1] = 2, r.si->modeParams[12 + 1] = 12;
  r.si->modeSizes[0][0] = 640, r.si->modeSizes[0][1] = 480;
  user_sets(4.7);
  fbmat* f = r.app->frameStream();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->n_buckets, 4) << "the count is truncated";
  EXPECT_EQ(f->elem_size, 2) << "the viewing mode's pixels";
  EXPECT_EQ(f->elem_res, 12);
  EXPECT_EQ(f->window.width, 320) << "the measuring mode's width, undersampled";
  EXPECT_EQ(f->window.height, 240);

  user_sets(1);  // one frame needs no stream, but the one made stays
  EXPECT_EQ(r.app->frameStream(), f);
  r.app->valueCellWithIdent("P_ACQUISITION_MODE")->perform(rt::sel<"selectionKey:">, 0);
  EXPECT_EQ(r.app->frameStream(), nullptr) << "Phase mode gives the stream back";
}

}  // namespace

namespace {

// The application class itself, made as the program makes a new one, answers its own shutter
// cells: the time the user types reaches the camera, and is kept as the user's value.
TEST(CameraControls, ThePlainApplicationsManualShutterReachesTheCamera) {
  CapturePrintf cap;
  ControlsRig r(20, 6);
  App* app = App::newApp(App::staticClass());
  ASSERT_NE(app, nullptr);
  app->instrHardware(r.hw);
  auto* cell = static_cast<NumPC*>(app->valueCellWithIdent("P_MANUAL_SHUTTER"));
  ASSERT_NE(cell, nullptr);
  app->perform(rt::sel<"setManualShutterRange">);  // as the instrument's refills send it
  EXPECT_EQ(cell->minNumber(), 1);
  EXPECT_EQ(cell->maxNumber(), 100);
  cell->enable();
  cell->perform(rt::sel<"number:">, 40.0);
  EXPECT_EQ(r.shutter(), 40);
  EXPECT_EQ(app->getSavedShutterSpeed(), 40);
  app->instrHardware(nullptr);
  app->free();
}

// The typed time reaches each camera in its own terms: a percentage of the frame period for the
// camera whose cell runs 1..100, microseconds for the others, on the wire in steps of 20
// microseconds for the cameras that count so.
TEST(CameraControls, TheManualShutterIsSentInEachCamerasUnits) {
  struct Case {
    int camera;
    double typed;
    double wire;  // 0: a fraction of the frame period, from the rate
    double fraction;
  } cases[] = {{25, 40, 0, 0.4 / 20}, {21, 5000, 250, 0}, {22, 3000, 150, 0}, {20, 40, 40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.camera);
    CapturePrintf cap;
    ControlsRig r(c.camera, 6);
    App* app = App::newApp(App::staticClass());
    ASSERT_NE(app, nullptr);
    app->instrHardware(r.hw);
    auto* cell = static_cast<NumPC*>(app->valueCellWithIdent("P_MANUAL_SHUTTER"));
    ASSERT_NE(cell, nullptr);
    app->perform(rt::sel<"setManualShutterRange">);
    cell->enable();
    cell->perform(rt::sel<"number:">, c.typed);
    const double wire = c.wire ? c.wire : c.fraction * 1e6 / r.rate();
    EXPECT_NEAR(r.wire_shutter(), wire, 1e-6) << cap.text();
    app->instrHardware(nullptr);
    app->free();
  }
}

}  // namespace
