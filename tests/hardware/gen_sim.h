// The simulated SCPI waveform generator as the tests drive it: its "SimGpib*" knobs looked up from
// the loaded copy the program binds.
#pragma once
#include <dlfcn.h>

#include <type_traits>
#include "test_data.h"

struct GenSim {
  void* handle = dlopen(TS_SIM_GPIB, RTLD_NOW | RTLD_LOCAL);
  void (*reset)(int, const char*) = nullptr;
  void (*queue_error)(const char*) = nullptr;
  void (*stuck)(const char*) = nullptr;
  void (*state)(char*, double*, double*, double*, int*) = nullptr;
  const char* (*log)() = nullptr;
  GenSim() {
    auto sym = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(handle, name));
    };
    sym(reset, "SimGpibReset"), sym(queue_error, "SimGpibQueueError"), sym(stuck, "SimGpibSetStuckError");
    sym(state, "SimGpibState"), sym(log, "SimGpibLog");
  }
  ~GenSim() { dlclose(handle); }
};
