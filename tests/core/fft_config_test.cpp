#include "core/numeric/fft_config.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/numeric/fft.h"
#include "core/system/signal_trap.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"

namespace fft_config_test {

namespace {

class FftConfig : public testing::Test {
 protected:
  void SetUp() override {
    tb_set_fft_config_limits(3, 5);  // measuring the full table takes minutes
    ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
  }
  void TearDown() override {
    tb_set_fft_config_limits(-1, -1);
    tb_check_abort = saved_abort_;
    (void)!chdir(saved_cwd_);
  }
  TempDir dir_;
  char saved_cwd_[PATH_MAX];
  tb_check_abort_fn saved_abort_ = tb_check_abort;
};

TEST_F(FftConfig, MadeSavedAndLoadedAgain) {
  EXPECT_STREQ(tb_fft_config_name(), "FFTW-3.cfg");
  std::string path = dir_ / "FFTW-3.cfg";
  CapturePrintf log;
  ASSERT_EQ(tb_make_fft_config(path.c_str()), 0);
  EXPECT_EQ(log.text().rfind("Created FFT configuration (", 0), 0u) << log.text();
  EXPECT_NE(log.text().find("Saved FFT configuration file " + path + "\n"), std::string::npos);
  std::string wisdom = TempDir::read(path);
  EXPECT_EQ(wisdom.rfind("(fftw-3", 0), 0u) << wisdom.substr(0, 40);
  EXPECT_NE(wisdom.find("fftw_wisdom"), std::string::npos);
  EXPECT_EQ(tb_load_fft_config(path.c_str()), 0);
  EXPECT_NE(log.text().find("Loaded FFT configuration file " + path + "\n"), std::string::npos);
}

TEST_F(FftConfig, ForeignOrMissingFilesAreRefused) {
  CapturePrintf log;
  std::string foreign = dir_ / "foreign.cfg";
  TempDir::write(foreign,
                 "(fftw-2.1.5 fftw_wisdom #x0 #x0 #x0 #x0\n  (fftw_codelet_n1_4 0 #x1))\n");
  EXPECT_EQ(tb_load_fft_config(foreign.c_str()), ERR_CANT_READ_FILE);
  EXPECT_NE(log.text().find("Error loading FFT configuration file " + foreign + "\n"),
            std::string::npos);
  std::string missing = dir_ / "missing.cfg";
  EXPECT_EQ(tb_load_fft_config(missing.c_str()), ERR_CANT_OPEN_FILE);
  EXPECT_NE(log.text().find("Cannot open FFT configuration file " + missing + "\n"),
            std::string::npos);
  std::string nowhere = dir_ / "no/such/dir/FFTW-3.cfg";
  EXPECT_EQ(tb_save_fft_config(nowhere.c_str()), ERR_CANT_CREATE_FILE);
  EXPECT_NE(log.text().find("Cannot create FFT configuration file " + nowhere + "\n"),
            std::string::npos);
}

TEST_F(FftConfig, FoundInTheUsersOrTheConfigurationDirectoryOrHereAndSavedForTheUser) {
  std::string cfg = dir_ / "cfg", here = dir_ / "here", xdg = dir_ / "xdg";
  ASSERT_EQ(mkdir(cfg.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(here.c_str(), 0700), 0);
  ASSERT_EQ(chdir(here.c_str()), 0);
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  std::string keep = old_xdg ? old_xdg : "";
  setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  setenv("TB_CONFIG_DIR", cfg.c_str(), 1);
  tb_reset_config_dirs();
  CapturePrintf log;
  EXPECT_EQ(tb_find_fft_config(), nullptr);
  EXPECT_EQ(tb_load_fft_config(nullptr), ERR_CANT_OPEN_FILE);
  EXPECT_EQ(log.text(), "Cannot find FFT configuration file\n");
  TempDir::write(here + "/FFTW-3.cfg", "");
  EXPECT_STREQ(tb_find_fft_config(), "FFTW-3.cfg");
  TempDir::write(cfg + "/FFTW-3.cfg", "");
  EXPECT_EQ(std::string(tb_find_fft_config()), cfg + "/FFTW-3.cfg");
  // A new one goes to the user's directory (made private), never over the bundled one.
  ASSERT_EQ(tb_save_fft_config(nullptr), 0);
  EXPECT_EQ(TempDir::read(xdg + "/tessaray/FFTW-3.cfg").rfind("(fftw-3", 0), 0u);
  EXPECT_EQ(TempDir::read(cfg + "/FFTW-3.cfg"), "");
  struct stat st;
  ASSERT_EQ(stat((xdg + "/tessaray").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(std::string(tb_find_fft_config()), xdg + "/tessaray/FFTW-3.cfg");
  unsetenv("TB_CONFIG_DIR");
  if (old_xdg) setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  tb_reset_config_dirs();
}

TEST_F(FftConfig, AnAbortedCreationIsStillSaved) {
  static int asked;
  asked = 0;
  tb_check_abort = [](void*) { return ++asked >= 6 ? 1 : 0; };
  std::string path = dir_ / "FFTW-3.cfg";
  CapturePrintf log;
  EXPECT_EQ(tb_create_fft_config(), ERR_TIDEBASE_ABORTED);
  EXPECT_EQ(asked, 6);
  EXPECT_EQ(log.text(), "Creation of FFT configuration aborted\n");
  tb_destroy_fft_plans();
  asked = 0;
  EXPECT_EQ(tb_make_fft_config(path.c_str()), 0);  // the save's result
  EXPECT_EQ(TempDir::read(path).rfind("(fftw-3", 0), 0u);
}

// The abort hook is asked after every plan: four plans a size, two-dimensional sizes 1 .. 2^K
// (here K = 0) and every one-dimensional size 1 .. 2^14.
TEST_F(FftConfig, TheAbortHookIsAskedAfterEachPlanOfEveryOneDimensionalSize) {
  static int asked;
  asked = 0;
  tb_check_abort = [](void*) { return ++asked, 0; };
  tb_set_fft_config_limits(0, -1);
  CapturePrintf log;
  EXPECT_EQ(tb_create_fft_config(), 0);
  tb_destroy_fft_plans();
  EXPECT_EQ(asked, 4 * 1 + 4 * 15);
  EXPECT_EQ(log.text().rfind("Created FFT configuration (", 0), 0u) << log.text();
  EXPECT_NE(log.text().find(" sec)\n"), std::string::npos) << log.text();
}

// The disk fills while the plans are saved (at exit, as a rule): a file may grow to 16 bytes in the
// death test's process. The save answers the error and logs it, naming the file, and the old file
// stays as it was.
[[noreturn]] void saveOnAFullDisk(const std::string& path) {
  CapturePrintf log;
  if (tb_create_fft_config() != 0) std::_Exit(2);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{16, RLIM_INFINITY};
  setrlimit(RLIMIT_FSIZE, &limit);
  const int e = tb_save_fft_config(path.c_str());
  limit.rlim_cur = RLIM_INFINITY;  // the death test reads what this process writes through a file
  setrlimit(RLIMIT_FSIZE, &limit);
  std::fprintf(stderr, "error %d: %s", e, log.text().c_str());
  std::_Exit(e == ERR_CANT_CREATE_FILE ? 0 : 1);
}

TEST_F(FftConfig, AFullDiskIsReportedAndTheOldFileKept) {
  const std::string path = dir_ / "FFTW-3.cfg";
  TempDir::write(path, "(fftw-3 old)\n");
  EXPECT_EXIT(saveOnAFullDisk(path), testing::ExitedWithCode(0), "Cannot create FFT configuration file " + path);
  EXPECT_EQ(TempDir::read(path), "(fftw-3 old)\n");
  EXPECT_EQ(dir_.entries(), std::vector<std::string>{"FFTW-3.cfg"}) << "the partial file is removed";
}

// In a process whose planner holds no plan yet (a death test's own, started afresh), the first
// plan of n points is measured; a termination request 300 ms in must end it within a moment
// (about 0.1 s alone, up to one candidate's measurement on a loaded machine) with the transform
// still right. Exits 0, or 1 saying what went wrong.
[[noreturn]] void cutAFreshPlan(bool real_data, int n) {
  const int terminate_only[] = {SIGTERM, 0};
  if (u_install_signal_handlers(terminate_only)) {
    std::fprintf(stderr, "no signal traps\n");
    std::_Exit(1);
  }
  std::vector<float> re(size_t(n), 1.0f), im(size_t(n), real_data ? 0.0f : 1.0f);
  using Clock = std::chrono::steady_clock;
  std::atomic<int64_t> asked{0};
  std::thread requester([&asked] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    asked = Clock::now().time_since_epoch().count();
    kill(getpid(), SIGTERM);
  });
  int e = u_fft_any(re.data(), im.data(), n, 1, 0);
  Clock::time_point done = Clock::now();
  requester.join();
  double late = std::chrono::duration<double>(done - Clock::time_point(Clock::duration(asked.load()))).count();
  // Constant input: everything in the first bin.
  const float tiny = 1e-6f * float(n);
  bool right = e == 0 && re[0] == float(n) && im[0] == (real_data ? 0.0f : float(n)) &&
               std::fabs(re[1]) < tiny && std::fabs(im[1]) < tiny && std::fabs(re[n / 2]) < tiny;
  std::fprintf(stderr, "%s %d: returned %.2f s after the request, error %d, spectrum %s, exit request %d\n",
               real_data ? "real" : "complex", n, late, e, right ? "right" : "wrong", u_exit_requested());
  std::_Exit(late < 8.0 && right && u_exit_requested() == SIGTERM ? 0 : 1);
}

TEST_F(FftConfig, ExitRequestCutsAFreshMeasurementShort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts with no plans at all
  EXPECT_EXIT(cutAFreshPlan(true, 1 << 20), testing::ExitedWithCode(0), "real 1048576: ");
  EXPECT_EXIT(cutAFreshPlan(false, 1 << 19), testing::ExitedWithCode(0), "complex 524288: ");
}

}  // namespace

}  // namespace fft_config_test
