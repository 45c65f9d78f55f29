// The VKTR profiler (system 7, with a PIFOC) switched on, tested and off against its simulated
// board through the dispatcher, and each switch-on fault knob's error and log lines.
#include "instrument/boards/vktr_board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "instrument/board_link.h"
#include "instrument/boards/pifoc.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/ramps/ramp_table.h"
#include "support/capture_printf.h"
#include "board_fixture.h"

namespace vktr_board_test {

namespace {

// A profiler whose calibration agrees with its board's EEPROM, its ramps generated.
struct VktrRig {
  GeneratedRamps ramps;
  // dir is a reference into ramps, so ramps has to stay declared before it: members are
  // initialised in the order of their declaration.
  TempDir& dir = ramps.dir;
  Link link{1, 7};
  SimWorld world;
  sysPifoc pifoc{};
  VktrRig() {
    sysInfo* si = link.si();
    si->valid = 1;
    si->sysSerial = 100001;
    si->systemCode = 2612;
    si->lightType = 2;
    si->turret = 1;
    si->zoom = 0;
    si->current_camera = 0;
    // The light range covers 12 bits, 0 to 4095. The 25 percent checked after switch-on is worked
    // out from this range.
    si->llc[0].rangeLow = 0;
    si->llc[0].rangeHigh = 4095;
    pifoc.serial = 12345;
    pifoc.alpha = 0.928655;
    pifoc.beta = 0.0144;
    si->pifoc = &pifoc;
    SimBoardState& b = link.board().state;
    // The 7 matches the system number given to the link. The EEPROM serial keeps its default,
    // which agrees with 100001; one row of the fault table sets it to 100002 to get the mismatch.
    b.ee_system = 7;
    link.board().world = &world;
    vk_pifoc_reset_process_state();
    vk_attach_sequences();
  }
  // The ramp table is freed while the link's record still exists, and inst_reset_sequences is the
  // counterpart of the constructor's vk_attach_sequences, so that one rig leaves nothing attached
  // for the next.
  ~VktrRig() {
    sysInfo* si = link.si();
    rr_free_ramp_table(si);
    // pifoc is declared after link and is therefore destroyed before it; the record must not go on
    // pointing at it.
    si->pifoc = nullptr;
    si->valid = 0;
    si->instOn = 0;
    inst_reset_sequences();
  }
  sysInfo* si() { return link.si(); }
};

// This test goes through the dispatcher (inst_on, inst_test, inst_off), which needs the sequences
// the rig attached. The other tests call the vk_ functions directly.
TEST(VktrBoard, SwitchOnTestAndOff) {
  VktrRig rig;
  sysInfo* si = rig.si();
  CapturePrintf log;
  ASSERT_EQ(inst_on(si, 0), 0) << log.text();
  // A reference to the live board state, not a copy: the checks after inst_off read the new values
  // through it.
  const SimBoardState& b = rig.link.board().state;
  EXPECT_EQ(si->instOn, 1);
  EXPECT_EQ(si->phaseShiftKind, 1);
  EXPECT_EQ(b.pzt_type, 1);
  EXPECT_EQ(b.pzt_power, 1);
  EXPECT_EQ(si->expansionBoard, 1);
  EXPECT_EQ(si->turretPos, 1);
  EXPECT_EQ(si->rampCount, 7);
  // The PIFOC is exercised and parked at the bipolar ramps' offset; the light is at 25 percent.
  EXPECT_EQ(rig.pifoc.cooked, 1);
  EXPECT_EQ(b.pifoc_level, 32768);
  // A quarter of the range is 0.25 x 4095 = 1023.75, which gives 1024 counts; 1024 / 4095 =
  // 0.25006 is inside the tolerance of the light check below.
  EXPECT_EQ(b.llc, 1024);
  EXPECT_NEAR(rig.world.light, 0.25, 0.001);
  EXPECT_EQ(si->cameras[0].saved_level, si->cameras[0].light_level);
  EXPECT_NE(log.text().find("Instrument on at "), std::string::npos);
  // The expected text stops before the seconds, so the check holds for an on-time of less than a
  // minute.
  EXPECT_NE(log.text().find("Pifoc effective time on: 0 days, 00:00:"), std::string::npos);
  EXPECT_EQ(inst_test(si, 0, 0, 1), 0);

  log.clear();
  ASSERT_EQ(inst_off(si), 0);
  EXPECT_EQ(b.pzt_power, 0);
  EXPECT_EQ(b.llc, 0);
  EXPECT_EQ(b.pifoc_level, 0);
  EXPECT_NE(log.text().find("Instrument off at "), std::string::npos);
  // The file is named after the serial 12345 that the rig gave its PIFOC record, and must have
  // content once the instrument is off.
  EXPECT_EQ(Slurp(rig.dir / "ramps/pifoc.12345").empty(), false);
}

// Each row gets a fresh rig, turns one knob before the switch-on and then checks the result and
// the log. The +200 V rows pin both ends of an inclusive range: 159 and 228 pass, 158 and 229
// fail.
TEST(VktrBoard, SwitchOnFaults) {
  struct Row {
    const char* what;
    std::function<void(VktrRig&)> knob;
    int result;
    std::vector<std::string> lines;  // in the log, in this order
    // False for the rows whose log must not hold the closing "vk_inst_on failed" line. The two
    // failing +200 V rows return ERR_INST_POWER without it.
    bool failure_line = true;
  };
  const Row rows[] = {
      {"no PIFOC record", [](VktrRig& r) { r.si()->pifoc = nullptr; }, ERR_WRONG_SYSTEM_TYPE,
       {"No pifoc info\n"}},
      {"a system error", [](VktrRig& r) { r.link.board().state.syserr = 2; }, ERR_PZT_STACK_FAULT,
       {"Error: PZT stack fault\n"}},
      {"an EEPROM of another serial",
       [](VktrRig& r) { r.link.board().state.ee_serial = 100002; }, ERR_SB_INST_CONFIG,
       {"System serial number mismatch\n"}},
      {"a PZT fault that recovery does not clear",
       [](VktrRig& r) { r.link.board().state.pzt_chk = 2; }, ERR_PZT_STACK_FAULT,
       {"Error: PZT stack fault\n", "Error: PZT stack fault\n"}},
      {"a +12 V supply fault", [](VktrRig& r) { r.link.board().state.power_chk = 4; },
       ERR_INST_POWER, {"+12V PS test value 204 out of range [197,210]\n"}},
      {"a +15 V supply fault", [](VktrRig& r) { r.link.board().state.power_chk = 7; },
       ERR_INST_POWER, {"+15V PS test value 220 out of range [212,228]\n"}},
      {"a -15 V supply fault", [](VktrRig& r) { r.link.board().state.power_chk = 9; },
       ERR_INST_POWER, {"-15V PS test value 15 out of range [7,22]\n"}},
      {"+200 V at 158", [](VktrRig& r) { r.link.board().state.adc_p200 = 158; }, ERR_INST_POWER,
       {"+200 PS test value 158 out of range [159,228]\n"}, false},
      {"+200 V at 159", [](VktrRig& r) { r.link.board().state.adc_p200 = 159; }, 0, {}, false},
      {"+200 V at 228", [](VktrRig& r) { r.link.board().state.adc_p200 = 228; }, 0, {}, false},
      {"+200 V at 229", [](VktrRig& r) { r.link.board().state.adc_p200 = 229; }, ERR_INST_POWER,
       {"+200 PS test value 229 out of range [159,228]\n"}, false},
      {"a silent board", [](VktrRig& r) { r.link.board().faults.silent = true; },
       ERR_UZ_RECV_TIMEOUT, {"ur_writeUZ failed: cmd=UZ1_SYSERR_CMD\n"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    VktrRig rig;
    r.knob(rig);
    CapturePrintf log;
    const int err = vk_inst_on(rig.si());
    EXPECT_EQ(err, r.result) << log.text();
    // The search resumes behind the previous match, so the order counts and a repeated line has to
    // occur twice: the PZT row lists the same text two times and would fail on a single one.
    size_t at = 0;
    for (const std::string& line : r.lines) {
      at = log.text().find(line, at);
      // This has to be an ASSERT: adding the line's size to npos would wrap round to a small
      // offset and the next search would start at a wrong place. It leaves the whole test, so
      // later rows are not run.
      ASSERT_NE(at, std::string::npos) << line << "\n" << log.text();
      at += line.size();
    }
    const std::string failed = std::string("vk_inst_on failed: ") + tb_err_name(r.result) + "\n";
    // Compares presence with expectation, so the line is required in the rows that should have it
    // and forbidden in the others, including those that succeed.
    EXPECT_EQ(log.text().find(failed) != std::string::npos, r.result != 0 && r.failure_line);
  }
}

// Works without a switch-on: the moves and report switches need only the link and the record.
TEST(VktrBoard, TurretAndReports) {
  VktrRig rig;
  sysInfo* si = rig.si();
  const size_t before = rig.link.board().received.size();
  EXPECT_EQ(vk_move_turret(si, 6), ERR_PARAM_OUT_OF_RANGE);
  // An unchanged frame count shows that position 6 was refused before anything was sent.
  EXPECT_EQ(rig.link.board().received.size(), before);
  ASSERT_EQ(vk_move_turret(si, 3), 0);
  EXPECT_EQ(rig.link.board().state.motor_position[0], 3);
  EXPECT_EQ(si->turretPos, 3);
  EXPECT_EQ(vk_enable_zoom_pos_reports(si, 2), ERR_INVALID_PARAM);
  ASSERT_EQ(vk_enable_turret_pos_reports(si, 1), 0);
  EXPECT_EQ(rig.link.board().state.turretpos_report, 1);
  // With no turret in the record even a position in range is refused, and with ERR_INVALID_PARAM
  // instead of the range error above.
  si->turret = 0;
  EXPECT_EQ(vk_move_turret(si, 2), ERR_INVALID_PARAM);
}

// What the board's software version lets the switch-on send: the PZT kind from version 4, the
// expansion board read from 5, the zoom and turret position reports from 14 (and off again at
// switch-off); and a turret that never arrives: 8 reads 250 ms apart, then 312.
TEST(VktrBoard, SoftwareVersionsAndATurretThatDoesNotArrive) {
  // The versions stand in pairs on both sides of each threshold: 3 and 4, 4 and 5, 13 and 14.
  const struct {
    uint8_t version;
    bool pzt_type, expansion, reports;
  } rows[] = {{3, false, false, false}, {4, true, false, false}, {5, true, true, false},
              {13, true, true, false},  {14, true, true, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.version));
    VktrRig rig;
    sysInfo* si = rig.si();
    si->zoom = 1, si->turret = 2;
    SimBoardState& b = rig.link.board().state;
    b.version = r.version;
    CapturePrintf log;
    ASSERT_EQ(vk_inst_on(si), 0) << log.text();
    // Counts the frames received so far that carry the command's code in byte 1; the size test
    // guards that access. The count is cumulative, so calls after the switch-off include the
    // frames of the switch-on.
    auto sent = [&](UzCmd cmd) {
      int n = 0;
      for (const auto& f : rig.link.board().received) n += f.size() > 1 && f[1] == uint8_t(uz_code(1, cmd));
      return n;
    };
    EXPECT_EQ(sent(UZ_PZT_TYPE), r.pzt_type ? 1 : 0);
    EXPECT_EQ(b.pzt_type, r.pzt_type ? 1 : 0);
    EXPECT_EQ(sent(UZ_EXPANSION_BD), r.expansion ? 1 : 0);
    EXPECT_EQ(si->expansionBoard, r.expansion ? 1 : 0);
    EXPECT_EQ(b.zoompos_report, r.reports ? 1 : 0);
    EXPECT_EQ(b.turretpos_report, r.reports ? 1 : 0);
    ASSERT_EQ(vk_inst_off(si), 0) << log.text();
    EXPECT_EQ(b.zoompos_report, 0);
    EXPECT_EQ(b.turretpos_report, 0);
    // One frame from the switch-on and one from the switch-off make 2. Below version 14 neither is
    // sent, so the switch-off must check the version too.
    EXPECT_EQ(sent(UZ_ZOOMPOS_REPORT), r.reports ? 2 : 0);
    EXPECT_EQ(sent(UZ_TURRETPOS_REPORT), r.reports ? 2 : 0);
  }

  VktrRig rig;
  sysInfo* si = rig.si();
  // A known start other than the target 3, so that the check below can tell that a failed move
  // leaves the recorded position alone.
  si->turretPos = 1;
  rig.link.board().state.motors_stuck = true;
  // Emptied so that the first frame received afterwards is the move itself.
  rig.link.board().received.clear();
  const double t0 = rig.link.clock().now();
  EXPECT_EQ(vk_move_turret(si, 3), ERR_MOVE_TURRET);
  const double took = rig.link.clock().now() - t0;
  EXPECT_GE(took, 2.0);
  // Eight waits of 0.25 s make 2.0 s on the simulated clock; a ninth would make 2.25 s and break
  // this bound.
  EXPECT_LT(took, 2.2);
  EXPECT_EQ(si->turretPos, 1);
  int reads = 0;
  for (const auto& f : rig.link.board().received) reads += f.size() > 1 && f[1] == uint8_t(uz_code(1, UZ_MOTOR_READ));
  EXPECT_EQ(reads, 8);
  // front() on an empty vector is undefined, hence the ASSERT before it; the size is checked in
  // the same way before bytes 1 to 4 are read.
  ASSERT_FALSE(rig.link.board().received.empty());
  const std::vector<uint8_t>& move = rig.link.board().received.front();
  ASSERT_GE(move.size(), 5u);
  EXPECT_EQ(move[1], uint8_t(uz_code(1, UZ_MOTOR_MOVE)));
  EXPECT_EQ(move[2], 0) << "the turret's motor";
  EXPECT_EQ(move[3], 2) << "mode 2";
  EXPECT_EQ(move[4], 3) << "the position";
}

// The instrument's knob and zoom buttons switched off and on again, as the boards receive it: the
// light's mode register (VKTR: mode byte and 16-bit value; RQI: mode byte and the value's low
// byte; each frame ends with the sum of its bytes from the code on) and the VKTR I/O byte 4352.
std::vector<uint8_t> frame(std::vector<uint8_t> body) {
  unsigned sum = 0;
  // Starts at 1 because the leading byte is not part of the sum. For {5, 7, 0, 0x00, 0x96} it is 7
  // + 0x96 = 0x9D, which becomes the last byte; the cast keeps the low 8 bits.
  for (size_t i = 1; i < body.size(); ++i) sum += body[i];
  body.push_back(uint8_t(sum));
  return body;
}

TEST(VktrBoard, TheKnobAndTheZoomButtonsGiveWayAndComeBack) {
  // The knob's level 150 is the VKTR's inverted 12-bit register 4095 - 150 = 3945 (0x0F69).
  struct Case {
    int board;
    uint16_t knobRegister;
    int knobLevel;
    std::vector<uint8_t> knobOff, knobOn;  // the mode frames, the knob's level in counts
    int zoomResult;
  } cases[] = {
      {1, 3945, 150, frame({5, 7, 0, 0x00, 0x96}), frame({5, 7, 3, 0x00, 0x96}), 0},
      {3, 150, 150, frame({4, 5, 0, 0x96}), frame({4, 5, 3, 0x96}), ERR_WRONG_INSTR_BOARD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    Link link(c.board);
    sysInfo* si = link.si();
    si->current_camera = 0;
    si->llc[0].rangeLow = 0;
    si->llc[0].rangeHigh = 159;
    sysCamera& entry = si->cameras[0];
    entry.llc_mode = kLlcModeKnob;
    // Different from the knob's 150, so that the checks can tell the program's level, which must
    // end up in saved_level, from the knob's, which must end up in light_level.
    entry.light_level = 100;
    SimBoardState& b = link.board().state;
    b.llc_mode = kLlcModeKnob;
    b.knob = b.llc = c.knobRegister;
    std::vector<std::vector<uint8_t>>& got = link.board().received;
    // Off: the knob's level is read and handed to the program with the mode.
    got.clear();
    ASSERT_EQ(vk_enable_local_llc(si, 0), 0);
    // Two frames: the read of the knob's level, then the mode frame, which carries that level and
    // is compared byte for byte.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got.back(), c.knobOff);
    EXPECT_EQ(b.llc_mode, 0);
    EXPECT_EQ(entry.llc_mode, 0);
    EXPECT_EQ(entry.light_level, c.knobLevel);
    EXPECT_EQ(entry.saved_level, 100);
    ASSERT_EQ(ac_llc_set_level(si, 120), 0);
    EXPECT_EQ(entry.light_level, 120) << "the program sets the light";
    EXPECT_NE(b.llc, c.knobRegister);
    // On: the knob takes the light again.
    entry.light_level = uint16_t(c.knobLevel);
    got.clear();
    ASSERT_EQ(vk_enable_local_llc(si, 1), 0);
    // A single frame this time, as nothing has to be read. Its level is 150 (0x96), the value just
    // put back into light_level after the program's 120.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got.back(), c.knobOn);
    EXPECT_EQ(entry.llc_mode, kLlcModeKnob);
    EXPECT_EQ(b.llc, c.knobRegister) << "the knob has the light again";
    got.clear();
    EXPECT_EQ(vk_enable_local_llc(si, 2), ERR_INVALID_PARAM);
    // The board is checked before the argument: board 3 answers ERR_WRONG_INSTR_BOARD even to -1,
    // board 1 answers ERR_INVALID_PARAM.
    EXPECT_EQ(vk_enable_local_zoom(si, -1), c.zoomResult ? c.zoomResult : ERR_INVALID_PARAM);
    EXPECT_TRUE(got.empty());
    // The simulated I/O bytes start at address 4096, so 4352 is index 256. The 7 is neither 0 nor
    // 1: it stays on the board that refuses and is overwritten on the one that obeys.
    b.io[4352 - 4096] = 7;
    for (int on : {0, 1}) {
      EXPECT_EQ(vk_enable_local_zoom(si, on), c.zoomResult);
      EXPECT_EQ(b.io[4352 - 4096], c.zoomResult ? 7 : on);
    }
  }
  // Boards without a light-mode register.
  Link hlf(6);
  EXPECT_EQ(vk_enable_local_llc(hlf.si(), 0), ERR_WRONG_INSTR_BOARD);
  EXPECT_EQ(vk_enable_local_zoom(hlf.si(), 0), ERR_WRONG_INSTR_BOARD);
  // Both refusals come before any frame is sent.
  EXPECT_TRUE(hlf.board().received.empty());
}

}  // namespace

}  // namespace vktr_board_test
