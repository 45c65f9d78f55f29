/*
 * Drives the record allocation functions through their life cycle (init, set a shape, allocate or
 * resize, use, free) and checks the fields each step leaves behind. In many tests a
 * CountingAllocator declared ahead of the allocations under test counts blocks and bytes, so a
 * leak shows as a nonzero live count and a reused buffer as an unchanged allocation count. Its
 * fail_after(n) lets n more allocations succeed before one fails, which exercises the cleanup
 * paths. Other tests work out buffer offsets by hand to pin the memory layout of maps, masks,
 * frame stacks and frame queues. A record must be initialised before its first allocation or
 * resize, and freed within the counter's scope for the final zero to hold.
 */
#include "core/frame_queue.h"
#include "core/record_alloc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "support/counting_alloc.h"

namespace record_alloc_test {

namespace {

// The casts are needed because brace initialisation rejects narrowing from int to int16_t.
// Arguments must therefore fit in 16 bits, or the window silently gets other numbers.
windowInfo W(int x, int y, int w, int h) { return {int16_t(x), int16_t(y), int16_t(w), int16_t(h)}; }

bool same(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Builds one record of each family under a single counter, then frees them all. A family that
// bypassed the hooks on only one side would leave the counts unbalanced.
TEST(RecordAlloc, EveryByteGoesBackThroughTheHooks) {
  CountingAllocator counter;
  datamat d;
  dm_init_data(&d);
  d.window = W(0, 0, 64, 32);
  ASSERT_EQ(dm_alloc_data(&d), 0);
  mask m;
  dm_init_mask(&m);
  // A resize of a freshly initialised record serves as its first allocation, so the mask, the
  // frames and the slice need no separate alloc call.
  ASSERT_EQ(dm_resize_mask(&m, &d.window, 0), 0);
  acmat ac;
  dm_init_ac(&ac);
  ASSERT_EQ(dm_resize_ac(&ac, &d.window, 5, 0), 0);
  slice s;
  dm_init_slice(&s);
  ASSERT_EQ(dm_resize_slice(&s, 100, 0), 0);
  ptr_ary p;
  dm_init_ptr_ary(&p);
  p.count = 3;
  ASSERT_EQ(dm_alloc_ptr_ary(&p), 0);
  // Item 1 stays null on purpose, so the free has to step over a gap in the middle of the table.
  p.items[0] = dm_alloc(10);
  p.items[2] = dm_alloc(20);
  fbmat f;
  dm_init_fbmat(&f);
  f.separate_blocks = 1;
  f.window = W(1, 1, 10, 10);
  f.n_buckets = 4;
  f.elem_size = 2;
  f.elem_res = 12;
  ASSERT_EQ(dm_alloc_fbmat(&f), 0);
  typed_mat* tm = typed_mat_new(3, 4, 9);
  ASSERT_NE(tm, nullptr);
  // The data map alone takes 64 * 32 * 4 = 8192 bytes. The strict comparison also requires
  // something from the other records to be counted.
  EXPECT_GT(counter.live_bytes(), 64u * 32 * 4);

  dm_free_data(&d);
  dm_free_mask(&m);
  dm_free_ac(&ac);
  dm_free_slice(&s);
  dm_free_ptr_ary(&p);  // frees only the two non-null items, then the table
  dm_free_fbmat(&f);
  typed_mat_free(tm);
  EXPECT_EQ(counter.live_bytes(), 0u);
  EXPECT_EQ(counter.live_blocks(), 0u);
}

// One resize from a filled record. size_after is the element count the buffer holds, which can
// exceed the area of the new window when the buffer is kept.
struct ResizeCase {
  const char* name;
  windowInfo from;
  windowInfo to;
  uint8_t keep;
  int32_t size_after;
  bool reallocated;
};

// Width and height drop to zero with the buffer while x and y stay, so a freed record must be
// given a new shape before it is allocated again.
TEST(RecordAlloc, FreeClearsTheSizeAndShapeAndKeepsTheOrigin) {
  const windowInfo w{3, 4, 5, 6};
  datamat d;
  dm_init_data(&d);
  ASSERT_EQ(dm_resize_data(&d, &w, 0), 0);
  dm_free_data(&d);
  EXPECT_EQ(d.matrix, nullptr);
  EXPECT_EQ(d.size, 0);
  EXPECT_EQ(d.window.width, 0);
  EXPECT_EQ(d.window.height, 0);
  EXPECT_EQ(d.window.x, 3);
  EXPECT_EQ(d.window.y, 4);
  acmat ac;
  dm_init_ac(&ac);
  ASSERT_EQ(dm_resize_ac(&ac, &w, 3, 0), 0);
  dm_free_ac(&ac);
  EXPECT_EQ(ac.size, 0);
  EXPECT_EQ(ac.n_frames, 0);
  EXPECT_EQ(ac.window.width, 0);
  EXPECT_EQ(ac.window.height, 0);
  slice sl;
  dm_init_slice(&sl);
  ASSERT_EQ(dm_resize_slice(&sl, 7, 0), 0);
  dm_free_slice(&sl);
  EXPECT_EQ(sl.items, nullptr);
  EXPECT_EQ(sl.capacity, 0);
  EXPECT_EQ(sl.count, 0);
  dm_free_slice(&sl);  // a freed record may be freed again
  EXPECT_EQ(sl.capacity, 0);
}

// The element count decides, not the shape: an equal count reuses the buffer whatever keep says, a
// smaller one reuses it only with keep, and a larger one always needs a new buffer. For example 10
// x 20 and 20 x 10 both need 200 elements, while 11 x 10 needs 110 and does not fit in 100.
TEST(RecordAlloc, ResizeRule) {
  const ResizeCase cases[] = {
      {"shrink with keep keeps the buffer", W(0, 0, 100, 100), W(0, 0, 50, 50), 1, 10000, false},
      {"shrink without keep reallocates", W(0, 0, 100, 100), W(0, 0, 50, 50), 0, 2500, true},
      {"same count keeps the buffer", W(0, 0, 10, 20), W(5, 5, 20, 10), 0, 200, false},
      {"grow reallocates", W(0, 0, 10, 10), W(0, 0, 11, 10), 1, 110, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CountingAllocator counter;
    datamat d;
    dm_init_data(&d);
    d.window = c.from;
    ASSERT_EQ(dm_alloc_data(&d), 0);
    int32_t* before = d.matrix;
    // Taken after the first allocation, so the difference below counts only what the resize itself
    // requested.
    size_t allocations = counter.allocations();
    ASSERT_EQ(dm_resize_data(&d, &c.to, c.keep), 0);
    EXPECT_EQ(d.size, c.size_after);
    EXPECT_TRUE(same(d.window, c.to));
    EXPECT_EQ(counter.allocations() - allocations, c.reallocated ? 1u : 0u);
    if (!c.reallocated) {
      EXPECT_EQ(d.matrix, before);
    }
    dm_free_data(&d);
    EXPECT_EQ(counter.live_bytes(), 0u);
  }
}

// An empty target is a valid request to a resize, which returns 0 and frees the buffer, whereas
// dm_alloc_data refuses an empty window. Because the old window survives, the record can be
// allocated again without setting a shape.
TEST(RecordAlloc, ResizeToEmptyReleasesAndKeepsTheOldWindow) {
  CountingAllocator counter;
  datamat d;
  dm_init_data(&d);
  d.window = W(3, 4, 10, 10);
  ASSERT_EQ(dm_alloc_data(&d), 0);
  // One zero side is enough to make the window empty; the height of 7 does not matter.
  windowInfo empty = W(0, 0, 0, 7);
  ASSERT_EQ(dm_resize_data(&d, &empty, 1), 0);
  EXPECT_EQ(d.matrix, nullptr);
  EXPECT_EQ(d.size, 0);
  EXPECT_TRUE(same(d.window, W(3, 4, 10, 10)));
  ASSERT_EQ(dm_alloc_data(&d), 0);  // reallocates for the old window
  EXPECT_EQ(d.size, 100);
  dm_free_data(&d);
  EXPECT_TRUE(same(d.window, W(3, 4, 0, 0)));  // free keeps the origin
  EXPECT_EQ(counter.live_bytes(), 0u);
}

// Each record here is freshly initialised and lacks at least one factor of its element count, so
// the product is zero and the call reports a range error.
TEST(RecordAlloc, AllocationRefusesEmptyShapes) {
  datamat d;
  dm_init_data(&d);
  d.window = W(0, 0, 0, 5);
  EXPECT_EQ(dm_alloc_data(&d), ERR_PARAM_OUT_OF_RANGE);
  int_ary a;
  dm_init_int_ary(&a);
  EXPECT_EQ(dm_alloc_int_ary(&a), ERR_PARAM_OUT_OF_RANGE);
  ptr_ary p;
  dm_init_ptr_ary(&p);
  EXPECT_EQ(dm_alloc_ptr_ary(&p), ERR_PARAM_OUT_OF_RANGE);
  acmat ac;
  dm_init_ac(&ac);
  ac.window = W(0, 0, 4, 4);
  EXPECT_EQ(dm_alloc_ac(&ac), ERR_PARAM_OUT_OF_RANGE);  // no frames
}

// The families differ in what a failed allocation leaves, so a caller cannot rely on the shape
// afterwards: a data map keeps its whole window, a mask keeps only the origin, frames lose their
// number and an array ends with no capacity.
TEST(RecordAlloc, AllocationFailureClearsWhatEachFamilySays) {
  CountingAllocator counter;
  counter.fail_after(0);
  datamat d;
  dm_init_data(&d);
  d.window = W(1, 2, 3, 4);
  EXPECT_EQ(dm_alloc_data(&d), ERR_NO_MEM);
  EXPECT_EQ(d.size, 0);
  EXPECT_TRUE(same(d.window, W(1, 2, 3, 4)));  // shape kept

  mask m;
  dm_init_mask(&m);
  m.window = W(1, 2, 3, 4);
  EXPECT_EQ(dm_alloc_mask(&m), ERR_NO_MEM);
  EXPECT_TRUE(same(m.window, W(1, 2, 0, 0)));  // shape cleared

  acmat ac;
  dm_init_ac(&ac);
  ac.window = W(0, 0, 2, 2);
  ac.n_frames = 3;
  EXPECT_EQ(dm_alloc_ac(&ac), ERR_NO_MEM);
  EXPECT_EQ(ac.n_frames, 0);

  dbl_ary a;
  dm_init_dbl_ary(&a);
  a.count = 5;
  EXPECT_EQ(dm_alloc_dbl_ary(&a), ERR_NO_MEM);
  EXPECT_EQ(a.capacity, 0);
}

// The old buffer is already gone when the new allocation fails, so the earlier contents are lost.
// The window still reads 8 x 8, unlike after a failed dm_alloc_mask, so matrix or size tells
// whether the mask holds data, not the window.
TEST(RecordAlloc, FailedMaskResizeKeepsThePreviousWindowWithoutBuffer) {
  CountingAllocator counter;
  mask m;
  dm_init_mask(&m);
  m.window = W(0, 0, 8, 8);
  ASSERT_EQ(dm_alloc_mask(&m), 0);
  counter.fail_after(0);
  // 16 x 16 needs more than the 8 x 8 buffer holds, so the keep flag of 1 cannot avoid the
  // allocation that fails.
  windowInfo bigger = W(0, 0, 16, 16);
  EXPECT_EQ(dm_resize_mask(&m, &bigger, 1), ERR_NO_MEM);
  EXPECT_EQ(m.matrix, nullptr);
  EXPECT_EQ(m.size, 0);
  EXPECT_TRUE(same(m.window, W(0, 0, 8, 8)));
  EXPECT_EQ(counter.live_bytes(), 0u);
}

// The grid without origin follows the resize rule, and unlike the maps it also loses its columns
// and rows when it is resized to nothing or its allocation fails.
TEST(RecordAlloc, GridResizeClearsItsShapeWhenEmptyOrFailed) {
  CountingAllocator counter;
  // Value initialisation supplies the empty state here: a null matrix and zero size, columns and
  // rows.
  intgrid g{};
  ASSERT_EQ(dm_resize_grid(&g, 10, 10, 0), 0);
  EXPECT_EQ(g.size, 100);
  ASSERT_EQ(dm_resize_grid(&g, 5, 5, 1), 0);  // kept: the buffer still holds 100
  // size is the capacity of the buffer, so it stays at 100 although 5 x 5 uses only 25 elements.
  // Code that walks the grid has to take its bounds from cols and rows.
  EXPECT_EQ(g.size, 100);
  EXPECT_EQ(g.cols, 5);
  EXPECT_EQ(g.rows, 5);
  ASSERT_EQ(dm_resize_grid(&g, 5, 5, 0), 0);  // not kept: exactly 25
  EXPECT_EQ(g.size, 25);
  ASSERT_EQ(dm_resize_grid(&g, 0, 7, 1), 0);
  EXPECT_EQ(g.matrix, nullptr);
  EXPECT_EQ(g.size, 0);
  EXPECT_EQ(g.cols, 0);
  EXPECT_EQ(g.rows, 0);
  ASSERT_EQ(dm_resize_grid(&g, 4, 4, 0), 0);
  // The grid owns 16 elements at this point. The zero live bytes at the end show that the failed
  // resize released them too.
  counter.fail_after(0);
  EXPECT_EQ(dm_resize_grid(&g, 8, 8, 0), ERR_NO_MEM);
  EXPECT_EQ(g.matrix, nullptr);
  EXPECT_EQ(g.size, 0);
  EXPECT_EQ(g.cols, 0);
  EXPECT_EQ(g.rows, 0);
  EXPECT_EQ(counter.live_bytes(), 0u);
}

// A width of 5 is padded to 8 bytes, so three rows take 24. The offset of a point is (height - 1 -
// row) * 8 + column: (10, 20) gives 2 * 8 + 0 = 16 and (14, 22) gives 0 * 8 + 4 = 4.
TEST(RecordAlloc, MaskRowsArePaddedAndStoredBottomUp) {
  mask m;
  dm_init_mask(&m);
  m.window = W(10, 20, 5, 3);
  ASSERT_EQ(dm_alloc_mask(&m), 0);
  EXPECT_EQ(m.size, 24);
  EXPECT_EQ(mt_mask_elem(&m, 10, 20) - m.matrix, 16);  // the window origin is in the last stored row
  EXPECT_EQ(mt_mask_elem(&m, 14, 22) - m.matrix, 4);
  uint8_t* rows[2];
  windowInfo sub = W(11, 21, 2, 2);
  // The row table runs in image order, so its pointers step backwards through memory: row 21
  // starts at byte 8 and row 22 at byte 0, each moved one byte for column 11.
  mt_get_mask_rows(&m, &sub, rows);
  EXPECT_EQ(rows[0] - m.matrix, 8 + 1);
  EXPECT_EQ(rows[1] - m.matrix, 0 + 1);
  dm_free_mask(&m);
}

// Data maps are stored top down without padding, so an element's index is (y - 5) * 4 + (x + 2)
// here. The negative x origin checks that the offset is subtracted with its sign.
TEST(RecordAlloc, RowTablesAndElementsIndexTheWindow) {
  datamat d;
  dm_init_data(&d);
  d.window = W(-2, 5, 4, 3);
  ASSERT_EQ(dm_alloc_data(&d), 0);
  // Each element holds its own index, so a value read back names the place it came from.
  for (int i = 0; i < 12; ++i) d.matrix[i] = i;
  int32_t* rows[2];
  windowInfo sub = W(-1, 6, 2, 2);
  mt_get_data_rows(&d, &sub, rows);
  // The sub-window starts at (-1, 6), which is 1 * 4 + 1 = 5. Its second row and column is (0, 7),
  // or 2 * 4 + 2 = 10.
  EXPECT_EQ(rows[0][0], 5);
  EXPECT_EQ(rows[1][1], 10);
  EXPECT_EQ(*mt_data_elem(&d, 1, 7), 11);
  dm_free_data(&d);

  acmat ac;
  dm_init_ac(&ac);
  windowInfo w = W(0, 0, 3, 2);
  ASSERT_EQ(dm_resize_ac(&ac, &w, 4, 0), 0);
  uint16_t* frames[4];
  pt16 pt{2, 1};
  mt_get_ac_frames(&ac, &pt, frames);
  // Frames follow one another, each of 3 * 2 = 6 elements, and the point (2, 1) lies at 1 * 3 + 2
  // = 5 within its frame.
  EXPECT_EQ(frames[3] - ac.matrix, 3 * 6 + 5);
  dm_free_ac(&ac);
}

// The near edges round down and the far edges round up. x runs from 5 to 15 and becomes 4 to 16, y
// runs from 6 to 9 and becomes 4 to 12, giving 12 * 8 = 96 elements.
TEST(RecordAlloc, AlignWidensToMultiplesOfFour) {
  datamat d;
  dm_init_data(&d);
  d.window = W(5, 6, 10, 3);
  ASSERT_EQ(dm_alloc_data(&d), 0);
  ASSERT_EQ(dm_align_data(&d), 0);
  EXPECT_TRUE(same(d.window, W(4, 4, 12, 8)));
  EXPECT_EQ(d.size, 96);
  dm_free_data(&d);
}

TEST(RecordAlloc, FrameQueueInOneBufferAndSeparately) {
  CountingAllocator counter;
  fbmat f;
  pxfbuf_init(&f);
  f.window = W(0, 0, 640, 480);
  f.qsize = 64;
  f.elem_size = 2;
  f.elem_res = 12;
  ASSERT_EQ(pxfbuf_alloc_queue(&f), 0);
  // pxfbuf_alloc_queue takes the number of buckets from qsize; n_buckets was not set beforehand.
  EXPECT_EQ(f.n_buckets, 64);
  EXPECT_EQ(f.alloc_size, 64 * 640 * 480 * 2);
  EXPECT_EQ(counter.allocations(), 2u);  // one buffer and the bucket table
  EXPECT_EQ(static_cast<uint8_t*>(f.blocks[1]) - static_cast<uint8_t*>(f.blocks[0]), 640 * 480 * 2);

  // Shrinking with keep reuses the buffer; the table follows the new stored size.
  windowInfo small = W(1, 1, 10, 10);
  ASSERT_EQ(dm_resize_fbmat(&f, &small, 8, 1), 0);
  EXPECT_TRUE(same(f.stored, W(0, 0, 12, 12)));
  // blocksize and size count the visible window, 10 * 10 * 2 = 200 bytes for each of 8 buckets.
  // The distance between buckets follows the stored window instead, 12 * 12 * 2 = 288 bytes, so
  // blocksize must not be used to step from one bucket to the next.
  EXPECT_EQ(f.blocksize, 200);
  EXPECT_EQ(f.size, 1600);
  EXPECT_EQ(f.alloc_size, 64 * 640 * 480 * 2);
  EXPECT_EQ(static_cast<uint8_t*>(f.blocks[1]) - static_cast<uint8_t*>(f.blocks[0]), 12 * 12 * 2);
  void* rows[10];
  // With a null window the rows start at the visible origin (1, 1), which lies one stored row of
  // 24 bytes plus one element of 2 bytes into bucket 1.
  mt_get_fb_rows(&f, nullptr, 1, rows);
  EXPECT_EQ(static_cast<uint8_t*>(rows[0]) - static_cast<uint8_t*>(f.blocks[1]), 12 * 2 + 2);
  pxfbuf_free(&f);
  EXPECT_EQ(counter.live_bytes(), 0u);
  EXPECT_EQ(f.n_buckets, 8);  // the queue description survives for a new allocation
  EXPECT_EQ(f.alloc_size, 0);

  f.separate_blocks = 1;
  f.qsize = 3;
  ASSERT_EQ(pxfbuf_alloc_queue(&f), 0);
  // With separate buffers matrix is an alias of the first bucket, not a further allocation.
  EXPECT_EQ(f.matrix, f.blocks[0]);
  dm_clear_fbmat(&f);
  // Looks at the last byte of bucket 2, which a clear that treated matrix as one block of a single
  // bucket would not reach.
  EXPECT_EQ(static_cast<uint8_t*>(f.blocks[2])[f.alloc_blocksize - 1], 0);
  dm_free_fbmat(&f);
  EXPECT_EQ(counter.live_bytes(), 0u);

  EXPECT_EQ(dm_alloc_fbmat(nullptr), ERR_INVALID_PARAM);
  f.elem_res = 0;
  EXPECT_EQ(dm_alloc_fbmat(&f), ERR_PARAM_OUT_OF_RANGE);
}

// The failure comes in the middle of building the queue, so the table and the buckets already
// obtained have to be given back and the table pointer reset.
TEST(RecordAlloc, FrameQueueFailureFreesEverything) {
  CountingAllocator counter;
  fbmat f;
  dm_init_fbmat(&f);
  f.separate_blocks = 1;
  f.window = W(0, 0, 8, 8);
  f.n_buckets = 4;
  f.elem_size = 1;
  f.elem_res = 8;
  counter.fail_after(3);  // the table and two buckets, then a failure
  EXPECT_EQ(dm_alloc_fbmat(&f), ERR_NO_MEM);
  EXPECT_EQ(counter.live_bytes(), 0u);
  EXPECT_EQ(f.blocks, nullptr);
}

// The invalid cell holds the element type's no-value pattern in the vector's own element size. A
// type code of 10 or an empty shape yields a null pointer instead of a record.
TEST(RecordAlloc, TypedVectorsCarryTheirNoValueCell) {
  typed_vec* v = typed_vec_new(5, 8);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->elem_size, 4);
  EXPECT_EQ(v->elem_count, 5);
  uint32_t bits;
  std::memcpy(&bits, v->invalid, 4);
  EXPECT_EQ(bits, 0x7F7FFFFFu);
  typed_vec_free(v);
  EXPECT_EQ(typed_vec_new(5, 10), nullptr);
  EXPECT_EQ(typed_vec_new(0, 1), nullptr);

  typed_vec* d = typed_vec_new_zero(2, 9);
  EXPECT_EQ(*static_cast<double*>(d->invalid), HUGE_VAL);
  EXPECT_EQ(static_cast<double*>(d->data)[1], 0.0);
  typed_vec_free(d);

  typed_mat* m = typed_mat_new_zero(3, 2, 2);
  ASSERT_NE(m, nullptr);
  // Row 1 starts 6 bytes in, which is 3 elements of 2 bytes, so the first argument is the row
  // length and the second the number of rows.
  EXPECT_EQ(static_cast<uint8_t*>(m->rows[1]) - static_cast<uint8_t*>(m->data), 6);
  EXPECT_EQ(*static_cast<int16_t*>(m->invalid), 0x7FFF);
  typed_mat_free(m);
  EXPECT_EQ(typed_mat_new(0, 3, 1), nullptr);
}

// The row table and the cells are released by a single dm_free of the table pointer. Rows are
// contiguous, so neighbouring row pointers lie 4 doubles apart.
TEST(RecordAlloc, RowBlocks) {
  CountingAllocator counter;
  auto** rows = static_cast<double**>(dm_alloc_rows(3, 4, sizeof(double)));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows[1] - rows[0], 4);
  rows[2][3] = 1.5;
  dm_free(rows);
  EXPECT_EQ(counter.live_bytes(), 0u);
  EXPECT_EQ(dm_alloc_rows(0, 4, 8), nullptr);
  EXPECT_EQ(dm_alloc_rows_u(3, 0, 8), nullptr);
}

// One type code with the element size and no-value pattern it must produce.
struct TypeCodeCase {
  uint32_t code;
  int64_t size;
  uint64_t invalid_bits;  // the no-value value's bytes, little-endian
};

TEST(RecordAlloc, TypeCodesGiveSizeAndNoValueValue) {
  double huge = HUGE_VAL;
  uint64_t huge_bits;
  std::memcpy(&huge_bits, &huge, 8);
  const TypeCodeCase cases[] = {
      {0, 1, 0x7F},       {1, 1, 0xFF},       {2, 2, 0x7FFF},       {3, 2, 0xFFFF},
      {4, 4, 0x7FFFFFFF}, {5, 4, 0xFFFFFFFF}, {6, 4, 0x7FFFFFFF},   {7, 4, 0xFFFFFFFF},
      {8, 4, 0x7F7FFFFF}, {9, 8, huge_bits},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    typed_vec* v = typed_vec_new(3, c.code);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.code);
    EXPECT_EQ(v->elem_size, c.size);
    EXPECT_EQ(v->n_alloc, 3);
    EXPECT_EQ(v->flag, 0);
    // Starts at zero because only c.size bytes are copied in. The unused high bytes then compare
    // equal to the zeros of the expected value.
    uint64_t bits = 0;
    std::memcpy(&bits, v->invalid, size_t(c.size));
    EXPECT_EQ(bits, c.invalid_bits);
    typed_vec_free(v);
  }
  // Shows that the pattern expected for code 8 is the largest finite float, whereas code 9 uses
  // HUGE_VAL.
  float largest = 3.4028234663852886e38f;
  uint32_t fbits;
  std::memcpy(&fbits, &largest, 4);
  EXPECT_EQ(fbits, 0x7F7FFFFFu);
  // Declared after the loop so that it counts only the refused requests and the one-element vector
  // below.
  CountingAllocator counter;
  EXPECT_EQ(typed_vec_new(1, 10), nullptr);  // the partly built record is released
  EXPECT_EQ(typed_mat_new(2, 2, 10), nullptr);
  EXPECT_EQ(counter.live_bytes(), 0u);
  typed_vec* one = typed_vec_new(1, 0);
  ASSERT_NE(one, nullptr);
  typed_vec_free(one);
  typed_vec_free(nullptr);
}

// One element is the smallest shape an allocation takes; nothing is refused above zero.
TEST(RecordAlloc, SmallestShapesAllocate) {
  datamat d;
  dm_init_data(&d);
  d.window = W(7, 9, 1, 1);
  ASSERT_EQ(dm_alloc_data(&d), 0);
  EXPECT_EQ(d.size, 1);
  dm_free_data(&d);
  d.window = W(7, 9, 1, 0);
  EXPECT_EQ(dm_alloc_data(&d), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(d.matrix, nullptr);

  char_ary a;
  dm_init_char_ary(&a);
  a.count = 1;
  ASSERT_EQ(dm_alloc_char_ary(&a), 0);
  EXPECT_EQ(a.capacity, 1);
  dm_free_char_ary(&a);
  // The free also clears the count, so an array needs its count set again before the next
  // allocation.
  EXPECT_EQ(a.count, 0);

  ptr_ary p;
  dm_init_ptr_ary(&p);
  p.count = 1;
  ASSERT_EQ(dm_alloc_ptr_ary(&p), 0);
  // The table starts with null items, which is why it can be freed before any item has been
  // filled.
  EXPECT_EQ(p.items[0], nullptr);
  dm_free_ptr_ary(&p);
  p.count = -1;
  EXPECT_EQ(dm_alloc_ptr_ary(&p), ERR_PARAM_OUT_OF_RANGE);

  acmat ac;
  dm_init_ac(&ac);
  ac.window = W(0, 0, 1, 1);
  ac.n_frames = 1;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  dm_free_ac(&ac);
  EXPECT_EQ(ac.n_frames, 0);
}

// A mask width in pixels and the bytes one stored row of it takes.
struct MaskWidthCase {
  int width;
  int32_t padded;
};

TEST(RecordAlloc, MaskRowsPadToTheNextMultipleOfFour) {
  const MaskWidthCase cases[] = {{1, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    mask m;
    dm_init_mask(&m);
    m.window = W(0, 0, c.width, 2);
    ASSERT_EQ(dm_alloc_mask(&m), 0);
    EXPECT_EQ(m.size, 2 * c.padded);
    // With two rows stored bottom up, image row 0 is the second one in memory, so its offset is
    // exactly one padded row.
    EXPECT_EQ(mt_mask_elem(&m, 0, 0) - m.matrix, c.padded);
    dm_free_mask(&m);
  }
}

// A window before and after widening to the four-pixel grid.
struct AlignCase {
  windowInfo from, to;
};

// Far edges are exclusive, which decides the borderline cases. A start of 7 with width 1 ends at 8
// and becomes 4 to 8, while a start of 4 with width 5 ends at 9 and becomes 4 to 12.
TEST(RecordAlloc, AlignOnAndBesideTheFourPixelGrid) {
  const AlignCase cases[] = {
      {W(4, 8, 4, 4), W(4, 8, 4, 4)},     // already on the grid
      {W(3, 7, 1, 1), W(0, 4, 4, 4)},     // one short of a multiple
      {W(4, 8, 5, 1), W(4, 8, 8, 4)},     // far edge one past a multiple
      {W(7, 11, 1, 1), W(4, 8, 4, 4)},    // far edge on a multiple
  };
  for (const auto& c : cases) {
    datamat d;
    dm_init_data(&d);
    d.window = c.from;
    ASSERT_EQ(dm_align_data(&d), 0);
    EXPECT_TRUE(same(d.window, c.to)) << d.window.x << "," << d.window.y << "," << d.window.width << ","
                                      << d.window.height;
    dm_free_data(&d);
    doublemat m;
    dm_init_double(&m);
    m.window = c.from;
    // The record has no buffer yet, so aligning also works as its first allocation, sized for the
    // widened window.
    ASSERT_EQ(dm_align_double(&m), 0);
    EXPECT_TRUE(same(m.window, c.to));
    EXPECT_EQ(m.size, int32_t(c.to.width) * c.to.height);
    dm_free_double(&m);
  }
}

// Follows one queue through both storage modes to separate the fields that describe the visible
// window, the stored window and the last allocation.
TEST(RecordAlloc, FrameQueueLayoutFieldsAndRefusals) {
  CountingAllocator counter;
  fbmat f;
  dm_init_fbmat(&f);
  f.window = W(5, 6, 10, 3);
  f.n_buckets = 2;
  f.elem_size = 2;
  f.elem_res = 1;  // the smallest resolution taken
  ASSERT_EQ(dm_alloc_fbmat(&f), 0);
  EXPECT_TRUE(same(f.stored, W(4, 4, 12, 8)));
  // All four numbers of alloc_win are twice those of stored here, origin included, so it must not
  // be read as a window in pixels.
  EXPECT_TRUE(same(f.alloc_win, W(8, 8, 24, 16)));
  EXPECT_EQ(f.alloc_blocksize, 12 * 8 * 2);
  EXPECT_EQ(f.alloc_size, 2 * 12 * 8 * 2);
  EXPECT_EQ(f.blocksize, 10 * 3 * 2);
  EXPECT_EQ(f.size, 2 * 10 * 3 * 2);
  EXPECT_EQ(f.qsize, 2);
  EXPECT_EQ(f.n_blocks, 2);

  // More buckets than the table holds in one large enough buffer: only the table is replaced.
  void* buffer = f.matrix;
  windowInfo tiny = W(0, 0, 4, 4);
  // Three buckets of 4 * 4 * 2 bytes need 96, well within the 384 bytes held, but the table has
  // room for only two pointers.
  ASSERT_EQ(dm_resize_fbmat(&f, &tiny, 3, 1), 0);
  EXPECT_EQ(f.matrix, buffer);
  EXPECT_EQ(f.alloc_nptrs, 3);
  EXPECT_EQ(f.alloc_blocks, 2);  // the alloc_ fields keep the last allocation's values
  EXPECT_EQ(static_cast<uint8_t*>(f.blocks[2]) - static_cast<uint8_t*>(f.blocks[0]), 2 * 4 * 4 * 2);
  EXPECT_EQ(f.n_buckets, 3);
  dm_free_fbmat(&f);
  EXPECT_TRUE(same(f.window, tiny));
  EXPECT_EQ(f.elem_size, 2);
  EXPECT_EQ(f.qsize, 3);

  // Separate buffers: more buckets than were allocated means a fresh allocation.
  f.separate_blocks = 1;
  ASSERT_EQ(dm_alloc_fbmat(&f), 0);
  EXPECT_EQ(f.alloc_blocks, 3);
  // Widened to the grid this becomes 0 to 4 on both axes, the same stored size as before. The
  // buffers fit exactly and are reused even with keep at 0.
  windowInfo same_size = W(1, 1, 2, 2);
  size_t allocations = counter.allocations();
  ASSERT_EQ(dm_resize_fbmat(&f, &same_size, 3, 0), 0);
  EXPECT_EQ(counter.allocations(), allocations);  // as many buckets as allocated: all kept
  // Keep cannot help here, because a fourth bucket has no buffer of its own.
  ASSERT_EQ(dm_resize_fbmat(&f, &same_size, 4, 1), 0);
  EXPECT_EQ(f.alloc_blocks, 4);
  EXPECT_EQ(f.alloc_nptrs, 4);
  dm_free_fbmat(&f);
  EXPECT_EQ(counter.live_bytes(), 0u);

  struct Refusal {
    int32_t elem_size, elem_res;
    int16_t buckets;
  };
  // Each row spoils one field, with zero or a negative number, and leaves the other two valid. The
  // window survived the last free, so the spoilt field alone causes the refusal.
  const Refusal refusals[] = {{0, 8, 1}, {2, 0, 1}, {2, 8, 0}, {-1, 8, 1}, {2, -1, 1}, {2, 8, -1}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(testing::Message() << r.elem_size << " " << r.elem_res << " " << r.buckets);
    f.elem_size = r.elem_size;
    f.elem_res = r.elem_res;
    f.n_buckets = r.buckets;
    EXPECT_EQ(dm_alloc_fbmat(&f), ERR_PARAM_OUT_OF_RANGE);
  }
  f.elem_size = 2;
  f.elem_res = 0;
  EXPECT_EQ(dm_resize_fbmat(&f, &tiny, 1, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(dm_resize_fbmat(nullptr, &tiny, 1, 0), ERR_INVALID_PARAM);
  EXPECT_EQ(counter.live_bytes(), 0u);
}

// The hooks are process-wide pointers and two of them are compared directly, so a test in the same
// process that replaced them without restoring them would make this one fail.
TEST(RecordAlloc, DefaultHooksAnswerNoAndDoNothing) {
  EXPECT_EQ(tb_confirm_default("Go on?"), 0);
  // The defaults in place before anything runs (this process installs none of its own).
  EXPECT_EQ(tb_check_abort(nullptr), 0);
  EXPECT_EQ(tb_check_abort_now(), 0);
  EXPECT_EQ(tb_confirm, &tb_confirm_default);
  EXPECT_EQ(tb_printf, &tb_printf_stderr);
  // There is no result to compare; the call only has to return.
  tb_flush_events();
}

}  // namespace

}  // namespace record_alloc_test
