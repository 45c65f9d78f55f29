// The unit codes of the unit table that the cells name when they ask a converter for a value or
// set a result's units: lengths 11-22, angles 31-36, a volume, then pixels, phase counts, fringes
// and square pixels.
#pragma once
#include <cstdint>

inline constexpr int32_t kMetres = 15, kMicrons = 18, kMillimetres = 19;
inline constexpr int32_t kDegrees = 33, kRadians = 36, kCubicMetres = 65;
inline constexpr int32_t kPixels = 101, kCounts = 102, kFringes = 103, kAreaPixels = 107;
// The units the phase cells compute in: pixels across, the instrument's phase counts up.
inline constexpr int32_t kLateralUnits = kPixels, kHeightUnits = kCounts;
