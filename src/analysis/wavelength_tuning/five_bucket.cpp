/*
 * Turns samples of a phase sweep into amplitude, phase and real and imaginary parts, one result
 * per block of five samples spaced 90 degrees apart. dyn_five_bucket checks the sweep, logs and
 * answers 0 when it does not fit, and otherwise picks the block layout by the phase increment.
 * Both layouts run through analyse, which either redoes the whole record or adds just the last
 * block, continuing from the phase stored before it.
 */
#include "analysis/wavelength_tuning/five_bucket.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/errors.h"
#include "core/hooks.h"

// The first condition that fails is the one reported. An increment of 30 passes the last test,
// while 40 leaves 10 and fails.
int dyn_check_five_bucket_sweep(const dynMovie* sweep) {
  if (sweep->sweepType != 3) return ERR_DYN_ANALYSIS_SWEEP_TYPE;
  if (uint16_t(sweep->phaseEnd - sweep->phaseStart) < 360) return ERR_DYN_ANALYSIS_PHASE_RANGE;
  // An increment of 0 leaves no number, which is not 0 either.
  if (!(std::fmod(90.0, double(sweep->phaseIncrement)) == 0.0)) return ERR_DYN_ANALYSIS_PHASE_INC;
  return 0;
}

// Subtracts the least-squares line, taken about the middle index: 1, 3, 5 has slope 2 and offset 1
// and becomes 0, 0, 0. A single sample has no slope and just loses its mean.
void dyn_remove_linear_trend(double* v, int n) {
  if (n <= 0) return;
  double mean = 0;
  for (int i = 0; i < n; ++i) mean += v[i];
  mean /= n;
  const double mid = (n - 1) / 2.0;
  double sxy = 0, sxx = 0;
  for (int i = 0; i < n; ++i) {
    sxy += (v[i] - mean) * (i - mid);
    sxx += (i - mid) * (i - mid);
  }
  const double b = sxx > 0 ? sxy / sxx : 0.0, a = mean - b * mid;
  for (int i = 0; i < n; ++i) v[i] -= b * i + a;
}

namespace {


// Blocks of `length` samples; the buckets of block j are the samples length j + k step, k = 0..4.
int analyse(dynFilterInput* f, bool recompute, int length, int step) {
  const int n = f->inputCount;
  // A block length of 0 (no phases in the record) has no block.
  const int blocks = length > 0 ? n / length : 0;
  // With less than one full block the results and outputCount stay as they were.
  if (blocks == 0) return 0;
  const double* in = f->input;
  double* copy = nullptr;
  if (recompute) {
    // The trend is removed from a copy so that the caller's input stays unchanged.
    copy = static_cast<double*>(dm_alloc(size_t(n) * sizeof(double)));
    if (!copy) return ERR_NO_MEM;
    std::memcpy(copy, f->input, size_t(n) * sizeof(double));
    dyn_remove_linear_trend(copy, n);
    in = copy;
  }
  // Without recompute only the last block is worked out, so the phases of the earlier blocks must
  // already be stored.
  for (int j = recompute ? 0 : blocks - 1; j < blocks; ++j) {
    const double* s = in + size_t(length) * size_t(j);
    // A constant offset cancels in both sums. Samples 10, 9, 10, 11, 10 give num = 4 and den = 0,
    // hence amplitude 1 and a phase of -pi/2.
    const double num = 2 * (s[3 * step] - s[step]);
    const double den = 2 * s[2 * step] - s[0] - s[4 * step];
    const double amplitude = std::sqrt(num * num + den * den) / 4;
    double r = std::atan2(num, den);
    // Shifts r by whole turns to lie nearest the previous phase, whose stored value has pi taken
    // off: r = -3.0 after 3.0 becomes 3.28.
    if (j > 0) r -= 2 * std::numbers::pi * std::round((r - (f->phase[j - 1] + std::numbers::pi)) / (2 * std::numbers::pi));
    f->amplitude[j] = amplitude;
    f->phase[j] = r - std::numbers::pi;
    f->real[j] = 4 * amplitude * std::cos(f->phase[j]);
    f->imaginary[j] = 4 * amplitude * std::sin(f->phase[j]);
  }
  f->outputCount = blocks;
  dm_free(copy);
  return 0;
}

}  // namespace

int dyn_five_bucket_block(dynFilterInput* f, bool recompute) { return analyse(f, recompute, 5, 1); }

int dyn_five_bucket_stride(dynFilterInput* f, bool recompute) {
  const int length = f->sweep->phaseCount;
  // A sweep of 0 to 360 degrees by 30 has 13 phases, so the step is 3 and the samples used are 0,
  // 3, 6, 9 and 12.
  return analyse(f, recompute, length, (length - 1) / 4);
}

int dyn_five_bucket(dynFilterInput* f, bool recompute) {
  switch (const int err = dyn_check_five_bucket_sweep(f->sweep)) {
    case 0: break;
    case ERR_DYN_ANALYSIS_PHASE_INC:
      tb_printf("dyn_five_bucket: Skipping analysis.  90 must be evenly divisible by the Sweep Phase Increment\n");
      return 0;
    case ERR_DYN_ANALYSIS_PHASE_RANGE:
      tb_printf("dyn_five_bucket: Skipping analysis.  [Phase Start, Phase End] range must be at least 360 degrees\n");
      return 0;
    case ERR_DYN_ANALYSIS_SWEEP_TYPE:
      tb_printf("dyn_five_bucket: Skipping analysis.  Sweep Type must be Frequency & Phase\n");
      return 0;
    default:
      tb_printf("dyn_five_bucket: Skipping analysis.  Unknown error code %d\n", err);
      return 0;
  }
  return f->sweep->phaseIncrement == 90 ? dyn_five_bucket_block(f, recompute) : dyn_five_bucket_stride(f, recompute);
}
