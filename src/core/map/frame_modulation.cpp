#include "core/map/frame_modulation.h"

#include <cmath>

#include "core/errors.h"
#include "core/record_alloc.h"

int mt_ac_modulation(const acmat* frames, datamat* out) {
  if (!frames || !out || !frames->matrix) return ERR_INVALID_PARAM;
  if (frames->n_frames < 4) return ERR_BAD_PARAM;
  const windowInfo& w = frames->window;
  if (int e = dm_resize_data(out, &w, 0)) return e;
  const int64_t plane = int64_t(w.width) * w.height;
  const int step = frames->n_frames > 9 ? 2 : 1;
  const uint16_t* f[4];
  for (int k = 0; k < 4; ++k) f[k] = frames->matrix + plane * k * step;
  for (int64_t p = 0; p < plane; ++p) {
    const double i0 = f[0][p], i1 = f[1][p], i2 = f[2][p], i3 = f[3][p];
    const double sum = i0 + i1 + i2 + i3;
    const bool saturated = f[0][p] == 0xFFFF || f[1][p] == 0xFFFF || f[2][p] == 0xFFFF || f[3][p] == 0xFFFF;
    out->matrix[p] = saturated || sum == 0
                         ? kNoData
                         : int32_t(std::lround(131070.0 * std::hypot(i0 - i2, i1 - i3) / sum));
  }
  return 0;
}
