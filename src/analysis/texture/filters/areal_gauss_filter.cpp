/*
 * Smooths a height map with a spline filter applied to rows and then columns, and combines the
 * results into low pass, high pass, band pass or band reject output. mt_filter_gauss drives the
 * work: it removes a quadratic surface, fills holes in a working copy, filters in double precision
 * and writes back through the map's original no-data marks. The robust routine alternates a full
 * filter pass with a new estimate of the residual scale. A weighted pass reads the previous
 * surface from the output rows, so a plain pass has to come first.
 */
#include "analysis/texture/filters/areal_gauss_filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "analysis/kernels/spline_filter.h"
#include "analysis/kernels/spline_line.h"
#include "analysis/kernels/work_records.h"
#include "core/errors.h"
#include "core/region/hole_fill.h"
#include "core/hooks.h"
#include "core/map/matrix_convert.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_float_arith.h"
#include "core/record_alloc.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"

namespace {

// Sampling d is in micrometres and cut-off l in millimetres, hence the 0.001. With d = 2, a
// cut-off of 0.005 is refused (0.002 > 0.00167) and 0.007 is accepted.
bool refused(double d, double l) { return d * 0.001 > l / 3.0 || l <= DBL_EPSILON; }

}  // namespace

bool mt_spline_filter_2d(double* const* in, double* const* out, int rows, int cols, double dx,
                         double dy, double lx, double ly, double beta, double c) {
  if (refused(dx, lx) || refused(dy, ly)) return false;
  const SplineCoefficients kx = spline_coefficients(dx, lx, beta);
  const SplineCoefficients ky = spline_coefficients(dy, ly, beta);
  const bool weighted = c >= 0;
  // Every line is solved on its own, so bands of rows, then of columns, go to the shared workers;
  // each band has its own work arrays and the result does not depend on the thread count. Columns
  // are gathered kColumns at a time, so that each row of the map is read a few cache lines at once.
  constexpr int kColumns = 16;
  // Workers only change this from true to false, so relaxed stores are enough and their order does
  // not matter.
  bool ok = true;
  auto rowBands = [&](int32_t first, int32_t end) {
    // Line, result line and weights, then the band matrix of the solver.
    WorkArray<double> work(7 * size_t(cols));
    if (!work.p) {
      __atomic_store_n(&ok, false, __ATOMIC_RELAXED);
      return;
    }
    double* result = work.p + cols;
    double* weights = result + cols;
    double* band = weights + cols;
    if (weighted && c * c < DBL_EPSILON) std::fill(weights, weights + cols, 0.0);
    for (int y = first; y < end; ++y) {
      const double* src = in[y];
      // The weights come from the previous result of this row, so this must run before the copy
      // below overwrites out[y]. The input is read again on later passes and must not share
      // storage with `out`.
      if (weighted && c * c >= DBL_EPSILON) u_biweight(src, out[y], weights, cols, c);
      std::fill(result, result + cols, kNoDouble);
      spline_runs(src, result, cols, kx, weighted ? weights : nullptr, band);
      std::copy(result, result + cols, out[y]);
    }
  };
  // The second argument is the number of rows holding about 16384 points, for example 16 rows of
  // 1024 columns, and at least one row on wider maps.
  u_parallel_bands(rows, std::max(1, 16384 / std::max(cols, 1)), rowBands);
  auto columnBands = [&](int32_t first, int32_t end) {
    WorkArray<double> work((kColumns + 5) * size_t(rows));
    if (!work.p) {
      __atomic_store_n(&ok, false, __ATOMIC_RELAXED);
      return;
    }
    double* lines = work.p;  // kColumns columns, each contiguous
    double* result = lines + kColumns * size_t(rows);
    double* band = result + rows;
    // Bands count blocks, not columns. With 40 columns there are 3 blocks, starting at 0, 16 and
    // 32, and the last has n = 8.
    for (int x0 = first * kColumns; x0 < std::min(cols, end * kColumns); x0 += kColumns) {
      const int n = std::min(kColumns, cols - x0);
      for (int y = 0; y < rows; ++y)
        for (int j = 0; j < n; ++j) lines[j * size_t(rows) + y] = out[y][x0 + j];
      for (int j = 0; j < n; ++j) {
        double* line = lines + j * size_t(rows);
        std::fill(result, result + rows, kNoDouble);
        spline_runs(line, result, rows, ky, nullptr, band);
        std::copy(result, result + rows, line);
      }
      for (int y = 0; y < rows; ++y)
        for (int j = 0; j < n; ++j) out[y][x0 + j] = lines[j * size_t(rows) + y];
    }
  };
  u_parallel_bands((cols + kColumns - 1) / kColumns, 1, columnBands);
  return ok;
}

double mt_robust_scale_2d(double* const* in, double* const* out, int rows, int cols, double coef) {
  WorkArray<double> scratch(size_t(cols) + rows);
  if (!scratch.p) return -1.0;
  double* medians = scratch.p + cols;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) scratch.p[x] = std::fabs(in[y][x] - out[y][x]);
    // nth_element reorders its input, so the differences live in scratch. An even count takes the
    // upper middle: of 6 values, index 3, the fourth smallest.
    std::nth_element(scratch.p, scratch.p + cols / 2, scratch.p + cols);
    medians[y] = scratch.p[cols / 2];
  }
  std::nth_element(medians, medians + rows / 2, medians + rows);
  return coef * medians[rows / 2];
}

// The scale c belongs to the surface now in `out`, so each reweighted pass must be followed by a
// new estimate before the next one.
bool mt_spline_filter_2d_robust(double* const* in, double* const* out, int rows, int cols, double dx,
                                double dy, double lx, double ly, int mode, double beta,
                                double beaton) {
  if (!mt_spline_filter_2d(in, out, rows, cols, dx, dy, lx, ly, beta, -1.0)) return false;
  if (mode == GAUSS_PLAIN) return true;
  double c = mt_robust_scale_2d(in, out, rows, cols, beaton);
  for (int pass = 0; pass < 25; ++pass) {
    // A scale this small would weigh every point 0 (a singular system): the surface already
    // follows the data, so the last result stands.
    if (c * c < DBL_EPSILON) break;
    if (!mt_spline_filter_2d(in, out, rows, cols, dx, dy, lx, ly, beta, c)) break;
    const double next = mt_robust_scale_2d(in, out, rows, cols, beaton);
    // Going from c = 0.5 to 0.4997 is a relative change of 0.0006 and stops the loop; going to
    // 0.49 is 0.02 and continues. The first test also keeps the division away from zero.
    if (next < DBL_EPSILON || std::fabs(next - c) / next <= 0.001) break;
    c = next;
  }
  return true;
}

int mt_min_side(const datamat* m, int* side) {
  if (!m || !side) return ERR_BAD_PARAM;
  *side = std::min(m->window.width, m->window.height);
  return 0;
}

int mt_filter_gauss(datamat* m, double pixel_um, double l1_mm, double l2_mm, double beta,
                    double beaton, int type, int robust, int /*unused*/, int max_hole) {
  const int W = m->window.width, H = m->window.height;
  // In millimetres: 1000 x 500 points of 2 micrometres give a limit of 10.
  const double longest = 5.0 * std::max(W, H) * pixel_um * 0.001;
  if (l1_mm >= longest || l1_mm < 3.0 * pixel_um * 0.001) return ERR_CANT_CALCULATE;
  const bool band = type == GAUSS_BAND_PASS || type == GAUSS_BAND_REJECT;
  if (band && (l1_mm >= l2_mm || l2_mm >= longest)) return ERR_CANT_CALCULATE;
  if (type < 0 || type > 3) return ERR_INVALID_PARAM;

  DataOwner work;
  DoubleOwner in, out;
  work.m.window = in.m.window = out.m.window = m->window;
  if (int err = dm_alloc_data(&work.m)) return err;
  if (int err = dm_alloc_double(&in.m)) return err;
  if (int err = dm_alloc_double(&out.m)) return err;
  // One block holds both row tables, H pointers into `in` followed by H into `out`.
  WorkArray<double*> rows(2 * size_t(H));
  if (!rows.p) return ERR_NO_MEM;
  double** rin = rows.p;
  double** rout = rows.p + H;
  mt_get_double_rows(&in.m, nullptr, rin);
  mt_get_double_rows(&out.m, nullptr, rout);

  surfInfo fit{};
  if (int err = fi_fit_poly_surf(m, nullptr, FIT_CYLINDER, &fit, nullptr)) return err;
  surfInfo restore = fit;
  // Subtracting a negated fit adds the surface back, so the inverse is prepared while the
  // coefficients are at hand.
  mt_negate_fit(&restore);
  if (int err = mt_subtract_fit(m, &m->window, &fit, 0, 0)) return err;

  // Holes are filled in the copy only. The map keeps its no-data marks, which the masking loop
  // near the end relies on.
  if (int err = mt_copy(m, &work.m)) return err;
  (void)mt_fill_data_holes2(&work.m, max_hole);  // an unfilled copy filters as well, with more gaps
  if (int err = mt_copy_data_to_double(&work.m, &in.m)) return err;

  auto pass = [&](double l, int mode) {
    return mt_spline_filter_2d_robust(rin, rout, H, W, pixel_um, pixel_um, l, l, mode, beta, beaton);
  };
  if (type == GAUSS_LOW_PASS || type == GAUSS_HIGH_PASS) {
    if (!pass(l1_mm, robust)) return ERR_NO_MEM;
    if (type == GAUSS_HIGH_PASS && mt_double_subtract(&in.m, &out.m, &out.m)) return ERR_NO_MEM;
  } else {
    // The first stage is plain whatever `robust` says; only the second stage, with the longer
    // cut-off, can be reweighted.
    if (!pass(l1_mm, GAUSS_PLAIN)) return ERR_NO_MEM;
    // The l1 result becomes the input of the second stage, so the difference formed below is what
    // l1 lets through and l2 smooths away.
    if (int err = mt_copy_double(&out.m, &in.m)) return err;
    if (!pass(l2_mm, robust)) return ERR_NO_MEM;
    if (mt_double_subtract(&in.m, &out.m, &out.m)) return ERR_NO_MEM;
  }
  // The band just isolated is taken off the filled working copy, which leaves what lies outside
  // it.
  if (type == GAUSS_BAND_REJECT) {
    if (mt_subtract_double_mat(&out.m, &work.m)) return ERR_NO_MEM;
  } else {
    if (int err = mt_copy_double_to_data(&out.m, &work.m)) return err;
  }
  // Points that were filled for the filtering, or lie in runs too short to filter, are no data.
  const size_t count = size_t(W) * H;
  // Must run before the copy below replaces the map, whose old marks serve as the mask.
  for (size_t k = 0; k < count; ++k)
    if (m->matrix[k] >= kNoDataMin) work.m.matrix[k] = kNoData;
  if (int err = mt_copy(&work.m, m)) return err;
  // These two types keep the longest wavelengths, so the removed surface belongs in their result;
  // for the other two it lies outside the kept range.
  if (type == GAUSS_LOW_PASS || type == GAUSS_BAND_REJECT) return mt_subtract_fit(m, &m->window, &restore, 0, 0);
  return 0;
}
