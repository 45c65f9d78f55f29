/*
 * Turns the intensity signal of one pixel into fringe-phase heights and thickness by matching it
 * against a template made from averaged system signals. AccumulateSystemSignal followed by
 * FinishSystemChar, or ReadSystemChar instead, supplies the mean spectrum; SetUp turns it into
 * template, search limits and thresholds; InitThreadData then sizes the scratch arrays of a row.
 * With the pixel's samples in that row's signal array, EvaluatePixel computes merits, picks peaks
 * and refines them to a fraction of a frame. The settings and template in cta and ctaVar are
 * shared by the rows, while merits, correlations and peaks belong to one row.
 */
#include "analysis/white_light/top_surface.h"

#include <fftw3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>

#include "core/fs/whole_file.h"
#include "analysis/white_light/fda_parms.h"
#include "analysis/white_light/lin_solve.h"
#include "core/fs/dir_util.h"
#include "core/fs/replacing_file.h"
#include "core/hooks.h"
#include "core/numeric/fft.h"

namespace {

// Five merits h apart that rise twice and fall twice: a peak at p + 2h.
bool peak_of_five(const double* m, int32_t p, int32_t h) {
  // Merits 1, 3, 5, 4, 2 pass and put the peak on the 5. Each comparison is strict, so a plateau
  // such as 1, 5, 5, 4, 2 is no peak. The caller must have evaluated all five positions for the
  // current pixel.
  return m[p + h] > m[p] && m[p + 2 * h] > m[p + h] && m[p + 3 * h] < m[p + 2 * h] && m[p + 3 * h] > m[p + 4 * h];
}

constexpr double kTopTwoPi = 2 * std::numbers::pi;

// Rounding half away from zero, kept in double: the phase unwrapping steps by whole turns.
double rnd(double x) { return std::trunc(x < 0 ? x - 0.5 : x + 0.5); }
// The whole turns nearest to d, in radians; subtracting them leaves a difference of at most half a
// turn. For d = 7 this gives 6.283, leaving 0.717.
double wrap_turns(double d) { return kTopTwoPi * rnd(d / kTopTwoPi); }

}  // namespace

// ---- FftPair

bool FftPair::init(int32_t count, bool plans) {
  // Dropping the old buffer and plans first lets a pair be initialised again with another length.
  // A failed allocation leaves it empty, with n at 0.
  release();
  if (count <= 0) return false;
  buf = static_cast<double*>(fftw_malloc(sizeof(fftw_complex) * size_t(count)));
  if (!buf) return false;
  n = count;
  std::memset(buf, 0, sizeof(fftw_complex) * size_t(count));
  if (plans) {
    // Estimated plans: the transforms run twice per analysis, and a measured plan may differ from
    // one run to the next in the last bit of its results.
    std::lock_guard<std::mutex> lock(u_fft_planner_lock());
    // The buffer holds interleaved real and imaginary parts, the layout of fftw_complex. Both
    // plans work in place and are bound to this very buffer, so they must not outlive it.
    auto* c = reinterpret_cast<fftw_complex*>(buf);
    fwd = fftw_plan_dft_1d(count, c, c, FFTW_FORWARD, FFTW_ESTIMATE);
    bwd = fftw_plan_dft_1d(count, c, c, FFTW_BACKWARD, FFTW_ESTIMATE);
    if (!fwd || !bwd) {
      release();
      return false;
    }
  }
  return true;
}

// Also works on an empty pair. Destroying a plan touches FFTW's shared planner state just as
// making one does, hence the lock; a pair without plans does not take it.
void FftPair::release() {
  if (fwd || bwd) {
    std::lock_guard<std::mutex> lock(u_fft_planner_lock());
    if (fwd) fftw_destroy_plan(static_cast<fftw_plan>(fwd));
    if (bwd) fftw_destroy_plan(static_cast<fftw_plan>(bwd));
  }
  fwd = bwd = nullptr;
  if (buf) fftw_free(buf);
  buf = nullptr;
  n = 0;
}

// Conjugating before and after the forward transform gives the sum of x[j] * exp(+2 pi i j k / n),
// unscaled. The phase signs in the rest of the analysis rest on this convention. The pair must
// have been initialised with plans.
void FftPair::to_spectrum() {
  for (int32_t i = 0; i < n; ++i) buf[2 * i + 1] = -buf[2 * i + 1];
  fftw_execute(static_cast<fftw_plan>(fwd));
  for (int32_t i = 0; i < n; ++i) buf[2 * i + 1] = -buf[2 * i + 1];
}

// The inverse of to_spectrum: the kernel is exp(-2 pi i j k / n) and the sum is divided by n, so a
// round trip gives back the input. The second conjugation is folded into the factor -s.
void FftPair::to_signal() {
  for (int32_t i = 0; i < n; ++i) buf[2 * i + 1] = -buf[2 * i + 1];
  fftw_execute(static_cast<fftw_plan>(bwd));
  const double s = 1.0 / n;
  for (int32_t i = 0; i < n; ++i) {
    buf[2 * i] *= s;
    buf[2 * i + 1] *= -s;
  }
}

// ---- the system characterisation

double TopSurfaceAnalysis::AccumulateSystemSignal(const double* signal, int32_t length) {
  // Adds one signal's amplitude and unwrapped phase spectrum to the running sums and answers its
  // largest amplitude, or 0 when the signal was left out. The first signal fixes the length for
  // all later ones; the samples a longer one has beyond it are ignored.
  if (!signal || length <= 0) return 0;
  if (sysAmp.empty()) {
    const int32_t n = std::min(length, kMaxSamples);
    if (!sysFft.init(n, true)) return 0;
    cta.n_sys = n;
    pixAmp.assign(size_t(n), 0);
    pixPhase.assign(size_t(n), 0);
    sysAmp.assign(size_t(n), 0);
    sysPhase.assign(size_t(n), 0);
    sysCount = 0;
  }
  const int32_t n = cta.n_sys;
  // A shorter signal than the first one has no samples for every bin: it is left out.
  if (length < n || sysFft.n != n) return 0;
  double* b = sysFft.buf;
  for (int32_t j = 0; j < n; ++j) {
    b[2 * j] = signal[j];
    b[2 * j + 1] = 0;
  }
  sysFft.to_spectrum();
  const int32_t half = n / 2;
  for (int32_t k = 0; k < n; ++k) {
    if (k > half) {
      b[2 * k] = b[2 * k + 1] = 0;
      continue;
    }
    // A cosine of amplitude A puts A * n / 2 into its bin, so the factor 2 / n makes the bin's
    // magnitude A itself. The bins above the middle mirror the lower ones for a real signal and
    // are cleared.
    const double f = (k & 1 ? -2.0 : 2.0) / n;  // the odd bins turn: time origin at sample n/2
    b[2 * k] *= f;
    b[2 * k + 1] *= f;
  }
  int32_t peak = -1;
  double top = 0;
  for (int32_t k = 0; k <= half; ++k) {
    pixAmp[size_t(k)] = std::hypot(b[2 * k], b[2 * k + 1]);
    pixPhase[size_t(k)] = std::atan2(b[2 * k + 1], b[2 * k]);
    if (pixAmp[size_t(k)] > top) {
      top = pixAmp[size_t(k)];
      peak = k;
    }
  }
  // No bin rose above zero, as for an all-zero signal: it is not counted, so the averages are not
  // diluted.
  if (peak < 0) return 0;
  // Unwraps outwards from the strongest bin, each bin moved by whole turns to within half a turn
  // of its neighbour. After 3.0 a phase of -3.0 becomes 3.283. Without this the phases of
  // different signals could not be averaged, as the same angle might enter a turn apart.
  for (int32_t k = peak + 1; k <= half; ++k)
    pixPhase[size_t(k)] -= wrap_turns(pixPhase[size_t(k)] - pixPhase[size_t(k - 1)]);
  for (int32_t k = peak - 1; k >= 0; --k)
    pixPhase[size_t(k)] -= wrap_turns(pixPhase[size_t(k)] - pixPhase[size_t(k + 1)]);
  ++sysCount;
  for (int32_t k = 0; k <= half; ++k) {
    sysAmp[size_t(k)] += pixAmp[size_t(k)];
    sysPhase[size_t(k)] += pixPhase[size_t(k)];
  }
  return top;
}

// Turns the sums into means, in place, so it is to be called once, after the last signal. Answers
// true on failure, here when no signal was counted. sysCount is kept, because writing the
// characterisation requires it to be above zero.
bool TopSurfaceAnalysis::FinishSystemChar() {
  if (sysCount < 1) return true;
  for (int32_t k = 0; k <= cta.n_sys / 2; ++k) {
    sysAmp[size_t(k)] /= sysCount;
    sysPhase[size_t(k)] /= sysCount;
  }
  return false;
}

// ---- set-up

bool TopSurfaceAnalysis::BuildTemplate() {
  // Fills ctaVar, the search limits and cta.k0 from the mean spectrum, with sysFft.buf as working
  // space. Unlike SetUp, which calls it, it answers false on failure: a band of fewer than two
  // bins, or no memory for the template.
  const int32_t N = cta.n_sys;
  const double G = cta.grayMax;
  const double* A = sysAmp.data();
  const double* phi = sysPhase.data();
  // 1. The band.
  const int32_t lo = int32_t(rnd(N * cta.bandEdge / 2)), hi = int32_t(rnd((1 - cta.bandEdge) * N / 2));
  // bandEdge is the share of the half spectrum ignored at either end. With N = 256 and bandEdge =
  // 0.1 the search runs from bin 13 (12.8 rounded) to bin 115 (115.2 rounded).
  double amax = 0;
  for (int32_t k = lo; k <= hi; ++k) amax = std::max(amax, A[k]);
  const double thr = cta.bandThreshold * amax;
  for (int32_t k = lo; k <= hi; ++k)
    if (A[k] > thr) {
      cta.kMin = k;
      break;
    }
  for (int32_t k = hi; k >= cta.kMin && k >= lo; --k)
    if (A[k] > thr) {
      cta.kMax = k;
      break;
    }
  if (!cta.flagRectWindow) cta.bandExtend *= 2;
  // The band's width is rounded to an even count, then widened on both sides. For kMin = 40, kMax
  // = 61 and bandExtend at 1 here, width is 22 and ext is 5.5 rounded to 6, giving 34 to 67 as far
  // as lo and hi allow.
  const int32_t width = 2 * int32_t(std::trunc((cta.kMax - cta.kMin) * 0.5 + 0.5));
  const int32_t ext = int32_t(rnd(width * cta.bandExtend / 4));
  cta.kMin = std::max(cta.kMin - ext, lo);
  cta.kMax = std::min(cta.kMax + ext, hi);
  if (cta.kMin >= cta.kMax) return false;
  // 2, 3. The phase's straight line over the band, weighted by the power.
  double sw = 0, swk = 0, swk2 = 0, swp = 0, swkp = 0;
  // A weighted straight-line fit of phase against wavenumber K. Weighting by squared amplitude
  // keeps weak bins, whose phase is mostly noise, from tilting the line.
  for (int32_t k = cta.kMin; k <= cta.kMax; ++k) {
    const double K = kTopTwoPi * k / (N * cta.scanStep), w = A[k] * A[k];
    sw += w;
    swk += w * K;
    swk2 += w * K * K;
    swp += w * phi[k];
    swkp += w * K * phi[k];
  }
  // This is the usual determinant with its sign reversed; the numerator of s is reversed too, so
  // the slope comes out right. A zero determinant falls back to a flat line.
  const double den = swk * swk - swk2 * sw;
  const double s = den != 0 ? (swp * swk - sw * swkp) / den : 0;
  const double c = sw != 0 ? (swp - s * swk) / sw : 0;
  const int32_t bins = cta.kMax - cta.kMin + 1;
  std::vector<double> psi(static_cast<size_t>(bins));
  double mean = 0;
  for (int32_t k = cta.kMin; k <= cta.kMax; ++k) {
    // The slope of the phase is a shift in time. Taking the line out moves the template onto
    // sample N/2, wherever the measured signals had their fringes, and leaves only the system's
    // own phase distortion.
    psi[size_t(k - cta.kMin)] = phi[k] - (s * kTopTwoPi * k / (N * cta.scanStep) + c);
    mean += psi[size_t(k - cta.kMin)];
  }
  // Only whole turns of the mean are removed, so the sines and cosines taken of psi below stay the
  // same apart from rounding.
  mean /= bins;
  for (double& v : psi) v -= wrap_turns(mean);
  // 4, 5. The template signal about sample N/2.
  double* b = sysFft.buf;
  // Only bins of the lower half are filled, so the signal comes out complex: its real part is the
  // fringe pattern and its magnitude the envelope. The alternating sign below puts the time origin
  // back at sample N/2, matching AccumulateSystemSignal.
  std::memset(b, 0, sizeof(double) * 2 * size_t(N));
  for (int32_t k = cta.kMin; k <= cta.kMax; ++k) {
    const double sign = k & 1 ? -1.0 : 1.0, p = psi[size_t(k - cta.kMin)];
    b[2 * k] = sign * A[k] * std::cos(p);
    b[2 * k + 1] = sign * A[k] * std::sin(p);
  }
  sysFft.to_signal();
  std::vector<double> xr(static_cast<size_t>(N)), xi(static_cast<size_t>(N)), env(static_cast<size_t>(N));
  for (int32_t j = 0; j < N; ++j) {
    // Multiplying by N undoes the scaling in to_signal, so the template is the plain sum of its
    // spectral components.
    xr[size_t(j)] = b[2 * j] * N;
    xi[size_t(j)] = b[2 * j + 1] * N;
    env[size_t(j)] = std::hypot(xr[size_t(j)], xi[size_t(j)]);
  }
  // 6. Its extent.
  TopSurfaceTemplate& v = ctaVar;
  // A width of 10 or more is taken as given, a smaller one means measuring the envelope. For N =
  // 256 and width 40 the extent is 128 to 167 with flagCentreTemplate and 109 to 148 without. The
  // second limit on zmin matters when the width equals N: it brings the start from 1 back to 0.
  if (cta.templateWidth >= 10) {
    v.zwidth = std::min(cta.templateWidth, N);
    v.zmin = cta.flagCentreTemplate ? std::min(N / 2, N - v.zwidth) : (N - v.zwidth) / 2 + 1;
    v.zmin = std::min(v.zmin, N - v.zwidth);
    v.zmax = v.zmin + v.zwidth - 1;
  } else {
    // The extent runs from the first to the last sample whose envelope exceeds a share of its
    // maximum; envelopeEdge leaves out samples at both ends of the period, where the circular
    // transform wraps round.
    const int32_t elo = int32_t(rnd(cta.envelopeEdge * N)), ehi = int32_t(rnd((1 - cta.envelopeEdge) * N));
    double emax = 0;
    for (int32_t j = elo; j <= ehi && j < N; ++j) emax = std::max(emax, env[size_t(j)]);
    const double et = cta.patternThreshold * emax;
    v.zmin = ehi;
    for (int32_t j = elo; j <= ehi && j < N; ++j)
      if (env[size_t(j)] > et) {
        v.zmin = j;
        break;
      }
    v.zmax = elo;
    for (int32_t j = std::min(ehi, N - 1); j >= v.zmin; --j)
      if (env[size_t(j)] > et) {
        v.zmax = j;
        break;
      }
    // When no sample passes the threshold, zmin and zmax still hold their crossed starting values;
    // this reduces the extent to a single sample.
    if (v.zmax < v.zmin) v.zmax = v.zmin;
    v.zwidth = v.zmax - v.zmin + 1;
  }
  // 7. Where the template fits in a signal of n_ex frames. A template that starts after the
  // middle sample would put the first position before frame 1: the search then starts there.
  cta.leftLimit = std::max(N / 2 - v.zmin + 1, 1);
  // A template at position pos covers frames pos + zmin - N/2 to pos + zmax - N/2. With N = 256,
  // zmin = 109, zmax = 148 and 200 frames the limits are 20 and 179: the first position starts at
  // frame 1, the last ends at frame 199.
  cta.rightLimit = N / 2 + cta.n_ex - v.zmax - 1;
  if (cta.flagDebug) {
    tb_printf("cta.leftLimit=%d\n", cta.leftLimit);
    tb_printf("cta.rightLimit=%d\n", cta.rightLimit);
    tb_printf("ctaVar.zmin=%d\n", v.zmin);
    tb_printf("ctaVar.zmax=%d\n", v.zmax);
    tb_printf("ctaVar.zwidth=%d ave=%lf\n", v.zwidth, (v.zmin + v.zmax) * 0.5);
    tb_printf("cta.n_sys=%d\n", cta.n_sys);
    tb_printf("cta.n_ex=%d\n", cta.n_ex);
    tb_printf("zmin=%d zmax=%d zwidth=%d\n", v.zmin, v.zmax, v.zwidth);
  }
  // 9. The least-squares template has a peak magnitude of 1.
  if (cta.LSQ) {
    double m = 0;
    for (int32_t j = v.zmin; j <= v.zmax; ++j)
      m = std::max(m, xr[size_t(j)] * xr[size_t(j)] + xi[size_t(j)] * xi[size_t(j)]);
    if (m > 0) {
      const double r = std::sqrt(m);
      for (int32_t j = v.zmin; j <= v.zmax; ++j) {
        xr[size_t(j)] /= r;
        xi[size_t(j)] /= r;
      }
    }
  }
  // 10. The window.
  std::vector<double> w(static_cast<size_t>(N), 0.0);
  double w2 = 0;
  for (int32_t j = v.zmin; j <= v.zmax; ++j) {
    // A Hann window, 0 at both ends of the extent and 1 in its middle. An extent of one sample
    // gets weight 1, as the cosine's argument would otherwise be 0 / 0.
    w[size_t(j)] = cta.flagRectWindow || v.zmax == v.zmin
                       ? 1.0
                       : 0.5 - 0.5 * std::cos(kTopTwoPi * (j - v.zmin) / double(v.zmax - v.zmin));
    w2 += w[size_t(j)] * w[size_t(j)];
  }
  v.windowEnergy = G * G / 4 * w2;
  // 11. The normal matrix of s ~ a + Re((b + i c)(E + i F)) and its inverse.
  double* rows[3] = {v.lsqInverse[0], v.lsqInverse[1], v.lsqInverse[2]};
  std::memset(v.lsqMatrix, 0, sizeof v.lsqMatrix);
  for (int32_t j = v.zmin; j <= v.zmax; ++j) {
    const double E = xr[size_t(j)], F = xi[size_t(j)], ww = w[size_t(j)];
    // The model written out is a + b * E - c * F, hence the minus signs in the third column. The
    // rows are the sums against 1, E and F, in the order in which meritAt gathers s1, se and sf,
    // so the inverse times those sums gives a, b and c.
    const double m[3][3] = {{1, E, -F}, {E, E * E, -E * F}, {F, E * F, -F * F}};
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 3; ++q) v.lsqMatrix[r][q] += ww * m[r][q];
  }
  double a[3][3];
  // The solver gets a copy, which keeps lsqMatrix whole. The identity goes in through rows, which
  // point into lsqInverse, so the solution lands there.
  std::memcpy(a, v.lsqMatrix, sizeof a);
  double* arows[3] = {a[0], a[1], a[2]};
  for (int r = 0; r < 3; ++r)
    for (int q = 0; q < 3; ++q) v.lsqInverse[r][q] = r == q;
  (void)fi_lin_solve(arows, 3, rows, 3);
  // 12-15. The weighted template, its samples and its energy.
  v.weights.assign(size_t(v.zwidth), 0);
  for (int32_t m = 0; m < v.zwidth; ++m) v.weights[size_t(m)] = w[size_t(v.zmin + m)];
  std::vector<double> yr(static_cast<size_t>(N), 0.0), yi(static_cast<size_t>(N), 0.0);
  double mr = 0, mi = 0, energy = 0;
  for (int32_t j = v.zmin; j <= v.zmax; ++j) {
    yr[size_t(j)] = w[size_t(j)] * xr[size_t(j)];
    yi[size_t(j)] = w[size_t(j)] * xi[size_t(j)];
    mr += yr[size_t(j)];
    mi += yi[size_t(j)];
    energy += yr[size_t(j)] * yr[size_t(j)] + yi[size_t(j)] * yi[size_t(j)];
  }
  mr /= v.zwidth;
  mi /= v.zwidth;
  // No plans are needed: the pair serves only as an interleaved buffer for the template samples.
  if (v.templateFft.n != v.zwidth && !v.templateFft.init(v.zwidth, false)) return false;
  v.offset = v.zmin - N / 2;
  for (int32_t m = 0; m < v.zwidth; ++m) {
    const size_t j = size_t(v.zmin + m);
    // For the correlation the mean of the weighted template is removed, so a constant background
    // in the signal sums to zero. The least-squares fit has the background as an unknown of its
    // own and applies the window through weights, so it takes the template unweighted.
    v.templateFft.buf[2 * m] = cta.LSQ ? xr[j] : yr[j] - mr;
    v.templateFft.buf[2 * m + 1] = cta.LSQ ? xi[j] : yi[j] - mi;
  }
  v.templateEnergy = energy;
  // 16. The central wavenumber, from the phase slope of the template's autocorrelation at its
  // middle.
  for (int32_t j = 0; j < N; ++j) {
    b[2 * j] = yr[size_t(j)];
    b[2 * j + 1] = yi[size_t(j)];
  }
  sysFft.to_spectrum();
  for (int32_t k = 0; k < N; ++k) {
    const double re = b[2 * k] / N, im = b[2 * k + 1] / N;
    // The power spectrum with alternating signs transforms into the autocorrelation centred on
    // sample N/2, so the three samples around N/2 are its middle.
    b[2 * k] = (k & 1 ? -1.0 : 1.0) * (re * re + im * im);
    b[2 * k + 1] = 0;
  }
  sysFft.to_signal();
  auto phase = [b, N](int32_t j) { return std::atan2(b[2 * j + 1] * N, b[2 * j] * N); };
  const double p0 = phase(N / 2 - 1);
  double p1 = phase(N / 2);
  p1 -= wrap_turns(p1 - p0);
  double p2 = phase(N / 2 + 1);
  p2 -= wrap_turns(p2 - p1);
  // With the kernel of to_signal the phase falls as the sample index rises, so p0 - p2 is positive
  // for a usable template. Phases 1.571, 0 and -1.571 give k0 = 1.571 / scanStep, that is four
  // frames per fringe.
  cta.k0 = (p0 - p2) / (2 * cta.scanStep);
  return true;
}

// Derives the acceptance limits from minMod. For grayMax = 255 and minMod = 0.02 the fringe
// amplitude must reach 2.55 grey levels: the least-squares limit is 2.55 squared, 6.5025, and the
// usual prescan limit four times that, 26.01, because prescanValue yields four times the squared
// amplitude.
void TopSurfaceAnalysis::SetThresholds() {
  TopSurfaceTemplate& v = ctaVar;
  v.templateEnergyPerFrame = v.templateEnergy / cta.n_ex;
  v.windowEnergyPerFrame = v.windowEnergy / cta.n_ex;
  v.corrScale = 2.0 / cta.n_ex;
  const double e = v.windowEnergyPerFrame * v.templateEnergyPerFrame;
  // With no energy in window or template the scale is 0, so merits become 0 instead of dividing by
  // zero.
  v.meritScale = e > 0 ? 1 / e : 0;
  const double G = cta.grayMax, m2 = cta.minMod * cta.minMod;
  // Another phase step than 3 or 8 frames per quarter is taken as the usual quarter fringe.
  double d = G * G;
  if (cta.FlagIncrement == 3) d = 1.5 * G * G;
  if (cta.FlagIncrement == 8) d = std::pow(2 * G * std::sin(3 * std::numbers::pi / 8), 2);
  v.MinModGL = d * m2;
  v.MinMod2 = cta.LSQ ? G * G / 4 * m2 : m2;
}

// Answers true on failure. It needs a finished or loaded characterisation, and must run before
// InitThreadData and EvaluatePixel, which depend on n_ex and the limits set here.
bool TopSurfaceAnalysis::SetUp(int32_t n_ex) {
  if (n_ex < 8 || n_ex >= kMaxSamples || cta.n_sys < 8 || int32_t(sysAmp.size()) < cta.n_sys ||
      int32_t(sysPhase.size()) < cta.n_sys || !(cta.scanStep > 0))
    return true;
  // After ReadSystemChar the spectrum is present but no transform of its length need exist yet, so
  // it is made here.
  if (sysFft.n != cta.n_sys && !sysFft.init(cta.n_sys, true)) return true;
  // Must be set before BuildTemplate, which computes rightLimit from it.
  cta.n_ex = n_ex;
  if (!BuildTemplate()) return true;
  // The fringe length below divides by k0, and a negative value would turn the height scale round.
  if (!(std::isfinite(cta.k0) && cta.k0 > 0)) return true;
  cta.framesPerFringe = kTopTwoPi / (cta.scanStep * cta.k0);
  cta.roundedFrames = cta.flagCentreTemplate ? int32_t(std::trunc(cta.framesPerFringe + 0.5)) : 0;
  cta.phaseStep = kTopTwoPi / cta.framesPerFringe;
  // For a phase step d between frames, the difference of the frames one step either side of the
  // centre carries a factor 2 sin d, and the second difference over two steps a factor 2 (1 - cos
  // 2d). These constants cancel all but the 2 in each. A quarter-fringe step gives 1 and 1/4.
  cta.prescanC1 = 1 / std::pow(std::sin(cta.phaseStep), 2);
  cta.prescanC2 = 1 / std::pow(1 - std::cos(2 * cta.phaseStep), 2);
  // Thickness is computed in radians of fringe phase, so the floor of 1e-6 in the unit of scanStep
  // is multiplied by k0.
  cta.minThick = 1e-6 * cta.k0;
  SetThresholds();
  return false;
}

// Answers true on success. Call it after SetUp, as the arrays take their length from n_ex and a
// row already filled is left as it is. The vector grows without a lock, so the rows must exist
// before several threads evaluate pixels.
bool TopSurfaceAnalysis::InitThreadData(int32_t row) {
  if (row < 0 || row > 255) return false;
  while (int32_t(threadData.size()) <= row) threadData.push_back(std::make_unique<TopSurfaceThreadData>());
  TopSurfaceThreadData& t = *threadData[size_t(row)];
  if (!t.merit.empty()) return true;
  const size_t n = size_t(std::max(cta.n_ex, 1));
  if (!t.corr.init(int32_t(n), false)) return false;
  // A non-empty merit array marks the row as ready, so it is filled after the correlation buffer:
  // had that failed, EvaluatePixel would still refuse the row.
  t.merit.assign(n, 0);
  t.meritTrim.assign(n, 0);
  t.signal.assign(n, 0);
  t.lsqInten.assign(n, -1);
  t.flags.assign(n, 0);
  return true;
}

// Bounds for the lower peak's merit relative to the top peak's. They are given as modulation
// ratios and squared, as the correlation merit grows with the square of the modulation: 0.5 and
// 1.5 become 0.25 and 2.25. The two may come in either order.
void TopSurfaceAnalysis::setSecondPeakLogic(int32_t flag, double lo, double hi) {
  cta.useSecondPeakLogic = flag;
  if (flag) {
    cta.secondMin2 = std::min(lo * lo, hi * hi);
    cta.secondMax2 = std::max(lo * lo, hi * hi);
  } else {
    cta.secondMin2 = 0;
    cta.secondMax2 = 1000;
  }
}

// ---- evaluation

// Four times the squared fringe amplitude about frame pos; 0 where the five frames it reads do
// not all lie in the signal.
double TopSurfaceAnalysis::prescanValue(const double* s, int32_t pos) const {
  if (pos < 2 || pos + 2 >= cta.n_ex) return 0;
  // A constant background cancels in both differences. With a quarter-fringe step the frames 90,
  // 100, 110, 100, 90 give a = 40 and b = 0, so the result is 1600 / 4 = 400, four times the
  // squared amplitude of 10.
  const double a = 2 * s[pos] - s[pos - 2] - s[pos + 2], b = s[pos - 1] - s[pos + 1];
  return cta.prescanC2 * a * a + cta.prescanC1 * b * b;
}

// The merit at a position the prescan flagged; an unflagged one is cleared and not accepted.
bool TopSurfaceAnalysis::flaggedMeritAt(TopSurfaceThreadData& t, int32_t pos) const {
  if (t.flags[size_t(pos)]) return meritAt(t, pos);
  t.merit[size_t(pos)] = 0;
  t.corr.buf[2 * pos] = t.corr.buf[2 * pos + 1] = 0;
  return false;
}

// The merit at one position; true when accepted.
bool TopSurfaceAnalysis::meritAt(TopSurfaceThreadData& t, int32_t pos) const {
  // Stores merit, complex correlation and fitted background for pos, zeroing merit and correlation
  // when the position is rejected. pos must lie between leftLimit and rightLimit, otherwise the
  // template would reach outside the signal.
  const TopSurfaceTemplate& v = ctaVar;
  const double* s = t.signal.data() + pos + v.offset;
  const double* T = v.templateFft.buf;
  double* corr = t.corr.buf + 2 * pos;
  if (!cta.LSQ) {
    double c = 0, d = 0;
    for (int32_t m = 0; m < v.zwidth; ++m) {
      c += s[m] * T[2 * m];
      d += s[m] * T[2 * m + 1];
    }
    c *= v.corrScale;
    // The minus sign correlates with the conjugate of the template; PeakPhase relies on the
    // resulting direction of the phase.
    d *= -v.corrScale;
    t.lsqInten[size_t(pos)] = -1;
    const double u = (c * c + d * d) * v.meritScale;
    if (u >= v.MinMod2) {
      corr[0] = c;
      corr[1] = d;
      t.merit[size_t(pos)] = u;
      return true;
    }
    corr[0] = corr[1] = 0;
    t.merit[size_t(pos)] = 0;
    return false;
  }
  const double* w = v.weights.data();
  // Starting at 1 instead of 0 keeps the residual in the divisor below away from zero when the fit
  // is perfect.
  double vv = 1, s1 = 0, se = 0, sf = 0;
  for (int32_t m = 0; m < v.zwidth; ++m) {
    const double ws = w[m] * s[m];
    vv += ws * s[m];
    s1 += ws;
    se += ws * T[2 * m];
    sf += ws * T[2 * m + 1];
  }
  const auto& I = v.lsqInverse;
  const double a = I[0][0] * s1 + I[0][1] * se + I[0][2] * sf;
  const double b = I[1][0] * s1 + I[1][1] * se + I[1][2] * sf;
  const double c = I[2][0] * s1 + I[2][1] * se + I[2][2] * sf;
  const double u = b * b + c * c;
  // The fitted background is kept for rejected positions as well.
  t.lsqInten[size_t(pos)] = a;
  if (u >= v.MinMod2) {
    corr[0] = b;
    corr[1] = c;
    // At the least-squares solution this is 1 plus the weighted squared misfit. A squared
    // amplitude of 400 with a misfit of 99 gives a merit of 4, with no misfit 400, so a good fit
    // counts as well as a strong fringe.
    const double r = vv - a * s1 - b * se + c * sf;
    t.merit[size_t(pos)] = r != 0 ? u / r : 0;
    return true;
  }
  corr[0] = corr[1] = 0;
  t.merit[size_t(pos)] = 0;
  return false;
}

TopSurfaceAnalysis::Range TopSurfaceAnalysis::PreScan(TopSurfaceThreadData& t, int32_t h) const {
  if (cta.FlagIncrement != 4) {
    tb_printf("Pre scan for FlagIncrement != 4 needs to be finished\n");
    for (int32_t pos = cta.leftLimit; pos <= cta.rightLimit; pos += h) t.flags[size_t(pos)] = 1;
    return {cta.leftLimit, cta.rightLimit, -1};
  }
  // Starts as an empty range, first beyond last, and stays so when no position is flagged; the
  // callers rely on that.
  Range r{cta.n_ex, 0, -1};
  double top = 0;
  bool any = false;
  for (int32_t pos = cta.leftLimit; pos <= cta.rightLimit; pos += h) {
    const double p = prescanValue(t.signal.data(), pos);
    const bool f = p > ctaVar.MinModGL;
    t.flags[size_t(pos)] = f;
    if (f) {
      r.first = std::min(r.first, pos);
      r.last = std::max(r.last, pos);
    }
    // raw follows the strongest prescan value whether or not it passed the threshold, so a pixel
    // without a peak can still report where its intensity is best read.
    if (!any || p > top) {
      top = p;
      r.raw = pos;
      any = true;
    }
  }
  // As the value is four times the squared amplitude, 72 corresponds to an amplitude of about 4.2
  // grey levels; below that no intensity position is offered.
  if (top < 72) r.raw = -1;
  return r;
}

// Fills merit and correlation for the whole signal and leaves meritTrim non-zero only at local
// maxima, which is what FindPeak searches and SuppressPeak erases.
void TopSurfaceAnalysis::Merit(TopSurfaceThreadData& t, bool prescan, int32_t h) const {
  const int32_t L = cta.leftLimit, R = cta.rightLimit;
  Range r{L, R, -1};
  // The hold-point dump prints by flag for every frame, so old flags must go; otherwise just the
  // positions visited matter, and those are rewritten.
  if (t.holdPoint >= 0) std::fill(t.flags.begin(), t.flags.end(), uint8_t(0));
  if (prescan) {
    r = PreScan(t, h);
  } else {
    for (int32_t pos = L; pos <= R; ++pos) t.flags[size_t(pos)] = 1;
  }
  // Every position outside the range visited is cleared too: the steps after this read merits
  // beside the range, which must not be those of an earlier pixel.
  for (int32_t pos = r.last + 1; pos < cta.n_ex; ++pos) {
    t.meritTrim[size_t(pos)] = 0;
    t.merit[size_t(pos)] = 0;
    t.corr.buf[2 * pos] = t.corr.buf[2 * pos + 1] = 0;
  }
  int32_t run = 0;
  const int32_t start = std::min(r.last, R);
  for (int32_t pos = start; pos >= r.first; pos -= h) {
    t.meritTrim[size_t(pos)] = 0;
    run = flaggedMeritAt(t, pos) ? run + 1 : 0;
    // The scan runs downwards, so after five accepted positions in a row the peak lies two steps
    // above the current one. With h = 1 a peak at 58 is recorded when 56 has been evaluated. A
    // rejected position restarts the count.
    if (run > 4) {
      const double* m = t.merit.data();
      if (peak_of_five(m, pos, h))
        t.meritTrim[size_t(pos + 2 * h)] = m[pos + 2 * h];
    }
  }
  // For an empty prescan range this starts at the last frame and clears the whole signal. Below
  // the search range meritTrim is never set, so it needs no clearing there.
  for (int32_t pos = std::min(r.first, cta.n_ex) - 1; pos >= 0; --pos) {
    if (pos > L - h) t.meritTrim[size_t(pos)] = 0;
    t.merit[size_t(pos)] = 0;
    t.corr.buf[2 * pos] = t.corr.buf[2 * pos + 1] = 0;
  }
  if (!prescan)
    for (int32_t pos = r.first; pos <= r.last; ++pos)
      if (t.merit[size_t(pos)] < ctaVar.MinMod2) t.meritTrim[size_t(pos)] = 0;
}

// The quick path for the top surface: scans down from the top and stops at the first peak,
// answering its frame or 0. Without a peak, intenPosition keeps the prescan's strongest frame, or
// -1.
int32_t TopSurfaceAnalysis::MeritInLineWithPeak(TopSurfaceThreadData& t, int32_t* intenPosition) const {
  if (cta.LSQ) tb_printf("ERROR Called MeritInLineWithPeak in LSQ mode.\n");
  const int32_t h = step();
  if (t.holdPoint >= 0) std::fill(t.flags.begin(), t.flags.end(), uint8_t(0));
  const Range r = PreScan(t, h);
  *intenPosition = r.raw;
  // 0 can stand for no peak, as leftLimit is at least 1 and a peak lies two steps above the lowest
  // position evaluated.
  if (r.last < r.first) return 0;
  int32_t run = 0;
  for (int32_t pos = r.last; pos >= r.first; pos -= h) {
    run = flaggedMeritAt(t, pos) ? run + 1 : 0;
    if (run > 4) {
      const double* m = t.merit.data();
      if (peak_of_five(m, pos, h)) {
        *intenPosition = pos + 2 * h;
        // Merits further down still belong to an earlier pixel. FinePeak and PeakPhase read just
        // one step either side of the peak, and those positions have been evaluated.
        return pos + 2 * h;
      }
    }
  }
  return 0;
}

// The least-squares counterpart moves frame by frame and prescans as it goes. When it finds
// nothing it leaves intenPosition as the caller set it.
int32_t TopSurfaceAnalysis::MeritLsqInLineWithPeak(TopSurfaceThreadData& t, int32_t* intenPosition) const {
  int32_t run = 0;
  const double* m = t.merit.data();
  for (int32_t i = cta.rightLimit; i >= cta.leftLimit; --i) {
    // With flagCentreTemplate the signal is tested about one fringe above the position, otherwise
    // at the position itself. A skipped position keeps an old merit, so the run must restart for
    // the five compared merits to be fresh.
    if (!(prescanValue(t.signal.data(), i + cta.roundedFrames) > ctaVar.MinModGL)) {
      run = 0;
      continue;
    }
    run = meritAt(t, i) ? run + 1 : 0;
    if (run > 4 && peak_of_five(m, i, 1)) {
      *intenPosition = i + 2;
      return i + 2;
    }
  }
  return 0;
}

// Answers a frame, or 0 for none. Peak mode 1 takes the first peak from the top of the scan, mode
// 0 the largest, with the higher frame winning a tie.
int32_t TopSurfaceAnalysis::FindPeak(const TopSurfaceThreadData& t) const {
  const int32_t h = step(), L = cta.leftLimit;
  // The last but one grid position: a peak needs neighbours on both sides. For L = 20, rightLimit
  // = 179 and h = 4 the grid ends at 176 and the search starts at 172.
  const int32_t e = L + h * ((cta.rightLimit - L) / h - 1);
  int32_t best = 0;
  double top = 0;
  for (int32_t p = e; p > L; p -= h) {
    const double v = t.meritTrim[size_t(p)];
    if (cta.peakMode == 1) {
      if (v > 0) return p;
    } else if (cta.peakMode == 0 && v > 0 && v > top) {
      top = v;
      best = p;
    }
  }
  return best;
}

// Erases the flanks around a found peak from meritTrim so that the next FindPeak answers a
// different surface. merit itself stays untouched, since FinePeak still needs it.
void TopSurfaceAnalysis::SuppressPeak(TopSurfaceThreadData& t, int32_t p, int32_t q) const {
  const int32_t h = step(), L = cta.leftLimit;
  const int32_t e = L + h * ((cta.rightLimit - L) / h - 1);
  const double* m = t.merit.data();
  int32_t k = p;
  for (; k < e; k += h) {
    // The walk ends when the next merit is below neither of the last two, so a single ripple does
    // not stop it: in 9, 7, 8, 5 it passes the 8, which is still under the 9.
    if (!(m[k + h] < m[k]) && !(m[k + h] < m[k - h])) break;
    t.meritTrim[size_t(k)] = 0;
  }
  // If the flank ended early, positions up to q / 2 from the peak are erased as well.
  // EvaluatePixel passes half the template width, so this reaches about a quarter of that width,
  // where side fringes of the same surface can sit.
  if (k < p + q / 2 && p + q / 2 < e)
    for (int32_t j = k; j < p + q / 2; j += h) t.meritTrim[size_t(j)] = 0;
  k = p - h;
  for (; k > L; k -= h) {
    if (!(m[k - h] < m[k]) && !(m[k - h] < m[k + h])) break;
    t.meritTrim[size_t(k)] = 0;
  }
  if (p - q / 2 < k && p - q / 2 > L)
    for (int32_t j = k; j > p - q / 2; j -= h) t.meritTrim[size_t(j)] = 0;
}

// The vertex of a parabola through the peak and its neighbours. Merits 4, 6, 5 with h = 1 give d =
// -3 and a shift of (4 - 5) / -6, about 0.17 frames towards the larger neighbour.
double TopSurfaceAnalysis::FinePeak(const TopSurfaceThreadData& t, int32_t p) const {
  const int32_t h = step();
  // The parabola's right point must lie in the signal too.
  const int32_t idx = std::min(cta.n_ex - 1 - h, std::max(p, cta.leftLimit + h));
  double y1 = t.merit[size_t(idx - h)], y2 = t.merit[size_t(idx)], y3 = t.merit[size_t(idx + h)];
  if (cta.LSQ) {
    // A neighbour without merit leaves the peak where it was found.
    if (!(y1 > 0 && y2 > 0 && y3 > 0)) return idx;
    // The least-squares merit has the misfit in its divisor and peaks sharply; its reciprocal is
    // closer to a parabola there.
    y1 = 1 / y1;
    y2 = 1 / y2;
    y3 = 1 / y3;
  }
  // Three points on a line have no vertex.
  const double d = y1 - 2 * y2 + y3;
  if (d == 0) return idx;
  return idx + h * (y1 - y3) / (2 * d);
}

// Phase of the correlation at the fine position x, between 0 and one turn, interpolated from the
// positions one step either side of p. Both must hold a correlation of the current pixel.
double TopSurfaceAnalysis::PeakPhase(const TopSurfaceThreadData& t, int32_t p, double x) const {
  const int32_t h = step();
  const double* c = t.corr.buf;
  const double phi1 = std::atan2(c[2 * (p - h) + 1], c[2 * (p - h)]);
  double phi2 = std::atan2(c[2 * (p + h) + 1], c[2 * (p + h)]);
  // Between the two positions the phase should fall by 2 * h * k0 * scanStep, so whole turns are
  // chosen to come nearest to that. In a quarter-fringe scan with h = 1 the expected change is
  // -3.142: from 1.0 to -2.142, whose middle -0.571 is answered as 5.712.
  phi2 -= wrap_turns(phi2 - phi1 + 2 * h * cta.k0 * cta.scanStep);
  double phi = ((phi2 - phi1) * (x - p) / h + phi2 + phi1) / 2;
  phi -= kTopTwoPi * std::trunc(phi / kTopTwoPi);
  if (phi < 0) phi += kTopTwoPi;
  return phi;
}

// Computes merits at every frame without prescan for the dump, then repeats the normal pass, so
// that the evaluation that follows continues from the state it would otherwise have.
void TopSurfaceAnalysis::holdPointDump(TopSurfaceThreadData& t) {
  Merit(t, false, 1);
  const std::vector<double> saved = t.merit;
  std::fill(t.lsqInten.begin(), t.lsqInten.end(), -1.0);
  Merit(t, cta.flagPrescan, step());
  const char* dir = fda_diag_dir();
  if (*dir && u_make_dir_path(dir)) return;
  char name[64];
  std::snprintf(name, sizeof name, cta.LSQ ? "DebugLSQ-%d.txt" : "DebugNORM-%d.txt", t.holdPoint);
  const std::string path = *dir ? std::string(dir) + "/" + name : std::string(name);
  FILE* f = u_fopen_writing(path.c_str(), "w");
  if (!f) return;
  std::fprintf(f,
               "Idx\tMerit\tInten\tPreScan\tMeritTrim\tLSQ Inten\tflag\tinten_corr.Real\tinten_corr.Imag\t"
               "MinModGL: %lf\tMinMod2: %lf\tIDX: %d\n",
               ctaVar.MinModGL, ctaVar.MinMod2, t.holdPoint);
  const int32_t n = cta.n_ex, rf = cta.roundedFrames;
  for (int32_t i = 0; i < n; ++i) {
    const double pre = i < 2 || i > n - rf - 3 ? 0 : prescanValue(t.signal.data(), i + rf);
    if (t.flags[size_t(i)])
      std::fprintf(f, "%d\t%.12lg\t%.0lf\t%.0lf\t%.12lg\t%.12lg\t%d\t%.12lg\t%.12lg\n", i, saved[size_t(i)],
                   t.signal[size_t(i)], pre, t.meritTrim[size_t(i)], t.lsqInten[size_t(i)],
                   int(pre > ctaVar.MinModGL), t.corr.buf[2 * i], t.corr.buf[2 * i + 1]);
    else
      std::fprintf(f, "%d\t%.12lg\t%.0lf\t%.0lf\n", i, t.merit[size_t(i)], t.signal[size_t(i)], pre);
  }
  std::fclose(f);
}

// Evaluates the signal already stored in the row's scratch data along one of three paths: the top
// surface alone, a list of up to five peaks, or the best peak with an optional second one for
// thickness. A row that InitThreadData has not prepared gets the default result.
void TopSurfaceAnalysis::EvaluatePixel(int32_t row, TopSurfaceResult* out) {
  TopSurfaceResult r;
  if (row < 0 || row >= int32_t(threadData.size()) || threadData[size_t(row)]->merit.empty()) {
    tb_printf("ERROR: Thread data was not initilized\n");
    *out = r;
    return;
  }
  TopSurfaceThreadData& t = *threadData[size_t(row)];
  ++t.nEvaluated;
  const bool hold = t.holdPoint >= 0;
  if (hold) tb_printf("HOLD POINT\n");
  // The list starts empty: a pixel dropped before its peaks are counted must not hand on the
  // previous pixel's count, whose entries still hold that pixel's surfaces.
  if (cta.multiPeak) {
    t.peakCount = 0;
    for (int32_t i = 0; i < std::min(cta.maxPeaks, 5); ++i) t.peaks[i].frame = -1;
  }
  if (hold) holdPointDump(t);
  const int32_t h = step();
  // Height in radians of fringe phase, zero at frame n_ex / 2. With 200 frames and a quarter
  // fringe per frame, x = 104.5 gives 4.5 * 1.571, about 7.07.
  auto pos = [this](double x) { return (x - cta.n_ex / 2) * cta.scanStep * cta.k0; };
  // The top surface alone, the first peak from the top of the scan.
  if (!cta.flagFindThickness && cta.peakMode == 1) {
    const int32_t p = cta.LSQ ? MeritLsqInLineWithPeak(t, &r.intenPosition) : MeritInLineWithPeak(t, &r.intenPosition);
    if (hold) tb_printf("MeritInlineWithPeak raw intenPosition =%d\n", r.intenPosition);
    if (p <= 0) {
      *out = r;
      return;
    }
    r.validMask_1 = 1;
    r.zbest1Fine = FinePeak(t, p);
    r.intenPosition = int32_t(rnd(r.zbest1Fine));
    r.normSurf = pos(r.zbest1Fine);
    const double gap = PeakPhase(t, p, r.zbest1Fine);
    r.highSurf = r.normSurf + gap;
    const int32_t at = std::clamp(r.intenPosition, 0, cta.n_ex - 1);
    // Without least squares the array holds -1, which passes through the rounding unchanged.
    r.lsqIntensity = rnd(t.lsqInten[size_t(at)]);
    if (hold)
      tb_printf("MeritInlineWithPeak normSurf %lg -> highSurf=%lg gap=%lg zbest1Fine=%lf\n", r.normSurf, r.highSurf,
                gap, r.zbest1Fine);
    *out = r;
    return;
  }
  Merit(t, cta.flagPrescan, h);
  bool any = false;
  for (int32_t p = cta.leftLimit; p < cta.n_ex && !any; p += h) any = t.meritTrim[size_t(p)] > 0;
  if (!any) {
    if (cta.flagDebug) tb_printf("Dropnig pixel because of minmod\n");
    *out = r;
    return;
  }
  const int32_t q = ctaVar.zwidth / 2;
  if (cta.multiPeak) {
    // The row's peak list has room for five entries.
    const int32_t most = std::clamp(cta.maxPeaks, 0, 5);
    int32_t found = 0;
    for (int32_t i = 0; i < most; ++i) {
      const int32_t p = FindPeak(t);
      if (p == 0) break;
      SuppressPeak(t, p, q);
      if (p < 2) break;
      t.peaks[i].frame = p;
      ++found;
    }
    // FindPeak may deliver peaks by strength; sorting by falling frame makes entry 0 the top
    // surface, which the ratio test and zbest1Fine assume.
    std::sort(t.peaks, t.peaks + found,
              [](const TopSurfacePeak& a, const TopSurfacePeak& b) { return a.frame > b.frame; });
    t.peakCount = 0;
    for (int32_t i = 0; i < found && t.peaks[i].frame >= 0; ++i) {
      TopSurfacePeak& k = t.peaks[i];
      const double x = FinePeak(t, k.frame);
      k.gap = PeakPhase(t, k.frame, x);
      k.normSurf = pos(x);
      k.highSurf = k.normSurf + k.gap;
      k.merit = t.merit[size_t(k.frame)];
      if (i == 0) r.zbest1Fine = x;
      if (i == 1) r.zbest2Fine = x;
      if (hold) tb_printf("Found Peak %d -> %d\n", i, k.frame);
      ++t.peakCount;
    }
    if (t.peakCount) {
      r.validMask_1 = 1;
      if (t.peakCount > 1) {
        const double ratio = t.peaks[0].merit != 0 ? t.peaks[1].merit / t.peaks[0].merit : 0;
        if (hold)
          tb_printf("Found Peak %lf[0] %lf[1] ration=%lf  min=%lf max=%lf\n", t.peaks[0].merit, t.peaks[1].merit,
                    ratio, cta.secondMin2, cta.secondMax2);
        // Setting the count to 1 drops any third and later peak together with the second.
        if (cta.useSecondPeakLogic && (ratio < cta.secondMin2 || ratio > cta.secondMax2)) {
          t.peakCount = 1;
          t.peaks[1].frame = -1;
        }
      }
    }
    *out = r;
    return;
  }
  int32_t zbest1 = FindPeak(t), zbest2 = 0;
  if (zbest1 > 0) {
    r.validMask_1 = 1;
    SuppressPeak(t, zbest1, q);
  }
  if (hold) tb_printf("validMask_1 %d -> zbest1=%d this->cta.flagFindThickness=%d\n", r.validMask_1, zbest1,
                      cta.flagFindThickness);
  if (cta.flagFindThickness && r.validMask_1) {
    zbest2 = FindPeak(t);
    if (zbest2 > 0) {
      r.validMask_2 = 1;
      SuppressPeak(t, zbest2, q);
    }
    if (hold) tb_printf("validMask_2 %d -> zbest2=%d this->cta.flagFindThickness=%d\n", r.validMask_2, zbest2,
                        cta.flagFindThickness);
    if (r.validMask_2) {
      // The largest merit may belong to the lower surface. The higher frame becomes zbest1, so the
      // thickness is positive and the ratio always reads lower over top.
      if (zbest1 < zbest2) std::swap(zbest1, zbest2);
      if (hold) tb_printf("zbest1 %d -> zbest2=%d\n", zbest1, zbest2);
      const double m1 = t.merit[size_t(zbest1)];
      const double ratio = m1 != 0 ? t.merit[size_t(zbest2)] / m1 : 0;
      if (cta.useSecondPeakLogic && (ratio < cta.secondMin2 || ratio > cta.secondMax2)) r.validMask_2 = 0;
    }
  }
  if (r.validMask_1) {
    r.zbest1Fine = FinePeak(t, zbest1);
    r.intenPosition = int32_t(rnd(r.zbest1Fine));
    r.normSurf = pos(r.zbest1Fine);
    const double gap = PeakPhase(t, zbest1, r.zbest1Fine);
    r.highSurf = r.normSurf + gap;
    if (hold)
      tb_printf("normSurf %lg -> highSurf=%lg gap=%lg zbest1Fine=%lf\n", r.normSurf, r.highSurf, gap, r.zbest1Fine);
    if (cta.flagFindThickness && r.validMask_2) {
      r.zbest2Fine = FinePeak(t, zbest2);
      const double gap2 = PeakPhase(t, zbest2, r.zbest2Fine);
      r.normThick = (r.zbest1Fine - r.zbest2Fine) * cta.scanStep * cta.k0;
      const double a_gap_12 = gap - gap2;
      // The same phase refinement as for a height, applied to the difference of two: the gap of
      // the top peak less that of the lower one.
      r.highThick = r.normThick + a_gap_12;
      if (hold)
        tb_printf("normThick %lg -> highThick=%lg a_gap_12=%lg zbest2Fine=%lf\n", r.normThick, r.highThick, a_gap_12,
                  r.zbest2Fine);
      if (r.normThick < cta.minThick) r.validMask_2 = 0;
    }
  }
  // Only this path counts processed and valid pixels. The top-surface and peak-list paths and the
  // dropped pixels have returned by now, whereas nEvaluated includes them.
  ++t.nProcessed;
  if (r.validMask_1 && (!cta.flagFindThickness || r.validMask_2)) ++t.nValid;
  if (!r.validMask_1) r.normSurf = r.highSurf = kTopSurfaceNone;
  if (!r.validMask_2) r.normThick = r.highThick = kTopSurfaceNone;
  *out = r;
}

// ---- the characterisation file

bool WriteSystemCharTo(TopSurfaceAnalysis* a, FILE* f) {
  if (!a || !f || a->sysCount < 1 || a->cta.n_sys < 1 || int32_t(a->sysAmp.size()) < a->cta.n_sys) return true;
  // Clears the constant term in the analysis itself, not just in the file, so later use in memory
  // agrees with what a reader gets.
  a->sysAmp[0] = 0;
  // Twenty decimals in exponent form are more than a double needs to come back bit for bit.
  std::fprintf(f, "SystemCharData \n%d\n%.20e\n", a->cta.n_sys, a->cta.scanStep);
  for (int32_t i = 0; i < a->cta.n_sys; ++i)
    std::fprintf(f, "%.20e\t%.20e\n", a->sysAmp[size_t(i)], a->sysPhase[size_t(i)]);
  return std::ferror(f) != 0;
}

bool WriteSystemChar(TopSurfaceAnalysis* a, const char* path) {
  // ReadSystemChar does not change sysCount, so a characterisation that was loaded and never
  // accumulated is not written again.
  if (!a || !path || a->sysCount <= 0) return true;
  // Through the file replacer: a save that fails, or is killed, leaves the old characterisation
  // whole, and only a regular file the user may write is replaced.
  ReplacingFile out;
  if (out.open(path) != 0) {
    tb_printf("Cannot create system characterisation file \"%s\": %s\n", path, std::strerror(out.error()));
    return true;
  }
  if (WriteSystemCharTo(a, out.file())) {
    tb_printf("Cannot write system characterisation file \"%s\": %s\n", path, std::strerror(errno ? errno : EIO));
    return true;
  }
  if (out.commit() != 0) {
    tb_printf("Cannot write system characterisation file \"%s\": %s\n", path, std::strerror(out.error()));
    return true;
  }
  return false;
}

// Answers true on failure. The values are the finished means, so FinishSystemChar is not to be
// called after it; SetUp is the next step.
bool ReadSystemChar(TopSurfaceAnalysis* a, FILE* f) {
  if (!a || !f) return true;
  char word[256];
  if (std::fscanf(f, "%255s", word) != 1 || std::strcmp(word, "SystemCharData") != 0) {
    tb_printf("Invalid file format. \n");
    return true;
  }
  int n = 0;
  double step = 0;
  int ret = std::fscanf(f, "%d", &n);
  if (ret == 1) ret += std::fscanf(f, "%le", &step) == 1;
  if (ret != 2) {
    tb_printf("ERROR Reading SystemCharData ret=%d\n", ret < 0 ? 0 : ret);
    return true;
  }
  // The writer never writes another count; arrays made for a shorter one are never overrun.
  if (n <= 0 || n > TopSurfaceAnalysis::kMaxSamples || !(std::isfinite(step) && step > 0)) {
    tb_printf("ERROR Reading SystemCharData n_sys=%d\n", n);
    return true;
  }
  if (!a->sysAmp.empty() && int32_t(a->sysAmp.size()) < n) {
    tb_printf("ERROR Reading SystemCharData n_sys=%d\n", n);
    return true;
  }
  if (a->sysAmp.empty()) {
    a->sysAmp.assign(size_t(n), 0);
    a->sysPhase.assign(size_t(n), 0);
  }
  // Length, step and values go straight into the analysis as they are read, so after a failure it
  // may hold a mix of old and new data and must not be used.
  a->cta.n_sys = n;
  a->cta.scanStep = step;
  int cnt = 0;
  for (int i = 0; i < n; ++i) {
    const int got = std::fscanf(f, "%le\t%le", &a->sysAmp[size_t(i)], &a->sysPhase[size_t(i)]);
    if (got <= 0) break;
    cnt += got;
    if (got != 2) break;
  }
  // Both numbers of each line must have been read: 256 bins need a count of 512, and a truncated
  // file is refused.
  if (cnt != 2 * n) {
    tb_printf("ERROR Reading SystemCharData cnt=%d\n", cnt);
    return true;
  }
  return false;
}
