/*
 * Builds cosine fringe frames with a known phase step and checks that cv_benwick returns 256 times
 * that step's cosine for different frame counts. The second test feeds it a wrong window and too
 * few frames, then calls the variant for a frame buffer, comparing return codes, printed text and
 * the untouched output.
 */
#include "phase/phase_step.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/errors.h"
#include "core/test_maps.h"
#include "instrument/frame_sets.h"

namespace phase_step_test {

namespace {

std::vector<uint16_t> fringes(int frames, double step, int64_t px) {
  std::vector<uint16_t> s(size_t(frames * px));
  // Frame k starts at k * px and is shifted by k * step. Samples run from 200 to 3800, inside the
  // 4095 passed to AcFrames, so no peak is cut off.
  for (int k = 0; k < frames; ++k)
    for (int64_t i = 0; i < px; ++i)
      s[size_t(k * px + i)] = uint16_t(std::lround(2000 + 1800 * std::cos(0.41 * double(i) + 0.2 + k * step)));
  return s;
}

// The step comes out as 256 cos(step): 0 at 90 degrees, 181 at 45; from 10 frames on, the pairs
// of frames 0..9 are used, whose step is twice the frames' step.
TEST(PhaseStep, MeasuresTheStepAsItsCosine) {
  struct Case {
    int frames;
    double step_deg;
    int want;
  } cases[] = {{5, 90, 0}, {7, 45, 181}, {9, 60, 128}, {12, 45, 0}, {10, 30, 128}};
  const windowInfo w = W(0, 0, 16, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    AcFrames f(w, c.frames, 4095, fringes(c.frames, c.step_deg * M_PI / 180, 32));
    if (c.frames > 10)
      for (int i = 0; i < 32; ++i) f.at(10, i % 16, i / 16) = 0xFFFF;  // not used
    DataMap out(w, 0);
    ASSERT_EQ(cv_benwick(f.p(), 10, out.p()), 0);
    int valid = 0;
    for (int32_t v : out.buf)
      if (v != kNoData) {
        ++valid;
        EXPECT_NEAR(v, c.want, 3);
      }
    // Without this count, a map holding nothing but kNoData would pass, since the loop skips those
    // pixels.
    EXPECT_GT(valid, 24);
  }
}

TEST(PhaseStep, ErrorsAndTooFewFrames) {
  CapturePrintf cap;
  const windowInfo w = W(0, 0, 4, 4);
  AcFrames f(w, 4, 4095, fringes(4, M_PI / 2, 16));
  DataMap out(w, 9), other(W(1, 0, 4, 4), 9);
  EXPECT_EQ(cv_benwick(f.p(), 10, other.p()), ERR_WINDOWS_MISMATCHED) << "the window is checked first";
  // These four frames are also too few, so the silence shows the call returned before reaching the
  // frame count.
  EXPECT_EQ(cap.text(), "");
  EXPECT_EQ(cv_benwick(f.p(), 10, out.p()), 0);
  EXPECT_EQ(cap.text(), "Benwick cannot do 4 buckets\n");
  for (int32_t v : out.buf) EXPECT_EQ(v, 9);
  CapturePrintf::clear();
  FrameBuffer fb(w, 5, 1, 8);
  EXPECT_EQ(cv_benwick_fb(fb.p(), 10, out.p()), ERR_NOT_IMPLEMENTED);
  EXPECT_EQ(cap.text(), "cv_benwick_fb not implemented\n");
}

}  // namespace

}  // namespace phase_step_test
