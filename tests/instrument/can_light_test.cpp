// The light-level control on the CAN board against the simulated bridge: the ND wheel of the
// interferometers and the light-source node of the profilers, written and read inverted, the
// waits for each, and the align/view position.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "can_sim.h"
#include "core/errors.h"
#include "instrument/can/can_agc.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_wand.h"
#include "instrument/light_level_control.h"
#include "support/capture_printf.h"

namespace can_light_test {

namespace {

struct CanLight {
  SimCan sim;
  std::unique_ptr<sysInfo> si = std::make_unique<sysInfo>();
  explicit CanLight(int system_type, bool nd_wheel) {
    sysInfo& s = *si;
    s.board_type = 8, s.system_type = system_type, s.valid = 1;
    s.useFocusNdw = nd_wheel ? 1 : 0;
    s.focusNdwAvail = nd_wheel ? 1 : 0;
    s.llc[0] = sysLlcSet{0, 65535, 150, 1, 35000, 0, 0, 0, 0, 25};
    s.primaryCameraActive = 1;
    for (uint8_t n : {61, 64}) sim.set_node(n, 1, 0);
    sim.set<uint16_t>(64, 0x2028, 0, 0x1234);
    sim.set<uint16_t>(61, 0x2001, 0, 0x00FF);
    can_create_info(&s);
    s.can->ledProductId = int32_t(0x26722381);
    EXPECT_TRUE(sim.connect());
    can_agc_attach();
    EXPECT_EQ(0, can_agc_init());
    sim.clear_log();
  }
  ~CanLight() {
    (void)can_agc_close();
    can_ndw_event_close();
    llc_can_ops = llcCanOps{};
    can_free_info(si.get());
  }
};

TEST(CanLight, LevelsGoToTheWheelOrTheLightSourceInverted) {
  struct Case {
    const char* name;
    int system_type;
    bool nd_wheel;
    uint8_t node;      // 0: nothing written
    uint16_t index, sub;
  } cases[] = {
      {"interferometer with the ND wheel", 23, true, 64, 0x2028, 0},
      {"interferometer without the wheel's node", 23, false, 0, 0, 0},
      {"profiler's light source", 22, false, 61, 0x2001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanLight l(c.system_type, c.nd_wheel);
    sysInfo* si = l.si.get();
    ASSERT_EQ(0, ac_llc_set_level_pct(si, 25, 1));  // 75 % of the counts: 49151
    EXPECT_EQ(49151, inst_current_camera(si)->light_level);
    if (!c.node) {
      EXPECT_EQ("", std::string(l.sim.log()));
      int level = -1;
      EXPECT_EQ(0, ac_llc_read_level(si, &level));
      EXPECT_EQ(0, level);
      continue;
    }
    EXPECT_EQ(uint16_t(~49151), le(l.sim.object(c.node, c.index, uint8_t(c.sub))));
    l.sim.set<uint16_t>(c.node, c.index, uint8_t(c.sub), 0x0F0F);
    int level = -1;
    EXPECT_EQ(0, ac_llc_read_level(si, &level));
    EXPECT_EQ(0xF0F0, level);
  }
}

TEST(CanLight, WaitsForTheWheelsStopOrPausesForTheLightSource) {
  {
    CanLight l(22, false);
    can_sim::g_slept_ms = 0;
    EXPECT_EQ(0, ac_llc_wait(l.si.get()));
    EXPECT_EQ(250, can_sim::g_slept_ms.load());
  }
  CanLight l(23, true);
  sysInfo* si = l.si.get();
  // Without the wheel's event a fixed pause; with it set, at once; never set: 300 waits of 10 ms.
  can_sim::g_slept_ms = 0;
  EXPECT_EQ(0, ac_llc_wait(si));
  EXPECT_EQ(1300, can_sim::g_slept_ms.load());
  ASSERT_EQ(0, can_ndw_event_create());
  can_sim::g_slept_ms = 0;
  EXPECT_EQ(0, ac_llc_wait(si));
  EXPECT_EQ(0, can_sim::g_slept_ms.load());
  can_ndw_event_reset();
  EXPECT_EQ(ERR_HW_FAIL, ac_llc_wait(si));
}

TEST(CanLight, AlignViewPositionByCameraOrAuxiliaryMotor) {
  CanLight l(23, true);
  sysInfo* si = l.si.get();
  uint8_t mode = 0;
  ASSERT_EQ(0, can_get_av_mode(si, &mode));
  EXPECT_EQ(0, mode);  // the view camera
  EXPECT_EQ(ERR_INVALID_PARAM, can_set_av_mode(si, 2));
  EXPECT_EQ(0, can_set_av_mode(si, 0));  // already there: nothing
  EXPECT_EQ("", std::string(l.sim.log()));
  // Other boards have none.
  si->board_type = 3;
  EXPECT_EQ(0, can_get_av_mode(si, &mode));
  EXPECT_EQ(0, mode);
  si->board_type = 8;
  si->system_type = 26;
  si->auxMotorAvail = 1;
  l.sim.set_node(66, 1, 0);
  l.sim.set<uint8_t>(66, 0x2047, 0, 1);
  ASSERT_EQ(0, can_get_av_mode(si, &mode));
  EXPECT_EQ(1, mode);
  l.sim.set_abort(66, 0x2047, 0, 0x06020000);
  EXPECT_EQ(ERR_CAN_SDO_AUX_MOTOR_ERROR, can_get_av_mode(si, &mode));

  // The motor is driven with 500 toward align and -500 toward view, then polled a quarter second
  // apart until it stops: 21 polls at most.
  l.sim.set<uint16_t>(66, 0x2036, 0, 1000);
  struct Move {
    int mode;
    uint8_t status;
    int err;
    int16_t current;
    int64_t slept;
  } const moves[] = {{1, 0, 0, 500, 250}, {0, 0, 0, -500, 250}, {1, 2, ERR_AV_TIMEOUT, 500, 21 * 250}};
  for (const Move& m : moves) {
    l.sim.set<uint8_t>(66, 0x2021, 0, m.status);
    l.sim.set<int16_t>(66, 0x2034, 0, 0);
    can_sim::g_slept_ms = 0;
    EXPECT_EQ(m.err, can_aux_motor_set_av(si, m.mode)) << m.mode << " " << int(m.status);
    EXPECT_EQ(m.slept, can_sim::g_slept_ms.load()) << m.mode << " " << int(m.status);
    const std::vector<uint8_t> current = l.sim.object(66, 0x2034, 0);
    ASSERT_GE(current.size(), 2u);
    EXPECT_EQ(m.current, int16_t(current[0] | current[1] << 8)) << m.mode;
  }
  si->system_type = 25;
  can_sim::g_slept_ms = 0;
  EXPECT_EQ(0, can_aux_motor_set_av(si, 1)) << "only system type 26 has the motor";
  EXPECT_EQ(0, can_sim::g_slept_ms.load());
}

}  // namespace

}  // namespace can_light_test
