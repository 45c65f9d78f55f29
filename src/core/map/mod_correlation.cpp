#include "core/map/mod_correlation.h"

#include <cmath>

#include "core/errors.h"
#include "core/map/matrix_loops.h"
#include "core/numeric/numeric_util.h"

int mt_remove_mod_correlation(datamat* phase, const datamat* modulation) {
  if (!mt_loops::has_storage(phase) || !mt_loops::has_storage(modulation)) return ERR_BAD_PARAM;
  mt_loops::Overlap o;
  if (!mt_loops::overlap_of(phase->window, modulation->window, &o)) return ERR_WINDOWS_DISJOINT;
  const int64_t pw = phase->window.width, mw = modulation->window.width;
  // The sums about the first common point's values keep the normal equations well conditioned
  // for counts of tens of millions over a million points.
  bool first = true;
  double m0 = 0, p0 = 0, n = 0, sm = 0, sp = 0, smm = 0, smp = 0;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* p = phase->matrix + o.a_first + r * pw;
    const int32_t* m = modulation->matrix + o.b_first + r * mw;
    for (int32_t c = 0; c < o.cols; ++c) {
      if (!dm_valid(p[c]) || !dm_valid(m[c])) continue;
      if (first) m0 = m[c], p0 = p[c], first = false;
      const double x = m[c] - m0, y = p[c] - p0;
      n += 1, sm += x, sp += y, smm += x * x, smp += x * y;
    }
  }
  const double spread = n * smm - sm * sm;
  if (n < 2 || !(spread > 0)) return ERR_NOT_ENOUGH_DATA;
  const double a = (n * smp - sm * sp) / spread;
  const double b = p0 + (sp - a * sm) / n - a * m0;
  for (int32_t r = 0; r < o.rows; ++r) {
    int32_t* p = phase->matrix + o.a_first + r * pw;
    const int32_t* m = modulation->matrix + o.b_first + r * mw;
    for (int32_t c = 0; c < o.cols; ++c)
      if (dm_valid(p[c]) && dm_valid(m[c])) {
        // A line far outside the map's values must not wrap the result round: it has none.
        const double v = double(p[c]) - std::round(a * m[c] + b);
        p[c] = v >= -2147483648.0 && v < double(kNoDataMin) ? int32_t(v) : kNoData;
      }
  }
  return 0;
}
