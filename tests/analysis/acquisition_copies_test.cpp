// Intensity frames between frames records, double maps, height maps and frame queues: the
// saturation rule at a queue's resolution, one bucket filling one frame, the conversions' value
// edges, the under-sampling against numpy's a[::2, ::2], and the refusals, which leave the
// destination as it was.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/ac_frames.h"
#include "analysis/wavelength_tuning/fb_copies.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/map/matrix_flip.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/window.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace acquisition_copies_test {

namespace {

struct Queue {
  fbmat f;
  Queue(windowInfo w, int32_t buckets, int32_t elem_size, int32_t res, bool separate = false) {
    dm_init_fbmat(&f);
    f.window = w;
    f.n_buckets = int16_t(buckets);
    f.elem_size = elem_size;
    f.elem_res = res;
    f.separate_blocks = separate;
    EXPECT_EQ(dm_alloc_fbmat(&f), 0);
    for (int32_t b = 0; b < buckets; ++b) std::memset(f.blocks[b], 0, size_t(wn_area(f.stored)) * size_t(elem_size));
  }
  ~Queue() { dm_free_fbmat(&f); }
  uint16_t get(int32_t b, int x, int y) const {
    const int64_t i = int64_t(y - f.stored.y) * f.stored.width + (x - f.stored.x);
    return f.elem_size == 1 ? static_cast<uint8_t*>(f.blocks[b])[i] : static_cast<uint16_t*>(f.blocks[b])[i];
  }
  void set(int32_t b, int x, int y, uint16_t v) {
    const int64_t i = int64_t(y - f.stored.y) * f.stored.width + (x - f.stored.x);
    if (f.elem_size == 1)
      static_cast<uint8_t*>(f.blocks[b])[i] = uint8_t(v);
    else
      static_cast<uint16_t*>(f.blocks[b])[i] = v;
  }
};

AcOwner frames(windowInfo w, int16_t n, uint16_t fill) {
  AcOwner a(w);
  a.m.n_frames = n;
  EXPECT_EQ(a.alloc(), 0);
  std::fill(a.m.matrix, a.m.matrix + size_t(wn_area(w)) * n, fill);
  return a;
}

}  // namespace

TEST(AcquisitionCopies, QueueBucketsIntoFramesKeepTheSaturationRule) {
  const windowInfo w = {1, 1, 5, 2};
  for (bool separate : {false, true}) {
    Queue q(w, 3, 2, 12, separate);
    q.set(1, 1, 1, 4094), q.set(1, 2, 1, 4095), q.set(1, 3, 1, 4096), q.set(1, 4, 2, 17);
    AcOwner two = frames(w, 2, 7);
    ASSERT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &two.m, 1, false), 0);
    EXPECT_EQ(two.m.matrix[0], 4094);
    EXPECT_EQ(two.m.matrix[1], 0xFFFF);
    EXPECT_EQ(two.m.matrix[2], 0xFFFF);
    EXPECT_EQ(two.m.matrix[5 + 3], 17);
    EXPECT_EQ(two.m.range, 4095);
    for (int i = 10; i < 20; ++i) EXPECT_EQ(two.m.matrix[i], 7) << "the second frame is left alone";
    ASSERT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &two.m, 1, true), 0);
    EXPECT_EQ(two.m.matrix[1], 4095);
    EXPECT_EQ(two.m.matrix[2], 4096);
    // The stored window serves as well as the acquired one.
    AcOwner stored = frames(q.f.stored, 1, 0);
    ASSERT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &stored.m, 1, false), 0);
    EXPECT_EQ(stored.m.matrix[(1 - q.f.stored.y) * q.f.stored.width + (1 - q.f.stored.x)], 4094);
    // Refusals in their order, the frames unchanged.
    AcOwner other = frames({6, 1, 4, 2}, 1, 9);
    EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &other.m, 0, false), ERR_WINDOWS_MISMATCHED);
    AcOwner four = frames(w, 4, 9);
    EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &four.m, 0, false), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &two.m, 3, false), ERR_PARAM_OUT_OF_RANGE);
    EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &two.m, -1, false), ERR_PARAM_OUT_OF_RANGE);
    q.f.elem_res = 0;
    EXPECT_EQ(mt_copy_fb_bucket_to_ac(&q.f, &two.m, 0, false), ERR_BAD_PARAM);
    EXPECT_EQ(other.m.matrix[0], 9);
    EXPECT_EQ(four.m.matrix[0], 9);
    q.f.elem_res = 12;
  }
}

TEST(AcquisitionCopies, FramesIntoQueuesStoreOverMaxAsMax) {
  const windowInfo w = {2, 0, 3, 2};
  Queue q8(w, 2, 1, 8);
  AcOwner a = frames(w, 2, 100);
  a.m.matrix[0] = 0xFFFF, a.m.matrix[1] = 300, a.m.matrix[2] = 254, a.m.matrix[6 + 5] = 255;
  ASSERT_EQ(mt_copy_ac_to_fb(&a.m, &q8.f), 0);
  EXPECT_EQ(q8.get(0, 2, 0), 255);
  EXPECT_EQ(q8.get(0, 3, 0), 255);
  EXPECT_EQ(q8.get(0, 4, 0), 254);
  EXPECT_EQ(q8.get(0, 2, 1), 100);
  EXPECT_EQ(q8.get(1, 4, 1), 255);
  Queue q16(w, 2, 2, 12, true);
  a.m.matrix[1] = 4096;
  ASSERT_EQ(mt_copy_ac_to_fb(&a.m, &q16.f), 0);
  EXPECT_EQ(q16.get(0, 3, 0), 4095);
  EXPECT_EQ(q16.get(0, 4, 0), 254);
  AcOwner three = frames(w, 3, 1);
  EXPECT_EQ(mt_copy_ac_to_fb(&three.m, &q8.f), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(q8.get(0, 2, 1), 100);
}

TEST(AcquisitionCopies, QueueToQueue) {
  const windowInfo w = {0, 0, 7, 3};
  Queue a(w, 4, 2, 12), b(w, 3, 2, 12, true), c(w, 3, 1, 8);
  for (int k = 0; k < 4; ++k)
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) a.set(k, x, y, uint16_t(1000 * k + 10 * y + x));
  ASSERT_EQ(mt_copy_fb(&a.f, &b.f), 0);
  EXPECT_EQ(b.get(2, 6, 2), 2026);
  EXPECT_EQ(mt_copy_fb(&a.f, &c.f), ERR_INVALID_PARAM);
  EXPECT_EQ(c.get(0, 1, 0), 0);
  EXPECT_EQ(mt_copy_fb(&b.f, &a.f), ERR_WINDOWS_MISMATCHED);  // fewer buckets than the destination
  Queue sub({2, 1, 3, 2}, 5, 2, 12);
  ASSERT_EQ(mt_copy_fb_subwindow(&a.f, &sub.f), 0);
  EXPECT_EQ(sub.get(3, 2, 1), 3012);
  EXPECT_EQ(sub.get(0, 4, 2), 24);
  EXPECT_EQ(sub.get(4, 2, 1), 0);  // buckets both hold only
  EXPECT_EQ(mt_copy_fb_subwindow(&sub.f, &a.f), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mt_copy_fb_subwindow(&a.f, &c.f), ERR_INVALID_PARAM);
}

// Frames to frames: as many frames as the destination holds, and the range with them; the
// first frame alone to doubles, a saturated value becoming the no-value double.
TEST(AcquisitionCopies, FramesToFramesAndTheFirstFrameToDoubles) {
  const windowInfo w = {1, 2, 4, 3};
  AcOwner src = frames(w, 3, 0);
  for (int i = 0; i < 36; ++i) src.m.matrix[i] = uint16_t(100 + i);
  src.m.range = 4095;
  AcOwner dst = frames(w, 2, 7);
  dst.m.range = 0;
  ASSERT_EQ(mt_copy_ac_frames(&src.m, &dst.m), 0);
  EXPECT_EQ(std::vector<uint16_t>(dst.m.matrix, dst.m.matrix + 24), std::vector<uint16_t>(src.m.matrix, src.m.matrix + 24));
  EXPECT_EQ(dst.m.range, 4095);
  const struct {
    windowInfo w;
    int16_t src_frames;
  } refused[] = {{{1, 2, 4, 4}, 3}, {{0, 2, 4, 3}, 3}, {w, 1}};
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << c.w.x << "," << c.w.height << " " << c.src_frames);
    AcOwner from = frames(c.w, c.src_frames, 9);
    AcOwner to = frames(w, 2, 7);
    EXPECT_EQ(mt_copy_ac_frames(&from.m, &to.m), ERR_WINDOWS_MISMATCHED);
    EXPECT_EQ(to.m.matrix[0], 7);
  }
  src.m.matrix[5] = 0xFFFF;
  DoubleOwner d(w);
  ASSERT_EQ(d.alloc(), 0);
  ASSERT_EQ(mt_copy_ac_to_double(&src.m, &d.m), 0);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(d.m.matrix[i], i == 5 ? kNoDouble : 100.0 + i) << i;
  DoubleOwner other(windowInfo{1, 2, 3, 4});
  ASSERT_EQ(other.alloc(), 0);
  EXPECT_EQ(mt_copy_ac_to_double(&src.m, &other.m), ERR_WINDOWS_MISMATCHED);
}

TEST(AcquisitionCopies, ConversionEdges) {
  const windowInfo w = {0, 0, 3, 2};
  DoubleOwner d(w);
  ASSERT_EQ(d.alloc(), 0);
  const double in[6] = {65534.9, 65535.0, -0.5, kNoDouble, std::nan(""), 12.7};
  std::copy(in, in + 6, d.m.matrix);
  AcOwner a = frames(w, 1, 3);
  ASSERT_EQ(mt_copy_double_rows_to_ac(&d.m, &a.m, 1, 2), 0);  // the second row only
  EXPECT_EQ(a.m.matrix[0], 3);
  EXPECT_EQ(a.m.matrix[3], 0xFFFF);
  EXPECT_EQ(a.m.matrix[5], 12);
  ASSERT_EQ(mt_copy_double_to_ac(&d.m, &a.m), 0);
  const uint16_t want[6] = {65534, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 12};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.m.matrix[i], want[i]) << i;
  EXPECT_EQ(mt_copy_double_rows_to_ac(&d.m, &a.m, 1, 3), ERR_PARAM_OUT_OF_RANGE);
  ASSERT_EQ(mt_copy_ac_rows_to_double(&a.m, &d.m, 0, 1), 0);
  EXPECT_EQ(d.m.matrix[0], 65534.0);
  EXPECT_EQ(d.m.matrix[1], kNoDouble);
  EXPECT_TRUE(std::isnan(d.m.matrix[4]));  // row 1 untouched
  DataOwner h(w);
  ASSERT_EQ(h.alloc(), 0);
  const int32_t hv[6] = {-1, kNoData, 0xFFFF, 0xFFFE, 0, 70000};
  std::copy(hv, hv + 6, h.m.matrix);
  ASSERT_EQ(mt_copy_data_to_ac(&h.m, &a.m), 0);
  const uint16_t hw[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE, 0, 0xFFFF};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.m.matrix[i], hw[i]) << i;
  ASSERT_EQ(mt_copy_ac_to_data(&a.m, &h.m), 0);
  EXPECT_EQ(h.m.matrix[0], kNoData);
  EXPECT_EQ(h.m.matrix[3], 0xFFFE);
  // Negative values beside -1, whose low 16 bits are not 0xFFFF (-2 ends in 0xFFFE, -65536 in 0):
  // a negative value is a large unsigned one, so each becomes 0xFFFF.
  const int32_t negatives[6] = {-2, -65536, -70000, INT32_MIN, 1, 65534};
  std::copy(negatives, negatives + 6, h.m.matrix);
  ASSERT_EQ(mt_copy_data_to_ac(&h.m, &a.m), 0);
  const uint16_t clipped[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 1, 65534};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.m.matrix[i], clipped[i]) << negatives[i];
  AcOwner two = frames(w, 2, 0);
  EXPECT_EQ(mt_copy_data_to_ac(&h.m, &two.m), ERR_INVALID_PARAM);
  EXPECT_EQ(mt_copy_ac_to_data(&two.m, &h.m), ERR_INVALID_PARAM);
  AcOwner big = frames({0, 0, 6, 4}, 2, 0);
  for (int f = 0; f < 2; ++f)
    for (int i = 0; i < 24; ++i) big.m.matrix[f * 24 + i] = uint16_t(100 * f + i);
  AcOwner part = frames({1, 2, 3, 2}, 3, 5);
  ASSERT_EQ(mt_copy_ac_subwindow(&big.m, &part.m), 0);
  EXPECT_EQ(part.m.matrix[0], 2 * 6 + 1);
  EXPECT_EQ(part.m.matrix[6 + 5], 100 + 3 * 6 + 3);
  EXPECT_EQ(part.m.matrix[12], 5);  // the third frame: the source has two
  EXPECT_EQ(mt_copy_ac_subwindow(&part.m, &big.m), ERR_IMPROPER_WINDOW);
}

TEST(AcquisitionCopies, UnderSamplingKeepsEvenColumnsOfEvenRows) {
  for (windowInfo w : {windowInfo{3, 4, 6, 4}, windowInfo{0, 0, 10, 8}}) {
    AcOwner a = frames(w, 2, 0);
    const int n = wn_area(w);
    for (int i = 0; i < n; ++i) a.m.matrix[i] = uint16_t(i * 7 + 1);
    TempDir dir;
    const std::string path = dir / "frame.bin";
    FILE* o = std::fopen(path.c_str(), "wb");
    std::fwrite(a.m.matrix, 2, size_t(n), o);
    std::fclose(o);
    const std::string code = "import numpy as np, sys; a = np.fromfile(sys.argv[1], '<u2').reshape(" +
                             std::to_string(w.height) + ", " + std::to_string(w.width) +
                             "); print(' '.join(map(str, a[::2, ::2].ravel())))";
    TempDir sd;
    const std::string script = sd / "under.py";
    FILE* s = std::fopen(script.c_str(), "w");
    std::fputs(code.c_str(), s);
    std::fclose(s);
    const ScriptAnswer ref = run_python_cached(script, {script_input(path)});
    ASSERT_TRUE(ref.ok()) << ref.text();
    ASSERT_EQ(mt_under_sample_crunch_ac(&a.m), 0);
    EXPECT_EQ(a.m.window.x, w.x);
    EXPECT_EQ(a.m.window.width, w.width / 2);
    EXPECT_EQ(a.m.window.height, w.height / 2);
    EXPECT_EQ(a.m.n_frames, 2);
    std::string got;
    for (int i = 0; i < n / 4; ++i) got += (i ? " " : "") + std::to_string(a.m.matrix[i]);
    EXPECT_EQ(got + "\n", ref.out);
  }
  AcOwner odd = frames({0, 0, 5, 4}, 1, 0);
  CapturePrintf cap;
  EXPECT_EQ(mt_under_sample_crunch_ac(&odd.m), ERR_INVALID_PARAM);
  EXPECT_EQ(cap.text(), "mt_under_sample_crunch_ac: width = 5  or height = 4 not a mult of 2\n");
  EXPECT_EQ(odd.m.window.width, 5);
}

}  // namespace acquisition_copies_test

namespace acquisition_copies_test {

namespace {

// A one-row map over columns x0 .. x0 + n - 1 with the values 1, 2, ..., n, and what it holds
// after a mirror: its window's origin and its values in order.
struct Row {
  DataOwner d;
  Row(int16_t x0, int16_t n) : d(windowInfo{x0, 0, n, 1}) {
    EXPECT_EQ(d.alloc(), 0);
    for (int i = 0; i < n; ++i) d.m.matrix[i] = i + 1;
  }
  std::vector<int32_t> values() const { return std::vector<int32_t>(d.m.matrix, d.m.matrix + d.m.window.width); }
};

// The mirror of column c about x is 2x - c: columns 5..8 about 10.5 land on 16..13, so the values
// read 4 3 2 1 from column 13. Where the limit cuts the mirrored columns the window stops at the
// limit and the values move inside it; where nothing would be left inside, the map is unchanged.
TEST(AcquisitionCopies, MirrorAboutAPosition) {
  constexpr int32_t N = kNoData;
  struct Case {
    const char* what;
    double x;
    int32_t limit;
    int err;
    int16_t x0;
    std::vector<int32_t> values;
  } const cases[] = {
      {"about 10.5", 10.5, 100, 0, 13, {4, 3, 2, 1}},
      {"about 10.49996, taken as 10.5", 10.49996, 100, 0, 13, {4, 3, 2, 1}},
      {"about 10.4999", 10.4999, 100, 0, 12, {4, 3, 2, 1}},
      {"about 10.5 up to 15", 10.5, 15, 0, 11, {N, N, 4, 3}},
      {"about 10.5 up to 14", 10.5, 14, 0, 10, {N, N, N, 4}},
      {"about 10.5 up to 13", 10.5, 13, ERR_BAD_PARAM, 5, {1, 2, 3, 4}},
      {"about 6.5, on itself", 6.5, 100, 0, 5, {4, 3, 2, 1}},
      {"about 3.0, cut at column 0", 3.0, 100, 0, 0, {2, 1, N, N}},
      {"about 2.0: all left of column 0", 2.0, 100, ERR_BAD_PARAM, 5, {1, 2, 3, 4}},
      {"within its window", -1.0, 0, 0, 5, {4, 3, 2, 1}},
      {"within its window, truncated", -1.7, 0, 0, 5, {4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Row r(5, 4);
    EXPECT_EQ(mt_flip_x_at(&r.d.m, c.x, c.limit), c.err);
    EXPECT_EQ(r.d.m.window.x, c.x0);
    EXPECT_EQ(r.values(), c.values);
  }
  // Within the bounding window of the valid values: the blanks at the ends stay where they are;
  // -1.7 is -1 (truncated), the whole window.
  Row whole(5, 5);
  whole.d.m.matrix[0] = N;
  EXPECT_EQ(mt_flip_x_at(&whole.d.m, -1.7, 0), 0);
  EXPECT_EQ(whole.values(), (std::vector<int32_t>{5, 4, 3, 2, N}));
  Row data(5, 5);
  data.d.m.matrix[0] = N;
  EXPECT_EQ(mt_flip_x_at(&data.d.m, -2.0, 0), 0);
  EXPECT_EQ(data.values(), (std::vector<int32_t>{N, 5, 4, 3, 2}));
  std::fill(data.d.m.matrix, data.d.m.matrix + 5, N);
  EXPECT_EQ(mt_flip_x_at(&data.d.m, -2.0, 0), ERR_ALL_BAD_DATA);
  // The same about a row: rows 5..8 about 10.5 from row 13.
  DataOwner col(windowInfo{0, 5, 1, 4});
  ASSERT_EQ(col.alloc(), 0);
  for (int i = 0; i < 4; ++i) col.m.matrix[i] = i + 1;
  EXPECT_EQ(mt_flip_y_at(&col.m, 10.5, 100), 0);
  EXPECT_EQ(col.m.window.y, 13);
  EXPECT_EQ(std::vector<int32_t>(col.m.matrix, col.m.matrix + 4), (std::vector<int32_t>{4, 3, 2, 1}));
  // Mirrored back onto rows 5..8, all of them at or past a limit of 5: refused, left in place.
  EXPECT_EQ(mt_flip_y_at(&col.m, 10.5, 5), ERR_BAD_PARAM);
  EXPECT_EQ(col.m.window.y, 13);
}

}  // namespace

}  // namespace acquisition_copies_test
