// The Peralux instrument's light level through its attenuators, simulated on a pseudo terminal:
// the DD100MC's and the DD100MC_B's homing and level commands as the devices receive them, their
// replies' accepted and refused forms, and the switch-on's failures.
#include "instrument/boards/peralux_llc.h"

#include <gtest/gtest.h>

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

}  // namespace

}  // namespace peralux_llc_test
