#include "core/map/matrix_copy.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/errors.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_loops.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

using mt_loops::has_storage;

namespace {

template <typename Rec>
int copy_whole(const Rec* src, Rec* dst) {
  if (!has_storage(src) || !has_storage(dst)) return ERR_BAD_PARAM;
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = wn_area(src->window);
  if (n <= 0) return 0;
  using Elem = std::remove_reference_t<decltype(*src->matrix)>;
  const auto* from = reinterpret_cast<const char*>(src->matrix);
  auto* to = reinterpret_cast<char*>(dst->matrix);
  const size_t bytes = size_t(n) * sizeof(Elem);
  // A large copy between distinct records runs in pieces on the shared workers: one core alone
  // does not draw the memory's bandwidth, and the bytes are the same whoever moves them.
  constexpr size_t kPiece = size_t(1) << 18;
  const size_t apart = from < to ? size_t(to - from) : size_t(from - to);
  if (bytes < 4 * kPiece || apart < bytes || u_parallel_threads() < 2) {
    std::memmove(to, from, bytes);
    return 0;
  }
  auto pieces = [&](int32_t first, int32_t end) {
    const size_t at = size_t(first) * kPiece, stop = std::min(bytes, size_t(end) * kPiece);
    std::memcpy(to + at, from + at, stop - at);
  };
  u_parallel_bands(int32_t((bytes + kPiece - 1) / kPiece), 1, pieces);
  return 0;
}

template <typename T>
T* elem_at(T* base, const windowInfo& own, int32_t x, int32_t y) {
  return base + (int64_t(y) - own.y) * own.width + (int64_t(x) - own.x);
}

// Copies a w x h block between two buffers, one row at a time through row_op(dst, src, n, backward).
// When the destination starts after the source in memory (the same buffer with overlapping
// windows), rows go bottom-up and row_op must walk its row from the right, so that every value is
// read before it is overwritten.
template <typename T, typename RowOp>
void copy_block(const T* s, int64_t s_stride, T* d, int64_t d_stride, int w, int h, RowOp row_op) {
  if (w <= 0 || h <= 0) return;
  // A large block between two buffers that do not overlap: its rows in bands on the shared
  // workers, each row as on one thread. (The strides are the records' widths, not negative.)
  const auto* s_end = s + s_stride * (h - 1) + w;
  const auto* d_end = d + d_stride * (h - 1) + w;
  const bool apart = reinterpret_cast<uintptr_t>(d_end) <= reinterpret_cast<uintptr_t>(s) ||
                     reinterpret_cast<uintptr_t>(s_end) <= reinterpret_cast<uintptr_t>(d);
  if (apart && int64_t(w) * h >= (int64_t(1) << 18) && u_parallel_threads() > 1) {
    auto rows = [&](int32_t first, int32_t end) {
      for (int32_t r = first; r < end; ++r) row_op(d + r * d_stride, s + r * s_stride, w, false);
    };
    u_parallel_bands(h, 16, rows);
    return;
  }
  bool backward = reinterpret_cast<uintptr_t>(d) > reinterpret_cast<uintptr_t>(s);
  for (int i = 0; i < h; ++i) {
    int64_t r = backward ? h - 1 - i : i;
    row_op(d + r * d_stride, s + r * s_stride, w, backward);
  }
}

template <typename T>
void move_row(T* d, const T* s, int n, bool) {
  std::memmove(d, s, size_t(n) * sizeof(T));
}

// d = s wherever keep(s); the selects stay branch-free so the row loop vectorises.
template <typename T, typename Keep>
void select_row(T* d, const T* s, int n, bool backward, Keep keep) {
  if (!backward) {
    for (int i = 0; i < n; ++i) {
      T v = s[i];
      d[i] = keep(v) ? v : d[i];
    }
  } else {
    for (int i = n - 1; i >= 0; --i) {
      T v = s[i];
      d[i] = keep(v) ? v : d[i];
    }
  }
}

void valid_row(int32_t* d, const int32_t* s, int n, bool backward) {
  select_row(d, s, n, backward, [](int32_t v) { return v < kNoDataMin; });
}

// Checks both windows (null = the record's own) and copies with row_op.
template <typename Rec, typename RowOp>
int copy_windows(const Rec* src, const windowInfo* sw, Rec* dst, const windowInfo* dw, RowOp row_op) {
  if (!has_storage(src) || !has_storage(dst)) return ERR_BAD_PARAM;
  if (!sw) sw = &src->window;
  if (!dw) dw = &dst->window;
  if (!wn_inside(sw, &src->window) || !wn_inside(dw, &dst->window) || sw->width != dw->width ||
      sw->height != dw->height)
    return ERR_IMPROPER_WINDOW;
  copy_block(elem_at(src->matrix, src->window, sw->x, sw->y), src->window.width,
             elem_at(dst->matrix, dst->window, dw->x, dw->y), dst->window.width, sw->width, sw->height,
             row_op);
  return 0;
}

}  // namespace

int mt_copy(const datamat* src, datamat* dst) { return copy_whole(src, dst); }
int mt_copy_short(const shortmat* src, shortmat* dst) { return copy_whole(src, dst); }
int mt_copy_double(const doublemat* src, doublemat* dst) { return copy_whole(src, dst); }
int mt_copy_ac(const floatmat* src, floatmat* dst) { return copy_whole(src, dst); }

int mt_copy_valid(const datamat* src, datamat* dst) {
  if (!has_storage(src) || !has_storage(dst)) return ERR_BAD_PARAM;
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  valid_row(dst->matrix, src->matrix, wn_area(src->window), false);
  return 0;
}

int mt_extract(const datamat* src, datamat* dst) {
  if (!has_storage(dst)) return ERR_BAD_PARAM;
  return copy_windows(src, &dst->window, dst, &dst->window, move_row<int32_t>);
}

int mt_extract_double(const doublemat* src, doublemat* dst) {
  if (!has_storage(dst)) return ERR_BAD_PARAM;
  return copy_windows(src, &dst->window, dst, &dst->window, move_row<double>);
}

int mt_insert(const datamat* src, datamat* dst) {
  if (!has_storage(src)) return ERR_BAD_PARAM;
  return copy_windows(src, &src->window, dst, &src->window, move_row<int32_t>);
}

int mt_insert_valid(const datamat* src, datamat* dst) {
  if (!has_storage(src)) return ERR_BAD_PARAM;
  return copy_windows(src, &src->window, dst, &src->window, valid_row);
}

int mt_copy_window(const datamat* src, const windowInfo* src_w, datamat* dst, const windowInfo* dst_w) {
  return copy_windows(src, src_w, dst, dst_w, move_row<int32_t>);
}

int mt_copy_window2(const datamat* src, const windowInfo* src_w, datamat* dst, const windowInfo* dst_w) {
  return copy_windows(src, src_w, dst, dst_w, move_row<int32_t>);
}

int mt_copy_window_valid(const datamat* src, const windowInfo* src_w, datamat* dst,
                         const windowInfo* dst_w) {
  return copy_windows(src, src_w, dst, dst_w, valid_row);
}

void mt_copy_overlap(const datamat* src, datamat* dst) {
  // Copying a record onto itself keeps every value; filling first would lose them.
  if (!has_storage(src) || !has_storage(dst) || src == dst) return;
  mt_fill(dst, kNoData);
  windowInfo common;
  if (wn_intersect(&src->window, &dst->window, &common) == 0)
    copy_windows(src, &common, dst, &common, move_row<int32_t>);
}

int mt_copy_short_window(const shortmat* src, const windowInfo* src_w, int16_t skip, shortmat* dst,
                         const windowInfo* dst_w) {
  return copy_windows(src, src_w, dst, dst_w, [skip](int16_t* d, const int16_t* s, int n, bool back) {
    select_row(d, s, n, back, [skip](int16_t v) { return v != skip; });
  });
}
