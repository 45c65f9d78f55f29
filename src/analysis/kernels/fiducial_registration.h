// Bringing a stored data set onto the part coordinates of the current one through the positions
// of the part's fiducials: a similarity (rotation, uniform scale, shift; two or more pairs) or an
// affine transform (three or more pairs) fitted by least squares, then the stored map resampled.
#pragma once
#include <cstdint>

#include "core/records.h"

constexpr int kMaxFiducialPairs = 28;

// x' = sim_c x - sim_s y + shift_x, y' = sim_s x + sim_c y + shift_y (similarity), or
// x' = aff_ax x + aff_ay y + shift_x, y' = aff_bx x + aff_by y + shift_y (affine), carrying a
// position of the current data (x, y) onto the loaded data (x', y'), in camera pixels.
struct fidXform {
  double sim_s, sim_c;
  double aff_ax, aff_ay, aff_bx, aff_by;
  double shift_x, shift_y;
  double max_resid;
  double rms_resid;
  int32_t n_pairs;
};

// Fits the chosen model and resamples `loaded` onto `out`'s window through it (no data where the
// position falls outside the loaded window or beside an invalid point). Pairs that all coincide
// give a plain copy of the overlap, with no fit. ERR_PARAM_OUT_OF_RANGE for more than 28 pairs,
// and the errors of the fit.
[[nodiscard]] int mt_register_by_fiducials(const double* cur_x, const double* cur_y, const double* ld_x,
                                           const double* ld_y, int similarity, fidXform* xf,
                                           const datamat* loaded, datamat* out);
// Zeroes the coefficients and fits; too few pairs: ERR_PARAM_OUT_OF_RANGE, a singular system:
// ERR_INVALID_FIDUCIALS.
[[nodiscard]] int fi_fit_fiducials(const double* cur_x, const double* cur_y, const double* ld_x,
                                   const double* ld_y, int similarity, fidXform* xf);
[[nodiscard]] int fi_fit_similarity(const double* cur_x, const double* cur_y, const double* ld_x,
                                    const double* ld_y, fidXform* xf);
[[nodiscard]] int fi_fit_affine(const double* cur_x, const double* cur_y, const double* ld_x,
                                const double* ld_y, fidXform* xf);
