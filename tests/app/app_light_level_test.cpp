// The application's light level on the simulated VKTR profiler: the cells from the instrument's
// counts in raw and percent, the instrument from a cell the user sets (and never from a cell the
// program sets), the dynamic pair while the dynamic manager drives the light, and the automatic
// light level through the static gain control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_features.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/frame_grabber.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "instrument/can/can_agc.h"
#include "instrument/can_rig.h"
#include "hardware/light_keys.h"
#include "instrument/phase_acquisition/phase_acquire.h"
#include "core/record_alloc.h"
#include "instrument/phase_rig.h"
#include "instrument/ramps/ramp_entry.h"
#include "instrument/ramps/ramp_table.h"
#include "model/startup/abort_check.h"
#include "model/startup/startup_options.h"
#include "runtime/class_def.h"
#include "support/capture_printf.h"
#include "param_cells.h"
#include "script_run.h"

// A dynamic measurement manager that drives the light level or leaves it to the application.
class LightDynamicMgr : public rt::Object {
  TS_OBJECT(LightDynamicMgr)
 public:
  LightDynamicMgr() = default;
  LightDynamicMgr(const LightDynamicMgr&) = delete;
  int32_t getLLCMode() const { return mode; }
  int32_t mode = 1;
};
TS_CLASS(LightDynamicMgr, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("getLLCMode", getLLCMode),
         TS_OP("lightLevelMode", getLLCMode));

// An application with the light-level feature.
class LightApp : public App2 {
  TS_OBJECT(LightApp)
 public:
  LightApp() = default;
  LightApp(const LightApp&) = delete;
  static void* features() {
    static appFeatures f = [] {
      appFeatures a{};
      a.lightLevelFeature = 1;
      return a;
    }();
    return &f;
  }
};
TS_CLASS(LightApp, App2, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS(),
         TS_FACTORY("appFeaturesPtr", features));

namespace {

struct LightRig {
  PhaseRig rig;
  sysInfo* si = rig.si;
  SimWorld& world = rig.world;
  LightApp* app = nullptr;
  InterfHw* hw = nullptr;
  sysPifoc pifoc{};

  LightRig() {
    resetStartupOptions();
    userAbortFlag = 0;
    EXPECT_EQ(rig.result, 0);
    EXPECT_EQ(rig.use_mode(0), 0);
    si->instOn = 1;
    si->llcOptions |= 1;  // one light level for viewing and measuring, in the measuring mode
    si->liveModeSlot = si->acqModeSlot;
    for (sysLlcSet& s : si->llc) s.rangeLow = 0, s.rangeHigh = 4095;  // the VKTR board's counts
    vk_attach_sequences();
    app = rt::make<LightApp>();
    hw = InterfHw::withSysInfo(nullptr, si);
    app->instrHardware(hw);
    // The cells tell the application of their changes, as in a built application.
    for (const char* ident : {"P_LIGHT_LEVEL", "P_LIGHT_LEVEL_PCT", "P_DYN_LIGHT_LEVEL", "P_DYN_LIGHT_LEVEL_PCT"}) {
      test_cells::num(app, ident, 0);
      app->valueCellWithIdent(ident)->addDependent(app);
    }
  }
  ~LightRig() {
    si->pifoc = nullptr;
    for (const char* ident : {"P_LIGHT_LEVEL", "P_LIGHT_LEVEL_PCT", "P_DYN_LIGHT_LEVEL", "P_DYN_LIGHT_LEVEL_PCT"})
      app->valueCellWithIdent(ident)->removeDependent(app);
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    app->instrHardware(nullptr);
    app->free();
    hw->free();
    inst_reset_sequences();
    resetStartupOptions();
    userAbortFlag = 0;
  }
  LightRig(const LightRig&) = delete;
  LightRig& operator=(const LightRig&) = delete;

  // The scan acquisition on the PIFOC's scan ramp at the camera's rate, with a light bright
  // enough to saturate at the start. False when the instrument has no such ramp.
  bool on_scan_ramp() {
    pifoc.offset = 32768;
    pifoc.serial = 12345;
    si->pifoc = &pifoc;
    rr_free_ramp_table(si);
    if (rr_get_ramp_info(si) != 0) return false;
    int scan = -1;
    for (int i = 0; i < si->rampCount && scan < 0; ++i) {
      const rampInfo& e = si->rampTable[i];
      if (e.hdr.rampType == 0 && std::fabs(e.hdr.cameraRate - si->camera_rate) < 0.1 && e.hdr.nBuckets > 0) scan = i;
    }
    if (scan < 0) return false;
    test_cells::sel(app, "P_ACQUISITION_MODE", 2);
    test_cells::sel(app, "P_SCAN_LENGTH", 0);
    static_cast<SelPC*>(app->valueCellWithIdent("P_SCAN_LENGTH"))->addKeyLabelSTR(scan, "scan")->selectionKey(scan);
    test_cells::num(app, "P_MAX_SAT_PTS", 5);
    world.gain = 2.5;
    return true;
  }

  double cell(const char* ident) { return app_cells::numberOf(app, ident); }
  // Sets a cell as the user does: its change reaches the application.
  void user_sets(const char* ident, double v) { app->valueCellWithIdent(ident)->perform(rt::sel<"number:">, v); }
};

}  // namespace

TEST(LightLevel, CellsFollowTheInstrumentInRawAndPercent) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  const sysLlcSet& set = *inst_current_llc(r.si);
  ASSERT_LT(set.rangeLow, set.rangeHigh);
  for (double share : {0.0, 0.25, 0.6, 1.0}) {
    const int counts = int(set.rangeLow + share * (set.rangeHigh - set.rangeLow));
    ASSERT_EQ(ac_llc_set_level(r.si, counts), 0) << cap.text();
    // A light the board would overwrite if the cells written below went back to the instrument.
    r.world.light = -1;
    r.app->setCtrlsToMatchLightLevel();
    // raw runs with the counts over 0..255, percent the other way.
    const double raw = 255.0 * (counts - set.rangeLow) / (set.rangeHigh - set.rangeLow);
    EXPECT_NEAR(r.cell("P_LIGHT_LEVEL"), raw, 1e-9) << share;
    EXPECT_NEAR(r.cell("P_LIGHT_LEVEL_PCT"), 100 - raw / 2.55, 1e-9) << share;
    EXPECT_EQ(r.world.light, -1) << "cells the program writes do not drive the instrument";
    EXPECT_EQ(inst_current_camera(r.si)->light_level, counts);
  }
}

// Without its cells the application aims at a range of 0.2 and tolerates no saturated point; the
// tolerated count is the cell's number cut to a whole one. Without a board, and on board type 7,
// neither the cells follow the instrument nor the instrument the cells.
TEST(LightLevel, DefaultsWithoutCellsAndTheBoardsLeftAlone) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  EXPECT_DOUBLE_EQ(r.app->targetRange(), 0.2);
  EXPECT_EQ(r.app->maxSatPnts(), 0);
  for (auto [v, want] : {std::pair{7.9, 7}, std::pair{8.0, 8}, std::pair{0.99, 0}}) {
    test_cells::num(r.app, "P_MAX_SAT_PTS", v);
    EXPECT_EQ(r.app->maxSatPnts(), want) << v;
  }
  const sysLlcSet& set = *inst_current_llc(r.si);
  const int32_t board = r.si->board_type;
  const int counts = set.rangeLow + (set.rangeHigh - set.rangeLow) / 4;
  for (int32_t type : {0, 7, board}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(ac_llc_set_level(r.si, counts), 0) << cap.text();
    r.app->valueCellWithIdent("P_LIGHT_LEVEL")->perform(rt::sel<"number:">, 10.0);
    ASSERT_EQ(ac_llc_set_level(r.si, counts), 0) << cap.text();
    r.si->board_type = type;
    r.app->setCtrlsToMatchLightLevel();
    const bool follows = type == board;
    EXPECT_EQ(r.cell("P_LIGHT_LEVEL") != 10.0, follows) << r.cell("P_LIGHT_LEVEL");
    test_cells::num(r.app, "P_LIGHT_LEVEL_PCT", 50);
    r.app->setLightLevelToMatchCtrls();
    r.si->board_type = board;
    EXPECT_EQ(inst_current_camera(r.si)->light_level != counts, follows) << inst_current_camera(r.si)->light_level;
  }
}

TEST(LightLevel, AUserCellDrivesTheInstrumentAndItsPartner) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  r.user_sets("P_LIGHT_LEVEL_PCT", 40);
  EXPECT_NEAR(r.cell("P_LIGHT_LEVEL"), 255 - 2.55 * 40, 1e-9);
  float now = 0;
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &now), 0);
  float step = 0;
  ASSERT_EQ(ac_llc_pct_per_count(r.si, &step), 0);
  EXPECT_NEAR(now, 40, step) << "the instrument at the percent the user set";

  r.user_sets("P_LIGHT_LEVEL", 51);
  EXPECT_NEAR(r.cell("P_LIGHT_LEVEL_PCT"), 80, 1e-9);
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &now), 0);
  EXPECT_NEAR(now, 80, step);

  // While viewing with another camera mode the instrument keeps its viewing light.
  r.si->liveModeSlot = int8_t(r.si->acqModeSlot + 1);
  r.user_sets("P_LIGHT_LEVEL_PCT", 10);
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &now), 0);
  EXPECT_NEAR(now, 80, step);
}

TEST(LightLevel, TheDynamicPairWhileTheDynamicManagerDrivesTheLight) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto* dyn = rt::make<LightDynamicMgr>();
  r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, dyn);
  r.app->lightLevel(100);
  EXPECT_EQ(r.cell("P_DYN_LIGHT_LEVEL"), 100);
  EXPECT_EQ(r.cell("P_LIGHT_LEVEL"), 0) << "the other pair is left alone";
  EXPECT_NEAR(r.cell("P_DYN_LIGHT_LEVEL_PCT"), 100 - 100 / 2.55, 1e-9);
  EXPECT_EQ(r.app->lightLevel(), 100);
  dyn->mode = 0;
  EXPECT_EQ(r.app->lightLevel(), 0);
  r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  dyn->free();
}

TEST(LightLevel, AutomaticLevelThroughTheStaticGainControl) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  test_cells::num(r.app, "P_TARG_RANGE", 0.2);
  r.user_sets("P_LIGHT_LEVEL_PCT", 5);  // far too dark to start with
  r.app->adjustLightLevel(1);
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << r.app->errorMessageSTR() << " " << cap.text();
  float reached = 0;
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &reached), 0);
  EXPECT_GT(reached, 5) << "brighter than it started";
  EXPECT_NEAR(r.cell("P_LIGHT_LEVEL_PCT"), reached, 0.5) << "the cells follow the level reached";
  EXPECT_NEAR(r.cell("P_LIGHT_LEVEL"), 255 - 2.55 * r.cell("P_LIGHT_LEVEL_PCT"), 1e-9);
}

// The automatic level aims at 100 x (1 - target range) % of full scale: from far too dark, the
// brightest sample of a frame at the level reached lies at or above 80 % for a range of 0.2. For
// viewing (the instrument keeping no single level) the cells neither preset nor follow it.
TEST(LightLevel, AutomaticLevelAimsAtTheTargetAndViewingLeavesTheCells) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  test_cells::num(r.app, "P_TARG_RANGE", 0.2);
  r.world.gain = 2.5;  // bright enough to saturate at full light
  r.user_sets("P_LIGHT_LEVEL_PCT", 5);
  r.app->adjustLightLevel(1);
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  acParms p{};
  p.n_buckets = 1;
  p.light_level = inst_current_camera(r.si)->light_level;
  r.si->rampIndex = -1;
  fbmat fb;
  dm_init_fbmat(&fb);
  ASSERT_EQ(ac_acquire(r.si, &p, nullptr, &fb, nullptr), 0) << cap.text();
  int brightest = 0;
  const uint16_t* px = static_cast<const uint16_t*>(fb.blocks[0]);
  for (int i = 0; i < fb.stored.width * fb.stored.height; ++i) brightest = std::max(brightest, int(px[i]));
  dm_free_fbmat(&fb);
  EXPECT_GE(brightest, 0.78 * 4095) << "within the frames' noise of 80 %";
  EXPECT_LT(brightest, 4095);

  r.si->llcOptions &= ~1;  // a viewing light of its own, adjusted on the live stream
  ASSERT_EQ(fg_set_live(r.si, 1), 0);
  ASSERT_EQ(ac_llc_set_level_pct(r.si, 50, 1), 0);
  r.user_sets("P_LIGHT_LEVEL_PCT", 5);
  float before = 0;
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &before), 0);
  EXPECT_NEAR(before, 50, 0.5) << "viewing: the cell does not set the instrument";
  r.app->adjustLightLevel(1);
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  float reached = 0;
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &reached), 0);
  EXPECT_GT(std::fabs(reached - 50), 1) << "the viewing level was adjusted";
  EXPECT_EQ(r.cell("P_LIGHT_LEVEL_PCT"), 5);
  EXPECT_NEAR(r.cell("P_LIGHT_LEVEL"), 255 - 2.55 * 5, 1e-9);
  (void)fg_set_live(r.si, 0);
}

// A script's setlight and getlight on the simulated instrument: a level in percent, clamped to
// 0..100, reaches the instrument and only with mode 1 the light-level cells; modes 2 and 3 run the
// automatic level, mode 4 the saturation check in steps of its value (3 % without one).
TEST(LightLevel, TheScriptsLevelAndItsAdjustments) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  const sysLlcSet& set = *inst_current_llc(r.si);
  float step = 0;
  ASSERT_EQ(ac_llc_pct_per_count(r.si, &step), 0);
  auto instrument = [&] {
    float now = -1;
    EXPECT_EQ(ac_llc_get_level_pct(r.si, &now), 0);
    return double(now);
  };
  r.user_sets("P_LIGHT_LEVEL_PCT", 20);
  // The percent runs against the counts (as the cells show it): 0 % is the top of the range.
  const struct {
    const char* line;
    double percent;
    int counts;  // -1: anywhere
    double cell;
  } rows[] = {
      {"setlight(50)", 50, -1, 20},
      {"setlight(50, 1)", 50, -1, 50},
      {"setlight(150, 1)", 100, set.rangeLow, 100},
      {"setlight(-5)", 0, set.rangeHigh, 100},
      {"setlight(37.5, 7)", 37.5, -1, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    const std::string printed = run_script_lines(r.app, std::string("10 ") + row.line + "\n20 print getlight()\n");
    EXPECT_NEAR(instrument(), row.percent, step);
    EXPECT_NEAR(std::stod(printed), instrument(), 1e-4) << printed;
    if (row.counts >= 0) { EXPECT_EQ(inst_current_camera(r.si)->light_level, row.counts); }
    EXPECT_NEAR(r.cell("P_LIGHT_LEVEL_PCT"), row.cell, step) << "the cells move with mode 1 only";
    EXPECT_EQ(userAbortFlag, 0);
  }

  // The automatic level from far too dark, by either mode.
  test_cells::num(r.app, "P_TARG_RANGE", 0.2);
  for (const char* mode : {"2", "3"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(run_script_lines(r.app, std::string("10 setlight(5, 1)\n20 setlight(0, ") + mode + ")\n"), "")
        << cap.text();
    EXPECT_GT(instrument(), 5) << "brighter than it started";
    EXPECT_NEAR(r.cell("P_LIGHT_LEVEL_PCT"), instrument(), 0.5) << "the cells follow the level reached";
  }

  // The saturation check from 90 % steps the light down in whole steps of the value given.
  ASSERT_TRUE(r.on_scan_ramp()) << cap.text();
  for (const auto& [line, want] : {std::pair{"setlight(0, 4, 5)", 5.0}, std::pair{"setlight(0, 4)", 3.0}}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(run_script_lines(r.app, std::string("10 setlight(90, 1)\n20 ") + line + "\n"), "") << cap.text();
    EXPECT_FLOAT_EQ(App::agcStepPct(), float(want));
    const double steps = (90 - instrument()) / want;
    EXPECT_GE(steps, 1) << instrument();
    EXPECT_NEAR(steps, std::round(steps), 0.02) << instrument();
  }
  EXPECT_EQ(userAbortFlag, 0);
}

namespace light_level_test {
// The scan saturation check's step as the program starts, read before any test runs one.
const float kAgcStepAtStart = App::agcStepPct();
}  // namespace light_level_test

// The scan saturation check on the PIFOC's scan ramp: from 90 % the light comes down in whole
// steps of the step given until a whole ramp passes, and the cells follow; the extended scan is
// refused, and steps outside (0, 20] do nothing to the light.
TEST(LightLevel, ScanSaturationCheckStepsTheLightDownOnTheScanRamp) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  ASSERT_TRUE(r.on_scan_ramp()) << cap.text();
  r.user_sets("P_LIGHT_LEVEL_PCT", 90);
  const float start = 90;

  // The program starts with a step of 3 %, and keeps the last step taken while it runs (an
  // earlier check in this process may have set it).
  EXPECT_FLOAT_EQ(light_level_test::kAgcStepAtStart, 3.0f);
  const float kept = App::agcStepPct();

  // Steps outside (0, 20] and the extended scan leave the light and the kept step as they are.
  for (float bad : {0.0f, -5.0f, 20.01f, 25.0f}) {
    r.app->adjustLightLevel2(bad);
    float now = 0;
    ASSERT_EQ(ac_llc_get_level_pct(r.si, &now), 0);
    EXPECT_NEAR(now, start, 0.05) << bad;
    EXPECT_EQ(userAbortFlag, 0);
  }
  EXPECT_FLOAT_EQ(App::agcStepPct(), kept);

  r.app->adjustLightLevel2(10);
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_FLOAT_EQ(App::agcStepPct(), 10.0f);
  float reached = 0;
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &reached), 0);
  const float steps = (start - reached) / 10;
  EXPECT_GE(steps, 1) << reached;
  EXPECT_NEAR(steps, std::round(steps), 0.02) << reached;
  EXPECT_NEAR(r.cell("P_LIGHT_LEVEL_PCT"), reached, 0.5);

  // A step of exactly 20 is taken.
  r.user_sets("P_LIGHT_LEVEL_PCT", 90);
  r.app->adjustLightLevel2(20);
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  EXPECT_FLOAT_EQ(App::agcStepPct(), 20.0f);
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &reached), 0);
  EXPECT_GE((start - reached) / 20, 1) << reached;
  EXPECT_NEAR((start - reached) / 20, std::round((start - reached) / 20), 0.02) << reached;

  // For viewing the level found goes to the cells only; the instrument is given back its own.
  r.si->llcOptions &= ~1;
  ASSERT_EQ(ac_llc_set_level_pct(r.si, 50, 1), 0);
  r.user_sets("P_LIGHT_LEVEL_PCT", 90);
  r.app->adjustLightLevel2(10);
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << " " << cap.text();
  ASSERT_EQ(ac_llc_get_level_pct(r.si, &reached), 0);
  EXPECT_NEAR(reached, 50, 0.05);
  const double found = r.cell("P_LIGHT_LEVEL_PCT");
  EXPECT_GE((start - found) / 10, 1 - 0.05) << found;
  EXPECT_NEAR((start - found) / 10, std::round((start - found) / 10), 0.05) << found;
  r.si->llcOptions |= 1;

  static_cast<SelPC*>(r.app->valueCellWithIdent("P_SCAN_LENGTH"))->addKeyLabelSTR(999, "Extended")->selectionKey(999);
  r.app->adjustLightLevel2(10);
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 1020);
  userAbortFlag = 0;
}

// The light-level range reaches the Tarn board's own entry, and only on that board.
TEST(LightLevel, TheRangeGoesToTheTarnBoard) {
  resetStartupOptions();
  static int seen = -1;
  seen = -1;
  inst_sequences.tarn_set_llc_range = [](sysInfo*, int range) {
    seen = range;
    return 0;
  };
  sysInfo si{};
  si.valid = 1, si.board_type = 5, si.system_type = 14, si.pztPower = -1;
  auto* app = rt::make<LightApp>();
  InterfHw* hw = InterfHw::withSysInfo(nullptr, &si);
  app->instrHardware(hw);
  test_cells::sel(app, "P_LIGHT_LEVEL_RANGE", 1);
  app->setLightLevelRange();
  EXPECT_EQ(seen, 1);
  test_cells::sel(app, "P_LIGHT_LEVEL_RANGE", 0);
  app->setLightLevelRange();
  EXPECT_EQ(seen, 0);
  seen = -1;
  EXPECT_EQ(tarn_set_llc_range(nullptr, 1), ERR_WRONG_INSTR_BOARD);
  si.board_type = 1;  // not a Tarn board: nothing reaches the entry
  EXPECT_EQ(tarn_set_llc_range(&si, 1), ERR_WRONG_INSTR_BOARD);
  EXPECT_EQ(seen, -1);
  app->instrHardware(nullptr);
  app->free();
  hw->free();
  inst_reset_sequences();
}

// The attributes of an acquisition whose automatic gain control chose the level: the light-level
// controls and the instrument take the level it ended with, and the level is recorded in the pair
// of the light that measured (the dynamic pair while the dynamic manager drives it). Without
// automatic gain control the controls stay as the user left them.
TEST(LightLevel, TheAcquisitionsChosenLevelReachesTheControlsAndItsAttributes) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto* dyn = rt::make<LightDynamicMgr>();
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  const struct {
    bool agc, dynamic;
  } cases[] = {{true, false}, {false, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.agc) + std::to_string(c.dynamic));
    r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, c.dynamic ? dyn : nullptr);
    for (const char* ident : {"A_LIGHT_LEVEL", "A_LIGHT_LEVEL_PCT", "A_DYN_LIGHT_LEVEL", "A_DYN_LIGHT_LEVEL_PCT"})
      test_cells::num(r.app, ident, -1);
    r.user_sets(c.dynamic ? "P_DYN_LIGHT_LEVEL_PCT" : "P_LIGHT_LEVEL_PCT", 10);
    const double before = r.cell(c.dynamic ? "P_DYN_LIGHT_LEVEL" : "P_LIGHT_LEVEL");
    *ap = acqParms{};
    ap->valid = 1, ap->n_wavelengths = 1;
    acParms ac{};
    ac.sw_llc = c.agc;
    ac.light_level = 1638;  // 40 % of the board's 0..4095 counts
    r.app->setAttrCellsFromAcq(&ac, r.si, 0);
    const char* level = c.dynamic ? "A_DYN_LIGHT_LEVEL" : "A_LIGHT_LEVEL";
    const char* other = c.dynamic ? "A_LIGHT_LEVEL" : "A_DYN_LIGHT_LEVEL";
    const double v = r.cell(level);
    EXPECT_NE(v, -1);
    EXPECT_NEAR(r.cell(c.dynamic ? "A_DYN_LIGHT_LEVEL_PCT" : "A_LIGHT_LEVEL_PCT"), 100 - v / 2.55, 1e-9);
    EXPECT_EQ(r.cell(other), -1) << "the other pair is not the measuring light's";
    const char* control = c.dynamic ? "P_DYN_LIGHT_LEVEL" : "P_LIGHT_LEVEL";
    EXPECT_NEAR(r.cell(control), c.agc ? v : before, 1e-9);
    float instrument = 0;
    ASSERT_EQ(ac_llc_get_level_pct(r.si, &instrument), 0);
    EXPECT_NEAR(instrument, c.agc ? 100 - v / 2.55 : 10, 0.5) << "the instrument follows the controls";
  }
  r.app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  dyn->free();
}

// The centring errors of an acquisition are recorded only when it centred (a mode other than 0);
// an acquisition without centring leaves the recorded errors as they were.
TEST(LightLevel, TheCentringErrorsAreRecordedOnlyWhenTheAcquisitionCentred) {
  CapturePrintf cap;
  LightRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  for (const int32_t mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    test_cells::num(r.app, "A_AUTO_CENTER_X_ERROR", -1);
    test_cells::num(r.app, "A_AUTO_CENTER_Y_ERROR", -1);
    *ap = acqParms{};
    ap->valid = 1, ap->n_wavelengths = 1;
    ap->auto_center = mode;
    ap->auto_center_x_error = 0.25, ap->auto_center_y_error = -0.5;
    acParms ac{};
    r.app->setAttrCellsFromAcq(&ac, r.si, 0);
    EXPECT_EQ(r.cell("A_AUTO_CENTER_X_ERROR"), mode ? 0.25 : -1);
    EXPECT_EQ(r.cell("A_AUTO_CENTER_Y_ERROR"), mode ? -0.5 : -1);
  }
}

// A light key the user presses while the gain control runs takes the light over: the gain
// control stops, neither a start nor the mode an application switch re-applies brings it back,
// and it runs again once the user releases the override by asking for the gain mode.
TEST(LightLevel, ALightKeyTakesTheLightFromTheGainControl) {
  CapturePrintf cap;
  CanRig rig(true, 40000);
  ASSERT_EQ(rig.result, 0) << cap.text();
  sysInfo* si = rig.si;
  si->liveModeSlot = si->acqModeSlot = 0;
  ASSERT_EQ(0, fg_set_live(si, 1));
  // A row per kind of light key: a step key, Tab, and a typed digit (the live view and the
  // light-level dialog hand the key code and the typed character to these two).
  const struct {
    const char* name;
    int (*press)(sysInfo*);
    float above, near;  // the level afterwards, percent: above this, or near that (-1: not checked)
  } keys[] = {
      {"keypad *: a coarse step up from the gain control's level",
       [](sysInfo* s) { return llc_light_key(s, kKeyPadMultiply); }, 2, -1},
      {"keypad -", [](sysInfo* s) { return llc_light_key(s, kKeyPadSubtract); }, -1, -1},
      {"Tab", [](sysInfo* s) { return llc_light_key(s, kKeyTab); }, -1, -1},
      {"digit 5: 50 %", [](sysInfo* s) { return llc_light_digit(s, '5'); }, -1, 50},
      {"digit 0: 100 %", [](sysInfo* s) { return llc_light_digit(s, '0'); }, -1, 100},
  };
  for (const auto& key : keys) {
    SCOPED_TRACE(key.name);
    ASSERT_EQ(0, can_agc_user_override(si, 0));
    ASSERT_EQ(0, can_agc_start(si, 2));
    ASSERT_TRUE(can_agc_is_running());
    // The record's level left at 0 %: the key steps from the level the gain control reached,
    // which its stop takes from the wheel, not from this one.
    inst_current_camera(si)->light_level = inst_current_llc(si)->rangeHigh;
    EXPECT_EQ(0, key.press(si));
    EXPECT_FALSE(can_agc_is_running());
    float pct = -1;
    ASSERT_EQ(0, ac_llc_get_level_pct(si, &pct));
    if (key.above >= 0) {
      EXPECT_GT(pct, key.above);
    }
    if (key.near >= 0) {
      EXPECT_NEAR(pct, key.near, 0.5);
    }
    EXPECT_EQ(0, can_agc_start(si, 2));
    EXPECT_EQ(0, ac_llc_mode(si, 2));
    EXPECT_FALSE(can_agc_is_running()) << "the user's light stays";
  }
  EXPECT_EQ(-1, llc_light_key(si, 'a'));
  EXPECT_EQ(-1, llc_light_digit(si, 'a'));
  ASSERT_EQ(0, can_agc_user_override(si, 0));
  EXPECT_EQ(0, can_agc_start(si, 2));
  EXPECT_TRUE(can_agc_is_running());
  EXPECT_EQ(0, can_agc_stop(si));
}
