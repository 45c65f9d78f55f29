// The per-pixel step of every frequency-domain analysis: each pixel's 64 samples around its
// peak frame are transformed, the band of bins that carries the signal is found and its phase
// fitted against frequency, giving a coarse height, the fit and an intensity. The pixels are
// shared out over the process's worker threads in fixed bands, so the results do not depend on
// the number of threads.
#pragma once
#include <cstdint>

#include "analysis/white_light/fda_parms.h"
#include "analysis/white_light/fda_spectrum.h"

// The per-pixel result of the extraction.
struct pixelFit {
  float slope;        // radians per bin
  float phase;        // radians at the first fitted bin
  float k0;           // peak frequency in bins of the 64-point transform
  int32_t first_bin;  // first fitted bin
};

using fda_spectrum8_fn = void (*)(const uint8_t*, fdaBand, fdaBin*, uint8_t*, int32_t*, float*, float, bool);
using fda_spectrum16_fn = void (*)(const double*, fdaBand, fdaBin*, uint8_t*, int32_t*, float*, float, bool);
// The spectrum routines the extraction calls, chosen by the driver before a run.
extern fda_spectrum8_fn fdaSpectrumFn8;
extern fda_spectrum16_fn fdaSpectrumFn16;

// The per-pixel routine that replaces the spectral extraction over the whole window while an
// analysis that evaluates each pixel's signal its own way (the films) runs; null otherwise.
using fda_pixel_routine_fn = int (*)(fdaParms* p, datamat* out, pixelFit* fits, int32_t* computed,
                                     datamat* intensity);
extern fda_pixel_routine_fn fdaPixelRoutine;

// The pixel the calling thread is working on, for traces.
extern thread_local int32_t fdaCurrentPixel;

// Runs the extraction over every pixel of the frame queue's window (the queue holds 64 slots,
// frame f in slot f mod 64; `out` has the queue's window). For each pixel with a peak frame A
// in [32, nframes - 32] and a valid output point: the coarse height trunc(RamptoPhase x A) in
// `out`, its fit in fits[i] and its intensity in p->ac_mat and `intensity` (each optional).
// *computed counts the pixels that got a height; satCount the pixels left out for a saturated
// sample. 0, or ERR_ALL_BAD_DATA when no pixel got a height; ERR_INVALID_PARAM or
// ERR_WINDOWS_MISMATCHED for a queue or map that does not fit.
[[nodiscard]] int fda_run_pixels(fdaParms* p, datamat* out, pixelFit* fits, int32_t* computed, datamat* intensity);

// A pixel's value from every bucket of a queue (row-major pixel index over the window); the
// answer is the number of values at full scale (2^elem_res - 1).
uint8_t fbmat_pixel_samples(const fbmat* q, int32_t pixel, int32_t* out);
uint8_t fbmat_pixel_samples_d(const fbmat* q, int32_t pixel, double* out);

// Plane k of a queue, and the index in a stored plane of the window's pixel i (row-major).
template <typename T>
const T* fbmat_plane(const fbmat* q, int k) {
  if (q->separate_blocks) return static_cast<const T*>(q->blocks[k]);
  return static_cast<const T*>(q->matrix) + int64_t(k) * q->stored.width * q->stored.height;
}
inline int64_t fbmat_stored_index(const fbmat* q, int64_t i) {
  const int64_t w = q->window.width;
  return (q->window.y - q->stored.y + i / w) * int64_t(q->stored.width) + (q->window.x - q->stored.x) + i % w;
}
// Whether a queue holds frames, in one block or in separate ones.
inline bool fbmat_has_frames(const fbmat& f) { return f.matrix || f.blocks; }

// The smallest power of two not below n (1 for 0 and 1).
uint32_t next_pow2(uint32_t n);
