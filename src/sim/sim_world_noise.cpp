/*
 * Hashes a key statelessly, then turns two such hashes into one normal draw by the Box-Muller
 * transform.
 */
#include "sim/sim_world_noise.h"

#include <cmath>

namespace sim_noise {

uint64_t mix(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double gaussian(uint64_t key) {
  // The added half keeps u1 above zero, so its logarithm stays finite.
  double u1 = (double(mix(key) >> 11) + 0.5) / 9007199254740992.0;
  double u2 = (double(mix(key ^ 0xA5A5A5A5ull) >> 11) + 0.5) / 9007199254740992.0;
  return std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
}

}  // namespace sim_noise
