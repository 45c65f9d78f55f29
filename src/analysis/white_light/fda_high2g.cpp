/*
 * Turns the spectral fit of each pixel into a height with the precision of its phase. The normal
 * height, coarse height plus fitted slope, has no fringe ambiguity; the phase height is finer but
 * known only up to whole fringes. Region by region both are scaled to phase counts at one
 * frequency, their gap is measured, and the phase height is moved by whole fringes until it agrees
 * with the normal height plus the gap. One routine serves both entry points, which differ mainly
 * in whether the gap is one mean or a smoothed map. It also settles the region's dispersions in
 * the record.
 */
#include "analysis/white_light/fda_modes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/matrix_filter.h"
#include "analysis/white_light/fda_intensity.h"
#include "analysis/white_light/fda_modes_internal.h"
#include "core/errors.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/numeric/numeric_util.h"
#include "core/phase_connect/noise_connect.h"
#include "core/record_alloc.h"
#include "core/window.h"

using namespace fdamodes;

namespace {

// The sums of the filtered gap's unwrap over the points it kept.
struct GapSums {
  int64_t points = 0;
  double gap = 0, diff = 0;  // the smoothed gap and the phase height left over normal + that gap
};

// The filtered gap of region k (E its normal heights, B its phase heights, both in phase counts
// at its frequency, D their gap, g its mean; Sn and Cs of x the gap's sine and cosine x 10000):
// the sine and cosine averaged, uncertain gaps pulled toward g, the gap connected as one map and
// fitted by a cylinder, uncertain points drawn toward the fit; each phase height then to within
// half a fringe of the normal height plus that gap. A point whose gap does not connect is dropped
// from E and B. Wk receives normal + gap.
int filtered_gap(const fdaParms* p, int k, datamat& E, datamat& B, datamat& D, datamat& Wk, Maps& x, double g,
                 int32_t C, GapSums* sums) {
  datamat& Sn = x[0];
  datamat& Cs = x[1];
  datamat& J = x[2];
  datamat& Gc = x[3];
  datamat& Gf = x[4];
  datamat& O = x[5];     // fringes moved
  datamat& Diff = x[6];  // phase height minus normal + gap, before the unwrap
  const int64_t n = wn_area(E.window);
  const double toCounts = C / (2 * std::numbers::pi);
  const int32_t half = C / 2;
  // The sine and cosine are averaged instead of the gap because the gap wraps: at C = 4096, gaps
  // of 2000 and -2000 lie 96 counts apart around the circle, yet their plain mean is 0, half a
  // fringe off. Each map is listed twice and so is averaged twice.
  for (datamat* d : {&Sn, &Cs, &Sn, &Cs})
    if (int e = mt_filter_average(d, nullptr, 3, 3, 0, 1)) return e;
  std::fill(J.matrix, J.matrix + n, kNoData);
  std::fill(Gf.matrix, Gf.matrix + n, kNoData);
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(E.matrix[i])) continue;
    // A point the average left without a value is fully uncertain.
    if (!dm_valid(Sn.matrix[i]) || !dm_valid(Cs.matrix[i])) {
      // The mean gap stands in here, and the full uncertainty makes the later blends ignore
      // whatever the neighbours would suggest.
      D.matrix[i] = int32_t(g);
      J.matrix[i] = 32768;
    } else {
      const double s = Sn.matrix[i] / 10000.0, c = Cs.matrix[i] / 10000.0;
      D.matrix[i] = int32_t(toCounts * std::atan2(s, c));
      // The averaged vector keeps a length near 1 where neighbouring gaps agree and shrinks where
      // they scatter. With s = 0.6 and c = 0 the uncertainty is (1 - 0.36) * 32768 = 20971.
      J.matrix[i] = int32_t((1 - (s * s + c * c)) * 32768);
    }
    // A zero map over the region's points: subtracting the negated cylinder from it further down
    // leaves the fit's own value at each point.
    Gf.matrix[i] = 0;
  }
  if (p->saveState) {
    (void)fda_diag_save_fmt(p, "fda%d_gap_csfilter.dat", k, &D);
    (void)fda_diag_save_fmt(p, "fda%d_uncert.dat", k, &J);
    dump_merit(p, k, &D);
  }
  for (int pass = 0; pass < 2; ++pass)
    if (int e = mt_filter_average(&J, nullptr, 3, 3, 0, 1)) return e;
  if (p->saveState) {
    // This clearing serves the dumps. The results do not depend on it, since the weight is read
    // only where E is valid.
    for (int64_t i = 0; i < n; ++i)
      if (!dm_valid(E.matrix[i])) J.matrix[i] = kNoData;
    (void)fda_diag_save_fmt(p, "fda%d_sin_filter.dat", k, &Sn);
    (void)fda_diag_save_fmt(p, "fda%d_cos_filter.dat", k, &Cs);
    (void)fda_diag_save_fmt(p, "fda%d_uncert_filter.dat", k, &J);
  }
  // Squaring keeps moderate uncertainty from pulling hard: 16384 is u = 0.5 and gives a weight of
  // 0.25, while 32768 gives 1 and replaces the value entirely. A point without an uncertainty
  // counts as fully uncertain.
  auto weight = [&](int64_t i) {
    const double u = dm_valid(J.matrix[i]) ? std::clamp(J.matrix[i] / 32768.0, 0.0, 1.0) : 1.0;
    return u * u;
  };
  // This has to come before the connection, so that unreliable gaps do not lead it to a wrong
  // fringe. A gap of 1000 with g = 200 and a weight of 0.25 becomes 800.
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(E.matrix[i])) {
      const double u2 = weight(i);
      D.matrix[i] = int32_t((1 - u2) * D.matrix[i] + u2 * g);
    }
  connectParms cp = island_parms(p, 2);
  cp.type = 0;
  if (int e = cn_fconnect_noise_ctype(&D, &Gc, nullptr, &cp, nullptr, nullptr, 2)) return e;
  if (p->saveState) {
    (void)fda_diag_save_fmt(p, "fda%d_gap_wgt_fix.dat", k, &D);
    (void)fda_diag_save_fmt(p, "fda%d_gap_conn.dat", k, &Gc);
  }
  // The cylinder is fitted to the connected gap, not to D, because D still jumps by a fringe where
  // the angle wraps.
  surfInfo cyl{};
  if (int e = fi_fit_poly_surf(&Gc, &Gc.window, FIT_CYLINDER, &cyl, nullptr)) return e;
  mt_negate_fit(&cyl);
  if (int e = mt_subtract_fit(&Gf, &Gf.window, &cyl, -(1 << 26), (1 << 26) - 1)) return e;
  if (p->saveState) (void)fda_diag_save_fmt(p, "fda%d_gap_fit.dat", k, &Gf);
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(E.matrix[i])) continue;
    // Without a connected gap there is no telling which fringe the phase belongs to. Clearing both
    // maps makes the caller's later sums and its output skip the point.
    if (!dm_valid(Gc.matrix[i]) || !dm_valid(Gf.matrix[i])) {
      E.matrix[i] = B.matrix[i] = kNoData;
      continue;
    }
    const double u2 = weight(i);
    // The same weight as before, now pulling toward the local value of the fit instead of the
    // region's mean, so a slow trend of the gap survives at uncertain points.
    Gc.matrix[i] = int32_t((1 - u2) * Gc.matrix[i] + u2 * Gf.matrix[i]);
  }
  if (p->saveState) (void)fda_diag_save_fmt(p, "fda%d_gap_finial.dat", k, &Gc);
  std::fill(O.matrix, O.matrix + n, 0);
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(E.matrix[i])) continue;
    // X is the height the phase should be near. With C = 4096, X = 5000 and b = 500, the
    // difference of 4500 exceeds 2048, so b rises to 4596 and O goes to -1; O is therefore the
    // number of fringes taken off. The 64-bit sums keep the differences from overflowing.
    const int64_t X = int64_t(E.matrix[i]) + Gc.matrix[i];
    int64_t b = B.matrix[i];
    Wk.matrix[i] = int32_t(X);
    Diff.matrix[i] = int32_t(b - X);
    while (X - b < -half) b -= C, ++O.matrix[i];
    while (X - b > half) b += C, --O.matrix[i];
    B.matrix[i] = int32_t(b);
    ++sums->points;
    sums->gap += Gc.matrix[i];
    sums->diff += double(b - X);
  }
  if (p->saveState && sums->points) {
    (void)fda_diag_save_fmt(p, "fda%d_norm_w_gap.dat", k, &Wk);
    (void)fda_diag_save_fmt(p, "fda%d_diff.dat", k, &Diff);
    (void)fda_diag_save_fmt(p, "fda%d_high_unwrap.dat", k, &B);
    (void)fda_diag_save_fmt(p, "fda%d_wrap.dat", k, &O);
  }
  return 0;
}

// From here to the end failures are carried in e instead of returned, because the fits, the region
// map and the record's dispersions have to be put back on the common way out. Only an empty window
// returns at once, before anything is allocated.
int high2g(fdaParms* p, datamat* out, bool filtered) {
  const windowInfo w = out->window;
  const int64_t n = wn_area(w);
  if (n <= 0) return ERR_ALL_BAD_DATA;
  // The seven extra maps are the work space of filtered_gap, in the order in which it names them,
  // the gap's sine and cosine first.
  Maps maps(6), extra(filtered ? 7 : 0);
  datamat& F = maps[0];   // normal height
  datamat& B = maps[1];   // coarse height, then the phase height
  datamat& E = maps[2];   // normal height in phase counts at K
  datamat& Wk = maps[3];  // filter work, then gap before unwrapping
  datamat& D = maps[4];   // gap
  datamat& O = maps[5];   // fringes each phase height moved in the unwrap
  shortmat R;
  // Initialised before the first step that can fail, since the map is freed at the end even when
  // its allocation was never reached.
  dm_init_short(&R);
  R.window = w;
  auto* fits = static_cast<pixelFit*>(dm_alloc(size_t(n + 2) * sizeof(pixelFit)));
  int e = fits ? maps.alloc(w) : ERR_NO_MEM;
  if (!e) e = extra.alloc(w);
  if (!e) e = dm_alloc_short(&R);
  // C is the number of counts in one fringe. The two forms agree for QuorRes 0, 1 and 2 and differ
  // for other values, where the filtered type takes 131072 and the other 4096.
  const int32_t C = filtered ? (p->QuorRes == 0 ? 4096 : p->QuorRes == 1 ? 32768 : 131072)
                              : (p->QuorRes == 2 ? 131072 : p->QuorRes == 1 ? 32768 : 4096);
  const int32_t half = C / 2, quarter = C / 4;
  const double toCounts = C / (2 * std::numbers::pi), toRad = 2 * std::numbers::pi / C;
  // True while the record's dispersions are in counts. The conversion back does nothing unless it
  // is set, so it can be called after a failure at any stage without scaling radians a second
  // time.
  bool in_counts = false;
  auto back_to_radians = [&](int nd) {
    if (!in_counts) return;
    for (int k = 0; k < nd; ++k)
      for (float* v : {&p->sys_disper[k], &p->matl_pcor[k], &p->matl_disper[k]})
        if (dm_valid(*v)) *v = float(*v * toRad);
    in_counts = false;
  };
  Region reg[kFdaMaxDisper];
  if (!e) e = prepare_regions(p, w, &R, "fda_reg_mat.dat", !filtered);
  const float scanCal = 4 * p->RamptoPhase / float(C);
  const float G = 1.0f / (16.0f * scanCal);
  const float m = float(p->pxfbuf.qsize) / float(2 * std::numbers::pi) * p->RamptoPhase;
  if (!e && p->saveState && !filtered) tb_printf("ScanCal=%f\n", double(scanCal));
  // The ids index arrays of kFdaMaxDisper entries below, so a bad one must stop the run before
  // they are used.
  for (int64_t i = 0; !e && i < n; ++i) {
    const int16_t id = R.matrix[i];
    if (id != kNoRegion && (id < 0 || id >= kFdaMaxDisper)) {
      if (!filtered) tb_printf("Invalid Region ID r=%d[%d]\n", id, int32_t(i));
      e = ERR_INVALID_PARAM;
    }
  }
  int32_t computed = 0;
  if (!e) {
    // The threshold grows with the square of the percentage: doubling min_mod_pct makes it four
    // times as large.
    p->mod_thresh = p->min_mod_pct * 6.872e12f * p->min_mod_pct;
    e = fda_extract_all(p, out, fits, &computed);
  }
  if (!e && p->saveState) {
    tb_printf("ORIG N_VALID=%d\n", computed);
    if (p->pfn) dump_where(p, "fda_none.dat", out, [&](int64_t i) { return dm_valid(out->matrix[i]) ? p->pfn[i] : kNoData; });
  }
  // Zero after an error, which leaves the region loops with nothing to do.
  const int nd = e ? 0 : p->num_disper;
  if (!e) {
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(out->matrix[i])) {
        // The slope of phase over frequency is a shift within the queue; m turns it into height
        // counts, which are added to the coarse height.
        F.matrix[i] = u_round_half_away<int32_t>(double(m * fits[i].slope) + out->matrix[i]);
        // The coarse height is kept here because out is emptied before the region loop and
        // refilled from the results.
        B.matrix[i] = out->matrix[i];
      }
    if (p->saveState) (void)fda_diag_save(p, "fda_norm_raw.dat", &F);
    if (p->gen_region_map) {
      (void)p->gen_region_map(p, &F, 0, &R);
      if (p->saveState) (void)fda_diag_save_short(p, "fda_user_gen_region_mat.dat", &R);
      // The callback may have rewritten the region map, so its ids are checked again.
      for (int64_t i = 0; !e && i < n; ++i)
        if (R.matrix[i] != kNoRegion && (R.matrix[i] < 0 || R.matrix[i] >= kFdaMaxDisper)) e = ERR_INVALID_PARAM;
    }
  }
  bool any = false;
  if (!e) {
    // The spread of the spectral peak over each region, for the log.
    double k0min[kFdaMaxDisper], k0max[kFdaMaxDisper];
    std::fill(k0min, k0min + kFdaMaxDisper, 64.0);
    std::fill(k0max, k0max + kFdaMaxDisper, 0.0);
    for (int64_t i = 0; i < n; ++i) {
      const int16_t id = R.matrix[i];
      // Points without a region, or with an id at or above num_disper, are passed over here and by
      // the region loop, and so end without a height.
      if (!dm_valid(out->matrix[i]) || id == kNoRegion || id >= nd) continue;
      ++reg[id].n;
      reg[id].k0 += fits[i].k0;
      k0min[id] = std::min(k0min[id], double(fits[i].k0));
      k0max[id] = std::max(k0max[id], double(fits[i].k0));
      reg[id].add_angle(double(dispersion_angle(fits[i])));
    }
    for (int k = 0; k < nd; ++k) {
      if (!reg[k].n) {
        forget_region(p, k);
        continue;
      }
      any = true;
      reg[k].K = reg[k].k0 / double(reg[k].n);
      reg[k].angle = reg[k].mean_angle();  // only logged: the registration here works on the gap
      if (p->saveState) {
        tb_printf("Scale of FDA is k0=%f scale=%f inv=%f\n", reg[k].K, reg[k].K * G, double(G));
        tb_printf("    k0min=%f  k0max=%f k0cnt=%d\n", k0min[k], k0max[k], int32_t(reg[k].n));
      }
    }
    if (!any) e = ERR_ALL_BAD_DATA;
  }
  if (!e) {
    for (int k = 0; k < nd; ++k) {
      if (!reg[k].n) continue;
      for (float* v : {&p->sys_disper[k], &p->matl_pcor[k], &p->matl_disper[k]})
        if (dm_valid(*v)) *v = float(*v * toCounts);
      // A dispersion already in the record holds only at the frequency it was found for, so that
      // frequency replaces the mean of this scan. The two are stored together further down when
      // the dispersion is new.
      if (dm_valid(p->sys_disper[k])) reg[k].K = p->sys_avg_k0[k];
    }
    in_counts = true;
    std::fill(out->matrix, out->matrix + n, kNoData);
  }
  int64_t total = 0;
  for (int k = 0; !e && k < nd; ++k) {
    Region& r = reg[k];
    if (!r.n) continue;
    // S takes height counts to phase counts and V takes them back. S works out as K * C / (64 *
    // RamptoPhase), so one fringe is 64 * RamptoPhase / K height counts: at K = 16, the height of
    // 4 frames.
    const float S = float(r.K) * G;
    const double V = 16.0 * double(scanCal) / r.K;
    p->one_fringe[k] = float(C) / S;
    if (p->saveState && !filtered) {
      tb_printf("one_fringe %d %f k0=%f\n", k, double(p->one_fringe[k]), r.K);
      tb_printf("Region r=%d k0Scale=%lf Invk0Scale=%lf\n", k, double(S), V);
    }
    for (datamat* d : {&Wk, &E, &D}) std::fill(d->matrix, d->matrix + n, kNoData);
    std::fill(O.matrix, O.matrix + n, 0);
    for (int64_t i = 0; i < n; ++i)
      if (R.matrix[i] == k && dm_valid(F.matrix[i])) E.matrix[i] = Wk.matrix[i] = u_round_half_away<int32_t>(double(F.matrix[i]) * S);
    if (mathcad_save) save_text(k, "FDA%d_Norm_Matrix.prn", &E, toRad);
    if (filtered ? p->saveState : mathcad_save) (void)fda_diag_save_fmt(p, "fda%d_norm_orig.dat", k, &E);
    if (filtered || p->norm_pre_filter >= 0) {
      // The filtered-gap type always takes the 3 x 3 average twice, kept within a quarter fringe.
      const int size = filtered || p->norm_pre_filter == 0 ? 3 : p->norm_pre_filter == 7 ? 7 : 5;
      if ((e = mt_filter_average(&Wk, nullptr, size, size, 0, 1))) break;
      if (filtered && (e = mt_filter_average(&Wk, nullptr, size, size, 0, 1))) break;
      if (filtered && p->saveState) (void)fda_diag_save_fmt(p, "fda%d_norm_filter_raw.dat", k, &Wk);
      for (int64_t i = 0; i < n; ++i) {
        if (!dm_valid(E.matrix[i]) || !dm_valid(Wk.matrix[i])) continue;
        // The clamp lets the average remove noise without moving the reference to another fringe.
        // At C = 4096 a value of 1000 whose average is 2500 becomes 2024. For the other filter
        // sizes the average is taken as it is.
        E.matrix[i] = filtered || p->norm_pre_filter == 0
                          ? std::clamp(Wk.matrix[i], E.matrix[i] - quarter, E.matrix[i] + quarter)
                          : Wk.matrix[i];
      }
      if (p->saveState) {
        if (!filtered) (void)fda_diag_save_fmt(p, "fda%d_norm_filter.dat", k, &Wk);
        (void)fda_diag_save_fmt(p, "fda%d_norm_edge_soft.dat", k, &E);
      }
      // Emptied for its second use, the gap before unwrapping or, in the filtered type, the normal
      // height plus gap.
      std::fill(Wk.matrix, Wk.matrix + n, kNoData);
    }
    double ss = 0, cs = 0;
    int64_t cnt = 0;
    GapSums fsums;
    for (int64_t i = 0; i < n; ++i) {
      if (!dm_valid(E.matrix[i])) continue;
      const pixelFit& f = fits[i];
      // The fitted line is evaluated at K, the region's common frequency, so that phases of
      // different pixels are comparable. With a 64-frame queue m * S / K equals C / 2π, which
      // means the phase enters the sum simply converted to counts.
      const int32_t h = u_round_half_away<int32_t>(
          (double(B.matrix[i]) + ((r.K - f.first_bin) * double(f.slope) + double(f.phase)) * (1.0 / r.K) * double(m)) *
          double(S));
      B.matrix[i] = h;
      D.matrix[i] = h - E.matrix[i];
      const double a = D.matrix[i] * toRad;
      ss += std::sin(a);
      cs += std::cos(a);
      ++cnt;
      if (filtered) {
        // Scaled by 10000 because the maps hold integers; filtered_gap divides by the same number.
        extra[0].matrix[i] = int32_t(std::sin(a) * 10000);
        extra[1].matrix[i] = int32_t(std::cos(a) * 10000);
      }
    }
    // A mean on the circle: gaps of 3 and -3 radians give π, where a plain mean would give 0, half
    // a fringe away.
    const double g = std::atan2(ss, cs) * toCounts;
    if (mathcad_save) save_text(k, "FDA%d_Phase_Matrix.prn", &B, toRad, &E);
    if (p->saveState) {
      if (!filtered) tb_printf("Ave_GAP High2g: %lf\n", g);
      tb_printf("%d AveCnt = %d\n", k, int32_t(cnt));
      dump_where(p, fmt_name("fda%d_high_orig.dat", k).c_str(), &B,
                 [&](int64_t i) { return R.matrix[i] == k ? B.matrix[i] : kNoData; });
      (void)fda_diag_save_fmt(p, "fda%d_gap_orig.dat", k, &D);
      const auto unit = [&](double (*f)(double)) {
        return [&D, f, toRad](int64_t i) {
          return dm_valid(D.matrix[i]) ? int32_t(f(D.matrix[i] * toRad) * 10000) : kNoData;
        };
      };
      dump_where(p, fmt_name("fda%d_sin_orig.dat", k).c_str(), &D, unit(std::sin));
      dump_where(p, fmt_name("fda%d_cos_orig.dat", k).c_str(), &D, unit(std::cos));
      dump_merit(p, k, &D);
    }
    if (!cnt) {
      forget_region(p, k);
      continue;
    }
    if (filtered) {
      e = filtered_gap(p, k, E, B, D, Wk, extra, g, C, &fsums);
      // The averages read neighbouring points, so values of this region left here would mix into
      // the next one's.
      extra.fill(kNoData);
      if (e) break;
    }
    // Every phase value to within half a fringe of the normal height plus the mean gap.
    for (int64_t i = 0; !filtered && i < n; ++i) {
      if (!dm_valid(E.matrix[i])) continue;
      // Afterwards the phase height is within C / 2 of X. A single g serves the whole region here,
      // so points near the half-fringe limit can still land a fringe off their neighbours; the
      // island connection that follows works on the result.
      const int64_t X = int64_t(E.matrix[i] + g);
      int64_t b = B.matrix[i];
      Wk.matrix[i] = int32_t(b - X);
      while (X - b < -half) b -= C, ++O.matrix[i];
      while (X - b > half) b += C, --O.matrix[i];
      B.matrix[i] = int32_t(b);
    }
    // A map of this region's points alone, for the dumps.
    const auto region_only = [&](const char* name, const datamat* m) {
      dump_where(p, fmt_name(name, k).c_str(), m, [&](int64_t i) { return R.matrix[i] == k ? m->matrix[i] : kNoData; });
    };
    if (!filtered && p->saveState) {
      region_only("fda%d_wrap1.dat", &O);
      region_only("fda%d_fda_connect_pre.dat", &B);
    }
    if (!filtered && (e = ac_fda_connect_islands(p, &E, &B, u_round_half_away<int32_t>(g), int32_t(cnt), C, k))) break;
    if (!filtered && p->saveState) region_only("fda%d_fda_connect.dat", &B);
    std::fill(O.matrix, O.matrix + n, 0);
    double sumG = 0, sumB = 0, sumE = 0;
    int64_t pts = 0;
    for (int64_t i = 0; i < n; ++i) {
      // The connection may have dropped points from B, so they are counted anew; a region left
      // with none is forgotten and adds nothing to out.
      if (!dm_valid(E.matrix[i]) || !dm_valid(B.matrix[i])) continue;
      ++pts;
      sumG += double(B.matrix[i]) - E.matrix[i];
      sumB += B.matrix[i];
      sumE += E.matrix[i];
    }
    total += pts;
    if (!pts) {
      forget_region(p, k);
      continue;
    }
    double Gm = sumG / double(pts);
    const double Bm = sumB / double(pts), Em = sumE / double(pts);
    if (p->saveState) {
      if (!filtered) {
        (void)fda_diag_save_fmt(p, "fda%d_diff.dat", k, &Wk);
        (void)fda_diag_save_fmt(p, "fda%d_high_unwrap.dat", k, &B);
        (void)fda_diag_save_fmt(p, "fda%d_wrap2.dat", k, &O);
      }
      tb_printf("Region %d circle=%d circle2=%d\n", k, C, half);
      if (filtered) {
        const double G1 = fsums.gap / double(pts), Gd = fsums.diff / double(pts);
        tb_printf("Gap Ave1=%f (%f)  Ave=%f (%f)\n", G1, G1 * toRad, Gd, Gd * toRad);
      } else {
        tb_printf("Gap Ave=%f (%f)\n", Gm, Gm * toRad);
      }
      tb_printf("Height Normal=%f (%f)  High=%f (%f)\n", Em, Em * toRad, Bm, Bm * toRad);
      // The record holds this region's dispersion in counts here; the log gives it in radians
      // beside the angle.
      log_orig_disp(k, r.angle, dm_valid(p->sys_disper[k]) ? float(double(p->sys_disper[k]) * toRad) : kNoFloat);
    }
    while (Gm < -half) Gm += C;
    while (Gm > half) Gm -= C;
    // The dispersions are settled so that gap = matl_pcor - sys_disper - matl_disper, up to whole
    // fringes. An unknown matl_pcor counts as 0 and is stored that way.
    if (!dm_valid(p->matl_pcor[k])) p->matl_pcor[k] = 0;
    if (dm_valid(p->sys_disper[k])) {
      if (!dm_valid(p->matl_disper[k])) {
        // Solved for the material's part when the system's is known. With matl_pcor 0, a gap of
        // 300 and sys_disper -1000 it is 700, and 0 + 1000 - 700 gives the gap back.
        double md = double(p->matl_pcor[k]) - Gm - double(p->sys_disper[k]);
        while (md < -half) md += C;
        while (md > half) md -= C;
        p->matl_disper[k] = float(md);
      }
    } else {
      // With the system's part unknown, the gap left after the material's share is assigned to it,
      // together with the frequency it belongs to.
      if (!dm_valid(p->matl_disper[k])) p->matl_disper[k] = 0;
      p->sys_avg_k0[k] = float(r.K);
      p->sys_disper[k] = float(double(p->matl_pcor[k]) - Gm - double(p->matl_disper[k]));
    }
    // The region's mean gap is compared with the one the dispersions predict. The region then
    // moves as one piece and by whole fringes, which keeps its shape: a mean gap of 4396 against a
    // predicted 300 leaves 4096, so sh becomes -4096 at C = 4096. A remainder of up to half a
    // fringe is left in.
    int64_t rr = int64_t((Bm - Em) - (double(p->matl_pcor[k]) - double(p->sys_disper[k]) - double(p->matl_disper[k])));
    int64_t sh = 0;
    while (rr < -half) rr += C, sh += C;
    while (rr > half) rr -= C, sh -= C;
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(E.matrix[i]) && dm_valid(B.matrix[i])) out->matrix[i] = int32_t(double(B.matrix[i] + sh) * V);
  }
  // Reached after success and after a break out of the loop alike, so the caller finds the
  // dispersions in radians either way.
  back_to_radians(nd);
  if (!e && total == 0) e = ERR_ALL_BAD_DATA;
  if (!e && (p->fdaType == AC_FDA_RES_GFDA_NORM || p->fdaType == AC_FDA_RES_GFDA_HIGH)) {
    // The plane between the normal and the phase heights, both in height counts, is kept for
    // the step measurement and given to the phase heights, which then follow the normal ones.
    for (int64_t i = 0; i < n; ++i) {
      Wk.matrix[i] = dm_valid(F.matrix[i]) && dm_valid(out->matrix[i]) ? F.matrix[i] - out->matrix[i] : kNoData;
      B.matrix[i] = out->matrix[i];
    }
    if (p->saveState) {
      (void)fda_diag_save(p, "gfda_diff_mat.dat", &Wk);
      (void)fda_diag_save(p, "gfda_norm_mat.dat", &F);
      (void)fda_diag_save(p, "gfda_high_mat.dat", &B);
    }
    e = fi_fit_poly_surf(&Wk, &Wk.window, FIT_PLANE, &p->gfda_plane, nullptr);
    if (!e) {
      // Subtracting the negated plane adds it to the phase heights. The record keeps the plane in
      // this negated form.
      mt_negate_fit(&p->gfda_plane);
      e = mt_subtract_fit(&B, &B.window, &p->gfda_plane, -(1 << 26), (1 << 26) - 1);
    }
    if (!e) {
      if (p->saveState) (void)fda_diag_save(p, "gfda_high_mat_out.dat", &B);
      e = mt_copy(&B, out);
    }
  }
  if (fits) dm_free(fits);
  dm_free_short(&R);
  // Comes after the plane has been added, because the intensity rebuild finds each pixel's surface
  // frame from these heights.
  FixACMat(p, out);
  if (p->saveState) {
    (void)fda_diag_save(p, "fda_smooth_out.dat", out);
    log_dispersion(p);
  }
  return e;
}

}  // namespace

int ac_fda_high2g(fdaParms* p, datamat* out) { return high2g(p, out, false); }

int ac_fda_high2g_filtered(fdaParms* p, datamat* out) { return high2g(p, out, true); }
