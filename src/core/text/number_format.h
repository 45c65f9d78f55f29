// The printf format that shows a set of numbers in a field of the plot and editor panels.
#pragma once
#include <cstdint>

constexpr int kNumberFormatBytes = 20;

// Writes into format (kNumberFormatBytes bytes) a format such as "%10.3f", "%+10.2f" or
// "%+10.1e" with which every value fits a field of the given width: fixed point with at most
// the given decimals (fewer when the values need the room), signed when a value is negative, or
// the signed exponent form when the values do not fit. The format is emptied first. 0, or
// ERR_PARAM_OUT_OF_RANGE when width is below 9 or below field_width.
[[nodiscard]] int u_number_format(const double* values, int32_t count, int32_t width, int32_t field_width,
                    int32_t decimals, char* format);
