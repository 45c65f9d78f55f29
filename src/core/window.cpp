#include "core/window.h"

#include <algorithm>
#include <cstdint>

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

// One mapping: each coordinate c becomes c x mul / div + shift, per axis, in 32 bits.
struct AxisMap {
  int32_t mul = 1, div = 1, shift = 0;
  int32_t scale() const { return div > 1 ? -div : mul; }
  int32_t apply(int32_t v) const { return v * mul / div + shift; }
};

// A factor k (>= 1) along one axis, growing (target larger) or shrinking.
AxisMap by_factor(int32_t k, bool grow) { return grow ? AxisMap{k, 1, 0} : AxisMap{1, k, 0}; }

bool fits16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

int map_window(const windowInfo* from, const windowInfo* window, const windowInfo* to, windowInfo* out,
               int32_t* x_scale, int32_t* y_scale, bool second) {
  if (x_scale) *x_scale = 0;
  if (y_scale) *y_scale = 0;
  if (!from || !to) return ERR_INVALID_PARAM;
  const char* refusal = second ? "wn_map_window2: cannot map windows\n" : "wn_map_window: cannot map windows\n";
  const int32_t aw = from->width, ah = from->height, bw = to->width, bh = to->height;
  // An empty frame has no ratio to another (and its remainder would divide by zero).
  if (aw <= 0 || ah <= 0 || bw <= 0 || bh <= 0) {
    tb_printf("%s", refusal);
    return ERR_IMPROPER_WINDOW;
  }
  const int32_t rw = std::max(aw, bw) % std::min(aw, bw), rh = std::max(ah, bh) % std::min(ah, bh);
  AxisMap mx, my;
  if (rw == 0 && rh == 0) {
    if (bw < aw) {
      if (bh >= ah) return ERR_IMPROPER_WINDOW;
      mx = by_factor(aw / bw, false), my = by_factor(ah / bh, false);
    } else {
      if (bh < ah) return ERR_IMPROPER_WINDOW;
      mx = by_factor(bw / aw, true), my = by_factor(bh / ah, true);
    }
  } else if (rw == 0) {  // the widths fix the factor; centred vertically
    const bool grow = aw <= bw;
    const int32_t k = grow ? bw / aw : aw / bw;
    mx = my = by_factor(k, grow);
    my.shift = (bh - (grow ? ah * k : ah / k)) / 2;
  } else if (rh == 0) {  // the heights fix the factor; centred horizontally
    const bool grow = ah <= bh;
    const int32_t k = grow ? bh / ah : ah / bh;
    mx = my = by_factor(k, grow);
    mx.shift = (bw - (grow ? aw * k : aw / k)) / 2;
  } else if (second && aw > bw && ah > bh) {
    const int32_t k = std::min(aw / bw, ah / bh);
    mx = my = by_factor(k, false);
    my.shift = (bh - ah / k) / 2;
  } else {
    tb_printf("%s", refusal);
    return ERR_IMPROPER_WINDOW;
  }
  if (window && out) {
    // Sizes scale without the centring shift.
    const int32_t x = mx.apply(window->x), y = my.apply(window->y);
    const int32_t w = window->width * mx.mul / mx.div, h = window->height * my.mul / my.div;
    if (!fits16(x) || !fits16(y) || !fits16(w) || !fits16(h)) return ERR_IMPROPER_WINDOW;
    *out = {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  }
  if (x_scale) *x_scale = mx.scale();
  if (y_scale) *y_scale = my.scale();
  return 0;
}

}  // namespace

int wn_map_window(const windowInfo* from, const windowInfo* window, const windowInfo* to, windowInfo* out,
                  int32_t* x_scale, int32_t* y_scale) {
  return map_window(from, window, to, out, x_scale, y_scale, false);
}

int wn_map_window2(const windowInfo* from, const windowInfo* window, const windowInfo* to, windowInfo* out,
                   int32_t* x_scale, int32_t* y_scale) {
  return map_window(from, window, to, out, x_scale, y_scale, true);
}
