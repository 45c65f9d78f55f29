/*
 * Turns the phase line fitted to a pixel's scan into surface heights, by several methods that
 * differ in how they settle the fringe order. The analysis entry points start from
 * fda_extract_all, which leaves coarse heights in the output map and slope, phase, first bin and
 * k0 in a pixelFit array indexed like it. The slope gives a normal (coherence) height without
 * fringe ambiguity; the phase gives a finer one known only up to whole fringes, which region
 * means, a mode or connected islands then decide. Dispersions are shared through the record: given
 * values are used, and the smooth and high2g paths write measured ones back. Those two paths clear
 * the output once its coarse heights have been taken over, so extraction, sums and clearing must
 * keep their order.
 */
#include "analysis/white_light/fda_modes.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/texture/statistics/histogram.h"
#include "analysis/white_light/fda_intensity.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "analysis/matrix_filter.h"
#include "analysis/white_light/lin_solve.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/phase/phase_connect.h"
#include "core/system/timer.h"
#include "core/numeric/numeric_util.h"
#include "core/phase/noise_connect.h"
#include "core/phase/region_list.h"
#include "core/record_alloc.h"
#include "core/region/region_ops.h"
#include "core/window.h"

// Uses the slope term alone, so no fringe order has to be settled and neither regions nor
// connection take part. Once the fit array has been requested, every exit passes through FixACMat,
// also when the allocation or the extraction failed.
int ac_fda_medium(fdaParms* p, datamat* out) {
  if (p->saveState) tb_printf("IN  ac_fda_medium\n");
  // The threshold grows with the square of the percentage: 5 gives 25 * 6.872e12 = 1.718e14. It is
  // put into the record before the extraction, which is handed that record.
  p->mod_thresh = p->min_mod_pct * 6.872e12f * p->min_mod_pct;
  const int64_t n = wn_area(out->window);
  if (n <= 0) return ERR_ALL_BAD_DATA;
  auto* fits = static_cast<pixelFit*>(dm_alloc(size_t(n + 2) * sizeof(pixelFit)));
  if (!fits) {
    FixACMat(p, out);
    return ERR_NO_MEM;
  }
  int32_t computed = 0;
  int e = fda_extract_all(p, out, fits, &computed);
  if (!e) {
    // Height per unit of slope. With qsize 64 and RamptoPhase 1000 it is 64000 / 6.2832 = 10186,
    // so a slope of 0.1 radians per bin adds 1018 to the coarse height; the product is truncated,
    // not rounded.
    const float f = float(p->pxfbuf.qsize) * p->RamptoPhase / float(2 * M_PI);
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(out->matrix[i])) out->matrix[i] += int32_t(f * fits[i].slope);
  }
  dm_free(fits);
  FixACMat(p, out);
  return e;
}

namespace {

constexpr double kTwoPi = 2 * M_PI;

// Brings an angle into -pi to pi by whole turns, both ends included: 4 becomes 4 - 6.283 = -2.283.
// The loops suit angles a few turns away at most, such as the sums of dispersions formed in
// smooth.
double wrap_pi(double a) {
  while (a > M_PI) a -= kTwoPi;
  while (a < -M_PI) a += kTwoPi;
  return a;
}

// The filtered-gap type logs its table without region numbers.
void log_value(const char* name, int region, float v, bool indexed) {
  if (!indexed)
    tb_printf(dm_valid(v) ? "\t%s %f\n" : "\t%s F_BADDATA\n", name, double(v));
  else if (dm_valid(v))
    tb_printf("\t%s %d %f\n", name, region, double(v));
  else
    tb_printf("\t%s %d NO_DATA\n", name, region);
}

// Prints the table in whatever unit the record holds at that moment. high2g therefore calls it
// only before its conversion to phase counts or after the conversion back.
void log_dispersion(const fdaParms* p, bool indexed = true) {
  if (p->num_disper < 1) {
    tb_printf("NO DISPERSION INFORMATION SUPPLIED\n");
    return;
  }
  for (int r = 0; r < p->num_disper && r < kFdaMaxDisper; ++r) {
    tb_printf("Disper %d\n", r + 1);
    log_value("sys_disper", r, p->sys_disper[r], indexed);
    log_value("sys_avg_k0", r, p->sys_avg_k0[r], indexed);
    log_value("matl_pcor", r, p->matl_pcor[r], indexed);
    log_value("matl_disper", r, p->matl_disper[r], indexed);
  }
}

// Marks the region's dispersion as unknown in the record. This is done for regions that end up
// without usable points, so that the caller does not take stale values for measured ones.
void forget_region(fdaParms* p, int r) {
  p->sys_disper[r] = p->sys_avg_k0[r] = p->matl_pcor[r] = p->matl_disper[r] = kNoFloat;
}

// The dispersion ids of the output window into V (no region where the map holds -1; all 0
// without a map) and the dispersion table made ready: at most 10 regions, none given meaning one.
int prepare_regions(fdaParms* p, const windowInfo& w, shortmat* V, const char* dump, bool indexed = true) {
  const int64_t n = wn_area(w);
  if (p->disp_rgn_map) {
    if (p->saveState) (void)fda_diag_save_short(p, dump, p->disp_rgn_map);
    if (!p->disp_rgn_map->matrix || !wn_inside(&w, &p->disp_rgn_map->window)) return ERR_IMPROPER_WINDOW;
    std::fill(V->matrix, V->matrix + n, kNoRegion);
    if (int e = mt_copy_short_window(p->disp_rgn_map, &w, -1, V, &w)) return e;
  } else {
    std::fill(V->matrix, V->matrix + n, int16_t(0));
  }
  if (p->num_disper > kFdaMaxDisper || p->num_disper < 0) return ERR_INVALID_PARAM;
  if (p->saveState) log_dispersion(p, indexed);
  // With no dispersion given, a single region is set up whose system dispersion is unknown, which
  // makes the later registration measure it. The material terms become 0, not unknown, so the
  // whole measured angle is booked to the system.
  if (p->num_disper == 0) {
    p->num_disper = 1;
    p->sys_disper[0] = kNoFloat;
    p->sys_avg_k0[0] = p->matl_pcor[0] = p->matl_disper[0] = 0;
  }
  return 0;
}

// The noise-tolerant connection of the resolution modes: islands keep their own fringe order,
// at least 7 points each.
// The largest noise threshold (percent of a fringe) of the gap connection.
constexpr float kGapNoiseBound = 20;

// Settings shared by the smooth and the gap connections, which change single fields of their copy
// afterwards. smooth also reads min_area_pixels as the smallest part it gives a fringe order, so a
// change here moves both limits together.
connectParms island_parms(const fdaParms* p, int32_t discon_action) {
  connectParms cp{};
  cp.algorithm = 1;
  cp.type = 3;
  cp.phase_res = uint8_t(p->QuorRes);
  cp.min_area_pixels = 7;
  cp.max_area_pixels = INT_MAX;
  cp.discon_action = discon_action;
  cp.discon_filter = 60;
  cp.noise_thresh = p->noise_thresh;
  cp.order_by_size = 1;
  return cp;
}

// The maps of one smooth run over the output window, released at the end.
struct SmoothMaps {
  datamat N, Wm, H, T, U;
  shortmat V, M;
  pixelFit* fits = nullptr;
  std::vector<float> phi0;
  // All maps are initialised before any is allocated, so the destructor can release them after
  // alloc has stopped halfway.
  SmoothMaps() {
    for (datamat* m : {&N, &Wm, &H, &T, &U}) dm_init_data(m);
    dm_init_short(&V);
    dm_init_short(&M);
  }
  ~SmoothMaps() {
    for (datamat* m : {&N, &Wm, &H, &T, &U}) dm_free_data(m);
    dm_free_short(&V);
    dm_free_short(&M);
    if (fits) dm_free(fits);
  }
  SmoothMaps(const SmoothMaps&) = delete;
  SmoothMaps& operator=(const SmoothMaps&) = delete;
  // V and M are left unfilled: prepare_regions fills V, and smooth resets M for each region before
  // connecting it. The other maps start as no data, which later loops rely on for points they
  // skip.
  int alloc(const windowInfo& w) {
    const int64_t n = wn_area(w);
    fits = static_cast<pixelFit*>(dm_alloc(size_t(n + 2) * sizeof(pixelFit)));
    if (!fits) return ERR_NO_MEM;
    for (datamat* m : {&N, &Wm, &H, &T, &U}) {
      m->window = w;
      if (int e = dm_alloc_data(m)) return e;
      std::fill(m->matrix, m->matrix + n, kNoData);
    }
    for (shortmat* m : {&V, &M}) {
      m->window = w;
      if (int e = dm_alloc_short(m)) return e;
    }
    phi0.assign(size_t(n), kNoFloat);
    return 0;
  }
};

// A map of the output window with the values of `values` where `pick` holds, no data elsewhere,
// dumped under the name.
template <typename Pick>
void dump_where(const fdaParms* p, const char* name, const datamat* like, Pick pick) {
  datamat m;
  dm_init_data(&m);
  m.window = like->window;
  if (dm_alloc_data(&m) != 0) return;
  for (int64_t i = 0, n = wn_area(m.window); i < n; ++i) m.matrix[i] = pick(i);
  (void)fda_diag_save(p, name, &m);
  dm_free_data(&m);
}

std::string fmt_name(const char* format, int k) {
  char name[112];
  std::snprintf(name, sizeof name, format, k);
  return name;
}

// The merit of a region's gap, dumped.
void dump_merit(const fdaParms* p, int k, const datamat* gap) {
  datamat merit;
  dm_init_data(&merit);
  merit.window = gap->window;
  if (dm_alloc_data(&merit) != 0) return;
  cn_set_phase_res(p->QuorRes);
  if (cn_merit_map(gap, &merit, kMeritNeighbours) == 0) (void)fda_diag_save_fmt(p, "fda%d_conn_merit.dat", k, &merit);
  dm_free_data(&merit);
}

// A region's map as a text matrix in radians, at the points valid in `where` when given.
void save_text(int k, const char* format, const datamat* m, double scale, const datamat* where = nullptr) {
  datamat t;
  dm_init_data(&t);
  t.window = m->window;
  if (dm_alloc_data(&t) != 0) return;
  for (int64_t i = 0, n = wn_area(t.window); i < n; ++i)
    t.matrix[i] = !where || dm_valid(where->matrix[i]) ? m->matrix[i] : kNoData;
  fda_diag_save_text(fmt_name(format, k).c_str(), &t, scale);
  dm_free_data(&t);
}

// Running sums and results of one dispersion region. k0, sin and cos are sums over n points; K is
// the frequency at which the region's phase heights are taken. In smooth, angle begins as the
// measured mean and is then replaced by the system dispersion, while PC and DC hold the material
// terms in phase counts.
struct Region {
  int64_t n = 0;
  double k0 = 0, sin = 0, cos = 0;
  double angle = 0, K = 0, PC = 0, DC = 0;

  // A point's dispersion angle into the region's circular sums.
  void add_angle(double phi) {
    sin += std::sin(phi);
    cos += std::cos(phi);
  }
  // The circular mean of the angles added, radians.
  double mean_angle() const { return std::atan2(sin / double(n), cos / double(n)); }
};

// A point's dispersion angle: minus its phase extrapolated to frequency 0.
float dispersion_angle(const pixelFit& f) { return float(f.first_bin) * f.slope - f.phase; }

// The measured mean dispersion angle of region k beside the given system dispersion, both in
// radians.
void log_orig_disp(int k, double angle, float given) {
  if (dm_valid(given))
    tb_printf("Writing orig_disp.dat sys ave[%d]=%f Given=%f\n", k, angle, double(given));
  else
    tb_printf("Writing orig_disp.dat ave[%d]=%f Given=NO_DATA\n", k, angle);
}

// Runs in fixed stages: extraction, circular means per region, registration of the dispersions,
// phase heights at the region's common frequency, then connection and fringe order island by
// island. Errors return directly, since the caller owns the maps and calls FixACMat.
int smooth(fdaParms* p, datamat* out, SmoothMaps& s) {
  const windowInfo w = out->window;
  const int64_t n = wn_area(w);
  if (n <= 0) return ERR_ALL_BAD_DATA;
  if (int e = s.alloc(w)) return e;
  if (int e = prepare_regions(p, w, &s.V, "fda_disp_reg_mat.dat")) return e;
  // Ids index arrays of kFdaMaxDisper entries, so others are refused here. An id below that limit
  // but not below num_disper is accepted, and the loops further down skip its points.
  for (int64_t i = 0; i < n; ++i)
    if (s.V.matrix[i] != kNoRegion && (s.V.matrix[i] < 0 || s.V.matrix[i] >= kFdaMaxDisper)) return ERR_INVALID_PARAM;
  p->mod_thresh = p->min_mod_pct * 6.872e12f * p->min_mod_pct;
  int32_t computed = 0;
  if (int e = fda_extract_all(p, out, s.fits, &computed)) return e;

  // C is the number of phase counts in one fringe. E turns radians into these counts, F turns
  // radians divided by frequency into height.
  const int32_t C = p->QuorRes == 2 ? 131072 : p->QuorRes == 1 ? 32768 : 4096;
  const float scanCal = 4 * p->RamptoPhase / float(C);
  const float F = float(p->pxfbuf.qsize) * p->RamptoPhase / float(kTwoPi);
  const double E = C / kTwoPi;
  const pixelFit* fit = s.fits;
  // Taken while the output still holds the extraction's result, whose valid points say which fits
  // may be used. The other entries stay kNoFloat.
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(out->matrix[i])) s.phi0[size_t(i)] = dispersion_angle(fit[i]);
  auto phase_counts = [&](int64_t i) {
    return dm_valid(s.phi0[size_t(i)]) ? int32_t(double(s.phi0[size_t(i)]) * E) : kNoData;
  };
  if (p->saveState) {
    dump_where(p, "fda_orig_disp.dat", out, phase_counts);
    if (p->pfn) dump_where(p, "fda_none.dat", out, [&](int64_t i) { return dm_valid(out->matrix[i]) ? p->pfn[i] : kNoData; });
  }

  const int nd = p->num_disper;
  Region reg[kFdaMaxDisper];
  for (int64_t i = 0; i < n; ++i) {
    const int16_t id = s.V.matrix[i];
    if (!dm_valid(out->matrix[i]) || id == kNoRegion || id >= nd) continue;
    Region& r = reg[id];
    ++r.n;
    // The coarse height plus the slope term. It is stored now because the output map is cleared
    // before the connection, while the fringe order still needs this height.
    s.N.matrix[i] = out->matrix[i] + int32_t(F * fit[i].slope);
    r.k0 += fit[i].k0;
    r.add_angle(double(s.phi0[size_t(i)]));
  }
  for (int k = 0; k < nd; ++k)
    if (reg[k].n) reg[k].angle = reg[k].mean_angle();
  if (p->saveState) {
    (void)fda_diag_save(p, "fda_normal_orig.dat", &s.N);
    (void)fda_diag_save_short(p, "fda_region_mat.dat", &s.V);
    for (int k = 0; k < nd; ++k) log_orig_disp(k, reg[k].angle, p->sys_disper[k]);
  }
  // Registration: the measured mean angle is system dispersion + material dispersion - the
  // material's phase change on reflection.
  bool any = false;
  // Fills in whichever terms the record leaves open. Measured angle 1.0, phase change 0.2 and a
  // given system dispersion of 0.9 yield a material dispersion of 1.0 - 0.9 + 0.2 = 0.3. Without
  // the system value, the material dispersion counts as 0 and the system gets 1.0 + 0.2 = 1.2.
  for (int k = 0; k < nd; ++k) {
    Region& r = reg[k];
    if (!r.n) {
      forget_region(p, k);
      continue;
    }
    any = true;
    const double theta = wrap_pi(r.angle);
    const double mean_k0 = r.k0 / double(r.n);
    if (!dm_valid(p->matl_pcor[k])) p->matl_pcor[k] = 0;
    if (dm_valid(p->sys_disper[k])) {
      if (!dm_valid(p->matl_disper[k]))
        p->matl_disper[k] = float(wrap_pi(theta - double(p->sys_disper[k]) + double(p->matl_pcor[k])));
      // A given system dispersion belongs to the frequency recorded with it, so the region is
      // evaluated at that frequency and not at the mean of its own points.
      r.angle = p->sys_disper[k];
      r.K = p->sys_avg_k0[k];
    } else {
      if (!dm_valid(p->matl_disper[k])) p->matl_disper[k] = 0;
      r.angle = wrap_pi(theta + double(p->matl_pcor[k]) - double(p->matl_disper[k]));
      p->sys_disper[k] = float(r.angle);
      r.K = mean_k0;
      // Dispersion and mean frequency are stored as a pair: a later run that finds the dispersion
      // in the record also takes its K from there.
      p->sys_avg_k0[k] = float(mean_k0);
    }
    r.PC = E * double(p->matl_pcor[k]);
    r.DC = E * double(p->matl_disper[k]);
  }
  if (!any) return ERR_ALL_BAD_DATA;
  if (p->saveState) dump_where(p, "fda_orig_disp1.dat", out, phase_counts);

  // K * G converts heights to phase counts at frequency K. With C = 4096 and RamptoPhase 1024,
  // scanCal is 1 and G is 1/16; at K = 8 a height of 100 becomes 50 counts.
  const float G = 1.0f / (16.0f * scanCal);
  for (int64_t i = 0; i < n; ++i) {
    const int16_t id = s.V.matrix[i];
    if (!dm_valid(out->matrix[i]) || id == kNoRegion || id >= nd || !reg[id].n) continue;
    const double phi = s.phi0[size_t(i)];
    // The number of turns that brings the dispersion angle within half a turn of 0. An angle of 4
    // gives (4 + 3.1416) / 6.2832 = 1.14, truncated to 1. Added to the phase, it makes pixels
    // whose lines differ only by whole turns agree. The sign test is needed because the conversion
    // truncates toward 0.
    const int32_t q = int32_t(phi > 0 ? (phi + M_PI) / kTwoPi : (phi - M_PI) / kTwoPi);
    s.Wm.matrix[i] = q;
    const float K = float(reg[id].K);
    // All points of a region are evaluated at the same K, not at their own k0. Only then does a
    // fringe have one height across the region, which the connection and the single value of
    // one_fringe depend on.
    float I = float((double(fit[i].slope) * (double(K) - fit[i].first_bin) + fit[i].phase + kTwoPi * q) / double(K) *
                        double(F) -
                    reg[id].PC);
    I += I > 0 ? 0.5f : I < 0 ? -0.5f : 0.0f;
    s.H.matrix[i] = int32_t((float(out->matrix[i]) + I) * K * G + 0.5f);
  }
  if (p->saveState) {
    (void)fda_diag_save(p, "fda_wrap.dat", &s.Wm);
    (void)fda_diag_save(p, "fda_high.dat", &s.H);
    (void)fda_diag_save(p, "fda_normal.dat", &s.N);
  }

  const connectParms cp = island_parms(p, 2);
  // The coarse heights have gone into N and H by now. From here on the output receives only points
  // whose fringe order was settled; all others stay without data.
  std::fill(out->matrix, out->matrix + n, kNoData);
  const int64_t W = w.width;
  int64_t unsettled = 0;
  for (int k = 0; k < nd; ++k) {
    Region& r = reg[k];
    if (!r.n) continue;
    // Height of one phase count, the inverse of K * G. With scanCal 1 and K = 8 it is 2, and a
    // fringe of 4096 counts is 8192 high, which is the value kept in one_fringe and in P.
    const double L = 16.0 * double(scanCal) / r.K;
    p->one_fringe[k] = float(C * L);
    // The three maps are reused by all regions. Values left from the region before would otherwise
    // be read as points of this one.
    std::fill(s.T.matrix, s.T.matrix + n, kNoData);
    std::fill(s.U.matrix, s.U.matrix + n, kNoData);
    std::fill(s.M.matrix, s.M.matrix + n, kNoRegion);
    if (int e = mt_copy_region_data(&s.H, &w, &s.V, int16_t(k), 1, &s.T)) return e;
    regionList islands{0, nullptr};
    int e = cn_fconnect_noise(&s.T, &s.U, &cp, &islands, &s.M);
    if (p->saveState) {
      (void)fda_diag_save_fmt(p, "fda_extracted%d.dat", k, &s.T);
      (void)fda_diag_save_fmt(p, "fda_connected%d.dat", k, &s.U);
      char name[64];
      std::snprintf(name, sizeof name, "fda_connect_region_mat_%d.dat", k);
      (void)fda_diag_save_short(p, name, &s.M);
    }
    if (e) {
      // The list is emptied on this exit too, because nothing else releases it; the maps are
      // released by their owner.
      region_list_empty(&islands);
      return e;
    }
    // Without an island no height of this region reaches the output, so its dispersion is
    // withdrawn from the record as well. The loop below then has nothing to do.
    if (islands.count == 0) forget_region(p, k);
    const double P = double(C) * L;
    for (int32_t j = 0; j < islands.count; ++j) {
      const regionInfo& isl = islands.items[j];
      if (p->saveState) {
        tb_printf("Writing Region \n");
        char name[64];
        std::snprintf(name, sizeof name, "fda_r%d_%d.dat", k, int(j));
        dump_where(p, name, out, [&](int64_t i) { return s.M.matrix[i] == isl.region ? s.U.matrix[i] : kNoData; });
      }
      // The box is in camera pixels. The phase connection joins points whose wrapped phases
      // agree, which a step of whole fringes does across the step: one offset for the island would
      // put both sides wrong. The coherence height settles the fringe order: the island is cut
      // wherever it jumps by half a fringe or more between neighbours, and each part takes the
      // offset of its own mean. A part too small to be an island of its own cannot be settled
      // from its few points and is left without data.
      for (int32_t y = isl.ymin - w.y; y <= isl.ymax - w.y; ++y)
        for (int32_t x = isl.xmin - w.x; x <= isl.xmax - w.x; ++x) {
          const int64_t i = y * W + x;
          // Converts the connected phase from counts to height in place. It has to be complete for
          // the whole island before the parts are grown, since order compares these values with
          // normal heights of neighbours not yet visited.
          if (s.M.matrix[i] == isl.region) s.U.matrix[i] = int32_t(double(s.U.matrix[i]) * L + 0.5);
        }
      const double A = r.angle;
      // How many fringes the phase height lies below the normal height, dispersion taken off. The
      // dispersion is the same for all points of a region, so it cancels in the comparison of
      // neighbours and matters only for the mean of a part.
      auto order = [&](int64_t i) { return (double(s.N.matrix[i]) - (A * E + r.DC) - s.U.matrix[i]) / P; };
      const int32_t bx = isl.xmin - w.x, by = isl.ymin - w.y, bw = isl.xmax - isl.xmin + 1, bh = isl.ymax - isl.ymin + 1;
      // Part numbers over the island's bounding box, with -1 for points not yet reached. The box
      // is used instead of the full map to keep the memory small when there are many islands.
      std::vector<int32_t> part(size_t(bw) * size_t(bh), -1);
      std::vector<int64_t> queue;
      int32_t parts = 0;
      for (int32_t y0 = 0; y0 < bh; ++y0)
        for (int32_t x0 = 0; x0 < bw; ++x0) {
          const int64_t seed = (by + y0) * W + bx + x0;
          if (s.M.matrix[seed] != isl.region || part[size_t(y0) * bw + x0] >= 0) continue;
          part[size_t(y0) * bw + x0] = parts;
          queue.assign(1, seed);
          double sumN = 0, sumU = 0;
          // Breadth-first growth. The queue gets longer while it is walked, so it is read by index
          // and the entry is copied: a push_back may move its storage. When the loop ends, the
          // queue lists exactly the points of the part.
          for (size_t at = 0; at < queue.size(); ++at) {
            const int64_t i = queue[at];
            sumN += s.N.matrix[i];
            sumU += s.U.matrix[i];
            const int32_t x = int32_t(i % W) - bx, y = int32_t(i / W) - by;
            const double di = order(i);
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            // Growth compares a point with the neighbour it is reached from, not with the seed.
            // Orders 0.1, 0.4, 0.7 in a row stay one part, whereas 0.1 next to 0.7 is cut unless
            // another path joins them. This k counts neighbours and hides the region index.
            for (int k = 0; k < 4; ++k) {
              if (nx[k] < 0 || nx[k] >= bw || ny[k] < 0 || ny[k] >= bh) continue;
              const int64_t j = (by + ny[k]) * W + bx + nx[k];
              int32_t& pj = part[size_t(ny[k]) * bw + nx[k]];
              if (pj >= 0 || s.M.matrix[j] != isl.region || std::fabs(order(j) - di) >= 0.5) continue;
              pj = parts;
              queue.push_back(j);
            }
          }
          ++parts;
          const int64_t m = int64_t(queue.size());
          // Counted by hand, since cutting an island can leave pieces below the minimum the
          // connection enforced for whole islands. With the limit of 7, a part of 6 points loses
          // its data and one of 7 is kept.
          if (m < cp.min_area_pixels) {
            for (int64_t i : queue) s.U.matrix[i] = kNoData;
            unsettled += m;
            continue;
          }
          // Means over the part are used because single normal heights scatter too much to pick a
          // fringe; the scatter largely averages out.
          const double meanN = sumN / double(m), meanU = sumU / double(m);
          const double D = meanN - (A * E + r.DC) - meanU;
          // D / L / C is the mean gap in fringes. With a fringe height of 8192 and a gap of 20000
          // it is 2.44, so 2 fringes, or 16384, become the offset before the remainder is looked
          // at.
          const double q = double(u_round_half_away(D / L / C));
          int64_t offset = int64_t(q * P);
          if (std::fabs(double(int64_t(meanN - (A * E + r.DC)) - int64_t(meanU) - offset)) >= P / 4) {
            const double Q = meanN - (double(offset) + meanU);
            if (A > 0 && Q < 0)
              offset += int64_t(P);
            else if (A < 0 && Q > 0)
              offset -= int64_t(P);
          }
          // The whole part moves by one offset, so relative heights inside it remain those of the
          // phase connection.
          for (int64_t i : queue) out->matrix[i] = int32_t(offset + s.U.matrix[i]);
        }
    }
    region_list_empty(&islands);
  }
  if (unsettled)
    tb_printf("Smooth resolution: %lld points beside a fringe-order step left without data: their coherence "
              "heights do not settle the order\n", (long long)unsettled);
  if (p->saveState) {
    tb_printf("Writing fda_dispersion.dat \n");
    dump_where(p, "fda_dispersion.dat", out, [&](int64_t i) {
      return dm_valid(s.N.matrix[i]) && dm_valid(s.H.matrix[i]) ? s.N.matrix[i] - s.H.matrix[i] : kNoData;
    });
  }
  return 0;
}

}  // namespace

// The inner block ends the life of the maps before FixACMat and the final dumps run, which lowers
// the peak memory. FixACMat is called whether or not the analysis succeeded.
int ac_fda_smooth(fdaParms* p, datamat* out) {
  int e;
  {
    SmoothMaps s;
    e = smooth(p, out, s);
  }
  FixACMat(p, out);
  if (p->saveState) {
    tb_printf("Writing fda_smooth_out.dat \n");
    (void)fda_diag_save(p, "fda_smooth_out.dat", out);
    log_dispersion(p);
  }
  return e;
}

namespace {


// Counts of a map's valid points and their mean, or false without any.
bool mean_of(const datamat* m, double* mean) {
  double sum = 0;
  int64_t n = 0;
  for (int64_t i = 0, a = wn_area(m->window); i < a; ++i)
    if (dm_valid(m->matrix[i])) sum += m->matrix[i], ++n;
  if (!n) return false;
  *mean = sum / double(n);
  return true;
}

// A set of maps released together. A count of 0 is valid and makes alloc succeed without doing
// anything, which high2g uses for its optional set. As in SmoothMaps, initialising first keeps a
// partial allocation releasable, and copying is barred because the destructor frees the buffers.
struct Maps {
  std::vector<datamat> m;
  explicit Maps(int count) : m(size_t(count)) {
    for (datamat& d : m) dm_init_data(&d);
  }
  ~Maps() {
    for (datamat& d : m) dm_free_data(&d);
  }
  Maps(const Maps&) = delete;
  Maps& operator=(const Maps&) = delete;
  int alloc(const windowInfo& w) {
    for (datamat& d : m) {
      d.window = w;
      if (int e = dm_alloc_data(&d)) return e;
      std::fill(d.matrix, d.matrix + wn_area(w), kNoData);
    }
    return 0;
  }
};

void log_error(const char* what, int e) { tb_printf("%s: %s\n", what, tb_err_name(e)); }

}  // namespace

// Moves the phase heights H by whole fringes so that they follow the normal heights N plus a
// modelled gap. Both maps are in phase counts with C counts per fringe, share one window, and must
// both be valid wherever N is. g is the expected mean gap; count is only logged. H is changed in
// place and N is left alone.
int ac_fda_connect(fdaParms* p, datamat* N, datamat* H, int32_t g, int32_t count, int32_t C, int32_t id) {
  int e = 0;
  if (wn_compare(&N->window, &H->window) != WN_EQUAL) e = ERR_IMPROPER_WINDOW;
  const windowInfo w = N->window;
  const int64_t n = wn_area(w);
  const int32_t half = C / 2;
  // The offset keeps these dumps apart from those the callers write under the plain region number.
  const int dump = id + 1000;
  Maps maps(4);
  datamat& A = maps.m[0];
  datamat& Cg = maps.m[1];
  datamat& Mf = maps.m[2];
  datamat& Wt = maps.m[3];
  shortmat islands_map;
  dm_init_short(&islands_map);
  regionList islands{0, nullptr};
  // Each stage runs only while e is 0, and all paths meet at the release at the end. That works
  // because the list and the id map were given an empty state beforehand.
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
      // With C = 4096, g = 100 and an island mean of 5000, the difference of 4900 exceeds 2048, so
      // the island is shifted by -4096 to a mean of 904. This puts islands that were connected
      // separately on a common fringe before they enter one fit.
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
    // Taken after the islands were shifted, so they no longer differ by stray fringes. It stands
    // in for the gap at points the connection left out; g serves if nothing connected.
    const int32_t e_gap = mean_of(&Cg, &mean_gap) ? int32_t(mean_gap) : g;
    if (p->saveState) tb_printf("Min MF %d  Max MF %d\n", mn, mx);
    // Weighted least squares of the gap over (1, x, y, normal height). The normal height of a flat
    // or tilted part is itself a plane in x and y, which makes the four-term system singular: the
    // fit goes in two steps instead (plane of the gap and of the normal height, then the normal
    // height's part that no plane explains), which gives the same model where the four-term fit
    // is defined and stays defined where it is not.
    double a[3][3] = {}, rhs[3][2] = {}, sw = 0;
    int64_t j = 0;
    // Positions are camera coordinates, not offsets in the window. The evaluation of the model
    // further down must use the same ones.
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
      // The weight falls from 1 at merit 0 to 0.1 at the largest merit, and a point without merit
      // also gets 0.1. It is kept as an integer fraction of C, so 0.1 with C = 4096 is stored as
      // 409 and read back as 0.0999.
      Wt.matrix[i] = int32_t(C * wt);
      sw += wt;
      // The gap has to be filled before the sums below use it, because every point with a normal
      // height enters the fit.
      if (!dm_valid(Cg.matrix[i])) Cg.matrix[i] = e_gap;
      for (int r = 0; r < 3; ++r) {
        // Two right-hand sides share one matrix: column 0 leads to the plane of the normal height,
        // column 1 to the plane of the gap.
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
    // The solution replaces the right-hand sides, so from here on rhs[r][0] and rhs[r][1] are
    // plane coefficients and no longer sums.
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
      // If the normal height is practically a plane, rr is rounding noise and the quotient would
      // be arbitrary. The fourth coefficient is then 0 and the model is the plane of the gap
      // alone. The limit is relative to the height's own square sum, with a floor for maps near 0.
      sol[3] = rr > 1e-12 * std::max(nn, 1.0) ? rg / rr : 0.0;
      // The model is the gap's plane plus sol[3] times the height's deviation from its own plane.
      // Multiplied out, the height's plane is subtracted from the first three terms, so sol can be
      // applied to the plain normal height.
      for (int k = 0; k < 3; ++k) sol[k] = rhs[k][1] - sol[3] * rhs[k][0];
    }
    if (!e) {
      const double mean_w = j ? sw / double(j) : 1.0;
      if (p->saveState)
        for (int k = 0; k < 4; ++k) tb_printf("ac_fda_connect coef[%d]=%lf\n", k, sol[k]);
      for (int64_t i = 0; i < n; ++i) {
        const int32_t nv = N->matrix[i];
        if (!dm_valid(nv)) {
          A.matrix[i] = Cg.matrix[i] = Mf.matrix[i] = kNoData;
          continue;
        }
        const double M = sol[0] + sol[1] * double(w.x + i % w.width) + sol[2] * double(w.y + i / w.width) + sol[3] * nv;
        const double q = double(Wt.matrix[i]) / C;
        // The measured gap counts only in proportion to the squared weight times the mean weight.
        // With weight 0.5, mean weight 0.8 and a measured gap 1000 above the model, the gap used
        // is 200 above it. Poor points thus follow the model closely.
        const int64_t gap = int64_t(M + q * mean_w * q * (Cg.matrix[i] - M));
        Mf.matrix[i] = int32_t(Cg.matrix[i] - gap);
        A.matrix[i] = int32_t(gap);
        // Only whole fringes are moved. With normal height 1000, gap 300, phase height 5300 and C
        // = 4096, the difference of -4000 is below -2048, so the height becomes 1204, within half
        // a fringe of 1300.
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

// With connect_islands set, each connected area of N is handled on its own, so a fringe error in
// one cannot bend the gap fit of another. Otherwise the whole map goes to ac_fda_connect in one
// call.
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
    datamat& n = maps.m[0];
    datamat& h = maps.m[1];
    // Both work maps are shared by all islands and must not carry points of the island before,
    // which would enter this island's fit.
    std::fill(n.matrix, n.matrix + wn_area(w), kNoData);
    std::fill(h.matrix, h.matrix + wn_area(w), kNoData);
    if ((e = mt_copy_region_data(N, &w, &ids, id, 1, &n)) || (e = mt_copy_region_data(H, &w, &ids, id, 1, &h))) break;
    // A failed island is passed over and its heights in H stay as they came in, because the copy
    // back happens only after a success. The code is remembered in last, not in e, so the loop
    // goes on to the next island.
    if ((last = ac_fda_connect(p, &n, &h, g, count, C, id + 100 * region)) != 0) continue;
    double hA, nA;
    if (!mean_of(&h, &hA) || !mean_of(&n, &nA)) continue;
    // A second alignment, of the island as a whole: its mean gap is brought to within half a
    // fringe of g, so that islands fitted separately share one fringe order. With C = 4096, a mean
    // gap 3000 above g gives a shift of -4096.
    int64_t d = int64_t(hA - nA - g), shift = 0;
    while (d < -half) d += C, shift += C;
    while (d > half) d -= C, shift -= C;
    if (p->saveState) {
      tb_printf("AveNorm %d highAve=%lf normAve=%lf quor_circle=%d circle2=%d\n", id, hA, nA, C, half);
      tb_printf("Offset = %d diff=%lf ave_gap=%d\n", int32_t(shift), hA - nA, g);
    }
    if ((e = mt_add_const(&h, int32_t(shift)))) break;
    e = mt_copy_region_data(&h, &w, &ids, id, 1, H);
  }
  region_list_empty(&islands);
  dm_free_short(&ids);
  // An error in e ended the loop and takes precedence. Otherwise the result is that of the last
  // island connected, so a success there replaces the failure of an earlier one.
  return e ? e : last;
}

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
  datamat& Sn = x.m[0];
  datamat& Cs = x.m[1];
  datamat& J = x.m[2];
  datamat& Gc = x.m[3];
  datamat& Gf = x.m[4];
  datamat& O = x.m[5];     // fringes moved
  datamat& Diff = x.m[6];  // phase height minus normal + gap, before the unwrap
  const int64_t n = wn_area(E.window);
  const double toCounts = C / (2 * M_PI);
  const int32_t half = C / 2;
  // Each map is averaged twice. The gap itself could not be averaged, as it wraps: gaps just below
  // half a fringe and just above minus half a fringe would average to 0, while their sines and
  // cosines average to the half fringe they share.
  for (datamat* d : {&Sn, &Cs, &Sn, &Cs})
    if (int e = mt_filter_average(d, nullptr, 3, 3, 0, 1)) return e;
  std::fill(J.matrix, J.matrix + n, kNoData);
  std::fill(Gf.matrix, Gf.matrix + n, kNoData);
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(E.matrix[i])) continue;
    // A point the average left without a value is fully uncertain.
    if (!dm_valid(Sn.matrix[i]) || !dm_valid(Cs.matrix[i])) {
      D.matrix[i] = int32_t(g);
      J.matrix[i] = 32768;
    } else {
      const double s = Sn.matrix[i] / 10000.0, c = Cs.matrix[i] / 10000.0;
      D.matrix[i] = int32_t(toCounts * std::atan2(s, c));
      // The length of the averaged vector tells how well the neighbours agree. Equal gaps keep it
      // near 1 and give an uncertainty near 0; opposite gaps cancel and give up to 32768.
      J.matrix[i] = int32_t((1 - (s * s + c * c)) * 32768);
    }
    // Zero at the region's points and no data elsewhere: the fitted surface is later added to this
    // map, which turns it into the fit itself.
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
    for (int64_t i = 0; i < n; ++i)
      if (!dm_valid(E.matrix[i])) J.matrix[i] = kNoData;
    (void)fda_diag_save_fmt(p, "fda%d_sin_filter.dat", k, &Sn);
    (void)fda_diag_save_fmt(p, "fda%d_cos_filter.dat", k, &Cs);
    (void)fda_diag_save_fmt(p, "fda%d_uncert_filter.dat", k, &J);
  }
  // The uncertainty as a share from 0 to 1, squared so that moderate uncertainty has little
  // effect: 0.5 counts as 0.25. A missing value counts as fully uncertain.
  auto weight = [&](int64_t i) {
    const double u = dm_valid(J.matrix[i]) ? std::clamp(J.matrix[i] / 32768.0, 0.0, 1.0) : 1.0;
    return u * u;
  };
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(E.matrix[i])) {
      const double u2 = weight(i);
      // With a squared uncertainty of 0.25, a gap of 1000 and a mean of 200 give 800. This is done
      // before the connection so that noisy points do not create false fringe steps there.
      D.matrix[i] = int32_t((1 - u2) * D.matrix[i] + u2 * g);
    }
  connectParms cp = island_parms(p, 2);
  cp.type = 0;
  if (int e = cn_fconnect_noise_ctype(&D, &Gc, nullptr, &cp, nullptr, nullptr, 2)) return e;
  if (p->saveState) {
    (void)fda_diag_save_fmt(p, "fda%d_gap_wgt_fix.dat", k, &D);
    (void)fda_diag_save_fmt(p, "fda%d_gap_conn.dat", k, &Gc);
  }
  surfInfo cyl{};
  if (int e = fi_fit_poly_surf(&Gc, &Gc.window, FIT_CYLINDER, &cyl, nullptr)) return e;
  // Subtracting the negated fit from the zeros in Gf writes the cylinder's own values into it;
  // without the negation their sign would be reversed.
  mt_negate_fit(&cyl);
  if (int e = mt_subtract_fit(&Gf, &Gf.window, &cyl, -(1 << 26), (1 << 26) - 1)) return e;
  if (p->saveState) (void)fda_diag_save_fmt(p, "fda%d_gap_fit.dat", k, &Gf);
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(E.matrix[i])) continue;
    if (!dm_valid(Gc.matrix[i]) || !dm_valid(Gf.matrix[i])) {
      // Both maps are cleared together, because later loops take a valid E as the sign that the
      // point is still in use.
      E.matrix[i] = B.matrix[i] = kNoData;
      continue;
    }
    const double u2 = weight(i);
    Gc.matrix[i] = int32_t((1 - u2) * Gc.matrix[i] + u2 * Gf.matrix[i]);
  }
  if (p->saveState) (void)fda_diag_save_fmt(p, "fda%d_gap_finial.dat", k, &Gc);
  std::fill(O.matrix, O.matrix + n, 0);
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(E.matrix[i])) continue;
    // Summed in 64 bits, as the two 32-bit terms could overflow. O counts the fringes taken off
    // the phase height, so it is positive where the height was lowered.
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

// Common body of the plain and the filtered high2g analysis. Per region it forms normal and phase
// heights in counts at one frequency, unwraps the phase height against the normal height plus gap,
// registers the dispersion from the mean gap and writes heights to the output. From the
// allocations on, errors travel in e to a single release at the end.
int high2g(fdaParms* p, datamat* out, bool filtered) {
  const windowInfo w = out->window;
  const int64_t n = wn_area(w);
  if (n <= 0) return ERR_ALL_BAD_DATA;
  Maps maps(5), extra(filtered ? 7 : 0);
  datamat& F = maps.m[0];   // normal height
  datamat& B = maps.m[1];   // coarse height, then the phase height
  datamat& E = maps.m[2];   // normal height in phase counts at K
  datamat& Wk = maps.m[3];  // filter work, then gap before unwrapping
  datamat& D = maps.m[4];   // gap
  shortmat R;
  dm_init_short(&R);
  R.window = w;
  auto* fits = static_cast<pixelFit*>(dm_alloc(size_t(n + 2) * sizeof(pixelFit)));
  int e = fits ? maps.alloc(w) : ERR_NO_MEM;
  if (!e) e = extra.alloc(w);
  if (!e) e = dm_alloc_short(&R);
  // The two forms agree for QuorRes 0, 1 and 2 and part only outside that range: a value of 3
  // means 131072 counts for the filtered type and 4096 for the plain one.
  const int32_t C = filtered ? (p->QuorRes == 0 ? 4096 : p->QuorRes == 1 ? 32768 : 131072)
                              : (p->QuorRes == 2 ? 131072 : p->QuorRes == 1 ? 32768 : 4096);
  const int32_t half = C / 2, quarter = C / 4;
  const double toCounts = C / (2 * M_PI), toRad = 2 * M_PI / C;
  // Tells whether the record's dispersions are in phase counts just now. Without the flag, a
  // failure ahead of the conversion would scale radians a second time on the way out. sys_avg_k0
  // is a frequency and is not converted.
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
  const float m = float(p->pxfbuf.qsize) / float(2 * M_PI) * p->RamptoPhase;
  if (!e && p->saveState && !filtered) tb_printf("ScanCal=%f\n", double(scanCal));
  for (int64_t i = 0; !e && i < n; ++i) {
    const int16_t id = R.matrix[i];
    if (id != kNoRegion && (id < 0 || id >= kFdaMaxDisper)) {
      if (!filtered) tb_printf("Invalid Region ID r=%d[%d]\n", id, int32_t(i));
      e = ERR_INVALID_PARAM;
    }
  }
  int32_t computed = 0;
  if (!e) {
    p->mod_thresh = p->min_mod_pct * 6.872e12f * p->min_mod_pct;
    e = fda_extract_all(p, out, fits, &computed);
  }
  if (!e && p->saveState) {
    tb_printf("ORIG N_VALID=%d\n", computed);
    if (p->pfn) dump_where(p, "fda_none.dat", out, [&](int64_t i) { return dm_valid(out->matrix[i]) ? p->pfn[i] : kNoData; });
  }
  // After an error nd is 0, which turns the region loops and the conversion back into no-ops.
  const int nd = e ? 0 : p->num_disper;
  if (!e) {
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(out->matrix[i])) {
        F.matrix[i] = u_round_half_away<int32_t>(double(m * fits[i].slope) + out->matrix[i]);
        B.matrix[i] = out->matrix[i];
      }
    if (p->saveState) (void)fda_diag_save(p, "fda_norm_raw.dat", &F);
    // The hook may write new region ids derived from the normal heights, so the range is tested
    // again. nd has been read before this call: ids at or above it are left out of the sums and
    // the region loop.
    if (p->gen_region_map) {
      (void)p->gen_region_map(p, &F, 0, &R);
      for (int64_t i = 0; !e && i < n; ++i)
        if (R.matrix[i] != kNoRegion && (R.matrix[i] < 0 || R.matrix[i] >= kFdaMaxDisper)) e = ERR_INVALID_PARAM;
    }
  }
  bool any = false;
  if (!e) {
    for (int64_t i = 0; i < n; ++i) {
      const int16_t id = R.matrix[i];
      if (!dm_valid(out->matrix[i]) || id == kNoRegion || id >= nd) continue;
      ++reg[id].n;
      reg[id].k0 += fits[i].k0;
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
      if (p->saveState) tb_printf("Scale of FDA is k0=%f scale=%f inv=%f\n", reg[k].K, reg[k].K * G, double(G));
    }
    if (!any) e = ERR_ALL_BAD_DATA;
  }
  if (!e) {
    for (int k = 0; k < nd; ++k) {
      if (!reg[k].n) continue;
      for (float* v : {&p->sys_disper[k], &p->matl_pcor[k], &p->matl_disper[k]})
        if (dm_valid(*v)) *v = float(*v * toCounts);
      // As in smooth, a given system dispersion is used only with the frequency it was recorded
      // at. This must precede the region loop, where K sets the scale.
      if (dm_valid(p->sys_disper[k])) reg[k].K = p->sys_avg_k0[k];
    }
    in_counts = true;
    // The valid points of the output were needed up to here to choose the fits. F and B now hold
    // its values, and regions write their results into an empty map.
    std::fill(out->matrix, out->matrix + n, kNoData);
  }
  int64_t total = 0;
  for (int k = 0; !e && k < nd; ++k) {
    Region& r = reg[k];
    if (!r.n) continue;
    // S converts height to phase counts at K and V converts back. Both use the same K, so a height
    // passed through both returns to itself apart from rounding.
    const float S = float(r.K) * G;
    const double V = 16.0 * double(scanCal) / r.K;
    p->one_fringe[k] = float(C) / S;
    if (p->saveState) {
      tb_printf("one_fringe %d %f k0=%f\n", k, double(p->one_fringe[k]), r.K);
      tb_printf("Region r=%d k0Scale=%lf Invk0Scale=%lf\n", k, double(S), V);
    }
    for (datamat* d : {&Wk, &E, &D}) std::fill(d->matrix, d->matrix + n, kNoData);
    for (int64_t i = 0; i < n; ++i)
      if (R.matrix[i] == k && dm_valid(F.matrix[i])) E.matrix[i] = Wk.matrix[i] = u_round_half_away<int32_t>(double(F.matrix[i]) * S);
    if (mathcad_save) save_text(k, "FDA%d_Norm_Matrix.prn", &E, toRad);
    if (filtered ? p->saveState : mathcad_save) (void)fda_diag_save_fmt(p, "fda%d_norm_orig.dat", k, &E);
    // For the plain type a negative norm_pre_filter skips the smoothing, 0 takes a 3 x 3 average
    // limited to a quarter fringe, 7 a 7 x 7 and anything else a 5 x 5 average, both without
    // limit.
    if (filtered || p->norm_pre_filter >= 0) {
      // The filtered-gap type always takes the 3 x 3 average twice, kept within a quarter fringe.
      const int size = filtered || p->norm_pre_filter == 0 ? 3 : p->norm_pre_filter == 7 ? 7 : 5;
      if ((e = mt_filter_average(&Wk, nullptr, size, size, 0, 1))) break;
      if (filtered && (e = mt_filter_average(&Wk, nullptr, size, size, 0, 1))) break;
      if (filtered && p->saveState) (void)fda_diag_save_fmt(p, "fda%d_norm_filter_raw.dat", k, &Wk);
      for (int64_t i = 0; i < n; ++i) {
        if (!dm_valid(E.matrix[i]) || !dm_valid(Wk.matrix[i])) continue;
        // With C = 4096 a point may move by 1024 at most: a normal height of 5000 whose average is
        // 7000 becomes 6024. The limit keeps the smoothing across a step from pushing a point into
        // another fringe.
        E.matrix[i] = filtered || p->norm_pre_filter == 0
                          ? std::clamp(Wk.matrix[i], E.matrix[i] - quarter, E.matrix[i] + quarter)
                          : Wk.matrix[i];
      }
      if (p->saveState) {
        if (!filtered) (void)fda_diag_save_fmt(p, "fda%d_norm_filter.dat", k, &Wk);
        (void)fda_diag_save_fmt(p, "fda%d_norm_edge_soft.dat", k, &E);
      }
      std::fill(Wk.matrix, Wk.matrix + n, kNoData);
    }
    double ss = 0, cs = 0;
    int64_t cnt = 0;
    GapSums fsums;
    for (int64_t i = 0; i < n; ++i) {
      if (!dm_valid(E.matrix[i])) continue;
      const pixelFit& f = fits[i];
      const int32_t h = u_round_half_away<int32_t>(
          (double(B.matrix[i]) + ((r.K - f.first_bin) * double(f.slope) + double(f.phase)) * (1.0 / r.K) * double(m)) *
          double(S));
      // B changes from coarse height to phase height in place. A point has one region id, so it is
      // converted once; the coarse value is gone afterwards.
      B.matrix[i] = h;
      D.matrix[i] = h - E.matrix[i];
      const double a = D.matrix[i] * toRad;
      ss += std::sin(a);
      cs += std::cos(a);
      ++cnt;
      if (filtered) {
        // The maps hold integers, hence the factor 10000: a gap of an eighth of a fringe is stored
        // as 7071 in both maps.
        extra.m[0].matrix[i] = int32_t(std::sin(a) * 10000);
        extra.m[1].matrix[i] = int32_t(std::cos(a) * 10000);
      }
    }
    // The circular mean of the gap, between minus and plus half a fringe. It is the reference to
    // which all phase heights of the region are unwrapped first.
    const double g = std::atan2(ss, cs) * toCounts;
    if (mathcad_save) save_text(k, "FDA%d_Phase_Matrix.prn", &B, toRad, &E);
    if (p->saveState) {
      tb_printf("Ave_GAP High2g: %lf\n", g);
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
      // Cleared even after a failure and before the next region, since filtered_gap averages the
      // sine and cosine maps over neighbours and must not meet points of another region there.
      for (datamat& d : extra.m) std::fill(d.matrix, d.matrix + n, kNoData);
      if (e) break;
    }
    // Every phase value to within half a fringe of the normal height plus the mean gap.
    for (int64_t i = 0; !filtered && i < n; ++i) {
      if (!dm_valid(E.matrix[i])) continue;
      const int64_t X = int64_t(E.matrix[i] + g);
      int64_t b = B.matrix[i];
      Wk.matrix[i] = int32_t(b - X);
      while (X - b < -half) b -= C;
      while (X - b > half) b += C;
      B.matrix[i] = int32_t(b);
    }
    if (!filtered && (e = ac_fda_connect_islands(p, &E, &B, u_round_half_away<int32_t>(g), int32_t(cnt), C, k))) break;
    double sumG = 0, sumB = 0, sumE = 0;
    int64_t pts = 0;
    for (int64_t i = 0; i < n; ++i) {
      // Both maps are tested because the filtered path can drop points that were valid when cnt
      // was taken.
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
    if (!dm_valid(p->matl_pcor[k])) p->matl_pcor[k] = 0;
    // Here the mean gap equals phase change - system dispersion - material dispersion, the
    // negative of the angle smooth measures. With phase change 100, gap -300 and a given system
    // value of 250 counts, the material dispersion is 100 + 300 - 250 = 150.
    if (dm_valid(p->sys_disper[k])) {
      if (!dm_valid(p->matl_disper[k])) {
        double md = double(p->matl_pcor[k]) - Gm - double(p->sys_disper[k]);
        while (md < -half) md += C;
        while (md > half) md -= C;
        p->matl_disper[k] = float(md);
      }
    } else {
      if (!dm_valid(p->matl_disper[k])) p->matl_disper[k] = 0;
      p->sys_avg_k0[k] = float(r.K);
      p->sys_disper[k] = float(double(p->matl_pcor[k]) - Gm - double(p->matl_disper[k]));
    }
    // How far the region's mean gap lies from the one its dispersions predict. Whole fringes of it
    // go into sh: with C = 4096 a difference of 5000 gives sh = -4096 and leaves 904. One shift
    // serves the whole region, so its shape is kept.
    int64_t rr = int64_t((Bm - Em) - (double(p->matl_pcor[k]) - double(p->sys_disper[k]) - double(p->matl_disper[k])));
    int64_t sh = 0;
    while (rr < -half) rr += C, sh += C;
    while (rr > half) rr -= C, sh -= C;
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(E.matrix[i]) && dm_valid(B.matrix[i])) out->matrix[i] = int32_t(double(B.matrix[i] + sh) * V);
  }
  // Placed after the loop and ahead of all later steps, so that a region that broke off the loop
  // also leaves the record in radians.
  back_to_radians(nd);
  if (!e && total == 0) e = ERR_ALL_BAD_DATA;
  if (!e && (p->fdaType == AC_FDA_RES_GFDA_NORM || p->fdaType == AC_FDA_RES_GFDA_HIGH)) {
    // The plane between the normal and the phase heights, both in height counts, is kept for
    // the step measurement and given to the phase heights, which then follow the normal ones.
    for (int64_t i = 0; i < n; ++i) {
      // Both terms are heights, not counts, so regions with different K can share one plane.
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
      // Subtracting the negated plane adds it to the phase heights. The record keeps the negated
      // form.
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

// Finds the most frequent angle of the valid points, in radians. A mode is used, not a mean, so
// that a minority of points with deviating angles does not pull it. *mode stays untouched when an
// error is returned.
int fda_phase_mode(const datamat* valid, const floatmat* phases, float* mode) {
  datamat t;
  dm_init_data(&t);
  t.window = valid->window;
  if (int e = dm_alloc_data(&t)) return e;
  const int64_t n = wn_area(t.window);
  const float two_pi = float(kTwoPi);
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(valid->matrix[i])) {
      t.matrix[i] = kNoData;
      continue;
    }
    // fmod keeps the sign of its argument, so negative remainders get one more turn and all angles
    // lie between 0 and a full turn. They are stored in thousandths of a radian because the
    // histogram works on integer maps.
    double r = std::fmod(double(phases->matrix[i]), kTwoPi);
    if (r < 0) r += two_pi;
    t.matrix[i] = int32_t(1000 * r);
  }
  int32_t lo = 0, hi = 0;
  int e = mt_min_max(&t, &lo, &hi);
  if (!e) {
    constexpr int kBins = 1000, kSpan = 15;
    std::vector<int32_t> counts(kBins, 0);
    int32_t bins = kBins;
    hi_histo(&t, lo, hi, &bins, counts.data());
    // A circular window of 15 bins: the mode may straddle the wrap of the angle.
    int64_t sum = 0;
    for (int b = 0; b < kSpan; ++b) sum += counts[size_t(b)];
    int64_t best = sum;
    int c = 0;
    // The window moves on by adding the bin that enters and dropping the one that leaves, so the
    // sum need not be formed anew. Indices run past the last bin into the first. Only a larger sum
    // replaces the best, so the first of equal windows wins.
    for (int s = 1; s < kBins; ++s) {
      sum += counts[size_t((s + kSpan - 1) % kBins)] - counts[size_t(s - 1)];
      if (sum > best) best = sum, c = s;
    }
    *mode = float((float((c + 7) % kBins) / 1000.0f * float(hi - lo) + float(lo)) / 1000.0f);
  }
  dm_free_data(&t);
  return e;
}

// Settles the fringe order from one mode of the dispersion angle over the whole map, without
// regions or connection. The phase is taken at the pixel's own k0, not at a common frequency.
int ac_fda_fine_old(fdaParms* p, datamat* out) {
  const int64_t n = wn_area(out->window);
  if (n <= 0) return ERR_ALL_BAD_DATA;
  auto* fits = static_cast<pixelFit*>(dm_alloc(size_t(n + 2) * sizeof(pixelFit)));
  floatmat Z0;
  dm_init_float(&Z0);
  Z0.window = out->window;
  if (!fits || dm_alloc_float(&Z0)) {
    if (fits) dm_free(fits);
    FixACMat(p, out);
    return ERR_NO_MEM;
  }
  p->mod_thresh = p->min_mod_pct * 6.872e12f * p->min_mod_pct;
  const int32_t h = p->pxfbuf.qsize / 2;
  int32_t computed = 0;
  int e = fda_extract_all(p, out, fits, &computed);
  float z = 0;
  if (!e) {
    for (int64_t i = 0; i < n; ++i)
      Z0.matrix[i] = dm_valid(out->matrix[i]) ? float(fits[i].first_bin) * fits[i].slope - fits[i].phase : kNoFloat;
    // The mode is a statistic of the whole map; a map it cannot take (no valid point) has
    // already failed the extraction.
    (void)fda_phase_mode(out, &Z0, &z);
    const float pi = 3.1415927f, two_pi = 6.2831855f;
    const float scale = p->RamptoPhase * float(p->pxfbuf.qsize) / two_pi;
    for (int64_t i = 0; i < n; ++i) {
      if (!dm_valid(out->matrix[i])) continue;
      const pixelFit& f = fits[i];
      const float d = Z0.matrix[i] - z;
      // Turns that bring the pixel's angle within half a turn of the mode: a difference of -4
      // gives (-4 - 3.1416) / 6.2832 = -1.14, truncated to -1.
      const float order = d > 0 ? std::trunc((d + pi) / two_pi) : std::trunc((d - pi) / two_pi);
      const float phi = f.phase + two_pi * order + f.slope * (f.k0 - float(f.first_bin));
      const double v = double(phi / f.k0 * scale + float(h));
      // Rounded away from 0 by sign, since the conversion alone would truncate toward 0 and shift
      // positive and negative heights differently.
      out->matrix[i] += int32_t(v > 0 ? v + 0.5 : v - 0.5);
    }
  }
  FixACMat(p, out);
  dm_free(fits);
  dm_free_float(&Z0);
  return e;
}

// A checked front to cn_fconn. The output window has to lie inside the input window. parms is not
// modified: the overrides go into a copy.
int doConnect(datamat* in, datamat* out, const connectParms* parms, regionList* list, shortmat* islands) {
  if (!in || !out || !parms || !in->matrix || !out->matrix) return ERR_INVALID_PARAM;
  if (!wn_inside(&out->window, &in->window)) return ERR_IMPROPER_WINDOW;
  // Written as a negated range so that a NaN is refused too, as it fails both comparisons.
  if (!(parms->discon_filter >= 0.0f && parms->discon_filter <= 100.0f)) return ERR_PARAM_OUT_OF_RANGE;
  // Islands are found, unwrapped from the data and ordered, never tested for discontinuities
  // nor joined to one another.
  connectParms cp = *parms;
  // These three settings are forced, so whatever the caller put into algorithm, type and
  // discon_action has no effect; the remaining fields pass through.
  cp.algorithm = 0;
  cp.type = 3;
  cp.discon_action = 2;
  const int e = cn_fconn(in, out, &cp, list, islands);
  if (e) log_error("doConnect", e);
  return e;
}

namespace {

// The least-squares plane z = px X + py Y + p0 over the valid points, X and Y camera
// coordinates.
int fda_fit_plane(const datamat* m, double plane[3]) {
  double s[3][3] = {}, r[3] = {};
  const windowInfo& w = m->window;
  for (int32_t y = 0; y < w.height; ++y)
    for (int32_t x = 0; x < w.width; ++x) {
      const int32_t v = m->matrix[int64_t(y) * w.width + x];
      if (!dm_valid(v)) continue;
      const double X = w.x + x, Y = w.y + y, b[3] = {X, Y, 1};
      for (int i = 0; i < 3; ++i) {
        r[i] += v * b[i];
        for (int k = 0; k < 3; ++k) s[i][k] += b[i] * b[k];
      }
    }
  double* a[3] = {s[0], s[1], s[2]};
  double rb[3][1] = {{r[0]}, {r[1]}, {r[2]}};
  double* b[3] = {rb[0], rb[1], rb[2]};
  if (int e = fi_lin_solve(a, 3, b, 1)) return e;
  for (int i = 0; i < 3; ++i) plane[i] = rb[i][0];
  return 0;
}

// Every valid value less its most populated of 50 bins over the value range.
void fda_remove_mode(datamat* m) {
  const int64_t n = wn_area(m->window);
  int32_t lo = 0, hi = 0;
  if (mt_min_max(m, &lo, &hi) || lo == hi) return;
  int64_t counts[50] = {};
  const double range = double(hi) - lo;
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(m->matrix[i])) ++counts[int64_t((double(m->matrix[i]) - lo) * 49 / range)];
  const int b = int(std::max_element(std::begin(counts), std::end(counts)) - std::begin(counts));
  const int32_t sub = int32_t(b * range / 49 + lo);
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(m->matrix[i])) m->matrix[i] -= sub;
}

}  // namespace

// Starts with the phase heights of ac_fda_fine_old, then uses the largest connected island of the
// gap between phase and normal height to estimate a plane. The gap less plane and mode is folded
// to one fringe and put back on the normal height. If too little connects, the first heights
// remain.
int ac_fda_fine(fdaParms* p, datamat* out) {
  const windowInfo w = out->window;
  const int64_t n = wn_area(w);
  if (n <= 0) return ERR_ALL_BAD_DATA;
  auto* fits = static_cast<pixelFit*>(dm_alloc(size_t(n + 2) * sizeof(pixelFit)));
  if (!fits) return ERR_NO_MEM;
  p->mod_thresh = p->min_mod_pct * 6.872e12f * p->min_mod_pct;
  int32_t nv = 0;
  if (int e = fda_extract_all(p, out, fits, &nv)) {
    dm_free(fits);
    return e;
  }
  Maps maps(4);
  datamat& Nn = maps.m[0];
  datamat& Df = maps.m[1];
  datamat& Tn = maps.m[2];
  datamat& Un = maps.m[3];
  floatmat phi0;
  dm_init_float(&phi0);
  phi0.window = w;
  shortmat islands;
  dm_init_short(&islands);
  islands.window = w;
  regionList list{};
  int e = maps.alloc(w);
  if (!e) e = dm_alloc_float(&phi0);
  if (!e) e = dm_alloc_short(&islands);
  const float Q = float(p->pxfbuf.qsize);
  const float B = Q / float(kTwoPi) * p->RamptoPhase;
  const float D = float(p->pxfbuf.qsize / 2);
  // One fringe in units of height times k0. In these units its size is the same for all pixels,
  // although k0 differs from one to the next.
  const int32_t Gf = int32_t(B * float(kTwoPi));
  // Slightly more than half a fringe, so the folding below comes to rest: with a fringe of 10000
  // the limit is 5300, 5200 stays and 5400 becomes -4600. A limit under half a fringe could send a
  // value back and forth without end.
  const int32_t Sw = int32_t(float(Gf) * 0.53f);
  float A = 0;
  if (!e) {
    for (int64_t i = 0; i < n; ++i)
      phi0.matrix[i] =
          dm_valid(out->matrix[i]) ? float(fits[i].first_bin) * fits[i].slope - fits[i].phase : kNoFloat;
    e = fda_phase_mode(out, &phi0, &A);
  }
  // Copied before the loop below adds the phase term to the output, because the normal height
  // starts from the same coarse value.
  if (!e) e = mt_copy(out, &Nn);
  if (!e) {
    const float pi = 3.1415927f, two_pi = 6.2831855f;
    for (int64_t i = 0; i < n; ++i) {
      if (!dm_valid(out->matrix[i])) continue;
      const pixelFit& f = fits[i];
      const float d = phi0.matrix[i] - A;
      const float q = d > 0 ? std::trunc((d + pi) / two_pi) : std::trunc((d - pi) / two_pi);
      const double v = double((f.slope * (f.k0 - float(f.first_bin)) + f.phase + two_pi * q) / f.k0 * B + D);
      out->matrix[i] += int32_t(v > 0 ? v + 0.5 : v - 0.5);
      Nn.matrix[i] += int32_t(B * f.slope);
    }
    // The gap between phase and normal heights in units of the pixel's frequency, and back.
    for (int64_t i = 0; !e && i < n; ++i) {
      Df.matrix[i] = Tn.matrix[i] = Un.matrix[i] = kNoData;
      if (!dm_valid(out->matrix[i]) || !dm_valid(Nn.matrix[i])) continue;
      // A zero frequency cannot be divided back out, so it ends the analysis with an error.
      if (fits[i].k0 == 0) {
        e = ERR_BAD_PARAM;
        break;
      }
      Df.matrix[i] = int32_t(double(out->matrix[i] - Nn.matrix[i]) * fits[i].k0);
      Tn.matrix[i] = int32_t(Df.matrix[i] / fits[i].k0);
    }
  }
  if (!e) {
    connectParms cp{};
    cp.type = 0;
    cp.phase_res = uint8_t(p->QuorRes);
    cp.min_area_pixels = 2;
    cp.max_area_pixels = INT_MAX;
    cp.pre_filter = 60;
    cp.discon_action = 1;
    cp.discon_filter = 0;
    cp.order_by_size = 1;
    e = doConnect(&Tn, &Un, &cp, &list, &islands);
  }
  if (!e) {
    int64_t P = 0;
    for (int32_t k = 0; k < list.count; ++k) P += list.items[k].npoints;
    const int64_t P1 = list.count ? list.items[0].npoints : 0;
    // Too little of the map connected: the phase heights stand.
    const bool enough = nv > 0 && float(P) / float(nv) > 0.1f && P > 20 && float(P1) / float(P) > 0.3f;
    if (enough) {
      const int32_t first = list.items[0].region;
      for (int64_t i = 0; i < n; ++i) {
        // Other islands may sit on another fringe and would tilt the plane. The kept points go
        // back to frequency units, in which Df is held.
        if (islands.matrix[i] != first) Un.matrix[i] = kNoData;
        Tn.matrix[i] = dm_valid(Un.matrix[i]) ? int32_t(Un.matrix[i] * fits[i].k0) : kNoData;
      }
      double plane[3];
      e = fda_fit_plane(&Tn, plane);
      if (!e) {
        for (int32_t y = 0; y < w.height; ++y)
          for (int32_t x = 0; x < w.width; ++x) {
            int32_t& v = Df.matrix[int64_t(y) * w.width + x];
            // The plane is taken off all valid gaps, not just the island's, so points outside the
            // island are referred to it as well.
            if (dm_valid(v)) v -= int32_t(double(w.y + y) * plane[1] + double(w.x + x) * plane[0] + plane[2]);
          }
        // Must precede the folding: the gaps have to lie around 0, or the limit of Sw would cut
        // through their main level.
        fda_remove_mode(&Df);
        for (int64_t i = 0; i < n; ++i) {
          int32_t& v = Df.matrix[i];
          if (!dm_valid(v)) continue;
          while (std::abs(v) > Sw) v += v > 0 ? -Gf : Gf;
          // The folded remainder returns to height by the pixel's own k0 and is added to the
          // normal height, so the plane and the mode of the gap are absent from the result.
          out->matrix[i] = dm_valid(Nn.matrix[i]) ? int32_t(v / fits[i].k0 + float(Nn.matrix[i])) : kNoData;
        }
        for (int64_t i = 0; i < n; ++i)
          if (!dm_valid(Df.matrix[i])) out->matrix[i] = kNoData;
      }
    }
  }
  FixACMat(p, out);
  region_list_empty(&list);
  dm_free_float(&phi0);
  dm_free_short(&islands);
  dm_free(fits);
  return e;
}
