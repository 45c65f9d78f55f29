// Spectra of traces sampled at uneven abscissae (a Fourier integral by the trapezoidal rule,
// evaluated at chosen frequencies in radians per unit of t), the trapezoid-weighted mean, the
// scaling of recorded traces.
#pragma once
#include <cstdint>

#include "core/map/pixel_index.h"
#include "core/records.h"

// Traces are at most this long; the weight area holds three arrays of it.
constexpr int kMaxTrace = 8192;

// Window types: 4 Hamming with the optimised coefficient 0.53856, 5 Blackman, others 1. Not
// normalised.
void window_coefs(int type, int n, double* w);
// work = window (entries 0 ..), cosine weights (8192 ..), sine weights (16384 ..) for frequency f.
void nonuniform_dft_weights(double f, int n, int window_type, const double* t, double* work);
void nonuniform_dft_apply(const double* v, const double* work, int n, double* sine_sum, double* cosine_sum);
void nonuniform_dft_point(const double* v, const double* t, const double* w, int n, double f, double* re,
                          double* im);
// Amplitudes at count frequencies from f_start (f_end excluded); peak = the largest; with
// normalise set they are divided by it. Answers 0 (ERR_NO_MEM without scratch memory).
[[nodiscard]] int nonuniform_spectrum(const double* v, const double* t, int n, double f_start, double f_end, int count,
                        int window_type, char normalise, double* amplitude, double* peak);
// The same for several traces over the same abscissae, in one pass: amplitude[j] and peaks[j]
// are those of trace v[j], equal to what nonuniform_spectrum answers for it alone.
[[nodiscard]] int nonuniform_spectra(const double* const* v, int traces, const double* t, int n, double f_start,
                                     double f_end, int count, int window_type, char normalise,
                                     double* const* amplitude, double* peaks);
// out(i) = i (b - a) / n + a, b excluded; answers n.
int linspace(int n, double a, double b, double* out);
int linspace_zero(int n, double x, double* out);
// Subtracts the trapezoid-weighted mean over [t(0), t(n - 1)]; answers 0.
int nonuniform_remove_mean(double* v, int n, const double* t, double* mean);
// v(i) = (v(i) - offset) factor(i); ERR_PARAM_OUT_OF_RANGE (with a diagnostic line) when the
// scaler holds fewer than n factors.
[[nodiscard]] int mt_pt_scale(double* v, int n, const dbl_ary* scaler, double offset);

