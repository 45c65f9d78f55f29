#include "instrument/autofocus/contrast_kernels.h"

#include <algorithm>
#include <cstdlib>

namespace {

template <class P>
void fringe(const P* const* cur, const P* const* earlier, int rows, int width, int32_t frame, int32_t threshold,
            int32_t* const* frame_map, uint16_t* const* contrast_map, int64_t* total) {
  int64_t sum = 0;
  for (int r = 0; r < rows; ++r) {
    const P* a = cur[r];
    const P* b = earlier[r];
    int32_t* fm = frame_map[r];
    uint16_t* cm = contrast_map[r];
    const int advance = r % 12 < 4 ? 4 : 12;
    for (int k = 0; k < width; k += advance) {
      const int end = std::min(k + 4, width);
      for (int c = k; c < end; ++c) {
        const int32_t d = std::abs(int32_t(a[c]) - int32_t(b[c]));
        if (d >= threshold) sum += d;
        if (d > cm[c]) cm[c] = uint16_t(d), fm[c] = frame;
      }
    }
  }
  *total = sum;
}

template <class P>
void image(const P* const* p, int rows, int width, int32_t frame, const uint8_t* const* mask_rows,
           int32_t* const* frame_map, uint16_t* const* contrast_map, int64_t* total) {
  int64_t sum = 0;
  for (int j = 0; j < rows - 1; ++j) {
    if (j % 8 >= 4) continue;
    const P* up = p[j];
    const P* dn = p[j + 1];
    const uint8_t* m = mask_rows[j];
    int32_t* fm = frame_map[j];
    uint16_t* cm = contrast_map[j];
    for (int k = 0; k < width; k += 8) {
      const int end = std::min(k + 3, width - 1);
      for (int c = k; c < end; ++c) {
        if (!m[c]) continue;
        const int32_t g = std::abs(int32_t(up[c]) - int32_t(dn[c + 1])) + std::abs(int32_t(up[c + 1]) - int32_t(dn[c]));
        sum += g;
        const uint16_t kept = uint16_t(std::min(g, 65535));
        if (kept > cm[c]) cm[c] = kept, fm[c] = frame;
      }
    }
  }
  *total = sum;
}

}  // namespace

void af_fringe_contrast_frame8(const uint8_t* const* cur, const uint8_t* const* earlier, int rows, int width,
                               int32_t frame, int32_t threshold, int32_t* const* frame_map,
                               uint16_t* const* contrast_map, int64_t* total) {
  fringe(cur, earlier, rows, width, frame, threshold, frame_map, contrast_map, total);
}

void af_fringe_contrast_frame16(const uint16_t* const* cur, const uint16_t* const* earlier, int rows, int width,
                                int32_t frame, int32_t threshold, int32_t* const* frame_map,
                                uint16_t* const* contrast_map, int64_t* total) {
  fringe(cur, earlier, rows, width, frame, threshold, frame_map, contrast_map, total);
}

void af_fringe_contrast_frame(const void* const* cur, const void* const* earlier, int rows, int width, int32_t frame,
                              int32_t threshold, int32_t* const* frame_map, uint16_t* const* contrast_map,
                              int64_t* total, int elem_size) {
  if (elem_size == 1)
    af_fringe_contrast_frame8(reinterpret_cast<const uint8_t* const*>(cur),
                              reinterpret_cast<const uint8_t* const*>(earlier), rows, width, frame, threshold,
                              frame_map, contrast_map, total);
  else
    af_fringe_contrast_frame16(reinterpret_cast<const uint16_t* const*>(cur),
                               reinterpret_cast<const uint16_t* const*>(earlier), rows, width, frame, threshold,
                               frame_map, contrast_map, total);
}

void af_image_contrast_frame8(const uint8_t* const* rows_in, int rows, int width, int32_t frame,
                              const uint8_t* const* mask_rows, int32_t* const* frame_map,
                              uint16_t* const* contrast_map, int64_t* total) {
  image(rows_in, rows, width, frame, mask_rows, frame_map, contrast_map, total);
}

void af_image_contrast_frame16(const uint16_t* const* rows_in, int rows, int width, int32_t frame,
                               const uint8_t* const* mask_rows, int32_t* const* frame_map,
                               uint16_t* const* contrast_map, int64_t* total) {
  image(rows_in, rows, width, frame, mask_rows, frame_map, contrast_map, total);
}

void af_image_contrast_frame(const void* const* rows_in, int rows, int width, int32_t frame,
                             const uint8_t* const* mask_rows, int32_t* const* frame_map,
                             uint16_t* const* contrast_map, int64_t* total, int elem_size) {
  if (elem_size < 2)
    af_image_contrast_frame8(reinterpret_cast<const uint8_t* const*>(rows_in), rows, width, frame, mask_rows,
                             frame_map, contrast_map, total);
  else
    af_image_contrast_frame16(reinterpret_cast<const uint16_t* const*>(rows_in), rows, width, frame, mask_rows,
                              frame_map, contrast_map, total);
}
