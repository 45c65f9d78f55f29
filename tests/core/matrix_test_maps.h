// Owners of small records for the matrix tests: allocated through the hooks for a window, freed
// on scope exit, with element access by absolute pixel position.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/record_alloc.h"
#include "core/records.h"

namespace matrix_test {

inline windowInfo W(int x, int y, int w, int h) {
  return {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
}

inline bool same(const windowInfo& a, const windowInfo& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

inline ::testing::AssertionResult WindowIs(const windowInfo& got, const windowInfo& want) {
  if (same(got, want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "window (" << got.x << ", " << got.y << ", " << got.width << ", "
                                       << got.height << "), expected (" << want.x << ", " << want.y << ", "
                                       << want.width << ", " << want.height << ")";
}

// A value that names its pixel, so misplaced copies show.
inline int32_t code(int x, int y) { return 1000 * y + x; }

template <typename Rec, void (*Init)(Rec*), int (*Alloc)(Rec*), void (*Free)(Rec*)>
struct Owned {
  using Elem = std::remove_pointer_t<decltype(Rec::matrix)>;
  Rec r;
  explicit Owned(windowInfo w) {
    Init(&r);
    r.window = w;
    EXPECT_EQ(Alloc(&r), 0);
  }
  ~Owned() { Free(&r); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Elem& at(int x, int y) { return r.matrix[(y - r.window.y) * r.window.width + (x - r.window.x)]; }
  void fill(Elem v) {
    for (int i = 0; i < r.window.width * r.window.height; ++i) r.matrix[i] = v;
  }
  // The count as an unsigned size, never negative: with a possibly negative int product g++ -O2
  // reports the vector's release as a free of a shifted pointer (-Wfree-nonheap-object).
  std::vector<Elem> values() const {
    const size_t n = size_t(std::max(0, int(r.window.width))) * size_t(std::max(0, int(r.window.height)));
    return std::vector<Elem>(r.matrix, r.matrix + n);
  }
  Rec* operator&() { return &r; }
};

using Map = Owned<datamat, dm_init_data, dm_alloc_data, dm_free_data>;
using Shorts = Owned<shortmat, dm_init_short, dm_alloc_short, dm_free_short>;
using Floats = Owned<floatmat, dm_init_float, dm_alloc_float, dm_free_float>;
using Doubles = Owned<doublemat, dm_init_double, dm_alloc_double, dm_free_double>;

// Masks store rows bottom-up; at() goes through that rule.
struct Mask {
  mask r;
  explicit Mask(windowInfo w, uint8_t bits = 1) {
    dm_init_mask(&r);
    r.window = w;
    r.bits = bits;
    EXPECT_EQ(dm_alloc_mask(&r), 0);
    for (int i = 0; i < r.size; ++i) r.matrix[i] = 0;
  }
  ~Mask() { dm_free_mask(&r); }
  uint8_t& at(int x, int y) {
    return r.matrix[(r.window.y + r.window.height - 1 - y) * mask_padded_width(r.window) + (x - r.window.x)];
  }
  mask* operator&() { return &r; }
};

// A map with every value of its window set to the pixel's code.
inline void fill_codes(Map& m) {
  for (int y = m.r.window.y; y < m.r.window.y + m.r.window.height; ++y)
    for (int x = m.r.window.x; x < m.r.window.x + m.r.window.width; ++x) m.at(x, y) = code(x, y);
}

}  // namespace matrix_test
