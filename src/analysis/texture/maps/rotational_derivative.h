// Derivatives of a spinning disk's height map taken about its centre: the slope along the
// circumference (type 1) or the radius (type 2), and the axial velocity (type 3) and
// acceleration (type 4) under a read head, in integer counts with a scale to physical units.
#pragma once
#include <cstdint>

#include "core/records.h"

enum : int {
  ROT_CIRCUMFERENTIAL_SLOPE = 1,
  ROT_RADIAL_SLOPE = 2,
  ROT_VELOCITY = 3,
  ROT_ACCELERATION = 4,
};

// cx, cy (window-relative, in and out): -2 asks for the centre of the valid data, -1 for the
// window's centre. scale: 1 for the slopes, pi f for the velocity, (2 pi f)^2 for the
// acceleration (f in revolutions per second). The border rows and columns and the centre have no
// value, and neither has a point that is itself invalid or has an invalid neighbour.
// ERR_IMPROPER_WINDOW for unequal windows, ERR_INVALID_PARAM for another type, and the error of
// the data centre.
[[nodiscard]] int mt_rotational_derivative(const datamat* src, datamat* dst, double rev_per_sec, double* scale,
                                           int16_t* cx, int16_t* cy, int type);
