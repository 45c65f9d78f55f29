// The line signal routines against numpy (tools/line_signal_reference.py): numpy.fft for the
// fringe count, the windowed sums for the phase, numpy.polyfit for the trends.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/white_light/line_signal.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "support/run_shell.h"
#include "test_data.h"

namespace white_light_line_test {

namespace {

struct Case {
  std::string tag;
  std::vector<double> head, values, answer;
};

std::vector<double> numbers(std::istringstream& in) {
  std::vector<double> v;
  for (std::string w; in >> w && w != "|";) v.push_back(std::stod(w));
  return v;
}

std::vector<Case> reference() {
  std::istringstream all(run_shell("/usr/bin/python3 " + std::string(TS_TEST_DATA) +
                                   "/../../tools/line_signal_reference.py"));
  std::vector<Case> cases;
  for (std::string line; std::getline(all, line);) {
    std::istringstream in(line);
    Case c;
    in >> c.tag;
    c.head = numbers(in);
    c.values = numbers(in);
    c.answer = numbers(in);
    cases.push_back(c);
  }
  return cases;
}

int quiet(const char*, ...) { return 0; }

TEST(LineSignal, AgainstNumpy) {
  tb_printf = quiet;
  const std::vector<Case> cases = reference();
  ASSERT_EQ(cases.size(), 17u) << "reference script failed";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tag << " " << c.head[0] << " " << c.head[1]);
    if (c.tag == "fft" || c.tag == "dft") {
      std::vector<int32_t> s(c.values.begin(), c.values.end());
      ASSERT_EQ(double(s.size()), c.head[0]);
      if (c.tag == "fft") {
        std::vector<float> work(512, -7.f);
        float f = -1;
        int32_t size = -1;
        EXPECT_EQ(line_fft_peak(s.data(), int32_t(s.size()), &f, work.data(), &size), int(c.answer[0]));
        EXPECT_EQ(size, int32_t(c.answer[1]));
        EXPECT_NEAR(f, c.answer[2], 2e-4 * std::max(1.0, c.answer[2]));
      } else {
        int32_t used = -1;
        float amp = -1, ph = -1;
        line_dft_phase(s.data(), int32_t(s.size()), &used, c.head[1], &amp, &ph);
        EXPECT_EQ(used, int32_t(c.answer[0]));
        EXPECT_NEAR(amp, c.answer[1], 1e-4 * c.answer[1]);
        EXPECT_NEAR(ph, c.answer[2], 0.02);
      }
    } else {
      const int32_t type = int32_t(c.head[0]);
      std::vector<flt_pnt2> p;
      for (size_t i = 0; i + 1 < c.values.size(); i += 2) p.push_back({float(c.values[i]), float(c.values[i + 1])});
      flt_pnt2_ary a{int32_t(p.size()), int32_t(p.size()), p.data()};
      double coef[4] = {-9, -9, -9, -9}, rms = -1;
      ASSERT_EQ(poly_fit_points(&a, type, coef, &rms), 0);
      for (int e = 0; e < 4; ++e)
        if (e < type)
          EXPECT_NEAR(coef[e], c.answer[size_t(e)], 1e-6 * std::max(1.0, std::fabs(c.answer[size_t(e)]))) << e;
        else
          EXPECT_EQ(coef[e], -9) << "coefficient beyond the fit written";
      EXPECT_NEAR(rms, c.answer[4], 1e-6 * std::max(1.0, c.answer[4]));
    }
  }
}

TEST(LineSignal, EdgesOfTheRoutines) {
  tb_printf = quiet;
  // A straight line is fitted exactly; other types are refused without writing.
  std::vector<flt_pnt2> p;
  for (int i = 0; i < 9; ++i) p.push_back({float(i - 3), float(3 + 2 * (i - 3))});
  flt_pnt2_ary a{9, 9, p.data()};
  double c[4] = {7, 7, 7, 7}, rms = 5;
  ASSERT_EQ(poly_fit_points(&a, 2, c, &rms), 0);
  EXPECT_NEAR(c[0], 3, 1e-12);
  EXPECT_NEAR(c[1], 2, 1e-12);
  EXPECT_NEAR(rms, 0, 1e-12);
  for (int32_t type : {1, 5, 0}) {
    double d[4] = {7, 7, 7, 7}, r = 5;
    EXPECT_EQ(poly_fit_points(&a, type, d, &r), ERR_INVALID_PARAM) << type;
    EXPECT_EQ(d[0], 7);
    EXPECT_EQ(r, 5);
  }
  // Too few points for the cubic: the solver's refusal.
  flt_pnt2_ary two{2, 2, p.data()};
  EXPECT_EQ(poly_fit_points(&two, 4, c, &rms), ERR_NO_UNIQUE_SOLUTION);
  // 1000 samples at 12.4 cycles: 12 whole periods in 968 samples from sample 16. The phase of a
  // cosine starting there at phase 0 is 90 degrees in this convention (y the cosine sum).
  std::vector<int32_t> s(1000);
  for (int i = 0; i < 1000; ++i) s[size_t(i)] = int32_t(std::lrint(500 * std::cos(2 * M_PI * 12 * (i - 16) / 968.0)));
  int32_t used = 0;
  float amp = 0, ph = 0;
  line_dft_phase(s.data(), 1000, &used, 12.4, &amp, &ph);
  EXPECT_EQ(used, 968);
  EXPECT_NEAR(ph, 90, 0.05);
  EXPECT_NEAR(amp, 500 * 968 / 2.0, 200);
  // A line longer than 1060 samples is taken as its middle 1060.
  std::vector<int32_t> longer(2000);
  for (int i = 0; i < 2000; ++i) longer[size_t(i)] = int32_t(std::lrint(500 * std::cos(2 * M_PI * 12 * i / 1060.0)));
  line_dft_phase(longer.data(), 2000, &used, 12, &amp, &ph);
  EXPECT_EQ(used, 1060);
  // The fringe count is searched above bin 4: a line of 4 cycles has none, one of 5 has 5.
  for (const int cycles : {4, 5}) {
    SCOPED_TRACE(cycles);
    std::vector<int32_t> line(512);
    for (int i = 0; i < 512; ++i) line[size_t(i)] = int32_t(std::lrint(1000 + 500 * std::cos(2 * M_PI * cycles * i / 512.0)));
    std::vector<float> work(512);
    float f = -1;
    int32_t size = 0;
    const int answer = line_fft_peak(line.data(), 512, &f, work.data(), &size);
    EXPECT_EQ(answer, cycles == 4 ? -1 : 0);
    if (cycles == 5) {
      EXPECT_NEAR(f, 5, 0.05);
    }
  }
}

}  // namespace

}  // namespace white_light_line_test
