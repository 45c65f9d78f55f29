/*
 * Turns each pixel's spectral fit (phase, slope, k0) into a height, after picking the whole number
 * of turns that brings its phase intercept nearest the map's most common one. fda_extract_all
 * fills the fits and a first map in out, fda_phase_mode finds the common intercept, and the phase
 * height is added to out in place. ac_fda_fine_old ends there. ac_fda_fine also builds a height
 * from the slope, has doConnect join the gap between the two heights into regions, and uses a
 * plane through the first region to take out whole-fringe differences.
 */
#include "analysis/white_light/fda_modes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/texture/statistics/histogram.h"
#include "analysis/white_light/fda_intensity.h"
#include "analysis/white_light/fda_modes_internal.h"
#include "analysis/white_light/lin_solve.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/map/matrix_arith.h"
#include "core/map/matrix_copy.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/window.h"

using namespace fdamodes;

// Angles are folded into one turn and held as thousandths of a radian, so the integer histogram
// can take them. The answer is the centre of the fullest window: with lo 0, hi 6283 and a window
// starting at bin 493, bin 500 gives 0.5 * 6283 / 1000 = 3.1415 radians. On failure mode is left
// unwritten.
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
    // fmod keeps the sign of its input, so a negative phase needs a turn added: -1 becomes 5.283
    // and is stored as 5283.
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
    for (int s = 1; s < kBins; ++s) {
      // The sum slides by one bin: at s = 990 bin 4 enters and bin 989 leaves. The strict
      // comparison below keeps the earliest of equally full windows.
      sum += counts[size_t((s + kSpan - 1) % kBins)] - counts[size_t(s - 1)];
      if (sum > best) best = sum, c = s;
    }
    *mode = float((float((c + 7) % kBins) / 1000.0f * float(hi - lo) + float(lo)) / 1000.0f);
  }
  dm_free_data(&t);
  return e;
}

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
    const float pi = std::numbers::pi_v<float>, two_pi = 2 * pi;
    const float scale = p->RamptoPhase * float(p->pxfbuf.qsize) / two_pi;
    for (int64_t i = 0; i < n; ++i) {
      if (!dm_valid(out->matrix[i])) continue;
      const pixelFit& f = fits[i];
      const float d = Z0.matrix[i] - z;
      // Rounds the distance from the mode to whole turns. With z = 1 and an intercept of 5, d = 4
      // gives trunc(7.14 / 6.28) = 1; a turn added to the phase lowers the intercept to -1.28,
      // within half a turn of the mode.
      const float order = d > 0 ? std::trunc((d + pi) / two_pi) : std::trunc((d - pi) / two_pi);
      // The phase is carried along the slope from first_bin to k0, and the division by k0 then
      // makes it a height.
      const float phi = f.phase + two_pi * order + f.slope * (f.k0 - float(f.first_bin));
      const double v = double(phi / f.k0 * scale + float(h));
      out->matrix[i] += int32_t(v > 0 ? v + 0.5 : v - 0.5);
    }
  }
  FixACMat(p, out);
  dm_free(fits);
  dm_free_float(&Z0);
  return e;
}

// cn_fconn gets a copy of parms, so the caller's algorithm, type and discon_action are replaced
// without parms itself changing.
int doConnect(datamat* in, datamat* out, const connectParms* parms, regionList* list, shortmat* islands) {
  if (!in || !out || !parms || !in->matrix || !out->matrix) return ERR_INVALID_PARAM;
  if (!wn_inside(&out->window, &in->window)) return ERR_IMPROPER_WINDOW;
  // Phrased as a negated range so that a NaN is rejected too.
  if (!(parms->discon_filter >= 0.0f && parms->discon_filter <= 100.0f)) return ERR_PARAM_OUT_OF_RANGE;
  // Islands are found, unwrapped from the data and ordered, never tested for discontinuities
  // nor joined to one another.
  connectParms cp = *parms;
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
  // Normal equations: s gathers the products of the basis (X, Y, 1) and r its products with the
  // height. The solution replaces rb, so plane[0] is the slope along X, plane[1] along Y and
  // plane[2] the offset.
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
  // A flat map is left as it is, since its zero range would be a divisor below.
  if (mt_min_max(m, &lo, &hi) || lo == hi) return;
  int64_t counts[50] = {};
  const double range = double(hi) - lo;
  // Scaling by 49 puts the maximum in the last bin. With lo 100 and hi 590, a value of 350 falls
  // in bin 25, and sub comes back as 25 * 490 / 49 + 100 = 350, the lower edge of the bin.
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(m->matrix[i])) ++counts[int64_t((double(m->matrix[i]) - lo) * 49 / range)];
  const int b = int(std::max_element(std::begin(counts), std::end(counts)) - std::begin(counts));
  const int32_t sub = int32_t(b * range / 49 + lo);
  for (int64_t i = 0; i < n; ++i)
    if (dm_valid(m->matrix[i])) m->matrix[i] -= sub;
}

}  // namespace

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
  datamat& Nn = maps[0];
  datamat& Df = maps[1];
  datamat& Tn = maps[2];
  datamat& Un = maps[3];
  // The records are initialised before anything is allocated, because the common exit releases
  // them even when an allocation has failed.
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
  const int32_t Gf = int32_t(B * float(kTwoPi));
  // Just over half a fringe, so the folding loop below settles: with Gf = 1000, a value of 540
  // goes to -460 and stays, while 520 is left alone. A limit under half a fringe could throw a
  // value back and forth without end.
  const int32_t Sw = int32_t(float(Gf) * 0.53f);
  float A = 0;
  if (!e) {
    for (int64_t i = 0; i < n; ++i)
      phi0.matrix[i] =
          dm_valid(out->matrix[i]) ? float(fits[i].first_bin) * fits[i].slope - fits[i].phase : kNoFloat;
    e = fda_phase_mode(out, &phi0, &A);
  }
  if (!e) e = mt_copy(out, &Nn);
  if (!e) {
    const float pi = std::numbers::pi_v<float>, two_pi = 2 * pi;
    for (int64_t i = 0; i < n; ++i) {
      if (!dm_valid(out->matrix[i])) continue;
      const pixelFit& f = fits[i];
      const float d = phi0.matrix[i] - A;
      const float q = d > 0 ? std::trunc((d + pi) / two_pi) : std::trunc((d - pi) / two_pi);
      const double v = double((f.slope * (f.k0 - float(f.first_bin)) + f.phase + two_pi * q) / f.k0 * B + D);
      out->matrix[i] += int32_t(v > 0 ? v + 0.5 : v - 0.5);
      // Nn is the height from the slope alone, on the same starting value as out; it does not
      // depend on the chosen order q.
      Nn.matrix[i] += int32_t(B * f.slope);
    }
    // The gap between phase and normal heights in units of the pixel's frequency, and back.
    for (int64_t i = 0; !e && i < n; ++i) {
      Df.matrix[i] = Tn.matrix[i] = Un.matrix[i] = kNoData;
      if (!dm_valid(out->matrix[i]) || !dm_valid(Nn.matrix[i])) continue;
      if (fits[i].k0 == 0) {
        e = ERR_BAD_PARAM;
        break;
      }
      // One wrong turn moves out by 2 pi B / k0, which differs from pixel to pixel. Multiplied by
      // k0 it is 2 pi B, or Gf, everywhere: with B = 100 and k0 = 8, a shift of 78.5 counts
      // becomes 628.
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
    // The code below takes items[0] as the main region, so it depends on this ordering.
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
        if (islands.matrix[i] != first) Un.matrix[i] = kNoData;
        // Back in frequency units, where the plane is fitted, with only the first region's pixels
        // left.
        Tn.matrix[i] = dm_valid(Un.matrix[i]) ? int32_t(Un.matrix[i] * fits[i].k0) : kNoData;
      }
      double plane[3];
      // If the fit fails, out keeps the phase heights and the error is returned.
      e = fda_fit_plane(&Tn, plane);
      if (!e) {
        for (int32_t y = 0; y < w.height; ++y)
          for (int32_t x = 0; x < w.width; ++x) {
            int32_t& v = Df.matrix[int64_t(y) * w.width + x];
            if (dm_valid(v)) v -= int32_t(double(w.y + y) * plane[1] + double(w.x + x) * plane[0] + plane[2]);
          }
        // Centring on the commonest value first makes the folding remove whole fringes relative to
        // the bulk of the map.
        fda_remove_mode(&Df);
        for (int64_t i = 0; i < n; ++i) {
          int32_t& v = Df.matrix[i];
          if (!dm_valid(v)) continue;
          while (std::abs(v) > Sw) v += v > 0 ? -Gf : Gf;
          // The height is rebuilt from the slope height plus the folded remainder; the plane and
          // the mode are not added back.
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
