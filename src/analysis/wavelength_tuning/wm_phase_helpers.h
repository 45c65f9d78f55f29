// Helpers of the wave monitor's per-frame records shared with the tuning analyses: the phase a
// perfectly linear tuning ramp would give, and a least-squares parabola through a per-frame array.
#pragma once
#include <cstdint>

#include "core/records.h"

// Resizes the array to n: value i = -(2 pi i range opd) / (n c), c the speed of light (range in
// Hz, opd in metres).
[[nodiscard]] int wm_ideal_phase_pf(dbl_ary* phase, double opd, double range, int32_t n);
// The wave monitor's generated phase ramp, which an acquisition takes in place of the monitor's
// phase: the ideal phase of a linear ramp over the tune range.
[[nodiscard]] int wm_gen_phase_ramp(dbl_ary* phase, double monitorOpd, double tuneRange, int32_t count);
// Replaces value i by the least-squares parabola over the index; an allocation failure leaves the
// values unchanged.
[[nodiscard]] int u_quad_smooth_ary(dbl_ary* a);
// The wave monitor's intensity-variation filter of per-frame correction factors: the same
// least-squares parabola over the frame index the tuning analyses smooth their factors with.
[[nodiscard]] int wm_filter_intensity_variation(dbl_ary* factors);
