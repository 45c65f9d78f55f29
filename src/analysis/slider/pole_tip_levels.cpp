/*
 * Finds pole tips, levels and recessed areas on a map by averaging rows and columns, by halfway
 * thresholds and by comparison with a fitted surface. Routines that mask, negate, blank or remove
 * a fit do so on a scratch copy of the window, so the caller's map stays unchanged. The two fit
 * routines blank the region, fit its surroundings, read the data again and then subtract the fit.
 * The area growth shares a poleFillState between its test and set steps, which use row pointers
 * relative to the region.
 */
#include "analysis/slider/pole_tip_levels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/kernels/work_map.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/statistics/profile_roughness.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_fill.h"
#include "core/numeric/flood_fill.h"
#include "core/profile/window_means.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/mask_apply.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

constexpr int32_t kLimitValue = 2147483640;

}  // namespace

// Two passes of the same kind: row means give the band, then column means of a box above it give
// the tips. Each pass takes the mean outside a zone around the peak as background and searches
// from the zone's ends inward. Indices are relative to the window until pos is written.
int rw_find_mr_pole_tips(const datamat* m, int w, int a, int16_t pos[2], int32_t* level) {
  *level = kNoData;
  const windowInfo mw = m->window;
  // The row means of the whole window and the brightest row (the first of equals).
  SliceOwner rows;
  peakvalInfo rowPeak{};
  if (sm_row_means(m, &mw, 1, &rows.a) || sm_rt(&rows.a, &rowPeak)) return ERR_NOT_ENOUGH_DATA;
  auto rowv = [&rows](int r) { return rows.a.items[r].z; };
  const int last = mw.height - 1;
  const int e = rowPeak.peak_y - mw.y;
  const int32_t P = rowPeak.peak;
  double S = 0;
  int n = 0;
  // The background leaves out rows e - a to e + a - 1: with e = 100 and a = 40 it uses rows 0 to
  // 59 and 140 onward. A zone that covers the whole window leaves n at 0.
  for (int r = 0; r <= last; ++r)
    if ((r < std::max(0, e - a) || r >= e + a) && dm_valid(rowv(r))) {
      S += rowv(r);
      ++n;
    }
  if (n == 0) return ERR_NOT_ENOUGH_DATA;
  // Halfway between peak and background: 900 over 100 gives 500.
  const int32_t u = int32_t(P + S / n) / 2;
  int bottom = -1, top = -1;
  // Searching from the outside in gives the outermost bright row, so a dim or empty row inside the
  // band does not split it.
  for (int r = std::min(e + a, last); r >= e; --r)
    if (dm_valid(rowv(r)) && rowv(r) > u) {
      bottom = r;
      break;
    }
  for (int r = std::max(0, e - a); r <= e; ++r)
    if (dm_valid(rowv(r)) && rowv(r) > u) {
      top = r;
      break;
    }
  if (bottom < 0 || top < 0) return ERR_PTR_NO_POLE_DATA;
  int64_t ls = 0;
  int lc = 0;
  for (int r = 0; r < top; ++r)
    if (dm_valid(rowv(r))) {
      ls += rowv(r);
      ++lc;
    }
  bool band = false;
  for (int r = top; r <= bottom; ++r) band |= dm_valid(rowv(r));
  if (!band) return ERR_NOT_ENOUGH_DATA;
  // The tip box: the a/2 rows just above the band, kept inside the map.
  const int y0 = std::max(0, top - a / 2);
  // With a = 40 and top = 100 the box starts at row 80 and is 20 rows high.
  const int h = std::min({int(mw.height), a / 2, int(mw.height) - y0});
  if (h <= 0) return ERR_NOT_ENOUGH_DATA;
  const windowInfo box{mw.x, int16_t(mw.y + y0), mw.width, int16_t(h)};
  // The column means of the tip box and its brightest column.
  SliceOwner cols;
  peakvalInfo colPeak{};
  if (sm_column_means(m, &box, 1, &cols.a) || sm_rt(&cols.a, &colPeak)) return ERR_NOT_ENOUGH_DATA;
  auto colv = [&cols](int c) { return cols.a.items[c].z; };
  const int lastc = mw.width - 1;
  const int p = colPeak.peak_x - box.x;
  const int32_t C = colPeak.peak;
  int64_t cs = 0;
  int cn = 0;
  for (int c = 0; c <= lastc; ++c)
    if ((c < std::min(lastc, p - 2 * w) || c >= std::min(lastc, p + 2 * w)) && dm_valid(colv(c))) {
      cs += colv(c);
      ++cn;
    }
  if (cn == 0) return ERR_NOT_ENOUGH_DATA;
  const int32_t v = int32_t(C + cs / cn) / 2;
  // Unlike in the row search, a column without data passes as an edge. The check after both scans
  // therefore asks for at least one column with data between them.
  auto edge = [&](int c) { return !dm_valid(colv(c)) || colv(c) > v; };
  int d = -1, k = -1;
  for (int c = std::min(lastc, p + 2 * w); c >= p; --c)
    if (edge(c)) {
      d = c;
      break;
    }
  for (int c = std::max(0, p - 2 * w); c <= p; ++c)
    if (edge(c)) {
      k = c;
      break;
    }
  if (d < 0 || k < 0 || k > d) return ERR_PTR_NO_POLE_DATA;
  bool tips = false;
  for (int c = k; c <= d; ++c) tips |= dm_valid(colv(c));
  if (!tips) return ERR_PTR_NO_POLE_DATA;
  pos[0] = int16_t(mw.x + (k + d) / 2);
  // The middle of the band, moved up by a quarter of the region height: top 100, bottom 120 and a
  // = 40 give window row 100.
  pos[1] = int16_t(mw.y + (top + bottom) / 2 - a / 4);
  // The mean is cut to an integer before the factor: a sum of 301 over 3 rows gives 100 and a
  // level of 125.
  if (lc > 0) *level = int32_t(1.25 * double(ls / lc));
  return NO_ERROR;
}

namespace {

// Marks a row without data. It fits in int32_t, so truncating such a mean stays defined.
constexpr double kNoMean = 2147483640.0;

// The five-point Savitzky-Golay second derivative down each column, (2, -1, -2, -1, 2) / 7 rounded
// half away from zero, row by row so that the map is read in order; the first and last two rows,
// points whose window holds no data, and columns of five points or fewer get no value.
void curvature_cols(const datamat* src, datamat* dst) {
  const int W = src->window.width, H = src->window.height;
  std::fill(dst->matrix, dst->matrix + int64_t(W) * H, kNoData);
  if (H <= 5) return;
  for (int r = 2; r < H - 2; ++r) {
    const int32_t* a = src->matrix + int64_t(r - 2) * W;
    int32_t* out = dst->matrix + int64_t(r) * W;
    for (int c = 0; c < W; ++c) {
      const int32_t v0 = a[c], v1 = a[c + W], v2 = a[c + 2 * W], v3 = a[c + 3 * W], v4 = a[c + 4 * W];
      if (!dm_valid(v0) || !dm_valid(v1) || !dm_valid(v2) || !dm_valid(v3) || !dm_valid(v4)) continue;
      // The weighted sum of five 32-bit values can pass the int32_t range, hence 64 bits.
      const int64_t s = 2 * int64_t(v0) - v1 - 2 * int64_t(v2) - v3 + 2 * int64_t(v4);
      // Half away from zero: s / 7 with the remainder deciding.
      const int64_t q = s / 7, rem = s % 7;
      // Division truncates toward zero and the remainder takes the sign of s: 11 gives 1 remainder
      // 4 and becomes 2, 10 stays 1, -11 becomes -2.
      out[c] = int32_t(rem >= 4 ? q + 1 : rem <= -4 ? q - 1 : q);
    }
  }
}

// The lowest truncated row mean over rows from..to (inclusive), first ..  with the gap and
// equal-run rules; the gap's next row with data is sought up to gap_end.
void lowest_row(const std::vector<double>& mean, int from, int to, int gap_end, int32_t* level, int32_t* row) {
  // level and row are input too: the caller passes the no-data level and row -1, and an empty
  // range leaves them so. Equal truncated means move row only while consecutive: 9, 7, 7, 8 in
  // rows 3 to 6 give level 7 and row 5. from must be at least 1, because a gap reads the row
  // before it.
  for (int k = from; k <= to; ++k) {
    // The first gap ends the search and overrides the minimum so far. A mean of 40 in row 5, none
    // in rows 6 and 7 and data in row 8 give level 40 and row 7.
    if (mean[size_t(k)] == kNoMean) {
      *level = int32_t(mean[size_t(k - 1)]);
      int next = k;
      while (next <= gap_end && mean[size_t(next)] == kNoMean) ++next;
      *row = next - 1;
      return;
    }
    const int32_t m = int32_t(mean[size_t(k)]);
    if (m == *level && k == *row + 1)
      *row = k;
    else if (m < *level) {
      *level = m;
      *row = k;
    }
  }
}

}  // namespace

// Reduces the region to one mean per row and picks rows from that list. A region without data, or
// fewer than five rows from first to last in the search for level 1, still returns NO_ERROR with
// the preset results.
int rw_pole_tip_levels(const datamat* m, int curve, const windowInfo* work, const windowInfo* region, const mask* mk,
                       int mode, double percent1, double percent2, int32_t* level1, int32_t* level2, int32_t* row1,
                       int32_t* row2) {
  *level1 = *level2 = kNoData;
  *row1 = *row2 = -1;
  SliderWorkMap w(*work), reg(*region), deriv(*region);
  if (int err = dm_alloc_data(&w.m)) return err;
  if (int err = mt_extract(m, &w.m)) return err;
  // Masking comes before the region is extracted, so masked points are missing from the means and
  // the curvature alike.
  if (mk)
    if (int err = mt_mask_data(mk, &w.m)) return err;
  if (int err = dm_alloc_data(&reg.m)) return err;
  if (int err = mt_extract(&w.m, &reg.m)) return err;
  const datamat* src = &reg.m;
  if (curve) {
    if (int err = dm_alloc_data(&deriv.m)) return err;
    curvature_cols(&reg.m, &deriv.m);
    src = &deriv.m;
  }
  const int H = region->height, W = region->width;
  std::vector<double> mean(size_t(H), kNoMean);
  int first = -1, last = -1;
  for (int r = 0; r < H; ++r) {
    const int32_t* row = src->matrix + int64_t(r) * W;
    double s = 0;
    int n = 0;
    for (int c = 0; c < W; ++c)
      if (dm_valid(row[c])) {
        s += row[c];
        ++n;
      }
    if (n) {
      mean[size_t(r)] = s / n;
      if (first < 0) first = r;
      last = r;
    }
  }
  if (first < 0) return NO_ERROR;
  // The first row of the second half: data in rows 10 to 29 gives stop = 20, and the search covers
  // rows 12 to 19.
  const int stop = first + (last - first + 2) / 2;
  if (percent1 > 0) {
    *row1 = std::min(last, first + int((last - first + 1) * percent1 / 100.0));
    *level1 = int32_t(mean[size_t(*row1)]);
  } else {
    lowest_row(mean, first + 2, stop - 1, stop - 1, level1, row1);
  }
  if (*row1 == -1 || mode != 3) return NO_ERROR;
  const int s = *row1 + 1;
  // Rounded to the nearest row, while the first percentage drops the fraction: s = 21, last = 29
  // and 30 percent give 2.4 rows and so row 23.
  if (percent2 > 0) {
    *row2 = std::min(last, s + int((last - s) * percent2 / 100.0 + 0.5));
    *level2 = int32_t(mean[size_t(*row2)]);
  } else {
    // Only rows with two rows on either side inside s .. last.
    lowest_row(mean, s + 3, last - 3, last - 3, level2, row2);
  }
  return NO_ERROR;
}

// Points below the level keep their old mask byte, so the mask is not cleared here. A marked byte
// is replaced by the bits, not combined with them.
int rw_mask_above_level(const datamat* m, const windowInfo* w, int32_t level, mask* mk) {
  if (!wn_inside(w, &m->window) || !wn_inside(w, &mk->window)) return ERR_IMPROPER_WINDOW;
  std::vector<int32_t*> rows(size_t(w->height));
  std::vector<uint8_t*> mrows(size_t(w->height));
  mt_get_data_rows(m, w, rows.data());
  mt_get_mask_rows(mk, w, mrows.data());
  for (int r = 0; r < w->height; ++r)
    for (int c = 0; c < w->width; ++c)
      if (rows[size_t(r)][c] >= level) mrows[size_t(r)][c] = mk->bits;
  return NO_ERROR;
}

void wn_offset_from_center(const windowInfo* w, const int16_t point[2], int16_t offset[2]) {
  int16_t cx = 0, cy = 0;
  wn_center(w, &cx, &cy);
  offset[0] = int16_t(point[0] - cx);
  offset[1] = int16_t(point[1] - cy);
}

// Both windows shift by the same amount, so moving their union equals moving each and joining
// them.
bool rw_moved_windows_inside(const windowInfo* bounds, const windowInfo* a, const windowInfo* b, const int16_t pos[2]) {
  int16_t cx = 0, cy = 0;
  wn_center(a, &cx, &cy);
  windowInfo u{};
  wn_union(a, b, &u);
  u.x = int16_t(u.x + pos[0] - cx);
  u.y = int16_t(u.y + pos[1] - cy);
  return wn_inside(&u, bounds);
}

// Works on copies and writes a and b only when the moved union fits, so a refusal leaves both
// unchanged.
int rw_move_mr_pole_tip_masks(const windowInfo* bounds, windowInfo* a, int off_a, int off_b, windowInfo* b,
                              const windowInfo* region, const int16_t pos[2], int16_t correction[2]) {
  int16_t cx = 0, cy = 0;
  wn_center(a, &cx, &cy);
  windowInfo a2 = *a, b2 = *b;
  a2.y = int16_t(region->y - off_b - off_a);
  // B moves by the same vertical step as A. With region y 200, offsets 10 and 5, A at 150 and B at
  // 170, A goes to 185 and B to 205.
  b2.y = int16_t(b->y + region->y - a->y - off_b - off_a);
  windowInfo u{};
  wn_union(&a2, &b2, &u);
  const int dx = pos[0] - cx;
  u.x = int16_t(u.x + dx);
  if (wn_inside(&u, bounds)) {
    a2.x = int16_t(a2.x + dx);
    b2.x = int16_t(b2.x + dx);
    *a = a2;
    *b = b2;
    correction[0] = correction[1] = 0;
    return NO_ERROR;
  }
  correction[0] = int16_t(pos[0] - bounds->width / 2 - bounds->x);
  correction[1] = int16_t(a2.y - (bounds->height - u.height) / 2);
  return ERR_IMPROPER_MASK;
}

// The bit test keeps a taken point from joining twice. count rises here and not in the set step,
// so a seed set directly is not counted.
int rw_pole_fill_test(void* data_rows, uint8_t** mask_rows, int col, int row, void* state, void*) {
  auto* s = static_cast<poleFillState*>(state);
  const int32_t v = static_cast<int32_t**>(data_rows)[row][col];
  if ((mask_rows[row][col] & s->bits) != 0 || !dm_valid(v) || v > s->level) return 0;
  ++s->count;
  return 1;
}

void rw_pole_fill_set(void* data_rows, uint8_t** mask_rows, int col, int row, void* state, void*) {
  auto* s = static_cast<poleFillState*>(state);
  mask_rows[row][col] |= s->bits;
  // Losing the residual also hides the point from the next valley search, which lets a second area
  // be found in the same map.
  static_cast<int32_t**>(data_rows)[row][col] = kNoData;
}

int rw_find_pole_tip_areas(const datamat* m, const windowInfo* w, const windowInfo* region, int32_t level, int areas,
                           uint8_t negate, mask* out, int region_in_map) {
  if (!wn_inside(w, &m->window)) return ERR_POLE_TEST_MASK;
  if (!wn_inside(region, region_in_map ? &m->window : w) || !wn_inside(region, w)) return ERR_POLE_REGION_TOO_LARGE;
  if (areas != 1 && areas != 2) return ERR_PARAM_OUT_OF_RANGE;
  if (!wn_inside(region, &out->window)) return ERR_IMPROPER_WINDOW;
  SliderWorkMap work(*w);
  if (int err = dm_alloc_data(&work.m)) return err;
  if (int err = mt_extract(m, &work.m)) return err;
  if (negate)
    if (int err = mt_negate(&work.m)) return err;
  // The fit sees the surface above and below the region only.
  const windowInfo band{w->x, region->y, w->width, region->height};
  // The blanked band spans the full window width, so points left and right of the region stay out
  // of the fit too.
  if (mt_fill_window(&work.m, &band, kNoData)) return ERR_POLE_REGION_TOO_LARGE;
  surfInfo fit{};
  if (int err = fi_fit_poly_surf(&work.m, nullptr, 3, &fit, nullptr)) return err;
  // Brings back the blanked rows. It also undoes the negation, which is therefore repeated, with
  // the level's sign turned to match.
  if (int err = mt_extract(m, &work.m)) return err;
  if (negate) {
    if (int err = mt_negate(&work.m)) return err;
    level = -level;
  }
  if (int err = mt_subtract_fit(&work.m, &work.m.window, &fit, -kLimitValue, kLimitValue)) return err;
  // rw_pole_fill_test refuses points that already carry the bits, so old marks would block the
  // growth.
  if (int err = mt_set_mask_window(out, nullptr, 0)) return err;
  std::vector<int32_t*> rows(size_t(region->height));
  std::vector<uint8_t*> mrows(size_t(region->height));
  mt_get_data_rows(&work.m, region, rows.data());
  mt_get_mask_rows(out, region, mrows.data());
  const windowInfo bounds{0, 0, region->width, region->height};
  poleFillState state{0, out->bits, level};
  // Valleys come in map coordinates, the fill counts from the region's corner. The seed is marked
  // without a level test, so the lowest point is taken whatever its residual.
  auto grow = [&](const peakvalInfo& pv) {
    const int col = pv.valley_x - region->x, row = pv.valley_y - region->y;
    rw_pole_fill_set(rows.data(), mrows.data(), col, row, &state, nullptr);
    return u_flood_fill(col, row, rows.data(), mrows.data(), &state, nullptr, rw_pole_fill_test, rw_pole_fill_set,
                        &bounds);
  };
  peakvalInfo first{};
  if (int err = pv_peakval(&work.m, region, &first)) return err;
  int err = grow(first);
  if (err || areas == 1) return err;
  peakvalInfo second{};
  // A failed search for a second valley ends the call as a success with one area.
  if (pv_peakval(&work.m, region, &second)) return NO_ERROR;
  if (second.valley < level - (first.valley - level) / 2) err = grow(second);
  return err;
}

int rw_mask_fit_residual(const datamat* m, const windowInfo* w, const windowInfo* region, int32_t offset, double factor,
                         const mask* in, mask* out) {
  const windowInfo& iw = in->window;
  const windowInfo& ow = out->window;
  if (!wn_inside(w, &m->window) || !wn_inside(w, &iw) || !wn_inside(region, w) ||
      !(iw.x == ow.x && iw.y == ow.y && iw.width == ow.width && iw.height == ow.height))
    return ERR_IMPROPER_WINDOW;
  SliderWorkMap work(*w);
  if (int err = dm_alloc_data(&work.m)) return err;
  if (int err = mt_extract(m, &work.m)) return err;
  const windowInfo band{w->x, region->y, w->width, region->height};
  if (mt_fill_window(&work.m, &band, kNoData)) return ERR_POLE_REGION_TOO_LARGE;
  surfInfo fit{};
  double rms = 0;
  if (int err = fi_fit_poly_surf(&work.m, nullptr, 3, &fit, &rms)) return err;
  if (int err = mt_extract(m, &work.m)) return err;
  if (int err = mt_subtract_fit(&work.m, &work.m.window, &fit, -kLimitValue, kLimitValue)) return err;
  // Masking after the fit lets points outside the input mask still shape the surface and the rms;
  // they only drop out of the comparison.
  if (int err = mt_mask_data(in, &work.m)) return err;
  if (int err = mt_set_mask_window(out, nullptr, 255)) return err;
  const double t = rms * factor;
  // Rounds half away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  const int32_t limit = int32_t(t < 0 ? std::ceil(t - 0.5) : std::floor(t + 0.5));
  std::vector<int32_t*> rows(size_t(region->height));
  std::vector<uint8_t*> mrows(size_t(region->height));
  mt_get_data_rows(&work.m, region, rows.data());
  mt_get_mask_rows(out, region, mrows.data());
  for (int r = 0; r < region->height; ++r)
    for (int c = 0; c < region->width; ++c) {
      const int32_t v = rows[size_t(r)][c];
      // XOR clears the bits because the mask was set to 255 first; points without data stay set.
      // With rms 40, factor 2.5 and offset 20 the limit is 100, so a residual of 80 stays set and
      // 81 is cleared.
      if (dm_valid(v) && limit < int64_t(offset) + v) mrows[size_t(r)][c] ^= out->bits;
    }
  return NO_ERROR;
}
