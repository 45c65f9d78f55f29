// Conversions between integer maps and float or double maps of the same window (unequal windows
// are ERR_WINDOWS_MISMATCHED). Integer results are rounded to nearest, halves away from zero, and
// only values within the range below are stored; every other value (no value, NaN included)
// becomes the no-data value.
#pragma once
#include <cstdint>

#include "core/records.h"

// The accepted ranges of real values, both ends included; the float range reaches 2^26 itself,
// the double range stops one below it.
constexpr float kFloatToDataMin = -67108864.0f;  // -2^26
constexpr float kFloatToDataMax = 67108864.0f;   // 2^26
constexpr double kDoubleToDataMin = -67108864.0;  // -2^26
constexpr double kDoubleToDataMax = 67108863.0;   // 2^26 - 1

// Valid values converted, invalid ones written as the largest float.
int mt_copy_data_to_float(const datamat* src, floatmat* dst);
int mt_copy_data_to_double(const datamat* src, doublemat* dst);
int mt_copy_float_to_data(const floatmat* src, datamat* dst);
int mt_copy_double_to_data(const doublemat* src, datamat* dst);
