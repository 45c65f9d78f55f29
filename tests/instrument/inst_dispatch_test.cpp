// Instrument dispatch by board type, the switch-on checks, the identity EEPROM check against a
// simulated board, and the capability tests.
#include "instrument/inst_dispatch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/errors.h"
#include "core/system/serial_port.h"
#include "files/syscal/syscal.h"
#include "instrument/align_view.h"
#include "instrument/board_link.h"
#include "instrument/board_registers.h"
#include "instrument/light_level_control.h"
#include "platform/win/dev_event.h"
#include "sim/sim_board.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "board_fixture.h"
#include "test_data.h"

namespace inst_dispatch_test {

namespace {

// Comma-joined record of the sequences called since the last Record(), in call order. Tests
// compare it with a literal such as "vk_on,vk_off,vk_test 1", so an extra, missing or reordered
// call shows up as a different string.
std::string g_calls;

// Sequences that record their name and flags and succeed.
void Record() {
  // Installing the recorders also empties the log, so each table row that calls Record() starts
  // clean and cannot pass on calls left by the row before.
  g_calls.clear();
  instSequences& q = inst_sequences;
  auto note = [](const std::string& s) { g_calls += (g_calls.empty() ? "" : ",") + s; };
  // The function object is static so that the lambdas below can name it without capturing it.
  // Without captures they stay convertible to plain function pointers.
  static std::function<void(const std::string&)> n;
  n = note;
  // Each recorder uses the comma operator: it logs first and then yields 0, the success code. The
  // dispatcher's own result is then the only source of an error in tests that use these recorders.
  q.vk_inst_on = [](sysInfo*) { return n("vk_on"), 0; };
  q.vk_inst_off = [](sysInfo*) { return n("vk_off"), 0; };
  q.vk_inst_test = [](sysInfo*, int r) { return n("vk_test " + std::to_string(r)), 0; };
  q.rqi_inst_on = [](sysInfo*) { return n("rqi_on"), 0; };
  q.rqi_inst_off = [](sysInfo*) { return n("rqi_off"), 0; };
  // The flags are joined without separators, so the arguments 1, 0, 1 are logged as "rqi_test
  // 101". This stays readable because the tests pass single digits.
  q.rqi_inst_test = [](sysInfo*, int a, int d, int r) {
    return n("rqi_test " + std::to_string(a) + std::to_string(d) + std::to_string(r)), 0;
  };
  q.kvl_inst_on = [](sysInfo*) { return n("kvl_on"), 0; };
  q.kvl_inst_off = [](sysInfo*) { return n("kvl_off"), 0; };
  q.kvl_inst_test = [](sysInfo*, int d, int r) { return n("kvl_test " + std::to_string(d) + std::to_string(r)), 0; };
  q.tarn_inst_on = [](sysInfo*, int t) { return n("tarn_on " + std::to_string(t)), 0; };
  q.tarn_inst_off = [](sysInfo*) { return n("tarn_off"), 0; };
  q.tarn_inst_test = [](sysInfo*, int r) { return n("tarn_test " + std::to_string(r)), 0; };
  q.hlf_inst_on = [](sysInfo*) { return n("hlf_on"), 0; };
  q.hlf_inst_off = [](sysInfo*) { return n("hlf_off"), 0; };
  q.hlf_inst_test = [](sysInfo*) { return n("hlf_test"), 0; };
  q.ftp_inst_on = [](sysInfo*) { return n("ftp_on"), 0; };
  q.ftp_inst_off = [](sysInfo*) { return n("ftp_off"), 0; };
  q.ftp_inst_test = [](sysInfo*) { return n("ftp_test"), 0; };
  q.can_inst_on = [](sysInfo*) { return n("can_on"), 0; };
  q.can_inst_off = [](sysInfo*) { return n("can_off"), 0; };
  q.can_check_bridge_status = [](sysInfo*, int r) { return n("can_status " + std::to_string(r)), 0; };
}

struct Restore {
  // The sequences live in the global inst_sequences, so recorders left in place would leak into
  // the next test. Doing the reset in a destructor covers the case where an ASSERT leaves the test
  // early.
  ~Restore() { inst_reset_sequences(); }
};

// Builds a record that passes the switch-on checks unless a test changes it: all fields zero,
// hence frame grabber 0, and camera and light type 1, because 0 is refused as unknown for both.
// Every handle is marked closed, since a zeroed handle is not the closed value the link code uses.
sysInfo Rec(int board, int system) {
  sysInfo si{};
  for (uint64_t& h : si.handles) h = kClosedHandle;
  si.board_type = board;
  si.system_type = system;
  si.cameraType = 1;
  si.lightType = 1;
  return si;
}

// Drives inst_on, inst_off and inst_test for each board type and checks both the chosen sequences
// and the instOn flag. Board 3 is also split by system: 4 uses the rqi sequences, 19 the kvl ones,
// and 27 switches on with kvl but switches off and tests with rqi.
TEST(InstDispatch, SequencesByBoardType) {
  Restore restore;
  struct D {
    int board, system, result;
    const char* calls;  // on, off, test with flags (1, 0, 1)
  };
  // The test call passes 1, 0, 1 and each family takes what it needs: rqi all three ("101"), kvl
  // the last two ("01"), vk, tarn and can the last ("1"), hlf and ftp none. The 1 in "tarn_on 1"
  // is the second argument of inst_on. Board 9 succeeds without calling a sequence, while boards
  // 2, 4 and 12 are refused.
  const D rows[] = {
      {1, 6, 0, "vk_on,vk_off,vk_test 1"},
      {3, 4, 0, "rqi_on,rqi_off,rqi_test 101"},
      {3, 19, 0, "kvl_on,kvl_off,kvl_test 01"},
      {3, 27, 0, "kvl_on,rqi_off,rqi_test 101"},
      {5, 14, 0, "tarn_on 1,tarn_off,tarn_test 1"},
      {6, 15, 0, "hlf_on,hlf_off,hlf_test"},
      {7, 16, 0, "ftp_on,ftp_off,ftp_test"},
      {8, 23, 0, "can_on,can_off,can_status 1"},
      {9, 21, 0, ""},
      {2, 6, ERR_WRONG_INSTR_BOARD, ""},
      {4, 6, ERR_WRONG_INSTR_BOARD, ""},
      {12, 6, ERR_WRONG_INSTR_BOARD, ""},
  };
  for (const D& d : rows) {
    // Board and system are packed into one number for the failure message: board 3 with system 27
    // reads as 327.
    SCOPED_TRACE(d.board * 100 + d.system);
    Record();
    sysInfo si = Rec(d.board, d.system);
    si.instOn = 1;  // switched on again, as the instrument's reset does: a failure leaves it off
    EXPECT_EQ(inst_on(&si, 1), d.result);
    EXPECT_EQ(si.instOn, d.result ? 0 : 1);
    // Set by hand because inst_on has left the flag clear on the refused boards, and inst_off
    // would then return 0 at once instead of reaching the dispatch.
    si.instOn = 1;
    EXPECT_EQ(inst_off(&si), d.result);
    EXPECT_EQ(si.instOn, 0);  // cleared whatever the outcome
    // This call returns 0 even on a refused board, since the flag is tested before the board type.
    // A second "off" in g_calls would fail the comparison below.
    EXPECT_EQ(inst_off(&si), 0);  // a no-op while off
    EXPECT_EQ(inst_test(&si, 1, 0, 1), d.result);
    EXPECT_EQ(g_calls, d.calls);
  }
  // The stand-ins of sequences built elsewhere: their failure line and 456.
  inst_reset_sequences();
  // The recorders are gone by now, so the record reaches the default hlf switch-on. Board 6 is a
  // valid type, which means the error comes from the sequence and not from the dispatch.
  sysInfo si = Rec(6, 15);
  CapturePrintf log;
  EXPECT_EQ(inst_on(&si, 0), ERR_WRONG_INSTR_BOARD);
  EXPECT_EQ(log.text(), "hlf_inst_on: ERR_WRONG_INSTR_BOARD\n");
}

// Checks which records reach the zoom sequences. A system without the zoom is a success with
// nothing driven, whereas a board other than 5 is an error. System 17 shows the choice by option:
// zoom 2 answers -1 and zoom 3 reads the real position.
TEST(InstDispatch, TheTarnZoomOnlyWhereTheSystemHasIt) {
  // Static so that the recording lambda needs no capture. It therefore keeps its contents between
  // runs in one process and has to be cleared at the start.
  static std::vector<int> driven;
  driven.clear();
  inst_sequences.tarn_read_zoom = [](sysInfo*, int32_t* p) { return *p = 1, 0; };
  inst_sequences.tarn_change_zoom = [](sysInfo*, int p) { return driven.push_back(p), 0; };
  const struct {
    int board, system, zoom;
    int answer;
    int32_t position;
  } rows[] = {
      {5, 14, 0, 0, 1},                      // the Tarn board's zoom
      {5, 21, 0, 0, -1},                     // a system without it: at once
      {5, 17, 2, 0, -1},
      {5, 17, 3, 0, 1},                      // unless its zoom is the Tarn one
      {1, 14, 0, ERR_WRONG_INSTR_BOARD, -1},
  };
  for (const auto& r : rows) {
    sysInfo si{};
    si.board_type = r.board, si.system_type = r.system, si.zoom = r.zoom;
    // The start value 7 is neither of the expected answers, so the check proves that the position
    // is written in every case, including the refused board, which gets -1 along with its error.
    int32_t p = 7;
    EXPECT_EQ(tarn_read_zoom(&si, &p), r.answer) << r.board << "/" << r.system;
    EXPECT_EQ(p, r.position) << r.board << "/" << r.system;
  }
  sysInfo si{};
  si.board_type = 5, si.system_type = 14;
  for (int index : {0, 1, 4}) EXPECT_EQ(tarn_change_zoom(&si, index), 0);
  EXPECT_EQ(driven, (std::vector<int>{0, 1, 1})) << "any index but 0 is position 1";
  si.system_type = 21;
  // System 21 answers success, and the unchanged count of three below shows that the sequence was
  // not called.
  EXPECT_EQ(tarn_change_zoom(&si, 1), 0);
  EXPECT_EQ(driven.size(), 3u);
  // This test has no Restore guard. The lines before it use EXPECT, which does not leave the
  // function, so the reset is reached even when a check fails.
  inst_reset_sequences();
  // The system must be set back to 14 first. With 21 the call would return 0 before reaching the
  // default sequence, and the expected error could not appear.
  si.system_type = 14;
  EXPECT_EQ(tarn_change_zoom(&si, 1), ERR_WRONG_INSTR_BOARD) << "no Tarn board in this build";
}

// Runs inst_on over combinations of frame grabber, board, software version, camera and light,
// comparing the result, the exact log line, the instOn flag and the averaging flag. A refusal is
// expected to print one line, except on board 6 with the custom camera, which returns its error
// silently.
TEST(InstDispatch, SwitchOnChecksCameraFrameGrabberAndLight) {
  Restore restore;
  struct C {
    int fg, board, version, camera, light, result;
    const char* log;
    int no_avg;
  };
  // The version limits depend on board and camera. With grabber 2, board 1 refuses camera 8 at
  // version 6 and takes it at 7, yet refuses the custom camera 12 even at version 12. Lights are
  // accepted from 1 to 5, so 0 and 6 are the values just outside. The last field is noIntensAvg,
  // expected to be 0 on each refused row.
  const C rows[] = {
      {0, 9, 0, 1, 1, 0, "", 0},
      {0, 9, 0, 32, 5, 0, "", 0},
      {2, 1, 6, 8, 1, ERR_SB_INST_CONFIG, "VKTR instr software version 6 is incompatible with camera type XC7500.\n", 0},
      {2, 1, 7, 8, 1, 0, "", 0},
      {2, 3, 5, 7, 1, ERR_SB_INST_CONFIG, "RQI instr software version 5 is incompatible with camera type XC7500.\n", 0},
      {2, 1, 12, 12, 1, ERR_SB_INST_CONFIG, "VKTR instr software version 12 is incompatible with camera type CUSTOM.\n", 0},
      {2, 3, 7, 12, 1, ERR_SB_INST_CONFIG, "RQI instr software version 7 is incompatible with camera type CUSTOM.\n", 0},
      {2, 6, 99, 12, 1, ERR_WRONG_INSTR_BOARD, "", 0},  // the HLF board has no custom-camera command
      {2, 9, 0, 20, 1, ERR_SB_INST_CONFIG, "Matrox frame grabber is incompatible with camera type ADIMEC1000\n", 0},
      {8, 9, 0, 14, 1, ERR_SB_INST_CONFIG, "CameraLink frame grabber is incompatible with camera type SIM200\n", 0},
      {8, 9, 0, 20, 2, 0, "", 0},
      {7, 9, 0, 25, 2, 0, "", 0},
      {11, 9, 0, 16, 2, 0, "", 0},
      {9, 9, 0, 13, 2, ERR_SB_INST_CONFIG, "FlashBus frame grabber is incompatible with camera type TM6710\n", 0},
      {0, 9, 0, 0, 1, ERR_SB_INST_CONFIG, "Unknown camera type\n", 0},
      {0, 9, 0, 1, 0, ERR_SB_INST_CONFIG, "Unknown light type\n", 0},
      {0, 9, 0, 1, 6, ERR_SB_INST_CONFIG, "Unknown light type\n", 0},
      {2, 1, 14, 4, 1, 0, "", 1},
      {0, 6, 0, 11, 1, 0, "", 1},
      {0, 5, 0, 20, 1, 0, "", 1},
      {0, 8, 0, 4, 1, 0, "", 0},
  };
  // Each from an instrument that is off and from one switched on again (the instrument's reset):
  // a failed check leaves the flag clear either way.
  for (const C& c : rows)
  for (int8_t was_on : {int8_t(0), int8_t(1)}) {
    SCOPED_TRACE(testing::Message() << c.log << " was on " << int(was_on));
    // The recorders stand in for the real switch-on sequences, so a row that passes the checks
    // returns 0 without hardware.
    Record();
    sysInfo si = Rec(c.board, 6);
    si.frameGrabberType = c.fg;
    si.boardVersion = uint8_t(c.version);
    si.cameraType = c.camera;
    si.lightType = c.light;
    si.instOn = was_on;
    CapturePrintf log;
    EXPECT_EQ(inst_on(&si, 0), c.result);
    EXPECT_EQ(log.text(), c.log);
    EXPECT_EQ(si.instOn, c.result ? 0 : 1);
    // Rec() zeroes this flag, so for the refused rows the check also proves that a failed
    // switch-on does not set it.
    EXPECT_EQ(si.noIntensAvg, c.no_avg);
  }
}

// Every camera type against every frame-grabber family, as the lists of accepted cameras give
// them (on a board that needs no version check), and the board software versions just below and
// at each minimum.
TEST(InstDispatch, EachCameraAgainstEachFrameGrabber) {
  Restore restore;
  // Camera types accepted by grabbers 2 to 6 and 12. Types 10, 12, 17, 18 and those from 20 up are
  // absent; 12 is skipped in the loop for these grabbers because it depends on the board.
  const std::vector<int> analog = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 15, 16, 19};
  const struct {
    std::vector<int> grabbers;
    std::vector<int> accepted;  // camera types; 12 on the analog grabbers is the custom camera
  } families[] = {
      {{2, 3, 4, 5, 6, 12}, analog},
      {{7}, {17, 18, 21, 22, 24, 25}},
      {{8}, {12, 13, 15, 19, 20, 23, 26, 27, 29, 32}},
      {{9}, {12}},
      {{10}, {12, 28, 30, 31}},
      {{11}, {12, 16}},
  };
  // Tries all 32 camera types on each grabber, so a type wrongly added to a list is caught as well
  // as one that is missing. Board 9 has no switch-on sequence and no version limit, which leaves
  // the camera list as the only thing that can refuse the record.
  for (const auto& f : families)
    for (int fg : f.grabbers)
      for (int cam = 1; cam <= 32; ++cam) {
        // Grabbers 7 to 11 are not skipped, since for them camera 12 is an ordinary list entry: 8
        // accepts it and 7 refuses it.
        if (cam == 12 && (fg <= 6 || fg == 12)) continue;  // the custom camera's set-up, below
        SCOPED_TRACE(testing::Message() << "grabber " << fg << " camera " << cam);
        Record();
        sysInfo si = Rec(9, 21);
        si.frameGrabberType = fg;
        si.cameraType = cam;
        CapturePrintf log;
        const bool ok = std::find(f.accepted.begin(), f.accepted.end(), cam) != f.accepted.end();
        EXPECT_EQ(inst_on(&si, 0), ok ? 0 : ERR_SB_INST_CONFIG);
        // The expected line is built with the program's own name functions, so this loop checks
        // which pairs are refused and not how the names are spelled. Grabber 8 with camera 14, for
        // example, gives "CameraLink frame grabber is incompatible with camera type SIM200", which
        // the switch-on test holds as a literal.
        EXPECT_EQ(log.text(), ok ? "" : std::string(si_frame_grabber_name(fg)) +
                                            " frame grabber is incompatible with camera type " +
                                            si_camera_type_name(cam) + "\n");
      }
  // No grabber, the unused type 1 and types past 12 check nothing.
  for (int fg : {0, 1, 13})
    for (int cam = 1; cam <= 32; ++cam) {
      // 13 is the first value past the last known grabber, so this loop covers both the gaps in
      // the numbering and its upper end.
      Record();
      sysInfo si = Rec(9, 21);
      si.frameGrabberType = fg;
      si.cameraType = cam;
      EXPECT_EQ(inst_on(&si, 0), 0) << fg << " " << cam;
    }
  // Board 1 turns camera 7 away at version 6 and takes it at 7; board 3 turns camera 8 away at 5
  // and takes it at 6. The custom camera 12 is refused at versions 12 and 7, where an XC7500 would
  // pass, so its limits are separate and higher.
  const struct {
    int board, version, camera, result;
  } versions[] = {
      {1, 6, 7, ERR_SB_INST_CONFIG}, {1, 7, 7, 0}, {3, 5, 8, ERR_SB_INST_CONFIG}, {3, 6, 8, 0},
      {1, 12, 12, ERR_SB_INST_CONFIG}, {3, 7, 12, ERR_SB_INST_CONFIG},
  };
  for (const auto& v : versions) {
    SCOPED_TRACE(testing::Message() << "board " << v.board << " version " << v.version << " camera " << v.camera);
    Record();
    sysInfo si = Rec(v.board, 6);
    si.frameGrabberType = 2;
    si.boardVersion = uint8_t(v.version);
    si.cameraType = v.camera;
    // The text is captured but not compared here, because the switch-on test already compares
    // these messages.
    CapturePrintf log;
    EXPECT_EQ(inst_on(&si, 0), v.result);
  }
  // Averaging of intensities is refused for the cameras 4, 10 and 11 on the boards 1, 3 and 6,
  // and for every camera on board 5.
  for (int board : {1, 3, 5, 6, 7, 8, 9})
    for (int cam : {3, 4, 5, 9, 10, 11, 12, 20}) {
      SCOPED_TRACE(testing::Message() << "board " << board << " camera " << cam);
      Record();
      sysInfo si = Rec(board, board == 5 ? 14 : 6);
      si.cameraType = cam;
      // An ASSERT, since the averaging flag says something only after a successful switch-on. The
      // record keeps grabber 0, which checks no camera list, so cameras such as 12 and 20 get
      // through on all the boards tried.
      ASSERT_EQ(inst_on(&si, 0), 0);
      // The rule is written out independently of the program. Camera 4 is refused averaging on
      // board 1 but not on board 7, 8 or 9, and board 5 refuses it even for camera 3.
      const bool refused = board == 5 || ((board == 1 || board == 3 || board == 6) && (cam == 4 || cam == 10 || cam == 11));
      EXPECT_EQ(si.noIntensAvg, refused ? 1 : 0);
    }
  // A value past its table is named as entry 0.
  EXPECT_STREQ(si_camera_type_name(32), "A504K");
  // Each table is probed at its last entry and one past it: 32 and 33 for cameras, 9 and 10 for
  // boards, 5 and 6 for lights. A table that grows needs these numbers moved.
  EXPECT_STREQ(si_camera_type_name(33), si_camera_type_name(0));
  EXPECT_STREQ(si_board_type_name(9), "NOTNEEDED");
  EXPECT_STREQ(si_board_type_name(10), "None");
  EXPECT_STREQ(si_light_type_name(5), "LED");
  EXPECT_STREQ(si_light_type_name(6), "Unknown");
  // System 35 is the last with a name of its own. It is compared with entry 0 so that a table one
  // entry short, which would fall back to that entry, is noticed.
  EXPECT_STRNE(si_system_type_name(35), si_system_type_name(0));
  EXPECT_STREQ(si_system_type_name(36), "Unknown");
}

// A board whose EEPROM and the record agree (a VKTR-PMI identity).
struct Board : Link {
  // These members are initialised after the Link base is built, so the simulated board and the
  // record already exist when the references to them are taken.
  SimBoard& sim = board();
  sysInfo* rec = si();
  // Fills in the identity fields on both sides with equal values. The EEPROM's board type and the
  // record's camera are not set here, so the "equal" case relies on Link having prepared them to
  // match, with the record's camera at 20.
  Board(int type, int system) : Link(type, system) {
    rec->lightType = 2;
    rec->sysSerial = 100001;
    rec->systemCode = 2612;
    SimBoardState& s = sim.state;
    s.ee_system = uint8_t(system);
    s.ee_camera = 20;
    s.ee_light = 2;
    s.ee_serial = 100001;
    s.ee_date = 2612;
  }
};

// Breaks one identity field at a time, starting from a matching pair, and expects exactly one
// two-line message. The row that changes system and board together expects only the system
// message, which fixes the order of those two comparisons.
TEST(InstDispatch, EepromCheckReportsTheFirstDifferenceOnly) {
  struct E {
    const char* what;
    std::function<void(SimBoardState&)> set;
    int result;
    const char* log;
  };
  // Each row's function changes the simulated EEPROM, not the record. Type values print as names,
  // and one past the table prints as "Unknown", as light 9 does; serial number and date print as
  // plain numbers.
  const E rows[] = {
      {"equal", [](SimBoardState&) {}, 0, ""},
      {"system and board", [](SimBoardState& s) {
         s.ee_system = 12;
         s.ee_board = 3;
       },
       ERR_SB_INST_CONFIG, "System type mismatch\nCal file says Vexor6, instrument EEPROM says Vexor12\n"},
      {"board", [](SimBoardState& s) { s.ee_board = 7; }, ERR_SB_INST_CONFIG,
       "Instrument board type mismatch\nCal file says VKTR, instrument EEPROM says FTP\n"},
      {"camera", [](SimBoardState& s) { s.ee_camera = 13; }, ERR_SB_INST_CONFIG,
       "Camera type mismatch\nCal file says ADIMEC1000, instrument EEPROM says TM6710\n"},
      {"light beyond the table", [](SimBoardState& s) { s.ee_light = 9; }, ERR_SB_INST_CONFIG,
       "Light type mismatch\nCal file says Diode, instrument EEPROM says Unknown\n"},
      {"serial", [](SimBoardState& s) { s.ee_serial = 100002; }, ERR_SB_INST_CONFIG,
       "System serial number mismatch\nCal file says 100001, instrument EEPROM says 100002\n"},
      {"date", [](SimBoardState& s) { s.ee_date = 2701; }, ERR_SB_INST_CONFIG,
       "System date mismatch\nCal file says 2612, instrument EEPROM says 2701\n"},
      {"a silent board: the link's error", [](SimBoardState&) {}, ERR_UZ_RECV_TIMEOUT,
       "ur_readUZ: timed out on first byte, respType=2\nur_writeUZ failed: cmd=UZ1_EE_SYSTEM_READ_CMD\n"},
  };
  for (const E& e : rows) {
    SCOPED_TRACE(e.what);
    // A new board for each row keeps one row's change from reaching the next. The change must
    // follow the constructor, which would otherwise overwrite it with the matching values.
    Board b(1, 6);
    e.set(b.sim.state);
    // The expected result doubles as the switch for this fault. With no answers, the check stops
    // at its first read, the system type, and returns the link's error with no mismatch line.
    if (e.result == ERR_UZ_RECV_TIMEOUT) b.sim.faults.silent = true;
    CapturePrintf log;
    EXPECT_EQ(inst_check_eeprom(b.rec, 1), e.result);
    EXPECT_EQ(log.text(), e.log);
  }
  {
    // Without compare the EEPROM is copied into the record.
    Board b(6, 15);
    // Three values that differ from what the record holds, so finding them in the record
    // afterwards proves they were copied from the EEPROM.
    b.sim.state.ee_camera = 26;
    b.sim.state.ee_serial = 424242;
    b.sim.state.ee_date = 1999;
    EXPECT_EQ(inst_check_eeprom(b.rec, 0), 0);
    EXPECT_EQ(b.rec->cameraType, 26);
    EXPECT_EQ(b.rec->sysSerial, 424242);
    EXPECT_EQ(b.rec->systemCode, 1999);
    EXPECT_EQ(b.rec->board_type, 6);
    // Re-opening the link: closed and opened again, still a source of the multiplexer.
    EXPECT_EQ(inst_reconnect(b.rec), 0);
    EXPECT_TRUE(dev_device_present(intptr_t(*si_comm_port(b.rec))));
    // Passes for two reasons together: the earlier copy made the record agree with the EEPROM, and
    // the reopened link can still carry the reads.
    EXPECT_EQ(inst_check_eeprom(b.rec, 1), 0);
  }
  {
    // Board type 9 touches no port; 8 neither.
    sysInfo si = Rec(9, 21);
    // An invented handle that belongs to no open port. It must come back unchanged, which shows
    // that the reconnect neither closed it nor put another in its place.
    si.handles[kSiInstrCommPort] = 12345;
    EXPECT_EQ(inst_check_eeprom(&si, 1), 0);
    EXPECT_EQ(inst_reconnect(&si), 0);
    EXPECT_EQ(si.handles[kSiInstrCommPort], 12345u);
    // Only the EEPROM check is repeated for board 8. Its reconnect does have work to do, resetting
    // the bridge, and is tested separately with that step replaced.
    si.board_type = 8;
    EXPECT_EQ(inst_check_eeprom(&si, 1), 0);
  }
}

// The Tarn board reports only its board type; a CAN instrument is re-opened by resetting its
// bridge, waiting six seconds for it, then switching it on again.
TEST(InstDispatch, TheTarnEepromAndTheCanReconnect) {
  Restore restore;
  // These are static so that the replacement sequences below can use them without captures.
  static int32_t board_said;
  static int resets, sleeps_ms, reset_result;
  struct T {
    int32_t board_said;
    int compare, result;
    const char* log;
  };
  // The same wrong board type, 1, is an error with compare set and is ignored without it.
  const T tarn[] = {
      {5, 1, 0, ""},
      {1, 1, ERR_SB_INST_CONFIG, "Instrument board type mismatch\nCal file says Tarn, instrument EEPROM says VKTR\n"},
      {1, 0, 0, ""},
  };
  for (const T& t : tarn) {
    SCOPED_TRACE(t.board_said * 10 + t.compare);
    board_said = t.board_said;
    inst_sequences.tarn_read_board_info = [](sysInfo*, int32_t* b) { return *b = board_said, 0; };
    sysInfo si = Rec(5, 14);
    CapturePrintf log;
    EXPECT_EQ(inst_check_eeprom(&si, t.compare), t.result);
    EXPECT_EQ(log.text(), t.log);
    EXPECT_EQ(si.board_type, 5);  // nothing is stored without compare
  }
  // The return type is spelled out so that the lambda returns int like the other replacements,
  // whatever type the error constant has.
  inst_sequences.tarn_read_board_info = [](sysInfo*, int32_t*) -> int { return ERR_HW_FAIL; };
  sysInfo tarn_si = Rec(5, 14);
  // A failed read is handed back unchanged and is not turned into a configuration mismatch.
  EXPECT_EQ(inst_check_eeprom(&tarn_si, 1), ERR_HW_FAIL);

  auto* saved_sleep = inst_sleep_ms;
  // Replaces the wait with a sum of the requested milliseconds, so the six seconds are checked
  // without being spent. The hook is global and is put back at the end of the test; the checks in
  // between do not return early.
  inst_sleep_ms = [](int32_t ms) { sleeps_ms += ms; };
  for (int result : {0, int(ERR_HW_FAIL)}) {
    SCOPED_TRACE(result);
    Record();
    resets = sleeps_ms = 0;
    reset_result = result;
    // Set after Record(), which does not install a recorder for this step. The reset therefore has
    // its own counter and does not appear in g_calls.
    inst_sequences.can_reset_bridge = [](sysInfo*) { return ++resets, reset_result; };
    sysInfo si = Rec(8, 23);
    EXPECT_EQ(inst_reconnect(&si), result);
    EXPECT_EQ(resets, 1);
    // A failed reset ends the reconnect: no wait and no switch-on, just the reset's error. A
    // successful one asks for 6000 ms in total and then makes the single call "can_on".
    EXPECT_EQ(sleeps_ms, result ? 0 : 6000);
    EXPECT_EQ(g_calls, result ? "" : "can_on");
  }
  inst_sleep_ms = saved_sleep;
}

// Spot checks with readable names, each a record near the edge of one capability rule. The last
// part reads the ring and align modes from a simulated board, as these are not decided by the
// record alone.
TEST(InstCapability, TestsByBoardSystemCameraAndOptions) {
  using Test = bool (*)(const sysInfo*);
  struct T {
    const char* name;
    Test test;
    int board, system, camera, light, version;
    // Runs after the common fields are set, for options that have no column of their own.
    std::function<void(sysInfo&)> extra;
    bool expected;
  };
  const auto none = [](sysInfo&) {};
  const T rows[] = {
      {"llc on the gauge", inst_has_llc, 7, 16, 1, 1, 0, none, false},
      {"llc: no board, RWX", inst_has_llc, 9, 21, 1, 1, 0, none, false},
      {"llc: no board, other system", inst_has_llc, 9, 20, 1, 1, 0, none, true},
      {"llc: CAN LED", inst_has_llc, 8, 22, 1, 5, 0, none, true},
      {"llc: CAN ND wheel without the focus node", inst_has_llc, 8, 23, 1, 1, 0, none, false},
      {"llc: CAN ND wheel with it", inst_has_llc, 8, 23, 1, 1, 0, [](sysInfo& s) { s.useFocusNdw = 1; }, true},
      {"align/view: version 12", inst_can_select_align_view, 3, 4, 1, 1, 12, none, false},
      {"align/view: version 13", inst_can_select_align_view, 3, 4, 1, 1, 13, none, true},
      {"ring/spot: disc node 0", inst_can_select_ring_spot, 8, 23, 1, 1, 0, [](sysInfo& s) { s.ringSpot = 1; }, false},
      {"ring/spot: disc node 2", inst_can_select_ring_spot, 8, 23, 1, 1, 0, [](sysInfo& s) {
         s.ringSpot = 1;
         // For a CAN board this field must be exactly 1; a test for non-zero would wrongly accept
         // this row.
         s.ddRsAvail = 2;
       },
       false},
      {"ring/spot: disc node 1", inst_can_select_ring_spot, 8, 23, 1, 1, 0, [](sysInfo& s) {
         s.ringSpot = 1;
         s.ddRsAvail = 1;
       },
       true},
      {"ring/spot without the flag", inst_has_ring_spot, 3, 4, 1, 1, 13, none, false},
      {"shutter speed: VKTR any system", inst_has_shutter_speed, 1, 3, 6, 1, 0, none, true},
      {"shutter speed: CAN profiler", inst_has_shutter_speed, 8, 22, 6, 1, 0, none, true},
      {"shutter speed: CAN interferometer", inst_has_shutter_speed, 8, 23, 6, 1, 0, none, false},
      {"fixed shutter: config 3", inst_has_fixed_shutter, 8, 22, 1, 5, 0, [](sysInfo& s) { s.llc[0].config = 3; }, false},
      {"fixed shutter: config 5", inst_has_fixed_shutter, 8, 22, 1, 5, 0, [](sysInfo& s) { s.llc[0].config = 5; }, true},
      {"fixed shutter: not LED", inst_has_fixed_shutter, 8, 22, 1, 3, 0, [](sysInfo& s) { s.llc[0].config = 4; }, false},
      {"brush motor: system 11 without the flag", inst_has_brush_motor, 8, 11, 1, 1, 0, none, true},
      {"brush motor: system 22 without the flag", inst_has_brush_motor, 8, 22, 1, 1, 0, none, false},
      {"brush motor: system 22 with it", inst_has_brush_motor, 8, 22, 1, 1, 0, [](sysInfo& s) { s.useDualBrushMotor = 1; }, true},
      {"scan: no board", inst_supports_scan, 0, 7, 1, 1, 0, none, false},
      {"scan", inst_supports_scan, 1, 7, 1, 1, 0, none, true},
      {"pzt: no board", inst_has_pzt_shifter, 0, 6, 1, 1, 0, none, false},
      {"pzt", inst_has_pzt_shifter, 1, 6, 1, 1, 0, none, true},
      {"manual shutter 28", camera_has_manual_shutter, 8, 22, 28, 1, 0, none, true},
      {"manual shutter 29", camera_has_manual_shutter, 8, 22, 29, 1, 0, none, false},
      {"phase type 5", sys_type_is_phase_type, 1, 5, 1, 1, 0, none, false},
      {"phase type 6", sys_type_is_phase_type, 1, 6, 1, 1, 0, none, true},
      {"phase type 3", sys_type_is_phase_type, 1, 3, 1, 1, 0, none, false},
      {"pi scanner kind 2", inst_has_pi_scanner, 8, 22, 1, 1, 0, [](sysInfo& s) {
         // Static because the record keeps a pointer to it, which is used after this function has
         // returned.
         static sysPifoc p{};
         p.type = 2;
         s.pifoc = &p;
       },
       true},
      {"pi scanner without its record", inst_has_pi_scanner, 8, 22, 1, 1, 0, none, false},
      {"encoded zoom", inst_has_enc_zoom, 8, 23, 1, 1, 0, [](sysInfo& s) {
         static sysEncZoom z{};
         // The test looks at the lowest bit of config, and 3 has it set.
         z.config = 3;
         s.encZoom = &z;
       },
       true},
      {"rqi kind: attenuator", inst_is_rqi_kind, 8, 33, 1, 1, 0, none, true},
      {"wand needs its flag", inst_has_wand, 8, 23, 1, 1, 0, none, false},
      {"wave monitor", sys_type_is_wm_system, 8, 32, 1, 1, 0, none, true},
      {"frame list", sys_type_uses_frame_list, 1, 6, 1, 1, 0, none, true},
  };
  for (const T& t : rows) {
    SCOPED_TRACE(t.name);
    sysInfo si = Rec(t.board, t.system);
    si.cameraType = t.camera;
    si.lightType = t.light;
    si.boardVersion = uint8_t(t.version);
    t.extra(si);
    EXPECT_EQ(t.test(&si), t.expected);
    // Asked for every row, including those that expect true, so the answer for a missing record
    // does not depend on the test.
    EXPECT_FALSE(t.test(nullptr));
  }
  // Ring mode read from the board: 0 is ring mode.
  Board b(3, 4);
  // Without this flag the record has no ring/spot switch, and the answer would be false whatever
  // mode the board reports.
  b.rec->ringSpot = 1;
  b.sim.state.rs_mode = 0;
  EXPECT_TRUE(inst_is_in_ring_mode(b.rec));
  b.sim.state.rs_mode = 1;
  EXPECT_FALSE(inst_is_in_ring_mode(b.rec));
  b.rec->ringSpot = 0;
  EXPECT_FALSE(inst_is_in_ring_mode(b.rec));
  // Align mode read from the board.
  b.sim.state.av_mode = 1;
  // Starts at a value that is not a success code, so the 0 expected below proves that the call
  // writes it.
  int err = -1;
  EXPECT_EQ(inst_is_in_align_mode(b.rec, &err), 1);
  EXPECT_EQ(err, 0);
  sysInfo tarn = Rec(5, 14);
  CapturePrintf log;
  // Board 5 has no align/view reader. That gives 255 for "not known" and an error code but no log
  // line, unlike a reader that exists and fails.
  EXPECT_EQ(inst_get_av_mode(&tarn, &err), 255);
  EXPECT_EQ(err, ERR_BAD_PARAM);
  EXPECT_EQ(log.text(), "");
}

// Every board, system, option and version against the capability table written out again from
// its own words: a type number moved into or out of any set, or a limit moved by one, differs on
// some record.
TEST(InstCapability, EveryBoardAndSystemAgainstTheWrittenTable) {
  using Set = std::initializer_list<int>;
  const auto in = [](int v, Set set) { return std::find(set.begin(), set.end(), v) != set.end(); };
  // A Set only refers to its numbers. The arrays behind these named sets last as long as the names
  // do, to the end of the test, so the rows may capture them by reference.
  const Set avRqi = {4, 8, 18, 19, 27}, avCan = {23, 25, 26, 30, 32, 33},
            profiler = {11, 13, 22, 28, 29, 31, 34, 35};
  struct Row {
    const char* name;
    // Held as std::function so that a row can take either a plain function or a wrapper.
    // inst_has_auto_llc needs a wrapper because its result is compared with 0 to get a bool.
    std::function<bool(const sysInfo*)> test;
    std::function<bool(int b, int s, const sysInfo& si)> want;
  };
  const Row rows[] = {
      {"inst_has_auto_llc", [](const sysInfo* si) { return inst_has_auto_llc(si) != 0; },
       [&](int b, int s, const sysInfo&) { return b == 3 || (b == 8 && in(s, avCan)); }},
      {"inst_has_llc_range", inst_has_llc_range, [&](int b, int s, const sysInfo&) { return b == 5 || (b == 8 && in(s, profiler)); }},
      {"inst_has_fixed_shutter", inst_has_fixed_shutter,
       [&](int, int, const sysInfo& si) { return si.lightType == 5 && (si.llc[0].config & 4) != 0; }},
      {"inst_has_align_view", inst_has_align_view,
       [&](int b, int s, const sysInfo&) { return (b == 3 && in(s, avRqi)) || (b == 8 && in(s, avCan)); }},
      {"inst_can_select_align_view", inst_can_select_align_view,
       [&](int b, int s, const sysInfo& si) {
         // The version limit applies to board 3 only. Version 12 is refused there and 13 accepted,
         // while a CAN board is judged by its system alone.
         return (b == 3 && in(s, avRqi) && si.boardVersion > 12) || (b == 8 && in(s, avCan));
       }},
      {"inst_has_ring_spot", inst_has_ring_spot,
       [&](int b, int s, const sysInfo& si) {
         return si.ringSpot && ((b == 3 && in(s, {4, 8, 19, 27})) || (b == 8 && in(s, {23, 30, 32})));
       }},
      {"inst_can_select_ring_spot", inst_can_select_ring_spot,
       [&](int b, int s, const sysInfo& si) {
         // The two boards need different proof that the switch can be driven: board 3 a version
         // above 12, board 8 the value 1 in ddRsAvail. System 18 is missing from this set although
         // it has align/view.
         return si.ringSpot && ((b == 3 && in(s, {4, 8, 19, 27}) && si.boardVersion > 12) ||
                                (b == 8 && in(s, {23, 30, 32}) && si.ddRsAvail == 1));
       }},
      {"inst_has_shutter_speed", inst_has_shutter_speed,
       [&](int b, int s, const sysInfo& si) { return in(si.cameraType, {6, 8, 13}) && (b != 8 || in(s, profiler)); }},
      {"camera_has_manual_shutter", camera_has_manual_shutter,
       [&](int, int, const sysInfo& si) {
         // Camera 29 is the one gap between 19 and 31, which is why the range stops at 28 and the
         // last two are listed singly.
         return si.cameraType == 15 || (si.cameraType >= 19 && si.cameraType <= 28) || si.cameraType == 30 ||
                si.cameraType == 31;
       }},
      {"sys_type_uses_frame_list", sys_type_uses_frame_list,
       [&](int, int s, const sysInfo&) { return in(s, {3, 6, 7, 12, 13, 20, 22, 28, 29, 31, 34, 35}); }},
      {"inst_supports_scan", inst_supports_scan,
       [&](int b, int s, const sysInfo&) { return b != 0 && in(s, {5, 7, 11, 13, 16, 20, 22, 28, 31, 34}); }},
      {"inst_has_pi_scanner", inst_has_pi_scanner,
       [&](int b, int, const sysInfo& si) { return b == 8 && si.pifoc && (si.pifoc->type == 1 || si.pifoc->type == 2); }},
      {"inst_has_pi_scanner_kind1", inst_has_pi_scanner_kind1,
       [&](int b, int, const sysInfo& si) { return b == 8 && si.pifoc && si.pifoc->type == 1; }},
      {"inst_has_pi_scanner_kind2", inst_has_pi_scanner_kind2,
       [&](int b, int, const sysInfo& si) { return b == 8 && si.pifoc && si.pifoc->type == 2; }},
      {"inst_has_pzt_shifter", inst_has_pzt_shifter,
       [&](int b, int s, const sysInfo&) {
         return b != 0 && in(s, {4, 6, 7, 8, 12, 13, 14, 17, 18, 21, 23, 25, 26, 29, 35});
       }},
      {"inst_can_select_scan_mode", inst_can_select_scan_mode,
       [&](int b, int s, const sysInfo&) { return b != 0 && (s == 7 || s == 13); }},
      {"inst_has_beam_attenuator", inst_has_beam_attenuator,
       [&](int b, int s, const sysInfo&) { return b == 8 && in(s, {23, 30, 32, 33}); }},
      {"inst_is_rqi_kind", inst_is_rqi_kind,
       [&](int b, int s, const sysInfo&) { return b == 3 || (b == 8 && in(s, {23, 30, 32, 33})); }},
      {"inst_is_rqi_can", inst_is_rqi_can, [&](int b, int s, const sysInfo&) { return b == 8 && in(s, {23, 25, 30, 32}); }},
      {"sys_type_has_align_view", sys_type_has_align_view,
       [&](int, int s, const sysInfo&) { return in(s, {4, 8, 18, 19, 23, 25, 26, 27, 30, 32, 33}); }},
      {"inst_has_wand", inst_has_wand, [&](int b, int s, const sysInfo& si) { return b == 8 && si.useWand && in(s, avCan); }},
      {"inst_has_nd_wheel_llc", inst_has_nd_wheel_llc, [&](int b, int s, const sysInfo&) { return b == 8 && in(s, avCan); }},
      {"inst_uses_focus_ndw", inst_uses_focus_ndw, [&](int b, int, const sysInfo& si) { return b == 8 && si.useFocusNdw == 1; }},
      {"inst_has_llc", inst_has_llc,
       [&](int b, int s, const sysInfo& si) {
         // Board 8 is the case that depends on options. System 23 with light 1 needs useFocusNdw,
         // system 22 with light 1 has no control whatever that flag says, and light 5 is enough on
         // any system. Boards not named here, such as 0 and 7, have none.
         if (in(b, {1, 3, 5, 6})) return true;
         if (b == 8) return si.lightType == 5 || (in(s, avCan) && si.useFocusNdw == 1);
         if (b == 9) return s != 21;
         return false;
       }},
      {"inst_has_can_pifoc_ramps", inst_has_can_pifoc_ramps,
       [&](int b, int s, const sysInfo&) { return b == 8 && in(s, {11, 13, 22, 28, 31, 34}); }},
      {"inst_has_can_pzt_ramps", inst_has_can_pzt_ramps,
       [&](int b, int s, const sysInfo&) { return b == 8 && in(s, {23, 25, 26, 29, 35}); }},
      {"sys_type_is_wm_system", sys_type_is_wm_system, [&](int, int s, const sysInfo&) { return in(s, {19, 27, 30, 32, 33}); }},
      {"sys_type_is_phase_type", sys_type_is_phase_type,
       [&](int, int s, const sysInfo&) { return s >= 4 && s <= 35 && !in(s, {5, 9, 10, 11, 16, 20, 22, 24, 28, 31, 34}); }},
      {"sys_type_is_scan_profiler", sys_type_is_scan_profiler,
       [&](int, int s, const sysInfo&) { return in(s, {5, 7, 11, 13, 22, 28, 31, 34}); }},
      {"inst_has_llc_dialog", inst_has_llc_dialog,
       [&](int, int s, const sysInfo&) {
         return in(s, {5, 6, 7, 10, 11, 12, 13, 14, 15, 17, 20, 21, 22, 28, 29, 31, 34, 35});
       }},
      {"inst_has_enc_zoom", inst_has_enc_zoom,
       [&](int, int, const sysInfo& si) { return si.encZoom && (si.encZoom->config & 1); }},
      {"inst_has_brush_motor", inst_has_brush_motor,
       [&](int b, int s, const sysInfo& si) {
         // Systems 11 and 13 have the motor without any option; the other six need
         // useDualBrushMotor.
         return b == 8 && (s == 11 || s == 13 || (in(s, {22, 28, 29, 31, 34, 35}) && si.useDualBrushMotor));
       }},
      {"inst_is_can", inst_is_can, [&](int b, int, const sysInfo&) { return b == 8; }},
  };
  static sysPifoc pifoc[3]{};
  static sysEncZoom zoom[2]{};
  // The three records have types 0, 1 and 2. Type 0 is present but matches neither scanner kind,
  // which separates "has a record" from "has a scanner". The zoom configs 2 and 3 likewise differ
  // in the tested lowest bit.
  for (int k = 0; k < 3; ++k) pifoc[k].type = uint8_t(k);
  zoom[0].config = 2;
  zoom[1].config = 3;
  int differences = 0;
  // Makes 11 x 41 x 48 = 21648 records. Boards run to 10 and systems to 40, past the highest
  // numbers in the sets, so values outside the tables are tested too.
  for (int b = 0; b <= 10; ++b)
    for (int s = 0; s <= 40; ++s)
      for (int v = 0; v < 48; ++v) {
        sysInfo si = Rec(b, s);
        // The option fields are all derived from v. For v = 5: version 13, option 0, focus 1, disc
        // 2, light 1, config 5, scanner type 2 and zoom config 3. As 48 is 16 x 3, each pattern of
        // the four low bits meets each remainder by 3 exactly once.
        si.boardVersion = uint8_t(12 + (v & 1));
        const uint8_t option = (v >> 1) & 1;
        si.ringSpot = si.useWand = si.useDualBrushMotor = option;
        si.useFocusNdw = uint8_t((v >> 2) & 1);
        si.ddRsAvail = uint8_t(v % 3);
        si.lightType = v & 8 ? 5 : 1;
        si.llc[0].config = uint8_t(v % 8);
        // 48 consecutive values of v cover all the camera types 0 to 35 for each system.
        si.cameraType = (s + v) % 36;
        // A quarter of the records have no scanner record, and the next line drops the zoom record
        // for every fifth v, so the null checks inside the tests are exercised as well.
        si.pifoc = v % 4 == 3 ? nullptr : &pifoc[v % 3];
        si.encZoom = v % 5 == 4 ? nullptr : &zoom[v % 2];
        for (const Row& r : rows) {
          const bool got = r.test(&si), want = r.want(b, s, si);
          // Every difference is counted, but only the first 20 are printed. One wrong set member
          // can fail on many records and would flood the output.
          if (got != want && ++differences <= 20)
            ADD_FAILURE() << r.name << " board " << b << " system " << s << " camera " << si.cameraType << " light "
                          << si.lightType << " config " << int(si.llc[0].config) << " version "
                          << int(si.boardVersion) << " options " << int(option) << " focus "
                          << int(si.useFocusNdw) << " disc " << int(si.ddRsAvail) << ": " << got;
        }
      }
  EXPECT_EQ(differences, 0);  // A missing record answers false, whatever the test.
  for (const Row& r : rows) {
    EXPECT_FALSE(r.test(nullptr)) << r.name;
  }
}

// A reader that fails is logged under its own name and answered as not known.
TEST(InstCapability, AFailedAlignViewReadIsLoggedUnderItsReadersName) {
  struct Readers {
    // Puts back the board link's reader and leaves the CAN reader unset. As a destructor it also
    // runs when the ASSERT in the loop ends the test.
    ~Readers() { inst_set_av_mode_readers(&uz_av_mode, nullptr); }
  } restore;
  inst_set_av_mode_readers([](sysInfo*, int32_t*) { return int(ERR_INVALID_PARAM); },
                           [](sysInfo*, int32_t*) { return int(ERR_INVALID_PARAM); });
  const std::string name = tb_err_name(ERR_INVALID_PARAM);
  // Board 3 goes to the first reader and board 8 to the second. Both replacements fail in the same
  // way, so the name in the log has to come from the dispatcher's choice.
  for (auto [board, system, reader] : {std::tuple{3, 4, "uz_av_mode"}, std::tuple{8, 23, "can_get_av_mode"}}) {
    sysInfo si = Rec(board, system);
    CapturePrintf log;
    int err = 0;
    EXPECT_EQ(inst_get_av_mode(&si, &err), 255);
    EXPECT_EQ(err, ERR_INVALID_PARAM);
    const std::string line = std::string(reader) + " failed: " + name + "\n";
    // Only the end of the log is compared, so other lines may come before it. The size is asserted
    // first because the subtraction below is unsigned and would wrap round on a shorter log.
    ASSERT_GE(log.text().size(), line.size()) << reader;
    EXPECT_EQ(log.text().substr(log.text().size() - line.size()), line);
    err = -1;
    // The yes/no question turns the unknown mode 255 into 0, so a caller has to look at err to
    // tell "not in align mode" from "could not be read".
    EXPECT_EQ(inst_is_in_align_mode(&si, &err), 0);
    EXPECT_EQ(err, ERR_INVALID_PARAM);
  }
  EXPECT_EQ(ERR_BAD_PARAM, 46);
  // Without an align/view switch nothing is read and no error is answered.
  sysInfo plain = Rec(3, 5);
  // System 5 has no align/view on board 3. The failing readers are still installed, so any attempt
  // to read would leave an error and a log line instead of 0 and silence.
  int err = -1;
  CapturePrintf quiet;
  EXPECT_EQ(inst_is_in_align_mode(&plain, &err), 0);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(quiet.text(), "");
}

}  // namespace

namespace {

// Runs the scenario script through the script cache and returns its exit status. The input and
// output paths are marked as such, and extra is handed over as one string, empty when there are no
// further options.
int RunGenerator(const std::string& scenario, const std::string& out, const std::string& extra = "") {
  return run_python_cached(TS_MAKE_SCENARIO, {script_input(scenario), script_output(out), extra}).status;
}

// The generator writes both sides from one scenario: the program's calibration file and the
// simulated board's settings; switched on against each other they agree.
TEST(Scenario, CalibrationAndBoardAgreeByConstruction) {
  TempDir dir;
  ASSERT_EQ(RunGenerator(std::string(TS_SCENARIOS) + "/sim_instrument.ini", dir.path(), "--cal-name SimInstrument.cal"), 0);
  // The generated file must equal the stored one byte for byte, so a change to the scenario or to
  // the generator's output needs the stored calibration file renewed as well.
  EXPECT_EQ(Slurp(dir / "SimInstrument.cal"), Slurp(std::string(TS_CFG_DIR) + "/SimInstrument.cal"));

  struct S {
    const char* extra;  // lines added to the scenario's board section
    int result;
  };
  // The added lines alter the board's side only, leaving the calibration file as it was. That is
  // how a scenario gives a board that disagrees with its file.
  const S rows[] = {{"", 0}, {"eeprom_serial = 100002\n", ERR_SB_INST_CONFIG}, {"eeprom_camera = 13\n", ERR_SB_INST_CONFIG}};
  for (const S& r : rows) {
    SCOPED_TRACE(r.extra);
    const std::string scenario = dir / "scenario.ini";
    {
      // The inner block closes the stream, which writes the text to disk before the generator
      // reads it. Appending at the end works as long as the board section is the last in the file.
      std::ofstream out(scenario);
      out << Slurp(std::string(TS_SCENARIOS) + "/vktr_pmi.ini") << r.extra;
    }
    ASSERT_EQ(RunGenerator(scenario, dir / "out"), 0);
    sysInfo* si = &sysInfoTable[0];
    ASSERT_EQ(syscal_read_record(si, (dir / "out/simvktr.1").c_str()), 0);
    EXPECT_EQ(si->board_type, 1);
    // The clock and board are declared before the port that uses them, so they are destroyed after
    // it.
    SimClock clock;
    SimBoard board(1);
    std::string port;
    ASSERT_TRUE(sim_board_settings((dir / "out/sim_board.ini").c_str(), &board, &port));
    EXPECT_EQ(port, "COM4");
    SimBoardPort served(&board, &clock);
    // The configuration's map from the port name to the simulated board's terminal.
    sio_set_device(4, served.slave_path().c_str());
    // The device layer is started and COM4 is mapped before the link is opened, because opening
    // looks the port up by its number.
    ASSERT_EQ(dev_init_cntrl(0), 0);
    ASSERT_EQ(ur_initUZ(si), 0);
    CapturePrintf log;
    EXPECT_EQ(inst_check_eeprom(si, 1), r.result) << log.text();
    int32_t version = 0, p12 = 0, p200 = 0;
    EXPECT_EQ(uz_read_sw_version(si, &version), 0);
    // The version read over the link must equal the one from the calibration file, another value
    // that the generator writes to both sides.
    EXPECT_EQ(version, si->boardVersion);
    EXPECT_EQ(uz_read_adc_p12(si, &p12), 0);
    EXPECT_EQ(uz_read_adc_p200(si, &p200), 0);
    EXPECT_TRUE(p12 >= 197 && p12 <= 210) << p12;
    EXPECT_TRUE(p200 >= 159 && p200 <= 228) << p200;
    // The link is closed while the simulated port still exists. Clearing the map and the record
    // afterwards lets the next row reuse COM4 and the same table entry.
    EXPECT_EQ(ur_closeUZ(si_comm_port(si)), 0);
    sio_set_device(4, nullptr);
    syscal_reset(si);
  }
}

}  // namespace

namespace {

// The board program serves a scenario's board on a terminal whose path it prints; the link
// opens it through the COM map.
TEST(Scenario, BoardProgramServesTheGeneratedBoard) {
  TempDir dir;
  ASSERT_EQ(RunGenerator(std::string(TS_SCENARIOS) + "/vktr_pmi.ini", dir.path()), 0);
  // Two pipes join the test to the board program: one feeds its standard input and is used only to
  // end it, the other carries the line it prints.
  int to_board[2], from_board[2];
  ASSERT_EQ(pipe(to_board), 0);
  ASSERT_EQ(pipe(from_board), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(to_board[0], 0);
    dup2(from_board[1], 1);
    // The child has to drop its copy of this write end. Otherwise its own standard input would
    // stay open and it would not see the end of input when the test closes the pipe.
    close(to_board[1]);
    close(from_board[0]);
    const std::string settings = dir / "sim_board.ini";
    execl(TS_SIM_BOARD, TS_SIM_BOARD, settings.c_str(), static_cast<char*>(nullptr));
    // Reached only if the program could not be started. _exit skips destructors and exit handlers,
    // so the child does not run the parent's clean-up or flush its buffered output a second time.
    _exit(127);
  }
  // The parent lets go of the child's ends. If it kept the write end of from_board, the read loop
  // below would wait for ever after a child that died without printing.
  close(to_board[0]);
  close(from_board[1]);
  char line[512] = {};
  // Reads a byte at a time until a newline, the end of input or 511 characters, leaving room for
  // the terminator. The terminator then replaces the newline.
  size_t n = 0;
  while (n < sizeof line - 1 && read(from_board[0], line + n, 1) == 1 && line[n] != '\n') ++n;
  line[n] = 0;
  std::istringstream words(line);
  std::string com, path;
  words >> com >> path;
  EXPECT_EQ(com, "COM4");
  // The path is empty when the program failed to start or printed nothing, and there is then no
  // terminal to map to COM4.
  ASSERT_FALSE(path.empty());
  sio_set_device(4, path.c_str());
  sysInfo* si = &sysInfoTable[2];
  ASSERT_EQ(syscal_read_record(si, (dir / "simvktr.1").c_str()), 0);
  ASSERT_EQ(dev_init_cntrl(0), 0);
  ASSERT_EQ(ur_initUZ(si), 0);
  EXPECT_EQ(inst_check_eeprom(si, 1), 0);
  EXPECT_EQ(ur_closeUZ(si_comm_port(si)), 0);
  sio_set_device(4, nullptr);
  syscal_reset(si);
  close(to_board[1]);  // the board program ends with its input
  int status = -1;
  // Must follow the close of to_board[1], or the test and the board program would wait for each
  // other. The reading end of from_board stays open until the program has ended, so late output
  // cannot kill it with a broken pipe.
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(from_board[0]);
}

}  // namespace

}  // namespace inst_dispatch_test
