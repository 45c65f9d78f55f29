#include "core/map/matrix_average.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/matrix_loops.h"

using namespace mt_loops;

namespace {

inline bool valid(int32_t v) { return v < kNoDataMin; }
inline bool valid(float v) { return v < kNoFloat; }
inline bool valid(double v) { return v < kNoDouble; }

// Counts wrap like the 16-bit values they are.
inline int16_t bump(int16_t c) { return int16_t(c + 1); }

// The window checks shared by the three accumulations: the source must meet the sum, and the
// count must have the sum's window.
template <typename Src, typename Sum>
int accumulation_windows(const Src* src, const Sum* sum, const shortmat* count, Overlap* o) {
  if (!overlap_of(src->window, sum->window, o)) return ERR_WINDOWS_DISJOINT;
  if (!same_window(sum->window, count->window)) return ERR_WINDOWS_MISMATCHED;
  return 0;
}

}  // namespace

int mt_accumulate_int(const datamat* src, datamat* sum, shortmat* count) {
  Overlap o;
  if (int err = accumulation_windows(src, sum, count, &o)) return err;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    int32_t* pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width;
    int16_t* pc = count->matrix + o.b_first + int64_t(r) * sum->window.width;
    for (int32_t i = 0; i < o.cols; ++i) {
      int32_t v = ps[i], s = pm[i];
      int16_t c = pc[i];
      bool has = valid(s);
      int32_t ns = has ? int32_t(uint32_t(s) + uint32_t(v)) : v;
      int16_t nc = has ? bump(c) : int16_t(1);
      pm[i] = valid(v) ? ns : s;
      pc[i] = valid(v) ? nc : c;
    }
  }
  return 0;
}

int mt_average_int(datamat* sum, const shortmat* count, int16_t min_count) {
  if (!same_window(sum->window, count->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = area(sum->window);
  int32_t* ps = sum->matrix;
  const int16_t* pc = count->matrix;
  for (int64_t i = 0; i < n; ++i) {
    int32_t s = ps[i];
    int16_t c = pc[i];
    // A valid sum over a count of at least 1 averages to a valid 32-bit value; a count of 0 or
    // below (a min count under 1, or a wrapped count) has no average.
    bool enough = (c >= min_count) & (c > 0);
    double q = double(s) / double(enough ? c : int16_t(1));
    bool fits;
    int32_t avg = round_checked(q, kInt32LoExcl, kInt32HiExcl, &fits);
    int32_t out = enough ? avg : kNoData;
    ps[i] = valid(s) ? out : s;
  }
  return 0;
}

int mt_accumulate(const datamat* src, floatmat* sum, shortmat* count) {
  Overlap o;
  if (int err = accumulation_windows(src, sum, count, &o)) return err;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    float* pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width;
    int16_t* pc = count->matrix + o.b_first + int64_t(r) * sum->window.width;
    // Everything is loaded before the selects so that the loops stay free of branches.
    auto new_sum = [=](int64_t i) {
      float v = float(ps[i]), s = pm[i] + v;
      return pc[i] != 0 ? s : v;
    };
    auto bad = [=](int64_t i) {
      return int32_t(valid(ps[i]) & !(std::fabs(new_sum(i)) < kNoFloat));
    };
    auto apply = [=](int64_t i) {
      int16_t c = pc[i];
      float ns = new_sum(i);
      int16_t nc = c != 0 ? bump(c) : int16_t(1);
      bool take = valid(ps[i]);
      pm[i] = take ? ns : pm[i];
      pc[i] = take ? nc : c;
    };
    if (apply_until_bad(o.cols, bad, apply) >= 0) return ERR_FP_OVERFLOW;
  }
  return 0;
}

int mt_average(datamat* out, const floatmat* sum, const shortmat* count, int16_t min_count) {
  if (!same_window(out->window, sum->window) || !same_window(out->window, count->window))
    return ERR_WINDOWS_MISMATCHED;
  const int64_t n = area(out->window);
  int32_t* po = out->matrix;
  const float* ps = sum->matrix;
  const int16_t* pc = count->matrix;
  for (int64_t i = 0; i < n; ++i) {
    float s = ps[i];
    int16_t c = pc[i];
    bool ok = valid(s) & (c > 0) & (c >= min_count);
    double q = double(s) / double(ok ? c : int16_t(1));
    // A float sum can average to far beyond 32 bits; such a point has no integer value.
    bool fits;
    int32_t avg = round_checked(q, kInt32LoExcl, double(kNoDataMin), &fits);
    po[i] = (ok & fits) ? avg : kNoData;
  }
  return 0;
}

int mt_accumulate_double(const doublemat* src, doublemat* sum, shortmat* count) {
  Overlap o;
  if (int err = accumulation_windows(src, sum, count, &o)) return err;
  for (int32_t r = 0; r < o.rows; ++r) {
    const double* ps = src->matrix + o.a_first + int64_t(r) * src->window.width;
    double* pm = sum->matrix + o.b_first + int64_t(r) * sum->window.width;
    int16_t* pc = count->matrix + o.b_first + int64_t(r) * sum->window.width;
    auto new_sum = [=](int64_t i) {
      double v = ps[i], s = pm[i] + v;
      return pc[i] != 0 ? s : v;
    };
    auto bad = [=](int64_t i) {
      double s = new_sum(i);
      return valid(ps[i]) & ((s <= -kNoDouble) | (s >= kNoDouble)) ? 1.0 : 0.0;
    };
    auto apply = [=](int64_t i) {
      int16_t c = pc[i];
      double ns = new_sum(i);
      int16_t nc = c != 0 ? bump(c) : int16_t(1);
      bool take = valid(ps[i]);
      pm[i] = take ? ns : pm[i];
      pc[i] = take ? nc : c;
    };
    int64_t at = apply_until_bad(o.cols, bad, apply);
    if (at >= 0) {
      pm[at] = new_sum(at);  // the failing sum is kept; its count is not advanced
      return ERR_FP_OVERFLOW;
    }
  }
  return 0;
}

int mt_average_double(doublemat* out, const doublemat* sum, const shortmat* count,
                      int16_t min_count) {
  if (!same_window(out->window, sum->window) || !same_window(out->window, count->window))
    return ERR_WINDOWS_MISMATCHED;
  const int16_t least = min_count < 1 ? int16_t(1) : min_count;
  const int64_t n = area(out->window);
  double* po = out->matrix;
  const double* ps = sum->matrix;
  const int16_t* pc = count->matrix;
  for (int64_t i = 0; i < n; ++i) {
    double s = ps[i];
    int16_t c = pc[i];
    bool ok = valid(s) & (c >= least);
    double q = s / double(ok ? c : int16_t(1));
    po[i] = ok ? q : kNoDouble;
  }
  return 0;
}
