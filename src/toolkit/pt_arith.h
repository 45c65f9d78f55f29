// Arithmetic on packed points. Each 16-bit coordinate wraps on its own: a carry out of y never
// reaches x, and x wraps without touching y.
#pragma once
#include <cstdint>

#include "toolkit/platform/gp_types.h"

inline PT pt_add(PT a, PT b) { return pt_make(pt_x(a) + pt_x(b), pt_y(a) + pt_y(b)); }
inline PT pt_sub(PT a, PT b) { return pt_make(pt_x(a) - pt_x(b), pt_y(a) - pt_y(b)); }
// Unsigned sums, so that a large n wraps like the coordinates instead of overflowing.
inline PT pt_addScalar(PT a, int32_t n) {
  uint32_t u = uint32_t(n);
  return pt_make(int(uint16_t(uint32_t(pt_x(a)) + u)), int(uint16_t(uint32_t(pt_y(a)) + u)));
}
inline PT pt_subScalar(PT a, int32_t n) {
  uint32_t u = uint32_t(n);
  return pt_make(int(uint16_t(uint32_t(pt_x(a)) - u)), int(uint16_t(uint32_t(pt_y(a)) - u)));
}
inline bool pt_isZero(PT a) { return a == 0; }
