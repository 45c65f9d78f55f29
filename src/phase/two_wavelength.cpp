#include "phase/two_wavelength.h"

#include <cmath>

#include "core/errors.h"
#include "core/phase_connect/phase_connect.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/row_access.h"
#include "core/fit/surface_fit.h"
#include "core/fit/surface_remove.h"
#include "core/window.h"

namespace {


int32_t counts_of(int code) { return code == 0 ? 4096 : code == 1 ? 32768 : 131072; }

}  // namespace

int ac_phase_difference(datamat* a, datamat* b) {
  if (!a || !b || !a->matrix || !b->matrix) return ERR_INVALID_PARAM;
  if (!same_window(a->window, b->window)) return ERR_WINDOWS_MISMATCHED;
  const int64_t n = int64_t(a->window.width) * a->window.height;
  int32_t* __restrict pa = a->matrix;
  int32_t* __restrict pb = b->matrix;
  for (int64_t i = 0; i < n; ++i) {
    const bool bad = pa[i] >= kNoDataMin || pb[i] >= kNoDataMin;
    pb[i] = bad ? kNoData : int32_t(uint32_t(pb[i]) - uint32_t(pa[i]));
    pa[i] = bad ? kNoData : pa[i];
  }
  return 0;
}

int ac_two_wavelength_unwrap(const datamat* fine, datamat* coarse, double first_wavelength,
                             double synthetic_wavelength, int phase_res) {
  if (!fine || !coarse || !fine->matrix || !coarse->matrix) return ERR_INVALID_PARAM;
  const windowInfo w = coarse->window;
  if (!wn_inside(&w, &fine->window)) return ERR_WINDOWS_MISMATCHED;
  const int32_t R = counts_of(phase_res);
  const double ratio = synthetic_wavelength / first_wavelength;
  DataOwner D(w), E(w);
  if (int err = dm_alloc_data(&D.m)) return err;
  if (int err = dm_alloc_data(&E.m)) return err;

  // The coarse phase in fine counts, and its difference from the fine phase within a fringe.
  for (int32_t r = 0; r < w.height; ++r) {
    const int32_t* f = mt_data_elem(fine, w.x, int16_t(w.y + r));
    int32_t* c = coarse->matrix + int64_t(r) * w.width;
    int32_t* d = D.m.matrix + int64_t(r) * w.width;
    for (int32_t x = 0; x < w.width; ++x) {
      const double s = c[x] < kNoDataMin ? ratio * c[x] : HUGE_VAL;
      // A scaled value beyond 32 bits has no place in a map: the point is dropped.
      if (!(std::fabs(s) < 2147483000.0)) {
        c[x] = d[x] = kNoData;
        continue;
      }
      c[x] = int32_t(std::round(s));  // halves away from zero
      d[x] = int32_t(int64_t(c[x]) - (f[x] & (R - 1)));
    }
  }

  connectParms p{};
  p.algorithm = 0;
  p.type = 0;
  // The connection is told the same fringe as the unwrap uses (any code but 0 and 1 is 131072).
  p.phase_res = uint8_t(phase_res == 0 || phase_res == 1 ? phase_res : 2);
  p.min_area_pixels = 7;
  p.max_area_pixels = 2147483647;
  p.pre_filter = 0;
  p.discon_action = 1;
  p.discon_filter = 0.41f;
  p.noise_thresh = 0;
  p.order_by_size = 0;
  p.ref_mask = nullptr;
  if (int err = cn_fconn(&D.m, &E.m, &p, nullptr, nullptr)) return err;
  surfInfo plane{};
  double rms = 0;
  if (int err = fi_fit_poly_surf(&E.m, nullptr, 1, &plane, &rms)) return err;
  if (int err = mt_subtract_fit(coarse, &w, &plane, INT32_MIN, INT32_MAX)) return err;

  // Each point takes the fine phase in the fringe order nearest the corrected coarse phase.
  const int64_t half = R / 2;
  for (int32_t r = 0; r < w.height; ++r) {
    const int32_t* f = mt_data_elem(fine, w.x, int16_t(w.y + r));
    int32_t* c = coarse->matrix + int64_t(r) * w.width;
    for (int32_t x = 0; x < w.width; ++x) {
      if (c[x] >= kNoDataMin) continue;
      const int64_t fm = f[x] & (R - 1);
      const int64_t t = int64_t(c[x]) - fm;
      const int64_t k = t >= 0 ? (t + half) / R : -((half - t) / R);
      const int64_t v = k * R + fm;
      c[x] = v < kNoDataMin && v >= INT32_MIN ? int32_t(v) : kNoData;
    }
  }
  return 0;
}
