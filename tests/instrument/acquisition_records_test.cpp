#include <gtest/gtest.h>

#include <vector>

#include "instrument/acquisition/acquisition_context.h"
#include "core/centroid_window.h"

namespace acquisition_records_test {

namespace {

TEST(AcquisitionContext, SamplingStepAndWhatIsHeld) {
  struct Case {
    int32_t step, width, height, want;
  } cases[] = {{0, 80, 50, 1}, {0, 1000, 1000, 15}, {7, 1000, 1000, 7}, {-3, 640, 480, 8}, {0, 10, 10, 1},
               // A step of 1 is the caller's own; 200 x 80 is 4 x 4000 pixels, one pixel less is not.
               {1, 1000, 1000, 1}, {0, 200, 80, 2}, {0, 199, 80, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(ac_sampling_step(c.step, windowInfo{0, 0, int16_t(c.width), int16_t(c.height)}), c.want)
        << c.step << " " << c.width << "x" << c.height;
  fbmat fb{};
  acmat frames{};
  acContext ctx;
  ac_init_context(&ctx, nullptr, &fb, &frames, 0, nullptr, 77, 0, windowInfo{0, 0, 1000, 1000}, nullptr);
  EXPECT_EQ(ctx.frames, nullptr) << "nothing averaged: no frames record";
  EXPECT_EQ(ctx.fb, &fb);
  EXPECT_EQ(ctx.sample_step, 15);
  EXPECT_EQ(ctx.light_level, 77u);
  EXPECT_EQ(ctx.grab_count, 0);
  EXPECT_EQ(ctx.awm_enable, 0);
  for (int32_t avg : {1, 4}) {
    ac_init_context(&ctx, nullptr, &fb, &frames, avg, nullptr, 77, 3, windowInfo{0, 0, 10, 10}, nullptr);
    EXPECT_EQ(ctx.frames, &frames) << avg;
  }
}

// History of 16 frames: frame f at f mod 16, each sample 10 + f unless set.
std::vector<uint8_t> history(int n = 16) {
  std::vector<uint8_t> h(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) h[size_t(i)] = uint8_t(10 + i);
  return h;
}

TEST(CentroidWindow, CutsTheWindowAroundThePeak) {
  centroidWindowParms p{16, 6, 6, 100};
  std::vector<uint8_t> h = history(), w(16);
  int16_t inten = 0;
  ASSERT_FALSE(ac_centroid_window(h.data(), w.data(), &inten, 20, &p));
  // Window index j holds frame 20 - 6 + j, i.e. history index (14 + j) mod 16.
  for (int j = 0; j < 16; ++j) EXPECT_EQ(w[size_t(j)], h[size_t((14 + j) % 16)]) << j;
  EXPECT_EQ(w[6], h[4]);
  EXPECT_EQ(inten, (w[6] + w[7] + w[8] + w[9]) / 4);
  // The intensity is the mean of the peak frame and the three after it (frames 20 to 23).
  h[7] = 100;
  ASSERT_FALSE(ac_centroid_window(h.data(), w.data(), &inten, 20, &p));
  EXPECT_EQ(inten, (14 + 15 + 16 + 100) / 4);
}

TEST(CentroidWindow, RejectionsAndTheGapBeforeTheScan) {
  std::vector<uint8_t> w(16);
  int16_t inten = 0;
  {
    centroidWindowParms p{16, 6, 6, 100};
    std::vector<uint8_t> h = history();
    h[9] = 200, h[10] = 201, h[11] = 202, h[12] = 203;
    EXPECT_TRUE(ac_centroid_window(h.data(), w.data(), &inten, 3, &p)) << "peak too close to the start";
    EXPECT_EQ(inten, (200 + 201 + 202 + 203) / 4) << "the brightest four samples";
    EXPECT_TRUE(ac_centroid_window(h.data(), w.data(), nullptr, 95, &p)) << "too close to the end";
    h[1] = 255;  // far from the peak, still a rejection
    EXPECT_TRUE(ac_centroid_window(h.data(), w.data(), &inten, 20, &p));
  }
  // Window frames 1 .. 16, of which 1 .. 4 were never taken.
  std::vector<uint8_t> h = history();
  for (int f = 1; f <= 4; ++f) h[size_t(f)] = 0;
  centroidWindowParms p{16, 8, 8, 100};
  ASSERT_FALSE(ac_centroid_window(h.data(), w.data(), &inten, 9, &p));
  int sum = 0;
  for (int f = 5; f <= 16; ++f) sum += h[size_t(f % 16)];
  for (int j = 0; j < 4; ++j) EXPECT_EQ(w[size_t(j)], sum / 12) << j;
  for (int j = 4; j < 16; ++j) EXPECT_EQ(w[size_t(j)], h[size_t((j + 1) % 16)]) << j;
  p.M = 13;
  EXPECT_TRUE(ac_centroid_window(h.data(), w.data(), &inten, 9, &p)) << "12 samples after the gap are too few";
}

// Each edge the window is cut at, just inside, on and just outside: the peak frame between H and
// S - H, a saturated sample only at 255, d samples after a gap at least M, the walk reaching
// window index 0, and the brightest four starting no later than N - 5.
TEST(CentroidWindow, EdgesOfTheCut) {
  std::vector<uint8_t> w(16);
  struct Peak {
    int32_t v;
    bool reject;
  } peaks[] = {{5, true}, {6, false}, {7, false}, {93, false}, {94, false}, {95, true}};
  for (const Peak& c : peaks) {
    centroidWindowParms p{16, 6, 6, 100};
    std::vector<uint8_t> h = history();
    EXPECT_EQ(ac_centroid_window(h.data(), w.data(), nullptr, c.v, &p), c.reject) << "peak frame " << c.v;
  }
  struct Sample {
    uint8_t value;
    bool reject;
  } samples[] = {{254, false}, {255, true}};
  for (const Sample& c : samples) {
    centroidWindowParms p{16, 6, 6, 100};
    std::vector<uint8_t> h = history();
    h[1] = c.value;
    EXPECT_EQ(ac_centroid_window(h.data(), w.data(), nullptr, 20, &p), c.reject) << int(c.value);
  }
  // Window frames 1 .. 16 with frames 1 .. 4 not taken: d = 12.
  struct Gap {
    int32_t M;
    bool reject;
  } gaps[] = {{11, false}, {12, false}, {13, true}};
  for (const Gap& c : gaps) {
    centroidWindowParms p{16, 8, c.M, 100};
    std::vector<uint8_t> h = history();
    for (int f = 1; f <= 4; ++f) h[size_t(f)] = 0;
    EXPECT_EQ(ac_centroid_window(h.data(), w.data(), nullptr, 9, &p), c.reject) << "M " << c.M;
  }
  {
    // A 0 only at window index 0 (frame 1): the fifteen after it fill it.
    centroidWindowParms p{16, 8, 8, 100};
    std::vector<uint8_t> h = history();
    h[1] = 0;
    ASSERT_FALSE(ac_centroid_window(h.data(), w.data(), nullptr, 9, &p));
    int sum = 0;
    for (int f = 2; f <= 16; ++f) sum += h[size_t(f % 16)];
    EXPECT_EQ(w[0], sum / 15);
  }
  // A rejected pixel's intensity: four bright samples starting at 11 count, at 12 they do not
  // (the best start is then 11, taking three of them).
  struct Bright {
    int start, want;
  } bright[] = {{11, (200 + 201 + 202 + 203) / 4}, {12, (21 + 200 + 201 + 202) / 4}};
  for (const Bright& c : bright) {
    centroidWindowParms p{16, 6, 6, 100};
    std::vector<uint8_t> h = history();
    for (int k = 0; k < 4; ++k) h[size_t(c.start + k)] = uint8_t(200 + k);
    int16_t inten = 0;
    ASSERT_TRUE(ac_centroid_window(h.data(), w.data(), &inten, 3, &p));
    EXPECT_EQ(inten, c.want) << "bright four at " << c.start;
  }
}

}  // namespace

}  // namespace acquisition_records_test
