// The CAN closed-loop amplifiers against the simulated bridge: the settle check in time, the loop
// switch of the focus amplifier, fault checks with and without their reset, the DMI node's
// readiness at start-up, and a Nova controller's wait that meets an amplifier fault.
#include <gtest/gtest.h>

#include <string>

#include "can_sim.h"
#include "core/errors.h"
#include "instrument/motion/drivers/ccl_amplifier.h"
#include "instrument/posinstr/qdx501.h"
#include "nova_rig.h"
#include "support/capture_printf.h"

namespace ccl_amplifier_test {

namespace {

bool logged(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

int64_t g_seconds = 1000;
int64_t fake_seconds() { return g_seconds; }

// The bridge with the amplifiers of X, Y and Z (nodes 16, 18, 20) and the DMI node present, and a
// motion record whose three axes close their loops there.
struct Amplifiers {
  SimCan can;
  mcInfo mc{};
  int64_t (*saved_time)() = inst_time_sec;
  Amplifiers() {
    EXPECT_TRUE(can.connect());
    pi_attach_closed_loop_amplifiers();
    for (uint8_t node : {16, 18, 20, 48}) can.set_node(node, 1, 0);
    for (uint8_t node : {16, 18, 20}) {
      can.set(node, 0x6041, 0, uint16_t(0));
      can.set(node, 0x1002, 0, uint32_t(0));
      can.set(node, 0x6040, 0, uint16_t(0x000F));
      can.set(node, 0x21D6, 0, uint16_t(2));
    }
    mc.x_axis = 0, mc.y_axis = 1, mc.z_axis = 2;
    mc.p_axis = mc.r_axis = mc.t_axis = MC_AXIS_NOT_FOUND;
    for (int i = 0; i < 3; ++i) mc.axis[i].active = 1, mc.axis[i].can_closed_loop = 1, mc.axis[i].ccl_home_ok = 1;
    g_seconds = 1000;
    inst_time_sec = fake_seconds;
  }
  ~Amplifiers() {
    inst_time_sec = saved_time;
    mc_ccl_hooks = mcCclHooks{};
  }
  std::string log() const { return can.log(); }
};

TEST(CclAmplifier, SettleCheckInTimeAndAgainstTheWindow) {
  struct Case {
    int32_t window, error;
    int result;
    uint8_t settled;
  } const cases[] = {{10, -20, 0, 1}, {10, -21, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT, 0}, {10, 20, 0, 1}, {0, 1, ERR_MC_CAN_CLOSED_LOOP_TIMEOUT, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    Amplifiers a;
    a.can.set(20, 0x6067, 0, c.window);
    a.can.set(20, 0x60F4, 0, c.error);
    int64_t start = 0;
    uint8_t settled = 9;
    EXPECT_EQ(mc_ccl_check_settled(&a.mc, 2, &start, &settled), 0);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(settled, 0);
    g_seconds = 1005;
    a.can.clear_log();
    EXPECT_EQ(mc_ccl_check_settled(&a.mc, 2, &start, &settled), 0);
    EXPECT_EQ(settled, 0);
    EXPECT_EQ(a.log(), "");
    g_seconds = 1006;
    EXPECT_EQ(mc_ccl_check_settled(&a.mc, 2, &start, &settled), c.result);
    EXPECT_EQ(settled, c.settled);
    // Opened for the comparison and closed again whatever it found.
    EXPECT_EQ(a.log(), "sdo 20 21D6/0 2 bytes = 0\nsdo 20 21D6/0 2 bytes = 2\n");
  }
}

TEST(CclAmplifier, LoopSwitchIsTheFocusAmplifiersAndAnAxisMustCloseItsLoop) {
  Amplifiers a;
  a.can.clear_log();
  EXPECT_EQ(mc_ccl_set_closed_loop(&a.mc, 0, 0), 0);
  EXPECT_EQ(a.log(), "sdo 20 21D6/0 2 bytes = 0\n");
  uint8_t closed = 9;
  EXPECT_EQ(mc_ccl_get_closed_loop(&a.mc, 1, &closed), 0);
  EXPECT_EQ(closed, 0);
  uint8_t node = 0;
  EXPECT_EQ(mc_ccl_axis_node(&a.mc, 1, &node), 0);
  EXPECT_EQ(node, 18);
  EXPECT_EQ(mc_ccl_axis_node(&a.mc, 4, &node), ERR_MC_INVALID_AXIS);
  EXPECT_EQ(mc_ccl_axis_node(&a.mc, 6, &node), ERR_MC_INVALID_AXIS);
  a.mc.axis[1].can_closed_loop = 0;
  CapturePrintf cap;
  a.can.clear_log();
  EXPECT_EQ(mc_ccl_set_closed_loop(&a.mc, 1, 1), ERR_INTERNAL_TB);
  EXPECT_TRUE(logged(cap.text(), "mc_ccl_set_closed_loop: mci->axis[axis].can_closed_loop == FALSE\n"));
  EXPECT_EQ(a.log(), "");
}

TEST(CclAmplifier, FaultChecksWithAndWithoutTheirReset) {
  struct Case {
    const char* name;
    uint16_t status;
    uint32_t status2;
    int reset;
    bool stuck;
    uint8_t ok;
    bool written;  // the amplifier was reset
  } const cases[] = {
      {"no fault", 0x0400, 0, 1, false, 1, false},
      {"statusword fault, no reset", 0x0008, 0, 0, false, 0, false},
      {"manufacturer fault, reset clears it", 0, 0x80000, 1, false, 1, true},
      {"statusword fault, reset does not clear it", 0x0008, 0, 1, true, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Amplifiers a;
    void (*stuck)(uint8_t, int) = reinterpret_cast<void (*)(uint8_t, int)>(dlsym(a.can.handle, "SimCanSetAmplifierStuck"));
    ASSERT_NE(stuck, nullptr);
    stuck(16, c.stuck);
    a.can.set(16, 0x6041, 0, c.status);
    a.can.set(16, 0x1002, 0, c.status2);
    a.can.clear_log();
    can_sim::g_slept_ms = 0;
    uint8_t ok = 9;
    EXPECT_EQ(mc_ccl_amplifier_ok(&a.mc, 0, c.reset, &ok), 0);
    EXPECT_EQ(ok, c.ok);
    const bool fault = (c.status & 8) || (c.status2 & 0x80000);
    EXPECT_EQ(a.mc.axis[0].ccl_home_ok, fault ? 0 : 1);
    EXPECT_EQ(a.mc.axis[0].ccl_status, c.status);
    // The reset: the fault-reset bit low, then high, then the internal position 0; then 2 s.
    const std::string reset = "sdo 16 6040/0 2 bytes = 15\nsdo 16 6040/0 2 bytes = 143\nsdo 16 6063/0 4 bytes = 0\n";
    EXPECT_EQ(a.log().find(reset) != std::string::npos, c.written);
    EXPECT_EQ(can_sim::g_slept_ms.load(), c.written ? 2000 : 0);
  }
}

TEST(CclAmplifier, HomeOkFollowsTheDmiNode) {
  Amplifiers a;
  a.can.set(48, 0x1002, 0, uint32_t(0x106 | kDmiStatusHomeRequired));
  uint8_t ok = 9;
  EXPECT_EQ(mc_ccl_get_home_ok(&a.mc, 2, &ok), 0);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(a.mc.axis[2].ccl_home_ok, 0);
  // Clearing the node's flag makes the axis's home valid again.
  EXPECT_EQ(mc_ccl_set_home_ok(&a.mc, 2, 1), 0);
  EXPECT_EQ(a.mc.axis[2].ccl_home_ok, 1);
  EXPECT_EQ(mc_ccl_get_home_ok(&a.mc, 2, &ok), 0);
  EXPECT_EQ(ok, 1);
}

TEST(CclAmplifier, StartUpWithADmiNodeThatNeverGetsReady) {
  Amplifiers a;
  void (*busy)(int) = reinterpret_cast<void (*)(int)>(dlsym(a.can.handle, "SimCanSetDmiBusy"));
  busy(-1);
  a.can.set(48, 0x1002, 0, uint32_t(0x107));
  a.can.clear_log();
  CapturePrintf cap;
  EXPECT_EQ(mc_ccl_init(&a.mc, 0), ERR_MC_CAN_CLOSED_LOOP_DMI_INIT);
  EXPECT_TRUE(logged(cap.text(), "mc_ccl_init failed: ERR_MC_CAN_CLOSED_LOOP_DMI_INIT\n"));
  EXPECT_EQ(a.log().find("sdo 16"), std::string::npos);
  EXPECT_EQ(a.log().find("sdo 20"), std::string::npos);
  // A ready node: the amplifier is checked and the loop closed.
  a.can.set(48, 0x1002, 0, uint32_t(0x106));
  a.can.clear_log();
  EXPECT_EQ(mc_ccl_init(&a.mc, 0), 0);
  EXPECT_EQ(a.log(), "sdo 20 21D6/0 2 bytes = 2\n");
}

std::string closed_loop_config() {
  std::string s = nova_config();
  // X closes its loop in its amplifier.
  return s.replace(s.find("GOT_LIMITS 1\n"), 13, "GOT_LIMITS 1\nCAN_CLOSED_LOOP 1\n");
}

std::string y_closed_loop_config() {
  std::string s = nova_config();
  // Y closes its loop in its amplifier (node 18).
  const size_t y = s.find("\nAXIS 1\n");
  return s.replace(s.find("GOT_LIMITS 1\n", y), 13, "GOT_LIMITS 1\nCAN_CLOSED_LOOP 1\n");
}

// Each axis in turn is put into relative mode and then closes its loop: an amplifier whose fault a
// reset does not clear ends the set-up before the next axis is touched.
TEST(CclAmplifier, NovaSetUpTakesEachAxisModeAndLoopInTurn) {
  Amplifiers a;
  NovaRig rig;
  void (*stuck)(uint8_t, int) = reinterpret_cast<void (*)(uint8_t, int)>(dlsym(a.can.handle, "SimCanSetAmplifierStuck"));
  ASSERT_NE(stuck, nullptr);
  stuck(18, 1);
  a.can.set(18, 0x6041, 0, uint16_t(0x0008));
  CapturePrintf cap;
  EXPECT_EQ(rig.set_up(y_closed_loop_config()), ERR_MC_CAN_CLOSED_LOOP_AMP_INIT);
  std::string modes;
  for (const std::string& line : rig.nova().received)
    if (line.rfind("MM ", 0) == 0) modes += line + "|";
  EXPECT_EQ(modes, "MM 0 0 |MM 1 0 |") << cap.text();
  stuck(18, 0);
}

TEST(CclAmplifier, NovaSetUpGoesOnWithoutTheDmiNodeAndAWaitMeetsAFault) {
  {
    Amplifiers a;
    NovaRig rig;
    void (*busy)(int) = reinterpret_cast<void (*)(int)>(dlsym(a.can.handle, "SimCanSetDmiBusy"));
    busy(-1);
    a.can.set(48, 0x1002, 0, uint32_t(0x107));
    CapturePrintf cap;
    EXPECT_EQ(rig.set_up(closed_loop_config()), 0);
    EXPECT_TRUE(logged(cap.text(), "mc_ccl_init failed: ERR_MC_CAN_CLOSED_LOOP_DMI_INIT\n"));
  }
  Amplifiers a;
  NovaRig rig;
  ASSERT_EQ(rig.set_up(closed_loop_config()), 0);
  mcInfo* mc = rig.mc();
  ASSERT_TRUE(mc->axis[0].can_closed_loop);
  uint8_t flag = 0;
  EXPECT_EQ(mc_driver_table.get_supports_external_closed_loop(mc, 0, &flag), 0);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(mc_driver_table.find_home(mc, 0), 0);
  ASSERT_EQ(mc_driver_table.disable_joy(mc, 0), 0);
  // The amplifier reports its target reached: the move ends as the controller says.
  a.can.set(16, 0x6041, 0, uint16_t(0x0400));
  ASSERT_EQ(mc_driver_table.move(mc, 0, 0.1f), 0);
  EXPECT_EQ(mc_wait_for_stop(mc, 0), 0);
  // A fault while the axis stops ends the wait and takes the home's validity; the controller's
  // kind is what its driver reports, whatever the record's field says.
  ASSERT_EQ(mc_driver_table.move(mc, 0, 0.1f), 0);
  a.can.set(16, 0x6041, 0, uint16_t(0x0008));
  const int kind = mc->kind;
  mc->kind = MC_KIND_NONE;
  EXPECT_EQ(mc_wait_for_stop(mc, 0), ERR_MC_CAN_AMPLIFIER_FAULT);
  mc->kind = kind;
  EXPECT_EQ(mc->axis[0].ccl_home_ok, 0);
  // The next move is refused while the fault stands.
  EXPECT_EQ(mc_driver_table.move(mc, 0, 0.1f), ERR_MC_CAN_AMPLIFIER_FAULT);
  EXPECT_EQ(mc_driver_table.get_external_closed_loop_amp_fault(mc, 0, &flag), 0);
  EXPECT_EQ(flag, 1);
}

}  // namespace

}  // namespace ccl_amplifier_test
