#include "instrument/autofocus/contrast_kernels.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A block of one row: d = |a - b| at every column (of those selected, where sel is given) adds to
// the sum from the threshold on; answers whether any selected column rose above its kept
// contrast. It reads the frames and the contrast map only, so a block where nothing changes (most
// of them once the scan is past focus) leaves both maps' cache lines clean: the frame map is not
// read at all. Written without branches so that it runs in vector lanes.
template <class P, bool Sparse>
inline __attribute__((always_inline)) bool fringe_scan(const P* __restrict a, const P* __restrict b,
                                                       const uint16_t* __restrict cm, const uint8_t* __restrict sel,
                                                       int n, int32_t threshold, int32_t* sum_out) {
  if constexpr (sizeof(P) == 1) {
    // 8-bit frames: the difference and the tests in 8- and 16-bit lanes, four times as many a
    // vector as in 32 bits. A block's sum stays within 16 bits (at most 64 columns of 255).
    const uint16_t t = uint16_t(std::clamp(threshold, 0, 256));
    uint16_t sum = 0;
    uint8_t any = 0;
    for (int c = 0; c < n; ++c) {
      const uint8_t x = uint8_t(a[c] > b[c] ? a[c] - b[c] : b[c] - a[c]);
      const uint8_t on = Sparse ? uint8_t(-sel[c]) : uint8_t(0xFF);
      const uint16_t d = x & on;
      sum = uint16_t(sum + (d >= t ? d : 0));
      any |= uint8_t(d > cm[c] ? 0xFF : 0);
    }
    *sum_out += sum;
    return any != 0;
  }
  int32_t sum = 0, any = 0;
  for (int c = 0; c < n; ++c) {
    const int32_t x = int32_t(a[c]) - int32_t(b[c]);
    const int32_t d = x < 0 ? -x : x;
    const int32_t on = Sparse ? -int32_t(sel[c]) : -1;  // all ones or zero
    sum += d & on & -int32_t(d >= threshold);
    any |= on & -int32_t(d > int32_t(cm[c]));
  }
  *sum_out += sum;
  return any != 0;
}

// The same block's update: above the column's kept contrast, d replaces it and takes the frame;
// an unselected column keeps its values.
template <class P, bool Sparse>
inline __attribute__((always_inline)) void fringe_keep(const P* __restrict a, const P* __restrict b,
                                                       int32_t* __restrict fm, uint16_t* __restrict cm,
                                                       const uint8_t* __restrict sel, int n, int32_t frame) {
  for (int c = 0; c < n; ++c) {
    const int32_t x = int32_t(a[c]) - int32_t(b[c]);
    const int32_t d = x < 0 ? -x : x;
    const int32_t on = Sparse ? -int32_t(sel[c]) : -1;
    const int32_t old = cm[c];
    const int32_t better = on & -int32_t(d > old);
    cm[c] = uint16_t(std::max(old, d & better));
    fm[c] = (frame & better) | (fm[c] & ~better);
  }
}

// A run of one row in blocks of kBlock columns (a fixed count, so each block's loops unroll into
// whole vectors), the last block shorter. The run's sum stays within 32 bits (at most 16384
// columns of at most 65535).
template <class P, bool Sparse>
inline __attribute__((always_inline)) int32_t fringe_run(const P* __restrict a, const P* __restrict b,
                                                         int32_t* __restrict fm, uint16_t* __restrict cm,
                                                         const uint8_t* __restrict sel, int n, int32_t frame,
                                                         int32_t threshold) {
  constexpr int kBlock = 64;
  int32_t sum = 0;
  int k = 0;
  for (; k + kBlock <= n; k += kBlock)
    if (fringe_scan<P, Sparse>(a + k, b + k, cm + k, Sparse ? sel + k : nullptr, kBlock, threshold, &sum))
      fringe_keep<P, Sparse>(a + k, b + k, fm + k, cm + k, Sparse ? sel + k : nullptr, kBlock, frame);
  if (k < n && fringe_scan<P, Sparse>(a + k, b + k, cm + k, Sparse ? sel + k : nullptr, n - k, threshold, &sum))
    fringe_keep<P, Sparse>(a + k, b + k, fm + k, cm + k, Sparse ? sel + k : nullptr, n - k, frame);
  return sum;
}

// Rows r % 12 < 4 take every column, the others columns c % 12 < 4: one pass over each row.
template <class P>
inline __attribute__((always_inline)) void fringe(const P* const* cur, const P* const* earlier, int rows, int width,
                                                  int32_t frame, int32_t threshold, int32_t* const* frame_map,
                                                  uint16_t* const* contrast_map, int64_t* total) {
  thread_local std::vector<uint8_t> sel;
  if (sel.size() < size_t(std::max(width, 0))) {
    sel.resize(size_t(width));
    for (int c = 0; c < width; ++c) sel[size_t(c)] = c % 12 < 4;
  }
  constexpr int kRun = 16384;
  int64_t sum = 0;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < width; k += kRun) {
      const int n = std::min(kRun, width - k);
      if (r % 12 < 4)
        sum += fringe_run<P, false>(cur[r] + k, earlier[r] + k, frame_map[r] + k, contrast_map[r] + k, nullptr, n,
                                    frame, threshold);
      else
        sum += fringe_run<P, true>(cur[r] + k, earlier[r] + k, frame_map[r] + k, contrast_map[r] + k,
                                   sel.data() + k, n, frame, threshold);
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

// Built also for AVX-512 and AVX2 where the processor has them (chosen at load time, the same
// values). Only with GCC: clang 14 names the dispatcher of an external function apart from it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TS_FRINGE_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define TS_FRINGE_CLONES
#endif

TS_FRINGE_CLONES
void af_fringe_contrast_frame8(const uint8_t* const* cur, const uint8_t* const* earlier, int rows, int width,
                               int32_t frame, int32_t threshold, int32_t* const* frame_map,
                               uint16_t* const* contrast_map, int64_t* total) {
  fringe(cur, earlier, rows, width, frame, threshold, frame_map, contrast_map, total);
}

TS_FRINGE_CLONES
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
