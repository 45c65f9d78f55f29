/*
 * Evaluates Zernike terms from three ingredients: radial polynomials, multiple-angle factors and a
 * cached table of distances. A caller first has the table cover its window, which also places the
 * global cursor, then sets inv_R and passes that cursor or a row copy of it to an evaluator. The
 * evaluator reads r and 1/r from the table, so it needs no square root or trigonometric call per
 * point. Table, offset records and centre are shared by the whole process, and a growth releases
 * the old arrays, so cursors taken earlier must be taken again.
 */
#include "analysis/kernels/zernike_terms.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"

const int8_t zernike_term_m[kZernikeMaxTerms] = {0, 1, 1, 0, 2, 2, 1, 1, 0, 3, 3, 2, 2, 1, 1, 0, 4, 4, 3,
                                                 3, 2, 2, 1, 1, 0, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0};
const int8_t zernike_term_kind[kZernikeMaxTerms] = {
    ZK_SYM, ZK_COS, ZK_SIN, ZK_SYM, ZK_COS, ZK_SIN, ZK_COS, ZK_SIN, ZK_SYM, ZK_COS, ZK_SIN, ZK_COS, ZK_SIN,
    ZK_COS, ZK_SIN, ZK_SYM, ZK_COS, ZK_SIN, ZK_COS, ZK_SIN, ZK_COS, ZK_SIN, ZK_COS, ZK_SIN, ZK_SYM, ZK_COS,
    ZK_SIN, ZK_COS, ZK_SIN, ZK_COS, ZK_SIN, ZK_COS, ZK_SIN, ZK_COS, ZK_SIN, ZK_SYM, ZK_SYM};

namespace {
constexpr int kOrderTerms[kZernikeOrders] = {3, 4, 9, 16, 25, 36, 37};
}

int zernike_order_index(int n) {
  if (n < 3) return -1;
  if (n > 37) return -2;
  int j = 0;
  // Keeps the last order whose term count n reaches: n = 20 passes 4, 9 and 16 but not 25, so the
  // result is 3.
  for (int k = 1; k < kZernikeOrders; ++k)
    if (n >= kOrderTerms[k]) j = k;
  return j;
}

int zernike_order_terms(int j) {
  if (j < 0) return -3;
  if (j > 6) return -4;
  return kOrderTerms[j];
}

// Unlike zernike_radial_parts, the factors from out[5] on leave out rho^m, which the user of them
// has to multiply in. R2 must not be 0. At r2 = R2 each of the 15 values is 1, a quick check after
// touching a coefficient.
void zernike_radial_factors(int32_t r2, int32_t R2, double out[15]) {
  const double t = double(r2) / double(R2);
  const double t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
  out[0] = 2 * t - 1;
  out[1] = 6 * t2 - 6 * t + 1;
  out[2] = 20 * t3 - 30 * t2 + 12 * t - 1;
  out[3] = 70 * t4 - 140 * t3 + 90 * t2 - 20 * t + 1;
  out[4] = 252 * t5 - 630 * t4 + 560 * t3 - 210 * t2 + 30 * t - 1;
  out[5] = 3 * t - 2;
  out[6] = 4 * t - 3;
  out[7] = 10 * t2 - 12 * t + 3;
  out[8] = 5 * t - 4;
  out[9] = 15 * t2 - 20 * t + 6;
  out[10] = 35 * t3 - 60 * t2 + 30 * t - 4;
  out[11] = 6 * t - 5;
  out[12] = 21 * t2 - 30 * t + 10;
  out[13] = 56 * t3 - 105 * t2 + 60 * t - 10;
  out[14] = 126 * t4 - 280 * t3 + 210 * t2 - 60 * t + 5;
}

void zernike_radial_parts(double t, double rho, int n, double* R) {
  // Every part is a polynomial in t = rho^2 times rho^m, the cosine and sine terms of one order
  // sharing theirs; evaluated in full whatever n is, so the values never depend on the term count.
  const double t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t, t6 = t5 * t;
  const double r1 = rho, r2 = t, r3 = t * rho, r4 = t2, r5 = t2 * rho;
  const double part[22] = {
      1,
      r1,
      2 * t - 1,
      r2,
      r1 * (3 * t - 2),
      6 * t2 - 6 * t + 1,
      r3,
      r2 * (4 * t - 3),
      r1 * (10 * t2 - 12 * t + 3),
      20 * t3 - 30 * t2 + 12 * t - 1,
      r4,
      r3 * (5 * t - 4),
      r2 * (15 * t2 - 20 * t + 6),
      r1 * (35 * t3 - 60 * t2 + 30 * t - 4),
      70 * t4 - 140 * t3 + 90 * t2 - 20 * t + 1,
      r5,
      r4 * (6 * t - 5),
      r3 * (21 * t2 - 30 * t + 10),
      r2 * (56 * t3 - 105 * t2 + 60 * t - 10),
      r1 * (126 * t4 - 280 * t3 + 210 * t2 - 60 * t + 5),
      252 * t5 - 630 * t4 + 560 * t3 - 210 * t2 + 30 * t - 1,
      924 * t6 - 2772 * t5 + 3150 * t4 - 1680 * t3 + 420 * t2 - 42 * t + 1,
  };
  // Maps a term to its polynomial; a cosine and sine pair shares one, as terms 4 and 5 both take
  // part 3, rho^2.
  static constexpr int8_t kPart[kZernikeMaxTerms] = {0,  1,  1,  2,  3,  3,  4,  4,  5,  6,  6,  7,  7,
                                                     8,  8,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 15,
                                                     15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 21};
  for (int k = 0; k < n && k < kZernikeMaxTerms; ++k) R[k] = part[kPart[k]];
}

// Expects c1^2 + s1^2 = 1, except at the centre, where both are 0. There cos 2t comes out as -1
// and cos 4t as 1, which does no harm because the radial part of every term with m >= 1 is 0.
// Order 5 is the angle sum 4t + t, so cm[3] and sm[3] must be ready first.
void zernike_angles(double c1, double s1, double cm[5], double sm[5]) {
  const double cc = c1 * c1, ss = s1 * s1;
  cm[0] = c1;
  sm[0] = s1;
  cm[1] = 2 * cc - 1;
  sm[1] = 2 * s1 * c1;
  cm[2] = (4 * cc - 3) * c1;
  sm[2] = (3 - 4 * ss) * s1;
  cm[3] = 1 - 8 * cc * ss;
  sm[3] = 4 * s1 * c1 * (2 * cc - 1);
  cm[4] = cm[3] * c1 - sm[3] * s1;
  sm[4] = sm[3] * c1 + cm[3] * s1;
}

// ---------------------------------------------------------------------------------------------
// Polar table

zernikePolarCursor zernike_polar_cursor = {nullptr, nullptr, nullptr, 0.0};

namespace {
int32_t g_ex = 0, g_ey = 0;
zernikePolarEntry* g_table = nullptr;
zernikeOffset* g_offsets = nullptr;
int32_t g_n_off = 0;
int32_t g_cx = 0, g_cy = 0;

void drop_table() {
  dm_free(g_table);
  g_table = nullptr;
  g_ex = g_ey = 0;
}
}  // namespace

int zernike_polar_table(int height, int width, int cx, int cy) {
  // One more than the largest offset needed: width 100 and cx 30 give 71, covering distances 0..70
  // while the columns reach only 69.
  const int32_t ex = std::max(width - cx, cx) + 1, ey = std::max(height - cy, cy) + 1;
  if (ex > g_ex || ey > g_ey || !g_table) {
    // Growing takes the larger of old and new on each axis, so windows covered before stay
    // covered: 71 x 40 followed by a need of 50 x 60 gives 71 x 60.
    const int32_t nx = std::max(ex, g_ex), ny = std::max(ey, g_ey);
    drop_table();
    g_table = static_cast<zernikePolarEntry*>(dm_alloc(size_t(nx) * size_t(ny) * sizeof(zernikePolarEntry)));
    if (!g_table) return ERR_NO_MEM;
    for (int32_t y = 0; y < ny; ++y)
      for (int32_t x = 0; x < nx; ++x) {
        // Converting to double before multiplying keeps the squares from overflowing int32_t.
        const double r = std::sqrt(double(x) * x + double(y) * y);
        g_table[size_t(y) * nx + x] = {r, r == 0 ? 0.0 : 1.0 / r};
      }
    g_ex = nx;
    g_ey = ny;
  }
  const int32_t half = std::max(g_ex, g_ey);
  if (2 * half + 1 > g_n_off) {
    dm_free(g_offsets);
    g_offsets = static_cast<zernikeOffset*>(dm_alloc(size_t(2 * half + 1) * sizeof(zernikeOffset)));
    if (!g_offsets) {
      // A zero count makes the next call allocate the records again.
      g_n_off = 0;
      drop_table();
      return ERR_NO_MEM;
    }
    g_n_off = 2 * half + 1;
    for (int32_t i = 0; i < g_n_off; ++i) {
      const int32_t k = i - half;
      g_offsets[i] = {k < 0 ? -k : k, double(k)};
    }
  }
  // The middle comes from the record count, not from half: after a failed table allocation the
  // records can be longer than a later, smaller table needs.
  const int32_t mid = (g_n_off - 1) / 2;
  g_cx = cx;
  g_cy = cy;
  // Record mid holds offset 0, so stepping back by cy gives row 0 its offset -cy. inv_R is not
  // touched here and must be set before a copy is taken or a point evaluated.
  zernike_polar_cursor.row = g_offsets + mid - cy;
  zernike_polar_cursor.col = g_offsets + mid - cx;
  zernike_polar_cursor.table_row = g_table + size_t(zernike_polar_cursor.row->abs) * g_ex;
  return 0;
}

// Uses the centre of the latest zernike_polar_table call; with cy = 20, row 5 gets offset -15 and
// table row 15.
zernikePolarCursor zernike_cursor_at_row(int row) {
  const int32_t mid = (g_n_off - 1) / 2;
  zernikePolarCursor c = zernike_polar_cursor;
  c.row = g_offsets + mid - g_cy + row;
  c.col = g_offsets + mid - g_cx;
  c.table_row = g_table + size_t(c.row->abs) * g_ex;
  return c;
}

// ---------------------------------------------------------------------------------------------
// Point evaluators

namespace {
// Leaves z[0] alone. At the centre 1/r is stored as 0, so cosine and sine become 0 without a
// division.
inline void eval_terms(const zernikePolarCursor* c, double* z, int m) {
  const zernikePolarEntry& e = zernike_cursor_entry(*c);
  const double rho = e.r * c->inv_R;
  const double c1 = c->col->k * e.inv_r, s1 = c->row->k * e.inv_r;
  double cm[5], sm[5], R[kZernikeMaxTerms];
  zernike_angles(c1, s1, cm, sm);
  zernike_radial_parts(rho * rho, rho, kZernikeMaxTerms, R);
  for (int k = 1; k < m; ++k) {
    const int mm = zernike_term_m[k];
    const int8_t kind = zernike_term_kind[k];
    z[k] = kind == ZK_SYM ? R[k] : R[k] * (kind == ZK_COS ? cm[mm - 1] : sm[mm - 1]);
  }
}
}  // namespace

void zernike_terms_4(const zernikePolarCursor* c, double* z) { eval_terms(c, z, 4); }
void zernike_terms_9(const zernikePolarCursor* c, double* z) { eval_terms(c, z, 9); }
void zernike_terms_16(const zernikePolarCursor* c, double* z) { eval_terms(c, z, 16); }
void zernike_terms_25(const zernikePolarCursor* c, double* z) { eval_terms(c, z, 25); }
void zernike_terms_36(const zernikePolarCursor* c, double* z) { eval_terms(c, z, 36); }
void zernike_terms_37(const zernikePolarCursor* c, double* z) { eval_terms(c, z, 37); }

// The 3-term order also uses the 4-term evaluator, so z needs room for four values even then.
const zernike_terms_fn zernike_term_evaluators[kZernikeOrders] = {
    zernike_terms_4, zernike_terms_4, zernike_terms_9, zernike_terms_16,
    zernike_terms_25, zernike_terms_36, zernike_terms_37};
