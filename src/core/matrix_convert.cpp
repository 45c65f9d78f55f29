#include "core/matrix_convert.h"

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

// Round half away from zero without the float error of adding 0.5 (0.49999997f + 0.5f is 1):
// within the accepted range truncation is exact and so is the fraction left over. Out-of-range
// values and NaN are replaced by 0 before converting, so no conversion overflows, and every step
// is a select, so the loop vectorises.
template <typename F>
void real_to_data(const F* in, int32_t* out, int64_t n, F lo, F hi) {
  for (int64_t i = 0; i < n; ++i) {
    const F v = in[i];
    const bool ok = v >= lo && v <= hi;
    const F x = ok ? v : F(0);
    const int32_t t = int32_t(x);
    const F frac = x - F(t);
    const int32_t r = t + (frac >= F(0.5)) - (frac <= F(-0.5));
    out[i] = ok ? r : kNoData;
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
  if (!err) real_to_data(src->matrix, dst->matrix, n, kFloatToDataMin, kFloatToDataMax);
  return err;
}

int mt_copy_double_to_data(const doublemat* src, datamat* dst) {
  int err;
  int64_t n = checked_count(src, dst, &err);
  if (!err) real_to_data(src->matrix, dst->matrix, n, kDoubleToDataMin, kDoubleToDataMax);
  return err;
}
