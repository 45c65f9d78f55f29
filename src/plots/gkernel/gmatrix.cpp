/*
 * Builds and combines transforms for points written as row vectors. The scale, translate, rotate
 * and perspective functions change m as if multiplying it on the right, so each new step acts
 * after those already in it. The products are formed in a temporary, so out may be one of the
 * inputs, as the device code does with its model matrix.
 */
#include "plots/gkernel/gmatrix.h"

#include <cmath>
#include <cstring>

namespace {
// Sines and cosines in double precision, rounded to float before use.
void sincos_f(float angle, float& s, float& c) {
  s = float(std::sin(double(angle)));
  c = float(std::cos(double(angle)));
}
}  // namespace

float* matrix_identity(float* m) {
  std::memset(m, 0, 16 * sizeof(float));
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

float* matrix_scale(float* m, float sx, float sy, float sz) {
  for (int i = 0; i < 4; ++i) {
    m[4 * i] *= sx;
    m[4 * i + 1] *= sy;
    m[4 * i + 2] *= sz;
  }
  return m;
}

// Offsets are weighted by column 3. In the identity only the last row has a 1 there, so just m[12]
// to m[14] change.
float* matrix_translate(float* m, float tx, float ty, float tz) {
  for (int i = 0; i < 4; ++i) {
    m[4 * i] += m[4 * i + 3] * tx;
    m[4 * i + 1] += m[4 * i + 3] * ty;
    m[4 * i + 2] += m[4 * i + 3] * tz;
  }
  return m;
}

namespace {
// Turns columns a and b by an angle in radians; both old values are copied first because each
// result needs the two. About y the signs are swapped, so a quarter turn takes z to x.
float* rotate(float* m, int a, int b, float angle, bool y_axis) {
  float s, c;
  sincos_f(angle, s, c);
  for (int i = 0; i < 4; ++i) {
    const float ca = m[4 * i + a], cb = m[4 * i + b];
    if (y_axis) {
      m[4 * i + a] = ca * c + cb * s;
      m[4 * i + b] = cb * c - ca * s;
    } else {
      m[4 * i + a] = ca * c - cb * s;
      m[4 * i + b] = ca * s + cb * c;
    }
  }
  return m;
}
}  // namespace

float* matrix_rotate_x(float* m, float angle) { return rotate(m, 1, 2, angle, false); }
float* matrix_rotate_y(float* m, float angle) { return rotate(m, 0, 2, angle, true); }
float* matrix_rotate_z(float* m, float angle) { return rotate(m, 0, 1, angle, false); }

// w grows by z / d, so d must not be 0. A point at z = d gets w = 2 from w = 1, and the division
// in the device mapping halves its x and y.
float* matrix_perspective(float* m, float d) {
  for (int i = 0; i < 4; ++i) {
    m[4 * i + 3] += m[4 * i + 2] / d;
    m[4 * i + 2] = 0;
  }
  return m;
}

float* matrix_multiply(const float* a, const float* b, float* out) {
  float t[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      t[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] + a[4 * i + 3] * b[12 + j];
  std::memcpy(out, t, sizeof t);
  return out;
}

float* matrix3_multiply(const float* a, const float* b, float* out) {
  float t[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
  std::memcpy(out, t, sizeof t);
  return out;
}

float* matrix_multiply_affine(const float* a, const float* b, float* out) {
  float aa[16], bb[16];
  std::memcpy(aa, a, sizeof aa);
  std::memcpy(bb, b, sizeof bb);
  aa[3] = aa[7] = aa[11] = bb[3] = bb[7] = bb[11] = 0;
  aa[15] = bb[15] = 1;
  matrix_multiply(aa, bb, out);
  out[15] = 1;
  return out;
}

// Only the upper 3 x 3 parts are multiplied; translations are dropped, which suits directions.
float* matrix_multiply_linear(const float* a, const float* b, float* out) {
  float t[16] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j];
  t[15] = 1;
  std::memcpy(out, t, sizeof t);
  return out;
}

// The translation s[6], s[7] moves to the last row; s[2], s[5] and s[8] are not read.
float* matrix_from_2d(const float* s, float* out) {
  const float t[16] = {s[0], s[1], 0, 0, s[3], s[4], 0, 0, 0, 0, 1, 0, s[6], s[7], 0, 1};
  std::memcpy(out, t, sizeof t);
  return out;
}
