// The simulated profiler of the environment tests: a flat reference with 12 vertical fringes
// across the camera, shaking at a bin of a short run's spectrum, the application bound to it with
// its own environment test, and the operator who answers the set-up message and notes what the
// grab saw. Included by one source of a test program.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "app/engine/app2.h"
#include "cells/diagnostics/environ_test_dc.h"
#include "core/record_alloc.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/phase_rig.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "param_cells.h"

namespace environment_rig {

constexpr double kRate = 30;       // the profiler's 12-bit mode
constexpr int kBin = 64;           // of the 512-point spectrum of a short run
constexpr double kAmplitude = 0.3;  // radians of reference phase

// The operator: answers the set-up message (Escape when told), and what was shown and the
// instrument's state while the frames were grabbed.
struct Operator : EnvironTestUser {
  EnvironTestUser* saved = set_environ_test_user(this);
  ~Operator() override { set_environ_test_user(saved); }
  bool escape = false;
  std::vector<std::string> shown;
  sysInfo* si = nullptr;
  mcInfo* mc = nullptr;
  int levelAtGrab = -1, joystickDepthAtGrab = -2, liveAtGrab = -1;
  bool confirmSetup(const char* text) override {
    shown.push_back(text);
    return !escape;
  }
  void* showWarning(const char* text) override {
    shown.push_back(text);
    levelAtGrab = si->cameras[si->current_camera].light_level;
    liveAtGrab = si->acqRunning;
    if (mc) joystickDepthAtGrab = mc->joystick_top;
    return this;
  }
  void removeWarning(void*) override {}
};

// The profiler before a flat reference with 12 vertical fringes across the camera, the reference
// shaking at bin kBin of a short run's spectrum; the application bound to it, its environment
// test and a motion controller record whose joystick stack the test pushes and pops.
struct Rig {
  PhaseRig rig;
  App2* app = nullptr;
  InterfHw* hw = nullptr;
  EnvironTestDC* cell = nullptr;
  sysInfo* si = rig.si;
  SimWorld& world = rig.world;
  mcInfo mc{};
  Operator user;

  // With bind set the application comes at once; else bindApp, once a window system is up.
  explicit Rig(bool bind = true) {
    resetStartupOptions();
    userAbortFlag = 0;
    EXPECT_EQ(rig.result, 0);
    EXPECT_EQ(rig.use_mode(0), 0);
    // The application's full exposure is the camera's shutter value of 100.
    rig.acq.sim.control("full_shutter", 100);
    si->instOn = 1;
    si->wavelengths[0].wavelength = world.wavelength;
    for (sysLlcSet& s : si->llc) s.rangeLow = 0, s.rangeHigh = 4095;
    vk_attach_sequences();
    set_surface_for_mode(world, 0);
    world.radius = 0, world.tilt_x = 0, world.tilt_y = 0;
    world.carrier_fringes = 12, world.carrier_angle = 0;
    world.step = 0;
    world.vibration_amp = kAmplitude;
    world.vibration_hz = kBin * kRate / 512;
    world.phase_noise = 0.01;
    world.noise = 2;
    mc.joystick_top = -1;
    si->motionCtrlInfo = &mc;
    user.si = si, user.mc = &mc;
    if (bind) bindApp();
  }
  void bindApp() {
    app = static_cast<App2*>(rt::class_named("OrvaneApp")->perform(rt::sel<"new">).obj());
    // The settings of a plain measurement, which the instrument takes from the application.
    app->camera() = cameraParams{5e-6f, 5e-6f, int16_t(si->acqWidth), int16_t(si->acqHeight)};
    app->cameraContext(2);
    hw = InterfHw::withSysInfo(nullptr, si);
    app->instrHardware(hw);
    test_cells::sel(app, "P_ACQUISITION_MODE", 0);
    test_cells::num(app, "P_LIGHT_LEVEL", 128);
    app->lightLevelPct(40);
    // The application's own test, as its tree made it.
    rt::OrdCltn* kids = app->children();
    for (uint32_t i = 0; kids && i < kids->size() && !cell; ++i)
      if (kids->at(int(i))->isKindOf(EnvironTestDC::staticClass())) cell = static_cast<EnvironTestDC*>(kids->at(int(i)));
    EXPECT_NE(cell, nullptr);
    interactiveMode = 1;
    EXPECT_EQ(fg_set_live(si, 1), 0);
    userAbortFlag = 0;
  }
  ~Rig() {
    si->motionCtrlInfo = nullptr;
    dm_free(mc.joystick_stack);
    if (app) {
      app->instrHardware(nullptr);
      app->free();
      hw->free();
    }
    inst_reset_sequences();
    resetStartupOptions();
    interactiveMode = 1;
    userAbortFlag = 0;
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  int level() const { return si->cameras[si->current_camera].light_level; }
};

}  // namespace environment_rig
