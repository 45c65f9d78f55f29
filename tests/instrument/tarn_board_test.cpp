// The Tarn board's hardware layer and board functions against the simulated board's registers:
// the register trace of opening, the PZT supply's slew, the zoom's end switches, time-out and
// over-current, ramp loads and starts with their refusals, the light level and its limits, and
// the parts the Peralux and RWX systems lack.
#include "instrument/boards/tarn_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "instrument/ramps/ramp_gain.h"
#include "instrument/ramps/ramp_entry.h"
#include "support/capture_printf.h"
#include "tarn_rig.h"

namespace tarn_board_test {

namespace {

TEST(TarnHardware, OpeningLeavesTheRegistersInTheirResetState) {
  TarnRig rig;
  ASSERT_EQ(tarnHwInit(), 0);
  // motors stopped, ramp control clear, both PZT faults and the zoom trip cleared, the PZT DAC
  // at -8192 (0xE000) and the light-level DAC at 0
  EXPECT_EQ(rig.trace(),
            "open 0\n"
            "W8 0 0x0\nW8 1 0x0\nW8 1 0x8\nW8 1 0x20\nW8 0 0x8\nW8 0 0x0\n"
            "W8 14 0x0\nW8 15 0xE0\nW8 12 0x0\nW8 13 0x0\n");
  uint16_t dac = 0;
  ASSERT_EQ(tarnReadPztDacSet(&dac), 0);
  EXPECT_EQ(int16_t(dac), -8192);
  EXPECT_EQ(tarnHwDone(), 0);
  EXPECT_EQ(rig.bus.open_count(), 0);
  int set = 0;
  EXPECT_EQ(tarnReadSwitchA(&set), kTarnNotOpen);
}

TEST(TarnHardware, AFailedOpeningStepClosesAgain) {
  struct Row {
    int offset;
    const char* line;
  } rows[] = {{0, "tarnHwInit: motorControl init failed\n"},
              {14, "tarnHwInit: tarnWritePztDac failed\n"},
              {12, "tarnHwInit: tarnWriteLLC failed\n"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line);
    TarnRig rig;
    rig.bus.fail(r.offset, 1, 31);
    CapturePrintf log;
    EXPECT_EQ(tarnHwInit(), kTarnNotOpen);
    EXPECT_EQ(log.text(), std::string("rtio_in_out failed: win_err = 31\n") + r.line);
    EXPECT_FALSE(tarnHwIsOpen());
    EXPECT_EQ(rig.bus.open_count(), 0);
  }
}

// Right after opening the DAC holds -8192: switching the supply on slews 8192 .. 8692 (the
// 14-bit code of -7692) one count at a time, with high voltage and both switches on.
TEST(TarnHardware, PztSupplySlewsItsDacOneCountAtATime) {
  TarnRig rig;
  ASSERT_EQ(tarnHwInit(), 0);
  rig.bus.clear_trace();
  ASSERT_EQ(tarn_set_pzt_power(rig.si, 1), 0);
  const std::vector<int> on = rig.pair_writes(14);
  ASSERT_EQ(on.size(), 501u);
  for (size_t k = 0; k < on.size(); ++k) ASSERT_EQ(on[k], 8192 + int(k));
  int32_t last = 0;
  ASSERT_EQ(tarn_read_pzt_dac(rig.si, &last), 0);
  EXPECT_EQ(last, 8692);
  EXPECT_EQ((8692 & 0x3FFF) - 0x4000, -7692);
  EXPECT_EQ(rig.get("ramp"), 0x40 | 0x04 | 0x10);
  rig.bus.clear_trace();
  ASSERT_EQ(tarn_set_pzt_power(rig.si, 0), 0);
  const std::vector<int> off = rig.pair_writes(14);
  EXPECT_EQ(off.front(), 8692);
  EXPECT_EQ(int16_t(off.back()), -8192);
  EXPECT_EQ(rig.get("ramp"), 0);
}

TEST(TarnBoard, ZoomMovesToItsEndSwitches) {
  TarnRig rig;
  ASSERT_EQ(tarnHwInit(), 0);
  int32_t at = 0;
  ASSERT_EQ(tarn_read_zoom_board(rig.si, &at), 0);
  EXPECT_EQ(at, -1);
  // The first move after opening drives the motor even toward position 0.
  rig.bus.clear_trace();
  ASSERT_EQ(tarn_change_zoom_board(rig.si, 0), 0);
  EXPECT_EQ(rig.count("W8 0 0x1"), 1);
  ASSERT_EQ(tarn_read_zoom_board(rig.si, &at), 0);
  EXPECT_EQ(at, 0);
  ASSERT_EQ(tarn_change_zoom_board(rig.si, 1), 0);
  ASSERT_EQ(tarn_read_zoom_board(rig.si, &at), 0);
  EXPECT_EQ(at, 1);
  // A move to the position reached does not touch the motor.
  rig.bus.clear_trace();
  ASSERT_EQ(tarn_change_zoom_board(rig.si, 1), 0);
  EXPECT_EQ(rig.trace(), "");
}

TEST(TarnBoard, ZoomFaults) {
  struct Row {
    const char* knob;
    int result;
    const char* line;
    int polls;  // status reads of the move
  } rows[] = {{"zoom_stuck", kTarnZoomTimeout, "tarn_change_zoom: time out error\n", 20},
              {"zoom_oc", kTarnZoomOverCurrent, "tarn_change_zoom: over current error\n", 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.knob);
    TarnRig rig;
    ASSERT_EQ(tarnHwInit(), 0);
    rig.set(r.knob, 1);
    rig.bus.clear_trace();
    const double t0 = rig.clock.now();
    EXPECT_EQ(tarnZoomCtrl(1), r.result);
    EXPECT_EQ(rig.count("R8 0 "), r.polls);
    if (r.result == kTarnZoomTimeout) {
      EXPECT_NEAR(rig.clock.now() - t0, 5.0, 1e-9);  // 20 polls 250 ms apart
      EXPECT_EQ(rig.get("motor") & 3, 0);             // stopped
    }
    CapturePrintf log;
    EXPECT_EQ(tarn_change_zoom_board(rig.si, 0), ERR_HW_FAIL);
    EXPECT_EQ(log.text(), r.line);
  }
  TarnRig rig;
  ASSERT_EQ(tarnHwInit(), 0);
  rig.set("oc", 1);
  CapturePrintf log;
  int32_t tripped = 0;
  ASSERT_EQ(tarn_read_zoom_oc(rig.si, &tripped), 0);
  EXPECT_EQ(tripped, 1);
  EXPECT_EQ(log.text(), "Tarn zoom motor over current trip\n");
  ASSERT_EQ(tarn_zoom_clear_oc(rig.si), 0);
  EXPECT_EQ(rig.get("oc"), 0);
}

TEST(TarnBoard, RampLoadsAndTheirRefusals) {
  TarnRig rig;
  ASSERT_EQ(tarnHwInit(), 0);
  std::vector<uint16_t> values(16385, 100);
  rig.bus.clear_trace();
  EXPECT_EQ(tarnRampLoad(0, 1.0, 16385, 0, values.data()), kTarnRampLoadError);
  EXPECT_EQ(tarnRampLoad(4, 1.0, 1, 0, values.data()), kTarnBadSlot);
  EXPECT_EQ(tarnRampLoad(-1, 1.0, 1, 0, values.data()), kTarnBadSlot);
  EXPECT_EQ(rig.trace(), "");  // nothing written
  // word = ((scaled - 7692) & 0x3FFF) | flag: 15883 is the largest scaled value, written as 8191
  // A whole slot, 16384 words, is taken.
  EXPECT_EQ(tarnRampLoad(0, 1.0, 16384, 0, values.data()), 0);
  EXPECT_EQ(rig.bus.tarn_word(0, 16383), (100 - 7692) & 0x3FFF);
  const uint16_t ok[] = {15883, 0x8000 | 7692, 0};
  ASSERT_EQ(tarnRampLoad(1, 1.0, 3, 65136, ok), 0);
  EXPECT_EQ(rig.bus.tarn_word(0, 16384), 8191);
  EXPECT_EQ(rig.bus.tarn_word(0, 16385), 0x8000);
  EXPECT_EQ(rig.bus.tarn_word(0, 16386), (0 - 7692) & 0x3FFF);
  // Scaled by gain / 4095 and rounded: 4095 x 2048 / 4095 = 2048.
  const uint16_t scaled[] = {4095};
  ASSERT_EQ(tarn_ramp_load(rig.si, 2, 2048, 65136, 1, scaled), 0);
  EXPECT_EQ(rig.bus.tarn_word(0, 2 * 16384), (2048 - 7692) & 0x3FFF);

  CapturePrintf log;
  const uint16_t bad[] = {100, 15884, 100};
  EXPECT_EQ(tarnRampLoad(3, 1.0, 3, 65136, bad), kTarnRampLoadError);
  EXPECT_EQ(log.text(), "tarnRampLoad: scaledValue = 15884 out of range [0,15883]\n");
  EXPECT_EQ(rig.bus.tarn_word(0, 3 * 16384), (100 - 7692) & 0x3FFF);  // the words before it are in
  // The slot of a load that stopped part-way cannot be started.
  EXPECT_EQ(tarnRampStart(3), kTarnSlotNotLoaded);
  EXPECT_EQ(tarn_ramp_load(rig.si, 3, 4095, 65136, 3, bad), ERR_RAMP_LOAD);
}

// The board scales a ramp as it stores it: the gain it already holds sends nothing, a new one
// downloads the ramp again at that gain, and a ramp not resident takes no gain.
TEST(TarnBoard, RampGainIsANewDownloadOnlyWhenItChanges) {
  TarnRig rig;
  ASSERT_EQ(tarnHwInit(), 0);
  ASSERT_EQ(tarn_set_pzt_power(rig.si, 1), 0);
  uint16_t points[] = {1000, 2000, 3000, 4000};
  ASSERT_EQ(tarn_ramp_load(rig.si, 0, 4095, 65136, 4, points), 0);
  rampInfo e{};
  e.slot = 0;
  e.gain = 4095;
  e.hdr.updateRate = 65136;
  e.hdr.nPoints = 4;
  e.points = points;
  rig.si->rampTable = &e;
  rig.si->rampCount = 1;
  rig.si->rampIndex = 0;
  rig.bus.clear_trace();
  EXPECT_EQ(rr_setRampGain(rig.si, 4095), 0);
  EXPECT_EQ(rig.trace(), "");
  EXPECT_EQ(rr_setRampGain(rig.si, 2048), 0);
  EXPECT_EQ(e.gain, 2048);
  EXPECT_EQ(rig.bus.tarn_word(0, 0), (500 - 7692) & 0x3FFF);  // 1000 x 2048 / 4095, rounded
  e.slot = kRampNoSlot;
  CapturePrintf log;
  EXPECT_EQ(rr_setRampGain(rig.si, 100), ERR_INVALID_PARAM);
  EXPECT_EQ(log.text(), "rr_setRampGain: ramp not loaded\n");
  EXPECT_EQ(e.gain, 2048);
  rig.si->rampTable = nullptr;
  rig.si->rampCount = 0;
}

TEST(TarnBoard, RampStartAndTheStatusFlags) {
  struct Row {
    const char* what;
    std::vector<const char*> knobs;
    int slot;
    int result;
    std::string lines;
  };
  const std::vector<Row> rows = {
      {"a loaded slot", {}, 0, 0, ""},
      {"a slot never loaded", {}, 1, ERR_INVALID_PARAM, "tarn_ramp_start: slot 1 not initialized\n"},
      {"slot 4", {}, 4, ERR_INVALID_PARAM, "tarn_ramp_start: invalid slot 4\n"},
      {"a ramp in progress", {"busy_stuck"}, 0, ERR_RAMP_BUSY, "tarn_ramp_start: ramp already in progress\n"},
      {"in progress and a stack fault", {"busy_stuck", "stack_fault"}, 0, ERR_HW_FAIL,
       "tarn_ramp_start: ramp already in progress\ntarn_ramp_start: pzt stack fault\n"},
      {"a supply fault", {"ctrlr_good"}, 0, ERR_HW_FAIL, "tarn_ramp_start: controller board power supply fault\n"},
      {"every fault, each on its line in order", {"stack_fault", "ground_fault", "hv_tripped", "ctrlr_good", "inst_good"},
       0, ERR_HW_FAIL,
       "tarn_ramp_start: pzt stack fault\ntarn_ramp_start: pzt ground fault\ntarn_ramp_start: ramp high voltage off\n"
       "tarn_ramp_start: controller board power supply fault\ntarn_ramp_start: instrument power supply fault\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TarnRig rig;
    ASSERT_EQ(tarnHwInit(), 0);
    ASSERT_EQ(tarn_set_pzt_power(rig.si, 1), 0);
    const uint16_t points[] = {1000, 2000, 3000, 4000};
    ASSERT_EQ(tarn_ramp_load(rig.si, 0, 4095, 65136, 4, points), 0);
    for (const char* k : r.knobs) rig.set(k, std::string(k).ends_with("_good") ? 0 : 1);
    CapturePrintf log;
    rig.bus.clear_trace();
    EXPECT_EQ(tarn_ramp_start(rig.si, r.slot), r.result);
    EXPECT_EQ(log.text(), r.lines);
    EXPECT_EQ(rig.get("starts"), r.result == 0 ? 1 : 0);
    if (r.result) continue;
    // start 0, end 3, rate 65136 (0xFE70), each low byte first
    EXPECT_EQ(rig.pair_writes(2), std::vector<int>{0});
    EXPECT_EQ(rig.pair_writes(6), std::vector<int>{3});
    EXPECT_EQ(rig.pair_writes(8), std::vector<int>{65136});
    int32_t idle = 1;
    ASSERT_EQ(tarn_ramp_idle(rig.si, &idle), 0);
    EXPECT_EQ(idle, 0);
    rig.clock.advance(0.01);  // four points at 10 kHz
    ASSERT_EQ(tarn_ramp_idle(rig.si, &idle), 0);
    EXPECT_EQ(idle, 1);
  }
  // A stack fault at the layer's start: the status is not clear.
  TarnRig rig;
  ASSERT_EQ(tarnHwInit(), 0);
  const uint16_t one[] = {1000};
  ASSERT_EQ(tarnRampLoad(0, 1.0, 1, 65136, one), 0);
  rig.set("stack_fault", 1);
  EXPECT_EQ(tarnRampStart(0), kTarnRampStatusNotClear);
}

TEST(TarnBoard, LightLevelAndItsDevices) {
  TarnRig rig;
  ASSERT_EQ(tarn_hw_on(rig.si), 0);
  ASSERT_EQ(tarn_write_llc(rig.si, 4095), 0);
  EXPECT_EQ(rig.get("llc"), 0);
  int32_t level = 0;
  ASSERT_EQ(tarn_read_llc(rig.si, &level), 0);
  EXPECT_EQ(level, 4095);
  ASSERT_EQ(tarn_write_llc(rig.si, 1000), 0);
  EXPECT_EQ(rig.get("llc"), 3095);
  EXPECT_EQ(tarn_write_llc(rig.si, 4096), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(tarn_write_llc(rig.si, -1), ERR_PARAM_OUT_OF_RANGE);
  ASSERT_EQ(tarn_write_llc(rig.si, 0), 0) << "the bottom of 0..4095";
  EXPECT_EQ(rig.get("llc"), 4095);
  ASSERT_EQ(tarn_set_llc_range_board(rig.si, 1), 0);
  EXPECT_EQ(rig.get("ramp") & 0x80, 0x80);
  ASSERT_EQ(tarn_set_llc_range_board(rig.si, 2), 0);
  EXPECT_EQ(rig.get("ramp") & 0x80, 0);
  // A Peralux with an attenuator takes 0..10000 and lacks the optional parts.
  rig.si->system_type = kSystemPeralux;
  rig.si->llcInstrType = 1;
  EXPECT_EQ(tarn_write_llc(rig.si, 10001), ERR_PARAM_OUT_OF_RANGE);
  rig.set("switch_a", 1);
  int32_t state = 7;
  EXPECT_EQ(tarn_read_switch_a(rig.si, &state), 0);
  EXPECT_EQ(state, 7);
  rig.si->llcInstrType = 3;
  EXPECT_EQ(tarn_read_switch_a(rig.si, &state), 0);
  EXPECT_EQ(state, 1);
  rig.si->system_type = kSystemRwx;
  int32_t at = 5;
  EXPECT_EQ(tarn_read_zoom_board(rig.si, &at), 0);
  EXPECT_EQ(at, -1);
  EXPECT_EQ(tarn_change_shutter(rig.si, 1), 0);
  EXPECT_EQ(rig.get("motor") & 0x10, 0);
  rig.si->system_type = kSystemTarn;
  rig.si->board_type = kBoardVktr;
  EXPECT_EQ(tarn_write_llc(rig.si, 1), ERR_WRONG_INSTR_BOARD);
  rig.si->board_type = kBoardTarn;
  tarn_hw_off(rig.si);
  // With the hardware closed the light fails as the board's hardware, on the Tarn's own DAC and
  // on a Peralux's attenuator alike: never as a number of another meaning.
  EXPECT_EQ(tarn_write_llc(rig.si, 1000), ERR_HW_FAIL);
  rig.si->system_type = kSystemPeralux;
  rig.si->llcInstrType = 1;
  EXPECT_EQ(tarn_write_llc(rig.si, 5000), ERR_HW_FAIL);
  rig.si->system_type = kSystemTarn;
  rig.si->llcInstrType = 3;
}

TEST(TarnBoard, IdentitySwitchesAndFaults) {
  TarnRig rig;
  ASSERT_EQ(tarn_hw_on(rig.si), 0);
  rig.set("versions", 0x37);
  int32_t type = 0, v1 = 0, v2 = 0;
  ASSERT_EQ(tarn_read_board_info(rig.si, &type, &v1, &v2), 0);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(v1, 7);
  EXPECT_EQ(v2, 3);
  rig.set("switch_b", 1);
  rig.set("switch_c", 1);
  int32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(tarn_read_switch_a(rig.si, &a), 0);
  ASSERT_EQ(tarn_read_switch_b(rig.si, &b), 0);
  ASSERT_EQ(tarn_read_switch_c(rig.si, &c), 0);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 1);
  rig.set("switch_a", 1), rig.set("switch_b", 0), rig.set("switch_c", 0);
  ASSERT_EQ(tarn_read_switch_a(rig.si, &a), 0);
  ASSERT_EQ(tarn_read_switch_b(rig.si, &b), 0);
  ASSERT_EQ(tarn_read_switch_c(rig.si, &c), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 0);
  // PZT faults: flag 1 the stack, 2 the ground, each with its line; the high voltage follows the
  // drive power.
  struct Pzt {
    int stack, ground;
    int32_t flags;
    const char* lines;
  } pzts[] = {{1, 0, 1, "Tarn pzt stack fault\n"},
              {0, 1, 2, "Tarn pzt ground fault\n"},
              {1, 1, 3, "Tarn pzt stack fault\nTarn pzt ground fault\n"},
              {0, 0, 0, ""}};
  for (const Pzt& p : pzts) {
    rig.set("stack_fault", p.stack), rig.set("ground_fault", p.ground);
    CapturePrintf log;
    int32_t flags = -1;
    ASSERT_EQ(tarn_read_pzt_faults(rig.si, &flags), 0);
    EXPECT_EQ(flags, p.flags);
    EXPECT_EQ(log.text(), p.lines);
  }
  uint8_t hv = 7;
  ASSERT_EQ(tarn_set_pzt_power(rig.si, 1), 0);
  EXPECT_EQ(tarn_read_hv(rig.si, &hv), 0);
  EXPECT_EQ(hv, 1);
  ASSERT_EQ(tarn_set_pzt_power(rig.si, 0), 0);
  EXPECT_EQ(tarn_read_hv(rig.si, &hv), 0);
  EXPECT_EQ(hv, 0);
  struct Row {
    const char* knob;
    const char* line;
  } rows[] = {{"ctrlr_good", "Controller board power supply fault\n"},
              {"inst_good", "Instrument board power supply fault\n"}};
  for (const Row& r : rows) {
    rig.set("ctrlr_good", 1), rig.set("inst_good", 1);
    rig.set(r.knob, 0);
    CapturePrintf log;
    int32_t fault = 0;
    ASSERT_EQ(tarn_check_faults(rig.si, &fault), 0);
    EXPECT_EQ(fault, 1);
    EXPECT_EQ(log.text(), r.line);
  }
  tarn_hw_off(rig.si);
  CapturePrintf log;
  EXPECT_EQ(tarn_read_board_info(rig.si, &type, nullptr, nullptr), ERR_HW_FAIL);
  EXPECT_EQ(log.text(), "Error reading instrument board type\n");
  log.clear();
  int32_t fault = 0;
  EXPECT_EQ(tarn_check_faults(rig.si, &fault), ERR_HW_FAIL);
  EXPECT_EQ(log.text(), "tarnReadCtrlrFault returned " + std::to_string(kTarnNotOpen) + "\n");
}

}  // namespace

}  // namespace tarn_board_test
