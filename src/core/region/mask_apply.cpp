/*
 * Overwrites points that a mask or another map's validity rules out, in maps, acquired frames and
 * bucket queues. The map functions pass a flag for the sense of the test to a shared helper, which
 * checks pointers, intersects the windows and then runs a row loop. Frame queues share one binned
 * routine. mt_apply_mask takes the mask's extent first and from it chooses between leaving the map
 * alone, masking in place and rebuilding it smaller through a temporary.
 */
#include "core/region/mask_apply.h"

#include <algorithm>

#include "core/errors.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_crop.h"
#include "core/map/matrix_loops.h"
#include "core/map/matrix_resize.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/vector_clones.h"
#include "core/window.h"

using mt_loops::rows_of;

namespace {

// Calls f(map_row, other_row, width) for every row of the overlap window o of a map and another
// record.
template <typename B, typename F>
void over_rows(datamat* m, const B* b, const windowInfo& o, F f) {
  // The step between map rows is the map's full width, not the overlap's, because the overlap may
  // be only a part of each stored row.
  int32_t* first = mt_data_elem(m, o.x, o.y);
  auto rb = rows_of(b, &o);
  for (int r = 0; r < o.height; ++r) f(first + int64_t(r) * m->window.width, rb.row(r), int(o.width));
}

// Rounds toward minus infinity for a positive b, since plain division would round negative
// coordinates up: -1 / 4 gives 0, while here -((1 + 3) / 4) = -1.
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// One row's points invalidated where the mask's bits say (outside: where they are clear).
TS_V3_CLONES void mask_row(int32_t* __restrict d, const uint8_t* __restrict k, int n, uint8_t bits, bool outside) {
  for (int i = 0; i < n; ++i) {
    const bool in = (k[i] & bits) != 0;
    // The flag flips the test: with outside set, a pixel that is not inside differs from it and
    // loses its point; with outside clear, an inside pixel does.
    d[i] = in != outside ? kNoData : d[i];
  }
}

int mask_map(const mask* mk, datamat* m, bool outside) {
  if (!mk || !m || !mk->matrix || !m->matrix) return ERR_BAD_PARAM;
  windowInfo o;
  if (int err = wn_intersect(&mk->window, &m->window, &o)) return err;
  const uint8_t bits = mk->bits;
  over_rows(m, mk, o, [&](int32_t* d, const uint8_t* k, int n) { mask_row(d, k, n, bits, outside); });
  return 0;
}

int invalidate_where(datamat* dst, const datamat* ref, const windowInfo* limit, bool where_invalid) {
  if (!dst || !ref || !dst->matrix || !ref->matrix) return ERR_BAD_PARAM;
  windowInfo o;
  if (int err = wn_intersect(&dst->window, &ref->window, &o)) return err;
  if (limit)
    if (int err = wn_intersect(&o, limit, &o)) return err;
  over_rows(dst, ref, o, [&](int32_t* d, const int32_t* r, int n) {
    // Only the exact no-data value counts as invalid in ref; this is not the kNoDataMin threshold
    // by which masks are made from data.
    for (int i = 0; i < n; ++i) d[i] = (r[i] == kNoData) == where_invalid ? kNoData : d[i];
  });
  return 0;
}

// The excluded value of a frame queue's pixels, or -1 for a queue this cannot handle.
int64_t excluded_value(const fbmat* m) {
  if (m->elem_res < 1) return -1;
  if (m->elem_size == 1) return 255;
  // The largest value the resolution can hold: 12 bits give 4095. From 16 bits up it stays at
  // 0xFFFF, the most the pixel can store.
  if (m->elem_size == 2) return m->elem_res >= 16 ? 0xFFFF : (int64_t(1) << m->elem_res) - 1;
  return -1;
}

// x and y are absolute, so the stored window's corner is taken off. The row offset is added to a
// byte pointer and needs elem_size, while the column is added after the cast and counts in units
// of T, so T must be elem_size bytes wide.
template <typename T>
T* fb_pixel(const fbmat* m, int bucket, int x, int y) {
  void* first;
  mt_get_fb_buckets(m, nullptr, bucket, 1, &first);
  return reinterpret_cast<T*>(static_cast<uint8_t*>(first) +
                              (int64_t(y) - m->stored.y) * m->stored.width * m->elem_size) +
         (int64_t(x) - m->stored.x);
}

// Sets every bin x bin block of each bucket whose mask pixel is outside; the mask window scanned is
// scan, and the full-resolution area written is cut to `full`.
template <typename T>
void mask_buckets(const mask* mk, const windowInfo& scan, int bin, fbmat* m, int n, const windowInfo& full,
                  T value) {
  auto rows = rows_of(mk, &scan);
  const uint8_t bits = mk->bits;
  const int x_end = full.x + full.width, y_end = full.y + full.height;
  for (int b = 0; b < n; ++b)
    for (int r = 0; r < scan.height; ++r) {
      const uint8_t* k = rows.row(r);
      const int y0 = (scan.y + r) * bin;
      for (int c = 0; c < scan.width; ++c) {
        if (k[c] & bits) continue;
        const int x0 = (scan.x + c) * bin;
        // Both loops are cut to full because a block may stick out of it: with bin 4 the mask
        // pixel at x = 2 covers 8 .. 11, but only 10 and 11 are written when full starts at 10.
        for (int y = std::max(y0, int(full.y)); y < std::min(y0 + bin, y_end); ++y) {
          T* p = fb_pixel<T>(m, b, m->stored.x, y);
          for (int x = std::max(x0, int(full.x)); x < std::min(x0 + bin, x_end); ++x) p[x - m->stored.x] = value;
        }
      }
    }
}

int mask_fb(const mask* mk, int bin, fbmat* m, int buckets) {
  if (!mk || !m || !mk->matrix || !m->matrix) return ERR_BAD_PARAM;
  if (m->separate_blocks && !m->blocks) return ERR_BAD_PARAM;
  const int n = mt_count_or_all(buckets, m->separate_blocks ? std::min<int>(m->n_buckets, m->n_blocks) : m->n_buckets);
  if (n < 0 || bin <= 0) return ERR_PARAM_OUT_OF_RANGE;
  // The mask window at full resolution, met with the stored window, then back at mask resolution.
  const int64_t sx = int64_t(mk->window.x) * bin, sy = int64_t(mk->window.y) * bin;
  const int64_t sw = int64_t(mk->window.width) * bin, sh = int64_t(mk->window.height) * bin;
  // Kept in 64 bits because the scaled mask window can exceed the 16-bit window fields; only the
  // intersection, which lies inside the stored window, is narrowed.
  const int64_t l = std::max<int64_t>(sx, m->stored.x), t = std::max<int64_t>(sy, m->stored.y);
  const int64_t r = std::min<int64_t>(sx + sw, int64_t(m->stored.x) + m->stored.width);
  const int64_t b = std::min<int64_t>(sy + sh, int64_t(m->stored.y) + m->stored.height);
  if (r <= l || b <= t) return ERR_WINDOWS_DISJOINT;
  const int64_t value = excluded_value(m);
  if (value < 0) return ERR_BAD_PARAM;
  const windowInfo full{int16_t(l), int16_t(t), int16_t(r - l), int16_t(b - t)};
  // Mask pixels that cover any part of the intersection.
  const int64_t ml = floor_div(l, bin), mt = floor_div(t, bin), mr = floor_div(r - 1, bin), mb = floor_div(b - 1, bin);
  // r and b are exclusive ends, hence the - 1 before dividing. With bin 4, l = 10 and r = 16, ml =
  // 2 and mr = 15 / 4 = 3, so two mask columns are scanned.
  const windowInfo scan{int16_t(ml), int16_t(mt), int16_t(mr - ml + 1), int16_t(mb - mt + 1)};
  // excluded_value has let through only pixel sizes 1 and 2, so the other branch is the 16-bit
  // one.
  if (m->elem_size == 1) mask_buckets<uint8_t>(mk, scan, bin, m, n, full, uint8_t(value));
  else mask_buckets<uint16_t>(mk, scan, bin, m, n, full, uint16_t(value));
  return 0;
}

}  // namespace

int mt_mask_data(const mask* mk, datamat* m) { return mask_map(mk, m, true); }
int mt_mask_data_inside(const mask* mk, datamat* m) { return mask_map(mk, m, false); }

int mt_invalidate_where_invalid(datamat* dst, const datamat* ref) { return invalidate_where(dst, ref, nullptr, true); }
int mt_invalidate_where_valid(datamat* dst, const datamat* ref) { return invalidate_where(dst, ref, nullptr, false); }
int mt_invalidate_where_valid_window(datamat* dst, const datamat* ref, const windowInfo* w) {
  // invalidate_where reads a null limit as no limit, so a null window has to be turned away here.
  if (!w) return ERR_BAD_PARAM;
  return invalidate_where(dst, ref, w, false);
}

int mt_mask_ac(const mask* mk, acmat* m, int frames) {
  if (!mk || !m || !mk->matrix || !m->matrix) return ERR_BAD_PARAM;
  const int n = mt_count_or_all(frames, m->n_frames);
  if (n < 0) return ERR_PARAM_OUT_OF_RANGE;
  windowInfo o;
  if (int err = wn_intersect(&mk->window, &m->window, &o)) return err;
  auto rk = rows_of(mk, &o);
  const uint8_t bits = mk->bits;
  for (int f = 0; f < n; ++f)
    for (int r = 0; r < o.height; ++r) {
      const windowInfo row{o.x, int16_t(o.y + r), o.width, 1};
      uint16_t* p;
      mt_get_ac_rows(m, &row, f, &p);
      const uint8_t* k = rk.row(r);
      for (int i = 0; i < o.width; ++i) p[i] = (k[i] & bits) ? p[i] : uint16_t(0xFFFF);
    }
  return 0;
}

int mt_mask_fbmat(const mask* mk, fbmat* m, int buckets) { return mask_fb(mk, 1, m, buckets); }
int mt_mask_fbmat_binned(const mask* mk, int bin, fbmat* m, int buckets) { return mask_fb(mk, bin, m, buckets); }

int mt_apply_mask(const mask* mk, datamat* m, uint8_t shrink) {
  if (!mk || !m || !mk->matrix || !m->matrix) return ERR_BAD_PARAM;
  dataExtent ext;
  // No inside pixel is an empty mask; any other failure of the extent (its scratch memory) is the
  // caller's to hear as it is, not to be read as an extent of nothing.
  if (int err = mt_mask_extent(mk, &mk->window, &ext)) return err == ERR_ALL_BAD_DATA ? ERR_EMPTY_MASK : err;
  if (ext.n_points == wn_area(mk->window)) return shrink == 1 ? mt_shrink_to_data(m) : 0;
  const windowInfo box{ext.x, ext.y, ext.width, ext.height};
  const bool rectangular = ext.n_points == wn_area(box);
  windowInfo o;
  if (wn_intersect(&m->window, &box, &o)) return ERR_IMPROPER_MASK;
  // When the inside box covers the whole map, a rectangular mask has nothing to remove; any other
  // shape still has to be masked before shrinking.
  if (wn_compare(&o, &m->window) == WN_EQUAL) {
    if (!rectangular)
      if (int err = mt_mask_data(mk, m)) return err;
    return shrink == 1 ? mt_shrink_to_data(m) : 0;
  }
  // Masking in place leaves map points beyond the mask's window as they are; the shrinking path
  // below drops them, since it keeps only the overlap with the inside box.
  if (shrink != 1) return mt_mask_data(mk, m);
  datamat tmp;
  dm_init_data(&tmp);
  tmp.window = o;
  int err = dm_alloc_data(&tmp);
  if (!err) err = mt_extract(m, &tmp);
  // tmp lies within the inside box, so for a rectangular mask all its points are inside and
  // masking can be skipped.
  if (!err && !rectangular) err = mt_mask_data(mk, &tmp);
  windowInfo data{};
  if (!err) err = mt_find_data_window(&tmp, nullptr, &data);
  // This is the first change to the map, so a failure in any earlier step leaves it as it was. The
  // kept points are then written back from tmp.
  if (!err) err = dm_resize_data(m, &data, 1);
  if (!err) err = mt_copy_window(&tmp, &data, m, &data);
  dm_free_data(&tmp);
  return err;
}
