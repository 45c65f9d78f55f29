#include "core/numeric/lane_atan2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace lane_atan2_test {

namespace {

// numpy's arctan2 of each pair (y, x), through tools/atan2_reference.py.
std::vector<double> numpy_atan2(const std::vector<double>& pairs) {
  TempDir dir;
  {
    std::ofstream f(dir / "pairs.bin", std::ios::binary);
    f.write(reinterpret_cast<const char*>(pairs.data()), std::streamsize(pairs.size() * sizeof(double)));
  }
  const ScriptAnswer numpy = run_python_cached(std::string(TS_TOOLS_DIR) + "/atan2_reference.py",
                                               {script_input(dir / "pairs.bin"), script_output(dir / "angles.bin")});
  EXPECT_TRUE(numpy.ok()) << numpy.text();
  std::vector<double> out(pairs.size() / 2, NAN);
  std::ifstream f(dir / "angles.bin", std::ios::binary);
  f.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size() * sizeof(double)));
  EXPECT_EQ(size_t(f.gcount()), out.size() * sizeof(double));
  return out;
}

// Over the whole circle against numpy: the axes and the diagonals of every quadrant with both
// signed zeros, the octant and sub-octant edges (tan(pi/8), tan(3 pi/8)) and their neighbours by
// one unit in the last place, dense angles, and magnitudes from 1e-300 to 1e300. Every angle
// within 2e-15 rad of numpy's, and (what a phase map keeps) the same count at the finest phase
// resolution, truncated toward zero, wherever numpy's angle is not within 1e-9 count of a step.
TEST(LaneAtan2, EqualsNumpyOverTheWholeCircle) {
  std::vector<double> pairs;
  auto add = [&](double y, double x) { pairs.push_back(y), pairs.push_back(x); };
  for (double y : {0.0, -0.0, 1.0, -1.0, 3.5, -3.5})
    for (double x : {0.0, -0.0, 1.0, -1.0, 3.5, -3.5}) add(y, x);
  for (double edge : {std::tan(std::numbers::pi / 8), std::tan(3 * std::numbers::pi / 8), 1.0})
    for (double e : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 2.0)})
      for (int q = 0; q < 4; ++q) {
        const double sy = q & 1 ? -1 : 1, sx = q & 2 ? -1 : 1;
        add(sy * e, sx * 1.0), add(sy * 1.0, sx * e), add(sy * e * 1e7, sx * 1e7);
      }
  for (int k = 0; k <= 100000; ++k) {
    const double a = -std::numbers::pi + 2 * std::numbers::pi * k / 100000;
    add(std::sin(a), std::cos(a));
  }
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> unit(-1, 1), exponent(-300, 300);
  for (int k = 0; k < 20000; ++k) add(unit(gen) * std::pow(10.0, exponent(gen)), unit(gen) * std::pow(10.0, exponent(gen)));
  for (int k = 0; k < 20000; ++k) {
    const double s = std::pow(10.0, exponent(gen));
    add(unit(gen) * s, unit(gen) * s);
  }
  const std::vector<double> want = numpy_atan2(pairs);
  ASSERT_EQ(want.size(), pairs.size() / 2);
  constexpr double kCountsPerRad = 20860.756700940907;  // 2^17 counts a turn
  int worse = 0, counts_differ = 0;
  double worst = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    const double y = pairs[2 * i], x = pairs[2 * i + 1];
    const double got = numeric::lane_atan2(y, x);
    const double err = std::fabs(got - want[i]);
    worst = std::max(worst, err);
    if (!(err <= 2e-15) || std::signbit(got) != std::signbit(want[i])) {
      if (++worse <= 10) ADD_FAILURE() << "atan2(" << y << ", " << x << ") = " << got << ", numpy " << want[i];
    }
    const double c = want[i] * kCountsPerRad;
    if (std::fabs(c - std::round(c)) > 1e-9 && int32_t(got * kCountsPerRad) != int32_t(c)) ++counts_differ;
  }
  EXPECT_EQ(worse, 0) << "worst " << worst;
  EXPECT_EQ(counts_differ, 0);
}

}  // namespace

}  // namespace lane_atan2_test
