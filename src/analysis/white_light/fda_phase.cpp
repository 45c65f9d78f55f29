/*
 * Turns a scan held in memory into a height or phase map for three analysis types.
 * ac_fda_phase_types checks the record, copies the output into a working map W, and either takes
 * the stored peak frames directly or has ac_fda_modulation find the envelope peaks. For types 20
 * and 21, bucket_phase then picks one frame from the peaks in W and overwrites W with wrapped
 * phase; type 21 goes on to ac_fda_phase to join phase and envelope. The window lengths, transform
 * tables and modulation level are process-wide, so runs must not overlap, and one run's envelope
 * length decides which scans the next run accepts.
 */
#include "analysis/white_light/fda_phase.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "core/errors.h"
#include "core/fit/point_pair_fits.h"
#include "core/hooks.h"
#include "core/map/avg_filter.h"
#include "core/map/map_statistics.h"
#include "core/map/matrix_clip.h"
#include "core/map/matrix_fill.h"
#include "core/map/spike_removal.h"
#include "core/frame_queue.h"
#include "core/numeric/numeric_util.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/system/parallel_bands.h"
#include "core/window.h"
#include "analysis/texture/statistics/areal_statistics.h"

namespace {

constexpr int32_t kMaxFrames = 600;
constexpr int32_t kBuckets = 7;
// Quarter-cycle steps spanning six cycles per window; index 12 is the centre, exactly a quarter
// cycle per frame.
constexpr int kFreqs = 25;

// The settings the runs leave for the next one (process-wide, set from one thread).
int32_t modLevel = 30;
int32_t envLen = 60;
// Half the envelope window. ac_fda_modulation sets it together with envLen and keeps envLen at
// exactly twice this value, as the range checks in envelope_peak assume.
int32_t envHalf = 30;
int32_t dftLen = 64;
int32_t dftHalf = 32;
// Laid out for the current dftLen and empty until the first build_tables, which must run before
// peak_frequency and again after each change of dftLen.
std::vector<double> dftCos, dftSin;  // kFreqs rows of dftLen
bool warned = false;
fda_bucket_phase_fn bucketPhase = nullptr;

// Cycles per transform window for table row i: with dftLen 64, rows 0, 12 and 24 are 13, 16 and 19
// cycles.
double freq_of(int i) { return dftLen / 4 - 3 + i / 4.0; }

void build_tables() {
  dftCos.assign(size_t(kFreqs) * size_t(dftLen), 0);
  dftSin.assign(dftCos.size(), 0);
  for (int i = 0; i < kFreqs; ++i)
    for (int32_t j = 0; j < dftLen; ++j) {
      const double a = 2 * std::numbers::pi * j * freq_of(i) / dftLen;
      dftCos[size_t(i) * size_t(dftLen) + size_t(j)] = std::cos(a);
      dftSin[size_t(i) * size_t(dftLen) + size_t(j)] = std::sin(a);
    }
}

// Index within one stored plane of pixel i, counted row by row in the window. The stored area may
// be larger than the window and start elsewhere, so i itself cannot be used as the offset.
int64_t stored_at(const fbmat& q, int64_t i) {
  const int64_t w = q.window.width;
  return (q.window.y - q.stored.y + i / w) * int64_t(q.stored.width) + (q.window.x - q.stored.x) + i % w;
}

// The first n frames of pixel i.
void gather(const fbmat& q, int64_t i, int32_t n, int32_t* s) {
  // The queue holds either one allocation per frame or all planes end to end in a single one. The
  // plane size is computed in 64 bits so that a long scan's offset does not overflow.
  const int64_t at = stored_at(q, i);
  const int64_t plane = int64_t(q.stored.width) * q.stored.height;
  for (int32_t k = 0; k < n; ++k) {
    const void* base = q.separate_blocks ? q.blocks[k] : q.matrix;
    const int64_t off = q.separate_blocks ? at : int64_t(k) * plane + at;
    s[k] = q.elem_size == 1 ? static_cast<const uint8_t*>(base)[off] : static_cast<const uint16_t*>(base)[off];
  }
}

// The largest sum of four consecutive samples starting at first .. last (kept within the
// series), divided by 4.
uint16_t max4(const int32_t* s, int32_t n, int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, n - 4);
  int32_t best = 0;
  for (int32_t k = first; k <= last; ++k) best = std::max(best, s[k] + s[k + 1] + s[k + 2] + s[k + 3]);
  // Four 16-bit samples add up to at most 262140, so the sum fits 32 bits and the quotient fits
  // 16. An empty range, as in a series shorter than four samples, gives 0.
  return uint16_t(best / 4);
}

// Vertex of the least-squares parabola through the pairs, or `none` when it is flat.
double vertex(const std::vector<flt_pnt2>& pts, double none) {
  flt_pnt2_ary a{};
  a.capacity = a.count = int32_t(pts.size());
  // The point struct takes a non-const pointer, hence the cast; the pairs are used in place rather
  // than copied.
  a.items = const_cast<flt_pnt2*>(pts.data());
  curvInfo fit{};
  u_fit_parabola(2, &a, &fit);
  return fit.x2_coef == 0 ? none : -fit.x_coef / (2 * fit.x2_coef);
}

// The spectral peak of the dftLen samples from `from`, as (radians per frame - pi/2) x 1e6.
int32_t peak_frequency(const int32_t* s, int32_t from) {
  int64_t sum = 0;
  for (int32_t j = 0; j < dftLen; ++j) sum += s[from + j];
  // Taking off the mean keeps the constant light level from leaking into the amplitudes of the
  // searched frequencies.
  const int64_t mean = sum / dftLen;
  double v[128];  // dftLen is 64 or 128
  for (int32_t j = 0; j < dftLen; ++j) v[j] = double(s[from + j] - mean);
  // The fine search around the coarse peak revisits three of the coarse frequencies: each
  // amplitude is computed once.
  double amp[kFreqs];
  bool known[kFreqs] = {};
  auto amplitude = [&](int i) {
    if (known[i]) return amp[i];
    double re = 0, im = 0;
    const double* c = &dftCos[size_t(i) * size_t(dftLen)];
    const double* sn = &dftSin[size_t(i) * size_t(dftLen)];
    for (int32_t j = 0; j < dftLen; ++j) {
      re += v[j] * c[j];
      im += v[j] * sn[j];
    }
    known[i] = true;
    return amp[i] = std::hypot(re, im);
  };
  int best = 0;
  double top = amplitude(0);
  // The coarse pass takes each fourth row, that is whole cycles per window, starting from row 0.
  for (int i = 4; i < kFreqs; i += 4) {
    const double a = amplitude(i);
    if (a > top) top = a, best = i;
  }
  double f = freq_of(best);
  // A peak on the first or last row has no neighbours on one side, so its coarse frequency is
  // kept. Otherwise best lies in 4 to 20, and best - 4 to best + 4 stays within the 25 rows.
  if (best != 0 && best != kFreqs - 1) {
    double nine[9];
    int c = 0;
    for (int j = 0; j < 9; ++j) {
      nine[j] = amplitude(best - 4 + j);
      if (nine[j] > nine[c]) c = j;
    }
    // Keeps the seven points of the parabola inside the nine amplitudes, even when the largest
    // sits at an end: c = 8 becomes 5 and uses points 2 to 8.
    c = std::clamp(c, 3, 5);
    std::vector<flt_pnt2> pts;
    for (int j = c - 3; j <= c + 3; ++j) pts.push_back({float(freq_of(best - 4 + j)), float(nine[j])});
    f = vertex(pts, f);
  }
  // Worked case: f = 17 with dftLen 64 is 1.668971 radians per frame, 0.098175 above pi/2, so the
  // result is 98175.
  return u_round_half_away<int32_t>((f * 2 * std::numbers::pi / dftLen - std::numbers::pi / 2) * 1e6);
}

// One pixel's envelope peak (frames) or false; its intensity into *inten.
bool envelope_peak(const int32_t* s, int32_t n, int32_t a, int32_t g, int32_t modStrong, uint16_t* inten,
                   double* peak) {
  // Too little contrast for an envelope, but the pixel still gets an intensity from the samples
  // around its stored peak frame a.
  if (g < modLevel) {
    const int32_t c = std::clamp(a, 8, std::max(8, n - 12));
    *inten = max4(s, n, c - 7, c + 7);
    return false;
  }
  // Centres the window on the stored peak, moved inwards so that three samples exist on either
  // side of each position, as fda_contrast_at needs. With envHalf 30 the smallest scan is 67
  // frames, where both limits give t = 33.
  const int32_t t = std::max(std::min(a, n - envHalf - 4), envHalf + 3);
  const int32_t start = t - envHalf;
  // A cheap modulation test before the costly fit. For a fringe of amplitude A advancing a quarter
  // cycle per frame it gives between 4A and about 5.7A, depending on the phase; a constant level
  // cancels.
  const int64_t mod = std::llabs(2 * int64_t(s[t]) - s[t - 2] - s[t + 2]) + std::llabs(2 * (int64_t(s[t - 1]) - s[t + 1]));
  *inten = max4(s, n, start, start + envLen - 1);
  if (mod < modStrong) return false;
  int32_t h = 0;
  float top = -1;
  for (int32_t k = 0; k < envLen; ++k) {
    const float m = fda_contrast_at(s, start + k);
    if (m > top) top = m, h = k;
  }
  const int32_t v = envLen / 3;
  // Leaves room for v points on both sides of the maximum: with envLen 60, v is 20, h is held to
  // 20 to 39, and the 41 fitted points stay within the window.
  h = std::clamp(h, v, envLen - v - 1);
  std::vector<flt_pnt2> pts;
  for (int32_t k = h - v; k <= h + v; ++k) pts.push_back({float(start + k), fda_contrast_at(s, start + k)});
  // A flat fit gives -1, which the range test below rejects because the window starts at frame 3
  // or later.
  const double P = vertex(pts, -1);
  const int64_t whole = int64_t(P);
  if (!(whole > t - envHalf && whole < t + envHalf)) return false;
  *peak = P;
  return true;
}

// A caller's optional map made the output's size, all no data.
int reset_map(datamat* m, const windowInfo& w) {
  if (!m) return 0;
  if (!m->matrix || wn_compare(&m->window, &w) != WN_EQUAL) {
    dm_free_data(m);
    m->window = w;
    if (int e = dm_alloc_data(m)) return e;
  }
  std::fill(m->matrix, m->matrix + wn_area(w), kNoData);
  return 0;
}

// Frames to phase counts; no data in the float map becomes no data in the integer map.
int32_t to_counts(float e, float ramp) {
  return dm_valid(e) ? int32_t(double(e) * double(ramp) + 0.5) : kNoData;
}

// The spectral frequencies cleaned: their extreme thousandths, spikes beyond half their rms and
// then a 5 x 5 average.
void clean_frequencies(datamat* f) {
  // Best effort: when the percentiles cannot be had the map stays as it is, and no failure here
  // stops the run.
  int32_t hi = 0, lo = 0;
  if (mt_percentile_heights(f, nullptr, 0.1, &hi, 0.1, &lo, 0) != 0) return;
  if (lo < hi) (void)mt_clip_range(f, nullptr, lo, hi);
  double rms = 0;
  if (mt_rms(f, nullptr, &rms) == 0) (void)mt_remove_spikes(f, int32_t(rms / 2));
  (void)mt_filter_average_near(f, nullptr, 5, 5, 0, 1);
}

// The wrapped phase of the seven frames around the bucket frame into W (and the modulation into
// the record's modMat), at the points to analyse (valid in `todo`).
int bucket_phase(fdaParms* p, datamat* W, const floatmat* E, const datamat* todo) {
  const fbmat& ram = p->ramBuf;
  const windowInfo w = W->window;
  if (!bucketPhase) return ERR_INVALID_PARAM;
  int32_t b = 0;
  // W must still hold the peaks here; the wrapped phase replaces them further down.
  if (int e = p->gen_peak_frame(p, W, E, &b)) return e;
  // Offset of the chosen frame from mid-scan in phase counts, taken before the frame is moved
  // inwards below. With 200 frames, b = 90 and a ramp of 100 it is 1000.
  p->bucketHeight = int32_t(double(p->nframes / 2 - b) * double(p->RamptoPhase));
  if (b < 3 || b + 3 >= p->nframes) {
    if (p->nframes < kBuckets) return ERR_ALL_BAD_DATA;
    // The seven frames are b - 3 to b + 3, so b is held between 3 and nframes - 4; a scan of fewer
    // than seven frames cannot supply them.
    b = b < 3 ? 3 : p->nframes - 4;
  }
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = ram.elem_size;
  fb.elem_res = ram.elem_res;
  datamat phase, mod;
  dm_init_data(&phase);
  dm_init_data(&mod);
  int e = dm_resize_fbmat(&fb, &w, kBuckets, 0);
  if (!e) {
    // The result maps take the buffer's stored area, which can differ from w; that is why they are
    // read back through stored_at.
    phase.window = mod.window = fb.stored;
    e = dm_alloc_data(&phase);
    if (!e) e = dm_alloc_data(&mod);
  }
  if (!e) e = reset_map(p->modMat, w);
  if (!e) {
    const int64_t n = wn_area(w);
    std::vector<int32_t> s(size_t(b) + 4);
    dm_clear_fbmat(&fb);
    for (int64_t i = 0; i < n; ++i) {
      // Reads frames 0 to b + 3, of which the last seven are copied into the buffer.
      gather(ram, i, b + 4, s.data());
      const int64_t at = stored_at(fb, i);
      for (int32_t k = 0; k < kBuckets; ++k) {
        if (fb.elem_size == 1)
          static_cast<uint8_t*>(fb.blocks[k])[at] = uint8_t(s[size_t(b - 3 + k)]);
        else
          static_cast<uint16_t*>(fb.blocks[k])[at] = uint16_t(s[size_t(b - 3 + k)]);
      }
    }
    // The minimum modulation goes over as a level on a 0 to 255 scale, converted from percent.
    e = bucketPhase(&fb, &phase, &mod, int32_t(p->min_mod_pct * 2.55f), p->QuorRes);
  }
  if (!e) {
    const int64_t n = wn_area(w);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t at = stored_at(fb, i);
      // Validity comes from the untouched output map, not from W, so a pixel whose envelope was
      // rejected can still receive a bucket phase.
      const bool wanted = dm_valid(todo->matrix[i]);
      W->matrix[i] = wanted ? phase.matrix[at] : kNoData;
      if (p->modMat) p->modMat->matrix[i] = wanted ? mod.matrix[at] : kNoData;
    }
  }
  // Reached on failure too; the early initialisation is what lets these be freed when an
  // allocation did not happen.
  dm_free_fbmat(&fb);
  dm_free_data(&phase);
  dm_free_data(&mod);
  return e;
}

}  // namespace

void fda_set_bucket_phase(fda_bucket_phase_fn fn) { bucketPhase = fn; }

float fda_contrast_at(const int32_t* s, int32_t k) {
  // For a fringe of amplitude A advancing a quarter cycle per frame, a and b are 16A times the
  // sine and cosine of the phase, so the result is 256 A squared whatever the phase. Constant
  // light cancels in both. It is a squared amplitude, so widths measured on it are narrower than
  // those of the amplitude itself.
  const float a = float(7 * (s[k - 1] - s[k + 1]) + s[k + 3] - s[k - 3]);
  const float b = float(4 * (2 * s[k] - s[k + 2] - s[k - 2]));
  return a * a + b * b;
}

int32_t fda_envelope_length() { return envLen; }

int32_t fda_envelope_fwhm(const fbmat* ram, int64_t i, int32_t n) {
  if (n < 7) return -1;
  std::vector<int32_t> s(static_cast<size_t>(n));
  gather(*ram, i, n, s.data());
  std::vector<float> m(static_cast<size_t>(n), 0.0f);
  int32_t k0 = 3;
  for (int32_t k = 3; k <= n - 4; ++k) {
    m[size_t(k)] = fda_contrast_at(s.data(), k);
    if (m[size_t(k)] > m[size_t(k0)]) k0 = k;
  }
  const float d = m[size_t(k0)] / 2;
  // Walks outwards to the first sample at or below half the maximum on each side. Reaching the
  // margin, where no contrast can be computed, means the envelope is cut off by the scan and gives
  // -1. Stops at 42 and 59 give a width of 17.
  int32_t left = k0 - 1;
  while (left > 2 && m[size_t(left)] > d) --left;
  int32_t right = k0 + 1;
  while (right < n - 3 && m[size_t(right)] > d) ++right;
  if (left < 3 || right > n - 4) return -1;
  return right - left;
}

int fda_peak_frame_mid(fdaParms* p, const datamat* peaks, const floatmat*, int32_t* frame) {
  const int32_t n = p->nframes;
  std::vector<int64_t> hist;
  try {
    hist.assign(size_t(std::max(n, 1)), 0);
  } catch (const std::bad_alloc&) {
    return ERR_NO_MEM;
  }
  const int64_t pts = wn_area(peaks->window);
  // Type 20 samples one pixel in sixteen for its histogram; the other types count them all.
  const int64_t step = p->fdaType == AC_FDA_PHASE1 ? 16 : 1;
  int64_t T = 0;
  for (int64_t i = 0; i < pts; i += step) {
    const int32_t v = peaks->matrix[i];
    if (dm_valid(v) && v >= 0 && v < n) ++hist[size_t(v)], ++T;
  }
  const int64_t x = int64_t(double(T) * 0.1);
  // Frames where the running count from each end first exceeds a tenth of the peaks; 40 and 61
  // give frame 50. With no usable peak neither loop stops, and these starting values lead to about
  // mid-scan.
  int32_t lo = n - 1, hi = 0;
  int64_t run = 0;
  for (int32_t f = 1; f < n; ++f)
    if ((run += hist[size_t(f)]) > x) {
      lo = f;
      break;
    }
  run = 0;
  for (int32_t f = n - 1; f >= 0; --f)
    if ((run += hist[size_t(f)]) > x) {
      hi = f;
      break;
    }
  *frame = lo + (hi - lo) / 2;
  return 0;
}

int ac_fda_modulation(fdaParms* p, floatmat* E, datamat* W) {
  const fbmat& ram = p->ramBuf;
  const int32_t n = p->nframes;
  const int64_t pixels = wn_area(ram.window);
  // Twice the percentage behind modLevel: at 5 percent of an 8-bit scan this is 25, against a
  // modLevel of 12.
  const int32_t modStrong = int32_t(double(fda_full_scale(ram)) * (double(p->min_mod_pct) * 2) / 100);
  int32_t q = int32_t(pixels / 50), cnt = 0;
  float sum = 0;
  // Looks for five measurable pixels spread over the map, starting with a stride of a fiftieth of
  // the pixels and halving it until five are found. A window under 50 pixels starts at stride 0
  // and ends as all bad data.
  for (; q > 0; q /= 2) {
    cnt = 0;
    sum = 0;
    for (int64_t i = 0; i < pixels && cnt < 5; i += q) {
      if (!dm_valid(W->matrix[i]) || p->contrast[i] < modLevel) continue;
      const int32_t width = fda_envelope_fwhm(&ram, i, n);
      if (width < 1) continue;
      sum += float(width);
      ++cnt;
    }
    if (cnt == 5) break;
  }
  if (cnt < 5) {
    tb_printf("ERROR: FWHM q=%d cnt=%d\n", q, cnt);
    return ERR_ALL_BAD_DATA;
  }
  const float width = sum / 5;
  // A window that the scan cannot hold, or too short for its parabola, is refused.
  const int32_t half = int32_t(1.5f * width) / 2;
  // Half below 2 would leave a single point for the parabola, and 2 * half + 7 frames are needed
  // for the window plus its margins. A width of 40 gives half 30 and needs 67 frames.
  if (half < 2 || 2 * half + 7 > n) {
    tb_printf("ERROR: envelope width %f does not fit %d frames\n", double(width), n);
    return ERR_INVALID_PARAM;
  }
  envHalf = half;
  envLen = 2 * envHalf;
  // Wider envelopes get the longer transform, from a width of about 30.5 frames. Lengths and
  // tables must be complete before the bands start, since the threads read them unlocked.
  dftLen = 2.1f * width < 64 ? 64 : 128;
  dftHalf = dftLen / 2;
  build_tables();
  if (!warned) {
    tb_printf("ac_fda_modulation() issue needs attention.\n");
    warned = true;
  }
  datamat* freq = p->freqMat;
  acmat* ac = p->ac_mat;
  std::atomic<int64_t> computed{0};
  // Each band writes its own pixels and has its own sample buffer, so the shared count is the one
  // value that needs to be atomic.
  auto band = [&](int32_t first, int32_t end) {
    std::vector<int32_t> s(static_cast<size_t>(n));
    int64_t done = 0;
    for (int32_t i = first; i < end; ++i) {
      E->matrix[i] = kNoFloat;
      if (!dm_valid(W->matrix[i])) continue;
      gather(ram, i, n, s.data());
      uint16_t inten = 0;
      double P = 0;
      const bool ok = envelope_peak(s.data(), n, p->pfn[i], p->contrast[i], modStrong, &inten, &P);
      if (ac) ac->matrix[i] = inten;
      if (!ok) {
        W->matrix[i] = kNoData;
        if (freq) freq->matrix[i] = kNoData;
        continue;
      }
      E->matrix[i] = float(P);
      W->matrix[i] = int32_t(P + 0.5);
      ++done;
      if (!freq) continue;
      const int32_t r = int32_t(P + 0.5);
      // The transform window must lie wholly inside the scan; a peak nearer an end keeps its
      // height but gets no frequency.
      freq->matrix[i] = r >= dftHalf && r < n - dftHalf ? peak_frequency(s.data(), r - dftHalf) : kNoData;
    }
    computed += done;
  };
  u_parallel_bands(int32_t(pixels), 64, band);
  if (computed == 0) return ERR_ALL_BAD_DATA;
  if (freq) clean_frequencies(freq);
  return 0;
}

int ac_fda_phase(datamat* out, const datamat* phase, const floatmat* E, float ramp, int32_t quor_res) {
  if (wn_compare(&out->window, &phase->window) != WN_EQUAL) {
    tb_printf("ac_fda_phase: windows mismatched\n");
    return ERR_WINDOWS_MISMATCHED;
  }
  const int64_t n = wn_area(out->window);
  // Overwrites out before phase is read, so the two must be different maps.
  for (int64_t i = 0; i < n; ++i) out->matrix[i] = to_counts(E->matrix[i], ramp);
  if (int e = mt_filter_average_near(out, nullptr, 7, 7, 0, 1)) return e;
  const int64_t F = quor_res == 1 ? 32768 : quor_res == 2 ? 131072 : 4096;
  int64_t first = -1;
  for (int64_t i = 0; i < n && first < 0; ++i)
    if (dm_valid(out->matrix[i]) && dm_valid(phase->matrix[i])) first = i;
  if (first < 0) return ERR_ALL_BAD_DATA;
  // Removes the constant offset between envelope and phase. The first pixel then gets order 0 and
  // keeps its wrapped phase, and the others are placed relative to it.
  const int64_t ref = int64_t(out->matrix[first]) - phase->matrix[first];
  for (int64_t i = 0; i < n; ++i) {
    if (!dm_valid(out->matrix[i]) || !dm_valid(phase->matrix[i])) {
      out->matrix[i] = kNoData;
      continue;
    }
    const int64_t ph = phase->matrix[i];
    const int64_t d = (out->matrix[i] - ph) - ref;
    // Rounds to the nearest whole fringe, with the half added away from zero so that negative
    // differences round alike. With F 4096, phase 1000, smoothed height 9500 and ref 100, d is
    // 8400, the order 2 and the result 9192.
    out->matrix[i] = int32_t(ph + F * (d > 0 ? (d + F / 2) / F : (d - F / 2) / F));
  }
  return 0;
}

int ac_fda_phase_types(fdaParms* p, datamat* out) {
  if (p->qsizeUsed > kMaxFrames - 1) {
    tb_printf("qsize must be < %d\n", kMaxFrames);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const fbmat& ram = p->ramBuf;
  if ((!ram.matrix && !ram.blocks) || !p->pfn || !p->contrast) return ERR_BAD_PARAM;
  const windowInfo w = out->window;
  if (wn_compare(&ram.window, &w) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  if (p->ac_mat && wn_compare(&p->ac_mat->window, &w) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  // Every frame read must be held: at most the frames of the scan in memory.
  const int32_t held = ram.n_buckets > 0 && ram.qsize > 0 ? std::min<int32_t>(ram.n_buckets, ram.qsize)
                                                         : std::max<int32_t>(ram.n_buckets, ram.qsize);
  if (p->nframes > held || p->nframes > kMaxFrames) {
    tb_printf("nframes=%d beyond the %d frames held\n", p->nframes, std::min(held, kMaxFrames));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  // Stays no data for type 22, which takes no bucket frame.
  p->bucketHeight = kNoData;
  modLevel = int32_t(double(fda_full_scale(ram)) * double(p->min_mod_pct) / 100);
  // The default is stored in the record, so it remains set for later runs with the same record.
  if (!p->gen_peak_frame) p->gen_peak_frame = fda_peak_frame_mid;
  // The working maps of the run, freed on every path.
  DataOwner work(w);
  FloatOwner envelope(w);
  datamat& W = work.m;
  floatmat& E = envelope.m;
  if (int e = work.alloc()) return e;
  const int64_t n = wn_area(w);
  // The output supplies the points to analyse and must stay unchanged until bucket_phase has read
  // its validity, so the steps work on this copy.
  std::copy(out->matrix, out->matrix + n, W.matrix);
  if (p->ac_mat) mt_fill_ac(p->ac_mat, 255);
  if (int e = reset_map(p->freqMat, w)) return e;
  if (int e = reset_map(p->envMat, w)) return e;
  // Uses the length left by the previous run, as this run has not measured its own yet: 60 asks
  // for 90 frames.
  const int32_t L = envLen * 3 / 2;
  if (p->fdaType != AC_FDA_PHASE1 && p->nframes < L) {
    tb_printf("ERROR: Can not use very short scans with PHASE 2/3 nframes=%d PAR_LEN< %d\n", p->nframes, L);
    return ERR_INVALID_PARAM;
  }
  // Type 20 can do without the envelope when neither optional map is wanted, or when the scan is
  // too short for it; in that case the optional maps stay all no data.
  const bool quick = p->fdaType == AC_FDA_PHASE1 && ((!p->freqMat && !p->envMat) || p->nframes < L);
  // Filled with no data because the quick path leaves it so and still passes it to the frame
  // chooser.
  if (int e = envelope.alloc(w, kNoFloat)) return e;
  if (quick) {
    std::vector<int32_t> s(size_t(std::max(p->nframes, 0)));
    for (int64_t i = 0; i < n; ++i) {
      if (dm_valid(W.matrix[i]) && p->contrast[i] >= modLevel) W.matrix[i] = p->pfn[i];
      if (!p->ac_mat) continue;
      const int32_t pf = p->pfn[i], nf = p->nframes;
      // Twelve samples around the peak: peak 50 of 100 frames gives s0 = 45 and samples 46 to 57.
      // Near the end the block is fixed to the last frames, and max4 trims what does not fit.
      const int32_t s0 = pf + 5 < nf - 4 ? std::max(pf - 5, 0) : nf - 15;
      gather(ram, i, nf, s.data());
      p->ac_mat->matrix[i] = max4(s.data(), nf, s0 + 1, s0 + 9);
    }
  } else {
    if (int e = ac_fda_modulation(p, &E, &W)) return e;
    if (p->envMat)
      for (int64_t i = 0; i < n; ++i) p->envMat->matrix[i] = to_counts(E.matrix[i], p->RamptoPhase);
  }
  // Type 22 needs the envelope alone, so it also works without an installed bucket phase function.
  if (p->fdaType != AC_FDA_PHASE3)
    if (int e = bucket_phase(p, &W, &E, out)) return e;
  switch (p->fdaType) {
    case AC_FDA_PHASE1: std::copy(W.matrix, W.matrix + n, out->matrix); return 0;
    case AC_FDA_PHASE2: {
      // Into a copy, so that the output changes only on success.
      DataOwner result(w);
      int e = result.alloc();
      if (!e) e = ac_fda_phase(&result.m, &W, &E, p->RamptoPhase, p->QuorRes);
      if (!e) std::copy(result.m.matrix, result.m.matrix + n, out->matrix);
      return e;
    }
    default:
      for (int64_t i = 0; i < n; ++i) out->matrix[i] = to_counts(E.matrix[i], p->RamptoPhase);
      return 0;
  }
}
