/*
 * Builds a height map with the resolution of the fringe phase, using the height from the phase
 * slope to choose the whole fringes. The pixel fits are first gathered into region means, which
 * are reconciled with the dispersion values held in p. Each region's phase heights are then
 * connected into islands, and each island is cut into parts that take one fringe offset each. The
 * steps hand their results on through SmoothMaps and the region array. The map out is first the
 * input and mask, then the result, so the order of the steps matters.
 */
#include "analysis/white_light/fda_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "analysis/white_light/fda_intensity.h"
#include "analysis/white_light/fda_modes_internal.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/numeric/numeric_util.h"
#include "core/phase_connect/noise_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/region/region_ops.h"
#include "core/window.h"

using namespace fdamodes;

namespace {

// Steps by whole turns into -pi..pi and leaves both ends as they are: 3.5 becomes about -2.78.
double wrap_pi(double a) {
  while (a > std::numbers::pi) a -= kTwoPi;
  while (a < -std::numbers::pi) a += kTwoPi;
  return a;
}

// The maps of one smooth run over the output window, released at the end.
struct SmoothMaps {
  // N is the height from the fit's slope, Wm the whole turns in the phase angle and H the phase
  // height in phase counts. T and U are the input and the result of the connection, reused by one
  // region after another.
  DataOwner N, Wm, H, T, U;
  // V holds the region id of each pixel, M the island id within the region being connected.
  ShortOwner V, M;
  pixelFit* fits = nullptr;
  // Angle in radians, left at kNoFloat where the extraction gave no data.
  std::vector<float> phi0;
  SmoothMaps() = default;
  ~SmoothMaps() {
    if (fits) dm_free(fits);
  }
  SmoothMaps(const SmoothMaps&) = delete;
  SmoothMaps& operator=(const SmoothMaps&) = delete;
  // A failure part way leaves fits to the destructor and the maps to their owners, so the caller
  // only has to return the code.
  int alloc(const windowInfo& w) {
    const int64_t n = wn_area(w);
    fits = static_cast<pixelFit*>(dm_alloc(size_t(n + 2) * sizeof(pixelFit)));
    if (!fits) return ERR_NO_MEM;
    for (DataOwner* m : {&N, &Wm, &H, &T, &U})
      if (int e = m->alloc(w, kNoData)) return e;
    for (ShortOwner* m : {&V, &M})
      if (int e = m->alloc(w)) return e;
    phi0.assign(size_t(n), kNoFloat);
    return 0;
  }
};

int smooth(fdaParms* p, datamat* out, SmoothMaps& s) {
  const windowInfo w = out->window;
  const int64_t n = wn_area(w);
  if (n <= 0) return ERR_ALL_BAD_DATA;
  if (int e = s.alloc(w)) return e;
  if (int e = prepare_regions(p, w, &s.V.m, "fda_disp_reg_mat.dat")) return e;
  // The ids index reg below, where only the upper end is tested again. An id from num_disper up to
  // kFdaMaxDisper - 1 passes here, and its pixels are skipped later.
  for (int64_t i = 0; i < n; ++i)
    if (s.V.m.matrix[i] != kNoRegion && (s.V.m.matrix[i] < 0 || s.V.m.matrix[i] >= kFdaMaxDisper)) return ERR_INVALID_PARAM;
  p->mod_thresh = p->min_mod_pct * 6.872e12f * p->min_mod_pct;
  int32_t computed = 0;
  // From here until it is cleared before the connection, out is read both as the extracted
  // position and as the mask of usable pixels.
  if (int e = fda_extract_all(p, out, s.fits, &computed)) return e;

  // C is the number of counts in one fringe, which makes E counts per radian: with C = 4096 an
  // angle of pi/2 becomes 1024.
  const int32_t C = p->QuorRes == 2 ? 131072 : p->QuorRes == 1 ? 32768 : 4096;
  const float scanCal = 4 * p->RamptoPhase / float(C);
  const float F = float(p->pxfbuf.qsize) * p->RamptoPhase / float(kTwoPi);
  const double E = C / kTwoPi;
  const pixelFit* fit = s.fits;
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
    const int16_t id = s.V.m.matrix[i];
    if (!dm_valid(out->matrix[i]) || id == kNoRegion || id >= nd) continue;
    Region& r = reg[id];
    ++r.n;
    // The slope times F is a correction in the units of the extracted position; the cast drops its
    // fraction toward zero.
    s.N.m.matrix[i] = out->matrix[i] + int32_t(F * fit[i].slope);
    r.k0 += fit[i].k0;
    r.add_angle(double(s.phi0[size_t(i)]));
  }
  for (int k = 0; k < nd; ++k)
    if (reg[k].n) reg[k].angle = reg[k].mean_angle();
  if (p->saveState) {
    (void)fda_diag_save(p, "fda_normal_orig.dat", &s.N.m);
    (void)fda_diag_save_short(p, "fda_region_mat.dat", &s.V.m);
    // This has to come before the registration, which overwrites reg[k].angle and may fill in
    // sys_disper.
    for (int k = 0; k < nd; ++k) log_orig_disp(k, reg[k].angle, p->sys_disper[k]);
  }
  // Registration: the measured mean angle is system dispersion + material dispersion - the
  // material's phase change on reflection.
  bool any = false;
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
    // With a known system dispersion, the material's share is what remains: theta 1.0, system 0.25
    // and phase change 0.1 give 0.85. A material value already present is kept. The mean k0 stored
    // with the system value replaces the one measured here.
    if (dm_valid(p->sys_disper[k])) {
      if (!dm_valid(p->matl_disper[k]))
        p->matl_disper[k] = float(wrap_pi(theta - double(p->sys_disper[k]) + double(p->matl_pcor[k])));
      r.angle = p->sys_disper[k];
      r.K = p->sys_avg_k0[k];
    } else {
      // With no system value the same relation is solved the other way: 1.0 + 0.1 - 0.85 gives
      // 0.25. Without a material value, the whole angle goes to the system. The result and its
      // mean k0 are stored together in p, as the branch above reads them as a pair.
      if (!dm_valid(p->matl_disper[k])) p->matl_disper[k] = 0;
      r.angle = wrap_pi(theta + double(p->matl_pcor[k]) - double(p->matl_disper[k]));
      p->sys_disper[k] = float(r.angle);
      r.K = mean_k0;
      p->sys_avg_k0[k] = float(mean_k0);
    }
    r.PC = E * double(p->matl_pcor[k]);
    r.DC = E * double(p->matl_disper[k]);
  }
  if (!any) return ERR_ALL_BAD_DATA;
  if (p->saveState) dump_where(p, "fda_orig_disp1.dat", out, phase_counts);

  // K * G is the reciprocal of L below: it takes a position to phase counts, and L takes the
  // connected counts back.
  const float G = 1.0f / (16.0f * scanCal);
  for (int64_t i = 0; i < n; ++i) {
    const int16_t id = s.V.m.matrix[i];
    if (!dm_valid(out->matrix[i]) || id == kNoRegion || id >= nd || !reg[id].n) continue;
    const double phi = s.phi0[size_t(i)];
    // Rounds to the nearest whole turn, since the cast truncates toward zero: 3.0 gives 0, 4.0
    // gives 1 and -4.0 gives -1.
    const int32_t q = int32_t(phi > 0 ? (phi + std::numbers::pi) / kTwoPi : (phi - std::numbers::pi) / kTwoPi);
    s.Wm.m.matrix[i] = q;
    const float K = float(reg[id].K);
    // The fitted line is evaluated at the region's common K, not at the pixel's own k0, so that
    // all pixels of a region share one scale.
    float I = float((double(fit[i].slope) * (double(K) - fit[i].first_bin) + fit[i].phase + kTwoPi * q) / double(K) *
                        double(F) -
                    reg[id].PC);
    I += I > 0 ? 0.5f : I < 0 ? -0.5f : 0.0f;
    s.H.m.matrix[i] = int32_t((float(out->matrix[i]) + I) * K * G + 0.5f);
  }
  if (p->saveState) {
    (void)fda_diag_save(p, "fda_wrap.dat", &s.Wm.m);
    (void)fda_diag_save(p, "fda_high.dat", &s.H.m);
    (void)fda_diag_save(p, "fda_normal.dat", &s.N.m);
  }

  const connectParms cp = island_parms(p, 2);
  // N and H have taken what they need from out, so it can now become the result. Whatever no part
  // fills below stays without data.
  std::fill(out->matrix, out->matrix + n, kNoData);
  const int64_t W = w.width;
  int64_t unsettled = 0;
  for (int k = 0; k < nd; ++k) {
    Region& r = reg[k];
    if (!r.n) continue;
    // L is the height of one phase count, so C * L is the height of one fringe.
    const double L = 16.0 * double(scanCal) / r.K;
    p->one_fringe[k] = float(C * L);
    // The three maps still hold the previous region, whose points would otherwise mix with this
    // one's.
    std::fill(s.T.m.matrix, s.T.m.matrix + n, kNoData);
    std::fill(s.U.m.matrix, s.U.m.matrix + n, kNoData);
    std::fill(s.M.m.matrix, s.M.m.matrix + n, kNoRegion);
    if (int e = mt_copy_region_data(&s.H.m, &w, &s.V.m, int16_t(k), 1, &s.T.m)) return e;
    regionList islands{0, nullptr};
    int e = cn_fconnect_noise(&s.T.m, &s.U.m, &cp, &islands, &s.M.m);
    if (p->saveState) {
      (void)fda_diag_save_fmt(p, "fda_extracted%d.dat", k, &s.T.m);
      (void)fda_diag_save_fmt(p, "fda_connected%d.dat", k, &s.U.m);
      char name[64];
      std::snprintf(name, sizeof name, "fda_connect_region_mat_%d.dat", k);
      (void)fda_diag_save_short(p, name, &s.M.m);
    }
    // Tested only after the dumps, so a failed connection can still be inspected. The list is
    // emptied on this path too.
    if (e) {
      region_list_empty(&islands);
      return e;
    }
    if (islands.count == 0) forget_region(p, k);
    const double P = double(C) * L;
    for (int32_t j = 0; j < islands.count; ++j) {
      const regionInfo& isl = islands.items[j];
      if (p->saveState) {
        tb_printf("Writing Region \n");
        char name[64];
        std::snprintf(name, sizeof name, "fda_r%d_%d.dat", k, int(j));
        // U is still in phase counts here; the loop below rescales it in place.
        dump_where(p, name, out, [&](int64_t i) { return s.M.m.matrix[i] == isl.region ? s.U.m.matrix[i] : kNoData; });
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
          // Restricted to the island's own points because boxes may overlap, and a point scaled
          // twice would be wrong.
          if (s.M.m.matrix[i] == isl.region) s.U.m.matrix[i] = int32_t(double(s.U.m.matrix[i]) * L + 0.5);
        }
      const double A = r.angle;
      // The distance in fringes between the slope height, less the dispersion terms, and the
      // connected height. It needs U already in height units.
      auto order = [&](int64_t i) { return (double(s.N.m.matrix[i]) - (A * E + r.DC) - s.U.m.matrix[i]) / P; };
      const int32_t bx = isl.xmin - w.x, by = isl.ymin - w.y, bw = isl.xmax - isl.xmin + 1, bh = isl.ymax - isl.ymin + 1;
      // Part numbers over the island's box, -1 while a point is unassigned.
      std::vector<int32_t> part(size_t(bw) * size_t(bh), -1);
      std::vector<int64_t> queue;
      int32_t parts = 0;
      for (int32_t y0 = 0; y0 < bh; ++y0)
        for (int32_t x0 = 0; x0 < bw; ++x0) {
          const int64_t seed = (by + y0) * W + bx + x0;
          if (s.M.m.matrix[seed] != isl.region || part[size_t(y0) * bw + x0] >= 0) continue;
          part[size_t(y0) * bw + x0] = parts;
          queue.assign(1, seed);
          double sumN = 0, sumU = 0;
          // The queue grows during the walk, so it is read by index. At the end it lists exactly
          // the points of this part.
          for (size_t at = 0; at < queue.size(); ++at) {
            const int64_t i = queue[at];
            sumN += s.N.m.matrix[i];
            sumU += s.U.m.matrix[i];
            const int32_t x = int32_t(i % W) - bx, y = int32_t(i / W) - by;
            const double di = order(i);
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
              if (nx[k] < 0 || nx[k] >= bw || ny[k] < 0 || ny[k] >= bh) continue;
              const int64_t j = (by + ny[k]) * W + bx + nx[k];
              int32_t& pj = part[size_t(ny[k]) * bw + nx[k]];
              // Compares with the neighbour, not the seed, so a slow drift stays in one part:
              // orders 2.1 and 2.4 join, 2.1 and 2.7 do not. A point refused here may still be
              // reached from another side.
              if (pj >= 0 || s.M.m.matrix[j] != isl.region || std::fabs(order(j) - di) >= 0.5) continue;
              pj = parts;
              queue.push_back(j);
            }
          }
          ++parts;
          const int64_t m = int64_t(queue.size());
          if (m < cp.min_area_pixels) {
            // The points keep their part number, so they are neither seeded again nor passed to
            // order() with kNoData in U.
            for (int64_t i : queue) s.U.m.matrix[i] = kNoData;
            unsettled += m;
            continue;
          }
          const double meanN = sumN / double(m), meanU = sumU / double(m);
          const double D = meanN - (A * E + r.DC) - meanU;
          // The nearest whole number of fringes for the part's mean: a D of 2.3 P gives q = 2.
          const double q = double(u_round_half_away(D / L / C));
          int64_t offset = int64_t(q * P);
          if (std::fabs(double(int64_t(meanN - (A * E + r.DC)) - int64_t(meanU) - offset)) >= P / 4) {
            const double Q = meanN - (double(offset) + meanU);
            if (A > 0 && Q < 0)
              offset += int64_t(P);
            else if (A < 0 && Q > 0)
              offset -= int64_t(P);
          }
          for (int64_t i : queue) out->matrix[i] = int32_t(offset + s.U.m.matrix[i]);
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
      return dm_valid(s.N.m.matrix[i]) && dm_valid(s.H.m.matrix[i]) ? s.N.m.matrix[i] - s.H.m.matrix[i] : kNoData;
    });
  }
  return 0;
}

}  // namespace

// The inner scope frees the working maps before the final steps. FixACMat runs whether or not
// smooth succeeded, and the code from smooth is what the caller gets.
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
