// A working map of the slider analyses: empty until allocated, released on every way out.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/map/map_statistics.h"
#include "core/map/matrix_copy.h"
#include "core/map/matrix_fill.h"
#include "core/map/matrix_resize.h"
#include "core/phase_connect/region_list.h"
#include "core/record_alloc.h"
#include "core/record_owner.h"
#include "core/records.h"

using SliderWorkMap = DataOwner;

// A region-id map with its list of regions, released on every way out.
struct SliderRegions {
  shortmat s;
  regionList list{};
  SliderRegions() { dm_init_short(&s); }
  explicit SliderRegions(const windowInfo& w) : SliderRegions() { s.window = w; }
  ~SliderRegions() {
    region_list_empty(&list);
    dm_free_short(&s);
  }
  SliderRegions(const SliderRegions&) = delete;
  SliderRegions& operator=(const SliderRegions&) = delete;
  // Storage for the window, every point `fill`.
  int allocate(int16_t fill) {
    if (int err = dm_alloc_short(&s)) return err;
    mt_fill_short(&s, fill);
    return 0;
  }
};

// dst takes the window w (keeping a larger buffer), without data but for the points of src where
// the region map holds one of the ids (exact match).
[[nodiscard]] int slider_region_copy(const datamat* src, const shortmat* regions, const windowInfo& w,
                                     std::initializer_list<int16_t> ids, datamat* dst);

inline windowInfo slider_window(int x, int y, int w, int h) {
  return windowInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
}

// The valid points of the map in w (null: its own window); 0 after an error.
inline int32_t slider_count(const datamat* m, const windowInfo* w = nullptr) {
  int32_t n = 0;
  return mt_count_valid(m, w, &n) ? 0 : n;
}

// out takes the window w (inside the map's) with the map's data there.
[[nodiscard]] inline int slider_part_of(const datamat* m, const windowInfo& w, datamat* out) {
  if (int err = dm_resize_data(out, &w, 1)) return err;
  return mt_copy_window(m, &w, out, &w);
}
