// The wand stack's pushes and pops with their rollback, and the sleep-mode thread on a shortened
// clock: requests after the idle time, activity restarting it, entering and leaving sleep.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "can_sim.h"
#include "core/errors.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_registers.h"
#include "instrument/can/can_sleep_mode.h"
#include "instrument/can/can_wand.h"
#include "support/capture_printf.h"

namespace can_sleep_wand_test {

namespace {

struct Wand {
  SimCan sim;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  Wand() {
    EXPECT_TRUE(sim.connect());
    sysInfo& s = *si;
    s.board_type = 8, s.system_type = 23;
    s.useWand = s.useFocusNdw = 1, s.ringSpot = 1;
    s.ddZoomAvail = s.ddRsAvail = s.focusNdwAvail = 1;
    can_create_info(&s);
    for (uint8_t n : {64, 68, 70}) {
      sim.set_node(n, 1, 0);
      sim.set<uint8_t>(n, 0x2044, 8, 0);
    }
  }
  ~Wand() { can_free_info(si.get()); }
  canKeypressState nodes() {
    auto byte = [&](uint8_t n) { return sim.object(n, 0x2044, 8).at(0); };
    return {byte(68), byte(70), byte(64)};
  }
};

bool same(const canKeypressState& a, const canKeypressState& b) {
  return a.rs == b.rs && a.zoom == b.zoom && a.focus == b.focus;
}

TEST(CanWandStack, PushPopAndRollback) {
  Wand w;
  sysInfo* si = w.si.get();
  const canKeypressState states[] = {{2, 2, 1}, {0, 2, 0}, {0, 0, 0}};
  for (const canKeypressState& s : states) ASSERT_EQ(0, can_wand_stack_push(si, &s));
  EXPECT_TRUE(same(states[2], w.nodes()));
  EXPECT_EQ(2, si->can->wandTop);
  // A failing ring/spot write puts zoom and focus back and leaves the stack alone.
  w.sim.set_abort(68, 0x2044, 8, 0x08000020);
  const canKeypressState next{1, 1, 1};
  CapturePrintf log;
  EXPECT_EQ(ERR_CAN_SDO_ROF_ERROR, can_wand_stack_push(si, &next));
  EXPECT_TRUE(same(states[2], w.nodes()));
  EXPECT_EQ(2, si->can->wandTop);
  EXPECT_NE(std::string::npos, log.text().find("can_wand_stack_push: error writing ring/spot keypress register (ERR_CAN_SDO_ROF_ERROR)\n"));
  w.sim.set_abort(68, 0x2044, 8, 0);
  // Pops give back each saved state, the last the switch-on state.
  for (int i = 1; i >= 0; --i) {
    ASSERT_EQ(0, can_wand_stack_pop(si));
    EXPECT_TRUE(same(states[i], w.nodes())) << i;
  }
  ASSERT_EQ(0, can_wand_stack_pop(si));
  EXPECT_TRUE(same({0, 0, 0}, w.nodes()));
  CapturePrintf empty;
  EXPECT_EQ(0, can_wand_stack_pop(si));
  EXPECT_EQ("can_wand_stack_pop: invalid stack index -1\n", empty.text());
}

TEST(CanWandStack, GrowsByTenAndKeepsItems) {
  Wand w;
  sysInfo* si = w.si.get();
  for (int i = 0; i < 11; ++i) {
    const canKeypressState s{uint8_t(i), uint8_t(i), uint8_t(i)};
    ASSERT_EQ(0, can_wand_stack_push(si, &s));
  }
  EXPECT_EQ(20, si->can->wandCapacity);
  for (int i = 9; i >= 0; --i) {
    ASSERT_EQ(0, can_wand_stack_pop(si));
    EXPECT_EQ(i, w.nodes().zoom);
  }
}

// The sleep mode's clock: one configured second lasts 10 ms.
struct SleepRig {
  SimCan sim;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  SleepRig(uint16_t timeout) {
    can_sleep_time_scale = 0.01;
    EXPECT_TRUE(sim.connect());
    si->board_type = 8, si->system_type = 23, si->sleepTimeout = timeout;
    si->ddZoomAvail = 1;
    sim.set_node(70, 1, 0);
    sim.set<uint8_t>(70, 0x2000, 0, 1);
    CanCreateSyncObjects();
  }
  ~SleepRig() {
    can_stop_sleep_mode();
    can_events_free_resources();
    can_sleep_time_scale = 1.0;
  }
  int sleep_requests() {
    int n = 0;
    can_process_msg_queues(si.get());
    for (;;) {
      int32_t code = -1, value = 0;
      can_get_event(si.get(), &code, &value);
      if (code == -1) return n;
      if (code == CAN_EVENT_SLEEP) ++n;
    }
  }
};

// What sleep mode asks of the gain control, in order (1 hold, 0 resume).
std::vector<int>& holdoffs() {
  static std::vector<int> calls;
  return calls;
}
int record_holdoff(sysInfo*, int on) {
  holdoffs().push_back(on);
  return 0;
}
struct HoldoffHook {
  canAgcHooks saved = can_agc_hooks;
  HoldoffHook() {
    holdoffs().clear();
    can_agc_hooks.holdoff = record_holdoff;
  }
  ~HoldoffHook() { can_agc_hooks = saved; }
};

TEST(CanSleepMode, RequestsAfterIdleTimeOnly) {
  SleepRig rig(60);  // 600 ms
  EXPECT_TRUE(inst_has_sleep_mode(rig.si.get()));
  ASSERT_EQ(0, can_start_sleep_mode(rig.si.get()));
  // Activity every 300 ms keeps it awake.
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    uint8_t control = 0;
    ASSERT_EQ(0, can_read_zoom_dd_control(rig.si.get(), &control));
  }
  EXPECT_EQ(0, rig.sleep_requests());
  EXPECT_FALSE(can_sleep_mode_pending());
  // Left alone it asks, and keeps asking every second until put to sleep: the requests are
  // gathered until the second has come (a busy machine may be slow to run the thread).
  int requests = 0;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       !(can_sleep_mode_pending() && requests >= 2) && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    requests += rig.sleep_requests();
  }
  EXPECT_TRUE(can_sleep_mode_pending());
  EXPECT_GE(requests, 2);
  HoldoffHook hook;
  std::unique_ptr<CapturePrintf> log = std::make_unique<CapturePrintf>();
  ASSERT_EQ(0, can_enter_sleep_mode(rig.si.get()));
  EXPECT_TRUE(can_is_asleep());
  EXPECT_EQ(holdoffs(), std::vector<int>{1}) << "the gain control is held while asleep";
  EXPECT_NE(std::string::npos, log->text().find("Begin sleep mode\n"));
  log.reset();
  EXPECT_EQ(0, rig.sim.object(70, 0x2000, 0).at(0) & 1);  // the disk stopped
  // A request already on its way as it fell asleep is let through and dropped; then none may
  // come for 100 ms, ten of its periods.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  rig.sleep_requests();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0, rig.sleep_requests());
  log = std::make_unique<CapturePrintf>();
  ASSERT_EQ(0, can_exit_sleep_mode(rig.si.get()));
  EXPECT_EQ(1, rig.sim.object(70, 0x2000, 0).at(0) & 1);
  EXPECT_EQ(holdoffs(), (std::vector<int>{1, 0}));
  EXPECT_NE(std::string::npos, log->text().find("End sleep mode\n"));
  log.reset();
  // Stopping while it idles ends it at once.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(can_stop_sleep_mode());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_FALSE(can_stop_sleep_mode());
}

TEST(CanSleepMode, FailedEntryStaysAwake) {
  SleepRig rig(60);
  ASSERT_EQ(0, can_start_sleep_mode(rig.si.get()));
  rig.sim.set_abort(70, 0x2000, 0, 0x06010000);
  HoldoffHook hook;
  CapturePrintf log;
  EXPECT_EQ(ERR_CAN_SDO_ZOOM_ERROR, can_enter_sleep_mode(rig.si.get()));
  EXPECT_FALSE(can_is_asleep());
  EXPECT_EQ(holdoffs(), (std::vector<int>{1, 0})) << "the gain control is resumed";
  EXPECT_EQ(std::string::npos, log.text().find("Begin sleep mode"));
  EXPECT_NE(std::string::npos, log.text().find("can_enter_sleep_mode: can_enable_dd failed: ERR_CAN_SDO_ZOOM_ERROR\n"));
  EXPECT_EQ(0, can_exit_sleep_mode(rig.si.get()));  // not asleep: nothing to do
}

TEST(CanSleepMode, NoTimeoutNoSleepMode) {
  sysInfo si{};
  si.board_type = 8, si.system_type = 23;
  EXPECT_FALSE(inst_has_sleep_mode(&si));
  si.sleepTimeout = 10, si.system_type = 33;
  EXPECT_FALSE(inst_has_sleep_mode(&si));
}

}  // namespace

}  // namespace can_sleep_wand_test
