// The simulated PMAC communication library and controller program as the tests drive it, in the
// simulation's own time (the motion layer's waits advance the clock), with a motion record of the
// first system record: the link alone, or a whole set-up from a motion configuration file.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/board_link.h"
#include "instrument/motion/drivers/pmac_driver.h"
#include "instrument/motion/drivers/pmac_link.h"
#include "instrument/motion/motion.h"
#include "platform/win/dev_event.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace pmac_rig {
inline double g_now = 0;
inline int g_abort_after = -1;  // abort at this abort check (counting from 1); -1 never
inline int g_abort_checks = 0;
inline double clock_now() { return g_now; }
inline void sleep_ms(int32_t ms) { g_now += ms / 1000.0; }
inline int64_t time_sec() { return int64_t(g_now); }
inline int check_abort(void*) { return ++g_abort_checks == g_abort_after ? 1 : 0; }
}  // namespace pmac_rig

// The stage: X, Y and Z on motors 1, 2 and 3 at 10000 counts per inch (steps 200, pitch 5,
// microstep 10), Z homed at set-up (home type 5), configuration "pmacstage" 1.0, which the rig
// stores in the controller.
inline std::string pmac_config(const char* extra_z = "") {
  std::string s = "PMAC test stage\n";
  const char* names[] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    s += "AXIS " + std::to_string(i) + "\nNAME " + names[i] + "\nGOT_AXIS 1\nGOT_LIMITS 1\n";
    s += std::string("HOME_TYPE ") + (i == 2 ? "5" : "1") + "\nSTEPS_PER_REV 200\nPITCH_GEARRATIO 5 revs_per_in\n";
    s += "MICROSTEP 10\nTRAVEL 0 -2 2\nPROG_RATE 2000\nPROG_ACCEL 1000\nMOTOR_NUM " + std::to_string(i + 1) + "\n";
    if (i == 2) s += extra_z;
  }
  s += "CONFIG pmacstage 1 0\n";
  return s;
}

class PmacRig {
 public:
  void* handle = nullptr;
  void (*reset)() = nullptr;
  void (*set_clock)(double (*)()) = nullptr;
  void (*set_var)(char, uint32_t, double) = nullptr;
  double (*get_var)(char, uint32_t) = nullptr;
  void (*fail_read)(char, uint32_t, int) = nullptr;
  int (*control)(const char*, int, double) = nullptr;
  double (*position)(int) = nullptr;
  const char* (*display)() = nullptr;
  const char* (*last_command)() = nullptr;
  int (*open_calls)() = nullptr;
  const char* (*log)() = nullptr;
  void (*clear_log)() = nullptr;

  PmacRig() {
    handle = dlopen(TS_SIM_PMAC, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    auto sym = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(handle, name));
      EXPECT_NE(fn, nullptr) << name;
    };
    sym(reset, "SimPmacReset"), sym(set_clock, "SimPmacSetClock"), sym(set_var, "SimPmacSetVar");
    sym(get_var, "SimPmacGetVar"), sym(fail_read, "SimPmacFailRead"), sym(control, "SimPmacControl");
    sym(position, "SimPmacPosition"), sym(display, "SimPmacDisplay"), sym(last_command, "SimPmacLastCommand");
    sym(open_calls, "SimPmacOpenCalls"), sym(log, "SimPmacLog"), sym(clear_log, "SimPmacClearLog");
    reset();
    pmac_rig::g_now = 100, pmac_rig::g_abort_after = -1, pmac_rig::g_abort_checks = 0;
    set_clock(pmac_rig::clock_now);
    saved_sleep_ = inst_sleep_ms, saved_clock_ = inst_clock_sec, saved_time_ = inst_time_sec;
    saved_abort_ = tb_check_abort;
    inst_sleep_ms = pmac_rig::sleep_ms;
    inst_clock_sec = pmac_rig::clock_now;
    inst_time_sec = pmac_rig::time_sec;
    tb_check_abort = pmac_rig::check_abort;
    pmac_set_library(TS_SIM_PMAC);
    EXPECT_EQ(dev_init_cntrl(0), 0);
    store_config("pmacstage", 1, 0);
    if (!si_->calFilePath) si_->calFilePath = si_strdup("test calibration"), own_cal_ = true;
  }
  ~PmacRig() {
    if (mcInfo* mc = si_->motionCtrlInfo) {
      if (set_up_) (void)mc_close(si_, mc);
      else if (mc->comm_handle != -1) (void)mc_comm_table.close_comm(si_, mc);
      mc_reset_driver_table(si_, mc);
    }
    mc_free_record(si_);
    si_free_text(&si_->motionConfig);
    si_free_text(&si_->motionDevice);
    if (own_cal_) si_free_text(&si_->calFilePath);
    // Devices a test left open go, so that the library is unbound before it is unloaded.
    for (uint32_t d = 0; d < 8 && pmac_library_bound(); ++d)
      while (pmac_close_device(d) == ERR_PMAC_DEVICE_STILL_OPEN) {
      }
    pmac_set_library(nullptr);
    inst_sleep_ms = saved_sleep_, inst_clock_sec = saved_clock_, inst_time_sec = saved_time_;
    tb_check_abort = saved_abort_;
    if (handle) {
      reset();
      set_clock(nullptr);
      dlclose(handle);
    }
  }
  PmacRig(const PmacRig&) = delete;
  PmacRig& operator=(const PmacRig&) = delete;

  // The configuration name and version the controller holds (P3..P6, P7, P8), four characters a
  // variable, the lowest byte first.
  void store_config(const std::string& name, int major, int minor) {
    for (int v = 0; v < 4; ++v) {
      uint32_t word = 0;
      for (int i = 0; i < 4; ++i) {
        const size_t k = size_t(4 * v + i);
        word |= uint32_t(k < name.size() ? uint8_t(name[k]) : 0) << (8 * i);
      }
      set_var('P', uint32_t(3 + v), double(int32_t(word)));
    }
    set_var('P', 7, major), set_var('P', 8, minor);
  }
  // A motion record bound to the PMAC driver with its link open through the name, nothing else.
  mcInfo* open_link(const char* name = "PMAC1") {
    mcInfo* mc = record();
    EXPECT_EQ(mc_bind_driver(si_, mc, "PMAC"), 0);
    EXPECT_EQ(mc_comm_table.open_comm(si_, name, 1, 0), 0);
    return mc;
  }
  // The whole set-up from the configuration text: its result.
  int set_up(const std::string& config_text = pmac_config(), const char* device = "PMAC1") {
    const std::string path = dir_ / "pmac.cfg";
    std::ofstream(path) << config_text;
    si_free_text(&si_->motionConfig);
    si_free_text(&si_->motionDevice);
    si_->motionConfig = si_strdup(path.c_str());
    si_->motionDevice = si_strdup(device);
    si_->system_type = 1;
    si_->sysSerial = 1;
    si_->zAxisCal = 1;
    set_up_ = true;
    return mc_setup(si_, 0);
  }
  void abort_after(int n) {
    pmac_rig::g_abort_checks = 0;
    pmac_rig::g_abort_after = n;
  }
  double var(char letter, uint32_t number) const { return get_var(letter, number); }
  mcInfo* mc() const { return si_->motionCtrlInfo; }
  sysInfo* si() const { return si_; }
  double now() const { return pmac_rig::g_now; }

 private:
  mcInfo* record() {
    if (!si_->motionCtrlInfo) {
      auto* mc = static_cast<mcInfo*>(dm_calloc(1, sizeof(mcInfo)));
      mc->comm_handle = -1;
      si_->motionCtrlInfo = mc;
    }
    return si_->motionCtrlInfo;
  }
  TempDir dir_;
  bool set_up_ = false, own_cal_ = false;
  sysInfo* si_ = &sysInfoTable[0];
  void (*saved_sleep_)(int32_t);
  double (*saved_clock_)();
  int64_t (*saved_time_)();
  tb_check_abort_fn saved_abort_;
};
