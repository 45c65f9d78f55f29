// The simulated register bus as the tests drive it, from the copy the register access loads.
#pragma once
#include <dlfcn.h>

#include <cstdint>
#include <type_traits>

#include "instrument/boards/register_access.h"
#include "sim/sim_world.h"
#include "test_data.h"

// Loads the simulated bus library, binds its exported functions to typed pointers and points the
// register access at the same path until destruction. Tests set up channels, failures and traces
// through those pointers. If the load fails, the constructor returns early: every pointer stays
// null and the register access is not redirected.
struct SimRegBus {
  void* handle = nullptr;
  void (*reset)() = nullptr;
  void (*add_qedmi)(int) = nullptr;
  void (*set_channel)(int, int, const SimGauge*) = nullptr;
  void (*set_status)(int, int, uint8_t, int16_t) = nullptr;
  void (*fail)(int, int, int32_t) = nullptr;
  void (*attach_world)(SimWorld*, SimClock*) = nullptr;
  const char* (*trace)() = nullptr;
  void (*clear_trace)() = nullptr;
  int (*open_count)() = nullptr;
  void (*add_tarn)(int) = nullptr;
  void (*tarn_set)(int, const char*, int) = nullptr;
  int (*tarn_get)(int, const char*) = nullptr;
  int (*tarn_word)(int, int) = nullptr;
  SimRegBus() {
    handle = dlopen(TS_SIM_REGBUS, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    // The field's own type supplies the cast, with decay_t stripping the reference from decltype.
    auto sym = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(handle, name));
    };
    sym(reset, "SimRegBusReset"), sym(add_qedmi, "SimRegBusAddQedmi"), sym(set_channel, "SimRegBusSetChannel");
    sym(set_status, "SimRegBusSetStatus"), sym(fail, "SimRegBusFail"), sym(attach_world, "SimRegBusAttachWorld");
    sym(trace, "SimRegBusTrace"), sym(clear_trace, "SimRegBusClearTrace"), sym(open_count, "SimRegBusOpenCount");
    sym(add_tarn, "SimRegBusAddTarn"), sym(tarn_set, "SimRegBusTarnSet"), sym(tarn_get, "SimRegBusTarnGet");
    sym(tarn_word, "SimRegBusTarnWord");
    // dlopen can return an already loaded copy, so state from an earlier user is cleared first.
    reset();
    rtio_set_bus_library(TS_SIM_REGBUS);
  }
  ~SimRegBus() {
    // Detached before dlclose, which may unmap the library.
    rtio_set_bus_library(nullptr);
    if (handle) reset(), dlclose(handle);
  }
};
