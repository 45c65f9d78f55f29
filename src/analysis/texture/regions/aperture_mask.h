// The automatic aperture masks: a disc or ring, or a rectangle or rectangular frame (optionally
// turned), about a centre in camera pixels. The mask is given the window and `bits` 2, and its
// pixels are 2 (inside) or 0. Units 1 = sizes in pixels; any other value = per cent of the
// window's smaller side (circles) or of its width and height (rectangles).
#pragma once
#include <cstdint>

#include "core/records.h"

// Pixels strictly between the inner and outer circles (an inner diameter below 1 lets the centre
// pixel in). Diameters below 1 are 0; both below 1 leave the mask empty.
[[nodiscard]] int mask_make_circle_aperture(mask* mk, const windowInfo* w, double cx, double cy, double inner_d, double outer_d,
                              int32_t units);
// The outer rectangle (when both its sizes are at least 1) minus the inner one (likewise), turned
// by the angle (degrees) about the centre. Parts of a rectangle outside the window are dropped.
[[nodiscard]] int mask_make_rect_aperture(mask* mk, const windowInfo* w, double cx, double cy, double inner_w, double inner_h,
                            double outer_w, double outer_h, double angle, int32_t units);
