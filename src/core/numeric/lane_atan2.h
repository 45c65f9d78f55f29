// atan2 in a form that vectorises: the quotient of the smaller magnitude by the larger brought
// into [-tan(pi/8), tan(pi/8)] (past tan(pi/8) the angle is pi/4 plus that of (t - 1) / (t + 1)),
// an odd polynomial there, and the octant and quadrant put back by selects, with no branch and no
// call. Within a few units in the last place of std::atan2 (about 1e-15 rad) for finite
// arguments, signed zeros and the axes included; far finer than any phase resolution, so a loop
// of per-pixel phases takes it in vector lanes instead of one library call a pixel.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>

namespace numeric {

inline double lane_atan2(double y, double x) {
  constexpr double kPi = 3.14159265358979323846, kHalfPi = kPi / 2, kQuarterPi = kPi / 4;
  constexpr double kTanEighthPi = 0.41421356237309504880;
  // (atan(u) - u) / u^3 as a polynomial in u^2 over |u| <= tan(pi/8): a Chebyshev fit of degree
  // nine, whose largest error on atan there is 4e-16.
  constexpr double c0 = -0.3333333333333355, c1 = 0.19999999999884124, c2 = -0.14285714263637117,
                   c3 = 0.11111109473619055, c4 = -0.09090847197749691, c5 = 0.07690956906200562,
                   c6 = -0.06648562781692148, c7 = 0.05729818603472887, c8 = -0.04461671611500396,
                   c9 = 0.02245161838436654;
  const double ax = std::fabs(x), ay = std::fabs(y);
  const bool steep = ay > ax;
  const double big = steep ? ay : ax, small = steep ? ax : ay;
  // Both divisions are taken in every lane, by a divisor that is never zero: (0, 0) gives t = 0.
  const double t = small / (big > 0 ? big : 1.0);  // in [0, 1]
  const bool upper = t > kTanEighthPi;
  const double u = (upper ? t - 1 : t) / (upper ? t + 1 : 1.0);
  const double z = u * u;
  const double p =
      c0 + z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * (c6 + z * (c7 + z * (c8 + z * c9))))))));
  double a = (upper ? kQuarterPi : 0.0) + (u + u * z * p);  // atan(t), in [0, pi/4]
  a = steep ? kHalfPi - a : a;
  a = std::bit_cast<int64_t>(x) < 0 ? kPi - a : a;  // x's sign bit: -0 too, as std::signbit (which does not vectorise)
  return std::copysign(a, y);
}

}  // namespace numeric
