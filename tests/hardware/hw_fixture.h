// The instrument hardware object's tests: a configuration directory with a generated calibration
// file, the simulated acquisition and motion libraries, scripted answers to the hardware's
// questions and a record of every box, question and quit it showed.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/fs/config_dirs.h"
#include "core/sys_info.h"
#include "files/syscal/syscal.h"
#include "hardware/interf_hw.h"
#include "instrument/acq_manager.h"
#include "instrument/can/can_bridge.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_switch_on.h"
#include "instrument/gpib/wave_gen.h"
#include "platform/win/dev_event.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/motion_sim.h"
#include "instrument/boards/ftp_board.h"
#include "core/system/serial_port.h"
#include "model/startup/abort_check.h"
#include "sim/sim_board.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "model/startup/startup_services.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace hw_test {

// What the hardware showed, one entry each: "box:<text>", "ask:<text>", "yesno:<text>|<yes>|<no>",
// "confirm:<text>", "quit:<status>", "log file".
inline std::vector<std::string> g_shown;
inline std::deque<int> g_answers;  // the answers to the questions, in order (none left: NO)

inline int next_answer() {
  if (g_answers.empty()) return 0;
  const int a = g_answers.front();
  g_answers.pop_front();
  return a;
}
inline void* show(const char* t) { return g_shown.push_back(std::string("box:") + t), reinterpret_cast<void*>(1); }
inline void remove(void*) {}
inline int ask(const char* t) { return g_shown.push_back(std::string("ask:") + t), next_answer(); }
inline int ask_yes_no(const char* t, const char* y, const char* n) {
  g_shown.push_back(std::string("yesno:") + t + "|" + y + "|" + n);
  return next_answer();
}
inline void confirm(const char* t) { g_shown.push_back(std::string("confirm:") + t); }
inline void view_log() { g_shown.push_back("log file"); }
inline void quit(int status) { g_shown.push_back("quit:" + std::to_string(status)); }

// The scripted switch-on of the instrument board: each call answers the next code (none left: 0).
inline std::deque<int> g_switch_on;
inline int g_switch_ons = 0;
inline int scripted_on(sysInfo* si) {
  ++g_switch_ons;
  int e = 0;
  if (!g_switch_on.empty()) e = g_switch_on.front(), g_switch_on.pop_front();
  if (!e) si->instOn = 1;
  return e;
}
inline int scripted_off(sysInfo* si) { return si->instOn = 0, 0; }

inline int read_calibration(sysInfo* si, const char* path) { return syscal_read_record(si, path); }

// The CAN layer's waits pass at once.
inline void no_sleep(int32_t) {}

inline std::string g_calibration;
inline std::string calibration_file() { return g_calibration; }

}  // namespace hw_test

// A configuration directory, the simulated libraries and the scripted user for one case; at the
// end the instruments are shut down and the hardware objects and records go.
struct HwRig {
  TempDir dir;
  SimMotion motion;
  sysInfo* si = &sysInfoTable[0];

  HwRig() {
    (void)dev_init_cntrl(0);  // the device-event multiplexer the program's start-up brings up
    setenv("TB_CONFIG_DIR", dir.path().c_str(), 1);
    tb_reset_config_dirs();
    static const std::string lock = testing::TempDir() + "hw_lock." + std::to_string(getpid());
    acq_set_lock_path(lock.c_str());
    acq_set_library(TS_SIM_DUVUD);
    if (void* h = dlopen(TS_SIM_DUVUD, RTLD_NOW | RTLD_LOCAL)) {
      if (auto* control = reinterpret_cast<int (*)(const char*, double)>(dlsym(h, "SimAcqControl")))
        control("reset", 0);
      acq_handle_ = h;
    }
    si_read_calibration = hw_test::read_calibration;
    interf_hw_calibration_file = hw_test::calibration_file;
    interf_hw_ui = interfHwUi{hw_test::show, hw_test::remove,  hw_test::ask,     hw_test::ask,    hw_test::ask,
                              hw_test::ask_yes_no, hw_test::confirm, hw_test::view_log, hw_test::quit};
    hw_test::g_shown.clear();
    hw_test::g_answers.clear();
    hw_test::g_switch_on.clear();
    hw_test::g_switch_ons = 0;
    hw_test::g_calibration.clear();
    inst_sequences.vk_inst_on = hw_test::scripted_on;
    inst_sequences.vk_inst_off = hw_test::scripted_off;
    startupSettings.backgroundMode = 0;
    interactiveMode = 1;
    release_acquisition();
    InterfHw::resetProcessState();
  }
  ~HwRig() {
    InterfHw::shutdownAllInstruments();
    if (bus_handle_) {
      can_events_free_resources();
      can_unbind_library();
      gpib_unbind_library();
      inst_sleep_ms = saved_sleep_;
      if (auto* reset = reinterpret_cast<void (*)()>(dlsym(bus_handle_, "SimCanReset"))) reset();
      dlclose(bus_handle_);
    }
    if (port_) {
      sio_set_device(4, nullptr);
      inst_sleep_ms = saved_board_sleep_, inst_time_sec = saved_time_, inst_clock_sec = saved_clock_;
    }
    if (mcInfo* mc = si->motionCtrlInfo) (void)mc_close(si, mc);
    mc_free_record(si);
    release_acquisition();
    inst_reset_sequences();
    interf_hw_default_ui();
    InterfHw::resetProcessState();
    startupSettings.backgroundMode = 0;
    interactiveMode = 1;
    acq_set_library(nullptr);
    acq_set_lock_path(nullptr);
    if (acq_handle_) dlclose(acq_handle_);
    unsetenv("TB_CONFIG_DIR");
    tb_reset_config_dirs();
  }
  HwRig(const HwRig&) = delete;
  HwRig& operator=(const HwRig&) = delete;

  // Writes the scenario (extra lines go to its end) and generates its calibration file, which
  // start-up then finds.
  void scenario(const std::string& name, const std::string& extra = "") {
    std::ifstream in(std::string(TS_SCENARIOS) + "/" + name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir / "scenario.ini") << text << "\n" << extra;
    const ScriptAnswer made = run_python_cached(
        TS_MAKE_SCENARIO, {script_input(dir / "scenario.ini"), script_output(dir.path()), "--cal-name system.cal"});
    ASSERT_TRUE(made.ok()) << made.text();
    hw_test::g_calibration = dir / "system.cal";
  }
  // The instrument's ramp files in the configuration's ramps folder, for its serial number and
  // PIFOC at the camera's rate.
  void ramps(int serial, int pifoc, int rate) {
    const ScriptAnswer made =
        run_python_cached(TS_MAKE_RAMPS, {script_output(dir / "ramps"), "--serial " + std::to_string(serial) + " --pifoc " +
                                                                            std::to_string(pifoc) + " --rate " +
                                                                            std::to_string(rate)});
    ASSERT_TRUE(made.ok()) << made.text();
  }
  void acq_control(const char* knob, double value) {
    if (auto* control = reinterpret_cast<int (*)(const char*, double)>(dlsym(acq_handle_, "SimAcqControl")))
      control(knob, value);
  }
  // The instrument's buses as the program binds them: the simulated CANopen bridge, which finds
  // the bus the scenario described in the configuration folder, and the GPIB library with its
  // generator; the real CAN switch-on.
  void simulated_buses() {
    bus_handle_ = dlopen(TS_SIM_CAN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bus_handle_, nullptr);
    if (auto* reset = reinterpret_cast<void (*)()>(dlsym(bus_handle_, "SimCanReset"))) reset();
    if (void* g = dlopen(TS_SIM_GPIB, RTLD_NOW | RTLD_LOCAL)) {
      if (auto* reset = reinterpret_cast<void (*)(int, const char*)>(dlsym(g, "SimGpibReset"))) reset(1, nullptr);
      dlclose(g);
    }
    can_set_library(TS_SIM_CAN);
    gpib_set_library(TS_SIM_GPIB);
    can_attach_sequences();
    saved_sleep_ = inst_sleep_ms;
    inst_sleep_ms = hw_test::no_sleep;
  }
  // The scenario's instrument board served on a pseudo terminal, its port name mapped there, the
  // instrument layer on the board's virtual clock; the real switch-on of that board.
  void served_board() {
    std::string port;
    board_ = std::make_unique<SimBoard>(0);
    ASSERT_TRUE(sim_board_settings((dir / "sim_board.ini").c_str(), board_.get(), &port));
    ASSERT_EQ(port, "COM4");
    port_ = std::make_unique<SimBoardPort>(board_.get(), &clock_);
    sio_set_device(4, port_->slave_path().c_str());
    ftp_attach_sequences();
    saved_board_sleep_ = inst_sleep_ms, saved_time_ = inst_time_sec, saved_clock_ = inst_clock_sec;
    inst_sleep_ms = sim_board_sleep, inst_time_sec = sim_board_time_sec, inst_clock_sec = sim_board_clock_sec;
  }
  // The served board's state, as the simulator holds it (null before served_board).
  SimBoard* board() const { return board_.get(); }
  const char* bus_log() const {
    auto* log = reinterpret_cast<const char* (*)()>(dlsym(bus_handle_, "SimCanLog"));
    return log ? log() : "";
  }
  InterfHw* hardware() const {
    rt::OrdCltn* all = InstrHw::instrHardwareCltn();
    return all->size() ? static_cast<InterfHw*>(all->at(0)) : nullptr;
  }

 private:
  // The frame grabber of a record outside the collection stays open at shut-down: each case
  // starts from a closed one, with its lock free for another process.
  void release_acquisition() {
    if (acq_library()) {
      pl_stop(si);
      acq_mgrclose(si);
    }
    acq_release_system_lock();
    syscal_reset(si);
    gpib_free_dev(si);  // a reset keeps the generator's record (and its open device) for a re-read
    si->acqRunning = 0, si->instOn = 0;
  }
  void* acq_handle_ = nullptr;
  void* bus_handle_ = nullptr;
  SimClock clock_;
  std::unique_ptr<SimBoard> board_;
  std::unique_ptr<SimBoardPort> port_;
  void (*saved_board_sleep_)(int32_t) = nullptr;
  int64_t (*saved_time_)() = nullptr;
  double (*saved_clock_)() = nullptr;
  void (*saved_sleep_)(int32_t) = nullptr;
};
