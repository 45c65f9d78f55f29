/*
 * Copies frames into a frame queue, and queues or parts of them into other queues. A queue keeps
 * its buckets either in one matrix or in separate blocks, so addresses go through a helper that
 * knows both layouts. Sizes, windows and bucket counts are checked before the first write. Bucket
 * rows are spaced by the stored window's width, even when only the smaller acquired window is
 * being filled.
 */
#include "analysis/wavelength_tuning/fb_copies.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

// A queue without a matrix is treated as one of separate blocks; otherwise bucket b starts b
// stored windows into the matrix.
uint8_t* bucket_of(const fbmat* fb, int32_t b) {
  if (fb->separate_blocks || !fb->matrix) return static_cast<uint8_t*>(fb->blocks[b]);
  return static_cast<uint8_t*>(fb->matrix) + int64_t(b) * wn_area(fb->stored) * fb->elem_size;
}

// 8 bits give 255 and 12 bits 4095. The shift is done in 64 bits and stops at 31.
uint32_t max_of(const fbmat* fb) { return uint32_t((uint64_t(1) << std::min(fb->elem_res, 31)) - 1); }

bool window_of_queue(const windowInfo& w, const fbmat* fb) {
  return wn_compare(&w, &fb->window) == WN_EQUAL || wn_compare(&w, &fb->stored) == WN_EQUAL;
}

// The element offset of window w's first pixel in a bucket.
int64_t start_of(const windowInfo& w, const fbmat* fb) {
  // Counted in elements, not bytes: in a stored window at (0, 0) of width 100, a window at (10, 5)
  // starts at 510.
  return int64_t(w.y - fb->stored.y) * fb->stored.width + (w.x - fb->stored.x);
}

// The resolution must be at least 1, since max_of shifts by it.
int checks(const windowInfo& w, const fbmat* fb, int32_t frames) {
  if (!window_of_queue(w, fb)) return ERR_WINDOWS_MISMATCHED;
  if (fb->n_buckets < frames) return ERR_PARAM_OUT_OF_RANGE;
  if (fb->elem_res < 1) return ERR_BAD_PARAM;
  return 0;
}

template <typename T>
void frame_to_bucket(const uint16_t* in, const windowInfo& w, fbmat* fb, int32_t b) {
  const uint32_t max = max_of(fb);
  T* out = reinterpret_cast<T*>(bucket_of(fb, b)) + start_of(w, fb);
  // The input is packed and advances pixel by pixel, while out jumps a whole stored row and leaves
  // the pixels outside w alone.
  for (int r = 0; r < w.height; ++r, out += fb->stored.width)
    for (int c = 0; c < w.width; ++c, ++in) out[c] = T(*in < max ? *in : max);
}

}  // namespace

int mt_copy_ac_to_fb(const acmat* src, fbmat* fb) {
  if (int err = checks(src->window, fb, src->n_frames)) return err;
  const size_t plane = size_t(wn_area(src->window));
  for (int32_t f = 0; f < src->n_frames; ++f) {
    if (fb->elem_size < 2)
      frame_to_bucket<uint8_t>(src->matrix + f * plane, src->window, fb, f);
    else
      frame_to_bucket<uint16_t>(src->matrix + f * plane, src->window, fb, f);
  }
  return 0;
}

int mt_copy_fb(const fbmat* src, fbmat* dst) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL || wn_compare(&src->stored, &dst->stored) != WN_EQUAL ||
      src->n_buckets < dst->n_buckets)
    return ERR_WINDOWS_MISMATCHED;
  if (src->elem_size != dst->elem_size) return ERR_INVALID_PARAM;
  const size_t bytes = size_t(wn_area(src->stored)) * size_t(src->elem_size);
  // One block copy works only if both queues are contiguous; otherwise the buckets go one at a
  // time, each side resolving its own layout.
  if (src->separate_blocks || dst->separate_blocks || !src->matrix || !dst->matrix) {
    for (int32_t b = 0; b < dst->n_buckets; ++b) std::memcpy(bucket_of(dst, b), bucket_of(src, b), bytes);
  } else if (dst->n_buckets > 0) {
    std::memcpy(dst->matrix, src->matrix, bytes * size_t(dst->n_buckets));
  }
  return 0;
}

int mt_copy_fb_subwindow(const fbmat* src, fbmat* dst) {
  if (!wn_inside(&dst->window, &src->window)) return ERR_IMPROPER_WINDOW;
  if (src->elem_size != dst->elem_size) return ERR_INVALID_PARAM;
  const int h = dst->window.height;
  std::vector<void*> from(size_t(h > 0 ? h : 0)), to(from.size());
  const size_t row = size_t(dst->window.width) * size_t(dst->elem_size);
  for (int32_t b = 0; b < std::min(src->n_buckets, dst->n_buckets); ++b) {
    mt_get_fb_rows(src, &dst->window, b, from.data());
    // Both row lists are asked for dst's window, so equal coordinates meet even where the stored
    // windows differ.
    mt_get_fb_rows(dst, &dst->window, b, to.data());
    for (int r = 0; r < h; ++r) std::memcpy(to[r], from[r], row);
  }
  return 0;
}
