// Recession statistics of a window of a pole-tip map: the extremes, mean and median of its valid
// values and the mean of its n lowest (n > 0) or |n| highest (n < 0) values, with the bounding
// window and a mask of the chosen points on request.
#pragma once
#include <cstdint>

#include "core/records.h"

// Each output pointer may be null. n is limited to the number of valid values and written back.
// ERR_BAD_PARAM for n = 0 (nothing touched); ERR_IMPROPER_WINDOW for a window not inside the map
// (nothing written); ERR_NOT_ENOUGH_DATA for a window without a valid value (nothing written);
// ERR_IMPROPER_WINDOW after the statistics when the mask does not hold the window (mask untouched).
[[nodiscard]] int rw_ptr_region_stats(const datamat* m, const windowInfo* w, int32_t* n, double* lowest,
                                      double* mean, double* median, double* highest, double* n_mean,
                                      windowInfo* chosen, mask* chosen_mask);
// Ascending order of two point entries by value: -1, 0 or 1.
int rw_ptr_compare_values(const void* a, const void* b);
