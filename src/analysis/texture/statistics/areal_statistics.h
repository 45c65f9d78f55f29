// Peak, valley and the amplitude statistics of the valid values of a map window: the first
// numbers every map cell computes. A window may be null for the map's own; a given one must lie
// inside the map (ERR_IMPROPER_WINDOW). Nothing is printed and no state is kept between calls.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"

// Fills the record with peak, valley, their difference and positions (absolute camera pixels; ties
// go to the first point in row order), the mean and the valid count. The record is all zero after
// any failure: ERR_IMPROPER_WINDOW, ERR_ALL_BAD_DATA (no valid value, or an empty window),
// ERR_PEAKVAL_OVERFLOW (peak - valley beyond the int32 range).
[[nodiscard]] int pv_peakval(const datamat* m, const windowInfo* w, peakvalInfo* pv);
// Median of the valid values (mean of the middle two for an even count). The sort flag chooses the
// library's integer sort, else the standard quicksort. ERR_ALL_BAD_DATA, ERR_NO_MEM.
[[nodiscard]] int mt_median(const datamat* m, const windowInfo* w, uint8_t sort_flag, double* median);
// Mean absolute value, mean absolute deviation from the mean, rms about zero and about the mean.
// The output is 0 after a failure; ERR_ALL_BAD_DATA when no value is valid.
[[nodiscard]] int mt_ra(const datamat* m, const windowInfo* w, double* ra);
[[nodiscard]] int mt_ra_mean(const datamat* m, const windowInfo* w, double* ra);
[[nodiscard]] int mt_rms(const datamat* m, const windowInfo* w, double* rms);
[[nodiscard]] int mt_rq(const datamat* m, const windowInfo* w, double* rq);
// Third and fourth moments about zero scaled by the given rms. ERR_PARAM_OUT_OF_RANGE for rms 0
// (tested before the window), ERR_ALL_BAD_DATA.
[[nodiscard]] int mt_skew_kurt(const datamat* m, const windowInfo* w, double rms, double* skew, double* kurt);
// The same with the window's own rms about zero; ERR_CANT_CALCULATE when that is 0.
[[nodiscard]] int mt_rsk_rku(const datamat* m, const windowInfo* w, double* skew, double* kurt);
float u_sqrtf(float v);
