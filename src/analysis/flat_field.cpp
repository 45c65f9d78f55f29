/*
 * Corrects camera frames for uneven illumination by removing a pedestal and multiplying each pixel
 * by the inverse of its normalised reference brightness. mt_ac_flatten runs the sequence: subtract
 * the pedestal from the frames, build the multiplier from the reference with the same pedestal
 * removed, apply it. 0xFFFF marks an invalid camera value and kNoDouble an invalid multiplier.
 * Settings in runtimeConfig switch the smoothing, the debug copy and the timing lines. mt_ac_shift
 * stands apart and moves a frame window within the camera's frame.
 */
#include "analysis/flat_field.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "analysis/kernels/work_records.h"
#include "analysis/matrix_filter.h"
#include "analysis/texture/statistics/areal_statistics.h"
#include "analysis/texture/frames/intensity_image.h"
#include "analysis/wavelength_tuning/ac_frames.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/map/matrix_convert.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_float_arith.h"
#include "core/map/window_shift.h"
#include "core/record_alloc.h"
#include "core/system/runtime_config.h"
#include "core/window.h"
#include "files/data_file/raw_save.h"

const char* const kFlatRatioFileName = "ratio_matrix.dat";

namespace {

// Milliseconds since construction, for the timing lines of the "Time" setting.
class Stopwatch {
 public:
  // Reports the time since construction, so successive lines from one clock are cumulative rather
  // than per step. fmt must hold exactly one %d.
  void line(const char* fmt) const {
    if (!runtimeConfig.iff_time) return;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    std::fprintf(stderr, fmt, int(ms.count()));
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Allocates a work record on a window (and frame count); the owner releases it.
int alloc_on(DoubleOwner* o, const windowInfo& w) {
  // The window has to be set before the allocation, which takes the record's size from it.
  o->m.window = w;
  return dm_alloc_double(&o->m);
}
int alloc_on(AcOwner* o, const windowInfo& w, int16_t frames) {
  o->m.window = w;
  o->m.n_frames = frames;
  return dm_alloc_ac(&o->m);
}

// The debug copy goes to the log directory; the data-file writer replaces the file through a
// temporary one, so a reader never sees it half written. A failure here does not fail the
// correction: the copy is a diagnostic only.
void save_debug_ratio(const datamat* m) {
  const char* dir = tb_get_log_dir();
  if (!dir) return;
  std::string path = std::string(dir) + "/" + kFlatRatioFileName;
  (void)u_save_data(m, path.c_str());
}

// The reference's frame 0 with the pedestal removed, normalised so its brightest pixel is 1,
// smoothed when asked; left in `norm`, with the integer map used along the way in `data`.
int normalised_reference(const acmat* reference, const acmat* pedestal, doublemat* norm, datamat* data) {
  // The pedestal is removed from a copy, because the caller's reference must stay unchanged.
  AcOwner work;
  int err = alloc_on(&work, reference->window, reference->n_frames);
  if (err) return err;
  err = mt_copy_ac_frames(reference, &work.m);
  if (!err) err = mt_ac_subtract(&work.m, pedestal, 0, 0xFFFF);
  if (!err) err = mt_copy_ac_frame_to_data(&work.m, 0, 0, data);
  peakvalInfo pv{};
  if (!err) err = pv_peakval(data, nullptr, &pv);
  // A peak of zero or less leaves nothing to normalise by and would make the 1 / peak below
  // meaningless.
  if (!err && pv.peak <= 0) err = ERR_ALL_BAD_DATA;
  if (!err) err = mt_copy_ac_to_double(&work.m, norm);
  if (!err) err = mt_double_scale(norm, 1.0 / pv.peak);
  if (err || !runtimeConfig.iff_filter) return err;
  // The averaging filter works on an integer map, where ratios between 0 and 1 would be lost.
  // Scaled by 10000 they keep four decimals, so 0.25 passes through as 2500 and is scaled back
  // afterwards.
  err = mt_double_scale(norm, 10000.0);
  if (err) return err;
  mt_fill(data, kNoData);
  err = mt_copy_double_to_data(norm, data);
  if (!err) err = mt_filter_average(data, &data->window, 5, 5, 0, 1);
  if (!err) err = mt_copy_data_to_double(data, norm);
  if (!err) err = mt_double_scale(norm, 1.0 / 10000.0);
  return err;
}

}  // namespace

// Subtracts in place where the two windows overlap and marks the rest of the frame invalid.
// Disjoint windows return an error before a pixel is changed.
int mt_ac_subtract(acmat* frames, const acmat* pedestal, uint16_t low, uint16_t high) {
  windowInfo o;
  if (wn_compare(&frames->window, &pedestal->window) == WN_DISJOINT) return ERR_WINDOWS_DISJOINT;
  (void)wn_intersect(&frames->window, &pedestal->window, &o);
  const windowInfo& fw = frames->window;
  const windowInfo& pw = pedestal->window;
  int err = 0;
  for (int32_t r = 0; r < fw.height; ++r) {
    uint16_t* row = frames->matrix + int64_t(r) * fw.width;
    int32_t y = fw.y + r;
    if (y < o.y || y > wn_bottom(o)) {
      std::fill(row, row + fw.width, uint16_t(0xFFFF));
      continue;
    }
    // prow points at the pedestal value under the first overlapping column. With frame x = 10 and
    // pedestal x = 14 the overlap starts at 14, so c0 = 4 and row[4] pairs with prow[0].
    const uint16_t* prow = pedestal->matrix + int64_t(y - pw.y) * pw.width + (o.x - pw.x);
    int32_t c0 = o.x - fw.x, c1 = c0 + o.width;
    std::fill(row, row + c0, uint16_t(0xFFFF));
    std::fill(row + c1, row + fw.width, uint16_t(0xFFFF));
    for (int32_t c = c0; c < c1; ++c) {
      uint16_t f = row[c], p = prow[c - c0];
      if (f == 0xFFFF || p == 0xFFFF) {
        row[c] = 0xFFFF;
        continue;
      }
      // A pedestal above the value gives 0 instead of wrapping round: 5 - 7 becomes 0, not 65534.
      uint16_t d = f > p ? uint16_t(f - p) : uint16_t(0);
      // A difference outside low..high is still stored and the loop goes on; the error is returned
      // once the pass is complete. The limits 0 and 0xFFFF used in this file can never trigger it.
      if (d < low || d > high) err = ERR_SUBTRACT_OVERFLOW;
      row[c] = d;
    }
  }
  return err;
}

// The product is formed in a double work matrix and written back only by the last step, so an
// earlier error leaves the frames as they were.
int mt_ac_flat(acmat* frames, const doublemat* multiplier) {
  if (wn_compare(&frames->window, &multiplier->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  Stopwatch clock;
  DoubleOwner work;
  if (alloc_on(&work, frames->window)) return ERR_NO_MEM;
  int err = mt_copy_ac_to_double(frames, &work.m);
  clock.line("mt_ac_flat mt_copy_ac_to_double time= %d ms\n");
  if (!err) err = mt_double_mult_mat(multiplier, &work.m);
  clock.line("mt_ac_flat mt_double_mult_mat time= %d ms\n");
  clock.line("mt_ac_flat mt_double_multiply time= %d ms\n");
  if (!err) err = mt_copy_double_to_ac(&work.m, frames);
  clock.line("mt_ac_flat mt_copy_double_to_ac time= %d ms\n");
  clock.line("mt_ac_flat time= %d ms\n");
  return err;
}

// Inverts the normalised reference: at a peak of 4000, a pixel of 1000 has the ratio 0.25 and gets
// the multiplier 4, while the brightest pixel gets 1 when no smoothing is on.
int mt_ac_calc_flat_scalar(const acmat* reference, const acmat* pedestal, doublemat* multiplier) {
  if (wn_compare(&reference->window, &pedestal->window) != WN_EQUAL ||
      wn_compare(&reference->window, &multiplier->window) != WN_EQUAL)
    return ERR_WINDOWS_MISMATCHED;
  if (reference->range != pedestal->range) return ERR_AC_RANGE_MISMATCHED;
  Stopwatch clock;
  DoubleOwner norm;
  DataOwner data;
  int err = alloc_on(&norm, reference->window);
  if (!err) err = alloc_on(&data, reference->window);
  if (err) return err;
  err = normalised_reference(reference, pedestal, &norm.m, &data.m);
  if (err) return err;
  // The map holds the smoothed ratio times 10000 when the filter is on, otherwise the reference
  // with its pedestal removed.
  if (runtimeConfig.iff_debug) save_debug_ratio(&data.m);
  int64_t n = wn_area(reference->window);
  for (int64_t i = 0; i < n; ++i) {
    double v = norm.m.matrix[i];
    // A pixel without a usable reference gets no multiplier, so it stays invalid when applied.
    multiplier->matrix[i] = dm_valid(v) && v > 0.0 ? 1.0 / v : kNoDouble;
  }
  clock.line("mt_ac_calc_flat_scalar time= %d ms\n");
  return 0;
}

// All windows and ranges are checked before the frames are touched. After that they change in
// place, so if the multiplier cannot be built the frames already have the pedestal removed.
int mt_ac_flatten(acmat* frames, const acmat* pedestal, const acmat* reference) {
  if (wn_compare(&frames->window, &pedestal->window) != WN_EQUAL ||
      wn_compare(&frames->window, &reference->window) != WN_EQUAL)
    return ERR_WINDOWS_MISMATCHED;
  if (frames->range != pedestal->range || frames->range != reference->range) return ERR_AC_RANGE_MISMATCHED;
  Stopwatch clock;
  DoubleOwner mult;
  int err = alloc_on(&mult, frames->window);
  if (err) return err;
  std::fill(mult.m.matrix, mult.m.matrix + wn_area(frames->window), kNoDouble);
  err = mt_ac_subtract(frames, pedestal, 0, 0xFFFF);
  if (!err) err = mt_ac_calc_flat_scalar(reference, pedestal, &mult.m);
  if (!err) err = mt_ac_flat(frames, &mult.m);
  clock.line("mt_ac_flatten time= %d ms\n");
  return err;
}

// Both axes are placed before the window is changed, so a refused shift or a window larger than
// the fw x fh frame leaves everything as it was. x0 and y0 become the new origin; the pixels move
// only when sx or sy is nonzero, with 0xFFFF passed as the fill value.
int mt_ac_shift(acmat* frames, int dx, int dy, int fw, int fh) {
  windowInfo& w = frames->window;
  int32_t x0, sx, y0, sy;
  if (w.width > fw || w.height > fh || !window_shift::place_axis(w.x, w.width, dx, fw, &x0, &sx) ||
      !window_shift::place_axis(w.y, w.height, dy, fh, &y0, &sy))
    return ERR_BAD_PARAM;
  w.x = int16_t(x0);
  w.y = int16_t(y0);
  if (sx || sy) window_shift::shift_plane<uint16_t>(frames->matrix, w.width, w.height, sx, sy, 0xFFFF);
  return 0;
}
