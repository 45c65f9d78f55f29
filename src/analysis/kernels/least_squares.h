// Small numeric building blocks of the analysis library: least-squares lines and parabolas over
// int32 arrays that may hold invalid values (the point index is the abscissa), linear resampling
// of an array and of a grid, four-point interpolation in a map, powers of two, row and column
// exchanges, int32 fill and copy, and the unit tables of the stage pattern file. The dense solver
// of normal equations, fi_solve_normal, is in core/normal_solve.h. All are re-entrant.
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

// Resamples s source values to m destination values by linear interpolation in integers.
void u_resample_linear(const int32_t* src, int32_t* dst, int32_t s, int32_t m);
// Resamples an R x C grid to r x c: edges linearly (truncating), the interior bilinearly
// (rounding); a point whose interpolation gives weight to an invalid source value has none, and a
// point falling on a source point is that point (equal sizes copy the grid). Lines of at most
// 32768 points.
// Answers the number of destination points that received a value.
int32_t u_resample_2d(int32_t src_rows, int32_t src_cols, int32_t dst_rows, int32_t dst_cols,
                      const int32_t* const* src, int32_t* const* dst);
// The least-squares plane through the four pixels around (x, y) (relative to the window's first
// row and column), evaluated at (x, y); no-data when a neighbour is invalid or the point lies
// outside the window.
void mt_bilinear_at(const int32_t* const* rows, double x, double y, const windowInfo* w, int32_t* out);

// 2^k for k = 0..18 gives k; anything else -1.
int log2_pow2(int32_t n);
// The smallest power of two >= n (0 and 1 give 1), up to 2^19; -1 beyond or for a negative n.
int32_t u_next_pow2(int32_t n);
void u_swap_rows(int32_t* const* rows, int32_t i, int32_t j, int32_t n);
void u_swap_cols(int32_t* const* rows, int32_t i, int32_t j, int32_t n);
void u_fill_ints(int32_t* values, int32_t n, int32_t value);
void u_copy_ints(const int32_t* src, int32_t* dst, int32_t n);
int is_scan_type_20_22(int32_t value);

// Length units 11..22 and angle units 31..36 of the stage pattern file. The abbreviations (or
// "unknown") are copied into the two texts, which hold at least 8 characters.
void u_unit_abbrevs(int32_t length_code, int32_t angle_code, char* length, char* angle);
// The code of the first row whose name or abbreviation begins with the text (case-blind); 0 for
// none or a null text.
int32_t u_length_unit_code(const char* text);
int32_t u_angle_unit_code(const char* text);
