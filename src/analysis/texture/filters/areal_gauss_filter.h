// The areal Gaussian spline filter: the spline filter with tension run along every row and then
// every column of a map, plain or robust, as low pass, high pass, band pass or band reject.
// A six-term quadratic fit is removed first and added back when the filter passes zero
// frequency.
#pragma once
#include <cstdint>

#include "core/records.h"

// Filter types of mt_filter_gauss.
enum : int { GAUSS_LOW_PASS = 0, GAUSS_HIGH_PASS = 1, GAUSS_BAND_PASS = 2, GAUSS_BAND_REJECT = 3 };
// Robust mode: 1 plain, anything else robust.
enum : int { GAUSS_PLAIN = 1, GAUSS_ROBUST = 2 };

// Filters the map in place. Pixel size p in micrometres, cut-off wavelengths l1 (the shorter one
// for the band types) and l2 in millimetres; holes up to max_hole points are filled before
// filtering and invalid again afterwards. ERR_CANT_CALCULATE, with the map untouched, when
// l1 >= 5 max(W, H) p / 1000 or l1 < 3 p / 1000, and for the band types when l1 >= l2 or l2 is
// that long. ERR_INVALID_PARAM for an unknown type, ERR_NO_MEM; failures after the fit removal
// leave the fit removed. `unused` is accepted for the callers' sake.
[[nodiscard]] int mt_filter_gauss(datamat* m, double pixel_um, double l1_mm, double l2_mm, double beta,
                    double beaton, int type, int robust, int unused, int max_hole);
// One plain pass and, unless mode is GAUSS_PLAIN, up to 25 biweight-reweighted passes until the
// scale changes by at most 0.1 %. False when the first pass fails.
bool mt_spline_filter_2d_robust(double* const* in, double* const* out, int rows, int cols, double dx,
                                double dy, double lx, double ly, int mode, double beta, double beaton);
// One pass: rows of `in` (weighted by the biweight of in - out with limit c, or unweighted for
// c < 0) into `out`, then the columns of `out`, each run of at least 4 values on its own; points
// outside such runs become FLT_MAX. False for a cut-off below three sampling intervals or of
// DBL_EPSILON or less, or without memory.
bool mt_spline_filter_2d(double* const* in, double* const* out, int rows, int cols, double dx,
                         double dy, double lx, double ly, double beta, double c);
// coef times the median over rows of each row's median |in - out| (FLT_MAX - FLT_MAX = 0 where
// both have no value); -1 without memory.
double mt_robust_scale_2d(double* const* in, double* const* out, int rows, int cols, double coef);
// The smaller of the map's width and height; ERR_BAD_PARAM for a null pointer.
[[nodiscard]] int mt_min_side(const datamat* m, int* side);
