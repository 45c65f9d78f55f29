#include "analysis/joint_histogram.h"

#include "core/errors.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_loops.h"

namespace {

// Cell index and weight (0..63, toward the next cell) of a value on a scale of `cells` steps
// across [valley, valley + pv]; false when the value lies outside that range.
bool scale(int32_t v, int32_t valley, int32_t pv, int cells, int64_t* lo, int64_t* hi, int64_t* weight) {
  const int64_t d = int64_t(v) - valley;
  if (pv <= 0) {
    *lo = *hi = 0;
    *weight = 0;
    return d == 0;
  }
  if (d < 0 || d > pv) return false;
  const int64_t num = d * cells;
  *lo = num / pv;
  const int64_t r = num % pv;
  *hi = r ? *lo + 1 : *lo;
  *weight = r * 64 / pv;
  return true;
}

}  // namespace

int mt_joint_histogram(const datamat* a, const peakvalInfo* pa, const datamat* b, const peakvalInfo* pb,
                       datamat* c) {
  if (!a || !b || !c || !pa || !pb || !a->matrix || !b->matrix || !c->matrix) return ERR_BAD_PARAM;
  mt_loops::Overlap o;
  if (!mt_loops::overlap_of(a->window, b->window, &o)) return ERR_WINDOWS_DISJOINT;
  const int Wc = c->window.width - 1, Hc = c->window.height - 1;
  mt_fill(c, kNoData);
  if (Wc < 0 || Hc < 0) return 0;
  for (int32_t r = 0; r < o.rows; ++r) {
    const int32_t* ra = a->matrix + o.a_first + int64_t(r) * a->window.width;
    const int32_t* rb = b->matrix + o.b_first + int64_t(r) * b->window.width;
    for (int32_t k = 0; k < o.cols; ++k) {
      if (ra[k] >= kNoDataMin || rb[k] >= kNoDataMin) continue;
      int64_t q, q2, fx, p, p2, fy;
      if (!scale(rb[k], pb->valley, pb->pv, Wc, &q, &q2, &fx)) continue;
      if (!scale(ra[k], pa->valley, pa->pv, Hc, &p, &p2, &fy)) continue;
      const int64_t cells[4][3] = {
          {p, q, (64 - fy) * (64 - fx)}, {p, q2, (64 - fy) * fx}, {p2, q, fy * (64 - fx)}, {p2, q2, fy * fx}};
      for (const auto& cell : cells) {
        int32_t& v = c->matrix[cell[0] * c->window.width + cell[1]];
        if (v >= kNoDataMin) v = 0;
        // Saturated below the no-data value: a cell of half a million points stays a count.
        const int64_t sum = int64_t(v) + cell[2];
        v = int32_t(sum < kNoDataMin ? sum : kNoDataMin - 1);
      }
    }
  }
  return 0;
}

