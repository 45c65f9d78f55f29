// The set-up side of the frame-grabber layer against the simulated library: mode slots, mode
// switches, subsampling, the align/view switch, the acquisition window, camera control codes,
// trigger, shutter and gain, the live-display module and the overlay cursors.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "acq_test_support.h"
#include "board_fixture.h"
#include "can_sim.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/text/byte_order.h"
#include "instrument/acq_manager.h"
#include "instrument/boards/rqi_board.h"
#include "instrument/camera_control.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_registers.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/light_level_control.h"
#include "instrument/live_display.h"
#include "instrument/video_overlay.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace frame_grabber_setup_test {

namespace {

// The board links a CAN instrument attaches as it is switched on, given back afterwards.
struct CanLinksAttached {
  plBoardLink link = pl_board_link;
  rrCanRampOps ops = rr_can_ramp_ops;
  CanLinksAttached() { can_attach_ramps(); }
  ~CanLinksAttached() { pl_board_link = link, rr_can_ramp_ops = ops; }
  CanLinksAttached(const CanLinksAttached&) = delete;
  CanLinksAttached& operator=(const CanLinksAttached&) = delete;
};

constexpr uint32_t kFull = 0x301, kHalf = 0x302, kAlign = 0x3A1;  // the simulated modes
constexpr uint32_t kPrimary = 0x201, kSecondary = 0x202;

TEST(FrameGrabberSetup, ModeSlotsFollowTheCameraType) {
  struct Case {
    int camera, system;
    int live_slot, acq_slot;
    int16_t live_w, acq_w;
  } cases[] = {
      {20, 6, 1, 1, 320, 320}, {2, 6, 1, 0, 320, 640}, {12, 24, 0, 0, 640, 640},
      {12, 6, 1, 1, 320, 320}, {5, 6, 0, 0, 640, 640},
      // every type of the half-size pair, and their neighbours that keep slot 0
      {1, 6, 1, 1, 320, 320},  {6, 6, 1, 1, 320, 320},  {8, 6, 1, 1, 320, 320},  {9, 6, 1, 1, 320, 320},
      {11, 6, 1, 1, 320, 320}, {13, 6, 1, 1, 320, 320}, {19, 6, 1, 1, 320, 320}, {23, 6, 1, 1, 320, 320},
      {29, 6, 1, 1, 320, 320}, {3, 6, 1, 0, 320, 640},  {12, 25, 0, 0, 640, 640}, {12, 23, 1, 1, 320, 320},
      {4, 6, 0, 0, 640, 640},  {7, 6, 0, 0, 640, 640},  {10, 6, 0, 0, 640, 640}, {14, 6, 0, 0, 640, 640},
      {18, 6, 0, 0, 640, 640}, {21, 6, 0, 0, 640, 640}, {22, 6, 0, 0, 640, 640}, {24, 6, 0, 0, 640, 640},
      {28, 6, 0, 0, 640, 640}, {30, 6, 0, 0, 640, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera << " system " << c.system);
    CapturePrintf cap;
    Started s(false, c.camera, c.system);
    ASSERT_EQ(s.result, 0) << cap.text();
    EXPECT_EQ(s.si->liveModeSlot, c.live_slot);
    EXPECT_EQ(s.si->acqModeSlot, c.acq_slot);
    EXPECT_EQ(s.si->liveWidth, c.live_w);
    EXPECT_EQ(s.si->acqWidth, c.acq_w);
    EXPECT_EQ(pl_modes_match(s.si), c.live_w == c.acq_w);
    // start-up leaves the device open in the live mode, free running
    EXPECT_EQ(uint32_t(s.si->openInputMode), s.si->modeIds[c.live_slot]);
    EXPECT_EQ(s.sim.setting("TRIGGER MODE"), 1);
  }
  // A camera of one mode uses it for both, whatever its type (started again with that camera).
  for (int camera : {20, 2, 12}) {
    SCOPED_TRACE(camera);
    CapturePrintf cap;
    Started s(false, camera, 6);
    ASSERT_EQ(s.sim.control("one_mode", 1), 1);
    acq_mgrclose(s.si);
    s.si->cameraType = camera;
    ASSERT_EQ(acq_mgrinit(1, nullptr), 0) << cap.text();
    EXPECT_EQ(s.si->primaryModeCount, 1);
    EXPECT_EQ(s.si->liveModeSlot, 0);
    EXPECT_EQ(s.si->acqModeSlot, 0);
    (void)s.sim.control("one_mode", 0);
  }
}

// With the 1024 x 1024 modes a live mode and an acquisition mode can be of one size and differ
// only in depth (8 and 12 bits): a camera that cannot switch modes live must then stop live video
// before grabbing, as for modes of different sizes.
TEST(FrameGrabberSetup, ModesOfOneSizeButAnotherDepthDoNotMatch) {
  struct Case {
    int camera;
    int live_bits, acq_bits;
    bool match;
  } cases[] = {{2, 8, 12, false}, {5, 12, 12, true}, {20, 8, 8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera);
    CapturePrintf cap;
    Started s(false, c.camera);
    acq_mgrclose(s.si);
    s.sim.control("mega", 1);
    ASSERT_EQ(acq_mgrinit(1, nullptr), 0) << cap.text();
    sysInfo* si = s.si;
    ASSERT_EQ(si->liveWidth, 1024);
    ASSERT_EQ(si->acqWidth, 1024);
    ASSERT_EQ(si->modeParams[12 + si->liveModeSlot], c.live_bits);
    ASSERT_EQ(si->modeParams[12 + si->acqModeSlot], c.acq_bits);
    EXPECT_EQ(pl_modes_match(si), c.match);
    ASSERT_EQ(fg_set_live(si, 1), 0) << cap.text();
    int32_t slot = -1, sub = -1;
    ASSERT_EQ(fg_set_live_grab_mode(si, 1, &slot, &sub), 0) << cap.text();
    EXPECT_EQ(si->acqRunning, c.match ? 1 : 0);
    ASSERT_EQ(fg_set_live_grab_mode(si, 0, &slot, &sub), 0) << cap.text();
    EXPECT_EQ(si->acqRunning, 1);
  }
}

TEST(FrameGrabberSetup, StartUpReadsTimingAndOnboardProcessingAndClosesTheCalibrationFile) {
  // Acquisition slot 0 (640 x 480 at 30 Hz) and live slot 1 (320 x 240 at 60 Hz) differ, so the
  // timing fields show which mode they were read from; the simulated camera has 800 x 525 clocks.
  CapturePrintf cap;
  Started s(false, 2);
  s.sim.control("onboard_proc", 1);
  acq_mgrclose(s.si);
  // The held descriptor is the write end of a pipe: once it is closed the read end sees the end.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  s.si->calFileFd = ends[1];
  ASSERT_EQ(acq_mgrinit(1, nullptr), 0) << cap.text();
  sysInfo* si = s.si;
  EXPECT_EQ(si->calFileFd, 0);
  char byte;
  EXPECT_EQ(read(ends[0], &byte, 1), 0) << "the calibration file's descriptor was closed";
  close(ends[0]);
  EXPECT_EQ(si->onboardProc, 1);
  EXPECT_EQ(si->horzPeriod, 800);
  EXPECT_EQ(si->vertPeriod, 1050) << "twice the vertical period: two fields a frame";
  EXPECT_DOUBLE_EQ(si->pixelClock, 800 * 525 * 30.0 * 1e-6);
  EXPECT_EQ(si->integrationPeriod, 33) << "1000 / 30 ms without a measured period";
  EXPECT_EQ(si->camera_rate, 30.0);
  s.sim.control("onboard_proc", 0);
  acq_mgrclose(si);
  ASSERT_EQ(acq_mgrinit(1, nullptr), 0) << cap.text();
  EXPECT_EQ(si->onboardProc, 0);
}

TEST(FrameGrabberSetup, ModeSwitchesAndTheAlignViewCamera) {
  CapturePrintf cap;
  Started s(true, 2);  // live 320 x 240, acquisition 640 x 480, an align camera
  ASSERT_EQ(s.result, 0) << cap.text();
  sysInfo* si = s.si;
  struct Step {
    const char* name;
    int (*op)(sysInfo*);
    int result;
    uint32_t input, mode;
    int running, primary_active;
  } steps[] = {
      {"acquisition mode", [](sysInfo* x) { return pl_set_camera_mode(x, 0); }, 0, kPrimary, kFull, 0, 1},
      {"live video", [](sysInfo* x) { return pl_set_live(x, 1); }, 0, kPrimary, kHalf, 1, 1},
      {"reset refused while live", &pl_reset_mode, ERR_INVALID_PARAM, kPrimary, kHalf, 1, 1},
      {"live video off", [](sysInfo* x) { return pl_set_live(x, 0); }, 0, kPrimary, kFull, 0, 1},
      {"reset", &pl_reset_mode, 0, kPrimary, kFull, 0, 1},
      {"align camera", [](sysInfo* x) { return pl_set_av_camera_mode(x, 1); }, 0, kSecondary, kAlign, 1, 0},
      {"no such position", [](sysInfo* x) { return pl_set_av_camera_mode(x, 2); }, ERR_PARAM_OUT_OF_RANGE,
       kSecondary, kAlign, 1, 0},
      {"view camera: the last primary mode", [](sysInfo* x) { return pl_set_av_camera_mode(x, 0); }, 0,
       kPrimary, kHalf, 1, 1},
      {"live mode", [](sysInfo* x) { return pl_set_camera_mode(x, 1); }, 0, kPrimary, kHalf, 0, 1},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    int64_t calls = s.sim.changing_calls();
    EXPECT_EQ(st.op(si), st.result) << cap.text();
    if (st.result == ERR_INVALID_PARAM) {
      EXPECT_EQ(s.sim.changing_calls(), calls);  // device untouched
    }
    EXPECT_EQ(uint32_t(si->openInputDevice), st.input);
    EXPECT_EQ(uint32_t(si->openInputMode), st.mode);
    EXPECT_EQ(si->acqRunning, st.running);
    EXPECT_EQ(si->primaryCameraActive, st.primary_active);
  }
  // The same input device and mode again: no call reaches the library.
  int64_t calls = s.sim.changing_calls();
  EXPECT_EQ(pl_device_setup(si, kPrimary, kHalf, 1), 0);
  EXPECT_EQ(s.sim.changing_calls(), calls);
}

TEST(FrameGrabberSetup, AcquisitionWindowSubsamplesAndSkips) {
  CapturePrintf cap;
  Started s(false, 2);
  ASSERT_EQ(s.result, 0);
  sysInfo* si = s.si;
  acqWindowSettings current{}, request{0, 1, 2, {5, 5, 5, 5}};
  int32_t factor = 0;
  uint8_t changed = 0;
  ASSERT_EQ(pl_set_acq_window(si, &current, &request, &factor, &changed), 0) << cap.text();
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(factor, -2);  // the new image is half the size of the old
  EXPECT_EQ(current.window.width, 640);  // the settings before the change
  EXPECT_EQ(request.window.width, 320);
  EXPECT_EQ(request.window.height, 240);
  EXPECT_EQ(s.sim.setting("X DATA SCALE"), 2);
  EXPECT_EQ(s.sim.setting("Y DATA SCALE"), 2);
  EXPECT_EQ(s.sim.setting("DATA SKIP"), 2);
  // A subsampled frame is the mean of each 2 x 2 block of the camera's pixels.
  FrameBuffer fb(windowInfo{8, 4, 16, 8}, 1);
  ASSERT_EQ(fg_grab_buckets(si, &fb.fb, 1, 1), 0) << cap.text();
  std::vector<uint16_t> full(32 * 16);
  s.sim.world()->render(0, 640, 480, 16, 8, 32, 16, full.data(), 32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      int sum = full[(2 * y) * 32 + 2 * x] + full[(2 * y) * 32 + 2 * x + 1] + full[(2 * y + 1) * 32 + 2 * x] +
                full[(2 * y + 1) * 32 + 2 * x + 1];
      ASSERT_EQ(fb.frame(0)[y * 16 + x], (sum + 2) / 4) << x << "," << y;
    }
  // Asking for the settings in force changes nothing but still gives the request its window.
  acqWindowSettings same{0, 1, 2, {1, 1, 1, 1}};
  int64_t calls = s.sim.changing_calls();
  ASSERT_EQ(pl_set_acq_window(si, nullptr, &same, nullptr, &changed), 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(s.sim.changing_calls(), calls);
  EXPECT_EQ(same.window.x, 0);
  EXPECT_EQ(same.window.width, 320);
}

TEST(FrameGrabberSetup, CameraControlCodes) {
  struct Case {
    int camera;
    plCodePath path;
    int board;
    double rate;
    int32_t shutter;
    int result;
    int32_t code;
  } cases[] = {
      {6, PL_CODE_CAN, 8, 120, 5, 0, 9},        {6, PL_CODE_BOARD, 1, 120, 5, 0, 6},
      {6, PL_CODE_CAN, 8, 221.0, 8, 0, 6},      {6, PL_CODE_BOARD, 1, 60.5, 0, 0, 3},
      {8, PL_CODE_CAN, 8, 29.97, 4, 0, 5},      {8, PL_CODE_BOARD, 1, 59.82, 1, 0, 4},
      {6, PL_CODE_CAN, 8, 130, -8, 0, 254},     // an arithmetic shift of a negative selection
      {6, PL_CODE_CAN, 8, 90, 0, ERR_ACQ_INVALID_MODE, -1},
      // within one frame per second of the camera's rate, not beyond
      {6, PL_CODE_CAN, 8, 121.0, 5, 0, 9},      {6, PL_CODE_CAN, 8, 119.0, 5, 0, 9},
      {6, PL_CODE_CAN, 8, 121.1, 5, ERR_ACQ_INVALID_MODE, -1}, {6, PL_CODE_BOARD, 1, 58.9, 0, ERR_ACQ_INVALID_MODE, -1},
      {8, PL_CODE_CAN, 8, 60.8, 0, 0, 12},      {8, PL_CODE_CAN, 8, 31.0, 0, ERR_ACQ_INVALID_MODE, -1},
      {6, PL_CODE_BOARD, 1, 221.6, 4, 0, 6},    {6, PL_CODE_BOARD, 1, 130, 4, 0, 4},
      {8, PL_CODE_BOARD, 1, 29.97, 4, 0, 6},    {8, PL_CODE_BOARD, 6, 29.97, 4, 0, 6},
      {6, PL_CODE_CAN, 8, 60, 8, 0, 14},        {6, PL_CODE_CAN, 8, 221.6, 255, 0, 67},
      {8, PL_CODE_BOARD, 3, 29.97, 0, ERR_ACQ_INVALID_MODE, -1},  // the RQI board: a rate selection
      {13, PL_CODE_CAN, 8, 30, 0, ERR_ACQ_INVALID_MODE, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera << " rate " << c.rate);
    int32_t code = -1;
    EXPECT_EQ(pl_camera_code(c.camera, c.path, c.board, c.rate, c.shutter, &code), c.result);
    EXPECT_EQ(code, c.code);
  }
  // 1 ms: exponent 1, mantissa 1e-3 / (2 x 1.043e-5) - 32 = 15.94 -> 16; code 1 x 32 + 16.
  EXPECT_EQ(pl_integration_code(1e-3), 48);
}

// The board link as the tests see it: every call recorded.
std::vector<std::pair<int, int>> g_writes;
std::vector<int> g_rates;

TEST(FrameGrabberSetup, BoardCameraControlIsSentOnlyWhenItChanges) {
  plBoardLink keep = pl_board_link;
  pl_board_link.write_register = [](sysInfo*, int reg, int v) { return g_writes.push_back({reg, v}), 0; };
  pl_board_link.set_camera_rate = [](sysInfo*, int sel) { return g_rates.push_back(sel), 0; };
  CapturePrintf cap;
  {
    Started s(false, 6);  // both slots 1: the 60 frames per second mode
    ASSERT_EQ(s.result, 0);
    s.si->board_type = 1;
    s.si->shutterSel = 2;
    g_writes.clear();
    EXPECT_EQ(pl_uz_setup(s.si, 1, 0), 0);
    EXPECT_EQ(g_writes, (std::vector<std::pair<int, int>>{{0x107E, 0xF0}, {0x107F, (2 + 3) << 4}}));
    EXPECT_EQ(pl_uz_setup(s.si, 1, 0), 0);
    EXPECT_EQ(g_writes.size(), 2u);  // the same code is not sent again
    EXPECT_EQ(pl_uz_setup(s.si, 1, 1), 0);
    EXPECT_EQ(g_writes.size(), 4u);  // unless forced
    s.si->board_type = 9;
    EXPECT_EQ(pl_uz_setup(s.si, 1, 0), ERR_WRONG_INSTR_BOARD);
  }
  {
    Started s(false, 8);
    ASSERT_EQ(s.result, 0);
    s.si->board_type = 3;
    ASSERT_EQ(pl_set_camera_mode(s.si, 0), 0);
    ASSERT_EQ(s.si->camera_rate, 60);
    g_rates.clear();
    EXPECT_EQ(pl_board_setup(s.si, 0), 0);
    EXPECT_EQ(pl_board_setup(s.si, 0), 0);
    EXPECT_EQ(g_rates, std::vector<int>{0});  // above 29.97: selection 0, sent once
    EXPECT_EQ(s.si->uzRateCode, 0);
  }
  pl_board_link = keep;
}

// The program's own board layer, attached as at start-up, carries live video's camera set-up to
// a simulated UZ board: camera 6's control code into the I/O registers 0x107E and 0x107F (0xF0,
// then the code of shutter selection 2 at 60 frames per second shifted by 4), camera 8's rate
// selection on the RQI board (above 29.97 frames per second: 0) as its camera-rate command.
TEST(FrameGrabberSetup, LiveVideoSendsTheCameraSetUpToTheBoard) {
  struct Case {
    const char* name;
    int board, camera;
    int io_7e, io_7f, camera_res;
  } cases[] = {
      {"VKTR, camera 6", 1, 6, 0xF0, (2 + 3) << 4, 9},
      {"RQI, camera 8", 3, 8, 0, 0, 0},
  };
  const plBoardLink keep = pl_board_link;
  rqi_attach_sequences();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    Started s(false, c.camera);
    ASSERT_EQ(s.result, 0);
    Link link(c.board);
    sysInfo* si = link.si();
    si->cameraType = c.camera;
    si->shutterSel = 2;
    SimBoardState& b = link.board().state;
    b.camera_res = 9;
    EXPECT_EQ(fg_set_live(si, 1), 0) << cap.text();
    EXPECT_EQ(b.io[0x107E - 4096], c.io_7e);
    EXPECT_EQ(b.io[0x107F - 4096], c.io_7f);
    EXPECT_EQ(b.camera_res, c.camera_res);
    EXPECT_EQ(fg_set_live(si, 0), 0);
  }
  inst_reset_sequences();
  pl_board_link = keep;
}

TEST(FrameGrabberSetup, TriggerShutterAndGain) {
  CapturePrintf cap;
  Started s(true);
  ASSERT_EQ(s.result, 0);
  sysInfo* si = s.si;
  EXPECT_EQ(fg_set_trig(si, 1), 0);
  EXPECT_EQ(s.sim.setting("TRIGGER MODE"), 2);
  EXPECT_EQ(fg_set_trig(si, 0), 0);
  EXPECT_EQ(s.sim.setting("TRIGGER MODE"), 1);
  SimWorld* world = s.sim.world();
  double shutter = -1;
  // With the instrument off nothing reaches the camera.
  EXPECT_EQ(pl_set_shutter(si, 0.5), 0);
  EXPECT_EQ(pl_set_gain(si, 3), 0);
  EXPECT_EQ(world->exposure, 1.0);
  EXPECT_EQ(world->gain, 1.0);
  EXPECT_EQ(pl_get_shutter(si, &shutter), 0);
  EXPECT_EQ(shutter, 0);
  si->instOn = 1;
  EXPECT_EQ(pl_set_shutter(si, 0.5), 0);
  EXPECT_EQ(pl_set_gain(si, 3), 0);
  EXPECT_EQ(world->exposure, 0.5);
  EXPECT_EQ(world->gain, 3.0);
  EXPECT_EQ(pl_get_shutter(si, &shutter), 0);
  EXPECT_EQ(shutter, 0.5);
  // The align camera has no shutter control.
  ASSERT_EQ(pl_set_av_camera_mode(si, 1), 0);
  EXPECT_EQ(pl_set_shutter(si, 0.25), 0);
  EXPECT_EQ(world->exposure, 0.5);
}

// The manual shutter's range by camera type, at the simulated camera's 60 Hz (a frame period of
// 16667 microseconds): percentages, microseconds capped below the frame period, or none (100..100).
TEST(FrameGrabberSetup, ManualShutterRangeByCameraType) {
  CapturePrintf cap;
  Started s(true);
  ASSERT_EQ(s.result, 0);
  sysInfo* si = s.si;
  double rate = 0;
  ASSERT_NE(acq_library()->AcqInputModeQuery("DATA RATE", &rate), 0);
  ASSERT_EQ(rate, 60);
  const struct {
    int type;
    bool fixed;  // an LED whose shutter is fixed
    double lo, hi;
  } cases[] = {
      {20, false, 1, 100},   {19, false, 1, 100},  {32, false, 1, 100},
      {15, false, 3, 16663}, {21, false, 20, 0.9825 * 1e6 / 60}, {22, false, 20, 0.9825 * 1e6 / 60},
      {25, false, 100, 0.9825 * 1e6 / 60},
      {16, false, 100, 100}, {29, false, 100, 100}, {14, false, 100, 100}, {33, false, 100, 100},
      {20, true, 100, 100},
  };
  const sysInfo kept = *si;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.fixed ? " fixed" : ""));
    si->cameraType = c.type;
    si->lightType = c.fixed ? 5 : kept.lightType;
    si->llc[0].config = uint8_t(c.fixed ? 4 : kept.llc[0].config);
    double lo = -1, hi = -1;
    fg_get_shutter_range(si, &lo, &hi);
    EXPECT_EQ(lo, c.lo);
    EXPECT_DOUBLE_EQ(hi, c.hi);
  }
  si->cameraType = kept.cameraType, si->lightType = kept.lightType, si->llc[0].config = kept.llc[0].config;
  // The full mode runs at 30 Hz: a frame period of 33333 microseconds.
  const uint32_t mode = acq_library()->GetCurrentInputMode();
  ASSERT_NE(acq_library()->SetCurrentInputMode(0x301), 0u);
  ASSERT_NE(acq_library()->AcqInputModeQuery("DATA RATE", &rate), 0);
  ASSERT_EQ(rate, 30);
  for (const auto& c : {std::tuple{15, 3.0, 33330.0}, std::tuple{21, 20.0, 32750.0}, std::tuple{25, 100.0, 32750.0}}) {
    si->cameraType = std::get<0>(c);
    double lo = -1, hi = -1;
    fg_get_shutter_range(si, &lo, &hi);
    EXPECT_EQ(lo, std::get<1>(c)) << std::get<0>(c);
    EXPECT_NEAR(hi, std::get<2>(c), 1e-9) << std::get<0>(c);
  }
  ASSERT_NE(acq_library()->SetCurrentInputMode(mode), 0u);
  si->cameraType = kept.cameraType, si->lightType = kept.lightType, si->llc[0].config = kept.llc[0].config;
  double lo = -1, hi = -1;
  fg_get_shutter_range(nullptr, &lo, &hi);
  EXPECT_EQ(lo, 100);
  EXPECT_EQ(hi, 100);
}

// The manual shutter at the simulated camera's 60 Hz: a percentage of the 16667-microsecond frame
// period for some cameras, clamped to the camera's range, and in steps of 20 microseconds on the
// wire for three of them; read back in the same terms.
TEST(FrameGrabberSetup, ManualShutterReachesTheCameraInItsOwnUnits) {
  CapturePrintf cap;
  Started s(true);
  ASSERT_EQ(s.result, 0);
  sysInfo* si = s.si;
  si->instOn = 1;
  const double period = 1e6 / 60;
  const double top = 0.9825 * period;
  const struct {
    int type;
    double value;
    double sent;  // the "MAN SHUTTER" value the device gets
  } cases[] = {
      {21, 50, 0.5 * period / 20},  {22, 50, 0.5 * period / 20}, {21, 200, top / 20},
      {21, 0.01, 20.0 / 20},        {25, 50, 0.5 * period / 20}, {25, 0.1, 100.0 / 20},
      {15, 50, 0.5 * period},       {15, 120, 16663},            {20, 40, 40},
      {20, 400, 100},               {32, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.type << " value " << c.value);
    si->cameraType = c.type;
    ASSERT_EQ(0, fg_set_manual_shutter(si, c.value));
    double sent = -1;
    ASSERT_EQ(0, pl_get_shutter(si, &sent));
    EXPECT_NEAR(c.sent, sent, 1e-6);
    double back = -1;
    ASSERT_EQ(0, fg_get_manual_shutter(si, &back));
    const bool percent = c.type == 15 || c.type == 21 || c.type == 22 || c.type == 25;
    const bool steps = c.type == 21 || c.type == 22 || c.type == 25;
    const double us = steps ? c.sent * 20 : c.sent;
    EXPECT_NEAR(percent ? 100 * us / period : us, back, 1e-6);
    // The plain shutter takes and gives microseconds.
    ASSERT_EQ(0, fg_set_shutter(si, 1000));
    ASSERT_EQ(0, pl_get_shutter(si, &sent));
    EXPECT_NEAR(steps ? 50 : 1000, sent, 1e-9);
    ASSERT_EQ(0, fg_get_shutter(si, &back));
    EXPECT_NEAR(1000, back, 1e-9);
  }
  for (int type : {14, 16, 17, 18, 29, 33}) {
    SCOPED_TRACE(type);
    si->cameraType = type;
    double v = 0;
    EXPECT_EQ(ERR_INVALID_PARAM, fg_set_manual_shutter(si, 50));
    EXPECT_EQ(ERR_INVALID_PARAM, fg_get_manual_shutter(si, &v));
  }
}

// The instrument without a board (system type 21) sets its light as the camera's shutter time:
// the longest shutter (800 on camera type 18, 532 on the others) minus the level; other system
// types on that board have no light control.
TEST(FrameGrabberSetup, TheBoardlessInstrumentsLightIsTheShutterTime) {
  CapturePrintf cap;
  Started s(false, 18, 21);
  ASSERT_EQ(s.result, 0);
  sysInfo* si = s.si;
  si->instOn = 1, si->primaryCameraActive = 1, si->board_type = 9;
  si->llc[0].rangeLow = 0, si->llc[0].rangeHigh = 1000;  // wider than any shutter: nothing clamps
  const struct {
    int system, camera, level;
    int err;
    double shutter;  // the "MAN SHUTTER" the device gets
  } cases[] = {
      {21, 18, 100, 0, 700}, {21, 20, 100, 0, 432}, {21, 18, 799, 0, 2},  {21, 18, 800, 0, 2},
      {21, 20, 532, 0, 2},   {21, 18, 1, 333, -1},  {21, 18, 801, 333, -1}, {21, 20, 533, 333, -1},
      {14, 18, 100, 457, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "system " << c.system << " camera " << c.camera << " level " << c.level);
    si->system_type = c.system, si->cameraType = c.camera;
    ASSERT_EQ(0, pl_set_shutter(si, 123));
    si->cameras[0].light_level = 7;
    EXPECT_EQ(c.err, ac_llc_set_level(si, c.level));
    double sent = -1;
    ASSERT_EQ(0, pl_get_shutter(si, &sent));
    EXPECT_EQ(c.err ? 123 : c.shutter, sent);
    EXPECT_EQ(si->cameras[0].light_level, c.err ? 7 : c.level);
    int back = -5;
    EXPECT_EQ(c.system == 21 ? 0 : 457, ac_llc_read_level(si, &back));
    EXPECT_EQ(back, c.system != 21 ? -5 : (c.camera == 18 ? 800 : 532) - (c.err ? 123 : c.shutter));
  }
}

// A stopped grab closes the HLF board's camera gate (through the hook its board layer installs);
// other boards have no gate.
TEST(FrameGrabberSetup, StoppingAGrabClosesTheHlfCameraGate) {
  CapturePrintf cap;
  Started s(false);
  ASSERT_EQ(s.result, 0);
  static std::vector<int> gate;
  gate.clear();
  const auto saved = pl_board_link.camera_enable;
  pl_board_link.camera_enable = [](sysInfo*, int on) { return gate.push_back(on), 0; };
  for (int board : {6, 3, 8}) {
    SCOPED_TRACE(board);
    s.si->board_type = board;
    gate.clear();
    pl_stop(s.si);
    EXPECT_EQ(gate, board == 6 ? std::vector<int>{0} : std::vector<int>{});
  }
  pl_board_link.camera_enable = saved;
  s.si->board_type = 0;
}

// A grab on the HLF board integrates for the mode's measuring period: the device's integration
// period takes it, the board its integration code, and the camera gate the last stop closed
// opens again. A mode that tells no period is grabbed as it is, with a line in the log; other
// boards do neither.
std::vector<std::pair<char, int>> g_hlf_board;  // 'x' an exposure code, 'g' the gate
TEST(FrameGrabberSetup, AGrabOnTheHlfBoardSetsTheModesIntegration) {
  const auto saved = pl_board_link;
  pl_board_link.set_exposure = [](sysInfo*, int32_t code) { return g_hlf_board.emplace_back('x', code), 0; };
  pl_board_link.camera_enable = [](sysInfo*, int on) { return g_hlf_board.emplace_back('g', on), 0; };
  const struct {
    int board;
    double ms;  // what the mode answers, 0 nothing
    int code;   // the board's integration code for ms / 1000 seconds, by the formula
  } cases[] = {{6, 10, 156}, {6, 25, 197}, {6, 0, 0}, {3, 10, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "board " << c.board << " period " << c.ms);
    CapturePrintf cap;
    Started s(false);
    ASSERT_EQ(s.result, 0);
    s.si->board_type = c.board;
    s.sim.control("meas_integration", c.ms);
    ASSERT_TRUE(acq_device_set("INTEGRATION PERIOD", 3));
    pl_stop(s.si);
    g_hlf_board.clear();
    ASSERT_EQ(0, pl_grab_frames(s.si, 1, 0)) << cap.text();
    double period = -1;
    ASSERT_TRUE(acq_library()->AcqDeviceQuery("INTEGRATION PERIOD", &period));
    const bool set = c.board == 6 && c.ms > 0;
    EXPECT_EQ(period, set ? c.ms : 3);
    using Writes = std::vector<std::pair<char, int>>;
    const Writes want = set ? Writes{{'x', c.code}, {'g', 1}} : Writes{};
    EXPECT_EQ(g_hlf_board, want);
    EXPECT_EQ(cap.text().find("pl_grab_frames: integration period cannot be set\n") != std::string::npos,
              c.board == 6 && !set)
        << cap.text();
    pl_stop(s.si);
    s.sim.control("meas_integration", 0);
    s.si->board_type = 0;
  }
  pl_board_link = saved;
}

// A frame copy that times out on a CAN instrument tells the bridge to recover its trigger (bit 13
// of its configuration word); on other boards the bus is left alone.
TEST(FrameGrabberSetup, AFrameTimeOutOnACanInstrumentRecoversTheBridgesTrigger) {
  for (int board : {8, 3}) {
    SCOPED_TRACE(board);
    CapturePrintf cap;
    Started s(false);
    ASSERT_EQ(s.result, 0);
    SimCan can;
    sysInfo* si = s.si;
    si->board_type = board;
    can_create_info(si);
    CanLinksAttached attached;
    can.set_node(127, 1, 0);
    can.set<uint16_t>(127, 0x2010, 2, 0x0101);
    ASSERT_TRUE(can.connect());
    if (si->acqRunning) {
      ASSERT_EQ(0, pl_set_live(si, 0));
    }
    can.clear_log();
    fbmat fb;
    dm_init_fbmat(&fb);
    const windowInfo w{0, 0, 64, 48};
    fb.elem_size = 1, fb.elem_res = 8;
    ASSERT_EQ(0, dm_resize_fbmat(&fb, &w, 1, 0));
    EXPECT_EQ(ERR_ACQ_TIMEOUT, pl_copy_fb(si, &fb));  // nothing is being acquired
    EXPECT_EQ(board == 8 ? 0x2101u : 0x0101u, le(can.object(127, 0x2010, 2))) << can.log();
    can.clear_log();
    EXPECT_EQ(ERR_ACQ_TIMEOUT, pl_copy_frame(si, &fb, 3, 1));
    EXPECT_EQ(board == 8, std::string(can.log()).find("sdo 127 2010/2 2 bytes") != std::string::npos) << can.log();
    dm_free_fbmat(&fb);
    can_free_info(si);
    si->board_type = 0;
  }
}

TEST(FrameGrabberSetup, DisplayOffsetsAndOverlayCursors) {
  CapturePrintf cap;
  Started s(false, 2);  // acquisition 640 x 480
  s.sim.control("display_type", 2);
  s.sim.control("display_width", 1024);
  s.sim.control("display_height", 768);
  acq_mgrclose(s.si);
  ASSERT_EQ(acq_mgrinit(1, nullptr), 0) << cap.text();
  sysInfo* si = s.si;
  ASSERT_EQ(pl_set_camera_mode(si, 0), 0);
  EXPECT_EQ(si->displayOffsetX, 192);
  EXPECT_EQ(si->displayOffsetY, 144);
  EXPECT_FALSE(pl_display_portrait(si));
  auto last = [&] {
    uint8_t b[80];
    EXPECT_TRUE(s.sim.graphics_get(s.sim.graphics_count() - 1, b));
    std::vector<int32_t> w(13);
    for (int i = 0; i < 13; ++i) w[size_t(i)] = int32_t(u_load_le32(b + 4 * i));
    return w;
  };
  struct Case {
    const char* name;
    uint32_t display_type;
    windowInfo cursor;
    int type;
    std::vector<int32_t> words;
  } cases[] = {
      {"window moved onto the display", 2, {10, 20, 100, 50}, kCursorWindow,
       {4, 202, 164, 301, 213, 0, 0, 0, 1, 2, 255, 1, 0}},
      {"display type 8 keeps image coordinates", 8, {10, 20, 100, 50}, kCursorWindow,
       {4, 10, 20, 109, 69, 0, 0, 0, 1, 2, 255, 1, 0}},
      {"cross of width 31: half size 15", 8, {10, 20, 31, 31}, kCursorCross,
       {5, 0, 0, 0, 0, 15, 25, 35, 1, 2, 255, 1, 0}},
      {"an edge overlap is drawn as given", 8, {630, 470, 20, 20}, kCursorWindow,
       {4, 630, 470, 649, 489, 0, 0, 0, 1, 2, 255, 1, 0}},
      {"clear: the display's whole size", 2, {0, 0, 1, 1}, kCursorClear,
       {9, 0, 0, 1024, 768, 0, 0, 0, 1, 2, 0, 1, 0}},
      {"clear: any display type with the bit of value 2", 6, {0, 0, 1, 1}, kCursorClear,
       {9, 0, 0, 1024, 768, 0, 0, 0, 1, 2, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    si->displayType = c.display_type;
    ASSERT_EQ(fg_draw_overlay_cursor(si, &c.cursor, c.type, 255), 0);
    EXPECT_EQ(last(), c.words);
  }
  int n = s.sim.graphics_count();
  windowInfo right{700, 10, 20, 20};
  EXPECT_EQ(fg_draw_overlay_cursor(si, &right, kCursorWindow, 255), ERR_INVALID_PARAM);
  EXPECT_NE(cap.text().find("Cursor entirely outside of window"), std::string::npos);
  EXPECT_EQ(fg_draw_overlay_cursor(si, &right, 7, 255), ERR_INVALID_PARAM);
  EXPECT_EQ(s.sim.graphics_count(), n);
  EXPECT_EQ(fg_show_overlay_image(si, nullptr, 0, 0), ERR_NOT_IMPLEMENTED);
  // The image is 640 x 480: a cursor touching its first or last column or row is drawn, one that
  // ends just before it or starts just past it is refused.
  si->displayType = 8;
  struct Edge {
    windowInfo cursor;
    int result;
  } edges[] = {{{639, 10, 20, 20}, 0},   {{640, 10, 1, 1}, ERR_INVALID_PARAM},
               {{-19, 10, 20, 20}, 0},   {{-20, 10, 20, 20}, ERR_INVALID_PARAM},
               {{10, 479, 5, 5}, 0},     {{10, 480, 5, 5}, ERR_INVALID_PARAM},
               {{10, -4, 5, 5}, 0},      {{10, -5, 5, 5}, ERR_INVALID_PARAM}};
  for (const Edge& e : edges) {
    SCOPED_TRACE(testing::Message() << e.cursor.x << "," << e.cursor.y);
    const int before = s.sim.graphics_count();
    EXPECT_EQ(fg_draw_overlay_cursor(si, &e.cursor, kCursorWindow, 255), e.result);
    EXPECT_EQ(s.sim.graphics_count(), before + (e.result == 0));
  }
  // Subsampled by 2 the acquisition image is 320 x 240: its last row is 239.
  si->acqSubsample = 2;
  for (const Edge& e : {Edge{{10, 239, 5, 5}, 0}, Edge{{10, 240, 5, 5}, ERR_INVALID_PARAM},
                        Edge{{319, 10, 5, 5}, 0}, Edge{{320, 10, 5, 5}, ERR_INVALID_PARAM}}) {
    SCOPED_TRACE(testing::Message() << "subsampled " << e.cursor.x << "," << e.cursor.y);
    EXPECT_EQ(fg_draw_overlay_cursor(si, &e.cursor, kCursorWindow, 255), e.result);
  }
  si->acqSubsample = 1;
  // The window form: any flag but 0 draws the window, 0 clears; without a display of its own the
  // clearing covers the acquisition frame before subsampling.
  const windowInfo box{10, 20, 100, 50};
  ASSERT_EQ(fg_draw_overlay_window(si, &box, 3, 255), 0);
  EXPECT_EQ(last(), (std::vector<int32_t>{4, 10, 20, 109, 69, 0, 0, 0, 1, 2, 255, 1, 0}));
  si->displayType = 0;
  ASSERT_EQ(fg_draw_overlay_window(si, &box, 0, 255), 0);
  EXPECT_EQ(last(), (std::vector<int32_t>{9, 0, 0, 640, 480, 0, 0, 0, 1, 2, 0, 1, 0}));
  // While live video runs in a mode of half the size the cursor is mapped onto the live image.
  si->displayType = 8;
  ASSERT_EQ(pl_set_live(si, 1), 0);
  windowInfo cursor{10, 10, 20, 20};
  ASSERT_EQ(fg_draw_overlay_cursor(si, &cursor, kCursorWindow, 255), 0);
  EXPECT_EQ(last(), (std::vector<int32_t>{4, 5, 5, 14, 14, 0, 0, 0, 1, 2, 255, 1, 0}));
  // The same live image as a full-size mode subsampled by 2.
  const auto keep_w = si->liveWidth, keep_h = si->liveHeight;
  const auto keep_s = si->liveSubsample;
  si->liveWidth = 640, si->liveHeight = 480, si->liveSubsample = 2;
  ASSERT_EQ(fg_draw_overlay_cursor(si, &cursor, kCursorWindow, 255), 0);
  EXPECT_EQ(last(), (std::vector<int32_t>{4, 5, 5, 14, 14, 0, 0, 0, 1, 2, 255, 1, 0}));
  si->liveWidth = keep_w, si->liveHeight = keep_h, si->liveSubsample = keep_s;
}

TEST(LiveDisplay, ModuleNamedByTheInitialisationFile) {
  TempDir cfg;
  const char* old = std::getenv("TB_CONFIG_DIR");
  std::string keep = old ? old : "";
  setenv("TB_CONFIG_DIR", cfg.path().c_str(), 1);
  tb_reset_config_dirs();
  void* ld = dlopen(TS_SIM_LIVE_DISPLAY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(ld, nullptr);
  auto received = reinterpret_cast<double (*)(const char*)>(dlsym(ld, "SimLdReceived"));
  struct Case {
    const char* name;
    std::string ini;
    bool bound;
    bool unreachable;  // a named module that cannot be loaded is reported
  } cases[] = {
      {"no module key: the default name, absent here", "[ACQDEVICE1]\n", false, false},
      {"a module without RunLDCommand", std::string("[ACQDEVICE1]\nMODULE=") + TS_SIM_LIVE_DISPLAY_BROKEN + "\n", false,
       false},
      {"a named module that is not there", "[ACQDEVICE1]\nMODULE=" + (cfg / "libnone.so") + "\n", false, true},
      {"the simulated module", std::string("[ACQDEVICE1]\nMODULE=") + TS_SIM_LIVE_DISPLAY + "\n", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::write(cfg / "DuVud.ini", c.ini);
    CapturePrintf cap;
    Started s;
    ASSERT_EQ(s.result, 0) << cap.text();  // the acquisition library stays bound either way
    EXPECT_EQ(ld_bound(), c.bound);
    EXPECT_EQ(cap.text().find("live display settings is not enabled") == std::string::npos, c.bound) << cap.text();
    EXPECT_EQ(cap.text().find("ts_ld_init: unable to access frame grabber DLL\n") != std::string::npos, c.unreachable)
        << cap.text();
    // Bound again by itself: 14 when the module or one of its entry points is missing.
    EXPECT_EQ(ts_ld_init(), c.bound ? 0 : 14);
    EXPECT_EQ(ld_bound(), c.bound);
    // A module that lacks an entry point is unloaded again.
    if (void* kept = dlopen(TS_SIM_LIVE_DISPLAY_BROKEN, RTLD_NOW | RTLD_NOLOAD)) {
      ADD_FAILURE() << "the incomplete module stays loaded";
      dlclose(kept);
    }
    double calls = received("calls");
    ld_set_n_fringes(12);
    ld_set_quor_scale(0.5, 632.8, 3);
    ld_set_phase_res(2);
    ld_set_min_area(0.25);
    ld_run_command(4000);
    EXPECT_EQ(received("calls"), c.bound ? calls + 5 : calls);
    if (c.bound) {
      EXPECT_EQ(received("fringes"), 12);
      EXPECT_NEAR(received("scale"), 316.4, 1e-9);
      EXPECT_EQ(received("selection"), 3);
      EXPECT_EQ(received("phase_res"), 2);
      EXPECT_EQ(received("min_area"), 0.25);
      EXPECT_EQ(received("command"), 4000);
    }
  }
  EXPECT_FALSE(ld_bound());  // released with the acquisition library
  dlclose(ld);
  if (old) setenv("TB_CONFIG_DIR", keep.c_str(), 1);
  else unsetenv("TB_CONFIG_DIR");
  tb_reset_config_dirs();
}


// On a CAN instrument a new mode sets the zoom node's diffuser disk to the velocity for the
// acquisition mode's rate (only when it differs from the one last written), and on the systems
// with a lit align camera the bridge's diode follows the camera in use.
TEST(FrameGrabberSetup, ModeChangesSetTheDiskVelocityAndTheAlignDiode) {
  struct Case {
    const char* name;
    int system;
    bool zoom_node;
    bool diode;
  } cases[] = {
      {"interferometer with the zoom node", 23, true, false},
      {"interferometer without it", 23, false, false},
      {"system with the align diode", 30, true, true},
      {"the other one", 32, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    Started s(true, 2, c.system);  // live 320 x 240, acquisition 640 x 480, an align camera
    ASSERT_EQ(s.result, 0) << cap.text();
    SimCan can;
    sysInfo* si = s.si;
    si->board_type = 8;
    si->ddZoomAvail = c.zoom_node ? 1 : 0;
    si->diffDiskRate = -1, si->diffDiskFraction = 0.85f;
    si->ddTargetVel = 0;
    can_create_info(si);
    CanLinksAttached attached;
    si->can->fwMajor = 10, si->can->fwMinor = 9;
    can.set_node(70, 1, 0);
    can.set_node(127, 1, 0);
    ASSERT_TRUE(can.connect());
    const double r = si->modeRates[si->acqModeSlot];
    ASSERT_GT(r, 0);
    const float velocity = r <= 30 ? float(r / 0.85) : r <= 75 ? float(r * 0.85) : 64.0f;
    ASSERT_EQ(0, pl_set_camera_mode(si, 0)) << cap.text();
    const std::string log = can.log();
    if (c.zoom_node) {
      uint32_t bits;
      std::memcpy(&bits, &velocity, 4);
      EXPECT_EQ(bits, le(can.object(70, 0x2004, 0))) << log;
      EXPECT_NEAR(velocity, si->ddTargetVel, 1e-4);
    } else {
      EXPECT_EQ(std::string::npos, log.find("sdo 70 ")) << log;
    }
    // The view camera in use: the diode dark.
    EXPECT_EQ(c.diode, log.find("sdo 127 6220/1 1 bytes = 0\n") != std::string::npos) << log;
    // The same mode again, or another mode of the same velocity: the disk is not written again.
    can.clear_log();
    ASSERT_EQ(0, pl_device_setup(si, uint32_t(si->openInputDevice), uint32_t(si->openInputMode), 1));
    ASSERT_EQ(0, pl_set_camera_mode(si, 1));
    ASSERT_EQ(0, pl_set_camera_mode(si, 0));
    EXPECT_EQ(std::string::npos, std::string(can.log()).find("sdo 70 ")) << can.log();
    // The align camera lights its diode; back at the view camera it goes dark.
    can.clear_log();
    ASSERT_EQ(0, pl_set_av_camera_mode(si, 1)) << cap.text();
    EXPECT_EQ(c.diode, std::string(can.log()).find("sdo 127 6220/1 1 bytes = 1\n") != std::string::npos)
        << can.log();
    can.clear_log();
    ASSERT_EQ(0, pl_set_av_camera_mode(si, 0)) << cap.text();
    EXPECT_EQ(c.diode, std::string(can.log()).find("sdo 127 6220/1 1 bytes = 0\n") != std::string::npos)
        << can.log();
    // A refused velocity write fails the set-up with the zoom node's error.
    ASSERT_EQ(0, pl_set_live(si, 0));
    if (c.zoom_node) {
      si->ddTargetVel = 1;
      can.set_abort(70, 0x2004, 0, 0x06020000);
      EXPECT_EQ(ERR_CAN_SDO_ZOOM_ERROR, pl_set_camera_mode(si, 1)) << cap.text();
      EXPECT_NE(std::string::npos, cap.text().find("pl_device_setup: ERR_CAN_SDO_ZOOM_ERROR\n")) << cap.text();
    }
    can_free_info(si);
    // Switched off, the node found at the last switch-on is not asked.
    if (c.zoom_node) {
      can.clear_log();
      ASSERT_EQ(0, pl_set_camera_mode(si, 0)) << cap.text();
      EXPECT_EQ(std::string::npos, std::string(can.log()).find("sdo 70 ")) << can.log();
    }
  }
}

// The video monitor's overlay: the live image's size over its subsampling while live video runs,
// the acquisition's otherwise; scale 2 only live, when the acquisition is subsampled by 2 and the
// live view is not, or when the live image is more than 4/3 as tall as the acquisition's.
TEST(FrameGrabberSetup, OverlayWindowAndScale) {
  struct Row {
    int live, liveW, liveH, liveSub, acqW, acqH, acqSub;
    int16_t w, h;
    int32_t scale;
  } const rows[] = {
      {0, 640, 480, 1, 320, 240, 2, 160, 120, 1},  // not live: the acquisition's, scale 1
      {1, 640, 480, 1, 320, 240, 2, 640, 480, 2},  // live, acquisition halved, live not
      {1, 640, 480, 2, 640, 480, 2, 320, 240, 1},
      {1, 641, 481, 2, 641, 481, 1, 320, 240, 1},  // integer division
      {1, 640, 321, 1, 640, 240, 1, 640, 321, 2},  // 3 x 321 > 4 x 240
      {1, 640, 320, 1, 640, 240, 1, 640, 320, 1},  // 3 x 320 = 4 x 240: not above
      {0, 640, 321, 1, 640, 240, 1, 640, 240, 1},  // taller live image, but not live
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.live << " " << r.liveH << " " << r.acqSub);
    sysInfo si{};
    si.acqRunning = int8_t(r.live);
    si.liveWidth = int16_t(r.liveW), si.liveHeight = int16_t(r.liveH), si.liveSubsample = int8_t(r.liveSub);
    si.acqWidth = int16_t(r.acqW), si.acqHeight = int16_t(r.acqH), si.acqSubsample = int8_t(r.acqSub);
    windowInfo w{9, 9, 0, 0};
    int32_t scale = 0;
    fg_get_overlay_window(&si, &w, &scale);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    EXPECT_EQ(w.width, r.w);
    EXPECT_EQ(w.height, r.h);
    EXPECT_EQ(scale, r.scale);
  }
}

// Several modes at one rate: among the modes within 1 frame/s (up to the first rate of 0), a later
// nonzero code that differs from the first one's, even when the first is 0.
TEST(FrameGrabberSetup, SeveralModesAtOneRate) {
  struct Row {
    const char* what;
    std::vector<std::pair<double, int32_t>> modes;  // rate, code (bits per pixel)
    double rate;
    bool several;
  } const rows[] = {
      {"two depths", {{110, 8}, {110, 10}}, 110, true},
      {"one depth twice", {{110, 8}, {110, 8}}, 110, false},
      {"first code 0, then 8", {{110, 0}, {110, 8}}, 110, true},
      {"a later 0 is no other mode", {{110, 8}, {110, 0}}, 110, false},
      {"within 1 frame/s", {{110, 8}, {111, 10}}, 110, true},
      {"beyond 1 frame/s", {{110, 8}, {111.5, 10}}, 110, false},
      {"another rate between", {{110, 8}, {60, 12}, {109.5, 10}}, 110, true},
      {"the table ends at a rate of 0", {{110, 8}, {0, 0}, {110, 10}}, 110, false},
      {"no mode at the rate", {{60, 8}, {60, 10}}, 110, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    sysInfo si{};
    for (size_t i = 0; i < r.modes.size(); ++i) {
      si.modeRates[i] = r.modes[i].first;
      si.modeParams[12 + i] = r.modes[i].second;
    }
    EXPECT_EQ(fg_rate_has_several_modes(&si, r.rate), r.several);
  }
}

}  // namespace

}  // namespace frame_grabber_setup_test
