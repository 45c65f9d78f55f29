// The phase-connection benchmarks' input: a wrapped sphere of 40 fringes from the centre to the
// edge of the shared aperture (bench/aperture_map.h: a circle of 1024 x 1024 with 5 % scattered
// holes), with near-Gaussian noise of sigma 0.3 rad. Only IEEE-exact operations are used (sums,
// products, quotients, square roots), so bench/skimage_unwrap_bench.py builds bit-identical input.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "aperture_map.h"

namespace bench {

constexpr int32_t kCountsPerFringe = 32768;

struct UnwrapInput {
  std::vector<int32_t> wrapped;  // counts in [0, F), or no data
  std::vector<int64_t> truth;    // the noisy surface in counts (meaningless where no data)
};

// Other sides than 1024 scale the aperture and the sphere with the side: the same fringes from the
// centre to the edge, so a larger map has gentler slopes; a smaller one may ask for fewer fringes
// so that its edge stays well below two points a fringe.
inline UnwrapInput make_unwrap_input(int side = kSide, double edge_fringes = 40.0) {
  const std::vector<int32_t> ap = make_aperture_map(1, false, side);
  const double F = kCountsPerFringe, R = 1000.0, edge = 480.0;
  const double K = edge_fringes / (R - std::sqrt(R * R - edge * edge));  // fringes per unit of sag
  const double noise = 0.3 / (2.0 * 3.141592653589793) * F;      // sigma in counts
  UnwrapInput in;
  in.wrapped.resize(ap.size());
  in.truth.resize(ap.size());
  const double centre = side / 2 - 0.5, unit = double(kSide) / side;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const size_t i = size_t(y) * side + x;
      const double dx = (x - centre) * unit, dy = (y - centre) * unit;
      const double r2 = dx * dx + dy * dy;
      const double fringes = K * (R - std::sqrt(R * R - r2));
      double u[4];
      for (int k = 0; k < 4; ++k) u[k] = double(mix(x, y + side * (k + 1)) >> 8) / 16777216.0;
      // Sum of four uniforms, scaled to unit variance.
      const double g = (u[0] + u[1] + u[2] + u[3] - 2.0) * 1.7320508075688772;
      const int64_t t = int64_t(std::floor(fringes * F + g * noise + 0.5));
      in.truth[i] = t;
      in.wrapped[i] = ap[i] == kNoData ? kNoData : int32_t(((t % kCountsPerFringe) + kCountsPerFringe) % kCountsPerFringe);
    }
  return in;
}

}  // namespace bench
