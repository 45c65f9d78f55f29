#include "analysis/slider/wall_angle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "analysis/kernels/least_squares.h"
#include "analysis/kernels/work_map.h"
#include "core/errors.h"
#include "core/fit/curve_peaks.h"
#include "core/fit/mode_plane.h"
#include "core/fit/normal_solve.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/map_clone.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/hole_fill.h"
#include "core/window.h"

namespace {

constexpr int32_t kWallLimit = 2147483640;
constexpr float kNoSlope = FLT_MAX;



// The wall's column in each row: the largest slope within 8 s of the profile peak, in rows whose
// slope at the peak has a value; ERR_RW_NOT_ENOUGH_WALL_DATA when a third of the rows or fewer.
int rw_wall_edge_rows(const datamat* S, int c0, int s, std::vector<int32_t>& edge) {
  const int W = S->window.width, H = S->window.height;
  const int lo = std::clamp(c0 - 8 * s, 0, W - 1), hi = std::clamp(c0 + 8 * s, 0, W - 1);
  c0 = std::clamp(c0, 0, W - 1);
  edge.assign(size_t(H), kNoData);
  int counted = 0;
  for (int r = 0; r < H; ++r) {
    const int32_t* row = S->matrix + int64_t(r) * W;
    if (!dm_valid(row[c0])) continue;
    ++counted;
    int best = -1;
    for (int c = lo; c <= hi; ++c)
      if (dm_valid(row[c]) && (best < 0 || row[c] > row[best])) best = c;
    if (best >= 0) edge[size_t(r)] = best;
  }
  return counted > H / 3 ? NO_ERROR : ERR_RW_NOT_ENOUGH_WALL_DATA;
}

// A wall line: the least-squares line through the rows' edge columns, rounded, in every row;
// ERR_NOT_ENOUGH_DATA when fewer than two rows have an edge.
int wall_line(const std::vector<int32_t>& edges, std::vector<int32_t>& line) {
  line.resize(edges.size());
  int32_t n = 0;
  return u_fit_line_values(edges.data(), line.data(), int32_t(edges.size()), &n);
}

// The column profile as a curve with its derivative, for the peak search of the histogram
// curves: the highest point's column is the mean index of its equal highest values.
struct ProfilePeak {
  CurveOwner curve, slope;
  int width = 0;
  // Only a failed allocation ends the analysis: a profile too short for the derivative keeps a
  // flat one, which the peak column does not use.
  int derive(const std::vector<double>& y, int s) {
    width = 8 * s + 1;
    if (int err = curve.alloc(int32_t(y.size()))) return err;
    fill(y);
    const int err = sm_profile_smooth(&curve.a, &slope.a, width);
    return err == ERR_NO_MEM ? err : NO_ERROR;
  }
  void fill(const std::vector<double>& y) {
    for (size_t i = 0; i < y.size(); ++i) curve.a.items[i] = flt_pnt2{float(i), float(y[i])};
  }
  // The fractional column of the highest point of y, searched with the derivative of the profile.
  float column(const std::vector<double>& y) {
    fill(y);
    int32_t peak = 0, cross = 0;
    float level = 0, refined = 0;
    sm_profile_find_peak(&curve.a, &slope.a, width, 0, curve.a.count - 1, &peak, &cross, &level, &refined);
    return level;
  }
};

// The column profile of the slopes: each column's sum of valid slopes, normalised to a total of
// 1; ERR_ALL_BAD_DATA when the total is not above 0.
int rw_column_profile(const datamat* S, std::vector<double>& y) {
  const int W = S->window.width, H = S->window.height;
  y.assign(size_t(W), 0.0);
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const int32_t v = S->matrix[int64_t(r) * W + c];
      if (dm_valid(v)) y[size_t(c)] += v;
    }
  double total = 0;
  for (double v : y) total += v;
  if (!(total > 0)) return ERR_ALL_BAD_DATA;
  for (double& v : y) v /= total;
  return NO_ERROR;
}

// How far the profile's weight lies from its peak column, in single precision: above 0.0009 the
// profile holds two walls.
float rw_profile_spread(const std::vector<double>& y, float peak) {
  const int W = int(y.size());
  float spread = 0;
  const float x0 = W > 1 ? peak / float(W - 1) : 0.0f;
  for (int i = 0; i < W; ++i) {
    const float xi = W > 1 ? float(i) / float(W - 1) : 0.0f;
    spread += (x0 - xi) * (x0 - xi) * float(y[size_t(i)]) * float(y[size_t(i)]);
  }
  return spread;
}

// The side of a single wall's recessed band: 2 (right) when more rows are lower 3 s right of the
// wall line than 3 s left of it, else 1.
int rw_tpc_side(const datamat* L, const std::vector<int32_t>& e1, int s) {
  const int W = L->window.width, H = L->window.height;
  int lower_right = 0, not_lower = 0;
  for (int r = 0; r < H; ++r) {
    const int cl = e1[size_t(r)] - 3 * s, cr = e1[size_t(r)] + 3 * s;
    if (cl < 0 || cl > W - 1 || cr < 0 || cr > W - 1) break;
    const int32_t vl = L->matrix[int64_t(r) * W + cl], vr = L->matrix[int64_t(r) * W + cr];
    if (!dm_valid(vl) || !dm_valid(vr)) continue;
    (vr < vl ? lower_right : not_lower)++;
  }
  return lower_right > not_lower ? 2 : 1;
}

// The profile without the first wall: the columns within 8 s of c0 set to 0.
void rw_profile_clear_peak(std::vector<double>& y, int c0, int s) {
  const int W = int(y.size());
  for (int i = std::max(0, c0 - 8 * s); i <= std::min(W - 1, c0 + 8 * s); ++i) y[size_t(i)] = 0;
}

// The ABS band's left and right bound per row from the wall lines and the sides; the ABS width,
// the mean of the rows' |Rb - Lb|.
double rw_abs_bounds(int flags, const std::vector<int32_t>& e1, const std::vector<int32_t>& e2, int W, int s,
                     std::vector<int32_t>& Lb, std::vector<int32_t>& Rb) {
  const int H = int(e1.size());
  Lb.assign(size_t(H), 0);
  Rb.assign(size_t(H), 0);
  double widthSum = 0;
  for (int r = 0; r < H; ++r) {
    const size_t k = size_t(r);
    if (flags == 1) {
      Lb[k] = e1[k] + 2 * s, Rb[k] = W - 1;
    } else if (flags == 2) {
      Lb[k] = 0, Rb[k] = e1[k] - 2 * s;
    } else if (e1[size_t(H / 2)] < e2[size_t(H / 2)]) {
      Lb[k] = e1[k] + 2 * s, Rb[k] = e2[k] - 2 * s;
    } else {
      Lb[k] = e2[k] + 2 * s, Rb[k] = e1[k] - 2 * s;
    }
    widthSum += std::abs(Rb[k] - Lb[k]);
  }
  return widthSum / H;
}

// The ten sums of a plane fit z = p0 + p1 c + p2 r over one aligned column.
struct Sums {
  double n = 0, c = 0, r = 0, cc = 0, cr = 0, rr = 0, z = 0, cz = 0, rz = 0, zz = 0;
  void add(const Sums& o) {
    n += o.n, c += o.c, r += o.r, cc += o.cc, cr += o.cr, rr += o.rr, z += o.z, cz += o.cz, rz += o.rz, zz += o.zz;
  }
};

std::vector<Sums> rw_wall_column_sums(const datamat* m, const std::vector<int32_t>& shift) {
  const int W = m->window.width, H = m->window.height;
  std::vector<Sums> out(static_cast<size_t>(W));
  for (int r = 0; r < H; ++r) {
    const int32_t* row = m->matrix + int64_t(r) * W;
    for (int i = 0; i < W; ++i) {
      const int c = i + shift[size_t(r)];
      if (c < 0 || c >= W || !dm_valid(row[c])) continue;
      const double z = row[c];
      Sums& q = out[size_t(i)];
      q.n += 1, q.c += c, q.r += r, q.cc += double(c) * c, q.cr += double(c) * r, q.rr += double(r) * r;
      q.z += z, q.cz += c * z, q.rz += r * z, q.zz += z * z;
    }
  }
  return out;
}

// The rms of the plane through the aligned columns from start to each column on the way to end.
void rw_wall_running_fit(std::vector<float>& rms, const std::vector<Sums>& sums, int start, int end) {
  const int step = end < start ? -1 : 1;
  Sums t;
  int lastRoot = -1;
  for (int i = start;; i += step) {
    t.add(sums[size_t(i)]);
    const double a[9] = {t.n, t.c, t.r, t.c, t.cc, t.cr, t.r, t.cr, t.rr};
    const double b[3] = {t.z, t.cz, t.rz};
    double p[3];
    float v = 0;
    if (t.n > 0 && fi_solve_normal(3, 3, a, p, b) == 0) {
      const double mse = (t.zz - (p[0] * b[0] + p[1] * b[1] + p[2] * b[2])) / t.n;
      if (mse > 0) {
        if (sums[size_t(i)].n > 1) {
          v = float(std::sqrt(mse));
          lastRoot = i;
        } else {
          v = kNoSlope;
        }
      }
    }
    rms[size_t(i)] = v;
    if (i == end) break;
  }
  if (lastRoot > 0) rms[size_t(lastRoot)] = kNoSlope;
}

// Where the cumulative rms stops falling, walking from a toward b: the column before.
int rw_wall_find_break(int a, int b, const std::vector<float>& rms, int* out) {
  const int step = b < a ? -1 : 1;
  *out = -1;
  float d = FLT_MAX / 2;
  for (int i = a;; i += step) {
    const float v = rms[size_t(i)];
    if (v < kNoSlope && v >= d - v / 100 - 0.001f) {
      *out = i - step;
      break;
    }
    d = v;
    if (i == b) break;
  }
  return *out < 0 ? ERR_RW_CANT_FIND_TPC : NO_ERROR;
}

// The side's map: the levelled map's values over the aligned columns lo..hi, no data elsewhere.
void rw_wall_copy_band(const datamat* lev, datamat* tpc, const std::vector<int32_t>& shift, int lo, int hi) {
  const int W = lev->window.width, H = lev->window.height;
  mt_fill(tpc, kNoData);
  for (int r = 0; r < H; ++r)
    for (int i = lo; i <= hi; ++i) {
      const int c = i + shift[size_t(r)];
      if (c >= 0 && c < W) tpc->matrix[int64_t(r) * W + c] = lev->matrix[int64_t(r) * W + c];
    }
}

// One recessed band: its aligned columns found by two break searches on the levelled map, copied
// into the side's map.
int wall_band(const datamat* lev, datamat* tpc, const std::vector<int32_t>& shift, int ref, bool left) {
  const int W = lev->window.width;
  if (ref < 0 || ref > W - 1) return ERR_RW_CANT_FIND_TPC;
  const std::vector<Sums> sums = rw_wall_column_sums(lev, shift);
  std::vector<float> rms(size_t(W), 0.0f);
  int b1 = -1, b2 = -1;
  if (left) {
    rw_wall_running_fit(rms, sums, 0, ref);
    if (int err = rw_wall_find_break(ref, 0, rms, &b1)) return err;
    rw_wall_running_fit(rms, sums, b1, 0);
    if (int err = rw_wall_find_break(0, b1, rms, &b2)) return err;
  } else {
    rw_wall_running_fit(rms, sums, W - 1, ref);
    if (int err = rw_wall_find_break(ref, W - 1, rms, &b1)) return err;
    rw_wall_running_fit(rms, sums, b1, W - 1);
    if (int err = rw_wall_find_break(W - 1, b1, rms, &b2)) return err;
  }
  rw_wall_copy_band(lev, tpc, shift, std::min(b1, b2), std::max(b1, b2));
  return NO_ERROR;
}

void rw_wall_stats(const std::vector<float>& slopes, const std::vector<int32_t>& widths, wallAngInfo* rec) {
  const size_t H = slopes.size();
  rec->slope = slopes;
  rec->width.assign(H, 0.0f);
  for (size_t r = 0; r < H; ++r) rec->width[r] = float(widths[r]);
  int n = 0;
  float sum = 0, sum2 = 0, lo = 0, hi = 0;
  for (float v : slopes)
    if (v < kNoSlope) {
      if (n == 0 || v < lo) lo = v;
      if (n == 0 || v > hi) hi = v;
      sum += v;
      sum2 += v * v;
      ++n;
    }
  float wsum = 0;
  int wn = 0;
  for (int32_t w : widths)
    if (dm_valid(w)) {
      wsum += float(w);
      ++wn;
    }
  rec->valid_slopes = n;
  if (n == 0) {
    rec->min_slope = rec->max_slope = rec->mean_width = rec->mean_slope = rec->slope_dev = rec->median_slope = 0;
    return;
  }
  rec->min_slope = lo;
  rec->max_slope = hi;
  rec->mean_slope = sum / float(n);
  const float var = sum2 / float(n) - rec->mean_slope * rec->mean_slope;
  rec->slope_dev = var > 0 ? std::sqrt(var) : 0;
  std::vector<float> copy = slopes;
  u_median_float(copy.data(), int32_t(copy.size()), &rec->median_slope);
  rec->mean_width = wn ? wsum / float(wn) : 0;
}

}  // namespace

int mt_row_slope(datamat* src, datamat* dst, int n, int absolute) {
  if (!same_window(src->window, dst->window)) return ERR_WINDOWS_MISMATCHED;
  const int W = src->window.width, H = src->window.height;
  if (n % 2 == 0 || n <= 2 || n > W) return ERR_INVALID_PARAM;
  mt_fill_single_holes(src);
  const int h = (n - 1) / 2;
  int64_t sq = 0;
  for (int j = 1; j <= h; ++j) sq += int64_t(j) * j;
  const double k = 2.0 / double(sq);
  for (int r = 0; r < H; ++r) {
    const int32_t* z = src->matrix + int64_t(r) * W;
    int32_t* out = dst->matrix + int64_t(r) * W;
    std::fill(out, out + W, kNoData);
    int64_t T = 0, P = 0;  // the weighted and the plain sum of the window about c
    bool full = true;
    // Outputs stay without value where their window holds a point without data: past a
    // no-data point at j the next full sum starts at j + h + 1.
    for (int c = h; c <= W - h - 1;) {
      if (full) {
        int bad = -1;
        T = P = 0;
        for (int i = -h; i <= h; ++i) {
          const int32_t v = z[c + i];
          if (!dm_valid(v)) {
            bad = c + i;
            continue;
          }
          T += int64_t(i) * v;
          P += v;
        }
        if (bad >= 0) {
          c = bad + h + 1;
          continue;
        }
        full = false;
      } else {
        const int32_t in = z[c + h];
        if (!dm_valid(in)) {
          c += 2 * h + 1;
          full = true;
          continue;
        }
        const int64_t leaving = z[c - h - 1];
        T = T - (P - leaving) + int64_t(h) * leaving + int64_t(h) * in;
        P = P - leaving + in;
      }
      const int32_t s = int32_t(std::trunc(k * double(T)));
      out[c] = absolute ? std::abs(s) : s;
      ++c;
    }
  }
  return NO_ERROR;
}

int rw_wall_crossings(const int32_t* prof, int count, int32_t level, float* p, float* q) {
  *p = *q = kNoSlope;
  for (int i = 0; i < count; ++i)
    if (!dm_valid(prof[i])) return ERR_RW_NO_WALL_ANGLE;
  std::vector<int32_t> f(static_cast<size_t>(count));
  double a = 0, b = 0, c = 0;
  if (int err = u_fit_parabola_array(prof, f.data(), 0, count - 1, &a, &b, &c)) return err;
  auto crossing = [&](int32_t lv, float* out) -> int {
    for (int k = count - 1; k >= 0; --k) {
      if (f[size_t(k)] < lv) continue;
      if (k == count - 1 || f[size_t(k)] == f[size_t(k + 1)]) return ERR_RW_NO_WALL_ANGLE;
      *out = float(k) + (float(lv) - float(f[size_t(k)])) / (float(f[size_t(k + 1)]) - float(f[size_t(k)]));
      return NO_ERROR;
    }
    return ERR_RW_NO_WALL_ANGLE;
  };
  if (int err = crossing(level, q)) return err;
  if (crossing(0, p) || *p == *q) return ERR_RW_NO_WALL_ANGLE;
  return NO_ERROR;
}

namespace {

// Depth of each side's band and of both together below the ABS plane.
int rw_tpc_heights(const datamat* abs_map, datamat* tpcs[2], int flags, wallAngInfo* recs[2], double* height) {
  // Both sides start without a depth: a record handed in again keeps none from an earlier map
  // for a side this map has no band on.
  *height = 0;
  recs[0]->tpc_height = recs[1]->tpc_height = 0;
  SliderWorkMap T;
  if (int err = dm_alloc_like(tpcs[0], &T.m)) return err;
  mt_fill(&T.m, kNoData);
  for (int side = 0; side < 2; ++side) {
    if (!(flags & (side + 1))) continue;
    if (int err = mt_copy_valid(tpcs[side], &T.m)) return err;
    surfInfo plane{}, piston{};
    if (fi_fit_poly_surf(abs_map, &abs_map->window, 1, &plane, nullptr)) continue;
    if (mt_subtract_fit(tpcs[side], &tpcs[side]->window, &plane, -kWallLimit, kWallLimit)) continue;
    if (fi_fit_poly_surf(tpcs[side], &tpcs[side]->window, 0, &piston, nullptr)) continue;
    recs[side]->tpc_height = float(std::fabs(piston.offset));
  }
  surfInfo plane{}, piston{};
  if (int err = fi_fit_poly_surf(abs_map, &abs_map->window, 1, &plane, nullptr)) return err;
  if (int err = mt_subtract_fit(&T.m, &T.m.window, &plane, -kWallLimit, kWallLimit)) return err;
  if (int err = fi_fit_poly_surf(&T.m, &T.m.window, 0, &piston, nullptr)) return err;
  *height = std::fabs(piston.offset);
  return NO_ERROR;
}

// The slope of one row's wall from the ABS edge near the bound down through the level D.
float row_wall_slope(const int32_t* row, int W, int bound, int s, int v, int32_t D, bool left) {
  std::vector<int32_t> prof;
  if (left) {
    int found = -1;
    for (int c = std::max(bound - 4 * s, 0); c <= std::min(bound + 4 * s, W - 1); ++c)
      if (dm_valid(row[c]) && row[c] >= -v) {
        found = c;
        break;
      }
    if (found < 0) return kNoSlope;
    int c = std::min(found + 1, W - 1);
    for (;; --c) {
      if (c < 0) return kNoSlope;
      prof.push_back(row[c]);
      if (row[c] <= D) break;
    }
    if (c - 1 < 0) return kNoSlope;
    prof.push_back(row[c - 1]);
  } else {
    int found = -1;
    for (int c = std::min(bound + 4 * s, W - 1); c >= std::max(bound - 4 * s, 0); --c)
      if (dm_valid(row[c]) && row[c] >= -v) {
        found = c;
        break;
      }
    if (found < 0) return kNoSlope;
    int c = std::max(found - 1, 0);
    if (c == 0) return kNoSlope;
    for (;; ++c) {
      if (c >= W - 1) return kNoSlope;
      prof.push_back(row[c]);
      if (row[c] <= D) break;
    }
    prof.push_back(row[c + 1]);
  }
  float p = 0, q = 0;
  if (rw_wall_crossings(prof.data(), int(prof.size()), D, &p, &q)) return kNoSlope;
  return float(std::fabs(double(D)) / (q - p));
}

// The ABS map's band per row (inset 4 s from a bound next to a wall) from L, and each row of L
// levelled by its own line over that band; the rows' rms of the line, -1 where none is fixed.
void rw_abs_extract(datamat* L, datamat* abs_map, const std::vector<int32_t>& Lb, const std::vector<int32_t>& Rb,
                    int flags, int s, std::vector<double>& rowRms) {
  const int W = L->window.width, H = L->window.height;
  rowRms.assign(size_t(H), -1);
  for (int r = 0; r < H; ++r) {
    int lo = Lb[size_t(r)], hi = Rb[size_t(r)];
    if (flags & 1) lo += 4 * s;
    if (flags & 2) hi -= 4 * s;
    lo = std::clamp(lo, 0, W - 1);
    hi = std::clamp(hi, 0, W - 1);
    if (hi < lo) continue;
    int32_t* lrow = L->matrix + int64_t(r) * W;
    std::copy(lrow + lo, lrow + hi + 1, abs_map->matrix + int64_t(r) * W + lo);
    // A row whose line is not fixed keeps its values and no rms.
    int32_t n = 0;
    double rms = 0;
    if (u_remove_line_rms(lrow, lrow, lo, hi, W, &n, &rms) == 0) rowRms[size_t(r)] = rms;
  }
}

// Each row's wall slopes on L, for the sides in the flags; none (the largest float) where a row
// has no line rms or its wall gives none.
void rw_wall_slopes(const datamat* L, const std::vector<int32_t>& Lb, const std::vector<int32_t>& Rb,
                    const std::vector<double>& rowRms, int flags, int s, int32_t D, std::vector<float>& left,
                    std::vector<float>& right) {
  const int W = L->window.width, H = L->window.height;
  left.assign(size_t(H), kNoSlope);
  right.assign(size_t(H), kNoSlope);
  for (int r = 0; r < H; ++r) {
    const int32_t* row = L->matrix + int64_t(r) * W;
    const int v = int(rowRms[size_t(r)]);
    if (v < 0) continue;
    if (flags & 1) left[size_t(r)] = row_wall_slope(row, W, Lb[size_t(r)], s, v, D, true);
    if (flags & 2) right[size_t(r)] = row_wall_slope(row, W, Rb[size_t(r)], s, v, D, false);
  }
}

// Each row's recessed-band width: from the bound out to the outermost valid value of L; no data
// where the row holds none.
void rw_tpc_widths(const datamat* L, const std::vector<int32_t>& Lb, const std::vector<int32_t>& Rb, int flags,
                   std::vector<int32_t>& left, std::vector<int32_t>& right) {
  const int W = L->window.width, H = L->window.height;
  left.assign(size_t(H), kNoData);
  right.assign(size_t(H), kNoData);
  for (int r = 0; r < H; ++r) {
    const int32_t* row = L->matrix + int64_t(r) * W;
    if (flags & 1)
      for (int c = 0; c <= std::min(Lb[size_t(r)], W - 1); ++c)
        if (dm_valid(row[c])) {
          left[size_t(r)] = Lb[size_t(r)] - c;
          break;
        }
    if (flags & 2)
      for (int c = W - 1; c >= std::max(Rb[size_t(r)], 0); --c)
        if (dm_valid(row[c])) {
          right[size_t(r)] = c - Rb[size_t(r)];
          break;
        }
  }
}

}  // namespace

int rw_wall_angle(datamat* m, datamat* abs_map, datamat* left_tpc, datamat* right_tpc, int32_t depth, int32_t* flags,
                  int s, double* abs_width, double* tpc_height, wallAngInfo* left, wallAngInfo* right) {
  *abs_width = 0;
  *tpc_height = 0;
  left->rows = right->rows = -1;
  left->valid_slopes = right->valid_slopes = 0;
  const int32_t D = -std::abs(depth);
  const int W = m->window.width, H = m->window.height;
  if (!same_window(abs_map->window, m->window)) return ERR_WINDOWS_MISMATCHED;
  mt_fill(abs_map, kNoData);
  surfInfo mode{};
  // The plane of the dominant height.
  if (int err = fi_plane_by_mode(m, &m->window, &mode, 500)) return err;
  if (int err = mt_subtract_fit(m, &m->window, &mode, -kWallLimit, kWallLimit)) return err;
  SliderWorkMap L, S;
  if (int err = dm_clone(m, &L.m)) return err;
  if (int err = dm_alloc_like(m, &S.m)) return err;
  if (int err = mt_row_slope(&L.m, &S.m, 8 * s + 1, 1)) return err;

  std::vector<double> y;
  if (int err = rw_column_profile(&S.m, y)) return err;
  ProfilePeak peak;
  if (int err = peak.derive(y, s)) return err;
  const float x0 = peak.column(y);
  const int c0 = int(x0 + 0.5f);

  std::vector<int32_t> edges, e1, e2;
  if (int err = rw_wall_edge_rows(&S.m, c0, s, edges)) return err;
  if (*flags == -1) *flags = rw_profile_spread(y, x0) > 0.0009f ? 3 : 0;
  if (int err = wall_line(edges, e1)) return err;
  if (*flags == 0) *flags = rw_tpc_side(&L.m, e1, s);
  if (*flags == 3) {
    rw_profile_clear_peak(y, c0, s);
    const int c1 = int(peak.column(y) + 0.5f);
    if (int err = rw_wall_edge_rows(&S.m, c1, s, edges)) return err;
    if (int err = wall_line(edges, e2)) return err;
  }

  const bool leftWall = *flags & 1, rightWall = *flags & 2;
  std::vector<int32_t> Lb, Rb;
  *abs_width = rw_abs_bounds(*flags, e1, e2, W, s, Lb, Rb);
  std::vector<double> rowRms;
  rw_abs_extract(&L.m, abs_map, Lb, Rb, *flags, s, rowRms);

  // Shifts that line the bounds up, and the recessed bands.
  std::vector<int32_t> shiftL(size_t(H), 0), shiftR(size_t(H), 0);
  const int refL = std::min(Lb.front(), Lb.back()), refR = std::min(Rb.front(), Rb.back());
  for (int r = 0; r < H; ++r) {
    shiftL[size_t(r)] = Lb[size_t(r)] - refL;
    shiftR[size_t(r)] = Rb[size_t(r)] - refR;
  }
  if (leftWall) {
    if (!same_window(left_tpc->window, m->window)) return ERR_WINDOWS_MISMATCHED;
    if (int err = wall_band(m, left_tpc, shiftL, refL, true)) return err;
  }
  if (rightWall) {
    if (!same_window(right_tpc->window, m->window)) return ERR_WINDOWS_MISMATCHED;
    if (int err = wall_band(m, right_tpc, shiftR, refR, false)) return err;
  }
  datamat* tpcs[2] = {leftWall ? left_tpc : right_tpc, rightWall ? right_tpc : left_tpc};
  wallAngInfo* recs[2] = {left, right};
  if (int err = rw_tpc_heights(abs_map, tpcs, *flags, recs, tpc_height)) return err;

  std::vector<float> slopes[2];
  std::vector<int32_t> widths[2];
  rw_wall_slopes(&L.m, Lb, Rb, rowRms, *flags, s, D, slopes[0], slopes[1]);
  rw_tpc_widths(&L.m, Lb, Rb, *flags, widths[0], widths[1]);
  for (int side = 0; side < 2; ++side) {
    if (!(*flags & (side + 1))) continue;
    recs[side]->rows = H;
    rw_wall_stats(slopes[side], widths[side], recs[side]);
  }
  return NO_ERROR;
}
