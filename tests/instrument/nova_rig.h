// A simulated Nova controller on its pseudo terminal, on a virtual clock, reached through a
// motion record of the first system record: the link alone (open, send, read), or a whole
// set-up from a motion configuration file.
#pragma once
#include <gtest/gtest.h>

#include <poll.h>

#include <fstream>
#include <string>

#include "core/hooks.h"
#include "core/sys_info.h"
#include "core/system/serial_port.h"
#include "instrument/board_link.h"
#include "instrument/motion/drivers/nova_link.h"
#include "instrument/motion/motion.h"
#include "platform/win/dev_event.h"
#include "sim/sim_nova.h"
#include "support/temp_dir.h"

namespace nova_rig {
inline int g_abort_after = -1;  // abort at this abort check (counting from 1); -1 never
inline int g_abort_checks = 0;
inline int check_abort(void*) { return ++g_abort_checks == g_abort_after ? 1 : 0; }
}  // namespace nova_rig

// The stage: X, Y and Z at 10000 counts per inch (steps 200, pitch 5, microstep 10), Z homed at
// set-up (home type 5), configuration "novastage" 1.0 as the simulated controller stores it.
inline std::string nova_config(const std::string& name = "novastage", int major = 1, int minor = 0) {
  std::string s = "Nova test stage\n";
  const char* names[] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    s += "AXIS " + std::to_string(i) + "\nNAME " + names[i] + "\nGOT_AXIS 1\nGOT_LIMITS 1\n";
    s += std::string("HOME_TYPE ") + (i == 2 ? "5" : "1") + "\nSTEPS_PER_REV 200\nPITCH_GEARRATIO 5 revs_per_in\n";
    s += "MICROSTEP 10\nTRAVEL 0 -2 2\nPROG_RATE 2000\nPROG_ACCEL 1000\n";
  }
  s += "CONFIG " + name + " " + std::to_string(major) + " " + std::to_string(minor) + "\n";
  return s;
}

class NovaRig {
 public:
  static constexpr int kPort = 7;  // "COM7" leads to the simulated controller
  NovaRig() : port_(&nova_, &clock_) {
    EXPECT_EQ(dev_init_cntrl(0), 0);
    sio_set_device(kPort, port_.slave_path().c_str());
    saved_sleep_ = inst_sleep_ms, saved_clock_ = inst_clock_sec, saved_time_ = inst_time_sec;
    saved_abort_ = tb_check_abort;
    inst_sleep_ms = &sim_board_sleep;
    inst_clock_sec = &sim_board_clock_sec;
    inst_time_sec = &sim_board_time_sec;
    tb_check_abort = &nova_rig::check_abort;
    nova_rig::g_abort_after = -1, nova_rig::g_abort_checks = 0;
    clock_.set(100);
    // The configuration reader takes PID sets from the calibration: an empty one will do.
    if (!si_->calFilePath) si_->calFilePath = si_strdup("test calibration"), own_cal_ = true;
  }
  ~NovaRig() {
    if (mcInfo* mc = si_->motionCtrlInfo) {
      if (registered_) (void)mc_close(si_, mc);
      mc_reset_driver_table(si_, mc);
    }
    mc_free_record(si_);
    si_free_text(&si_->motionConfig);
    si_free_text(&si_->motionDevice);
    sio_set_device(kPort, nullptr);
    if (own_cal_) si_free_text(&si_->calFilePath);
    inst_sleep_ms = saved_sleep_, inst_clock_sec = saved_clock_, inst_time_sec = saved_time_;
    tb_check_abort = saved_abort_;
  }
  NovaRig(const NovaRig&) = delete;
  NovaRig& operator=(const NovaRig&) = delete;

  // A motion record bound to the Nova driver with its port open, nothing sent yet.
  mcInfo* open_link() {
    mcInfo* mc = record();
    EXPECT_EQ(mc_bind_driver(si_, mc, "COM7"), 0);
    EXPECT_EQ(mc_comm_table.open_comm(si_, "COM7", 1, 0), 0);
    return mc;
  }
  // The whole set-up from the configuration text: its result.
  int set_up(const std::string& config_text = nova_config(), uint32_t serial = 1, double z_cal = 1) {
    const std::string path = dir_ / "nova.cfg";
    std::ofstream(path) << config_text;
    si_->motionConfig = si_strdup(path.c_str());
    si_->motionDevice = si_strdup("COM7");
    si_->system_type = 1;
    si_->sysSerial = int32_t(serial);
    si_->zAxisCal = decltype(si_->zAxisCal)(z_cal);
    registered_ = true;
    return mc_setup(si_, 0);
  }
  // Waits (in real time, at most a second) until bytes the controller sent on its own have
  // crossed the pseudo terminal.
  void await_arrival() {
    if (mcInfo* mc = si_->motionCtrlInfo) (void)sio_wait_poll(int(mc->comm_handle), POLLIN, 1000);
  }
  void abort_after(int n) {
    nova_rig::g_abort_checks = 0;
    nova_rig::g_abort_after = n;
  }
  mcInfo* mc() const { return si_->motionCtrlInfo; }
  sysInfo* si() const { return si_; }
  SimNova& nova() { return nova_; }
  SimBoardPort& port() { return port_; }
  SimClock& clock() { return clock_; }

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
  bool registered_ = false, own_cal_ = false;
  SimClock clock_;
  SimNova nova_;
  SimBoardPort port_;
  sysInfo* si_ = &sysInfoTable[0];
  void (*saved_sleep_)(int32_t);
  double (*saved_clock_)();
  int64_t (*saved_time_)();
  tb_check_abort_fn saved_abort_;
};
