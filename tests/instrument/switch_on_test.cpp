// Switching the Tarn, RQI and HLF instruments on, testing them and switching them off against
// their simulated boards: one table per family of (knob, error, log lines, whether the board is
// left open), the self tests' recoveries, and the switch-off's state of the board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "core/errors.h"
#include "instrument/board_registers.h"
#include "instrument/boards/rqi_board.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/phase_acquisition/bad_pixels.h"
#include "instrument/rqi/kvl_board.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/ramps/wm_ramp_table.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "sim/sim_wave_monitor.h"
#include "support/capture_printf.h"
#include "tarn_rig.h"

namespace switch_on_test {

namespace {

// Searches for each text from the end of the previous match, so the lines must appear in the given
// order but other output may lie between them. An empty list passes. The ASSERT leaves only this
// helper: the calling test records the failure and goes on with its next check.
void expect_lines_in_order(const std::string& log, const std::vector<std::string>& lines) {
  size_t at = 0;
  for (const std::string& line : lines) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n--- log:\n" << log;
    // Stepping past the match keeps two entries from being met by one stretch of log; a text
    // listed twice must be printed twice.
    at += line.size();
  }
}

// The "Instrument on at <seconds> <24-character date>\n" line of the switch-on, its time the
// virtual clock's, its date the C library's rendering of that time.
void expect_time_line(const std::string& log, const char* what, int64_t seconds) {
  const std::time_t t = std::time_t(seconds);
  // ctime_r needs room for at least 26 characters: the 24 of the date, a newline and the
  // terminating null.
  char date[64];
  ctime_r(&t, date);
  // The newline that ends the searched text is the one ctime_r puts after the date, so none is
  // added here.
  EXPECT_NE(log.find(std::string(what) + " at " + std::to_string(seconds) + " " + date), std::string::npos) << log;
}

// ---- Tarn -----------------------------------------------------------------------------------

struct TarnOn {
  // Declared before the rig, so the ramps are built first and destroyed last; the destructor's
  // body frees the record's ramp table while both members still exist.
  GeneratedRamps ramps;
  TarnRig rig;
  TarnOn() {
    rig.si->sysSerial = 100001;
    rig.si->valid = 1;
  }
  ~TarnOn() { rr_free_ramp_table(rig.si); }
};

// One full cycle through the dispatcher rather than the Tarn functions: on, self test, off. The
// registers are read back from the simulated board after each switch, so the test sees what
// reached the hardware and not only what the record says.
TEST(TarnSwitchOn, OnTestAndOff) {
  TarnOn on;
  TarnRig& rig = on.rig;
  sysInfo* si = rig.si;
  si->frameGrabberType = kGrabberMatrox;
  si->cameraType = kCameraXc77ce;
  si->lightType = 2;
  CapturePrintf log;
  // An ASSERT, because the register values and the switch-off below mean nothing if the board was
  // not switched on.
  ASSERT_EQ(inst_on(si, 0), 0) << log.text();
  EXPECT_EQ(si->instOn, 1);
  EXPECT_EQ(si->noIntensAvg, 1);
  EXPECT_EQ(si->phaseShiftKind, 2);
  EXPECT_GT(si->rampCount, 0);
  EXPECT_EQ(rig.bus.open_count(), 1);
  EXPECT_EQ(rig.get("ramp"), 0x54);         // high voltage and both PZT switches
  EXPECT_EQ(rig.get("motor"), 0x10 | 0x1);  // shutter open, zoom driven to position 0
  EXPECT_EQ(rig.get("zoom"), 0);
  expect_time_line(log.text(), "Instrument on", inst_time_sec());
  EXPECT_EQ(inst_test(si, 0, 1, 1), 0);
  // Emptied so that the checks after the switch-off read only its own output.
  log.clear();
  ASSERT_EQ(inst_off(si), 0) << log.text();
  EXPECT_EQ(si->instOn, 0);
  EXPECT_EQ(rig.bus.open_count(), 0);
  EXPECT_EQ(rig.get("ramp"), 0);
  // Only the shutter bit is tested, so the zoom bit 0x1 that switch-on set may stand either way.
  EXPECT_EQ(rig.get("motor") & 0x10, 0);
  EXPECT_EQ(rig.get("llc"), 0);
  // Both sides are masked to 14 bits because the register holds two's complement: -8192 & 0x3FFF
  // is 0x2000, the most negative code, whatever the bits above read.
  EXPECT_EQ(rig.get("pzt") & 0x3FFF, -8192 & 0x3FFF);  // the DAC's 14-bit code of -8192
  EXPECT_EQ(*si_comm_port(si), kClosedHandle);
  expect_time_line(log.text(), "Instrument off", inst_time_sec());
}

// Each row disturbs a new rig before the switch-on and gives the result, the log lines in order
// and, through the result, whether the board may stay open.
TEST(TarnSwitchOn, Knobs) {
  struct Row {
    const char* what;
    std::function<void(TarnRig&)> knob;
    // Handed to tarn_inst_on. With 1, a shutter or zoom failure is logged and the switch-on goes
    // on to its time line; a supply fault fails with 1 just the same, as the second row shows.
    int tolerate;
    int result;
    std::vector<std::string> lines;
  };
  const Row rows[] = {
      {"a controller supply fault", [](TarnRig& r) { r.set("ctrlr_good", 0); }, 0, ERR_INST_POWER,
       {"Controller board power supply fault\n", "tarn_inst_on: ERR_INST_POWER\n"}},
      {"an instrument supply fault", [](TarnRig& r) { r.set("inst_good", 0); }, 1, ERR_INST_POWER,
       {"Instrument board power supply fault\n"}},
      {"another board type", [](TarnRig& r) { r.set("board_type", 3); }, 0, ERR_SB_INST_CONFIG,
       {"Instrument board type mismatch\n", "Cal file says Tarn, instrument EEPROM says RQI\n"}},
      {"a register that fails at opening", [](TarnRig& r) { r.bus.fail(1, 1, 31); }, 0, ERR_HW_FAIL,
       {"tarnHwInit: rampControl init failed\n", "tarn_inst_on: ERR_HW_FAIL\n"}},
      {"no board on the bus", [](TarnRig& r) { r.bus.reset(); }, 0, ERR_HW_FAIL,
       {"rtio_open failed", "tarnHwInit: rtio_open failed\n"}},
      {"a shutter that does not open", [](TarnRig& r) { r.set("shutter_fails", 1); }, 0, ERR_HW_FAIL,
       {"tarn_inst_on: ERR_HW_FAIL\n"}},
      {"the same, tolerated", [](TarnRig& r) { r.set("shutter_fails", 1); }, 1, 0,
       {"tarn_inst_on: tarn_change_shutter failed: ERR_HW_FAIL\n", "Instrument on at "}},
      {"a zoom tripping on over-current", [](TarnRig& r) { r.set("zoom_oc", 1); }, 0, ERR_HW_FAIL,
       {"tarn_change_zoom: over current error\n", "tarn_inst_on: ERR_HW_FAIL\n"}},
      {"the same, tolerated", [](TarnRig& r) { r.set("zoom_oc", 1); }, 1, 0,
       {"tarn_inst_on: tarn_change_zoom failed: ERR_HW_FAIL\n", "Instrument on at "}},
      {"a zoom already at an end is not moved", [](TarnRig& r) { r.set("zoom", 1); }, 0, 0, {"Instrument on at "}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new rig for each row, so a knob set for one row cannot reach the next.
    TarnOn on;
    r.knob(on.rig);
    CapturePrintf log;
    EXPECT_EQ(tarn_inst_on(on.rig.si, r.tolerate), r.result) << log.text();
    expect_lines_in_order(log.text(), r.lines);
    // A failed switch-on has to give the board back: no handle open on the bus, and the closed
    // value in the record's port. A tolerated failure counts as success and leaves one open.
    EXPECT_EQ(on.rig.bus.open_count(), r.result ? 0 : 1);
    EXPECT_EQ(*si_comm_port(on.rig.si) != kClosedHandle, r.result == 0);
    // The word "already" in the row's text selects this extra check, so it has to stay in that
    // text. A zoom found at position 1 is left there instead of being driven to 0.
    if (std::string(r.what).find("already") != std::string::npos) { EXPECT_EQ(on.rig.get("zoom"), 1); }
  }
  // A missing ramp configuration does not fail the switch-on.
  TarnRig rig;
  // This rig comes without generated ramps, and the ramp directory is pointed at a path that does
  // not exist, so the switch-on finds no configuration to load.
  rig.si->valid = 1;
  setenv("TB_RAMPS_DIR", "/nonexistent", 1);
  CapturePrintf log;
  EXPECT_EQ(tarn_inst_on(rig.si, 0), 0) << log.text();
  // The environment belongs to the whole process, so the setting is removed before the next
  // switch-on.
  unsetenv("TB_RAMPS_DIR");
  // A second switch-on closes what the first left open and starts over.
  EXPECT_EQ(tarn_inst_on(rig.si, 0), 0);
  // Still one and not two: the handle of the first switch-on was closed before the new one was
  // opened.
  EXPECT_EQ(rig.bus.open_count(), 1);
}

// The self test run on one switched-on board, with and without recovery. The PZT faults are logged
// but give 0 either way; the zoom's over-current trip gives ERR_HW_FAIL unless recovery clears it.
TEST(TarnSwitchOn, SelfTestRecovers) {
  TarnOn on;
  TarnRig& rig = on.rig;
  ASSERT_EQ(tarn_inst_on(rig.si, 0), 0);
  struct Row {
    const char* knob;
    int recover;
    int result;
    const char* line;
    int left;  // the knob's state afterwards
  } rows[] = {{"stack_fault", 0, 0, "Tarn pzt stack fault\n", 1},
              {"stack_fault", 1, 0, "Tarn pzt stack fault\n", 0},
              {"ground_fault", 1, 0, "Tarn pzt ground fault\n", 0},
              {"oc", 0, ERR_HW_FAIL, "Tarn zoom motor over current trip\n", 1},
              {"oc", 1, 0, "Tarn zoom motor over current trip\n", 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.knob) + (r.recover ? " with recovery" : ""));
    rig.set(r.knob, 1);
    CapturePrintf log;
    EXPECT_EQ(tarn_inst_test(rig.si, r.recover), r.result);
    // The whole log is compared, so the fault's line must be the only output, with nothing added
    // about the recovery.
    EXPECT_EQ(log.text(), r.line);
    EXPECT_EQ(rig.get(r.knob), r.left);
    // The rows share one rig, and a fault tested without recovery is still set here; left
    // standing, it would add its line to the next row.
    rig.set(r.knob, 0);
  }
  // Only the record's board type is changed. The test and the switch-off must both refuse it, and
  // the type is put back so that the last call can switch the board off.
  rig.si->board_type = kBoardRqi;
  EXPECT_EQ(tarn_inst_test(rig.si, 0), ERR_WRONG_INSTR_BOARD);
  EXPECT_EQ(tarn_inst_off(rig.si), ERR_WRONG_INSTR_BOARD);
  rig.si->board_type = kBoardTarn;
  EXPECT_EQ(tarn_inst_off(rig.si), 0);
}

// ---- RQI and HLF ----------------------------------------------------------------------------

struct LinkOn {
  // Built before the link and destroyed after it, so the ramps outlive the rig that loads them.
  GeneratedRamps ramps;
  Link link;
  // Prepares a record and a simulated board that agree, so that a switch-on succeeds unless a test
  // changes something. Tests make their changes after this constructor, so a knob overrides the
  // values set here, such as the PZT supply of 200.
  explicit LinkOn(int board, int system) : link(board, system) {
    sysInfo* si = link.si();
    si->valid = 1;
    si->sysSerial = 100001;
    si->systemCode = 2612;
    si->lightType = 2;
    si->pztPower = 200;
    si->useLaps = 1;  // the calibration's option, which switch-on leaves as it is
    si->current_camera = 0;
    si->llc[0].rangeLow = 10;
    si->llc[0].rangeHigh = 159;
    si->llc[0].target = 80;
    link.board().state.ee_system = uint8_t(system);
    // Attached here and reset in the destructor, so the sequences do not stay behind for the next
    // test.
    rqi_attach_sequences();
  }
  ~LinkOn() {
    // The destructor's body runs before the members are destroyed, so the link's record can still
    // be reached to free the ramp table and clear its flags.
    rr_free_ramp_table(link.si());
    link.si()->valid = 0;
    link.si()->instOn = 0;
    inst_reset_sequences();
  }
  SimBoardState& board() { return link.board().state; }
  // Judged by the handle in the record, the same sign the Tarn tests use, and not by the state of
  // the simulated board.
  bool open() { return *si_comm_port(link.si()) != kClosedHandle; }
};

// Calls the RQI functions directly, without the dispatcher, and compares the record with the
// board's own state after each switch.
TEST(RqiSwitchOn, OnTestAndOff) {
  LinkOn on(kBoardRqi, kSystemRqi);
  sysInfo* si = on.link.si();
  CapturePrintf log;
  ASSERT_EQ(rqi_inst_on(si), 0) << log.text();
  EXPECT_EQ(on.board().pzt_power, 1);
  EXPECT_EQ(si->phaseShiftKind, 2);
  EXPECT_EQ(si->useFocusRamps, 2);
  EXPECT_EQ(si->largeAperturePzt, 0);
  EXPECT_EQ(si->useLaps, 1);  // the calibration's option is not the board's finding
  EXPECT_EQ(si->cameras[0].llc_mode, 1);  // "Auto"
  EXPECT_EQ(on.board().llc_mode, 1);
  EXPECT_GT(si->rampCount, 0);
  EXPECT_TRUE(on.open());
  expect_time_line(log.text(), "Instrument on", inst_time_sec());
  log.clear();
  ASSERT_EQ(rqi_inst_off(si), 0);
  EXPECT_EQ(on.board().pzt_power, 0);
  EXPECT_FALSE(on.open());
  expect_time_line(log.text(), "Instrument off", inst_time_sec());
}

// The mode read from the board lands in the first light-level entry even while the second camera
// is current; the gain control's "Auto" then goes to the current entry.
TEST(RqiSwitchOn, BoardModeGoesToTheFirstEntry) {
  LinkOn on(kBoardRqi, kSystemRqi);
  sysInfo* si = on.link.si();
  si->current_camera = 1;
  // The second entry gets the first one's range of 10 to 159 and target of 80, so the current
  // camera has usable light-level settings.
  si->llc[1] = si->llc[0];
  // Cleared first, so the 2 found afterwards can only have come from the switch-on. The two
  // entries then end differently: 2 in the first, 1 in the current one.
  si->cameras[0].llc_mode = 0;
  on.board().llc_mode = 2;  // "AutoHi"
  CapturePrintf log;
  ASSERT_EQ(rqi_inst_on(si), 0) << log.text();
  EXPECT_EQ(si->cameras[0].llc_mode, 2);
  EXPECT_EQ(si->cameras[1].llc_mode, 1);
}

// One disturbance per row on a new board. On success the PZT and large-aperture state are checked
// too; on failure the port must be closed.
TEST(RqiSwitchOn, Knobs) {
  struct Row {
    const char* what;
    std::function<void(LinkOn&)> knob;
    int result;
    std::vector<std::string> lines;
  };
  // The supply rows stand on both sides of each limit, which are inclusive: 159 and 207 pass for
  // 200 V while 158 and 208 fail, and 162 and 211 pass for 250 V while 161 and 212 fail. A
  // pztPower above 200 picks the 250 V band, so a code of 208 fails at 200 and passes at 201. A
  // supply of 0 is tested against the 200 V band; -1 skips the test.
  const Row rows[] = {
      {"a system error", [](LinkOn& o) { o.board().syserr = 1; }, ERR_PZT_STACK_FAULT,
       {"Error: PZT stack fault\n", "rqi_inst_on: ERR_PZT_STACK_FAULT\n"}},
      {"a +15 V supply code", [](LinkOn& o) { o.board().power_chk = 5, o.board().adc_p15 = 232; },
       ERR_INST_POWER, {"+15V PS test value 232 out of range [215,231]\n", "rqi_inst_on: ERR_INST_POWER\n"}},
      {"a -15 V supply code", [](LinkOn& o) { o.board().power_chk = 8; }, ERR_INST_POWER,
       {"-15V PS test value 15 out of range [7,22]\n"}},
      {"no PZT supply: +200 V not tested",
       [](LinkOn& o) { o.link.si()->pztPower = -1, o.board().adc_p200 = 100; }, 0, {"Instrument on at "}},
      {"200 V at 207", [](LinkOn& o) { o.board().adc_p200 = 207; }, 0, {}},
      {"200 V at 208", [](LinkOn& o) { o.board().adc_p200 = 208; }, ERR_INST_POWER,
       {"+200 PS test value 208 out of range [159,207]\n"}},
      {"250 V at 208", [](LinkOn& o) { o.link.si()->pztPower = 201, o.board().adc_p200 = 208; }, 0, {}},
      {"250 V at 161", [](LinkOn& o) { o.link.si()->pztPower = 201, o.board().adc_p200 = 161; }, ERR_INST_POWER,
       {"+250 PS test value 161 out of range [162,211]\n"}},
      {"200 V at 159", [](LinkOn& o) { o.link.si()->pztPower = 200, o.board().adc_p200 = 159; }, 0, {}},
      {"200 V at 158", [](LinkOn& o) { o.link.si()->pztPower = 200, o.board().adc_p200 = 158; }, ERR_INST_POWER,
       {"+200 PS test value 158 out of range [159,207]\n"}},
      {"a supply of 200 is the 200 V band", [](LinkOn& o) { o.link.si()->pztPower = 200, o.board().adc_p200 = 208; },
       ERR_INST_POWER, {"+200 PS test value 208 out of range [159,207]\n"}},
      {"a supply of 0 is tested", [](LinkOn& o) { o.link.si()->pztPower = 0, o.board().adc_p200 = 208; },
       ERR_INST_POWER, {"+200 PS test value 208 out of range [159,207]\n"}},
      {"250 V at 162", [](LinkOn& o) { o.link.si()->pztPower = 250, o.board().adc_p200 = 162; }, 0, {}},
      {"250 V at 211", [](LinkOn& o) { o.link.si()->pztPower = 250, o.board().adc_p200 = 211; }, 0, {}},
      {"250 V at 212", [](LinkOn& o) { o.link.si()->pztPower = 250, o.board().adc_p200 = 212; }, ERR_INST_POWER,
       {"+250 PS test value 212 out of range [162,211]\n"}},
      {"the attenuator out passes at switch-on", [](LinkOn& o) { o.board().dd_voltchk = 20; }, 0,
       {"Error: Attenuator in out position\n", "Instrument on at "}},
      {"a large-aperture PZT tripped",
       [](LinkOn& o) { o.board().pzt3 = 1, o.board().pzt3_pwrchk = 1, o.board().pzt3_status = 5; }, ERR_PZT_TRIP,
       {"Large Aperture PZT Overcurrent Trip #1 #3\n", "rqi_inst_on: ERR_PZT_TRIP\n"}},
      {"a large-aperture PZT switched off", [](LinkOn& o) { o.board().pzt3 = 1; }, ERR_INST_POWER,
       {"Large Aperture PZT Switch Not On\n"}},
      {"a large-aperture PZT in order", [](LinkOn& o) { o.board().pzt3 = 1, o.board().pzt3_pwrchk = 1; }, 0, {}},
      {"a silent board", [](LinkOn& o) { o.link.board().faults.silent = true; }, ERR_UZ_RECV_TIMEOUT, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    LinkOn on(kBoardRqi, kSystemRqi);
    r.knob(on);
    CapturePrintf log;
    EXPECT_EQ(rqi_inst_on(on.link.si()), r.result) << log.text();
    expect_lines_in_order(log.text(), r.lines);
    EXPECT_EQ(on.open(), r.result == 0);
    // Zero counts as a supply that is present; only a negative value means none, and the switch-on
    // must then leave the PZT unpowered.
    const bool pzt = on.link.si()->pztPower >= 0;
    if (r.result == 0) {
      EXPECT_EQ(on.board().pzt_power, pzt ? 1 : 0);
      EXPECT_EQ(on.link.si()->largeAperturePzt, on.board().pzt3);
      EXPECT_EQ(on.link.si()->useLaps, 1);
      // A board with the large-aperture PZT has received exactly one reset during switch-on, a
      // board without it none, so the count equals the presence flag.
      EXPECT_EQ(on.board().pzt3_resets, on.board().pzt3);
    }
  }
}

TEST(RqiSwitchOn, VersionsAndTheStrictTest) {
  // The two sides of the version limit: with ringSpot asked for in the record, version 12 has it
  // cleared and version 13 keeps it.
  for (int version : {12, 13}) {
    LinkOn on(kBoardRqi, kSystemRqi);
    on.board().version = uint8_t(version);
    on.link.si()->ringSpot = 1;
    ASSERT_EQ(rqi_inst_on(on.link.si()), 0);
    EXPECT_EQ(on.link.si()->ringSpot, version >= 13 ? 1 : 0) << version;
  }
  LinkOn on(kBoardRqi, kSystemRqi);
  sysInfo* si = on.link.si();
  ASSERT_EQ(rqi_inst_on(si), 0);
  on.board().dd_voltchk = 20;
  // The same attenuator reading that fails the strict test below passes here, as it does at
  // switch-on. The capture starts after this call, so the log compared below holds the strict
  // test's line alone.
  EXPECT_EQ(rqi_inst_test(si, 0, 0, 1), 0);
  CapturePrintf log;
  EXPECT_EQ(inst_test(si, 0, 1, 1), ERR_HW_FAIL);  // the acquisition's test sets the strict flag
  EXPECT_EQ(log.text(), "Error: Attenuator in out position\n");
  on.board().dd_voltchk = 0;
  // A PZT fault recovers by powering the PZT again; a large-aperture trip gives ERR_HW_FAIL
  // once its reset is sent.
  on.board().pzt_chk = 1;
  // Set to 0 by hand, so that the 1 read after the test proves that the recovery switched the PZT
  // on again.
  on.board().pzt_power = 0;
  EXPECT_EQ(rqi_inst_test(si, 0, 0, 1), 0);
  EXPECT_EQ(on.board().pzt_power, 1);
  // The last argument asks for recovery. The simulated fault is still set after the recovered
  // call, so without recovery the same board now returns the fault itself.
  EXPECT_EQ(rqi_inst_test(si, 0, 0, 0), ERR_PZT_STACK_FAULT);
  on.board().pzt_chk = 0;
  // The status has one bit for each trip: 2 gives "#2", just as 5, which is 4 + 1, gives "#1 #3"
  // in the table of knobs.
  on.board().pzt3 = 1, on.board().pzt3_pwrchk = 1, on.board().pzt3_status = 2;
  // Read before the test, so the check counts only the reset that this call sends.
  const int resets = on.board().pzt3_resets;
  log.clear();
  EXPECT_EQ(rqi_inst_test(si, 1, 0, 1), ERR_HW_FAIL);
  EXPECT_EQ(on.board().pzt3_resets, resets + 1);
  EXPECT_EQ(log.text(), "Large Aperture PZT Overcurrent Trip #2\n");
  // With the PZT gone, a test whose second argument is 1 fails because it is not connected. The
  // earlier calls passed 0 there and had no complaint about its absence.
  on.board().pzt3 = 0;
  log.clear();
  EXPECT_EQ(rqi_inst_test(si, 1, 0, 1), ERR_INST_POWER);
  EXPECT_EQ(log.text(), "Large Aperture PZT Not Connected\n");
}

// The full cycle on a sound board first, then the faults that stop a switch-on. The inner block
// destroys the first rig, and with it the attached sequences, before the rows build their own.
TEST(HlfSwitchOn, OnTestOffAndKnobs) {
  {
    LinkOn on(kBoardHlf, kSystemHlf);
    sysInfo* si = on.link.si();
    CapturePrintf log;
    ASSERT_EQ(hlf_inst_on(si), 0) << log.text();
    EXPECT_EQ(on.board().focus_lock, 3);
    EXPECT_EQ(on.board().shutter_state, 1);
    EXPECT_EQ(si->phaseShiftKind, 2);
    EXPECT_GT(si->rampCount, 0);
    expect_time_line(log.text(), "Instrument on", inst_time_sec());
    EXPECT_EQ(hlf_inst_test(si), 0);
    log.clear();
    ASSERT_EQ(hlf_inst_off(si), 0);
    // The shutter that switch-on opened is closed again, and the log check below wants the line
    // about its gate before the time line.
    EXPECT_EQ(on.board().shutter_state, 0);
    EXPECT_FALSE(on.open());
    expect_lines_in_order(log.text(), {"Disabling shutter gate\n", "Instrument off at "});
  }
  // In the supply rows the printed code lies inside its range, 204 in [197,210] and 220 in
  // [215,231], and the switch-on still fails: the board's power_chk decides by itself, whatever
  // the measured value.
  struct Row {
    const char* what;
    std::function<void(LinkOn&)> knob;
    int result;
    std::vector<std::string> lines;
  } rows[] = {
      {"a +12 V supply code", [](LinkOn& o) { o.board().power_chk = 1; }, ERR_INST_POWER,
       {"+12V PS test value 204 out of range [197,210]\n", "hlf_inst_on: ERR_INST_POWER\n"}},
      {"a +15 V supply code", [](LinkOn& o) { o.board().power_chk = 4; }, ERR_INST_POWER,
       {"+15V PS test value 220 out of range [215,231]\n"}},
      {"a system error", [](LinkOn& o) { o.board().syserr = 1; }, ERR_INST_POWER,
       {"Error: Over voltage +12 volt power supply\n", "hlf_inst_on: ERR_INST_POWER\n"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    LinkOn on(kBoardHlf, kSystemHlf);
    r.knob(on);
    CapturePrintf log;
    EXPECT_EQ(hlf_inst_on(on.link.si()), r.result) << log.text();
    expect_lines_in_order(log.text(), r.lines);
    // No condition on the result is needed here, because the three rows all expect a failure.
    EXPECT_FALSE(on.open());
  }
}

// ---- RQI board with the wave monitor --------------------------------------------------------

// The monitor on its own pseudo terminal on the board's clock, named in the record as the
// calibration file names it.
struct MonitorOn {
  // Declared before the port, which holds a pointer to it and so has to be destroyed first.
  SimWaveMonitor board;
  SimBoardPort port;
  sysInfo* si;
  // Takes a LinkOn that must outlive it, since it uses that rig's clock and record; declaring it
  // after the LinkOn gives the right order of destruction.
  MonitorOn(LinkOn& on) : port(&board, &on.link.clock()), si(on.link.si()) {
    kvl_attach_sequences();
    // The value of a closed link, the same one the tests expect after a switch-off or a failed
    // switch-on.
    si->wmLink = -1;
    // A copy of its own, because the destructor and the "no monitor device" knob both release this
    // text with si_free_text.
    si->wmComm = si_strdup(port.slave_path().c_str());
    // Sent in tenths of a micrometre: 0.12 m is 120000 um, which gives the command CL=1200000
    // expected in the tests.
    si->wmMonOpd = 0.12;
    si->wmSysGain = 0.0375f;
  }
  // Closes the link for a test that stopped early as well; after a normal switch-off the handle is
  // already -1, and the result is ignored.
  ~MonitorOn() {
    (void)wm_comm_close(&si->wmLink);
    si_free_text(&si->wmComm);
    cb_free_bad_pixels(si);  // type 19's switch-on loads them
  }
};

// Switching on: the monitor's link opened, the monitor OPD sent in tenths of a micrometre (type
// 19) or the system gain (type 27), its calibration read and printed, the standard ramps loaded
// and marked as in the instrument, type 19 getting the monitor's own table, active; the test
// of the board's supplies; switching off closes both links.
TEST(KvlSwitchOn, OnTestAndOff) {
  // Both types run through the same steps, and the differences are held in the row: the first
  // command sent, the gain read back and, by the system code, who gets the monitor's ramp table.
  struct Row {
    const char* name;
    int system;
    uint32_t flags;
    std::vector<std::string> commands;
    const char* gain;  // the system gain read back: the board's own, or the one type 27 sent it
  } rows[] = {{"type 19, an extended monitor", kSystemKvl, 0x60008001, {"CL=1200000", "MS?", "CC?"}, "0.500000"},
              {"type 27, a basic monitor", kSystemRqiMs, 0xA0008001, {"SS=0.037500", "MS?", "CC?"}, "0.037500"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    LinkOn on(kBoardRqi, r.system);
    MonitorOn mon(on);
    sysInfo* si = on.link.si();
    mon.board.status_flags = r.flags;
    // Different from the record's 0.0375, so the gain shows which way it went: type 19 reads back
    // the board's 0.5, while type 27 has overwritten it with SS=0.037500.
    mon.board.sys_gain = 0.5f;
    mon.board.range_max_mhz = 19000;
    CapturePrintf log;
    ASSERT_EQ(inst_sequences.kvl_inst_on(si), 0) << log.text();
    // The complete list is compared, so a command added to the switch-on, dropped from it or moved
    // within it fails here.
    EXPECT_EQ(mon.board.commands, r.commands);
    EXPECT_EQ(si->wmCalibrated, 1);
    // The text is rounded to float just as the record's field is, which lets 0.0375, not exact in
    // binary, be compared for equality.
    EXPECT_EQ(si->wmSysGain, float(std::atof(r.gain)));
    // The board gives its range in MHz and the record keeps it in Hz, hence 19000 against 19000e6.
    EXPECT_EQ(si->wmMonRangeMax, 19000e6);
    expect_lines_in_order(log.text(),
                          {"Wave monitor calibrated ", std::string("System Gain: ") + r.gain + "\n", "Instrument on at "});
    EXPECT_EQ(si->cameras[0].llc_mode, 1);  // "Auto"
    ASSERT_GT(si->rampCount, 0);
    // Slots must follow the table's order without gaps, and the mark in the header is 1 for type
    // 19 and 0 for type 27.
    for (int32_t k = 0; k < si->rampCount; ++k) {
      EXPECT_EQ(si->rampTable[k].slot, k);
      EXPECT_EQ(si->rampTable[k].hdr.reserved180[0], r.system == kSystemKvl ? 1 : 0);
    }
    const bool own = r.system == kSystemKvl;
    EXPECT_EQ(si->wmRampActive, own ? 1 : 0);
    // An ASSERT, because the next line reads an entry of this table and a null pointer would end
    // the whole run.
    ASSERT_EQ(si->wmRampTable != nullptr, own);
    if (own) { EXPECT_EQ(si->wmRampTable[1].n_buckets, 80); }
    EXPECT_TRUE(on.open());
    EXPECT_GE(si->wmLink, 0);
    on.board().dd_voltchk = 20;
    log.clear();
    // The first flag makes the test strict: the same attenuator reading gives an error with 1 and
    // passes with 0. The line is printed both times, so the log holds it twice.
    EXPECT_EQ(inst_sequences.kvl_inst_test(si, 1, 1), ERR_HW_FAIL);
    EXPECT_EQ(inst_sequences.kvl_inst_test(si, 0, 1), 0);
    EXPECT_EQ(log.text(), "Error: Attenuator in out position\nError: Attenuator in out position\n");
    on.board().dd_voltchk = 0;
    log.clear();
    ASSERT_EQ(inst_sequences.kvl_inst_off(si), 0);
    EXPECT_FALSE(on.open());
    EXPECT_EQ(si->wmLink, -1);
    expect_time_line(log.text(), "Instrument off", inst_time_sec());
  }
}

// A switch-on that fails on the monitor's side closes both links after its line.
TEST(KvlSwitchOn, MonitorFailures) {
  // The board itself is in order in these rows and only the monitor is disturbed, so the link
  // already opened to the board has to be closed as well.
  struct Row {
    const char* what;
    std::function<void(MonitorOn&)> knob;
    int result;
    std::vector<std::string> lines;
  } rows[] = {
      {"no monitor device", [](MonitorOn& m) { si_free_text(&m.si->wmComm), m.si->wmComm = si_strdup("/nonexistent/tty"); },
       ERR_WM_COMM, {"wm_comm_open_fd: error initializing device /nonexistent/tty", "kvl_inst_on: ERR_WM_COMM\n"}},
      {"the OPD refused", [](MonitorOn& m) { m.board.refuse = "CL=1200000"; }, ERR_WM_NAK,
       {"kvl_inst_on: ERR_WM_NAK\n"}},
      {"a silent monitor", [](MonitorOn& m) { m.board.silent = true; }, ERR_WM_TIMEOUT,
       {"kvl_inst_on: ERR_WM_TIMEOUT\n"}},
  };
  // The refused command is spelled out in its row and must match what the rig's wmMonOpd of 0.12
  // produces; with another OPD the monitor would not refuse it.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    LinkOn on(kBoardRqi, kSystemKvl);
    MonitorOn mon(on);
    r.knob(mon);
    CapturePrintf log;
    EXPECT_EQ(inst_sequences.kvl_inst_on(on.link.si()), r.result) << log.text();
    expect_lines_in_order(log.text(), r.lines);
    EXPECT_FALSE(on.open());
    EXPECT_EQ(on.link.si()->wmLink, -1);
    // No monitor table may be left in the record, even though type 19 gets one when the switch-on
    // succeeds.
    EXPECT_EQ(on.link.si()->wmRampTable, nullptr);
  }
}

}  // namespace

}  // namespace switch_on_test
