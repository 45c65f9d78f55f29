// Phase at two wavelengths: the difference of the two wrapped phase maps is the phase at the
// synthetic wavelength lambda1 lambda2 / |lambda1 - lambda2|, whose fringes are long enough to be
// connected across steps that the fine phase alone cannot follow; the connected coarse phase then
// restores the fringe orders of the fine phase.
#pragma once
#include <cstdint>

#include "core/records.h"

// b = b - a where both are valid (32-bit, wrapping); where either is invalid (at or above the
// no-data value) both become kNoData. ERR_WINDOWS_MISMATCHED unless the windows are equal.
int ac_phase_difference(datamat* a, datamat* b);

// coarse (connected synthetic phase, counts of the phase resolution code: 0 gives 4096 per
// fringe, 1 32768, any other 131072) is replaced by the connected phase at the first wavelength:
// scaled by synthetic / first, tied to the fine phase's fringes by a connected, plane-fitted
// difference, and given the fine phase's value within its nearest fringe order. The coarse window
// must lie inside the fine one (ERR_WINDOWS_MISMATCHED); the fine phase must be valid wherever
// the coarse is. Errors of the connection and the plane fit are returned, coarse then holding
// the scaled values.
int ac_two_wavelength_unwrap(const datamat* fine, datamat* coarse, double first_wavelength,
                             double synthetic_wavelength, int phase_res);
