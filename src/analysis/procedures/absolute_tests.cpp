#include "analysis/procedures/absolute_tests.h"

#include <algorithm>

#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/map/matrix_rotate.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

// A copy of a filed map in a holder of its own.
int copy_of(const datamat* src, DataOwner* out) {
  if (!src || !src->matrix) return ERR_BAD_PARAM;
  if (int e = out->alloc(src->window)) return e;
  return mt_copy(src, &out->m);
}

// m turned in place by a quarter or half turn about (cx, cy), keeping its window.
int turn(datamat* m, double cx, double cy, double degrees) {
  return mt_rotate_by_angle(m, nullptr, &cx, &cy, degrees, MT_ROT_SAME_WINDOW);
}

}  // namespace

namespace {

// The filed maps read in place over the working window: a point is a value only inside the window,
// inside the map's own window and valid there (a crop or an extension of the map would give the
// same). The turns and sums are one pass each, without copies of the filed maps.
struct Source {
  const datamat* m;
  bool at(int x, int y, int64_t* v) const {
    const windowInfo& o = m->window;
    if (x < o.x || y < o.y || x >= o.x + o.width || y >= o.y + o.height) return false;
    const int32_t value = m->matrix[int64_t(y - o.y) * o.width + (x - o.x)];
    if (value >= kNoDataMin) return false;
    *v = value;
    return true;
  }
};

bool inside(const windowInfo& w, int x, int y) {
  return x >= w.x && y >= w.y && x < w.x + w.width && y < w.y + w.height;
}

// v x 0.5 rounded half away from zero, as the scaling of maps rounds.
int64_t half(int64_t v) { return v >= 0 ? (v + 1) / 2 : -((1 - v) / 2); }

bool in_limits(int64_t v) { return v >= kProcLo && v <= kProcHi; }

bool covers(const windowInfo& outer, const windowInfo& w) {
  return w.x >= outer.x && w.y >= outer.y && w.x + w.width <= outer.x + outer.width &&
         w.y + w.height <= outer.y + outer.height;
}

const int32_t* row_of(const datamat* m, int y) {
  return m->matrix + int64_t(y - m->window.y) * m->window.width - m->window.x;
}

// (a + R180 b - c - R180 c) / 2 over the window into out (kNoData where a term has none). Where
// every map covers the window (the cropped series) a row meets one turned row, read backwards,
// in one branch-free pass; otherwise each point asks its maps.
int pair_sum(const Source& a, const Source& b, const Source& c, const windowInfo& w, int cx, int cy, int32_t* out) {
  const bool fast = covers(a.m->window, w) && covers(b.m->window, w) && covers(c.m->window, w);
  for (int y = w.y; y < w.y + w.height; ++y) {
    int32_t* row = out + int64_t(y - w.y) * w.width;
    const int ty = 2 * cy - y;
    if (fast) {
      std::fill(row, row + w.width, kNoData);
      if (ty < w.y || ty >= w.y + w.height) continue;
      // x and 2 cx - x both inside the window.
      const int x0 = std::max<int>(w.x, 2 * cx - (w.x + w.width - 1)), x1 = std::min<int>(w.x + w.width - 1, 2 * cx - w.x);
      const int32_t *ra = row_of(a.m, y), *rb = row_of(b.m, ty), *rc = row_of(c.m, y), *rt = row_of(c.m, ty);
      bool bad = false;
      for (int x = x0; x <= x1; ++x) {
        const int tx = 2 * cx - x;
        const int64_t va = ra[x], vb = rb[tx], vc = rc[x], vt = rt[tx];
        const bool ok = (va < kNoDataMin) & (vb < kNoDataMin) & (vc < kNoDataMin) & (vt < kNoDataMin);
        const int64_t d1 = va + vb - vc, d2 = d1 - vt;
        bad |= ok & !(in_limits(d1) & in_limits(d2));
        row[x - w.x] = ok ? int32_t(half(d2)) : kNoData;
      }
      if (bad) return ERR_SUBTRACT_OVERFLOW;
      continue;
    }
    for (int x = w.x; x < w.x + w.width; ++x) {
      const int tx = 2 * cx - x;
      int64_t va, vb, vc, vt;
      row[x - w.x] = kNoData;
      if (!inside(w, tx, ty) || !a.at(x, y, &va) || !b.at(tx, ty, &vb) || !c.at(x, y, &vc) || !c.at(tx, ty, &vt))
        continue;
      const int64_t d1 = va + vb - vc;
      if (!in_limits(d1)) return ERR_SUBTRACT_OVERFLOW;
      const int64_t d2 = d1 - vt;
      if (!in_limits(d2)) return ERR_SUBTRACT_OVERFLOW;
      row[x - w.x] = int32_t(half(d2));
    }
  }
  return 0;
}

}  // namespace

int abs_two_sphere(const datamat* const maps[5], int cx, int cy, bool intersect, bool ts, datamat* result,
                   mask* valid) {
  if (!maps || !result) return ERR_BAD_PARAM;
  const windowInfo* wins[5];
  for (int i = 0; i < 5; ++i) {
    if (!maps[i] || !maps[i]->matrix) return ERR_BAD_PARAM;
    wins[i] = &maps[i]->window;
  }
  windowInfo w{};
  if (intersect) {
    if (int e = wn_intersect_n(wins, 5, &w)) return e;
  } else {
    w = *wins[0];
    for (int i = 1; i < 5; ++i) wn_union(&w, wins[i], &w);
  }
  const Source c{maps[0]}, m0{maps[1]}, m90{maps[2]}, m180{maps[3]}, m270{maps[4]};
  if (!intersect && valid) {
    if (int e = dm_resize_mask(valid, &w, 1)) return e;
    if (!valid->bits) valid->bits = 1;
    mt_fill_mask(valid, valid->bits);
    for (int i = 0; i < 5; ++i)
      if (int e = mt_clear_mask_where_invalid(maps[i], valid)) return e;
    // Beyond a map's own window it has no data either.
    for (int i = 0; i < 5; ++i)
      for (int y = w.y; y < w.y + w.height; ++y)
        for (int x = w.x; x < w.x + w.width; ++x)
          if (!inside(*wins[i], x, y)) *mt_mask_elem(valid, int16_t(x), int16_t(y)) &= uint8_t(~valid->bits);
  }
  if (int e = dm_resize_data(result, &w, 1)) return e;
  DataOwner s, q;
  if (int e = s.alloc(w)) return e;
  if (int e = q.alloc(w)) return e;
  if (int e = pair_sum(m0, m180, c, w, cx, cy, s.m.matrix)) return e;
  if (int e = pair_sum(m90, m270, c, w, cx, cy, q.m.matrix)) return e;
  // The second pair turned by 270 degrees (a quarter turn back), added to the first and halved;
  // for the transmission sphere, the first confocal map less that.
  for (int y = w.y; y < w.y + w.height; ++y) {
    const int32_t* srow = s.m.matrix + int64_t(y - w.y) * w.width;
    int32_t* out = result->matrix + int64_t(y - w.y) * w.width;
    for (int x = w.x; x < w.x + w.width; ++x) {
      const int qx = cx + y - cy, qy = cy - x + cx;
      out[x - w.x] = kNoData;
      const int32_t sv = srow[x - w.x];
      if (sv >= kNoDataMin || !inside(w, qx, qy)) continue;
      const int32_t qv = q.m.matrix[int64_t(qy - w.y) * w.width + (qx - w.x)];
      if (qv >= kNoDataMin) continue;
      int64_t r = half(int64_t(sv) + qv);
      if (ts) {
        int64_t v0;
        if (!m0.at(x, y, &v0)) continue;
        r = v0 - r;
        if (!in_limits(r)) return ERR_SUBTRACT_OVERFLOW;
      }
      out[x - w.x] = int32_t(r);
    }
  }
  return 0;
}

int abs_three_flat(const datamat* const maps[4], bool four, int rotate, int surface, datamat* v, datamat* h) {
  if (!maps || !v || (four && !h)) return ERR_BAD_PARAM;
  const int n = four ? 4 : 3;
  DataOwner copies[4];
  datamat* m[4] = {};
  for (int i = 0; i < n; ++i) {
    if (int e = copy_of(maps[i], &copies[i])) return e;
    m[i] = &copies[i].m;
  }
  if (int e = mt_crop_to_common(m, n)) return e;
  const windowInfo w = m[0]->window;
  const datamat *ab = m[0], *ac = m[1], *bc = m[2];
  DataOwner sum;
  if (int e = sum.alloc(w)) return e;
  if (int e = dm_resize_data(v, &w, 1)) return e;
  // Flat A adds both of its pairs and takes the third away; B and C take the difference of their
  // two pairs with A, which cancels A, and add their own pair.
  int e = surface == 1 ? mt_add(ab, ac, &sum.m)
          : surface == 2 ? mt_subtract(ab, ac, &sum.m, kProcLo, kProcHi)
                         : mt_subtract(ac, ab, &sum.m, kProcLo, kProcHi);
  if (e) return e;
  e = surface == 1 ? mt_subtract(&sum.m, bc, v, kProcLo, kProcHi) : mt_add(&sum.m, bc, v);
  if (!e) e = mt_multiply(v, 0.5, kProcLo, kProcHi);
  if (e || !four) return e;
  datamat* turned = m[3];
  if (rotate == 2) {
    const windowInfo& tw = turned->window;
    const double cx = (2.0 * tw.x + tw.width - 1) / 2, cy = (2.0 * tw.y + tw.height - 1) / 2;
    if ((e = turn(turned, cx, cy, 180))) return e;
  }
  if ((e = dm_resize_data(h, &w, 1))) return e;
  e = surface == 1 ? mt_subtract(&sum.m, turned, h, kProcLo, kProcHi) : mt_add(&sum.m, turned, h);
  if (!e) e = mt_multiply(h, 0.5, kProcLo, kProcHi);
  return e;
}

int abs_strip_profile(datamat* m, bool vertical, int line[4]) {
  if (!m || !m->matrix || !line) return ERR_BAD_PARAM;
  const windowInfo& w = m->window;
  constexpr int kStrip = 21, kHalf = 11;
  windowInfo strip = w;
  if (vertical) {
    strip.x = int16_t(w.x + w.width / 2 - kHalf);
    strip.width = kStrip;
    line[0] = line[2] = w.x + w.width / 2;
    line[1] = w.y, line[3] = w.y + w.height - 1;
  } else {
    strip.y = int16_t(w.y + w.height / 2 - kHalf);
    strip.height = kStrip;
    line[1] = line[3] = w.y + w.height / 2;
    line[0] = w.x, line[2] = w.x + w.width - 1;
  }
  surfInfo fit{};
  if (int e = fi_fit_poly_surf(m, &strip, 1, &fit, nullptr)) return e;
  return mt_subtract_fit(m, &strip, &fit, kProcLo, kProcHi);
}

int abs_homogeneity(const datamat* c, const datamat* t, const datamat* s1, const datamat* s2, double n,
                    datamat* out) {
  for (const datamat* each : {c, t, s1, s2, static_cast<const datamat*>(out)})
    if (!each || !each->matrix) return ERR_BAD_PARAM;
  DataOwner p, q;
  if (int e = p.alloc(c->window)) return e;
  if (int e = q.alloc(c->window)) return e;
  mt_copy_overlap(t, &p.m);
  int e = mt_subtract_in_place(&p.m, c, kProcLo, kProcHi);
  if (!e) e = mt_multiply(&p.m, n, kProcLo, kProcHi);
  if (e) return e;
  mt_copy_overlap(s1, &q.m);
  e = mt_subtract_in_place(&q.m, s2, kProcLo, kProcHi);
  if (!e) e = mt_multiply(&q.m, n - 1, kProcLo, kProcHi);
  if (!e) e = mt_add_into(&q.m, &p.m);
  if (e) return e;
  mt_copy_overlap(&p.m, out);
  return mt_shrink_to_data(out);
}
