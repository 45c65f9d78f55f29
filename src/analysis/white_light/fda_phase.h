// The phase and modulation types of the white-light analysis (types 20, 21, 22) over a scan kept
// whole in memory: the peak of each pixel's contrast envelope along the scan, a seven-bucket
// phase at one frame chosen from the peaks, and the two combined (the envelope giving the fringe
// order, the phase the place within the fringe). Type 20 answers the bucket phase, 21 the
// combined height, 22 the envelope height.
#pragma once
#include <cstdint>

#include "analysis/white_light/fda_parms.h"

// The three types. ERR_PARAM_OUT_OF_RANGE for more than 599 frames held, ERR_INVALID_PARAM for a
// scan too short for the envelope window (types 21 and 22), ERR_BAD_PARAM without the scan, its
// peak frames or contrasts, ERR_WINDOWS_MISMATCHED when the scan's or the intensity's window is
// not the output's; the errors of the steps below. The output changes only on success.
[[nodiscard]] int ac_fda_phase_types(fdaParms* p, datamat* out);
// The envelope peak of every pixel valid in W (frames, fractional, into E; rounded into W; no
// data in both where it cannot be had), with the envelope window sized from the envelope width of
// a few sample pixels, and the cleaned spectral peak frequency into the record's freqMat when
// given. ERR_ALL_BAD_DATA when no width or no peak could be measured.
[[nodiscard]] int ac_fda_modulation(fdaParms* p, floatmat* E, datamat* W);
// The envelope heights (E x ramp, averaged 7 x 7) with the wrapped phase of `phase` put at the
// fringe order nearest them, relative to the first pixel valid in both.
[[nodiscard]] int ac_fda_phase(datamat* out, const datamat* phase, const floatmat* E, float ramp, int32_t quor_res);
// The default bucket frame: the middle of the central 80 % of the peak frames' distribution.
[[nodiscard]] int fda_peak_frame_mid(fdaParms* p, const datamat* peaks, const floatmat* E, int32_t* frame);
// The full width at half height of pixel i's contrast envelope over n frames, or -1.
int32_t fda_envelope_fwhm(const fbmat* ram, int64_t i, int32_t n);
// The contrast measure of samples s around k (k - 3 .. k + 3 must exist).
float fda_contrast_at(const int32_t* s, int32_t k);
// The seven-bucket phase and modulation of a frame buffer, which the phase library above the
// analysis installs; until then types 20 and 21 answer ERR_INVALID_PARAM.
using fda_bucket_phase_fn = int (*)(const fbmat* fb, datamat* phase, datamat* mod, int32_t min_mod, int phase_res);
void fda_set_bucket_phase(fda_bucket_phase_fn fn);
// The length of the envelope window the next run starts from (60 until a run measures one).
int32_t fda_envelope_length();
