// Point-by-point averaging of several measurements: each map is added into a running sum with a
// per-point count of contributions, and the average is formed once at the end with a minimum
// count. Three pairs: an integer sum (datamat), a float sum and a double sum.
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
int mt_accumulate_int(const datamat* src, datamat* sum, shortmat* count);
// In place, for each valid sum: kNoData where count < min_count (or count < 1), else
// round(sum / count).
int mt_average_int(datamat* sum, const shortmat* count, int16_t min_count);

// For each valid src value v over the overlap: sum += v and count += 1 where count is nonzero,
// else sum = v and count = 1. ERR_FP_OVERFLOW at the first point whose float sum would not stay
// strictly within +-FLT_MAX; that point and the later ones are left unchanged.
int mt_accumulate(const datamat* src, floatmat* sum, shortmat* count);
// out = round(sum / count) where sum is valid, count > 0 and count >= min_count; kNoData
// elsewhere, and also where the rounded average does not fit below kNoDataMin.
int mt_average(datamat* out, const floatmat* sum, const shortmat* count, int16_t min_count);

// As mt_accumulate for double maps. At the first point whose new sum lies at or beyond
// +-FLT_MAX, the sum is stored, the count is not advanced, and ERR_FP_OVERFLOW is returned.
int mt_accumulate_double(const doublemat* src, doublemat* sum, shortmat* count);
// out = sum / count where sum is valid and count >= min_count (a min_count below 1 counts as 1);
// FLT_MAX elsewhere.
int mt_average_double(doublemat* out, const doublemat* sum, const shortmat* count,
                      int16_t min_count);
