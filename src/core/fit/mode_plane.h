// Robust level and tilt from the most frequent values of a map. The mode band is the band of
// levels around the dominant mode of a map or of one of its Savitzky-Golay derivative maps: the
// values are histogrammed with linear two-bin weighting, the main peak found at the zero crossing
// of the histogram's slope and widened to a number of standard deviations. The mode plane fits a
// plane whose slopes are the modes of the local slopes: a tilt that follows the largest flat area
// and ignores steps, edges and outliers. All are re-entrant.
#pragma once
#include <cstdint>

#include "core/fit/surface_fit.h"
#include "core/records.h"

// The curve gets n points {i, weight}: every valid value v of the map's own window adds 1 - f to
// bin e and f to bin e + 1, where e + f = (v - start) / spacing. Spacing 0 leaves every weight 0.
// Values outside the bins are skipped. Allocation errors (the curve is then empty).
[[nodiscard]] int hi_histo_linear(const datamat* m, int32_t n, int32_t start, double spacing, flt_pnt2_ary* curve);
// The destination (same window as the source, else ERR_IMPROPER_WINDOW) receives the source
// (direction 0) or its Savitzky-Golay row, column or gradient filter of the kind with m points
// (directions 1, 2, 3; others ERR_PARAM_OUT_OF_RANGE); low and high receive the band of levels
// of its main mode, widened to factor standard deviations. ERR_ALL_BAD_DATA when the destination
// has no valid value or a single level. Both outputs are 0 first.
[[nodiscard]] int mt_mode_band(const datamat* src, datamat* dst, int kind, int direction, int m, double factor,
                 int32_t* low, int32_t* high);
// The band of the main peak of the map's own heights (dst receives a copy of src), widened to
// factor standard deviations: the height band of a map's dominant level.
[[nodiscard]] int mt_mode_height_band(const datamat* src, datamat* dst, double factor, int32_t* low, int32_t* high);
// The same, preferring of two strong modes the one on the higher (side 1) or lower (side 0) side
// when the second is above suppression times the first; extent in place of the factor. The
// outputs are written only on success.
[[nodiscard]] int mt_mode_band_select(const datamat* src, datamat* dst, int kind, int direction, int m, int32_t side,
                        double suppression, double extent, int32_t* low, int32_t* high);
// The derivative map of order 1 (slope) or 2 (acceleration) by method 1 (rows), 2 (columns) or
// 3 (gradient), 0 copying, with the kernel's points, and the band of its main mode as
// mt_mode_band gives it; ERR_PARAM_OUT_OF_RANGE for another method.
[[nodiscard]] int mt_derivative_band(const datamat* src, datamat* dst, int order, int method, int kernel, double factor,
                                     int32_t* low, int32_t* high);
// The plane (type 1, about the window centre) whose slopes are the modes of the x and y slopes of
// the window and whose offset is the mean of the map after that tilt is removed; rms and count as
// the piston fit gives them. bins (at least 10) sets the fineness of the slope histograms.
// ERR_IMPROPER_WINDOW, ERR_PARAM_OUT_OF_RANGE, ERR_ALL_BAD_DATA, allocation and fit errors.
[[nodiscard]] int fi_plane_by_mode(const datamat* m, const windowInfo* w, surfInfo* plane, int32_t bins);
