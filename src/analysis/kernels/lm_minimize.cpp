/*
 * lmdif1_f checks the input, allocates the work memory and runs lmdif. Each outer pass of lmdif
 * builds a Jacobian (fdjac2), factors it (qrfac) and tests the gradient; the inner loop then asks
 * lmpar for a step within the radius delta, and lmpar calls qrsolv for each trial parameter. A
 * step that reduces the residuals enough is taken and leads to a new Jacobian, otherwise the same
 * factorisation is reused with a smaller radius. The array fjac is shared throughout: first the
 * Jacobian, then the reflectors and R, finally R with qrsolv's scratch below the diagonal.
 */
#include "analysis/kernels/lm_minimize.h"

#include <algorithm>
#include <cmath>

#include "core/hooks.h"

namespace {

constexpr float kEps = kLmEpsilon;
// The smallest positive magnitude of the parameter search: the double minimum as a float.
constexpr float kDwarf = float(2.22507385852e-308);

// Euclidean norm without destructive underflow or overflow: small, intermediate and large
// components are summed separately, each scaled by its largest magnitude.
float enorm(int n, const float* x) {
  constexpr float rdwarf = 3.834e-20f, rgiant = 1.304e19f;
  float s1 = 0, s2 = 0, s3 = 0, x1max = 0, x3max = 0;
  // Dividing by n keeps the sum of n squares of intermediate components within float range.
  const float agiant = rgiant / float(n);
  for (int i = 0; i < n; ++i) {
    const float xabs = std::fabs(x[i]);
    if (xabs > rdwarf && xabs < agiant) {
      s2 += xabs * xabs;
    } else if (xabs <= rdwarf) {
      if (xabs > x3max) {
        s3 = 1 + s3 * (x3max / xabs) * (x3max / xabs);
        x3max = xabs;
      } else if (xabs != 0) {
        s3 += (xabs / x3max) * (xabs / x3max);
      }
    } else if (xabs > x1max) {
      // A new largest component rescales the sum gathered so far. For 3e19 and 4e19, s1 goes from
      // 1 to 1 + 0.75^2 = 1.5625, and the norm is 4e19 x 1.25 = 5e19.
      s1 = 1 + s1 * (x1max / xabs) * (x1max / xabs);
      x1max = xabs;
    } else {
      s1 += (xabs / x1max) * (xabs / x1max);
    }
  }
  // Next to a large component the tiny ones cannot matter, so s3 is dropped.
  if (s1 != 0) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
  if (s2 != 0) {
    // The larger of s2 and x3max is factored out so that the quotient stays bounded.
    if (s2 >= x3max) return std::sqrt(s2 * (1 + (x3max / s2) * (x3max * s3)));
    return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
  }
  return x3max * std::sqrt(s3);
}

// Matrices are column-major: element (i, j) at a[i + j * lda].
struct Mat {
  float* a;
  int lda;
  float& operator()(int i, int j) const { return a[i + j * lda]; }
};

// Fills column j from one extra evaluation with only x[j] moved. wa receives m residuals, so it
// must be the m-long work array.
void fdjac2(lm_residual_fn fcn, int m, int n, float* x, const float* fvec, Mat fjac, int* iflag, float* wa) {
  const float eps = std::sqrt(kEps);
  for (int j = 0; j < n; ++j) {
    const float temp = x[j];
    // The step is relative: x[j] = 2 gives h of about 2.98e-4.
    float h = eps * std::fabs(temp);
    if (h == 0) h = eps;
    x[j] = temp + h;
    fcn(m, n, x, wa, iflag);
    if (*iflag < 0) return;
    x[j] = temp;
    for (int i = 0; i < m; ++i) fjac(i, j) = (wa[i] - fvec[i]) / h;
  }
}

// Householder QR with column pivoting; R's diagonal in rdiag, the column norms in acnorm.
void qrfac(int m, int n, Mat a, int* ipvt, float* rdiag, float* acnorm, float* wa) {
  for (int j = 0; j < n; ++j) {
    acnorm[j] = enorm(m, &a(0, j));
    rdiag[j] = wa[j] = acnorm[j];
    ipvt[j] = j;
  }
  const int minmn = std::min(m, n);
  for (int j = 0; j < minmn; ++j) {
    // Taking the largest remaining norm pushes dependent columns to the end, which lets the
    // solvers cut the system at the first zero on the diagonal.
    int kmax = j;
    for (int k = j; k < n; ++k)
      if (rdiag[k] > rdiag[kmax]) kmax = k;
    if (kmax != j) {
      for (int i = 0; i < m; ++i) std::swap(a(i, j), a(i, kmax));
      // A one-way copy is enough: rdiag[j] is overwritten at the end of this step and wa[j] is not
      // read again.
      rdiag[kmax] = rdiag[j];
      wa[kmax] = wa[j];
      std::swap(ipvt[j], ipvt[kmax]);
    }
    float ajnorm = enorm(m - j, &a(j, j));
    if (ajnorm != 0) {
      // Matching the sign of a(j, j) makes the leading entry at least 1 after the increment, with
      // no cancellation. The column (3, 4) gives the reflector (1.6, 0.8) and the diagonal -5.
      if (a(j, j) < 0) ajnorm = -ajnorm;
      for (int i = j; i < m; ++i) a(i, j) /= ajnorm;
      a(j, j) += 1;
      for (int k = j + 1; k < n; ++k) {
        float sum = 0;
        for (int i = j; i < m; ++i) sum += a(i, j) * a(i, k);
        const float temp = sum / a(j, j);
        for (int i = j; i < m; ++i) a(i, k) -= temp * a(i, j);
        if (rdiag[k] != 0) {
          const float t = a(j, k) / rdiag[k];
          rdiag[k] *= std::sqrt(std::max(0.0f, 1 - t * t));
          // The norm is updated cheaply from the entry just eliminated; once it has fallen to
          // about 1/1500 of its last full value, cancellation has spoilt it and it is computed
          // anew.
          if (0.05f * (rdiag[k] / wa[k]) * (rdiag[k] / wa[k]) <= kEps) {
            rdiag[k] = enorm(m - j - 1, &a(j + 1, k));
            wa[k] = rdiag[k];
          }
        }
      }
    }
    rdiag[j] = -ajnorm;
  }
}

// Solves the least-squares system of R with the diagonal D appended, by Givens rotations.
void qrsolv(int n, Mat r, const int* ipvt, const float* diag, const float* qtb, float* x, float* sdiag, float* wa) {
  for (int j = 0; j < n; ++j) {
    // The new factor is built in the lower triangle and sdiag, so R above the diagonal survives; x
    // keeps R's diagonal until it is put back. This lets lmpar call again with the same r.
    for (int i = j; i < n; ++i) r(i, j) = r(j, i);
    x[j] = r(j, j);
    wa[j] = qtb[j];
  }
  for (int j = 0; j < n; ++j) {
    const int l = ipvt[j];
    if (diag[l] != 0) {
      for (int k = j; k < n; ++k) sdiag[k] = 0;
      sdiag[j] = diag[l];
      // The appended row has right-hand side 0; each rotation fills in this value and carries it
      // on.
      float qtbpj = 0;
      for (int k = j; k < n; ++k) {
        if (sdiag[k] == 0) continue;
        float sn, cs;
        // Dividing by the larger magnitude keeps the quotient within 1. For r = 3 and sdiag = 4,
        // sn = 0.8 and cs = 0.6, and the new diagonal is 5.
        if (std::fabs(r(k, k)) < std::fabs(sdiag[k])) {
          const float cotan = r(k, k) / sdiag[k];
          sn = 0.5f / std::sqrt(0.25f + 0.25f * cotan * cotan);
          cs = sn * cotan;
        } else {
          const float tn = sdiag[k] / r(k, k);
          cs = 0.5f / std::sqrt(0.25f + 0.25f * tn * tn);
          sn = cs * tn;
        }
        r(k, k) = cs * r(k, k) + sn * sdiag[k];
        const float temp = cs * wa[k] + sn * qtbpj;
        qtbpj = -sn * wa[k] + cs * qtbpj;
        wa[k] = temp;
        for (int i = k + 1; i < n; ++i) {
          const float t = cs * r(i, k) + sn * sdiag[i];
          sdiag[i] = -sn * r(i, k) + cs * sdiag[i];
          r(i, k) = t;
        }
      }
    }
    sdiag[j] = r(j, j);
    r(j, j) = x[j];
  }
  // Unknowns from the first zero diagonal on are set to 0, which avoids dividing by it.
  int nsing = n;
  for (int j = 0; j < n; ++j) {
    if (sdiag[j] == 0 && nsing == n) nsing = j;
    if (nsing < n) wa[j] = 0;
  }
  for (int k = 0; k < nsing; ++k) {
    const int j = nsing - 1 - k;
    float sum = 0;
    for (int i = j + 1; i < nsing; ++i) sum += r(i, j) * wa[i];
    wa[j] = (wa[j] - sum) / sdiag[j];
  }
  for (int j = 0; j < n; ++j) x[ipvt[j]] = wa[j];
}

// The Levenberg-Marquardt parameter for the trust region delta.
void lmpar(int n, Mat r, const int* ipvt, const float* diag, const float* qtb, float delta, float* par, float* x,
           float* sdiag, float* wa1, float* wa2) {
  // First tries the plain Gauss-Newton step (parameter 0), with the unknowns past the first zero
  // diagonal set to 0.
  int nsing = n;
  for (int j = 0; j < n; ++j) {
    wa1[j] = qtb[j];
    if (r(j, j) == 0 && nsing == n) nsing = j;
    if (nsing < n) wa1[j] = 0;
  }
  for (int k = 0; k < nsing; ++k) {
    const int j = nsing - 1 - k;
    wa1[j] /= r(j, j);
    const float temp = wa1[j];
    for (int i = 0; i < j; ++i) wa1[i] -= r(i, j) * temp;
  }
  for (int j = 0; j < n; ++j) x[ipvt[j]] = wa1[j];
  int iter = 0;
  for (int j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
  float dxnorm = enorm(n, wa2);
  float fp = dxnorm - delta;
  // A step up to 1.1 delta long is accepted as it is.
  if (fp <= 0.1f * delta) {
    *par = 0;
    return;
  }
  float parl = 0;
  // A Newton step from 0 gives a lower bound, but only for full rank, as it divides by every
  // diagonal element of R.
  if (nsing >= n) {
    for (int j = 0; j < n; ++j) {
      const int l = ipvt[j];
      wa1[j] = diag[l] * (wa2[l] / dxnorm);
    }
    for (int j = 0; j < n; ++j) {
      float sum = 0;
      for (int i = 0; i < j; ++i) sum += r(i, j) * wa1[i];
      wa1[j] = (wa1[j] - sum) / r(j, j);
    }
    const float temp = enorm(n, wa1);
    parl = ((fp / delta) / temp) / temp;
  }
  // The scaled gradient's norm over delta is the upper bound; the parameter left by the previous
  // call is then clamped between the two.
  for (int j = 0; j < n; ++j) {
    float sum = 0;
    for (int i = 0; i <= j; ++i) sum += r(i, j) * qtb[i];
    wa1[j] = sum / diag[ipvt[j]];
  }
  const float gnorm = enorm(n, wa1);
  float paru = gnorm / delta;
  if (paru == 0) paru = kDwarf / std::min(delta, 0.1f);
  *par = std::max(*par, parl);
  *par = std::min(*par, paru);
  if (*par == 0) *par = gnorm / dxnorm;
  for (;;) {
    ++iter;
    if (*par == 0) *par = std::max(kDwarf, 0.001f * paru);
    const float sp = std::sqrt(*par);
    // Appending sqrt(par) D to R adds par D^2 to the normal equations.
    for (int j = 0; j < n; ++j) wa1[j] = sp * diag[j];
    qrsolv(n, r, ipvt, wa1, qtb, x, sdiag, wa2);
    for (int j = 0; j < n; ++j) wa2[j] = diag[j] * x[j];
    dxnorm = enorm(n, wa2);
    const float temp = fp;
    fp = dxnorm - delta;
    // Stops within 10 percent of delta, after ten rounds, or when the step is already too short
    // with no positive lower bound to work from.
    if (std::fabs(fp) <= 0.1f * delta || (parl == 0 && fp <= temp && temp < 0) || iter == 10) break;
    for (int j = 0; j < n; ++j) {
      const int l = ipvt[j];
      wa1[j] = diag[l] * (wa2[l] / dxnorm);
    }
    // Uses the factor that qrsolv just left below the diagonal of r and in sdiag, not R itself.
    for (int j = 0; j < n; ++j) {
      wa1[j] /= sdiag[j];
      const float t = wa1[j];
      for (int i = j + 1; i < n; ++i) wa1[i] -= r(i, j) * t;
    }
    const float tn = enorm(n, wa1);
    const float parc = ((fp / delta) / tn) / tn;
    // Too long a step makes the current parameter a lower bound, too short a step an upper one.
    if (fp > 0) parl = std::max(parl, *par);
    if (fp < 0) paru = std::min(paru, *par);
    *par = std::max(parl, *par + parc);
  }
}

// Views into the blocks that lmdif1_f owns. fvec and wa4 hold m floats, fjac m x n, and the other
// arrays n elements.
struct LmWork {
  float *fvec, *fjac, *diag, *qtf, *wa1, *wa2, *wa3, *wa4;
  int* ipvt;
};

int lmdif(lm_residual_fn fcn, int m, int n, float* x, float ftol, float xtol, float gtol, int maxfev, float factor,
          const LmWork& w, int* nfev) {
  float *fvec = w.fvec, *diag = w.diag, *qtf = w.qtf, *wa1 = w.wa1, *wa2 = w.wa2, *wa3 = w.wa3, *wa4 = w.wa4;
  int* ipvt = w.ipvt;
  const Mat fjac{w.fjac, m};
  int info = 0, iflag = 1;
  *nfev = 0;
  fcn(m, n, x, fvec, &iflag);
  *nfev = 1;
  if (iflag < 0) return iflag;
  float fnorm = enorm(m, fvec);
  float par = 0, delta = 0, xnorm = 0;
  int iter = 1;
  for (;;) {
    iflag = 2;
    fdjac2(fcn, m, n, x, fvec, fjac, &iflag, wa4);
    *nfev += n;
    if (iflag < 0) return iflag;
    qrfac(m, n, fjac, ipvt, wa1, wa2, wa3);
    if (iter == 1) {
      // A zero column gets scale 1, since lmpar divides by diag.
      for (int j = 0; j < n; ++j) diag[j] = wa2[j] == 0 ? 1 : wa2[j];
      for (int j = 0; j < n; ++j) wa3[j] = diag[j] * x[j];
      xnorm = enorm(n, wa3);
      delta = factor * xnorm;
      if (delta == 0) delta = factor;
    }
    // Applies the reflectors to a copy of the residuals; the first n results form qtf. Each
    // diagonal entry must serve its reflector before R's diagonal replaces it.
    for (int i = 0; i < m; ++i) wa4[i] = fvec[i];
    for (int j = 0; j < n; ++j) {
      if (fjac(j, j) != 0) {
        float sum = 0;
        for (int i = j; i < m; ++i) sum += fjac(i, j) * wa4[i];
        const float temp = -sum / fjac(j, j);
        for (int i = j; i < m; ++i) wa4[i] += fjac(i, j) * temp;
      }
      fjac(j, j) = wa1[j];
      qtf[j] = wa4[j];
    }
    // The largest cosine between the residuals and a Jacobian column. Residuals that are all 0
    // leave it at 0, so a perfect start answers 4 at once.
    float gnorm = 0;
    if (fnorm != 0) {
      for (int j = 0; j < n; ++j) {
        const int l = ipvt[j];
        if (wa2[l] == 0) continue;
        float sum = 0;
        for (int i = 0; i <= j; ++i) sum += fjac(i, j) * (qtf[i] / fnorm);
        gnorm = std::max(gnorm, std::fabs(sum / wa2[l]));
      }
    }
    if (gnorm <= gtol) return 4;
    // The scales can only grow, so a column that shrinks later does not loosen the region.
    for (int j = 0; j < n; ++j) diag[j] = std::max(diag[j], wa2[j]);
    float ratio = 0;
    do {
      lmpar(n, fjac, ipvt, diag, qtf, delta, &par, wa1, wa2, wa3, wa4);
      for (int j = 0; j < n; ++j) {
        // lmpar solves for the residuals themselves, so the step is its negative.
        wa1[j] = -wa1[j];
        wa2[j] = x[j] + wa1[j];
        wa3[j] = diag[j] * wa1[j];
      }
      const float pnorm = enorm(n, wa3);
      // Until a step has been accepted, the radius is also held to the length of the step tried.
      if (iter == 1) delta = std::min(delta, pnorm);
      iflag = 1;
      fcn(m, n, wa2, wa4, &iflag);
      ++*nfev;
      if (iflag < 0) return iflag;
      const float fnorm1 = enorm(m, wa4);
      float actred = -1;
      // Falling from 10 to 8 gives 1 - 0.64 = 0.36; a norm ten times the old one or more counts as
      // -1 without being squared.
      if (0.1f * fnorm1 < fnorm) actred = 1 - (fnorm1 / fnorm) * (fnorm1 / fnorm);
      for (int j = 0; j < n; ++j) {
        wa3[j] = 0;
        // wa1 is in parameter order and R in pivot order, hence the lookup.
        const float temp = wa1[ipvt[j]];
        for (int i = 0; i <= j; ++i) wa3[i] += fjac(i, j) * temp;
      }
      const float temp1 = enorm(n, wa3) / fnorm, temp2 = std::sqrt(par) * pnorm / fnorm;
      const float prered = temp1 * temp1 + temp2 * temp2 / 0.5f;
      const float dirder = -(temp1 * temp1 + temp2 * temp2);
      ratio = prered != 0 ? actred / prered : 0;
      // A poor prediction shrinks the radius by a factor of 0.1 to 0.5 and raises par to match; a
      // good one sets it to twice the step length. In between, with par not 0, both stay.
      if (ratio <= 0.25f) {
        float temp = actred >= 0 ? 0.5f : 0.5f * dirder / (dirder + 0.5f * actred);
        if (0.1f * fnorm1 >= fnorm || temp < 0.1f) temp = 0.1f;
        delta = temp * std::min(delta, pnorm / 0.1f);
        par /= temp;
      } else if (par == 0 || ratio >= 0.75f) {
        delta = pnorm / 0.5f;
        par *= 0.5f;
      }
      // A rejected trial leaves x, fvec and fnorm alone, and the loop retries with the smaller
      // radius.
      if (ratio >= 1e-4f) {
        for (int j = 0; j < n; ++j) {
          x[j] = wa2[j];
          wa2[j] = diag[j] * x[j];
        }
        for (int i = 0; i < m; ++i) fvec[i] = wa4[i];
        xnorm = enorm(n, wa2);
        fnorm = fnorm1;
        ++iter;
      }
      const bool small_red = std::fabs(actred) <= ftol && prered <= ftol && 0.5f * ratio <= 1;
      if (small_red) info = 1;
      if (delta <= xtol * xnorm) info = info == 1 ? 3 : 2;
      if (info) return info;
      // The convergence codes 1 to 3 have already returned; among these the last match wins. The
      // budget is tested only after a trial, so a Jacobian begun just below it is completed.
      if (*nfev >= maxfev) info = 5;
      if (std::fabs(actred) <= kEps && prered <= kEps && 0.5f * ratio <= 1) info = 6;
      if (delta <= kEps * xnorm) info = 7;
      if (gnorm <= kEps) info = 8;
      if (info) return info;
    } while (ratio < 1e-4f);
  }
}

}  // namespace

int lmdif1_f(lm_residual_fn fcn, int m, int n, float* x, float tol, int* nfev) {
  int count = 0;
  if (!nfev) nfev = &count;
  *nfev = 0;
  if (n < 1 || m < n || tol < 0) return 0;
  // For m = 10 and n = 3 this is 30 + 15 + 20 + 1 = 66 floats, which the pointers below divide up
  // in order.
  const size_t floats = size_t(m) * n + 5 * size_t(n) + 2 * size_t(m) + 1;
  float* mem = static_cast<float*>(dm_alloc(floats * sizeof(float)));
  int* ipvt = static_cast<int*>(dm_alloc(size_t(n) * sizeof(int)));
  if (!mem || !ipvt) {
    dm_free(mem);
    dm_free(ipvt);
    return 0;
  }
  LmWork w;
  w.fjac = mem;
  w.fvec = w.fjac + size_t(m) * n;
  w.wa4 = w.fvec + m;
  w.diag = w.wa4 + m;
  w.qtf = w.diag + n;
  w.wa1 = w.qtf + n;
  w.wa2 = w.wa1 + n;
  w.wa3 = w.wa2 + n;
  w.ipvt = ipvt;
  int info = lmdif(fcn, m, n, x, tol, tol, 0.0f, 200 * (n + 1), 100.0f, w, nfev);
  dm_free(mem);
  dm_free(ipvt);
  // Code 8, a gradient within the working precision, is reported as the orthogonality case.
  return info == 8 ? 4 : info;
}
