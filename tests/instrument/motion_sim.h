// The simulated motion-wrapper library as the tests drive it, in the simulation's own time: the
// waits of the motion layer advance the clock, and an abort can be scripted after a number of
// abort checks.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "platform/win/dev_event.h"
#include "instrument/motion/drivers/tsx_driver.h"
#include "instrument/motion/motion.h"
#include "sim/sim_world.h"
#include "test_data.h"

namespace motion_sim {

// Seconds of simulated time: sleep_ms adds to it and clock_now returns it, so a wait of 250 ms
// moves it by 0.25 with no real delay.
inline std::atomic<double> g_now{0};
inline std::atomic<int> g_flushes{0};
inline int g_abort_after = -1;  // abort at this abort check (counting from 1); -1 never
inline int g_abort_checks = 0;

inline double clock_now() { return g_now.load(); }
inline void sleep_ms(int32_t ms) {
  g_now.store(g_now.load() + ms / 1000.0);
  std::this_thread::yield();
}
// The count goes up before the comparison, so the first check is number 1. Equality makes one
// check alone report the abort, and -1 is not reached by a counter that starts at 0.
inline int check_abort(void*) { return ++g_abort_checks == g_abort_after ? 1 : 0; }
inline void flush_events() { ++g_flushes; }

}  // namespace motion_sim

struct SimMotion {
  void* handle = nullptr;
  void (*reset)() = nullptr;
  void (*set_clock)(double (*)()) = nullptr;
  void (*attach_world)(SimWorld*) = nullptr;
  int (*control)(const char*, int, double) = nullptr;
  double (*position)(int) = nullptr;
  int (*joystick)(int) = nullptr;
  int (*open)() = nullptr;
  const char* (*log)() = nullptr;
  void (*clear_log)() = nullptr;

  // Member initialisers run before the constructor body, so these four hold the hooks that were in
  // force before the body replaces them.
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  double (*saved_clock)() = inst_clock_sec;
  tb_check_abort_fn saved_abort = tb_check_abort;
  tb_flush_events_fn saved_flush = tb_flush_events;

  // If the library can't be loaded, handle and the function pointers stay null and no hook is
  // replaced; a test must check handle before it calls through them.
  SimMotion() {
    handle = dlopen(TS_SIM_MOTION, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    // decltype(fn) is a reference to the pointer member; decay_t strips the reference to give the
    // type the cast needs.
    auto sym = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(handle, name)); };
    sym(reset, "SimMwiReset"), sym(set_clock, "SimMwiSetClock"), sym(attach_world, "SimMwiAttachWorld");
    sym(control, "SimMwiControl"), sym(position, "SimMwiPosition"), sym(joystick, "SimMwiJoystick");
    sym(open, "SimMwiOpen"), sym(log, "SimMwiLog"), sym(clear_log, "SimMwiClearLog");
    reset();
    motion_sim::g_now = 0, motion_sim::g_flushes = 0;
    motion_sim::g_abort_after = -1, motion_sim::g_abort_checks = 0;
    set_clock(motion_sim::clock_now);
    inst_sleep_ms = motion_sim::sleep_ms;
    inst_clock_sec = motion_sim::clock_now;
    tb_check_abort = motion_sim::check_abort;
    tb_flush_events = motion_sim::flush_events;
    mc_tsx_set_library(TS_SIM_MOTION);
  }
  ~SimMotion() {
    inst_sleep_ms = saved_sleep;
    inst_clock_sec = saved_clock;
    tb_check_abort = saved_abort;
    tb_flush_events = saved_flush;
    if (handle) {
      // These calls run code inside the library, so they must come before dlclose.
      set_clock(nullptr);
      reset();
      dlclose(handle);
    }
    mc_tsx_set_library(nullptr);
  }
  SimMotion(const SimMotion&) = delete;
  SimMotion& operator=(const SimMotion&) = delete;
  // Aborts at the n-th abort check from now.
  void abort_after(int n) {
    // Restarting the count makes n relative to this call: after abort_after(1) the very next check
    // aborts.
    motion_sim::g_abort_checks = 0;
    motion_sim::g_abort_after = n;
  }
};

// A system record with a TSX controller set up on the simulated library.
struct TsxSystem {
  // A slot of the global table, not a record of its own, so two of these objects must not live at
  // once.
  sysInfo* si = &sysInfoTable[1];
  // Stays -1 when set_up is false, which tells "not tried" from the 0 of a successful mc_setup.
  int result = -1;
  std::string config;

  explicit TsxSystem(const std::string& config_path, bool set_up = true) : config(config_path) {
    (void)dev_init_cntrl(0);
    si->motionConfig = si_strdup(config.c_str());
    si->motionDevice = si_strdup("TessarayX");
    si->system_type = 1;
    si->sysSerial = 1;
    si->zAxisCal = 1;
    if (set_up) result = mc_setup(si, 0);
  }
  ~TsxSystem() {
    // The controller is closed while its record still exists; mc_free_record comes after. Without
    // a setup there may be no record to close.
    if (mcInfo* mc = si->motionCtrlInfo) (void)mc_close(si, mc);
    mc_free_record(si);
    si_free_text(&si->motionConfig);
    si_free_text(&si->motionDevice);
  }
  mcInfo* mc() const { return si->motionCtrlInfo; }
};
