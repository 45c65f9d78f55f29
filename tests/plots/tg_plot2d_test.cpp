// Two-dimensional plots: the data window and its margins, the axes drawn into a memory device,
// traces with gaps, and the hit tests.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <vector>
#include <string>

#include "core/errors.h"
#include "plots/gkernel/gdevice.h"
#include "plots/gkernel/gprimitives.h"
#include "plots/tidegraph/tg_plot2d.h"
#include "test_data.h"

namespace tg_plot2d_test {

namespace {

constexpr float kGap = 3.4028235e38f;

class Plot2d : public ::testing::Test {
 protected:
  void SetUp() override {
    tg_set_distr_curve(0);
    colors_.window_background = 3;
    colors_.plot_background = 5;
    colors_.axis_color = 7;
    colors_.text_color = 9;
    colors_.data_color = 11;
  }
  void TearDown() override {
    tg_set_distr_curve(0);
    for (int d = 0; d < kDeviceCount; ++d) gclose(d);
  }
  int open(int w, int h) {
    const int dev = gopen("/dev/null", 0, "SMDpixel", 4, 8);
    const int32_t size[2] = {w, h};
    gescape_out out{1, nullptr, 0};
    gescape(dev, SMD_DEFINE_XY, size, &out);
    w_ = w, h_ = h;
    return dev;
  }
  // Pixel (column, row counted from the bottom) of the 8-bit surface.
  int pixel(int dev, int col, int row) const {
    const int stride = (w_ + 3) & ~3;
    return gdev_pixels(dev)[size_t(row) * stride + col];
  }
  tg_colors colors_{};
  int w_ = 0, h_ = 0;
};

TEST_F(Plot2d, DataWindowGrowsByMarginsScaledForTheAspect) {
  // Worked independently from the margin fractions and the aspect factors.
  struct Case {
    double aspect;
    int16_t distr;
    double range[4], ll[2], ur[2];
  } cases[] = {
      {1, 0, {0, 0, 10, 5}, {-4.0, -1.15}, {11.4, 5.45}},
      {0.75, 0, {-2, 1, 6, 3}, {-4.88, 0.4786666666666667}, {7.008, 3.204}},
      {2, 1, {0, 0, 100, 1}, {-44.8, -0.161}, {136.4, 1.063}},
      // A wide plot (aspect 0.18, where 1 - 0.3 (1/a - 1) would be negative) keeps the x factor
      // of aspect 1/3, 0.4; its y factor 1 + 0.4 (1/0.18 - 1) = 2.8222...
      {0.18, 0, {0, 0, 10, 1}, {-1.6, -0.23 * (1 + 0.4 * (1 / 0.18 - 1))}, {10.56, 1 + 0.09 * (1 + 0.4 * (1 / 0.18 - 1))}},
      // A tall one (aspect 6) likewise keeps the y factor 0.4; x factor 1 + 0.4 x 5 = 3.
      {6, 0, {0, 0, 1, 10}, {-1.2, -0.92}, {1.42, 10.36}},
  };
  for (const Case& c : cases) {
    tg_set_distr_curve(c.distr);
    double ll[2], ur[2];
    tg_plot_window(c.aspect, c.range[0], c.range[1], c.range[2], c.range[3], ll, ur);
    EXPECT_NEAR(ll[0], c.ll[0], 1e-9) << c.aspect;
    EXPECT_NEAR(ll[1], c.ll[1], 1e-9) << c.aspect;
    EXPECT_NEAR(ur[0], c.ur[0], 1e-9) << c.aspect;
    EXPECT_NEAR(ur[1], c.ur[1], 1e-9) << c.aspect;
  }
  tg_set_distr_curve(0);
  // Mode 1 widens {0.3, 9.7} to {0, 10} before the margins.
  const int dev = open(100, 100);
  float ll[2], ur[2];
  ASSERT_EQ(tg_init_plot_2d(dev, 1, 0.3, 0, 9.7, 1, 1, 0, 5, 2, "%g", "%g", nullptr, nullptr, nullptr, &colors_, 0,
                            ll, ur),
            0);
  EXPECT_FLOAT_EQ(ll[0], -4.0f);
  EXPECT_FLOAT_EQ(ur[0], 11.4f);
}

// The axis numbers' height: c = 1 - 0.293 (a - 1) for a >= 1, else 1 + 0.414 (1/a - 1), times
// 0.05 ys, or with the percentage axis 0.04 ys below aspect 0.9, 0.035 ys + 0.032 xs from 1, else 0.03 ys.
TEST_F(Plot2d, AxisTextHeightFollowsTheAspectAndThePercentageAxis) {
  const double xs = 10, ys = 5;
  auto c = [](double a) { return a >= 1 ? 1 - 0.293 * (a - 1) : 1 + 0.414 * (1 / a - 1); };
  const struct {
    double aspect;
    int16_t distr;
    double height;
  } cases[] = {
      {1, 0, 0.05 * ys},
      {2, 0, c(2) * 0.05 * ys},
      {0.5, 0, c(0.5) * 0.05 * ys},
      {0.89, 1, c(0.89) * 0.04 * ys},
      {0.9, 1, c(0.9) * 0.03 * ys},
      {0.99, 1, c(0.99) * 0.03 * ys},
      {1, 1, 0.035 * ys + 0.032 * xs},
      {1.5, 1, c(1.5) * (0.035 * ys + 0.032 * xs)},
  };
  for (const auto& k : cases) {
    tg_set_distr_curve(k.distr);
    const int dev = open(120, 90);
    ASSERT_EQ(tg_init_plot_2d(dev, k.aspect, 0, 0, xs, ys, 0, 0, 3, 3, "%g", "%g", nullptr, nullptr, nullptr,
                              &colors_, 1, nullptr, nullptr),
              0);
    EXPECT_NEAR(gdev_get(dev)->char_height, k.height, 1e-5) << k.aspect << " " << k.distr;
    gclose(dev);
  }
}

TEST_F(Plot2d, BadRangesAnswerBadParamAndDrawNothing) {
  const int dev = open(40, 30);
  clear_view_surface(dev);
  const double ranges[2][4] = {{1, 0, 1, 2}, {0, 2, 1, 2}};
  for (const double* r : ranges) {
    EXPECT_EQ(tg_init_plot_2d(dev, 1, r[0], r[1], r[2], r[3], 0, 0, 3, 3, "%g", "%g", "t", nullptr, "y", &colors_,
                              1, nullptr, nullptr),
              ERR_BAD_PARAM);
  }
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 40; ++col) ASSERT_EQ(pixel(dev, col, row), 0);
  // One tick cannot span a widened axis.
  EXPECT_EQ(tg_init_plot_2d(dev, 1, 0, 0, 1, 1, 1, 0, 1, 3, "%g", "%g", nullptr, nullptr, nullptr, &colors_, 1,
                            nullptr, nullptr),
            ERR_BAD_PARAM);
}

TEST_F(Plot2d, AxesTicksAndPlotAreaLandWhereTheWindowPutsThem) {
  const int W = 200, H = 150;
  const int dev = open(W, H);
  const double aspect = 0.75, xmin = 0, xmax = 10, ymin = 0, ymax = 5;
  ASSERT_EQ(tg_init_plot_2d(dev, aspect, xmin, ymin, xmax, ymax, 0, 0, 6, 6, "%g", "%g", nullptr, nullptr, nullptr,
                            &colors_, 1, nullptr, nullptr),
            0);
  // Expected pixel of a data point: the data window spread over the surface, with the kernel's
  // rounding (a quarter pixel added, then truncated).
  const double fx = 0.9, fy = 1 + 0.4 / 3;
  const double llx = xmin - 0.4 * fx * 10, lly = ymin - 0.23 * fy * 5;
  const double urx = xmax + 0.14 * fx * 10, ury = ymax + 0.09 * fy * 5;
  auto col = [&](double x) { return int((x - llx) * W / (urx - llx) + 0.25); };
  auto row = [&](double y) { return int((y - lly) * H / (ury - lly) + 0.25); };

  EXPECT_EQ(pixel(dev, 0, 0), colors_.window_background);
  EXPECT_EQ(pixel(dev, col(5), row(2.5)), colors_.plot_background);
  EXPECT_EQ(pixel(dev, W - 1, H - 1), colors_.window_background);
  // Y axis line left of the data, its major tick at the top reaching x min - 0.06 fx xs.
  const double xa = xmin - 0.03 * fx * 10, xt = xmin - 0.06 * fx * 10;
  EXPECT_EQ(pixel(dev, col(xa), row(2.5)), colors_.axis_color);
  EXPECT_EQ(pixel(dev, col(xt) + 1, row(5)), colors_.axis_color);
  // Steps of 1 take 4 minor divisions: a short tick at 0.25, none between the ticks' ends.
  EXPECT_EQ(pixel(dev, col(xa) - 1, row(0.25)), colors_.axis_color);
  EXPECT_NE(pixel(dev, col(xt) + 1, row(0.25)), colors_.axis_color);
  EXPECT_NE(pixel(dev, col(xa) - 1, row(0.125)), colors_.axis_color);
  // X axis line below the data.
  const double ya = ymin - 0.035 * fy * 5;
  EXPECT_EQ(pixel(dev, col(5), row(ya)), colors_.axis_color);

  // A trace broken by a point without data: drawn up to the gap, not across it.
  flt_pnt2 pts[] = {{1, 1}, {5, 1}, {7, kGap}, {9, 4}};
  flt_pnt2_ary curve{4, 4, pts};
  ASSERT_EQ(tg_do_plot_2d_trace(dev, &curve, &colors_, 0), 0);
  EXPECT_EQ(pixel(dev, col(3), row(1)), colors_.data_color);
  EXPECT_NE(pixel(dev, col(7), row(2.5)), colors_.data_color);
  EXPECT_NE(pixel(dev, col(7), row(1)), colors_.data_color);
}

TEST_F(Plot2d, PictureMatchesTheIndependentModel) {
  // tools/plot2d_golden.py works the picture out from the plot's rules (text left out: pixels in
  // the text colour are not compared).
  std::ifstream f(std::string(TS_TEST_DATA) + "/plots/plot2d.txt");
  std::string word;
  int W = 0, H = 0, ticks = 0;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  f >> word >> W >> H >> xmin >> ymin >> xmax >> ymax >> ticks >> word;
  ASSERT_EQ(word, "trace");
  std::vector<flt_pnt2> pts(5);
  for (flt_pnt2& p : pts) f >> p.x >> p.y;
  std::vector<int> want;
  for (std::string b; f >> b;) want.push_back(std::stoi(b, nullptr, 16));
  ASSERT_EQ(want.size(), size_t(W * H));
  const int dev = open(W, H);
  ASSERT_EQ(tg_init_plot_2d(dev, double(H) / W, xmin, ymin, xmax, ymax, 2, 0, 0, ticks, "%g", "%g", "Title", nullptr,
                            "y", &colors_, 1, nullptr, nullptr),
            0);
  flt_pnt2_ary curve{5, 5, pts.data()};
  ASSERT_EQ(tg_do_plot_2d_trace(dev, &curve, &colors_, 0), 0);
  int compared = 0, differ = 0;
  std::string where;
  for (int row = 0; row < H; ++row)
    for (int col = 0; col < W; ++col) {
      const int got = pixel(dev, col, row);
      if (got == colors_.text_color) continue;
      ++compared;
      if (got != want[size_t(row * W + col)]) {
        ++differ;
        where += " (" + std::to_string(col) + "," + std::to_string(row) + ")";
      }
    }
  EXPECT_GT(compared, W * H * 9 / 10);
  EXPECT_EQ(differ, 0) << where;
}

TEST_F(Plot2d, TraceVerticesMoveAcrossGaps) {
  struct Case {
    std::string name;
    std::vector<flt_pnt2> in;
    std::vector<float> out;
  } cases[] = {
      {"all without data", {{1, kGap}, {2, kGap}}, {0, 0, 0, 0, 0, 0}},
      {"lone point between gaps", {{1, kGap}, {2, 3}, {4, kGap}}, {0, 0, 0, 2, 3, 0, 2, 3, 1}},
      {"gap breaks the line", {{1, 1}, {2, 2}, {3, kGap}, {4, 4}}, {1, 1, 0, 2, 2, 1, 2, 2, 1, 4, 4, 0}},
  };
  for (Case& c : cases) {
    flt_pnt2_ary a{int32_t(c.in.size()), int32_t(c.in.size()), c.in.data()};
    std::vector<float> got(c.in.size() * 3, -1);
    tg_trace_vertices(&a, got.data());
    EXPECT_EQ(got, c.out) << c.name;
  }
}

TEST(Plot2dHits, NearSegmentAndApproximateDistance) {
  // Inside the ellipse with foci at the ends: |AB| + tol > |PA| + |PB|.
  EXPECT_EQ(tg_near_segment(0, 0, 10, 0, 5, 0.5, 0.1), 1);  // 10.1 > 10.0499
  EXPECT_EQ(tg_near_segment(0, 0, 10, 0, 5, 1, 0.1), 0);    // 10.1 < 10.198
  EXPECT_EQ(tg_near_segment(0, 0, 10, 0, 12, 0, 3), 0);     // 13 < 14
  struct {
    int x1, y1, x2, y2, d;
  } cases[] = {{0, 0, 3, 4, 6}, {0, 0, 10, 0, 10}, {5, 5, 0, 0, 8}, {0, 0, -7, 3, 9}};
  for (auto c : cases) EXPECT_EQ(tg_approx_distance(c.x1, c.y1, c.x2, c.y2), c.d);
}

}  // namespace

}  // namespace tg_plot2d_test
