// The local contrast of an intensity frame against the numpy reference point for point (flat,
// dark and saturated neighbourhoods included), and the window check; the image contrast of
// phase-shifted frames in frames records and 8- and 16-bit frame queues against numpy over the
// sampling steps, frame choices, masks and thresholds, and its refusals.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/image_contrast.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "support/image_contrast_reference.h"
#include "test_data.h"

namespace image_contrast_test {

TEST(ImageContrast, MatchesTheReferencePointForPoint) {
  std::ifstream in(std::string(TS_TEST_DATA) + "/analysis/image_contrast.txt");
  ASSERT_TRUE(in) << "tools/image_contrast_reference.py writes the fixture";
  int w = 0, h = 0;
  in >> w >> h;
  acmat ac;
  dm_init_ac(&ac);
  ac.window = {0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
  ac.n_frames = 1;
  ASSERT_EQ(dm_alloc_ac(&ac), 0);
  for (int i = 0; i < w * h; ++i) {
    int v = 0;
    in >> v;
    ac.matrix[i] = static_cast<uint16_t>(v);
  }
  std::string word;
  in >> word;
  ASSERT_EQ(word, "expected");
  datamat out;
  dm_init_data(&out);
  out.window = ac.window;
  ASSERT_EQ(dm_alloc_data(&out), 0);
  ASSERT_EQ(mt_ac_local_contrast_map(&ac, 1000, &out), 0);
  int mismatches = 0, invalid = 0;
  for (int i = 0; i < w * h; ++i) {
    in >> word;
    const int32_t expected = word == "X" ? kNoData : std::stoi(word);
    invalid += word == "X";
    if (out.matrix[i] != expected && ++mismatches <= 5)
      ADD_FAILURE() << "point (" << i % w << ", " << i / w << "): " << out.matrix[i] << " != " << word;
  }
  EXPECT_EQ(mismatches, 0);
  // The last row and column, the dark patch and the saturated pixel's neighbourhoods.
  EXPECT_GT(invalid, w + h - 1 + 4);
  datamat other;
  dm_init_data(&other);
  other.window = {0, 0, static_cast<int16_t>(w - 1), static_cast<int16_t>(h)};
  ASSERT_EQ(dm_alloc_data(&other), 0);
  EXPECT_EQ(mt_ac_local_contrast_map(&ac, 1000, &other), ERR_WINDOWS_MISMATCHED);
  dm_free_data(&other);
  dm_free_data(&out);
  dm_free_ac(&ac);
}

namespace {

enum class Source { kFrames, kQueue8, kQueue16 };
enum class Inside { kNone, kRectangle, kRing, kEmpty };

// Phase-shifted fringes of a modulation that fades across the window (so that a threshold drops
// part of it), with noise and, every 97th pixel, one bucket at the level that takes the pixel
// out; the mask window starts at the origin and reaches past the frames.
struct Frames {
  Source source;
  int n;
  windowInfo w;
  int32_t limit = 0, reference = 0;
  std::vector<uint16_t> values;  // n planes of w.height x w.width
  acmat ac;
  fbmat fb;
  mask m;
  std::vector<uint8_t> inside;  // over the frames' window

  Frames(Source s, int frames, windowInfo win, Inside kind) : source(s), n(frames), w(win) {
    dm_init_ac(&ac);
    dm_init_fbmat(&fb);
    dm_init_mask(&m);
    const int W = w.width, H = w.height;
    const int bits = s == Source::kQueue8 ? 8 : 12;
    limit = s == Source::kFrames ? 0xFFFF : (1 << bits) - 1;
    reference = (1 << bits) - 1;
    const double mean = reference * 0.5, amplitude = reference * 0.45;
    const double step = n >= 10 ? M_PI / 4 : M_PI / 2;
    uint32_t seed = 12345;
    values.resize(size_t(n) * W * H);
    for (int k = 0; k < n; ++k)
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          seed = seed * 1664525u + 1013904223u;
          const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * reference * 0.02;
          const double fade = 0.05 + 0.95 * double(x) / W;
          const double phase = 0.11 * x + 0.07 * y + 0.0009 * x * y + k * step;
          double v = mean + amplitude * fade * std::cos(phase) + noise;
          v = std::min(std::max(v, 0.0), double(reference - 1));
          uint16_t u = uint16_t(v);
          if ((y * W + x) % 97 == 0 && k == (y + x) % n) u = uint16_t(limit);
          values[(size_t(k) * H + y) * W + x] = u;
        }
    if (s == Source::kFrames) {
      ac.window = w;
      ac.n_frames = int16_t(n);
      EXPECT_EQ(dm_alloc_ac(&ac), 0);
      ac.range = uint16_t(reference);
      std::copy(values.begin(), values.end(), ac.matrix);
    } else {
      fb.elem_size = s == Source::kQueue8 ? 1 : 2;
      fb.elem_res = bits;
      EXPECT_EQ(dm_resize_fbmat(&fb, &w, n, 0), 0);
      EXPECT_EQ(fb.separate_blocks, 0);
      const windowInfo& st = fb.stored;
      for (int k = 0; k < n; ++k)
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const int64_t at = (int64_t(k) * st.height + (y + w.y - st.y)) * st.width + (x + w.x - st.x);
            const uint16_t v = values[(size_t(k) * H + y) * W + x];
            if (fb.elem_size == 1) static_cast<uint8_t*>(fb.matrix)[at] = uint8_t(v);
            else static_cast<uint16_t*>(fb.matrix)[at] = v;
          }
    }
    if (kind == Inside::kNone) return;
    m.window = {0, 0, int16_t(w.x + W + 8), int16_t(w.y + H + 8)};
    EXPECT_EQ(dm_alloc_mask(&m), 0);
    m.bits = 2;
    const int pad = (m.window.width + 3) & ~3;
    std::fill(m.matrix, m.matrix + int64_t(pad) * m.window.height, uint8_t(0x5));  // other bits only
    inside.assign(size_t(W) * H, 0);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const double dx = x - 0.55 * W, dy = y - 0.45 * H, r = std::hypot(dx, dy);
        const bool in = kind == Inside::kRectangle ? x >= 9 && x < W - 5 && y >= 4 && y < H - 11
                        : kind == Inside::kRing    ? r > 0.12 * W && r < 0.43 * std::min(W, H)
                                                   : false;
        inside[size_t(y) * W + x] = in;
        // Rows are stored bottom-up and padded to 4 bytes.
        if (in) m.matrix[int64_t(m.window.height - 1 - (y + w.y)) * pad + (x + w.x)] |= 2;
      }
  }
  ~Frames() {
    dm_free_ac(&ac);
    dm_free_fbmat(&fb);
    dm_free_mask(&m);
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;
  const mask* maskOrNull() const { return m.matrix ? &m : nullptr; }

  int entry(double f, double* c) const {
    return source == Source::kFrames ? mt_ac_image_contrast(&ac, f, maskOrNull(), c)
                                     : mt_fb_image_contrast(&fb, f, maskOrNull(), c);
  }
  int window(const windowInfo* at, int32_t t, double* c, int32_t* points) const {
    return source == Source::kFrames ? mt_ac_contrast_in_window(&ac, at, t, maskOrNull(), c, points)
                                     : mt_fb_contrast_in_window(&fb, at, t, maskOrNull(), c, points);
  }

  // numpy's contrast and point count, or "error N": of the entry with f, or (f < 0) of the window
  // form over `at` with threshold t.
  std::string reference_of(double f, int32_t t = 0, windowInfo at = {}) const {
    const ImageContrastCase c{n, w.width, w.height, limit, reference, values.data(), m.matrix ? inside.data() : nullptr};
    const int32_t local[4] = {at.x - w.x, at.y - w.y, at.width, at.height};
    return image_contrast_reference(c, f, t, local);
  }
};

void expect_agrees(const std::string& said, int err, double contrast, int32_t points, bool withPoints) {
  std::istringstream in(said);
  std::string first;
  in >> first;
  if (first == "error") {
    int want = 0;
    in >> want;
    EXPECT_EQ(err, want) << said;
    return;
  }
  ASSERT_EQ(err, 0) << said;
  const double want = std::stod(first);
  EXPECT_NEAR(contrast, want, 1e-9 * want) << said;
  long long n = -1;
  in >> n;
  if (withPoints) { EXPECT_EQ(points, n) << said; }
}

}  // namespace

// Each source kind over the four sampling steps, four to twelve frames, no mask, a rectangle (a
// plain window), a ring and an empty mask, thresholds low and high: the entry's contrast and,
// over a window inside the frames with a threshold in counts, the window form's contrast and
// point count equal numpy's.
TEST(ImageContrast, FringeContrastOfPhaseShiftedFramesAgreesWithNumpy) {
  struct Case {
    const char* name;
    Source source;
    int n;
    windowInfo w;
    Inside inside;
    double f;
    int32_t t;
  } const cases[] = {
      {"frames, 100 x 100 (every pixel)", Source::kFrames, 4, {0, 0, 100, 100}, Inside::kNone, 0.05, 40},
      {"frames, 12 frames (0, 2, 4, 6), ring", Source::kFrames, 12, {3, 2, 128, 128}, Inside::kRing, 0.05, 300},
      {"frames, 256 x 256 (every 4th)", Source::kFrames, 7, {0, 0, 256, 256}, Inside::kNone, 0.3, 900},
      {"8-bit queue, unaligned window, rectangle", Source::kQueue8, 5, {1, 3, 102, 130}, Inside::kRectangle, 0.1, 20},
      {"8-bit queue, 128 x 128 (every 2nd), 10 frames", Source::kQueue8, 10, {0, 0, 128, 128}, Inside::kNone, 0.3, 60},
      {"16-bit queue, 200 x 200 (every 3rd)", Source::kQueue16, 12, {0, 0, 200, 200}, Inside::kNone, 0.1, 500},
      {"16-bit queue, 256 x 256 ring (bounds every 3rd)", Source::kQueue16, 4, {2, 0, 256, 256}, Inside::kRing, 0.02, 100},
      {"16-bit queue, nothing above the threshold", Source::kQueue16, 4, {0, 0, 64, 48}, Inside::kNone, 2.5, 9000},
      {"frames, empty mask", Source::kFrames, 4, {0, 0, 64, 48}, Inside::kEmpty, 0.05, 40},
      // One pixel short of each step's area, and nine frames (the last count taken in a row).
      {"frames, 127 x 129 = 16383 (every pixel)", Source::kFrames, 4, {0, 0, 127, 129}, Inside::kNone, 0.05, 40},
      {"frames, 151 x 217 = 32767 (every 2nd)", Source::kFrames, 4, {0, 0, 151, 217}, Inside::kNone, 0.05, 40},
      {"frames, 128 x 256 = 32768 (every 3rd)", Source::kFrames, 4, {0, 0, 128, 256}, Inside::kNone, 0.05, 40},
      {"frames, 255 x 257 = 65535 (every 3rd), 9 frames", Source::kFrames, 9, {0, 0, 255, 257}, Inside::kNone, 0.05, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frames fr(c.source, c.n, c.w, c.inside);
    double contrast = -1;
    const int err = fr.entry(c.f, &contrast);
    expect_agrees(fr.reference_of(c.f), err, contrast, 0, false);
    if (err) EXPECT_EQ(contrast, DBL_MAX);
    else EXPECT_GT(contrast, 1.0);
    if (c.inside == Inside::kEmpty) continue;
    const windowInfo sub{int16_t(c.w.x + 5), int16_t(c.w.y + 7), int16_t(c.w.width - 20), int16_t(c.w.height - 9)};
    int32_t points = -1;
    const int werr = fr.window(&sub, c.t, &contrast, &points);
    expect_agrees(fr.reference_of(-1, c.t, sub), werr, contrast, points, true);
    if (werr) { EXPECT_EQ(contrast, 0); }
  }
}

// What the measures refuse, by the number the caller sees, and what they leave as the contrast.
TEST(ImageContrast, RefusalsAndWhatTheyLeave) {
  Frames three(Source::kFrames, 3, {0, 0, 32, 32}, Inside::kNone);
  Frames three8(Source::kQueue8, 3, {0, 0, 32, 32}, Inside::kNone);
  Frames ok(Source::kQueue16, 4, {4, 4, 32, 32}, Inside::kRing);
  Frames flat(Source::kFrames, 4, {0, 0, 32, 32}, Inside::kNone);
  std::fill(flat.ac.matrix, flat.ac.matrix + 4 * 32 * 32, uint16_t(0xFFFF));
  Frames rangeless(Source::kFrames, 4, {0, 0, 32, 32}, Inside::kNone);
  rangeless.ac.range = 0;
  double c = 0;
  int32_t points = 0;
  EXPECT_EQ(mt_ac_image_contrast(&three.ac, 0.05, nullptr, &c), ERR_BAD_PARAM);
  EXPECT_EQ(c, DBL_MAX);
  EXPECT_EQ(mt_fb_image_contrast(&three8.fb, 0.05, nullptr, &c), ERR_BAD_PARAM);
  EXPECT_EQ(c, DBL_MAX);
  EXPECT_EQ(mt_ac_contrast_in_window(&three.ac, nullptr, 10, nullptr, &c, &points), ERR_BAD_PARAM);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(mt_ac_image_contrast(&flat.ac, 0.05, nullptr, &c), ERR_ALL_BAD_DATA) << "every pixel without data";
  EXPECT_EQ(c, DBL_MAX);
  EXPECT_EQ(mt_ac_image_contrast(&rangeless.ac, 0.05, nullptr, &c), ERR_BAD_PARAM) << "no percentage of no range";
  EXPECT_EQ(c, DBL_MAX);
  // A queue without resolution.
  ok.fb.elem_res = 0;
  EXPECT_EQ(mt_fb_image_contrast(&ok.fb, 0.05, nullptr, &c), ERR_BAD_PARAM);
  EXPECT_EQ(mt_fb_contrast_in_window(&ok.fb, nullptr, 10, nullptr, &c, &points), ERR_BAD_PARAM);
  ok.fb.elem_res = 12;
  // A mask that does not cover the frames, and a window outside them or outside the mask.
  Frames small(Source::kQueue16, 4, {0, 0, 16, 16}, Inside::kRing);
  EXPECT_EQ(mt_fb_image_contrast(&ok.fb, 0.05, &small.m, &c), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(c, DBL_MAX);
  const windowInfo beyond{4, 4, 40, 32}, pastMask{20, 20, 16, 16};
  EXPECT_EQ(mt_fb_contrast_in_window(&ok.fb, &beyond, 10, nullptr, &c, &points), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(mt_fb_contrast_in_window(&ok.fb, &pastMask, 10, &small.m, &c, &points), ERR_IMPROPER_WINDOW);
  EXPECT_EQ(points, 0);
  EXPECT_EQ(c, 0);
}

}  // namespace image_contrast_test
