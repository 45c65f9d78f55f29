#include "analysis/white_light/fda_extract.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "analysis/white_light/fda_driver.h"
#include "analysis/white_light/fda_gfda.h"
#include "analysis/white_light/fda_parm_file.h"
#include "core/errors.h"
#include "core/numeric/numeric_util.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"

fda_spectrum8_fn fdaSpectrumFn8 = fda_spec8_band;
fda_spectrum16_fn fdaSpectrumFn16 = fda_spec16_band;
thread_local int32_t fdaCurrentPixel = -1;
fda_pixel_routine_fn fdaPixelRoutine = nullptr;

namespace {

constexpr int kSlots = 64;
// Pixels read together: each of the 64 planes is read once per block into a per-band buffer,
// transposed so that every pixel's ring lies in one row.
constexpr int kBlock = 64;
constexpr int32_t kMinBand = 1024;

// The read-only arguments of one run and the counters the bands add to.
struct Run {
  const fdaParms* p;
  const fbmat* q;
  int32_t* out;
  pixelFit* fits;
  uint16_t* ac;
  int32_t* intensity;
  float threshold;
  fdaBand band;
  uint32_t full;
  datamat* stats;  // the twelve statistics maps while diagnostics are on, else null
  std::atomic<int64_t> computed{0};
  std::atomic<int64_t> saturated{0};
};


// A pixel's intensity from its own signal goes to both maps; one from the fallbacks (peak outside
// the scan, saturation) to the intensity frame only, so that the repair can tell them apart.
void write_intensity(const Run& r, int64_t i, uint32_t v) {
  if (r.ac) r.ac[i] = uint16_t(v);
  if (r.intensity) r.intensity[i] = int32_t(v);
}
void write_fallback_intensity(const Run& r, int64_t i, uint32_t v) {
  if (r.ac) r.ac[i] = uint16_t(v);
}

enum Stat { kAve, kStd, kSkew, kKurt, kK0, kStart, kEnd, kFftRange, kPv, kSat, kIntenAve, kContrast };

void set_stat(const Run& r, Stat k, int64_t i, int32_t v) {
  if (r.stats) r.stats[k].matrix[i] = v;
}

// The statistics of one pixel's samples: mean, peak to valley, the width of its contrast envelope
// (the 7-frame measure, above half its peak) and the moments of |v - mean| over the frames.
template <typename T>
void pixel_stats(const Run& r, int64_t i, const T* v) {
  if (!r.stats) return;
  // The samples held are 64, whatever the queue used.
  const int count = std::clamp(r.p->qsizeUsed, 1, kSlots);
  float sum = 0;
  int32_t lo = v[0], hi = v[0];
  for (int n = 0; n < count; ++n) {
    sum += float(v[n]);
    lo = std::min<int32_t>(lo, v[n]);
    hi = std::max<int32_t>(hi, v[n]);
  }
  const float m = sum / float(count);
  set_stat(r, kIntenAve, i, int32_t(m + 0.5f));
  set_stat(r, kPv, i, hi - lo);
  int64_t c[kSlots - 7];
  int64_t top = 0;
  for (int k = 0; k < kSlots - 7; ++k) {
    const int64_t a = 4 * (2 * int64_t(v[k + 3]) - v[k + 5] - v[k + 1]);
    const int64_t b = 7 * (int64_t(v[k + 2]) - v[k + 4]) + v[k + 6] - v[k];
    c[k] = a * a + b * b;
    top = std::max(top, c[k]);
  }
  const int64_t e = int64_t(double(top) * 0.5);
  int k = 0;
  while (k < kSlots - 7 && c[k] < e) ++k;
  int width = 0;
  while (k + width < kSlots - 7 && c[k + width] >= e) ++width;
  set_stat(r, kContrast, i, width);
  double sh = 0, sjh = 0;
  for (int j = 1; j <= count; ++j) {
    const double h = std::fabs(double(v[j - 1]) - double(m));
    sh += h;
    sjh += j * h;
  }
  if (sh <= 0) return;
  const double mu = sjh / sh;
  double m2 = 0, m3 = 0, m4 = 0;
  for (int j = 1; j <= count; ++j) {
    const double w = std::fabs(double(v[j - 1]) - double(m)) / sh, d = j - mu;
    m2 += w * d * d;
    m3 += w * d * d * d;
    m4 += w * d * d * d * d;
  }
  set_stat(r, kAve, i, int32_t(mu * 1000));
  const double sigma = std::sqrt(m2);
  set_stat(r, kStd, i, int32_t(sigma * 1000));
  // A single frame off the mean has no width: no skewness or kurtosis then.
  if (m2 <= 0) return;
  set_stat(r, kSkew, i, int32_t(m3 * 1000 / (sigma * m2)));
  set_stat(r, kKurt, i, int32_t(m4 * 1000 / (m2 * m2)));
}

// Sub-Nyquist steps fold the carrier: the unfolded frequency and phase per fringe type.
void unfold(int32_t type, pixelFit* f) {
  auto mirror = [f](float base) {
    f->phase = -f->phase;
    f->k0 = base - f->k0;
    f->first_bin = int32_t(base) - f->first_bin;
  };
  auto shift = [f](float base) {
    f->k0 += base;
    f->first_bin += int32_t(base);
  };
  switch (type) {
    case 3: mirror(64); break;
    case 5: shift(64); break;
    case 7: mirror(128); break;
    case 9: shift(128); break;
    case 11: mirror(192); break;
    case 21: shift(320); break;
    default: break;
  }
}

template <typename T>
void one_pixel(Run& r, int64_t i, const T* ring, int64_t* computed, int64_t* saturated) {
  fdaCurrentPixel = int32_t(i);
  const fdaParms& p = *r.p;
  const int32_t a = p.pfn[i];
  const bool valid = dm_valid(r.out[i]);
  if (a > p.nframes - 32 || a < 32 || !valid) {
    if (r.ac) {
      uint32_t v = 0xFFFF;
      if (valid) {
        static constexpr uint32_t kW[8] = {1, 1, 3, 3, 3, 3, 1, 1};
        uint32_t best = 0;
        for (int pos = 0; pos < kSlots; ++pos) {
          uint32_t s = 0;
          for (int j = 0; j < 8; ++j) s += kW[j] * ring[(pos + j) & (kSlots - 1)];
          best = std::max(best, s);
        }
        v = best / 16;
      }
      write_fallback_intensity(r, i, v);
    }
    pixel_stats(r, i, ring);
    r.out[i] = kNoData;
    return;
  }
  r.out[i] = kNoData;
  T s[kSlots];
  const int start = (a - 32) & (kSlots - 1);
  int32_t sat = 0;
  for (int n = 0; n < kSlots; ++n) {
    s[n] = ring[(start + n) & (kSlots - 1)];
    sat += s[n] == r.full;
  }
  set_stat(r, kSat, i, sat);
  if (sat) {
    ++*saturated;
    write_fallback_intensity(r, i, sizeof(T) == 1 ? (r.full & 0xFF) : r.full);
    return;
  }
  write_intensity(r, i, (3u * (s[30] + s[31] + s[32] + s[33]) + s[28] + s[29] + s[34] + s[35]) >> 4);
  pixel_stats(r, i, s);
  fdaBin bins[31];
  uint8_t flags[31];
  int32_t h = -1;
  float hp = 0;
  if constexpr (sizeof(T) == 1) {
    if (gfdaPositionCount > 0)
      fda_spec8_gfda(s, a, r.band, bins, flags, &h, &hp, r.threshold, false);
    else
      fdaSpectrumFn8(s, r.band, bins, flags, &h, &hp, r.threshold, false);
  } else {
    double d[kSlots];
    for (int n = 0; n < kSlots; ++n) d[n] = s[n];
    fdaSpectrumFn16(d, r.band, bins, flags, &h, &hp, r.threshold, false);
  }
  if (h <= 0 || h >= r.band.count - 1) return;
  int32_t j = h;
  while (j > 0 && flags[j - 1]) --j;
  int32_t k = h + 1;
  while (k < r.band.count && flags[k]) ++k;
  if (k - j < 3) return;
  // The phases only of the bins that enter the fit.
  const int32_t fitted = std::min(k - j, 8);
  for (int32_t b = j; b < j + fitted; ++b) bins[b].phase = std::atan2(bins[b].im, bins[b].re);
  pixelFit f{};
  fda_phase_fit(bins + j, fitted, &f.slope, &f.phase);
  // Only the 1-byte spectra are taken at the published frame positions, so only their coarse
  // height is.
  r.out[i] = sizeof(T) == 1 && gfdaPositionCount > a ? int32_t(double(p.RamptoPhase) * gfdaPositions[a])
                                                     : int32_t(p.RamptoPhase * float(a));
  f.first_bin = j + r.band.first;
  const float pm = bins[h - 1].power, p0 = bins[h].power, pp = bins[h + 1].power;
  f.k0 = float(h + r.band.first) + (pm - pp) / (2 * (pm + pp - 2 * p0));
  unfold(p.fringeType, &f);
  if (r.fits) r.fits[i] = f;
  ++*computed;
  set_stat(r, kK0, i, int32_t(f.k0 * 1000 / 64));
  set_stat(r, kFftRange, i, k - j);
  set_stat(r, kStart, i, h - j);
  set_stat(r, kEnd, i, k - h - 1);
}

// One band of pixels, read a block at a time.
template <typename T>
void extract_band(Run& r, int32_t first, int32_t end) {
  alignas(64) T rings[kBlock][kSlots];
  int64_t at[kBlock];
  int64_t computed = 0, saturated = 0;
  for (int32_t b0 = first; b0 < end; b0 += kBlock) {
    const int m = std::min<int32_t>(kBlock, end - b0);
    for (int j = 0; j < m; ++j) at[j] = fbmat_stored_index(r.q, b0 + j);
    const bool contiguous = at[m - 1] - at[0] == m - 1;
    for (int k = 0; k < kSlots; ++k) {
      const T* plane = fbmat_plane<T>(r.q, k);
      if (contiguous) {
        const T* src = plane + at[0];
        for (int j = 0; j < m; ++j) rings[j][k] = src[j];
      } else {
        for (int j = 0; j < m; ++j) rings[j][k] = plane[at[j]];
      }
    }
    for (int j = 0; j < m; ++j) one_pixel<T>(r, b0 + j, rings[j], &computed, &saturated);
  }
  r.computed += computed;
  r.saturated += saturated;
}

template <typename T>
uint8_t samples_of(const fbmat* q, int32_t pixel, T* out) {
  const int64_t s = fbmat_stored_index(q, pixel);
  const uint32_t full = q->elem_res >= 32 ? 0xFFFFFFFFu : (1u << q->elem_res) - 1;
  uint32_t sat = 0;
  for (int32_t k = 0; k < q->qsize; ++k) {
    uint32_t v = q->elem_size == 1 ? fbmat_plane<uint8_t>(q, k)[s] : fbmat_plane<uint16_t>(q, k)[s];
    out[k] = T(v);
    sat += v == full;
  }
  return uint8_t(std::min<uint32_t>(sat, 255));
}

}  // namespace

int fda_run_pixels(fdaParms* p, datamat* out, pixelFit* fits, int32_t* computed, datamat* intensity) {
  if (fdaPixelRoutine) return fdaPixelRoutine(p, out, fits, computed, intensity);
  *computed = 0;
  const fbmat* q = &p->pxfbuf;
  if ((!q->matrix && !q->blocks) || q->qsize != kSlots || (q->elem_size != 1 && q->elem_size != 2) ||
      q->elem_res <= 0 || q->elem_res > 8 * q->elem_size || !p->pfn)
    return ERR_INVALID_PARAM;
  if (wn_compare(&out->window, &q->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (p->ac_mat && wn_compare(&p->ac_mat->window, &q->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (intensity && wn_compare(&intensity->window, &q->window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  // The plan and the tables are made here, before any worker reads them.
  fda_spectrum_prepare();
  p->peakOffset = p->qsizeUsed - 23;
  Run r;
  r.p = p;
  r.q = q;
  r.out = out->matrix;
  r.fits = fits;
  r.ac = p->ac_mat ? p->ac_mat->matrix : nullptr;
  r.intensity = intensity ? intensity->matrix : nullptr;
  r.band = {fdaFirstBin, fdaBinCount};
  r.full = (1u << q->elem_res) - 1;
  // The statistics maps, when the per-run preparation gave them this window.
  datamat* stats = fda_pixel_stats();
  bool stats_ready = p->saveState && fda_pixel_stats_allocated();
  for (int k = 0; stats_ready && k < kFdaPixelStats; ++k)
    stats_ready = stats[k].matrix && wn_compare(&stats[k].window, &q->window) == WN_EQUAL;
  r.stats = stats_ready ? stats : nullptr;
  if (q->elem_size == 1)
    r.threshold = fdaSpectrumFn8 == fda_spec8_band ? p->mod_thresh : float(double(p->mod_thresh) / 68719476736.0);
  else
    r.threshold = float(double(p->mod_thresh) * 256.0 / 68719476736.0);
  const int32_t n = wn_area(q->window);
  auto body = [&r, q](int32_t first, int32_t end) {
    if (q->elem_size == 1)
      extract_band<uint8_t>(r, first, end);
    else
      extract_band<uint16_t>(r, first, end);
  };
  u_parallel_bands(n, kMinBand, body);
  p->satCount = int32_t(r.saturated.load());
  *computed = int32_t(r.computed.load());
  if (r.stats)
    for (int k = 0; k < kFdaPixelStats; ++k) (void)fda_diag_save(p, fda_pixel_stat_name(k), &r.stats[k]);
  return *computed ? 0 : ERR_ALL_BAD_DATA;
}

uint8_t fbmat_pixel_samples(const fbmat* q, int32_t pixel, int32_t* out) { return samples_of(q, pixel, out); }
uint8_t fbmat_pixel_samples_d(const fbmat* q, int32_t pixel, double* out) { return samples_of(q, pixel, out); }

uint32_t next_pow2(uint32_t n) { return uint32_t(std::min<int64_t>(u_ceil_pow2(n), int64_t(1) << 31)); }
