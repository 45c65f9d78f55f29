// The camera-frame cell against the simulated camera: a grabbed frame equals the simulated
// world's rendering (saturated pixels invalid), the live frame is taken when the modes match, live
// video comes back afterwards, and an instrument in align mode gives no frame.
#include <gtest/gtest.h>

#include <vector>

#include "cells/maps/frame_map_cells.h"
#include "cells/profile_support.h"
#include "core/errors.h"
#include "instrument/acq_test_support.h"
#include "instrument/align_view.h"
#include "hardware/interf_hw.h"
#include "runtime/class.h"
#include "model/startup/error_text.h"
#include "support/capture_printf.h"

namespace {

struct CameraFrame : ::testing::Test {
  static void SetUpTestSuite() { ASSERT_TRUE(rt::freeze_classes()); }
  TestApp* app = rt::make<TestApp>();
  FrMatDC* cell = nullptr;
  InterfHw* hw = nullptr;
  void attach(sysInfo* si) {
    si->frameGrabberType = 1;
    hw = InterfHw::withSysInfo(nullptr, si);
    app->hardware_ = hw;
    cell = static_cast<FrMatDC*>(FrMatDC::masterModelNew(FrMatDC::staticClass(), app));
  }
  ~CameraFrame() override {
    if (cell) cell->free();
    if (hw) hw->free();
    app->free();
    inst_set_av_mode_readers(nullptr, nullptr);
  }
};

int g_av_mode = 0;
int g_av_error = 0;
int read_av_mode(sysInfo*, int32_t* mode) {
  *mode = g_av_mode;
  return g_av_error;
}

}  // namespace

TEST_F(CameraFrame, GrabbedFrameIsTheCamerasView) {
  CapturePrintf cap;
  Started s(false, 2);  // live 320 x 240, acquisition 640 x 480: a grab in the acquisition mode
  ASSERT_EQ(s.result, 0) << cap.text();
  attach(s.si);
  const int slot = s.si->acqModeSlot;
  const int w = s.si->acqWidth / (s.si->acqSubsample > 0 ? s.si->acqSubsample : 1);
  const int h = s.si->acqHeight / (s.si->acqSubsample > 0 ? s.si->acqSubsample : 1);
  datamat* m = cell->datamatPtr();
  ASSERT_NE(m, nullptr) << cap.text();
  ASSERT_EQ(m->window.width, w);
  ASSERT_EQ(m->window.height, h);
  std::vector<uint16_t> view(static_cast<size_t>(w) * h);
  s.sim.world()->render(0, s.si->acqWidth, s.si->acqHeight, 0, 0, w, h, view.data(), w);
  const int32_t level = (1 << s.si->modeParams[12 + slot]) - 1;
  int mismatches = 0;
  for (int i = 0; i < w * h; ++i) {
    const int32_t expected = view[static_cast<size_t>(i)] >= level ? kNoData : view[static_cast<size_t>(i)];
    mismatches += m->matrix[i] != expected;
  }
  EXPECT_EQ(mismatches, 0);
  // Live video runs again and the video monitor was cleared.
  EXPECT_EQ(s.si->acqRunning, 1);
  EXPECT_EQ(app->monitorResets_, 1);
  EXPECT_EQ(app->errorNum(), 0);
}

TEST_F(CameraFrame, LiveFrameWhenTheModesMatch) {
  CapturePrintf cap;
  Started s(false, 20);  // live and acquisition both 320 x 240
  ASSERT_EQ(s.result, 0) << cap.text();
  ASSERT_TRUE(pl_modes_match(s.si));
  // An 8-bit camera: dim the scene below saturation.
  s.sim.world()->light /= 32;
  ASSERT_EQ(fg_set_live(s.si, 1), 0) << cap.text();
  attach(s.si);
  datamat* m = cell->datamatPtr();
  ASSERT_NE(m, nullptr) << cap.text();
  EXPECT_EQ(m->window.width, 320);
  EXPECT_EQ(m->window.height, 240);
  EXPECT_GT(cell->peakvalInfoPtr()->npoints, 0);
  // Live video was running: it is left alone.
  EXPECT_EQ(app->monitorResets_, 0);
}

TEST_F(CameraFrame, AlignModeGivesNoFrame) {
  CapturePrintf cap;
  Started s(false, 2);
  ASSERT_EQ(s.result, 0) << cap.text();
  s.si->board_type = 3;
  s.si->system_type = 4;  // an align/view switch read over the instrument board
  inst_set_av_mode_readers(read_av_mode, nullptr);
  attach(s.si);
  g_av_mode = 1;
  g_av_error = 0;
  EXPECT_EQ(cell->datamatPtr(), nullptr);
  EXPECT_EQ(app->errorNum(), 0);
  // A switch that cannot be read: its error is reported.
  g_av_error = ERR_INVALID_PARAM;
  EXPECT_EQ(cell->datamatPtr(), nullptr);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_INVALID_PARAM));
  // View mode: a frame.
  g_av_error = 0;
  g_av_mode = 0;
  EXPECT_NE(cell->datamatPtr(), nullptr) << cap.text();
}
