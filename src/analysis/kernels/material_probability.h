// The material probability curve of a surface with stratified functional properties: the heights
// of a material ratio curve against the normal-probability (standard deviation) scale from -3.5 to
// +3.5, with straight lines fitted to the plateau and the valley regions. The two regions are
// found from the curvature of the curve and from the asymptotes of conics fitted to it.
#pragma once

#include "core/records.h"

struct probInfo {
  flt_pnt2_ary curve;  // 7000 points {sigma, height}
  double rpq, rvq;     // minus the slopes of the plateau and valley lines (height per sigma)
  double rmq;          // normal probability (fraction) of the sigma where the two lines cross
  double std_upl, std_lpl, std_uvl, std_lvl;  // sigma of the four region limits
  double hgt_upl, hgt_lpl, hgt_uvl, hgt_lvl;  // their heights minus the median height
  double slope1, offset1;                     // plateau line z = slope1 sigma + offset1
  double slope2, offset2;                     // valley line
};

// From an input curve of ascending ratios (percent) and descending heights. The knee between the
// regions is searched between the sigma limits lo and hi (clamped to -3.5 .. 3.5; equal limits
// mean the whole range). ERR_INVALID_PARAM for a missing argument; ERR_CANT_CALCULATE when the
// analysis fails (every double HUGE_VAL, the curve still filled); ERR_NO_MEM for the curve.
[[nodiscard]] int calc_prob_info(const flt_pnt2_ary* in, probInfo* out, double lo, double hi);
// Phi(sigma) through the library's error function.
double prob_normal_cdf(double sigma);
// Gaussian elimination with partial pivoting of n <= 8 equations held in rows of 9 (the last
// column the right-hand side); false when a pivot falls below 1e-10.
bool u_gauss_solve(double a[][9], int n, double* x);
