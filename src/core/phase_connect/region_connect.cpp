// Bringing separately connected regions to one fringe order: a quadratic surface with a free
// piston for the region being connected is fitted across the regions taken so far, and the region
// is moved by the whole number of fringes nearest to that piston.
#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/fit/mode_plane.h"
#include "core/fit/normal_solve.h"
#include "core/hooks.h"
#include "core/map/data_window.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_fill.h"
#include "core/phase_connect/phase_connect_kernels.h"
#include "core/record_alloc.h"
#include "core/region/region_ops.h"

int cn_region_core_map(const datamat* out, const shortmat* ids, int16_t id, shortmat* core, int32_t* count) {
  *count = 0;
  windowInfo w;
  if (int err = mt_find_region_window(ids, nullptr, id, 1, &w)) return err;
  datamat a, b;
  dm_init_data(&a);
  dm_init_data(&b);
  a.window = b.window = w;
  int err = dm_alloc_data(&a);
  if (!err) err = dm_alloc_data(&b);
  if (!err) {
    mt_fill(&a, kNoData);
    err = mt_copy_region_data(out, nullptr, ids, id, 1, &a);
  }
  // Only this region's window can hold its id, so clearing that window clears the id everywhere.
  if (!err) err = mt_fill_short_window(core, &w, kNoRegion);
  int32_t lo = 0, hi = 0;
  if (!err) err = mt_mode_band(&a, &b, 1, 3, 5, 2.0, &lo, &hi);
  if (!err && hi < kNoDataMin) err = mt_clip_above(&b, nullptr, hi);
  if (!err && lo < kNoDataMin) err = mt_clip_below(&b, nullptr, lo);
  if (!err) err = mt_count_valid(&b, nullptr, count);
  if (!err) err = mt_mark_data_in_region_map(&b, nullptr, core, id);
  dm_free_data(&a);
  dm_free_data(&b);
  return err;
}

namespace {

// Basis of the model in order: 1, x, y, xy, x², y² as powers of x and y.
constexpr int kPx[6] = {0, 1, 0, 1, 2, 0};
constexpr int kPy[6] = {0, 0, 1, 1, 0, 2};

// Sums of one region: mom[a][b] = Σ x^a y^b (a + b ≤ 4), zm[a][b] = Σ z x^a y^b (a + b ≤ 2).
struct Moments {
  double mom[5][5];
  double zm[3][3];
};

// Points of the region: inside its box, map entry equal to the id and a value in out. x and y
// are measured from the window centre (ox, oy in window coordinates).
void region_moments(const datamat* out, const shortmat* map, const regionInfo& r, int32_t ox, int32_t oy,
                    Moments* m) {
  std::memset(m, 0, sizeof *m);
  const int32_t W = out->window.width;
  const int16_t id = int16_t(r.region);
  for (int32_t row = r.ymin; row <= r.ymax; ++row) {
    const int32_t* o = out->matrix + int64_t(row) * W;
    const int16_t* g = map->matrix + int64_t(row) * W;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, z0 = 0, z1 = 0, z2 = 0;
    for (int32_t c = r.xmin; c <= r.xmax; ++c) {
      if (g[c] != id || o[c] >= kNoDataMin) continue;
      const double x = c - ox, x2 = x * x, z = o[c];
      s0 += 1, s1 += x, s2 += x2, s3 += x2 * x, s4 += x2 * x2;
      z0 += z, z1 += z * x, z2 += z * x2;
    }
    if (s0 == 0) continue;
    const double y = row - oy;
    const double sx[5] = {s0, s1, s2, s3, s4}, szx[3] = {z0, z1, z2};
    double yp = 1;
    for (int b = 0; b <= 4; ++b, yp *= y) {
      for (int a = 0; a + b <= 4; ++a) m->mom[a][b] += sx[a] * yp;
      for (int a = 0; a + b <= 2; ++a) m->zm[a][b] += szx[a] * yp;
    }
  }
}

// Adds the region's sums to the 6 x 6 block and the first six right-hand sides, and puts its
// own sums into the seventh row, column and right-hand side.
void accumulate_region_normals(const Moments& m, double* A, double* rhs) {
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) A[i * 7 + j] += m.mom[kPx[i] + kPx[j]][kPy[i] + kPy[j]];
    rhs[i] += m.zm[kPx[i]][kPy[i]];
    A[6 * 7 + i] = A[i * 7 + 6] = m.mom[kPx[i]][kPy[i]];
  }
  A[6 * 7 + 6] = m.mom[0][0];
  rhs[6] = m.zm[0][0];
}

}  // namespace

int cn_connect_regions(datamat* out, shortmat* ids, int32_t n, regionInfo* regions, const connectParms* p) {
  if (n <= 1) return 0;
  const int32_t F = cn_counts_per_fringe(p->phase_res);
  const windowInfo& w = out->window;
  // Coordinates from the window centre, kept per call so that connections may run side by side.
  const int32_t ox = (w.x + (w.x + w.width - 1)) / 2 - w.x;
  const int32_t oy = (w.y + (w.y + w.height - 1)) / 2 - w.y;
  double A[49] = {}, rhs[7] = {}, sol[7];
  shortmat core;
  dm_init_short(&core);
  int err = 0;
  if (p->type == 1) {
    core.window = ids->window;
    if ((err = dm_alloc_short(&core))) return err;
    mt_fill_short(&core, kNoRegion);
  }
  bool first = true;
  Moments m;
  for (int32_t i = 0; i < n && !err; ++i) {
    const regionInfo& r = regions[i];
    if (r.npoints <= 0) continue;
    const shortmat* sums_map = ids;
    if (p->type == 1) {
      int32_t n_core = 0;
      err = cn_region_core_map(out, ids, int16_t(r.region), &core, &n_core);
      if (err == ERR_ALL_BAD_DATA) err = 0, n_core = 0;
      if (err) break;
      if (n_core >= 7) sums_map = &core;
    }
    region_moments(out, sums_map, r, ox, oy, &m);
    accumulate_region_normals(m, A, rhs);
    if (first) {
      first = false;
      continue;
    }
    if ((err = fi_solve_normal(7, 7, A, sol, rhs))) break;
    // The piston rounded to whole fringes, halves away from zero.
    const double d = sol[6];
    int64_t a = std::isfinite(d) && std::fabs(d) < 9e18 ? int64_t(d) : 0;
    a = a < 0 ? a - F / 2 : a + F / 2;
    const int64_t k = a / F;
    if (k != 0) {
      const int32_t shift = int32_t(uint32_t(k) * uint32_t(F));
      const int16_t id = int16_t(r.region);
      for (int32_t row = r.ymin; row <= r.ymax; ++row) {
        int32_t* o = out->matrix + int64_t(row) * w.width;
        const int16_t* g = ids->matrix + int64_t(row) * w.width;
        for (int32_t c = r.xmin; c <= r.xmax; ++c)
          if (g[c] == id && o[c] < kNoDataMin) o[c] = int32_t(uint32_t(o[c]) - uint32_t(shift));
      }
      const double kf = double(k) * F;
      for (int j = 0; j < 6; ++j) rhs[j] -= kf * A[6 * 7 + j];
    }
    if (tb_check_abort(nullptr)) err = ERR_TIDEBASE_ABORTED;
  }
  dm_free_short(&core);
  return err;
}
