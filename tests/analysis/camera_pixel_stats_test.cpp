// The bad pixels of dark stacks with planted stuck, dead, noisy, hot and saturated pixels, 8- and
// 16-bit, against a numpy classification of the same stacks; the 0.05 % clipping boundary (at it:
// statistics; above it: saturation only); the report's lines; and the float statistics' bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/camera_pixel_stats.h"
#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "support/capture_printf.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace camera_pixel_stats_test {

namespace {

struct Stack {
  fbmat f;
  Stack(int16_t w, int16_t h, int32_t buckets, int32_t elem_size, int32_t res) {
    dm_init_fbmat(&f);
    f.window = {0, 0, w, h};
    f.n_buckets = int16_t(buckets);
    f.elem_size = elem_size;
    f.elem_res = res;
    EXPECT_EQ(dm_alloc_fbmat(&f), 0);
  }
  ~Stack() { dm_free_fbmat(&f); }
  int pixels() const { return f.stored.width * f.stored.height; }
  void set(int b, int i, int v) {
    if (f.elem_size == 1)
      static_cast<uint8_t*>(f.blocks[b])[i] = uint8_t(v);
    else
      static_cast<uint16_t*>(f.blocks[b])[i] = uint16_t(v);
  }
  // Dark noise about `level`, then the planted pixels.
  void dark(double level, double noise, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g(level, noise);
    const int top = (1 << f.elem_res) - 2;
    for (int b = 0; b < f.n_buckets; ++b)
      for (int i = 0; i < pixels(); ++i) set(b, i, std::clamp(int(std::lround(g(rng))), 1, top));
  }
  std::string numpy() const {
    TempDir dir;
    const std::string path = dir / "stack.bin";
    FILE* o = std::fopen(path.c_str(), "wb");
    const int32_t head[5] = {f.elem_size, f.elem_res, f.stored.width, f.stored.height, f.n_buckets};
    std::fwrite(head, sizeof head, 1, o);
    for (int b = 0; b < f.n_buckets; ++b) std::fwrite(f.blocks[b], size_t(f.elem_size), size_t(pixels()), o);
    std::fclose(o);
    const ScriptAnswer a =
        run_python_cached(std::string(TS_TOOLS_DIR) + "/camera_pixel_stats_reference.py", {script_input(path)});
    EXPECT_TRUE(a.ok()) << a.text();
    return a.out;
  }
};

// 20000 pixels of 12 bits: ranges 55 and 65 (mean 60, deviation 5: limits 30 and 90), means 1005
// and 1015 (1010 and 5: limits 980 and 1055, nine deviations above).
struct QuietMaps {
  static constexpr int kW = 200, kH = 100, kN = kW * kH;
  fbmat fb;
  std::vector<int32_t> lowest = std::vector<int32_t>(kN, 1000), highest = std::vector<int32_t>(kN);
  std::vector<float> mean = std::vector<float>(kN);
  QuietMaps() {
    dm_init_fbmat(&fb);
    fb.stored = {0, 0, kW, kH};
    fb.elem_res = 12;
    for (int i = 0; i < kN; ++i) highest[size_t(i)] = 1000 + (i % 2 ? 65 : 55), mean[size_t(i)] = i % 2 ? 1015.0f : 1005.0f;
  }
};

}  // namespace

TEST(CameraPixelStats, PlantedPixelsAsNumpyClassifiesThem) {
  struct Case {
    int elem_size, res;
    double level, noise;
  };
  for (const Case& c : {Case{2, 12, 180, 4}, Case{1, 8, 40, 2}}) {
    SCOPED_TRACE(c.res);
    Stack s(80, 50, 30, c.elem_size, c.res);
    s.dark(c.level, c.noise, uint32_t(c.res));
    const int full = (1 << c.res) - 1;
    for (int b = 0; b < 30; ++b) {
      s.set(b, 81, int(c.level));                         // stuck: no range
      s.set(b, 500, b % 2 ? int(c.level + 40 * c.noise) : int(c.level - 40 * c.noise));  // noisy
      s.set(b, 1203, int(c.level + 30 * c.noise));        // hot
      s.set(b, 3999, b == 7 ? full : int(c.level));       // saturates once
    }
    s.set(4, 2222, 0);  // dead once
    slice out;
    dm_init_slice(&out);
    std::vector<int32_t> flags(size_t(s.pixels()));
    CapturePrintf cap;
    ASSERT_EQ(cam_bad_pix_stats(&s.f, &out, flags.data()), 0) << cap.text();
    const std::string ref = s.numpy();
    std::istringstream in(ref);
    std::string word;
    double mm, sm, mr, sr;
    in >> word >> mm >> sm >> mr >> sr;
    ASSERT_EQ(word, "stats");
    char stats[128];
    std::snprintf(stats, sizeof stats, "%12s%12.2f%12.2f\n%12s%12.2f%12.2f\n", "mean|", mm, sm, "range|", mr, sr);
    EXPECT_NE(cap.text().find(stats), std::string::npos) << cap.text() << "\nnumpy:\n" << stats;
    std::vector<std::pair<int, int>> want;
    for (int x, y, f; in >> x >> y >> f;) want.push_back({x + y * s.f.stored.width, f});
    ASSERT_EQ(out.count, int32_t(want.size())) << ref << cap.text();
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(out.items[k].x + out.items[k].y * s.f.stored.width, want[k].first) << k;
      EXPECT_EQ(flags[size_t(want[k].first)], want[k].second) << "pixel " << want[k].first;
    }
    // The planted kinds that stand out of this noise are among them, and the report names them (a
    // stuck pixel's range of 0 is not below a lower limit of 0).
    for (const char* name : {" RANGE_HI", " MEAN_HI", " SATURATED", " CLIP0"})
      EXPECT_NE(cap.text().find(name), std::string::npos) << name;
    EXPECT_NE(cap.text().find("(  20,   6)"), std::string::npos) << "the noisy pixel's position";
    dm_free_slice(&out);
  }
}

TEST(CameraPixelStats, ClippingBoundaryAndTheReport) {
  // 4000 pixels: 0.05 % is 2 pixels. Two dead pixels still give statistics, three give only saturation.
  for (int dead : {2, 3}) {
    SCOPED_TRACE(dead);
    Stack s(80, 50, 12, 2, 10);
    s.dark(300, 3, 11);
    for (int k = 0; k < dead; ++k) s.set(3, 100 + 10 * k, 0);
    s.set(5, 7, 1023);
    slice out;
    dm_init_slice(&out);
    CapturePrintf cap;
    ASSERT_EQ(cam_bad_pix_stats(&s.f, &out), 0);
    const bool heavy = dead == 3;
    EXPECT_EQ(cap.text().find("Clip0!!!\n") != std::string::npos, heavy) << cap.text();
    EXPECT_EQ(cap.text().find("       mean|        0.00        0.00\n") != std::string::npos, heavy) << cap.text();
    // Heavy clipping flags only the saturated pixel.
    if (heavy) {
      ASSERT_EQ(out.count, 1);
      EXPECT_EQ(out.items[0].x, 7);
      EXPECT_NE(cap.text().find(" SATURATED\n"), std::string::npos);
      EXPECT_EQ(cap.text().find(" CLIP0"), std::string::npos);
    } else {
      EXPECT_GE(out.count, dead + 1);
    }
    EXPECT_EQ(cap.text().rfind("\n------------------------------------\n", 0), 0u) << cap.text();
    dm_free_slice(&out);
  }
  // A clean stack: the report ends after the second dashed line.
  Stack clean(80, 50, 8, 2, 12);
  clean.dark(500, 0.4, 3);
  slice out;
  dm_init_slice(&out);
  CapturePrintf cap;
  ASSERT_EQ(cam_bad_pix_stats(&clean.f, &out), 0);
  if (out.count == 0) {
    const std::string tail = "------------------------------------\n";
    EXPECT_EQ(cap.text().substr(cap.text().size() - tail.size()), tail);
  }
  Stack big(8, 4, 1001, 1, 8);
  EXPECT_EQ(cam_bad_pix_stats(&big.f, &out), ERR_PARAM_OUT_OF_RANGE);
  EXPECT_EQ(out.count, 0);
  dm_free_slice(&out);
}

// The limits straight on the per-pixel maps: pixels 2 inside and 2 outside each limit; range probes carry a negative mean
// and mean probes a lowest of 0, so each stays out of the other statistic.
TEST(CameraPixelStats, RangeAndMeanLimitsOnTheMaps) {
  QuietMaps m;
  auto& [fb, lowest, highest, mean] = m;
  const struct {
    int pixel, range;
    float mean;
    int32_t flags;  // of the range and mean bits
  } probes[] = {
      {10, 28, -1010, CAM_PIX_RANGE_LO}, {12, 32, -1010, 0}, {14, 88, -1010, 0}, {16, 92, -1010, CAM_PIX_RANGE_HI},
      {20, -1, 978, CAM_PIX_MEAN_LO},    {22, -1, 982, 0},   {24, -1, 1053, 0}, {26, -1, 1057, CAM_PIX_MEAN_HI},
      {28, -1, 0, 0},  // a mean of 0 is no MEAN_LO
  };
  for (const auto& p : probes) {
    if (p.range >= 0)
      highest[size_t(p.pixel)] = 1000 + p.range;
    else
      lowest[size_t(p.pixel)] = 0;
    mean[size_t(p.pixel)] = p.mean;
  }
  slice out;
  dm_init_slice(&out);
  std::vector<int32_t> flags(QuietMaps::kN);
  CapturePrintf cap;
  ASSERT_EQ(cam_bad_pix_classify(&fb, lowest.data(), highest.data(), mean.data(), &out, flags.data()), 0);
  constexpr int32_t kLimitBits = CAM_PIX_RANGE_LO | CAM_PIX_RANGE_HI | CAM_PIX_MEAN_LO | CAM_PIX_MEAN_HI;
  for (const auto& p : probes) {
    EXPECT_EQ(flags[size_t(p.pixel)] & kLimitBits, p.flags) << "pixel " << p.pixel;
    EXPECT_EQ((flags[size_t(p.pixel)] & CAM_PIX_CLIP0) != 0, p.range < 0) << "pixel " << p.pixel;
  }
  EXPECT_EQ(out.count, 7);  // the four flagged probes and the three mean probes with a lowest of 0
  dm_free_slice(&out);
}

// Heavy clipping needs strictly more than 0.05 % of the pixels, dead or saturated: 10 of 20000 is
// not, 11 is (and then no statistics are made).
TEST(CameraPixelStats, HeavyClippingStartsAboveTheTwentiethOfAPercent) {
  for (const bool saturated : {false, true})
    for (int clipped : {10, 11}) {
      SCOPED_TRACE(testing::Message() << (saturated ? "saturated " : "dead ") << clipped);
      QuietMaps m;
      auto& [fb, lowest, highest, mean] = m;
      for (int k = 0; k < clipped; ++k) (saturated ? highest : lowest)[size_t(100 + 7 * k)] = saturated ? 4095 : 0;
      slice out;
      dm_init_slice(&out);
      CapturePrintf cap;
      ASSERT_EQ(cam_bad_pix_classify(&fb, lowest.data(), highest.data(), mean.data(), &out, nullptr), 0);
      const bool heavy = clipped == 11;
      EXPECT_EQ(cap.text().find("       mean|        0.00        0.00\n") != std::string::npos, heavy) << cap.text();
      EXPECT_EQ(cap.text().find("Clip0!!!\n") != std::string::npos, heavy && !saturated) << cap.text();
      EXPECT_EQ(out.count, heavy && !saturated ? 0 : clipped);  // heavy clipping flags saturation only
      dm_free_slice(&out);
    }
}

TEST(CameraPixelStats, FloatStatisticsCountOnlyInsideTheBounds) {
  const float v[] = {1, 2, 3, 0, std::nanf(""), 3.4028235e38f, 6};
  const float zero = 0, none = 3.4028235e38f;
  int64_t count = 0;
  double mn, mx, mean, sd;
  EXPECT_TRUE(flt_ary_stats(v, 7, &zero, &none, &count, &mn, &mx, &mean, &sd));
  EXPECT_EQ(count, 4);
  EXPECT_EQ(mn, 1);
  EXPECT_EQ(mx, 6);
  EXPECT_DOUBLE_EQ(mean, 3);
  EXPECT_DOUBLE_EQ(sd, std::sqrt((1 + 4 + 0 + 9) / 3.0));  // numpy: np.std([1, 2, 3, 6], ddof=1)
  EXPECT_FALSE(flt_ary_stats(v, 1, &zero, &none, &count, nullptr, nullptr, &mean, &sd));
  EXPECT_EQ(sd, HUGE_VAL);
  EXPECT_TRUE(flt_ary_stats(v, 1, nullptr, nullptr, &count, nullptr, nullptr, &mean, nullptr));
  EXPECT_FALSE(flt_ary_stats(v + 3, 1, &zero, nullptr, &count, &mn, nullptr, nullptr, nullptr));
  EXPECT_EQ(mn, HUGE_VAL);
}

}  // namespace camera_pixel_stats_test
