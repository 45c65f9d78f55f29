// The benchmarks' height map: 1024 x 1024 with a circular aperture, a tilted paraboloid, noise of
// +-100 units and 5 % scattered holes. The Python comparison scripts in tools/ build the same map,
// so the figures compare the same work.
#pragma once
#include <cstdint>
#include <vector>

#include "core/records.h"

namespace bench {

constexpr int kSide = 1024;

inline uint32_t mix(int x, int y) {
  uint32_t u = uint32_t(x) * 0x9E3779B1u + uint32_t(y) * 0x85EBCA77u;
  u ^= u >> 15;
  u *= 0x2C1B3C6Du;
  u ^= u >> 12;
  return u;
}

// Heights are multiplied by `scale` (the statistics benchmark spreads them over more units).
// whole: every point has data (no aperture, no holes). Other sides than 1024 scale the aperture
// and centre with the side and keep the slopes, curvature and noise.
inline std::vector<int32_t> make_aperture_map(int32_t scale = 1, bool whole = false, int side = kSide) {
  std::vector<int32_t> v(size_t(side) * side);
  const int centre = side / 2 - 1, radius = side * 15 / 16;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int dx = x - centre, dy = y - centre;
      const uint32_t u = mix(x, y);
      const int64_t ex = 2 * x - (side - 1), ey = 2 * y - (side - 1);
      const bool inside = ex * ex + ey * ey <= int64_t(radius) * radius;
      const int32_t noise = int32_t((u >> 8) % 201) - 100;
      const int32_t z = scale * (2000 + 3 * dx - 2 * dy + (dx * dx + dy * dy) / 250 + noise);
      v[size_t(y) * side + x] = whole || (inside && u % 20 != 0) ? z : kNoData;
    }
  return v;
}

// The map as a datamat over its own storage, made once for the whole program.
inline datamat& aperture_datamat() {
  static std::vector<int32_t> values = make_aperture_map();
  static datamat map{kSide * kSide, {0, 0, kSide, kSide}, values.data(), nullptr};
  return map;
}

}  // namespace bench
