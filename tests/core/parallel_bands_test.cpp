#include "core/system/parallel_bands.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace parallel_bands_test {

namespace {

// The bands one call hands out, sorted.
std::vector<std::pair<int32_t, int32_t>> bands_of(int32_t n, int32_t min_band, int32_t threads) {
  u_set_parallel_threads(threads);
  std::mutex lock;
  std::vector<std::pair<int32_t, int32_t>> seen;
  auto body = [&](int32_t first, int32_t end) {
    std::lock_guard<std::mutex> g(lock);
    seen.emplace_back(first, end);
  };
  u_parallel_bands(n, min_band, body);
  u_set_parallel_threads(0);
  std::sort(seen.begin(), seen.end());
  return seen;
}

// The same bands for any number of threads, one included: consecutive, covering [0, n), none
// shorter than asked but the last, at most 256.
TEST(ParallelBands, TheCutDependsOnTheWorkAloneNotOnTheThreads) {
  const struct {
    int32_t n, min_band;
  } cases[] = {{1, 1}, {7, 1}, {1000, 1}, {1000, 16}, {100000, 1}, {5, 100}, {2147483647, 1 << 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " items, bands of at least " << c.min_band);
    auto one = bands_of(c.n, c.min_band, 1);
    ASSERT_FALSE(one.empty());
    EXPECT_LE(one.size(), 256u);
    int32_t at = 0;
    for (size_t i = 0; i < one.size(); ++i) {
      EXPECT_EQ(one[i].first, at);
      EXPECT_GT(one[i].second, one[i].first);
      if (i + 1 < one.size()) {
        EXPECT_GE(one[i].second - one[i].first, c.min_band);
      }
      at = one[i].second;
    }
    EXPECT_EQ(at, c.n);
    for (int32_t threads : {2, 3, 8, 32}) EXPECT_EQ(bands_of(c.n, c.min_band, threads), one) << threads;
  }
}

// Many calls back to back, from one caller changing the thread count between them and then
// from several callers at once: every item is done exactly once per call, and done before the
// call returns. A call nested in a band of a call that has the workers runs on its caller.
TEST(ParallelBands, BackToBackCallsDoEveryBandOnceBeforeReturning) {
  const struct {
    int32_t n, min_band;
  } cases[] = {{4096, 1}, {97, 1}, {100000, 64}};
  const int32_t counts[] = {1, 2, 8, 3, 32, 4};
  std::atomic<int32_t> faults{0}, off_caller{0};
  // nested: each band calls again and notes a thread other than its own running the inner bands.
  auto drive = [&](int32_t n, int32_t min_band, bool changes_threads, bool nested) {
    // Counted with the atomic builtins on plain integers: this code is compiled unoptimised, and
    // std::atomic's member calls made the counting most of the test's time.
    std::vector<int32_t> counted(static_cast<size_t>(n));
    int32_t* const hits = counted.data();
    for (int32_t call = 0; call < 300; ++call) {
      if (changes_threads) u_set_parallel_threads(counts[call % 6]);
      auto body = [&](int32_t first, int32_t end) {
        for (int32_t i = first; i < end; ++i) __atomic_fetch_add(hits + i, 1, __ATOMIC_RELAXED);
        if (!nested) return;
        const std::thread::id outer = std::this_thread::get_id();
        auto inner = [&](int32_t, int32_t) {
          if (std::this_thread::get_id() != outer) off_caller.fetch_add(1);
        };
        u_parallel_bands(64, 1, inner);
      };
      u_parallel_bands(n, min_band, body);
      for (int32_t i = 0; i < n; ++i)
        if (__atomic_exchange_n(hits + i, 0, __ATOMIC_RELAXED) != 1) faults.fetch_add(1);
    }
  };
  for (const auto& c : cases) drive(c.n, c.min_band, true, true);
  u_set_parallel_threads(8);
  std::vector<std::thread> callers;
  for (const auto& c : cases) callers.emplace_back(drive, c.n, c.min_band, false, false);
  for (auto& t : callers) t.join();
  u_set_parallel_threads(0);
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(off_caller.load(), 0);
}

// The process's threads, by id, with the number of times each has been given a processor (the
// third figure of the kernel's schedstat).
std::vector<std::pair<long, unsigned long long>> process_threads() {
  std::vector<std::pair<long, unsigned long long>> out;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    unsigned long long on_cpu = 0, waited = 0, times = 0;
    if (FILE* f = std::fopen(("/proc/self/task/" + std::string(e->d_name) + "/schedstat").c_str(), "r")) {
      if (std::fscanf(f, "%llu %llu %llu", &on_cpu, &waited, &times) != 3) times = 0;
      std::fclose(f);
    }
    out.emplace_back(std::atol(e->d_name), times);
  }
  closedir(dir);
  return out;
}

constexpr const char* kFirstCallChild = "TS_PARALLEL_FIRST_CALL_CHILD";

// Run alone in a process of its own by the test below (skipped otherwise): the process's first
// call over four threads. When it hands out its first band, each of the three workers it started
// has already run; and its four bands go to four threads (each band waits, up to ten seconds,
// for the others to be taken, so that a worker held up by a busy machine still takes its own).
TEST(ParallelBandsFreshProcess, FirstCall) {
  if (!std::getenv(kFirstCallChild)) GTEST_SKIP() << "runs in a process of its own";
  std::set<long> before;
  for (const auto& t : process_threads()) before.insert(t.first);
  u_set_parallel_threads(4);
  std::mutex lock;
  std::set<std::thread::id> takers;
  std::atomic<bool> first{true};
  int32_t workers = 0, workers_run = 0;
  auto body = [&](int32_t, int32_t) {
    if (first.exchange(false))
      for (const auto& t : process_threads())
        if (!before.count(t.first)) ++workers, workers_run += t.second > 0;
    {
      std::lock_guard<std::mutex> g(lock);
      takers.insert(std::this_thread::get_id());
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        std::lock_guard<std::mutex> g(lock);
        if (takers.size() == 4) break;
      }
      if (std::chrono::steady_clock::now() > until) break;
      std::this_thread::yield();
    }
  };
  u_parallel_bands(4, 1, body);
  u_set_parallel_threads(0);
  EXPECT_EQ(workers, 3);
  EXPECT_EQ(workers_run, 3) << "workers that had run when the first band was handed out";
  EXPECT_EQ(takers.size(), 4u);
}

// A process's first call is split across its workers from its first band: the case above, run in
// a fresh process of this program.
TEST(ParallelBands, AFreshProcessesFirstCallHasItsWorkersRunning) {
  std::string exe(4096, '\0');
  const ssize_t len = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  ASSERT_GT(len, 0);
  exe.resize(size_t(len));
  std::vector<std::string> args = {exe, "--gtest_filter=ParallelBandsFreshProcess.FirstCall"};
  std::vector<std::string> env = {std::string(kFirstCallChild) + "=1"};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  ASSERT_EQ(spawned, 0);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}
}  // namespace

}  // namespace parallel_bands_test
