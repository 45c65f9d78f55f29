// The Peralux instrument's light level through its attenuators, simulated on a pseudo terminal:
// the DD100MC's and the DD100MC_B's homing and level commands as the devices receive them, their
// replies' accepted and refused forms, and the switch-on's failures.
#include "instrument/boards/peralux_llc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/system/serial_port.h"
#include "sim/sim_attenuator.h"
#include "support/capture_printf.h"
#include "tarn_rig.h"

namespace peralux_llc_test {

namespace {

struct PeraluxRig {
  TarnRig rig{kSystemPeralux};
  SimAttenuator device;
  std::unique_ptr<SimBoardPort> port;
  explicit PeraluxRig(int kind) : device(kind == 2) {
    port = std::make_unique<SimBoardPort>(&device, &rig.clock);
    rig.si->llcInstrType = kind;
    rig.si->llcInstrPort = si_strdup(port->slave_path().c_str());
    rig.si->llc[0].rangeLow = 100;
    rig.si->llc[0].rangeHigh = 10000;
    *si_llc_port(rig.si) = kClosedHandle;
  }
  ~PeraluxRig() {
    tarn_hw_off(rig.si);
    int32_t p = int32_t(*si_llc_port(rig.si));
    if (*si_llc_port(rig.si) != kClosedHandle) (void)sio_close(&p);
    si_free_text(&rig.si->llcInstrPort);
  }
  sysInfo* si() { return rig.si; }
};

using Lines = std::vector<std::string>;

TEST(PeraluxLight, SwitchOnHomesAndSetsTheLevels) {
  struct Row {
    int kind;
    Lines on;        // what the device receives at switch-on
    std::string set;  // and for the level 500
  } rows[] = {{1, {"F", "S100\n"}, "S500\n"}, {2, {"\r", "F", "S100\r"}, "S500\r"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    PeraluxRig p(r.kind);
    CapturePrintf log;
    ASSERT_EQ(tarn_hw_on(p.si()), 0) << log.text();
    EXPECT_EQ(p.device.commands, r.on);
    ASSERT_EQ(tarn_write_llc(p.si(), 500), 0) << log.text();
    EXPECT_EQ(p.device.commands.back(), r.set);
    EXPECT_EQ(p.device.level, 500);
    int32_t level = 0;
    ASSERT_EQ(tarn_read_llc(p.si(), &level), 0);
    EXPECT_EQ(level, 4095 - 500);
    EXPECT_EQ(tarn_write_llc(p.si(), 10001), ERR_PARAM_OUT_OF_RANGE);
    ASSERT_EQ(tarn_write_llc(p.si(), 10000), 0) << "the top of 0..10000";
    EXPECT_EQ(p.device.level, 10000);
    // The board's own DAC is left alone.
    EXPECT_EQ(p.rig.get("llc"), 0);
    tarn_hw_off(p.si());
    EXPECT_EQ(p.device.level, 0);
  }
}

TEST(PeraluxLight, RepliesAndFailures) {
  struct Row {
    const char* what;
    int kind;
    void (*knob)(SimAttenuator&);
    int result;  // of the switch-on's attenuator start
    Lines commands;  // none: not compared (a reply cut short is not waited for)
  };
  const Row rows[] = {
      {"a DD100MC whose find fails homes", 1, [](SimAttenuator& d) { d.refuse_find = true; }, 0, {"F", "H", "S100\n"}},
      {"a DD100MC_B whose find fails homes to Done", 2, [](SimAttenuator& d) { d.refuse_find = true; }, 0,
       {"\r", "F", "H", "S100\r"}},
      {"a DD100MC_B's home answered with a position", 2,
       [](SimAttenuator& d) { d.refuse_find = true, d.home_line = "Pos: 0"; }, 0, {"\r", "F", "H", "S100\r"}},
      {"a DD100MC_B's home answered otherwise", 2,
       [](SimAttenuator& d) { d.refuse_find = true, d.home_line = "Ready"; }, ERR_LLC_INSTR_COMM, {"\r", "F", "H"}},
      {"a DD100MC_B's first line of another letter ends the exchange", 2,
       [](SimAttenuator& d) { d.first_line = "X"; }, 0, {"\r", "F", "S100\r"}},
      {"a reply line longer than 15 characters", 1,
       [](SimAttenuator& d) { d.second_line = "Pos: 0000000000000001"; }, ERR_LLC_INSTR_COMM, {}},
      {"a level the attenuator refuses", 1, [](SimAttenuator& d) { d.refuse_set = true; }, ERR_LLC_INSTR_COMM,
       {"F", "S100\n"}},
      {"a silent attenuator", 1, [](SimAttenuator& d) { d.silent = true; }, ERR_LLC_INSTR_COMM, {"F", "H"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    PeraluxRig p(r.kind);
    r.knob(p.device);
    ASSERT_EQ(tarnHwInit(), 0);
    CapturePrintf log;
    EXPECT_EQ(peraluxInitLLC(p.si()), r.result) << log.text();
    if (!r.commands.empty()) { EXPECT_EQ(p.device.commands, r.commands); }
    EXPECT_EQ(*si_llc_port(p.si()) != kClosedHandle, r.result == 0);
  }
  // Without an attenuator there is nothing to drive; the switch-on's failure is the board's.
  {
    PeraluxRig none(0);
    CapturePrintf log;
    ASSERT_EQ(tarnHwInit(), 0);
    EXPECT_EQ(peraluxInitLLC(none.si()), 0);
    EXPECT_EQ(log.text(), "peraluxInitLLC: No LLC hardware.  SW LLC Unavailable.\n");
  }
  PeraluxRig silent(2);
  silent.device.silent = true;
  EXPECT_EQ(tarn_hw_on(silent.si()), ERR_HW_FAIL);
  EXPECT_EQ(peraluxSetLLC(silent.si(), 5), kTarnNotOpen);
}

// What the port is set to: 9600 baud without XON/XOFF for both devices, and the read time-outs a
// silent device makes the program wait: 20 s a read for the DD100MC, 40 s for the DD100MC_B (two
// replies waited for, the find's and the home's; the DD100MC_B's sends and replies pause 100 ms
// each).
TEST(PeraluxLight, PortSettingsAndTimeOuts) {
  struct Row {
    int kind;
    double waited;
  } rows[] = {{1, 2 * 20.0}, {2, 2 * 40.0 + 4 * 0.1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.kind);
    {
      PeraluxRig p(r.kind);
      ASSERT_EQ(tarnHwInit(), 0);
      CapturePrintf log;
      ASSERT_EQ(peraluxInitLLC(p.si()), 0) << log.text();
      const int fd = ::open(p.port->slave_path().c_str(), O_RDWR | O_NOCTTY);
      ASSERT_GE(fd, 0);
      termios t{};
      ASSERT_EQ(tcgetattr(fd, &t), 0);
      ::close(fd);
      EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
      EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
      EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    }
    PeraluxRig silent(r.kind);
    silent.device.silent = true;
    ASSERT_EQ(tarnHwInit(), 0);
    CapturePrintf log;
    const double before = silent.rig.clock.now();
    EXPECT_EQ(peraluxInitLLC(silent.si()), ERR_LLC_INSTR_COMM);
    EXPECT_NEAR(silent.rig.clock.now() - before, r.waited, 0.5);
  }
}

// Each device's functions refuse a record configured for another device, and an attenuator kind
// the system does not know is refused by both the switch-on and the level.
TEST(PeraluxLight, WrongDevice) {
  PeraluxRig p(1);
  ASSERT_EQ(tarnHwInit(), 0);
  EXPECT_EQ(dd100mcb_open(p.si()), ERR_INVALID_PARAM);
  EXPECT_EQ(dd100mcb_close(p.si()), ERR_INVALID_PARAM);
  EXPECT_EQ(dd100mc_send(p.si(), "F"), ERR_INVALID_PARAM) << "the port is not open";
  EXPECT_EQ(dd100mc_home(p.si()), ERR_INVALID_PARAM);
  ASSERT_EQ(dd100mc_open(p.si()), 0);
  EXPECT_EQ(dd100mcb_send(p.si(), "F"), ERR_INVALID_PARAM);
  EXPECT_EQ(dd100mcb_home(p.si()), ERR_INVALID_PARAM);
  p.si()->llcInstrType = 2;
  EXPECT_EQ(dd100mc_open(p.si()), ERR_INVALID_PARAM);
  EXPECT_EQ(dd100mc_reply(p.si(), "F", nullptr), ERR_INVALID_PARAM);
  p.si()->llcInstrType = 4;
  CapturePrintf log;
  EXPECT_EQ(peraluxSetLLC(p.si(), 500), ERR_INVALID_LLC_INSTR);
  EXPECT_EQ(peraluxInitLLC(p.si()), ERR_INVALID_LLC_INSTR);
  EXPECT_TRUE(p.device.commands.empty());
  p.si()->llcInstrType = 1;
}

}  // namespace

}  // namespace peralux_llc_test
