/*
 * Computes roughness figures for a single profile: averages, moments, extremes, band counts,
 * section areas and figures averaged over segments. The moment functions share sums_about, taken
 * about 0 or about the mean from sm_mean, and differ in how they scale the sums. The segment
 * functions cut the profile into views without copying and hand these to pv_peakval_1d and
 * sm_rz_points. Missing points are skipped throughout, and results are preset before the
 * calculation, so what a caller finds after an error depends on how far the function got.
 */
#include "analysis/texture/statistics/profile_roughness.h"

#include <cmath>
#include <cstring>

#include "core/errors.h"
#include "core/map/matrix_loops.h"

namespace {

// The sums are doubles because the fourth power of a height of 100000 is 1e20, more than a 64-bit
// integer holds.
struct ProfileSums {
  int64_t n = 0;
  double s1 = 0, s2 = 0, s3 = 0, s4 = 0, abs = 0;
};

// Sums of the powers of z - centre over the valid values.
ProfileSums sums_about(const slice* s, double centre) {
  ProfileSums p;
  for (int32_t i = 0; i < s->count; ++i) {
    const int32_t v = s->items[i].z;
    if (!dm_valid(v)) continue;
    const double z = v - centre;
    p.n += 1;
    p.s1 += z;
    p.abs += std::fabs(z);
    p.s2 += z * z;
    p.s3 += z * z * z;
    p.s4 += z * z * z * z;
  }
  return p;
}

// A view of count points of a profile from index first.
slice segment(const slice* s, int32_t first, int32_t count) { return {count, count, s->items + first}; }

// Index of the first largest (or smallest) value below the no-data value; -1 for none.
int32_t extreme_index(const int32_t* v, int32_t n, bool largest) {
  int32_t at = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (v[i] >= kNoDataMin) continue;
    // Strict comparison keeps the earliest of equal values.
    if (at < 0 || (largest ? v[i] > v[at] : v[i] < v[at])) at = i;
  }
  return at;
}

// Makes missing the run of valid points holding index i.
void remove_run(int32_t* v, int32_t n, int32_t i) {
  // The forward loop wipes index i itself, so the backward one has to start at i - 1 or it would
  // stop at once.
  for (int32_t j = i; j < n && v[j] < kNoDataMin; ++j) v[j] = kNoData;
  for (int32_t j = i - 1; j >= 0 && v[j] < kNoDataMin; --j) v[j] = kNoData;
}

}  // namespace

// The profile needs two points, but a single valid one among them is enough for a mean.
int sm_mean(const slice* s, double* mean) {
  *mean = 0;
  if (s->count < 2) return ERR_NOT_ENOUGH_DATA;
  double sum = 0;
  int64_t n = 0;
  for (int32_t i = 0; i < s->count; ++i)
    if (s->items[i].z < kNoDataMin) {
      sum += s->items[i].z;
      ++n;
    }
  if (!n) return ERR_ALL_BAD_DATA;
  *mean = sum / double(n);
  return 0;
}

int sm_ra_zero(const slice* s, double* out) {
  *out = HUGE_VAL;
  // The comma sets the output to 0 and then returns the code; the functions below use the same
  // form.
  if (s->count < 2) return *out = 0, ERR_NOT_ENOUGH_DATA;
  const ProfileSums p = sums_about(s, 0);
  if (!p.n) return *out = 0, ERR_ALL_BAD_DATA;
  *out = p.abs / double(p.n);
  return 0;
}

// Root mean square about zero, with no mean removed: heights 3 and -4 give the root of 12.5, about
// 3.54.
int sm_rms(const slice* s, double* out) {
  *out = HUGE_VAL;
  if (s->count < 2) return *out = 0, ERR_NOT_ENOUGH_DATA;
  const ProfileSums p = sums_about(s, 0);
  if (!p.n) return *out = 0, ERR_ALL_BAD_DATA;
  *out = std::sqrt(p.s2 / double(p.n));
  return 0;
}

int sm_ra(const slice* s, double* out) {
  *out = HUGE_VAL;
  // Too short a profile answers 0, as the forms about zero do; one without a valid value keeps
  // the mark of no answer.
  double m;
  if (int err = sm_mean(s, &m)) return err == ERR_NOT_ENOUGH_DATA ? (*out = 0, err) : err;
  // A second pass, since the deviations need the finished mean: heights 1, 2 and 6 have mean 3,
  // deviations 2, 1 and 3, and so the answer 2.
  const ProfileSums p = sums_about(s, m);
  if (!p.n) return *out = 0, ERR_ALL_BAD_DATA;
  *out = p.abs / double(p.n);
  return 0;
}

int sm_rq(const slice* s, double* out) {
  *out = HUGE_VAL;
  double m;
  // As in sm_ra, a profile that is too short answers 0 and one without a valid value keeps
  // HUGE_VAL.
  if (int err = sm_mean(s, &m)) return err == ERR_NOT_ENOUGH_DATA ? (*out = 0, err) : err;
  const ProfileSums p = sums_about(s, m);
  if (!p.n) return *out = 0, ERR_ALL_BAD_DATA;
  *out = std::sqrt(p.s2 / double(p.n));
  return 0;
}

int sm_rsk_zero(const slice* s, double* out) {
  *out = HUGE_VAL;
  // The sums come before the length check, so an empty profile reports ERR_ALL_BAD_DATA, while a
  // single valid point succeeds with 0.
  const ProfileSums p = sums_about(s, 0);
  if (!p.n) return *out = 0, ERR_ALL_BAD_DATA;
  if (s->count < 2) return *out = 0, 0;
  const double q = std::sqrt(p.s2 / double(p.n));
  if (q == 0) return *out = 0, 0;
  *out = p.s3 / (double(p.n) * q * q * q);
  return 0;
}

int sm_rku_zero(const slice* s, double* out) {
  *out = HUGE_VAL;
  const ProfileSums p = sums_about(s, 0);
  if (!p.n) return *out = 0, ERR_ALL_BAD_DATA;
  // Unlike the skewness, a single point or all-zero heights are an error here, and the output
  // keeps HUGE_VAL.
  if (s->count < 2) return ERR_CANT_CALCULATE;
  const double q = std::sqrt(p.s2 / double(p.n));
  if (q == 0) return ERR_CANT_CALCULATE;
  *out = p.s4 / (double(p.n) * q * q * q * q);
  return 0;
}

int sm_rsk(const slice* s, double* out) {
  *out = HUGE_VAL;
  double m, q;
  // Any failure of the mean, a short profile included, leaves HUGE_VAL in the output.
  if (int err = sm_mean(s, &m)) return err;
  if (sm_rq(s, &q)) q = 0;
  const ProfileSums p = sums_about(s, m);
  if (!p.n) return *out = 0, ERR_ALL_BAD_DATA;
  // A flat profile has no skew and answers 0, which also avoids dividing by zero. Heights 0, 0 and
  // 3 give deviations -1, -1 and 2, a cube sum of 6 and a result of about 0.71.
  if (q == 0) return *out = 0, 0;
  *out = p.s3 / (double(p.n) * q * q * q);
  return 0;
}

int sm_rku(const slice* s, double* out) {
  *out = HUGE_VAL;
  double m, q;
  if (int err = sm_mean(s, &m)) return err;
  if (sm_rq(s, &q)) q = 0;
  const ProfileSums p = sums_about(s, m);
  if (!p.n) return *out = 0, ERR_ALL_BAD_DATA;
  // For a flat profile the quotient would be 0 / 0, so this is an error and not a 0 as in sm_rsk.
  if (q == 0) return ERR_CANT_CALCULATE;
  *out = p.s4 / (double(p.n) * q * q * q * q);
  return 0;
}

int pv_peakval_1d(const slice* s, peakvalInfo* pv) {
  std::memset(pv, 0, sizeof *pv);
  int32_t peak = INT32_MIN, valley = INT32_MAX, pi = 0, vi = 0;
  double sum = 0;
  int64_t n = 0;
  for (int32_t i = 0; i < s->count; ++i) {
    const int32_t v = s->items[i].z;
    if (v >= kNoDataMin) continue;
    ++n;
    sum += v;
    // Strict comparisons report the first position of a repeated peak or valley.
    if (v > peak) {
      peak = v;
      pi = i;
    }
    if (v < valley) {
      valley = v;
      vi = i;
    }
  }
  if (!n) return ERR_ALL_BAD_DATA;
  // The difference is tested in double before the integer subtraction: 1500000000 less -1000000000
  // would not fit an int32. The record is still all zero on this return.
  if (double(peak) - double(valley) > 2147483647.0) return ERR_PEAKVAL_OVERFLOW;
  pv->pv = peak - valley;
  pv->peak = peak;
  pv->valley = valley;
  pv->mean = sum / double(n);
  pv->peak_x = int16_t(s->items[pi].x);
  pv->peak_y = int16_t(s->items[pi].y);
  pv->valley_x = int16_t(s->items[vi].x);
  pv->valley_y = int16_t(s->items[vi].y);
  pv->npoints = int32_t(n);
  return 0;
}

int sm_rt(const slice* s, peakvalInfo* pv) { return pv_peakval_1d(s, pv); }

int sm_profile_peakval(const flt_pnt2_ary* p, float cutoff, dpeakvalInfo* pv) {
  std::memset(pv, 0, sizeof *pv);
  float peak = -kNoFloat, valley = kNoFloat, px = 0, vx = 0;
  double sum = 0;
  int32_t n = 0;
  for (int32_t i = 0; i < p->count; ++i) {
    const flt_pnt2& q = p->items[i];
    // Written as a negated comparison so that a NaN is skipped along with the values at or above
    // the cutoff.
    if (!(q.y < cutoff)) continue;
    sum += q.y;
    ++n;
    if (q.y > peak) {
      peak = q.y;
      px = q.x;
    }
    if (q.y < valley) {
      valley = q.y;
      vx = q.x;
    }
  }
  // The peak still holding its starting value means that no point was accepted.
  if (peak == -kNoFloat) return ERR_ALL_BAD_DATA;
  pv->pv = double(peak) - double(valley);
  pv->peak = peak;
  pv->valley = valley;
  pv->mean = sum / n;
  pv->peak_x = px;
  pv->valley_x = vx;
  pv->npoints = n;
  return 0;
}

int sm_count_bands(const slice* s, int32_t upper, int32_t lower, int32_t* above, int32_t* below,
                   int32_t* between, int32_t* total) {
  *above = *below = *between = *total = 0;
  if (s->count <= 0) return ERR_ALL_BAD_DATA;
  for (int32_t i = 0; i < s->count; ++i) {
    const int32_t v = s->items[i].z;
    if (v >= kNoDataMin) continue;
    ++*total;
    // Values equal to a limit count as between: with upper 10 and lower 5, both 5 and 10 are
    // between and 11 is above.
    if (v > upper) ++*above;
    else if (v < lower) ++*below;
    else ++*between;
  }
  return *total ? 0 : ERR_ALL_BAD_DATA;
}

int sm_profile_count_bands(const flt_pnt2_ary* p, float cutoff, int32_t upper, int32_t lower, int32_t* above,
                           int32_t* below, int32_t* between, int32_t* total) {
  (void)cutoff;  // the count takes every point with a value
  *above = *below = *between = *total = 0;
  if (p->count <= 0) return ERR_ALL_BAD_DATA;
  const float up = float(upper), lo = float(lower);
  for (int32_t i = 0; i < p->count; ++i) {
    const float y = p->items[i].y;
    // Integers within 64 of 2147483648 round to it as floats, so a height that close to the top of
    // the int32 range is not counted once converted. A NaN fails the test too.
    if (!(y < 2147483648.0f)) continue;
    ++*total;
    if (y > up) ++*above;
    else if (y < lo) ++*below;
    else ++*between;
  }
  return *total ? 0 : ERR_ALL_BAD_DATA;
}

int sm_cross_section_area(const slice* s, int32_t level, crossSectionInfo* area) {
  std::memset(area, 0, sizeof *area);
  if (s->count == 0) return ERR_NOT_ENOUGH_DATA;
  if (s->count < 0) return ERR_ALL_BAD_DATA;
  // The sums wrap in 32 bits as stored; they are formed in 64 bits to keep that well defined.
  int64_t above = 0, below = 0, n = 0;
  for (int32_t i = 0; i < s->count; ++i) {
    const int32_t v = s->items[i].z;
    if (v >= kNoDataMin) continue;
    ++n;
    // A point exactly at the level goes to the other branch and adds 0.
    if (v > level) above += int64_t(v) - level;
    else below += int64_t(level) - v;
  }
  if (!n) return ERR_ALL_BAD_DATA;
  // Only the low 32 bits are kept: a sum of 5000000000 is stored as 705032704. The net and total
  // are formed from the full sums and cut afterwards.
  area->above = int32_t(uint32_t(above));
  area->below = int32_t(uint32_t(below));
  area->net = int32_t(uint32_t(above - below));
  area->total = int32_t(uint32_t(above + below));
  return 0;
}

// Picks the n highest separate peaks above the mean and the n lowest separate valleys below it,
// then leaves the averaging to rz_of_extremes. An n other than 3 or 5 is refused before the output
// is touched; later errors leave 0 there.
int sm_rz_points(const slice* s, double* out, int32_t n) {
  if (n != 5 && n != 3) return ERR_INVALID_PARAM;
  *out = 0;
  const int32_t count = s->count;
  if (count <= 0) return ERR_NOT_ENOUGH_DATA;
  mt_loops::Scratch<int32_t> work(count);
  if (!work.p) return ERR_NO_MEM;
  // The point index travels as an int32 here, so profiles longer than 32767 points are served too.
  double mean = 0, sum = 0;
  int64_t valid = 0;
  for (int32_t i = 0; i < count; ++i)
    if (s->items[i].z < kNoDataMin) {
      sum += s->items[i].z;
      ++valid;
    }
  if (count < 2 || !valid) return ERR_NOT_ENOUGH_DATA;
  mean = sum / double(valid);
  // The dividing level is the mean cut to an integer, 7.6 becoming 7, and points exactly on it
  // belong to neither side.
  const int32_t t = int32_t(mean);
  int32_t peaks[5], valleys[5];
  for (int side = 0; side < 2; ++side) {
    for (int32_t i = 0; i < count; ++i) {
      const int32_t v = s->items[i].z;
      // With the other side blanked, each remaining run is one excursion from the mean level,
      // ended by a crossing, a missing point or the profile's end.
      work.p[i] = (side == 0 ? v <= t : v >= t) ? kNoData : v;
    }
    for (int32_t k = 0; k < n; ++k) {
      const int32_t at = extreme_index(work.p, count, side == 0);
      // Fewer than n excursions on a side leave nothing to pick.
      if (at < 0) return ERR_NOT_ENOUGH_DATA;
      (side == 0 ? peaks : valleys)[k] = work.p[at];
      // The whole run goes, otherwise the next pick could be the shoulder of the same peak.
      remove_run(work.p, count, at);
    }
  }
  *out = rz_of_extremes(peaks, valleys, n);
  return 0;
}

// With n = 5 the result is the mean peak less the mean valley: sums of 50 and -30 give 16.
// Otherwise only index 2 counts, the third highest peak less the third lowest valley, so the
// arrays need at least three entries.
double rz_of_extremes(const int32_t* peaks, const int32_t* valleys, int32_t n) {
  if (n != 5) return double(peaks[2]) - double(valleys[2]);
  double sp = 0, sv = 0;
  for (int k = 0; k < 5; ++k) {
    sp += peaks[k];
    sv += valleys[k];
  }
  return (sp - sv) / 5;
}

int sm_rzi(const slice* s, double* out) { return sm_rz_points(s, out, 5); }
int sm_r3zi(const slice* s, double* out) { return sm_rz_points(s, out, 3); }

int sm_rzd(const slice* s, double* out) {
  *out = 0;
  const int32_t n = s->count;
  if (n <= 10) return ERR_NOT_ENOUGH_DATA;
  const int32_t len = n / 5;
  double sum = 0;
  for (int k = 0; k < 5; ++k) {
    // The last segment takes the remainder: 23 points are cut into four segments of 4 and one of
    // 7.
    const slice seg = segment(s, k * len, k == 4 ? len + n % 5 : len);
    peakvalInfo pv;
    // One segment without a valid point fails the whole figure, as the sum is always divided by
    // five.
    if (int err = pv_peakval_1d(&seg, &pv)) return err == ERR_ALL_BAD_DATA ? ERR_NOT_ENOUGH_DATA : err;
    sum += pv.pv;
  }
  *out = sum / 5;
  return 0;
}

int pv_iso_segments_1d(const slice* s, int32_t k, double* mean_peak, double* mean_valley, double* mean_pv,
                       double* mean_pv2, double* max_pv, double* mean_r3z, double* max_pv2) {
  const int32_t n = s->count;
  if (n <= 10) return ERR_NOT_ENOUGH_DATA;
  if (k <= 0) return ERR_INVALID_PARAM;
  double* outs[] = {mean_peak, mean_valley, mean_pv, mean_pv2, max_pv, mean_r3z, max_pv2};
  for (double* o : outs)
    if (o) *o = HUGE_VAL;
  const int32_t len = n / k, extra = n % k;
  double peaks = 0, valleys = 0, pvs = 0, r3 = 0;
  int32_t good = 0, good_r3 = 0, largest = 0;
  int32_t first = 0;
  for (int32_t i = 0; i < k; ++i) {
    // The remainder is spread over the leading segments: 23 points in 5 segments give 5, 5, 5, 4
    // and 4. With more segments than points the last ones are empty and are skipped below.
    const int32_t count = len + (i < extra ? 1 : 0);
    const slice seg = segment(s, first, count);
    first += count;
    peakvalInfo pv;
    if (pv_peakval_1d(&seg, &pv) == 0) {
      peaks += pv.peak;
      valleys += pv.valley;
      pvs += pv.pv;
      // The first good segment sets the maximum, later ones only raise it.
      largest = good == 0 || pv.pv > largest ? pv.pv : largest;
      ++good;
    }
    double r3z;
    // Counted separately from the peak-to-valley figures, because a segment may have extremes and
    // yet too few separate peaks or valleys for this one.
    if (sm_r3zi(&seg, &r3z) == 0) {
      r3 += r3z;
      ++good_r3;
    }
  }
  // Averages run over the usable segments only. If there are none, the outputs keep HUGE_VAL and
  // the call still returns 0.
  if (good) {
    if (mean_peak) *mean_peak = peaks / good;
    // The mean valley is handed back as a magnitude: -12 becomes 12.
    if (mean_valley) *mean_valley = std::fabs(valleys / good);
    if (mean_pv) *mean_pv = pvs / good;
    if (mean_pv2) *mean_pv2 = pvs / good;
    if (max_pv) *max_pv = largest;
    if (max_pv2) *max_pv2 = largest;
  }
  if (good_r3 && mean_r3z) *mean_r3z = r3 / good_r3;
  return 0;
}
