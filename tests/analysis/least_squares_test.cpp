// Least-squares lines and parabolas, resampling, four-point interpolation and the small helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/kernels/int_arrays.h"
#include "analysis/kernels/least_squares.h"
#include "analysis/kernels/resampling.h"
#include "units/stage_units.h"
#include "core/errors.h"
#include "core/fit/normal_solve.h"
#include "core/sys_info.h"

namespace least_squares_test {

namespace {

TEST(LeastSquares, SolverPivotsAndRefusals) {
  const double same[4] = {1, 2, 1, 2}, rhs[2] = {1, 1};
  double x[2] = {7, 7};
  EXPECT_EQ(fi_solve_normal(2, 2, same, x, rhs), ERR_NO_UNIQUE_SOLUTION);
  EXPECT_EQ(x[0], 7);
  EXPECT_EQ(fi_solve_normal(0, 2, same, x, rhs), 0);
  // The pivot threshold is absolute: a well-conditioned system of tiny numbers is refused.
  const double tiny[4] = {5e-11, 0, 0, 5e-11};
  EXPECT_EQ(fi_solve_normal(2, 2, tiny, x, rhs), ERR_NO_UNIQUE_SOLUTION);
  const double a[9] = {2, 1, 0, -2, 3, 1, 0, 1, 4}, b[3] = {3, 2, 5};
  double y[3];
  ASSERT_EQ(fi_solve_normal(3, 3, a, y, b), 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[3 * i] * y[0] + a[3 * i + 1] * y[1] + a[3 * i + 2] * y[2], b[i], 1e-12);
}

TEST(LeastSquares, ThePivotThresholdIsAbsoluteAtOneTenBillionth) {
  struct Case {
    double pivot;
    bool solved;
  } cases[] = {{9.99e-11, false}, {1e-10, true}, {1.01e-10, true}, {-9.99e-11, false}, {-1e-10, true}};
  for (const Case& c : cases) {
    const double a[4] = {1, 0, 0, c.pivot}, rhs[2] = {3, c.pivot * 2};
    double x[2] = {7, 7};
    const int err = fi_solve_normal(2, 2, a, x, rhs);
    EXPECT_EQ(err, c.solved ? 0 : ERR_NO_UNIQUE_SOLUTION) << c.pivot;
    if (c.solved) {
      EXPECT_DOUBLE_EQ(x[0], 3);
      EXPECT_DOUBLE_EQ(x[1], 2);
    } else {
      EXPECT_EQ(x[1], 7) << "not written";
    }
  }
}

TEST(LeastSquares, FittedValuesRoundHalfAwayFromZero) {
  // Through (0, 0) and (2, -1), or (2, 1): the line is exactly -0.5 or 0.5 at 1 and -1.5 or 1.5 at 3.
  struct Case {
    int32_t end;
    std::vector<int32_t> line;
  } cases[] = {{-1, {0, -1, -1, -2}}, {1, {0, 1, 1, 2}}};
  for (const Case& c : cases) {
    const int32_t v[4] = {0, kNoData, c.end, kNoData};
    std::vector<int32_t> line(4, 99);
    int32_t n = 0;
    ASSERT_EQ(u_fit_line_values(v, line.data(), 4, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(line, c.line) << c.end;
    double slope, intercept, sigma;
    std::fill(line.begin(), line.end(), 99);
    ASSERT_EQ(u_fit_line_sigma(v, line.data(), 4, &slope, &intercept, &sigma, &n), 0);
    EXPECT_EQ(line, c.line) << c.end;
    EXPECT_DOUBLE_EQ(sigma, 0.5);  // the spread of 0 and +-1 about their mean
    // Removed from the values, the rounded line leaves 0 at both points.
    int32_t res[4] = {5, 5, 5, 5};
    ASSERT_EQ(u_fit_line(v, res, 0, 4, &n, nullptr, nullptr), 0);
    EXPECT_EQ(std::vector<int32_t>(res, res + 4), (std::vector<int32_t>{0, 5, 0, 5}));
  }
}

TEST(LeastSquares, LineFitsSkipInvalidValues) {
  // 3 + 2 i with invalid points; the fit over 5 .. 9 is removed from every valid point of 0 .. 9.
  std::vector<int32_t> v(10), res(10, -1);
  for (int i = 0; i < 10; ++i) v[size_t(i)] = 3 + 2 * i + (i < 5 ? 100 : 0);
  v[7] = kNoData;
  v[2] = kNoData;
  int32_t n;
  double slope, intercept;
  ASSERT_EQ(u_fit_line(v.data(), res.data(), 5, 10, &n, &slope, &intercept), 0);
  EXPECT_EQ(n, 4);
  EXPECT_NEAR(slope, 2, 1e-12);
  EXPECT_NEAR(intercept, 3, 1e-12);
  EXPECT_EQ(res, (std::vector<int32_t>{100, 100, -1, 100, 100, 0, 0, -1, 0, 0}));
  std::vector<int32_t> single = {kNoData, 5, kNoData};
  n = 9;
  EXPECT_EQ(u_fit_line(single.data(), nullptr, 0, 3, &n, nullptr, nullptr), ERR_NOT_ENOUGH_DATA);
  EXPECT_EQ(n, 0);
  // Sigma is the spread of the values, not of the residuals.
  std::vector<int32_t> line(4);
  double sigma;
  const int32_t ramp[4] = {0, 2, 4, 6}, flat[4] = {5, 5, 5, 5};
  ASSERT_EQ(u_fit_line_sigma(ramp, line.data(), 4, &slope, &intercept, &sigma, &n), 0);
  EXPECT_NEAR(sigma, std::sqrt(5.0), 1e-12);
  ASSERT_EQ(u_fit_line_sigma(flat, line.data(), 4, &slope, &intercept, &sigma, &n), 0);
  EXPECT_EQ(sigma, 0);
  // Residuals reaching the no-data magnitude are marked.
  const int32_t wild[3] = {0, 0, -2147483000};
  int32_t r3[3];
  double rms;
  ASSERT_EQ(u_remove_line_rms(wild, r3, 0, 1, 3, &n, &rms), 0);
  EXPECT_EQ(r3[2], -2147483000);
  const int32_t wilder[3] = {-1000, 0, 2147483000};
  ASSERT_EQ(u_remove_line_rms(wilder, r3, 0, 1, 3, &n, &rms), 0);
  EXPECT_EQ(r3[2], 2147482000);
  const int32_t far[3] = {1, 0, 2147483639};
  ASSERT_EQ(u_remove_line_rms(far, r3, 0, 1, 3, &n, &rms), 0);
  EXPECT_EQ(r3[2], kNoData);
}

TEST(LeastSquares, ParabolaFitAndRemoval) {
  std::vector<int32_t> v(12), fitted(12, 0), res(12);
  for (int i = 0; i < 12; ++i) v[size_t(i)] = 7 - 3 * i + 2 * i * i;
  v[4] = kNoData;
  double a, b, c;
  ASSERT_EQ(u_fit_parabola_array(v.data(), fitted.data(), 2, 9, &a, &b, &c), 0);
  EXPECT_NEAR(a, 2, 1e-9);
  EXPECT_NEAR(b, -3, 1e-9);
  EXPECT_NEAR(c, 7, 1e-9);
  EXPECT_EQ(fitted[9], 7 - 27 + 162);
  EXPECT_EQ(fitted[4], 0) << "invalid source points are not written";
  ASSERT_EQ(u_remove_parabola(v.data(), res.data(), 0, 12), 0);
  EXPECT_EQ(res[11], 0);
  const int32_t two[3] = {1, 2, kNoData};
  EXPECT_EQ(u_remove_parabola(two, res.data(), 0, 3), ERR_NOT_ENOUGH_DATA);
}

TEST(LeastSquares, Resampling) {
  std::vector<int32_t> src(33), dst(21);
  for (int i = 0; i < 33; ++i) src[size_t(i)] = 100 * i;
  u_resample_linear(src.data(), dst.data(), 33, 21);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[20], 3200);
  EXPECT_EQ(dst[1], 160);  // position 1.6
  // A 3 x 3 grid to 5 x 5: edges and interior interpolate; a 2 x 2 destination is its corners.
  int32_t g[3][3] = {{0, 10, 20}, {100, 110, 120}, {200, 210, kNoData}};
  const int32_t* src_rows[3] = {g[0], g[1], g[2]};
  int32_t out[5][5];
  int32_t* dst_rows[5] = {out[0], out[1], out[2], out[3], out[4]};
  EXPECT_EQ(u_resample_2d(3, 3, 5, 5, src_rows, dst_rows), 4 + 3 + 2 + 3 + 2 + 8);
  EXPECT_EQ(out[0][1], 5);
  EXPECT_EQ(out[2][2], 110);
  EXPECT_EQ(out[1][1], 55);
  EXPECT_EQ(out[3][3], kNoData);
  EXPECT_EQ(out[4][4], kNoData) << "corners are copied as they are";
  int32_t small[2][2];
  int32_t* small_rows[2] = {small[0], small[1]};
  EXPECT_EQ(u_resample_2d(3, 3, 2, 2, src_rows, small_rows), 4);
  EXPECT_EQ(small[1][0], 200);
}

TEST(LeastSquares, ResamplingAtEqualSizesCopiesTheGrid) {
  // A disc with a hole in it: every point, valid or not, comes through unchanged, so no side of
  // the disc or the hole is eroded; points falling on a source row read no other row.
  for (int n : {3, 9, 32}) {
    std::vector<int32_t> g(size_t(n) * n), out(size_t(n) * n, -1);
    std::vector<const int32_t*> src(n);
    std::vector<int32_t*> dst(n);
    int valid = 0;
    for (int r = 0; r < n; ++r) {
      src[r] = &g[size_t(r) * n];
      dst[r] = &out[size_t(r) * n];
      for (int c = 0; c < n; ++c) {
        const double x = c - (n - 1) / 2.0, y = r - (n - 1) / 2.0;
        const bool inside = x * x + y * y <= n * n / 4.0 && (n < 9 || x * x + y * y > 2);
        g[size_t(r) * n + c] = inside ? 1000 * r - 7 * c : (r + c) % 2 ? kNoData : 0x7FFFFFFF;
        valid += inside && r > 0 && c > 0 && r < n - 1 && c < n - 1;
      }
    }
    const int32_t count = u_resample_2d(n, n, n, n, src.data(), dst.data());
    for (size_t k = 0; k < g.size(); ++k) {
      if (g[k] < kNoDataMin) EXPECT_EQ(out[k], g[k]) << n << " at " << k;
      else EXPECT_GE(out[k], kNoDataMin) << n << " at " << k;
    }
    if (n >= 9) {  // the edges of these discs hold their four end points only
      int edges = 0;
      for (int k = 1; k < n - 1; ++k)
        edges += (g[size_t(k)] < kNoDataMin) + (g[size_t(n - 1) * n + k] < kNoDataMin) +
                 (g[size_t(k) * n] < kNoDataMin) + (g[size_t(k) * n + n - 1] < kNoDataMin);
      EXPECT_EQ(count, 4 + edges + valid) << n;
    }
  }
  // One destination column on each source column (2 x 5 to 3 x 5): a hole beside a point is not
  // read, only the row above and below.
  int32_t g[2][5] = {{0, 10, kNoData, 30, 40}, {100, 110, 120, 130, 140}};
  const int32_t* rows[2] = {g[0], g[1]};
  int32_t o[3][5];
  int32_t* orow[3] = {o[0], o[1], o[2]};
  u_resample_2d(2, 5, 3, 5, rows, orow);
  EXPECT_EQ(o[1][1], 60);
  EXPECT_EQ(o[1][2], kNoData);
  EXPECT_EQ(o[1][3], 80);
}

// The grid resampling's arithmetic written out plainly: positions stepped by (n - 1) / (m - 1)
// one source point at a time, the edges resampled as lines (a column copied out whole), the
// interior bilinear with p / q rounded half away from zero, no data where a read point has none.
int32_t plain_resample_2d(int sr, int sc, int dr, int dc, const std::vector<int32_t>& g, std::vector<int32_t>& o) {
  auto step = [](int64_t n, int64_t q, int64_t& i, int64_t& f) {
    f += n - 1;
    while (f >= q) f -= q, ++i;
  };
  auto edge = [&](const std::vector<int32_t>& src, std::vector<int32_t>& dst) {
    const int n = int(src.size()), m = int(dst.size());
    if (n < 2 || m < 2) {
      for (auto& v : dst) v = src[0];
      if (m >= 2) dst[size_t(m) - 1] = src[size_t(n) - 1];
      return;
    }
    dst[0] = src[0], dst[size_t(m) - 1] = src[size_t(n) - 1];
    int64_t i = 0, f = 0;
    for (int k = 1; k < m - 1; ++k) {
      step(n, m - 1, i, f);
      const int32_t a = src[size_t(i)];
      if (f == 0) {
        dst[size_t(k)] = a;
        continue;
      }
      const int32_t b = src[size_t(i) + 1];
      dst[size_t(k)] = a >= kNoDataMin || b >= kNoDataMin ? kNoData : int32_t(a + (int64_t(b) - a) * f / (m - 1));
    }
  };
  auto div_round = [](int64_t p, int64_t q) { return p >= 0 ? (p + q / 2) / q : (p - q / 2) / q; };
  auto interior = [](const std::vector<int32_t>& line) {
    int32_t k = 0;
    for (size_t i = 1; i + 1 < line.size(); ++i) k += line[i] < kNoDataMin;
    return k;
  };
  int32_t count = 4;
  for (int side = 0; side < 2; ++side) {  // first and last rows
    const int r = side ? sr - 1 : 0, d = side ? dr - 1 : 0;
    std::vector<int32_t> in(g.begin() + ptrdiff_t(r) * sc, g.begin() + ptrdiff_t(r + 1) * sc), out(static_cast<size_t>(dc));
    edge(in, out);
    std::copy(out.begin(), out.end(), o.begin() + ptrdiff_t(d) * dc);
    count += interior(out);
  }
  for (int side = 0; side < 2; ++side) {  // first and last columns
    const int c = side ? sc - 1 : 0, d = side ? dc - 1 : 0;
    std::vector<int32_t> in(static_cast<size_t>(sr), 0), out(static_cast<size_t>(dr));
    for (int r = 0; r < sr; ++r) in[size_t(r)] = g[size_t(r) * sc + c];
    edge(in, out);
    for (int r = 0; r < dr; ++r) o[size_t(r) * dc + d] = out[size_t(r)];
    count += interior(out);
  }
  if (dr <= 2 || dc <= 2) return count;
  int64_t i = 0, fy = 0;
  for (int r = 1; r < dr - 1; ++r) {
    step(sr, dr - 1, i, fy);
    int64_t j = 0, fx = 0;
    for (int c = 1; c < dc - 1; ++c) {
      step(sc, dc - 1, j, fx);
      const int64_t i1 = fy && i + 1 < sr ? i + 1 : i, j1 = fx && j + 1 < sc ? j + 1 : j;
      const int64_t a = g[size_t(i * sc + j)], b = g[size_t(i * sc + j1)], d = g[size_t(i1 * sc + j)], e = g[size_t(i1 * sc + j1)];
      if (a >= kNoDataMin || b >= kNoDataMin || d >= kNoDataMin || e >= kNoDataMin) {
        o[size_t(r) * dc + c] = kNoData;
        continue;
      }
      const int64_t top = a + div_round((b - a) * fx, dc - 1), bottom = d + div_round((e - d) * fx, dc - 1);
      o[size_t(r) * dc + c] = int32_t(top + div_round((bottom - top) * fy, dr - 1));
      ++count;
    }
  }
  return count;
}

TEST(LeastSquares, ResamplingIsThePlainArithmeticOnATable) {
  struct Case {
    int sr, sc, dr, dc;
  } cases[] = {{2048, 2048, 32, 32}, {1500, 2048, 23, 32}, {37, 5, 4, 9}, {100, 100, 64, 30},
               {5, 5, 5, 5},         {9, 3, 200, 7},       {2, 2, 3, 3},  {1, 40, 3, 6}};
  uint32_t u = 3;
  for (const Case& c : cases) {
    std::vector<int32_t> g(size_t(c.sr) * c.sc);
    for (auto& v : g) {
      u = u * 1664525u + 1013904223u;
      v = u % 97 == 0 ? kNoData : int32_t(u >> 8) - (1 << 23);
    }
    std::vector<int32_t> want(size_t(c.dr) * c.dc, -1), got(want);
    const int32_t count = plain_resample_2d(c.sr, c.sc, c.dr, c.dc, g, want);
    std::vector<const int32_t*> src(size_t(c.sr));
    std::vector<int32_t*> dst(size_t(c.dr));
    for (int r = 0; r < c.sr; ++r) src[size_t(r)] = &g[size_t(r) * c.sc];
    for (int r = 0; r < c.dr; ++r) dst[size_t(r)] = &got[size_t(r) * c.dc];
    EXPECT_EQ(u_resample_2d(c.sr, c.sc, c.dr, c.dc, src.data(), dst.data()), count) << c.sr << "x" << c.sc;
    EXPECT_EQ(got, want) << c.sr << "x" << c.sc << " -> " << c.dr << "x" << c.dc;
  }
}

TEST(LeastSquares, FourPointPlaneInterpolation) {
  // The least-squares plane through four pixels has no dx dy term: it differs from bilinear
  // interpolation off the grid lines, and returns the pixel itself on the grid.
  int32_t g[2][4] = {{0, 10, 20, 30}, {40, 50, 60, 100}};
  const int32_t* rows[2] = {g[0], g[1]};
  const windowInfo w = {5, 5, 4, 2};
  struct Case {
    double x, y;
    int32_t want;
  } cases[] = {
      {1, 1, 50},        // a grid point
      {2.5, 1.0, 80},    // the mean of the two row neighbours
      {0.5, 0.5, 25},    // the centre of a square: the mean of its corners
      {2.25, 0.25, 33},  // 52.5 - 0.25 (110 + 50) / 2 = 32.5: bilinear would give 32.1875
      {3.5, 0, kNoData}, // ceil(x) = width
      {-0.1, 0, kNoData},
  };
  for (const Case& c : cases) {
    int32_t v;
    mt_bilinear_at(rows, c.x, c.y, &w, &v);
    EXPECT_EQ(v, c.want) << c.x << ", " << c.y;
  }
  g[0][1] = kNoData;
  int32_t v;
  mt_bilinear_at(rows, 1.0, 0.5, &w, &v);
  EXPECT_EQ(v, kNoData) << "one missing neighbour on an integral column still counts";
}

TEST(LeastSquares, PowersSwapsAndUnitTables) {
  EXPECT_EQ(log2_pow2(0x40000), 18);
  EXPECT_EQ(log2_pow2(0x80000), -1);
  EXPECT_EQ(log2_pow2(3), -1);
  EXPECT_EQ(u_next_pow2(0), 1);
  EXPECT_EQ(u_next_pow2(1000), 1024);
  EXPECT_EQ(u_next_pow2(524288), 524288);
  EXPECT_EQ(u_next_pow2(524289), -1);
  EXPECT_EQ(u_next_pow2(-3), -1);
  EXPECT_EQ(u_length_unit_code("MICRON"), 18);
  EXPECT_EQ(u_length_unit_code("m"), 15);
  EXPECT_EQ(u_length_unit_code("um"), 17);
  EXPECT_EQ(u_length_unit_code(""), 11);
  EXPECT_EQ(u_length_unit_code("parsec"), 0);
  EXPECT_EQ(u_length_unit_code(nullptr), 0);
  EXPECT_EQ(u_angle_unit_code("r"), 36);
  EXPECT_EQ(u_angle_unit_code("m"), 31);
  char len[8], ang[8];
  u_unit_abbrevs(18, 0, len, ang);
  EXPECT_STREQ(len, "um");
  EXPECT_STREQ(ang, "unknown");
  int32_t a[2][3] = {{1, 2, 3}, {4, 5, 6}};
  int32_t* rows[2] = {a[0], a[1]};
  u_swap_rows(rows, 0, 1, 2);
  u_swap_cols(rows, 0, 2, 2);
  EXPECT_EQ(std::vector<int32_t>(&a[0][0], &a[0][0] + 6), (std::vector<int32_t>{3, 5, 4, 6, 2, 1}));
  EXPECT_EQ(is_scan_type_20_22(21), 1);
  EXPECT_EQ(is_scan_type_20_22(23), 0);
}

// A new CAN record: first bytes of the addresses 255, the zoom positions and the current zoom -2,
// the product ids -1, all else zero; a second call keeps the record it finds.
TEST(CanInfo, ANewRecordHoldsTheNotKnownMarks) {
  sysInfo si{};
  ASSERT_EQ(can_create_info(&si), 0);
  ASSERT_NE(si.can, nullptr);
  const canInfo& c = *si.can;
  EXPECT_EQ(std::vector<int>(c.ipAddress, c.ipAddress + 4), (std::vector<int>{255, 0, 0, 0}));
  EXPECT_EQ(std::vector<int>(c.macAddress, c.macAddress + 6), (std::vector<int>{255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int32_t>(c.zoomIds, c.zoomIds + 6), std::vector<int32_t>(6, -2));
  EXPECT_EQ(c.zoomPos, -2);
  EXPECT_EQ(c.ledProductId, -1);
  EXPECT_EQ(c.brushMotorProductId, -1);
  EXPECT_EQ(c.fwMajor + c.fwMinor + c.rsKeypressMode + c.zoomKeypressMode + c.focusKeypressMode, 0);
  EXPECT_EQ(c.wandStack, nullptr);
  EXPECT_EQ(c.wandTop + c.wandCapacity, 0);
  canInfo* first = si.can;
  first->zoomPos = 3;
  ASSERT_EQ(can_create_info(&si), 0);
  EXPECT_EQ(si.can, first);
  EXPECT_EQ(si.can->zoomPos, 3);
  can_free_info(&si);
  EXPECT_EQ(si.can, nullptr);
  can_free_info(&si);
}

}  // namespace

}  // namespace least_squares_test
