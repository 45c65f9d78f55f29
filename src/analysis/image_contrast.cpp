/*
 * Measures contrast either between neighbouring pixels of one frame or between four phase-shifted
 * frames, for frame records and bucket queues alike. The four-frame entries fill one table of 4 x
 * h row pointers, frame after frame, so that row r of the k-th chosen frame sits at k * h + r, and
 * pass it to a template shared by both record kinds. The whole-image entries first narrow the
 * window by the mask and turn the fraction into counts, then call the window forms. Those zero
 * their outputs before checking anything, which is why the outer entries put DBL_MAX back after an
 * error.
 */
#include "analysis/image_contrast.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/errors.h"
#include "core/region/mask_ops.h"
#include "core/row_access.h"
#include "core/window.h"

// With scale 1000 and the neighbourhood 100, 200 over 300, 400 the differences are 300 and 100,
// the sum is 1000 and the result is 400. The differences cannot exceed the sum, so the quotient
// stays within scale and fits 32 bits, while the product before the division needs 64.
int mt_ac_local_contrast_map(const acmat* src, int32_t scale, datamat* dst) {
  if (!src || !dst || !src->matrix || !dst->matrix || src->n_frames < 1) return ERR_BAD_PARAM;
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  const int w = src->window.width, h = src->window.height;
  const int64_t scale64 = scale;
  for (int r = 0; r < h; ++r) {
    int32_t* out = dst->matrix + static_cast<int64_t>(r) * w;
    // The last row has no row below it, so it must be left before down is formed and read past the
    // end of the frame.
    if (r == h - 1) {
      for (int c = 0; c < w; ++c) out[c] = kNoData;
      break;
    }
    const uint16_t* up = src->matrix + static_cast<int64_t>(r) * w;
    const uint16_t* down = up + w;
    for (int c = 0; c + 1 < w; ++c) {
      const uint32_t a = up[c], b = up[c + 1], d = down[c], e = down[c + 1];
      const uint32_t sum = a + b + d + e;
      if (a > 0xFFFE || b > 0xFFFE || d > 0xFFFE || e > 0xFFFE || sum == 0) {
        out[c] = kNoData;
        continue;
      }
      const int64_t diff = std::abs(int64_t(a) - int64_t(e)) + std::abs(int64_t(b) - int64_t(d));
      out[c] = static_cast<int32_t>(scale64 * diff / sum);
    }
    out[w - 1] = kNoData;
  }
  return 0;
}

namespace {

// The four frames that enter the contrast of n stored ones.
void four_frames(int n, int out[4]) {
  const int step = n >= 10 ? 2 : 1;
  for (int k = 0; k < 4; ++k) out[k] = k * step;
}

// A window of 200 x 200 has 40000 pixels and gets step 3, so roughly one pixel in nine is read.
int sampling_step(const windowInfo& w) {
  const int32_t area = wn_area(w);
  return area < 16384 ? 1 : area < 32768 ? 2 : area < 65536 ? 3 : 4;
}

// The sum of the amplitudes over the sampled pixels of w whose rows the tables give (four frames,
// each h rows), a sample valid while all four values lie below `limit`.
template <typename T>
int contrast_of_rows(const T* const* rows, const uint8_t* const* maskRows, uint8_t bits, const windowInfo& w,
                     uint32_t limit, int32_t t, double reference, double* contrast, int32_t* points) {
  const int s = sampling_step(w), h = w.height;
  double sum = 0;
  int64_t count = 0;
  // r moves through the window rows while k counts the visited ones. With step 3, rows 0, 3, 6 and
  // 9 start at columns 0, 1, 2 and 0; starting from r % s instead would give column 0 every time.
  for (int r = 0, k = 0; r < h; r += s, ++k) {
    const T* i0 = rows[r];
    const T* i1 = rows[h + r];
    const T* i2 = rows[2 * h + r];
    const T* i3 = rows[3 * h + r];
    const uint8_t* in = maskRows ? maskRows[r] : nullptr;
    for (int c = k % s; c < w.width; c += s) {
      if (in && !(in[c] & bits)) continue;
      if (i0[c] >= limit || i1[c] >= limit || i2[c] >= limit || i3[c] >= limit) continue;
      const int32_t d1 = int32_t(i0[c]) - int32_t(i2[c]), d2 = int32_t(i1[c]) - int32_t(i3[c]);
      // The threshold applies to the sum of the absolute differences, not to the amplitude that is
      // averaged: differences of 30 and -40 compare as 70 but contribute 50.
      if (std::abs(d1) + std::abs(d2) < t) continue;
      sum += std::sqrt(double(d1) * d1 + double(d2) * d2);
      ++count;
    }
  }
  // Without a sample the mean would divide by zero; the caller's zeroed outputs stay as they are.
  if (count == 0) return ERR_ALL_BAD_DATA;
  *contrast = 100 * sum / (reference * double(count));
  // Each sample stands for s x s pixels: 500 samples at step 4 are reported as 8000 points.
  if (points) *points = int32_t(count * s * s);
  return 0;
}

// The checks both window forms share; w becomes the window to sample.
int window_checks(const windowInfo& own, const windowInfo** w, const mask* m, int frames) {
  // w is redirected to the source's own window, so the source record must outlive the use of w.
  if (!*w) *w = &own;
  if (!wn_inside(*w, &own)) return ERR_IMPROPER_WINDOW;
  if (m && (!m->matrix || !wn_inside(*w, &m->window))) return m->matrix ? ERR_IMPROPER_WINDOW : ERR_BAD_PARAM;
  // Four frames make indices 0 to 3 exist; the wider spacing up to index 6 is used only from ten
  // frames on.
  if (frames < 4) return ERR_BAD_PARAM;
  return 0;
}

// The highest code of the resolution, 1023 for 10 bits. It is both the limit at which a value
// counts as saturated and the full scale of the percentage. The shift is capped at 31, and callers
// must reject a resolution of 0 or less beforehand, because a negative shift is undefined.
uint32_t saturation_level(const fbmat* f) {
  return uint32_t((uint64_t(1) << std::min<int32_t>(f->elem_res, 31)) - 1);
}

// The entry's narrowing by the mask: the working window is the bounding window of the inside
// pixels within the source's, and a mask that is all inside there or fills that window is left
// out (the window alone selects its pixels).
int working_window(const windowInfo& own, const mask* m, windowInfo* w, const mask** use) {
  *w = own;
  *use = nullptr;
  if (!m) return 0;
  uint8_t empty = 0, full = 0, rectangular = 0;
  if (int err = mt_mask_window_status(m, &own, w, &empty, &full, &rectangular)) return err;
  if (empty) return ERR_IMPROPER_MASK;
  if (!full && !rectangular) *use = m;
  return 0;
}

// f x the full scale truncated, at least 1.
int32_t threshold_of(double f, double fullScale) {
  // The negated comparison also sends NaN to 1, and the upper bound is tested before the cast
  // because converting an out-of-range double is undefined. A fraction of 0.02 of 255 gives 5.1
  // and so 5 counts.
  const double t = f * fullScale;
  return !(t >= 1) ? 1 : t >= double(INT32_MAX) ? INT32_MAX : int32_t(t);
}

}  // namespace

// contrast is written before the checks and must not be null; points may be.
int mt_ac_contrast_in_window(const acmat* src, const windowInfo* w, int32_t t, const mask* m, double* contrast,
                             int32_t* points) {
  *contrast = 0;
  if (points) *points = 0;
  if (!src || !src->matrix) return ERR_BAD_PARAM;
  if (int err = window_checks(src->window, &w, m, src->n_frames)) return err;
  if (src->range == 0) return ERR_BAD_PARAM;
  int f[4];
  four_frames(src->n_frames, f);
  const int h = w->height;
  std::vector<uint16_t*> rows(size_t(4) * h);
  for (int k = 0; k < 4; ++k) mt_get_ac_rows(src, w, f[k], rows.data() + size_t(k) * h);
  // Without a mask this table stays empty and a null pointer goes on instead, which switches the
  // per-pixel mask test off.
  std::vector<uint8_t*> maskRows(m ? size_t(h) : 0);
  if (m) mt_get_mask_rows(m, w, maskRows.data());
  return contrast_of_rows<uint16_t>(rows.data(), m ? maskRows.data() : nullptr, m ? m->bits : 0, *w, 0xFFFFu, t,
                                    src->range, contrast, points);
}

int mt_fb_contrast_in_window(const fbmat* src, const windowInfo* w, int32_t t, const mask* m, double* contrast,
                             int32_t* points) {
  *contrast = 0;
  if (points) *points = 0;
  if (!src || (!src->matrix && !src->blocks) || (src->elem_size != 1 && src->elem_size != 2)) return ERR_BAD_PARAM;
  if (int err = window_checks(src->window, &w, m, src->n_buckets)) return err;
  if (src->elem_res <= 0) return ERR_BAD_PARAM;
  // window_checks compares w with the source's window only; a queue also has its stored window,
  // and w has to lie in both.
  if (!wn_inside(w, &src->stored)) return ERR_IMPROPER_WINDOW;
  int f[4];
  four_frames(src->n_buckets, f);
  const int h = w->height;
  // The element width is known only at run time, so the rows are held untyped until the calls
  // below choose 8 or 16 bits. The check on elem_size leaves no third case.
  std::vector<void*> rows(size_t(4) * h);
  for (int k = 0; k < 4; ++k) mt_get_fb_rows(src, w, f[k], rows.data() + size_t(k) * h);
  std::vector<uint8_t*> maskRows(m ? size_t(h) : 0);
  if (m) mt_get_mask_rows(m, w, maskRows.data());
  const uint32_t level = saturation_level(src);
  const uint8_t* const* inside = m ? maskRows.data() : nullptr;
  const uint8_t bits = m ? m->bits : 0;
  if (src->elem_size == 1)
    return contrast_of_rows(reinterpret_cast<const uint8_t* const*>(rows.data()), inside, bits, *w, level, t, level,
                            contrast, points);
  return contrast_of_rows(reinterpret_cast<const uint16_t* const*>(rows.data()), inside, bits, *w, level, t, level,
                          contrast, points);
}

int mt_ac_image_contrast(const acmat* src, double f, const mask* m, double* contrast) {
  *contrast = DBL_MAX;
  if (!src) return ERR_BAD_PARAM;
  windowInfo w;
  const mask* use = nullptr;
  if (int err = working_window(src->window, m, &w, &use)) return err;
  const int32_t t = threshold_of(f, src->range);
  const int err = mt_ac_contrast_in_window(src, &w, t, use, contrast, nullptr);
  // The window form has set the contrast to 0 by now, so the failure value has to be written
  // again.
  if (err) *contrast = DBL_MAX;
  return err;
}

int mt_fb_image_contrast(const fbmat* src, double f, const mask* m, double* contrast) {
  *contrast = DBL_MAX;
  // The resolution is tested here as well, since saturation_level shifts by it before the window
  // form makes its own check.
  if (!src || src->elem_res <= 0) return ERR_BAD_PARAM;
  windowInfo w;
  const mask* use = nullptr;
  if (int err = working_window(src->window, m, &w, &use)) return err;
  const int32_t t = threshold_of(f, saturation_level(src));
  const int err = mt_fb_contrast_in_window(src, &w, t, use, contrast, nullptr);
  if (err) *contrast = DBL_MAX;
  return err;
}

namespace {

// 131070 sqrt((I0 - I2)^2 + (I1 - I3)^2) / (I0 + I1 + I2 + I3) truncated for every pixel of out's
// window (rows of the four frames from the tables), no data where a value reaches limit or the sum is 0.
template <typename T>
void modulation_of_rows(const T* const* rows, uint32_t limit, datamat* out) {
  // Unlike the contrast, this visits every pixel and applies no threshold, so weak modulation is
  // stored as a small number rather than left out.
  const int w = out->window.width, h = out->window.height;
  for (int r = 0; r < h; ++r) {
    const T* i0 = rows[r];
    const T* i1 = rows[h + r];
    const T* i2 = rows[2 * h + r];
    const T* i3 = rows[3 * h + r];
    int32_t* o = out->matrix + int64_t(r) * w;
    for (int c = 0; c < w; ++c) {
      const uint32_t sum = uint32_t(i0[c]) + i1[c] + i2[c] + i3[c];
      if (i0[c] >= limit || i1[c] >= limit || i2[c] >= limit || i3[c] >= limit || sum == 0) {
        o[c] = kNoData;
        continue;
      }
      const double d1 = double(i0[c]) - i2[c], d2 = double(i1[c]) - i3[c];
      // Intensities 300, 200, 100, 200 give differences 200 and 0 and the sum 800, hence 32767.5,
      // stored as 32767. The root never exceeds the sum, so the result stays at or below 131070.
      o[c] = int32_t(131070.0 * std::sqrt(d1 * d1 + d2 * d2) / sum);
    }
  }
}

}  // namespace

int mt_ac_modulation_map(const acmat* src, datamat* out) {
  if (!src || !src->matrix || !out || !out->matrix) return ERR_BAD_PARAM;
  if (!wn_inside(&out->window, &src->window)) return ERR_IMPROPER_WINDOW;
  if (src->n_frames < 4) return ERR_BAD_PARAM;
  int f[4];
  four_frames(src->n_frames, f);
  const int h = out->window.height;
  std::vector<uint16_t*> rows(size_t(4) * h);
  // The rows are fetched for out's window, which may be a part of the source's, so column 0 of
  // each row matches column 0 of out.
  for (int k = 0; k < 4; ++k) mt_get_ac_rows(src, &out->window, f[k], rows.data() + size_t(k) * h);
  modulation_of_rows<uint16_t>(rows.data(), 0xFFFFu, out);
  return 0;
}

int mt_fb_modulation_map(const fbmat* src, int32_t first, datamat* out) {
  if (!src || (!src->matrix && !src->blocks) || (src->elem_size != 1 && src->elem_size != 2) || !out || !out->matrix)
    return ERR_BAD_PARAM;
  if (!wn_inside(&out->window, &src->window) || !wn_inside(&out->window, &src->stored)) return ERR_IMPROPER_WINDOW;
  const int32_t n = src->n_buckets;
  // The span is the last frame offset plus one: 6 + 1 with the wide spacing, 3 + 1 otherwise. The
  // spacing follows the total n, not what remains after first. With 12 buckets, first = 5 reads 5,
  // 7, 9 and 11, while first = 6 is refused.
  const int32_t span = n >= 10 ? 7 : 4;
  if (n < 4 || first < 0 || first + span > n || src->elem_res <= 0) return ERR_BAD_PARAM;
  int f[4];
  four_frames(n, f);
  const int h = out->window.height;
  std::vector<void*> rows(size_t(4) * h);
  for (int k = 0; k < 4; ++k) mt_get_fb_rows(src, &out->window, first + f[k], rows.data() + size_t(k) * h);
  const uint32_t level = saturation_level(src);
  if (src->elem_size == 1)
    modulation_of_rows(reinterpret_cast<const uint8_t* const*>(rows.data()), level, out);
  else
    modulation_of_rows(reinterpret_cast<const uint16_t* const*>(rows.data()), level, out);
  return 0;
}
