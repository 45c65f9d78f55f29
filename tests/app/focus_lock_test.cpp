// The focus lock of the board that has one (board 6), as a user works it: choosing "On" or "Off"
// in the application's focus-lock cell writes the board's lock register (0 on, 3 off, read back
// from the simulated board) and records the state; the cell set from the instrument shows that
// state without writing the board again; a board that cannot be reached leaves the state as it
// was and says so in the log.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include "app/app.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/board_link.h"
#include "mode_switch_app.h"
#include "platform/win/dev_event.h"
#include "runtime/class_def.h"
#include "sim/sim_board.h"
#include "toolkit/platform/gp_event.h"
#include "support/capture_printf.h"
#include "views/params/sel_pc.h"

class FocusLockApp : public App {
  TS_OBJECT(FocusLockApp)
 public:
  FocusLockApp() {
    lock = SelPC::withEntries("P_FOCUS_LOCK", "Focus Lock:", {{1, "Off"}, {0, "On"}});
    lock->selectionKey(1);
    addParam(lock);
    lock->addDependent(this);
  }
  SelPC* lock;
};
TS_CLASS(FocusLockApp, App, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());


namespace {

TEST(FocusLock, TheChoiceReachesTheBoardAndTheCellFollowsTheBoard) {
  ASSERT_TRUE(rt::freeze_classes());
  ASSERT_EQ(dev_init_cntrl(0), 0);
  SimBoard board(6);
  SimBoardPort port(&board, nullptr);
  ASSERT_TRUE(port.ok());
  sysInfo* si = &sysInfoTable[1];
  si->board_type = 6;
  si->instrComm = si_strdup(port.slave_path().c_str());
  ASSERT_EQ(ur_initUZ(si), 0);
  auto* app = rt::make<FocusLockApp>();
  auto* hw = InterfHw::withSysInfo(InterfHw::staticClass(), si);
  app->instrHardware(hw);
  auto board_lock = [&] {
    std::lock_guard<std::mutex> g(port.lock());
    return int(board.state.focus_lock);
  };
  for (auto [key, written, locked] : {std::tuple{0, 0, 1}, std::tuple{1, 3, 0}, std::tuple{0, 0, 1}}) {
    SCOPED_TRACE(key);
    board.state.focus_lock = 7;  // neither value
    app->lock->selectionKey(key);
    EXPECT_EQ(board_lock(), written);
    EXPECT_EQ(si->focusLocked, locked);
  }
  // From the instrument: the cell shows the state, and nothing is written for it.
  board.state.focus_lock = 7;
  si->focusLocked = 0;
  app->perform(rt::sel<"setFocusLockPC">);
  EXPECT_EQ(app->lock->selectionKey(), 1);
  si->focusLocked = 1;
  app->perform(rt::sel<"setFocusLockPC">);
  EXPECT_EQ(app->lock->selectionKey(), 0);
  EXPECT_EQ(board_lock(), 7) << "setting the cell from the instrument wrote the board";

  // Without the board: logged, and the recorded state stays.
  EXPECT_EQ(ur_closeUZ(si_comm_port(si)), 0);
  {
    CapturePrintf log;
    app->lock->selectionKey(1);
    EXPECT_NE(log.text().find("setFocusLock failed: ERR_"), std::string::npos) << log.text();
  }
  EXPECT_EQ(si->focusLocked, 1);
  // Another board has no focus lock: nothing is written and nothing is logged.
  si->board_type = 5;
  {
    CapturePrintf log;
    app->lock->selectionKey(0);
    EXPECT_EQ(log.text(), "");
  }
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  si_free_text(&si->instrComm);
  si->board_type = 0;
}

// The RQI board's align/view and ring/spot switches and the application's two controls: the
// choices exist only with the switch, the controls follow the board, and a chosen ring/spot mode
// moves the board only when it differs from what the board reports.
TEST(ModeSwitches, TheControlsFollowTheRqiBoardAndRingSpotMovesItOnlyWhenItDiffers) {
  ASSERT_TRUE(rt::freeze_classes());
  ASSERT_EQ(dev_init_cntrl(0), 0);
  SimBoard board(3);
  SimBoardPort port(&board, nullptr);
  ASSERT_TRUE(port.ok());
  sysInfo* si = &sysInfoTable[1];
  si->board_type = 3;
  si->system_type = 4;
  si->boardVersion = 13;
  si->ringSpot = 1;
  si->instrComm = si_strdup(port.slave_path().c_str());
  ASSERT_EQ(ur_initUZ(si), 0);
  auto* app = rt::make<ModeSwitchApp>();
  app->errorReportMode(App::kReportLog);
  auto* hw = InterfHw::withSysInfo(InterfHw::staticClass(), si);
  app->instrHardware(hw);
  auto frames = [&] {
    std::lock_guard<std::mutex> g(port.lock());
    return board.received.size();
  };
  auto set_board = [&](uint8_t av, uint8_t rs) {
    std::lock_guard<std::mutex> g(port.lock());
    board.state.av_mode = av, board.state.rs_mode = rs;
  };
  auto board_rs = [&] {
    std::lock_guard<std::mutex> g(port.lock());
    return int(board.state.rs_mode);
  };

  set_board(1, 0);
  app->setAlignViewModeSelections();
  ASSERT_EQ(app->av->size(), 2);
  EXPECT_STREQ(app->av->labelAt(0), "Align Mode");
  EXPECT_EQ(app->av->selectionKey(), 1) << "the control shows the board's align mode";
  EXPECT_EQ(app->av->maxLen(), int32_t(std::strlen("Align/View Mode")));
  set_board(0, 0);
  app->setAlignViewCtrlToMatchHw();
  EXPECT_EQ(app->av->selectionKey(), 0);
  app->setAlignViewCtrlTo(2);
  EXPECT_EQ(app->av->selectionKey(), 0) << "mode 2 changes nothing";

  app->setRingSpotModeSelections();
  ASSERT_EQ(app->rs->size(), 2);
  app->rs->selectionKey(1);  // the user chooses spot: the board moves
  EXPECT_EQ(board_rs(), 1);
  EXPECT_EQ(app->errorNum(), 0);
  app->rs->selectionKey(0);
  EXPECT_EQ(board_rs(), 0);
  // Already there: the board is only read.
  set_board(0, 1);
  app->cellUpdatesEnabled(0);
  app->rs->selectionKey(1);
  app->cellUpdatesEnabled(1);
  const size_t before = frames();
  app->setRingSpotHwToMatchCtrl();
  EXPECT_EQ(frames(), before + 1) << "one read, no change sent";
  // The control follows the board without moving it back.
  set_board(0, 0);
  app->setRingSpotCtrlToMatchHw();
  EXPECT_EQ(app->rs->selectionKey(), 0);
  EXPECT_EQ(board_rs(), 0);
  app->setRingSpotCtrlTo(2);
  EXPECT_EQ(app->rs->selectionKey(), 0);
  app->setRingSpotCtrlTo(1);
  EXPECT_EQ(app->rs->selectionKey(), 1);
  EXPECT_EQ(board_rs(), 0) << "setting the control from software moves nothing";

  // The instrument's own events, in the order they arrive; an event from another port is not
  // this application's.
  auto event = [&](uint32_t type, int32_t code, intptr_t source) {
    gpEvent e{};
    e.type = type, e.key_code = code, e.source = source;
    return app->processInstrumentEvent(&e);
  };
  auto video_prints = [&] {
    std::lock_guard<std::mutex> g(port.lock());
    return board.state.video_prints;
  };
  const auto own = intptr_t(*si_comm_port(si));
  struct Step {
    uint32_t type;
    int32_t code;
    intptr_t source;
    int32_t answer;
    int32_t ringSpot;  // the control afterwards
    int measured, prints;
  } steps[] = {
      {kEvSerial27, 0, own, 1, 0, 0, 0},       // the switch went to ring
      {kEvPendantKey, 9, own, 1, 0, 0, 1},     // the video-print key
      {kEvSerial27, 1, own, 1, 1, 0, 1},       // then to spot
      {kEvPendantKey, 12, own, 1, 1, 1, 1},    // the measure key
      {kEvPendantKey, 12, own + 1, 0, 1, 1, 1},  // another port's key
      {kEvPendantKey, 11, own, 1, 1, 1, 1},    // light level: a box for half a second only
      {kEvCan35, 0, own, 1, 1, 2, 1},          // the CAN measure key
      {kEvPendantKey, 7, own, 1, 1, 2, 1},     // an unused key
      {kEvPendantKey, 109, own, 1, 1, 2, 2},   // the video print's second code
      {kEvPendantKey, 112, own, 1, 1, 3, 2},   // the measure key's second code
      {kEvPendantKey, 13, own, 1, 1, 3, 2},    // next to the measure key: unused
      {kEvPendantKey, 10, own, 1, 1, 3, 2},    // next to the video print: unused
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::to_string(st.type) + "/" + std::to_string(st.code));
    EXPECT_EQ(event(st.type, st.code, st.source), st.answer);
    EXPECT_EQ(app->rs->selectionKey(), st.ringSpot);
    EXPECT_EQ(app->measured, st.measured);
    EXPECT_EQ(video_prints(), st.prints);
  }
  EXPECT_EQ(board_rs(), 0) << "a switch event moves nothing back";
  si->board_type = 8;
  EXPECT_EQ(event(kEvCan35, 0, own + 1), 1) << "a CAN instrument's events come from its nodes";
  EXPECT_EQ(app->measured, 4);
  si->board_type = 0;
  EXPECT_EQ(event(kEvCan35, 0, own), 0) << "no instrument board";

  // Another board has no switch: no choices, and the toggle does nothing.
  si->board_type = 5;
  app->setAlignViewModeSelections();
  EXPECT_EQ(app->av->size(), 0);
  const size_t quiet = frames();
  app->userToggleAlignView();
  EXPECT_EQ(frames(), quiet);
  EXPECT_EQ(app->errorNum(), 0);
  si->board_type = 3;

  EXPECT_EQ(app->checkDiffuserDiskSpeed(), 1) << "without its cell the check is on";
  EXPECT_EQ(ur_closeUZ(si_comm_port(si)), 0);
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  si_free_text(&si->instrComm);
  si->board_type = 0, si->system_type = 0, si->boardVersion = 0, si->ringSpot = 0;
}

}  // namespace

