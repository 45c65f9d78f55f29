// Height-distribution parameters of a map window and of a profile: heights at percents of the
// sorted valid values (material ratio, Tp) and percents below heights, the mean within a height
// band, band counts, volumes above and below a level, the colour-scale range of plots from a
// 10000-bin histogram and the height between two quantiles (SwHt). mt_percentile_heights, which
// core code uses too, is in core/map_statistics.h.
//
// A percent p stands for the fraction p / 100 of the valid values counted from the lowest upward.
// In percent arrays HUGE_VAL asks for no level, in height arrays the no-data value. A window may
// be null for the map's own; a given one must lie inside the map (ERR_IMPROPER_WINDOW). Work
// arrays go through the allocation hooks and are freed on every path. All are re-entrant.
#pragma once
#include <cstdint>

#include "core/records.h"

// Valid values above the upper level, below the lower level and between (both included), and
// their total. The outputs are 0 first (untouched on a window error); ERR_ALL_BAD_DATA for none.
[[nodiscard]] int mt_count_bands(const datamat* m, const windowInfo* w, int32_t upper, int32_t lower, int32_t* above,
                   int32_t* below, int32_t* between, int32_t* total);
// Sums of v - level above the level and of level - v at or below it, and their difference; all 0
// for a window without valid values (result 0).
[[nodiscard]] int mt_volume_up_down(const datamat* m, const windowInfo* w, int32_t level, double* net, double* above,
                      double* below);
// Sum of level - v over the valid values below the level. ERR_INVALID_PARAM for a no-data level,
// ERR_ALL_BAD_DATA when no value lies below it.
[[nodiscard]] int mt_volume_below(const datamat* m, const windowInfo* w, int32_t level, double* volume);
// Levels that cut off the given percents at the top and bottom of the whole map, read from a
// 10000-bin histogram (the threaded one with the flag set). ERR_PARAM_OUT_OF_RANGE when upper is
// not above lower (outputs untouched), else both are the no-data value until found; ERR_NO_MEM;
// the errors of mt_min_max.
[[nodiscard]] int mt_hist_percentile_range(const datamat* m, double upper, int32_t* upper_level, double lower,
                             int32_t* lower_level, uint8_t hist_flag);
// Heights at percents: 0 gives the smallest value, 100 the largest, p between the sorted value at
// p (N - 1) / 100 rounded up. ERR_ALL_BAD_DATA, ERR_NO_MEM.
[[nodiscard]] int mt_tp_heights(const datamat* m, const windowInfo* w, const double* percents, int32_t* heights,
                  int32_t count, uint8_t sort_flag);
[[nodiscard]] int sm_tp_heights(const slice* s, const double* percents, int32_t* heights, int32_t count);
// Percent of the valid values strictly below each height. ERR_INVALID_PARAM for a missing array
// or a negative count, ERR_ALL_BAD_DATA, ERR_NO_MEM.
[[nodiscard]] int mt_tp_percents(const datamat* m, const windowInfo* w, const int32_t* heights, double* percents,
                   int32_t count);
[[nodiscard]] int sm_tp_percents(const slice* s, const int32_t* heights, double* percents, int32_t count);
// The sorted valid values of a map window or a profile kept for several questions, so that the
// levels at percents and the percents below heights of one material-ratio computation come from
// one sort. The rules are those of the functions above. Free with tp_sorted_free.
struct tpSorted {
  int32_t* v = nullptr;
  int32_t n = 0;
};
[[nodiscard]] int mt_tp_sorted(const datamat* m, const windowInfo* w, uint8_t sort_flag, tpSorted* out);
[[nodiscard]] int sm_tp_sorted(const slice* s, tpSorted* out);
void tp_sorted_heights(const tpSorted* s, const double* percents, int32_t* heights, int32_t count);
void tp_sorted_percents(const tpSorted* s, const int32_t* heights, double* percents, int32_t count);
void tp_sorted_free(tpSorted* s);
// Mean of the values within [lower, upper] as stored; ERR_ALL_BAD_DATA for none.
[[nodiscard]] int mt_band_mean(const datamat* m, const windowInfo* w, int32_t lower, int32_t upper, double* mean);
[[nodiscard]] int sm_band_mean(const slice* s, int32_t lower, int32_t upper, double* mean);
// Q(b) - Q(a), Q the linear interpolation of the sorted valid values at f (n - 1).
// ERR_BAD_PARAM unless 0 <= a <= b <= 1; ERR_ALL_BAD_DATA; ERR_NO_MEM.
[[nodiscard]] int mt_quantile_range(const datamat* m, const windowInfo* w, double a, double b, double* range);
int mt_swht(const datamat* m, const windowInfo* w, double* range);
[[nodiscard]] int sm_quantile_range(const slice* s, double a, double b, double* range);
int sm_swht(const slice* s, double* range);
