/*
 * Computes heights from the coarse position and the slope of phase over frequency alone, without
 * using the phase itself, so no fringe order has to be resolved.
 */
#include "analysis/white_light/fda_modes.h"

#include <cmath>
#include <numbers>

#include "analysis/white_light/fda_intensity.h"
#include "analysis/white_light/fda_modes_internal.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/window.h"

int ac_fda_medium(fdaParms* p, datamat* out) {
  if (p->saveState) tb_printf("IN  ac_fda_medium\n");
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
    const float f = float(p->pxfbuf.qsize) * p->RamptoPhase / float(2 * std::numbers::pi);
    // The factor turns radians per frequency bin into height counts. Invalid points are skipped,
    // so they stay marked as such.
    for (int64_t i = 0; i < n; ++i)
      if (dm_valid(out->matrix[i])) out->matrix[i] += int32_t(f * fits[i].slope);
  }
  dm_free(fits);
  FixACMat(p, out);
  return e;
}
