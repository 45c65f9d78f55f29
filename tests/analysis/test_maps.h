// Owned map records for the analysis tests: allocated on a window, filled, released at the end.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "core/record_alloc.h"
#include "core/records.h"

struct Map {
  datamat m{};
  explicit Map(windowInfo w, int32_t fill = 0) {
    m.window = w;
    EXPECT_EQ(dm_alloc_data(&m), 0);
    std::fill(m.matrix, m.matrix + int64_t(w.width) * w.height, fill);
  }
  Map() = default;
  ~Map() { dm_free_data(&m); }
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  int32_t& at(int r, int c) { return m.matrix[int64_t(r) * m.window.width + c]; }
  template <typename F>
  void fill(F f) {
    for (int r = 0; r < m.window.height; ++r)
      for (int c = 0; c < m.window.width; ++c) at(r, c) = f(r, c);
  }
};
