// Moving a window across a frame by whole pixels: where the moved window would cross the frame's
// edge it stays inside and the values shift within it by the rest, so that each value still lands
// on its requested frame position and what leaves the frame is dropped. The height maps and the
// intensity frame stacks share these two steps.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace window_shift {

// A frame size of 32767 stands for no limit on that axis.
constexpr int32_t kNoLimit = 32767;

// Where an axis of length n starting at `at` lands for the wanted start at + delta within
// 0 .. limit - 1: the start used and the shift of the values inside (wanted - used). False when
// nothing would remain inside (start and shift are set all the same).
inline bool place_axis(int32_t at, int32_t n, int32_t delta, int32_t limit, int32_t* start, int32_t* shift) {
  const int32_t wanted = at + delta;
  const int32_t hi = limit == kNoLimit ? INT32_MAX : limit;
  int32_t used = wanted < 0 ? 0 : wanted;
  if (limit != kNoLimit && used + n > limit) used = std::max(0, limit - n);
  *start = used;
  *shift = wanted - used;
  return !(wanted + n - 1 < 0 || wanted >= hi);
}

// Shifts one plane of width x height values by (sx, sy) in place: new(r, c) = old(r - sy, c - sx);
// memmove reads every row before it is overwritten, and the rows are visited away from the
// direction of the move. Vacated values become fill.
template <typename T>
void shift_plane(T* p, int32_t width, int32_t height, int32_t sx, int32_t sy, T fill) {
  auto row = [&](int32_t r) { return p + int64_t(r) * width; };
  auto move_row = [&](T* dst, const T* src) {
    if (sx >= width || -sx >= width) {
      std::fill(dst, dst + width, fill);
      return;
    }
    if (sx >= 0) {
      std::memmove(dst + sx, src, size_t(width - sx) * sizeof(T));
      std::fill(dst, dst + sx, fill);
    } else {
      std::memmove(dst, src - sx, size_t(width + sx) * sizeof(T));
      std::fill(dst + width + sx, dst + width, fill);
    }
  };
  auto fill_row = [&](int32_t r) { std::fill(row(r), row(r) + width, fill); };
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

}  // namespace window_shift
