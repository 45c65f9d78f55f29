/*
 * Copies 16-bit intensity samples between frame records, double maps and height maps, turning the
 * sample 0xFFFF into the other side's no-value marker and back. The windows are checked before a
 * sample is written, so a refused copy leaves the destination as it was. The whole-frame
 * conversions to and from doubles run through their row-range versions, which lets a caller work
 * on one frame in separate bands of rows.
 */
#include "analysis/wavelength_tuning/ac_frames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "analysis/texture/frames/intensity_image.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "core/window.h"

int mt_copy_ac_frames(const acmat* src, acmat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL || src->n_frames < dst->n_frames)
    return ERR_WINDOWS_MISMATCHED;
  // A frame count of zero or less copies no samples, yet the range is still taken over.
  size_t n = size_t(wn_area(dst->window)) * size_t(dst->n_frames > 0 ? dst->n_frames : 0);
  if (n) std::memcpy(dst->matrix, src->matrix, n * sizeof(uint16_t));
  dst->range = src->range;
  return 0;
}

namespace {

// Rows first .. end - 1 of a window of that height.
bool rows_in(const windowInfo& w, int32_t first, int32_t end) { return first >= 0 && first <= end && end <= w.height; }

}  // namespace

int mt_copy_ac_to_double(const acmat* src, doublemat* dst) {
  return mt_copy_ac_rows_to_double(src, dst, 0, dst->window.height);
}

int mt_copy_ac_rows_to_double(const acmat* src, doublemat* dst, int32_t first, int32_t end) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (!rows_in(dst->window, first, end)) return ERR_PARAM_OUT_OF_RANGE;
  const int64_t w = dst->window.width;
  // The width is held in 64 bits so that the row offsets are multiplied in 64 bits too.
  for (int64_t i = first * w; i < end * w; ++i)
    dst->matrix[i] = src->matrix[i] == 0xFFFF ? kNoDouble : double(src->matrix[i]);
  return 0;
}

int mt_copy_double_to_ac(const doublemat* src, acmat* dst) {
  return mt_copy_double_rows_to_ac(src, dst, 0, src->window.height);
}

int mt_copy_double_rows_to_ac(const doublemat* src, acmat* dst, int32_t first, int32_t end) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (!rows_in(src->window, first, end)) return ERR_PARAM_OUT_OF_RANGE;
  const int64_t w = src->window.width;
  for (int64_t i = first * w; i < end * w; ++i) {
    const double v = src->matrix[i];
    // Written so that NaN fails the test and becomes 0xFFFF as well; 65534.9 is kept as 65534,
    // while 65535.0 and -0.5 become 0xFFFF.
    dst->matrix[i] = v >= 0.0 && v < 65535.0 ? uint16_t(v) : uint16_t(0xFFFF);
  }
  return 0;
}

int mt_copy_ac_subwindow(const acmat* src, acmat* dst) {
  if (!wn_inside(&dst->window, &src->window)) return ERR_IMPROPER_WINDOW;
  const int frames = std::min(src->n_frames, dst->n_frames);
  const int h = dst->window.height;
  std::vector<uint16_t*> rows(size_t(h > 0 ? h : 0));
  const size_t plane = size_t(wn_area(dst->window));
  for (int f = 0; f < frames; ++f) {
    // The rows of src may be wider than dst's, so they are copied one by one through row pointers;
    // dst's frames are packed, frame f starting at f * plane.
    mt_get_ac_rows(src, &dst->window, f, rows.data());
    for (int r = 0; r < h; ++r)
      std::memcpy(dst->matrix + f * plane + size_t(r) * dst->window.width, rows[r], size_t(dst->window.width) * 2);
  }
  return 0;
}

int mt_copy_data_to_ac(const datamat* src, acmat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (dst->n_frames != 1) return ERR_INVALID_PARAM;
  const int64_t n = wn_area(src->window);
  for (int64_t i = 0; i < n; ++i) {
    // As an unsigned number a negative height is huge (-1 becomes 0xFFFFFFFF), so the single
    // comparison below catches both ends.
    const uint32_t v = uint32_t(src->matrix[i]);
    dst->matrix[i] = v < 0xFFFF ? uint16_t(v) : uint16_t(0xFFFF);
  }
  return 0;
}

int mt_copy_ac_to_data(const acmat* src, datamat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (src->n_frames != 1) return ERR_INVALID_PARAM;
  return mt_copy_ac_frame_to_data(src, 0, 0, dst);
}

