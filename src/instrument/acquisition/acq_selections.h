// The small rules an acquisition's preparation applies to its selections: the wavelength
// selection text, and the number of buckets a phase measurement takes.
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
// 13 or 11 buckets for phase resolution keys 1 and 2, otherwise 7 or 5: the larger where the
// instrument allows it and the ramp table holds a phase ramp for it.
int selectNumBuckets(sysInfo* si, double cameraRate, int grabSkip, int phaseResKey, int rampMux);
