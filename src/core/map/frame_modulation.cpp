#include "core/map/frame_modulation.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/window.h"

namespace {

const uint8_t* fb_plane(const fbmat* fb, int b) {
  if (fb->separate_blocks) return static_cast<const uint8_t*>(fb->blocks[b]);
  return static_cast<const uint8_t*>(fb->matrix) + int64_t(b) * fb->stored.width * fb->stored.height * fb->elem_size;
}

int32_t fb_resolution(const fbmat* fb) { return fb->elem_res > 0 ? fb->elem_res : fb->elem_size < 2 ? 8 : 16; }

bool has_storage(const fbmat* fb) { return (fb->matrix || fb->blocks) && (fb->elem_size == 1 || fb->elem_size == 2); }

bool inside_stored(const windowInfo& w, const fbmat* fb) {
  const windowInfo& s = fb->stored;
  return w.x >= s.x && w.y >= s.y && w.x + w.width <= s.x + s.width && w.y + w.height <= s.y + s.height;
}

// One row of a bucket, saturated samples replaced: a loop simple enough to vectorise.
template <typename T>
void copy_row(const T* __restrict in, int n, uint32_t level, uint16_t over, uint16_t* __restrict out) {
  for (int c = 0; c < n; ++c) out[c] = uint32_t(in[c]) >= level ? over : uint16_t(in[c]);
}

// Buckets first .. first + n - 1 of the queue under out's window, one plane after the other.
void copy_buckets(const fbmat* fb, int first, int n, const windowInfo& w, bool keep, uint16_t* out) {
  const windowInfo& s = fb->stored;
  const uint32_t level = uint32_t((uint64_t(1) << std::min(fb_resolution(fb), 16)) - 1);
  const uint16_t over = keep ? uint16_t(level) : uint16_t(0xFFFF);
  const int64_t row_bytes = int64_t(s.width) * fb->elem_size;
  for (int b = first; b < first + n; ++b) {
    const uint8_t* base = fb_plane(fb, b) + (int64_t(w.y) - s.y) * row_bytes + (int64_t(w.x) - s.x) * fb->elem_size;
    for (int r = 0; r < w.height; ++r, base += row_bytes, out += w.width) {
      if (fb->elem_size == 1)
        copy_row(base, w.width, level, over, out);
      else
        copy_row(reinterpret_cast<const uint16_t*>(base), w.width, level, over, out);
    }
  }
}

}  // namespace

int mt_copy_fb_to_ac(const fbmat* fb, acmat* dst, bool keep) {
  if (!fb || !dst || !dst->matrix || !has_storage(fb)) return ERR_BAD_PARAM;
  if (dst->n_frames < 1 || dst->n_frames > fb->n_buckets) return ERR_BAD_PARAM;
  if (!inside_stored(dst->window, fb)) return ERR_IMPROPER_WINDOW;
  copy_buckets(fb, 0, dst->n_frames, dst->window, keep, dst->matrix);
  return 0;
}

int fb_get_frame(const fbmat* fb, acmat* dst, int frame, bool keep) {
  if (!fb || !dst || !dst->matrix || dst->n_frames < 1 || !has_storage(fb)) return ERR_BAD_PARAM;
  if (frame < 0 || frame >= fb->n_buckets) return ERR_PARAM_OUT_OF_RANGE;
  if (!inside_stored(dst->window, fb)) return ERR_WINDOWS_MISMATCHED;
  copy_buckets(fb, frame, 1, dst->window, keep, dst->matrix);
  return 0;
}
