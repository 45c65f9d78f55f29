// The Nova controller's serial line against the simulated controller on a pseudo terminal: the
// checksum, the sender's retries, the reader's modes as a table of line sequences, the port
// operations and the command names. Time is the simulation's: a silent line costs its time-outs
// and nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors.h"
#include "nova_rig.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace nova_link_test {

namespace {

// Copies the whole string by its iterators, so control bytes such as 0x06 and 0x15 reach the port
// unchanged.
std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(NovaLink, ChecksumOfTheStatusRequestEmptyTextAndWrapAround) {
  // "RS ": 0x52 + 0x53 + 0x20 = 0xC5, low six bits 0x05, plus 0x40: 'E'.
  EXPECT_EQ(mc_nova_checksum("RS ", 3), 'E');
  // With nothing to sum, the low six bits are 0 and the added 0x40 alone gives '@'.
  EXPECT_EQ(mc_nova_checksum("", 0), '@');
  // 0x06 plus 0x40 is 0x46, 'F', which is why the acknowledgement lines below read 0x06, 'F', CR.
  EXPECT_EQ(mc_nova_checksum("\x06", 1), 'F');
  // 0xFF + 0xFF wraps to 0xFE: low six bits 0x3E, plus 0x40 = 0x7E.
  EXPECT_EQ(mc_nova_checksum("\xff\xff", 2), '~');
}

// Each case runs on a fresh rig whose simulated controller is told how to misbehave. The table
// pins the limit of five transmissions: four refusals still leave one more try, while a fifth ends
// the call with ERR_MC_RECV_FAILED instead of ERR_MC_NAK.
TEST(NovaLink, SenderFramesRetriesAndNotesAnEmergency) {
  struct Case {
    const char* name;
    int naks;
    // An emergency stop ahead of the acknowledgement does not fail the command: the result stays 0
    // after one transmission, and the stop shows in the state alone.
    int estop_before_ack;
    int result;
    size_t transmissions;
    int32_t state;
  } const cases[] = {
      {"accepted at once", 0, 0, 0, 1, MC_STATE_READY},
      {"four refusals then accepted", 4, 0, 0, 5, MC_STATE_READY},
      {"five refusals", 5, 0, ERR_MC_RECV_FAILED, 5, MC_STATE_READY},
      {"emergency stop before the acknowledgement", 0, 1, 0, 1, MC_STATE_KILL_SWITCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NovaRig rig;
    mcInfo* mc = rig.open_link();
    rig.nova().faults.nak = c.naks;
    rig.nova().faults.estop_before_ack = c.estop_before_ack;
    char cmd[8] = "RS ";
    // Starts as READY because the cases without an emergency expect to find that value still there
    // afterwards.
    int32_t state = MC_STATE_READY;
    EXPECT_EQ(mc_nova_send_cmd(mc, cmd, &state), c.result);
    EXPECT_EQ(state, c.state);
    ASSERT_EQ(rig.nova().raw.size(), c.transmissions);
    // On the wire a command is its text, the checksum character and LF. A retry must repeat that
    // same line, not add a second checksum to it.
    for (const std::string& line : rig.nova().raw) EXPECT_EQ(line, "RS E\n");
  }
}

// Every case feeds raw lines to a fresh link and makes one mc_nova_read_msg call. Apart from the
// deliberately wrong 'G' and the empty line, the lines carry correct checksums, so a refusal comes
// from the line's code or length. For example "ZZ what" sums to 648, low six bits 8, which gives
// 'H'.
TEST(NovaLink, ReaderModesOverLineSequences) {
  // The literal is split because a hex escape takes as many hex digits as follow: "\x06F" would be
  // the single byte 0x6F. 'G' and 'U' are not hex digits, so the other lines need no split.
  const std::string ack = "\x06" "F\r";
  struct Case {
    const char* name;
    std::string lines;
    int mode;
    // The two-letter code handed to the reader, which matters when a reply is awaited: an RR line
    // is refused while RS is expected.
    const char* code;
    int result;
    int32_t state;
    const char* line;       // what the buffer holds after a successful read
    // The code the reader writes back in event mode; null where the case does not check it.
    const char* event_code;
    bool rest_discarded;    // nothing of the sequence is left to read
  } const cases[] = {
      {"acknowledgement", ack, MC_NOVA_READ_ACK, "", 0, 0, nullptr, nullptr, true},
      {"acknowledgement with a wrong checksum", "\x06G\r", MC_NOVA_READ_ACK, "", ERR_MC_RECV_FAILED, 0, nullptr, nullptr, true},
      {"refusal", "\x15U\r", MC_NOVA_READ_ACK, "", ERR_MC_NAK, 0, nullptr, nullptr, true},
      {"report and key dropped before the acknowledgement", "RP 1 2 3 4 5 6W\rRF 2 J\r" + ack, MC_NOVA_READ_ACK, "", 0, 0,
       nullptr, nullptr, true},
      {"emergency stop then acknowledgement", "EPU\r" + ack, MC_NOVA_READ_ACK, "", 0, MC_STATE_KILL_SWITCH, nullptr,
       nullptr, true},
      {"needs reset then acknowledgement", "ELQ\r" + ack, MC_NOVA_READ_ACK, "", 0, MC_STATE_NEEDS_RESET, nullptr,
       nullptr, true},
      {"unknown line discards what follows", "ZZ whatH\r" + ack, MC_NOVA_READ_ACK, "", ERR_MC_RECV_FAILED, 0, nullptr,
       nullptr, true},
      {"empty line", "\r", MC_NOVA_READ_ACK, "", ERR_MC_RECV_FAILED, 0, nullptr, nullptr, true},
      {"silence", "", MC_NOVA_READ_ACK, "", ERR_MC_RECV_TIMEOUT, 0, nullptr, nullptr, true},
      {"awaited reply after a report", "RP 1 2 3 4 5 6W\rRR 2 3 i\r", MC_NOVA_READ_REPLY, "RR", 0, 0, "RR 2 3 i", nullptr,
       true},
      {"reply of another command", "RR 2 3 i\r", MC_NOVA_READ_REPLY, "RS", ERR_MC_RECV_FAILED, 0, nullptr, nullptr, true},
      {"event: emergency stop", "EPU\r", MC_NOVA_READ_EVENT, "", 0, MC_STATE_KILL_SWITCH, nullptr, "EP", true},
      {"event: needs reset", "ELQ\r", MC_NOVA_READ_EVENT, "", 0, MC_STATE_NEEDS_RESET, nullptr, "EL", true},
      {"event: position report", "RP 1 2 3 4 5 6W\r", MC_NOVA_READ_EVENT, "", 0, 0, "RP 1 2 3 4 5 6W", "RP", true},
      {"event: unknown line discards what follows", "ZZ whatH\rEPU\r", MC_NOVA_READ_EVENT, "", ERR_MC_RECV_FAILED, 0,
       nullptr, nullptr, true},
      // CR LF: the reply ends at the CR; the LF waits as the start of the next read.
      {"reply ended by CR LF", "RR 2 3 i\r\n", MC_NOVA_READ_REPLY, "RR", 0, 0, "RR 2 3 i", nullptr, false},
      // A line too long for the buffer is read to its end and refused; the next line is whole.
      {"line over 80 characters", "RF" + std::string(88, ' ') + "X\r" + ack, MC_NOVA_READ_ACK, "", ERR_MC_RECV_FAILED,
       0, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NovaRig rig;
    mcInfo* mc = rig.open_link();
    // The silence case sends nothing, so the read has to run into its time-out.
    if (!c.lines.empty()) rig.port().send_bytes(bytes(c.lines));
    char line[kNovaLineSize] = {};
    // The code goes in for a reply and comes out for an event, so it needs a writable buffer with
    // room for the terminator. The second character is read only when the first is not NUL, since
    // an empty literal has nothing behind its terminator.
    char code[3] = {c.code[0], c.code[0] ? c.code[1] : '\0', '\0'};
    // Neither a line's length nor the -1 reported for a dropped line, so a length the reader never
    // wrote would show.
    int length = -2;
    int32_t state = 0;
    const double before = rig.clock().now();
    EXPECT_EQ(mc_nova_read_msg(mc, line, &length, c.mode, code, &state), c.result);
    EXPECT_EQ(state, c.state);
    if (c.line) {
      EXPECT_STREQ(line, c.line);
      // The line and its length keep the checksum character but not the CR: "RR 2 3 i" is 8 long,
      // with 'i' as the checksum of "RR 2 3 ".
      EXPECT_EQ(length, int(std::string(c.line).size()));
    }
    if (c.event_code) { EXPECT_STREQ(code, c.event_code); }
    // The wait is measured on the virtual clock, which must move on by at least two simulated
    // seconds before the reader gives up.
    if (c.result == ERR_MC_RECV_TIMEOUT) { EXPECT_GE(rig.clock().now() - before, 2.0); }
    int32_t waiting = -1;
    ASSERT_EQ(sio_bytes_available(int32_t(mc->comm_handle), &waiting), 0);
    // Checked after failures too, because a leftover line would be taken as the answer to the next
    // command. Where the flag is false the count is not looked at.
    if (c.rest_discarded) { EXPECT_EQ(waiting, 0); }
  }
}

// Four exchanges show the pattern twice: success, failure, success, failure. A failed exchange
// therefore does not spoil the one after it.
TEST(NovaLink, CrLfLineEndsFailEveryOtherExchange) {
  NovaRig rig;
  mcInfo* mc = rig.open_link();
  rig.nova().faults.crlf = true;
  std::vector<int> results;
  for (int i = 0; i < 4; ++i) {
    char cmd[8] = "PD ";
    int32_t state = 0;
    results.push_back(mc_nova_send_cmd(mc, cmd, &state));
  }
  // The LF left behind each acknowledgement is the empty line the next exchange reads first.
  EXPECT_EQ(results, (std::vector<int>{0, ERR_MC_RECV_FAILED, 0, ERR_MC_RECV_FAILED}));
}

// 120 characters and a CR overrun the line buffer, and the reader must report this instead of
// writing past the end.
TEST(NovaLink, OverlongLineIsLogged) {
  NovaRig rig;
  mcInfo* mc = rig.open_link();
  rig.port().send_bytes(bytes(std::string(120, 'A') + "\r"));
  CapturePrintf cap;
  char line[kNovaLineSize];
  int length = 0;
  int32_t state = 0;
  // Acknowledgement mode accepts a null code pointer, as there is no code to compare or return.
  EXPECT_EQ(mc_nova_read_msg(mc, line, &length, MC_NOVA_READ_ACK, nullptr, &state), ERR_MC_RECV_FAILED);
  // -1 marks that the buffer holds no usable line.
  EXPECT_EQ(length, -1);
  EXPECT_NE(cap.text().find("mc_nova_read_msg: line longer than 79 characters dropped\n"), std::string::npos);
}

TEST(NovaLink, PortOperations) {
  NovaRig rig;
  mcInfo* mc = rig.open_link();
  EXPECT_NE(mc->comm_handle, -1);
  // Waiting bytes and the line's error flags (a pseudo terminal keeps no error counters).
  rig.port().send_bytes(bytes("EPU\r"));
  // The bytes cross the pseudo terminal in real time, not on the virtual clock, so without this
  // wait the count below could be taken too early.
  rig.await_arrival();
  // Starts at a value other than 0 so that the check proves the call wrote it.
  uint32_t errors = 99;
  int32_t waiting = 0;
  ASSERT_EQ(sio_comm_status(int32_t(mc->comm_handle), &errors, &waiting), 0);
  EXPECT_EQ(errors, 0u);
  // 'E', 'P', the checksum 'U' and the CR.
  EXPECT_EQ(waiting, 4);
  // Drops the unread input but keeps the port open, as the next status call on the same handle
  // shows.
  EXPECT_EQ(mc_flush_comm_nova(mc->comm_handle), 0);
  ASSERT_EQ(sio_comm_status(int32_t(mc->comm_handle), &errors, &waiting), 0);
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(sio_comm_status(-1, &errors, &waiting), 1);

  EXPECT_EQ(mc_close_comm_nova(rig.si(), mc), 0);
  EXPECT_EQ(mc->comm_handle, -1);
  // Closing a port that is already closed succeeds, so callers need not track whether it was open.
  EXPECT_EQ(mc_close_comm_nova(rig.si(), mc), 0);
  {
    CapturePrintf cap;
    EXPECT_EQ(mc_open_comm_nova(rig.si(), "/nonexistent/tty", 1, 0), ERR_MC_COMM);
    EXPECT_NE(cap.text().find("mc_open_comm_nova() error opening /nonexistent/tty err=121\n"), std::string::npos);
    EXPECT_EQ(mc->comm_handle, -1);
  }
  {
    // A file that opens but is no serial line: its set-up fails and the port is closed again, so
    // the same file opens (and fails the same way) once more and no descriptor is left behind.
    TempDir dir;
    const std::string file = dir / "not_a_tty";
    // The temporary stream closes at the end of this statement, so its descriptor is gone before
    // the count is taken.
    std::ofstream(file) << "x";
    const auto open_descriptors = [] {
      // Listing the directory opens a descriptor of its own. It is present in both counts, so the
      // comparison still holds.
      return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    const auto before = open_descriptors();
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      CapturePrintf cap;
      EXPECT_EQ(mc_open_comm_nova(rig.si(), file.c_str(), 1, 0), ERR_MC_COMM);
      EXPECT_NE(cap.text().find("mc_open_comm_nova() error opening " + file + " err=124\n"), std::string::npos)
          << cap.text();
      EXPECT_EQ(mc->comm_handle, -1);
    }
    EXPECT_EQ(open_descriptors(), before);
  }
  // With another controller kind in the record, both calls must refuse before touching a port.
  mc->kind = MC_KIND_TSX;
  EXPECT_EQ(mc_open_comm_nova(rig.si(), "COM7", 1, 0), ERR_MC_WRONG_MC);
  EXPECT_EQ(mc_close_comm_nova(rig.si(), mc), ERR_MC_WRONG_MC);
  // Put back before the rig's destructor passes the record on to be reset and freed.
  mc->kind = MC_KIND_NOVA;
}

// The lookup goes by the first two characters, so "RS 1 2" is found as RS with its arguments
// ignored. Unknown, blank and empty codes share one name, MC_INVALID_CMD, instead of a null
// pointer.
TEST(NovaLink, CommandNames) {
  struct Case {
    const char* code;
    const char* name;
  } const cases[] = {{"ZH", "MC_Z_AXIS_HOME_CMD"}, {"AA", "MC_AXIS_ACCEL_CMD"}, {"AP", "MC_SET_AXIS_POSREP_CMD"},
                     {"RS 1 2", "MC_GET_STATUS_CMD"}, {"QQ", "MC_INVALID_CMD"}, {"  ", "MC_INVALID_CMD"},
                     {"", "MC_INVALID_CMD"}};
  for (const Case& c : cases) EXPECT_STREQ(mc_nova_cmd_name(c.code), c.name) << c.code;
  // The whole vocabulary, in the order of the table.
  const Case vocabulary[] = {
      {"AA", "MC_AXIS_ACCEL_CMD"}, {"AS", "MC_AXIS_SS_RATE_CMD"}, {"AR", "MC_AXIS_RATE_CMD"},
      {"MM", "MC_AXIS_MOVE_MODE_CMD"}, {"FE", "MC_ENABLE_FKEY_CMD"}, {"FD", "MC_DISABLE_FKEY_CMD"},
      {"JE", "MC_ENABLE_JOYSTICK_CMD"}, {"JD", "MC_DISABLE_JOYSTICK_CMD"}, {"PE", "MC_ENABLE_POS_REPORT_CMD"},
      {"PD", "MC_DISABLE_POS_REPORT_CMD"}, {"MV", "MC_MOVE_AXIS_CMD"}, {"FH", "MC_FIND_AXIS_HOME_CMD"},
      {"GH", "MC_GO_AXIS_HOME_CMD"}, {"ST", "MC_STOP_AXIS_CMD"}, {"RS", "MC_GET_STATUS_CMD"},
      {"RP", "MC_GET_AXES_POS_CMD"}, {"RR", "MC_GET_REVISION_CMD"}, {"RE", "MC_GET_ERRNO_CMD"},
      {"JN", "MC_EE_JOY_CMD"}, {"ZD", "MC_EE_Z_DIV_CMD"}, {"GA", "MC_EE_GOT_AXIS_CMD"}, {"GE", "MC_EE_GOT_ENC_CMD"},
      {"HT", "MC_EE_HOME_TYPE_CMD"}, {"GL", "MC_EE_GOT_LMTS_CMD"}, {"LD", "MC_EE_LMT_DELAY_CMD"},
      {"LP", "MC_EE_LMT_POL_CMD"}, {"HD", "MC_EE_HOME_DIR_CMD"}, {"DV", "MC_EE_DR_VCC_CMD"},
      {"DR", "MC_EE_DR_REV_CMD"}, {"PR", "MC_EE_PROG_REV_CMD"}, {"MR", "MC_EE_MAN_REV_CMD"},
      {"DO", "MC_EE_DR_ON_CMD"}, {"DF", "MC_EE_DR_OFF_CMD"}, {"DL", "MC_EE_DR_LOW_CMD"},
      {"SC", "MC_EE_STK_CROSS_CMD"}, {"SK", "MC_EE_STK_K_CMD"}, {"MS", "MC_EE_MAN_SS_CMD"},
      {"MA", "MC_EE_MAN_ACCEL_CMD"}, {"PS", "MC_EE_PROG_SS_CMD"}, {"PA", "MC_EE_PROG_ACCEL_CMD"},
      {"AL", "MC_EE_AVOID_LO_CMD"}, {"AH", "MC_EE_AVOID_HI_CMD"}, {"MU", "MC_EE_MULT_CMD"},
      {"PT", "MC_EE_PD_TIME_CMD"}, {"NM", "MC_EE_NAME_CMD"}, {"EK", "MC_EE_ENC_RES_CMD"},
      {"SD", "MC_EE_STK_DEAD_CMD"}, {"ER", "MC_EE_ENC_REV_CMD"}, {"SA", "MC_EE_STOP_ACCEL_CMD"},
      {"IA", "MC_EE_INIT_AXIS_CMD"}, {"HL", "MC_EE_HOME_LOC_CMD"}, {"JZ", "MC_EE_JOY_ZERO_CMD"},
      {"PV", "MC_EE_PROG_RATE_CMD"}, {"ZR", "MC_EE_Z_RANGE_CMD"}, {"MC", "MC_MOTION_CHIP_CMD"},
      {"FR", "MC_EE_FINE_RATE_CMD"}, {"BL", "MC_EE_BACKLASH_CMD"}, {"FK", "MC_FKEY_CMD"},
      {"RC", "MC_GET_CONFIG_CMD"}, {"CF", "MC_SET_CONFIG_CMD"}, {"HS", "MC_AXIS_HOME_STATE_CMD"},
      {"ZH", "MC_Z_AXIS_HOME_CMD"}, {"SF", "MC_SET_AXIS_CONFIG_CMD"}, {"GC", "MC_GET_AXIS_CONFIG_CMD"},
      {"AJ", "MC_SET_AXIS_JOY_CMD"}, {"JL", "MC_SET_LEFT_JOY_CMD"}, {"AP", "MC_SET_AXIS_POSREP_CMD"}};
  // Catches a row lost from the list above, which the loop alone would not notice.
  ASSERT_EQ(std::size(vocabulary), 67u);
  for (const Case& c : vocabulary) EXPECT_STREQ(mc_nova_cmd_name(c.code), c.name) << c.code;
}

}  // namespace

}  // namespace nova_link_test
