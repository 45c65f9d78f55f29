// The least-squares surface of all fifteen monomials x^i y^j with i + j <= 4 over a map window,
// its removal and its generation. x and y are pixel offsets from the record's origin (rows grow
// downward), not normalised. Re-entrant.
#pragma once
#include <cstdint>

#include "core/records.h"

constexpr int kPoly4Terms = 15;

// Coefficients in the order 1, x, y, x^2, x^3, x^4, y^2, y^3, y^4, xy, x^2 y, x^3 y, x^2 y^2,
// x y^2, x y^3; the residual rms held at single precision; the origin in map coordinates (a
// negative coordinate means the window centre to the removal); the number of points fitted.
struct poly4Info {
  double coef[kPoly4Terms];
  double rms;
  int16_t center_x, center_y;
  int32_t npoints;
};

// Fits the valid points of the window (null: the map's own) about the window's centre.
// ERR_IMPROPER_WINDOW, ERR_NOT_ENOUGH_DATA below 15 points (the record then holds zero
// coefficients, the origin and the count), ERR_NO_UNIQUE_SOLUTION. With exactly 15 points the rms
// is 0.
[[nodiscard]] int fi_poly4_surface(const datamat* m, const windowInfo* w, poly4Info* fit);
// Subtracts the surface, rounded half away from zero, from the valid points of the window.
[[nodiscard]] int poly4_surface_remove(datamat* m, const windowInfo* w, const poly4Info* fit);
// Writes the surface into every point of the map's own window.
[[nodiscard]] int poly4_surface_generate(datamat* m, const poly4Info* fit);
// Turns the record between matrix and world orientation: negates the odd powers of y and moves
// center_y to a - center_y unless it is -1. Twice with the same a restores the record.
void poly4_info_flip_y(poly4Info* fit, int32_t a);
