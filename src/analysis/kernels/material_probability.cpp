/*
 * Resamples a material ratio curve onto an even sigma grid, finds the knee between its two regions
 * and fits a line to each. One ProbAnalyzer serves one call: run fills the heights z_, then their
 * second derivatives d_, then a rescaled copy w_, and each stage reads the ones before it. A first
 * conic fit locates the knee, the curvature sets the outer limits, and a second conic fit inside
 * them sets the inner limits. Any stage can give up; calc_prob_info then clears the numbers but
 * still hands out the grid curve.
 */
#include "analysis/kernels/material_probability.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "analysis/kernels/error_function.h"
#include "core/errors.h"
#include "core/record_alloc.h"
#include "core/system/parallel_bands.h"

namespace {

// The guard is in percent: grid points whose ratio lies within 0.01 of 0 or 100 take the end
// heights. The 7000 points run from -3.5 to 3.499, with sigma 0 at index 3500.
constexpr double kStart = -3.5, kStep = 0.001, kDerivWidth = 0.05, kRatioGuard = 0.01;
constexpr int kGrid = 7000;

struct Line {
  double slope, offset;
};

struct Conic {
  double m1, m2, k1, k2, sx, zx;  // asymptote slopes and offsets, their crossing
};

class ProbAnalyzer {
 public:
  ProbAnalyzer(const flt_pnt2_ary* in) : z_(kGrid, 0.0), d_(kGrid, 0.0), w_(kGrid, 0.0) {
    for (int32_t i = 0; i < in->count; ++i) {
      ratio_.push_back(in->items[i].x);
      height_.push_back(in->items[i].y);
    }
  }
  static double sigma(int k) { return kStart + kStep * k; }
  double z(int k) const { return z_[k]; }

  bool run(double a, double b, probInfo* out);

 private:
  void build_curve();
  bool second_derivative();
  bool fit_conic(const std::vector<double>& y, int from, int to, Conic* c) const;
  int nearest_to_line(const std::vector<double>& y, int from, int to, double s0, double y0, double slope) const;
  int upper_plateau_limit(int K, int L) const;
  int lower_valley_limit(int K, int L) const;
  bool fit_line(int from, int to, Line* l) const;
  static int sigma_index(double x);

  std::vector<double> ratio_, height_;
  std::vector<double> z_, d_, w_;
};

void ProbAnalyzer::build_curve() {
  // j is never reset: the normal probability rises with k, so one pass over the input serves the
  // whole grid. Between 20 % at height 8 and 30 % at height 6, a ratio of 25 % gives 7.
  size_t j = 0;
  const size_t n = ratio_.size();
  for (int k = 0; k < kGrid; ++k) {
    const double g = 100 * prob_normal_cdf(sigma(k));
    if (g < kRatioGuard) {
      z_[k] = height_[0];
    } else if (g > 100 - kRatioGuard) {
      z_[k] = height_[n - 1];
    } else {
      while (j < n && ratio_[j] < g) ++j;
      if (j == 0)
        z_[k] = height_[0];
      else if (j == n)
        z_[k] = height_[n - 1];
      else {
        const double r0 = ratio_[j - 1], r1 = ratio_[j];
        z_[k] = r1 == r0 ? height_[j] : height_[j - 1] + (height_[j] - height_[j - 1]) * (g - r0) / (r1 - r0);
      }
    }
  }
}

bool ProbAnalyzer::second_derivative() {
  // 0.5 * 0.05 / 0.001 gives 25 points on each side, a window of 51.
  const int h = int(0.5 * kDerivWidth / kStep);
  const int npts = 2 * h + 1;
  if (npts < 3) {
    std::printf(" %d points in widthSecondDerivative  is not enough to fit parabola", npts);
    return false;
  }
  // Each point's fit on its own, in bands of the grid on the shared workers: the same values on
  // any number of threads.
  auto fits = [&](int32_t first, int32_t end) {
    // Starting h points in keeps the window inside the grid. Each k writes only its own d_[k], so
    // the bands need no lock; margin entries outside the bands keep their initial 0.
    for (int k = h + first; k < h + end; ++k) {
      // Parabola z = A s^2 + B s + C through the window, about the window's centre for
      // conditioning (A, the curvature, does not depend on the origin of s).
      double a[3][9] = {};
      for (int i = k - h; i <= k + h; ++i) {
        const double s = sigma(i) - sigma(k), v[3] = {s * s, s, 1};
        for (int r = 0; r < 3; ++r) {
          for (int c = 0; c < 3; ++c) a[r][c] += v[r] * v[c];
          a[r][3] += v[r] * z_[i];
        }
      }
      double x[3];
      // The second derivative of A s^2 + B s + C is 2 A; a singular fit counts as no curvature.
      d_[k] = u_gauss_solve(a, 3, x) ? 2 * x[0] : 0.0;
    }
  };
  u_parallel_bands(kGrid - 1 - 2 * h, 256, fits);
  return true;
}

// The last grid index whose sigma is strictly below x, or 0 when there is none: x = 0 gives 3499,
// not 3500. The loops correct a rounding error in the division.
int ProbAnalyzer::sigma_index(double x) {
  if (x <= sigma(0)) return 0;
  int k = int(std::ceil((x - kStart) / kStep)) - 1;
  while (k + 1 < kGrid && sigma(k + 1) < x) ++k;
  while (k > 0 && sigma(k) >= x) --k;
  return k < kGrid ? k : kGrid - 1;
}

// Least squares for A s^2 + B s v + C v^2 + D s + E = v over from..to inclusive. Keeping v on the
// right fixes the scale, which would otherwise allow the all-zero solution.
bool ProbAnalyzer::fit_conic(const std::vector<double>& y, int from, int to, Conic* c) const {
  double a[5][9] = {};
  for (int k = from; k <= to; ++k) {
    const double s = sigma(k), v = y[k], b[5] = {s * s, s * v, v * v, s, 1};
    for (int r = 0; r < 5; ++r) {
      for (int q = 0; q < 5; ++q) a[r][q] += b[r] * b[q];
      a[r][5] += b[r] * v;
    }
  }
  double x[5];
  if (!u_gauss_solve(a, 5, x)) return false;
  const double A = x[0], B = x[1], C = x[2], D = x[3];
  const double disc = B * B - 4 * A * C;
  // Only a hyperbola has two real asymptotes, and the slopes below divide by C.
  if (disc <= 0 || C == 0) return false;
  const double sq = std::sqrt(disc);
  // The slopes solve C m^2 + B m + A = 0. Putting v = m s + k into the conic and cancelling the
  // terms in s gives k = (m - D) / (B + 2 C m), which the two offsets below write out.
  c->m1 = (-B - sq) / (2 * C);
  c->m2 = (sq - B) / (2 * C);
  c->k1 = (2 * C * D + B) / (2 * C * sq) + 1 / (2 * C);
  c->k2 = 1 / (2 * C) - (2 * C * D + B) / (2 * C * sq);
  c->sx = -(c->k2 - c->k1) / (c->m2 - c->m1);
  c->zx = c->m1 * c->sx + c->k1;
  return c->sx >= sigma(0) && c->sx <= sigma(kGrid - 1);
}

// Returns an offset from `from`, not a grid index. Vertical distance is enough, because for a
// fixed slope it is proportional to the perpendicular one. The callers take a minimum at either
// end as a failure.
int ProbAnalyzer::nearest_to_line(const std::vector<double>& y, int from, int to, double s0, double y0,
                                  double slope) const {
  int best = 0;
  double bd = HUGE_VAL;
  for (int k = from; k <= to; ++k) {
    const double e = y[k] - (y0 + slope * (sigma(k) - s0));
    if (e * e < bd) {
      bd = e * e;
      best = k - from;
    }
  }
  return best;
}

// Grows a window of second derivatives away from the knee until the next value stands out from
// it by six spreads.
int ProbAnalyzer::upper_plateau_limit(int K, int L) const {
  // The window ends at K and grows from a quarter of L downward, one point at a time. With L = 400
  // it holds 100 to 399 points, so it stays within the L points before the knee.
  const int m0 = L / 4, n = int(0.75 * L);
  int first = K - m0 + 1;
  for (int i = 0; i < n; ++i) {
    first = K - m0 + 1 - i;
    const int m = m0 + i;
    // Skips an empty window and one with no value before it to test.
    if (m < 1 || first < 1) continue;
    double s1 = 0, s2 = 0;
    for (int k = first; k <= K; ++k) {
      s1 += d_[k];
      s2 += d_[k] * d_[k];
    }
    const double mu = s1 / m, spread = std::sqrt((s2 - mu * mu) / m);
    if (d_[first - 1] / spread >= 6.0) return first;
  }
  return first;
}

// The mirror image of upper_plateau_limit: the window starts at K and grows toward larger sigma,
// tested against the value after it.
int ProbAnalyzer::lower_valley_limit(int K, int L) const {
  const int m0 = L / 4, n = int(0.75 * L);
  int last = K + m0 - 1;
  for (int i = 0; i < n; ++i) {
    last = K + m0 - 1 + i;
    const int m = m0 + i;
    if (m < 1 || last + 1 >= kGrid) continue;
    double s1 = 0, s2 = 0;
    for (int k = K; k <= last; ++k) {
      s1 += d_[k];
      s2 += d_[k] * d_[k];
    }
    const double mu = s1 / m, spread = std::sqrt((s2 - mu * mu) / m);
    if (d_[last + 1] / spread >= 6.0) return last;
  }
  return last;
}

bool ProbAnalyzer::fit_line(int from, int to, Line* l) const {
  double a[2][9] = {};
  for (int k = from; k <= to; ++k) {
    const double s = sigma(k);
    a[0][0] += s * s;
    a[0][1] += s;
    a[1][0] += s;
    a[1][1] += 1;
    a[0][2] += s * z_[k];
    a[1][2] += z_[k];
  }
  double x[2];
  if (!u_gauss_solve(a, 2, x)) return false;
  *l = {x[0], x[1]};
  return true;
}

// Writes to out only after every check has passed, so a false return leaves it as it was.
bool ProbAnalyzer::run(double a, double b, probInfo* out) {
  if (ratio_.empty() || a >= b) return false;
  build_curve();
  // Median: z at sigma 0, interpolated on the grid.
  const double pos = (0 - kStart) / kStep;
  const int k0 = int(pos);
  if (k0 < 0 || k0 + 1 >= kGrid) return false;
  const double median = z_[k0] + (z_[k0 + 1] - z_[k0]) * (pos - k0);
  if (!second_derivative()) return false;
  const int c = sigma_index(a), e = sigma_index(b);
  // The conic has five coefficients; this leaves at least six points to fit them.
  if (e - c < 5) return false;
  Conic q;
  if (!fit_conic(z_, c, e, &q)) return false;
  if (!(a < q.sx && q.sx < b)) return false;
  // The mean direction of the asymptotes turned by a right angle, so the line through their
  // crossing cuts across the bend. Slopes 0 and -1 give -22.5 + 90 = 67.5 degrees, slope 2.41.
  const double knee_slope = std::tan(1.570796325 + (std::atan(q.m2) + std::atan(q.m1)) / 2);
  const int l = nearest_to_line(z_, c, e, q.sx, q.zx, knee_slope);
  if (l == 0 || l == e - c) return false;
  const int K = c + l;
  const int upl = upper_plateau_limit(K, l);
  const int lvl = lower_valley_limit(K, e - c - l);
  if (upl < 0 || lvl >= kGrid || lvl - upl < 5 || z_[upl] == z_[lvl]) return false;
  // Scales heights so that the drop between the limits equals their sigma span, which makes angles
  // comparable between surfaces. Sigma -2 to 1 with heights 9 to 3 gives f = 3 / 6 = 0.5.
  const double f = (sigma(lvl) - sigma(upl)) / (z_[upl] - z_[lvl]);
  for (int k = 0; k < kGrid; ++k) w_[k] = z_[k] * f;
  Conic r;
  if (!fit_conic(w_, upl, lvl, &r)) return false;
  if (!(sigma(upl) < r.sx && r.sx < sigma(lvl))) return false;
  int i = 0;
  while (i < kGrid && sigma(i) < r.sx) ++i;
  if (i == 0 || i == kGrid) return false;
  const double w_at = w_[i - 1] + (w_[i] - w_[i - 1]) * (r.sx - sigma(i - 1)) / kStep;
  // At a bend from plateau down to valley the curve runs below the asymptotes' crossing; a
  // crossing under the curve means it bends the other way.
  if (r.zx < w_at) return false;
  double theta = std::atan((r.m1 - r.m2) / (r.m2 * r.m1 + 1));
  if (theta < 0) theta += 3.14159265;
  theta /= 8;
  const bool first_steeper = std::fabs(r.m1) > std::fabs(r.m2);
  const double steep = first_steeper ? r.m1 : r.m2, shallow = first_steeper ? r.m2 : r.m1;
  // With falling asymptotes this tilts the steep one steeper and the shallow one flatter, so that
  // each can meet the curve on its own side of the bend.
  const double steep_slope = std::tan(std::atan(steep) - theta), shallow_slope = std::tan(std::atan(shallow) + theta);
  const int lp = nearest_to_line(w_, upl, lvl, r.sx, r.zx, shallow_slope);
  if (lp == 0 || lp == lvl - upl) return false;
  const int uv = nearest_to_line(w_, upl, lvl, r.sx, r.zx, steep_slope);
  if (uv == 0 || uv == lvl - upl) return false;
  const int lpl = upl + lp, uvl = upl + uv;
  Line plateau, valley;
  // The lines are fitted to z_, not w_, so slopes and offsets are in the input's height units.
  if (!fit_line(upl, lpl, &plateau) || !fit_line(uvl, lvl, &valley)) return false;
  out->rpq = -plateau.slope;
  out->rvq = -valley.slope;
  // Where both lines have the same height: z = -s + 10 and z = -5 s + 14 cross at 4 / 4 = 1, so
  // rmq is about 0.84.
  const double sx = (valley.offset - plateau.offset) / (plateau.slope - valley.slope);
  out->rmq = prob_normal_cdf(sx);
  out->std_upl = sigma(upl);
  out->std_lpl = sigma(lpl);
  out->std_uvl = sigma(uvl);
  out->std_lvl = sigma(lvl);
  out->hgt_upl = z_[upl] - median;
  out->hgt_lpl = z_[lpl] - median;
  out->hgt_uvl = z_[uvl] - median;
  out->hgt_lvl = z_[lvl] - median;
  out->slope1 = plateau.slope;
  out->offset1 = plateau.offset;
  out->slope2 = valley.slope;
  out->offset2 = valley.offset;
  return true;
}

void clear_results(probInfo* p) {
  p->rpq = p->rvq = p->rmq = HUGE_VAL;
  p->std_upl = p->std_lpl = p->std_uvl = p->std_lvl = HUGE_VAL;
  p->hgt_upl = p->hgt_lpl = p->hgt_uvl = p->hgt_lvl = HUGE_VAL;
  p->slope1 = p->offset1 = p->slope2 = p->offset2 = HUGE_VAL;
}

}  // namespace

double prob_normal_cdf(double sigma) {
  gammaParms p;
  u_gamma_params_init(&p);
  return (1 + u_erf(&p, 0.707106781 * sigma)) / 2;
}

// Works in place: a is destroyed, and x is written only on success. The pivot limit is absolute,
// so the scale of the equations matters.
bool u_gauss_solve(double a[][9], int n, double* x) {
  for (int col = 0; col < n; ++col) {
    int piv = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[piv][col])) piv = r;
    if (piv != col)
      for (int c = 0; c <= n; ++c) std::swap(a[piv][c], a[col][c]);
    if (std::fabs(a[col][col]) < 1e-10) return false;
    for (int r = col + 1; r < n; ++r) {
      const double f = a[r][col] / a[col][col];
      for (int c = col; c <= n; ++c) a[r][c] -= f * a[col][c];
    }
  }
  for (int r = n - 1; r >= 0; --r) {
    double s = a[r][n];
    for (int c = r + 1; c < n; ++c) s -= a[r][c] * x[c];
    x[r] = s / a[r][r];
  }
  return true;
}

int calc_prob_info(const flt_pnt2_ary* in, probInfo* out, double lo, double hi) {
  if (!in || !out) return ERR_INVALID_PARAM;
  if (lo < -3.5) lo = -3.5;
  if (hi > 3.5) hi = 3.5;
  if (lo == hi) {
    lo = -3.5;
    hi = 3.5;
  }
  ProbAnalyzer an(in);
  const bool ok = an.run(lo, hi, out);
  if (!ok) clear_results(out);
  // Releases the curve of an earlier call, so out->curve must be initialised before the first one.
  // The analyzer works on its own copy of the input.
  dm_free_flt_pnt2_ary(&out->curve);
  out->curve.count = kGrid;
  if (int err = dm_alloc_flt_pnt2_ary(&out->curve)) {
    clear_results(out);
    return err;
  }
  for (int k = 0; k < kGrid; ++k) out->curve.items[k] = {float(ProbAnalyzer::sigma(k)), float(an.z(k))};
  return ok ? 0 : ERR_CANT_CALCULATE;
}
