// Counts, means and percentile heights of the valid values of a map window. A window argument may be
// null for the map's own; a given one must lie inside the map (ERR_IMPROPER_WINDOW).
#pragma once
#include <cstdint>

#include "core/records.h"

// Number of valid values; 0 (and result 0) for a window without any. count is set to 0 first.
int mt_count_valid(const datamat* m, const windowInfo* w, int32_t* count);
// Mean of the valid values; ERR_ALL_BAD_DATA when there is none. mean is set to 0 first.
int mt_mean(const datamat* m, const windowInfo* w, double* mean);
// Heights at two percentages of the sorted valid values: the first at 1-based position
// trunc((100 - first_pct) / 100 * n), the second at trunc(second_pct / 100 * n), both clamped to
// 1..n. Percentages must lie strictly between 0 and 100 (ERR_PARAM_OUT_OF_RANGE); no valid value is
// ERR_ALL_BAD_DATA; ERR_NO_MEM. With sort_flag the library's integer sort orders the values,
// else the standard quicksort. Both heights are set to 0 first.
int mt_percentile_heights(const datamat* m, const windowInfo* w, double first_pct, int32_t* first,
                          double second_pct, int32_t* second, uint8_t sort_flag);
// The valid values of the window sorted ascending, in a block from dm_alloc that the caller
// releases with dm_free; n receives their count. Large arrays are sorted by radix when the room
// for it can be had, else by the sort the flag names (the order is the same). ERR_ALL_BAD_DATA
// when no value is valid (values then null), ERR_NO_MEM, the window errors.
int mt_sorted_valid_values(const datamat* m, const windowInfo* w, uint8_t sort_flag, int32_t** values,
                           int32_t* n);
// Ascending order of two int32 values for qsort: -1, 0 or 1.
int u_compare_int(const void* a, const void* b);
