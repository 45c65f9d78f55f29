// Turning the bucket order of a frame buffer, so that a grab that began anywhere in a ramp can be
// given in ramp order.
#pragma once
#include <cstdint>

#include "core/records.h"

// In place: new bucket d = old bucket (d + k) mod n, following the permutation's cycles with one
// temporary bucket. k = 0 changes nothing. ERR_INVALID_PARAM for a missing record or buffer,
// ERR_PARAM_OUT_OF_RANGE for k below 0 or at or above the bucket count, ERR_NO_MEM; the buckets
// are unchanged on every error.
int mt_rotate_fb(fbmat* fb, int32_t k);
