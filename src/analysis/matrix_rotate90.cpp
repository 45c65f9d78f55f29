/*
 * Quarter turns copy a source window point by point into a second record, while turns by a free
 * angle resample a map through a temporary one. The four quarter-turn functions take the same
 * path: check the arguments and settle the window, make the destination fit the transposed window,
 * build row tables for both records, then let one template move the values plane by plane. The
 * in-place turn settles its centre first, samples the untouched map into the temporary, and copies
 * the result back last.
 */
#include "analysis/matrix_rotate90.h"

#include <cmath>

#include "analysis/kernels/resampling.h"

#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/map/matrix_loops.h"
#include "core/frame_queue.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

windowInfo transposed(const windowInfo& w) { return {w.y, w.x, w.height, w.width}; }

// Compares sizes only, so a destination that already fits keeps its own origin.
bool has_size(const windowInfo& d, const windowInfo& t) { return d.width == t.width && d.height == t.height; }

// One plane: rows of the source window (top first) into rows of the destination (top first).
template <typename T>
void turn_plane(T* const* src, int sw, int sh, T* const* dst, int angle) {
  // dst needs sw rows of sh columns. The source is read in row order, so each source row fills one
  // destination column.
  for (int r = 0; r < sh; ++r)
    for (int c = 0; c < sw; ++c) {
      // With sw = 3 and sh = 2, the top right point (r 0, c 2) lands at dst[0][0] for +90 and at
      // dst[2][1] for -90.
      if (angle == 90)
        dst[sw - 1 - c][r] = src[r][c];
      else
        dst[c][sh - 1 - r] = src[r][c];
    }
}

// Settles the window to turn in *win. Callers pass an empty own window when src is null, which is
// refused before own is read.
int check(const void* src, const windowInfo* w, const void* dst, const windowInfo& own, int angle,
          windowInfo* win) {
  if (!src || !dst || src == dst) return ERR_INVALID_PARAM;
  if (angle != 90 && angle != -90) return ERR_PARAM_OUT_OF_RANGE;
  *win = w ? *w : own;
  if (!wn_inside(win, &own) || win->width <= 0 || win->height <= 0) return ERR_INVALID_PARAM;
  return 0;
}

}  // namespace

int mt_rotate90(const datamat* src, const windowInfo* w, datamat* dst, int angle) {
  windowInfo win;
  int err = check(src, w, dst, src ? src->window : windowInfo{}, angle, &win);
  if (err) return err;
  if (!src->matrix) return ERR_INVALID_PARAM;
  const windowInfo t = transposed(win);
  if (!dst->matrix || !has_size(dst->window, t)) {
    err = dm_resize_data(dst, &t, 1);
    if (err) return err;
  }
  // One length serves both tables: the source needs win.height rows and the destination win.width,
  // so a window 300 wide and 200 high takes tables of 300.
  mt_loops::RowTables<int32_t> rows(2, win.height > win.width ? win.height : win.width);
  if (!rows.ok()) return ERR_NO_MEM;
  mt_get_data_rows(src, &win, rows.table(0));
  mt_get_data_rows(dst, nullptr, rows.table(1));
  turn_plane(rows.table(0), win.width, win.height, rows.table(1), angle);
  return 0;
}

int mt_rotate90_ac(const acmat* src, const windowInfo* w, acmat* dst, int angle) {
  windowInfo win;
  int err = check(src, w, dst, src ? src->window : windowInfo{}, angle, &win);
  if (err) return err;
  if (!src->matrix) return ERR_INVALID_PARAM;
  const windowInfo t = transposed(win);
  // Fewer frames in dst are accepted: with 3 against 5 in src, the loop below turns the first 3
  // only.
  const bool fits = dst->matrix && has_size(dst->window, t) && dst->n_frames <= src->n_frames;
  if (!fits) {
    if (!w && dst->matrix) return ERR_INVALID_PARAM;
    err = dm_resize_ac(dst, &t, src->n_frames, 1);
    if (err) return err;
  }
  mt_loops::RowTables<uint16_t> rows(2, win.height > win.width ? win.height : win.width);
  if (!rows.ok()) return ERR_NO_MEM;
  for (int f = 0; f < dst->n_frames; ++f) {
    mt_get_ac_rows(src, &win, f, rows.table(0));
    mt_get_ac_rows(dst, nullptr, f, rows.table(1));
    turn_plane(rows.table(0), win.width, win.height, rows.table(1), angle);
  }
  return 0;
}

int mt_rotate90_fb(const fbmat* src, const windowInfo* w, fbmat* dst, int angle) {
  windowInfo win;
  int err = check(src, w, dst, src ? src->window : windowInfo{}, angle, &win);
  if (err) return err;
  if (!src->blocks) return ERR_INVALID_PARAM;
  const windowInfo t = transposed(win);
  // Element sizes must agree because both row tables are cast to one type, chosen from src's size
  // alone.
  const bool fits = dst->blocks && has_size(dst->window, t) && dst->n_buckets <= src->n_buckets &&
                    dst->elem_size == src->elem_size;
  if (!fits) {
    if (!w && dst->blocks) return ERR_INVALID_PARAM;
    // A destination made or remade here takes the source's element size and resolution.
    dst->elem_size = src->elem_size;
    dst->elem_res = src->elem_res;
    if (dst->blocks) {
      err = dm_resize_fbmat(dst, &t, src->n_buckets, 1);
    } else {
      // The allocation is given nothing but the record, so window, bucket count and element size
      // have to be in place before it.
      dst->window = t;
      dst->n_buckets = src->n_buckets;
      err = dm_alloc_fbmat(dst);
    }
    if (err) return err;
  }
  mt_loops::RowTables<void> rows(2, win.height > win.width ? win.height : win.width);
  if (!rows.ok()) return ERR_NO_MEM;
  for (int b = 0; b < dst->n_buckets; ++b) {
    mt_get_fb_rows(src, &win, b, rows.table(0));
    mt_get_fb_rows(dst, nullptr, b, rows.table(1));
    if (src->elem_size < 2)
      turn_plane(reinterpret_cast<uint8_t* const*>(rows.table(0)), win.width, win.height,
                 reinterpret_cast<uint8_t* const*>(rows.table(1)), angle);
    else
      turn_plane(reinterpret_cast<uint16_t* const*>(rows.table(0)), win.width, win.height,
                 reinterpret_cast<uint16_t* const*>(rows.table(1)), angle);
  }
  return 0;
}

int mt_rotate90_mask(const mask* src, const windowInfo* w, mask* dst, int angle) {
  windowInfo win;
  int err = check(src, w, dst, src ? src->window : windowInfo{}, angle, &win);
  if (err) return err;
  if (!src->matrix) return ERR_INVALID_PARAM;
  const windowInfo t = transposed(win);
  if (!dst->matrix || !has_size(dst->window, t)) {
    if (!w && dst->matrix) return ERR_INVALID_PARAM;
    // Held across the resize or allocation and put back before the error test, so bits is
    // unchanged on failure too.
    const uint8_t bits = dst->bits;
    // The comma expression sets the window first, as the allocation takes it from the record.
    err = dst->matrix ? dm_resize_mask(dst, &t, 1) : (dst->window = t, dm_alloc_mask(dst));
    dst->bits = bits;
    if (err) return err;
  }
  mt_loops::RowTables<uint8_t> rows(2, win.height > win.width ? win.height : win.width);
  if (!rows.ok()) return ERR_NO_MEM;
  mt_get_mask_rows(src, &win, rows.table(0));
  mt_get_mask_rows(dst, nullptr, rows.table(1));
  turn_plane(rows.table(0), win.width, win.height, rows.table(1), angle);
  return 0;
}

int mt_rotate_in_place(datamat* m, double* cxp, double* cyp, double theta) {
  if (!m || !m->matrix || !cxp || !cyp) return ERR_INVALID_PARAM;
  // Returns before the centre is settled, so a -1 or -2 passed in stays as it was.
  if (theta == 0) return 0;
  const windowInfo& w = m->window;
  double cx = *cxp, cy = *cyp;
  // One marker replaces both coordinates, and -2 is tested first: (-2, 40) and (-1, -2) both take
  // the data centre.
  if (cx == -2 || cy == -2) {
    int err = mt_data_center(m, &cx, &cy);
    if (err) return err;
    // Made relative to the window's origin, as the sampling below counts columns and rows from 0.
    cx -= w.x, cy -= w.y;
  } else if (cx == -1 || cy == -1) {
    int16_t ix, iy;
    wn_center(&w, &ix, &iy);
    cx = ix - w.x, cy = iy - w.y;
  }
  *cxp = cx, *cyp = cy;
  DataOwner held(w);  // freed on every way out
  datamat& tmp = held.m;
  // The centre is already written back here, so running out of memory leaves the map unchanged but
  // the centre settled.
  int err = held.alloc();
  if (err) return err;
  const int W = w.width, H = w.height;
  // sin and cos products per column and per row, so that the inner loop only adds.
  mt_loops::Scratch<double> tab(2 * (W + H));
  mt_loops::RowTables<int32_t> rows(1, H);
  if (!tab.p || !rows.ok()) return ERR_NO_MEM;
  const double c = std::cos(theta), s = std::sin(theta);
  // Four tables share the one block: W entries each for ci and si, then H each for cj and sj, 2 *
  // (W + H) in all.
  double* ci = tab.p;
  double* si = ci + W;
  double* cj = si + W;
  double* sj = cj + H;
  for (int i = 0; i < W; ++i) ci[i] = c * (i - cx), si[i] = s * (i - cx);
  for (int j = 0; j < H; ++j) cj[j] = c * (j - cy), sj[j] = s * (j - cy);
  mt_get_data_rows(m, nullptr, rows.table(0));
  // Works backwards from each output point to the place it is sampled from, so no output point is
  // skipped. With theta a quarter turn and centre (1, 1), output column 2, row 1 samples column 1,
  // row 2.
  for (int j = 0; j < H; ++j) {
    int32_t* out = tmp.matrix + int64_t(j) * W;
    for (int i = 0; i < W; ++i) mt_bilinear_at(rows.table(0), cx + ci[i] - sj[j], cy + si[i] + cj[j], &w, &out[i]);
  }
  // Copied only once every point is sampled, since later points still read the map's old values.
  // The 64-bit count keeps W * H from overflowing.
  for (int64_t k = 0; k < int64_t(W) * H; ++k) m->matrix[k] = tmp.matrix[k];
  return 0;
}
