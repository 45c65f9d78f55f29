// The joint histogram of two maps: where a point's 4096 go.
#include "analysis/joint_histogram.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/errors.h"
#include "core/test_maps.h"

namespace joint_histogram_test {

namespace {

TEST(RegionMapFunctions, JointHistogram) {
  // A at its valley and B at its valley: 4096 in the first cell; both at their peaks: the last.
  DataMap a(W(0, 0, 3, 1), std::vector<int32_t>{0, 100, 50});
  DataMap b(W(0, 0, 3, 1), std::vector<int32_t>{10, 30, 20});
  peakvalInfo pa{}, pb{};
  pa.valley = 0, pa.peak = 100, pa.pv = 100;
  pb.valley = 10, pb.peak = 30, pb.pv = 20;
  DataMap c(W(0, 0, 5, 3), 7);
  ASSERT_EQ(mt_joint_histogram(a.p(), &pa, b.p(), &pb, c.p()), 0);
  EXPECT_EQ(c.buf[0], 4096);
  EXPECT_EQ(c.buf[14], 4096);
  // The middle point: row 1 exactly, column 2 exactly.
  EXPECT_EQ(c.buf[1 * 5 + 2], 4096);
  int64_t total = 0, reached = 0;
  for (int32_t v : c.buf)
    if (dm_valid(v)) total += v, ++reached;
  EXPECT_EQ(total, 3 * 4096);
  EXPECT_EQ(reached, 3);
  // Between cells: B at 12 of [10, 30] on 4 steps is column 0.4, weight 8 * 64 / 20 = 25.
  DataMap a2(W(0, 0, 1, 1), std::vector<int32_t>{0});
  DataMap b2(W(0, 0, 1, 1), std::vector<int32_t>{12});
  ASSERT_EQ(mt_joint_histogram(a2.p(), &pa, b2.p(), &pb, c.p()), 0);
  EXPECT_EQ(c.buf[0], 64 * 39);
  EXPECT_EQ(c.buf[1], 64 * 25);
  EXPECT_EQ(c.buf[2], kNoData);
  // Between cells on both axes: A at 30 of [0, 100] on 2 steps is row 0.6, weight 60 * 64 / 100 =
  // 38; B at 13 is column 0.6, weight 12 * 64 / 20 = 38.
  DataMap a3(W(0, 0, 1, 1), std::vector<int32_t>{30});
  DataMap b3(W(0, 0, 1, 1), std::vector<int32_t>{13});
  ASSERT_EQ(mt_joint_histogram(a3.p(), &pa, b3.p(), &pb, c.p()), 0);
  EXPECT_EQ(c.buf[0], 26 * 26);
  EXPECT_EQ(c.buf[1], 26 * 38);
  EXPECT_EQ(c.buf[5], 38 * 26);
  EXPECT_EQ(c.buf[6], 38 * 38);
  DataMap far(W(50, 50, 1, 1), 0);
  EXPECT_EQ(mt_joint_histogram(a.p(), &pa, far.p(), &pb, c.p()), ERR_WINDOWS_DISJOINT);
}

}  // namespace

}  // namespace joint_histogram_test
