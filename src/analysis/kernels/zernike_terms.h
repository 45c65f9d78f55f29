// The 37 Fringe Zernike terms, unnormalised, in the order every coefficient array of the library
// uses (index 0 = piston, 1 and 2 tilt, 3 power, ..., 36 the twelfth-order spherical term), the
// order structure (3, 4, 9, 16, 25, 36 and 37 leading terms), the shared radial parts and the
// cached polar table behind the point evaluators.
//
// A point at column offset dx and row offset dy from the centre has r = sqrt(dx^2 + dy^2),
// rho = r / R, cos t = dx / r and sin t = dy / r: rows grow downward, so t turns from the +column
// axis toward the +row axis. Term k is R_k(rho) (radial part) times 1, cos(m t) or sin(m t).
#pragma once
#include <cstdint>

constexpr int kZernikeMaxTerms = 37;
constexpr int kZernikeOrders = 7;

// Angular kind of a term: radially symmetric, cosine type or sine type.
enum : int8_t { ZK_SYM = 0, ZK_COS = 1, ZK_SIN = 2 };
extern const int8_t zernike_term_m[kZernikeMaxTerms];     // the angular order m (0..5)
extern const int8_t zernike_term_kind[kZernikeMaxTerms];  // ZK_SYM, ZK_COS or ZK_SIN

// -1 below 3 terms, -2 above 37, otherwise the order index 0..6 whose term count n reaches.
int zernike_order_index(int n);
// -3 below 0, -4 above 6, otherwise 3, 4, 9, 16, 25, 36 or 37.
int zernike_order_terms(int j);

// The radially symmetric values Z3, Z8, Z15, Z24, Z35 at rho^2 = r2 / R2, then the ten reduced
// radial factors P of the terms with m >= 1, in term order (Z6/7, Z11/12, Z13/14, Z18/19, Z20/21,
// Z22/23, Z27/28, Z29/30, Z31/32, Z33/34).
void zernike_radial_factors(int32_t r2, int32_t R2, double out[15]);
// Radial parts R_0 .. R_(n-1) at t = rho^2 (rho its square root): 1, rho, rho, 2t - 1, ...
void zernike_radial_parts(double t, double rho, int n, double* R);

// The polar table: for |dy| < ey and |dx| < ex the pair {r, 1/r} (1/r = 0 at the centre), and the
// offset records {|k|, k} for k = -max(ex, ey) .. max(ex, ey). Process-wide, grown on demand, never
// shrunk; one evaluation at a time builds or grows it, any number may then read it.
struct zernikePolarEntry {
  double r, inv_r;
};
struct zernikeOffset {
  int32_t abs;
  double k;
};
// Where an evaluation stands: the records of the current row and column offsets, the table row of
// |dy| and 1/R. Walk it with zernike_cursor_row / zernike_cursor_next.
struct zernikePolarCursor {
  const zernikeOffset* row;
  const zernikeOffset* col;
  const zernikePolarEntry* table_row;
  double inv_R;
};
// The cursor of the process-wide evaluation, set by zernike_polar_table.
extern zernikePolarCursor zernike_polar_cursor;

// Makes the table cover a window of the size with the centre (window-relative) and points the
// global cursor at row 0, column 0. ERR_NO_MEM (the cache is then emptied, to be rebuilt).
[[nodiscard]] int zernike_polar_table(int height, int width, int cx, int cy);
// A copy of the global cursor moved to window row `row`, column 0.
zernikePolarCursor zernike_cursor_at_row(int row);
// Table entry of the cursor's point.
inline const zernikePolarEntry& zernike_cursor_entry(const zernikePolarCursor& c) {
  return c.table_row[c.col->abs];
}

// Z_1 .. Z_(m-1) at the cursor's point for m = 4, 9, 16, 25, 36, 37; Z_0 = 1 is the caller's.
using zernike_terms_fn = void (*)(const zernikePolarCursor* c, double* z);
void zernike_terms_4(const zernikePolarCursor* c, double* z);
void zernike_terms_9(const zernikePolarCursor* c, double* z);
void zernike_terms_16(const zernikePolarCursor* c, double* z);
void zernike_terms_25(const zernikePolarCursor* c, double* z);
void zernike_terms_36(const zernikePolarCursor* c, double* z);
void zernike_terms_37(const zernikePolarCursor* c, double* z);
// Indexed by order index: terms_4 for 0 and 1, then 9, 16, 25, 36, 37.
extern const zernike_terms_fn zernike_term_evaluators[kZernikeOrders];

// Angular factors cos(m t), sin(m t) for m = 1..5 (index 0 = m 1) from cos t and sin t, by the
// multiple-angle recurrences.
void zernike_angles(double c1, double s1, double cm[5], double sm[5]);
