// The five-bucket analysis of a frequency and phase sweep against its closed form: samples
// a + c cos(theta + phi) give amplitude c, phase -phi (continued by whole turns), real 4 c cos phi
// and imaginary -4 c sin phi.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/wavelength_tuning/five_bucket.h"
#include "core/errors.h"
#include "core/hooks.h"

namespace five_bucket_test {

namespace {

struct Sweep {
  dynMovie movie;
  dynFilterInput in;
  Sweep(uint16_t start, uint16_t end, uint16_t inc, int frequencies, int type = 3) {
    dyn_init_movie(&movie);
    movie.sweepType = type;
    movie.phaseStart = start, movie.phaseEnd = end, movie.phaseIncrement = inc;
    movie.phaseCount = uint16_t(inc ? (end - start) / inc + 1 : 1);
    movie.frequencyCount = frequencies;
    dyn_init_filter_input(&in);
    in.sweep = &movie;
    EXPECT_EQ(dyn_alloc_filter_input(&in, true), 0);
  }
  ~Sweep() {
    dyn_free_filter_input(&in);
    dyn_free_movie(&movie);
  }
  // One frequency's samples of a + c cos(theta + phi) (plus a drift per sample).
  void add(double a, double c, double phi, double drift = 0) {
    for (int k = 0; k < movie.phaseCount; ++k) {
      const double theta = (movie.phaseStart + k * movie.phaseIncrement) * M_PI / 180;
      in.input[in.inputCount] = a + c * std::cos(theta + phi) + drift * in.inputCount;
      ++in.inputCount;
    }
  }
};

TEST(FiveBucket, ClosedFormPerFrequency) {
  // Block variant (90 degrees), stride variant (30 and 45 degrees, a range of 720 degrees).
  struct Case {
    uint16_t start, end, inc;
  } cases[] = {{0, 360, 90}, {0, 360, 30}, {0, 360, 45}, {20, 380, 90}};
  const double c[] = {2.5, 0.7, 4.0, 1.5, 3.0}, phi[] = {0.3, 1.9, 3.0, -2.9, -1.0};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.inc);
    Sweep s(k.start, k.end, k.inc, 5);
    double previous = 0;
    for (int j = 0; j < 5; ++j) {
      s.add(100.0 * j - 40, c[j], phi[j]);
      ASSERT_EQ(dyn_five_bucket(&s.in, false), 0);
      ASSERT_EQ(s.in.outputCount, j + 1);
      // The start phase shifts the buckets: theta0 adds to phi.
      const double p = phi[j] + k.start * M_PI / 180;
      EXPECT_NEAR(s.in.amplitude[j], c[j], 1e-12);
      const double turns = (-p - s.in.phase[j]) / (2 * M_PI);
      EXPECT_NEAR(turns, std::round(turns), 1e-12) << "phase -phi up to whole turns";
      if (j > 0) {
        EXPECT_LE(std::fabs(s.in.phase[j] - previous), M_PI + 1e-12) << "continued across +-pi";
      }
      previous = s.in.phase[j];
      EXPECT_NEAR(s.in.real[j], 4 * c[j] * std::cos(p), 1e-11);
      EXPECT_NEAR(s.in.imaginary[j], -4 * c[j] * std::sin(p), 1e-11);
    }
  }
}

TEST(FiveBucket, IncrementalModeAnalysesOnlyTheNewestBlock) {
  Sweep s(0, 360, 90, 3);
  s.add(5, 2, 0.4);
  ASSERT_EQ(dyn_five_bucket(&s.in, false), 0);
  s.in.amplitude[0] = -1;  // a block already analysed keeps what it holds
  s.add(5, 3, 0.4);
  ASSERT_EQ(dyn_five_bucket(&s.in, false), 0);
  EXPECT_EQ(s.in.outputCount, 2);
  EXPECT_EQ(s.in.amplitude[0], -1);
  EXPECT_NEAR(s.in.amplitude[1], 3, 1e-12);
}

TEST(FiveBucket, RecomputeDetrendsTheWholeSweep) {
  Sweep s(0, 360, 90, 3);
  for (int j = 0; j < 3; ++j) s.add(0, 0, 0, 0.75);  // a straight line alone
  ASSERT_EQ(dyn_five_bucket(&s.in, true), 0);
  EXPECT_EQ(s.in.outputCount, 3);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.in.amplitude[j], 0, 1e-12);
  EXPECT_EQ(s.in.input[14], 0.75 * 14) << "the input itself stays";
  // The detrended values are orthogonal to a constant and to the index (the normal equations of
  // the least-squares line), and a line leaves zeros.
  std::vector<double> v = {3, -1, 4, 1, -5, 9, 2, -6};
  dyn_remove_linear_trend(v.data(), int(v.size()));
  double s0 = 0, s1 = 0;
  for (size_t i = 0; i < v.size(); ++i) s0 += v[i], s1 += v[i] * double(i);
  EXPECT_NEAR(s0, 0, 1e-12);
  EXPECT_NEAR(s1, 0, 1e-12);
  std::vector<double> line = {2, 4.5, 7, 9.5};
  dyn_remove_linear_trend(line.data(), 4);
  for (double x : line) EXPECT_NEAR(x, 0, 1e-12);
}

std::string g_log;
int log_line(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char text[256];
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  g_log += text;
  return 0;
}

TEST(FiveBucket, SweepsTheAnalysisSkips) {
  struct Case {
    uint16_t start, end, inc;
    int type, check;
    const char* log;
  } cases[] = {
      {0, 360, 45, 3, 0, ""},
      {0, 360, 40, 3, ERR_DYN_ANALYSIS_PHASE_INC,
       "dyn_five_bucket: Skipping analysis.  90 must be evenly divisible by the Sweep Phase Increment\n"},
      {0, 360, 0, 3, ERR_DYN_ANALYSIS_PHASE_INC,
       "dyn_five_bucket: Skipping analysis.  90 must be evenly divisible by the Sweep Phase Increment\n"},
      {0, 270, 90, 3, ERR_DYN_ANALYSIS_PHASE_RANGE,
       "dyn_five_bucket: Skipping analysis.  [Phase Start, Phase End] range must be at least 360 degrees\n"},
      {0, 330, 30, 3, ERR_DYN_ANALYSIS_PHASE_RANGE,
       "dyn_five_bucket: Skipping analysis.  [Phase Start, Phase End] range must be at least 360 degrees\n"},
      {0, 360, 90, 2, ERR_DYN_ANALYSIS_SWEEP_TYPE,
       "dyn_five_bucket: Skipping analysis.  Sweep Type must be Frequency & Phase\n"},
  };
  const auto saved = tb_printf;
  tb_printf = log_line;
  for (const Case& k : cases) {
    Sweep s(k.start, k.end, k.inc, 2, k.type);
    EXPECT_EQ(dyn_check_five_bucket_sweep(&s.movie), k.check) << k.inc;
    s.add(1, 2, 0.5);
    s.in.outputCount = 7;
    g_log.clear();
    EXPECT_EQ(dyn_five_bucket(&s.in, false), 0);
    EXPECT_EQ(g_log, k.log);
    if (k.check) {
      EXPECT_EQ(s.in.outputCount, 7) << "skipped: nothing changes";
    }
  }
  // The check alone, its edges and its order: the type first, then the range as an unsigned
  // 16-bit difference (an end below the start wraps round to a long range), then the increment.
  struct Edge {
    int type;
    uint16_t start, end;
    uint16_t inc;
    int check;
  } edges[] = {
      {3, 0, 359, 1, ERR_DYN_ANALYSIS_PHASE_RANGE}, {3, 0, 360, 1, 0},   {3, 0, 361, 1, 0},
      {3, 10, 369, 90, ERR_DYN_ANALYSIS_PHASE_RANGE}, {3, 10, 370, 90, 0}, {3, 350, 10, 90, 0},
      {3, 0, 360, 89, ERR_DYN_ANALYSIS_PHASE_INC}, {3, 0, 360, 91, ERR_DYN_ANALYSIS_PHASE_INC},
      {3, 0, 360, 180, ERR_DYN_ANALYSIS_PHASE_INC}, {3, 0, 360, 18, 0},
      {2, 0, 359, 40, ERR_DYN_ANALYSIS_SWEEP_TYPE}, {4, 0, 360, 90, ERR_DYN_ANALYSIS_SWEEP_TYPE},
      {3, 0, 359, 40, ERR_DYN_ANALYSIS_PHASE_RANGE},
  };
  for (const Edge& e : edges) {
    dynMovie m;
    dyn_init_movie(&m);
    m.sweepType = e.type, m.phaseStart = e.start, m.phaseEnd = e.end, m.phaseIncrement = e.inc;
    EXPECT_EQ(dyn_check_five_bucket_sweep(&m), e.check) << e.type << " " << e.start << ".." << e.end << " by " << e.inc;
    dyn_free_movie(&m);
  }
  // Fewer samples than a block: no output.
  Sweep s(0, 360, 30, 2);
  s.in.inputCount = 12;
  EXPECT_EQ(dyn_five_bucket(&s.in, false), 0);
  EXPECT_EQ(s.in.outputCount, 0);
  tb_printf = saved;
}

}  // namespace

}  // namespace five_bucket_test
