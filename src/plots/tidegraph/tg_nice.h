// Nice axis numbers: ranges widened to round increments, tick steps of 1, 2 or 5 times a power of
// ten, and the minor divisions that split a major step evenly.
#pragma once

// The nice number near x (nearest 1) or at or above it (nearest 0); HUGE_VAL when x <= 0.
double tg_nice_num(double x, int nearest);
// Widens range {min, max} to multiples of the nice increment for n ticks; 0 or ERR_BAD_PARAM.
int tg_nice_axis(double range[2], int n);
int tg_nice_ticks(const double range[2], double* first_major, double* first_minor, double* major_step,
                  double* minor_step, int* major_count);
// Minor divisions of a major step (0, 3, 4 or 5) for n major ticks over the range; 0 or ERR_BAD_PARAM.
int tg_minor_ticks(const double range[2], int n, int* divisions);
