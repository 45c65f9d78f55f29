#include "core/system/parallel_bands.h"
#include "core/system/processor_count.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The first calls of a process on its workers: in a process of its own (this program run again
// for this case alone, with the variable below naming how the workers start), six calls one after
// the other of an in-place subtract over a 1024 x 1024 map on 4 threads, with the workers started
// just before the first call (as the library's start-up does) or by the first call itself. Each
// call is shared, two threads at least taking its bands: all six after a start, the five after
// the one that made the workers.
constexpr const char* kFirstCallsMode = "TS_PARALLEL_FIRST_CALLS";

void first_calls_child(bool started) {
  constexpr int32_t kSide = 1024;
  // Unsigned, so that the differences wrap without overflowing.
  std::vector<uint32_t> a(size_t(kSide) * kSide), b(a.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = uint32_t(i * 2654435761u >> 8), b[i] = uint32_t(i * 40503u);
  u_set_parallel_threads(4);
  if (started) u_start_parallel_workers();
  std::string line = "threads of the first calls:";
  for (int call = 0; call < 6; ++call) {
    std::mutex lock;
    std::set<std::thread::id> took;
    auto body = [&](int32_t first, int32_t end) {
      {
        std::lock_guard<std::mutex> g(lock);
        took.insert(std::this_thread::get_id());
      }
      for (size_t i = size_t(first) * kSide; i < size_t(end) * kSide; ++i) a[i] -= b[i];
    };
    u_parallel_bands(kSide, 16, body);
    line += " " + std::to_string(took.size());
  }
  std::printf("%s\n", line.c_str());
}

// The threads of the machine ready to run now (the fourth field of /proc/loadavg, "ready/all").
int runnable_threads() {
  FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return 0;
  double l1, l5, l15;
  int ready = 0, all = 0;
  const int got = std::fscanf(f, "%lf %lf %lf %d/%d", &l1, &l5, &l15, &ready, &all);
  std::fclose(f);
  return got == 5 ? ready : 0;
}

TEST(ParallelBands, TheFirstCallsAreSharedByWorkersJustStarted) {
  if (const char* mode = std::getenv(kFirstCallsMode)) {
    first_calls_child(std::string(mode) == "started");
    return;
  }
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  for (const char* mode : {"started", "by the first call"}) {
    // With more threads ready to run than processors, the scheduler leaves a worker that is
    // looking for calls without a processor for longer than these calls take, whatever the
    // workers do: nothing can be seen then.
    if (runnable_threads() > u_num_processors()) GTEST_SKIP() << "more threads ready to run than processors";
    const std::string cmd = std::string(kFirstCallsMode) + "='" + mode + "' '" + self +
                            "' --gtest_filter=ParallelBands.TheFirstCallsAreSharedByWorkersJustStarted";
    FILE* child = popen(cmd.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, child)) out += buf;
    EXPECT_EQ(pclose(child), 0) << out;
    const size_t at = out.find("threads of the first calls:");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream counts(out.substr(at + 27));
    std::vector<int> took;
    for (int k; counts >> k;) took.push_back(k);
    ASSERT_EQ(took.size(), 6u) << out;
    // The call that makes the workers does not wait for them to come up: from the next one on.
    const size_t from = std::string(mode) == "started" ? 0 : 1;
    for (size_t call = from; call < took.size(); ++call) EXPECT_GE(took[call], 2) << mode << ", call " << call + 1;
  }
}
}  // namespace

}  // namespace parallel_bands_test
