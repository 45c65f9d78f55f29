/*
 * Measures the phase step at each pixel from five intensities J0 to J4, either single frames or
 * sums of neighbouring frames. Pixels with invalid samples, little modulation or an impossible
 * ratio become kNoData.
 */
#include "phase/phase_step.h"

#include <cstdlib>

#include "core/errors.h"
#include "core/hooks.h"

namespace {
constexpr uint16_t kInvalidSample = 0xFFFF;
}

int cv_benwick(acmat* frames, int32_t threshold, datamat* out) {
  if (!frames || !out || !frames->matrix || !out->matrix) return ERR_INVALID_PARAM;
  const windowInfo& w = frames->window;
  const windowInfo& o = out->window;
  if (w.x != o.x || w.y != o.y || w.width != o.width || w.height != o.height) return ERR_WINDOWS_MISMATCHED;
  const int32_t n = frames->n_frames;
  if (n < 5) {
    tb_printf("Benwick cannot do %d buckets\n", n);
    return 0;
  }
  // With ten or more frames, J0 is frame 0 plus frame 1, J1 is frame 2 plus frame 3, and so on.
  // This branch leaves the frames unmarked.
  const bool pairs = n >= 10;
  const int64_t plane = int64_t(w.width) * w.height;
  uint16_t* f[10];
  for (int k = 0; k < (pairs ? 10 : 5); ++k) f[k] = frames->matrix + k * plane;
  for (int64_t i = 0; i < plane; ++i) {
    int64_t J[5];
    bool bad = false;
    if (pairs) {
      for (int j = 0; j < 5; ++j) {
        const uint16_t a = f[2 * j][i], b = f[2 * j + 1][i];
        bad |= a == kInvalidSample || b == kInvalidSample;
        J[j] = int64_t(a) + b;
      }
    } else {
      for (int j = 0; j < 5; ++j) {
        J[j] = f[j][i];
        bad |= f[j][i] == kInvalidSample;
      }
      // The frames of a bad pixel are marked too, so that what follows leaves it out.
      if (bad)
        for (int j = 0; j < 5; ++j) f[j][i] = kInvalidSample;
    }
    int32_t& v = out->matrix[i];
    if (bad || std::llabs(J[0] - J[2]) + std::llabs(J[1] - J[3]) <= threshold) {
      v = kNoData;
      continue;
    }
    // Both quotients equal 1 + 2 cos(step); the one with the larger denominator is used.
    int64_t num, den;
    if (std::llabs(J[1] - J[2]) > std::llabs(J[2] - J[3])) {
      num = J[0] - J[3];
      den = J[1] - J[2];
    } else {
      num = J[1] - J[4];
      den = J[2] - J[3];
    }
    // The larger denominator was chosen, so zero here means both are zero.
    if (den == 0) {
      v = kNoData;
      continue;
    }
    // The quotient is scaled by 128, and subtracting 128 leaves 256 cos(step). At 90 degrees it is
    // 1, giving 128 and 0; at 45 degrees about 2.414, giving 309 and 181.
    const int64_t q = num * 128 / den;
    v = q < -128 || q > 384 ? kNoData : int32_t(q - 128);
  }
  return 0;
}

int cv_benwick_fb(const fbmat*, int32_t, datamat*) {
  tb_printf("cv_benwick_fb not implemented\n");
  return ERR_NOT_IMPLEMENTED;
}
