/*
 * Turns a height map into one of four derivative maps about a centre. The entry point checks
 * windows and type, settles scale and centre, then combines central differences with each point's
 * offset (X, Y) from that centre; the acceleration alone goes on to a twelve-point stencil. dst
 * needs a matrix of its own, because a height is still read as a neighbour after its own point has
 * been written.
 */
#include "analysis/texture/maps/rotational_derivative.h"

#include <cmath>
#include <numbers>

#include "core/errors.h"
#include "core/map/data_window.h"
#include "core/window.h"

namespace {

struct Src {
  const int32_t* v;
  int32_t w;
  int64_t at(int32_t r, int32_t c) const { return v[int64_t(r) * w + c]; }
  bool ok(int32_t r, int32_t c) const { return dm_valid(v[int64_t(r) * w + c]); }
};

// (2A +- rho/2) / rho truncated: the quotient rounded half away from zero.
int32_t rounded_quotient(int64_t a, double rho) {
  // The quotient is 2A / rho; doubling a difference that spans two pixels gives 4 x the slope per
  // pixel. A = 4, rho = 5: twice = 8, h = 2, 10 / 5 = 2 for the exact 1.6.
  int64_t twice = 2 * a, h = int64_t(rho / 2);
  return int32_t(double(twice >= 0 ? twice + h : twice - h) / rho);
}

// The second circumferential derivative from the one-pixel slopes at the four pixels around
// (c + 1/2, r + 1/2); kNoData when one of the twelve values is missing.
int32_t acceleration(const Src& s, int32_t r, int32_t c, int64_t X, int64_t Y) {
  const int32_t pts[12][2] = {{r - 1, c},     {r - 1, c + 1}, {r, c - 1},     {r, c},
                              {r, c + 1},     {r, c + 2},     {r + 1, c - 1}, {r + 1, c},
                              {r + 1, c + 1}, {r + 1, c + 2}, {r + 2, c},     {r + 2, c + 1}};
  for (const auto& p : pts)
    if (!s.ok(p[0], p[1])) return kNoData;
  int64_t a1 = s.at(r - 1, c), a2 = s.at(r - 1, c + 1);
  int64_t b0 = s.at(r, c - 1), b1 = s.at(r, c), b2 = s.at(r, c + 1), b3 = s.at(r, c + 2);
  int64_t d0 = s.at(r + 1, c - 1), d1 = s.at(r + 1, c), d2 = s.at(r + 1, c + 1), d3 = s.at(r + 1, c + 2);
  int64_t e1 = s.at(r + 2, c), e2 = s.at(r + 2, c + 1);
  // Each t is (upward difference) x X + (rightward difference) x Y over one pixel: t1 and t6 at
  // the upper left pixel, t2 at the lower left, t3 and t4 at the lower right, t5 at the upper
  // right.
  int64_t t1 = (b1 - b0) * Y + (b1 - d1) * X;
  int64_t t2 = (d1 - d0) * (Y + 1) + (d1 - e1) * X;
  int64_t t3 = (d2 - d1) * (Y + 1) + (d2 - e2) * (X + 1);
  int64_t t4 = (d3 - d2) * (Y + 1) + (b2 - d2) * (X + 1);
  int64_t t5 = (b3 - b2) * Y + (a2 - b2) * (X + 1);
  int64_t t6 = (b2 - b1) * Y + (a1 - b1) * X;
  // The same operator applied to the t values, once about the lower left pixel and once about the
  // upper right one. The return takes their mean, and the shift rounds down: -3 becomes -2.
  int64_t s1 = (t1 - t2) * X + (t3 - t2) * (Y + 1);
  int64_t s2 = (t5 - t4) * (X + 1) + (t5 - t6) * Y;
  return int32_t((s1 + s2) >> 1);
}

}  // namespace

int mt_rotational_derivative(const datamat* src, datamat* dst, double f, double* scale, int16_t* cx, int16_t* cy,
                             int type) {
  if (wn_compare(&src->window, &dst->window) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  if (type < ROT_CIRCUMFERENTIAL_SLOPE || type > ROT_ACCELERATION) return ERR_INVALID_PARAM;
  const double two_pi_f = 2 * std::numbers::pi * f;
  *scale = type == ROT_VELOCITY ? two_pi_f / 2 : type == ROT_ACCELERATION ? two_pi_f * two_pi_f : 1.0;
  const windowInfo& w = src->window;
  // A single -2 replaces both coordinates, and likewise a single -1 below.
  if (*cx == -2 || *cy == -2) {
    double x, y;
    int err = mt_data_center(src, &x, &y);
    if (err) return err;
    *cx = int16_t(int32_t(x) - w.x);
    *cy = int16_t(int32_t(y) - w.y);
  } else if (*cx == -1 || *cy == -1) {
    int16_t x, y;
    wn_center(&w, &x, &y);
    *cx = int16_t(x - w.x);
    *cy = int16_t(y - w.y);
  }
  const Src s{src->matrix, w.width};
  auto out = [&](int32_t r, int32_t c) -> int32_t& { return dst->matrix[int64_t(r) * w.width + c]; };
  // The loop skips rho = 0 without writing, so the centre is cleared here; a caller's centre may
  // lie outside the window.
  if (*cx >= 0 && *cx < w.width && *cy >= 0 && *cy < w.height) out(*cy, *cx) = kNoData;
  for (int32_t r = 1; r + 1 < w.height; ++r)
    for (int32_t c = 1; c + 1 < w.width; ++c) {
      // A point without a height of its own gets no derivative, even when its four neighbours
      // would give one: filling holes would invent data the instrument never measured.
      if (!s.ok(r, c) || !s.ok(r, c - 1) || !s.ok(r, c + 1) || !s.ok(r - 1, c) || !s.ok(r + 1, c)) {
        out(r, c) = kNoData;
        continue;
      }
      int64_t X = c - *cx, Y = r - *cy;
      double rho = std::sqrt(double(X * X + Y * Y));
      if (rho == 0) continue;
      // gy is upper minus lower, while Y grows downwards, hence the minus sign in the radial case.
      // Heights rising 1 per column at X = 3, Y = 0: gx = 2, A = 6, result 4.
      int64_t gx = s.at(r, c + 1) - s.at(r, c - 1), gy = s.at(r - 1, c) - s.at(r + 1, c);
      switch (type) {
        case ROT_CIRCUMFERENTIAL_SLOPE: out(r, c) = rounded_quotient(gy * X + gx * Y, rho); break;
        case ROT_RADIAL_SLOPE: out(r, c) = rounded_quotient(gx * X - gy * Y, rho); break;
        case ROT_VELOCITY: out(r, c) = int32_t(2 * (gy * X + gx * Y)); break;
        default:
          // The stencil reads as far as row r + 2 and column c + 2.
          out(r, c) = c <= w.width - 3 && r <= w.height - 3 ? acceleration(s, r, c, X, Y) : kNoData;
          break;
      }
    }
  for (int32_t c = 0; c < w.width; ++c) out(0, c) = out(w.height - 1, c) = kNoData;
  for (int32_t r = 0; r < w.height; ++r) out(r, 0) = out(r, w.width - 1) = kNoData;
  return 0;
}
