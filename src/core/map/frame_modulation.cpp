#include "core/map/frame_modulation.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define FM_X86_VECTORS 1
#endif

namespace {

const uint8_t* fb_plane(const fbmat* fb, int b) {
  if (fb->separate_blocks) return static_cast<const uint8_t*>(fb->blocks[b]);
  return static_cast<const uint8_t*>(fb->matrix) + int64_t(b) * fb->stored.width * fb->stored.height * fb->elem_size;
}

bool has_storage(const fbmat* fb) { return (fb->matrix || fb->blocks) && (fb->elem_size == 1 || fb->elem_size == 2); }

bool inside_stored(const windowInfo& w, const fbmat* fb) {
  const windowInfo& s = fb->stored;
  return w.x >= s.x && w.y >= s.y && w.x + w.width <= s.x + s.width && w.y + w.height <= s.y + s.height;
}

// One row of a bucket, saturated samples replaced (level >= 1).
template <typename T>
void copy_row_scalar(const T* __restrict in, int n, uint32_t level, uint16_t over, uint16_t* __restrict out) {
  for (int c = 0; c < n; ++c) out[c] = uint32_t(in[c]) >= level ? over : uint16_t(in[c]);
}

#if FM_X86_VECTORS
// Eight samples at a time. x >= level exactly when x minus (level - 1), saturating at zero, is not
// zero: the unsigned 16-bit comparison the base instruction set lacks.
inline __m128i replace_saturated(__m128i x, __m128i below, __m128i over) {
  const __m128i fine = _mm_cmpeq_epi16(_mm_subs_epu16(x, below), _mm_setzero_si128());
  return _mm_or_si128(_mm_and_si128(fine, x), _mm_andnot_si128(fine, over));
}

template <typename T>
void copy_row(const T* __restrict in, int n, uint32_t level, uint16_t over, uint16_t* __restrict out) {
  const __m128i below = _mm_set1_epi16(int16_t(uint16_t(level - 1)));
  const __m128i repl = _mm_set1_epi16(int16_t(over));
  int c = 0;
  if constexpr (sizeof(T) == 1) {
    for (; c + 16 <= n; c += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), replace_saturated(_mm_unpacklo_epi8(v, _mm_setzero_si128()), below, repl));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c + 8), replace_saturated(_mm_unpackhi_epi8(v, _mm_setzero_si128()), below, repl));
    }
  } else {
    for (; c + 8 <= n; c += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), replace_saturated(v, below, repl));
    }
  }
  copy_row_scalar(in + c, n - c, level, over, out + c);
}
#else
template <typename T>
void copy_row(const T* __restrict in, int n, uint32_t level, uint16_t over, uint16_t* __restrict out) {
  copy_row_scalar(in, n, level, over, out);
}
#endif

// The saturation level of a queue: 2^elem_res - 1 (elem_res >= 1).
uint32_t saturation_level(const fbmat* fb) { return uint32_t((uint64_t(1) << std::min(fb->elem_res, 16)) - 1); }

// Buckets first .. first + n - 1 of the queue under out's window, one plane after the other. With
// keep every sample is copied as it is (a level above 0xFFFF cannot be reached by any sample).
void copy_buckets(const fbmat* fb, int first, int n, const windowInfo& w, bool keep, uint16_t* out) {
  const windowInfo& s = fb->stored;
  const uint32_t level = keep ? 0x10000u : saturation_level(fb);
  const int64_t row_bytes = int64_t(s.width) * fb->elem_size;
  for (int b = first; b < first + n; ++b) {
    const uint8_t* base = fb_plane(fb, b) + (int64_t(w.y) - s.y) * row_bytes + (int64_t(w.x) - s.x) * fb->elem_size;
    for (int r = 0; r < w.height; ++r, base += row_bytes, out += w.width) {
      if (fb->elem_size == 1)
        copy_row(base, w.width, level, 0xFFFF, out);
      else
        copy_row(reinterpret_cast<const uint16_t*>(base), w.width, level, 0xFFFF, out);
    }
  }
}

// The refusals shared by both copies, in their order: a window outside the stored one, a record
// with more frames than the queue has buckets, a queue without resolution.
int refusal(const fbmat* fb, const acmat* dst) {
  if (!fb || !dst || !dst->matrix || dst->n_frames < 1 || !has_storage(fb)) return ERR_BAD_PARAM;
  if (!inside_stored(dst->window, fb)) return ERR_WINDOWS_MISMATCHED;
  if (dst->n_frames > fb->n_buckets) return ERR_PARAM_OUT_OF_RANGE;
  if (fb->elem_res < 1) return ERR_BAD_PARAM;
  return 0;
}

}  // namespace

int mt_copy_fb_to_ac(const fbmat* fb, acmat* dst, bool keep) {
  if (int e = refusal(fb, dst)) return e;
  copy_buckets(fb, 0, dst->n_frames, dst->window, keep, dst->matrix);
  dst->range = uint16_t(saturation_level(fb));
  return 0;
}

int mt_copy_fb_bucket_to_ac(const fbmat* fb, acmat* dst, int32_t bucket, bool keep) {
  if (int e = refusal(fb, dst)) return e;
  if (bucket < 0 || bucket >= fb->n_buckets) return ERR_PARAM_OUT_OF_RANGE;
  copy_buckets(fb, bucket, 1, dst->window, keep, dst->matrix);
  dst->range = uint16_t(saturation_level(fb));
  return 0;
}
