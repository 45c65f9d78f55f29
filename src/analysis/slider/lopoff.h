// The trailing end of a slider against its ABS, from the slider region map: the lopoff (the mean
// of the lowest part of the lopoff band after the ABS surface fit is taken away), the ABS slope
// angle and the lopoff centre; the trailing-edge distance (the mean height of a band of rows near
// the trailing edge against a surface fitted to the rest); and the bright pole tip taken out of
// a lopoff band.
#pragma once
#include <cstdint>

#include "core/records.h"

// Trailing-edge locations and pole choices of the slider cell.
enum : int32_t { kTeCenter = 0, kTeLeftRight = 1, kTeCenter2 = 4, kTeCenter1 = 5 };
enum : int32_t { kPoleNone = 0, kPoleLeftRight = 1, kPoleLeft = 2, kPoleRight = 3, kPoleCenter = 4 };

struct lopoffResults {
  double angle, left_angle, right_angle;
  double lopoff, left_lopoff, right_lopoff;
  double center_x, center_y;
  windowInfo window;
};
// The caller sets the outputs to no value before; those computed before an error stay.
// ERR_ALL_BAD_DATA when a region is missing; the errors of the fits and map functions.
[[nodiscard]] int rw_lopoff_results(const datamat* data, const datamat* intensity, const shortmat* regions,
                                    int32_t location, int32_t fit_type, int32_t delete_pole, double percent,
                                    double pixel, lopoffResults* out);

struct teDistanceResults {
  double angle, left_angle, right_angle;
  double distance, left_distance, right_distance;
};
// Always 0: a failure is written as a diagnostic line, with the outputs set so far kept.
int rw_te_distance(const datamat* data, const shortmat* regions, int32_t location, int32_t fit_type, int32_t start,
                   int32_t end, double pixel, teDistanceResults* out);

// Takes out of the lopoff data the bright pole tip: the brightest two-row band of the intensity
// within the window, when it is dense enough, and what lies more than twice the rms above the
// intensity's cylinder fit without it.
[[nodiscard]] int rw_remove_pole(datamat* lopoff, const datamat* intensity, const windowInfo* w);
// Every interior point without data (any code of the no-value range) between two valid points
// above and below takes their mean; the number filled.
int32_t mt_fill_vertical_holes(datamat* m);
