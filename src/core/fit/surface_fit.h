// Least-squares fits of piston, plane, sphere and cylinder surfaces to the valid points of a map
// window, and the small operations around them: tilt angles, the height change of a tilt, a fitted
// surface written into a map, and the value of a fit at one pixel.
//
// Coordinates are pixel offsets from the fit centre, the window centre rounded down (for an even
// width the left one of the two middle columns), so coefficients are in map units per pixel.
// The fits are unweighted, take no mask and print nothing.
#pragma once
#include <cstdint>

#include "core/result_records.h"

// Fit models; the number is the record's `type`.
enum : int32_t {
  FIT_PISTON = 0,    // terms 1
  FIT_PLANE = 1,     // terms 1, y, x
  FIT_SPHERE = 2,    // terms 1, y, x, x^2 + y^2
  FIT_CYLINDER = 3,  // terms 1, y, x, x y, y^2, x^2
  FIT_MODE_PLANE = 4,  // robust plane (surface removal only); gives a plane record
};

// Tilt of a plane fit, in radians.
struct tiltInfo {
  double x_tilt;
  double y_tilt;
  double tilt_mag;
  double tilt_ang;
};

// Entry n = 1^2 + 2^2 + ... + n^2; built once (fi_init_tables) and only read afterwards.
constexpr int kSquareSums = 32768;
extern double fi_square_sums[kSquareSums];
// Nonzero once the table is built.
uint8_t fi_tables_built();
// Builds the table once; safe to call from several threads, later calls return at once.
void fi_init_tables();

// Number of unknowns of a model 0..3, -1 for any other type.
int fi_fit_unknowns(int type);

// Fits the model to the valid points of the window (null: the map's own). rms may be null.
// ERR_IMPROPER_WINDOW for a window not inside the map, ERR_NO_UNIQUE_SOLUTION for a singular
// system (no valid point, or points that cannot determine the model), ERR_INVALID_PARAM for a type
// outside 0..3. After a failure the record holds its cleared values (and the centre once known).
[[nodiscard]] int fi_fit_poly_surf(const datamat* m, const windowInfo* w, int type, surfInfo* fit, double* rms);
// The cylinder, plane, piston and sphere fits of one window from one pass over the data. The first
// failing solve ends the call; the fits already made stay in the record.
[[nodiscard]] int fi_fit_all_surfs(const datamat* m, const windowInfo* w, allSurfInfo* fits);
// One fit to the valid points of two maps over equal windows (each inside its map), centred on the
// first window.
[[nodiscard]] int fi_fit_poly_surf_pair(const datamat* m1, const windowInfo* w1, const datamat* m2,
                          const windowInfo* w2, int type, surfInfo* fit, double* rms);

// The window's first valid value in row order (0 when it has none). Fits subtract it from every
// value before forming their sums and add it back to the constant term: a surface far from zero
// would otherwise lose its variation in the sums of squares. The window must lie inside the map.
int32_t fi_window_reference(const datamat* m, const windowInfo* w);

// The moment sums of one window for one model: normal matrix (rows of kNormalMax doubles),
// right-hand side and sum of squared values over the valid points, with row r at
// y = r - (rows - 1) / 2 and column c at x = c - (cols - 1) / 2. The sums are formed in one pass
// along the rows; `stride` (the matrix's row length) is not needed for that and is only checked.
void fi_accumulate_moments(int type, int rows, int cols, int32_t stride, const int32_t* const* row_ptrs,
                           double* normal, double* rhs, double* sum_sq);

// Fills the tilt record from a plane fit and a pixel size; answers tilt_ang.
double fi_tilt_angles(const surfInfo* plane, double pixel_size, tiltInfo* tilt);
// Height change of the tilt across the data: |tan(tilt_mag) * w * pixel_size| with w the width of
// the valid data after turning the map by -tilt_ang. ERR_BAD_PARAM without map or tilt.
[[nodiscard]] int fi_tilt_z_mag(const datamat* m, const tiltInfo* tilt, double pixel_size, double* z);

// Writes the fitted surface into every point of the map's own window, rounded as surface removal
// rounds. ERR_INVALID_PARAM for a type outside 0..3 (the map is then all 0).
[[nodiscard]] int mt_generate_fit_surface(datamat* m, const surfInfo* fit);
// The fit's value at camera column x and row y, rounded half away from zero (saturated to the
// 32-bit range). ERR_PARAM_OUT_OF_RANGE for a type outside 0..3.
[[nodiscard]] int mt_fit_value_at(const surfInfo* fit, int32_t x, int32_t y, int32_t* out);

// The highest point of a sphere or cylinder fit (pixel coordinates of the fit's centre plus the
// offsets from it, not made whole) and the fitted height there. Outputs are set to 0 first.
// ERR_COEF_OUT_OF_RANGE when the surface has no highest point (a sphere opening upward; a cylinder
// with x2_coef > 0 or a saddle); ERR_INVALID_PARAM for other types.
[[nodiscard]] int fi_peakval(const surfInfo* fit, double* x, double* y, double* z);
