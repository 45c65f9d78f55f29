// The wrapped phase of a 1024 x 1024 two-rail slider with a deep hogout between the rails, shared by
// bench_abs_connect.cpp and rebuilt bit for bit by skimage_abs_connect_bench.py: rails in columns
// 0-255 and 768-1023 over every row (150 counts a column, 90 a row), the hogout in columns 384-639
// from row 192 down, 30000 counts deeper (120 a column, 60 a row), no data between them; 4096
// counts a fringe.
#pragma once
#include <cstdint>

#include "core/records.h"

constexpr int kAbsSide = 1024;

inline bool abs_rail(int x) { return x < 256 || x >= 768; }
inline bool abs_hogout(int x, int y) { return x >= 384 && x < 640 && y >= 192; }
inline int32_t abs_truth(int x, int y) {
  return abs_rail(x) ? 150 * x + 90 * y + 1000 : 120 * x + 60 * y - 30000;
}
// Fills a map of the side's window (storage held) with the wrapped phase.
inline void abs_wrapped(datamat* m) {
  for (int y = 0; y < kAbsSide; ++y)
    for (int x = 0; x < kAbsSide; ++x) {
      const int32_t t = abs_truth(x, y);
      m->matrix[y * kAbsSide + x] = abs_rail(x) || abs_hogout(x, y) ? ((t % 4096) + 4096) % 4096 : kNoData;
    }
}
