// Quarter turns into a transposed destination, and the turn in place.
#include "analysis/matrix_rotate90.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/test_maps.h"

namespace matrix_rotate90_test {

namespace {

TEST(Rotate90, DirectionRoundTripAndRefusals) {
  // 3 x 2: +90 takes the source row index to the destination column, the column to the row
  // counted from the far end.
  DataMap s(W(4, 7, 3, 2), std::vector<int32_t>{1, 2, 3, 4, 5, 6});
  datamat d, back;
  dm_init_data(&d);
  dm_init_data(&back);
  ASSERT_EQ(mt_rotate90(s.p(), nullptr, &d, 90), 0);
  EXPECT_EQ(d.window.x, 7);
  EXPECT_EQ(d.window.y, 4);
  EXPECT_EQ(d.window.width, 2);
  EXPECT_EQ(d.window.height, 3);
  EXPECT_EQ(std::vector<int32_t>(d.matrix, d.matrix + 6), (std::vector<int32_t>{3, 6, 2, 5, 1, 4}));
  ASSERT_EQ(mt_rotate90(&d, nullptr, &back, -90), 0);
  EXPECT_EQ(back.window.width, 3);
  EXPECT_EQ(back.window.height, 2);
  EXPECT_EQ(std::vector<int32_t>(back.matrix, back.matrix + 6), s.buf);

  EXPECT_EQ(mt_rotate90(s.p(), nullptr, &d, 180), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_rotate90(s.p(), nullptr, s.p(), 90), ERR_INVALID_PARAM);
  const windowInfo outside = W(5, 7, 3, 2);
  EXPECT_EQ(mt_rotate90(s.p(), &outside, &d, 90), ERR_INVALID_PARAM);
  // A sub-window.
  const windowInfo part = W(5, 7, 2, 2);
  ASSERT_EQ(mt_rotate90(s.p(), &part, &d, -90), 0);
  EXPECT_EQ(std::vector<int32_t>(d.matrix, d.matrix + 4), (std::vector<int32_t>{5, 2, 6, 3}));
  dm_free_data(&d);
  dm_free_data(&back);
}

TEST(Rotate90, MasksAndFrameSets) {
  mask m, d;
  dm_init_mask(&m);
  dm_init_mask(&d);
  m.window = W(0, 0, 3, 2);
  ASSERT_EQ(dm_alloc_mask(&m), 0);
  // Logical rows, top first, through the row table (stored bottom-up).
  uint8_t* rows[2];
  mt_get_mask_rows(&m, nullptr, rows);
  for (int c = 0; c < 3; ++c) rows[0][c] = uint8_t(1 + c), rows[1][c] = uint8_t(4 + c);
  d.bits = 7;
  ASSERT_EQ(mt_rotate90_mask(&m, nullptr, &d, 90), 0);
  EXPECT_EQ(d.bits, 7);
  uint8_t* out[3];
  mt_get_mask_rows(&d, nullptr, out);
  EXPECT_EQ(out[0][0], 3);
  EXPECT_EQ(out[0][1], 6);
  EXPECT_EQ(out[2][0], 1);
  EXPECT_EQ(out[2][1], 4);
  // Without a window a destination of the wrong size is refused and left alone.
  mask wrong;
  dm_init_mask(&wrong);
  wrong.window = W(0, 0, 5, 5);
  ASSERT_EQ(dm_alloc_mask(&wrong), 0);
  EXPECT_EQ(mt_rotate90_mask(&m, nullptr, &wrong, 90), ERR_INVALID_PARAM);
  EXPECT_EQ(wrong.window.width, 5);
  dm_free_mask(&wrong);
  dm_free_mask(&m);
  dm_free_mask(&d);

  acmat a, b;
  dm_init_ac(&a);
  dm_init_ac(&b);
  a.window = W(0, 0, 2, 3);
  a.n_frames = 2;
  ASSERT_EQ(dm_alloc_ac(&a), 0);
  for (int i = 0; i < 12; ++i) a.matrix[i] = uint16_t(i);
  ASSERT_EQ(mt_rotate90_ac(&a, nullptr, &b, -90), 0);
  EXPECT_EQ(b.n_frames, 2);
  EXPECT_EQ(b.window.width, 3);
  // Frame 1, source (c 0, r 0) = 6 goes to column 2, row 0.
  EXPECT_EQ(b.matrix[6 + 2], 6);
  dm_free_ac(&a);
  dm_free_ac(&b);
}

TEST(Rotate90, FrameBufferQueuesOfBothElementSizes) {
  for (int size : {1, 2}) {
    SCOPED_TRACE(size);
    fbmat src, dst;
    dm_init_fbmat(&src);
    dm_init_fbmat(&dst);
    src.window = W(2, 1, 5, 3);
    src.n_buckets = 2;
    src.elem_size = size;
    src.elem_res = size == 1 ? 8 : 12;
    ASSERT_EQ(dm_alloc_fbmat(&src), 0);
    auto value = [](int b, int c, int r) { return 100 * b + 10 * r + c; };
    void* rows[3];
    for (int b = 0; b < 2; ++b) {
      mt_get_fb_rows(&src, nullptr, b, rows);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
          size == 1 ? static_cast<uint8_t*>(rows[r])[c] = uint8_t(value(b, c, r))
                    : static_cast<uint16_t*>(rows[r])[c] = uint16_t(value(b, c, r) * 16);
    }
    // +90: column c, row r of the window goes to column r, row width - 1 - c.
    ASSERT_EQ(mt_rotate90_fb(&src, nullptr, &dst, 90), 0);
    EXPECT_EQ(dst.window.width, 3);
    EXPECT_EQ(dst.window.height, 5);
    EXPECT_EQ(dst.window.x, 1);
    EXPECT_EQ(dst.window.y, 2);
    EXPECT_EQ(dst.n_buckets, 2);
    EXPECT_EQ(dst.elem_size, size);
    EXPECT_EQ(dst.elem_res, src.elem_res);
    void* out[5];
    for (int b = 0; b < 2; ++b) {
      mt_get_fb_rows(&dst, nullptr, b, out);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
          int got = size == 1 ? static_cast<uint8_t*>(out[4 - c])[r] : static_cast<uint16_t*>(out[4 - c])[r] / 16;
          EXPECT_EQ(got, value(b, c, r)) << b << " " << c << " " << r;
        }
    }
    // Without a window, a destination with a buffer of another element size is refused unchanged.
    fbmat other;
    dm_init_fbmat(&other);
    other.window = W(0, 0, 3, 5);
    other.n_buckets = 1;
    other.elem_size = 3 - size;
    other.elem_res = 8;
    ASSERT_EQ(dm_alloc_fbmat(&other), 0);
    EXPECT_EQ(mt_rotate90_fb(&src, nullptr, &other, -90), ERR_INVALID_PARAM);
    EXPECT_EQ(other.elem_size, 3 - size);
    EXPECT_EQ(mt_rotate90_fb(&src, nullptr, &src, 90), ERR_INVALID_PARAM);
    EXPECT_EQ(mt_rotate90_fb(&src, nullptr, &dst, 180), ERR_PARAM_OUT_OF_RANGE);
    dm_free_fbmat(&other);
    dm_free_fbmat(&src);
    dm_free_fbmat(&dst);
  }
}

TEST(RotateInPlace, KeepsTheWindowAndTurnsAPlane) {
  DataMap m(W(3, 3, 15, 15), 0);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) m.buf[y * 15 + x] = 100 * x;
  double cx = -1, cy = -1;
  ASSERT_EQ(mt_rotate_in_place(m.p(), &cx, &cy, std::acos(-1.0) / 2), 0);
  EXPECT_EQ(cx, 7);
  EXPECT_EQ(cy, 7);
  // After a quarter turn the x ramp runs along y: (i, j) samples x = cx - (j - cy).
  for (int j = 1; j < 14; ++j)
    for (int i = 1; i < 14; ++i) EXPECT_NEAR(m.buf[j * 15 + i], 100 * (7 - (j - 7)), 1) << i << "," << j;
  double zx = 2, zy = 2;
  const auto before = m.buf;
  EXPECT_EQ(mt_rotate_in_place(m.p(), &zx, &zy, 0), 0);
  EXPECT_EQ(m.buf, before);
}

}  // namespace

}  // namespace matrix_rotate90_test
