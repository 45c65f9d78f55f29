// Element-wise arithmetic on floatmat and doublemat maps, and the mixed subtraction of a
// doublemat from a datamat.
//
// A float or double value is valid below the largest float (kNoFloat / kNoDouble), which is also
// what an invalid result is written as. The overflow checks compare in double precision: a
// result p fails when p <= -FLT_MAX or when it would reach FLT_MAX (for float maps: when it would
// round to FLT_MAX or beyond as a float, so that no result is silently turned into the no-value
// marker). A failing point stops the operation with ERR_FP_OVERFLOW; the points before it keep
// their new values, it and the later ones their old ones. Equal windows are required where two
// or three maps meet (ERR_WINDOWS_MISMATCHED). A null record, or one without storage, answers
// ERR_BAD_PARAM before anything else.
#pragma once
#include <cstdint>

#include "core/records.h"

// Results whose magnitude is below the smallest normal float are stored as 0.
constexpr double kFlushBelow = 1.1754943508222875e-38;

// b = a * b for every element, in float; no validity test.
[[nodiscard]] int mt_float_mult_mat(const floatmat* a, floatmat* b);
// Each valid value becomes v * factor (computed in double, stored as float).
[[nodiscard]] int mt_float_scale(floatmat* m, double factor);
// b = a + b where both are valid (summed in double, flushed to zero when tiny), FLT_MAX where
// either is invalid.
[[nodiscard]] int mt_float_add(const floatmat* a, floatmat* b);
// Each valid value becomes v * v.
[[nodiscard]] int mt_float_square(floatmat* m);
// Each valid value becomes sqrt(v) when v > 0, else 0.
void mt_float_sqrt(floatmat* m);
// Each valid value becomes v * factor.
[[nodiscard]] int mt_double_scale(doublemat* m, double factor);
// b = a * b where both are valid (flushed to zero when tiny), FLT_MAX where either is invalid.
[[nodiscard]] int mt_double_mult_mat(const doublemat* a, doublemat* b);
// out = a - b where both are valid and the difference stays strictly within +-FLT_MAX, else
// FLT_MAX. ERR_NO_MEM when the temporary row tables cannot be allocated.
[[nodiscard]] int mt_double_subtract(const doublemat* a, const doublemat* b, doublemat* out);
// m = m - trunc(d), d truncated toward zero to 32 bits. m becomes kNoData where d is not below
// FLT_MAX, trunc(d) is special (0x7FFFFFF8 .. 0x80000008, which includes the no-data range and
// the pattern of a conversion that does not fit), m is invalid, or the difference is special.
// ERR_NO_MEM when the temporary row tables cannot be allocated.
[[nodiscard]] int mt_subtract_double_mat(const doublemat* d, datamat* m);
