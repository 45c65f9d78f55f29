#include "platform/gdi/raster_ops.h"

#include <cstring>

namespace gdi {

namespace {
// A ternary operation that ignores the pattern reduces to a binary function of source and
// destination: per source bit the result is 0, 1, D or NOT D, i.e. (D & a) ^ b with a and b
// selected by the source bit.
struct SourceRule {
  uint32_t a0, b0, a1, b1;  // for source bit 0 and 1
};
SourceRule source_rule(int rop) {
  // Index bits within the rop byte: P*4 + S*2 + D; take P = 0 (pattern is ignored).
  auto bit = [rop](int s, int d) { return ((rop >> (s * 2 + d)) & 1) ? ~0u : 0u; };
  uint32_t f00 = bit(0, 0), f01 = bit(0, 1), f10 = bit(1, 0), f11 = bit(1, 1);
  return {f00 ^ f01, f00, f10 ^ f11, f10};
}
}  // namespace

void rop3_row(int rop, const uint32_t* p, const uint32_t* s, uint32_t* d, int32_t n, uint32_t mask) {
  rop &= 0xFF;
  switch (rop) {
    case 0xCC:  // source copy
      for (int32_t i = 0; i < n; ++i) d[i] = s[i] & mask;
      return;
    case 0x66:
      for (int32_t i = 0; i < n; ++i) d[i] = (s[i] ^ d[i]) & mask;
      return;
    case 0x88:
      for (int32_t i = 0; i < n; ++i) d[i] = s[i] & d[i];
      return;
    case 0xEE:
      for (int32_t i = 0; i < n; ++i) d[i] = (s[i] | d[i]) & mask;
      return;
    case 0x33:
      for (int32_t i = 0; i < n; ++i) d[i] = ~s[i] & mask;
      return;
    case 0x00:
      for (int32_t i = 0; i < n; ++i) d[i] = 0;
      return;
    case 0xFF:
      for (int32_t i = 0; i < n; ++i) d[i] = mask;
      return;
    case 0xAA:
      return;
    case 0x55:
      for (int32_t i = 0; i < n; ++i) d[i] = ~d[i] & mask;
      return;
    case 0xF0:
      for (int32_t i = 0; i < n; ++i) d[i] = p[i] & mask;
      return;
    default:
      break;
  }
  if (!rop3_uses_pattern(rop)) {
    SourceRule r = source_rule(rop);
    for (int32_t i = 0; i < n; ++i) {
      uint32_t sv = s ? s[i] : 0;
      uint32_t a = (sv & r.a1) | (~sv & r.a0);
      uint32_t b = (sv & r.b1) | (~sv & r.b0);
      d[i] = ((d[i] & a) ^ b) & mask;
    }
    return;
  }
  for (int32_t i = 0; i < n; ++i) d[i] = apply_rop3(rop, p[i], s ? s[i] : 0, d[i]) & mask;
}

}  // namespace gdi
