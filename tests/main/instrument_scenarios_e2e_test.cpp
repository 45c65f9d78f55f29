// The program started in the background on each generated instrument, as a user starts it: the
// generator's configuration in the configuration folder, the simulated board (or attenuator, or
// Nova stage controller) served on a pseudo terminal by the board program or placed on the
// register bus by the bus library the initialisation file names, the PMAC library beside the
// program. The start-up switches the instrument on (or sets its stage up), and the program, with
// nothing else to do, switches it off again and ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/script_cache.h"
#include "support/program_env.h"
#include "support/served_board.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace instrument_scenarios_e2e_test {

namespace {

// Starts the program in the background in the directory's work folder, its output in out.txt:
// its process, or -1.
pid_t start_program(const TempDir& dir, std::vector<std::string> options = {}) {
  std::vector<std::string> env = program_env(dir, {});
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = TS_TESSARAY_BIN, mode = "-backgroundMode";
  std::vector<char*> argv = {exe.data(), mode.data()};
  for (std::string& o : options) argv.push_back(o.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addchdir_np(&fa, (dir / "work").c_str());
  posix_spawn_file_actions_addopen(&fa, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  const ProgramSpawnAttr attr;
  const int spawned = posix_spawn(&pid, argv[0], &fa, attr.get(), argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return spawned == 0 ? pid : -1;
}

// Waits at most seconds for the program to end (then kills it): its exit status, 128 + the
// signal that ended it, or -2 when it had to be killed.
int wait_program(pid_t pid, double seconds = 120) {
  int status = 0;
  for (int i = 0; i < int(seconds * 100); ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -2;
}

// Runs the program in the background to its end (killed after two minutes): its exit status.
int run_program(const TempDir& dir) {
  const pid_t pid = start_program(dir);
  return pid < 0 ? -1 : wait_program(pid);
}

// Each instrument: its scenario, the device served on a terminal (a board or an attenuator),
// whether the register bus is named, and the log's lines in order.
TEST(GeneratedInstrumentsInTheProgram, SwitchOnAtStartAndOffAtTheEnd) {
  struct Case {
    const char* scenario;
    const char* calibration;
    int serial;
    const char* served;  // the settings of the device served on a terminal, and its port's name
    const char* port;
    bool register_bus;
    std::vector<std::string> lines;
  } cases[] = {
      {"rqi_board.ini", "simrqi.1", 100009, "sim_board.ini", "COM4", false,
       {"Instrument on at ", "Instrument off at "}},
      {"hlf_board.ini", "simhlf.1", 100010, "sim_board.ini", "COM4", false,
       {"Instrument on at ", "Disabling shutter gate\n", "Instrument off at "}},
      {"tarn_board.ini", "simtarn.1", 100011, nullptr, nullptr, true, {"Instrument on at ", "Instrument off at "}},
      {"peralux_board.ini", "simperalux.1", 100012, "sim_attenuator.ini", "COM5", true,
       {"Instrument on at ", "Instrument off at "}},
      {"rwx_board.ini", "simrwx.1", 100013, nullptr, nullptr, true, {"Instrument on at ", "Instrument off at "}},
      {"pmac_stage.ini", "simpmac.1", 100014, nullptr, nullptr, false,
       {"Motion Controller Firmware version: major = 3\tminor = 2\n", "Closing motion controller\n"}},
      {"nova_stage.ini", "simnova.1", 100015, "sim_nova.ini", "COM7", false,
       {"Motion Controller Firmware version: major = 2\tminor = 3\n", "Closing motion controller\n"}},
      // The focus, homed first by the start-up's homing, takes its zero from the QEDMI board; the
      // other axes are homed only when that succeeded.
      {"qedmi_nova.ini", "simqedmi.1", 65016, "sim_nova.ini", "COM7", true,
       {"Z Axis not homed.\n", "QEDMI configuration file \"", "qedmi.cfg\"\r\n", "Finding all home positions.",
        "Closing motion controller\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    TempDir dir;
    ASSERT_TRUE(make_program_dirs(dir));
    const ScriptAnswer generate = run_python_cached(
        TS_MAKE_SCENARIO, {script_input(std::string(TS_SCENARIOS) + "/" + c.scenario), script_output(dir / "cfg")});
    ASSERT_TRUE(generate.ok()) << generate.text();
    const ScriptAnswer ramps = run_python_cached(
        TS_MAKE_RAMPS, {script_output(dir / "cfg/ramps"), "--serial " + std::to_string(c.serial) + " --pifoc 0 --rate 30"});
    ASSERT_TRUE(ramps.ok()) << ramps.text();
    std::string ini = "[FFT]\nMax2DPower=3\nMax1DPower=4\n[Instrument]\nCalibrationFile=" + std::string(c.calibration) +
                      "\nAcquisitionLibrary=libDuVud.so\n";
    if (c.register_bus) ini += "RegisterBusLibrary=" + std::string(TS_SIM_REGBUS) + "\n";
    std::unique_ptr<ServedBoard> board;
    if (c.served) {
      board = std::make_unique<ServedBoard>(dir / (std::string("cfg/") + c.served));
      ASSERT_FALSE(board->port().empty());
      ini += "[SerialPorts]\n" + std::string(c.port) + "=" + board->port() + "\n";
    }
    TempDir::write(dir / "cfg/Tessaray.ini", ini);
    TempDir::write(dir / "cfg/Tessaray.cfg", "# Tessaray default config\n");
    const int status = run_program(dir);
    const std::string log = TempDir::read(dir / "work/TessaLog.txt");
    // An end by a signal after the switch-off shows only in the log's last lines.
    EXPECT_EQ(status, 0) << TempDir::read(dir / "out.txt") << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = log.find(line, at);
      ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    EXPECT_EQ(log.find("TS_INST_INIT_ERR"), std::string::npos) << log;
  }
}

// The white-light profiler's scenario generated into the directory's configuration, with its
// ramps: empty, or what went wrong.
std::string generate_profiler(const TempDir& dir, const std::string& scenario) {
  if (!make_program_dirs(dir)) return "no program directories";
  TempDir::write(dir / "scenario.ini", scenario);
  const ScriptAnswer generate = run_python_cached(TS_MAKE_SCENARIO, {script_input(dir / "scenario.ini"), script_output(dir / "cfg")});
  if (!generate.ok()) return generate.text();
  const ScriptAnswer ramps =
      run_python_cached(TS_MAKE_RAMPS, {script_output(dir / "cfg/ramps"), "--serial 100005 --pifoc 4711 --rate 30"});
  if (!ramps.ok()) return ramps.text();
  TempDir::write(dir / "cfg/Tessaray.cfg", "# Tessaray default config\n");
  return "";
}

// The initialisation file naming the profiler's files, its board on the device com4.
void write_profiler_ini(const TempDir& dir, const std::string& com4) {
  TempDir::write(dir / "cfg/Tessaray.ini",
                 "[FFT]\nMax2DPower=3\nMax1DPower=4\n[Instrument]\nCalibrationFile=simpifoc.1\n"
                 "AcquisitionLibrary=libDuVud.so\n[SerialPorts]\nCOM4=" + com4 + "\n");
}

// A termination signal in any phase of the start-up ends the program within moments, through
// its orderly exit (the instruments switched off), and the log's last line says so: while the
// instrument is switched on, while the motion controller's focus axis searches a home it never
// finds (the search would run to its 50 s limit); whatever the shell that started the test left
// ignored.
TEST(GeneratedInstrumentsInTheProgram, ATerminationSignalEndsEachPhaseOfTheStartUp) {
  const SigintIgnoredOnEntry as_a_background_job;
  std::string scenario = TempDir::read(std::string(TS_SCENARIOS) + "/vktr_pifoc.ini");
  const std::string z = "home_type = 5\n";
  ASSERT_NE(scenario.find(z), std::string::npos);
  scenario.replace(scenario.find(z), z.size(), z + "home_found = 0\nhome_seconds = 600\n");
  // The status line shown as the search begins: the program is in the search from then on.
  static constexpr const char* kHomeSearch = " Finding Z axis home position. ";
  struct Case {
    const char* phase;
    const char* after;  // the log's text the signal follows
    int signal;
    const char* name;
  } cases[] = {
      {"the instrument's switch-on", "Initializing instrument", SIGTERM, "SIGTERM - software termination"},
      {"the search for the focus axis's home", kHomeSearch, SIGTERM, "SIGTERM - software termination"},
      {"the search for the focus axis's home, interrupted", kHomeSearch, SIGINT, "SIGINT - keyboard interrupt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    TempDir dir;
    ASSERT_EQ(generate_profiler(dir, scenario), "");
    ServedBoard board(dir / "cfg/sim_board.ini");
    ASSERT_FALSE(board.port().empty());
    write_profiler_ini(dir, board.port());
    const pid_t pid = start_program(dir);
    ASSERT_GT(pid, 0);
    auto log = [&] { return TempDir::read(dir / "work/TessaLog.txt"); };
    bool seen = false;
    for (int i = 0; i < 3000 && !(seen = log().find(c.after) != std::string::npos); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!seen) kill(pid, SIGKILL);
    ASSERT_TRUE(seen) << log();
    const auto asked = std::chrono::steady_clock::now();
    kill(pid, c.signal);
    // Timed to the orderly exit's last log line: what the process does after it (the sanitizers'
    // checks at exit) is no part of honouring the request.
    const std::string ended = "Program ended on signal " + std::to_string(c.signal);
    for (int i = 0; i < 1000 && log().find(ended) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    const int status = wait_program(pid, 30);
    const std::string l = log();
    EXPECT_EQ(status, c.signal) << l;
    EXPECT_LT(seconds, 2.0) << l;
    std::string last = l.substr(0, l.find_last_not_of('\n') + 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last, "Program ended on signal " + std::to_string(c.signal) + " (" + c.name + ")") << l;
    EXPECT_NE(l.find("Shutting down all instruments\n"), std::string::npos) << l;
  }
}

// The focus piezo's diagnostic log as the command line sets it: the profiler's switch-on, with the
// piezo's information file from an earlier run, starts the log with its header in the ramps
// folder, within the default limit or the one "+pifoclog" gives; "-pifoclog" writes none.
TEST(GeneratedInstrumentsInTheProgram, TheCommandLineSetsThePiezoDiagnosticLog) {
  struct Case {
    std::vector<std::string> options;
    const char* said;  // the log's report of the diagnostic log
    bool written;
  } cases[] = {
      {{}, "(size limited to 1000000 bytes)\n", true},
      {{"+pifoclog", "5000"}, "(size limited to 5000 bytes)\n", true},
      {{"-pifoclog"}, "Pifoc diagnostic log disabled\n", false},
  };
  const long now = long(time(nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    TempDir dir;
    ASSERT_EQ(generate_profiler(dir, TempDir::read(std::string(TS_SCENARIOS) + "/vktr_pifoc.ini")), "");
    const ScriptAnswer info = run_python_cached(
        TS_MAKE_RAMPS, {script_output(dir / "cfg/ramps"), "--serial 100005 --pifoc 4711 --rate 30 --pifoc-info 1000 " +
                                                              std::to_string(now - 3600)});
    ASSERT_TRUE(info.ok()) << info.text();
    ServedBoard board(dir / "cfg/sim_board.ini");
    ASSERT_FALSE(board.port().empty());
    write_profiler_ini(dir, board.port());
    const pid_t pid = start_program(dir, c.options);
    ASSERT_GT(pid, 0);
    auto log = [&] { return TempDir::read(dir / "work/TessaLog.txt"); };
    bool seen = false;
    for (int i = 0; i < 3000 && !(seen = log().find(c.said) != std::string::npos); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, SIGTERM);
    wait_program(pid, 30);
    EXPECT_TRUE(seen) << log();
    const std::string written = TempDir::read(dir / "cfg/ramps/pifoclog.4711");
    if (c.written)
      EXPECT_EQ(written.rfind("#-----", 0), 0u) << written;
    else
      EXPECT_EQ(written, "");
  }
}

// A board whose port cannot be opened: the log names the port, its device and the system's
// reason, and the background start-up ends with its report.
TEST(GeneratedInstrumentsInTheProgram, AnUnopenablePortIsNamedWithTheReason) {
  TempDir dir;
  ASSERT_EQ(generate_profiler(dir, TempDir::read(std::string(TS_SCENARIOS) + "/vktr_pifoc.ini")), "");
  write_profiler_ini(dir, dir / "no-such-tty");
  EXPECT_EQ(run_program(dir), 1);
  const std::string log = TempDir::read(dir / "work/TessaLog.txt");
  EXPECT_NE(log.find("ur_initUZ: error initializing COM4: ERR_CANT_OPEN_SERIAL: Cannot open serial port COM4 (" +
                     (dir / "no-such-tty") + "): No such file or directory\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("TS_INST_INIT_ERR\n Error initializing instrument. \n"), std::string::npos) << log;
}

}  // namespace

}  // namespace instrument_scenarios_e2e_test
