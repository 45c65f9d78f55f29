/*
 * Slides a window of tabulated integer weights along a line of samples and divides each sum by the
 * filter's factor. Curves and map lines share filter_values, which reads from an untouched copy
 * while it overwrites the line; map lines are turned into floats before it and rounded back after
 * it. A missing sample is kNoFloat in a line and kNoData in a map, and is translated at each
 * crossing. The gradient runs the row and column filters and joins their results point by point.
 */
#include "core/fit/savitzky_golay.h"

#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_loops.h"
#include "core/record_alloc.h"
#include "core/row_access.h"

namespace {

constexpr int kMaxPoints = 15;

// The weighted sum is divided by factor. Filters shorter than kMaxPoints fill the front of c, and
// the rest is 0.
struct SavgolRow {
  int32_t factor;
  int16_t c[kMaxPoints];
};

// Least-squares convolution integers, [points index (3, 5, ... 15)][kind]. The 3-point smoothing
// row is -1, 3, -1 rather than the identity: it sharpens slightly, and callers rely on it.
constexpr SavgolRow kSavgol[7][4] = {
    {{1, {-1, 3, -1}}, {2, {-1, 0, 1}}, {1, {1, -2, 1}}, {0, {}}},
    {{35, {-3, 12, 17, 12, -3}},
     {10, {-2, -1, 0, 1, 2}},
     {7, {2, -1, -2, -1, 2}},
     {2, {-1, 2, 0, -2, 1}}},
    {{21, {-2, 3, 6, 7, 6, 3, -2}},
     {28, {-3, -2, -1, 0, 1, 2, 3}},
     {42, {5, 0, -3, -4, -3, 0, 5}},
     {6, {-1, 1, 1, 0, -1, -1, 1}}},
    {{231, {-21, 14, 39, 54, 59, 54, 39, 14, -21}},
     {60, {-4, -3, -2, -1, 0, 1, 2, 3, 4}},
     {462, {28, 7, -8, -17, -20, -17, -8, 7, 28}},
     {198, {-14, 7, 13, 9, 0, -9, -13, -7, 14}}},
    {{429, {-36, 9, 44, 69, 84, 89, 84, 69, 44, 9, -36}},
     {110, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}},
     {429, {15, 6, -1, -6, -9, -10, -9, -6, -1, 6, 15}},
     {858, {-30, 6, 22, 23, 14, 0, -14, -23, -22, -6, 30}}},
    {{143, {-11, 0, 9, 16, 21, 24, 25, 24, 21, 16, 9, 0, -11}},
     {182, {-6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6}},
     {1001, {22, 11, 2, -5, -10, -13, -14, -13, -10, -5, 2, 11, 22}},
     {572, {-11, 0, 6, 8, 7, 4, 0, -4, -7, -8, -6, 0, 11}}},
    {{1105, {-78, -13, 42, 87, 122, 147, 162, 167, 162, 147, 122, 87, 42, -13, -78}},
     {280, {-7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7}},
     {6188, {91, 52, 19, -8, -29, -44, -53, -56, -53, -44, -29, -8, 19, 52, 91}},
     {7956, {-91, -13, 35, 58, 61, 49, 27, 0, -27, -49, -61, -58, -35, 13, 91}}},
};

// Evenness is tested first, so m = 16 answers ERR_INVALID_PARAM, not the range error. Refusing
// kind 3 with 3 points keeps the table row whose factor is 0 from ever being divided by.
int check_filter(int m, int kind) {
  if (m % 2 == 0) return ERR_INVALID_PARAM;
  if (m < 3 || m > kMaxPoints || kind < 0 || kind > 3 || (kind == 3 && m < 5)) return ERR_PARAM_OUT_OF_RANGE;
  return 0;
}

// Filters y in place from a copy; the caller has checked m and kind.
void filter_values(float* y, const float* copy, int32_t n, int m, int kind) {
  // Turns m = 3, 5, ... 15 into 0 to 6: m = 9 gives (9 - 3) / 2 = 3.
  const SavgolRow& row = kSavgol[(m - 3) / 2][kind];
  const int c = (m - 1) / 2;
  // Leaving here for short lines also keeps the end-marking loop below within the line, as it
  // writes c values from both ends.
  if (n <= m) {
    for (int32_t i = 0; i < n; ++i) y[i] = kNoFloat;
    return;
  }
  for (int i = 0; i < c; ++i) y[i] = y[n - 1 - i] = kNoFloat;
  const float factor = float(row.factor);
  for (int32_t l = c; l < n - c; ++l) {
    // w is the left end of the window centred on l; with l from c to n - c - 1, the m samples read
    // stay inside copy.
    const float* w = copy + l - c;
    float s = 0;
    bool missing = false;
    for (int i = 0; i < m; ++i) {
      missing |= w[i] == kNoFloat;
      // The 5-point first derivative of 0, 1, 2, 3, 4 sums to -1 + 3 + 8 = 10, and 10 / 10 is a
      // slope of 1 per sample.
      s += float(row.c[i]) * w[i];
    }
    // A sum equal to kNoFloat is passed on undivided, since dividing would turn the missing mark
    // into an ordinary number.
    y[l] = missing ? kNoFloat : s == kNoFloat ? s : s / factor;
  }
}

// The range test is written so that NaN fails it and becomes kNoData, as kNoFloat does.
int32_t rounded(float y) {
  if (!(y >= -2147483648.0f && y < 2147483648.0f)) return kNoData;
  // Added in double because a float has no room for the half at large values: 8388609 + 0.5 would
  // become 8388610 in float.
  double q = double(y) + (y < 0 ? -0.5 : 0.5);
  if (q >= 2147483648.0) return kNoData;  // 2^31 - 0.5 and above round out of range
  return int32_t(q);
}

// Filters every line (row or column) of src into dst through one work curve and one copy buffer.
template <bool Rows>
int filter_lines(const datamat* src, datamat* dst, int m, int kind) {
  if (!src || !dst || !src->matrix || !dst->matrix) return ERR_INVALID_PARAM;
  if (int err = check_filter(m, kind)) return err;
  const windowInfo& w = src->window;
  // The loops below take their line count and length from src alone, so a smaller dst would be
  // written past its end.
  if (dst->window.width != w.width || dst->window.height != w.height) return ERR_WINDOWS_MISMATCHED;
  const int32_t lines = Rows ? w.height : w.width, len = Rows ? w.width : w.height;
  if (lines <= 0 || len <= 0) return 0;
  mt_loops::Scratch<float> buf(2 * len);
  if (!buf.p) return ERR_NO_MEM;
  float* y = buf.p;
  float* copy = buf.p + len;
  const int64_t sw = w.width, dw = dst->window.width;
  for (int32_t l = 0; l < lines; ++l) {
    const int32_t* s = Rows ? src->matrix + l * sw : src->matrix + l;
    int32_t* d = Rows ? dst->matrix + l * dw : dst->matrix + l;
    // Step between neighbouring samples of a line: 1 along a row, the map's width down a column.
    const int64_t ss = Rows ? 1 : sw, ds = Rows ? 1 : dw;
    for (int32_t i = 0; i < len; ++i) {
      const int32_t v = s[i * ss];
      // Floats hold whole numbers exactly up to 2^24 = 16777216; larger heights may be rounded
      // here.
      copy[i] = y[i] = v < kNoDataMin ? float(v) : kNoFloat;
    }
    // The line has been read completely before any of it is written, so src and dst may be the
    // same map.
    filter_values(y, copy, len, m, kind);
    for (int32_t i = 0; i < len; ++i) d[i * ds] = rounded(y[i]);
  }
  return 0;
}

}  // namespace

// The pointer leads into the constant table, so it stays valid and must not be freed; only the
// first m entries belong to the filter. factor may be null.
const int16_t* sm_savgol_coefs(int m, int kind, int32_t* factor) {
  if (check_filter(m, kind)) return nullptr;
  const SavgolRow& row = kSavgol[(m - 3) / 2][kind];
  if (factor) *factor = row.factor;
  return row.c;
}

int sm_savgol_filter(flt_pnt2_ary* curve, int m, int kind) {
  if (int err = check_filter(m, kind)) return err;
  const int32_t n = curve->count;
  if (n <= m) {
    for (int32_t i = 0; i < n; ++i) curve->items[i].y = kNoFloat;
    return 0;
  }
  mt_loops::Scratch<float> buf(2 * n);
  if (!buf.p) return ERR_NO_MEM;
  // The first half becomes the result and the second stays as the filter's input, since outputs
  // must not feed later windows.
  for (int32_t i = 0; i < n; ++i) buf.p[i] = buf.p[n + i] = curve->items[i].y;
  filter_values(buf.p, buf.p + n, n, m, kind);
  for (int32_t i = 0; i < n; ++i) curve->items[i].y = buf.p[i];
  return 0;
}

int mt_savgol_rows(const datamat* src, datamat* dst, int m, int kind) {
  return filter_lines<true>(src, dst, m, kind);
}

int mt_savgol_cols(const datamat* src, datamat* dst, int m, int kind) {
  return filter_lines<false>(src, dst, m, kind);
}

int mt_savgol_gradient(const datamat* src, datamat* dst, int m, int kind) {
  if (!src || !dst) return ERR_INVALID_PARAM;
  datamat gx;
  dm_init_data(&gx);
  gx.window = src->window;
  if (dm_alloc_data(&gx)) return ERR_NO_MEM;
  int err = mt_savgol_rows(src, &gx, m, kind);
  // dst holds the column result only until the loop below replaces it with the magnitude. This
  // call also checks dst's window, which that loop relies on.
  if (!err) err = mt_savgol_cols(src, dst, m, kind);
  if (!err) {
    const int64_t n = int64_t(src->window.width) * src->window.height;
    // Bounds the root so that it still fits an int32 after the added half.
    constexpr double kLimit = 2147483640.0 * 2147483640.0;
    for (int64_t i = 0; i < n; ++i) {
      const int32_t a = gx.matrix[i], b = dst->matrix[i];
      // Formed in doubles, as int32 squares would overflow; 3 and 4 give 25 and a magnitude of 5.
      const double s = double(a) * a + double(b) * b;
      const bool ok = (a < kNoDataMin) & (b < kNoDataMin) & (s < kLimit);
      dst->matrix[i] = ok ? int32_t(std::sqrt(s) + 0.5) : kNoData;
    }
  }
  // Reached after a filter error as well, so gx is released either way.
  dm_free_data(&gx);
  return err;
}

// The curve's count, set by the caller, decides how many points are read; the row must have at
// least that many.
void mt_row_to_curve(int32_t* const* rows, int row, flt_pnt2_ary* curve) {
  const int32_t* p = rows[row];
  for (int32_t i = 0; i < curve->count; ++i)
    curve->items[i] = {float(i), p[i] < kNoDataMin ? float(p[i]) : kNoFloat};
}

void mt_col_to_curve(int32_t* const* rows, int col, flt_pnt2_ary* curve) {
  for (int32_t i = 0; i < curve->count; ++i) {
    const int32_t v = rows[i][col];
    curve->items[i] = {float(i), v < kNoDataMin ? float(v) : kNoFloat};
  }
}

// Only y is used: item i goes to column i whatever its x says.
void mt_curve_to_row(int32_t* const* rows, int row, const flt_pnt2_ary* curve) {
  for (int32_t i = 0; i < curve->count; ++i) rows[row][i] = rounded(curve->items[i].y);
}

// Writes through count row pointers, one point in each, so rows must hold at least that many.
void mt_curve_to_col(int32_t* const* rows, int col, const flt_pnt2_ary* curve) {
  for (int32_t i = 0; i < curve->count; ++i) rows[i][col] = rounded(curve->items[i].y);
}
