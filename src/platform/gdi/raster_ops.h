// The sixteen binary raster rules and the 256 ternary block operations, applied to pixel values.
// A binary rule r2 (R2_BLACK .. R2_WHITE) is the truth table t = r2 - 1 over pen P and
// destination D, bit index 2P + D. For a fixed pen every bit of the result is one of 0, 1, D
// or NOT D, so a span is written as (D AND a) XOR b with a and b computed once per span.
#pragma once
#include <cstdint>

namespace gdi {

struct PenRule {
  uint32_t a, b;  // result = (D & a) ^ b
};

inline PenRule pen_rule(int r2, uint32_t pen) {
  uint32_t t = uint32_t(r2 - 1) & 15u;
  uint32_t m0 = (t & 1u) ? ~0u : 0u, m1 = (t & 2u) ? ~0u : 0u;
  uint32_t m2 = (t & 4u) ? ~0u : 0u, m3 = (t & 8u) ? ~0u : 0u;
  // f(D=0) and f(D=1) per bit, chosen by the pen bit.
  uint32_t f0 = (pen & m2) | (~pen & m0);
  uint32_t f1 = (pen & m3) | (~pen & m1);
  return {f0 ^ f1, f0};
}
inline uint32_t apply_pen(PenRule r, uint32_t d) { return (d & r.a) ^ r.b; }

// The ternary operation's truth-table byte applied to pattern, source and destination words.
inline uint32_t apply_rop3(int rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    uint32_t term = ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    out |= term;
  }
  return out;
}

// Does the operation read the pattern, the source, the destination?
inline bool rop3_uses_pattern(int rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }
inline bool rop3_uses_source(int rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
inline bool rop3_uses_dest(int rop) { return ((rop >> 1) & 0x55) != (rop & 0x55); }

// Applies the ternary operation to n values: d[i] = rop(p[i], s[i], d[i]) masked. p or s may be
// null when the operation does not read them.
void rop3_row(int rop, const uint32_t* p, const uint32_t* s, uint32_t* d, int32_t n, uint32_t mask);

}  // namespace gdi
