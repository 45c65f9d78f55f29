/*
 * Gives the phase change on reflection, from a single arctangent at normal incidence and as the
 * mean of two polarisation phases at an oblique angle; the first answers in radians, the second in
 * degrees.
 */
#include "analysis/phase_change.h"

#include <cmath>

namespace {
constexpr double kDegPerRad = 57.2957795131;
constexpr double kAirIndex = 1.0002714;
}  // namespace

double pcor_normal(double n, double k) {
  if (std::fabs(n) - 1e-6 <= 0) n = 0;
  if (std::fabs(k) - 1e-6 <= 0) k = 0;
  // With both at 0, x would be -1 and atan2(0, -1) would answer pi instead of 0.
  if (n == 0 && k == 0) return 0;
  const double x = n * n + k * k - 1;
  if (x == 0 && 2 * k == 0) return 0;
  return std::atan2(2 * k, x);
}

double pcor_oblique(double n, double k, double angle, double* s_phase, double* p_phase) {
  const double na = kAirIndex;
  const double theta = angle / kDegPerRad;
  const double st = std::sin(theta), ct = std::cos(theta);
  const double n2 = n * n, n4 = n2 * n2, k2 = k * k;
  const double A = n2 * (1 - k2) - na * na * st * st;
  const double M = std::sqrt(A * A + 4 * n4 * k2);
  // P - Q is A and P + Q is M, so the denominators below use the sum directly.
  const double P = (A + M) / 2, Q = (M - A) / 2;
  // Rounding can leave P or Q a hair below 0 where the exact value is 0.
  const double u = std::sqrt(P > 0 ? P : 0), v = std::sqrt(Q > 0 ? Q : 0);
  const double phi_s = std::atan(2 * v * na * ct / (P + Q - na * na * ct * ct));
  const double phi_p = std::atan(2 * na * n2 * ct * (2 * k * u - (1 - k2) * v) /
                                 (n4 * (1 + k2) * (1 + k2) * ct * ct - na * na * (P + Q)));
  if (s_phase) *s_phase = phi_s * kDegPerRad;
  if (p_phase) *p_phase = phi_p * kDegPerRad;
  return (phi_s + phi_p) / 2 * kDegPerRad;
}
