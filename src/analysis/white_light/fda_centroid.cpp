/*
 * Computes a height per pixel as the centroid of the absolute deviation from the mean, taken over
 * the frames around the pixel's peak frame pfn[i]. The entry points check buffers and windows,
 * then choose the 8-bit or 16-bit path. Each path reads samples through the queue or the scan,
 * rejects weakly modulated pixels, and scales the centroid by RamptoPhase. The output map is also
 * an input: a pixel without data on entry is not computed, so the map must be filled before the
 * call. Pixels skipped by sampling keep their old value.
 */
#include "analysis/white_light/fda_centroid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/centroid_window.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/window.h"

namespace {

constexpr int32_t kMaxRamFrames = 4096;

template <typename T>
const T& sample(const fbmat& q, int32_t frame, int64_t i) {
  const int64_t w = q.window.width;
  // Maps index i of the acquired window to the stored plane. With a window 10 wide, offset by (2,
  // 1) in a store 16 wide, i = 23 is row 2, column 3, so it is read at (1 + 2) * 16 + 2 + 3 = 53.
  const int64_t at = (q.window.y - q.stored.y + i / w) * int64_t(q.stored.width) + (q.window.x - q.stored.x) + i % w;
  const auto* plane = q.separate_blocks ? static_cast<const T*>(q.blocks[frame])
                                        : static_cast<const T*>(q.matrix) + int64_t(frame) * q.stored.width * q.stored.height;
  return plane[at];
}

// The modulation test at centre c of a series.
template <typename T>
bool modulated(const T* x, int32_t c, int64_t threshold) {
  // Reads x[c - 2] to x[c + 2], so callers must keep c at least two samples from either end. A
  // constant background cancels in both terms: 100, 140, 100, 60, 100 gives a = 0 and b = 160, the
  // same as with 50 added to each sample.
  const int64_t a = std::llabs(2 * int64_t(x[c]) - x[c - 2] - x[c + 2]);
  const int64_t b = std::llabs(2 * (int64_t(x[c - 1]) - x[c + 1]));
  return a + b >= threshold;
}

int64_t mod_threshold(const fdaParms* p, uint32_t full) {
  // Computed in double and truncated: a full scale of 255 with min_mod_pct = 5 gives 25.5, hence
  // 25.
  return int64_t(double(full) * double(p->min_mod_pct) * 2 / 100);
}

// Centroid (frames from 1) of |x - mean| over n samples; false when the weights sum to 0.
template <typename T>
bool centroid(const T* x, int32_t n, double* c) {
  double sum = 0;
  for (int32_t k = 0; k < n; ++k) sum += x[k];
  const double mean = sum / n;
  double w = 0, kw = 0;
  for (int32_t k = 1; k <= n; ++k) {
    const double d = std::fabs(double(x[k - 1]) - mean);
    w += d;
    kw += k * d;
  }
  // A flat series has no deviation and would divide by zero. For 10, 10, 40, 10, 10 the mean is
  // 16, the weights are 6, 6, 24, 6, 6, and the centroid is 144 / 48 = 3, the third sample counted
  // from 1.
  if (w <= 0) return false;
  *c = kw / w;
  return true;
}

// The pixels a sampling visits: all, or every other one of every other row.
int check_sampling(const char* who, const fdaParms* p, int32_t width, int32_t block) {
  if (p->sampling == 0) return 0;
  if (p->sampling != 1) {
    tb_printf("%s: sampling = %d not supported\n", who, p->sampling);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (width % block) {
    tb_printf("%s: image width = %d is not a mult of %d\n", who, width, block);
    tb_printf("sampling is not supported\n");
    return ERR_INVALID_PARAM;
  }
  return 0;
}

bool visited(const fdaParms* p, int64_t i, int32_t width) {
  return p->sampling == 0 || ((i / width) % 2 == 0 && (i % width) % 2 == 0);
}

void set_ac(const fdaParms* p, int64_t i, int32_t v) {
  // The cast stores the marker -1 as 65535. The intensity map is optional, so callers need not
  // test for it.
  if (p->ac_mat && p->ac_mat->matrix) p->ac_mat->matrix[i] = uint16_t(v);
}

// Calls fn(i) for every visited pixel whose height is to be computed; the others that are
// visited lose their intensity (-1).
template <typename F>
void each_valid(const fdaParms* p, const datamat* out, F fn) {
  const int32_t width = out->window.width;
  for (int64_t i = 0, n = wn_area(out->window); i < n; ++i) {
    if (!visited(p, i, width)) continue;
    if (!dm_valid(out->matrix[i]))
      set_ac(p, i, -1);
    else
      fn(i);
  }
}

int norm1_8(fdaParms* p, datamat* out) {
  const fbmat& q = p->pxfbuf;
  const int32_t Q = p->qsizeUsed, half = p->qsizeHalf;
  // half >= 2 keeps the modulation test inside the window on the left; half <= Q - 4 leaves room
  // for the peak sample and the three after it.
  if (Q < 8 || Q > 256 || (Q & (Q - 1)) || Q > q.qsize || half < 2 || half > Q - 4) return ERR_INVALID_PARAM;
  const int32_t width = out->window.width;
  if (int e = check_sampling("ac_centroid_norm1", p, width, 8)) return e;
  // Must be set before the pixel loop, because ac_fda_queue_window reads peakOffset from p for
  // each pixel.
  p->peakOffset = half;
  const int64_t T = mod_threshold(p, fda_full_scale(q));
  uint8_t queue[256], window[256];
  int64_t got = 0;
  each_valid(p, out, [&](int64_t i) {
    for (int32_t k = 0; k < Q; ++k) queue[k] = sample<uint8_t>(q, k, i);
    const int32_t B = p->pfn[i];
    int32_t inten = -1;
    const bool refused = ac_fda_queue_window(queue, window, &inten, B, p) != 0;
    // Stored before the refusal is acted on, so a pixel that gets no height still gets its
    // intensity.
    set_ac(p, i, inten);
    double c;
    if (refused || !modulated(window, half, T) || !centroid(window, Q, &c)) {
      out->matrix[i] = kNoData;
      return;
    }
    // The window has frame B at slot half, and c counts slots from 1. With half = 32, B = 100 and
    // c = 33 the position is 101, which is then scaled and truncated toward zero.
    out->matrix[i] = int32_t(double(p->RamptoPhase) * (c + B - half));
    ++got;
  });
  return got ? 0 : ERR_ALL_BAD_DATA;
}

int norm1_16(fdaParms* p, datamat* out) {
  const fbmat& q = p->pxfbuf;
  // The window holds the 64 slots of the queue: no more samples than that are taken.
  const int32_t used = p->qsizeUsed;
  if (q.qsize != 64 || used < 6 || used > 64) return ERR_INVALID_PARAM;
  const int32_t width = out->window.width;
  if (int e = check_sampling("ac_centroid_norm1", p, width, 4)) return e;
  p->peakOffset = p->qsizeHalf;
  const uint32_t F = fda_full_scale(q);
  const int64_t T = mod_threshold(p, F);
  uint16_t x[64];
  int64_t got = 0;
  for (int64_t i = 0, n = wn_area(out->window); i < n; ++i) {
    if (!visited(p, i, width) || !dm_valid(out->matrix[i])) continue;
    const int32_t B = p->pfn[i];
    // Outside this range the 64 frames B - 32 to B + 31 are not all within the scan. The pixel
    // loses its height, and its intensity becomes the largest mean of four consecutive slots,
    // wrapping from slot 63 to slot 0.
    if (B < 32 || B > p->nframes - 32) {
      int32_t best = 0;
      for (int32_t s = 0; s < 64; ++s) {
        int32_t sum = 0;
        for (int32_t j = 0; j < 4; ++j) sum += sample<uint16_t>(q, (s + j) % 64, i);
        best = std::max(best, sum / 4);
      }
      set_ac(p, i, best);
      out->matrix[i] = kNoData;
      continue;
    }
    bool saturated = false;
    for (int32_t k = 0; k < 64; ++k) {
      // Frame f sits in slot f % 64. For B = 100 the window starts at slot 68 % 64 = 4, and x[32]
      // comes from slot 36, which holds frame 100. The range check above keeps the operand from
      // going negative.
      x[k] = sample<uint16_t>(q, (B - 32 + k) % 64, i);
      saturated |= x[k] == F;
    }
    double c;
    if (saturated) {
      out->matrix[i] = kNoData;
      continue;
    }
    set_ac(p, i, (int32_t(x[32]) + x[33] + x[34] + x[35]) / 4);
    if (!modulated(x, used / 2, T) || !centroid(x, used, &c)) {
      out->matrix[i] = kNoData;
      continue;
    }
    out->matrix[i] = int32_t(double(p->RamptoPhase) * (c + B - p->qsizeHalf));
    ++got;
  }
  return got ? 0 : ERR_ALL_BAD_DATA;
}

template <typename T>
int ram1(fdaParms* p, datamat* out) {
  const fbmat& q = p->ramBuf;
  const int32_t width = out->window.width;
  if (int e = check_sampling("ac_centroid_ram1", p, width, sizeof(T) == 1 ? 8 : 4)) return e;
  // Frames past the scan in memory are never read.
  const int32_t nframes = std::min(p->nframes, q.qsize);
  const int64_t T_ = mod_threshold(p, fda_full_scale(q));
  const double R = p->RamptoPhase;
  // Indexed by absolute frame and reused from pixel to pixel, so entries outside the ranges just
  // taken still hold another pixel's samples. Any new read of x needs a take that covers it.
  std::vector<T> x(size_t(std::max(nframes, 0)));
  // A pixel's series is read only about its peak frame B (its intensity's frames and its
  // centroid's), out of frames that may number thousands: only those samples are taken, through
  // the frames' planes found once.
  std::vector<const T*> planes(x.size());
  // Each pointer already includes the window's offset in the stored plane, so the pixel offset
  // below must not add it again.
  for (int32_t k = 0; k < nframes; ++k) planes[size_t(k)] = &sample<T>(q, k, 0);
  const int64_t w = q.window.width;
  int64_t got = 0;
  each_valid(p, out, [&](int64_t i) {
    const int64_t at = i / w * int64_t(q.stored.width) + i % w;  // from the window's first pixel
    const auto take = [&](int32_t from, int32_t to) {
      for (int32_t k = std::max(from, 0); k <= std::min(to, nframes - 1); ++k) x[size_t(k)] = planes[size_t(k)][at];
    };
    const int32_t B = p->pfn[i];
    // With 20 frames or more the clamp's lower bound 8 does not exceed nframes - 12, as std::clamp
    // requires. The groups of four then span b - 7 to b + 10, at least frame 1 and at most nframes
    // - 2.
    if (p->ac_mat && nframes >= 20) {
      const int32_t b = std::clamp(B, 8, nframes - 12);
      take(b - 7, b + 10);
      int32_t best = 0;
      for (int32_t s = b - 7; s <= b + 7; ++s)
        best = std::max(best, int32_t(x[size_t(s)]) + x[size_t(s + 1)] + x[size_t(s + 2)] + x[size_t(s + 3)]);
      set_ac(p, i, best / 4);
    }
    // The centroid uses the 30 frames B - 15 to B + 14, so a peak nearer to either end gets no
    // height, though its intensity is already stored.
    if (B < 15 || B >= nframes - 15) {
      out->matrix[i] = kNoData;
      return;
    }
    take(B - 15, B + 14);
    if (!modulated(x.data(), B, T_)) {
      out->matrix[i] = kNoData;
      return;
    }
    double mean = 0;
    for (int32_t j = -15; j < 15; ++j) mean += x[size_t(B + j)];
    mean /= 30;
    double H = 0, W = 0;
    for (int32_t j = -15; j < 15; ++j) {
      const double d = std::fabs(double(x[size_t(B + j)]) - mean);
      // Offsets are measured from B, so H / W is the signed distance of the centroid from the peak
      // frame, negative when the weight lies before it.
      H += j * d;
      W += d;
    }
    if (W <= 0) {
      out->matrix[i] = kNoData;
      return;
    }
    // The two parts are truncated separately, and joining them can change the result: with R =
    // 1.5, B = 101 and H / W = 1 this gives 151 + 1 = 152, while 1.5 * 102 is 153.
    out->matrix[i] = int32_t(R * B) + int32_t(R * H / W);
    ++got;
  });
  return got ? 0 : ERR_ALL_BAD_DATA;
}

}  // namespace

int ac_fda_queue_window(const uint8_t* queue, uint8_t* window, int32_t* intensity, int32_t B, const fdaParms* p) {
  // The queue is the pixel's circular history of qsizeUsed frames; a window may keep no fewer
  // samples after a gap than peakOffset.
  const centroidWindowParms cw{p->qsizeUsed, p->qsizeHalf, p->peakOffset, p->nframes};
  // Goes through a 16-bit local because the window routine's intensity type differs from the
  // caller's; a null intensity is passed on as null.
  int16_t inten = -1;
  const bool refused = ac_centroid_window(queue, window, intensity ? &inten : nullptr, B, &cw);
  if (intensity) *intensity = inten;
  return refused ? 1 : 0;
}

int ac_centroid_norm1(fdaParms* p, datamat* out) {
  if (!p->pxfbuf.matrix && !p->pxfbuf.blocks) return ERR_BAD_PARAM;
  // The windows must be identical because one index i addresses pfn, the output map and the queue
  // samples alike.
  if (!p->pfn || wn_compare(&out->window, &p->pxfbuf.window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  return p->pxfbuf.elem_size < 2 ? norm1_8(p, out) : norm1_16(p, out);
}

int ac_centroid_ram1(fdaParms* p, datamat* out) {
  const fbmat& q = p->ramBuf;
  if (!q.matrix && !q.blocks) return ERR_BAD_PARAM;
  // Checked before any work, as the per-pixel series and the plane table are sized by the frame
  // count.
  if (q.qsize > kMaxRamFrames) {
    tb_printf("ac_centroid_ram1: qsize in = %d, max qsize = %d\n", q.qsize, kMaxRamFrames);
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (!p->pfn || wn_compare(&out->window, &q.window) != WN_EQUAL) return ERR_WINDOWS_MISMATCHED;
  return q.elem_size < 2 ? ram1<uint8_t>(p, out) : ram1<uint16_t>(p, out);
}
