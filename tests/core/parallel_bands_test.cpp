#include "core/system/parallel_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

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

}  // namespace
