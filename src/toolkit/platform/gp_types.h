// Records the platform layer passes around: packed points, rectangles and points of 16-bit
// values.
#pragma once
#include <cstdint>

// A point or size in 32 bits: x in the high 16 bits, y in the low 16 bits, each signed.
using PT = int32_t;
inline PT pt_make(int x, int y) { return PT((uint32_t(uint16_t(x)) << 16) | uint16_t(y)); }
inline int16_t pt_x(PT p) { return int16_t(uint32_t(p) >> 16); }
inline int16_t pt_y(PT p) { return int16_t(uint32_t(p) & 0xFFFF); }
constexpr PT kPtUnset = 0x7FFF7FFF;

struct GpRect {
  int16_t x, y, width, height;
};
struct GpPoint {
  int16_t x, y;
};
