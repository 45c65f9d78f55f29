// Small matrix records for the matrix-operation tests: a record whose buffer is a vector, built
// from a window and its values row by row, and a printer hook that captures diagnostic lines.
#pragma once
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/records.h"
#include "support/capture_printf.h"

inline windowInfo W(int x, int y, int w, int h) {
  return {int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
}

template <typename Rec, typename T>
struct TestMap {
  std::vector<T> buf;
  Rec rec{};
  TestMap(windowInfo w, std::vector<T> values) : buf(std::move(values)) {
    buf.resize(size_t(w.width) * size_t(w.height), T{});
    rec.window = w;
    rec.size = int32_t(buf.size());
    rec.matrix = buf.data();
  }
  TestMap(windowInfo w, T fill) : TestMap(w, std::vector<T>(size_t(w.width) * w.height, fill)) {}
  TestMap(const TestMap&) = delete;
  TestMap& operator=(const TestMap&) = delete;
  Rec* p() { return &rec; }
};
using DataMap = TestMap<datamat, int32_t>;
using FloatMap = TestMap<floatmat, float>;
using DoubleMap = TestMap<doublemat, double>;
using ShortMap = TestMap<shortmat, int16_t>;

