// A frame split into a left and a right window for two-sided parts, and the bounding window of a
// window turned about a point.
#pragma once
#include <cstdint>

#include "core/records.h"

// Splits a width x height frame at split_x (0 or less: the middle) leaving the gap between the
// halves; either output may be null. ERR_PARAM_OUT_OF_RANGE, with "Unreasonable split X
// coordinate = %d", for a split outside the frame's middle half.
int wn_split_window(int16_t width, int16_t height, int split_x, int16_t gap, windowInfo* left,
                    windowInfo* right);
// The window becomes the bounding box of its four corner pixels turned by angle (radians,
// counter-clockwise with y up) about (cx, cy), each value held within 16 bits.
void wn_rotate_bounds(windowInfo* w, double cx, double cy, double angle);
