/*
 * Finds the peaks of a map's height histogram and gives each a valley range, a half-height range
 * and a midpoint range, in bins and in heights. The search marks bins where the smoothed slope
 * falls through zero, keeps those above a count threshold, then places the borders between
 * neighbours. Border placement needs the peaks in ascending bin order, so the filter and the sorts
 * are for a finished list. The list owns its peak array and the curves handed over to it.
 */
#include "analysis/texture/statistics/histogram_peaks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/texture/statistics/histogram.h"
#include "core/errors.h"
#include "core/fit/curve_peaks.h"
#include "core/fs/config_dirs.h"
#include "core/fs/replacing_file.h"
#include "core/hooks.h"
#include "core/map/map_statistics.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"

const char* const kRawHistogramFileName = "histo.txt";
const char* const kSmoothedHistogramFileName = "shisto.txt";

histoPeakList::~histoPeakList() { hi_clear_peak_list(this); }

// Leaves the keep flags as they are, so a caller's choice survives the clearing at the start of a
// search.
void hi_clear_peak_list(histoPeakList* list) {
  if (list->items) dm_free(list->items);
  list->items = nullptr;
  list->count = 0;
  dm_free_flt_pnt2_ary(&list->histogram);
  dm_free_flt_pnt2_ary(&list->peak_curve);
}

namespace {

// A diagnostic only: it goes to the log directory and is replaced whole, and a failure to write
// it does not fail the search. `first` is the index of bin 0 in the curve.
void write_debug_curve(const char* name, const char* announce, const flt_pnt2_ary& curve, int32_t first,
                       int32_t nbins) {
  const char* dir = tb_get_log_dir();
  const std::string path = std::string(dir ? dir : ".") + "/" + name;
  ReplacingFile f;
  if (!dir || f.open(path.c_str()) != 0) {
    tb_printf("Cannot create file %s\n", path.c_str());
    return;
  }
  tb_printf(announce, path.c_str());
  for (int32_t k = 0; k < nbins; ++k)
    std::fprintf(f.file(), "%12.0f  %12.0f\n", double(k), double(curve.items[first + k].y));
  if (f.commit(false) != 0) tb_printf("Cannot create file %s\n", path.c_str());
}

int find_peaks(const datamat* m, int32_t s, const double* threshold, int32_t expected, int32_t min_separation,
               int32_t bins, int32_t lowering, histoPeakList* out, int32_t debug, CurveOwner* histo,
               CurveOwner* peak_curve, bool* stopped) {
  int32_t n = 0;
  if (int err = mt_count_valid(m, nullptr, &n)) return err;
  if (debug) tb_printf("nvalidPts = %d\n", n);
  // By default about 100 valid points per bin and at least 127 bins: 1,000,000 points ask for
  // 10,000. The histogram call may lower the number, and the code after it must use the value
  // written back.
  int32_t nbins = bins >= 1 ? bins : std::max(127, n / 100);
  if (debug) tb_printf("Initial nBins = %d\n", nbins);
  if (int err = hi_histo_curve(m, &out->min, &out->max, nullptr, nullptr, &nbins, &histo->a)) return err;
  out->nbins = nbins;
  if (debug) {
    tb_printf("Final nBins = %d\n", nbins);
    write_debug_curve(kRawHistogramFileName, "Writing raw histogram to file %s\n", histo->a, 0, nbins);
  }
  // Widened first because max - min can exceed 32 bits. A map of one height gives spacing 0, but
  // also a single bin and so no crossing, and the search ends before dividing by the spacing.
  const double spacing = double(int64_t(out->max) - out->min) / nbins;
  out->spacing = spacing;
  const int32_t min = out->min;
  // Truncates before adding min so that negative heights round the same way as positive ones: with
  // min -100 and spacing 2.5, bin 3 gives 7 - 100 = -93.
  auto level = [&](int64_t k) { return static_cast<int32_t>(std::trunc(double(k) * spacing) + min); };
  std::vector<int32_t> count(static_cast<size_t>(nbins));
  for (int32_t k = 0; k < nbins; ++k) count[size_t(k)] = static_cast<int32_t>(histo->a.items[k].y);

  // The slope, with the window centred on each bin: s / 2 empty points in front, the rest behind.
  CurveOwner padded, slope;
  if (int err = padded.alloc(nbins + s)) return err;
  for (int32_t i = 0; i < nbins + s; ++i) padded.a.items[i] = {float(i), 0.0f};
  for (int32_t k = 0; k < nbins; ++k) padded.a.items[s / 2 + k].y = histo->a.items[k].y;
  if (int err = sm_profile_smooth(&padded.a, &slope.a, s)) return err;
  const flt_pnt2* sl = slope.a.items + s / 2;  // sl[k] belongs to bin k
  if (debug) write_debug_curve(kSmoothedHistogramFileName, "Writing smoothed histogram to file %s\n", slope.a, s / 2, nbins);

  if (int err = peak_curve->alloc(nbins + s)) return err;
  flt_pnt2* pc = peak_curve->a.items;
  for (int32_t i = 0; i < nbins + s; ++i) pc[i] = {float(i), 0.0f};
  int32_t crossings = 0;
  for (int32_t k = 1; k < nbins; ++k) {
    const float a = sl[k - 1].y, b = sl[k].y;
    // Slopes 2, 0, -1 match twice and may mark the same bin, so crossings is an upper bound on the
    // peaks and a sufficient size for the array.
    if ((a >= 0 && b < 0) || (a > 0 && b <= 0)) {
      // The crossing lies between two bins; the mark goes to the one with the higher raw count,
      // and to k on a tie.
      const int32_t at = histo->a.items[k - 1].y > histo->a.items[k].y ? k - 1 : k;
      pc[at].y = histo->a.items[at].y;
      ++crossings;
    }
  }
  // Without a crossing the search ends with nothing to hand back, the curves included.
  if (crossings == 0) {
    *stopped = true;
    return 0;
  }
  out->items = static_cast<histoPeak*>(dm_calloc(size_t(crossings), sizeof(histoPeak)));
  if (!out->items) return ERR_NO_MEM;

  const int64_t area = int64_t(m->window.width) * m->window.height;
  int32_t t = threshold ? static_cast<int32_t>(std::trunc(double(area) * *threshold)) : 0;
  if (debug) tb_printf("Initial minCountThreshold = %d\n", t);
  // A separation of 50 at spacing 20 becomes 2 bins. Both 0 and 1 merge nothing, since the next
  // mark is at least one bin away.
  const int32_t sep_bins =
      min_separation == 0 ? 0 : static_cast<int32_t>(std::trunc(std::max(double(min_separation) / spacing, 1.0)));
  int32_t npeaks = 0;
  // Each round rebuilds the list from its start with a threshold about a quarter lower, such as
  // 314, 236, 177, until enough peaks are found or it is 4 or less. Above 4 the quarter is at
  // least 1, so the loop ends.
  for (int32_t u = 0;; ++u) {
    if (u > 0) {
      t -= t / 4;
      if (debug) tb_printf("Lowering threshold: %d\t\t %d\n", u, t);
    }
    npeaks = 0;
    for (int32_t k = 0; k < nbins; ++k) {
      const float c = pc[k].y;
      if (c == 0 || !(c > float(t))) continue;
      const int32_t ci = static_cast<int32_t>(c);
      histoPeak* cur = npeaks > 0 ? &out->items[npeaks - 1] : nullptr;
      // Too close to the last peak, so the higher of the two survives. Its valley_lo_bin now only
      // tells the valley search on its left where to stop.
      if (cur && k - cur->bin < sep_bins) {
        cur->valley_lo_bin = cur->bin;
        cur->valley_hi_bin = k;
        if (ci > cur->count) {
          cur->count = ci;
          cur->bin = k;
          cur->level = level(k);
        }
      } else {
        histoPeak& p = out->items[npeaks++];
        p = histoPeak{};
        p.bin = k;
        p.level = level(k);
        p.count = ci;
        p.valley_lo_bin = p.valley_hi_bin = k;
      }
    }
    if (!(t > 4 && npeaks < expected && lowering == 1)) break;
  }
  if (debug) {
    tb_printf("Final minCountThreshold = %d\n", t);
    tb_printf("npeaks = %d\n", npeaks);
  }
  out->count = npeaks;
  if (npeaks == 0) return 0;

  histoPeak* pk = out->items;
  auto lowest = [&](int32_t a, int32_t b) {  // first bin of the smallest count in a..b
    int32_t at = a;
    for (int32_t k = a + 1; k <= b; ++k)
      if (count[size_t(k)] < count[size_t(at)]) at = k;
    return at;
  };
  auto sum = [&](int32_t a, int32_t b) {
    int64_t s = 0;
    for (int32_t k = std::max(a, 0); k <= b && k < nbins; ++k) s += count[size_t(k)];
    return static_cast<int32_t>(s);
  };
  pk[0].valley_lo_bin = pk[0].valley_lo_bin > 0 ? lowest(0, pk[0].valley_lo_bin - 1) : 0;
  for (int32_t i = 0; i + 1 < npeaks; ++i) {
    // Reads the next peak's valley_lo_bin before it is replaced below. The lowest bin goes to the
    // left peak and the next valley starts one bin later, so neighbours share no bin.
    const int32_t v = lowest(pk[i].bin, pk[i + 1].valley_lo_bin);
    pk[i].valley_hi_bin = v;
    pk[i + 1].valley_lo_bin = v + 1;
  }
  pk[npeaks - 1].valley_hi_bin = nbins - 1;
  for (int32_t i = 0; i < npeaks; ++i) {
    histoPeak& p = pk[i];
    p.valley_lo_level = level(p.valley_lo_bin);
    p.valley_hi_level = i + 1 == npeaks ? out->max : level(p.valley_hi_bin);
    p.valley_points = sum(p.valley_lo_bin, p.valley_hi_bin);

    const int32_t h = p.count / 2;
    int64_t half = 0;
    p.half_lo_bin = p.bin;
    p.half_lo_level = p.level;
    // Walks left from the peak bin, itself included, while counts reach half the peak's; a count
    // of 101 gives 50. The second loop adds the bins to the right.
    for (int32_t k = p.bin; k >= 0 && k >= p.valley_lo_bin && count[size_t(k)] >= h; --k) {
      p.half_lo_bin = k;
      p.half_lo_level = level(k);
      half += count[size_t(k)];
    }
    p.half_hi_bin = p.half_lo_bin;
    p.half_hi_level = p.half_lo_level + static_cast<int32_t>(std::trunc(spacing));
    for (int32_t k = p.bin + 1; k < p.valley_hi_bin && count[size_t(k)] >= h; ++k) {
      p.half_hi_bin = k;
      p.half_hi_level = level(k);
      half += count[size_t(k)];
    }
    p.half_points = static_cast<int32_t>(half);
  }
  pk[0].mid_lo_level = out->min;
  pk[0].mid_lo_bin = 0;
  for (int32_t i = 0; i + 1 < npeaks; ++i) {
    // Bins 10 and 21 meet at 15 and the next range starts at 16. Unlike the valleys, these ranges
    // together cover the histogram from bin 0 to the last.
    const int32_t c = (pk[i].bin + pk[i + 1].bin) / 2;
    pk[i].mid_hi_bin = c;
    pk[i].mid_hi_level = level(c);
    pk[i + 1].mid_lo_bin = c + 1;
    // One height above the left neighbour's mid_hi_level, so the heights join without a gap even
    // where a bin spans several.
    pk[i + 1].mid_lo_level = static_cast<int32_t>(std::trunc(double(c) * spacing + 1) + min);
  }
  pk[npeaks - 1].mid_hi_level = out->max;
  pk[npeaks - 1].mid_hi_bin = nbins - 1;
  for (int32_t i = 0; i < npeaks; ++i) pk[i].mid_points = sum(pk[i].mid_lo_bin, pk[i].mid_hi_bin);
  return 0;
}

}  // namespace

int hi_get_peak_list(const datamat* m, int32_t smoothing, const double* threshold, int32_t expected,
                     int32_t min_separation, int32_t bins, int32_t lowering, histoPeakList* out, int32_t debug) {
  if (debug) {
    tb_printf("Begin hi_get_peak_list\n");
    tb_printf("smoothingSize     = %d\n", smoothing);
    if (threshold) tb_printf("thresholdPercent  = %g\n", *threshold);
    tb_printf("expectedPeakCount = %d\n", expected);
    tb_printf("histogramNBins    = %d\n", bins);
  }
  if (!m || !m->matrix || !out || smoothing < 1 || smoothing % 2 == 0) {
    if (out) hi_clear_peak_list(out);
    return ERR_INVALID_PARAM;
  }
  hi_clear_peak_list(out);
  CurveOwner histo, peak_curve;
  bool stopped = false;
  const int err = find_peaks(m, smoothing, threshold, expected, min_separation, bins, lowering, out, debug, &histo,
                             &peak_curve, &stopped);
  // The list's min and max are already set here, so a caller can still use the map's range.
  if (stopped) return 0;
  if (err) {
    hi_clear_peak_list(out);
    return err;
  }
  // The list's own curve was emptied above, so the swap hands over ownership without losing one.
  if (out->keep_histogram == 1) std::swap(out->histogram, histo.a);
  if (out->keep_peak_curve == 1) std::swap(out->peak_curve, peak_curve.a);
  if (debug) tb_printf("End hi_get_peak_list\n");
  return 0;
}

// Keeps the order, and a peak with exactly min_points stays. The ranges of the remaining peaks are
// not widened over the removed ones.
void hi_remove_small_peaks(histoPeakList* list, int32_t min_points) {
  histoPeak* end = std::remove_if(list->items, list->items + list->count,
                                  [&](const histoPeak& p) { return p.mid_points < min_points; });
  list->count = static_cast<int32_t>(end - list->items);
}

void hi_sort_peaks_by_level(histoPeakList* list) {
  std::sort(list->items, list->items + list->count,
            [](const histoPeak& a, const histoPeak& b) { return a.level > b.level; });
}

// Gives the valley range of the highest peak for focus_surface 0, or of the one with the most
// valley points for 1. With fewer than two peaks it gives the map's whole range, whatever
// focus_surface is. If the search fails, lo and hi are not written.
int hi_focus_surface_range(const datamat* m, int32_t expected, int32_t focus_surface, int32_t debug, int32_t* npeaks,
                           int32_t* lo, int32_t* hi) {
  *npeaks = 0;
  histoPeakList peaks;
  const double threshold = 0.0003;
  if (int e = hi_get_peak_list(m, 11, &threshold, expected, 0, 0, 1, &peaks, debug)) return e;
  *npeaks = peaks.count;
  *lo = peaks.min, *hi = peaks.max;
  if (peaks.count < 2) return 0;
  if (focus_surface == 0) hi_sort_peaks_by_level(&peaks);
  else if (focus_surface == 1) hi_sort_peaks_by_size(&peaks);
  else return ERR_INVALID_PARAM;
  *lo = peaks.items[0].valley_lo_level, *hi = peaks.items[0].valley_hi_level;
  return 0;
}

void hi_sort_peaks_by_size(histoPeakList* list) {
  std::sort(list->items, list->items + list->count,
            [](const histoPeak& a, const histoPeak& b) { return a.valley_points > b.valley_points; });
}
