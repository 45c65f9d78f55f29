#include "analysis/procedures/absolute_tests.h"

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

// (a + R180 b - c - R180 c) / 2 into out, with t a work map of the same window.
int pair_sum(const datamat* a, const datamat* b, const datamat* c, datamat* t, datamat* out, int cx, int cy) {
  int e = mt_copy(b, t);
  if (!e) e = turn(t, cx, cy, 180);
  if (!e) e = mt_add(a, t, out);
  if (!e) e = mt_subtract(out, c, out, kProcLo, kProcHi);
  if (!e) e = mt_copy(c, t);
  if (!e) e = turn(t, cx, cy, 180);
  if (!e) e = mt_subtract(out, t, out, kProcLo, kProcHi);
  if (!e) e = mt_multiply(out, 0.5, kProcLo, kProcHi);
  return e;
}

}  // namespace

int abs_two_sphere(const datamat* const maps[5], int cx, int cy, bool intersect, bool ts, datamat* result,
                   mask* valid) {
  if (!maps || !result) return ERR_BAD_PARAM;
  DataOwner copies[5];
  datamat* m[5];
  for (int i = 0; i < 5; ++i) {
    if (int e = copy_of(maps[i], &copies[i])) return e;
    m[i] = &copies[i].m;
  }
  if (int e = intersect ? mt_crop_to_common(m, 5) : mt_extend_to_union(m, 5)) return e;
  const windowInfo w = m[0]->window;
  if (!intersect && valid) {
    if (int e = dm_resize_mask(valid, &w, 1)) return e;
    if (!valid->bits) valid->bits = 1;
    mt_fill_mask(valid, valid->bits);
    for (datamat* each : m)
      if (int e = mt_clear_mask_where_invalid(each, valid)) return e;
  }
  if (int e = dm_resize_data(result, &w, 1)) return e;
  DataOwner s, q, t;
  for (DataOwner* o : {&s, &q, &t})
    if (int e = o->alloc(w, kNoData)) return e;
  const datamat *c = m[0], *m0 = m[1], *m90 = m[2], *m180 = m[3], *m270 = m[4];
  int e = pair_sum(m0, m180, c, &t.m, &s.m, cx, cy);
  if (!e) e = pair_sum(m90, m270, c, &t.m, &q.m, cx, cy);
  if (!e) e = turn(&q.m, cx, cy, -90);
  if (!e) e = mt_add(&s.m, &q.m, result);
  if (!e) e = mt_multiply(result, 0.5, kProcLo, kProcHi);
  if (!e && ts) e = mt_subtract(m0, result, result, kProcLo, kProcHi);
  return e;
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
