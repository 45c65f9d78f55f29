#include "core/map/matrix_crop.h"

#include <algorithm>

#include "core/errors.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

// Sets every point of an own-window plane outside the inner window to value. The plane's rows are
// `row_bytes` apart; inner is strictly inside own.
template <typename T>
void crop_plane(T* plane, int64_t row_bytes, const windowInfo& own, const windowInfo& inner, T value) {
  int32_t left = inner.x - own.x;
  int32_t top = inner.y - own.y;
  int32_t right = left + inner.width;  // first column past the window
  int32_t bottom = top + inner.height;
  for (int32_t r = 0; r < own.height; ++r) {
    T* row = reinterpret_cast<T*>(reinterpret_cast<char*>(plane) + r * row_bytes);
    if (r < top || r >= bottom) {
      std::fill_n(row, own.width, value);
    } else {
      std::fill_n(row, left, value);
      std::fill_n(row + right, own.width - right, value);
    }
  }
}

// The shared checks. Answers -1 when the window is the record's own (nothing to do), else an
// error number or 0.
int check_window(const windowInfo* w, const windowInfo& own) {
  if (!w) return -1;
  int rel = wn_compare(w, &own);
  if (rel == WN_EQUAL) return -1;
  return rel == WN_A_IN_B ? 0 : ERR_IMPROPER_WINDOW;
}

template <typename T>
int crop_fb(fbmat* m, const windowInfo* w, int buckets) {
  // A pixel narrower than the form's would put the rows' far ends past the bucket.
  if (!m || !m->blocks || !m->matrix || m->elem_size < int32_t(sizeof(T))) return ERR_BAD_PARAM;
  // A queue whose bucket table is shorter than its count has no storage for the missing buckets.
  int n = mt_count_or_all(buckets, std::min<int>(m->n_buckets, m->n_blocks));
  if (n < 0) return ERR_PARAM_OUT_OF_RANGE;
  if (m->elem_res < 1) return ERR_BAD_PARAM;
  int rc = check_window(w, m->stored);
  if (rc) return rc < 0 ? 0 : rc;
  // 2^res - 1 in the pixel's own width: resolutions above the pixel size saturate to all ones.
  uint64_t all_ones = m->elem_res >= 64 ? ~uint64_t(0) : (uint64_t(1) << m->elem_res) - 1;
  T value = T(all_ones);
  int64_t row_bytes = int64_t(m->stored.width) * m->elem_size;
  for (int b = 0; b < n; ++b) {
    void* first;
    mt_get_fb_buckets(m, nullptr, b, 1, &first);
    crop_plane(static_cast<T*>(first), row_bytes, m->stored, *w, value);
  }
  return 0;
}

}  // namespace

int mt_crop_data(datamat* m, const windowInfo* w) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  int rc = check_window(w, m->window);
  if (rc) return rc < 0 ? 0 : rc;
  crop_plane(m->matrix, int64_t(m->window.width) * int64_t(sizeof(int32_t)), m->window, *w, kNoData);
  return 0;
}

int mt_crop_ac(acmat* m, const windowInfo* w, int frames) {
  if (!m || !m->matrix) return ERR_BAD_PARAM;
  int n = mt_count_or_all(frames, m->n_frames);
  if (n < 0) return ERR_PARAM_OUT_OF_RANGE;
  int rc = check_window(w, m->window);
  if (rc) return rc < 0 ? 0 : rc;
  int64_t plane = wn_area(m->window);
  for (int f = 0; f < n; ++f)
    crop_plane(m->matrix + f * plane, int64_t(m->window.width) * int64_t(sizeof(uint16_t)), m->window, *w,
               uint16_t(0xFFFF));
  return 0;
}

int mt_crop_fbmat8(fbmat* m, const windowInfo* w, int buckets) { return crop_fb<uint8_t>(m, w, buckets); }
int mt_crop_fbmat16(fbmat* m, const windowInfo* w, int buckets) { return crop_fb<uint16_t>(m, w, buckets); }

int mt_crop_fbmat(fbmat* m, const windowInfo* w, int buckets) {
  if (!m || m->elem_size < 1) return ERR_BAD_PARAM;
  return m->elem_size == 1 ? mt_crop_fbmat8(m, w, buckets) : mt_crop_fbmat16(m, w, buckets);
}
