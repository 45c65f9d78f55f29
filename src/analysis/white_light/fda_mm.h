// The multi-modulation analysis: scans through a stack of surfaces show several modulation peaks
// per pixel; the rule of the record picks one or two of them, a 64-frame layer is cut around each
// from the scan in memory, every layer is analysed as an ordinary scan, and the output is the top
// layer's heights or the scaled difference of two layers.
#pragma once
#include <cstdint>

#include "analysis/white_light/fda_parms.h"

// The seven-frame modulation of a series of n samples: M[k] = ((7 (x2 - x4) - x0 + x6)^2 +
// (4 (2 x3 - x1 - x5))^2) / 256 over x_j = x[k - 3 + j], 0 for the three frames at each end.
// ERR_CANT_CALCULATE for a sample at or above full scale; *largest (optional) the largest M.
[[nodiscard]] int mm_modulation(const uint16_t* x, uint32_t full, int32_t* M, int32_t n, int32_t* largest);
// The least-squares parabola through 2m + 1 points: slope (a1) and quadratic (a2) coefficients of
// sample i = -m..m, into arrays of 2m + 1 values.
void mm_sg_coeffs(int32_t m, double* a1, double* a2);
// The curvature of the modulation M (n frames) at frame k by the 21-point parabola, 0 within ten
// frames of either end; *slope (optional) its slope there.
double mm_sg_apply(const int32_t* M, int32_t n, int32_t k, double* slope);
// The peak frames (and their positions refined to the vertex of the local parabola of the
// modulation) of one pixel's series, lowest frame first: one peak for rules 0 to 2, the sharpest
// one; two for rule 3, the second the sharpest at least min_sep frames from the first.
// ERR_CANT_CALCULATE for a saturated series.
[[nodiscard]] int mm_find_peaks(int32_t* frames, double* refined, const uint16_t* x, uint32_t full, int32_t layers,
                                int32_t n, int32_t rule, int32_t min_sep, int32_t pixel);

// The analysis the driver hands a run with process_as_mm and the scan in memory to.
[[nodiscard]] int ac_fda_mm(fdaParms* p, datamat* out);
