// The MicroLYNX driver against the simulated controller on its pseudo terminal: the command
// exchange with and without the echo, escapes and silence, over-long replies and failed
// transfers; the status bits and the order of their queries; the joystick hand-over, homing and
// moves with their refusals, the dead band and the Z-stop; the initialisation of a moving axis.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "core/system/serial_port.h"
#include "microlynx_rig.h"
#include "support/capture_printf.h"

namespace microlynx_test {

namespace {

using Commands = std::vector<std::string>;
const std::string kEsc = "\x1B";

// This is a plain substring search, so the text may match anywhere in the log, even in the middle
// of a line.
bool has(const std::string& log, const std::string& line) { return log.find(line) != std::string::npos; }

TEST(MicroLynx, OpensAt9600WithXonXoffAndRefusesWhatItCannotReach) {
  MicroLynxRig rig;
  ASSERT_EQ(pi_microlynx_open(&rig.si), 0);
  sioState st{};
  ASSERT_EQ(sio_get_state(rig.si.posInstrHandle, &st), 0);
  EXPECT_EQ(st.BaudRate, 9600);
  EXPECT_EQ(st.ByteSize, 8);
  EXPECT_TRUE(st.fOutX && st.fInX);
  EXPECT_EQ(pi_microlynx_close(&rig.si), 0);
  // The handle goes back to -1, the value the record checks below treat as a closed port.
  EXPECT_EQ(rig.si.posInstrHandle, -1);

  CapturePrintf log;
  sysInfo none{};
  none.posInstrHandle = -1;
  none.posInstrType = kMicrolynxKind;
  none.posInstrNames[0] = si_strdup("/nonexistent/tty");
  // The caller gets the general communication error, while the log keeps the more exact cause from
  // the serial layer.
  EXPECT_EQ(pi_microlynx_open(&none), ERR_POS_INSTR_COMM);
  EXPECT_EQ(none.posInstrHandle, -1);
  EXPECT_TRUE(has(log.text(), "pi_microlynx_open() error: ERR_CANT_OPEN_SERIAL"));
  si_free_text(&none.posInstrNames[0]);

  // The record checks, in their order, for every operation; open and close skip the port check.
  uint32_t status = 0;
  int32_t pos = 0;
  char answer[8];
  // This record has both a wrong kind and a closed port. Getting ERR_INVALID_PARAM for it shows
  // that the kind is checked before the port.
  sysInfo other{};
  other.posInstrType = 3, other.posInstrHandle = -1;
  sysInfo closed{};
  closed.posInstrType = kMicrolynxKind, closed.posInstrHandle = -1;
  // The table holds plain function pointers so that operations with different arguments can share
  // one loop. Only lambdas without captures convert to these, which is why the output buffers are
  // reached through the static pointers below.
  struct Op {
    const char* name;
    int (*call)(sysInfo*);
  };
  static uint32_t* s_status = &status;
  static int32_t* s_pos = &pos;
  static char* s_answer = answer;
  const Op ops[] = {
      {"init", pi_microlynx_init},
      {"reset", pi_microlynx_reset},
      {"abort", pi_microlynx_abort},
      {"joyon", pi_microlynx_joyon},
      {"joyoff", pi_microlynx_joyoff},
      {"home", pi_microlynx_home},
      {"status", [](sysInfo* s) { return pi_microlynx_status(s, s_status, 127); }},
      {"pos", [](sysInfo* s) { return pi_microlynx_pos(s, s_pos); }},
      {"move", [](sysInfo* s) { return pi_microlynx_move(s, 10); }},
      {"get_info", [](sysInfo* s) { return pi_microlynx_get_info(s, "TITLE", s_answer, 8); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    EXPECT_EQ(op.call(nullptr), ERR_SYS_INFO_NOT_AVAIL);
    EXPECT_EQ(op.call(&other), ERR_INVALID_PARAM);
    EXPECT_EQ(op.call(&closed), ERR_NO_POSITION_INSTR);
  }
  EXPECT_EQ(pi_microlynx_open(nullptr), ERR_SYS_INFO_NOT_AVAIL);
  EXPECT_EQ(pi_microlynx_open(&other), ERR_INVALID_PARAM);
  EXPECT_EQ(pi_microlynx_close(&other), ERR_INVALID_PARAM);
  // Closing a closed port succeeds, so the rig's destructor can close again after a test that has
  // already done so.
  EXPECT_EQ(pi_microlynx_close(&closed), 0);
  EXPECT_TRUE(has(log.text(), "pi_microlynx_pos() error: ERR_NO_POSITION_INSTR"));
}

// The words true and false count in either case. Other text gives its leading number, so "12abc"
// is 12, and text without one, or an empty reply, is 0.
TEST(MicroLynx, ReplyValues) {
  const struct {
    const char* text;
    int32_t value;
  } rows[] = {{"true", 1}, {"TRUE", 1}, {"False", 0}, {"1", 1}, {"0", 0}, {"257", 257},
              {"12abc", 12}, {"abc", 0}, {"", 0}, {"-3", -3}};
  for (const auto& r : rows) EXPECT_EQ(pi_microlynx_bool(r.text), r.value) << r.text;
}

// The exchange's cases, each seen in what the controller received and what the driver answered.
TEST(MicroLynx, CommandExchange) {
  // Reading the position takes two exchanges, first whether the axis is homed and then the
  // position. The two counts therefore tell where a read ended: 1 and 0 means that the first
  // exchange failed and the position was never asked for, while 3 and 3 means that each query was
  // repeated for want of an echo.
  struct Row {
    const char* what;
    bool echo, prompt, silent;
    int long_replies;
    int result;           // of pi_microlynx_pos
    int32_t position;     // read when it succeeds
    int hm_set_asked, pos_asked;
  };
  const Row rows[] = {
      {"echo, then the answer and a prompt", true, true, false, 0, 0, 1234, 1, 1},
      {"echo without a prompt", true, false, false, 0, 0, 1234, 1, 1},
      {"no echo: asked three times, the third reply whole", false, true, false, 0, 0, 1234, 3, 3},
      {"no reply: fails on the first exchange", true, true, true, 0, ERR_MICROLYNX_NO_RESP, 0, 1, 0},
      {"a reply over 127 characters fails the exchange", true, true, false, 1, ERR_POS_INSTR_COMM, 0, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MicroLynxRig rig;
    // The port is opened with the controller still in its default behaviour, and the row's faults
    // are set afterwards, so they bear on the position read alone.
    rig.ready(1234);
    rig.ml.echo = r.echo, rig.ml.prompt = r.prompt, rig.ml.silent = r.silent;
    rig.ml.long_replies = r.long_replies;
    CapturePrintf log;
    // The start value differs from the expected 1234, so a successful read must really have
    // written the result.
    int32_t pos = -1;
    EXPECT_EQ(pi_microlynx_pos(&rig.si, &pos), r.result);
    if (!r.result) { EXPECT_EQ(pos, r.position); }
    EXPECT_EQ(rig.ml.count("Print HM_SET"), r.hm_set_asked);
    EXPECT_EQ(rig.ml.count("Print POS"), r.pos_asked);
    if (r.result) {
      // A failure is logged twice, by the exchange itself and by the operation that called it.
      EXPECT_TRUE(has(log.text(), std::string("microlynx_command_response() error: ") + tb_err_name(r.result)));
      EXPECT_TRUE(has(log.text(), std::string("pi_microlynx_pos() error: ") + tb_err_name(r.result)));
    }
    if (r.long_replies) {
      // The rest of the long line was read and dropped: the next exchange is clean.
      rig.ml.received.clear();
      EXPECT_EQ(pi_microlynx_pos(&rig.si, &pos), 0);
      EXPECT_EQ(pos, 1234);
      EXPECT_EQ(rig.ml.received, (Commands{"Print HM_SET", "Print POS"}));
    }
  }
  // Escapes need no reply; the next plain command without one fails at once.
  MicroLynxRig rig;
  rig.ready();
  rig.ml.silent = true;
  EXPECT_EQ(pi_microlynx_abort(&rig.si), ERR_MICROLYNX_NO_RESP);
  // The four escapes go out without waiting for an answer, so LIM_SET is the first command to
  // notice the silence. It is sent once and not repeated, unlike a command whose reply merely
  // lacks the echo.
  EXPECT_EQ(rig.ml.received, (Commands{kEsc, kEsc, kEsc, kEsc, "LIM_SET"}));
}

TEST(MicroLynx, FailedTransferIsACommunicationError) {
  MicroLynxRig rig;
  rig.ready();
  CapturePrintf log;
  // The real descriptor is put back at the end so that the rig's destructor closes the port it
  // opened and not number 999.
  const int32_t saved = rig.si.posInstrHandle;
  rig.si.posInstrHandle = 999;  // no such descriptor: every transfer fails
  EXPECT_EQ(pi_microlynx_reset(&rig.si), ERR_POS_INSTR_COMM);
  // Reset already fails while clearing the input buffer, before any command is exchanged.
  EXPECT_TRUE(has(log.text(), "microlynx_clear_buffer() error: ERR_POS_INSTR_COMM"));
  EXPECT_TRUE(has(log.text(), "pi_microlynx_reset() error: ERR_POS_INSTR_COMM"));
  rig.si.posInstrHandle = saved;
}

// Bits asked for by the mask, queried in the table's order; the first failure ends the read.
TEST(MicroLynx, StatusBitsAndQueryOrder) {
  // Each row sets up the axis, asks for the bits in its mask, and expects both the status word and
  // the exact list of queries. A bit outside the mask costs no exchange and is not reported.
  struct Row {
    const char* what;
    uint32_t mask;
    bool homed, zstop, joystick, low_limit, moving;
    uint32_t status;
    Commands asked;
  };
  // A mask of 127 leads to all seven queries. Moving and idle both come from the one MVG query,
  // while the limit bit needs two, io 21 and io 22.
  const Commands all = {"Print MVG",      "Print io 21",    "Print io 22",   "Print HOSTMODE",
                        "Print HM_SET",   "Print ZSTOPLIM", "Print ENA_ZSTP"};
  const Row rows[] = {
      {"idle, homed, in host mode", 127, true, false, false, false, false, ML_IDLE | ML_HOMED, all},
      {"moving at the low limit under the joystick", 127, false, false, true, true, true,
       ML_MOVING | ML_IN_LIMIT | ML_JOYSTICK, all},
      {"at the Z-stop", 127, true, true, false, false, false, ML_IDLE | ML_HOMED | ML_AT_ZSTOP | ML_ZSTOP_ENABLED,
       all},
      {"idle and homed asked alone", ML_IDLE | ML_HOMED, true, false, false, false, false, ML_IDLE | ML_HOMED,
       {"Print MVG", "Print HM_SET"}},
      {"limit and Z-stop", ML_IN_LIMIT | ML_AT_ZSTOP, true, true, false, false, false, ML_AT_ZSTOP,
       {"Print io 21", "Print io 22", "Print ZSTOPLIM"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MicroLynxRig rig;
    // The axis stands at 100, the same place where the rows put the low limit and the Z-stop, so
    // it is exactly at them without any move.
    rig.ready(100);
    rig.ml.homed = r.homed, rig.ml.hostmode = r.joystick ? 0 : 1;
    // The axis reports motion without having been sent anywhere, so no move command appears among
    // the received ones.
    rig.ml.never_idle = r.moving;
    if (r.zstop) rig.ml.zstop_enabled = true, rig.ml.zstop_at = 100;
    if (r.low_limit) rig.ml.limit_lo = 100;
    // The status starts with bits set that no row expects, so the call has to replace the whole
    // word and not just add to it.
    uint32_t s = 0xFFFF;
    EXPECT_EQ(pi_microlynx_status(&rig.si, &s, r.mask), 0);
    EXPECT_EQ(s, r.status);
    EXPECT_EQ(rig.ml.received, r.asked);
  }
  MicroLynxRig rig;
  rig.ready();
  rig.ml.long_replies = 1;
  uint32_t s = 1;
  EXPECT_EQ(pi_microlynx_status(&rig.si, &s, 127), ERR_POS_INSTR_COMM);
  // A failed read leaves the status at zero, not at its earlier value, and none of the remaining
  // six queries is sent.
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(rig.ml.received, (Commands{"Print MVG"}));
}

TEST(MicroLynx, JoystickHandOver) {
  {  // Taken after three answers that are not 1, then the two assignments.
    MicroLynxRig rig;
    rig.ready();
    rig.ml.hostmode = 0, rig.ml.js_ena_polls = 3;
    EXPECT_EQ(pi_microlynx_joyoff(&rig.si), 0);
    EXPECT_EQ(rig.ml.hostmode, 1);
    // Host mode is asked for, set and read back before JS_ENA is polled. The fourth poll is the
    // first to answer 1, and only then are the two TPE assignments sent.
    EXPECT_EQ(rig.ml.received, (Commands{"Print HOSTMODE", "HOSTMODE=1", "Print HOSTMODE", "Print JS_ENA",
                                         "Print JS_ENA", "Print JS_ENA", "Print JS_ENA", "TPE1=TP1_TEMP",
                                         "TPE2=TP2_TEMP"}));
    // Already in host mode: nothing more.
    const size_t mark = rig.ml.received.size();
    EXPECT_EQ(pi_microlynx_joyoff(&rig.si), 0);
    EXPECT_EQ(rig.since(mark), (Commands{"Print HOSTMODE"}));
    // And given back.
    EXPECT_EQ(pi_microlynx_joyon(&rig.si), 0);
    // Host mode 0 means that the joystick has the axis, and 1 that the host has it.
    EXPECT_EQ(rig.ml.hostmode, 0);
  }
  {  // A joystick that keeps the axis: refused at once.
    MicroLynxRig rig;
    rig.ready();
    rig.ml.hostmode = 0, rig.ml.joystick_stuck = true;
    EXPECT_EQ(pi_microlynx_joyoff(&rig.si), ERR_MICROLYNX_JOY_ENABLED);
    // A joystick that keeps the axis is not tried a second time, unlike the one below that is only
    // slow to become ready.
    EXPECT_EQ(rig.ml.count("HOSTMODE=1"), 1);
  }
  {  // Never ready: two tries of twenty polls, the joystick handed back after each.
    MicroLynxRig rig;
    rig.ready();
    // Twenty-five polls is more than one try allows but fewer than the forty of both together. The
    // second try fails too, so the wait starts afresh after each hand-back.
    rig.ml.hostmode = 0, rig.ml.js_ena_polls = 25;
    const double t0 = rig.clock.now();
    EXPECT_EQ(pi_microlynx_joyoff(&rig.si), ERR_MICROLYNX_JOY_ENABLED);
    EXPECT_EQ(rig.ml.count("HOSTMODE=1"), 2);
    EXPECT_EQ(rig.ml.count("Print JS_ENA"), 40);
    EXPECT_EQ(rig.ml.count("HOST_DIS"), 2);
    // The assignments belong to a completed hand-over and must not be sent when it fails.
    EXPECT_EQ(rig.ml.count("TPE1=TP1_TEMP"), 0);
    // Each poll: a 100-ms exchange and a 50-ms pause.
    EXPECT_GE(rig.clock.now() - t0, 40 * 0.15);
  }
  {  // A controller that will not give the axis to the joystick.
    MicroLynxRig rig;
    rig.ready();
    rig.ml.joystick_refuses = true;
    EXPECT_EQ(pi_microlynx_joyon(&rig.si), ERR_MICROLYNX_JOY_DISABLED);
    // The driver reads the mode back after HOST_DIS and does not take the command's acceptance as
    // proof; the mode is still 1, hence the error.
    EXPECT_EQ(rig.ml.received, (Commands{"Print HOSTMODE", "HOST_DIS", "Print HOSTMODE"}));
  }
}

// Homing counts as started only once the axis is seen searching. A search of 3 seconds is seen
// after the first command. One of 0.1 seconds is over before the driver looks, so the command is
// sent four times and the call ends in a communication error. The two refusals come before any
// HOME is sent.
TEST(MicroLynx, HomeAndItsRefusals) {
  struct Row {
    const char* what;
    int hostmode;
    bool zstop;
    double home_seconds;
    int result;
    int homes_sent;
  };
  const Row rows[] = {
      {"a search that starts", 1, false, 3, 0, 1},
      {"the joystick has the axis", 0, false, 3, ERR_MICROLYNX_JOY_ENABLED, 0},
      {"the Z-stop is enabled", 1, true, 3, ERR_MICROLYNX_ZSTOP_ENABLED_HOME, 0},
      {"a search over before it is seen", 1, false, 0.1, ERR_POS_INSTR_COMM, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MicroLynxRig rig;
    rig.ready(500);
    rig.ml.homed = false, rig.ml.hostmode = r.hostmode, rig.ml.zstop_enabled = r.zstop;
    rig.ml.home_seconds = r.home_seconds, rig.ml.home_at = 0;
    CapturePrintf log;
    EXPECT_EQ(pi_microlynx_home(&rig.si), r.result);
    EXPECT_EQ(rig.ml.count("HOME"), r.homes_sent);
    if (r.homes_sent == 4) {
      // The tries are numbered from 0, so the last of the four is logged as number 3.
      EXPECT_TRUE(has(log.text(), "Home command 0 of 4 failed"));
      EXPECT_TRUE(has(log.text(), "Home command 3 of 4 failed"));
    }
    if (r.result == 0) {
      // The search ends homed at the home position.
      rig.clock.advance(5);
      // Five seconds is longer than the 3-second search. Reading the position is refused on an
      // axis that is not homed, so its success also shows that the search set the homed state.
      int32_t pos = -1;
      EXPECT_EQ(pi_microlynx_pos(&rig.si, &pos), 0);
      EXPECT_EQ(pos, 0);
    }
  }
}

// The axis starts at 100 with a dead band of 5. Targets from 95 to 105 therefore succeed without a
// MOVA, while 94 and 106 are sent. At the Z-stop limit only upward moves are refused; downward
// ones must still work, as they are the way out. A move is confirmed by seeing the axis in motion,
// so an axis at 0.001 units a second gets four tries and then fails.
TEST(MicroLynx, MovesAndTheirRefusals) {
  struct Row {
    const char* what;
    bool homed;
    int hostmode;
    double zstop_at;
    double speed;
    int32_t target;
    int result;
    int moves_sent;
  };
  const Row rows[] = {
      {"a move", true, 1, 1e12, 2000, 900, 0, 1},
      {"inside the dead band: no move sent", true, 1, 1e12, 2000, 102, 0, 0},
      {"at the dead band's edge", true, 1, 1e12, 2000, 95, 0, 0},
      {"at the dead band's upper edge", true, 1, 1e12, 2000, 105, 0, 0},
      {"one past the dead band", true, 1, 1e12, 2000, 94, 0, 1},
      {"one past the dead band upward", true, 1, 1e12, 2000, 106, 0, 1},
      {"up at the Z-stop limit", true, 1, 100, 2000, 900, ERR_MICROLYNX_IN_ZSTOP, 0},
      {"down at the Z-stop limit", true, 1, 100, 2000, -900, 0, 1},
      {"already there at the Z-stop limit", true, 1, 100, 2000, 100, 0, 0},
      {"not homed", false, 1, 1e12, 2000, 900, ERR_MICROLYNX_NO_HOME, 0},
      {"under the joystick", true, 0, 1e12, 2000, 900, ERR_MICROLYNX_JOY_ENABLED, 0},
      {"an axis too slow to be seen moving", true, 1, 1e12, 1e-3, 900, ERR_POS_INSTR_COMM, 4},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MicroLynxRig rig;
    rig.ready(100);
    rig.ml.dead_band = 5;
    rig.ml.homed = r.homed, rig.ml.hostmode = r.hostmode, rig.ml.speed = r.speed;
    // The value 1e12 in a row stands for no Z-stop, which leaves it disabled.
    if (r.zstop_at < 1e12) rig.ml.zstop_enabled = true, rig.ml.zstop_at = r.zstop_at;
    CapturePrintf log;
    EXPECT_EQ(pi_microlynx_move(&rig.si, r.target), r.result);
    // The count covers refusals as well: a refused move must not have reached the controller at
    // all.
    EXPECT_EQ(rig.ml.count("MOVA " + std::to_string(r.target)), r.moves_sent);
    if (r.result == ERR_POS_INSTR_COMM) { EXPECT_TRUE(has(log.text(), "Move command 3 of 4 failed")); }
    if (r.result == 0 && r.moves_sent) {
      // The longest accepted move, from 100 to -900, takes half a second at 2000 units a second,
      // so two seconds leaves the axis at rest on its target.
      rig.clock.advance(2);
      int32_t pos = 0;
      EXPECT_EQ(pi_microlynx_pos(&rig.si, &pos), 0);
      EXPECT_EQ(pos, r.target);
    }
  }
  MicroLynxRig rig;
  rig.ready();
  // The axis has to lose its homed state after ready(), which sets it.
  rig.ml.homed = false;
  int32_t pos = 7;
  EXPECT_EQ(pi_microlynx_pos(&rig.si, &pos), ERR_MICROLYNX_NO_HOME);
}

// Initialisation takes the axis into host mode, reads and prints the title, revision and date, and
// then gives the axis to the joystick. The status read after that decides the rest: a moving axis
// is stopped first and the hand-over repeated, an idle one needs nothing more.
TEST(MicroLynx, InitialisesAndStopsAMovingAxisFirst) {
  MicroLynxRig rig;
  rig.ready();
  rig.ml.speed = 1000;
  ASSERT_EQ(pi_microlynx_move(&rig.si, 40000), 0);  // forty seconds of travel
  // The mark leaves out the commands of the move above, so the list below holds those of the
  // initialisation alone.
  const size_t mark = rig.ml.received.size();
  CapturePrintf log;
  ASSERT_EQ(pi_microlynx_init(&rig.si), 0);
  // After the status shows motion, the four escapes and LIM_SET are the abort sequence, and the
  // last three commands are those of the joystick hand-over.
  EXPECT_EQ(rig.since(mark),
            (Commands{"HOSTMODE=1", "TITLE", "REVISION", "DATE", "HOST_DIS", "Print MVG", "Print HOSTMODE", kEsc,
                      kEsc, kEsc, kEsc, "LIM_SET", "Print HOSTMODE", "HOST_DIS", "Print HOSTMODE"}));
  // The joystick holds the axis afterwards, so a program that wants to move it must call
  // pi_microlynx_joyoff first or be refused.
  EXPECT_EQ(rig.ml.hostmode, 0);
  // The move would have gone on for most of its forty seconds, so the axis is at rest because it
  // was stopped, not because it arrived.
  EXPECT_FALSE(rig.ml.moving());
  EXPECT_TRUE(has(log.text(), "MicroLYNX-7 Simulated\n"));
  EXPECT_TRUE(has(log.text(), "Revision: 3.11\n"));
  EXPECT_TRUE(has(log.text(), "Date: 2026-06-01\n"));

  // An idle controller: the joystick has it after HOST_DIS, nothing more is sent.
  const size_t again = rig.ml.received.size();
  ASSERT_EQ(pi_microlynx_init(&rig.si), 0);
  EXPECT_EQ(rig.since(again),
            (Commands{"HOSTMODE=1", "TITLE", "REVISION", "DATE", "HOST_DIS", "Print MVG", "Print HOSTMODE"}));
  // A failing identification query is logged by both names.
  rig.ml.long_replies = 1;
  // The log is emptied so that the two error lines can only come from the call below.
  log.clear();
  EXPECT_EQ(pi_microlynx_init(&rig.si), ERR_POS_INSTR_COMM);
  EXPECT_TRUE(has(log.text(), "pi_microlynx_get_info() error: ERR_POS_INSTR_COMM"));
  EXPECT_TRUE(has(log.text(), "pi_microlynx_init() error: ERR_POS_INSTR_COMM"));
  // Four bytes hold three characters and the closing null. The longer title is cut to fit and the
  // call still succeeds, so a caller is not told that text was lost.
  char answer[4];
  EXPECT_EQ(pi_microlynx_get_info(&rig.si, "TITLE", answer, sizeof answer), 0);
  EXPECT_STREQ(answer, "Mic");
}

}  // namespace

}  // namespace microlynx_test
