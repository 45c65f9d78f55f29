/*
 * Sets, combines, copies and examines masks byte by byte, testing each byte against its mask's
 * bits to tell inside from outside. Window operations reach their rows through mask_row, while
 * fill, copy, or and and run over the whole storage. Functions with an optional window go through
 * examined first, and those that link a map and a mask share over_overlap. The status functions
 * compare a count of inside pixels with areas to recognise full and rectangular masks.
 */
#include "core/region/mask_ops.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/map/matrix_loops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

// Uses the padded width, so masks with equal windows have storage of equal size, which the
// operations over two whole storages rely on.
int64_t storage_bytes(const mask* m) { return int64_t(mask_padded_width(m->window)) * m->window.height; }

bool equal(const windowInfo& a, const windowInfo& b) { return wn_compare(&a, &b) == WN_EQUAL; }

// Row r of window w of a mask, writable.
uint8_t* mask_row(const mask* m, const windowInfo& w, int r) {
  return mt_mask_elem(m, w.x, int16_t(w.y + r));
}

// Takes the address of the caller's pointer so that after a 0 answer it can be used without a null
// test: it then points to the given window or to the mask's own.
int examined(const mask* m, const windowInfo** w) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  if (!*w) *w = &m->window;
  else if (!wn_inside(*w, &m->window)) return ERR_IMPROPER_WINDOW;
  return 0;
}

void set_bits(mask* m, const windowInfo& w, uint8_t value) {
  // With bits 0x04 and byte 0x13, value 0xFF gives (0x13 & 0xFB) | 0x04 = 0x17, and value 0 turns
  // 0x17 back into 0x13.
  const uint8_t keep = uint8_t(~m->bits), set = uint8_t(value & m->bits);
  for (int r = 0; r < w.height; ++r) {
    uint8_t* p = mask_row(m, w, r);
    for (int c = 0; c < w.width; ++c) p[c] = uint8_t((p[c] & keep) | set);
  }
}

// Calls f(map_row, mask_row, width) over the overlap of a map and a mask.
template <typename F>
int over_overlap(const datamat* d, mask* m, F f) {
  if (!d || !m || !d->matrix || !m->matrix) return ERR_BAD_PARAM;
  windowInfo o;
  if (int err = wn_intersect(&d->window, &m->window, &o)) return err;
  const int32_t* first = mt_data_elem(d, o.x, o.y);
  for (int r = 0; r < o.height; ++r) f(first + int64_t(r) * d->window.width, mask_row(m, o, r), int(o.width));
  return 0;
}

int32_t count_inside(const mask* m, const windowInfo& w) {
  int32_t n = 0;
  for (int r = 0; r < w.height; ++r) {
    const uint8_t* p = mask_row(m, w, r);
    for (int c = 0; c < w.width; ++c) n += (p[c] & m->bits) != 0;
  }
  return n;
}

}  // namespace

void mt_fill_mask(mask* m, uint8_t byte) {
  if (m && m->matrix) std::memset(m->matrix, byte, size_t(storage_bytes(m)));
}

int mt_set_mask_window(mask* m, const windowInfo* w, uint8_t value) {
  if (int err = examined(m, &w)) return err;
  set_bits(m, *w, value);
  return 0;
}

int mt_set_mask_intersection(mask* m, const windowInfo* a, const windowInfo* b, uint8_t value) {
  if (!m || !m->matrix || !a || !b) return ERR_BAD_PARAM;
  windowInfo o;
  // o is filled by wn_intersect before it is tested against the mask. a and b may each stick out
  // of the mask: with mask columns 0 .. 9, a = 5 .. 14 and b = 0 .. 7 meet in 5 .. 7, which is
  // accepted.
  if (wn_compare(a, &m->window) == WN_DISJOINT || wn_compare(b, &m->window) == WN_DISJOINT ||
      wn_intersect(a, b, &o) || !wn_inside(&o, &m->window))
    return ERR_IMPROPER_WINDOW;
  set_bits(m, o, value);
  return 0;
}

int mt_set_mask_ring(mask* m, const windowInfo* w, double cx, double cy, double inner, double outer,
                     uint8_t value) {
  if (int err = examined(m, &w)) return err;
  // An inner radius of 0 becomes -1 so that d2 = 0 passes the strict test. With the centre on a
  // pixel and outer = 2, offset (1, 1) has d2 = 2 and is set, while (2, 0) has d2 = 4 and is not.
  const double lo = inner == 0 ? -1.0 : inner * inner, hi = outer * outer;
  const uint8_t keep = uint8_t(~m->bits), set = uint8_t(value & m->bits);
  for (int r = 0; r < w->height; ++r) {
    uint8_t* p = mask_row(m, *w, r);
    const double dy = w->y + r - cy;
    for (int c = 0; c < w->width; ++c) {
      const double dx = w->x + c - cx, d2 = dx * dx + dy * dy;
      if (d2 > lo && d2 < hi) p[c] = uint8_t((p[c] & keep) | set);
    }
  }
  return 0;
}

int mt_mask_from_data(const datamat* d, mask* m, uint8_t outside, uint8_t inside) {
  return over_overlap(d, m, [=](const int32_t* v, uint8_t* k, int n) {
    // The whole byte is replaced without looking at the mask's bits, so the caller must pass
    // values that mean inside and outside under those bits.
    for (int i = 0; i < n; ++i) k[i] = v[i] < kNoDataMin ? inside : outside;
  });
}

int mt_clear_mask_where_invalid(const datamat* d, mask* m) {
  return over_overlap(d, m, [](const int32_t* v, uint8_t* k, int n) {
    // Clears all eight bits of the byte, not just the mask's own.
    for (int i = 0; i < n; ++i) k[i] = v[i] < kNoDataMin ? k[i] : uint8_t(0);
  });
}

int mt_copy_mask(const mask* src, mask* dst) {
  if (!src || !dst || !src->matrix || !dst->matrix) return ERR_BAD_PARAM;
  if (!equal(src->window, dst->window)) return ERR_WINDOWS_MISMATCHED;
  std::memmove(dst->matrix, src->matrix, size_t(storage_bytes(src)));
  dst->bits = src->bits;
  return 0;
}

// The destination's bits are not changed, so it reads the copied bytes by its own bits: a pixel
// inside in src is inside in dst only if its byte shares one of them.
int mt_copy_mask_window(const mask* src, const windowInfo* src_w, mask* dst, const windowInfo* dst_w) {
  if (!src || !dst || !src->matrix || !dst->matrix || !src_w || !dst_w) return ERR_BAD_PARAM;
  if (!wn_inside(src_w, &src->window) || !wn_inside(dst_w, &dst->window) || src_w->width != dst_w->width ||
      src_w->height != dst_w->height)
    return ERR_IMPROPER_WINDOW;
  for (int r = 0; r < src_w->height; ++r)
    std::memmove(mask_row(dst, *dst_w, r), mask_row(src, *src_w, r), size_t(src_w->width));
  return 0;
}

int mt_mask_or(const mask* src, mask* dst) {
  if (!src || !dst || !src->matrix || !dst->matrix) return ERR_BAD_PARAM;
  if (!equal(src->window, dst->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = storage_bytes(src);
  const uint8_t sb = src->bits, db = dst->bits;
  for (int64_t i = 0; i < n; ++i) dst->matrix[i] = (src->matrix[i] & sb) ? uint8_t(dst->matrix[i] | db) : dst->matrix[i];
  return 0;
}

int mt_mask_and(const mask* src, mask* dst) {
  if (!src || !dst || !src->matrix || !dst->matrix) return ERR_BAD_PARAM;
  if (!equal(src->window, dst->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = storage_bytes(src);
  const uint8_t sb = src->bits, db = dst->bits;
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t d = dst->matrix[i];
    const bool both = (src->matrix[i] & sb) && (d & db);
    // A pixel inside in both gets all of dst's bits, not just those it had: bits 0x03 and byte
    // 0x01 give 0x03. Otherwise only dst's bits are cleared and the rest of the byte stays.
    dst->matrix[i] = both ? uint8_t(d | db) : uint8_t(d & ~db);
  }
  return 0;
}

int mt_mask_or_window(const mask* src, const windowInfo* src_w, mask* dst, const windowInfo* dst_w) {
  if (!src || !dst || !src->matrix || !dst->matrix || !src_w || !dst_w) return ERR_BAD_PARAM;
  if (!equal(src->window, dst->window)) return ERR_WINDOWS_MISMATCHED;
  if (!wn_inside(src_w, &src->window) || !wn_inside(dst_w, &dst->window)) return ERR_IMPROPER_WINDOW;
  const int h = std::min(src_w->height, dst_w->height), w = std::min(src_w->width, dst_w->width);
  for (int r = 0; r < h; ++r) {
    const uint8_t* s = mask_row(src, *src_w, r);
    uint8_t* d = mask_row(dst, *dst_w, r);
    // Unlike mt_mask_or this assigns the byte, so in marked pixels the positions outside dst's
    // bits become 0.
    for (int c = 0; c < w; ++c)
      if (s[c] & src->bits) d[c] = dst->bits;
  }
  return 0;
}

int mt_masks_overlap(const mask* a, const mask* b, uint8_t* flag) {
  // Cleared before the checks, so the flag also reads 0 after an error.
  if (flag) *flag = 0;
  if (!a || !b || !flag || !a->matrix || !b->matrix) return ERR_BAD_PARAM;
  if (!equal(a->window, b->window)) return ERR_WINDOWS_MISMATCHED;
  for (int r = 0; r < a->window.height; ++r) {
    const uint8_t* pa = mask_row(a, a->window, r);
    const uint8_t* pb = mask_row(b, b->window, r);
    for (int c = 0; c < a->window.width; ++c)
      if ((pa[c] & a->bits) && (pb[c] & b->bits)) {
        *flag = 1;
        return 0;
      }
  }
  return 0;
}

void mt_mask_status(const mask* m, dataExtent* extent, uint8_t* empty, uint8_t* full, uint8_t* rectangular) {
  for (uint8_t* o : {empty, full, rectangular})
    if (o) *o = 0;
  dataExtent local;
  dataExtent* e = extent ? extent : &local;
  if (!m || !m->matrix) {
    *e = {};
    return;
  }
  if (int err = mt_mask_extent(m, &m->window, e)) {
    // An extent that could not be taken (its scratch memory) tells nothing: the answers stay 0, so
    // that a caller masks point by point rather than taking the mask for a rectangle.
    if (err == ERR_ALL_BAD_DATA && empty) *empty = 1;
    return;
  }
  if (full) *full = e->n_points == wn_area(m->window);
  if (rectangular) *rectangular = e->n_points == int32_t(e->width) * e->height;
}

int mt_mask_window_status(const mask* m, const windowInfo* w, windowInfo* bounds, uint8_t* empty, uint8_t* full,
                          uint8_t* rectangular) {
  for (uint8_t* o : {empty, full, rectangular})
    if (o) *o = 0;
  if (bounds) *bounds = {};
  if (int err = examined(m, &w)) return err;
  windowInfo b;
  // Finding no bounding window is an ordinary answer: empty is set, bounds stays zeroed and the
  // result is 0.
  if (mt_find_mask_window(m, w, &b)) {
    if (empty) *empty = 1;
    return 0;
  }
  if (bounds) *bounds = b;
  // Every inside pixel of the window lies in b, so counting there serves both tests. A solid 2 x 3
  // block in a 4 x 4 window gives n = 6: equal to b's area but not to 16, so rectangular and not
  // full.
  const int32_t n = count_inside(m, b);
  if (full) *full = n == wn_area(*w);
  if (rectangular) *rectangular = n == wn_area(b);
  return 0;
}
