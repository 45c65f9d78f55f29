// Frame queues copied into frames records: one bucket or every one under the record's window,
// saturated samples as the caller wants them, and the requests refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/map/frame_modulation.h"
#include "core/record_alloc.h"
#include "matrix_test_maps.h"

namespace frame_queue_copy_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;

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
    ASSERT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &a, c.bucket, c.keep), 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const int X = 5 + x, Y = 1 + y;
        const int want = X == 7 ? (c.keep ? 255 : 0xFFFF) : 10 * c.bucket + X + 20 * Y;
        EXPECT_EQ(a.matrix[y * 3 + x], want) << X << ", " << Y;
      }
  }
  EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &a, 3, false), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &a, -1, false), ERR_PARAM_OUT_OF_RANGE);
  const windowInfo outside = W(6, 1, 3, 2);
  ASSERT_EQ(dm_resize_ac(&a, &outside, 1, 0), 0);
  EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &a, 0, false), ERR_WINDOWS_MISMATCHED);
  q.f.elem_size = 0;
  EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &a, 0, false), ERR_BAD_PARAM);
  q.f.elem_size = 1;
  dm_free_ac(&a);
}

// Whole queues of both sample sizes under a sub-window starting at an odd column with rows of
// odd length, the samples next to the saturation level included: each copied sample is the
// queue's own, or 0xFFFF at or above 2^resolution - 1 unless the caller keeps saturated samples.
TEST(FrameQueueCopy, EveryBucketUnderAnOddSubWindow) {
  const struct {
    int32_t size, res;
  } cases[] = {{1, 8}, {1, 6}, {2, 12}, {2, 16}, {2, 1}};
  for (const auto& c : cases)
    for (bool keep : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.res << " bits, keep " << keep);
      fbmat f;
      dm_init_fbmat(&f);
      f.elem_size = c.size, f.elem_res = c.res;
      const windowInfo qw = W(3, 1, 45, 4);
      ASSERT_EQ(dm_resize_fbmat(&f, &qw, 3, 0), 0);
      const uint32_t level = (1u << c.res) - 1, top = c.size == 1 ? 0xFFu : 0xFFFFu;
      const uint32_t near[] = {0, 1, level - 1, level, level + 1, top};
      const int64_t plane = int64_t(f.stored.width) * f.stored.height;
      uint32_t u = 12345;
      for (int b = 0; b < 3; ++b)
        for (int64_t i = 0; i < plane; ++i) {
          u = u * 1103515245u + 12345u;
          uint32_t v = (u >> 8) % 3 == 0 ? near[(u >> 12) % 6] : (u >> 10) & top;
          v = std::min(v, top);
          if (c.size == 1)
            static_cast<uint8_t*>(f.blocks[b])[i] = uint8_t(v);
          else
            static_cast<uint16_t*>(f.blocks[b])[i] = uint16_t(v);
        }
      acmat a;
      dm_init_ac(&a);
      const windowInfo aw = W(5, 2, 39, 3);
      ASSERT_EQ(dm_resize_ac(&a, &aw, 3, 0), 0);
      ASSERT_EQ(mt_copy_fb_to_ac(&f, &a, keep), 0);
      int wrong = 0;
      for (int b = 0; b < 3; ++b)
        for (int y = 0; y < aw.height; ++y)
          for (int x = 0; x < aw.width; ++x) {
            const int64_t i = int64_t(aw.y + y - f.stored.y) * f.stored.width + (aw.x + x - f.stored.x);
            const uint32_t v = c.size == 1 ? static_cast<uint8_t*>(f.blocks[b])[i] : static_cast<uint16_t*>(f.blocks[b])[i];
            const uint32_t want = v >= level && !keep ? 0xFFFFu : v;
            wrong += a.matrix[(b * aw.height + y) * aw.width + x] != want;
          }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(a.range, level);
      dm_free_ac(&a);
      dm_free_fbmat(&f);
    }
}

// The whole-queue copy refuses in order (window, frames, resolution) and leaves the record alone.
TEST(FrameQueueCopy, WholeQueueRefusalsAnswerTheirNumbers) {
  Queue q;
  acmat a;
  dm_init_ac(&a);
  const windowInfo outside = W(6, 1, 3, 2), inside = W(5, 1, 3, 2);
  const struct {
    windowInfo w;
    int16_t frames;
    int32_t res;
    int want;
  } cases[] = {{outside, 1, 8, ERR_WINDOWS_MISMATCHED}, {outside, 4, 0, ERR_WINDOWS_MISMATCHED},
               {inside, 4, 0, ERR_PARAM_OUT_OF_RANGE}, {inside, 3, 0, ERR_BAD_PARAM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w.x << " " << c.frames << " " << c.res);
    ASSERT_EQ(dm_resize_ac(&a, &c.w, c.frames, 0), 0);
    std::fill(a.matrix, a.matrix + 6 * c.frames, uint16_t(9));
    a.range = 1;
    q.f.elem_res = c.res;
    EXPECT_EQ(mt_copy_fb_to_ac(&q.f, &a, true), c.want);
    EXPECT_EQ(std::count(a.matrix, a.matrix + 6 * c.frames, uint16_t(9)), 6 * c.frames);
    EXPECT_EQ(a.range, 1);
  }
  q.f.elem_res = 8;
  dm_free_ac(&a);
}

}  // namespace

}  // namespace frame_queue_copy_test
