// The library start-up with the steps the program installs (not stand-ins): after it the fit
// tables, the fixed-point FFT tables and the device-event multiplexer are ready.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "analysis/kernels/fixed_fft.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/lib_init.h"
#include "core/system/parallel_bands.h"
#include "platform/win/dev_event.h"
#include "main/library_startup.h"
#include "units/unit_functions.h"

namespace library_startup_test {

namespace {

TEST(LibraryStartup, BuildsTheTablesOfEveryStep) {
  ASSERT_FALSE(fi_tables_built());
  ASSERT_FALSE(fxfft_tables_ready);
  EXPECT_EQ(dev_remove_device(5), ERR_DEV_CNTRL);  // no multiplexer yet
  install_library_startup_steps();
  tb_lib_init();
  ASSERT_TRUE(fi_tables_built());
  EXPECT_EQ(fi_square_sums[3], 14.0);
  EXPECT_EQ(fi_square_sums[kSquareSums - 1], 32767.0 * 32768.0 * 65535.0 / 6.0);
  ASSERT_TRUE(fxfft_tables_ready);
  EXPECT_EQ(fxfft_sin_table[512], kFxOne);
  EXPECT_EQ(fxfft_cos_table[256], int32_t(std::cos(M_PI / 4) * 32768));
  EXPECT_EQ(dev_remove_device(5), ERR_PARAM_OUT_OF_RANGE);  // running, with no device yet
  EXPECT_EQ(tb_lib_init_steps.init_unit_factors, &init_unit_factors);
  EXPECT_DOUBLE_EQ(unit_factor(19), 1000.0);
  tb_lib_init();  // once per process
  EXPECT_TRUE(fi_tables_built());
}

// The threads of this process, as the system lists them.
int process_threads() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// In a fresh process, the program's start-up steps on four threads: the first call on the shared
// workers is shared between threads (each band waits, up to ten seconds once, until bands have
// run on two) and makes no thread: the start-up made the three workers it takes.
void first_call_after_the_start_up() {
  const int before = process_threads();
  install_library_startup_steps();
  u_set_parallel_threads(4);
  tb_lib_init();
  const int started = process_threads() - before;
  std::mutex lock;
  std::condition_variable seen_another;
  std::set<std::thread::id> ran;
  bool gave_up = false;
  auto body = [&](int32_t, int32_t) {
    std::unique_lock<std::mutex> g(lock);
    ran.insert(std::this_thread::get_id());
    seen_another.notify_all();
    if (!gave_up && !seen_another.wait_for(g, std::chrono::seconds(10), [&] { return ran.size() >= 2; }))
      gave_up = true;
  };
  u_parallel_bands(64, 1, body);
  const int made = process_threads() - before - started;
  std::fprintf(stderr, "started at least 3: %s, threads in the first call %zu, made by the call %d\n",
               started >= 3 ? "yes" : "no", ran.size(), made);
  std::_Exit(started >= 3 && ran.size() >= 2 && made == 0 ? 0 : 1);
}

TEST(LibraryStartup, StartsTheWorkersThatTheFirstCallShares) {
  // A child that runs this test alone from its start: a fresh process.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(first_call_after_the_start_up(), testing::ExitedWithCode(0),
              "started at least 3: yes, threads in the first call [2-4], made by the call 0");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace

}  // namespace library_startup_test
