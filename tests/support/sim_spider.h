// The simulated analysis plug-in as the tests see it from outside: the counts per fringe of its
// last call, read through the loader without loading it.
#pragma once

#include <dlfcn.h>

#include <cstdint>

#include "test_data.h"

// The counts per fringe the simulated plug-in was last called with; -1 when it is not loaded.
inline int32_t sim_spider_last_counts() {
  void* h = dlopen(TS_SIM_SPIDER, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return -1;
  auto fn = reinterpret_cast<int32_t (*)()>(dlsym(h, "SimSpiderLastCounts"));
  const int32_t c = fn ? fn() : -1;
  dlclose(h);
  return c;
}
