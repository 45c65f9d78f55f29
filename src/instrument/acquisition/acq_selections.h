// The small rules an acquisition's preparation applies to its selections: the wavelength
// selection text (the number of buckets, which asks the ramp table, is in ramp_table.h).
#pragma once
#include <cstdint>
#include <string>

#include "core/sys_info.h"

// Reads a wavelength selection such as "1,3" or "A 2" (blanks or commas between words; "A" asks
// for automatic detection). The list and flags are cleared first. Valid: no number, one number,
// or two different numbers when limit is false; numbers run 1 to 4, or 1 to 2 with limit.
bool parseWavelengthSelect(const char* text, bool limit, int8_t sel[4], int8_t* count, int8_t* autoDetect);
// The list as "1,3"; the empty text for a count of 0 or less.
std::string formatWavelengthSelect(const int8_t* sel, int count);
