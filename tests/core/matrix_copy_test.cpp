// Fill, copy and crop: which points each operation writes, and that a refused call writes none.
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_crop.h"
#include "core/map/matrix_fill.h"
#include "matrix_test_maps.h"

namespace matrix_copy_test {

namespace {
using namespace matrix_test;
// These, not the like-named ones of test_maps.h that a batch-mate may bring.
using matrix_test::W;
using matrix_test::Map;

// Laid down before an operation. It differs from the fill value 5 and from kNoData, so a point
// that still reads -7 was not written.
constexpr int32_t kOld = -7;
// A window of zero width contains no point, so expect_only given this one demands kOld across the
// whole map. That is how a refused call is checked.
const windowInfo kNone = W(0, 0, 0, 0);

// Points of m inside `changed` must equal want(x, y); every other point must still be kOld.
template <typename Want>
void expect_only(Map& m, const windowInfo& changed, Want want) {
  for (int y = m.r.window.y; y < m.r.window.y + m.r.window.height; ++y)
    for (int x = m.r.window.x; x < m.r.window.x + m.r.window.width; ++x) {
      bool in = x >= changed.x && x < changed.x + changed.width && y >= changed.y && y < changed.y + changed.height;
      // Coordinates are absolute and both windows are half-open. want is evaluated for points
      // inside the window only. ASSERT_EQ returns from this helper alone, so the calling test
      // carries on after the first wrong point.
      ASSERT_EQ(m.at(x, y), in ? want(x, y) : kOld) << "at (" << x << ", " << y << ")";
    }
}

// The map covers columns 10-17 and rows 20-25. A window that leaves it is refused whole instead of
// being clipped: columns 12-18 go one past the edge. The two-window call fills what a and b share:
// columns 0-12 and 11-30 leave 11-12, rows 0-23 and 22-41 leave 22-23. In the last row the shared
// part begins at column 8, outside the map, and is refused as well.
TEST(MatrixFill, WindowFillsWriteExactlyTheirWindow) {
  const windowInfo own = W(10, 20, 8, 6);
  struct Case {
    const char* name;
    bool intersection;
    windowInfo a, b;
    int err;
    windowInfo filled;
  } cases[] = {
      {"inner window", false, W(12, 21, 3, 4), kNone, 0, W(12, 21, 3, 4)},
      {"the own window", false, own, kNone, 0, own},
      {"one column past the right edge", false, W(12, 21, 7, 2), kNone, ERR_IMPROPER_WINDOW, kNone},
      {"disjoint", false, W(0, 0, 5, 5), kNone, ERR_IMPROPER_WINDOW, kNone},
      {"intersection inside", true, W(0, 0, 13, 24), W(11, 22, 20, 20), 0, W(11, 22, 2, 2)},
      {"a misses the map", true, W(0, 0, 5, 5), W(11, 22, 2, 2), ERR_IMPROPER_WINDOW, kNone},
      {"a and b apart", true, W(10, 20, 2, 2), W(14, 24, 2, 2), ERR_IMPROPER_WINDOW, kNone},
      {"overlap leaves the map", true, W(5, 15, 10, 10), W(8, 18, 10, 10), ERR_IMPROPER_WINDOW, kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map m(own);
    m.fill(kOld);
    int err = c.intersection ? mt_fill_intersection(&m, &c.a, &c.b, 5) : mt_fill_window(&m, &c.a, 5);
    ASSERT_EQ(err, c.err);
    expect_only(m, c.filled, [](int, int) { return 5; });
  }
}

TEST(MatrixFill, ShortWindowRefusesMissingArguments) {
  Shorts s(W(0, 0, 4, 4));
  s.fill(1);
  windowInfo inner = W(1, 1, 2, 2), outside = W(3, 3, 2, 2);
  EXPECT_EQ(mt_fill_short_window(nullptr, &inner, 9), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fill_short_window(&s, nullptr, 9), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fill_short_window(&s, &outside, 9), ERR_IMPROPER_WINDOW);
  shortmat empty;
  dm_init_short(&empty);
  // The record gets a window that would hold inner but no storage, so the refusal below can come
  // only from the missing matrix.
  empty.window = W(0, 0, 4, 4);
  EXPECT_EQ(mt_fill_short_window(&empty, &inner, 9), ERR_BAD_PARAM);
  ASSERT_EQ(mt_fill_short_window(&s, &inner, 9), 0);
  // Values are listed row by row; columns 1-2 of rows 1-2 are indexes 5, 6, 9 and 10. The 1 at
  // index 15, a corner that outside covers, shows that the refused call wrote nothing there.
  EXPECT_EQ(s.values(), (std::vector<int16_t>{1, 1, 1, 1, 1, 9, 9, 1, 1, 9, 9, 1, 1, 1, 1, 1}));
}

TEST(MatrixFill, WholeRecordFills) {
  Map m(W(3, 3, 5, 7));
  mt_fill(&m, kNoData);
  EXPECT_EQ(m.values(), std::vector<int32_t>(35, kNoData));
  Doubles d(W(0, 0, 3, 3));
  mt_fill_double(&d, -0.25);
  EXPECT_EQ(d.values(), std::vector<double>(9, -0.25));
  Floats f(W(0, 0, 3, 1));
  mt_fill_float(&f, kNoFloat);
  EXPECT_EQ(f.values(), std::vector<float>(3, kNoFloat));
  datamat empty;
  dm_init_data(&empty);
  empty.window = W(0, 0, 5, 5);
  mt_fill(&empty, 1);  // no storage: nothing to write, and no fault
}

TEST(MatrixCopy, WholeCopiesNeedEqualWindows) {
  Map a(W(0, 0, 4, 3)), b(W(0, 0, 4, 3)), c(W(1, 0, 4, 3));
  fill_codes(a);
  a.at(1, 1) = 0x7FFFFFF9;  // invalid though not the exact no-data value
  b.fill(kOld);
  EXPECT_EQ(mt_copy(&a, &c), ERR_WINDOWS_MISMATCHED);
  // The valid-only copy has to run while b still holds kOld, so that the skipped point can be told
  // apart. The plain copy afterwards carries the invalid value across too.
  ASSERT_EQ(mt_copy_valid(&a, &b), 0);
  EXPECT_EQ(b.at(1, 1), kOld);
  EXPECT_EQ(b.at(2, 1), code(2, 1));
  ASSERT_EQ(mt_copy(&a, &b), 0);
  EXPECT_EQ(b.values(), a.values());

  // mt_copy_ac moves 32-bit elements bit for bit, NaN payloads included.
  Floats f(W(0, 0, 2, 1)), g(W(0, 0, 2, 1));
  uint32_t bits = 0x7FC01234;
  // The pattern is set and compared as raw bytes because == cannot judge it: a NaN is unequal even
  // to itself, and -0.0 equals 0.0.
  std::memcpy(&f.r.matrix[0], &bits, 4);
  f.r.matrix[1] = -0.0f;
  ASSERT_EQ(mt_copy_ac(&f, &g), 0);
  EXPECT_EQ(std::memcmp(f.r.matrix, g.r.matrix, 8), 0);
}

TEST(MatrixCopy, ExtractAndInsertFollowTheWindows) {
  Map big(W(0, 0, 100, 100));
  fill_codes(big);
  Map part(W(10, 20, 5, 5));
  ASSERT_EQ(mt_extract(&big, &part), 0);
  for (int y = 20; y < 25; ++y)
    for (int x = 10; x < 15; ++x) ASSERT_EQ(part.at(x, y), code(x, y));

  Map dst(W(0, 0, 20, 30));
  dst.fill(kOld);
  part.at(12, 22) = kNoData;
  ASSERT_EQ(mt_insert_valid(&part, &dst), 0);
  expect_only(dst, W(10, 20, 5, 5), [](int x, int y) { return x == 12 && y == 22 ? kOld : code(x, y); });
  ASSERT_EQ(mt_insert(&part, &dst), 0);
  EXPECT_EQ(dst.at(12, 22), kNoData);

  Map sticking(W(16, 0, 5, 5));  // one column past the destination
  fill_codes(sticking);
  dst.fill(kOld);
  EXPECT_EQ(mt_insert(&sticking, &dst), ERR_IMPROPER_WINDOW);
  expect_only(dst, kNone, [](int, int) { return 0; });
  Map outside(W(90, 90, 20, 20));
  EXPECT_EQ(mt_extract(&big, &outside), ERR_IMPROPER_WINDOW);
}

TEST(MatrixCopy, WindowCopiesBetweenRecordsAndWithinOne) {
  Map src(W(0, 0, 10, 10)), dst(W(100, 100, 6, 6));
  fill_codes(src);
  dst.fill(kOld);
  // wider would fit in dst, since 101 + 4 = 105 does not pass 106. It is refused because its size
  // differs from the 3 by 2 source window.
  windowInfo from = W(2, 3, 3, 2), to = W(101, 102, 3, 2), wider = W(101, 102, 4, 2);
  EXPECT_EQ(mt_copy_window(&src, &from, &dst, &wider), ERR_IMPROPER_WINDOW);
  ASSERT_EQ(mt_copy_window(&src, &from, &dst, &to), 0);
  expect_only(dst, to, [](int x, int y) { return code(x - 99, y - 99); });

  // Shifting data inside one map, in every direction: the result must be that of copying from an
  // untouched source, whichever way the windows overlap.
  const int shifts[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 3}, {-3, -2}, {2, -2}};
  for (bool valid_only : {false, true})
    for (const auto& s : shifts) {
      SCOPED_TRACE(testing::Message() << "shift " << s[0] << "," << s[1] << (valid_only ? " valid only" : ""));
      Map m(W(0, 0, 10, 10));
      fill_codes(m);
      m.at(4, 4) = kNoData;
      std::vector<int32_t> before = m.values();
      windowInfo a = W(3, 3, 4, 4), b = W(3 + s[0], 3 + s[1], 4, 4);
      ASSERT_EQ(valid_only ? mt_copy_window_valid(&m, &a, &m, &b) : mt_copy_window2(&m, &a, &m, &b), 0);
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
          bool in = x >= b.x && x < b.x + 4 && y >= b.y && y < b.y + 4;
          int32_t old = before[y * 10 + x];
          // The target takes its value from the point one shift back. With shift 1,0 the target
          // (5, 4) reads (4, 4), which is invalid: the plain copy must store kNoData there, the
          // valid-only copy must keep what (5, 4) held before.
          int32_t from_src = in ? before[(y - s[1]) * 10 + (x - s[0])] : old;
          int32_t want = in && !(valid_only && from_src == kNoData) ? from_src : old;
          ASSERT_EQ(m.at(x, y), want) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST(MatrixCopy, OverlapCopyInvalidatesTheRest) {
  Map src(W(5, 0, 10, 4)), dst(W(0, 0, 10, 4)), far(W(50, 50, 3, 3));
  fill_codes(src);
  dst.fill(kOld);
  mt_copy_overlap(&src, &dst);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(dst.at(x, y), x >= 5 ? code(x, y) : kNoData);
  fill_codes(far);
  mt_copy_overlap(&far, &dst);
  EXPECT_EQ(dst.values(), std::vector<int32_t>(40, kNoData));
  // With one map as both source and destination the overlap is the whole map, so its values have
  // to survive. Invalidating the destination ahead of the copy would lose them.
  mt_copy_overlap(&src, &src);
  EXPECT_EQ(src.at(7, 2), code(7, 2));
}

TEST(MatrixCopy, ShortWindowSkipsTheSkipValue) {
  Shorts src(W(0, 0, 3, 2)), dst(W(0, 0, 4, 2));
  for (int i = 0; i < 6; ++i) src.r.matrix[i] = int16_t(i % 3);  // 0 1 2 / 0 1 2
  dst.fill(9);
  windowInfo to = W(1, 0, 3, 2);
  // The third argument below names 0 as the value to skip, so column 1 of dst keeps its 9 while
  // the 1 and 2 land in columns 2 and 3. The null source window takes in the whole 3 by 2 map
  // here.
  ASSERT_EQ(mt_copy_short_window(&src, nullptr, 0, &dst, &to), 0);
  EXPECT_EQ(dst.values(), (std::vector<int16_t>{9, 9, 1, 2, 9, 9, 1, 2}));
  windowInfo bad = W(2, 0, 3, 2);
  EXPECT_EQ(mt_copy_short_window(&src, nullptr, 0, &dst, &bad), ERR_IMPROPER_WINDOW);
  Shorts s2(W(0, 0, 3, 2));
  s2.fill(4);
  ASSERT_EQ(mt_copy_short(&src, &s2), 0);
  EXPECT_EQ(s2.values(), src.values());
  EXPECT_EQ(mt_copy_short(&src, &dst), ERR_WINDOWS_MISMATCHED);
}

TEST(MatrixCrop, DataOutsideTheWindowIsInvalidated) {
  const windowInfo own = W(2, 3, 6, 5);
  struct Case {
    const char* name;
    windowInfo keep;
    int err;
    // True where points outside keep must become kNoData. It is false for the refused windows and
    // also for the map's own window, which leaves nothing outside.
    bool changed;
  } cases[] = {
      {"own window changes nothing", own, 0, false},
      {"one pixel in on every side", W(3, 4, 4, 3), 0, true},
      {"touching the left and top edges", W(2, 3, 2, 2), 0, true},
      {"sticking out", W(1, 4, 4, 3), ERR_IMPROPER_WINDOW, false},
      {"disjoint", W(20, 20, 2, 2), ERR_IMPROPER_WINDOW, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map m(own);
    fill_codes(m);
    ASSERT_EQ(mt_crop_data(&m, &c.keep), c.err);
    for (int y = own.y; y < own.y + own.height; ++y)
      for (int x = own.x; x < own.x + own.width; ++x) {
        bool in = x >= c.keep.x && x < c.keep.x + c.keep.width && y >= c.keep.y && y < c.keep.y + c.keep.height;
        ASSERT_EQ(m.at(x, y), (c.changed && !in) ? kNoData : code(x, y)) << x << "," << y;
      }
  }
}

TEST(MatrixCrop, IntensityFramesHonourTheFrameCount) {
  acmat ac;
  dm_init_ac(&ac);
  windowInfo own = W(0, 0, 4, 3), keep = W(1, 1, 2, 1);
  ASSERT_EQ(dm_resize_ac(&ac, &own, 3, 0), 0);
  // A count of 0 crops all three frames and a positive count that many from the front. A count
  // above 3 or below 0 is refused with the frames untouched.
  struct Case {
    int frames, err, cropped;
  } cases[] = {{4, ERR_PARAM_OUT_OF_RANGE, 0}, {3, 0, 3}, {-1, ERR_PARAM_OUT_OF_RANGE, 0}, {1, 0, 1}, {0, 0, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    for (int i = 0; i < 36; ++i) ac.matrix[i] = uint16_t(i);
    ASSERT_EQ(mt_crop_ac(&ac, &keep, c.frames), c.err);
    for (int f = 0; f < 3; ++f)
      for (int i = 0; i < 12; ++i) {
        // keep starts at column 1 of row 1 in frames 4 wide, so its two points are 1 * 4 + 1 = 5
        // and 6.
        bool in = i == 5 || i == 6;
        ASSERT_EQ(ac.matrix[f * 12 + i], (f < c.cropped && !in) ? 0xFFFF : f * 12 + i) << f << "/" << i;
      }
  }
  dm_free_ac(&ac);
}

TEST(MatrixCrop, FrameBuffersWriteTheirNoPixelValue) {
  struct Case {
    const char* name;
    int elem_size, elem_res, separate, buckets, err;
    // Expected outside the kept window: the highest number that elem_res bits can hold, such as
    // 2^12 - 1 = 4095 although the pixel has 16 bits.
    uint32_t fill;
  } cases[] = {
      {"8-bit", 1, 8, 0, 0, 0, 255},
      {"12-bit in 16-bit pixels", 2, 12, 0, 0, 0, 4095},
      {"separate buffers, first bucket only", 2, 16, 1, 1, 0, 0xFFFF},
      {"resolution 0", 1, 0, 0, 0, ERR_BAD_PARAM, 0},
      {"too many buckets", 1, 8, 0, 3, ERR_PARAM_OUT_OF_RANGE, 0},
      {"every bucket named", 1, 8, 0, 2, 0, 255},
      {"negative bucket count", 1, 8, 0, -1, ERR_PARAM_OUT_OF_RANGE, 0},
      {"resolution 1", 1, 1, 0, 0, 0, 1},
      {"10-bit", 2, 10, 0, 0, 0, 1023},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fbmat f;
    dm_init_fbmat(&f);
    f.separate_blocks = c.separate;
    f.window = W(0, 0, 8, 4);
    f.n_buckets = 2;
    f.elem_size = c.elem_size;
    // Where the case asks for resolution 0, the buffers are allocated with 8 and the wanted value
    // is put in place afterwards, so that mt_crop_fbmat is the call that meets it.
    f.elem_res = c.elem_res < 1 ? 8 : c.elem_res;
    ASSERT_EQ(dm_alloc_fbmat(&f), 0);
    f.elem_res = c.elem_res;
    for (int b = 0; b < 2; ++b) std::memset(f.blocks[b], 0, size_t(f.alloc_blocksize));
    windowInfo keep = W(2, 1, 4, 2);
    ASSERT_EQ(mt_crop_fbmat(&f, &keep, c.buckets), c.err);
    int cropped = c.err ? 0 : (c.buckets ? c.buckets : 2);
    for (int b = 0; b < 2; ++b)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
          bool in = x >= 2 && x < 6 && y >= 1 && y < 3;
          uint32_t got = c.elem_size == 1 ? static_cast<uint8_t*>(f.blocks[b])[y * 8 + x]
                                          : static_cast<uint16_t*>(f.blocks[b])[y * 8 + x];
          ASSERT_EQ(got, (b < cropped && !in) ? c.fill : 0u) << b << ": " << x << "," << y;
        }
    windowInfo stored = f.stored;
    // This call passes 0 buckets, so the cases refused for their bucket count now succeed.
    // Resolution 0 still fails: it is refused even when no pixel lies outside the window.
    EXPECT_EQ(mt_crop_fbmat(&f, &stored, 0), c.err == ERR_PARAM_OUT_OF_RANGE ? 0 : c.err);
    dm_free_fbmat(&f);
  }
}

}  // namespace

}  // namespace matrix_copy_test
