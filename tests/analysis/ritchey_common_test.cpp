// The Ritchey-Common test of a flat: orientation and padding of maps, the pupil-to-surface mapping,
// the rim measurements and the two-angle procedure. The measured maps come from a numpy forward
// model of the test, so the procedure's answers are checked against the flat that was put in.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/ritchey_common.h"
#include "core/errors.h"
#include "core/map/matrix_fill.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file_header.h"
#include "support/capture_printf.h"
#include "support/counting_alloc.h"
#include "support/plane_residual.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace ritchey_common_test {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Map {
  datamat m{};
  Map() = default;
  explicit Map(windowInfo w, int32_t fill = kNoData) { reset(w, fill); }
  void reset(windowInfo w, int32_t fill = kNoData) {
    dm_free_data(&m);
    m.window = w;
    EXPECT_EQ(dm_alloc_data(&m), 0);
    mt_fill(&m, fill);
  }
  Map(const Map&) = delete;
  ~Map() { dm_free_data(&m); }
  int32_t& at(int x, int y) { return m.matrix[(y - m.window.y) * m.window.width + (x - m.window.x)]; }
  bool inside(int x, int y) const {
    const windowInfo& w = m.window;
    return x >= w.x && y >= w.y && x < w.x + w.width && y < w.y + w.height;
  }
};

// The measured maps: tools/ritchey_common_reference.py models the test in numpy (the pupil point
// of each flat point and the 2 h cos i path of its height) and writes them once per run.
const std::string& model_dir() {
  static TempDir* dir = [] {
    auto* d = new TempDir;
    const std::string tools = std::string(TS_TEST_DATA) + "/../../tools/ritchey_common_reference.py";
    const std::string said = run_shell("/usr/bin/python3 " + tools + " " + d->path());
    EXPECT_EQ(said, "");
    return d;
  }();
  return dir->path();
}

void load(const std::string& name, Map* out) {
  std::ifstream in(model_dir() + "/" + name + ".txt");
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(in >> x >> y >> w >> h) << name;
  out->reset(windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)});
  for (int i = 0; i < w * h; ++i) ASSERT_TRUE(in >> out->m.matrix[i]) << name;
}

// The model's parameters: diameter, distance, pixel size, and the flat it puts in.
constexpr double kD = 60, kL = 600, kScale = 0.5;
double surface(double X, double Y) {
  const double u = X / 30, v = Y / 30;
  return 120 * (u * u - v * v) + 80 * u * v + 60 * v + 25;
}

TEST(RitcheyCommonGeometry, PaddingAndOrientationRoundTrips) {
  Map m(windowInfo{0, 5, 10, 10}, 7);
  m.at(0, 5) = 1, m.at(9, 14) = 2;
  rc_pad_map(&m.m);
  const windowInfo& w = m.m.window;
  EXPECT_EQ(std::vector<int>({w.x, w.y, w.width, w.height}), std::vector<int>({0, 4, 12, 12}));
  EXPECT_EQ(m.at(0, 5), 1);
  EXPECT_EQ(m.at(9, 14), 2);
  EXPECT_EQ(m.at(5, 10), 7);
  EXPECT_EQ(m.at(10, 5), kNoData);
  EXPECT_EQ(m.at(3, 4), kNoData);
  EXPECT_EQ(m.at(3, 15), kNoData);

  for (char letter : std::string("ENWSenws")) {
    SCOPED_TRACE(std::string(1, letter));
    Map src(windowInfo{2, 1, 5, 3});
    for (int y = 1; y < 4; ++y)
      for (int x = 2; x < 7; ++x) src.at(x, y) = 10 * y + x;
    Map frame(src.m.window, 0), back(src.m.window, 0);
    ASSERT_EQ(rc_orient(&src.m, &frame.m, letter), 0);
    const bool turned = std::toupper(letter) == 'E' || std::toupper(letter) == 'W';
    EXPECT_EQ(frame.m.window.width, turned ? 3 : 5);
    if (std::toupper(letter) == 'N') {
      EXPECT_EQ(frame.at(2, 1), src.at(2, 3));  // rows reversed
    }
    if (std::toupper(letter) == 'S') {
      EXPECT_EQ(frame.at(4, 2), src.at(4, 2));
    }
    ASSERT_EQ(rc_orient_back(&frame.m, &back.m, letter), 0);
    const windowInfo& b = back.m.window;
    EXPECT_EQ(std::vector<int>({b.x, b.y, b.width, b.height}), std::vector<int>({2, 1, 5, 3}));
    EXPECT_EQ(std::vector<int32_t>(back.m.matrix, back.m.matrix + 15), std::vector<int32_t>(src.m.matrix, src.m.matrix + 15));
  }
  Map a(windowInfo{0, 0, 3, 3}, 1), b(windowInfo{0, 0, 4, 3}, 2);
  EXPECT_EQ(rc_orient(&a.m, &b.m, 'S'), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(rc_orient(&a.m, &b.m, 'Q'), 0);
  EXPECT_EQ(b.at(0, 0), 2);
}

TEST(RitcheyCommonGeometry, PupilTermsAndTheMappingAtNormalIncidence) {
  Map tmpl(windowInfo{10, 20, 40, 30});
  for (int y = 25; y < 45; ++y)
    for (int x = 15; x < 45; ++x) tmpl.at(x, y) = 1;
  Map out(tmpl.m.window, -5);
  rc_pupil_term(&tmpl.m, 10000, 0, 0, 0, 30, 35, &out.m);
  EXPECT_EQ(out.at(15, 25), 10000);
  EXPECT_EQ(out.at(44, 44), 10000);
  EXPECT_EQ(out.at(12, 22), -5);  // no template value: untouched
  rc_pupil_term(&tmpl.m, 3, -2, 5, 0.25, 30.5, 35, &out.m);
  // dx = -10.5, dy = 7: 0.25 (110.25 + 49) + 21 + 3 + 35 + 0.5
  EXPECT_EQ(out.at(20, 42), int32_t(0.25 * (110.25 + 49) + 21 + 3 + 35 + 0.5));

  // A linear pupil at theta 0 maps pixel for pixel, shifted by (cx - fx, cy - fy), divided by
  // 2 cos(i) = 2 L / sqrt(xp^2 + yp^2 + L^2).
  const double L = 400, scale = 0.5, cx = 30, cy = 35, fx = 24, fy = 27;
  Map pupil(tmpl.m.window);
  for (int y = 25; y < 45; ++y)
    for (int x = 15; x < 45; ++x) pupil.at(x, y) = 1000 * x + 37 * y;
  Map surface(windowInfo{0, 0, 60, 50}, 0);
  ASSERT_EQ(pupil_to_surface(&pupil.m, cx, cy, scale, L, 0, &surface.m, fx, fy), 0);
  EXPECT_EQ(pupil.m.rows, nullptr);
  int checked = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x) {
      const double px = x + cx - fx, py = y + cy - fy;
      const bool has = px >= 15 && px <= 44 && py >= 25 && py <= 44;
      const int32_t v = surface.at(x, y);
      if (!has) {
        EXPECT_EQ(v, kNoData) << x << "," << y;
        continue;
      }
      if (v == kNoData) continue;  // outside the N x N square the mapping fills
      const double xp = (x - fx) * scale, yp = (y - fy) * scale;
      const double expected = (1000 * px + 37 * py) * std::sqrt(xp * xp + yp * yp + L * L) / (2 * L);
      EXPECT_NEAR(v, expected, 1.0) << x << "," << y;
      ++checked;
    }
  EXPECT_GT(checked, 500);

  // A surface map narrower than the pupil's data: the message, 1, and no values.
  Map small(windowInfo{0, 0, 20, 20}, 3);
  CapturePrintf cap;
  EXPECT_EQ(pupil_to_surface(&pupil.m, cx, cy, scale, L, 0, &small.m, 0, 0), 1);
  EXPECT_EQ(cap.text(), "Check settings. Zoom OUT or check angle of tilt\n");
  EXPECT_EQ(small.at(10, 10), kNoData);
  Map empty(tmpl.m.window);
  EXPECT_EQ(pupil_to_surface(&empty.m, cx, cy, scale, L, 0, &surface.m, fx, fy), ERR_ALL_BAD_DATA);
}

// The mapping makes a row table for the pupil only when the map has none, and one for the
// surface square: with the allocator failing after the first allocation, a pupil with its own
// table still maps, one without refuses with the allocation message.
TEST(RitcheyCommonGeometry, TheMappingMakesAPupilTableOnlyWhenItHasNone) {
  Map pupil(windowInfo{0, 0, 9, 9}, 400);
  std::vector<int32_t*> rows(9);
  for (int y = 0; y < 9; ++y) rows[size_t(y)] = pupil.m.matrix + y * 9;
  for (const bool has_rows : {true, false}) {
    SCOPED_TRACE(has_rows);
    pupil.m.rows = has_rows ? rows.data() : nullptr;
    Map surface(windowInfo{0, 0, 20, 20}, 0);
    CapturePrintf cap;
    int answer = -1;
    {
      CountingAllocator alloc;
      alloc.fail_after(1);
      answer = pupil_to_surface(&pupil.m, 4, 4, 0.5, 1e4, 0, &surface.m, 10, 10);
    }
    EXPECT_EQ(answer, has_rows ? 0 : 1);
    EXPECT_EQ(cap.text(), has_rows ? "" : "pupil_to_surface() can't allocate memory\n ");
    EXPECT_EQ(pupil.m.rows, has_rows ? rows.data() : nullptr);
    if (has_rows) {
      EXPECT_EQ(surface.at(10, 10), 200);  // 400 / (2 cos 0)
    }
  }
  pupil.m.rows = nullptr;
}

// Beside a hole the position between pixels has three valid neighbours of four: the mapped
// surface still holds the plane through them, which for a linear pupil is the pupil's own value.
TEST(RitcheyCommonGeometry, PixelsBesideAHoleKeepTheirValues) {
  const double L = 1e4, scale = 0.5, cx = 4.5, cy = 4.5, fx = 10, fy = 10;
  Map pupil(windowInfo{0, 0, 9, 9});
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) pupil.at(x, y) = 1000 * x + 37 * y;
  pupil.at(4, 4) = kNoData;
  Map surface(windowInfo{0, 0, 20, 20}, 0);
  ASSERT_EQ(pupil_to_surface(&pupil.m, cx, cy, scale, L, 0, &surface.m, fx, fy), 0);
  // Surface pixel x maps to pupil position x + cx - fx: 9 and 10 to 3.5 and 4.5, around the hole.
  for (int y : {9, 10})
    for (int x : {9, 10}) {
      const double px = x + cx - fx, py = y + cy - fy, xp = (x - fx) * scale, yp = (y - fy) * scale;
      const double expected = (1000 * px + 37 * py) * std::sqrt(xp * xp + yp * yp + L * L) / (2 * L);
      EXPECT_NEAR(surface.at(x, y), expected, 1.0) << x << "," << y;
    }
}

TEST(RitcheyCommonMeasurements, ScaleAngleAndCentreOfTheRim) {
  for (int theta_deg : {0, 25, 45}) {
    SCOPED_TRACE(theta_deg);
    const double theta = theta_deg * kPi / 180;
    Map camera;
    load("rim_" + std::to_string(theta_deg), &camera);
    // The rim's outline lies a pixel outside the data on each side: 2 pixels on 120.
    double scale = 0;
    Map frame(camera.m.window);
    ASSERT_EQ(rc_orient(&camera.m, &frame.m, 'S'), 0);
    rc_pad_map(&frame.m);
    ASSERT_EQ(rc_lateral_scale(&frame.m, &scale, kD, kL, theta), 0);
    EXPECT_NEAR(scale, kScale, kScale * 0.025);
    // The same outline at normal incidence: the angle only corrects the width for the perspective,
    // by 1 / sqrt(1 - (D sin(theta) / 2L)^2).
    double flat = 0;
    ASSERT_EQ(rc_lateral_scale(&frame.m, &flat, kD, kL, 0), 0);
    const double s = kD * std::sin(theta) / (2 * kL);
    EXPECT_NEAR(scale / flat, 1 / std::sqrt(1 - s * s), 1e-12);
    double measured = -1;
    ASSERT_EQ(rc_measure_angle(&camera.m, 'S', kL, &measured, kD), 0);
    // At normal incidence the image is a circle whose height and width come from fits to arcs of
    // different lengths: the angle's cosine lands just above 1, and the application's check
    // refuses the not-a-number it gives. Tilted, the angle is within the check's degree.
    if (theta_deg > 0) {
      EXPECT_NEAR(measured * 180 / kPi, theta_deg, 1.0);
    }
    double x = 0, y = 0;
    ASSERT_EQ(rc_find_center(&camera.m, 'S', kL, theta, kD, &x, &y), 0);
    EXPECT_NEAR(x, 100, 0.5);
    EXPECT_NEAR(y, 120, 0.5);
  }
  // Fewer than 16 outline points: no pairs to fit, no width.
  Map dot(windowInfo{5, 5, 6, 6});
  dot.at(7, 7) = 1;
  double scale = 0.75;
  EXPECT_EQ(rc_lateral_scale(&dot.m, &scale, kD, kL, 0), 1);
  EXPECT_EQ(scale, 0.75);
}

// The centre is found in the test frame and reported in the camera frame of each orientation.
TEST(RitcheyCommonMeasurements, CentreInTheCameraFrameOfEachLetter) {
  Map test_frame;
  load("centre", &test_frame);  // 30 degrees, centre (90, 130)
  const windowInfo tw = test_frame.m.window;
  for (char letter : std::string("ENWS")) {
    SCOPED_TRACE(std::string(1, letter));
    Map camera(tw, 0);
    ASSERT_EQ(rc_orient_back(&test_frame.m, &camera.m, letter), 0);
    // Where the flat's centre pixel went: a pixel marked in a copy of the test frame.
    Map marked(tw, 0), marked_camera(tw, 0);
    marked.at(90, 130) = 1;
    ASSERT_EQ(rc_orient_back(&marked.m, &marked_camera.m, letter), 0);
    const windowInfo& cw = marked_camera.m.window;
    double ex = 0, ey = 0;
    for (int y = cw.y; y < cw.y + cw.height; ++y)
      for (int x = cw.x; x < cw.x + cw.width; ++x)
        if (marked_camera.at(x, y) == 1) ex = x, ey = y;
    double x = 0, y = 0;
    ASSERT_EQ(rc_find_center(&camera.m, letter, kL, 30 * kPi / 180, kD, &x, &y), 0);
    // E and W report the mirror about the origin plus the size, a pixel off the exact turn.
    EXPECT_NEAR(x, ex, 1.5);
    EXPECT_NEAR(y, ey, 1.5);
  }
}

// A disc seen square on, symmetric about (180.5, 259) in a camera window (100, 50, 300, 400): its
// fitted centre is that point in the test frame, and the camera-frame answer is the conversion
// written for each letter. A quarter turn -90 (E) puts camera (X, Y) at test frame
// (2 y0 + h - 1 - Y, X), so E's y = 2 y0 + h - x' lands one row past Y; +90 (W) puts it at
// (Y, 2 x0 + w - 1 - X), and W's x lands one column past X; N reverses the rows and back.
TEST(RitcheyCommonMeasurements, CentreConversionOfEachLetterIsExact) {
  constexpr double X = 180.5, Y = 259, r = 60;
  Map camera(windowInfo{100, 50, 300, 400});
  for (int y = 50; y < 450; ++y)
    for (int x = 100; x < 400; ++x)
      if ((x - X) * (x - X) + (y - Y) * (y - Y) <= r * r) camera.at(x, y) = 500;
  const struct {
    char letter;
    double x, y;
  } cases[] = {{'E', X, Y + 1}, {'e', X, Y + 1}, {'W', X + 1, Y}, {'N', X, Y}, {'n', X, Y}, {'S', X, Y}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter));
    double x = 0, y = 0;
    ASSERT_EQ(rc_find_center(&camera.m, c.letter, kL, 0, kD, &x, &y), 0);
    EXPECT_NEAR(x, c.x, 0.02);
    EXPECT_NEAR(y, c.y, 0.02);
  }
}

// One measurement turned into a surface map: the flat the numpy model put in comes back (piston and
// tilt apart, which follow the centre fit), on the camera's whole frame, and the scale measured
// from the rim goes into the data's lateral resolution.
TEST(RitcheyCommonMeasurements, TransformGivesTheFlatOfOneMeasurement) {
  Map test_frame;
  load("centre", &test_frame);  // 30 degrees, centre (90, 130), a test frame of 200 x 260
  const windowInfo tw = test_frame.m.window;
  constexpr int kW = 200, kH = 260;
  for (char letter : std::string("ENWS")) {
    SCOPED_TRACE(std::string(1, letter));
    const bool turned = letter == 'E' || letter == 'W';
    Map camera(tw, 0);
    ASSERT_EQ(rc_orient_back(&test_frame.m, &camera.m, letter), 0);
    dfAttr attr{};
    attr.camera_width = int16_t(turned ? kH : kW);
    attr.camera_height = int16_t(turned ? kW : kH);
    attr.lateral_res = -1;
    Map out(windowInfo{3, 4, 5, 6}, 0);
    ASSERT_EQ(rc_transform_map(&camera.m, letter, kL, 30, kD, &attr, &out.m, 0, 0), 0);
    const windowInfo& ow = out.m.window;
    EXPECT_EQ(std::vector<int>({ow.x, ow.y, ow.width, ow.height}),
              std::vector<int>({0, 0, attr.camera_width, attr.camera_height}));
    // The scale stored is the rim's, measured at the given angle on the padded test-frame copy.
    Map copy(camera.m.window, 0);
    ASSERT_EQ(rc_orient(&camera.m, &copy.m, letter), 0);
    rc_pad_map(&copy.m);
    double scale = 0;
    ASSERT_EQ(rc_lateral_scale(&copy.m, &scale, kD, kL, 30 * kPi / 180), 0);
    EXPECT_EQ(attr.lateral_res, float(scale));
    EXPECT_NEAR(scale, kScale, kScale * 0.025);
    // Back in the test frame the flat's centre sits in the middle of the map.
    Map surface_t(windowInfo{0, 0, kW, kH}, 0);
    ASSERT_EQ(rc_orient(&out.m, &surface_t.m, letter), 0);
    std::vector<std::array<double, 4>> err;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double Xs = (x - kW / 2.0) * scale, Ys = (y - kH / 2.0) * scale;
        if (Xs * Xs + Ys * Ys > 27 * 27) {
          continue;
        }
        ASSERT_NE(surface_t.at(x, y), kNoData) << x << "," << y;
        err.push_back({Xs, Ys, surface_t.at(x, y) - surface(Xs, Ys), 0});
      }
    ASSERT_GT(err.size(), 8000u);
    EXPECT_LT(std::sqrt(squares_about_plane(err) / double(err.size())), 1.5);  // the flat spans 400
  }
}

TEST(RitcheyCommonProcedure, RecoversTheFlatFromTwoAngles) {
  for (char letter : {'S', 'E'}) {
    SCOPED_TRACE(std::string(1, letter));
    const bool turned = letter == 'E';
    const int tw = 200, th = 240;  // the test frame
    dfAttr attr{};
    attr.camera_width = int16_t(turned ? th : tw);
    attr.camera_height = int16_t(turned ? tw : th);
    Map maps[2];
    for (int k = 0; k < 2; ++k) load(std::string("proc_") + letter + "_" + std::to_string(k + 1), &maps[k]);
    Map mean, half;
    testing::internal::CaptureStdout();
    CapturePrintf cap;
    ASSERT_EQ(rc_procedure(30, 55, kL, letter, kD, &maps[0].m, &maps[1].m, &attr, &mean.m, &half.m, 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sucsessful termination \n");
    EXPECT_EQ(cap.text().rfind("TIMING_START(0)\nTIMING_END(0)   ", 0), 0u) << cap.text();
    EXPECT_NE(cap.text().find(" s    Time for Ritchey Common procedure \n"), std::string::npos);
    const windowInfo& mw = mean.m.window;
    EXPECT_EQ(std::vector<int>({mw.x, mw.y, mw.width, mw.height}),
              std::vector<int>({0, 0, attr.camera_width, attr.camera_height}));
    const double scale = attr.lateral_res;
    EXPECT_NEAR(scale, kScale, kScale * 0.025);
    Map mean_t(mw, 0), half_t(mw, 0);
    ASSERT_EQ(rc_orient(&mean.m, &mean_t.m, letter), 0);
    ASSERT_EQ(rc_orient(&half.m, &half_t.m, letter), 0);
    // The flat's centre sits in the middle of the test-frame surface map. Its piston and tilt are
    // not measured: the surface images of pupil piston and tilt hardly differ between the two
    // angles, so the error is judged after its best plane is taken off.
    std::vector<std::array<double, 4>> err;  // X, Y, error, half difference
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        const double X = (x - tw / 2.0) * scale, Y = (y - th / 2.0) * scale;
        if (X * X + Y * Y > 27 * 27) continue;  // inside 90 % of the radius
        ASSERT_NE(mean_t.at(x, y), kNoData) << x << "," << y;
        err.push_back({X, Y, mean_t.at(x, y) - surface(X, Y), double(half_t.at(x, y))});
      }
    ASSERT_GT(err.size(), 2000u);
    double half2 = 0;
    for (const auto& e : err) half2 += e[3] * e[3];
    const double n = double(err.size());
    const double err2 = squares_about_plane(err);
    EXPECT_LT(std::sqrt(err2 / n), 2.0);  // the flat spans about 400 units
    EXPECT_LT(std::sqrt(half2 / n), 2.0);
  }
}

TEST(RitcheyCommonProcedure, RefusesEdgeDataAndUnequalRims) {
  dfAttr attr{};
  attr.camera_width = 200, attr.camera_height = 240;
  Map a, b;
  load("unequal_1", &a);
  load("unequal_2", &b);
  Map edge(windowInfo{0, 10, 50, 50}, 5);
  Map mean, half;
  CapturePrintf cap;
  testing::internal::CaptureStdout();
  EXPECT_EQ(rc_procedure(30, 50, kL, 'S', kD, &edge.m, &b.m, &attr, &mean.m, &half.m, 0, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "can't do if data present at camera frame's edge ");
  EXPECT_EQ(edge.m.window.width, 50);  // not padded
  // Each side of the 200 x 240 frame, for either map; one pixel in from it the test passes.
  const struct {
    windowInfo w;
    bool touches;
  } windows[] = {{{0, 10, 50, 50}, true},  {{10, 0, 50, 50}, true},  {{150, 10, 50, 50}, true},
                 {{10, 190, 50, 50}, true}, {{1, 10, 50, 50}, false}, {{10, 1, 50, 50}, false},
                 {{149, 10, 50, 50}, false}, {{10, 189, 50, 50}, false}};
  for (const auto& c : windows) {
    for (int which = 0; which < 2; ++which) {
      SCOPED_TRACE(testing::Message() << c.w.x << "," << c.w.y << " as map " << which + 1);
      Map probe(c.w, 5), other;
      load("unequal_2", &other);
      testing::internal::CaptureStdout();
      const int answer = which == 0 ? rc_procedure(30, 50, kL, 'S', kD, &probe.m, &other.m, &attr, &mean.m, &half.m, 0, 0)
                                    : rc_procedure(30, 50, kL, 'S', kD, &other.m, &probe.m, &attr, &mean.m, &half.m, 0, 0);
      const bool refused = testing::internal::GetCapturedStdout() == "can't do if data present at camera frame's edge ";
      EXPECT_EQ(refused, c.touches);
      if (c.touches) {
        EXPECT_EQ(answer, 1);
      }
    }
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(rc_procedure(28.6, 51.6, kL, 'S', kD, &a.m, &b.m, &attr, &mean.m, &half.m, 0, 0), 1);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.rfind("error in lateral calibration, ", 0), 0u) << said;
  EXPECT_NE(said.find(" horizontal pixels"), std::string::npos);

  // One rim at 30 and 55 degrees: its corrected widths N w(30) and N w(55), w = sqrt(1 - (D sin
  // theta / 2L)^2), differ by an amount the distance L sets; a difference of 5.1 pixels is refused,
  // one of 4.9 is not.
  Map frame;
  frame.reset(a.m.window);
  ASSERT_EQ(rc_orient(&a.m, &frame.m, 'S'), 0);
  double flat = 0;
  ASSERT_EQ(rc_lateral_scale(&frame.m, &flat, kD, kL, 0), 0);
  const double N = kD / flat;  // the rim's width in pixels, seen square on
  auto difference = [&](double L) {
    auto w = [&](double deg) {
      const double t = kD * std::sin(deg * kPi / 180) / (2 * L);
      return std::sqrt(1 - t * t);
    };
    return N * (w(30) - w(55));
  };
  for (const double target : {5.1, 4.9}) {
    SCOPED_TRACE(target);
    double lo = 40, hi = 2000;  // the difference falls as L grows
    for (int k = 0; k < 200; ++k) {
      const double mid = 0.5 * (lo + hi);
      (difference(mid) > target ? lo : hi) = mid;
    }
    ASSERT_NEAR(difference(lo), target, 1e-6);
    Map one, two;
    load("unequal_1", &one);
    load("unequal_1", &two);
    testing::internal::CaptureStdout();
    const int answer = rc_procedure(30, 55, lo, 'S', kD, &one.m, &two.m, &attr, &mean.m, &half.m, 0, 0);
    const std::string told = testing::internal::GetCapturedStdout();
    const bool refused = told.rfind("error in lateral calibration, ", 0) == 0;
    EXPECT_EQ(refused, target > 5) << told;
    if (refused) {
      EXPECT_EQ(answer, 1);
      // Both widths are told, the wider first (30 degrees), in printf's %f form.
      double e1 = 0, e2 = 0;
      int used = 0;
      ASSERT_EQ(std::sscanf(told.c_str(), "error in lateral calibration, %lf != %lf horizontal pixels%n", &e1, &e2, &used),
                2)
          << told;
      EXPECT_EQ(size_t(used), told.size()) << told;
      EXPECT_NEAR(e1 - e2, target, 0.01) << told;
      char shown[64];
      std::snprintf(shown, sizeof shown, "%f", e1);
      EXPECT_NE(told.find(std::string(", ") + shown + " != "), std::string::npos) << told;
    }
  }
}

TEST(RitcheyCommonProcedure, MaskedProductsAndTermRemoval) {
  Map a(windowInfo{1, 1, 3, 2}, 0), b(windowInfo{1, 1, 3, 2}, 0), c(windowInfo{1, 1, 3, 2});
  for (int i = 0; i < 6; ++i) a.m.matrix[i] = i + 1, b.m.matrix[i] = 10 * (i + 1);
  c.m.matrix[1] = c.m.matrix[4] = 0;
  double sum = -1;
  ASSERT_EQ(rc_masked_dot(&a.m, &b.m, &c.m, &sum), 0);
  EXPECT_DOUBLE_EQ(sum, 2 * 20 + 5 * 50);
  Map other(windowInfo{0, 1, 3, 2}, 0);
  // A mask, or a second map, on another window; the sum is left at 0.
  sum = -1;
  EXPECT_EQ(rc_masked_dot(&a.m, &b.m, &other.m, &sum), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(sum, 0);
  sum = -1;
  EXPECT_EQ(rc_masked_dot(&a.m, &other.m, &c.m, &sum), ERR_WINDOWS_MISMATCHED);
  EXPECT_EQ(sum, 0);
  // target -= trunc(0.5 a + 0.25 b) * factor where the target has a value
  Map target(windowInfo{1, 1, 3, 2}, 100);
  target.m.matrix[2] = kNoData;
  const double coefs[2] = {0.5, 0.25};
  const datamat* maps[2] = {&a.m, &b.m};
  ASSERT_EQ(rc_subtract_terms(&target.m, 2, -1, coefs, maps), 0);
  EXPECT_EQ(target.m.matrix[0], 100 + int32_t(0.5 * 1 + 0.25 * 10));
  EXPECT_EQ(target.m.matrix[3], 100 + int32_t(0.5 * 4 + 0.25 * 40));
  EXPECT_EQ(target.m.matrix[2], kNoData);
  EXPECT_EQ(rc_subtract_terms(&other.m, 2, 1, coefs, maps), ERR_WINDOWS_MISMATCHED);
}

}  // namespace

}  // namespace ritchey_common_test
