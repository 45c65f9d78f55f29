#include "analysis/kernels/zernike_accumulate.h"

#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/records.h"

zernikeWorkArea zernike_work;

void zernike_clear_normal(double* matrix) {
  for (int i = 0; i < kZernikeMaxTerms; ++i) {
    zernike_work.normal[i] = matrix + i * kZernikeMaxTerms;
    zernike_work.rhs[i] = 0;
  }
  std::fill(matrix, matrix + kZernikeMaxTerms * kZernikeMaxTerms, 0.0);
}

void zernike_add_block(zernikeTermBlock* b, int terms, double* a, int lda, double* rhs, double* sum_sq) {
  for (int p = b->n; p < kZernikeBlock; ++p) {
    std::fill(b->z[p], b->z[p] + terms, 0.0);
    b->v[p] = 0;
  }
  const double* z0 = b->z[0];
  const double* z1 = b->z[1];
  const double* z2 = b->z[2];
  const double* z3 = b->z[3];
  const double* z4 = b->z[4];
  const double* z5 = b->z[5];
  const double* z6 = b->z[6];
  const double* z7 = b->z[7];
  for (int i = 0; i < terms; ++i) {
    const double c0 = z0[i], c1 = z1[i], c2 = z2[i], c3 = z3[i], c4 = z4[i], c5 = z5[i], c6 = z6[i], c7 = z7[i];
    double* row = a + i * lda;
    for (int k = 0; k <= i; ++k)
      row[k] += ((c0 * z0[k] + c1 * z1[k]) + (c2 * z2[k] + c3 * z3[k])) +
                ((c4 * z4[k] + c5 * z5[k]) + (c6 * z6[k] + c7 * z7[k]));
  }
  const double* v = b->v;
  if (rhs)
    for (int k = 0; k < terms; ++k)
      rhs[k] += ((v[0] * z0[k] + v[1] * z1[k]) + (v[2] * z2[k] + v[3] * z3[k])) +
                ((v[4] * z4[k] + v[5] * z5[k]) + (v[6] * z6[k] + v[7] * z7[k]));
  if (sum_sq)
    for (int p = 0; p < kZernikeBlock; ++p) *sum_sq += v[p] * v[p];
  b->n = 0;
}

namespace {

// A role of a group: its offset as (xb * b + xc * c, yb * b + yc * c), its angle as e * t + q * 90
// degrees (t the base angle), and whether it belongs to the b-set (+-b in the column offset).
struct Role {
  int8_t xb, xc, yb, yc;
  int8_t e, q;
  bool bset;
};
// The eight roles of a general group; the four-point groups use roles 0, 2, 4 and 6.
constexpr Role kRoles[8] = {
    {1, 0, 0, 1, 1, 0, true},    // (b, c)
    {0, 1, 1, 0, -1, 1, false},  // (c, b)
    {0, -1, 1, 0, 1, 1, false},  // (-c, b)
    {-1, 0, 0, 1, -1, 2, true},  // (-b, c)
    {-1, 0, 0, -1, 1, 2, true},  // (-b, -c)
    {0, -1, -1, 0, -1, 3, false},  // (-c, -b)
    {0, 1, -1, 0, 1, 3, false},  // (c, -b)
    {1, 0, 0, -1, -1, 0, true},  // (b, -c)
};
constexpr int kRoles4[4] = {0, 2, 4, 6};

// Sign of a role's column and row offset, taken from its nominal form (also when c is 0).
inline int sigma_x(const Role& r) { return r.xb + r.xc; }
inline int sigma_y(const Role& r) { return r.yb + r.yc; }

// One matrix element's closed form over a complete group:
// Q = (a / 2) (C(|m_i - m_k|) + s C(m_i + m_k)), C(j) = cos(j t) for j a multiple of 4, else 0.
struct PairTerm {
  int8_t i, k, d, sum, s;
};
struct PairTable {
  PairTerm p[kZernikeMaxTerms * (kZernikeMaxTerms + 1) / 2];
  int count[kZernikeMaxTerms + 1];  // pairs with i < n, for n = 0..37
};
PairTable build_pairs() {
  PairTable t{};
  int n = 0;
  for (int i = 0; i < kZernikeMaxTerms; ++i) {
    t.count[i] = n;
    for (int k = 0; k <= i; ++k) {
      const bool si = zernike_term_kind[i] == ZK_SIN, sk = zernike_term_kind[k] == ZK_SIN;
      if (si != sk) continue;  // cosine times sine sums to 0 over the group
      const int mi = zernike_term_m[i], mk = zernike_term_m[k];
      const int d = mi > mk ? mi - mk : mk - mi, sum = mi + mk;
      if (d % 4 != 0 && sum % 4 != 0) continue;
      t.p[n++] = {int8_t(i), int8_t(k), int8_t(d), int8_t(sum), int8_t(si ? -1 : 1)};
    }
  }
  t.count[kZernikeMaxTerms] = n;
  return t;
}
const PairTable kPairs = build_pairs();

struct Group {
  int64_t sbx, sby, scx, scy, tp, tm, up, um;  // 64-bit: no map value can overflow them
  bool valid[8];
  bool any, all;
};

// The number of terms the blocks accumulate for a term count: the block ends 4, 9, 16, 25, 36.
int block_terms(int n) {
  if (n <= 4) return 4;
  if (n <= 9) return 9;
  if (n <= 16) return 16;
  if (n <= 25) return 25;
  return 36;
}

class Accumulator {
 public:
  Accumulator(int cx, int cy, int32_t ref) : cx_(cx), cy_(cy), n_(block_terms(zernike_work.nterms)), ref_(ref) {}

  void group(int b, int c, int a) {
    Group g{};
    g.all = true;
    const int nroles = a;
    for (int j = 0; j < nroles; ++j) gather(g, a == 8 ? j : kRoles4[j], b, c);
    if (!g.any) return;
    const int32_t r2 = b * b + c * c;
    base(b, c, r2);
    add_rhs(g);
    if (g.all)
      add_complete(a);
    else
      add_partial(g, a);
  }

  double sum_sq = 0;

 private:
  // Gathers one role's point (the gatherer of role (b, c) and its seven mirror images).
  void gather(Group& g, int role, int b, int c) {
    const Role& r = kRoles[role];
    const int x = cx_ + r.xb * b + r.xc * c, y = cy_ + r.yb * b + r.yc * c;
    g.valid[role] = false;
    if (x < 0 || y < 0 || x >= zernike_work.width || y >= zernike_work.height) {
      g.all = false;
      return;
    }
    const int32_t v = zernike_work.rows[y][x];
    if (!dm_valid(v)) {
      g.all = false;
      return;
    }
    g.valid[role] = true;
    g.any = true;
    const int64_t z = int64_t(v) - ref_;
    const int sx = sigma_x(r), sy = sigma_y(r);
    if (r.bset) {
      g.sbx += sx * z;
      g.sby += sy * z;
    } else {
      g.scx += sx * z;
      g.scy += sy * z;
    }
    if (sx * sy > 0) {
      g.tp += z;
      g.up += r.bset ? z : -z;
    } else {
      g.tm += z;
      g.um += r.bset ? -z : z;
    }
    sum_sq += double(z) * double(z);
  }

  // The base point's angles and radial parts; no trigonometric call.
  void base(int b, int c, int32_t r2) {
    const double r = std::sqrt(double(r2));
    zernike_angles(b / r, c / r, cm_, sm_);
    const double c4 = cm_[3];
    cv_[0] = 1;
    cv_[4] = c4;
    cv_[8] = 2 * c4 * c4 - 1;
    const double t = double(r2) / double(zernike_work.radius2);
    zernike_radial_parts(t, std::sqrt(t), n_, R_);
  }

  double angular(int k) const {
    const int m = zernike_term_m[k];
    switch (zernike_term_kind[k]) {
      case ZK_COS: return cm_[m - 1];
      case ZK_SIN: return sm_[m - 1];
      default: return 1.0;
    }
  }

  void add_rhs(const Group& g) {
    const double sbx = double(g.sbx), sby = double(g.sby), scx = double(g.scx), scy = double(g.scy);
    const double tp = double(g.tp), tm = double(g.tm), up = double(g.up), um = double(g.um);
    // Group sums of z times each angular factor (index by m, cosine then sine).
    const double gc[6] = {tp + tm,
                          cm_[0] * sbx + sm_[0] * scx,
                          cm_[1] * (up - um),
                          cm_[2] * sbx - sm_[2] * scx,
                          cm_[3] * (tp + tm),
                          cm_[4] * sbx + sm_[4] * scx};
    const double gs[6] = {0,
                          sm_[0] * sby + cm_[0] * scy,
                          sm_[1] * (tp - tm),
                          sm_[2] * sby - cm_[2] * scy,
                          sm_[3] * (up + um),
                          sm_[4] * sby + cm_[4] * scy};
    for (int k = 0; k < n_; ++k) {
      const int m = zernike_term_m[k];
      zernike_work.rhs[k] += R_[k] * (zernike_term_kind[k] == ZK_SIN ? gs[m] : gc[m]);
    }
  }

  void add_complete(int a) {
    const double half = 0.5 * a;
    const int np = kPairs.count[n_];
    for (int j = 0; j < np; ++j) {
      const PairTerm& p = kPairs.p[j];
      const double q = half * (cv_[p.d] + p.s * cv_[p.sum]);
      zernike_work.normal[p.i][p.k] += R_[p.i] * R_[p.k] * q;
    }
  }

  void add_partial(const Group& g, int a) {
    for (int j = 0; j < a; ++j) {
      const int role = a == 8 ? j : kRoles4[j];
      if (!g.valid[role]) continue;
      const Role& r = kRoles[role];
      // The point's angle is e t + q 90 degrees: each factor is +- a base cosine or sine.
      double pc[6], ps[6];
      pc[0] = 1;
      ps[0] = 0;
      for (int m = 1; m <= 5; ++m) {
        static constexpr int kC[4] = {1, 0, -1, 0}, kS[4] = {0, 1, 0, -1};
        const int rq = (m * r.q) & 3;
        const double c = cm_[m - 1], s = r.e * sm_[m - 1];
        pc[m] = c * kC[rq] - s * kS[rq];
        ps[m] = s * kC[rq] + c * kS[rq];
      }
      double* z = block_.z[block_.n];
      for (int k = 0; k < n_; ++k) {
        const int m = zernike_term_m[k];
        z[k] = R_[k] * (zernike_term_kind[k] == ZK_SIN ? ps[m] : pc[m]);
      }
      if (++block_.n == kZernikeBlock) flush();
    }
  }

 public:
  // Adds the points of incomplete groups still held.
  void flush() {
    if (block_.n) zernike_add_block(&block_, n_, zernike_work.normal[0], kZernikeMaxTerms, nullptr, nullptr);
  }

 private:

  int cx_, cy_, n_;
  int32_t ref_;
  double cm_[5], sm_[5], cv_[11] = {};
  double R_[kZernikeMaxTerms];
  zernikeTermBlock block_;
};

}  // namespace

int zernike_accumulate(int cx, int cy, int step, int32_t ref) {
  if (step < 1) step = 1;
  zernike_work.sum_sq = 0;
  // Rings beyond the farthest window edge from the centre hold no point of the window; they add
  // nothing, so the walk stops there rather than at max(width, height).
  const int L = std::max({cx, zernike_work.width - 1 - cx, cy, zernike_work.height - 1 - cy});
  Accumulator acc(cx, cy, ref);
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  for (int i = 1; i <= L; ++i) acc.group(i, 0, 4);
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  for (int i = 1; i <= L; ++i) acc.group(i, i, 4);
  if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
  for (int b = 2; b <= L; b += step) {
    if (tb_check_abort(nullptr)) return ERR_TIDEBASE_ABORTED;
    for (int c = 1; c <= b - 1; c += step) acc.group(b, c, 8);
  }
  acc.flush();
  zernike_work.sum_sq = acc.sum_sq;
  return 0;
}
