// Mask operations: setting pixels by window and ring, masks from data, combining and querying.
#include <gtest/gtest.h>

#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/region/mask_ops.h"
#include "matrix_test_maps.h"

namespace mask_ops_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// A clear with 0 turns 0x81 into 0x80 and a set with 0xFF turns it back into 0x81, so the 0x80 bit
// of another user survives both. The last window covers columns 4 to 5 of a mask that ends at
// column 4 and is refused rather than clipped.
TEST(MaskOps, SettingChangesOnlyTheMaskBits) {
  Mask m(W(0, 0, 5, 3), 0x01);
  m.at(1, 1) = 0x81;
  windowInfo w = W(1, 1, 2, 1), outside = W(4, 0, 2, 2);
  ASSERT_EQ(mt_set_mask_window(&m, &w, 0), 0);
  EXPECT_EQ(m.at(1, 1), 0x80);
  ASSERT_EQ(mt_set_mask_window(&m, &w, 0xFF), 0);
  EXPECT_EQ(m.at(1, 1), 0x81);
  EXPECT_EQ(m.at(2, 1), 0x01);
  EXPECT_EQ(m.at(3, 1), 0x00);
  EXPECT_EQ(mt_set_mask_window(&m, &outside, 1), ERR_IMPROPER_WINDOW);

  // Here a covers -2 to 1 and b covers 1 to 9 in both directions, so their common part is the
  // single pixel (1, 1). Neither has to lie inside the mask itself; only the common part does.
  windowInfo a = W(-2, -2, 4, 4), b = W(1, 1, 9, 9), apart = W(3, 0, 1, 1), far = W(20, 20, 2, 2);
  EXPECT_EQ(mt_set_mask_intersection(&m, &a, &apart, 1), ERR_IMPROPER_WINDOW) << "a and b do not meet";
  EXPECT_EQ(mt_set_mask_intersection(&m, &far, &b, 1), ERR_IMPROPER_WINDOW);
  // The common part is columns 4 to 7 and rows 1 to 4, which runs past the 5 x 3 mask.
  windowInfo e = W(3, 0, 5, 5), f = W(4, 1, 5, 5);
  EXPECT_EQ(mt_set_mask_intersection(&m, &e, &f, 1), ERR_IMPROPER_WINDOW) << "the intersection leaves the mask";
  mt_fill_mask(&m, 0);
  ASSERT_EQ(mt_set_mask_intersection(&m, &a, &b, 1), 0) << "both reach out, but their common part is inside";
  EXPECT_EQ(m.at(1, 1), 1);
  EXPECT_EQ(m.at(0, 0), 0);
  // Columns 0 to 2 and 2 to 4 share just column 2, over all three rows.
  windowInfo c = W(0, 0, 3, 3), d = W(2, 0, 3, 3);
  mt_fill_mask(&m, 0);
  ASSERT_EQ(mt_set_mask_intersection(&m, &c, &d, 1), 0);
  EXPECT_EQ(m.at(2, 0), 1);
  EXPECT_EQ(m.at(2, 2), 1);
  EXPECT_EQ(m.at(1, 0), 0);
  // Filling ignores the mask's bits: the byte 0xAA is stored as given, although the mask uses
  // 0x01.
  mt_fill_mask(&m, 0xAA);
  for (int i = 0; i < m.r.size; ++i) ASSERT_EQ(m.r.matrix[i], 0xAA) << "padding included";
}

// Lists the offsets from the centre (3, 3) of the pixels set, row by row from the top, so the
// expected lists must keep that order.
TEST(MaskOps, Rings) {
  auto inside = [](double inner, double outer) {
    Mask m(W(0, 0, 7, 7), 0x04);
    EXPECT_EQ(mt_set_mask_ring(&m, nullptr, 3, 3, inner, outer, 0xFF), 0);
    std::vector<std::pair<int, int>> on;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x)
        if (m.at(x, y)) on.push_back({x - 3, y - 3});
    return on;
  };
  // Pixels at distance 1 are left out both when 1 is the outer radius and when it is the inner
  // one. The second ring therefore holds only the diagonal neighbours at about 1.41, and an inner
  // radius of 0 still takes in the centre.
  EXPECT_EQ(inside(0, 1), (std::vector<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(inside(1, 2), (std::vector<std::pair<int, int>>{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}));
}

// The map covers columns 2 to 4 and the mask columns 0 to 3, so only columns 2 and 3 are written.
// Whole bytes are stored: the old 9 becomes 0x01 where data is valid and 0x10 where it is not,
// although 0x10 is not among the mask's bits.
TEST(MaskOps, MasksFromData) {
  Map d(W(2, 0, 3, 2));
  d.fill(5);
  d.at(3, 1) = kNoData;
  Mask m(W(0, 0, 4, 2), 1);
  mt_fill_mask(&m, 9);
  ASSERT_EQ(mt_mask_from_data(&d, &m, 0x10, 0x01), 0);
  EXPECT_EQ(m.at(1, 0), 9) << "outside the overlap";
  EXPECT_EQ(m.at(2, 1), 0x01);
  EXPECT_EQ(m.at(3, 1), 0x10);
  // Clearing also takes the whole byte, 7 to 0, and leaves the bytes at valid points alone.
  mt_fill_mask(&m, 7);
  ASSERT_EQ(mt_clear_mask_where_invalid(&d, &m), 0);
  EXPECT_EQ(m.at(3, 1), 0);
  EXPECT_EQ(m.at(3, 0), 7);
  Map far(W(10, 10, 2, 2));
  EXPECT_EQ(mt_mask_from_data(&far, &m, 0, 1), ERR_WINDOWS_DISJOINT);
}

// Each mask is read by its own bits, and a result is written in the bits of the destination.
TEST(MaskOps, Combining) {
  Mask a(W(0, 0, 3, 2), 0x01), b(W(0, 0, 3, 2), 0x02), other(W(0, 0, 4, 2), 0x01);
  a.at(0, 0) = 1, a.at(1, 0) = 1;
  b.at(1, 0) = 2, b.at(2, 1) = 0x03;
  EXPECT_EQ(mt_mask_or(&a, &other), ERR_WINDOWS_MISMATCHED);

  Mask c(W(0, 0, 3, 2), 0x02);
  ASSERT_EQ(mt_copy_mask(&b, &c), 0);
  // Pixel (0, 0) is inside only in a, as 0x01, and arrives in c as 0x02.
  ASSERT_EQ(mt_mask_or(&a, &c), 0);
  EXPECT_EQ(c.at(0, 0), 0x02);
  EXPECT_EQ(c.at(1, 0), 0x02);
  ASSERT_EQ(mt_copy_mask(&b, &c), 0);
  ASSERT_EQ(mt_mask_and(&a, &c), 0);
  EXPECT_EQ(c.at(1, 0), 0x02) << "inside in both";
  EXPECT_EQ(c.at(0, 0), 0x00);
  EXPECT_EQ(c.at(2, 1), 0x01) << "only the dst bits are cleared";
  // The copy takes the source's bits with its bytes.
  Mask copy(W(0, 0, 3, 2), 0x80);
  ASSERT_EQ(mt_copy_mask(&b, &copy), 0);
  EXPECT_EQ(copy.r.bits, 0x02);
  Mask self(W(0, 0, 3, 2), 0x01);
  ASSERT_EQ(mt_copy_mask(&a, &self), 0);
  ASSERT_EQ(mt_mask_and(&a, &self), 0);
  EXPECT_EQ(self.at(0, 0), 1);
  EXPECT_EQ(self.at(2, 0), 0);

  // At (1, 0) the bytes are 1 and 2, which share no bit, yet both pixels are inside by their own
  // mask's bits, so the masks overlap.
  uint8_t flag = 9;
  ASSERT_EQ(mt_masks_overlap(&a, &b, &flag), 0);
  EXPECT_EQ(flag, 1);
  Mask d(W(0, 0, 3, 2), 0x01);
  d.at(2, 1) = 1;
  ASSERT_EQ(mt_masks_overlap(&a, &d, &flag), 0);
  EXPECT_EQ(flag, 0);

  // Window copies: sizes must match; the or-window writes the whole byte.
  windowInfo top = W(0, 0, 2, 1), bottom = W(1, 1, 2, 1), wide = W(0, 1, 3, 1);
  Mask e(W(0, 0, 3, 2), 0x40);
  EXPECT_EQ(mt_copy_mask_window(&a, &top, &e, &wide), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(e.at(0, 1), 0);
  // The copy brings the source's raw byte 1, which is not e's bit 0x40. The or that follows
  // replaces that 1 by 0x40 and does not merge the two into 0x41.
  ASSERT_EQ(mt_copy_mask_window(&a, &top, &e, &bottom), 0);
  EXPECT_EQ(e.at(1, 1), 1);
  EXPECT_EQ(e.at(2, 1), 1);
  e.at(0, 0) = 0x05;
  ASSERT_EQ(mt_mask_or_window(&a, &top, &e, &bottom), 0);
  EXPECT_EQ(e.at(1, 1), 0x40);
  EXPECT_EQ(e.at(0, 0), 0x05);
}

// The flags start at 9 to show that each one is written. An empty mask does not count as a
// rectangle.
TEST(MaskOps, Status) {
  Mask m(W(0, 0, 100, 100), 1);
  uint8_t empty = 9, full = 9, rect = 9;
  mt_mask_status(&m, nullptr, &empty, &full, &rect);
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(full, 0);
  EXPECT_EQ(rect, 0);
  for (int y = 20; y < 25; ++y)
    for (int x = 30; x < 40; ++x) m.at(x, y) = 1;
  dataExtent e;
  mt_mask_status(&m, &e, &empty, &full, &rect);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(full, 0);
  EXPECT_EQ(rect, 1);
  EXPECT_EQ(e.n_points, 50);
  // One stray pixel stretches the bounding window to 21 x 31 = 651 points, of which 51 are inside,
  // so the rectangle is lost.
  m.at(50, 50) = 1;
  mt_mask_status(&m, nullptr, &empty, &full, &rect);
  EXPECT_EQ(rect, 0);

  // Only pixels in the given window count, so the stray one at (50, 50) does not matter until the
  // next window takes it in. The window returned is the bounding one of the inside pixels, not the
  // one passed.
  windowInfo w = W(30, 20, 10, 5), b;
  ASSERT_EQ(mt_mask_window_status(&m, &w, &b, &empty, &full, &rect), 0);
  EXPECT_TRUE(WindowIs(b, w));
  EXPECT_EQ(full, 1);
  EXPECT_EQ(rect, 1);
  windowInfo around = W(25, 15, 30, 40);
  ASSERT_EQ(mt_mask_window_status(&m, &around, &b, &empty, &full, &rect), 0);
  EXPECT_TRUE(WindowIs(b, W(30, 20, 21, 31)));
  EXPECT_EQ(full, 0);
  EXPECT_EQ(rect, 0);
  windowInfo none = W(0, 0, 10, 10), outside = W(95, 95, 10, 10);
  ASSERT_EQ(mt_mask_window_status(&m, &none, &b, &empty, &full, &rect), 0);
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(mt_mask_window_status(&m, &outside, &b, &empty, &full, &rect), ERR_IMPROPER_WINDOW);

  mt_fill_mask(&m, 1);
  mt_mask_status(&m, nullptr, &empty, &full, &rect);
  EXPECT_EQ(full, 1);
  EXPECT_EQ(rect, 1);
}

// A mask whose extent cannot be taken for want of memory is neither empty, full nor a rectangle:
// callers that skip masking for a rectangle must mask it point by point.
TEST(MaskOps, StatusWithoutMemoryForTheExtentClaimsNothing) {
  Mask m(W(0, 0, 40, 30), 1);
  for (int y = 5; y < 20; ++y)
    for (int x = 5; x < 20; ++x) m.at(x, y) = (x + y) % 3 != 0;  // no rectangle
  // The hook is replaced only around the call, after the mask has its memory, and the destructor
  // puts the old one back.
  struct NoMemory {
    dm_alloc_fn kept = dm_alloc;
    NoMemory() { dm_alloc = [](size_t) -> void* { return nullptr; }; }
    ~NoMemory() { dm_alloc = kept; }
  };
  uint8_t empty = 9, full = 9, rect = 9;
  {
    NoMemory scope;
    mt_mask_status(&m, nullptr, &empty, &full, &rect);
  }
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(full, 0);
  EXPECT_EQ(rect, 0);
}

}  // namespace

}  // namespace mask_ops_test
