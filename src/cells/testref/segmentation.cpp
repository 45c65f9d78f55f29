/*
 * Carves areas out of height matrices, finds the window a mask leaves for them, and fits and
 * subtracts surfaces before peak-to-valley is taken. The clean-up chains change the caller's
 * matrix in place and stop at the first nonzero error code, except for the steps whose failure is
 * only logged. Fitting a removal and subtracting it are separate calls: seg_removal_fit fills a
 * coefficient record, which seg_remove_pv or seg_fit_remove_pv then takes off the data. No state
 * is kept between calls, so the order of steps lives in these functions and their callers.
 */
#include "cells/testref/segmentation.h"

#include <algorithm>
#include <cstring>

#include "analysis/matrix_filter.h"
#include "analysis/texture/regions/enclosed_fill.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/fit/outlier_clip.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/data_extent.h"
#include "core/map/data_window.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_trim.h"
#include "core/record_alloc.h"
#include "core/region/hole_fill.h"
#include "core/region/mask_ops.h"
#include "core/region/region_ops.h"
#include "core/window.h"
#include "core/system/vector_clones.h"

namespace {

constexpr int32_t kModePlaneBins = 500;

// The two steps whose failure the chains go on past: the failure is kept in the log so that a
// surprising area can be traced to it.
void log_ignored(const char* helper, const char* step, int err) {
  if (err) tb_printf("%s: %s failed (error %d), going on\n", helper, step, err);
}

// Zero or negative passes leave the matrix untouched and count as success.
int trim(datamat* m, int32_t passes, int32_t outside_only) {
  return passes > 0 ? mt_trim_data_mode(m, nullptr, passes, outside_only) : 0;
}

// Returns 0 even when the clip fails, so the chains that call it go on with the data as the clip
// left it. A factor of zero or less switches the step off.
int clip_about_fit(const char* helper, datamat* m, double factor, int32_t type) {
  if (factor > 0.0) {
    const windowInfo own = m->window;
    log_ignored(helper, "outlier clip", mt_clip_outliers_fit(m, &own, type, factor, 1, 1, 2));
  }
  return 0;
}

// Steps 3-5 of the area clean-up: offset, holes, area limits.
int offset_fill_reconnect(datamat* m, int32_t fill_holes, int32_t max_hole_size, int32_t height_offset,
                          int32_t min_area, int32_t max_area) {
  // Only a positive offset is added; zero and negative values are skipped.
  if (height_offset > 0)
    if (int err = mt_add_const(m, height_offset)) return err;
  if (fill_holes != 0)
    if (int err = mt_fill_data_holes(m, max_hole_size)) return err;
  // One positive limit is enough to start the reconnection, and both are passed on as they are. It
  // runs after the hole filling, so the limits meet the filled data. Its error is returned, not
  // just logged.
  if (min_area > 0 || max_area > 0) return cn_reconnect_window(m, nullptr, min_area, max_area);
  return 0;
}

// The bytes of p[0, n) that hold any of the bits.
TS_V3_CLONES uint32_t count_marked(const uint8_t* p, int n, uint8_t bits) {
  uint32_t count = 0;
  for (int c = 0; c < n; ++c) count += (p[c] & bits) != 0;
  return count;
}

// The first byte of p[0, n) that holds one of the bits, n when none does. Most rows of an editor's
// mask hold no point, and a marked row holds its points in a short run (its figures cover a small
// part of the camera): 32 bytes at a time, four independent words, pass the unmarked ones at the
// speed of reading them.
int first_marked(const uint8_t* p, int n, uint8_t bits) {
  // Copies the bit pattern into each byte of a word: bits 0x04 gives 0x0404040404040404, so one
  // AND tests eight mask bytes.
  const uint64_t keep = 0x0101010101010101ULL * bits;
  int i = 0;
  for (; i + 32 <= n; i += 32) {
    uint64_t w[4];
    std::memcpy(w, p + i, 32);
    // The block holds a mark somewhere; the byte loop below starts again at its first byte to find
    // which one. That loop also covers a tail shorter than 32 bytes.
    if (((w[0] | w[1]) | (w[2] | w[3])) & keep) break;
  }
  for (; i < n; ++i)
    if (p[i] & bits) return i;
  return n;
}

// The last byte of p[0, n) that holds one of the bits, -1 when none does; as first_marked from the end.
int last_marked(const uint8_t* p, int n, uint8_t bits) {
  const uint64_t keep = 0x0101010101010101ULL * bits;
  int i = n;
  // Here i is the exclusive end of the part not yet searched. With n = 70 the blocks are bytes 38
  // to 69 and 6 to 37, and the byte loop takes 5 down to 0.
  for (; i - 32 >= 0; i -= 32) {
    uint64_t w[4];
    std::memcpy(w, p + i - 32, 32);
    if (((w[0] | w[1]) | (w[2] | w[3])) & keep) break;
  }
  for (--i; i >= 0; --i)
    if (p[i] & bits) return i;
  return -1;
}

// A mask's points and their bounding window; a row is counted only when it holds a point, and
// searched from both ends then. Only the rows of the window that rows names are read (all of them
// without it): whoever painted the mask knows the others hold no point.
struct MaskScan {
  int64_t points = 0;
  int16_t x = 0, y = 0, width = 0, height = 0;
};
MaskScan scan_mask(const mask& m, const windowInfo* rows) {
  MaskScan out;
  const int W = m.window.width, H = m.window.height;
  const int32_t stride = mask_padded_width(m.window);
  const uint8_t bits = m.bits;
  // Starting values outside the row range: the first marked row replaces x0 and x1 through min and
  // max, and y0 below zero means no marked row has been met.
  int x0 = W, x1 = -1, y0 = -1, y1 = -1;
  // Turns the rows from the mask window's coordinate system into row indexes of the mask, clamped
  // to it. With the mask at y = 100 and rows at y = 120 of height 10, rows 20 to 29 are read.
  const int from = rows ? std::max(int(rows->y) - m.window.y, 0) : 0;
  const int to = rows ? std::min(int(rows->y) - m.window.y + rows->height, H) : H;
  for (int r = from; r < to; ++r) {
    const uint8_t* p = m.matrix + int64_t(H - 1 - r) * stride;  // rows are stored bottom-up
    // The row's marked run first, then its points counted inside it only.
    const int first = first_marked(p, W, bits);
    if (first == W) continue;
    // The search starts at the first marked byte, so it cannot return -1; its result is relative
    // to that byte, hence the addition.
    const int last = first + last_marked(p + first, W - first, bits);
    out.points += count_marked(p + first, last - first + 1, bits);
    if (y0 < 0) y0 = r;
    y1 = r;
    x0 = std::min(x0, first), x1 = std::max(x1, last);
  }
  if (out.points) {
    out.x = static_cast<int16_t>(m.window.x + x0);
    out.y = static_cast<int16_t>(m.window.y + y0);
    out.width = static_cast<int16_t>(x1 - x0 + 1);
    out.height = static_cast<int16_t>(y1 - y0 + 1);
  }
  return out;
}

// Callers need both the return code and the message. An empty mask returns 0 with both flags zero
// and leaves window unwritten; a mask that misses the data sets its message and returns an error.
int mask_window(const mask* mk, const windowInfo* rows, int32_t* area_flag, int32_t* apply_mask,
                const windowInfo* data_window, windowInfo* window, int32_t* message, int32_t empty_msg,
                int32_t disjoint_msg) {
  *area_flag = 0;
  *apply_mask = 0;
  if (!mk) {
    *window = *data_window;
    return 0;
  }
  // A mask without storage has no window of points: it lies beside any data.
  const bool stored = mk->matrix != nullptr;
  const MaskScan extent = stored ? scan_mask(*mk, rows) : MaskScan{};
  const bool empty = stored && extent.points == 0;
  // Full compares the count with the whole mask window, rectangular with the bounding window of
  // the points. Twelve points in a 4 by 3 bounding window are rectangular, so the window alone
  // describes them; eleven need the mask applied point by point.
  const bool full = stored && extent.points == int64_t(mk->window.width) * mk->window.height;
  const bool rectangular = stored && extent.points == int64_t(extent.width) * extent.height;
  if (empty) {
    *message = empty_msg;
    return 0;
  }
  // A full mask does not narrow anything: the data window is handed back without an intersection.
  if (full) {
    *window = *data_window;
    *area_flag = 1;
    return 0;
  }
  const windowInfo mask_window{extent.x, extent.y, extent.width, extent.height};
  if (wn_intersect(data_window, &mask_window, window)) {
    *message = disjoint_msg;
    return ERR_WINDOWS_DISJOINT;
  }
  *area_flag = 1;
  *apply_mask = rectangular ? 0 : 1;
  return 0;
}

}  // namespace

// Two kNoData levels mean no band and leave the matrix alone; a single one is still passed to the
// clip. The two fill modes share one clip, and the no-holes mode adds hole filling once that has
// succeeded.
int seg_clip_levels(datamat* m, int32_t mask_mode, int32_t low, int32_t high) {
  if (low == kNoData && high == kNoData) return 0;
  if (mask_mode == SEG_MASK_FILL || mask_mode == SEG_MASK_FILL_NO_HOLES) {
    if (int err = mt_clip_range(m, nullptr, low, high)) return err;
    return mask_mode == SEG_MASK_FILL_NO_HOLES ? mt_mask_fill_holes(m) : 0;
  }
  return mt_clip_inside(m, nullptr, low, high);
}

int seg_trim_despike_connect(datamat* m, int32_t trim_passes, int32_t outside_only, int32_t spikes,
                             double spike_factor, int32_t min_area) {
  if (int err = trim(m, trim_passes, outside_only)) return err;
  if (spikes == 1)
    if (int err = mt_remove_spikes_about_fit(m, spike_factor)) return err;
  // A failed reconnection is logged and the chain still reports success, unlike the trim and spike
  // steps before it.
  if (min_area > 0) log_ignored("seg_trim_despike_connect", "reconnection", cn_reconnect(m, nullptr, min_area));
  return 0;
}

int seg_process_area(datamat* m, int32_t trim_passes, int32_t outside_only, int32_t fill_holes, int32_t max_hole_size,
                     int32_t height_offset, double clip_factor, int32_t clip_fit_type, int32_t min_area,
                     int32_t max_area) {
  if (int err = trim(m, trim_passes, outside_only)) return err;
  (void)clip_about_fit("seg_process_area", m, clip_factor, clip_fit_type);
  return offset_fill_reconnect(m, fill_holes, max_hole_size, height_offset, min_area, max_area);
}

// The same chain as seg_process_area with spike removal between the outlier clip and the offset.
// Spikes are removed only when the switch is exactly 1, and a failure there ends the chain.
int seg_process_area_despike(datamat* m, int32_t trim_passes, int32_t outside_only, int32_t fill_holes,
                             int32_t max_hole_size, int32_t height_offset, double clip_factor, int32_t clip_fit_type,
                             int32_t spikes, double spike_factor, int32_t min_area, int32_t max_area) {
  if (int err = trim(m, trim_passes, outside_only)) return err;
  (void)clip_about_fit("seg_process_area_despike", m, clip_factor, clip_fit_type);
  if (spikes == 1)
    if (int err = mt_remove_spikes_about_fit(m, spike_factor)) return err;
  return offset_fill_reconnect(m, fill_holes, max_hole_size, height_offset, min_area, max_area);
}

// Fills removal without touching the data. A nonzero mode_plane takes precedence over bits and
// mode; mode is checked only when bits is positive.
int seg_removal_fit(const datamat* m, const windowInfo* w, surfInfo* removal, int32_t bits, int32_t mode,
                    int32_t mode_plane) {
  if (mode_plane != 0) {
    const windowInfo own = m->window;
    // When the plane by mode fails, an ordinary plane fit takes its place, and its result becomes
    // the return value.
    if (fi_plane_by_mode(m, &own, removal, kModePlaneBins) == 0) return 0;
    return fi_fit_poly_surf(m, nullptr, FIT_PLANE, removal, nullptr);
  }
  // Nothing selected: only the type is set, and the other fields keep what the caller had in them.
  if (bits <= 0) {
    removal->type = FIT_PISTON;
    return 0;
  }
  if (mode == 2) return ERR_NOT_IMPLEMENTED;
  if (mode != 1 && mode != 3) return ERR_INVALID_PARAM;
  *removal = surfInfo{};
  const bool pst = bits & SEG_REM_PST, tlt = bits & SEG_REM_TLT, pwr = bits & SEG_REM_PWR;
  // The higher-order fits solve for tilt and offset too. Terms that were not selected are zeroed
  // after the fit, so a later subtraction leaves them in the data.
  auto keep_low_orders = [&] {
    if (!tlt) removal->x_coef = removal->y_coef = 0.0;
    if (!pst) removal->offset = 0.0;
  };
  if (bits & (SEG_REM_TWS | SEG_REM_PWY | SEG_REM_PWX)) {
    if (int err = fi_fit_poly_surf(m, w, FIT_CYLINDER, removal, nullptr)) return err;
    if (!(bits & SEG_REM_TWS)) removal->xy_coef = 0.0;
    if (!(bits & SEG_REM_PWY)) removal->y2_coef = 0.0;
    if (!(bits & SEG_REM_PWX)) removal->x2_coef = 0.0;
    keep_low_orders();
  } else if (bits & SEG_REM_AST) {
    if (int err = fi_fit_poly_surf(m, w, FIT_CYLINDER, removal, nullptr)) return err;
    // Without power selected, the mean curvature is taken out of both squared terms so that they
    // cancel in sum: 5 and 1 have mean 3 and become 2 and -2.
    if (!pwr) {
      const double power = (removal->x2_coef + removal->y2_coef) / 2.0;
      removal->x2_coef -= power;
      removal->y2_coef -= power;
    }
    keep_low_orders();
  } else if (pwr) {
    if (int err = fi_fit_poly_surf(m, w, FIT_SPHERE, removal, nullptr)) return err;
    keep_low_orders();
  } else if (tlt) {
    if (int err = fi_fit_poly_surf(m, w, FIT_PLANE, removal, nullptr)) return err;
    if (!pst) removal->offset = 0.0;
  } else {
    return fi_fit_poly_surf(m, w, FIT_PISTON, removal, nullptr);
  }
  return 0;
}

// The order matters: fit describes the data before the subtraction, while plane and pv describe
// what remains after it. The window is found first and used for every later step; m is changed.
int seg_fit_remove_pv(datamat* m, windowInfo* w, int32_t fit_type, const surfInfo* removal, surfInfo* fit,
                      surfInfo* plane, peakvalInfo* pv) {
  if (int err = mt_find_data_window(m, nullptr, w)) return err;
  if (int err = fi_fit_poly_surf(m, w, fit_type, fit, nullptr)) return err;
  if (int err = mt_subtract_fit(m, w, removal, 0, 0)) return err;
  if (int err = fi_fit_poly_surf(m, w, FIT_PLANE, plane, nullptr)) return err;
  return pv_peakval(m, w, pv);
}

int seg_remove_pv(datamat* m, windowInfo* w, const surfInfo* removal, peakvalInfo* pv) {
  if (!m || !w || !removal || !pv) return ERR_INVALID_PARAM;
  if (int err = mt_find_data_window(m, nullptr, w)) return err;
  if (int err = mt_subtract_fit(m, w, removal, 0, 0)) return err;
  return pv_peakval(m, w, pv);
}

int seg_test_mask_window(const mask* mk, int32_t* area_flag, int32_t* apply_mask, const windowInfo* data_window,
                         windowInfo* window, int32_t* message, const windowInfo* rows) {
  return mask_window(mk, rows, area_flag, apply_mask, data_window, window, message, SEG_MSG_EMPTY_TEST_MASK,
                     SEG_MSG_NO_POINTS_IN_TEST_MASK);
}

int seg_ref_mask_window(const mask* mk, int32_t* area_flag, int32_t* apply_mask, const windowInfo* data_window,
                        windowInfo* window, int32_t* message, const windowInfo* rows) {
  return mask_window(mk, rows, area_flag, apply_mask, data_window, window, message, SEG_MSG_EMPTY_REF_MASK,
                     SEG_MSG_NO_POINTS_IN_REF_MASK);
}

// The result covers the union of both windows, with kNoData wherever neither supplies a point. If
// first has no storage, only second counts. Since out is resized and filled before the sources are
// read, it must be a matrix separate from both.
int seg_merge_areas(const datamat* first, const datamat* second, datamat* out) {
  const bool both = first->matrix != nullptr;
  windowInfo w = second->window;
  if (both) wn_union(&first->window, &second->window, &w);
  if (int err = dm_resize_data(out, &w, 1)) return err;
  mt_fill(out, kNoData);
  if (both)
    if (int err = mt_copy_window_valid(first, &first->window, out, &first->window)) return err;
  // Copied last, so second wins where both write the same point.
  return mt_copy_window_valid(second, &second->window, out, &second->window);
}

int32_t seg_surface_to_fit_type(int32_t key) {
  switch (key) {
    case 0: return FIT_PLANE;
    case 1: return FIT_SPHERE;
    case 2: return FIT_CYLINDER;
    default: return FIT_PISTON;
  }
}

// Not a full inverse of seg_surface_to_fit_type: a piston, like any other type not named here,
// becomes 0, which maps back to a plane.
int32_t seg_fit_type_to_surface(int32_t fit_type) {
  return fit_type == FIT_SPHERE ? 1 : fit_type == FIT_CYLINDER ? 2 : 0;
}
