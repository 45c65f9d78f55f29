#include "analysis/texture/frames/intensity_image.h"

#include <algorithm>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

// Frames tested for saturation and frames averaged for a set of n frames. The test never reaches
// past the last frame that exists.
struct FramePlan {
  int tested;
  int averaged;
  int shift;
};

bool plan_for(int n, FramePlan* p) {
  if (n > 9) {
    *p = {std::min(n, 11), 8, 3};
  } else {
    *p = {std::min(n, 5), 4, 2};
  }
  return n >= p->averaged;
}

template <typename T>
const T* bucket_plane(const fbmat* f, int b) {
  if (f->separate_blocks) return static_cast<const T*>(f->blocks[b]);
  return static_cast<const T*>(f->matrix) + int64_t(b) * f->stored.width * f->stored.height;
}

// The image over n pixels from the planes of the tested frames: a pixel is valid when every
// tested value lies below the level (each value on its own: with 16-bit cameras, valid values can
// OR together to 0xFFFF). Answers 1 when any pixel was written as 0xFFFF. The planes are swept one
// after another over blocks of pixels, so that each sweep is a plain vectorisable loop.
template <typename T>
uint8_t mean_of_planes(const T* const* planes, const FramePlan& p, uint32_t level, uint16_t* out, int64_t n) {
  constexpr int64_t kBlock = 2048;
  uint32_t sum[kBlock];
  uint8_t bad[kBlock];
  uint8_t flag = 0;
  for (int64_t i0 = 0; i0 < n; i0 += kBlock) {
    const int64_t len = std::min(kBlock, n - i0);
    std::fill(sum, sum + len, 0u);
    std::fill(bad, bad + len, uint8_t(0));
    for (int b = 0; b < p.tested; ++b) {
      const T* v = planes[b] + i0;
      if (b < p.averaged)
        for (int64_t i = 0; i < len; ++i) sum[i] += v[i];
      for (int64_t i = 0; i < len; ++i) bad[i] |= uint8_t(v[i] >= level);
    }
    for (int64_t i = 0; i < len; ++i) {
      out[i0 + i] = bad[i] ? kAcNoValue : uint16_t(sum[i] >> p.shift);
      flag |= bad[i];
    }
  }
  return flag;
}

template <typename T>
uint8_t fb_mean(const fbmat* f, const FramePlan& p, uint32_t level, uint16_t* out, int64_t n) {
  const T* planes[11];
  for (int b = 0; b < p.tested; ++b) planes[b] = bucket_plane<T>(f, b);
  return mean_of_planes(planes, p, level, out, n);
}

}  // namespace

int mt_ac_intensity(const acmat* src, acmat* dst, uint8_t* saturated) {
  *saturated = 0;
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  FramePlan p;
  if (!plan_for(src->n_frames, &p)) return ERR_PARAM_OUT_OF_RANGE;
  int64_t n = int64_t(src->window.width) * src->window.height;
  const uint16_t* planes[11];
  for (int f = 0; f < p.tested; ++f) planes[f] = src->matrix + f * n;
  *saturated = mean_of_planes(planes, p, kAcNoValue, dst->matrix, n);
  return 0;
}

int mt_fb_intensity(fbmat* src, acmat* dst, uint8_t* saturated) {
  *saturated = 0;
  if (wn_compare(&src->stored, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (src->elem_res <= 0) src->elem_res = src->elem_size < 2 ? 8 : 16;
  FramePlan p;
  if (!plan_for(src->n_buckets, &p)) return ERR_PARAM_OUT_OF_RANGE;
  uint32_t level = uint32_t((uint64_t(1) << std::min(src->elem_res, 16)) - 1);
  int64_t n = int64_t(src->stored.width) * src->stored.height;
  *saturated = src->elem_size < 2 ? fb_mean<uint8_t>(src, p, level, dst->matrix, n)
                                  : fb_mean<uint16_t>(src, p, level, dst->matrix, n);
  return 0;
}

int mt_copy_ac_frame_to_data(const acmat* src, int frame, int /*unused*/, datamat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (frame < 0 || frame >= src->n_frames) return ERR_PARAM_OUT_OF_RANGE;
  int64_t n = int64_t(src->window.width) * src->window.height;
  const uint16_t* p = src->matrix + frame * n;
  for (int64_t i = 0; i < n; ++i) dst->matrix[i] = p[i] == kAcNoValue ? kNoData : int32_t(p[i]);
  return 0;
}

int mt_copy_fb_frame_to_data(const fbmat* src, int bucket, uint8_t keep, datamat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (bucket < 0 || bucket >= src->n_buckets || src->elem_res <= 0) return ERR_BAD_PARAM;
  int32_t level = int32_t((int64_t(1) << std::min(src->elem_res, 30)) - 1);
  int32_t repl = keep ? level : kNoData;
  const windowInfo& w = src->window;
  void** rows = static_cast<void**>(dm_alloc(size_t(std::max<int16_t>(w.height, 1)) * sizeof(void*)));
  if (!rows) return ERR_NO_MEM;
  mt_get_fb_rows(src, &w, bucket, rows);
  int32_t* out = dst->matrix;
  for (int r = 0; r < w.height; ++r) {
    for (int c = 0; c < w.width; ++c) {
      int32_t v = src->elem_size < 2 ? static_cast<const uint8_t*>(rows[r])[c]
                                     : static_cast<const uint16_t*>(rows[r])[c];
      *out++ = v < level ? v : repl;
    }
  }
  dm_free(rows);
  return 0;
}
