// Averaging many phase maps without losing counts: the running sum is kept in double, which holds
// every sum of up to 2^26 files of 27-bit phase counts exactly, and the average is rounded half
// away from zero once at the end.
#pragma once
#include <cstdint>

#include "core/records.h"

// Over the overlap of src and sum, for each valid src value v: sum += v and count += 1 where the
// count is above 0, else sum = v and count = 1. The count must have the sum's window
// (ERR_WINDOWS_MISMATCHED); a source that misses the sum is ERR_WINDOWS_DISJOINT. A count that
// would pass 32767 stays there (ERR_PARAM_OUT_OF_RANGE is answered, the sums still added).
[[nodiscard]] int mt_accumulate_exact(const datamat* src, doublemat* sum, shortmat* count);
// out = sum / count rounded half away from zero where the count is at least min_count (and at
// least 1), else kNoData. out, sum and count have one window (ERR_WINDOWS_MISMATCHED).
[[nodiscard]] int mt_average_exact(datamat* out, const doublemat* sum, const shortmat* count, int16_t min_count);
