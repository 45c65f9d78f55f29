/*
 * Fits Zernike polynomials to a height map and derives Seidel aberrations from the coefficients.
 * Up to 36 terms the sums are gathered through the shared zernike_work; for 37 they are summed
 * point by point in bands of rows. Both paths start with the same preparation, end in the same
 * solver, which fits each order up to the one requested, and fill the caller's records only on
 * success. The working sets are process-wide, so two fits must not overlap. The flip functions
 * mirror finished records in y.
 */
#include "analysis/texture/fits/zernike_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/kernels/zernike_accumulate.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/fit/normal_solve.h"
#include "core/row_access.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"
#include "analysis/kernels/max_radius.h"

namespace {

constexpr int N = kZernikeMaxTerms;

// A term count the fits accept: one of the order counts, 37 only where allowed.
bool terms_accepted(int nterms, int highest) {
  if (nterms > highest) return false;
  // The index must map back to the same count, which turns away counts lying between two orders.
  const int j = zernike_order_index(nterms);
  return j >= 0 && zernike_order_terms(j) == nterms;
}

// Each order's own least-squares solution from one accumulated lower triangle.
// The sums are of the values less ref; the piston gets it back.
int solve_orders(const double* const* lower, const double* rhs, double sum_sq, int nterms, int32_t ref,
                 double coef[kZernikeOrders][N], double rms[kZernikeOrders]) {
  // The size is spelled out because coef is a pointer here, and sizeof coef would give the size of
  // that pointer.
  std::memset(coef, 0, sizeof(double) * kZernikeOrders * N);
  std::fill(rms, rms + kZernikeOrders, 0.0);
  static thread_local double a[N * N];
  std::fill(a, a + N * N, 0.0);
  // The sums fill just the lower triangle; mirroring it gives the solver a full symmetric matrix.
  for (int i = 0; i < nterms; ++i)
    for (int k = 0; k <= i; ++k) a[i * N + k] = a[k * N + i] = lower[i][k];
  // The first term is the constant 1, so the sum of its squares is the number of points.
  const double npts = a[0];
  const int top = zernike_order_index(nterms);
  for (int j = 0; j <= top; ++j) {
    // Order j uses the leading m by m block of the same matrix, with row stride N. Each order is
    // solved anew because the terms are not exactly orthogonal over a discrete, possibly
    // incomplete set of points, so cutting off a higher fit would not give the lower one.
    const int m = zernike_order_terms(j);
    double x[N] = {}, b[N];
    std::copy(rhs, rhs + N, b);
    if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
    // The loop needs a to come back unchanged, since the next order reads it again.
    if (int err = fi_solve_normal(m, N, a, x, b)) return err;
    double explained = 0;
    for (int k = 0; k < m; ++k) explained += x[k] * b[k];
    // An order fitted with exactly as many points as terms passes through them: rms 0.
    rms[j] = npts > m ? std::sqrt(std::fabs(sum_sq - explained) / (npts - m)) : 0.0;
    std::copy(x, x + m, coef[j]);
    // Done after the rms, which belongs to the shifted values.
    coef[j][0] += ref;
  }
  return 0;
}

struct FitResult {
  double coef[kZernikeOrders][N];
  double rms[kZernikeOrders];
  int16_t center_x, center_y;
  int32_t radius2, npoints;
};

// Any of the three outputs may be null. info receives the coefficients of all orders, gen and
// seidel those of the highest order fitted; unused places are 0 because the solver clears the
// whole table first.
void fill_records(const FitResult& r, int nterms, int sample, zernikeInfo* info, zerngenInfo* gen,
                  seidelInfo* seidel) {
  const int top = zernike_order_index(nterms);
  if (info) {
    info->nterms = int16_t(nterms);
    std::memcpy(info->coef, r.coef, sizeof r.coef);
    info->center_x = r.center_x;
    info->center_y = r.center_y;
    info->sample = sample;
    info->radius2 = r.radius2;
    info->npoints = r.npoints;
    std::copy(r.rms, r.rms + kZernikeOrders, info->rms);
  }
  if (seidel) zernike_seidel(r.coef[top], nterms, seidel);
  if (gen) {
    gen->nterms = int16_t(nterms);
    std::copy(r.coef[top], r.coef[top] + N, gen->coef);
    gen->center_x = r.center_x;
    gen->center_y = r.center_y;
    gen->radius2 = r.radius2;
  }
}

// Window checks, the row table, the fit centre, the recorded centre and radius2 shared by both
// paths. Answers 0 or the error.
int prepare(const datamat* m, const windowInfo*& w, int center_x, int center_y, int nterms, int highest,
            int32_t** rows, int* cx, int* cy, FitResult* r) {
  if (!m) return ERR_INVALID_PARAM;
  if (!w) w = &m->window;
  if (!wn_inside(w, &m->window)) return ERR_IMPROPER_WINDOW;
  if (!terms_accepted(nterms, highest)) return ERR_BAD_PARAM;
  mt_get_data_rows(m, w, rows);
  *cx = (w->width - 1) >> 1;
  *cy = (w->height - 1) >> 1;
  // The caller's centre affects only the recorded position: the fit itself uses the window's
  // middle, cx and cy, relative to the window. One negative coordinate is enough to record that
  // middle for both.
  if (center_x < 0 || center_y < 0) {
    r->center_x = int16_t(w->x + *cx);
    r->center_y = int16_t(w->y + *cy);
  } else {
    r->center_x = int16_t(center_x);
    r->center_y = int16_t(center_y);
  }
  r->radius2 = mt_max_radius2(w->height, w->width, *cx, *cy, rows);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Point-by-point accumulation of the 37-term path, in blocks of eight points. Rows are split into fixed bands whose sums
// are added in band order, so the result does not depend on how the bands are scheduled.

struct DirectSums {
  double a[N * N];
  double w[N];
  double s;
};

// Turns rows y0 to y1 - 1 into term values and adds them to s a block at a time. The pixel at the
// fit centre is left out, so a full 3 by 3 window contributes 8 points.
void accumulate_band(const int32_t* const* rows, int width, int y0, int y1, int cx, int cy, int32_t ref,
                     DirectSums& s) {
  zernikeTermBlock b;
  for (int y = y0; y < y1; ++y) {
    zernikePolarCursor c = zernike_cursor_at_row(y);
    const int32_t* row = rows[y];
    // The cursor's column advances in the loop header so that it keeps step with x when a point is
    // skipped.
    for (int x = 0; x < width; ++x, ++c.col) {
      const int32_t v = row[x];
      if (!dm_valid(v) || (x == cx && y == cy)) continue;
      double* z = b.z[b.n];
      z[0] = 1.0;
      zernike_terms_37(&c, z);
      b.v[b.n] = double(int64_t(v) - ref);
      if (++b.n == kZernikeBlock) zernike_add_block(&b, N, s.a, N, s.w, &s.s);
    }
  }
  // The last block is usually only partly filled and would be lost without this call.
  if (b.n) zernike_add_block(&b, N, s.a, N, s.w, &s.s);
}

constexpr int kBandRows = 64;
// From this many points the bands are summed on the shared workers.
constexpr int64_t kThreadedFitPoints = int64_t(1) << 18;

// The process-wide work set of the 37-term path.
struct DirectWork {
  double a[N * N];
  double w[N];
  double s;
};
DirectWork g_direct;

}  // namespace

int zernike_fit_direct(const datamat* m, const windowInfo* w, double coef[kZernikeOrders][N],
                       double rms[kZernikeOrders], int cx, int cy, double radius2, int nterms, int32_t* npoints) {
  if (!w) w = &m->window;
  static int32_t* rows[kZernikeMaxRows];
  mt_get_data_rows(m, w, rows);
  std::memset(coef, 0, sizeof(double) * kZernikeOrders * N);
  std::fill(rms, rms + kZernikeOrders, 0.0);
  if (int err = zernike_polar_table(w->height, w->width, cx, cy)) return err;
  const int32_t ref = fi_window_reference(m, w);
  // The inverse radius scales distances to the unit circle and has to be set before the bands take
  // their cursors. A radius of 0 gives 0 instead of a division by zero.
  zernike_polar_cursor.inv_R = radius2 > 0 ? 1.0 / std::sqrt(radius2) : 0.0;
  std::memset(&g_direct, 0, sizeof g_direct);
  // Rounded up: 100 rows make two bands, rows 0 to 63 and 64 to 99.
  const int bands = (w->height + kBandRows - 1) / kBandRows;
  // The bands' sums side by side on the shared workers for a large window (the polar table is
  // only read from here on), then added in band order: the same sums on any number of threads.
  const bool threaded = int64_t(w->width) * w->height >= kThreadedFitPoints && bands > 1;
  // Threaded bands need a sum each, as they run at the same time; otherwise one is cleared and
  // reused band after band.
  const int kept = threaded ? bands : 1;
  DirectSums* part = static_cast<DirectSums*>(dm_alloc(sizeof(DirectSums) * size_t(kept)));
  if (!part) return ERR_NO_MEM;
  auto sum_bands = [&](int32_t first, int32_t end) {
    for (int band = first; band < end; ++band) {
      DirectSums& p = part[threaded ? band : 0];
      std::memset(&p, 0, sizeof p);
      accumulate_band(rows, w->width, band * kBandRows, std::min<int>(w->height, (band + 1) * kBandRows), cx, cy,
                      ref, p);
    }
  };
  auto add_band = [&](const DirectSums& p) {
    for (int i = 0; i < N * N; ++i) g_direct.a[i] += p.a[i];
    for (int k = 0; k < N; ++k) g_direct.w[k] += p.w[k];
    g_direct.s += p.s;
  };
  if (threaded) {
    u_parallel_bands(bands, 1, sum_bands);
    for (int band = 0; band < bands; ++band) add_band(part[band]);
  } else {
    for (int band = 0; band < bands; ++band) {
      sum_bands(band, band + 1);
      add_band(part[0]);
    }
  }
  dm_free(part);
  *npoints = int32_t(g_direct.a[0]);
  // Fewer points than terms cannot fix the coefficients; npoints is already set at this stage.
  if (g_direct.a[0] < nterms) return ERR_NO_UNIQUE_SOLUTION;
  const double* lower[N];
  for (int i = 0; i < N; ++i) lower[i] = g_direct.a + i * N;
  const int err = solve_orders(lower, g_direct.w, g_direct.s, nterms, ref, coef, rms);
  // An abort is passed on as it is, and every other solver error becomes ERR_NO_UNIQUE_SOLUTION.
  return err == ERR_TIDEBASE_ABORTED ? err : err ? ERR_NO_UNIQUE_SOLUTION : 0;
}

// Reads the sums, term count and matrix from zernike_work, so accumulation must have finished,
// with the same ref.
int zernike_solve_orders(int32_t ref, double coef[kZernikeOrders][N], double rms[kZernikeOrders]) {
  return solve_orders(zernike_work.normal, zernike_work.rhs, zernike_work.sum_sq, zernike_work.nterms, ref, coef, rms);
}

int zernike_fit_37(const datamat* m, const windowInfo* w, int center_x, int center_y, int sample, int nterms,
                   zernikeInfo* info, zerngenInfo* gen, seidelInfo* seidel) {
  static int32_t* rows[kZernikeMaxRows];
  FitResult r{};
  int cx, cy;
  if (int err = prepare(m, w, center_x, center_y, nterms, 37, rows, &cx, &cy, &r)) return err;
  // sample is not handed on: this path uses every valid point except the centre and merely records
  // the value.
  if (int err = zernike_fit_direct(m, w, r.coef, r.rms, cx, cy, double(r.radius2), nterms, &r.npoints)) return err;
  fill_records(r, nterms, sample, info, gen, seidel);
  return 0;
}

int zernike_fit(const datamat* m, const windowInfo* w, int center_x, int center_y, int sample, int nterms,
                zernikeInfo* info, zerngenInfo* gen, seidelInfo* seidel) {
  // Counts above 37 also go this way and are turned down by the term check in prepare.
  if (nterms > 36) return zernike_fit_37(m, w, center_x, center_y, sample, nterms, info, gen, seidel);
  FitResult r{};
  int cx, cy;
  if (int err = prepare(m, w, center_x, center_y, nterms, 36, zernike_work.rows, &cx, &cy, &r)) return err;
  double* matrix = static_cast<double*>(dm_calloc(N * N, sizeof(double)));
  if (!matrix) return ERR_NO_MEM;
  // The work set has to be cleared and its sizes, term count and radius filled in before
  // accumulation starts.
  zernike_clear_normal(matrix);
  zernike_work.width = w->width;
  zernike_work.height = w->height;
  zernike_work.nterms = nterms;
  zernike_work.radius2 = r.radius2;
  const int32_t ref = fi_window_reference(m, w);
  int err = zernike_accumulate(cx, cy, sample, ref);
  if (!err) err = zernike_solve_orders(ref, r.coef, r.rms);
  if (!err) {
    // The point count is read from the matrix, so the matrix is freed only after this.
    r.npoints = int32_t(matrix[0]);
    fill_records(r, nterms, sample, info, gen, seidel);
  }
  dm_free(matrix);
  return err;
}

void zernike_seidel(const double* c, int nterms, seidelInfo* s) {
  *s = seidelInfo{};
  // With fewer than 8 terms the caller gets a cleared record, nterms included.
  if (nterms < 8) return;
  s->nterms = int16_t(nterms);
  // The coma polynomial (3r^3 - 2r) contains a linear part that acts as tilt, so it is taken off
  // here. With c[1] = 5, c[6] = 1, c[2] = 6 and c[7] = 1 the tilt is (3, 4), magnitude 5.
  const double tx = c[1] - 2 * c[6], ty = c[2] - 2 * c[7];
  s->tiltMag = std::sqrt(tx * tx + ty * ty);
  // Two zeros are handled apart because atan2 can return pi for signed zeros.
  s->tiltAng = tx == 0 && ty == 0 ? 0.0 : std::atan2(ty, tx);
  s->focusMag = 2 * c[3] - 6 * c[8];
  s->astigMag = 2 * std::sqrt(c[4] * c[4] + c[5] * c[5]);
  // Astigmatism varies with twice the angle, hence the halving.
  s->astigAng = c[4] == 0 && c[5] == 0 ? 0.0 : std::atan2(c[5], c[4]) / 2;
  s->comaMag = 3 * std::sqrt(c[6] * c[6] + c[7] * c[7]);
  s->comaAng = c[6] == 0 && c[7] == 0 ? 0.0 : std::atan2(c[7], c[6]);
  s->sphAberr = 6 * c[8];
}

// Mirroring y turns the angle into its negative, which changes the sign of sine terms and leaves
// the others alone.
void zernike_coef_flip_y(double* coef) {
  for (int k = 0; k < N; ++k)
    if (zernike_term_kind[k] == ZK_SIN) coef[k] = -coef[k];
}

namespace {
// -1 is kept as a marker; with a = 99, 10 becomes 89 and a second call brings 10 back.
int16_t mirror(int16_t v, int a) { return v == -1 ? v : int16_t(a - v); }
}  // namespace

void zernike_info_flip_y(zernikeInfo* info, int a) {
  for (auto& set : info->coef) zernike_coef_flip_y(set);
  info->center_y = mirror(info->center_y, a);
}

void zerngen_info_flip_y(zerngenInfo* gen, int a) {
  zernike_coef_flip_y(gen->coef);
  gen->center_y = mirror(gen->center_y, a);
}

// Mirroring y negates directions but not magnitudes, matching what the sign change of the sine
// coefficients does to the atan2 results.
void seidel_info_flip_y(seidelInfo* s) {
  s->tiltAng = -s->tiltAng;
  s->astigAng = -s->astigAng;
  s->comaAng = -s->comaAng;
}
