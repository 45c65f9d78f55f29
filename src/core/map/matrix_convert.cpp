#include "core/map/matrix_convert.h"

#include <cmath>

#include "core/errors.h"
#include "core/window.h"

namespace {

template <typename A, typename B>
int64_t checked_count(const A* src, const B* dst, int* err) {
  *err = 0;
  if (!src || !src->matrix || !dst || !dst->matrix) {
    *err = ERR_BAD_PARAM;
  } else if (wn_compare(&src->window, &dst->window) != WN_EQUAL) {
    *err = ERR_WINDOWS_MISMATCHED;
  } else {
    return wn_area(src->window);
  }
  return 0;
}

template <typename F>
void data_to_real(const int32_t* in, F* out, int64_t n) {
  const F none = F(kNoDouble);
  for (int64_t i = 0; i < n; ++i) {
    const int32_t v = in[i];
    out[i] = v < kNoDataMin ? F(v) : none;
  }
}

// Round half away from zero. Adding 0.5 with the value's sign and truncating is wrong for the
// largest value below 0.5 (0.49999999999999994 + 0.5 rounds to 1 in double; 0.49999997f + 0.5f
// likewise in float); adding the largest value below 0.5 instead is exact for every input in
// range: a true half still reaches the next integer, because the sum is a tie that rounds to even.
// Out-of-range values and NaN are never converted. Each step is a select of values computed for
// all points, so the loops vectorise (this file is built without floating-point trap semantics,
// which lets the compiler evaluate both sides of a select). The double form selects in double
// lanes and converts once, the no-data value being exact as a double; as a float it is not, so
// the float form clears rejected values first and selects in integers.
constexpr float kHalfDownF = 0.49999997f;           // largest float below 0.5
constexpr double kHalfDownD = 0.49999999999999994;  // largest double below 0.5

void float_to_data(const float* in, int32_t* out, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const float v = in[i];
    const bool ok = (v >= kFloatToDataMin) & (v <= kFloatToDataMax);
    const float x = ok ? v : 0.0f;
    const int32_t r = int32_t(x + std::copysign(kHalfDownF, x));
    out[i] = ok ? r : kNoData;
  }
}

void double_to_data(const double* in, int32_t* out, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    const double v = in[i];
    const bool ok = (v >= kDoubleToDataMin) & (v <= kDoubleToDataMax);
    const double r = v + std::copysign(kHalfDownD, v);
    out[i] = int32_t(ok ? r : double(kNoData));
  }
}

}  // namespace

int mt_copy_data_to_float(const datamat* src, floatmat* dst) {
  int err;
  int64_t n = checked_count(src, dst, &err);
  if (!err) data_to_real(src->matrix, dst->matrix, n);
  return err;
}

int mt_copy_data_to_double(const datamat* src, doublemat* dst) {
  int err;
  int64_t n = checked_count(src, dst, &err);
  if (!err) data_to_real(src->matrix, dst->matrix, n);
  return err;
}

int mt_copy_float_to_data(const floatmat* src, datamat* dst) {
  int err;
  int64_t n = checked_count(src, dst, &err);
  if (!err) float_to_data(src->matrix, dst->matrix, n);
  return err;
}

int mt_copy_double_to_data(const doublemat* src, datamat* dst) {
  int err;
  int64_t n = checked_count(src, dst, &err);
  if (!err) double_to_data(src->matrix, dst->matrix, n);
  return err;
}
