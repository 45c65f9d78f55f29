// A working map of the slider analyses: empty until allocated, released on every way out.
#pragma once

#include "core/record_alloc.h"
#include "core/records.h"

struct WorkMap {
  datamat m;
  WorkMap() { dm_init_data(&m); }
  // With a window and no storage yet (dm_alloc_data gives it).
  explicit WorkMap(const windowInfo& w) : WorkMap() { m.window = w; }
  ~WorkMap() { dm_free_data(&m); }
  WorkMap(const WorkMap&) = delete;
  WorkMap& operator=(const WorkMap&) = delete;
};
