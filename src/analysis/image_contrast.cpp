#include "analysis/image_contrast.h"

#include <cstdlib>

#include "core/errors.h"
#include "core/window.h"

int mt_image_contrast(const acmat* src, int32_t scale, datamat* dst) {
  if (!src || !dst || !src->matrix || !dst->matrix || src->n_frames < 1) return ERR_BAD_PARAM;
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  const int w = src->window.width, h = src->window.height;
  const int64_t scale64 = scale;
  for (int r = 0; r < h; ++r) {
    int32_t* out = dst->matrix + static_cast<int64_t>(r) * w;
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
