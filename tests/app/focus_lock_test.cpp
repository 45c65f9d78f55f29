// The focus lock of the board that has one (board 6), as a user works it: choosing "On" or "Off"
// in the application's focus-lock cell writes the board's lock register (0 on, 3 off, read back
// from the simulated board) and records the state; the cell set from the instrument shows that
// state without writing the board again; a board that cannot be reached leaves the state as it
// was and says so in the log.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "app/app.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/board_link.h"
#include "instrument/dev_event.h"
#include "runtime/class_def.h"
#include "sim/sim_board.h"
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

}  // namespace
