// A script moves the area of interest of the simulated camera that has one (kind 9): with live
// video running the camera takes the new origin at once, as the simulator reports; other cameras
// and instruments refuse, and the stored origin stays.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app_build.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_test_support.h"
#include "script_run.h"

namespace {

TEST(CameraAoiScript, TheSimulatedCameraTakesTheOrigin) {
  Options options;
  App* app = build("OrvaneApp");
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(run_script_lines(app, "10 setcamaoi(16, 32)\n"), "200:\n There is no active instrument. \n");
  {
    Started s(false, 9);
    ASSERT_EQ(s.result, 0);
    InterfHw* hw = InterfHw::withSysInfo(nullptr, s.si);
    app->instrHardware(hw);
    const int32_t grabber = s.si->frameGrabberType;
    s.si->frameGrabberType = 0;
    EXPECT_EQ(run_script_lines(app, "10 setcamaoi(16, 32)\n"), "200:\n There is no frame grabber. \n");
    s.si->frameGrabberType = grabber ? grabber : 2;
    ASSERT_EQ(fg_set_live(s.si, 1), 0);
    EXPECT_EQ(run_script_lines(app, "10 setcamaoi(16, 32)\n"), "");
    EXPECT_EQ(s.si->aoiOriginX, 16);
    EXPECT_EQ(s.si->aoiOriginY, 32);
    EXPECT_EQ(s.sim.setting("AOI ORIGIN X"), 16);
    EXPECT_EQ(s.sim.setting("AOI ORIGIN Y"), 32);
    // A camera without an area of interest.
    s.si->cameraType = 20;
    EXPECT_EQ(run_script_lines(app, "10 setcamaoi(1, 2)\n"), "200:\n Camera does not support area-of-interest \n");
    EXPECT_EQ(s.si->aoiOriginX, 16);
    s.si->cameraType = 9;
    (void)fg_set_live(s.si, 0);
    app->instrHardware(nullptr);
    hw->free();
  }
  app->free();
}

}  // namespace
