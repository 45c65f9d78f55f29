// Spike removal: the 3 x 3 block moved inward at the border, judgement against an unchanged copy,
// the neighbour count rule, and the fit-relative variant.
#include "core/map/spike_removal.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/errors.h"
#include "core/fit/outlier_clip.h"
#include "core/test_maps.h"
#include "support/counting_alloc.h"

namespace spike_removal_test {

namespace {

int32_t& at(DataMap& m, int c, int r) { return m.buf[size_t(r) * m.rec.window.width + c]; }

TEST(SpikeRemoval, SevenBySevenSpike) {
  // Threshold 10: the eight neighbours go too, judged against the copy that still holds the spike
  // (their neighbour mean is 100 / 8 = 12); threshold 20 takes the spike alone.
  for (int threshold : {10, 20}) {
    DataMap m(W(2, 3, 7, 7), 0);
    at(m, 3, 3) = 100;
    ASSERT_EQ(mt_remove_spikes(m.p(), threshold), 0);
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 7; ++c) {
        const bool gone = threshold == 10 ? (std::abs(r - 3) <= 1 && std::abs(c - 3) <= 1) : (r == 3 && c == 3);
        EXPECT_EQ(at(m, c, r), gone ? kNoData : 0) << "threshold " << threshold << " at " << c << "," << r;
      }
  }
}

TEST(SpikeRemoval, BorderPointsUseTheInwardShiftedBlock) {
  // A first-row point is judged against rows 0..2: its neighbour mean is 300 / 8 = 37.
  DataMap m(W(0, 0, 5, 5), 0);
  for (int c = 0; c < 5; ++c) at(m, c, 2) = 100;
  DataMap copy(W(0, 0, 5, 5), m.buf);
  ASSERT_EQ(mt_remove_spikes(m.p(), 30), 0);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(at(m, c, 0), kNoData) << c;
  // Corner points have a full block of eight neighbours as well.
  DataMap corner(W(0, 0, 4, 4), 100);
  at(corner, 0, 0) = 150;
  at(corner, 3, 3) = 120;
  ASSERT_EQ(mt_remove_spikes(corner.p(), 40), 0);
  EXPECT_EQ(at(corner, 0, 0), kNoData);
  EXPECT_EQ(at(corner, 3, 3), 120);

  // A plane rising 10 per column: interior and first/last-row points match their neighbour mean,
  // but first and last column points sit 90 / 8 = 11 away from theirs.
  DataMap plane(W(0, 0, 6, 5), 0);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c) at(plane, c, r) = 10 * c;
  ASSERT_EQ(mt_remove_spikes(plane.p(), 10), 0);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 6; ++c)
      EXPECT_EQ(at(plane, c, r), c == 0 || c == 5 ? kNoData : 10 * c) << c << "," << r;
}

TEST(SpikeRemoval, NeighbourCountsAndThresholds) {
  const int32_t N = kNoData;
  // A 3 x 3 map: every point is judged against the whole map. Three valid neighbours: kept.
  DataMap sparse(W(0, 0, 3, 3), std::vector<int32_t>{0, N, 0, N, 1000, N, 0, N, N});
  ASSERT_EQ(mt_remove_spikes(sparse.p(), 10), 0);
  EXPECT_EQ(at(sparse, 1, 1), 1000);
  // Four: judged. A negative threshold removes every point with four valid neighbours, which in a
  // 3 x 3 map with five valid points is each of them.
  DataMap four(W(0, 0, 3, 3), std::vector<int32_t>{0, N, 0, N, 5, N, 0, N, 0});
  ASSERT_EQ(mt_remove_spikes(four.p(), -1), 0);
  EXPECT_EQ(four.buf, std::vector<int32_t>(9, N));
  DataMap kept(W(0, 0, 3, 3), std::vector<int32_t>{0, N, 0, N, 5, N, 0, N, N});
  ASSERT_EQ(mt_remove_spikes(kept.p(), -1), 0);
  EXPECT_EQ(kept.buf, (std::vector<int32_t>{0, N, 0, N, 5, N, 0, N, N}));
  // Threshold 0 removes any point that differs from its truncated neighbour mean at all.
  DataMap zero(W(0, 0, 3, 3), 7);
  at(zero, 1, 1) = 8;
  ASSERT_EQ(mt_remove_spikes(zero.p(), 0), 0);
  EXPECT_EQ(at(zero, 1, 1), N);
  EXPECT_EQ(at(zero, 0, 0), 7);  // mean of seven 7s and an 8 truncates to 7
  // A negative neighbour mean truncates toward zero: -13 / 8 is -1, so the centre's 1 stands 2
  // away, not beyond a threshold of 2 (rounded down it would stand 3 away); the -13 goes.
  DataMap negative(W(0, 0, 3, 3), std::vector<int32_t>{-13, 0, 0, 0, 1, 0, 0, 0, 0});
  ASSERT_EQ(mt_remove_spikes(negative.p(), 2), 0);
  EXPECT_EQ(negative.buf, (std::vector<int32_t>{N, 0, 0, 0, 1, 0, 0, 0, 0}));

  for (windowInfo w : {W(0, 0, 2, 9), W(0, 0, 9, 2)}) {
    DataMap thin(w, 0);
    thin.buf[3] = 1000;
    const auto before = thin.buf;
    ASSERT_EQ(mt_remove_spikes(thin.p(), 1), 0);
    EXPECT_EQ(thin.buf, before);
  }
}

TEST(SpikeRemoval, OutOfMemoryLeavesTheMap) {
  DataMap m(W(0, 0, 6, 6), 0);
  at(m, 2, 2) = 500;
  const auto before = m.buf;
  for (long n = 0; n < 3; ++n) {
    CountingAllocator alloc;
    alloc.fail_after(n);
    EXPECT_EQ(mt_remove_spikes(m.p(), 10), ERR_NO_MEM);
    EXPECT_EQ(m.buf, before);
    EXPECT_EQ(alloc.live_blocks(), 0u);
  }
}

TEST(SpikeRemoval, AboutTheFitKeepsTheShape) {
  // A steep bowl: its own curvature would look like spikes at the shifted border blocks.
  DataMap m(W(0, 0, 21, 17), 0);
  for (int r = 0; r < 17; ++r)
    for (int c = 0; c < 21; ++c) at(m, c, r) = 50 * (c - 10) * (c - 10) + 30 * (r - 8) * (r - 8) + 7 * c;
  DataMap plain(W(0, 0, 21, 17), m.buf);
  at(m, 5, 6) += 400;
  auto want = m.buf;
  want[6 * 21 + 5] = kNoData;
  ASSERT_EQ(mt_remove_spikes_about_fit(m.p(), 5.0), 0);
  EXPECT_EQ(m.buf, want);
  // Against the raw values the same threshold would take the bowl's edges.
  ASSERT_EQ(mt_remove_spikes(plain.p(), 100), 0);
  EXPECT_EQ(at(plain, 0, 8), kNoData);

  DataMap empty(W(0, 0, 5, 5), kNoData);
  EXPECT_NE(mt_remove_spikes_about_fit(empty.p(), 3.0), 0);
}

}  // namespace

}  // namespace spike_removal_test
