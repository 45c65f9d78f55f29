// Clones of maps, 16-bit maps and point arrays: independent storage, exact values, and what an
// empty source or a failed allocation leaves behind.
#include "core/map/map_clone.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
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

int64_t block_size(const void* p) {
  int64_t n = 12345;
  dm_block_size(p, &n);
  return n;
}

// The size is what the heap itself reports for a block the hooks handed out; any other pointer
// answers -1 without the heap being asked about it.
TEST(MapClone, BlockSizeOnlyForLiveBlocksOfTheHooks) {
  char* p = static_cast<char*>(dm_alloc(100));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(block_size(p), int64_t(malloc_usable_size(p)));
  EXPECT_GE(block_size(p), 100);
  EXPECT_EQ(block_size(p + 1), -1);  // inside a block is no block

  char* q = static_cast<char*>(dm_realloc(p, 1 << 20));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(block_size(q), int64_t(malloc_usable_size(q)));
  EXPECT_GE(block_size(q), 1 << 20);
  if (q != p) {
    EXPECT_EQ(block_size(p), -1);
  }
  q = static_cast<char*>(dm_realloc(q, 0));  // a size of 0 takes the block back
  if (q) {
    dm_free(q);
  }

  void* c = dm_calloc(7, 24);
  EXPECT_EQ(block_size(c), int64_t(malloc_usable_size(c)));
  dm_free(c);
  EXPECT_EQ(block_size(c), -1);

  int on_stack = 0;
  EXPECT_EQ(block_size(&on_stack), -1);
  static int in_data = 0;
  EXPECT_EQ(block_size(&in_data), -1);
  void* plain = std::malloc(64);
  EXPECT_EQ(block_size(plain), -1);
  std::free(plain);
  {
    CountingAllocator swapped;  // an allocator swapped in for one call hands out no blocks of ours
    void* s = dm_alloc(64);
    EXPECT_EQ(block_size(s), -1);
    dm_free(s);
  }

  // Maps allocate through the hooks, so a map's values are a block of their full size.
  datamat m;
  dm_init_data(&m);
  m.window = {0, 0, 30, 20};
  ASSERT_EQ(dm_alloc_data(&m), 0);
  EXPECT_GE(block_size(m.matrix), 30 * 20 * 4);
  int32_t* values = m.matrix;
  dm_free_data(&m);
  EXPECT_EQ(block_size(values), -1);
}

TEST(MapClone, BlockSizeUnderAllocationsFromSeveralThreads) {
  std::vector<std::thread> threads;
  std::vector<std::vector<void*>> kept(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &kept] {
      for (int i = 0; i < 2000; ++i) {
        void* p = dm_alloc(size_t(16 + i % 200));
        if (i % 3 == 0) {
          kept[size_t(t)].push_back(p);
        } else {
          dm_free(p);
        }
      }
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  for (auto& blocks : kept) {
    for (void* p : blocks) {
      EXPECT_EQ(block_size(p), int64_t(malloc_usable_size(p)));
      dm_free(p);
      EXPECT_EQ(block_size(p), -1);
    }
  }
}

}  // namespace

}  // namespace map_clone_test
