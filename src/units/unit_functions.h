// Unit conversions of the library layer. Every function answers kNoValue (no_value.h) when a code
// is not one it converts, or a needed input (resolution, wavelength, index of air) is unknown or
// not positive; a no-value input stays no value.
//
// Factors are "units of the code per base unit" (per metre, radian, square or cubic metre, 1/metre,
// 1/square metre, 1/radian, hertz, volt, or per plain ratio), so a conversion within one quantity
// is value * factor(to) / factor(from).
#pragma once
#include <cstdint>

#include "units/no_value.h"

// Fills the factor table; later calls do nothing. Every function below fills it on first use too.
void init_unit_factors();
// The factor of a code (see above), or kNoValue for a code without one.
double unit_factor(int32_t code);
// Phase counts per fringe of a phase-resolution index (0, 1, 2: 4096, 32768, 131072); 0 otherwise.
double counts_per_fringe(int32_t resolution_index);

// Whether the code is a length unit (11 to 22).
bool is_length_unit(int32_t code);
// Equal codes answer the value; otherwise both codes must be lengths (11-22), angles (31-36) or
// frequencies (1101-1105).
double convert_length_units(double value, int32_t from, int32_t to);
double convert_angle_units(double value, int32_t from, int32_t to);
double convert_frequency_units(double value, int32_t from, int32_t to);

// Pixels to a length unit and back with a lateral resolution in metres per pixel; code 101 (pixels)
// answers the value.
double pixels_to_length(double value, double res, int32_t code);
double length_to_pixels(double value, double res, int32_t code);

// Phase counts of a map to a height unit and back. scale is the interferometer scale times the
// obliquity factor, wavelengths are in metres. Code 23 is waves of the output wavelength, 102 phase
// counts, 103 fringes, 11-22 lengths.
double phase_counts_to_height(int32_t resolution_index, double value, double scale, double wavelength_in,
                              double wavelength_out, int32_t code);
double height_to_phase_counts(int32_t resolution_index, double value, double scale, double wavelength_in,
                              double wavelength_out, int32_t code);

// Displacement-interferometer counts to a length: count * wavelength(slot) / (index of air * 254 or
// 256) in the length unit. Slot 24 is 632.991528 nm, slot 25 632.991501 nm.
double dmi_counts_to_length_254(double count, double index_of_air, int32_t slot, int32_t code);
double dmi_counts_to_length_256(double count, double index_of_air, int32_t slot, int32_t code);

// A value as the program shows it: fixed-point with `places` decimals (none when places < 0, after
// rounding to tens, hundreds, ...), and "?" for no value, so neither "inf" nor the largest double
// ever reaches a display. Answers the length written (as snprintf).
int unit_value_text(double value, int32_t places, char* buf, int32_t size);
// The inverse: "?" and "UNKNOWN" (any case, blanks around ignored) are no value; otherwise a
// number that must fill the text. False for a text that is neither.
bool unit_value_parse(const char* text, double* value);
