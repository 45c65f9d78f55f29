// Tilted circular cones fitted to height maps, with the slope angle held or fitted, and their
// removal.
//
// The cone record is six floats: apex x0, y0, z0 (lengths), tilt angles tx and ty and the slope
// angle a (radians) of the surface: in the cone's own frame the axial coordinate is tan(a) times
// the distance from the axis. On input only a is read (+infinity: no start value). x and y of a
// map point are its absolute camera column and row times the pixel size, z its value times the
// scale. The point set is process-wide: one cone fit at a time.
#pragma once

#include <cstdint>

#include "core/records.h"

// Fits the valid points of the window (null: the map's own; it must lie inside the map's):
// coarse passes over every G-th point with vertical residuals, G halving to 1, then one pass over
// every point with residuals measured from the tilted axis. ERR_IMPROPER_WINDOW, ERR_CANT_CALCULATE
// below 1000 valid points, ERR_NO_MEM, ERR_TIDEBASE_ABORTED (the record then holds the values
// reached), the errors of the data window and the apex estimate.
[[nodiscard]] int fi_cone(const datamat* m, const windowInfo* w, double pixel, double scale, float cone[6], uint8_t fixed_angle);
// With `subtract` the cone is subtracted from every valid point, else every valid point becomes
// the cone's height (rounded: + 0.5 and truncated). *mean_sq receives the mean of the squared
// differences (counts^2); 0 for a window without valid points. ERR_IMPROPER_WINDOW.
[[nodiscard]] int cone_remove(datamat* m, const windowInfo* w, const float cone[6], double pixel, double scale, uint8_t subtract,
                double* mean_sq);
// Height of the cone surface above the apex at horizontal offset (a, b), for the axis (A, B, 1)
// with A = -tan(tx), B = -tan(ty), and s = tan(a).
double cone_height(double a, double b, double A, double B, double s);
// The apex estimate in camera pixels: the centre of the largest circle inside the largest hole
// enclosed by the data, or without a hole the peak or the valley nearer the window's centre.
[[nodiscard]] int fi_cone_apex(const datamat* m, const windowInfo* w, double* x, double* y);
