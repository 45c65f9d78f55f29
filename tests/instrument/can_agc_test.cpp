// The CAN gain control on the simulated interferometer: its thread turns the ND wheel, whose
// attenuation sets the world's light, until the 100th-brightest pixel of the live frames meets
// the light-level target; started, held off with nesting, overridden and stopped as the
// light-level control and the frame grabber ask. The thread runs on scaled real time.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "can_rig.h"
#include "core/frame_queue.h"
#include "support/capture_printf.h"

namespace can_agc_test {

namespace {

using Clock = std::chrono::steady_clock;

TEST(CanAgc, BringsTheBrightestPixelsToTheTargetFromDarkAndFromBright) {
  struct Case {
    const char* name;
    float start_pct;
  } cases[] = {{"from 0 %", 0}, {"from 100 %", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    CanRig rig(true, 0);
    ASSERT_EQ(rig.result, 0) << cap.text();
    sysInfo* si = rig.si;
    SimWorld& w = rig.world;
    // The 8-bit mode (the smaller frame); full light is four times what saturates it.
    w.bits = 8, w.a = 600, w.b = 400;
    si->liveModeSlot = si->acqModeSlot = 1;
    ASSERT_EQ(0, ac_llc_set_level_pct(si, c.start_pct, 1));
    EXPECT_FALSE(can_agc_is_running());
    ASSERT_EQ(0, fg_set_live(si, 1));
    const double start = live_brightness(si);
    ASSERT_EQ(0, ac_llc_mode(si, 1)) << cap.text();
    EXPECT_TRUE(can_agc_is_running());
    EXPECT_EQ(1, can_agc_mode());
    ASSERT_TRUE(rig.wheel_settles()) << cap.text();
    const auto t0 = Clock::now();
    EXPECT_EQ(0, can_agc_stop(si));
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(can_agc_is_running());
    EXPECT_EQ(0, can_agc_mode());
    // The wheel's value (the program's, the complement of the raw one) is the mode's level now.
    EXPECT_EQ(uint16_t(~le(rig.can.object(64, 0x2028, 0))), inst_current_camera(si)->light_level);
    const double target = (150 + 1) / 256.0, got = live_brightness(si);
    EXPECT_NEAR(got, target, 1.0 / 32) << "started at " << start;
    EXPECT_GT(std::fabs(start - target), 1.0 / 32);  // there was work to do
    RecordProperty(c.start_pct ? "from_bright" : "from_dark", std::to_string(start) + " -> " + std::to_string(got));
  }
}

TEST(CanAgc, HoldOffsNestAndTheUserOverrideBlocksThem) {
  CapturePrintf cap;
  CanRig rig(true, 40000);
  ASSERT_EQ(rig.result, 0) << cap.text();
  sysInfo* si = rig.si;
  si->liveModeSlot = si->acqModeSlot = 0;
  EXPECT_EQ(ERR_INVALID_PARAM, can_agc_start(si, 0));
  ASSERT_EQ(0, fg_set_live(si, 1));
  ASSERT_EQ(0, can_agc_start(si, 2));
  ASSERT_TRUE(can_agc_is_running());
  // Two holds and one release leave it stopped; the second release restarts the held mode.
  EXPECT_EQ(0, can_agc_holdoff(si, 1));
  EXPECT_EQ(0, can_agc_holdoff(si, 1));
  EXPECT_FALSE(can_agc_is_running());
  EXPECT_EQ(0, can_agc_mode());
  EXPECT_EQ(0, can_agc_holdoff(si, 0));
  EXPECT_FALSE(can_agc_is_running());
  EXPECT_EQ(0, can_agc_holdoff(si, 0));
  EXPECT_TRUE(can_agc_is_running());
  EXPECT_EQ(2, can_agc_mode());
  // Live video stopped holds it off; started again, it resumes.
  ASSERT_EQ(0, fg_set_live(si, 0));
  EXPECT_FALSE(can_agc_is_running());
  ASSERT_EQ(0, fg_set_live(si, 1));
  EXPECT_TRUE(can_agc_is_running());
  EXPECT_EQ(2, can_agc_mode());
  // The override stops it and stores the wheel's value; holds and starts do nothing until the
  // override ends.
  EXPECT_EQ(0, can_agc_user_override(si, 1));
  EXPECT_FALSE(can_agc_is_running());
  EXPECT_EQ(uint16_t(~le(rig.can.object(64, 0x2028, 0))), inst_current_camera(si)->light_level);
  EXPECT_EQ(0, can_agc_start(si, 1));
  EXPECT_EQ(0, can_agc_holdoff(si, 1));
  EXPECT_EQ(0, can_agc_holdoff(si, 0));
  EXPECT_FALSE(can_agc_is_running());
  EXPECT_EQ(0, can_agc_user_override(si, 0));
  EXPECT_EQ(0, can_agc_start(si, 1));
  EXPECT_TRUE(can_agc_is_running());
  // A hold taken before the override is forgotten when the override ends: a start runs at once.
  EXPECT_EQ(0, can_agc_holdoff(si, 1));
  EXPECT_FALSE(can_agc_is_running());
  EXPECT_EQ(0, can_agc_user_override(si, 1));
  EXPECT_EQ(0, can_agc_user_override(si, 0));
  EXPECT_FALSE(can_agc_is_running());
  EXPECT_EQ(0, can_agc_start(si, 1));
  EXPECT_TRUE(can_agc_is_running());
  // A release without a hold starts the remembered mode when no thread runs.
  EXPECT_EQ(0, can_agc_stop_thread());
  EXPECT_FALSE(can_agc_is_running());
  EXPECT_EQ(0, can_agc_holdoff(si, 0));
  EXPECT_TRUE(can_agc_is_running());
  EXPECT_EQ(1, can_agc_mode());
  // A level set by hand stops it; in align mode it does not start.
  EXPECT_EQ(0, ac_llc_set_level(si, 1000));
  EXPECT_FALSE(can_agc_is_running());
  si->primaryCameraActive = 0;
  EXPECT_EQ(0, can_agc_start(si, 1));
  EXPECT_FALSE(can_agc_is_running());
  si->primaryCameraActive = 1;
  // Where it does not apply it says so and does nothing.
  si->useFocusNdw = 0;
  cap.clear();
  EXPECT_EQ(0, can_agc_start(si, 1));
  EXPECT_NE(std::string::npos, cap.text().find("can_agc_start: CAN AGC is not applicable\n"));
  EXPECT_FALSE(can_agc_is_running());
  si->useFocusNdw = 1;
}

// The gain control serves the CAN board of systems 23, 25, 26, 30, 32 and 33 with the ND wheel
// in use, nothing else.
TEST(CanAgc, AppliesToTheCanSystemsWithTheWheel) {
  struct Case {
    int board, system, ndw;
    bool applies;
  } cases[] = {{8, 23, 1, true},  {8, 25, 1, true},  {8, 26, 1, true},  {8, 30, 1, true},
               {8, 32, 1, true},  {8, 33, 1, true},  {8, 22, 1, false}, {8, 24, 1, false},
               {8, 27, 1, false}, {8, 29, 1, false}, {8, 31, 1, false}, {8, 34, 1, false},
               {7, 23, 1, false}, {9, 23, 1, false}, {8, 23, 0, false}, {8, 23, 2, false}};
  for (const Case& c : cases) {
    const auto si = std::make_unique<sysInfo>();
    si->board_type = c.board, si->system_type = c.system, si->useFocusNdw = uint8_t(c.ndw);
    EXPECT_EQ(can_agc_applicable(si.get()), c.applies) << c.board << " " << c.system << " " << c.ndw;
  }
  EXPECT_FALSE(can_agc_applicable(nullptr));
}

// The thread ends by itself, clearing the active mode: after ten lost frames in a row, and at once
// when the switch-off has closed its stop event (with its message).
TEST(CanAgc, TheThreadEndsByItselfAndClearsItsMode) {
  struct Case {
    const char* name;
    bool lose_frames, close_event;
    int exit_code;
    const char* message;
  } cases[] = {{"ten lost frames in a row", true, false, ERR_LOST_FRAME, nullptr},
               {"no stop event", false, true, ERR_INTERNAL_TB, "can_agc_thread_func: can_agc_stop_event = NULL\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CapturePrintf cap;
    CanRig rig(true, 40000);
    ASSERT_EQ(rig.result, 0) << cap.text();
    sysInfo* si = rig.si;
    si->liveModeSlot = si->acqModeSlot = 0;
    ASSERT_EQ(0, fg_set_live(si, 1));
    if (c.lose_frames) {
      ASSERT_EQ(1, rig.acq.sim.control("lose_live", 1));
    }
    if (c.close_event) {
      ASSERT_EQ(0, can_agc_close());
    }
    ASSERT_EQ(0, can_agc_start(si, 1));
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (can_agc_mode() != 0 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(0, can_agc_mode());
    EXPECT_EQ(c.exit_code, can_agc_exit_code());
    if (c.message) {
      EXPECT_NE(cap.text().find(c.message), std::string::npos) << cap.text();
    }
    (void)rig.acq.sim.control("lose_live", 0);
    EXPECT_EQ(0, can_agc_stop(si));
    EXPECT_FALSE(can_agc_is_running());
    if (c.close_event) {
      ASSERT_EQ(0, can_agc_init());  // as the next switch-on makes it
    }
  }
}

// Switching to the align camera sets the light to the align percentage and ends the gain
// control; back in view the wheel's level and the gain control's mode come back.
TEST(CanAgc, AlignViewCarriesTheLightAcross) {
  CapturePrintf cap;
  CanRig rig(true, 30000, true);
  ASSERT_EQ(rig.result, 0) << cap.text();
  sysInfo* si = rig.si;
  ASSERT_GT(si->secondaryModeCount, 0);
  si->liveModeSlot = si->acqModeSlot = 1;
  ASSERT_EQ(0, fg_set_live(si, 1));
  ASSERT_EQ(0, ac_llc_set_level(si, 20000));
  const uint32_t view_raw = le(rig.can.object(64, 0x2028, 0));
  EXPECT_EQ(uint16_t(~20000), view_raw);
  ASSERT_EQ(0, ac_llc_mode(si, 1));
  ASSERT_TRUE(can_agc_is_running());
  ASSERT_EQ(0, can_set_av_mode(si, 1)) << cap.text();
  uint8_t mode = 255;
  ASSERT_EQ(0, can_get_av_mode(si, &mode));
  EXPECT_EQ(1, mode);
  EXPECT_FALSE(can_agc_is_running());
  EXPECT_EQ(0xFFFFu, le(rig.can.object(64, 0x2028, 0)));  // align at 100 %: the wheel open
  EXPECT_EQ(0, can_agc_start(si, 1));                      // not in align mode
  EXPECT_FALSE(can_agc_is_running());
  ASSERT_EQ(0, can_set_av_mode(si, 0)) << cap.text();
  ASSERT_EQ(0, can_get_av_mode(si, &mode));
  EXPECT_EQ(0, mode);
  EXPECT_TRUE(can_agc_is_running());
  EXPECT_EQ(1, can_agc_mode());
  EXPECT_EQ(0, can_agc_stop(si));
}

}  // namespace

}  // namespace can_agc_test
