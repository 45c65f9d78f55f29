// One bucket of a frame queue copied into a frames record: the bucket asked for under the record's
// window, saturated samples as the caller wants them, and the requests refused.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/map/frame_modulation.h"
#include "core/record_alloc.h"
#include "matrix_test_maps.h"

namespace {
using namespace matrix_test;

// A queue of three 8-bit buckets over an 8 x 4 window: sample (x, y) of bucket b is 10 b + x + 20 y,
// and the last sample of each row is saturated (255).
struct Queue {
  fbmat f;
  Queue() {
    dm_init_fbmat(&f);
    f.elem_size = 1, f.elem_res = 8;
    const windowInfo w = W(0, 0, 8, 4);
    EXPECT_EQ(dm_resize_fbmat(&f, &w, 3, 0), 0);
    for (int b = 0; b < 3; ++b)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
          static_cast<uint8_t*>(f.matrix)[(b * 4 + y) * 8 + x] = uint8_t(x == 7 ? 255 : 10 * b + x + 20 * y);
  }
  ~Queue() { dm_free_fbmat(&f); }
};

TEST(FrameQueueCopy, OneBucketUnderTheRecordsWindow) {
  Queue q;
  acmat a;
  dm_init_ac(&a);
  const windowInfo w = W(5, 1, 3, 2);
  ASSERT_EQ(dm_resize_ac(&a, &w, 1, 0), 0);
  const struct {
    int bucket;
    bool keep;
  } cases[] = {{0, false}, {2, false}, {1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bucket);
    ASSERT_EQ(fb_get_frame(&q.f, &a, c.bucket, c.keep), 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const int X = 5 + x, Y = 1 + y;
        const int want = X == 7 ? (c.keep ? 255 : 0xFFFF) : 10 * c.bucket + X + 20 * Y;
        EXPECT_EQ(a.matrix[y * 3 + x], want) << X << ", " << Y;
      }
  }
  EXPECT_EQ(fb_get_frame(&q.f, &a, 3, false), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(fb_get_frame(&q.f, &a, -1, false), ERR_PARAM_OUT_OF_RANGE);
  const windowInfo outside = W(6, 1, 3, 2);
  ASSERT_EQ(dm_resize_ac(&a, &outside, 1, 0), 0);
  EXPECT_EQ(fb_get_frame(&q.f, &a, 0, false), ERR_WINDOWS_MISMATCHED);
  q.f.elem_size = 0;
  EXPECT_EQ(fb_get_frame(&q.f, &a, 0, false), ERR_BAD_PARAM);
  q.f.elem_size = 1;
  dm_free_ac(&a);
}

}  // namespace
