// Pixel traces and batches of 8- and 16-bit frame queues, scaled and less their mean over uneven
// abscissae, against numpy on the same buckets (batches at the end of a bucket included, on a
// queue of separate bucket blocks so that a read past a bucket's last pixel is caught); traces of
// a frames record; and the refusals with their lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/point_extraction.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace point_extraction_test {

namespace {

// Owns one allocated fbmat for the length of a test: the constructor allocates and the destructor
// frees. Its sizes follow f.stored, the area actually held in memory, which can be wider than the
// window asked for.
struct Queue {
  fbmat f;
  // The fields are filled in before dm_alloc_fbmat, which gets nothing but f to work from. The
  // check is an EXPECT because a fatal ASSERT contains a return that a constructor does not
  // accept.
  Queue(int16_t w, int16_t h, int32_t buckets, int32_t elem_size, int32_t res, bool separate) {
    dm_init_fbmat(&f);
    f.window = {3, 2, w, h};
    f.n_buckets = int16_t(buckets);
    f.elem_size = elem_size;
    f.elem_res = res;
    f.separate_blocks = separate;
    EXPECT_EQ(dm_alloc_fbmat(&f), 0);
  }
  ~Queue() { dm_free_fbmat(&f); }
  int32_t pixels() const { return int32_t(f.stored.width) * f.stored.height; }
  // The index counts stored pixels row by row, not window pixels. elem_size picks the pointer
  // type, so v is cut to 8 or 16 bits.
  void set(int32_t bucket, int32_t index, int v) {
    if (f.elem_size == 1)
      static_cast<uint8_t*>(f.blocks[bucket])[index] = uint8_t(v);
    else
      static_cast<uint16_t*>(f.blocks[bucket])[index] = uint16_t(v);
  }
};

struct Case {
  int32_t elem_size, res;
  bool separate;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace

// Each case writes the queue and its requests to a file, has the script compute the answers, then
// replays its lines in request order: one "single" line, one "batch" line, then as many "row"
// lines as the batch line counts.
TEST(PointExtraction, TracesAndBatchesMatchNumpy) {
  // Two cases have fewer bits than their element holds, so saturation has to come from elem_res: 6
  // bits in a byte saturate at 63, not 255, and 12 bits at 4095.
  const Case cases[] = {{1, 8, true}, {2, 12, true}, {1, 6, false}, {2, 16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("elem_size " + std::to_string(c.elem_size) + " res " + std::to_string(c.res));
    Queue q(13, 5, 40, c.elem_size, c.res, c.separate);  // stored 16 x 5
    const int32_t top = (1 << c.res) - 1, pixels = q.pixels();
    // The seed depends on the case alone (108 for the first, 212 for the second), so a rerun
    // produces the same pixels and abscissae.
    std::mt19937 rng(uint32_t(c.elem_size * 100 + c.res));
    for (int32_t b = 0; b < 40; ++b)
      for (int32_t i = 0; i < pixels; ++i) q.set(b, i, int(rng() % uint32_t(top)));  // below saturation
    // Index 9 is row 1 of the batch starting at 8 and row 0 of the batch starting at 9, while the
    // trace of pixel 8 stays unsaturated. A flag put on the wrong row therefore shows.
    q.set(17, 9, top);  // one saturated value in pixel 9's trace, none elsewhere in its batch
    q.set(30, pixels - 1, top);
    // Buckets 3 to 33 of 40 are read, which takes in both saturated buckets, 17 and 30. Starting
    // above 0 exposes a reader that ignores the first bucket.
    const int32_t first = 3, n = 31;
    const int32_t batch = c.elem_size == 1 ? kBatch8 : kBatch16;
    // With 80 stored pixels the last three requests are 75, 78 and 79. From 78 at most two pixels
    // remain and from 79 just one, so these batches come back short.
    const std::vector<int32_t> req = {0, 8, 9, pixels - 5, pixels - 2, pixels - 1};
    std::vector<double> x(n), scale(n);
    double at = 0;
    for (int32_t k = 0; k < n; ++k) {
      x[k] = at;
      at += 0.5 + double(rng() % 100) / 50.0;  // uneven steps
      scale[k] = 1 + 0.01 * k;
    }
    TempDir dir;
    const std::string path = dir / "case.bin";
    FILE* o = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(o);
    // The script has to read the same layout: eight 32-bit integers, the requests, x, scale, then
    // all 40 buckets with their full stored rows. Because the buckets before the first are written
    // too, the script applies the offset itself.
    const int32_t head[8] = {c.elem_size, c.res, q.f.stored.width, q.f.stored.height, 40, first, n, int32_t(req.size())};
    std::fwrite(head, sizeof head, 1, o);
    std::fwrite(req.data(), 4, req.size(), o);
    std::fwrite(x.data(), 8, n, o);
    std::fwrite(scale.data(), 8, n, o);
    for (int32_t b = 0; b < 40; ++b) std::fwrite(q.f.blocks[b], size_t(c.elem_size), size_t(pixels), o);
    // Closing flushes the buffered data, so it has to come before the script opens the file.
    std::fclose(o);
    const ScriptAnswer ref =
        run_python_cached(std::string(TS_TOOLS_DIR) + "/point_extraction_reference.py", {script_input(path)});
    ASSERT_TRUE(ref.ok()) << ref.text();
    const std::vector<std::string> lines = lines_of(ref.out);
    size_t line = 0;
    // The scaler points into the vector's storage, so scale must neither be resized nor go away
    // while it is in use.
    dbl_ary scaler{n, n, scale.data()};
    for (int32_t idx : req) {
      SCOPED_TRACE("index " + std::to_string(idx));
      ASSERT_LT(line, lines.size());
      std::istringstream single(lines[line++]);
      std::string word;
      int sat = 0;
      single >> word >> sat;
      ASSERT_EQ(word, "single");
      std::vector<double> trace(n);
      int8_t got_sat = -1;
      // Turns a stored index into a packed point, x in the low 16 bits and y in the high ones;
      // index 79 is column 15, row 4 of the stored area. The 0 selects that area: the requests
      // touch columns 0 and 15, which cannot both lie in a window 13 wide.
      ASSERT_EQ(mt_pt_trace_fb(&q.f, (idx % q.f.stored.width + q.f.stored.x) | ((idx / q.f.stored.width + q.f.stored.y) << 16),
                               0, first, n, trace.data(), &got_sat),
                0);
      EXPECT_EQ(got_sat, sat);
      for (int32_t k = 0; k < n; ++k) {
        double v = 0;
        single >> v;
        // Exact equality is right here, as raw pixels of at most 16 bits convert to double without
        // rounding.
        EXPECT_EQ(trace[k], v) << "bucket " << k;
      }
      int count = 0;
      std::istringstream(lines[line++]) >> word >> count;
      ASSERT_EQ(word, "batch");
      int32_t got_count = -1;
      int8_t sats[8];
      // Rows lie kMaxTrace apart whatever n is. The filler value marks rows that no step may
      // write, and it is looked for again after the comparison.
      std::vector<double> rows(size_t(kMaxTrace) * batch, -12345.0);
      if (c.elem_size == 1) {
        std::vector<uint8_t> raw(size_t(kMaxTrace) * batch);
        ASSERT_EQ(mt_mult_pt_extract_fb8(&q.f, idx, first, n, &got_count, raw.data(), sats), 0);
        mt_mpt_u8_to_double(raw.data(), n, got_count, rows.data());
      } else {
        std::vector<uint16_t> raw(size_t(kMaxTrace) * batch);
        ASSERT_EQ(mt_mult_pt_extract_fb16(&q.f, idx, first, n, &got_count, raw.data(), sats), 0);
        mt_mpt_u16_to_double(raw.data(), n, got_count, rows.data());
      }
      ASSERT_EQ(got_count, count);
      std::vector<double> offsets(batch), means(batch, -1);
      for (int r = 0; r < batch; ++r) offsets[r] = r + 0.5;
      // Scaling comes before the mean is removed, since the reference means are those of scaled
      // rows. The offsets differ from row to row, so that mixed-up rows do not pass unnoticed.
      ASSERT_EQ(mt_mpt_scale(rows.data(), n, got_count, &scaler, offsets.data()), 0);
      EXPECT_EQ(mt_mpt_remove_mean(rows.data(), n, got_count, x.data(), means.data()), 0);
      for (int r = 0; r < count; ++r) {
        std::istringstream row(lines[line++]);
        double mean = 0;
        row >> word >> sat >> mean;
        ASSERT_EQ(word, "row");
        EXPECT_EQ(sats[r], sat) << "row " << r;
        // The 1 added to the magnitude keeps some tolerance for values near zero, which are common
        // once the mean is gone; a purely relative bound would shrink to nothing there.
        EXPECT_NEAR(means[r], mean, 1e-9 * (1 + std::fabs(mean))) << "row " << r;
        for (int32_t k = 0; k < n; ++k) {
          double v = 0;
          row >> v;
          EXPECT_NEAR(rows[size_t(r) * kMaxTrace + k], v, 1e-9 * (1 + std::fabs(v))) << "row " << r << " bucket " << k;
        }
      }
      for (int r = count; r < batch; ++r) EXPECT_EQ(rows[size_t(r) * kMaxTrace], -12345.0) << "row above count";
    }
  }
}

TEST(PointExtraction, RefusalsAndTheirLines) {
  Queue q8(13, 5, 10, 1, 8, true), q16(13, 5, 10, 2, 12, true);
  const int32_t pixels = q8.pixels();
  uint8_t b8[kMaxTrace * 8];
  uint16_t b16[kMaxTrace * 4];
  int8_t sat[8];
  int32_t count = 0;
  struct Row {
    const char* what;
    int err;
    const char* line;
  };
  CapturePrintf cap;
  // The call under test is an argument, so it has run and printed before this body reads the
  // capture. Clearing afterwards gives the next call an empty text. The c_str() of a temporary
  // string stays valid because the temporary lives until the whole expect statement ends.
  auto expect = [&](const Row& r, int got) {
    EXPECT_EQ(got, r.err) << r.what;
    EXPECT_EQ(CapturePrintf::text(), r.line) << r.what;
    CapturePrintf::clear();
  };
  const std::string past = "invalid pixel index: " + std::to_string(pixels) + ".\n";
  expect({"index at the bucket's end", ERR_PARAM_OUT_OF_RANGE, (" mt_pt_extract_fb8: " + past).c_str()},
         mt_pt_extract_fb8(&q8.f, pixels, 0, 0, 4, b8, sat));
  expect({"8-bit trace of a 16-bit queue", ERR_PARAM_OUT_OF_RANGE, " mt_pt_extract_fb8: invalid elem_size.\n"},
         mt_pt_extract_fb8(&q16.f, 0, 0, 0, 4, b8, sat));
  // Unlike the 8-bit function, the 16-bit one names elem_res in its line when the element size
  // does not fit.
  expect({"16-bit trace of an 8-bit queue", ERR_PARAM_OUT_OF_RANGE, " mt_pt_extract_fb16: invalid elem_res.\n"},
         mt_pt_extract_fb16(&q8.f, 0, 0, 0, 4, b16, sat));
  expect({"16-bit index past the end", ERR_PARAM_OUT_OF_RANGE, (" mt_pt_extract_fb16: " + past).c_str()},
         mt_pt_extract_fb16(&q16.f, pixels, 0, 0, 4, b16, sat));
  expect({"negative index", ERR_PARAM_OUT_OF_RANGE, " mt_pt_extract_fb8: invalid pixel index: -1.\n"},
         mt_pt_extract_fb8(&q8.f, -1, 0, 0, 4, b8, sat));
  expect({"negative 16-bit index", ERR_PARAM_OUT_OF_RANGE, " mt_pt_extract_fb16: invalid pixel index: -1.\n"},
         mt_pt_extract_fb16(&q16.f, -1, 0, 0, 4, b16, sat));
  expect({"the last pixel", 0, ""}, mt_pt_extract_fb16(&q16.f, pixels - 1, 0, 0, 4, b16, sat));
  expect({"the last window pixel", 0, ""}, mt_pt_extract_fb8(&q8.f, 13 * 5 - 1, 1, 0, 4, b8, sat));
  // The line carries the single-pixel function's name although the batch function was called; a
  // wrong element size, by contrast, is reported under the batch function's own name.
  expect({"a negative batch index", ERR_PARAM_OUT_OF_RANGE, " mt_pt_extract_fb8: invalid pixel index: -1.\n"},
         mt_mult_pt_extract_fb8(&q8.f, -1, 0, 4, &count, b8, sat));
  // Index 65 would be valid among the 80 stored pixels, but with the 1 it counts within the 13 x 5
  // window, whose last index is 64. This refusal prints nothing.
  expect({"window index outside the window", ERR_PARAM_OUT_OF_RANGE, ""},
         mt_pt_extract_fb8(&q8.f, 13 * 5, 1, 0, 4, b8, sat));
  expect({"longer than a trace", ERR_PARAM_OUT_OF_RANGE, " mt_pt_extract_fb8: invalid bucket range: 0 + 8193.\n"},
         mt_pt_extract_fb8(&q8.f, 0, 0, 0, kMaxTrace + 1, b8, sat));
  expect({"buckets past the queue", ERR_PARAM_OUT_OF_RANGE, " mt_pt_extract_fb16: invalid bucket range: 5 + 6.\n"},
         mt_pt_extract_fb16(&q16.f, 0, 0, 5, 6, b16, sat));
  expect({"8-bit batch of a 16-bit queue", ERR_PARAM_OUT_OF_RANGE, " mt_mult_pt_extract_fb8: invalid elem_size.\n"},
         mt_mult_pt_extract_fb8(&q16.f, 0, 0, 4, &count, b8, sat));
  expect({"negative batch index", ERR_PARAM_OUT_OF_RANGE, " mt_pt_extract_fb16: invalid pixel index: -1.\n"},
         mt_mult_pt_extract_fb16(&q16.f, -1, 0, 4, &count, b16, sat));
  // A batch that starts right after the last pixel succeeds with a count of 0, whereas a single
  // trace at the same index is refused.
  expect({"batch past the bucket", 0, ""}, mt_mult_pt_extract_fb8(&q8.f, pixels, 0, 4, &count, b8, sat));
  EXPECT_EQ(count, 0);
  double rows[kMaxTrace] = {}, offset = 0;
  std::vector<double> factors(3, 1.0);
  dbl_ary scaler{3, 3, factors.data()};
  expect({"short scaler", ERR_PARAM_OUT_OF_RANGE, "mt_mpt_scale: n_buckets(4) > scaler->pts(3)\n"},
         mt_mpt_scale(rows, 4, 1, &scaler, &offset));
}

TEST(PointExtraction, WindowPointsAndTheSixteenBitPath) {
  // A 16-bit queue whose elem_size is 4 still takes the 16-bit path, and refuses it by size.
  Queue q(6, 4, 6, 2, 10, false);
  for (int32_t b = 0; b < 6; ++b)
    for (int32_t i = 0; i < q.pixels(); ++i) q.set(b, i, b * 100 + i);
  // Window point (4, 3) is window index 1 + 6 = 7.
  const int32_t packed = 4 | (3 << 16);
  // The same pixel's place in the stored area, which depends on the stored origin and width and so
  // need not equal window index 7. The traces by point and by window index must both arrive here.
  const int32_t at = (4 - q.f.stored.x) + q.f.stored.width * (3 - q.f.stored.y);
  double trace[6];
  int8_t sat = -1;
  ASSERT_EQ(mt_pt_trace_fb(&q.f, packed, 1, 0, 6, trace, &sat), 0);
  for (int b = 0; b < 6; ++b) EXPECT_EQ(trace[b], b * 100 + at);
  EXPECT_EQ(sat, 0);
  uint16_t v[6];
  ASSERT_EQ(mt_pt_extract_fb16(&q.f, 7, 1, 0, 6, v, &sat), 0);
  EXPECT_EQ(v[2], 200 + at);
  EXPECT_EQ(mt_pt_trace_fb(&q.f, 10 | (3 << 16), 1, 0, 6, trace, &sat), ERR_PARAM_OUT_OF_RANGE);  // outside the window
  // Only the description changes; the blocks keep their 2-byte elements. The size is put back at
  // the end, before ~Queue hands f to dm_free_fbmat.
  q.f.elem_size = 4;
  CapturePrintf cap;
  EXPECT_EQ(mt_pt_trace_fb(&q.f, packed, 1, 0, 6, trace, &sat), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(CapturePrintf::text(), " mt_pt_extract_fb16: invalid elem_res.\n");
  q.f.elem_size = 2;
}

TEST(PointExtraction, FramesRecordTraces) {
  acmat ac;
  dm_init_ac(&ac);
  ac.window = {10, 20, 5, 3};
  ac.n_frames = 7;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  // Values grow with the square of the frame number, so a trace shifted by one frame still differs
  // after its mean is removed; a linear ramp would hide the shift.
  for (int f = 0; f < 7; ++f)
    for (int i = 0; i < 15; ++i) ac.matrix[f * 15 + i] = uint16_t(1000 + f * f * 7 + i);
  double v[7], mean = 0;
  // Point (12, 21): index 2 + 5 = 7.
  ASSERT_EQ(mt_pt_trace_ac(&ac, 12 | (21 << 16), 1, 5, v, &mean, 1), 0);
  double expect_mean = 0, sum = 0;
  // Frames 1 to 5 hold 1014, 1035, 1070, 1119 and 1182 at index 7, so the mean is 1084 and the
  // first value less the mean is -70.
  for (int f = 1; f < 6; ++f) expect_mean += (1000 + f * f * 7 + 7) / 5.0;
  EXPECT_DOUBLE_EQ(mean, expect_mean);
  for (int k = 0; k < 5; ++k) {
    EXPECT_DOUBLE_EQ(v[k], 1000 + (k + 1) * (k + 1) * 7 + 7 - expect_mean);
    sum += v[k];
  }
  EXPECT_NEAR(sum, 0, 1e-9);
  // With a last argument of 0 the trace keeps its raw values, yet the mean is still reported:
  // 1010.5 for 1007 and 1014.
  ASSERT_EQ(mt_pt_trace_ac_index(&ac, 7, 0, 2, v, &mean, 0), 0);
  EXPECT_EQ(v[1], 1000 + 7 + 7);
  EXPECT_DOUBLE_EQ(mean, (1007 + 1014) / 2.0);
  EXPECT_EQ(mt_pt_trace_ac_index(&ac, 15, 0, 2, v, &mean, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_pt_trace_ac_index(&ac, -1, 0, 2, v, &mean, 0), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(mt_pt_trace_ac_index(&ac, 14, 0, 2, v, &mean, 0), 0);
  EXPECT_EQ(mt_pt_trace_ac_index(&ac, 0, 0, 0, v, &mean, 0), ERR_PARAM_OUT_OF_RANGE);  // no mean
  EXPECT_EQ(mt_pt_trace_ac_index(&ac, 0, 5, 3, v, &mean, 0), ERR_PARAM_OUT_OF_RANGE);  // frames past the record
  // The window covers columns 10 to 14, so 15 is the first one outside.
  EXPECT_EQ(mt_pt_trace_ac(&ac, 15 | (21 << 16), 0, 2, v, &mean, 0), ERR_PARAM_OUT_OF_RANGE);
  dm_free_ac(&ac);
}

TEST(PointExtraction, ConstantRowOverUnevenAbscissaeHasItsValueAsMean) {
  std::vector<double> rows(size_t(kMaxTrace) * 2);
  const double t[5] = {0, 0.1, 1.7, 1.8, 4.0};
  // Row 0 is constant, so its weighted mean is 3.25 whatever weights the uneven steps give. Row 1
  // starts kMaxTrace further on and holds 1 and 2.
  for (int k = 0; k < 5; ++k) rows[k] = 3.25, rows[kMaxTrace + k] = k < 2 ? 1.0 + k : 0;
  double means[2];
  mt_mpt_remove_mean(rows.data(), 5, 1, t, means);
  EXPECT_DOUBLE_EQ(means[0], 3.25);
  for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(rows[k], 0);
  mt_mpt_remove_mean(rows.data() + kMaxTrace, 2, 1, t, means + 1);  // two values: their average
  EXPECT_DOUBLE_EQ(means[1], 1.5);
}

}  // namespace point_extraction_test
