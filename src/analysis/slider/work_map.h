// A working map of the slider analyses: empty until allocated, released on every way out.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/record_alloc.h"
#include "core/records.h"

struct SliderWorkMap {
  datamat m;
  SliderWorkMap() { dm_init_data(&m); }
  // With a window and no storage yet (dm_alloc_data gives it).
  explicit SliderWorkMap(const windowInfo& w) : SliderWorkMap() { m.window = w; }
  ~SliderWorkMap() { dm_free_data(&m); }
  SliderWorkMap(const SliderWorkMap&) = delete;
  SliderWorkMap& operator=(const SliderWorkMap&) = delete;
};

// dst takes the window w (keeping a larger buffer), without data but for the points of src where
// the region map holds one of the ids (exact match).
[[nodiscard]] int slider_region_copy(const datamat* src, const shortmat* regions, const windowInfo& w,
                                     std::initializer_list<int16_t> ids, datamat* dst);
