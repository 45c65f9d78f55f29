// Point-by-point averaging of several measurements: each map is added into a running sum with a
// per-point count of contributions, and the average is formed once at the end with a minimum
// count. Three pairs: an integer sum (datamat) and two double sums, of integer and of double maps.
//
// The caller allocates the sum and the count (a shortmat of the sum's window) and zeroes both
// before the first accumulation. A source only has to overlap the sum (ERR_WINDOWS_DISJOINT
// otherwise); points of the sum outside the overlap keep their sum and count, so maps of slightly
// different windows can be averaged. The count must have the sum's window, and the averages need
// equal windows throughout (ERR_WINDOWS_MISMATCHED).
#pragma once
#include <cstdint>

#include "core/records.h"

// For each valid src value over the overlap: sum += value and count += 1 where the sum is valid,
// else sum = value and count = 1.
[[nodiscard]] int mt_accumulate_int(const datamat* src, datamat* sum, shortmat* count);
// In place, for each valid sum: kNoData where count < min_count (or count < 1), else
// round(sum / count).
[[nodiscard]] int mt_average_int(datamat* sum, const shortmat* count, int16_t min_count);

// For each valid src value v over the overlap: sum += v and count += 1 where count is above 0,
// else sum = v and count = 1. The sum is kept in double, which holds every sum of up to 2^26 maps
// of 27-bit phase counts exactly. ERR_FP_OVERFLOW when the sum at a point would not stay strictly
// within +-FLT_MAX: that point and the later ones (in row order) are left unchanged. A count that
// would pass 32767 stays there (ERR_PARAM_OUT_OF_RANGE is answered, the sums still added).
[[nodiscard]] int mt_accumulate(const datamat* src, doublemat* sum, shortmat* count);
// out = round(sum / count), halves away from zero, where sum is valid and count >= min_count (and
// at least 1); kNoData elsewhere, and also where the rounded average does not fit below
// kNoDataMin.
[[nodiscard]] int mt_average(datamat* out, const doublemat* sum, const shortmat* count, int16_t min_count);

// As mt_accumulate for double maps. At the first point whose new sum lies at or beyond
// +-FLT_MAX, the sum is stored, the count is not advanced, and ERR_FP_OVERFLOW is returned.
[[nodiscard]] int mt_accumulate_double(const doublemat* src, doublemat* sum, shortmat* count);
// out = sum / count where sum is valid and count >= min_count (a min_count below 1 counts as 1);
// FLT_MAX elsewhere.
[[nodiscard]] int mt_average_double(doublemat* out, const doublemat* sum, const shortmat* count,
                      int16_t min_count);
