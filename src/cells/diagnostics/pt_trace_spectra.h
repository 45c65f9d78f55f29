// The curves derived from one point trace (intensity against frame, FLT_MAX for a frame without a
// value): its amplitude spectrum by FFT, its spectrum against optical path difference over the
// wave monitor's uneven phases, and the phase of its frequency-domain analysis; the statistics of
// a curve and where a traced pixel lies in the camera and in the frames' window.
//
// Each curve function answers 0 with the curve filled, kPtCurveNone when the trace gives no curve
// (the caller empties it and goes on), or an error number that ends the computation of the kind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/records.h"

struct dpeakvalInfo;

// No padded transform and no OPD spectrum is longer.
constexpr int kPtTraceMaxPoints = 8192;
constexpr int kPtCurveNone = -1;

// The buffers one computation reuses for all its traces.
struct PtTraceWork {
  std::vector<float> values;  // the trace's valid values
  std::vector<float> re, im;  // the transform, kPtTraceMaxPoints each
  PtTraceWork();
};

// Window types (the keys of the spectrum window parameter).
enum : int { PT_WIN_RECTANGULAR = 1, PT_WIN_HAMMING = 4, PT_WIN_BLACKMAN = 5 };

// Magnitudes of the unscaled transform of the mean-removed valid values of the first m points,
// zero-padded to the next power of two N (at least 2) and windowed over all N values; N/2 points
// at x = k / (N/2 - 1) / 2. With normalise the magnitudes are divided by the largest, when that
// is above 0. ERR_ARRAY_TOO_LARGE_FOR_FFT when N would pass kPtTraceMaxPoints.
[[nodiscard]] int pt_trace_fft_curve(const flt_pnt2_ary* trace, int32_t m, int window, bool normalise,
                                     PtTraceWork* w, flt_pnt2_ary* curve);

// The windowed amplitude of the first m values, the trapezoid-weighted mean removed, over the
// phases (one per frame, radians) at K = clamp(2.5 m, 100, 8192) frequencies from 0 up to fEnd
// (excluded); point k = (f(k) xscale, amplitude). A trace with a frame without a value, with more
// than kPtTraceMaxPoints frames or with fewer phases than frames gives no curve.
[[nodiscard]] int pt_trace_opd_curve(const flt_pnt2_ary* trace, int32_t m, const double* phases, int32_t nphases,
                                     double fEnd, double xscale, int window, bool normalise, flt_pnt2_ary* curve);
// The same for the traces in order, their spectra computed together; answers[i] is what
// pt_trace_opd_curve answers for trace i. An error ends the computation at its trace: the answer
// is the number of traces answered, the last of them the error; the curves of the earlier traces
// are filled.
size_t pt_trace_opd_curves(const flt_pnt2_ary* traces, size_t count, int32_t m, const double* phases,
                           int32_t nphases, double fEnd, double xscale, int window, bool normalise, flt_pnt2_ary* curves,
                           int* answers);

// The FDA phase: the mean-removed valid values, windowed over themselves, rotated so that the
// strongest sample comes first and zero-padded to N; atan2(im, re) of the transform over the band
// round the spectral peak (bins from 3 on) where the power stays at or above 5 % of the peak,
// unwrapped, FLT_MAX outside it.
[[nodiscard]] int pt_trace_fda_curve(const flt_pnt2_ary* trace, int32_t m, int window, PtTraceWork* w,
                                     flt_pnt2_ary* curve);

// Peak and valley of the valid points into pv; length = the number of points, span = the points
// from the first to the last valid one (FLT_MAX as double when none is valid). Answers whether a
// point is valid.
bool pt_curve_stats(const flt_pnt2_ary* curve, dpeakvalInfo* pv, double* length, double* span);

// Where a traced pixel lies: camera x, y and index (y camera width + x), then x, y and index
// within the frames' window, computed in single precision.
struct PtTraceLocation {
  double xCam, yCam, indexCam, xData, yData, indexData;
};
PtTraceLocation pt_trace_location(float x, float y, const windowInfo& frames, int32_t cameraWidth);
