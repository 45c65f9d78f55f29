// The material ratio (bearing ratio) curve of a map or a profile and the core parameters derived
// from it: Rk with its two limit levels, Rpk, Rvk, Mr1, Mr2, the peak and valley areas and, for
// maps, the volumes above and below the core.
#pragma once
#include <cstdint>

#include "analysis/kernels/material_curve.h"
#include "core/records.h"

struct afcInfo {
  flt_pnt2_ary curve;  // first npoints items: x = ratio (%), y = height from the top (0, then down)
  int32_t npoints;     // wanted (the curve holds at least that many items); lowered to the number used
  int32_t ref_mode;    // the calling cell's own
  double ref_level, peak_level;
  double rk, rk_midpoint, rpk, rpk_threshold, rvk, rvk_threshold, mr1, mr2, a1, a2;
  double peak_volume, valley_volume;  // maps only
};

// The curve between the bounds max and min (the data's peak and valley) in min(npoints - 1,
// max - min + 1) bins, and the parameters (HUGE_VAL where not computed: a successful call may
// still leave them so when the core line does not separate peaks and valleys).
// ERR_NOT_ENOUGH_DATA for a range of two levels or less or a flat core line, ERR_CANT_CALCULATE
// for no counted value or a singular core line, ERR_NO_MEM; after an error the curve's points are
// {0, 0}, npoints 0 and every parameter HUGE_VAL.
int calc_afc_info(const datamat* m, int32_t max, int32_t min, afcInfo* info);
int calc_afc_info_slice(const slice* s, int32_t max, int32_t min, afcInfo* info);
// With the map's own extremes (ERR_ALL_BAD_DATA without a valid value).
[[nodiscard]] int calc_afc_info_auto(const datamat* m, afcInfo* info);

int afc_area_between(const dbl_pnt2* curve, int32_t n, double a, double b, double* area);
int afc_ratio_at_level(const dbl_pnt2* curve, int32_t n, double level, double* ratio);
int afc_ratio_at_level_f(const flt_pnt2* curve, int32_t n, double level, double* ratio);
int afc_core_line(const dbl_pnt2* curve, int32_t n, dbl_pnt2* s0, dbl_pnt2* s1, dbl_pnt2* l0, dbl_pnt2* l100);
int afc_core_line_f(const flt_pnt2* curve, int32_t n, dbl_pnt2* s0, dbl_pnt2* s1, dbl_pnt2* l0, dbl_pnt2* l100);
