// The built program started as a user starts it: a configuration directory, a working
// directory, its log and its exit status; remote control from a client process.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/app_file_fixture.h"
#include "sim/sim_world.h"
#include "support/program_env.h"
#include "support/remote_reply.h"
#include "support/temp_dir.h"
#include "test_data.h"

extern char** environ;

namespace startup_e2e_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Ends a started program still running when a test leaves early.
struct KillIfRunning {
  pid_t pid;
  ~KillIfRunning() {
    if (kill(pid, 0) == 0) kill(pid, SIGKILL);
  }
};

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output and error
};

// The texts stand in the log in this order.
testing::AssertionResult inOrder(const std::string& log, std::initializer_list<const char*> texts) {
  size_t at = 0;
  for (const char* t : texts) {
    size_t found = log.find(t, at);
    if (found == std::string::npos) return testing::AssertionFailure() << "missing in order: " << t << "\n" << log;
    at = found;
  }
  return testing::AssertionSuccess();
}

class Program : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(make_program_dirs(dir_));
    TempDir::write(dir_ / "cfg/Tessaray.ini", "[FFT]\nMax2DPower=3\nMax1DPower=4\n");
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
  }

  std::vector<std::string> env() {
    return program_env(dir_, extra_env_, config_dir_, work_dir_);
  }

  pid_t start(const std::string& exe, std::vector<std::string> args, int* out) {
    args.insert(args.begin(), exe);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> e = env();
    std::vector<char*> envp;
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, (dir_ / "work").c_str());
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid = -1;
    const ProgramSpawnAttr attr;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &fa, attr.get(), argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    *out = fds[0];
    return pid;
  }

  static Outcome finish(pid_t pid, int out) {
    Outcome r;
    char buf[4096];
    ssize_t n;
    while ((n = read(out, buf, sizeof buf)) > 0) r.out.append(buf, size_t(n));
    close(out);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return r;
  }

  // As finish, for a program that should end by itself within 30 s: one still running then is
  // killed, and *ended says so.
  static Outcome finishInTime(pid_t pid, int out, bool* ended) {
    *ended = false;
    for (int i = 0; i < 600 && !*ended; ++i) {
      siginfo_t info{};
      *ended = waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
      if (!*ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!*ended) kill(pid, SIGKILL);
    return finish(pid, out);
  }

  Outcome run(const std::string& exe, std::vector<std::string> args) {
    int out = -1;
    pid_t pid = start(exe, std::move(args), &out);
    return finish(pid, out);
  }

  std::string log() { return TempDir::read(dir_ / "work/TessaLog.txt"); }
  // The bundled configuration (the simulated instrument) with small FFT plans: the tests using it
  // are about the instrument.
  void useBundledConfiguration() {
    ASSERT_EQ(system((std::string("cp -r ") + TS_BUNDLED_CFG + "/* " + (dir_ / "cfg/")).c_str()), 0);
    // The bundled list without its demonstration application: these tests are about the instrument.
    TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n");
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
    ini.replace(ini.find("Max2DPower=6"), 12, "Max2DPower=3");
    ini.replace(ini.find("Max1DPower=8"), 12, "Max1DPower=4");
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
  }
  // Whether the file comes into being within ten seconds.
  static bool appears(const std::string& path) {
    // A sanitized build on a busy machine can take most of a minute to come up.
    for (int i = 0; i < 1200 && access(path.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return access(path.c_str(), F_OK) == 0;
  }

  TempDir dir_;
  bool work_dir_ = true;    // the working directory is configured (TB_WORK_DIR)
  bool config_dir_ = true;  // so is the configuration directory (TB_CONFIG_DIR)
  std::vector<std::string> extra_env_;
};

TEST_F(Program, StartsLogsAndExitsInOrder) {
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode", "-ignore", "+z", "0x3"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string l = log();
  EXPECT_TRUE(inOrder(l, {"TessaLog.txt\n",
                           "Tessaray Version 1.0.0",
                           "Command line: ",
                           "Working directory: " ,
                           "Config directory: " ,
                           "Found existing Tessaray INI file: ",
                           "Desktop: Tessaray (background mode)\n",
                           "Special diagnostics: ON\n",
                           "Reading config file ",
                           "No app info found in config file\n",
                           "loaded shared libraries",
                           "Creating FFT configuration.",
                           "Saved FFT configuration file "}));
  EXPECT_EQ(l.find("No instrument hardware"), std::string::npos);  // -ignore
  // The shut-down wrote the FFT configuration into the user's configuration directory, and no
  // window placement: in background mode there is no window.
  EXPECT_EQ(TempDir::read(dir_ / "cfg/Tessaray.ini").find("[Window]"), std::string::npos);
  EXPECT_NE(TempDir::read(dir_ / "xdg/tessaray/FFTW-3.cfg").find("fftw"), std::string::npos);
  EXPECT_EQ(access((dir_ / "cfg/FFTW-3.cfg").c_str(), F_OK), -1);
  // The next start finds the configuration instead of measuring it again.
  r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(log().find("Creating FFT configuration"), std::string::npos);
}

TEST_F(Program, BundledConfigurationStartsWithTheSimulatedCamera) {
  useBundledConfiguration();
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string l = log();
  EXPECT_TRUE(inOrder(l, {"Reading system calibration file: \"" , "SimInstrument.cal\"\n",
                           "Num acquisition devices    = 1\n", "Num cameras                = 1\n",
                           "Num primary camera modes   = 2\n", "Primary camera type        = EEV1715A\n",
                           " Initializing camera. \n"}));
  EXPECT_EQ(l.find("Error initializing"), std::string::npos) << l;
  EXPECT_EQ(l.find("No instrument hardware"), std::string::npos) << l;
}

// "-SWLI_Alloc" reserves the scan frames it names before the first scan; a specification out of
// range is refused with its reason and the user is told the reservation failed.
TEST_F(Program, TheScanFramesAreReservedFromTheCommandLine) {
  struct Case {
    const char* spec;
    const char* first;
    const char* then;
    bool failed;
  } cases[] = {
      {"10,64,48,2", "SWLI allocation: NumFrames=10, FrameWidth=64, FrameHeight=48, ElemSize=2 ", "OK\n", false},
      {"10,64,48,5", "ElemSize must be in the range [1,4]\n",
       "Invalid value in SWLI allocation specification: \"10,64,48,5\"\n", true},
      {"10,64", "Invalid format for SWLI allocation specification: \"10,64\"\n",
       "Expected \"NumFrames,FrameWidth,FrameHeight,ElemSize\"\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode", "-ignore", "-SWLI_Alloc", c.spec});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string l = log();
    EXPECT_TRUE(inOrder(l, {c.first, c.then})) << l;
    EXPECT_EQ(l.find("SWLI memory allocation failed.") != std::string::npos, c.failed) << l;
  }
}

// The bundled instrument's faults as a user sets them for the simulated camera (the "[Simulation]"
// section of its library's initialisation file) or meets them (another program holding the frame
// grabber): a start in the background logs the report and ends with status 1. (Its camera views
// and measures in one mode without a board, so starting live video asks nothing that could fail.)
TEST_F(Program, BundledInstrumentFaultsEndABackgroundStartWithTheReport) {
  useBundledConfiguration();
  // A clean start first: it leaves the frame grabber's lock file where the program keeps it.
  ASSERT_EQ(run(TS_TESSARAY_BIN, {"-backgroundMode"}).status, 0);
  std::string lock;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.path()))
    if (e.path().filename() == "QUORTSCAL.lock") lock = e.path();
  ASSERT_FALSE(lock.empty());
  struct Case {
    const char* name;
    const char* knobs;  // the library's initialisation file
    bool hold_lock;
    const char* report;
  } cases[] = {
      {"the acquisition library does not initialise", "; knobs\n[Simulation]\n  init_fails=1\n", false,
       "\nTS_INST_INIT_ERR\n Error initializing frame grabber. \n"},
      {"another program holds the frame grabber", "", true, "\nTS_INST_INIT_ERR\n Error initializing frame grabber. \n"},
      {"knobs of another section or not numbers change nothing", "[Other]\nlive_fails = 1\n[Simulation]\ninit_fails = yes\n",
       false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir::write(dir_ / "cfg/DuVud.ini", c.knobs);
    int fd = -1;
    if (c.hold_lock) {
      fd = open(lock.c_str(), O_RDWR);
      ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    }
    Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
    if (fd >= 0) close(fd);
    const std::string l = log();
    EXPECT_EQ(r.status, c.report ? 1 : 0) << r.out << l;
    if (c.report) {
      EXPECT_NE(l.find(c.report), std::string::npos) << l;
    } else {
      EXPECT_EQ(l.find("TS_INST_INIT_ERR"), std::string::npos) << l;
    }
  }
}

// A build brings its copy of an edited initialisation file up to date and keeps the main window's
// placement the program wrote into the copy, unless the edit gives a placement of its own: what
// configparser reads in the copy afterwards.
TEST_F(Program, EditingTheInitialisationFileKeepsTheMainWindowsPlacement) {
  const struct {
    const char* name;
    std::string edited;
    const char* placement;  // the copy's afterwards
  } cases[] = {
      {"an edit without a placement", "[Instrument]\nCalibrationFile=CanRqi.cal\n", "10 20 800 600"},
      {"an edit without a final line end", "[Instrument]\nCalibrationFile=CanRqi.cal", "10 20 800 600"},
      {"an edit with a placement of its own", "[Instrument]\nCalibrationFile=CanRqi.cal\n[Window]\nPlacement=1 2 3 4\n",
       "1 2 3 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = dir_ / "src", dst = dir_ / "dst";
    std::filesystem::remove_all(src);
    std::filesystem::remove_all(dst);
    ASSERT_TRUE(std::filesystem::create_directories(src) && std::filesystem::create_directories(dst));
    TempDir::write(dst + "/Tessaray.ini",
                   "[Instrument]\nCalibrationFile=SimInstrument.cal\n[Window]\nPlacement=10 20 800 600\n");
    TempDir::write(src + "/Tessaray.ini", c.edited);
    // The copy was written before the edit.
    std::filesystem::last_write_time(dst + "/Tessaray.ini",
                                     std::filesystem::last_write_time(src + "/Tessaray.ini") - std::chrono::seconds(60));
    ASSERT_EQ(system(("cmake -DSRC=" + src + " -DDST=" + dst + " -P " + TS_SOURCE_DIR + "/cmake/bundled_cfg.cmake").c_str()), 0);
    Outcome r = run("/usr/bin/python3",
                    {"-c",
                     "import configparser, sys\nc = configparser.ConfigParser()\nc.optionxform = str\n"
                     "c.read(sys.argv[1])\nprint(c['Instrument']['CalibrationFile'])\nprint(c['Window']['Placement'])\n",
                     dst + "/Tessaray.ini"});
    EXPECT_EQ(r.out, std::string("CanRqi.cal\n") + c.placement + "\n") << TempDir::read(dst + "/Tessaray.ini");
  }
}

// A build keeps an edit made to its copy of a bundled file (the simulated part taken out, as the
// README asks) until the file in cfg/ changes, which then replaces the copy, an older state of
// it as well; a file missing from the copy is copied.
TEST_F(Program, ABuildKeepsAnEditOfItsCopyUntilTheSourceChanges) {
  const std::string src = dir_ / "src", dst = dir_ / "dst";
  ASSERT_TRUE(std::filesystem::create_directories(src + "/gauge"));
  auto build = [&] {
    ASSERT_EQ(system(("cmake -DSRC=" + src + " -DDST=" + dst + " -P " + TS_SOURCE_DIR + "/cmake/bundled_cfg.cmake").c_str()),
              0);
  };
  const std::string part = "/gauge/sim_gauge_part.ini";
  TempDir::write(src + part, "part = 1\n");
  TempDir::write(src + "/other.ini", "a = 1\n");
  const struct {
    const char* step;
    std::function<void()> act;
    const char* copy;  // the copy's part file after the build
  } steps[] = {
      {"the first build copies", [] {}, "part = 1\n"},
      {"the user's edit of the copy stays", [&] { TempDir::write(dst + part, "part = 0\n"); }, "part = 0\n"},
      {"and stays at the next build too", [] {}, "part = 0\n"},
      {"an edit of the source replaces it", [&] { TempDir::write(src + part, "part = 1\ndmi = 1\n"); },
       "part = 1\ndmi = 1\n"},
      {"and so does the source's older state", [&] { TempDir::write(src + part, "part = 1\n"); }, "part = 1\n"},
      {"a copy removed comes back", [&] { std::filesystem::remove(dst + part); }, "part = 1\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    s.act();
    ASSERT_NO_FATAL_FAILURE(build());
    EXPECT_EQ(TempDir::read(dst + part), s.copy);
    EXPECT_EQ(TempDir::read(dst + "/other.ini"), "a = 1\n");
  }
}

// A calibration file the initialisation file names and that is nowhere to be found: the program
// runs on stored data, and its log names the file it looked for.
TEST_F(Program, AMissingCalibrationFileIsNamedInTheLog) {
  useBundledConfiguration();
  std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
  const std::string sim = "CalibrationFile=SimInstrument.cal";
  ASSERT_NE(ini.find(sim), std::string::npos);
  ini.replace(ini.find(sim), sim.size(), "CalibrationFile=Mispelt.cal");
  TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(inOrder(log(), {"System calibration file Mispelt.cal not found in the working or configuration directory\n",
                              "No instrument hardware\n"}))
      << log();
}

// A configuration file that is something else than a regular file (a FIFO: reading it would wait
// for a writer for ever; a device: reading /dev/zero never ends) is not read, and the log says so
// and why, not only what follows.
TEST_F(Program, ConfigurationFilesThatAreNoRegularFilesAreRefusedWithTheReason) {
  useBundledConfiguration();
  const std::string cfg = dir_ / "cfg";
  const struct {
    const char* file;
    const char* device;  // what the file links to; a FIFO made in its place when null
    std::string line;    // what the log says
    const char* then;    // and what follows from it
  } cases[] = {
      {"SimInstrument.cal", nullptr,
       "System calibration file " + cfg + "/SimInstrument.cal refused: a FIFO, not a regular file\n",
       "No instrument hardware\n"},
      {"Tessaray.ini", nullptr,
       "tb_get_tessaray_ini_file_path: " + cfg + "/Tessaray.ini refused: a FIFO, not a regular file\n",
       "Desktop: Tessaray (background mode)\n"},
      {"Tessaray.ini", "/dev/zero",
       "tb_get_tessaray_ini_file_path: " + cfg + "/Tessaray.ini refused: a device, not a regular file\n",
       "Desktop: Tessaray (background mode)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = cfg + "/" + c.file, kept = path + ".kept";
    ASSERT_EQ(rename(path.c_str(), kept.c_str()), 0);
    if (c.device) ASSERT_EQ(symlink(c.device, path.c_str()), 0);
    else ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string l = log();
    EXPECT_TRUE(inOrder(l, {c.line.c_str(), c.then}));
    EXPECT_EQ(access((dir_ / "work/Tessaray.ini").c_str(), F_OK), -1);  // no empty one made
    ASSERT_EQ(rename(kept.c_str(), path.c_str()), 0);
  }
}

// Started by name from the user's PATH, through the link scripts/run puts in ~/.local/bin, with
// nothing configured: the program finds the bundled configuration the build keeps beside it.
TEST_F(Program, StartedThroughTheUsersLinkFindsTheBundledConfiguration) {
  std::string bin = dir_ / "home/.local/bin";
  ASSERT_EQ(system(("mkdir -p " + bin).c_str()), 0);
  ASSERT_EQ(symlink(TS_TESSARAY_BIN, (bin + "/tessaray").c_str()), 0);
  config_dir_ = work_dir_ = false;
  Outcome r = run(bin + "/tessaray", {"-backgroundMode"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string l = TempDir::read(dir_ / "data/tessaray/TessaLog.txt");
  // The program names the folder it found through the link resolved, as the system gives it: a
  // checkout reached through a link of its own is named by its real place.
  char real[PATH_MAX];
  ASSERT_NE(realpath(TS_BUILD_DIR, real), nullptr);
  std::string cfg = std::string(real) + "/cfg";
  EXPECT_TRUE(inOrder(l, {("Config directory: " + cfg + "\n").c_str(),
                          ("Reading system calibration file: \"" + cfg + "/SimInstrument.cal\"\n").c_str(),
                          " Initializing camera. \n"}));
  EXPECT_EQ(l.find("Error initializing"), std::string::npos) << l;
}

TEST_F(Program, CreatesItsInitialisationFileWhenMissing) {
  ASSERT_EQ(unlink((dir_ / "cfg/Tessaray.ini").c_str()), 0);
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode", "+logfile", dir_ / "other.log"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string l = TempDir::read(dir_ / "other.log");
  EXPECT_EQ(l.find(dir_ / "other.log" + "\n"), 0u) << l;
  EXPECT_NE(l.find("Created Tessaray INI file: ./Tessaray.ini\n"), std::string::npos) << l;
  EXPECT_EQ(access((dir_ / "work/Tessaray.ini").c_str(), F_OK), 0);
}

TEST_F(Program, WorksInTheUsersDataDirectoryUnlessConfigured) {
  work_dir_ = false;
  TempDir::write(dir_ / "work/TessaLog.txt", "the user's own file\n");
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(TempDir::read(dir_ / "work/TessaLog.txt"), "the user's own file\n");
  std::string l = TempDir::read(dir_ / "data/tessaray/TessaLog.txt");
  EXPECT_NE(l.find("Working directory: " + (dir_ / "data/tessaray") + "\n"), std::string::npos) << l;
  struct stat st;
  ASSERT_EQ(stat((dir_ / "data/tessaray").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(Program, LogOfALongWorkingDirectoryGoesToThePrivateRuntimeDirectory) {
  std::string work = dir_ / "w";
  while (work.size() < 250) work += "/" + std::string(std::min<size_t>(40, 250 - work.size() - 1), 'd');
  ASSERT_EQ(work.size(), 250u);
  ASSERT_EQ(system(("mkdir -p " + work + " " + (dir_ / "xdg/tessaray")).c_str()), 0);
  ASSERT_EQ(chmod((dir_ / "xdg").c_str(), 0700), 0);
  ASSERT_EQ(chmod((dir_ / "xdg/tessaray").c_str(), 0700), 0);
  // a link planted where the log goes is not followed
  TempDir::write(dir_ / "victim", "keep\n");
  ASSERT_EQ(symlink((dir_ / "victim").c_str(), (dir_ / "xdg/tessaray/TessaLog.txt").c_str()), 0);
  extra_env_ = {"TB_WORK_DIR=" + work};
  work_dir_ = false;
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(TempDir::read(dir_ / "victim"), "keep\n");
  std::string l = TempDir::read(dir_ / "xdg/tessaray/TessaLog.txt");
  EXPECT_NE(l.find("Working directory: " + work + "\n"), std::string::npos) << l << r.out;
  struct stat st;
  ASSERT_EQ(lstat((dir_ / "xdg/tessaray/TessaLog.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Ten characters more and the path cannot serve as the working directory at all.
  std::string longer = work + "/" + std::string(10, 'e');
  ASSERT_EQ(mkdir(longer.c_str(), 0700), 0);
  ASSERT_EQ(symlink(longer.c_str(), (dir_ / "short").c_str()), 0);
  extra_env_ = {"TB_WORK_DIR=" + (dir_ / "short")};
  r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("The working directory path is too long (261 characters, at most 259)"), std::string::npos)
      << r.out;
}

// Whatever another user may plant at the log's name in the working directory (a link to a file of
// ours, a second hard link to one, a FIFO) is left alone: the log goes to the private directory.
TEST_F(Program, ALogNameThatIsNoPlainFileIsLeftAloneForThePrivateDirectory) {
  ASSERT_EQ(chmod((dir_ / "xdg").c_str(), 0700), 0);
  std::string planted = dir_ / "work/TessaLog.txt", victim = dir_ / "victim";
  const struct {
    const char* what;
    int (*plant)(const char* victim, const char* planted);
  } cases[] = {
      {"a symbolic link", [](const char* v, const char* p) { return symlink(v, p); }},
      {"a hard link", [](const char* v, const char* p) { return link(v, p); }},
      {"a FIFO", [](const char*, const char* p) { return mkfifo(p, 0666); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir::write(victim, "keep\n");
    ASSERT_EQ(c.plant(victim.c_str(), planted.c_str()), 0);
    Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(TempDir::read(victim), "keep\n");
    struct stat st;
    ASSERT_EQ(lstat(planted.c_str(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode) && st.st_nlink == 1);
    std::string l = TempDir::read(dir_ / "xdg/tessaray/TessaLog.txt");
    EXPECT_EQ(l.find(dir_ / "xdg/tessaray/TessaLog.txt\n"), 0u) << l << r.out;
    ASSERT_EQ(unlink(planted.c_str()), 0);
  }
}

// A second program started in the working directory of a running one leaves the running one's
// log as it is (its lines stay, and it keeps writing to that file), and logs to the private
// directory instead.
TEST_F(Program, ASecondProgramLeavesARunningProgramsLogAlone) {
  TempDir::write(dir_ / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=held\n");
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  ASSERT_TRUE(appears(dir_ / "xdg/tessaray/held.sock")) << log();
  const std::string first = log();
  ASSERT_NE(first.find("Working directory: "), std::string::npos) << first;
  struct stat before {};
  ASSERT_EQ(stat((dir_ / "work/TessaLog.txt").c_str(), &before), 0);
  TempDir::write(dir_ / "cfg/trc_server.ini", "[TessarayRemoteControlServer]\nEnabled=no\n");
  Outcome second = run(TS_TESSARAY_BIN, {"-backgroundMode"});
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(log().rfind(first, 0), 0u) << "the running program's log lost its lines:\n" << log();
  struct stat after {};
  ASSERT_EQ(stat((dir_ / "work/TessaLog.txt").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  const std::string other = TempDir::read(dir_ / "xdg/tessaray/TessaLog.txt");
  EXPECT_NE(other.find("Working directory: "), std::string::npos) << other << second.out;
  // The running program still writes to the log the working directory shows.
  Outcome c = run(TS_REMOTE_BIN, {"--endpoint", "held", "text", "10 print 6*7\n"});
  EXPECT_EQ(c.status, 0) << c.out;
  kill(pid, SIGTERM);
  (void)finish(pid, out);
  EXPECT_GT(log().size(), first.size()) << log();
}

// scripts/run, on a stand-in for the build and the program: a log that a running program holds
// is left alone and the run's own log goes beside it, named on the terminal and shown at the end;
// an old log nobody holds is replaced by the run's.
TEST_F(Program, RunLeavesTheLogOfARunningProgramAlone) {
  const std::string top = dir_ / "top", work = dir_ / "top/build/run";
  ASSERT_EQ(system(("mkdir -p " + top + "/scripts " + top + "/build/release/bin " + work + " " + top + "/cfg").c_str()), 0);
  ASSERT_EQ(system(("cp " + std::string(TS_SOURCE_DIR) + "/scripts/run " + top + "/scripts/").c_str()), 0);
  for (const char* stub : {"setup", "build"}) TempDir::write(top + "/scripts/" + stub, "#!/bin/sh\nexit 0\n");
  TempDir::write(top + "/cfg/Sample.dat", "data");
  // The stand-in writes its log where the program would: the file +logfile names, else the
  // working directory's TessaLog.txt.
  TempDir::write(top + "/build/release/bin/tessaray",
                 "#!/bin/sh\nlog=TessaLog.txt\nif [ \"$1\" = +logfile ]; then log=$2; fi\necho \"this run\" >> \"$log\"\n");
  ASSERT_EQ(system(("chmod +x " + top + "/scripts/* " + top + "/build/release/bin/tessaray").c_str()), 0);
  const std::string held = work + "/TessaLog.txt";
  auto runScript = [&] {
    return run("/bin/bash", {top + "/scripts/run"});
  };
  extra_env_ = {"XDG_BIN_HOME=" + (dir_ / "bin"), "PATH=" + (dir_ / "bin") + ":/usr/bin:/bin"};
  {
    TempDir::write(held, "the running program's lines\n");
    const int fd = open(held.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    Outcome r = runScript();
    close(fd);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(TempDir::read(held), "the running program's lines\n") << r.out;
    EXPECT_NE(r.out.find("writes TessaLog.txt; this run logs to TessaLog."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(".txt\nthis run\n"), std::string::npos) << r.out;
  }
  Outcome r = runScript();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(TempDir::read(held), "this run\n") << r.out;
  EXPECT_NE(r.out.find("--- " + held + "\nthis run\n"), std::string::npos) << r.out;
}

// tools/make_sample_data.py, run as the README says from wherever its user works, writes the
// sample there, byte for byte the bundled one; a copy made to edit takes its helper along, and a
// copy without it says which file it lacks.
TEST_F(Program, TheSampleWriterWritesWhereItIsRunAndSaysWhatACopyLacks) {
  const std::string tools = std::string(TS_SOURCE_DIR) + "/tools";
  Outcome r = run("/usr/bin/python3", {tools + "/make_sample_data.py"});
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string bundled = TempDir::read(std::string(TS_BUNDLED_CFG) + "/TiltedSphere.dat");
  ASSERT_FALSE(bundled.empty());
  EXPECT_TRUE(TempDir::read(dir_ / "work/TiltedSphere.dat") == bundled);
  EXPECT_EQ(TempDir::read(dir_ / "work/TiltedSphere.expected"),
            TempDir::read(std::string(TS_BUNDLED_CFG) + "/TiltedSphere.expected"));
  ASSERT_EQ(system(("cp " + tools + "/make_sample_data.py " + (dir_ / "work/mine.py")).c_str()), 0);
  r = run("/usr/bin/python3", {dir_ / "work/mine.py", "Mine.dat"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("datafile_header_fixtures.py is not beside it"), std::string::npos) << r.out;
  ASSERT_EQ(system(("cp " + tools + "/datafile_header_fixtures.py " + (dir_ / "work/")).c_str()), 0);
  r = run("/usr/bin/python3", {dir_ / "work/mine.py", "Mine.dat"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(TempDir::read(dir_ / "work/Mine.dat") == bundled);
}

TEST_F(Program, HelpAndUnknownOptions) {
  for (const char* word : {"-help", "--help", "-h"}) {
    SCOPED_TRACE(word);
    // Help goes to standard output alone.
    std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 ") + TS_TESSARAY_BIN + " " + word + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(out.rfind("Tessaray Command-Line Options:\n-help\n", 0), 0u) << out;
    EXPECT_NE(out.find("-oldSlicePrintFormat\n    Print slice data in the old format.\n"), std::string::npos);
    // Options accepted without effect here are not offered; those that act are, with what they do.
    for (const char* idle : {"-LFH\n", "-DNAUS\n"})
      EXPECT_EQ(out.find(idle), std::string::npos) << idle;
    EXPECT_NE(out.find("-disableDynamicMEMS\n    Disable Dynamic MEMS features\n"), std::string::npos) << out;
    EXPECT_NE(out.find("-pifoclog\n    Disable pifoc log\n"), std::string::npos) << out;
    EXPECT_NE(out.find("+pifoclog <number>\n    Set maximum pifoc log file size to <number>\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("-leaveSherlockRunning\n    Do not shutdown Sherlock server upon exit\n"), std::string::npos);
  }
  Outcome r = run(TS_TESSARAY_BIN, {"-bogus", "+app"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Unrecognized command line option -bogus\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("+app needs a file name\n"), std::string::npos) << r.out;
  r = run(TS_TESSARAY_BIN, {"+logfile", dir_ / "no/such/dir/x.log"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("Cannot create log file " + (dir_ / "no/such/dir/x.log")), std::string::npos) << r.out;
}

// The application list file is read at start-up unless "-cfg" switches it off; "+cfg" switches
// it off too and reads the file it names in its place.
TEST_F(Program, TheCfgSwitchesDecideWhichApplicationListFileIsRead) {
  const std::string own = dir_ / "other.cfg";
  TempDir::write(own, "# another list\n");
  struct Case {
    std::vector<std::string> args;
    const char* read;  // the one list file read, nullptr: none
  } cases[] = {
      {{}, "Tessaray.cfg"},
      {{"-cfg"}, nullptr},
      {{"+cfg", own}, "other.cfg"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"-backgroundMode", "-ignore"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args.empty() ? std::string("no switch") : c.args[0]);
    Outcome r = run(TS_TESSARAY_BIN, args);
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string l = log();
    std::vector<std::string> reads;
    for (size_t at = l.find("Reading config file "); at != std::string::npos;
         at = l.find("Reading config file ", at + 1))
      reads.push_back(l.substr(at, l.find('\n', at) - at));
    if (!c.read) {
      EXPECT_TRUE(reads.empty()) << l;
      continue;
    }
    ASSERT_EQ(reads.size(), 1u) << l;
    const std::string name = std::string("/") + c.read;
    EXPECT_EQ(reads[0].compare(reads[0].size() - name.size(), name.size(), name), 0) << reads[0];
  }
}

// "-SWLI_Alloc" reserves the instrument's scan frames at start-up: the log shows the reservation
// of the frames the text asks for; a value out of range names its range and start-up goes on.
TEST_F(Program, ScanAllocationOptionReservesTheScanFrames) {
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode", "-ignore", "-SWLI_Alloc", "4 64 32 2"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string l = log();
  EXPECT_TRUE(inOrder(l, {"Desktop: Tessaray (background mode)\n",
                           "SWLI allocation: NumFrames=4, FrameWidth=64, FrameHeight=32, ElemSize=2 ",
                           "(16384 bytes)", "OK\n", "Reading config file "}))
      << l;
  r = run(TS_TESSARAY_BIN, {"-backgroundMode", "-ignore", "-SWLI_Alloc", "4,64,32,5"});
  EXPECT_EQ(r.status, 0) << r.out;
  l = log();
  EXPECT_TRUE(inOrder(l, {"ElemSize must be in the range [1,4]\n",
                           "Invalid value in SWLI allocation specification: \"4,64,32,5\"\n",
                           "Reading config file "}))
      << l;
  EXPECT_EQ(l.find("SWLI allocation: "), std::string::npos) << l;
}

// What the program says at a start and an exit in background mode, row by row: a program that
// never used the vision server says nothing of stopping it; the CAN interferometer whose
// configuration folder lacks the bus file names the file it missed, and the program ends with the
// instrument's own report rather than going on half set up, saying in words which node is
// missing and on which bridge (the MAC address of cfg/CanRqi.cal) it was looked for.
TEST_F(Program, StartAndExitMessagesSpeakOfWhatHappened) {
  struct Row {
    const char* name;
    bool can;                 // the bundled CAN interferometer, without its bus file
    std::vector<std::string> said, unsaid;  // in the output and the log
  } const rows[] = {
      {"the default instrument", false, {"All instruments shut down"}, {"Sherlock server shutdown."}},
      {"the CAN interferometer without its bus file", true,
       {"Simulated CAN bridge: no bus file " + (dir_ / "cfg/sim_can_bus.ini") + ", so no nodes on the bus",
        "\nTS_INST_INIT_ERR\n Error initializing instrument. \n"
        " A part of the instrument it needs is missing on its CAN bus. \n"
        " Missing the CAN Triple PZT node: it is not on the bus of the CAN bridge at ",
        "(MAC address 00 50 C2 11 22 33). \n"},
       {"Sherlock server shutdown.", " Internal error ", "Tidebase: "}},
  };
  useBundledConfiguration();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.can) {
      std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
      const std::string sim = "CalibrationFile=SimInstrument.cal";
      ASSERT_NE(ini.find(sim), std::string::npos);
      ini.replace(ini.find(sim), sim.size(), "CalibrationFile=CanRqi.cal");
      TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
      ASSERT_EQ(unlink((dir_ / "cfg/sim_can_bus.ini").c_str()), 0);
    }
    unlink((dir_ / "work/TessaLog.txt").c_str());
    const Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
    EXPECT_EQ(r.status, row.can ? 1 : 0) << r.out;
    const std::string both = r.out + log();
    for (const std::string& text : row.said) EXPECT_NE(both.find(text), std::string::npos) << text << "\n" << both;
    for (const std::string& text : row.unsaid) EXPECT_EQ(both.find(text), std::string::npos) << text << "\n" << both;
  }
}

TEST_F(Program, RemoteControlFromAnotherProcessThenOrderlyExitOnSignal) {
  TempDir::write(dir_ / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=e2e\nScriptDataDirs=" + (dir_ / "data") + "\n");
  ASSERT_EQ(system(("mkdir -p " + (dir_ / "data")).c_str()), 0);
  // A runtime directory open to others is not used for the socket.
  ASSERT_EQ(chmod((dir_ / "xdg").c_str(), 0700), 0);
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  std::string sock = dir_ / "xdg/tessaray/e2e.sock";
  ASSERT_TRUE(appears(sock)) << log();
  Outcome c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "active"});
  EXPECT_EQ(c.out, "status 0x00000000 (done)\n");
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "state"});
  EXPECT_EQ(c.out, "status 0x00000000 (done)\nstate 2\n");
  // A script sent by the client runs in the program; its output and stop value come back.
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text", "10 print 6*7\n20 stop \"done\"\n"});
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(c.out, "status 0x00000000 (done)\nerror \nresult 42\ndone\nnumber 0\n");
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text", "10 stop 2.5\n"});
  EXPECT_NE(c.out.find("number 2.5\n"), std::string::npos) << c.out;
  // A failing script answers the script failure with its report; a client's script runs no
  // program and writes no file outside the data directories.
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text", "10 x = execute(\"touch ran\")\n"});
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("status 0x20000000 (the script failed)\n"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("Command execution is not allowed in this session."), std::string::npos) << c.out;
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text", "10 assign @f to \"" + (dir_ / "out.txt") + "\" \"w\"\n"});
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("is not allowed in this session."), std::string::npos) << c.out;
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text",
                          "10 assign @f to \"" + (dir_ / "data/out.txt") + "\" \"w\"\n20 output @f; \"kept\"\n"});
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(access((dir_ / "work/ran").c_str(), F_OK), -1);
  EXPECT_EQ(access((dir_ / "out.txt").c_str(), F_OK), -1);
  // A script file the client names is read only inside the data directories, like any other file.
  TempDir::write(dir_ / "data/run.scr", "10 stop 3\n");
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "file", dir_ / "data/run.scr"});
  EXPECT_NE(c.out.find("number 3\n"), std::string::npos) << c.out;
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "file", dir_ / "cfg/Tessaray.ini"});
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("Reading '" + (dir_ / "cfg/Tessaray.ini") + "' is not allowed in this session."), std::string::npos)
      << c.out;
  EXPECT_EQ(c.out.find("Max2DPower"), std::string::npos) << c.out;
  // A script without line numbers runs as a program; a command refused while a script loads
  // fails the run.
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text", "x = 6*7\nfor i = 1 to 2\nprint i * x\nnext i\n"});
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_EQ(c.out, "status 0x00000000 (done)\nerror \nresult 42\n84\n\nnumber 0\n");
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text", "print 1\nsave \"" + (dir_ / "saved.scr") + "\"\n"});
  EXPECT_EQ(c.status, 1);
  EXPECT_NE(c.out.find("status 0x20000000 (the script failed)\n"), std::string::npos) << c.out;
  EXPECT_EQ(access((dir_ / "saved.scr").c_str(), F_OK), -1);
  // A client's abort in either mode ends the running script, and the next script runs.
  for (const char* mode : {"0", "1"}) {
    SCOPED_TRACE(mode);
    std::string started = dir_ / "data/started";
    unlink(started.c_str());
    int loopOut = -1;
    pid_t loop = start(TS_REMOTE_BIN, {"--endpoint", "e2e", "text", "10 assign @f to \"" + started + "\" \"w\"\n20 goto 20\n"},
                       &loopOut);
    KillIfRunning stopLoop{loop};
    ASSERT_TRUE(appears(started));
    c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "abort", mode});
    EXPECT_EQ(c.status, 0);
    Outcome aborted = finish(loop, loopOut);
    EXPECT_EQ(aborted.status, 1);
    EXPECT_NE(aborted.out.find("Processing aborted."), std::string::npos) << aborted.out;
    c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text", "10 stop 6*7\n"});
    EXPECT_EQ(c.status, 0) << c.out;
    EXPECT_NE(c.out.find("number 42\n"), std::string::npos) << c.out;
  }
  // A client's script reaches the desktop's applications: it loads one, finds it by its file,
  // opens, saves and closes it, and loads data into it; the failures come back as script errors.
  std::string app = dir_ / "data/a.app", again = dir_ / "data/c.app";
  ASSERT_EQ(desktop_test::write_app_file(app, "a"), "");
  ASSERT_EQ(desktop_test::write_app_file(again, "c"), "");
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "text",
                          "loadapp(\"" + app + "\")\nid = getappid(\"" + app + "\")\nopenapp(id)\nresaveapp(id)\nstop id\n"});
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("number 1\n"), std::string::npos) << c.out;
  struct Row {
    std::vector<std::string> args;
    const char* error;  // "" for success
  } rows[] = {
      {{"--app", "text", "loaddata(\"" + (dir_ / "data/none.dat") + "\")\n"}, "Cannot open file"},
      {{"text", "closeapp(getappid(\"" + app + "\"))\n"}, ""},
      {{"text", "resaveapp(getappid(\"" + app + "\"))\n"}, " App must be open to resave "},
      {{"text", "openapp(getappid(\"" + app + "\"))\ntobackapp(1)\nresaveapp(1)\n"}, ""},
      {{"text", "x = getappid(\"b.app\")\n"}, " Cannot find application with filename 'b.app' "},
      // Nor may it end the program.
      {{"text", "exitts(3)\n"}, " Command execution is not allowed in this session. "},
      {{"text", "openapp(7)\n"}, " Invalid app id "},
      {{"text", "loadapp(\"" + (dir_ / "data/none.app") + "\")\n"}, "none.app"},
      // A restricted session's applications read and write only inside the data directories.
      {{"text", "loadapp(\"" + (dir_ / "b.app") + "\")\n"}, "b.app' is not allowed in this session. "},
      {{"--app", "text", "savedata(0, \"" + (dir_ / "x.dat") + "\")\n"}, "x.dat' is not allowed in this session. "},
      // Closing the icon of an application a client loaded unloads it, so loads and closes go on
      // for ever; those left loaded count: a client loads at most 16 in all (one is there). Twenty
      // rounds are past the limit: a close that left its application loaded fails the 16th load.
      {{"text", "10 for i = 1 to 20\n20 loadapp(\"" + again + "\")\n30 closeapp(getappid(\"" + again +
                    "\"))\n40 next i\n"},
       ""},
      {{"text", "10 for i = 1 to 15\n20 loadapp(\"" + app + "\")\n30 next i\n"}, ""},
      {{"text", "loadapp(\"" + app + "\")\n"}, " Cannot have more than 16 applications loaded in a remote session. "},
  };
  ASSERT_EQ(desktop_test::write_app_file(dir_ / "b.app", "b"), "");
  for (Row& row : rows) {
    SCOPED_TRACE(row.args.back());
    row.args.insert(row.args.begin(), {"--endpoint", "e2e"});
    c = run(TS_REMOTE_BIN, row.args);
    EXPECT_EQ(c.status, *row.error ? 1 : 0) << c.out;
    EXPECT_NE(c.out.find(row.error), std::string::npos) << c.out;
    EXPECT_EQ(c.out.find("interface"), std::string::npos) << c.out;
  }
  c = run(TS_REMOTE_BIN, {"--endpoint", "e2e", "abort", "0"});
  EXPECT_EQ(c.status, 0);
  kill(pid, SIGTERM);
  Outcome r = finish(pid, out);
  // The orderly exit ends with status 256 + the signal; the parent sees its low byte.
  EXPECT_EQ(r.status, SIGTERM) << r.out;
  std::string l = log();
  EXPECT_NE(l.find("Remote control: Server started\n"), std::string::npos) << l;
  EXPECT_NE(l.find("Title: Tessaray - Remote Control - Active\n"), std::string::npos) << l;
  EXPECT_NE(l.find("Exit requested by signal 15\n"), std::string::npos) << l;
  EXPECT_NE(l.find("Remote control: Server stopped\n"), std::string::npos) << l;
  EXPECT_NE(access(sock.c_str(), F_OK), 0);
  EXPECT_EQ(TempDir::read(dir_ / "data/out.txt"), "kept\n");
  EXPECT_EQ(access((dir_ / "x.dat").c_str(), F_OK), -1);
  // Saved again twice, while it was open.
  const std::string saved = "Application saved to " + app + "\n";
  size_t first = l.find(saved);
  ASSERT_NE(first, std::string::npos) << l;
  EXPECT_NE(l.find(saved, first + saved.size()), std::string::npos) << l;
  // The scripts sent as text left no file in the working or the private directory.
  EXPECT_EQ(system(("test -z \"$(ls -A " + (dir_ / "work") + " | grep TRC)\"").c_str()), 0);
  EXPECT_EQ(system(("test -z \"$(ls -A " + (dir_ / "xdg/tessaray") + " | grep TRC)\"").c_str()), 0);
}

// A termination request while the main thread is stuck in a call that does not return (a full-
// access client's script opening a FIFO nobody writes, which the script's own file channel opens
// as the script asks) still ends the program within moments through its orderly exit, the
// signal in the log's last line; the client waiting for its answer is let go.
TEST_F(Program, ATerminationSignalEndsTheProgramWhileItsMainThreadIsStuck) {
  TempDir::write(dir_ / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=YES\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=stuck\nScriptAccess=full\n");
  const std::string fifo = dir_ / "work/never.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  ASSERT_TRUE(appears(dir_ / "xdg/tessaray/stuck.sock")) << log();
  std::future<Outcome> client = std::async(std::launch::async, [&] {
    return run(TS_REMOTE_BIN, {"--endpoint", "stuck", "text", "10 assign @f to \"" + fifo + "\" \"r\"\n"});
  });
  // The main thread waits in the FIFO's open, for a writer that never comes.
  const std::string wchan = "/proc/" + std::to_string(pid) + "/wchan";
  bool stuck = false;
  for (int i = 0; i < 600 && !(stuck = TempDir::read(wchan) == "wait_for_partner"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(stuck) << TempDir::read(wchan) << "\n" << log();
  const auto asked = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  for (int i = 0; i < 1000 && log().find("Program ended on signal 15") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 2.0) << log();
  bool ended = false;
  const Outcome r = finishInTime(pid, out, &ended);
  EXPECT_TRUE(ended) << log();
  EXPECT_EQ(r.status, SIGTERM) << r.out;
  std::string last = log();
  last = last.substr(0, last.find_last_not_of('\n') + 1);
  EXPECT_EQ(last.substr(last.rfind('\n') + 1), "Program ended on signal 15 (SIGTERM - software termination)") << log();
  ASSERT_EQ(client.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the client is held";
  EXPECT_NE(client.get().out.rfind("status 0x00000000", 0), 0u) << "a script that never ended reported done";
}

// The remote-control settings are the user's own: the first start copies the bundled file into
// the user's configuration directory (readable by the user alone), later starts read that copy,
// and the bundled file is never changed.
TEST_F(Program, RemoteControlSettingsAreTheUsers) {
  const std::string bundled =
      "[TessarayRemoteControlServer]\nEnabled=NO\nAutoStart=NO\nProtocolSequence=ncalrpc\nEndPoint=mine\nScriptAccess=full\n";
  TempDir::write(dir_ / "cfg/trc_server.ini", bundled);
  ASSERT_EQ(chmod((dir_ / "xdg").c_str(), 0700), 0);
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode"});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string mine = dir_ / "xdg/tessaray/trc_server.ini";
  EXPECT_EQ(TempDir::read(mine), bundled);
  struct stat st;
  ASSERT_EQ(stat(mine.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(log().find("Remote control: Enabled = No\n"), std::string::npos) << log();
  // The user turns it on in the copy: the next start serves clients; cfg/ stays as shipped.
  std::string on = bundled;
  on.replace(on.find("Enabled=NO"), 10, "Enabled=YES");
  on.replace(on.find("AutoStart=NO"), 12, "AutoStart=YES");
  TempDir::write(mine, on);
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  EXPECT_TRUE(appears(dir_ / "xdg/tessaray/mine.sock")) << log();
  // An unrestricted client's exitts ends the program with its status.
  Outcome c = run(TS_REMOTE_BIN, {"--endpoint", "mine", "text", "10 exitts(3)\n"});
  bool ended = false;
  r = finishInTime(pid, out, &ended);
  EXPECT_TRUE(ended) << "still running after 30 s";
  EXPECT_EQ(r.status, 3) << r.out << c.out;
  EXPECT_NE(log().find("Exit requested with status 3\n"), std::string::npos) << log();
  EXPECT_NE(log().find("Remote control: Enabled = Yes\n"), std::string::npos) << log();
  EXPECT_EQ(TempDir::read(dir_ / "cfg/trc_server.ini"), bundled);
}

// Without a window the desktop still holds the listed applications as models: a damaged
// application file or data file is refused by the model's own reader (a mere look for the file
// would pass both), at most three applications open, and while one is open the program serves
// remote control until it is told to end.
TEST_F(Program, BackgroundModeLoadsTheListedApplicationsAsModels) {
  for (const char* name : {"a", "b", "c", "d"})
    ASSERT_EQ(desktop_test::write_app_file(dir_ / "work/" + std::string(name) + ".app", name), "");
  TempDir::write(dir_ / "work/bad.app", "not an application file\n");
  TempDir::write(dir_ / "work/junk.dat", "not a data file\n");
  TempDir::write(dir_ / "cfg/Tessaray.cfg",
                 "# Tessaray default config\n+a.app,-\n+bad.app,-\n+b.app,junk.dat\n+c.app,-\n+d.app,-\n");
  TempDir::write(dir_ / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=bg\n");
  ASSERT_EQ(chmod((dir_ / "xdg").c_str(), 0700), 0);
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  std::string sock = dir_ / "xdg/tessaray/bg.sock";
  ASSERT_TRUE(appears(sock)) << log();
  Outcome c = run(TS_REMOTE_BIN, {"--endpoint", "bg", "text", "10 print 6*7\n"});
  EXPECT_EQ(c.status, 0) << c.out;
  EXPECT_NE(c.out.find("\nresult 42\n"), std::string::npos) << c.out;
  // Served between events; the program is still up.
  EXPECT_EQ(kill(pid, 0), 0);
  kill(pid, SIGTERM);
  Outcome r = finish(pid, out);
  EXPECT_EQ(r.status, SIGTERM) << r.out;
  std::string l = log();
  EXPECT_TRUE(inOrder(l, {"Loading App a.app\n", "Loading App bad.app\n", "Cannot load application bad.app\n",
                          "Loading App b.app\n", "Opening App a.app\n", "Opening App b.app\n",
                          "Loading data file junk.dat\n", "Cannot load data file junk.dat\n", "Opening App c.app\n",
                          "Cannot open more than 3 applications\n", "Exit requested by signal 15\n"}));
  EXPECT_EQ(l.find("Opening App bad.app"), std::string::npos) << l;
  EXPECT_EQ(l.find("Opening App d.app"), std::string::npos) << l;
}

// "+script" runs the desktop's script at start-up through the interpreter; in background mode its
// outcome goes to the log.
TEST_F(Program, StartupScriptRunsThroughTheDesktop) {
  TempDir::write(dir_ / "work/good.tqs", "10 print 6*7\n");
  TempDir::write(dir_ / "work/bad.tqs", "10 x = \n");
  Outcome r = run(TS_TESSARAY_BIN, {"-backgroundMode", "+script", "good.tqs"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(log().find(" Output from script 'good.tqs': \n 42 "), std::string::npos) << log();
  r = run(TS_TESSARAY_BIN, {"-backgroundMode", "+script", "bad.tqs"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(log().find(" Error running script 'bad.tqs'"), std::string::npos) << log();
}

// The exit status and the lifetime of a run without a window, as a shell sees them: the status,
// and the message on the terminal's error stream (the log goes to its file meanwhile).
TEST_F(Program, ExitStatusOfRunsWithoutAWindow) {
  ASSERT_EQ(desktop_test::write_app_file(dir_ / "work/a.app", "a"), "");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;  // on the terminal, nullptr: nothing in particular
  } const cases[] = {
      {{"-backgroundMode", "+app", "nosuch.app"}, 1, "Cannot load application nosuch.app\n"},
      {{"+app", "nosuch.app"}, 1, "Cannot load application nosuch.app\n"},  // no display either
      {{"-backgroundMode", "-app", "nosuch.app"}, 1, "Cannot load application nosuch.app\n"},
      {{"-backgroundMode", "+app"}, 2, "+app needs a file name\n"},
      {{"-backgroundMode", "+app", "a.app"}, 0, nullptr},  // opened, and done: it ends
      {{"-backgroundMode", "+app", "a.app", "+app", "nosuch.app"}, 1, "Cannot load application nosuch.app\n"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    int out = -1;
    pid_t pid = start(TS_TESSARAY_BIN, c.args, &out);
    bool ended = false;
    Outcome r = finishInTime(pid, out, &ended);
    EXPECT_TRUE(ended) << "still running after 30 s";
    EXPECT_EQ(r.status, c.status) << r.out << log();
    if (c.said) {
      EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
    // A file that is nowhere: the terminal says so, and where applications are looked for.
    if (line.find("nosuch.app") != std::string::npos) {
      EXPECT_NE(r.out.find(" There is no application file nosuch.app in the working directory or in " +
                           (dir_ / "cfg")),
                std::string::npos)
          << r.out;
    }
  }
}

// With nothing open and remote control off there is nothing to serve: the program ends, in
// background mode and without a display alike.
TEST_F(Program, WithoutAWindowAndOnlyIconsTheProgramEndsByItself) {
  ASSERT_EQ(desktop_test::write_app_file(dir_ / "work/a.app", "a"), "");
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\na.app,-\n");
  for (bool background : {true, false}) {
    SCOPED_TRACE(background);
    Outcome r = run(TS_TESSARAY_BIN, background ? std::vector<std::string>{"-backgroundMode"} : std::vector<std::string>{});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(inOrder(log(), {background ? "Desktop: Tessaray (background mode)\n" : "Desktop: Tessaray\n",
                                "Loading App a.app\n", "Saved FFT configuration file "}));
  }
}

// The bundled interferometer application measuring in the program itself, as a user's remote
// client drives it: the bundled configuration with its CAN interferometer chosen, Measure, then
// the map saved as a data file. The file, read by the outside reader, is the surface of the
// scenario's world after piston and tilt removal: rms within 0.2 nm, no point beyond twice the
// floor of phase-count and intensity quantisation, every point valid; and the PV and rms the
// program shows for it, read by the client through the items' label paths, are the file's. The
// camera's full mode bins its 7.4 um pixels two by two, and the world is drawn at that binned pixel
// over the calibration's system magnification: with no calibration by hand the file's lateral
// resolution, read by the outside reader, is the world's pitch, and the sphere's radius from the
// map's figure results is the world's within 0.5 %.
TEST_F(Program, BundledInterferometerMeasuresTheKnownSurfaceFromARemoteClient) {
  useBundledConfiguration();
  TempDir::write(dir_ / "cfg/Tessaray.cfg", "# Tessaray default config\n+Demo.app\n");
  std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
  const std::string sim = "CalibrationFile=SimInstrument.cal";
  ASSERT_NE(ini.find(sim), std::string::npos);
  ini.replace(ini.find(sim), sim.size(), "CalibrationFile=CanRqi.cal");
  TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
  TempDir::write(dir_ / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=rqi\nScriptDataDirs=" + (dir_ / "work") + "\n");
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  ASSERT_TRUE(appears(dir_ / "xdg/tessaray/rqi.sock")) << log();
  const std::string data = dir_ / "work/measured.dat";
  // The bundled calibration's system magnification and the camera's binned pixel.
  double sys_mag = 0;
  {
    std::istringstream lines(TempDir::read(std::string(TS_BUNDLED_CFG) + "/CanRqi.cal"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("SysMag", 0) == 0) sys_mag = std::atof(line.c_str() + 6);
  }
  ASSERT_GT(sys_mag, 0);
  constexpr double kBinnedPixel = 2 * 7.4e-6;
  std::string script = "measure\nsavedata(0, \"" + data + "\")\n";
  // Then the PV and rms the program shows for the map, in nanometres, and the radius in
  // micrometres.
  const struct {
    const char *item, *unit;
  } shownItems[] = {{"PeakValley/Results/PV", "nm"}, {"rms", "nm"}, {"RadCrv/Results/RadCrv", "um"}};
  for (const auto& s : shownItems) script += remote::printValue(std::string("Surface Wavefront Map/Results/") + s.item, s.unit);
  Outcome c = run(TS_REMOTE_BIN, {"--endpoint", "rqi", "--app", "text", script});
  const remote::Reply reply = remote::parseReply(c.out);
  EXPECT_TRUE(reply.done) << c.out << log();
  EXPECT_EQ(reply.numbers.size(), 6u) << c.out;
  const double shown_pv = reply.value(0) * 1e-9, shown_rms = reply.value(1) * 1e-9;
  kill(pid, SIGTERM);
  EXPECT_EQ(finish(pid, out).status, SIGTERM);
  ASSERT_EQ(access(data.c_str(), R_OK), 0) << log();
  EXPECT_TRUE(inOrder(log(), {"Primary camera type        = ADIMEC1000\n", "Found CAN bridge\n", "Instrument ON\n",
                              "Opening App Demo.app\n"}));
  // The world the bundled camera library shows: its knobs over the simulator's defaults, drawn
  // at the binned pixel over the system magnification unless the knobs give the pitch.
  SimWorld world;
  world.pitch = kBinnedPixel / sys_mag;
  double light = world.light;
  FILE* knobs = std::fopen((std::string(TS_BUNDLED_CFG) + "/DuVud.ini").c_str(), "r");
  ASSERT_NE(knobs, nullptr);
  char line[256], name[64];
  double value = 0;
  while (std::fgets(line, sizeof line, knobs))
    if (std::sscanf(line, " %63[a-z_] = %lf", name, &value) == 2) {
      const std::string k = name;
      if (k == "radius") world.radius = value;
      else if (k == "tilt_x") world.tilt_x = value;
      else if (k == "tilt_y") world.tilt_y = value;
      else if (k == "light") light = value;
      else if (k == "pitch") world.pitch = value;
    }
  std::fclose(knobs);
  ASSERT_NE(world.radius, 0) << "a sphere to find";
  const int32_t size[2] = {640, 480};
  std::vector<double> h(size_t(size[0]) * size[1]);
  for (int y = 0; y < size[1]; ++y)
    for (int x = 0; x < size[0]; ++x) h[size_t(y) * size[0] + x] = world.surface_height(x, y, size[0], size[1]);
  const std::string truth = dir_ / "truth.bin";
  FILE* f = std::fopen(truth.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(size, sizeof size, 1, f);
  std::fwrite(h.data(), sizeof(double), h.size(), f);
  std::fclose(f);
  Outcome check = run("/usr/bin/python3", {TS_MEASURE_E2E_REFERENCE, data, truth});
  ASSERT_EQ(check.status, 0) << check.out;
  double worst = -1, rms_diff = -1, pv = -1, rms = -1, lateral = -1;
  long long valid = -1, misplaced = -1;
  ASSERT_EQ(std::sscanf(check.out.c_str(), "%lf %lf %lf %lf %lld %lld %lf", &worst, &rms_diff, &pv, &rms, &valid,
                        &misplaced, &lateral),
            7)
      << check.out;
  EXPECT_NEAR(lateral, world.pitch, 1e-6 * world.pitch) << "the file's lateral resolution is the world's pitch";
  const double radius = reply.value(2) * 1e-6;
  std::printf("[ measure  ] radius from the figure results %.6f m, the world's %.6f m\n", radius, world.radius);
  EXPECT_NEAR(std::fabs(radius), std::fabs(world.radius), 0.005 * std::fabs(world.radius));
  std::printf("[ measure  ] worst %.3g m, rms(recovered - h) %.3g m, PV %.4g m, %lld points\n", worst, rms_diff, pv,
              valid);
  EXPECT_EQ(valid, int64_t(size[0]) * size[1]);
  EXPECT_EQ(misplaced, 0);
  EXPECT_LT(rms_diff, 0.2e-9);
  // Half a count of the coarser phase resolution and the intensity's quantisation over the
  // fringes' modulation, as heights.
  const double floor_m = (kPi / 4096 + 2 / (world.b * light)) * world.wavelength / (4 * kPi);
  EXPECT_LT(worst, 2 * floor_m);
  EXPECT_GT(pv, 100 * floor_m) << "the sphere shows";
  // The demonstration's map removes piston and tilt as the reference does: the PV shown is
  // numpy's of the same map within the floor above (it rests on two points of the program's
  // integer map), and its rms, over 300,000 points, within a millionth.
  std::printf("[ measure  ] shown PV %.6f nm rms %.6f nm, numpy %.6f nm, %.6f nm\n", shown_pv * 1e9, shown_rms * 1e9,
              pv * 1e9, rms * 1e9);
  EXPECT_NEAR(shown_pv, pv, floor_m);
  EXPECT_NEAR(shown_rms, rms, 1e-6 * rms);
}

// The bundled white-light profiler's configuration folder, with small FFT plans and the
// remote-control server on the endpoint "prof".
std::string useBundledProfiler(const TempDir& dir) {
  const std::string bundled = std::string(TS_BUNDLED_CFG) + "/profiler";
  EXPECT_EQ(system(("cp -r " + bundled + "/* " + (dir / "cfg/")).c_str()), 0);
  std::string ini = TempDir::read(dir / "cfg/Tessaray.ini");
  EXPECT_NE(ini.find("CalibrationFile=CanProfiler.cal"), std::string::npos);
  ini.replace(ini.find("Max2DPower=6"), 12, "Max2DPower=3");
  ini.replace(ini.find("Max1DPower=8"), 12, "Max1DPower=4");
  TempDir::write(dir / "cfg/Tessaray.ini", ini);
  TempDir::write(dir / "cfg/trc_server.ini",
                 "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                 "EndPoint=prof\nScriptDataDirs=" + (dir / "work") + "\n");
  return bundled;
}

// The bundled white-light profiler (the configuration folder beside the bundled one) measuring
// in the program itself, as a user's remote client drives it: its profiler application opened
// by the list, calibrated laterally before anything was measured, Measure, which scans the
// scenario's step with the PIFOC the bridge drives, then the map saved as a data file. The file,
// read by the outside reader, is the scenario's surface after the plane's removal: its heights'
// scale (the step's height, with its sign) within 1 % of the world's and the rest within 2 nm
// rms; its lateral resolution, the user's calibration of the 1X objective, is the pitch the
// scenario draws the part at.
TEST_F(Program, BundledProfilerMeasuresTheKnownStepFromARemoteClient) {
  const std::string bundled = useBundledProfiler(dir_);
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  ASSERT_TRUE(appears(dir_ / "xdg/tessaray/prof.sock")) << log();
  const std::string data = dir_ / "work/profile.dat";
  double sys_mag = 0;
  {
    std::istringstream lines(TempDir::read(bundled + "/CanProfiler.cal"));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("SysMag", 0) == 0) sys_mag = std::atof(line.c_str() + 6);
  }
  ASSERT_GT(sys_mag, 0);
  constexpr double kCameraPixel = 7.4e-6;
  // The camera type's full mode bins its 7.4 um pixels two by two, so the 1X objective sees
  // 14.8 um a pixel, known from the camera's opening: before any Measure the calibration says so,
  // and a calibration at the bare 7.4 um, a magnification of 2, lies outside the objective's
  // range.
  const double one_x = 2 * kCameraPixel / sys_mag;
  Outcome c = run(TS_REMOTE_BIN, {"--endpoint", "prof", "--app", "text", "print getcamres(\"um\")\nsetcamres(7.4, \"um\")\n"});
  EXPECT_EQ(c.out.rfind("status 0x20000000 (the script failed)\n", 0), 0u) << c.out << log();
  double shown = 0;
  EXPECT_EQ(std::sscanf(c.out.c_str() + c.out.find('\n') + 1, "error %lf", &shown), 1) << c.out;
  EXPECT_NEAR(shown * 1e-6, one_x, 1e-5 * one_x) << c.out;
  EXPECT_NE(c.out.find(" Cannot calibrate. \n Magnification 2 is out of range [0.5,1.5] (50% of nominal 1). "),
            std::string::npos)
      << c.out;
  // The user's calibration at the pitch the camera library draws the part at (the binned pixel
  // through the calibration's magnification), before the first Measure, then the Measure and the
  // map saved.
  const double pitch = one_x;
  char calibrate[96];
  std::snprintf(calibrate, sizeof calibrate, "setcamres(%.9g, \"um\")\nprint getcamres(\"um\")\n", pitch * 1e6);
  c = run(TS_REMOTE_BIN,
          {"--endpoint", "prof", "--app", "text", calibrate + std::string("measure\nsavedata(0, \"" + data + "\")\n")});
  EXPECT_EQ(c.out.rfind("status 0x00000000 (done)\n", 0), 0u) << c.out << log();
  // A script that ran to its end shows what it printed on the result line.
  const size_t result = c.out.find("\nresult ");
  ASSERT_NE(result, std::string::npos) << c.out;
  EXPECT_EQ(std::sscanf(c.out.c_str() + result + 1, "result %lf", &shown), 1) << c.out;
  EXPECT_NEAR(shown * 1e-6, pitch, 1e-5 * pitch) << c.out;
  kill(pid, SIGTERM);
  EXPECT_EQ(finish(pid, out).status, SIGTERM);
  ASSERT_EQ(access(data.c_str(), R_OK), 0) << log();
  EXPECT_TRUE(inOrder(log(), {"Found CAN bridge\n", "Instrument ON\n", "Opening App Profiler.app\n"}));
  // The objective in place (the turret reports position 3; the bundled objective file has its
  // 1X objective at every position) is recorded with the data, as the outside reader sees it.
  Outcome header = run("/usr/bin/python3", {TS_MEASURE_REFERENCE, "header", data});
  ASSERT_EQ(header.status, 0) << header.out;
  EXPECT_NE(header.out.find("\nobj_name=2:1X\n"), std::string::npos) << header.out;
  // The world the bundled camera library shows: its knobs over the simulator's defaults.
  SimWorld world;
  world.pitch = one_x;
  FILE* knobs = std::fopen((bundled + "/DuVud.ini").c_str(), "r");
  ASSERT_NE(knobs, nullptr);
  char line[256], name[64];
  double value = 0;
  while (std::fgets(line, sizeof line, knobs))
    if (std::sscanf(line, " %63[a-z_] = %lf", name, &value) == 2) {
      const std::string k = name;
      if (k == "radius") world.radius = value;
      else if (k == "tilt_x") world.tilt_x = value;
      else if (k == "tilt_y") world.tilt_y = value;
      else if (k == "piston") world.piston = value;
      else if (k == "step_height") world.step_height = value, world.step_line = true;
      else if (k == "pitch") world.pitch = value;
    }
  std::fclose(knobs);
  ASSERT_NE(world.step_height, 0) << "a step to find";
  const int32_t size[2] = {640, 480};
  std::vector<double> h(size_t(size[0]) * size[1]);
  for (int y = 0; y < size[1]; ++y)
    for (int x = 0; x < size[0]; ++x) {
      // Two pixels either side of the step's edge belong to neither side.
      bool edge = false;
      for (int d = -2; d <= 2 && !edge; ++d)
        edge = world.in_step(x + d, y, size[0], size[1]) != world.in_step(x, y, size[0], size[1]);
      h[size_t(y) * size[0] + x] = edge ? std::nan("") : world.surface_height(x, y, size[0], size[1]);
    }
  const std::string truth = dir_ / "truth.bin";
  FILE* f = std::fopen(truth.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(size, sizeof size, 1, f);
  std::fwrite(h.data(), sizeof(double), h.size(), f);
  std::fclose(f);
  Outcome check = run("/usr/bin/python3", {TS_MEASURE_E2E_REFERENCE, data, truth, "--scale"});
  ASSERT_EQ(check.status, 0) << check.out;
  double worst = -1, rms_diff = -1, pv = -1, rms = -1, lateral = -1, scale = 0;
  long long valid = -1, misplaced = -1;
  ASSERT_EQ(std::sscanf(check.out.c_str(), "%lf %lf %lf %lf %lld %lld %lf %lf", &worst, &rms_diff, &pv, &rms, &valid,
                        &misplaced, &lateral, &scale),
            8)
      << check.out;
  std::printf("[ profiler ] scale %.5f, rms(recovered - h) %.3g m, worst %.3g m, PV %.4g m, %lld points, lateral %.4g m\n",
              scale, rms_diff, worst, pv, valid, lateral);
  EXPECT_NEAR(lateral, world.pitch, 1e-6 * world.pitch) << "the file's lateral resolution is the world's pitch";
  EXPECT_NEAR(scale, 1, 0.01) << "the step's height, with its sign";
  EXPECT_LT(rms_diff, 2e-9);
  EXPECT_GT(valid, int64_t(size[0]) * size[1] * 9 / 10);
}

// A FIFO where the scan analysis looks for its override file (the working directory's "fda.txt"),
// which nobody writes: the profiler's Measure answers, with the file refused in the log, and a
// termination request then ends the program within moments through its orderly exit.
TEST_F(Program, AFifoAtTheOverrideFileLeavesTheProfilersMeasureAnswering) {
  useBundledProfiler(dir_);
  ASSERT_EQ(mkfifo((dir_ / "work/fda.txt").c_str(), 0644), 0);
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  ASSERT_TRUE(appears(dir_ / "xdg/tessaray/prof.sock")) << log();
  const Outcome c = run(TS_REMOTE_BIN, {"--endpoint", "prof", "--app", "text", "measure\n"});
  EXPECT_EQ(c.out.rfind("status 0x00000000 (done)\n", 0), 0u) << c.out << log();
  EXPECT_NE(log().find("ProcessOverrideFile Error:  ERR_CANT_OPEN_FILE\nCannot open parm file \"fda.txt\": a FIFO, "
                       "not a regular file\n"),
            std::string::npos)
      << log();
  const auto asked = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  for (int i = 0; i < 1000 && log().find("Program ended on signal 15") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count(), 2.0) << log();
  EXPECT_EQ(finish(pid, out).status, SIGTERM);
}

// A plate of thickness t (mm) and index n with its front 30 nm of sphere and its back -20 nm, gap
// mm behind the reference and back mm before the return flat, its index rising by dn to the
// field's edge; and what the user enters for it.
std::string tuning_plate(const char* gap, const char* t, const char* back, const char* n, const char* dn) {
  return std::string("[cavity]\nwidth = 320\nheight = 240\nsurfaces = 4\ngap = ") + gap + "e-3\nthickness = " + t +
         "e-3\nreturn_gap = " + back + "e-3\nindex = " + n +
         "\ntest_sphere = 30e-9\nback_sphere = -20e-9\ninhomogeneity = " + dn + "\nreflectivity = 0.2\n";
}
std::string tuning_entry(const char* t, const char* n, bool max) {
  return std::string("setnum(getid(\"Controls/Miscellaneous/Part Thickness\"), ") + t + ", \"mm\")\n" +
         "setnum(getid(\"Controls/Miscellaneous/Refractive Index\"), " + n + ", \"\")\n" +
         (max ? "setstr(getid(\"Controls/Phase Processing/Phase Res\"), \"Max\")\n" : "");
}

struct TuningMap {
  int type;
  double scale, tolerance;  // the heights' scale against the truth (the sign the map shows it with)
  double rms;               // metres left once the truth is taken off
};
struct TuningCase {
  const char* name;
  const char* config;  // the bundled configuration
  const char* app;
  std::string cavity;  // the cavity's lines in place of the bundled ones ("" the bundled cavity)
  std::string setup;   // what the script sets first
  const char* before;  // what the script does before each Measure
  bool emptyFirst;     // an empty-cavity Measure (the part taken out) first
  std::vector<TuningMap> maps;
  std::string refused;  // what the Measure answers in place of maps ("" it measures)
  std::string monitor = "";  // lines added to the wave monitor's settings
};

// Front, back and optical thickness within 0.5 % of the truth; the homogeneity application's
// maps as well, its homogeneity (from two scans) within 2 %.
const std::vector<TuningMap> kWindowMaps = {{1, -1, 0.005, 0.5e-9}, {2, -1, 0.005, 0.5e-9}, {4, 1, 0.005, 0.5e-9}};
const std::vector<TuningMap> kHomogeneityMaps = {
    {1, -1, 0.005, 0.5e-9}, {2, -1, 0.005, 0.5e-9}, {4, 1, 0.005, 0.5e-9}, {5, -1, 0.02, 1e-9}};
const char* const kFullCavity = "clickon(getid(\"Buttons/Special/Full Cavity\"))\n";

// The bundled wavelength-tuning interferometer measured from a remote client. The program serves
// the board and the wave monitor itself, a script places the test calibration marker at the
// camera's centre, measures twice (the homogeneity plate first without the part, the empty
// cavity) and saves each result; an outside reader compares every saved map with the cavity's
// truth (the scale of the map's heights against it, with its sign, and what is left) and the two
// results to the bit.
class TuningProgram : public Program {
 protected:
  // With answer, what a refused Measure answered; with plan, the scan its plan showed before
  // (its buckets and its tuning range in GHz).
  void measure(const TuningCase& c, std::string* answer = nullptr, remote::Reply* plan = nullptr) {
    ASSERT_EQ(system(("rm -rf " + (dir_ / "cfg") + "/* && cp -r " + TS_BUNDLED_CFG + "/" + c.config + "/* " +
                      (dir_ / "cfg/"))
                         .c_str()),
              0);
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
    ASSERT_NE(ini.find("SerialDeviceLibrary=libSimSerialDevices.so"), std::string::npos);
    ini.replace(ini.find("Max2DPower=6"), 12, "Max2DPower=3");
    ini.replace(ini.find("Max1DPower=8"), 12, "Max1DPower=4");
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
    TempDir::write(dir_ / "cfg/Tessaray.cfg", std::string("# Tessaray default config\n+") + c.app + "\n");
    const std::string cavity = dir_ / "cfg/sim_cavity.ini";
    if (!c.cavity.empty()) TempDir::write(cavity, c.cavity);
    if (!c.monitor.empty())
      TempDir::write(dir_ / "cfg/sim_wave_monitor.ini", TempDir::read(dir_ / "cfg/sim_wave_monitor.ini") + c.monitor);
    TempDir::write(dir_ / "cfg/trc_server.ini",
                   "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                   "EndPoint=kvl\nScriptDataDirs=" + (dir_ / "work") + "\n");
    (void)unlink((dir_ / "xdg/tessaray/kvl.sock").c_str());
    int out = -1;
    pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
    KillIfRunning stop{pid};
    ASSERT_TRUE(appears(dir_ / "xdg/tessaray/kvl.sock")) << log();
    auto script = [&](const std::string& text) {
      Outcome r = run(TS_REMOTE_BIN, {"--endpoint", "kvl", "--app", "text", text});
      EXPECT_EQ(r.out.rfind("status 0x00000000 (done)\n", 0), 0u) << text << r.out << log();
    };
    // The saved maps carry the lateral resolution of the bundled calibration alone: the camera
    // measures in its unbinned 320 x 240 mode, its 7.4 um pixel over the system magnification
    // the part is drawn through.
    double sys_mag = 0;
    {
      std::istringstream lines(TempDir::read(dir_ / "cfg/SimKvl.cal"));
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("SysMag", 0) == 0) sys_mag = std::atof(line.c_str() + 6);
    }
    ASSERT_GT(sys_mag, 0);
    const double pitch = 7.4e-6 / sys_mag;
    script("makekvlcalmark(0, 0, 160, 120, \"\")\n" + c.setup);
    if (c.emptyFirst) {
      const std::string full = TempDir::read(cavity);
      TempDir::write(cavity, full + "part = 0\n");
      script("clickon(getid(\"Buttons/Special/Empty Cavity\"))\nmeasure\n");
      TempDir::write(cavity, full);
    }
    if (plan)
      *plan = remote::parseReply(run(TS_REMOTE_BIN, {"--endpoint", "kvl", "--app", "text",
                                                     remote::printItemValue("Controls/Acquisition/Ramp Settings/Num Buckets", "") +
                                                         remote::printItemValue("Controls/Acquisition/Ramp Settings/Tune Range", "GHz")})
                                      .out);
    if (!c.refused.empty()) {
      Outcome r = run(TS_REMOTE_BIN, {"--endpoint", "kvl", "--app", "text", std::string(c.before) + "measure\n"});
      EXPECT_NE(r.out.find(c.refused), std::string::npos) << r.out;
      if (answer) *answer = r.out;
      r = run(TS_REMOTE_BIN, {"--endpoint", "kvl", "--app", "text", "savedata(0, \"" + (dir_ / "work/first.dat") + "\")\n"});
      EXPECT_NE(r.out.find(" There is no data to save. "), std::string::npos) << r.out;
      kill(pid, SIGTERM);
      EXPECT_EQ(finish(pid, out).status, SIGTERM);
      return;
    }
    const std::string first = dir_ / "work/first.dat", second = dir_ / "work/second.dat";
    const char* calc = c.emptyFirst ? "clickon(getid(\"Buttons/Special/Calculate Homogeneity\"))\n" : "";
    for (const std::string& data : {first, second})
      script(std::string(c.before) + "measure\n" + calc + "savedata(0, \"" + data + "\")\n");
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, out).status, SIGTERM);
    EXPECT_TRUE(inOrder(log(), {"libSimSerialDevices.so: 2 device(s) started\n", "Wave monitor calibrated ",
                                "Instrument on at ", (std::string("Opening App ") + c.app).c_str()}));
    Outcome check = run("/usr/bin/python3", {TS_KVL_BENCH_REFERENCE, cavity, first, second});
    ASSERT_EQ(check.status, 0) << check.out;
    std::istringstream lines(check.out);
    size_t compared = 0;
    std::string line;
    for (const TuningMap& m : c.maps) {
      SCOPED_TRACE(m.type);
      int type = -1;
      double scale = 0, rms = -1, worst = -1, pv = 0, lateral = -1;
      long long points = 0;
      while (type != m.type && std::getline(lines, line))
        if (std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %lld %lf", &type, &scale, &rms, &worst, &pv, &points, &lateral) != 7)
          type = -1;
      ASSERT_EQ(type, m.type) << check.out;
      ++compared;
      EXPECT_GT(pv, 15e-9) << "a shape to measure";
      EXPECT_NEAR(scale, m.scale, m.tolerance) << check.out;
      EXPECT_LT(rms, m.rms) << check.out;
      EXPECT_EQ(points, 320 * 240) << "the whole field measured";
      EXPECT_NEAR(lateral, pitch, 1e-6 * pitch) << "the file's lateral resolution is the world's pitch";
    }
    EXPECT_EQ(compared, c.maps.size());
    EXPECT_NE(check.out.find("identical 1\n"), std::string::npos) << "two Measures, the same maps\n" << check.out;
  }
};

// Each of the tuning interferometer's three applications on the world bundled for it, as it
// comes: the two-surface application on cfg/kvl's cavity, the window's and the homogeneity's on
// cfg/kvl_plate's plate, and plates in other gaps.
TEST_F(TuningProgram, BundledTuningInterferometerMeasuresItsCavitiesFromARemoteClient) {
  const std::string kPlate45 = tuning_plate("61.56", "4.5", "20.52", "1.52", "3e-6");
  const std::string kSetPlate45 = tuning_entry("4.5", "1.52", true);
  // Plates in the bundled cavity's gaps (78.84 and 26.28 mm), whose cavities then fall between
  // the scan's cycles.
  const std::string kPlate6 = tuning_plate("78.84", "6", "26.28", "1.5168", "2e-6");
  const std::string kSetPlate6 = tuning_entry("6", "1.5168", false);
  const std::string kPlate3 = tuning_plate("40.95", "3", "13.65", "1.5168", "4e-6");
  const std::string kSetPlate3 = tuning_entry("3", "1.5168", true);
  const std::string kPlate12 = tuning_plate("78.84", "12", "26.28", "1.45", "2e-6");
  const std::string kSetPlate12 = tuning_entry("12", "1.45", false);
  const TuningCase cases[] = {
      // The reference and, 50 mm away, a test surface with 40 nm of sphere: the map is the
      // reference less the test.
      {"two surfaces", "kvl", "TwoSurface.app", "", "", "", false, {{0, -1, 0.02, 0.5e-9}}, ""},
      // A 6 mm window of index 1.46, its front with 30 nm of sphere and its back -20 nm: front,
      // back and optical thickness from one scan.
      {"parallel window", "kvl_plate", "Window.app", "", "", "", false, kWindowMaps, ""},
      // The same plate, whose index rises by 2e-6 to the field's edge: the homogeneity map from
      // the empty and the full cavity.
      {"homogeneity", "kvl_plate", "Homogeneity.app", "", "", kFullCavity, true, kHomogeneityMaps, ""},
      // A 4.5 mm plate of index 1.52 whose index rises by 3e-6, the gaps those the application
      // works out for it (9 and 3 times its optical thickness), scanned over the monitor's whole
      // range ("Max").
      {"4.5 mm window", "kvl_plate", "Window.app", kPlate45, kSetPlate45, "", false, kWindowMaps, ""},
      {"4.5 mm homogeneity", "kvl_plate", "Homogeneity.app", kPlate45, kSetPlate45, kFullCavity, true, kHomogeneityMaps, ""},
      // Plates the bundled gaps were not worked out for: the cavities between the scan's cycles.
      {"6 mm window of index 1.5168", "kvl_plate", "Window.app", kPlate6, kSetPlate6, "", false, kWindowMaps, ""},
      {"6 mm homogeneity of index 1.5168", "kvl_plate", "Homogeneity.app", kPlate6, kSetPlate6, kFullCavity, true,
       kHomogeneityMaps, ""},
      {"12 mm window of index 1.45", "kvl_plate", "Window.app", kPlate12, kSetPlate12, "", false, kWindowMaps, ""},
      // A 12 mm plate of index 1.8 there, over the monitor's whole range: the geometry works out
      // gaps of 3 and 1/3 times its optical thickness of 21.6 mm (64.8 and 7.2 mm, nine to one),
      // which the bundled gaps (three to one) do not keep: the same peaks would come from the
      // gaps the other way round, and which lies in front is not taken from the entries.
      {"12 mm window of index 1.8", "kvl_plate", "Window.app", tuning_plate("78.84", "12", "26.28", "1.8", "2e-6"),
       tuning_entry("12", "1.8", true), "", false, {},
       " The gaps found (78.8 mm and 26.3 mm) are not laid out \n as D1 and D2 give (64.8 mm and 7.2 mm): "},
      // The same plate at "High": its scan of 8 cycles over its 21.6 mm optical thickness tells
      // cavities 2.15 cycles of the Blackman window apart, 2.15 x 21.6 / 8 = 5.8 mm, and the plate's
      // and the back gap's (26.28 mm) lie closer: no map.
      {"12 mm window of index 1.8 at High", "kvl_plate", "Window.app", tuning_plate("78.84", "12", "26.28", "1.8", "2e-6"),
       tuning_entry("12", "1.8", false), "", false, {}, " lie closer \n than the scan tells apart (5.8 mm). "},
      // A 3 mm plate of index 1.5168 whose index rises by 4e-6, in the gaps the geometry works out
      // for it (9 and 3 times its optical thickness), over the monitor's whole range: its cavities
      // lie 4.55 of the scan's resolution cells apart, where the window's side lobes leak about a
      // part in a thousand of each neighbour (0.2 to 0.4 % of front and back, from noiseless
      // frames as well), and the homogeneity, from four maps, keeps about 0.25 nm of them.
      {"3 mm window of index 1.5168", "kvl_plate", "Window.app", kPlate3, kSetPlate3, "", false,
       {{1, -1, 0.005, 0.6e-9}, {2, -1, 0.005, 0.6e-9}, {4, 1, 0.005, 0.6e-9}}, ""},
      {"3 mm homogeneity of index 1.5168", "kvl_plate", "Homogeneity.app", kPlate3, kSetPlate3, kFullCavity, true,
       {{1, -1, 0.005, 0.6e-9}, {2, -1, 0.005, 0.6e-9}, {4, 1, 0.005, 0.6e-9}, {5, -1, 0.02, 1.5e-9}}, ""},
      // The geometry puts a 3 mm plate of index 1.5168 40.95 mm from the reference and 13.65 mm
      // from the return flat (9 and 3 times its optical thickness), which the "Max" scan covers
      // with room: in the bundled gaps the reference and the return flat are 78.84 + 4.5504 +
      // 26.28 mm apart, beyond the reach of its 182 buckets over the monitor's 150 GHz, (182 - 1)
      // c / (4 x 150 GHz) = 90.4 mm, and no map comes.
      {"3 mm window of index 1.5168 in the bundled gaps", "kvl_plate", "Window.app",
       tuning_plate("78.84", "3", "26.28", "1.5168", "2e-6"), tuning_entry("3", "1.5168", true), "", false, {},
       " Check the part. \n The cavity from the reference to the return flat (109.7 mm) \n is longer than the scan "
       "reaches (90.4 mm). "},
  };
  for (const TuningCase& c : cases) {
    SCOPED_TRACE(c.name);
    measure(c);
  }
}

// The plates of the table above on cfg/kvl, the two-surface configuration, whose list holds the
// window's and the homogeneity's applications too: its camera reads with a real camera's noise
// as cfg/kvl_plate's does, and measures them as well.
TEST_F(TuningProgram, PlatesMeasureAsWellOnTheTwoSurfaceConfiguration) {
  const std::string kPlate6 = tuning_plate("78.84", "6", "26.28", "1.5168", "2e-6");
  const TuningCase cases[] = {
      {"the bundled plate", "kvl", "Window.app", tuning_plate("78.84", "6", "26.28", "1.46", "2e-6"), "", "", false,
       kWindowMaps, ""},
      {"6 mm window of index 1.5168", "kvl", "Window.app", kPlate6, tuning_entry("6", "1.5168", false), "", false,
       kWindowMaps, ""},
      {"6 mm homogeneity of index 1.5168", "kvl", "Homogeneity.app", kPlate6, tuning_entry("6", "1.5168", false),
       kFullCavity, true, kHomogeneityMaps, ""},
      {"4.5 mm window", "kvl", "Window.app", tuning_plate("61.56", "4.5", "20.52", "1.52", "3e-6"),
       tuning_entry("4.5", "1.52", true), "", false, kWindowMaps, ""},
  };
  for (const TuningCase& c : cases) {
    SCOPED_TRACE(c.name);
    measure(c);
  }
}

// A plate's six peaks are the same with its two outer gaps either way round: which lies in front
// is the entries' to say, D1 and D2 as "4S Minimized Gap:" orders them. With the gaps laid out in
// another proportion than D1 and D2 (9 and 3 times the optical thickness), the peaks cannot bear
// the entries out, and no map is shown as the front's or the back's: the Measure names the gaps
// it found, those the entries give and the entry. Gaps a scan neither explains by their sums nor
// by a fold at its reach are named by the peaks that lie where the entries put no cavity.
TEST_F(TuningProgram, PeaksThatCannotBearTheEntriesOutAreNamedInPlaceOfMaps) {
  struct Row {
    const char* name;
    const char* front;
    const char* t;
    const char* back;
    const char* n;
    bool max;
    double longer, shorter;  // the gaps (mm) the Measure is to name, the longer first
  } rows[] = {
      {"9 mm of index 1.62, the shorter gap in front", "37", "9", "71", "1.62", false, 71, 37},
      {"2 mm of index 1.45 at Max, the shorter gap in front", "17", "2", "29", "1.45", true, 29, 17},
      {"9 mm of index 1.62, the longer gap in front", "71", "9", "37", "1.62", false, 71, 37},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const double nT = std::atof(row.t) * std::atof(row.n);
    char given[200];
    std::snprintf(given, sizeof given, " are not laid out \n as D1 and D2 give (%.1f mm and %.1f mm): ", 9 * nT, 3 * nT);
    std::string answer;
    measure({row.name, "kvl_plate", "Window.app", tuning_plate(row.front, row.t, row.back, row.n, "2e-6"),
             tuning_entry(row.t, row.n, row.max), "", false, {},
             std::string(given) + "\n which lies in front cannot be told from the scan. \n Check \"4S Minimized Gap:\". "},
            &answer);
    double longer = 0, shorter = 0;
    const size_t at = answer.find(" The gaps found (");
    ASSERT_NE(at, std::string::npos) << answer;
    ASSERT_EQ(std::sscanf(answer.c_str() + at, " The gaps found (%lf mm and %lf mm)", &longer, &shorter), 2) << answer;
    EXPECT_NEAR(longer, row.longer, 0.3) << answer;
    EXPECT_NEAR(shorter, row.shorter, 0.3) << answer;
  }
  // A 2 mm plate of index 1.45 23 mm behind the reference and 140 mm before the return flat: the
  // three cavities across the long gap lie beyond the scan's reach R = (N - 1) c / (4 range), and
  // the scan shows each as its alias |L - 2 R m| below R (m the nearest whole number of 2 R in L),
  // where no cavity of the entries (9 and 3 times the plate's 2.9 mm, their sums with it, the
  // plate) lies, and too few peaks are seen. Each peak the Measure names is one of those aliases.
  std::string answer;
  remote::Reply plan;
  measure({"2 mm of index 1.45 in gaps of 23 and 140 mm", "kvl_plate", "Window.app",
           tuning_plate("23", "2", "140", "1.45", "2e-6"), tuning_entry("2", "1.45", true), "", false, {},
           "\n Peaks were found at "},
          &answer, &plan);
  ASSERT_TRUE(plan.done) << plan.printed;
  const double reach = (plan.value(0) - 1) * 299792458.0 / (4 * plan.value(1) * 1e9) * 1e3;
  const size_t at = answer.find("\n Peaks were found at ");
  ASSERT_NE(at, std::string::npos) << answer;
  const size_t end = answer.find(", \n where the part entered has no cavity. ", at);
  ASSERT_NE(end, std::string::npos) << answer;
  std::istringstream named(answer.substr(at + 22, end - at - 22));
  size_t peaks = 0;
  for (std::string word; named >> word;) {
    if (word == "and" || word == "mm" || word == "mm,") continue;
    const double mm = std::atof(word.c_str());
    ++peaks;
    double nearest = HUGE_VAL;
    for (double L : {140.0, 142.9, 165.9})
      nearest = std::min(nearest, std::fabs(std::fabs(L - 2 * reach * std::round(L / (2 * reach))) - mm));
    EXPECT_LT(nearest, 1.0) << mm << " mm, the reach " << reach << " mm\n" << answer;
  }
  EXPECT_GT(peaks, 0u) << answer;
}

// The simulated wave monitor answers each of the grab's ramp-status requests 300 ms late in real
// time, more than the 8 frames a reply may take (267 ms at the camera's slowest rate, 30 frames a
// second): the simulated instrument keeps its answers to its frames' time, as a busy machine's
// late thread must, and the Measure measures.
TEST_F(TuningProgram, AMonitorSlowInRealTimeKeepsToTheSimulatedFrames) {
  measure({"two surfaces", "kvl", "TwoSurface.app", "", "", "", false, {{0, -1, 0.02, 0.5e-9}}, "",
           "reply_delay_ms=300\n"});
}

// Every bundled instrument that saves maps, measured from a fresh start with no lateral
// calibration by hand: the saved file's lateral resolution, read by Python from the format's
// header (a big-endian float at byte 184), is the pitch the simulated camera draws the part at,
// the camera's 7.4 um pixel, binned in its full mode two by two, over the system magnification of
// the configuration's calibration file.
TEST_F(Program, SavedMapsCarryTheWorldsPitchFromTheBundledCalibration) {
  const struct Row {
    const char* family;
    const char* folder;  // the bundled configuration ("" the top one)
    const char* cal;     // its calibration file
    const char* app;     // the application its list opens
    int binning;         // the measuring mode's binning: the full 640 x 480 mode 2, the half 1
  } rows[] = {
      {"interferometer", "", "CanRqi.cal", "Demo.app", 2},
      {"white-light profiler", "/profiler", "CanProfiler.cal", "Profiler.app", 2},
      {"wavelength tuning", "/kvl", "SimKvl.cal", "TwoSurface.app", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.family);
    const std::string bundled = std::string(TS_BUNDLED_CFG) + r.folder;
    ASSERT_EQ(system(("rm -rf " + (dir_ / "cfg") + "/* && cp -r " + bundled + "/* " + (dir_ / "cfg/")).c_str()), 0);
    std::string ini = TempDir::read(dir_ / "cfg/Tessaray.ini");
    const std::string sim = "CalibrationFile=SimInstrument.cal";
    if (ini.find(sim) != std::string::npos) ini.replace(ini.find(sim), sim.size(), std::string("CalibrationFile=") + r.cal);
    ASSERT_NE(ini.find(std::string("CalibrationFile=") + r.cal), std::string::npos);
    ini.replace(ini.find("Max2DPower=6"), 12, "Max2DPower=3");
    ini.replace(ini.find("Max1DPower=8"), 12, "Max1DPower=4");
    TempDir::write(dir_ / "cfg/Tessaray.ini", ini);
    TempDir::write(dir_ / "cfg/Tessaray.cfg", std::string("# Tessaray default config\n+") + r.app + "\n");
    TempDir::write(dir_ / "cfg/trc_server.ini",
                   "[TessarayRemoteControlServer]\nEnabled=yes\nAutoStart=YES\nProtocolSequence=ncalrpc\n"
                   "EndPoint=lat\nScriptDataDirs=" + (dir_ / "work") + "\n");
    (void)unlink((dir_ / "xdg/tessaray/lat.sock").c_str());
    double sys_mag = 0;
    {
      std::istringstream lines(TempDir::read(bundled + "/" + r.cal));
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("SysMag", 0) == 0) sys_mag = std::atof(line.c_str() + 6);
    }
    ASSERT_GT(sys_mag, 0);
    const std::string data = dir_ / "work/lateral.dat";
    (void)unlink(data.c_str());
    int out = -1;
    pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
    KillIfRunning stop{pid};
    ASSERT_TRUE(appears(dir_ / "xdg/tessaray/lat.sock")) << log();
    Outcome c = run(TS_REMOTE_BIN, {"--endpoint", "lat", "--app", "text", "measure\nsavedata(0, \"" + data + "\")\n"});
    EXPECT_EQ(c.out.rfind("status 0x00000000 (done)\n", 0), 0u) << c.out << log();
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, out).status, SIGTERM);
    Outcome read = run("/usr/bin/python3",
                       {"-c", "import struct,sys; print(repr(struct.unpack_from('>f', open(sys.argv[1], 'rb').read(), 184)[0]))",
                        data});
    ASSERT_EQ(read.status, 0) << read.out << log();
    const double pitch = 7.4e-6 * r.binning / sys_mag;
    EXPECT_NEAR(std::atof(read.out.c_str()), pitch, 1e-6 * pitch) << read.out;
  }
}

// Creating the FFT configuration measures plans for seconds to minutes; a termination request
// meanwhile ends the program through its orderly exit within a moment.
TEST_F(Program, TerminationDuringFftMeasurementExitsAtOnce) {
  TempDir::write(dir_ / "cfg/Tessaray.ini", "[FFT]\nMax2DPower=12\nMax1DPower=20\n");
  int out = -1;
  pid_t pid = start(TS_TESSARAY_BIN, {"-backgroundMode"}, &out);
  KillIfRunning stop{pid};
  for (int i = 0; i < 200 && log().find("Creating FFT configuration") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(log().find("Creating FFT configuration"), std::string::npos) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well into the larger sizes
  auto asked = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  Outcome r = finish(pid, out);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_LT(seconds, 2.5);
  EXPECT_EQ(r.status, SIGTERM) << r.out;
  std::string l = log();
  EXPECT_NE(l.find("Creation of FFT configuration aborted\n"), std::string::npos) << l;
  EXPECT_NE(l.find("Exit requested by signal 15\n"), std::string::npos) << l;
}

}  // namespace

}  // namespace startup_e2e_test
