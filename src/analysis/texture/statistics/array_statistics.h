// Statistics of plain value arrays: int32 arrays whose missing entries hold kNoData, and double
// arrays whose missing entries hold HUGE_VAL. The result lists of the feature and step analyses
// are summed up through these.
#pragma once
#include <cstdint>

#include "core/records.h"

// Statistics of an int32 array; `count` (the number of entries) is set by the caller.
struct intStatsInfo {
  int32_t count;
  int32_t nvalid;
  double mean, variance, std_dev, cv;
};

// Each builds on the one before: the mean of the entries other than kNoData (nvalid of them;
// ERR_ALL_BAD_DATA when there is none), the population variance about it, its square root, and
// the coefficient of variation std_dev / |mean| (0 for a mean of 0). A failure of an earlier step
// is answered as it is.
[[nodiscard]] int u_int_stats_mean(const int32_t* values, intStatsInfo* s);
[[nodiscard]] int u_int_stats_var(const int32_t* values, intStatsInfo* s);
[[nodiscard]] int u_int_stats_sd(const int32_t* values, intStatsInfo* s);
[[nodiscard]] int u_int_stats_cv(const int32_t* values, intStatsInfo* s);

// Smallest, largest, mean and population standard deviation of the entries other than HUGE_VAL.
// Answers the number of entries used; with none, every output is HUGE_VAL.
int dbl_ary_stats(const dbl_ary* a, double* min, double* max, double* mean, double* std_dev);
