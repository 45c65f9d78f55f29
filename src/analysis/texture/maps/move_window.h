// Moving a map across the camera frame by whole pixels. Where the moved window would reach past
// the frame, the window stays inside it and the values shift within it instead, so that every
// value still lands on its requested frame position and what leaves the frame is dropped. The
// move itself is mt_move_window of core's map folder; the frame stacks share the clamped shift.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/records.h"

// The clamped move: origin clamped into the frame, values shifted by the excess, vacated rows and
// columns invalid.
void mt_shift_in_window(datamat* m, int32_t dx, int32_t dy, int32_t frame_width, int32_t frame_height);

namespace analysis {

// Where the moved window lies, per axis: its clamped origin and how far the content moves.
struct AxisMove {
  int32_t origin, shift;
};

inline AxisMove clamp_axis(int32_t p, int32_t n, int32_t limit) {
  if (p + n > limit) return {limit - n, p + n - limit};
  if (p < 0) return {0, p};
  return {p, 0};
}

// True when nothing of the window moved to (x, y) would lie in the frame.
inline bool moved_off_frame(const windowInfo& w, int32_t x, int32_t y, int32_t fw, int32_t fh) {
  return x + w.width - 1 < 0 || y + w.height - 1 < 0 || x >= fw || y >= fh;
}

inline bool moved_inside_frame(const windowInfo& w, int32_t x, int32_t y, int32_t fw, int32_t fh) {
  return x >= 0 && y >= 0 && x + w.width <= fw && y + w.height <= fh;
}

// Shifts one plane of width x height values by (sx, sy) in place: new(r, c) = old(r - sy, c - sx);
// memmove reads every row before it is overwritten, and the rows are visited away from the
// direction of the move. Vacated values become fill.
template <typename T>
void shift_plane(T* p, int32_t width, int32_t height, int32_t sx, int32_t sy, T fill) {
  auto row = [&](int32_t r) { return p + int64_t(r) * width; };
  auto move_row = [&](T* dst, const T* src) {
    if (sx >= width || -sx >= width) {
      for (int32_t c = 0; c < width; ++c) dst[c] = fill;
      return;
    }
    if (sx >= 0) {
      std::memmove(dst + sx, src, size_t(width - sx) * sizeof(T));
      for (int32_t c = 0; c < sx; ++c) dst[c] = fill;
    } else {
      std::memmove(dst, src - sx, size_t(width + sx) * sizeof(T));
      for (int32_t c = width + sx; c < width; ++c) dst[c] = fill;
    }
  };
  auto fill_row = [&](int32_t r) {
    for (int32_t c = 0; c < width; ++c) row(r)[c] = fill;
  };
  if (sy >= 0) {
    for (int32_t r = height - 1; r >= 0; --r) {
      if (r - sy >= 0) move_row(row(r), row(r - sy));
      else fill_row(r);
    }
  } else {
    for (int32_t r = 0; r < height; ++r) {
      if (r - sy < height) move_row(row(r), row(r - sy));
      else fill_row(r);
    }
  }
}

}  // namespace analysis
