// The interferometer hardware's start-up on generated configurations with the simulated devices:
// the steps in order, each failure's question and the answers' paths, background mode, the exit
// status of a quit (in a child process), shut-down, reset, clients and labels.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/system/serial_port.h"
#include "files/zernike_file.h"
#include "instrument/gpib/wave_gen.h"
#include "hardware/hw_fixture.h"
#include "runtime/char_string.h"

namespace interf_hw_test {
namespace {

using hw_test::g_answers;
using hw_test::g_shown;

// The expected texts carry the prefixes the fixture records in g_shown: "box: " for a progress
// message, "ask: " for a question and "quit:" followed by the exit status. The lists are compared
// whole, so spaces and line breaks inside these constants count.
const std::string kFg = "box: Initializing frame grabber. ";
const std::string kInst = "box: Initializing instrument. ";
const std::string kInst2 = "box: Initializing instrument (second try). ";
const std::string kCam = "box: Initializing camera. ";
// The text starts with its own space, so a case writes "ask:" + kQuitOr without adding one.
const std::string kQuitOr = " Do you want to quit (YES), or \n continue without an active instrument (NO) ? ";

// Used in failure messages only; the separator line shows where one entry ends, since entries hold
// line breaks themselves.
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& e : v) s += e + "\n---\n";
  return s;
}

// The calibration hook is a plain function pointer and its replacements cannot capture, so a test
// hands them a value through this global. It is read when the hook runs, not when it is installed.
// The Snapfringe slot test passes a system type through it instead of an error code.
int hold_code = 0;
// Ignores the record and the path and leaves the record untouched; the start-up sees nothing but
// the code.
int fail_calibration(sysInfo*, const char*) { return hold_code; }

// Holds the acquisition system's lock in another process until the returned pipe is closed.
struct LockHolder {
  // Stays -1 when a pipe cannot be made; the destructor then has no child to wait for.
  pid_t pid = -1;
  // The child reads from the first end and the parent keeps the second. Closing the parent's end
  // is the signal to let go of the lock.
  int release[2] = {-1, -1};
  LockHolder() {
    int ready[2];
    if (pipe(ready) || pipe(release)) return;
    // This process gives up the lock first, otherwise the child's attempt below could not get it.
    acq_release_system_lock();
    pid = fork();
    if (pid == 0) {
      // The child must drop its inherited copy of the write end. A pipe reports end of file only
      // when its last writer is closed, so with this copy open the read below would never return
      // and the destructor would wait forever.
      close(release[1]);
      // The lock is taken before the byte is written, so the parent does not go on until the
      // attempt is over. The child then blocks in the read and keeps the lock.
      const int ok = acq_take_system_lock(0) == 0;
      char c = char(ok);
      (void)!write(ready[1], &c, 1);
      (void)!read(release[0], &c, 1);
      // _exit skips the exit handlers and the stdio buffers copied from the parent, which would
      // otherwise run or be written a second time.
      _exit(0);
    }
    close(release[0]);
    // Blocks until the child has made its attempt, so the start-up under test cannot get ahead of
    // it.
    char c = 0;
    (void)!read(ready[0], &c, 1);
    close(ready[0]), close(ready[1]);
  }
  // Closing the write end ends the child's read and with it the child. Waiting for it means the
  // lock holder is gone before the next case starts, and no zombie remains.
  ~LockHolder() {
    close(release[1]);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
};

// Runs each row of the table on a rig of its own: load the scenario, apply the row's change, queue
// the answers, start up, then compare the texts shown and the state left behind.
TEST(HwStartUp, StepsQuestionsAndAnswersOnEachConfiguration) {
  // The missing node of the CAN scenario in words, with the bridge its bus file describes.
  const std::string kNdwMissing =
      "\n Missing the CAN Focus & ND Wheel node: it is not on the bus of the CAN bridge at 192.168.7.20 (MAC "
      "address 00 50 C2 11 22 33). ";
  struct Case {
    const char* name;
    const char* scenario;  // null: no calibration file
    // Runs after the scenario is in place and before the start-up, so it can edit the scenario's
    // files or replace hooks. May be null.
    std::function<void(HwRig&)> knob;
    // Taken in the order the questions come: 1 is YES, 0 is NO.
    std::vector<int> answers;
    // The complete list in order, so a surplus or missing box fails the case too.
    std::vector<std::string> shown;
    // In row order: the collection holds the instrument, acquisition is running, the instrument
    // board is on, and the record is back at its defaults. For example "true, false, true, true"
    // in the camera row means collected, not live, board on, defaults restored.
    bool in_collection, live, instrument_on, reset_to_defaults;
    std::string log = "";  // a line the start-up logs
    bool motion = false;   // the motion controller is open afterwards
    std::function<void(HwRig&)> check = nullptr;  // what else the instrument is left with
  };
  const std::string bad_cal =
      "ask:                    Error reading system calibration file. \n Do you want to quit (YES), or \n"
      " continue without an active instrument (NO) ? ";
  const std::string lock_q = std::string("ask: Error initializing frame grabber. \n") +
                             " Cannot get exclusive access to frame grabber. \n It may be in use by another program. " +
                             "\n Do you want to quit ? ";
  // Rows may leave out the trailing members, which then take their defaults. The codes in
  // g_switch_on are used up one per attempt: {ERR_SB_INST_CONFIG} with answer 1 fails once and
  // succeeds on the retry. With two codes and answers {1, 0} the second try fails as well, so the
  // quit question follows, NO goes on, and the camera step is never shown.
  std::vector<Case> cases = {
      {"no calibration file: nothing is shown", nullptr, nullptr, {}, {}, false, false, false, false},
      {"camera without board: started, not collected", "sim_instrument.ini", nullptr, {}, {kFg, kCam}, false, true,
       false, false},
      {"calibration error 388: the report; NO goes on with defaults", "sim_instrument.ini",
       [](HwRig&) { hold_code = ERR_SB_CALFILE_INVALID, si_read_calibration = fail_calibration; }, {0},
       {kFg, bad_cal}, false, false, false, true},
      {"calibration error 388: YES quits", "sim_instrument.ini",
       [](HwRig&) { hold_code = ERR_SB_CALFILE_INVALID, si_read_calibration = fail_calibration; }, {1},
       {kFg, bad_cal, "quit:0"}, false, false, false, false},
      {"order error 389 is a frame-grabber error", "sim_instrument.ini",
       [](HwRig&) { hold_code = ERR_SB_CALFILE_ORDER, si_read_calibration = fail_calibration; }, {0},
       {kFg, "ask: Error initializing frame grabber. \n" + std::string(errorNumToText(ERR_SB_CALFILE_ORDER)) +
                  "\n Do you want to quit ? "},
       false, false, false, true},
      {"frame grabber held by another program", "sim_instrument.ini", nullptr, {0}, {kFg, lock_q}, false, false, false,
       true},
      {"camera never starts: NO", "vktr_pmi.ini", [](HwRig& r) { r.acq_control("live_fails", 1); }, {0},
       {kFg, kInst, kCam,
        "ask: Error initializing camera. \n" + std::string(errorNumToText(ERR_ACQ_INVALID_MODE)) +
            "\n Do you want to quit ? "},
       true, false, true, true},
      {"board switches on at once", "vktr_pmi.ini", nullptr, {}, {kFg, kInst, kCam}, true, true, true, false},
      {"board fails once, retried", "vktr_pmi.ini", [](HwRig&) { hw_test::g_switch_on = {ERR_SB_INST_CONFIG}; }, {1},
       {kFg, kInst,
        "ask: Error initializing instrument. \n" + std::string(errorNumToText(ERR_SB_INST_CONFIG)) + "\n Retry ? ",
        kInst2, kCam},
       true, true, true, false},
      {"board fails twice: NO goes on without it", "vktr_pmi.ini",
       [](HwRig&) { hw_test::g_switch_on = {ERR_SB_INST_CONFIG, ERR_WRONG_INSTR_BOARD}; }, {1, 0},
       {kFg, kInst,
        "ask: Error initializing instrument. \n" + std::string(errorNumToText(ERR_SB_INST_CONFIG)) + "\n Retry ? ",
        kInst2,
        "ask: Error initializing instrument. \n" + std::string(errorNumToText(ERR_WRONG_INSTR_BOARD)) +
            "\n Do you want to quit ? "},
       true, false, false, true},
      {"board fails, no retry, quit", "vktr_pmi.ini", [](HwRig&) { hw_test::g_switch_on = {ERR_SB_INST_CONFIG}; },
       {0, 1},
       {kFg, kInst,
        "ask: Error initializing instrument. \n" + std::string(errorNumToText(ERR_SB_INST_CONFIG)) + "\n Retry ? ",
        "ask:" + kQuitOr, "quit:0"},
       true, false, false, false},
      // A port that cannot be opened is named in the question, with the system's reason.
      {"the board's port cannot be opened", "vktr_pmi.ini",
       [](HwRig&) {
         // The replaced switch-on returns just the error code. The path and the system's reason
         // expected in the question come from what the failed sio_open left behind, so a real open
         // attempt is needed here.
         inst_sequences.vk_inst_on = [](sysInfo*) {
           int32_t port = -1;
           (void)sio_open("/nonexistent/tty", &port);
           return int(ERR_UZ_COMM);
         };
       },
       {0, 0},
       {kFg, kInst,
        "ask: Error initializing instrument. \n" + std::string(errorNumToText(ERR_UZ_COMM)) +
            "\n Cannot open serial port /nonexistent/tty: No such file or directory \n Retry ? ",
        "ask:" + kQuitOr},
       true, false, false, true},
      {"gauge without its board: the FTP instrument simulated", "ftp_simulated.ini", nullptr, {}, {kFg, kCam}, false,
       true, false, false, "Fake FTP Instrument on "},
      {"gauge without its board, materials missing: NO ends the start-up", "ftp_simulated.ini",
       [](HwRig& r) { std::remove((r.dir / "ftp_materials.txt").c_str()); }, {0},
       {kFg, kCam,
        "ask: Error simulating instrument. \n" + std::string(errorNumToText(ERR_FTP_CANT_READ_MATLS_FILE)) +
            "\n Do you want to quit ? "},
       false, true, false, false},
      {"profiler with its stage: motion opens, the unhomed axes are asked", "vktr_pifoc.ini", nullptr, {0},
       {kFg, kInst, kCam, "box: Initializing motion controller. ",
        "ask: The following axes are not homed: \n X, Y, Z \n Home the axes now? "},
       true, true, true, false, "Z Axis not homed.\n", true},
      {"gauge on its board: the board switched on, the camera split", "ftp_board.ini",
       [](HwRig& r) { r.served_board(), r.ramps(100008, 4711, 30); }, {}, {kFg, kInst, kCam}, true, true, true,
       false, "FTP Instrument on ",
       false,
       [](HwRig& r) {
         // A failed ASSERT returns from this lambda only, which is enough to keep the next line
         // from following a null pointer; the rest of the case still runs.
         ASSERT_NE(r.si->ftp, nullptr);
         EXPECT_EQ(r.si->ftp->cameraCount, 2);
       }},
      {"gauge on its board, materials missing: the switch-on fails, NO goes on without it", "ftp_board.ini",
       [](HwRig& r) {
         // The board is served as in the row before, so the removed materials file is the one
         // difference and the cause of the failure.
         r.served_board(), r.ramps(100008, 4711, 30);
         std::remove((r.dir / "ftp_materials.txt").c_str());
       },
       {0, 0},
       {kFg, kInst,
        "ask: Error initializing instrument. \n" + std::string(errorNumToText(ERR_FTP_CANT_READ_MATLS_FILE)) +
            "\n Retry ? ",
        "ask:" + kQuitOr},
       true, false, false, true, "ftp_inst_on failed: ERR_FTP_CANT_READ_MATLS_FILE"},
      {"CAN interferometer on the bus its configuration describes", "can_rqi.ini",
       [](HwRig& r) { r.simulated_buses(); }, {}, {kFg, kInst, kCam}, true, true, true, false,
       "  Focus & ND Wheel    : Yes\n", false,
       [](HwRig& r) {
         EXPECT_NE(std::string(r.bus_log()).find("bus file\n"), std::string::npos);
         EXPECT_TRUE(r.si->triplePztAvail && r.si->ddRsAvail && r.si->ddZoomAvail && r.si->focusNdwAvail);
         EXPECT_FALSE(r.si->largeApAvail);
       }},
      {"CAN interferometer whose wand node is gone: the switch-on still ends", "can_rqi.ini",
       [](HwRig& r) {
         r.simulated_buses();
         // Appending keeps the rest of the bus description. The stream is a temporary and closes
         // at the end of the statement, so the text is on disk before the start-up reads it. The
         // log line alone tells of the node: no question is expected and the instrument ends up
         // on.
         std::ofstream(r.dir / "sim_can_bus.ini", std::ios::app) << "[node 72]\noperational_after = -1\n1018/2 = 72 00 72 26\n";
       },
       {}, {kFg, kInst, kCam}, true, true, true, false, "Timeout waiting for node CAN_NODE_ID_WAND operational"},
      {"CAN interferometer without its ND-wheel node: the question, NO goes on without it", "can_rqi.ini",
       [](HwRig& r) {
         r.simulated_buses();
         // Node 64's section renamed: the bus has no focus and ND-wheel node.
         std::ifstream in(r.dir / "sim_can_bus.ini");
         // The whole file is read before the write below, which truncates the same path. The extra
         // parentheses around the first argument keep this from being parsed as a function
         // declaration.
         std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         // 9 is the length of "[node 64]". If the section were not there, find would give npos and
         // replace would throw, so the case cannot pass on an unchanged bus.
         text.replace(text.find("[node 64]"), 9, "[node 65]");
         std::ofstream(r.dir / "sim_can_bus.ini") << text;
       },
       {1, 0},
       {kFg, kInst,
        "ask: Error initializing instrument. \n" + std::string(errorNumToText(ERR_CAN_NODE_MISSING)) + kNdwMissing +
            "\n Retry ? ",
        kInst2,
        "ask: Error initializing instrument. \n" + std::string(errorNumToText(ERR_CAN_NODE_MISSING)) + kNdwMissing +
            "\n Do you want to quit ? "},
       true, false, false, true, "Missing the CAN Focus & ND Wheel node\n"},
      {"CAN profiler with its LED, brush motor and generator", "can_profiler.ini",
       [](HwRig& r) { r.simulated_buses(); }, {}, {kFg, kInst, kCam}, true, true, true, false,
       "Num zoom changer positions = 3\n", false,
       [](HwRig& r) {
         EXPECT_EQ(uint32_t(r.si->can->ledProductId), 0x26722381u);
         EXPECT_EQ(uint32_t(r.si->can->brushMotorProductId), 0x267215D5u);
         // The generator named by the configuration answers on line and its command set is mapped.
         ASSERT_NE(r.si->gpibDev, nullptr);
         EXPECT_NE(dwg_function_table.apply, nullptr);
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    HwRig rig;
    // Declared after the rig and therefore destroyed before it: the child lets go of the lock
    // while the rig still exists.
    std::unique_ptr<LockHolder> holder;
    if (c.scenario) rig.scenario(c.scenario);
    // The case is picked by the words in its name, so renaming that row would remove the lock
    // holder and change what it tests.
    if (std::string(c.name).find("another program") != std::string::npos) holder = std::make_unique<LockHolder>();
    if (c.knob) c.knob(rig);
    g_answers.assign(c.answers.begin(), c.answers.end());
    // Set to a wrong value on purpose, so that the zero expected further down can only come from
    // the start-up.
    userAbortFlag = 1;
    CapturePrintf cap;
    InterfHw::initAllInterfHardware();
    EXPECT_EQ(g_shown, c.shown) << joined(g_shown) << cap.text();
    EXPECT_EQ(InstrHw::instrHardwareCltn()->size(), c.in_collection ? 1u : 0u);
    EXPECT_EQ(rig.si->acqRunning != 0, c.live);
    EXPECT_EQ(rig.si->instOn != 0, c.instrument_on);
    // Checked only when the row asks for it; false makes no claim about the camera type.
    if (c.reset_to_defaults) {
      EXPECT_EQ(rig.si->cameraType, 0);
    }
    // An empty log text is found at position 0, so rows without a log line pass here.
    EXPECT_NE(cap.text().find(c.log), std::string::npos) << cap.text();
    EXPECT_EQ(rig.si->motionCtrlInfo != nullptr, c.motion);
    if (c.check) c.check(rig);
    // rfind with position 0 tests for a prefix. The flag is not checked after a quit, and the
    // empty test comes first because back() needs an element.
    if (c.shown.empty() || c.shown.back().rfind("quit:", 0) != 0) {
      EXPECT_EQ(userAbortFlag, 0);
    }
    // A second call does nothing.
    g_shown.clear();
    // The list was cleared just before, so anything in it now would come from this call.
    InterfHw::initAllInterfHardware();
    EXPECT_TRUE(g_shown.empty());
    // The hook is global and outlives the rig; left replaced, it would fail the calibration of the
    // next row.
    si_read_calibration = hw_test::read_calibration;
  }
}

// Which start-up errors are the calibration file's: those get the calibration report, every other
// one (389, the order error, among them) the frame grabber's question.
TEST(HwStartUp, CalibrationErrorsGetTheReportOthersTheQuestion) {
  const int report[] = {ERR_CAN_ZOOM_IDS, ERR_INVALID_PARAM, ERR_NO_MEM, ERR_SB_CALFILE_INCOMPLETE,
                        ERR_SB_CALFILE_INCONSISTENT, ERR_SB_CALFILE_INVALID, ERR_SB_CALFILE_SYNTAX,
                        ERR_SB_CALFILE_VALUE_RANGE};
  // The neighbours of the report codes catch a test written as a range instead of exact codes. The
  // order error 389 directly follows the invalid-file error 388, yet belongs on this side.
  const int question[] = {ERR_CAN_ZOOM_IDS - 1, ERR_CAN_ZOOM_IDS + 1, ERR_INVALID_PARAM - 1, ERR_INVALID_PARAM + 1,
                          ERR_NO_MEM - 1,       ERR_NO_MEM + 1,       ERR_SB_CALFILE_INCOMPLETE - 1,
                          ERR_SB_CALFILE_ORDER, ERR_SB_CALFILE_VALUE_RANGE + 1};
  for (bool reported : {true, false})
    for (int code : reported ? std::vector<int>(std::begin(report), std::end(report))
                             : std::vector<int>(std::begin(question), std::end(question))) {
      SCOPED_TRACE(code);
      HwRig rig;
      rig.scenario("sim_instrument.ini");
      hold_code = code, si_read_calibration = fail_calibration;
      // One NO answers the single question either path asks before going on with defaults.
      g_answers.assign({0});
      CapturePrintf cap;
      InterfHw::initAllInterfHardware();
      // Entry 0 is the frame grabber's box and entry 1 the question, so two entries must exist
      // before the index below is used.
      ASSERT_GE(g_shown.size(), 2u) << joined(g_shown);
      EXPECT_EQ(g_shown[1].rfind(reported ? "ask:                    Error reading system calibration file. "
                                          : "ask: Error initializing frame grabber. \n",
                                 0),
                0u)
          << g_shown[1];
      si_read_calibration = hw_test::read_calibration;
    }
}

// No answers are queued: the text of the would-be question goes to the log after TS_INST_INIT_ERR,
// and the start-up ends with status 1.
TEST(HwStartUp, BackgroundModeReportsInsteadOfAsking) {
  struct Case {
    const char* name;
    std::function<void(HwRig&)> knob;
    std::string log;
  } cases[] = {
      {"frame grabber", [](HwRig&) { hold_code = ERR_SB_CALFILE_ORDER, si_read_calibration = fail_calibration; },
       "\nTS_INST_INIT_ERR\n Error initializing frame grabber. \n"},
      {"calibration", [](HwRig&) { hold_code = ERR_SB_CALFILE_SYNTAX, si_read_calibration = fail_calibration; },
       "\nTS_INST_INIT_ERR\n Error reading system calibration file. "},
      {"camera", [](HwRig& r) { r.acq_control("live_fails", 1); }, "\nTS_INST_INIT_ERR\n Error initializing camera. \n"},
      {"board", [](HwRig&) { hw_test::g_switch_on = {ERR_UZ_COMM, ERR_UZ_COMM}; },
       "\nTS_INST_INIT_ERR\n Error initializing instrument. \n"},
  };
  // The failing step decides how far the list gets. Calibration and frame-grabber errors stop
  // after the first box. The board is tried a second time without asking, which is why its row
  // queues two errors; with one, the second try would succeed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HwRig rig;
    // Comparing with a std::string compares the characters; two plain literals would compare
    // addresses.
    const bool camera = c.name == std::string("camera"), board = c.name == std::string("board");
    rig.scenario(camera || board ? "vktr_pmi.ini" : "sim_instrument.ini");
    c.knob(rig);
    startupSettings.backgroundMode = 1;
    CapturePrintf cap;
    InterfHw::initAllInterfHardware();
    EXPECT_EQ(g_shown, camera  ? std::vector<std::string>({kFg, kInst, kCam, "quit:1"})
                       : board ? std::vector<std::string>({kFg, kInst, kInst2, "quit:1"})
                               : std::vector<std::string>({kFg, "quit:1"}))
        << joined(g_shown);
    EXPECT_NE(cap.text().find(c.log), std::string::npos) << cap.text();
    si_read_calibration = hw_test::read_calibration;
  }
}

// A quit leaves the program with its status: 0 after a YES, 1 from the background report.
TEST(HwStartUp, QuitExitStatusInAChildProcess) {
  // The mode doubles as the expected status: 0 for the answered YES, 1 for the background report.
  for (int background : {0, 1}) {
    SCOPED_TRACE(background);
    HwRig rig;
    rig.scenario("vktr_pmi.ini");
    rig.acq_control("live_fails", 1);
    // Output still buffered at the fork would exist in both processes and be written twice when
    // the child's exit flushes it.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      // The default interface must come first, since it would overwrite the replacements below.
      // Its own quit stays in place, because that is what has to end the process here.
      interf_hw_default_ui();
      interf_hw_ui.show = hw_test::show;
      interf_hw_ui.remove = hw_test::remove;
      interf_hw_ui.decideError = [](const char*) { return 1; };
      startupSettings.backgroundMode = background;
      InterfHw::initAllInterfHardware();
      _exit(42);  // the quit did not end the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status, so this has to hold before the status is
    // read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), background);
  }
}

// Both system types fill the slots alike; they differ in whether the refused file is reported in
// the log, which only type 21 does.
TEST(HwStartUp, SnapfringeSlotsAreFlaggedOnlyWhenRead) {
  for (int type : {6, 21}) {
    SCOPED_TRACE(type);
    HwRig rig;
    rig.scenario("sim_instrument.ini", type == 21 ? "" : "");
    // A slot-3 file the reader accepts, a slot-2 file it refuses.
    dfAttr attr{};
    attr.phase_res = 1;
    zerngenInfo z{};
    z.nterms = 9;
    // Coefficients run from 0.25 to 2.25 in quarter steps, all exact in binary, so slot 3's last
    // one can be compared with == as 0.25 * 9 = 2.25.
    for (int i = 0; i < 9; ++i) z.coef[i] = 0.25 * (i + 1);
    z.radius2 = 400;
    struct swinfo sw{};
    windowInfo w{};
    w.width = 40, w.height = 40;
    ASSERT_EQ(df_write_zfr_file((rig.dir / "f_1_0.zfr").c_str(), &attr, &z, &sw, &w), 0);
    std::ofstream(rig.dir / "f_0_7.zfr") << "not a zernike file\n";
    hold_code = 0;
    CapturePrintf cap;
    rig.si->system_type = type;
    // The record comes from the calibration; its system type is set after reading.
    si_read_calibration = [](sysInfo* si, const char* path) {
      const int e = syscal_read_record(si, path);
      if (!e) si->system_type = hold_code;
      return e;
    };
    // Must be set before the start-up, which calls the hook above.
    hold_code = type;
    InterfHw::initAllInterfHardware();
    const snapfringeSubtract* slots = sf_subtract_slots(rig.si);
    ASSERT_NE(slots, nullptr);
    for (int s = 0; s < 9; ++s) EXPECT_EQ(slots->loaded[s], s == 3 ? 1 : 0) << s;
    EXPECT_EQ(slots->zernike[3].coef[8], 2.25);
    EXPECT_EQ(slots->zernike[2].nterms, 0);
    const std::string line = "Error reading Snapfringe Subtract file: " + (rig.dir / "f_0_7.zfr") + "\n";
    // Compares two truth values: the line must be there for type 21 and must be absent for type 6.
    EXPECT_EQ(cap.text().find(line) != std::string::npos, type == 21) << cap.text();
    si_read_calibration = hw_test::read_calibration;
  }
}

// The scenario's Snapfringe files (written by the fixture generator as CODE V Zernike files) fill
// their slots with the coefficients the scenario lists; the slots without a file stay unflagged.
TEST(HwStartUp, TheScenariosSnapfringeFilesFillTheirSlots) {
  HwRig rig;
  rig.scenario("vktr_pmi.ini");
  InterfHw::initAllInterfHardware();
  const snapfringeSubtract* slots = sf_subtract_slots(rig.si);
  ASSERT_NE(slots, nullptr);
  // The values are sums of powers of two, so they survive conversion to double exactly and are
  // compared without a tolerance.
  const std::vector<double> f_0_58 = {0.5, -0.25, 0.125, 1.5, -2.0, 0.75, 0.0, 0.0625, -0.03125};
  const std::vector<double> ac_25_6 = {1.0, 2.0, 3.0, 4.0};
  for (int s = 0; s < 9; ++s) {
    SCOPED_TRACE(s);
    // Null stands for a slot without a file, where the flag alone is checked.
    const std::vector<double>* want = s == 1 ? &f_0_58 : s == 8 ? &ac_25_6 : nullptr;
    EXPECT_EQ(slots->loaded[s], want ? 1 : 0);
    if (!want) continue;
    // Stops before the loop when the count differs, so no coefficient outside the file's own is
    // compared.
    ASSERT_EQ(slots->zernike[s].nterms, int(want->size()));
    for (size_t i = 0; i < want->size(); ++i) EXPECT_EQ(slots->zernike[s].coef[i], (*want)[i]) << i;
    EXPECT_FLOAT_EQ(slots->attr[s].wavelength_in, 632.8e-9f);
    EXPECT_FLOAT_EQ(slots->attr[s].intf_scale_factor, 1.0f);
  }
}

TEST(HwShutDown, CollectionOrderAndCompleteness) {
  HwRig rig;
  rig.scenario("vktr_pmi.ini");
  InterfHw::initAllInterfHardware();
  ASSERT_EQ(InstrHw::instrHardwareCltn()->size(), 1u);
  // Capturing starts after the start-up, so the text holds the shut-down's lines alone. The whole
  // text is compared, which fixes the order: the frame grabber closes before the instrument board.
  CapturePrintf cap;
  InterfHw::shutdownAllInstruments();
  EXPECT_EQ(cap.text(),
            "Shutting down all instruments\nClosing frame grabber\nFrame grabber closed\nClosing instrument board\n"
            "Instrument board closed\nAll instruments shut down\n");
  EXPECT_EQ(rig.si->instOn, 0);
  // The acquisition library is released as well, not just the board switched off.
  EXPECT_EQ(acq_library(), nullptr);
  CapturePrintf again;
  InterfHw::clearAllVideoMonitors();
  EXPECT_EQ(again.text(), "Clearing all video monitors\nAll video monitors cleared\n");
}

// Counted in globals because the hooks are plain functions without state of their own.
int g_bridge_resets = 0, g_can_ons = 0, g_sleeps = 0, g_flushes = 0;
// The comma expression counts the call and then returns 0, which is success.
int bridge_reset(sysInfo*) { return ++g_bridge_resets, 0; }
int can_on(sysInfo*) { return ++g_can_ons, 0; }

TEST(HwReset, CanBridgeWaitsSixSecondsThenSwitchesOn) {
  HwRig rig;
  rig.scenario("vktr_pmi.ini");
  InterfHw::initAllInterfHardware();
  InterfHw* hw = rig.hardware();
  ASSERT_NE(hw, nullptr);
  // Changed after the start-up has run on the scenario's own board, so only the reset takes the
  // CAN path.
  rig.si->board_type = 8;
  rig.si->frameGrabberType = 0;
  inst_sequences.can_reset_bridge = bridge_reset;
  inst_sequences.can_inst_on = can_on;
  auto* saved_sleep = inst_sleep_ms;
  auto* saved_flush = tb_flush_events;
  // Counts 1 for a sleep of 1000 ms and 100 for any other length. The expected 6 therefore means
  // six sleeps of one second; a single sleep of 6000 ms would give 100.
  inst_sleep_ms = [](int32_t ms) { g_sleeps += ms == 1000 ? 1 : 100; };
  tb_flush_events = [] { ++g_flushes; };
  // Null means the reset succeeded; a failure answers a text that the caller frees.
  EXPECT_EQ(hw->reset(), nullptr);
  inst_sleep_ms = saved_sleep;
  tb_flush_events = saved_flush;
  EXPECT_EQ(g_bridge_resets, 1);
  EXPECT_EQ(g_sleeps, 6);
  // One flush for each second slept, so events are still handled during the wait.
  EXPECT_EQ(g_flushes, 6);
  EXPECT_EQ(g_can_ons, 1);
  // A board that does not come back: the reset answers the text.
  rig.si->board_type = 1;
  hw_test::g_switch_on = {ERR_SB_INST_CONFIG};
  rt::CharString* text = hw->reset();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text->str()),
            std::string(" Error resetting instrument. \n") + errorNumToText(ERR_SB_INST_CONFIG) + " ");
  text->free();
}

TEST(HwClients, ActiveApplicationAndVideoMonitor) {
  HwRig rig;
  rig.scenario("vktr_pmi.ini");
  InterfHw::initAllInterfHardware();
  InterfHw* hw = rig.hardware();
  ASSERT_NE(hw, nullptr);
  rt::Object* a = rt::make<rt::Object>();
  rt::Object* b = rt::make<rt::Object>();
  hw->newClientApp(a);
  hw->newClientApp(b);
  // Adding a client again makes it the active one without a second entry: after a, b, a the active
  // one is a and the count is 2.
  hw->newClientApp(a);
  EXPECT_EQ(hw->activeApp(), a);
  EXPECT_EQ(hw->clientApps()->size(), 2u);
  hw->removeClientApp(b);  // not the active one: nothing else changes
  EXPECT_EQ(hw->activeApp(), a);
  EXPECT_EQ(hw->clientApps()->size(), 1u);
  // Removing the active client leaves none active.
  hw->removeClientApp(a);
  EXPECT_EQ(hw->activeApp(), nullptr);
  EXPECT_EQ(hw->clientApps()->size(), 0u);
  a->free();
  b->free();
}

// A label is the model name padded to 11 characters, then " Id " with the unit and " SN " with the
// serial padded with zeros to six digits, cut at 30 characters.
TEST(HwLabels, LabelForCases) {
  struct Case {
    int type, unit, serial;
    const char* label;
  } cases[] = {
      {9, 3, 1234, "Unknown     Id 3 SN 001234"},
      {0, 0, 0, "Unknown     Id 0 SN 000000"},
      {99, 1, 5, "Unknown     Id 1 SN 000005"},
      {12, 12, 1234567890, "TS Disk 410 Id 12 SN 1234567890"},
  };
  for (const Case& c : cases) {
    rt::CharString* s = InterfHw::labelFor(nullptr, c.type, c.unit, c.serial, 2);
    // The cut matters in the last row: its text has 31 characters, so the expected label ends in
    // "SN 123456789" without the final 0.
    const std::string want = std::string(c.label).substr(0, 30);
    EXPECT_EQ(std::string(s->str()), want);
    EXPECT_LE(std::strlen(s->str()), 30u);
    s->free();
  }
  // Types 1 to 35 but 9 and 10 have model names, 31 of them distinct: 5 and 7 share one, 11 and 13
  // another; 36 has none.
  auto name = [](int type) {
    rt::CharString* s = InterfHw::labelFor(nullptr, type, 0, 0, 0);
    // The first 11 characters are the padded name column, which is why the comparison below uses
    // "Unknown" with four spaces.
    std::string n = std::string(s->str()).substr(0, 11);
    s->free();
    return n;
  };
  std::set<std::string> names;
  for (int type = 1; type <= 36; ++type) {
    SCOPED_TRACE(type);
    const bool unnamed = type == 9 || type == 10 || type == 36;
    EXPECT_EQ(name(type) == "Unknown    ", unnamed);
    if (!unnamed) names.insert(name(type));
  }
  // 35 types less the two unnamed ones give 33 names, and the two shared pairs bring the distinct
  // ones down to 31.
  EXPECT_EQ(names.size(), 31u);
  EXPECT_EQ(name(5), name(7));
  EXPECT_EQ(name(11), name(13));
}

TEST(HwMotionQueries, TiltAndFocusNeedTheirAxes) {
  // The zeroed record has no motion controller, which gives 169 for tilt and 223 for focus. With a
  // controller whose axes are missing the answers are 168 and 222.
  sysInfo si{};
  auto* hw = InterfHw::withSysInfo(nullptr, &si);
  EXPECT_EQ(hw->motionCtrlTilt(), 169);
  EXPECT_EQ(hw->motionCtrlFocus(), 223);
  mcInfo mc{};
  // The axes are marked as missing one by one, so that each later assignment adds exactly the axis
  // under test.
  mc.x_axis = mc.y_axis = mc.z_axis = mc.r_axis = mc.p_axis = mc.t_axis = MC_AXIS_NOT_FOUND;
  mc.A_axis = mc.a_axis = mc.B_axis = mc.b_axis = MC_AXIS_NOT_FOUND;
  si.motionCtrlInfo = &mc;
  EXPECT_EQ(hw->motionCtrlTilt(), 168);
  EXPECT_EQ(hw->motionCtrlFocus(), 222);
  // Tilt needs both the r and the p axis; one alone still answers 168.
  mc.r_axis = 3;
  EXPECT_EQ(hw->motionCtrlTilt(), 168);
  mc.p_axis = 4, mc.z_axis = 2;
  EXPECT_EQ(hw->motionCtrlTilt(), 0);
  EXPECT_EQ(hw->motionCtrlFocus(), 0);
  si.system_type = 16;  // the gauge focuses with its first stage axis
  // The z axis is still set to 2 here, so the 222 shows that type 16 does not use it.
  EXPECT_EQ(hw->motionCtrlFocus(), 222);
  mc.A_axis = 5;
  EXPECT_EQ(hw->motionCtrlFocus(), 0);
  // mc is a local variable, so the record lets go of it before the hardware object is freed.
  si.motionCtrlInfo = nullptr;
  hw->free();
}

}  // namespace
}  // namespace interf_hw_test
