// Amplitude parameters of one profile: mean, deviations and moments (about zero and about the
// mean), the peak/valley record, band counts, cross-section areas and the peak-to-valley family
// (Rz from separate peaks and valleys, the five-segment RzD, per-segment ISO parameters).
//
// A profile point is missing at or above the no-data value, for every function here (and for
// sm_count_valid, in core/line_slice.h): a stray value above it is never summed into a deviation
// or moment as a height. The library writes exactly the no-data value, so on its own profiles
// this is the same as taking only that value as missing. Outputs preset to HUGE_VAL
// stay there when the parameter could not be determined. Re-entrant; the caller's profile is
// never changed.
#pragma once
#include <cstdint>

#include "core/profile/line_slice.h"
#include "core/records.h"
#include "core/result_records.h"

// The peak/valley record of a float profile; peak_y and valley_y are always 0.
struct dpeakvalInfo {
  double pv, peak, valley, mean, peak_x, peak_y, valley_x, valley_y;
  int32_t npoints;
};

// Heights above a level, depths below it, their difference and sum.
struct crossSectionInfo {
  int32_t above, below, net, total;
};

[[nodiscard]] int sm_mean(const slice* s, double* mean);
[[nodiscard]] int sm_ra(const slice* s, double* out);
[[nodiscard]] int sm_ra_zero(const slice* s, double* out);
[[nodiscard]] int sm_rq(const slice* s, double* out);
[[nodiscard]] int sm_rms(const slice* s, double* out);
[[nodiscard]] int sm_rsk(const slice* s, double* out);
[[nodiscard]] int sm_rsk_zero(const slice* s, double* out);
[[nodiscard]] int sm_rku(const slice* s, double* out);
[[nodiscard]] int sm_rku_zero(const slice* s, double* out);
// Peak, valley (first point on ties), positions (the points' x and y), mean and count; the record
// is all zero after ERR_ALL_BAD_DATA or ERR_PEAKVAL_OVERFLOW.
[[nodiscard]] int pv_peakval_1d(const slice* s, peakvalInfo* pv);
int sm_rt(const slice* s, peakvalInfo* pv);
// Points whose y is below the cutoff.
[[nodiscard]] int sm_profile_peakval(const flt_pnt2_ary* p, float cutoff, dpeakvalInfo* pv);
[[nodiscard]] int sm_count_bands(const slice* s, int32_t upper, int32_t lower, int32_t* above, int32_t* below,
                   int32_t* between, int32_t* total);
[[nodiscard]] int sm_profile_count_bands(const flt_pnt2_ary* p, float cutoff, int32_t upper, int32_t lower, int32_t* above,
                           int32_t* below, int32_t* between, int32_t* total);
[[nodiscard]] int sm_cross_section_area(const slice* s, int32_t level, crossSectionInfo* area);
// Rz from n = 5 (mean of five peak-to-valley pairs) or n = 3 (third peak - third valley) separate
// peaks above and valleys below the mean. ERR_INVALID_PARAM for another n, ERR_NOT_ENOUGH_DATA
// without enough separate peaks or valleys, ERR_NO_MEM.
[[nodiscard]] int sm_rz_points(const slice* s, double* out, int32_t n);
// The Rz figure from the n (5 or 3) highest peaks and lowest valleys, each in the order found:
// the mean of the five peak-to-valley heights, or the third peak less the third valley.
double rz_of_extremes(const int32_t* peaks, const int32_t* valleys, int32_t n);
int sm_rzi(const slice* s, double* out);
int sm_r3zi(const slice* s, double* out);
// Mean peak-to-valley of five consecutive segments (the last takes the remainder).
[[nodiscard]] int sm_rzd(const slice* s, double* out);
// Per-segment parameters over k segments (the first n mod k one point longer): mean peak, mean
// valley depth, mean pv (twice), largest pv, mean R3z, largest pv (again); any output may be null.
[[nodiscard]] int pv_iso_segments_1d(const slice* s, int32_t k, double* mean_peak, double* mean_valley, double* mean_pv,
                       double* mean_pv2, double* max_pv, double* mean_r3z, double* max_pv2);
