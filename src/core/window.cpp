#include "core/window.h"

#include "core/errors.h"
#include "core/hooks.h"

namespace {
struct Edges {
  int32_t l, t, r, b;
};
Edges edges(const windowInfo* w) { return {w->x, w->y, wn_right(*w), wn_bottom(*w)}; }
void store(windowInfo* out, const Edges& e) {
  out->x = int16_t(e.l);
  out->y = int16_t(e.t);
  out->width = int16_t(e.r - e.l + 1);
  out->height = int16_t(e.b - e.t + 1);
}
int32_t max32(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }
int align_axis(int16_t& pos, int16_t& len, int32_t unit) {
  int32_t lo = int32_t(pos) & ~(unit - 1);
  int32_t hi = (int32_t(pos) + len + unit - 1) & ~(unit - 1);
  pos = int16_t(lo);
  len = int16_t(hi - lo);
  return 0;
}
}  // namespace

int wn_compare(const windowInfo* a, const windowInfo* b) {
  Edges ea = edges(a), eb = edges(b);
  if (ea.r < eb.l || eb.r < ea.l || ea.b < eb.t || eb.b < ea.t) return WN_DISJOINT;
  if (ea.l == eb.l && ea.t == eb.t && ea.r == eb.r && ea.b == eb.b) return WN_EQUAL;
  if (ea.l >= eb.l && ea.r <= eb.r && ea.t >= eb.t && ea.b <= eb.b) return WN_A_IN_B;
  if (eb.l < ea.l || ea.r < eb.r || eb.t < ea.t || ea.b < eb.b) return WN_OVERLAP;
  return WN_B_IN_A;
}

int wn_intersect(const windowInfo* a, const windowInfo* b, windowInfo* out) {
  if (wn_compare(a, b) == WN_DISJOINT) return ERR_WINDOWS_DISJOINT;
  Edges ea = edges(a), eb = edges(b);
  store(out, {max32(ea.l, eb.l), max32(ea.t, eb.t), min32(ea.r, eb.r), min32(ea.b, eb.b)});
  return 0;
}

int wn_intersect_n(const windowInfo* const* wins, int n, windowInfo* out) {
  if (n < 1) return 0;
  windowInfo acc = *wins[0];
  *out = acc;
  for (int i = 1; i < n; ++i) {
    int err = wn_intersect(&acc, wins[i], &acc);
    if (err) return err;
    *out = acc;
  }
  return 0;
}

void wn_union(const windowInfo* a, const windowInfo* b, windowInfo* out) {
  Edges ea = edges(a), eb = edges(b);
  store(out, {min32(ea.l, eb.l), min32(ea.t, eb.t), max32(ea.r, eb.r), max32(ea.b, eb.b)});
}

int wn_union_n(const windowInfo* const* wins, int n, windowInfo* out) {
  if (n < 1) return 0;
  windowInfo acc = *wins[0];
  for (int i = 1; i < n; ++i) wn_union(&acc, wins[i], &acc);
  *out = acc;
  return 0;
}

void wn_center(const windowInfo* w, int16_t* x, int16_t* y) {
  // The far edge is taken as int16 before the sum; the shift rounds toward minus infinity.
  *x = int16_t((int32_t(w->x) + int16_t(wn_right(*w))) >> 1);
  *y = int16_t((int32_t(w->y) + int16_t(wn_bottom(*w))) >> 1);
}

void wn_center_d(const windowInfo* w, double* x, double* y) {
  *x = (double(w->x) + wn_right(*w)) / 2.0;
  *y = (double(w->y) + wn_bottom(*w)) / 2.0;
}

void wn_corners(const windowInfo* w, int16_t out[8]) {
  int16_t l = w->x, t = w->y, r = int16_t(wn_right(*w)), b = int16_t(wn_bottom(*w));
  const int16_t pts[8] = {l, t, r, t, l, b, r, b};
  for (int i = 0; i < 8; ++i) out[i] = pts[i];
}

void wn_offsets(const windowInfo* w, int16_t ox, int16_t oy, int16_t* left, int16_t* top,
                int16_t* right, int16_t* bottom) {
  int16_t cx, cy;
  wn_center(w, &cx, &cy);
  if (ox < 0) ox = cx;
  if (oy < 0) oy = cy;
  *left = int16_t(w->x - ox);
  *top = int16_t(w->y - oy);
  *right = int16_t(wn_right(*w) - ox);
  *bottom = int16_t(wn_bottom(*w) - oy);
}

int wn_expand_within(const windowInfo* outer, windowInfo* inner) {
  int rel = wn_compare(outer, inner);
  if (rel != WN_B_IN_A && rel != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  Edges o = edges(outer), e = edges(inner);
  if (o.l < e.l) --e.l;
  if (o.t < e.t) --e.t;
  if (e.r < o.r) ++e.r;
  if (e.b < o.b) ++e.b;
  store(inner, e);
  return 0;
}

void wn_align4_x(windowInfo* w) { align_axis(w->x, w->width, 4); }
void wn_align4_y(windowInfo* w) { align_axis(w->y, w->height, 4); }
void wn_align8_x(windowInfo* w) { align_axis(w->x, w->width, 8); }
windowInfo wn_aligned4(windowInfo w) {
  wn_align4_x(&w);
  wn_align4_y(&w);
  return w;
}

namespace {

// The whole ratio of b to a along one axis, or 0.
int whole_ratio(int a, int b) {
  if (a <= 0 || b <= 0) return 0;
  if (b >= a) return b % a == 0 ? b / a : 0;
  return a % b == 0 ? -(a / b) : 0;
}

int32_t scale_edge(int32_t v, int ratio) { return ratio > 0 ? v * ratio : v / -ratio; }

}  // namespace

int wn_map_window2(const windowInfo* from, const windowInfo* window, const windowInfo* to,
                   windowInfo* out, int32_t* factor) {
  if (!from || !to) return ERR_INVALID_PARAM;
  int rx = whole_ratio(from->width, to->width);
  int ry = whole_ratio(from->height, to->height);
  if (rx == 0 || rx != ry) {
    tb_printf("wn_map_window: cannot map windows\n");
    return ERR_IMPROPER_WINDOW;
  }
  if (factor) *factor = rx == -1 ? 1 : rx;
  if (window && out) {
    windowInfo w = *window;
    out->x = int16_t(to->x + scale_edge(int32_t(w.x) - from->x, rx));
    out->y = int16_t(to->y + scale_edge(int32_t(w.y) - from->y, ry));
    out->width = int16_t(scale_edge(w.width, rx));
    out->height = int16_t(scale_edge(w.height, ry));
  }
  return 0;
}

int wn_map_window(const windowInfo* from, const windowInfo* window, const windowInfo* to,
                  windowInfo* out, int32_t* factor) {
  int32_t f = 1;
  int e = wn_map_window2(from, window, to, out, &f);
  if (factor) *factor = f < 0 ? -f : f;
  return e;
}
