// A serial position readout simulated on a pseudo terminal on a virtual clock, configured in a
// record of its own, and the index of air of an outside transcription of Edlen's formula.
#pragma once
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>

#include "can_sim.h"
#include "motion_sim.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/boards/register_access.h"
#include "instrument/posinstr/qdx501.h"
#include "instrument/posinstr/qedmi.h"
#include "instrument/posinstr/usded2.h"
#include "instrument/board_link.h"
#include "instrument/posinstr/pos_instr_ctrl.h"
#include "sim/sim_board.h"
#include "sim/sim_pos_readout.h"
#include "reg_bus_sim.h"
#include "support/script_cache.h"
#include "support/temp_dir.h"
#include "test_data.h"

namespace pos_instr_rig {

constexpr int32_t kMm = 19, kInch = 14;

// The index of air for the world's air, from the outside transcription.
inline double python_index_of_air(const SimWorld& w) {
  char cmd[512];
  std::snprintf(cmd, sizeof cmd, "/usr/bin/python3 %s %.6f %.6f %.6f", TS_INDEX_OF_AIR, w.air_temperature,
                w.air_pressure, w.air_humidity);
  FILE* p = popen(cmd, "r");
  double n = 0;
  EXPECT_TRUE(p && std::fscanf(p, "%lf", &n) == 1);
  if (p) pclose(p);
  return n;
}

// The bundled VKTR scenario with more sections, made into its files in dir by the generator.
inline bool make_scenario(const TempDir& dir, const std::string& sections) {
  const std::string scenario = dir / "scenario.ini";
  {
    std::ofstream out(scenario);
    std::ifstream base(std::string(TS_SCENARIOS) + "/vktr_pmi.ini");
    out << base.rdbuf() << sections;
  }
  return run_python_cached(TS_MAKE_SCENARIO, {script_input(scenario), script_output(dir.path())}).ok();
}

// The position fields as the record's reset leaves them, with the kind and its device.
inline void reset_record(sysInfo* si, int kind, const char* device) {
  si->posInstrHandle = -1;
  si->dmiMode = 24;
  si->indexAir = 1.0002714;
  si->errorDetect = si->laserStable = 1;
  si->dmiInitialized = 0;
  si->dmiLastCount = 0;
  si->lastPos = si->dmiZeroPos = 0;
  si->posInstrType = kind;
  si_free_text(&si->posInstrNames[0]);
  if (device) si->posInstrNames[0] = si_strdup(device);
}

inline void clear_record(sysInfo* si) {
  si_free_text(&si->posInstrNames[0]);
  si_free_text(&si->posInstrNames[1]);
  si->posInstrType = 0;
}

// The clock a rig's waits advance.
inline SimClock* g_rig_clock = nullptr;
inline void advance_rig_clock(int32_t ms) {
  if (g_rig_clock) g_rig_clock->advance(ms / 1000.0);
}

// A StepNet interpolator at node 12 of the simulated CAN bus, counting the world's travel on a
// virtual clock that the instrument layer's waits advance: the Renishaw kind (11) counts a
// sixty-fourth of twice the vacuum wavelength in the world's air, the generic kind (12) the
// 0.5-micrometre step its configuration text names.
struct StepNetRig {
  static constexpr uint8_t kNode = 12;
  static constexpr double kGenericStep = 5e-7;  // metres
  SimCan can;
  SimClock clock;
  SimWorld world;
  sysInfo si{};
  StepNetRig(int kind, uint32_t status = 0, int stuck = 0, const SimGauge* gauge = nullptr) {
    can.attach_world(&world, &clock);
    set_node(kind, status, stuck, gauge);
    g_rig_clock = &clock;
    inst_sleep_ms = &advance_rig_clock;  // the bridge's counted waits become the clock's
    si.board_type = kBoardCan;
    reset_record(&si, kind, "12");
    if (kind == 12) si.posInstrNames[1] = si_strdup("0.0005");
    EXPECT_TRUE(can.connect());
  }
  void set_node(int kind, uint32_t status, int stuck = 0, const SimGauge* gauge = nullptr) {
    const double step = kind == 11 ? 2 * 6.32992e-7 / (64 * world.index_of_air()) : kGenericStep;
    can.set_stepnet(kNode, step, status, stuck, gauge);
  }
  ~StepNetRig() {
    if (si.posInstrHandle != -1) (void)pi_dmiCtrl_closeDmi(&si, 0);
    clear_record(&si);
    g_rig_clock = nullptr;
  }
};

// A serial readout on its pseudo terminal, on a virtual clock, configured in a record of its own.
struct ReadoutRig {
  SimClock clock;
  SimWorld world;
  std::unique_ptr<SimLineDevice> device;
  std::unique_ptr<SimBoardPort> port;
  sysInfo si{};
  void (*saved_sleep)(int32_t) = inst_sleep_ms;
  ReadoutRig(int kind, SimLineDevice* d) : device(d) {
    device->world = &world;
    port = std::make_unique<SimBoardPort>(device.get(), &clock);
    inst_sleep_ms = &sim_board_sleep;
    reset_record(&si, kind, port->slave_path().c_str());
  }
  ~ReadoutRig() {
    if (si.posInstrHandle != -1) (void)pi_dmiCtrl_closeDmi(&si, 0);
    clear_record(&si);
    inst_sleep_ms = saved_sleep;
  }
};


constexpr const char* kQedmiConfig =
    "# a QEDMI board\n"
    "\n"
    "Version 3\n"
    "Channel 1 1 0 0 0 0 0 1.0 spare\n"
    "Channel 2 0 1 1 2 3 1 1.0 primary\n"
    "Channel 3 0 0 0 3 7 2 2.0 second\n"
    "DiagOpts 1 3\n";

// A QEDMI board at unit 5 with its configuration file, counting the world's travel.
struct QedmiRig {
  SimRegBus bus;
  SimClock clock;
  SimWorld world;
  TempDir dir;
  sysInfo si{};
  explicit QedmiRig(const std::string& config = kQedmiConfig, const char* device = "RUZavu5") {
    bus.add_qedmi(5);
    bus.attach_world(&world, &clock);
    reset_record(&si, 4, device);
    const std::string path = dir / "qedmi.cfg";
    std::ofstream(path) << config;
    si.posInstrNames[1] = si_strdup(path.c_str());
  }
  void gauge(int channel, double scale) {
    SimGauge g;
    g.scale = scale;
    bus.set_channel(5, channel, &g);
  }
  qedmiInfo* record() { return static_cast<qedmiInfo*>(si.posInstrData); }
  ~QedmiRig() {
    if (si.posInstrHandle != -1) (void)pi_qedmi_close(&si);
    clear_record(&si);
  }
};

// The encoder bus's simulated driver library as the tests drive it, from the copy the driver
// loads; the module reads the world's travel to 0.1 micrometre.
struct SimSei {
  void* handle = nullptr;
  void (*reset)() = nullptr;
  void (*attach_world)(SimWorld*, SimClock*, const SimGauge*) = nullptr;
  int (*control)(const char*, double) = nullptr;
  const char* (*log)() = nullptr;
  void (*clear_log)() = nullptr;
  explicit SimSei(const char* path = TS_SIM_SEI) {
    usded2_set_library(path);
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    auto sym = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::decay_t<decltype(fn)>>(dlsym(handle, name));
    };
    sym(reset, "SimSeiReset"), sym(attach_world, "SimSeiAttachWorld"), sym(control, "SimSeiControl");
    sym(log, "SimSeiLog"), sym(clear_log, "SimSeiClearLog");
    if (reset) reset();
  }
  ~SimSei() {
    usded2_set_library(nullptr);
    if (handle) {
      if (reset) reset();
      dlclose(handle);
    }
  }
};

// An ED2 encoder on SEI bus 3 reading the world's travel.
struct Usded2Rig {
  SimSei sei;
  SimClock clock;
  SimWorld world;
  sysInfo si{};
  explicit Usded2Rig(const char* device = "SEI3", const char* library = TS_SIM_SEI) : sei(library) {
    if (sei.attach_world) sei.attach_world(&world, &clock, nullptr);
    reset_record(&si, 7, device);
  }
  ~Usded2Rig() {
    (void)pi_dmiCtrl_closeDmi(&si, 0);
    clear_record(&si);
  }
};

// The QDX501 board as the CAN DMI node (kind 8) of the simulated bridge, counting the world's
// travel at a 256th of the board's wavelength in the world's air.
struct CanDmiRig {
  SimCan can;
  SimWorld world;
  SimClock clock;
  sysInfo si{};
  explicit CanDmiRig(const char* device = "13") {
    EXPECT_TRUE(can.connect());
    can.set_node(kCanDmiNode, 1, 0);
    can.attach_world(&world, &clock);
    reset_record(&si, 8, device);
    si.board_type = kBoardCan;
    si.indexAir = 1.0;
    si.dmiMode = 25;
  }
  ~CanDmiRig() {
    if (si.posInstrHandle != -1) (void)pi_dmiCtrl_closeDmi(&si, 0);
    can.attach_world(nullptr, nullptr);
    clear_record(&si);
  }
  void status(uint32_t word) { can.set(kCanDmiNode, 0x1002, 0, word); }
};

// The QDX501 board reached through a TSX controller set up on the simulated motion library
// (kind 10), counting the world's travel as the CAN node does.
struct TsxDmiRig {
  SimMotion sim;
  TempDir dir;
  std::string config = dir / "stage.cfg";
  std::unique_ptr<TsxSystem> sys;
  SimWorld world;
  sysInfo* si = nullptr;
  explicit TsxDmiRig(const char* device = "13") {
    std::ofstream(config) << "# the library reads its own configuration\n";
    sys = std::make_unique<TsxSystem>(config);
    EXPECT_EQ(sys->result, 0);
    si = sys->si;
    reset_record(si, 10, device);
    si->indexAir = 1.0;
    si->dmiMode = 25;
    sim.attach_world(&world);
  }
  ~TsxDmiRig() {
    if (si->posInstrHandle != -1) (void)pi_dmiCtrl_closeDmi(si, 0);
    sim.attach_world(nullptr);
    clear_record(si);
    sys.reset();
  }
};

}  // namespace pos_instr_rig
