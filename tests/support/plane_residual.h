// The sum of squares of errors about their least-squares plane in X and Y, for the tests that
// judge a mapped surface whose piston and tilt follow the alignment rather than the mapping.
#pragma once
#include <array>
#include <cstddef>
#include <vector>

// Each entry holds X, Y and the error first; further fields are the caller's own.
template <size_t N>
double squares_about_plane(const std::vector<std::array<double, N>>& err) {
  static_assert(N >= 3);
  double A[3][3] = {}, B[3] = {};
  for (const auto& e : err) {
    const double f[3] = {1, e[0], e[1]};
    for (int i = 0; i < 3; ++i) {
      B[i] += f[i] * e[2];
      for (int j = 0; j < 3; ++j) A[i][j] += f[i] * f[j];
    }
  }
  // Cramer's rule on the 3 x 3 normal equations.
  auto det = [](const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  double plane[3];
  for (int k = 0; k < 3; ++k) {
    double Ak[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Ak[i][j] = j == k ? B[i] : A[i][j];
    plane[k] = det(Ak) / det(A);
  }
  double sum = 0;
  for (const auto& e : err) {
    const double r = e[2] - plane[0] - plane[1] * e[0] - plane[2] * e[1];
    sum += r * r;
  }
  return sum;
}
