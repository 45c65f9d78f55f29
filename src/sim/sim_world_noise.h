#pragma once

// What the world's sources share: pi, the speed of light, and a noise whose value depends only
// on its key, so that a pixel's noise depends only on the seed, the frame and the pixel, in
// whatever order frames are painted.

#include <cstdint>
#include <numbers>

namespace sim_noise {

inline constexpr double kPi = std::numbers::pi;
// In vacuum, m/s: the wavelength-tuned sources turn wavelengths into optical frequencies with it.
inline constexpr double kSpeedOfLight = 299792458.0;

// A small counter-based generator.
uint64_t mix(uint64_t z);

// A standard normal value of the key.
double gaussian(uint64_t key);

}  // namespace sim_noise
