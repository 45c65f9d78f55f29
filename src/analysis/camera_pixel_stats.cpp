/*
 * Finds camera pixels that behave unlike the rest over a stack of frames. The stack is first
 * reduced to a lowest, a highest and a mean value per pixel; the classifier then derives limits
 * from the spread of those values over the frame, flags the pixels outside them, lists them and
 * prints a report. The sign of a mean carries information between the two stages: it is negative
 * for a pixel that touched zero or full scale, which keeps that pixel out of the statistics.
 */
#include "analysis/camera_pixel_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"

namespace {

// The largest float, marking a pixel without a usable range. Passed as the exclusive upper bound
// of the statistics, it shuts out the pixels that carry it.
constexpr float kNoRange = 3.4028235e38f;

// The report's lines, each formatted first and printed whole.
template <typename... A>
void line(const char* fmt, A... args) {
  // snprintf cuts a longer line to 255 characters instead of overrunning the buffer.
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, args...);
  tb_printf("%s", buf);
}

// Prints the summary, then one row per flagged pixel. When the limits were not computed, the four
// statistics arrive as 0 and print as such. Means are shown without their sign, which is only a
// marker.
void report(int32_t bad, int64_t clip0, int64_t sat, bool heavy_clip0, double mm, double sm, double mr, double sr,
            const fbmat* fb, const int32_t* flags, const int32_t* lowest, const int32_t* highest, const float* mean) {
  line("%36s", "\n------------------------------------\n");
  if (heavy_clip0) tb_printf("Clip0!!!\n");
  line("%12s%12d\n", "nBad:", bad);
  line("%12s%12d\n", "nClip0:", int(clip0));
  line("%12s%12d\n", "nSat:", int(sat));
  line("%12s%12s%12s\n", "------------", "mean", "std dev");
  line("%12s%12.2f%12.2f\n", "mean|", mm, sm);
  line("%12s%12.2f%12.2f\n", "range|", mr, sr);
  line("%36s", "------------------------------------\n");
  if (bad == 0) return;
  line("%12s%12s%12s%12s%20s\n", "(   x,   y)", "Mean", "Low", "High", "Status");
  const int w = fb->stored.width, h = fb->stored.height;
  static const struct {
    int32_t bit;
    const char* name;
  } names[] = {{CAM_PIX_CLIP0, " CLIP0"},       {CAM_PIX_SATURATED, " SATURATED"}, {CAM_PIX_MEAN_LO, " MEAN_LO"},
               {CAM_PIX_MEAN_HI, " MEAN_HI"}, {CAM_PIX_RANGE_LO, " RANGE_LO"},   {CAM_PIX_RANGE_HI, " RANGE_HI"}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int64_t i = int64_t(y) * w + x;
      if (!flags[i]) continue;
      char at[32];
      std::snprintf(at, sizeof at, "(%4d,%4d)", x, y);
      std::string status;
      for (const auto& n : names)
        if (flags[i] & n.bit) status += n.name;
      line("%12s%12.2f%12d%12d%20s\n", at, std::fabs(double(mean[i])), lowest[i], highest[i], status.c_str());
    }
}

// T must match elem_size, since it sets how the untyped blocks are read. The 32-bit sums hold
// because the caller allows at most 1000 buckets: 1000 * 65535 is 65535000.
template <typename T>
void stack_extremes(const fbmat* fb, int32_t* lowest, int32_t* highest, float* mean) {
  const int64_t n = int64_t(fb->stored.width) * fb->stored.height;
  std::vector<uint32_t> sum(size_t(n), 0);
  for (int64_t i = 0; i < n; ++i) lowest[i] = INT32_MAX, highest[i] = INT32_MIN;
  // Bucket by bucket: every bucket block is read once, front to back.
  for (int32_t b = 0; b < fb->n_buckets; ++b) {
    const T* v = static_cast<const T*>(fb->blocks[b]);
    for (int64_t i = 0; i < n; ++i) {
      const int32_t x = v[i];
      lowest[i] = std::min(lowest[i], x);
      highest[i] = std::max(highest[i], x);
      sum[i] += uint32_t(x);
    }
  }
  // The highest value elem_res bits can hold: 10 bits give 1023.
  const int32_t full = int32_t((1u << fb->elem_res) - 1);
  for (int64_t i = 0; i < n; ++i) {
    const float m = float(double(sum[i]) / fb->n_buckets);
    // With 10 bits, values of 1000 and 1023 average 1011.5 but are stored as -1011.5, because the
    // pixel reached full scale.
    mean[i] = lowest[i] != 0 && highest[i] != full ? m : -m;
  }
}

}  // namespace

// Statistics of the values strictly between the bounds; a null bound is open. Outputs may be null,
// and one that cannot be computed is set to HUGE_VAL. The result is false when a requested output
// lacks data: one value for min, max or mean, two for the deviation.
bool flt_ary_stats(const float* v, int64_t n, const float* lower, const float* upper, int64_t* count, double* min,
                   double* max, double* mean, double* std_dev) {
  const double lo = lower ? *lower : -HUGE_VAL, hi = upper ? *upper : HUGE_VAL;
  int64_t c = 0;
  double s = 0, s2 = 0, mn = HUGE_VAL, mx = -HUGE_VAL;
  for (int64_t i = 0; i < n; ++i) {
    const double x = v[i];
    // Written as a negated test so that a NaN, which fails both comparisons, is skipped too.
    if (!(x > lo && x < hi)) continue;
    ++c;
    s += x;
    s2 += x * x;
    mn = std::min(mn, x);
    mx = std::max(mx, x);
  }
  if (count) *count = c;
  if (min) *min = c ? mn : HUGE_VAL;
  if (max) *max = c ? mx : HUGE_VAL;
  if (mean) *mean = c ? s / double(c) : HUGE_VAL;
  // The sample deviation, dividing by c - 1. Rounding can push the difference slightly below zero
  // for nearly equal values, hence the clamp before the root.
  if (std_dev) *std_dev = c > 1 ? std::sqrt(std::max(0.0, (s2 - s * s / double(c)) / double(c - 1))) : HUGE_VAL;
  return !((min || max || mean) && c == 0) && !(std_dev && c < 2);
}

int cam_bad_pix_stats(const fbmat* fb, slice* out, int32_t* flags) {
  out->count = 0;
  // These limits keep the sums within 32 bits, the division by n_buckets away from zero, and the
  // sample type one of the two handled below.
  if (fb->n_buckets > 1000 || fb->n_buckets < 1 || !fb->blocks || fb->elem_res < 1 || fb->elem_res > 16 ||
      (fb->elem_size != 1 && fb->elem_size != 2))
    return ERR_PARAM_OUT_OF_RANGE;
  const size_t n = size_t(fb->stored.width) * size_t(fb->stored.height);
  std::vector<int32_t> lowest(n), highest(n);
  std::vector<float> mean(n);
  if (fb->elem_size == 1)
    stack_extremes<uint8_t>(fb, lowest.data(), highest.data(), mean.data());
  else
    stack_extremes<uint16_t>(fb, lowest.data(), highest.data(), mean.data());
  const int err = cam_bad_pix_classify(fb, lowest.data(), highest.data(), mean.data(), out, flags);
  if (err) out->count = 0;
  return err;
}

int cam_bad_pix_classify(const fbmat* fb, const int32_t* lowest, const int32_t* highest, const float* mean,
                         slice* out, int32_t* flags_out) {
  const int w = fb->stored.width, h = fb->stored.height;
  const int64_t n = int64_t(w) * h;
  if (fb->elem_res < 1 || fb->elem_res > 16) return ERR_PARAM_OUT_OF_RANGE;
  const int32_t full = int32_t((1u << fb->elem_res) - 1);
  int64_t clip0 = 0, sat = 0;
  for (int64_t i = 0; i < n; ++i) clip0 += lowest[i] == 0, sat += highest[i] == full;
  std::vector<int32_t> flags(size_t(n), 0);
  // 0.05 % of the frame: for 640 x 480 pixels the limit is 153.6, so 154 clipped or saturated
  // pixels count as heavy. The limits and the zero-clip flags are then skipped, and only saturated
  // pixels are listed.
  const double limit = 0.0005 * double(n);
  const bool heavy = double(clip0) > limit || double(sat) > limit;
  double mm = 0, sm = 0, mr = 0, sr = 0;
  if (!heavy) {
    std::vector<float> range(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
      range[i] = lowest[i] != 0 && highest[i] != full ? float(highest[i] - lowest[i]) : kNoRange;
    const float zero = 0, none = kNoRange;
    // The bounds are exclusive, so a range of exactly 0 and the negative means of clipped pixels
    // stay out. Fewer than two usable pixels give no deviation and end the classification.
    if (!flt_ary_stats(range.data(), n, &zero, &none, nullptr, nullptr, nullptr, &mr, &sr) ||
        !flt_ary_stats(mean, n, &zero, &none, nullptr, nullptr, nullptr, &mm, &sm)) {
      out->count = 0;
      return ERR_CANT_CALCULATE;
    }
    // A mean range of 100 with deviation 10 accepts 40 to 160. Pixel means get more room above
    // than below: 500 with deviation 20 accepts 380 to 680, if full scale allows.
    const double r_lo = std::max(0.0, mr - 6 * sr), r_hi = std::min(double(full), mr + 6 * sr);
    const double m_lo = std::max(0.0, mm - 6 * sm), m_hi = std::min(double(full), mm + 9 * sm);
    for (int64_t i = 0; i < n; ++i) {
      int32_t f = 0;
      if (range[i] < r_lo)
        f |= CAM_PIX_RANGE_LO;
      else if (range[i] > r_hi && range[i] != kNoRange)
        f |= CAM_PIX_RANGE_HI;
      // Testing for a positive mean keeps the negative marker values from being taken for dark
      // pixels.
      if (mean[i] < m_lo && mean[i] > 0)
        f |= CAM_PIX_MEAN_LO;
      else if (mean[i] > m_hi)
        f |= CAM_PIX_MEAN_HI;
      if (lowest[i] == 0) f |= CAM_PIX_CLIP0;
      flags[size_t(i)] = f;
    }
  }
  int32_t bad = 0;
  for (int64_t i = 0; i < n; ++i) {
    // Outside the branch above, so that saturation is flagged on heavy frames as well.
    if (highest[i] >= full) flags[size_t(i)] |= CAM_PIX_SATURATED;
    bad += flags[size_t(i)] != 0;
  }
  // The list is sized to the exact count before it is filled; the loop below stores one item for
  // each nonzero flag, row by row.
  if (int e = dm_resize_slice(out, bad, 1)) {
    out->count = 0;
    return e;
  }
  int32_t k = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (flags[size_t(int64_t(y) * w + x)]) out->items[k++] = {x, y, 0};
  report(bad, clip0, sat, double(clip0) > limit, mm, sm, mr, sr, fb, flags.data(), lowest, highest, mean);
  if (flags_out) std::copy(flags.begin(), flags.end(), flags_out);
  return 0;
}
