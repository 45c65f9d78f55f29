// Least-squares lines and parabolas over int32 arrays that may hold invalid values (the point
// index is the abscissa). The dense solver of normal equations, fi_solve_normal, is in
// core/fit/normal_solve.h. All are re-entrant.
//
// Rounding is half away from zero. The fits answer ERR_NOT_ENOUGH_DATA when the normal
// determinant is exactly 0 (fewer than two valid values for a line, three for a parabola).
#pragma once
#include <cstdint>

#include "core/records.h"

// Line over the valid values of first .. end - 1; residuals (when given; may be the values) of
// every valid value of 0 .. end - 1. n (set to 0 first), slope and intercept when given.
[[nodiscard]] int u_fit_line(const int32_t* values, int32_t* residuals, int32_t first, int32_t end, int32_t* n,
               double* slope, double* intercept);
// Line over 0 .. count - 1; line[i] = the fitted value at every index.
[[nodiscard]] int u_fit_line_values(const int32_t* values, int32_t* line, int32_t count, int32_t* n);
// As u_fit_line_values, with slope, intercept and the spread of the values about their mean.
[[nodiscard]] int u_fit_line_sigma(const int32_t* values, int32_t* line, int32_t count, double* slope, double* intercept,
                     double* sigma, int32_t* n);
// Parabola over first .. end - 1, subtracted from every valid value of 0 .. end - 1.
[[nodiscard]] int u_remove_parabola(const int32_t* values, int32_t* residuals, int32_t first, int32_t end);
// Line over first .. last (inclusive), subtracted from every valid value of 0 .. length - 1 (a
// residual beyond the int32 range becomes the no-data value); n and the residual rms.
[[nodiscard]] int u_remove_line_rms(const int32_t* values, int32_t* residuals, int32_t first, int32_t last, int32_t length,
                      int32_t* n, double* rms);
// Parabola a i^2 + b i + c over first .. last (inclusive); fitted values written where the source
// is valid (no-data beyond the int32 range).
[[nodiscard]] int u_fit_parabola_array(const int32_t* src, int32_t* fitted, int32_t first, int32_t last, double* a,
                         double* b, double* c);
