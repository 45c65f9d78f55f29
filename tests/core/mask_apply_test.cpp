// Applying masks and validity to maps, acquired frames and frame queues.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/row_access.h"
#include "matrix_test_maps.h"

namespace mask_apply_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

TEST(MaskApply, MaskDataOnlyTouchesTheOverlap) {
  Map m(W(0, 0, 6, 4));
  fill_codes(m);
  Mask k(W(2, 1, 3, 5), 0x02);  // reaches below the map
  k.at(3, 2) = 0x02;
  k.at(4, 2) = 0x03;
  k.at(2, 3) = 0x01;  // not the mask's bit: outside
  ASSERT_EQ(mt_mask_data(&k, &m), 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      bool in_window = x >= 2 && x <= 4 && y >= 1;
      bool inside = (x == 3 || x == 4) && y == 2;
      EXPECT_EQ(m.at(x, y), in_window && !inside ? kNoData : code(x, y)) << x << "," << y;
    }
  Map n(W(0, 0, 6, 4));
  fill_codes(n);
  ASSERT_EQ(mt_mask_data_inside(&k, &n), 0);
  EXPECT_EQ(n.at(3, 2), kNoData);
  EXPECT_EQ(n.at(2, 2), code(2, 2));
  Mask far(W(10, 10, 2, 2));
  EXPECT_EQ(mt_mask_data(&far, &m), ERR_WINDOWS_DISJOINT);
}

TEST(MaskApply, InvalidateByAnotherMapsValidity) {
  Map ref(W(1, 0, 3, 2));
  ref.fill(5);
  ref.at(1, 0) = kNoData;
  ref.at(2, 0) = 0x7FFFFFF9;  // invalid, but not exactly the no-data value
  Map a(W(0, 0, 4, 2)), b(W(0, 0, 4, 2)), c(W(0, 0, 4, 2));
  fill_codes(a);
  fill_codes(b);
  fill_codes(c);
  ASSERT_EQ(mt_invalidate_where_invalid(&a, &ref), 0);
  EXPECT_EQ(a.values(), (std::vector<int32_t>{0, kNoData, 2, 3, 1000, 1001, 1002, 1003}));
  ASSERT_EQ(mt_invalidate_where_valid(&b, &ref), 0);
  EXPECT_EQ(b.values(), (std::vector<int32_t>{0, 1, kNoData, kNoData, 1000, kNoData, kNoData, kNoData}));
  windowInfo w = W(3, 1, 5, 5), apart = W(0, 5, 2, 2);
  ASSERT_EQ(mt_invalidate_where_valid_window(&c, &ref, &w), 0);
  EXPECT_EQ(c.values(), (std::vector<int32_t>{0, 1, 2, 3, 1000, 1001, 1002, kNoData}));
  EXPECT_EQ(mt_invalidate_where_valid_window(&c, &ref, &apart), ERR_WINDOWS_DISJOINT);
}

TEST(MaskApply, FramesAndBuckets) {
  Mask k(W(0, 0, 4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) k.at(x, y) = x < 2;
  acmat ac;
  dm_init_ac(&ac);
  ac.window = W(1, 0, 4, 3);
  ac.n_frames = 3;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  for (int i = 0; i < 36; ++i) ac.matrix[i] = 7;
  EXPECT_EQ(mt_mask_ac(&k, &ac, 4), ERR_PARAM_OUT_OF_RANGE);
  ASSERT_EQ(mt_mask_ac(&k, &ac, 0), 0);
  for (int f = 0; f < 3; ++f)
    for (int x = 1; x < 5; ++x) EXPECT_EQ(ac.matrix[f * 12 + (x - 1)], x < 2 ? 7 : (x < 4 ? 0xFFFF : 7));
  dm_free_ac(&ac);

  for (int res : {12, 8}) {
    SCOPED_TRACE(res);
    fbmat fb;
    dm_init_fbmat(&fb);
    fb.elem_size = res == 8 ? 1 : 2;
    fb.elem_res = res;
    ASSERT_EQ(dm_resize_fbmat(&fb, &k.r.window, 2, 0), 0);
    std::memset(fb.matrix, 0, size_t(fb.alloc_size));
    ASSERT_EQ(mt_mask_fbmat(&k, &fb, 1), 0);
    void* b0;
    void* b1;
    mt_get_fb_buckets(&fb, nullptr, 0, 1, &b0);
    mt_get_fb_buckets(&fb, nullptr, 1, 1, &b1);
    auto px = [&](void* b, int i) { return res == 8 ? int(static_cast<uint8_t*>(b)[i]) : int(static_cast<uint16_t*>(b)[i]); };
    EXPECT_EQ(px(b0, 0), 0);
    EXPECT_EQ(px(b0, 2), res == 8 ? 255 : 4095);
    EXPECT_EQ(px(b1, 2), 0) << "only the first bucket was asked for";
    fb.elem_res = 0;
    EXPECT_EQ(mt_mask_fbmat(&k, &fb, 0), ERR_BAD_PARAM);
    dm_free_fbmat(&fb);
  }
}

TEST(MaskApply, BinnedMaskExcludesBlocks) {
  Mask k(W(0, 0, 3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) k.at(x, y) = 1;
  k.at(1, 0) = 0;  // one outside pixel: the 2 x 2 block from (2, 0)
  fbmat fb;
  dm_init_fbmat(&fb);
  windowInfo full = W(0, 0, 6, 4);
  fb.elem_size = 1;
  fb.elem_res = 8;
  ASSERT_EQ(dm_resize_fbmat(&fb, &full, 1, 0), 0);
  std::memset(fb.matrix, 0, size_t(fb.alloc_size));
  EXPECT_EQ(mt_mask_fbmat_binned(&k, 0, &fb, 0), ERR_PARAM_OUT_OF_RANGE);
  ASSERT_EQ(mt_mask_fbmat_binned(&k, 2, &fb, 0), 0);
  const uint8_t* p = static_cast<uint8_t*>(fb.matrix);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(p[y * fb.stored.width + x], (x == 2 || x == 3) && y < 2 ? 255 : 0) << x << "," << y;
  dm_free_fbmat(&fb);
}

// Frame and bucket counts run from 0 (all) to the record's own count; bins start at 1; a pixel
// resolution of 1 excludes with the value 1.
TEST(MaskApply, CountAndBinLimits) {
  Mask k(W(0, 0, 2, 1));
  k.at(0, 0) = 1;  // (1, 0) outside
  acmat ac;
  dm_init_ac(&ac);
  ac.window = k.r.window;
  ac.n_frames = 3;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  for (auto [frames, err] : {std::pair<int, int>{-1, ERR_PARAM_OUT_OF_RANGE}, {3, 0}, {4, ERR_PARAM_OUT_OF_RANGE}}) {
    for (int i = 0; i < 6; ++i) ac.matrix[i] = 7;
    EXPECT_EQ(mt_mask_ac(&k, &ac, frames), err) << frames;
    EXPECT_EQ(ac.matrix[5], err ? 7 : 0xFFFF) << frames;
  }
  dm_free_ac(&ac);

  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = 2;
  fb.elem_res = 1;
  ASSERT_EQ(dm_resize_fbmat(&fb, &k.r.window, 2, 0), 0);
  struct {
    int bin, buckets, err;
  } cases[] = {
      {0, -1, ERR_PARAM_OUT_OF_RANGE}, {0, 2, 0}, {0, 3, ERR_PARAM_OUT_OF_RANGE},  // bin 0: mt_mask_fbmat
      {1, -1, ERR_PARAM_OUT_OF_RANGE}, {1, 2, 0}, {1, 3, ERR_PARAM_OUT_OF_RANGE},
      {-1, 2, ERR_PARAM_OUT_OF_RANGE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bin " << c.bin << ", buckets " << c.buckets);
    std::memset(fb.matrix, 0, size_t(fb.alloc_size));
    EXPECT_EQ(c.bin == 0 ? mt_mask_fbmat(&k, &fb, c.buckets) : mt_mask_fbmat_binned(&k, c.bin, &fb, c.buckets), c.err);
    void* last;
    mt_get_fb_buckets(&fb, nullptr, 1, 1, &last);
    EXPECT_EQ(static_cast<uint16_t*>(last)[1], c.err ? 0 : 1);
    EXPECT_EQ(static_cast<uint16_t*>(last)[0], 0);
  }
  dm_free_fbmat(&fb);
}

// A map of ones over (0, 0, 20, 16) and a mask with a filled circle.
struct ApplyCase {
  Map m{W(0, 0, 20, 16)};
  Mask k{W(0, 0, 20, 16)};
  ApplyCase() { m.fill(1); }
  void circle(double cx, double cy, double r) {
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 20; ++x) k.at(x, y) = std::hypot(x - cx, y - cy) <= r;
  }
  void rect(windowInfo w) {
    for (int y = w.y; y < w.y + w.height; ++y)
      for (int x = w.x; x < w.x + w.width; ++x) k.at(x, y) = 1;
  }
};

TEST(MaskApply, ApplyMaskShortcutsAndShrinking) {
  {
    ApplyCase c;
    EXPECT_EQ(mt_apply_mask(&c.k, &c.m, 1), ERR_EMPTY_MASK);
    EXPECT_EQ(c.m.values(), std::vector<int32_t>(320, 1));
  }
  {
    ApplyCase c;  // a full mask only shrinks the map to its data
    c.rect(W(0, 0, 20, 16));
    c.m.fill(kNoData);
    c.m.at(4, 5) = c.m.at(9, 7) = 3;
    ASSERT_EQ(mt_apply_mask(&c.k, &c.m, 1), 0);
    EXPECT_TRUE(WindowIs(c.m.r.window, W(4, 5, 6, 3)));
  }
  {
    ApplyCase c;  // a full mask without shrinking leaves the map as it is
    c.rect(W(0, 0, 20, 16));
    c.m.fill(kNoData);
    c.m.at(4, 5) = 3;
    ASSERT_EQ(mt_apply_mask(&c.k, &c.m, 0), 0);
    EXPECT_TRUE(WindowIs(c.m.r.window, W(0, 0, 20, 16)));
    EXPECT_EQ(c.m.at(4, 5), 3);
  }
  {
    ApplyCase c;  // a rectangle covering the map, with shrinking: only the shrink to its data
    Map small(W(3, 3, 5, 4));
    small.fill(kNoData);
    small.at(4, 4) = small.at(5, 5) = 2;
    c.rect(W(2, 2, 8, 8));
    ASSERT_EQ(mt_apply_mask(&c.k, &small, 1), 0);
    EXPECT_TRUE(WindowIs(small.r.window, W(4, 4, 2, 2)));
    EXPECT_EQ(small.at(4, 4), 2);
    EXPECT_EQ(small.at(5, 5), 2);
  }
  {
    // A circle whose bounding window is the map's own window: the corners outside the circle go.
    ApplyCase c;
    c.circle(10, 8, 4);
    Map box(W(6, 4, 9, 9));
    box.fill(1);
    ASSERT_EQ(mt_apply_mask(&c.k, &box, 0), 0);
    EXPECT_TRUE(WindowIs(box.r.window, W(6, 4, 9, 9)));
    EXPECT_EQ(box.at(6, 4), kNoData);
    EXPECT_EQ(box.at(14, 12), kNoData);
    EXPECT_EQ(box.at(10, 8), 1);
    EXPECT_EQ(box.at(6, 8), 1);
  }
  {
    ApplyCase c;  // inside area beside the map
    Map small(W(0, 0, 4, 4));
    small.fill(1);
    c.rect(W(10, 10, 3, 3));
    EXPECT_EQ(mt_apply_mask(&c.k, &small, 0), ERR_IMPROPER_MASK);
  }
  {
    ApplyCase c;  // a rectangle covering the whole (smaller) map changes nothing
    Map small(W(3, 3, 5, 4));
    small.fill(2);
    c.rect(W(2, 2, 8, 8));
    ASSERT_EQ(mt_apply_mask(&c.k, &small, 0), 0);
    EXPECT_EQ(small.values(), std::vector<int32_t>(20, 2));
  }
  {
    ApplyCase c;  // a circle inside a larger map, with shrinking
    c.circle(10, 8, 4);
    ASSERT_EQ(mt_apply_mask(&c.k, &c.m, 1), 0);
    EXPECT_TRUE(WindowIs(c.m.r.window, W(6, 4, 9, 9)));
    EXPECT_EQ(c.m.at(10, 8), 1);
    EXPECT_EQ(c.m.at(6, 4), kNoData);
    EXPECT_EQ(c.m.at(6, 8), 1);
  }
  {
    ApplyCase c;  // the same circle without shrinking masks the map in place
    c.circle(10, 8, 4);
    ASSERT_EQ(mt_apply_mask(&c.k, &c.m, 0), 0);
    EXPECT_TRUE(WindowIs(c.m.r.window, W(0, 0, 20, 16)));
    EXPECT_EQ(c.m.at(0, 0), kNoData);
    EXPECT_EQ(c.m.at(10, 8), 1);
  }
}

// Memory that cannot be had for the mask's extent is reported as such, with the map untouched: it
// is neither an empty mask nor one that lies beside the map.
TEST(MaskApply, ApplyMaskReportsTheExtentsAllocationFailure) {
  for (uint8_t shrink : {uint8_t(0), uint8_t(1)}) {
    ApplyCase c;
    c.circle(10, 8, 4);
    struct NoMemory {
      dm_alloc_fn kept = dm_alloc;
      NoMemory() { dm_alloc = [](size_t) -> void* { return nullptr; }; }
      ~NoMemory() { dm_alloc = kept; }
    };
    int err;
    {
      NoMemory scope;
      err = mt_apply_mask(&c.k, &c.m, shrink);
    }
    EXPECT_EQ(err, ERR_NO_MEM) << int(shrink);
    EXPECT_TRUE(WindowIs(c.m.r.window, W(0, 0, 20, 16)));
    EXPECT_EQ(c.m.values(), std::vector<int32_t>(320, 1));
  }
}

}  // namespace

}  // namespace mask_apply_test
