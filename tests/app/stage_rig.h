// An application on the simulated motion controller for the stage manager's tests, the stage
// positions they set and the read-out's text of them, and reading the window layer's events.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "app/app.h"
#include "app_build.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "hardware/stage_control_mgr.h"
#include "instrument/motion_sim.h"
#include "runtime/char_string.h"
#include "support/capture_printf.h"
#include "support/temp_dir.h"
#include "toolkit/events/event_queue.h"

namespace stage_rig {

// The shared system record's position instrument, which makes the Z stage one of low precision,
// and its board, which cases set before the configuration is read, kept for a case and given
// back when it ends.
struct KeepPosInstrType {
  int32_t& type = sysInfoTable[1].posInstrType;
  const int32_t was = type;
  uint8_t& radiusScale = sysInfoTable[1].intfRadiusScale.present;
  const uint8_t radiusScaleWas = radiusScale;
  decltype(sysInfoTable[1].board_type)& board = sysInfoTable[1].board_type;
  const std::remove_reference_t<decltype(sysInfoTable[1].board_type)> boardWas = board;
  ~KeepPosInstrType() {
    type = was;
    radiusScale = radiusScaleWas;
    board = boardWas;
  }
};
// A Z axis of low precision: the calibration configures a position instrument (the
// interferometer radius scale).
inline void low_precision_z(sysInfo* si, mcInfo*) { si->intfRadiusScale.present = 1; }

// An application whose instrument carries a TSX controller on the simulated library.
struct Rig {
  // The system record outlives the rig: its position instrument is given back for the cases after.
  KeepPosInstrType keepPosInstr;
  TempDir dir;
  SimMotion sim;
  CapturePrintf cap;
  std::unique_ptr<TsxSystem> sys;
  App* app = nullptr;
  InterfHw* hw = nullptr;
  SCMgr* sc = nullptr;

  explicit Rig(const char* appClass = "OrvaneApp") {
    app = build(appClass);
    app->errorReportMode(App::kReportLog);
    sc = static_cast<SCMgr*>(app->stage().controlMgr);
  }
  ~Rig() {
    app->instrHardware(nullptr);
    app->free();
    if (hw) hw->free();
  }
  // A controller with the axes of `axes` ("[axis L]" sections; none: X, Y, Z, R, P), set up,
  // then what `before` changes in the records, then the manager's configuration read.
  std::string configure(const std::string& axes = "", void (*before)(sysInfo*, mcInfo*) = nullptr) {
    app->instrHardware(nullptr);
    sys.reset();
    sim.reset();
    const std::string config = dir / "stage.cfg";
    std::ofstream(config) << "# the library reads its own configuration\n" << axes;
    sys = std::make_unique<TsxSystem>(config);
    EXPECT_EQ(sys->result, 0) << cap.text();
    if (before) before(sys->si, sys->mc());
    if (!hw) hw = InterfHw::withSysInfo(nullptr, sys->si);
    app->instrHardware(hw);
    sim.clear_log();
    return answer(sc->getInfo());
  }
  mcInfo* mc() const { return sys->mc(); }
  std::string log() {
    std::string l = sim.log();
    sim.clear_log();
    return l;
  }
  void home() {
    ASSERT_EQ(mc_find_stage_home(mc()), 0);
    ASSERT_EQ(mc_find_pr_home(mc()), 0);
    sim.clear_log();
  }
  // The text of a message answer ("" for none), released.
  static std::string answer(rt::CharString* m) {
    if (!m) return "";
    std::string s = m->str();
    m->free();
    return s;
  }
};

// X 0.3175 in, Y -0.5 in, Z 0.2 in, roll 1.44 and pitch -1.8 degrees (rotary, 1000 counts a degree), and the
// read-out's text of them in millimetres as the stage reports them.
inline void set_positions(Rig& r) {
  for (auto [axis, counts] : {std::pair{0, 31750.0}, {1, -50000.0}, {2, 40000.0}, {3, 1440.0}, {4, -1800.0}})
    r.sim.control("position", axis, counts);
}
inline const char* const kInstrText =
    " X:    +8.0645 mm    P:    -1.8000 deg \n Y:   -12.7000 mm    R:    +1.4400 deg \n Z:    +5.0800 mm   ";

// Reads events until one of the type comes (at most a few); false when none did.
inline bool read_until(uint32_t type) {
  for (int i = 0; i < 8; ++i)
    if (EventQ::readEvent() == type) return true;
  return false;
}

}  // namespace stage_rig
