// Regions as lists of disjoint rectangles (right and bottom exclusive). Memory goes through the
// allocation hooks; an operation that cannot get memory answers ERR_NO_MEM and leaves its
// output empty.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi_types.h"

namespace gdi {

struct RectList {
  RECT* r = nullptr;
  int32_t n = 0;
  int32_t cap = 0;
};

inline bool rect_empty(const RECT& a) { return a.right <= a.left || a.bottom <= a.top; }
inline RECT rect_intersect(const RECT& a, const RECT& b) {
  RECT o{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
         a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
  return o;
}
inline RECT rect_offset(const RECT& a, LONG dx, LONG dy) {
  return RECT{a.left + dx, a.top + dy, a.right + dx, a.bottom + dy};
}

void rl_free(RectList* l);
void rl_clear(RectList* l);
[[nodiscard]] int rl_push(RectList* l, const RECT& r);          // appends a non-empty rectangle as it is
int rl_set_rect(RectList* l, const RECT& r);      // one rectangle (or none when empty)
[[nodiscard]] int rl_copy(RectList* out, const RectList* in);
int rl_intersect_rect(RectList* l, const RECT& r);  // in place
int rl_offset(RectList* l, LONG dx, LONG dy);
// out := a op b for RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; out may be a or b.
[[nodiscard]] int rl_combine(RectList* out, const RectList* a, const RectList* b, int op);
RECT rl_bounds(const RectList* l);
bool rl_contains(const RectList* l, LONG x, LONG y);

}  // namespace gdi
