#include "analysis/white_light/fda_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "analysis/white_light/fda_modes_internal.h"
#include "analysis/white_light/lin_solve.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_arith.h"
#include "core/phase_connect/noise_connect.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/region_ops.h"
#include "core/system/timer.h"
#include "core/window.h"

using namespace fdamodes;

namespace {

// The largest noise threshold (percent of a fringe) of the gap connection.
constexpr float kGapNoiseBound = 20;

}  // namespace

int ac_fda_connect(fdaParms* p, datamat* N, datamat* H, int32_t g, int32_t count, int32_t C, int32_t id) {
  int e = 0;
  if (wn_compare(&N->window, &H->window) != WN_EQUAL) e = ERR_IMPROPER_WINDOW;
  const windowInfo w = N->window;
  const int64_t n = wn_area(w);
  const int32_t half = C / 2;
  const int dump = id + 1000;
  Maps maps(4);
  datamat& A = maps[0];
  datamat& Cg = maps[1];
  datamat& Mf = maps[2];
  datamat& Wt = maps[3];
  shortmat islands_map;
  dm_init_short(&islands_map);
  regionList islands{0, nullptr};
  if (!e) e = maps.alloc(w);
  if (!e) {
    islands_map.window = w;
    e = dm_alloc_short(&islands_map);
  }
  if (!e && p->saveState) {
    (void)fda_diag_save_fmt(p, "fda%d_fda_conn_n.dat", dump, N);
    (void)fda_diag_save_fmt(p, "fda%d_fda_conn_i.dat", dump, H);
    tb_printf("AVE_GAP: %d  ave_cnt=%d (circle=%d)\n", g, count, C);
  }
  if (!e) {
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(N->matrix[i]) && dm_valid(H->matrix[i])) A.matrix[i] = H->matrix[i] - N->matrix[i];
    if (p->saveState) (void)fda_diag_save_fmt(p, "fda%d_disp1.dat", dump, &A);
    // The gap is smooth but beside a step of the surface, where the normal height's spread leaves
    // it a jump of nearly half a fringe: a threshold that lets those points into the connection
    // unwraps the jump the wrong way for a whole side. Points left out take the fitted gap, so
    // the bound costs nothing but the measured gap of very noisy points.
    connectParms cp = island_parms(p, 1);
    cp.noise_thresh = std::min(cp.noise_thresh, kGapNoiseBound);
    e = cn_fconnect_noise_ctype(&A, &Cg, &Mf, &cp, &islands, &islands_map, kMeritNeighbours);
    if (e) {
      char stamp[64];
      u_timestamp(stamp);
      tb_printf("%s ac_fda_connect_simple: cn_fconnect_noise_ctype returned %s\n", stamp, tb_err_name(e));
    }
  }
  if (!e) {
    // Each island's mean gap to within half a fringe of the region's.
    for (int32_t j = 0; j < islands.count; ++j) {
      const regionInfo& isl = islands.items[j];
      double sum = 0;
      int64_t m = 0;
      for (int32_t y = isl.ymin - w.y; y <= isl.ymax - w.y; ++y)
        for (int32_t x = isl.xmin - w.x; x <= isl.xmax - w.x; ++x) {
          const int64_t i = int64_t(y) * w.width + x;
          if (islands_map.matrix[i] == isl.region && dm_valid(Cg.matrix[i])) sum += Cg.matrix[i], ++m;
        }
      if (!m) continue;
      int64_t mean = int64_t(sum / double(m)), shift = 0;
      while (mean - g < -half) mean += C, shift += C;
      while (mean - g > half) mean -= C, shift -= C;
      if (!shift) continue;
      for (int32_t y = isl.ymin - w.y; y <= isl.ymax - w.y; ++y)
        for (int32_t x = isl.xmin - w.x; x <= isl.xmax - w.x; ++x) {
          const int64_t i = int64_t(y) * w.width + x;
          if (islands_map.matrix[i] == isl.region && dm_valid(Cg.matrix[i])) Cg.matrix[i] += int32_t(shift);
        }
    }
    if (p->saveState) {
      (void)fda_diag_save_fmt(p, "fda%d_disp_conn.dat", dump, &Cg);
      (void)fda_diag_save_fmt(p, "fda%d_disp_mf.dat", dump, &Mf);
      tb_printf("npixels = %d w=%d h=%d\n", int32_t(n), w.width, w.height);
    }
    int32_t mx = 0, mn = 32768;
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(Mf.matrix[i])) mx = std::max(mx, Mf.matrix[i]), mn = std::min(mn, Mf.matrix[i]);
    double mean_gap;
    const int32_t e_gap = mt_mean(&Cg, &Cg.window, &mean_gap) == 0 ? int32_t(mean_gap) : g;
    if (p->saveState) tb_printf("Min MF %d  Max MF %d\n", mn, mx);
    // Weighted least squares of the gap over (1, x, y, normal height). The normal height of a flat
    // or tilted part is itself a plane in x and y, which makes the four-term system singular: the
    // fit goes in two steps instead (plane of the gap and of the normal height, then the normal
    // height's part that no plane explains), which gives the same model where the four-term fit
    // is defined and stays defined where it is not.
    double a[3][3] = {}, rhs[3][2] = {}, sw = 0;
    // For the log: the gap's sum of squares and its plain and weighted sums against (1, x, y, n).
    double gg = 0, plain[4] = {}, weighted[4] = {};
    int64_t j = 0;
    auto basis = [&](int64_t i, double* b) {
      b[0] = 1;
      b[1] = double(w.x + i % w.width);
      b[2] = double(w.y + i / w.width);
    };
    for (int64_t i = 0; i < n; ++i) {
      if (!dm_valid(N->matrix[i])) continue;
      double b[3];
      basis(i, b);
      // Every merit 0: all points are as good as one can be.
      const double wt = !dm_valid(Mf.matrix[i]) ? 0.1 : mx > 0 ? (mx - 0.9 * Mf.matrix[i]) / mx : 1.0;
      Wt.matrix[i] = int32_t(C * wt);
      sw += wt;
      if (!dm_valid(Cg.matrix[i])) Cg.matrix[i] = e_gap;
      const double terms[4] = {b[0], b[1], b[2], double(N->matrix[i])};
      gg += double(Cg.matrix[i]) * Cg.matrix[i];
      for (int t = 0; t < 4; ++t) {
        plain[t] += Cg.matrix[i] * terms[t];
        weighted[t] += wt * Cg.matrix[i] * terms[t];
      }
      for (int r = 0; r < 3; ++r) {
        rhs[r][0] += wt * N->matrix[i] * b[r];
        rhs[r][1] += wt * Cg.matrix[i] * b[r];
        for (int c = 0; c < 3; ++c) a[r][c] += wt * b[r] * b[c];
      }
      ++j;
    }
    if (p->saveState) {
      (void)fda_diag_save_fmt(p, "fda%d_disp_conn_fill.dat", dump, &Cg);
      (void)fda_diag_save_fmt(p, "fda%d_disp_wgt.dat", dump, &Wt);
    }
    if (j == 0) e = ERR_CANT_CALCULATE;
    double* rows[3] = {a[0], a[1], a[2]};
    double* brow[3] = {rhs[0], rhs[1], rhs[2]};
    if (!e && (e = fi_lin_solve(rows, 3, brow, 2)) != 0)
      tb_printf("fi_lin_solve in ac_fda_connect Error:  %s ID=%d\n", tb_err_name(e), id);
    double sol[4] = {};
    if (!e) {
      // The normal height's weighted part beyond its plane decides the fourth coefficient.
      double rr = 0, rg = 0, nn = 0;
      for (int64_t i = 0; i < n; ++i) {
        if (!dm_valid(N->matrix[i])) continue;
        double b[3];
        basis(i, b);
        const double wt = double(Wt.matrix[i]) / C;
        const double rn = N->matrix[i] - (rhs[0][0] + rhs[1][0] * b[1] + rhs[2][0] * b[2]);
        const double rgap = Cg.matrix[i] - (rhs[0][1] + rhs[1][1] * b[1] + rhs[2][1] * b[2]);
        rr += wt * rn * rn;
        rg += wt * rn * rgap;
        nn += wt * double(N->matrix[i]) * N->matrix[i];
      }
      sol[3] = rr > 1e-12 * std::max(nn, 1.0) ? rg / rr : 0.0;
      for (int k = 0; k < 3; ++k) sol[k] = rhs[k][1] - sol[3] * rhs[k][0];
    }
    if (!e) {
      const double mean_w = j ? sw / double(j) : 1.0;
      if (p->saveState) {
        // The fit's residual, from the plain sums and then from the weighted ones.
        const auto residual = [&](const double* sums) {
          double fitted = 0;
          for (int t = 0; t < 4; ++t) fitted += sums[t] * sol[t];
          return std::sqrt(std::max(0.0, (gg - fitted) / double(j)));
        };
        tb_printf("ac_fda_connect sqr=%lf cnt=%d\n", residual(plain), int32_t(j));
        for (int k = 0; k < 4; ++k) tb_printf("ac_fda_connect coef[%d]=%lf\n", k, sol[k]);
        tb_printf("ac_fda_connect sqr=%lf cnt=%d\n", residual(weighted), int32_t(j));
      }
      for (int64_t i = 0; i < n; ++i) {
        const int32_t nv = N->matrix[i];
        if (!dm_valid(nv)) {
          A.matrix[i] = Cg.matrix[i] = Mf.matrix[i] = kNoData;
          continue;
        }
        const double M = sol[0] + sol[1] * double(w.x + i % w.width) + sol[2] * double(w.y + i / w.width) + sol[3] * nv;
        const double q = double(Wt.matrix[i]) / C;
        const int64_t gap = int64_t(M + q * mean_w * q * (Cg.matrix[i] - M));
        Mf.matrix[i] = int32_t(Cg.matrix[i] - gap);
        A.matrix[i] = int32_t(gap);
        int64_t h = H->matrix[i];
        while (nv + gap - h < -half) h -= C;
        while (nv + gap - h > half) h += C;
        H->matrix[i] = int32_t(h);
        Cg.matrix[i] = int32_t(h - nv);
      }
      if (p->saveState) {
        (void)fda_diag_save_fmt(p, "fda%d_disp_res.dat", dump, &Mf);
        (void)fda_diag_save_fmt(p, "fda%d_disp_finial.dat", dump, &Cg);
        (void)fda_diag_save_fmt(p, "fda%d_disp_gen.dat", dump, &A);
        (void)fda_diag_save_fmt(p, "fda%d_fda_conn_o.dat", dump, H);
      }
    }
  }
  region_list_empty(&islands);
  dm_free_short(&islands_map);
  if (e) log_error("ac_fda_connect", e);
  return e;
}

int ac_fda_connect_islands(fdaParms* p, datamat* N, datamat* H, int32_t g, int32_t count, int32_t C, int32_t region) {
  if (!p->connect_islands) return ac_fda_connect(p, N, H, g, count, C, region);
  if (wn_compare(&N->window, &H->window) != WN_EQUAL) return ERR_IMPROPER_WINDOW;
  const windowInfo w = N->window;
  const int32_t half = C / 2;
  if (p->saveState) {
    (void)fda_diag_save_fmt(p, "fda%d_fda_conn_n.dat", region, N);
    (void)fda_diag_save_fmt(p, "fda%d_fda_conn_i.dat", region, H);
    tb_printf("AVE_GAP: %d  ave_cnt=%d (circle=%d)\n", g, count, C);
  }
  regionList islands{0, nullptr};
  shortmat ids;
  dm_init_short(&ids);
  ids.window = w;
  Maps maps(2);
  int e = dm_alloc_short(&ids);
  if (!e) e = maps.alloc(w);
  if (!e) e = cn_find_regions(N, 1, 20, &islands, &ids);
  if (!e && p->saveState) {
    char name[64];
    std::snprintf(name, sizeof name, "fda%d_conn_region_mat.dat", int(region));
    (void)fda_diag_save_short(p, name, &ids);
  }
  int last = 0;  // the last island's connection
  for (int32_t j = 0; !e && j < islands.count; ++j) {
    const int16_t id = int16_t(islands.items[j].region);
    if (p->saveState) tb_printf("Processing Region ID %d\n", id);
    datamat& n = maps[0];
    datamat& h = maps[1];
    std::fill(n.matrix, n.matrix + wn_area(w), kNoData);
    std::fill(h.matrix, h.matrix + wn_area(w), kNoData);
    if ((e = mt_copy_region_data(N, &w, &ids, id, 1, &n)) || (e = mt_copy_region_data(H, &w, &ids, id, 1, &h))) break;
    if ((last = ac_fda_connect(p, &n, &h, g, count, C, id + 100 * region)) != 0) continue;
    double hA, nA;
    if ((e = mt_mean(&h, &w, &hA)) || (e = mt_mean(&n, &w, &nA))) break;
    int64_t d = int64_t(hA - nA - g), shift = 0;
    while (d < -half) d += C, shift += C;
    while (d > half) d -= C, shift -= C;
    if (p->saveState) {
      tb_printf("AveNorm %d highAve=%lf normAve=%lf quor_circle=%d circle2=%d\n", id, hA, nA, C, half);
      tb_printf("Offset = %d diff=%lf ave_gap=%d\n", int32_t(shift), hA - nA, g);
    }
    if ((e = mt_add_const(&h, int32_t(shift)))) break;
    if (p->saveState && mt_mean(&h, &w, &hA) == 0) tb_printf("highAve=%lf\n", hA);
    e = mt_copy_region_data(&h, &w, &ids, id, 1, H);
  }
  region_list_empty(&islands);
  dm_free_short(&ids);
  return e ? e : last;
}
