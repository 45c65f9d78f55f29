// The phase step between frames measured pixel by pixel, as 256 cos(step) (-256 .. 256): 0 for
// the nominal 90 degrees, about 181 for 45. The ramp calibration averages the same quotient.
#pragma once
#include <cstdint>

#include "core/records.h"

// From frames 0 to 4 (5 to 9 frames; a pixel with an invalid sample among them has those five
// samples set to 0xFFFF in the frames) or from the pair sums of frames 0 to 9 (10 or more). A
// pixel is invalid when a sample used is invalid, when |J0 - J2| + |J1 - J3| is not above the
// threshold, when the ratio's denominator is 0 or when the step lies outside -1 .. 3 in 128ths.
// ERR_WINDOWS_MISMATCHED (checked first) when out does not have the frames' window; fewer than 5
// frames print a line and write nothing (0).
int cv_benwick(acmat* frames, int32_t threshold, datamat* out);
// Not available on frame buffers: ERR_NOT_IMPLEMENTED.
int cv_benwick_fb(const fbmat* fb, int32_t threshold, datamat* out);
