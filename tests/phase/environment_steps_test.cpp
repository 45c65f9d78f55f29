// The steps of the environment test on frames made here: the column sums against a direct sum,
// the fringe-count limits, the unwrapping and ramp removal, the modulated middle of a scan, the
// trend, the spectrum against numpy's FFT (tools/environment_spectrum_reference.py) and the two
// files as numpy.loadtxt reads them.
#include "phase/environment_test.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/frame_queue.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "support/capture_printf.h"
#include "support/run_shell.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "test_data.h"

namespace environment_steps_test {

namespace {

// Frames of width x height samples of elem bytes: value(frame, column, row).
struct Frames {
  fbmat fb;
  Frames(int width, int height, int frames, int elem, const std::function<double(int, int, int)>& value,
         int x0 = 0, int y0 = 0) {
    dm_init_fbmat(&fb);
    fb.elem_size = elem;
    fb.elem_res = elem == 1 ? 8 : 12;
    const windowInfo w{int16_t(x0), int16_t(y0), int16_t(width), int16_t(height)};
    EXPECT_EQ(dm_resize_fbmat(&fb, &w, frames, 0), 0);
    std::vector<void*> rows(static_cast<size_t>(height));
    for (int f = 0; f < frames; ++f) {
      mt_get_fb_rows(&fb, &w, f, rows.data());
      for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
          const double v = std::lround(value(f, x, r));
          if (elem == 1) static_cast<uint8_t*>(rows[size_t(r)])[x] = uint8_t(v);
          else static_cast<uint16_t*>(rows[size_t(r)])[x] = uint16_t(v);
        }
    }
  }
  ~Frames() { dm_free_fbmat(&fb); }
};

// Vertical fringes, `fringes` of them across the width, shifted by phase degrees.
std::function<double(int, int, int)> fringes(double count, int width, double phase = 0, double a = 1500,
                                             double b = 1000) {
  return [=](int, int x, int) { return a + b * std::cos(2 * M_PI * count * x / width - phase * M_PI / 180); };
}

int g_checks = 0, g_abort_at = 0;
int abort_at(void*) { return ++g_checks == g_abort_at; }

}  // namespace

// Each column's samples added over the strip's rows, 8- and 16-bit, from a window that does not
// start at the buffer's origin; the element sizes and frames it refuses, and a strip too wide
// for the sums.
TEST(EnvironmentSteps, ColumnSums) {
  auto value = [](int f, int x, int r) { return double((f * 7 + x * 3 + r * 11) % 200); };
  for (int elem : {1, 2}) {
    SCOPED_TRACE(elem);
    Frames s(37, 5, 3, elem, value, 6, 9);
    std::vector<int32_t> sums(37, -1);
    ASSERT_EQ(et_column_sums(&s.fb, 2, sums.data()), 0);
    for (int x = 0; x < 37; ++x) {
      int want = 0;
      for (int r = 0; r < 5; ++r) want += int(value(2, x, r));
      EXPECT_EQ(sums[size_t(x)], want) << x;
    }
    EXPECT_EQ(et_column_sums(&s.fb, 3, sums.data()), ERR_NOT_ENOUGH_DATA);
    s.fb.elem_size = 4;
    EXPECT_EQ(et_column_sums(&s.fb, 0, sums.data()), ERR_PARAM_OUT_OF_RANGE);
    s.fb.elem_size = elem;
  }
  Frames wide(kEtMaxColumns + 1, 1, 1, 1, value);
  std::vector<int32_t> sums(kEtMaxColumns + 1);
  EXPECT_EQ(et_column_sums(&wide.fb, 0, sums.data()), ERR_PARAM_OUT_OF_RANGE);
}

// The fringe count across a 512-column strip: 5 and just below 25 are taken (the peak's
// refinement puts 25 itself a rounding above or below), 4.9 and 25.1 refused with the message; a
// negative frame index counts the first frame.
TEST(EnvironmentSteps, FringeCountLimits) {
  struct Case {
    double fringes;
    int frame;
    int err;
  } cases[] = {{4.9, 0, ERR_NOT_ENOUGH_DATA}, {5, 0, 0}, {12.3, -4, 0}, {24.95, 0, 0}, {25.1, 0, ERR_NOT_ENOUGH_DATA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fringes);
    CapturePrintf cap;
    Frames s(512, 10, 1, 2, fringes(c.fringes, 512));
    std::vector<int32_t> sums(512);
    std::vector<float> work(512);
    float count = -1;
    EXPECT_EQ(et_fringe_count(&s.fb, sums.data(), work.data(), c.frame, &count), c.err);
    EXPECT_NEAR(count, c.fringes, 0.08);
    EXPECT_EQ(cap.text().find("Fringe count must be 5 to 25.") != std::string::npos, c.err != 0) << cap.text();
  }
}

// The phases of frames whose fringes move by known steps, then their unwrapping, the ramp taken
// out against the direction of the run's change, and the scale.
TEST(EnvironmentSteps, PhaseSeriesUnwrapAndRamp) {
  // Fringes cos(2 pi f x / W - phase) moving 50 degrees a frame: the measured phases step by 50
  // (mod 360), and unwrapped
  // they rise steadily; a ramp of 50/360 fringes a frame takes all of it out.
  const double step = 50;
  Frames s(512, 4, 12, 2, [&](int f, int x, int r) { return fringes(9.5, 512, f * step)(f, x, r); });
  std::vector<int32_t> sums(512);
  std::vector<flt_pnt2> series(12);
  ASSERT_EQ(et_phase_series(&s.fb, sums.data(), series.data(), 30, 9.5), 0);
  for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(series[size_t(i)].x, float(i / 30.0));
  for (int i = 1; i < 12; ++i)
    EXPECT_NEAR(std::remainder(series[size_t(i)].y - series[size_t(i - 1)].y, 360.0), step, 0.5) << i;
  std::vector<flt_pnt2> copy = series;
  flt_pnt2_ary trace{};
  ASSERT_EQ(et_phase_to_height(copy.data(), &trace, 12, 1, 0), 0);
  EXPECT_EQ(trace.items, copy.data());
  EXPECT_EQ(trace.count, 12);
  for (int i = 1; i < 12; ++i) EXPECT_NEAR(copy[size_t(i)].y - copy[size_t(i - 1)].y, step, 0.5) << i;
  ASSERT_EQ(et_phase_to_height(series.data(), &trace, 12, 2, step / 360), 0);
  for (int i = 1; i < 12; ++i) EXPECT_NEAR(series[size_t(i)].y, series[0].y, 1.0) << i;

  // 179 then -179 degrees is a step of 2 degrees; 90-degree steps wrapped into +-180 unwrap to a
  // rise of 90 a frame, which a ramp of 0.25 fringes a frame removes; the scale multiplies.
  struct Case {
    std::vector<float> phases;
    double scale, ramp;
    std::vector<float> want;
  } cases[] = {
      {{179, -179}, 1, 0, {179, 181}},
      {{-179, 179}, 1, 0, {-179, -181}},
      {{0, 90, 180, -90, 0}, 1, 0, {0, 90, 180, 270, 360}},
      {{0, 90, 180, -90, 0}, 1, 0.25, {0, 0, 0, 0, 0}},
      {{0, -90, 180, 90, 0}, 1, 0.25, {0, 0, 0, 0, 0}},
      {{10, 20}, 0.5, 0, {5, 10}},
      {{0, 180}, 1, 0, {0, 180}},    // a step of exactly half a turn is taken as it is
      {{0, -180}, 1, 0, {0, -180}},
      {{0, 180.5f}, 1, 0, {0, -179.5f}},
      {{}, 1, 0.25, {}},  // no frames: nothing to take the ramp from
  };
  for (const Case& c : cases) {
    std::vector<flt_pnt2> p;
    for (float y : c.phases) p.push_back({0, y});
    flt_pnt2_ary t{};
    ASSERT_EQ(et_phase_to_height(p.data(), &t, int32_t(p.size()), c.scale, c.ramp), 0);
    for (size_t i = 0; i < p.size(); ++i) EXPECT_FLOAT_EQ(p[i].y, c.want[i]) << c.phases[0] << " " << i;
  }
}

// Frames 100 to 600 of a 701-frame scan carry fringes (the rest are flat): the trace keeps frames
// 200 to 500, with zero mean; a scan without modulated frames is refused with the message.
TEST(EnvironmentSteps, ModulatedMiddleOfAScan) {
  auto value = [](int f, int x, int r) {
    return f >= 100 && f <= 600 ? fringes(8, 128, f * 3.0)(f, x, r) : 1500.0;
  };
  Frames s(128, 2, 701, 2, value);
  int32_t first = -1, last = -1;
  ASSERT_EQ(et_find_modulation(&s.fb, 701, &first, &last), 0);
  EXPECT_EQ(first, 200);
  EXPECT_EQ(last, 500);
  std::vector<flt_pnt2> series(701);
  for (int i = 0; i < 701; ++i) series[size_t(i)] = {float(i / 50.0), float(40 + 0.01 * i * i)};
  flt_pnt2_ary trace{701, 701, series.data()};
  ASSERT_EQ(et_trim_curve(&trace, first, last), 0);
  ASSERT_EQ(trace.count, 301);
  double sum = 0;
  for (int i = 0; i < 301; ++i) sum += trace.items[i].y;
  EXPECT_NEAR(sum / 301, 0, 1e-3);
  EXPECT_FLOAT_EQ(trace.items[0].x, float(200 / 50.0));
  EXPECT_FLOAT_EQ(trace.items[300].x, float(500 / 50.0));
  // 40 + 0.01 i^2 less the mean over 200..500: numpy's mean of the same values.
  EXPECT_NEAR(trace.items[0].y, 40 + 400 - (40 + 0.01 * (500.0 * 501 * 1001 - 199.0 * 200 * 399) / 6 / 301), 0.02);

  // A frame is modulated when its rows' peak-to-valley is above a quarter of full scale (63.75 of
  // 255, 1023.75 of 4095): frames 2 and 7 are just above, the others just below.
  for (int elem : {1, 2}) {
    const double quarter = elem == 1 ? 63.75 : 1023.75;
    Frames edges(16, 2, 10, elem, [&](int f, int x, int) {
      return x % 2 ? 100.0 : 100.0 + (f == 2 || f == 7 ? std::ceil(quarter) : std::floor(quarter));
    });
    ASSERT_EQ(et_find_modulation(&edges.fb, 10, &first, &last), 0) << elem;
    EXPECT_EQ(first, 3) << elem;  // 2 + 0.2 x 5
    EXPECT_EQ(last, 6) << elem;
  }

  CapturePrintf cap;
  Frames flat(128, 2, 150, 2, [](int, int, int) { return 1500.0; });
  EXPECT_EQ(et_find_modulation(&flat.fb, 150, &first, &last), ERR_NOT_ENOUGH_DATA);
  EXPECT_NE(cap.text().find("et_find_modulation, error finding modulation."), std::string::npos);
}

// The straight line through the trace comes out with the flag and stays without it.
TEST(EnvironmentSteps, TrendRemoval) {
  std::vector<flt_pnt2> p, q;
  for (int i = 0; i < 200; ++i) p.push_back({float(i / 60.0), float(3 + 7 * i / 60.0 + std::sin(i * 0.7))});
  q = p;
  flt_pnt2_ary a{200, 200, p.data()}, b{200, 200, q.data()};
  EXPECT_EQ(et_remove_trend(p.data(), &a, 200, 1), 0);
  EXPECT_EQ(et_remove_trend(q.data(), &b, 200, 0), 0);
  double fitted = 0;
  for (int i = 0; i < 200; ++i) {
    fitted = std::max(fitted, std::fabs(p[size_t(i)].y - std::sin(i * 0.7)));
    EXPECT_FLOAT_EQ(q[size_t(i)].y, float(3 + 7 * i / 60.0 + std::sin(i * 0.7)));
  }
  EXPECT_LT(fitted, 0.05) << "the line left after removal";
  flt_pnt2 one{1, 5};
  flt_pnt2_ary single{1, 1, &one};
  EXPECT_EQ(et_remove_trend(&one, &single, 1, 1), 0);
  EXPECT_EQ(one.y, 5);
}

// The abort check is asked before every frame; the third answer stops the series.
TEST(EnvironmentSteps, PhaseSeriesStopsOnAbort) {
  Frames s(512, 2, 8, 1, fringes(10, 512, 0, 120, 100));
  std::vector<int32_t> sums(512);
  std::vector<flt_pnt2> series(8, flt_pnt2{-1, -1});
  auto saved = tb_check_abort;
  g_checks = 0, g_abort_at = 3;
  tb_check_abort = abort_at;
  EXPECT_EQ(et_phase_series(&s.fb, sums.data(), series.data(), 30, 10), ERR_TIDEBASE_ABORTED);
  tb_check_abort = saved;
  EXPECT_EQ(g_checks, 3);
  EXPECT_NE(series[1].x, -1);
  EXPECT_EQ(series[2].x, -1);
}

// The spectrum against numpy for series of 100, 128, 300 and 2000 points: N 128, 128, 512 and 1024
// (the first 1024 points), N/2 points at k rate / (N - 1), |FFT| of the centred, mean-free,
// Hamming-windowed values over N/2 times 1.18314; too few points refused.
TEST(EnvironmentSteps, SpectrumAgainstNumpy) {
  TempDir dir;
  const double rate = 60;
  for (int n : {100, 128, 300, 2000}) {
    SCOPED_TRACE(n);
    std::vector<flt_pnt2> series;
    uint32_t seed = uint32_t(n);
    for (int i = 0; i < n; ++i) {
      seed = seed * 1664525u + 1013904223u;
      series.push_back({float(i / rate), float(5 * std::sin(2 * M_PI * 7.3 * i / rate) + (seed >> 8) % 1000 / 500.0)});
    }
    const std::string in = dir / "series.txt";
    FILE* f = std::fopen(in.c_str(), "w");
    for (const flt_pnt2& p : series) std::fprintf(f, "%.9g\n", double(p.y));
    std::fclose(f);
    flt_pnt2_ary spectrum{};
    ASSERT_EQ(et_noise_spectrum(&spectrum, series.data(), rate, n), 0);
    std::istringstream want(run_shell("/usr/bin/python3 " + std::string(TS_TOOLS_DIR) +
                                      "/environment_spectrum_reference.py " + in + " " + std::to_string(rate)));
    int N = 0;
    ASSERT_TRUE(want >> N) << "reference script failed";
    EXPECT_EQ(spectrum.count, N / 2);
    double peak = 0;
    std::vector<double> fx, fy;
    for (double x, y; want >> x >> y;) fx.push_back(x), fy.push_back(y), peak = std::max(peak, y);
    ASSERT_EQ(int(fx.size()), N / 2);
    for (int k = 0; k < N / 2 && k < spectrum.count; ++k) {
      EXPECT_NEAR(spectrum.items[k].x, fx[size_t(k)], 1e-5 * rate) << k;
      EXPECT_NEAR(spectrum.items[k].y, fy[size_t(k)], 1e-5 * peak) << k;
    }
    if (n == 128) {
      EXPECT_NEAR(spectrum.items[1].x, rate / 127, 1e-5);
    }
    dm_free_flt_pnt2_ary(&spectrum);
  }
  CapturePrintf cap;
  std::vector<flt_pnt2> few(17, flt_pnt2{0, 1});
  flt_pnt2_ary spectrum{};
  EXPECT_EQ(et_noise_spectrum(&spectrum, few.data(), rate, 16), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(et_noise_spectrum(&spectrum, few.data(), rate, 2), ERR_NOT_ENOUGH_DATA);
  EXPECT_NE(cap.text().find("Too few frames for environ test FFT."), std::string::npos);
  EXPECT_EQ(et_noise_spectrum(&spectrum, few.data(), rate, 17), 0);
  EXPECT_EQ(spectrum.count, 16);
  dm_free_flt_pnt2_ary(&spectrum);
}

// The trace and the spectrum in "error.txt" and "vibes.txt" of the working directory, as
// numpy.loadtxt reads them; an array without storage and an unwritable directory refused.
TEST(EnvironmentSteps, OutputFiles) {
  TempWorkingDir here;
  std::vector<flt_pnt2> trace{{0, 1.5f}, {0.0166667f, -2.25e-3f}, {0.0333333f, 12345.6f}};
  std::vector<flt_pnt2> spectrum{{0, 0}, {0.47f, 3.125f}};
  flt_pnt2_ary t{3, 3, trace.data()}, s{2, 2, spectrum.data()};
  ASSERT_EQ(et_write_error_file(&t), 0);
  ASSERT_EQ(et_write_vibes_file(&s), 0);
  const std::string out = run_shell(
      "/usr/bin/python3 -c \"import numpy as np\n"
      "for n in ('error.txt', 'vibes.txt'):\n"
      "  a = np.loadtxt(n, ndmin=2)\n"
      "  print(a.shape[0], ' '.join('%.7g' % v for v in a.ravel()))\"");
  EXPECT_EQ(out, "3 0 1.5 0.0166667 -0.00225 0.0333333 12345.6\n2 0 0 0.47 3.125\n");
  std::string line = TempDir::read("error.txt").substr(0, 28);
  EXPECT_EQ(line, "            0           1.5\n");
  flt_pnt2_ary none{};
  EXPECT_EQ(et_write_error_file(&none), ERR_INVALID_PARAM);
  EXPECT_EQ(et_write_vibes_file(&none), ERR_INVALID_PARAM);
  ASSERT_EQ(chdir("/proc"), 0);
  EXPECT_EQ(et_write_error_file(&t), ERR_CANT_OPEN_FILE);
}

}  // namespace environment_steps_test
