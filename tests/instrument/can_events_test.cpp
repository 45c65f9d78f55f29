// Messages from the simulated bridge's receive thread to the window toolkit's instrument events:
// registrations by system type, the decoders, the order of events, bounded queues and the ND
// wheel's stop signal across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "can_sim.h"
#include "core/errors.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/can_switch_on.h"
#include "support/capture_printf.h"

namespace can_events_test {

namespace {

// A connected simulation and a registered record for one test. setup runs before the registration,
// so the turret and zoom fields it sets are in place by then. At the end events are switched off
// before the CAN part is freed, and sim, declared first, is destroyed last.
struct Rig {
  SimCan sim;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  explicit Rig(int system_type, const std::function<void(sysInfo*)>& setup = nullptr) {
    si->board_type = 8;
    si->system_type = system_type;
    can_create_info(si.get());
    if (setup) setup(si.get());
    EXPECT_TRUE(sim.connect());
    EXPECT_EQ(0, can_register_events(si.get(), 1));
  }
  ~Rig() {
    can_register_events(si.get(), 0);
    can_free_info(si.get());
  }
  // The messages arrive on the simulation's receive thread, so a test has to wait before it looks
  // at the events. A timeout fails the test but returns from this function only.
  void deliver(std::vector<canPdoMsg> pdos) {
    sim.send_pdos(pdos.data(), int32_t(pdos.size()), 0);
    ASSERT_TRUE(sim.wait_delivered(5000));
  }
  // Every pending event as (code, value), in the order the toolkit takes them.
  std::vector<std::pair<int32_t, int32_t>> events() {
    std::vector<std::pair<int32_t, int32_t>> out;
    can_process_msg_queues(si.get());
    for (;;) {
      // Both are set again in every pass: a code still at -1 means nothing is pending and ends the
      // loop, and a value still at -99 belongs to an event that carries none.
      int32_t code = -1, value = -99;
      can_get_event(si.get(), &code, &value);
      if (code == -1) return out;
      out.emplace_back(code, value);
    }
  }
};

using Events = std::vector<std::pair<int32_t, int32_t>>;
constexpr int32_t kNone = -99;  // the value left as the caller set it

// The names are COB-IDs: 1C8 and 1C9 are 180h plus nodes 72 and 73, 2C0 is 280h plus node 64. Type
// 25 does without 1C0, type 26 without 2C4 as well, and some types switch events on but register
// no message.
TEST(CanEvents, RegistrationsBySystemType) {
  struct Case {
    int system_type;
    const char* pdos;
  } cases[] = {
      {23, "pdo 1C0\npdo 1C8\npdo 1C9\npdo 2C0\npdo 2C4\n"},
      {25, "pdo 1C8\npdo 1C9\npdo 2C0\npdo 2C4\n"},
      {26, "pdo 1C8\npdo 1C9\npdo 2C0\n"},
      {28, ""},
      {34, ""},
      {30, "pdo 1C0\npdo 1C8\npdo 1C9\npdo 2C0\npdo 2C4\n"},
      {32, "pdo 1C0\npdo 1C8\npdo 1C9\npdo 2C0\npdo 2C4\n"},
      {33, "pdo 1C0\npdo 1C8\npdo 1C9\npdo 2C0\npdo 2C4\n"},
      {24, ""},
      {27, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system_type);
    SimCan sim;
    ASSERT_TRUE(sim.connect());
    sysInfo si{};
    si.board_type = 8, si.system_type = c.system_type;
    sim.clear_log();
    ASSERT_EQ(0, can_register_events(&si, 1));
    EXPECT_EQ(std::string("events on\n") + c.pdos, sim.log());
    EXPECT_EQ(0, can_register_events(&si, 0));
  }
}

// The emergency is sent last and must come out first, while the PDO events keep their order of
// arrival.
TEST(CanEvents, DecodedInOrderEmergencyFirst) {
  Rig rig(23);
  const uint8_t emcy_data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  rig.deliver({pdo(0x1C8, {1}), pdo(0x2C4, {0, 0, 2}), pdo(0x1C9, {3}), pdo(0x1C0, {}), pdo(0x2C4, {0, 0, 1}),
               pdo(0x1C8, {2})});
  rig.sim.send_emcy(0x1000, 0x2000, emcy_data, 5);
  ASSERT_TRUE(rig.sim.wait_delivered(5000));
  EXPECT_EQ((Events{{CAN_EVENT_EMCY, kNone},
                    {CAN_EVENT_WAND_KEY1, kNone},
                    {CAN_EVENT_SPOT, kNone},
                    {CAN_EVENT_WAND_KEY3, kNone},
                    {CAN_EVENT_FOCUS, kNone},
                    {CAN_EVENT_RING, kNone},
                    {CAN_EVENT_WAND_KEY2, kNone}}),
            rig.events());
}

// Ring/spot has positions 1 and 2 in its third byte, and a first byte of 2 suppresses both. 1C0
// and 2C4 give events on a type 23; the types used for them here have no registration for them.
TEST(CanEvents, MessagesThatGiveNoEvent) {
  struct Case {
    const char* name;
    int system_type;
    canPdoMsg msg;
  } cases[] = {
      {"ring/spot while its switch is busy", 23, pdo(0x2C4, {2, 0, 1})},
      {"ring/spot position 3", 23, pdo(0x2C4, {0, 0, 3})},
      {"ring/spot position 0", 23, pdo(0x2C4, {0, 0, 0})},
      {"wand key 4", 23, pdo(0x1C8, {4})},
      {"wand key 0", 23, pdo(0x1C8, {0})},
      {"focus report on a type 25", 25, pdo(0x1C0, {})},
      {"ring/spot on a type 26", 26, pdo(0x2C4, {0, 0, 1})},
      {"unregistered turret message", 23, pdo(0x1BF, {0x81, 2})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.system_type);
    rig.deliver({c.msg});
    EXPECT_TRUE(rig.events().empty());
  }
}

// A message that repeats the last position gives no event. The first product's positions go
// through a table, where raw 1 becomes 6 and raw 6 becomes 1; the second product's 9 is passed on
// as it is, and 15 becomes -2. The turret's 3 is reported as 2, and out of detent as -1.
TEST(CanEvents, BrushMotorZoomAndTurret) {
  can_brush_motor_attach();
  struct Case {
    const char* name;
    uint32_t product;
    std::vector<canPdoMsg> messages;
    Events events;
    const char* log;
  } cases[] = {
      {"zoom positions through the changer's table, a byte beyond it reported", 0x267215D7,
       {pdo(0x2BF, {0x40, 1}), pdo(0x2BF, {0x40, 1}), pdo(0x2BF, {0x40, 8}), pdo(0x2BF, {0x40, 6})},
       {{CAN_EVENT_ZOOM_CHANGED, 6}, {CAN_EVENT_ZOOM_CHANGED, 1}},
       "can_brmtr_zoom_position: raw zoom position 8 out of range\n"},
      {"zoom ids, 15 between positions", 0x267215D5, {pdo(0x2BF, {0x40, 9}), pdo(0x2BF, {0x10, 15})},
       {{CAN_EVENT_ZOOM_CHANGED, 9}, {CAN_EVENT_ZOOM_CHANGED, -2}}, ""},
      {"door open, closed, then homed", 0x267215D5,
       {pdo(0x2BF, {0x08, 15}), pdo(0x2BF, {0x28, 15}), pdo(0x2BF, {0x20, 15}), pdo(0x2BF, {0x40, 3})},
       {{CAN_EVENT_ZOOM_DOOR_OPEN, kNone}, {CAN_EVENT_ZOOM_CHANGED, -2}, {CAN_EVENT_ZOOM_DOOR_OPEN, kNone},
        {CAN_EVENT_ZOOM_HOMED, kNone}, {CAN_EVENT_ZOOM_CHANGED, 3}},
       ""},
      {"turret in and out of detent; another node ignored", 0x267215D5,
       {pdo(0x1BF, {0x80, 3}), pdo(0x1BF, {0x80, 3}), pdo(0x1BF, {0x10, 3}), pdo(0x13E, {0x80, 3})},
       {{CAN_EVENT_TURRET, 2}, {CAN_EVENT_TURRET, -1}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(22, [&](sysInfo* si) {
      si->turret = 2, si->zoom = 1;
      si->can->brushMotorProductId = int32_t(c.product);
    });
    // The decoder remembers the last state beyond the life of a Rig, so without a reset a case
    // could lose its first event as a repeat.
    can_brmtr_reset_decoder();
    rig.deliver(c.messages);
    // The capture starts after delivery and still gets the decoder's message: decoding runs inside
    // events(), not on the receive thread.
    CapturePrintf log;
    EXPECT_EQ(c.events, rig.events());
    EXPECT_EQ(c.log, log.text());
  }
  // The attached hooks are global and would otherwise stay in force for later tests.
  can_set_brush_motor_hooks(nullptr);
  can_brush_motor_switch_on = canBrushMotorSwitchOn{};
}

TEST(CanEvents, PostedSleepRequestQueuesBehindPdoEvents) {
  Rig rig(23);
  rig.deliver({pdo(0x1C8, {1})});
  // Decodes the key message now, so that its event is already queued when the sleep request is
  // posted.
  can_process_msg_queues(rig.si.get());
  can_post_sleep_request();
  EXPECT_EQ((Events{{CAN_EVENT_WAND_KEY1, kNone}, {CAN_EVENT_SLEEP, kNone}}), rig.events());
}

TEST(CanEvents, QueuesAreBoundedAndCountOverruns) {
  Rig rig(23);
  // The differing last message shows which end is dropped: if the oldest made room instead, a
  // WAND_KEY2 would turn up among the events.
  std::vector<canPdoMsg> flood(kCanQueueLimit + 76, pdo(0x1C8, {1}));
  flood.back() = pdo(0x1C8, {2});  // dropped with the rest of the overflow
  rig.deliver(flood);
  EXPECT_EQ(76u, can_queue_overruns());
  const Events events = rig.events();
  ASSERT_EQ(size_t(kCanQueueLimit), events.size());
  for (const auto& e : events) ASSERT_EQ(CAN_EVENT_WAND_KEY1, e.first);
  // Drained, the queues take messages again.
  rig.deliver({pdo(0x1C8, {2})});
  EXPECT_EQ((Events{{CAN_EVENT_WAND_KEY2, kNone}}), rig.events());
}

TEST(CanEvents, NdWheelStopWakesAnotherThread) {
  Rig rig(23);
  ASSERT_EQ(0, can_ndw_event_create());
  // Clears a signal left from before, which would wake the waiter at once. woke stays -1 while it
  // waits, then becomes 1 for a signal or 0 for a timeout.
  can_ndw_event_reset();
  std::atomic<int> woke{-1};
  std::thread waiter([&] { woke = can_ndw_event_wait(10000) ? 1 : 0; });
  // Moving, still moving, stopped: only the fall of the moving bit signals.
  rig.deliver({pdo(0x2C0, {0x02}), pdo(0x2C0, {0x12})});
  // The wheel gives no event, but this call is needed to have its messages decoded. The moving bit
  // is 0x02: set in 0x02 and 0x12, clear in 0x10.
  EXPECT_TRUE(rig.events().empty());
  // The span in which a wrong wake would show.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(-1, woke.load());
  rig.deliver({pdo(0x2C0, {0x10})});
  EXPECT_TRUE(rig.events().empty());
  waiter.join();
  EXPECT_EQ(1, woke.load());
  can_ndw_event_close();
  EXPECT_FALSE(can_ndw_event_wait(0));
}

// The decoders by COB-ID, as the dispatcher hands them any message: the wand keys only from
// transmit PDO 1 of nodes 72 and 73, the ND wheel's state (bits 3 and 4 its home state) only from
// transmit PDO 2 of node 64.
TEST(CanEvents, DecodersTakeOnlyTheirOwnMessages) {
  sysInfo si{};
  si.board_type = 8, si.system_type = 23;
  // The order of the cases matters, because the home state lasts from one to the next. The first
  // sets it to 0; 0xFF leaves 0x18, since other bits are masked off; after 0x08, the 0x10 sent
  // under three foreign COB-IDs must not replace it.
  struct Case {
    canPdoMsg msg;
    int32_t event;  // -1 none
    uint8_t home_state;
  } cases[] = {{pdo(0x2C0, {0x00}), -1, 0x00}, {pdo(0x1C8, {1}), CAN_EVENT_WAND_KEY1, 0},
               {pdo(0x1C9, {3}), CAN_EVENT_WAND_KEY3, 0}, {pdo(0x1CA, {1}), -1, 0},
               {pdo(0x1C7, {1}), -1, 0}, {pdo(0x2C8, {1}), -1, 0}, {pdo(0x148, {1}), -1, 0},
               {pdo(0x2C0, {0xFF}), -1, 0x18}, {pdo(0x2C0, {0x08}), -1, 0x08}, {pdo(0x2C1, {0x10}), -1, 0x08},
               {pdo(0x240, {0x10}), -1, 0x08}, {pdo(0x3C0, {0x10}), -1, 0x08}, {pdo(0x2C0, {0x17}), -1, 0x10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg.cobId);
    int32_t codes[4] = {-1, -1, -1, -1};
    const int n = can_decode_pdo(&si, &c.msg, codes, 4);
    EXPECT_EQ(c.event == -1 ? 0 : 1, n);
    EXPECT_EQ(c.event, codes[0]);
    EXPECT_EQ(c.home_state, can_ndw_home_state());
  }
}

TEST(CanEvents, FailedPdoFetchSkipsOnlyThatMessage) {
  Rig rig(23);
  CapturePrintf log;
  // A message announced that the library no longer holds: its fetch fails and is logged.
  canPdoMsg one = pdo(0x1C8, {3});
  rig.sim.send_pdos(&one, 1, 1);
  ASSERT_TRUE(rig.sim.wait_delivered(5000));
  // Announces a message by hand when none is waiting. The overrun line comes from the delivery
  // before, whose last argument was 1; its message is still decoded, as WAND_KEY3 shows.
  ReceivePdoHandler(1, 0);
  EXPECT_EQ("ReceivePdo overrun.\nReceivePdoHandler canErr = -6\n", log.text());
  EXPECT_EQ((Events{{CAN_EVENT_WAND_KEY3, kNone}}), rig.events());
}

TEST(CanEvents, MotionLibraryHandlers) {
  Rig rig(23);
  // The layout the handler reads: COB-ID at byte 0, another 32-bit word at 4, the data from 8 on.
  struct {
    uint32_t cob, word;
    uint8_t data[8];
  } motion_pdo{0x1C9, 77, {2}};
  ReceiveMotionPdoHandler(&motion_pdo);
  uint8_t motion_emcy[18] = {};
  ReceiveMotionEmcyHandler(motion_emcy);
  EXPECT_EQ((Events{{CAN_EVENT_EMCY, kNone}, {CAN_EVENT_WAND_KEY2, kNone}}), rig.events());
}

TEST(CanEvents, NothingQueuedWithoutRegistration) {
  SimCan sim;
  ASSERT_TRUE(sim.connect());
  sysInfo si{};
  si.board_type = 8, si.system_type = 23;
  // Drops any queues an earlier test left, so the handler below runs with nothing to store its
  // message in.
  can_events_free_resources();
  const uint8_t data[12] = {};
  ReceiveEmcyHandler(1, 2, data, 3);
  int32_t code = -1, value = 0;
  EXPECT_FALSE(can_process_msg_queues(&si));
  can_get_event(&si, &code, &value);
  EXPECT_EQ(-1, code);
}

}  // namespace

}  // namespace can_events_test
