// Clones of maps, 16-bit maps and point arrays: independent storage, exact values, and what an
// empty source or a failed allocation leaves behind.
#include "core/map/map_clone.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/test_maps.h"
#include "support/counting_alloc.h"

namespace map_clone_test {

namespace {

TEST(MapClone, IndependentCopiesWithTheSourcesNoData) {
  DataMap a(W(-3, 4, 5, 3), std::vector<int32_t>{1, kNoData, 3, 0x7FFFFFFF, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  datamat b;
  ASSERT_EQ(dm_clone(a.p(), &b), 0);
  EXPECT_EQ(b.window.x, -3);
  EXPECT_EQ(b.window.height, 3);
  EXPECT_EQ(b.rows, nullptr);
  EXPECT_EQ(std::vector<int32_t>(b.matrix, b.matrix + 15), a.buf);
  b.matrix[0] = 99;
  EXPECT_EQ(a.buf[0], 1);
  dm_free_data(&b);

  CountingAllocator alloc;
  DataMap empty(W(2, 2, 0, 4), std::vector<int32_t>{});
  EXPECT_EQ(dm_clone(empty.p(), &b), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(alloc.allocations(), 0u);
  EXPECT_EQ(b.matrix, nullptr);
  EXPECT_EQ(b.window.height, 4);
  alloc.fail_after(0);
  EXPECT_EQ(dm_alloc_like(a.p(), &b), ERR_NO_MEM);
  EXPECT_EQ(b.size, 0);
  EXPECT_EQ(b.window.width, 5);
}

TEST(MapClone, ShortMapsAndPointArrays) {
  ShortMap s(W(1, 1, 3, 2), std::vector<int16_t>{-1, 2, -3, 4, 32767, -32768});
  shortmat t;
  ASSERT_EQ(dm_clone_short(s.p(), &t), 0);
  EXPECT_EQ(std::vector<int16_t>(t.matrix, t.matrix + 6), s.buf);
  dm_free_short(&t);
  // An empty window allocates nothing; a failed allocation leaves a 16-bit map of no size.
  CountingAllocator alloc;
  ShortMap none(W(1, 1, 3, 0), std::vector<int16_t>{});
  EXPECT_EQ(dm_clone_short(none.p(), &t), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(alloc.allocations(), 0u);
  EXPECT_EQ(t.matrix, nullptr);
  alloc.fail_after(0);
  EXPECT_EQ(dm_clone_short(s.p(), &t), ERR_NO_MEM);
  EXPECT_EQ(t.matrix, nullptr);
  EXPECT_EQ(t.window.width, 0);
  EXPECT_EQ(t.window.height, 0);
  alloc.fail_after(-1);

  flt_pnt2 pts[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  flt_pnt2_ary a{4, 3, pts};  // capacity 4, count 3
  flt_pnt2_ary c;
  ASSERT_EQ(dm_clone_flt_pnt2_ary(&a, &c), 0);
  EXPECT_EQ(c.count, 3);
  EXPECT_EQ(c.capacity, 3);
  EXPECT_NE(c.items, pts);
  EXPECT_EQ(c.items[2].y, 6);
  dm_free_flt_pnt2_ary(&c);
  a.count = 0;
  EXPECT_EQ(dm_clone_flt_pnt2_ary(&a, &c), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(c.items, nullptr);
}

}  // namespace

}  // namespace map_clone_test
