#include "cells/testref/area_segmentation.h"

#include <algorithm>
#include <iterator>

#include "analysis/texture/statistics/histogram_peaks.h"
#include "cells/testref/segmentation.h"
#include "analysis/texture/fits/poly4_surface.h"
#include "core/errors.h"
#include "core/fit/surface_remove.h"
#include "core/map/data_window.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_trim.h"
#include "core/phase_connect/phase_connect.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/region/mask_apply.h"
#include "core/region/region_ops.h"
#include "core/window.h"

void SegAreas::clear_flags() {
  ref_valid = 0;
  ref_done = 0;
  removed_set = 0;
  fits_valid = 0;
  peaks_found = 0;
  bins_used = 0;
  for (auto& l : levels) l[0] = l[1] = kNoData;
  std::fill(std::begin(test_valid), std::end(test_valid), 0);
  std::fill(std::begin(test_segmented), std::end(test_segmented), 0);
}

namespace {

struct RegionListOwner {
  regionList list{};
  ~RegionListOwner() { region_list_empty(&list); }
};

// dst becomes a copy of src's window and values; a src without storage releases dst.
int copy_area(const datamat* src, datamat* dst) {
  if (!src->matrix) {
    dm_free_data(dst);
    return 0;
  }
  if (int err = dm_resize_data(dst, &src->window, 1)) return err;
  return mt_copy(src, dst);
}

// dst gets window w and the values of src under it.
int extract_area(const datamat* src, const windowInfo& w, datamat* dst) {
  if (int err = dm_resize_data(dst, &w, 1)) return err;
  return mt_extract(src, dst);
}

// TR: the source under w, trimmed, reconnected and filtered as asked; a refusal of the filter is
// its message. Pass counts and area sizes have no upper bound where they are entered; beyond the
// map's extent they change nothing more, so they are held to it here.
int prepare_tr(const SegAreaParams& p, const datamat* source, const windowInfo& w, datamat* tr, int32_t* message) {
  if (int err = extract_area(source, w, tr)) return err;
  const int32_t side = std::max<int32_t>(w.width, w.height);
  if (p.trim_count > 0)
    if (int err = mt_trim_data_mode(tr, nullptr, std::min(p.trim_count, side), p.trim_outside)) return err;
  if (p.min_area_size > 0) {
    const int64_t points = int64_t(w.width) * w.height;
    (void)cn_reconnect(tr, nullptr, static_cast<int32_t>(std::min<int64_t>(p.min_area_size, points + 1)));
  }
  if (p.filter) *message = p.filter(tr);
  return 0;
}

// Test n's area from its data file: -2 when it names none, 0 loaded, 1 loaded and cut by masks
// of its own (the area valid in both), else the message that ends the division.
int32_t area_from_file(const SegAreaParams& p, int n, SegAreas* a) {
  if (!p.test_file) return -2;
  const int32_t answer = p.test_file(n + 1, &a->test[n].m);
  if (answer == 0 || answer == 1) a->test_valid[n] = 1;
  return answer;
}

// The window of the source's valid points inside w.
int narrow_to_data(const datamat* source, windowInfo* w) {
  const windowInfo within = *w;
  return mt_find_data_window(source, &within, w);
}

int divide_editor(const SegAreaParams& p, const datamat* source, const windowInfo& data_window,
                  const SegEditorMasks& e, SegAreas* a, int32_t* message) {
  if (!e.present) {
    *message = SEG_MSG_NO_MASK_EDITOR;
    return 0;
  }
  int32_t use_test = 0, apply_test = 0, use_ref = 0, apply_ref = 0;
  windowInfo test_w{}, ref_w{};
  if (int err = seg_test_mask_window(e.test, &use_test, &apply_test, &data_window, &test_w, message); err || *message)
    return err;
  if (int err = narrow_to_data(source, &test_w)) return err;
  if (int err = seg_ref_mask_window(e.reference, &use_ref, &apply_ref, &data_window, &ref_w, message); err || *message)
    return err;
  if (int err = narrow_to_data(source, &ref_w)) return err;
  windowInfo tr_w = test_w;
  if (e.reference) {
    if (!e.test) {
      *message = SEG_MSG_TEST_MASK_REQUIRED;
      return 0;
    }
    wn_union(&test_w, &ref_w, &tr_w);
  }
  if (int err = prepare_tr(p, source, tr_w, &a->tr.m, message); err || *message) return err;
  datamat* t1 = &a->test[0].m;
  if (use_test) {
    if (int err = extract_area(&a->tr.m, test_w, t1)) return err;
    if (apply_test)
      if (int err = mt_mask_data(e.test, t1)) return err;
    a->test_segmented[0] = 1;
  } else if (int err = copy_area(&a->tr.m, t1)) {
    return err;
  }
  a->test_valid[0] = 1;
  datamat* r = &a->ref.m;
  if (use_ref) {
    if (int err = extract_area(&a->tr.m, ref_w, r)) return err;
    if (apply_ref)
      if (int err = mt_mask_data(e.reference, r)) return err;
    a->ref_valid = 1;
  } else {
    dm_free_data(r);
  }
  for (int n = 1; n < 5; ++n) {
    datamat* t = &a->test[n].m;
    if (const int32_t file = area_from_file(p, n, a); file != -2) {
      if (file != 0 && file != 1) {
        *message = file;
        return 0;
      }
      a->test_segmented[n] = 1;
      if (file == 1) continue;
      // Without masks of its own the file's map is cut by the editor's.
      if (use_test)
        if (int err = mt_mask_data(e.test, t)) return err;
      if (use_ref)
        if (int err = mt_mask_data(e.reference, t)) return err;
      continue;
    }
    int err = 0;
    switch (p.test_peak[n]) {
      case SEG_PEAK_UNUSED: dm_free_data(t); break;
      case 1:
        if (a->ref_valid)
          err = copy_area(r, t);
        else
          dm_free_data(t);
        break;
      case 2: err = copy_area(t1, t); break;
      case SEG_PEAK_SOURCE_COPY: err = copy_area(source, t); break;
      default: err = seg_merge_areas(r, t1, t);
    }
    if (err) return err;
    a->test_valid[n] = t->matrix != nullptr;
    a->test_segmented[n] = a->test_valid[n];
  }
  return 0;
}

// The area of one island: its bounding window with TR's values where the region map holds its id.
int island_area(const SegAreas& a, const shortmat& regions, const regionInfo& island, datamat* dst) {
  const windowInfo w{island.xmin, island.ymin, static_cast<int16_t>(island.xmax - island.xmin + 1),
                     static_cast<int16_t>(island.ymax - island.ymin + 1)};
  if (int err = dm_resize_data(dst, &w, 1)) return err;
  mt_fill(dst, kNoData);
  return mt_copy_region_data(&a.tr.m, nullptr, &regions, static_cast<int16_t>(island.region), MT_MATCH_EQUAL, dst);
}

int divide_islands(const SegAreaParams& p, const datamat* source, const windowInfo& data_window, SegAreas* a,
                   int32_t* message) {
  if (int err = prepare_tr(p, source, data_window, &a->tr.m, message); err || *message) return err;
  // Both the region map's allocation and the search are checked: a region map without storage
  // would otherwise be read below.
  ShortOwner regions(a->tr.m.window);
  if (int err = regions.alloc()) return err;
  RegionListOwner found;
  if (int err = cn_find_regions_min7(&a->tr.m, 1, &found.list, &regions.m)) return err;
  const int32_t count = found.list.count;
  if (count < 1) return ERR_NOT_ENOUGH_DATA;
  if (p.ref_peak > count) {
    *message = SEG_MSG_TOO_FEW_PEAKS;
    return 0;
  }
  auto take = [&](int32_t peak, datamat* dst) {
    return peak >= 1 && peak <= count ? island_area(*a, regions.m, found.list.items[peak - 1], dst)
                                      : copy_area(&a->tr.m, dst);
  };
  if (int err = take(p.ref_peak, &a->ref.m)) return err;
  a->ref_valid = 1;
  for (int n = 0; n < 5; ++n) {
    datamat* t = &a->test[n].m;
    if (n > 0 && p.test_peak[n] == SEG_PEAK_UNUSED) {
      dm_free_data(t);
      continue;
    }
    if (int err = take(p.test_peak[n], t)) return err;
    a->test_valid[n] = 1;
    a->test_segmented[n] = 1;
  }
  return 0;
}

// The surface taken off the histogram map before its levels are searched.
int remove_for_histogram(int32_t key, datamat* h) {
  switch (key) {
    case 1:
      if (u_fit_remove(h, 4, nullptr) == 0) return 0;
      return u_fit_remove(h, 1, nullptr);
    case 2:
    case 3:
    case 4: return u_fit_remove(h, key - 1, nullptr);
    case 5: {
      poly4Info fit{};
      if (int err = fi_poly4_surface(h, &h->window, &fit)) return err;
      return poly4_surface_remove(h, &h->window, &fit);
    }
    default: return 0;
  }
}

// The area of TR where keep(level) holds for the valid levels of the histogram map h (TR's
// window): its bounding window, TR's values there and no value elsewhere. One pass finds the
// window, one fills the area.
template <class Keep>
int band_area(const datamat* tr, const datamat* h, Keep keep, datamat* dst) {
  const windowInfo& w = h->window;
  int x0 = w.width, y0 = w.height, x1 = -1, y1 = -1;
  auto kept = [&](int32_t v) { return v < kNoDataMin && keep(v); };
  for (int y = 0; y < w.height; ++y) {
    // From each end to the first kept point: a band is mostly one region, so the scans are short.
    const int32_t* row = h->matrix + int64_t(y) * w.width;
    int first = 0;
    while (first < w.width && !kept(row[first])) ++first;
    if (first == w.width) continue;
    int last = w.width - 1;
    while (!kept(row[last])) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) return ERR_ALL_BAD_DATA;
  const windowInfo box{static_cast<int16_t>(w.x + x0), static_cast<int16_t>(w.y + y0),
                       static_cast<int16_t>(x1 - x0 + 1), static_cast<int16_t>(y1 - y0 + 1)};
  if (int err = dm_resize_data(dst, &box, 1)) return err;
  for (int y = 0; y < box.height; ++y) {
    const int64_t at = int64_t(y0 + y) * w.width + x0;
    const int32_t* lv = h->matrix + at;
    const int32_t* tv = tr->matrix + at;
    int32_t* out = dst->matrix + int64_t(y) * box.width;
    for (int x = 0; x < box.width; ++x) out[x] = kept(lv[x]) ? tv[x] : kNoData;
  }
  return 0;
}

// The part of TR whose histogram-map levels fall in (or, unfilled, outside) the band; work is
// scratch. The band's bounds are those of seg_clip_levels: inclusive, either one open.
int area_by_levels(const datamat* tr, const datamat* h, int32_t fill, const int32_t band[2], DataOwner* work,
                   datamat* dst) {
  const int32_t lo = band[0], hi = band[1];
  const bool same_window = tr->window.x == h->window.x && tr->window.y == h->window.y &&
                           tr->window.width == h->window.width && tr->window.height == h->window.height;
  if (fill != SEG_MASK_FILL_NO_HOLES && same_window) {
    if (lo == kNoData && hi == kNoData) return band_area(tr, h, [](int32_t) { return true; }, dst);
    const bool lo_open = lo >= kNoDataMin, hi_open = hi >= kNoDataMin;
    if ((lo_open && hi_open) || (!lo_open && !hi_open && lo >= hi)) return ERR_PARAM_OUT_OF_RANGE;
    if (fill == SEG_MASK_FILL) {
      if (lo_open) return band_area(tr, h, [hi](int32_t v) { return v <= hi; }, dst);
      if (hi_open) return band_area(tr, h, [lo](int32_t v) { return v >= lo; }, dst);
      return band_area(tr, h, [lo, hi](int32_t v) { return v >= lo && v <= hi; }, dst);
    }
    if (lo_open) return band_area(tr, h, [hi](int32_t v) { return v >= hi; }, dst);
    if (hi_open) return band_area(tr, h, [lo](int32_t v) { return v <= lo; }, dst);
    return band_area(tr, h, [lo, hi](int32_t v) { return v < lo || v > hi; }, dst);
  }
  // With the holes the kept points enclose, through the clip itself.
  if (int err = copy_area(h, &work->m)) return err;
  if (int err = seg_clip_levels(&work->m, fill, lo, hi)) return err;
  windowInfo w{};
  if (int err = mt_find_data_window(&work->m, nullptr, &w)) return err;
  if (int err = extract_area(tr, w, dst)) return err;
  return mt_invalidate_where_invalid(dst, &work->m);
}

int divide_histogram(const SegAreaParams& p, const datamat* source, const windowInfo& data_window, SegAreas* a,
                     int32_t* message) {
  datamat* tr = &a->tr.m;
  if (int err = prepare_tr(p, source, data_window, tr, message); err || *message) return err;
  DataOwner& h = a->histogram;
  if (p.histogram_data == 1) {
    if (!p.intensity || !p.intensity->matrix) return ERR_NOT_IMPLEMENTED;
    if (int err = dm_resize_data(&h.m, &tr->window, 1)) return err;
    mt_fill(&h.m, kNoData);
    if (int err = mt_extract(p.intensity, &h.m)) return err;
    if (int err = mt_invalidate_where_invalid(&h.m, tr)) return err;
  } else if (int err = copy_area(tr, &h.m)) {
    return err;
  }
  if (int err = remove_for_histogram(p.histogram_remove, &h.m)) return err;
  const int32_t separation = p.histogram_data == 0   ? p.min_peak_separation
                             : p.histogram_data == 1 ? p.min_intensity_peak_separation
                                                     : 0;
  // The bins have no upper bound where they are entered; more bins than points tell nothing more
  // and would only cost memory over a wide range of levels.
  const int64_t points = std::max<int64_t>(int64_t(h.m.window.width) * h.m.window.height, 127);
  const int32_t bins = static_cast<int32_t>(std::min<int64_t>(p.histogram_bins, points));
  histoPeakList peaks;
  if (int err = hi_get_peak_list(&h.m, p.histogram_window, &p.histogram_threshold, p.expected_peaks, separation,
                                 bins, 1, &peaks, 0))
    return err;
  a->peaks_found = peaks.count;
  a->bins_used = peaks.nbins;
  if (p.min_peak_points > 0) hi_remove_small_peaks(&peaks, p.min_peak_points);
  hi_sort_peaks_by_level(&peaks);
  const int32_t count = peaks.count;
  const int32_t peak_of[6] = {p.ref_peak, p.test_peak[0], p.test_peak[1], p.test_peak[2], p.test_peak[3],
                              p.test_peak[4]};
  if (std::any_of(peak_of, peak_of + 6, [&](int32_t n) { return n > count; })) {
    *message = SEG_MSG_TOO_FEW_PEAKS;
    return 0;
  }
  auto peak = [&](int i) -> const histoPeak& { return peaks.items[peak_of[i] - 1]; };
  auto given = [&](int i) {
    a->levels[i][0] = p.levels[i][0];
    a->levels[i][1] = p.levels[i][1];
    return a->levels[i][0] < a->levels[i][1];
  };
  for (int i = 0; i < 6; ++i) {
    const bool used = peak_of[i] >= 1;
    switch (p.mode) {
      case SEG_MODE_PEAKS_MIDPOINT:
      case SEG_MODE_PEAKS_FWHM:
        if (used) {
          const bool mid = p.mode == SEG_MODE_PEAKS_MIDPOINT;
          a->levels[i][0] = mid ? peak(i).mid_lo_level : peak(i).half_lo_level;
          a->levels[i][1] = mid ? peak(i).mid_hi_level : peak(i).half_hi_level;
        }
        break;
      case SEG_MODE_PEAKS_RELATIVE:
        // The reference band is always checked, so a reference without a peak is refused.
        if (used || i == 0) {
          if (!(used ? given(i) : false)) {
            *message = i == 0 ? SEG_MSG_IMPROPER_REF_LEVELS : SEG_MSG_IMPROPER_TEST_LEVELS;
            return 0;
          }
          a->levels[i][0] += peak(i).level;
          a->levels[i][1] += peak(i).level;
        }
        break;
      default:
        if (used && !given(i)) {
          *message = i == 0 ? SEG_MSG_IMPROPER_REF_LEVELS : SEG_MSG_IMPROPER_TEST_LEVELS;
          return 0;
        }
    }
  }
  auto take = [&](int i, datamat* dst) {
    return peak_of[i] >= 1 ? area_by_levels(tr, &h.m, p.fill[i], a->levels[i], &a->work, dst) : copy_area(tr, dst);
  };
  if (int err = take(0, &a->ref.m)) return err;
  a->ref_valid = 1;
  if (int err = take(1, &a->test[0].m)) return err;
  a->test_valid[0] = a->test_segmented[0] = 1;
  for (int n = 1; n < 5; ++n) {
    datamat* t = &a->test[n].m;
    if (const int32_t file = area_from_file(p, n, a); file != -2) {
      if (file != 0 && file != 1) {
        *message = file;
        return 0;
      }
      continue;
    }
    if (p.test_peak[n] == SEG_PEAK_UNUSED) {
      dm_free_data(t);
      continue;
    }
    if (int err = take(n + 1, t)) return err;
    a->test_valid[n] = 1;
    a->test_segmented[n] = p.test_peak[n] >= 1;
  }
  return 0;
}

}  // namespace

int seg_divide_areas(const SegAreaParams& p, const datamat* source, const SegEditorMasks& editor, SegAreas* a,
                     int32_t* message) {
  *message = 0;
  a->clear_flags();
  if (!source || !source->matrix) return ERR_INVALID_PARAM;
  int err = 0;
  windowInfo data_window{};
  if (p.mode != SEG_MODE_EDITOR &&
      std::any_of(p.test_peak + 1, p.test_peak + 5, [](int32_t n) { return n == SEG_PEAK_SOURCE_COPY; }))
    *message = SEG_MSG_PEAK_NUM_INCOMPATIBLE;
  else if ((err = mt_find_data_window(source, nullptr, &data_window)) == 0)
    switch (p.mode) {
      case SEG_MODE_EDITOR: err = divide_editor(p, source, data_window, editor, a, message); break;
      case SEG_MODE_ISLANDS: err = divide_islands(p, source, data_window, a, message); break;
      case SEG_MODE_HISTOGRAM:
      case SEG_MODE_PEAKS_MIDPOINT:
      case SEG_MODE_PEAKS_RELATIVE:
      case SEG_MODE_PEAKS_FWHM: err = divide_histogram(p, source, data_window, a, message); break;
      default: err = ERR_INVALID_PARAM;
    }
  if (err || *message) a->clear_flags();
  return err;
}
