/*
 * Computes count offsets, scale factors and scan settings for measurements. The fringe scale from
 * u_counts_per_fringe feeds both the interlace correction and u_res_scale, and trunc32 makes the
 * conversions to integers well defined for values out of range. Only the map and the caller's
 * output variables are changed.
 */
#include "core/map/acquisition_math.h"

#include <cmath>

#include "core/row_access.h"

namespace {

constexpr double kInchPerMicrometre = 3.937007874015748e-05;

// Truncation toward zero into 32 bits, saturated (and 0 for a value that is not a number).
int32_t trunc32(double v) {
  if (v != v) return 0;
  if (v <= -2147483648.0) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}

}  // namespace

int32_t u_counts_per_fringe(int code) { return code == 1 ? 32768 : code == 2 ? 131072 : 4096; }

// Shifts the rows that are odd in the full frame, counting from w.y, not from the window's top.
// With code 0, n = 0 and x = 1 the shift is 4096 / 2 = 2048 counts. An n of -1 would divide by
// zero.
void mt_interlace_offset(datamat* m, int code, int n, double x) {
  if (!m || !m->matrix || n == -1) return;
  const double q = double(u_counts_per_fringe(code)) * x / (2.0 * (double(n) + 1));
  const uint32_t d = uint32_t(trunc32(q < 0 ? q - 0.5 : q + 0.5));
  const windowInfo& w = m->window;
  for (int r = 0; r < w.height; ++r) {
    if (((w.y + r) & 1) == 0) continue;
    int32_t* p = m->matrix + int64_t(r) * w.width;
    for (int c = 0; c < w.width; ++c) p[c] = p[c] < kNoDataMin ? int32_t(uint32_t(p[c]) + d) : p[c];
  }
}

float u_res_scale(int code, int n, float a, float b, float c, float d, float e) {
  float v = float(u_counts_per_fringe(code)) * float(n);
  v = v * a;
  v = v / b;
  v = v * c;
  v = v * d;
  return v * e;
}

// scan_len is read and then overwritten with the lengthened scan, so passing the result in again
// lengthens it again. Centred, with a length of 20 and a backlash of 1, S is 26, off 13 and from
// 14.
void ac_calc_swli_scan(const sysInfo* si, double* scan_len, double a, double b, int direction, uint8_t centred,
                       double* start, int* frames, double* step, int* count, double* end, double* offset) {
  const double k = si ? si->grab_skip : 0, r = si ? si->camera_rate : 0, l = si ? si->zAxisBacklash : 0;
  const double u = r / (k + 1);
  const double w = 1000000.0 * a * b / 2;
  const double S = (scan_len ? *scan_len : 0) + 5 + l;
  const double st = u * w * kInchPerMicrometre;
  double off, from;
  int32_t settle;
  if (centred) {
    off = S / 2;
    from = off + l;
    settle = 30;
  } else {
    off = 7.5;
    from = 7.5 + l;
    settle = trunc32(1000 * 0.5 * l * kInchPerMicrometre / st);
  }
  if (direction == 2) off = -off;
  if (scan_len) *scan_len = S;
  if (start) *start = from;
  if (frames) *frames = trunc32(S / w + 0.5);
  if (step) *step = st;
  if (count) *count = settle;
  if (end) *end = (from + S) * kInchPerMicrometre / st;
  if (offset) *offset = off;
}
