// Measuring the CAN interferometers through the application: the known surface through the
// bridge and through the tuning interferometer's wave monitor, the beam attenuator and diffuser
// disks that gate a measurement, and the joysticks, reports and wand keys given back on every exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <algorithm>
#include <string>
#include <vector>
#include <unistd.h>
#include <sstream>

#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "core/errors.h"
#include "files/error_correction.h"
#include "core/window.h"
#include "hardware/interf_hw.h"
#include "app_build.h"
#include "instrument/can_rig.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can/can_events.h"
#include "instrument/can/can_wand.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "sim/sim_wave_monitor.h"
#include "instrument/phase_rig.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_slots.h"
#include "model/startup/startup_services.h"
#include "sim/sim_board.h"
#include "app/scan_setup.h"
#include "views/params/sel_pc.h"
#include "instrument/surface_check.h"
#include "instrument/light_level_control.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "runtime/class_def.h"
#include "support/script_cache.h"
#include "support/capture_printf.h"
#include "support/image_contrast_reference.h"
#include "support/temp_dir.h"
#include "support/temp_working_dir.h"
#include "support/run_shell.h"
#include "measure_cal.h"
#include "instrument/scan_profiler_rig.h"
#include "param_cells.h"
#include "measure_app.h"

// The same on the CAN interferometer, switched on through its bridge: its self test is the
// bridge's status, its phase shifter the triple PZT node.
TEST(Measure, KnownSurfaceComesBackOnTheCanInterferometer) {
  CapturePrintf cap;
  TempDir dir;
  MeasureOn<CanRig> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  expect_known_surface(r, dir / "surface.bin", cap);
  EXPECT_EQ(r.si->board_type, 8);
  EXPECT_TRUE(r.world.ramp.started) << "the node played the ramp";
}

// The tuning interferometer with a wave monitor switches on through the dispatch and brings its
// monitor up: the laser switched on and waited for, the monitor OPD sent in units of 1e-7 m
// (truncated), the calibration read in the extended format and logged, and the monitor's own
// ramps built. A measurement then grabs along the monitor's external ramp, the bridge's
// frame-grabber trigger output on, and gives the known surface; the laser's tuning steps the
// phase a quarter wave a frame (the world's fixed steps) and no PZT ramp plays.
TEST(Measure, KnownSurfaceComesBackOnTheCanTuningInterferometer) {
  CapturePrintf cap;
  TempDir dir;
  MeasureOn<CanMonitorRig> r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  sysInfo* si = r.si;
  SimWaveMonitor& board = r.rig.board;
  const std::vector<std::string> on(board.commands.begin(), board.commands.begin() + std::min<size_t>(6, board.commands.size()));
  EXPECT_EQ(on, (std::vector<std::string>{"MS?", "LO=1", "LO?", "CL=123456", "MS?", "CC?"}));
  EXPECT_NE(board.status_flags & 0x8000u, 0u) << "the laser is on";
  EXPECT_NEAR(board.opd, 0.0123456, 1e-12);
  // The calibration as the board reported it, its limits in Hz.
  EXPECT_EQ(si->wmCalibrated, 1);
  const int64_t now = int64_t(std::time(nullptr));
  EXPECT_LE(si->wmCalTime, now - 3600);
  EXPECT_GE(si->wmCalTime, now - 3600 - 600);
  EXPECT_FLOAT_EQ(si->wmSysGain, 0.0375f);
  EXPECT_FLOAT_EQ(si->wmAdcGain[3], 2.0f);
  EXPECT_EQ(si->wmAdcOffs[2], 102);
  EXPECT_DOUBLE_EQ(si->wmPhsOffs[1], -0.25);
  EXPECT_DOUBLE_EQ(si->wmMonRangeMax, 1.5e11);
  EXPECT_DOUBLE_EQ(si->wmMonRateMin, 1e7);
  EXPECT_DOUBLE_EQ(si->wmMonRateMax, 4.75e9);
  for (const char* line : {"ADC Gain B : 1.500000\n", "ADC Offs D : 103\n", "Phs Offs 23: 0.125000\n",
                           "System Gain: 0.037500\n"})
    EXPECT_NE(cap.text().find(line), std::string::npos) << line;
  // The monitor's own ramps are active after the switch-on: the linear one and the chirp of the
  // extended format; the configuration's ramps are held, none downloaded, loop status 1.
  EXPECT_EQ(si->wmRampActive, 1);
  ASSERT_EQ(si->wmRampCount, 2);
  EXPECT_EQ(si->wmRampTable[0].type, 1u);
  EXPECT_EQ(si->wmRampTable[1].type, 2u);
  EXPECT_EQ(si->wmRampTable[1].n_buckets, 80);
  EXPECT_DOUBLE_EQ(si->wmRampTable[1].quad, 1250.0);
  ASSERT_GT(si->rampCount, 0);
  for (int32_t k = 0; k < si->rampCount; ++k) {
    EXPECT_EQ(si->rampTable[k].slot, k);
    EXPECT_EQ(si->rampTable[k].hdr.reserved180[0], 1);
  }
  board.commands.clear();
  r.rig.can.clear_log();
  expect_known_surface(r, dir / "surface.bin", cap);
  EXPECT_EQ(si->wmRampActive, 0) << "the measurement runs along the configuration's ramps";
  EXPECT_FALSE(r.world.ramp.started) << "no PZT ramp";
  // The grab along the monitor's ramp holds the bridge's trigger output off until the ramp is
  // armed, then switches it on; it stays on.
  std::vector<uint32_t> trigger;
  std::istringstream log(r.rig.can.log());
  for (std::string line; std::getline(log, line);) {
    unsigned bytes = 0, value = 0;
    if (std::sscanf(line.c_str(), "sdo 127 2010/5 %u bytes = %u", &bytes, &value) == 2) trigger.push_back(value);
  }
  ASSERT_GE(trigger.size(), 2u) << r.rig.can.log();
  EXPECT_NE(std::adjacent_find(trigger.begin(), trigger.end(), [](uint32_t a, uint32_t b) { return a == 0 && b == 1; }),
            trigger.end());
  EXPECT_EQ(trigger.back(), 1u);
  EXPECT_EQ(le(r.rig.can.object(127, 0x2010, 5)) & 0xFF, 1u) << "the trigger output on";
  EXPECT_NE(std::find(board.commands.begin(), board.commands.end(), "RS=1"), board.commands.end());
  EXPECT_NE(std::find(board.commands.begin(), board.commands.end(), "BS?"), board.commands.end());
}

namespace {
std::vector<std::string> g_questions;
bool g_answer = false;
bool decide_for_test(const char* question) {
  g_questions.push_back(question);
  return g_answer;
}
}  // namespace

namespace {
// The zoom node of the CAN interferometer with its diffuser disk turning: its status (bit 8 while
// the beam attenuator is pushed in) and the speed reads before the disks are at speed (-1: never).
void fit_zoom_disk_node(MeasureOn<CanRig>& r, uint8_t status, int speedReads) {
  r.rig.can.set_node(70, 1, 0);
  r.rig.can.set<uint8_t>(70, 0x2000, 0, 1);
  r.rig.can.set<uint8_t>(70, 0x2001, 0, status);
  r.rig.can.set<uint32_t>(70, 0x1002, 0, 0);
  r.rig.can.set_disk_speed_reads(speedReads);
  r.si->ddZoomAvail = 1;
}
}  // namespace

// The CAN interferometer with its zoom diffuser disk: a pulled beam attenuator refuses before
// anything is acquired; disks that do not reach their speed within ten seconds stop a script at
// once and let a user at the instrument decide; without the disk check nobody waits.
TEST(Measure, BeamAttenuatorAndDiffuserDisksGateTheCanInterferometer) {
  CapturePrintf cap;
  struct Case {
    const char* name;
    uint8_t status;  // the disk node's status: bit 8 while the attenuator is pushed in
    int speedReads;  // -1: never at speed
    int32_t interactive;
    bool answer, checkSpeed;
    int32_t msg;
    size_t questions;
  } cases[] = {
      {"attenuator pulled out", 0x00, 0, 1, true, true, 30, 0},
      {"disks at speed", 0x08, 0, 1, true, true, 0, 0},
      {"disks slow to start", 0x08, 3, 1, false, true, 0, 0},
      {"never at speed in a script", 0x08, -1, 0, true, true, 43, 0},
      {"never at speed, the user goes on", 0x08, -1, 1, true, true, 0, 1},
      {"never at speed, the user stops", 0x08, -1, 1, false, true, 43, 1},
      {"speed not checked", 0x08, -1, 1, false, false, 0, 0},
  };
  DataPrompts prompts = data_prompts();
  prompts.decide = decide_for_test;
  const DataPrompts saved = set_data_prompts(&prompts);
  const int32_t interactive = interactiveMode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureOn<CanRig> r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    fit_zoom_disk_node(r, c.status, c.speedReads);
    r.on("P_CHECK_DIFF_DISK_SPEED", c.checkSpeed);
    g_questions.clear();
    g_answer = c.answer;
    interactiveMode = c.interactive;
    r.app->measure();
    interactiveMode = interactive;
    EXPECT_EQ(userAbortFlag, c.msg ? 1 : 0) << cap.text();
    if (c.msg) {
      EXPECT_EQ(r.app->errorNum(), c.msg);
      EXPECT_FALSE(r.app->dataValid()) << "nothing was measured";
      EXPECT_EQ(r.si->rampIndex, -1) << "no acquisition ran";
    } else {
      EXPECT_TRUE(r.app->dataValid());
    }
    ASSERT_EQ(g_questions.size(), c.questions);
    if (c.questions) { EXPECT_EQ(g_questions[0], " Diffuser Disk is not at the desired speed. \n Do you want to continue? "); }
    r.rig.can.set_disk_speed_reads(1);
  }
  set_data_prompts(&saved);
}

// With a motion controller the measurement takes the joysticks and the position reports away and
// gives back exactly what it took, on every way out: a refusal of the checks, a failure of the
// preparation, an abort during the grab, and a measurement that succeeded.
TEST(Measure, JoysticksAndReportsComeBackOnEveryExit) {
  CapturePrintf cap;
  TempDir dir;
  struct Case {
    const char* name;
    int32_t msg;
  } cases[] = {{"measured", 0}, {"power off", 605}, {"no ramp for the buckets", 819}, {"abort during the grab", 916}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureRig r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    SimMotion motion;
    ASSERT_NE(motion.handle, nullptr);
    const std::string config = dir / "stage.cfg";
    TempDir::write(config, "# the library reads its own configuration\n");
    r.si->motionConfig = si_strdup(config.c_str());
    r.si->motionDevice = si_strdup("TessarayX");
    r.si->zAxisCal = 1;
    ASSERT_EQ(mc_setup(r.si, 0), 0) << cap.text();
    mcInfo* mc = r.si->motionCtrlInfo;
    const uint8_t joysticks = mc->joystick_bits, reports = mc->pos_report_on;
    const int32_t joystickTop = mc->joystick_top, reportTop = mc->pos_report_top;
    const int32_t rampCount = r.si->rampCount;
    if (c.msg == 605) r.si->instOn = 0;
    if (c.msg == 819) r.si->rampCount = 0;
    {
      AbortHook hook(c.msg == 916 ? 1 : -1, -1);
      r.app->measure();
    }
    r.si->rampCount = rampCount;
    EXPECT_EQ(userAbortFlag, c.msg ? 1 : 0) << cap.text();
    if (c.msg) { EXPECT_EQ(r.app->errorNum(), c.msg); }
    EXPECT_EQ(mc->joystick_top, joystickTop);
    EXPECT_EQ(mc->pos_report_top, reportTop);
    EXPECT_EQ(mc->joystick_bits, joysticks);
    EXPECT_EQ(mc->pos_report_on, reports);
    (void)mc_close(r.si, mc);
    mc_free_record(r.si);
    si_free_text(&r.si->motionConfig);
    si_free_text(&r.si->motionDevice);
  }
}

namespace {
// A lens-coded zoom changer on the brush-motor node of a brush-motor system, the lens in the light
// path given by its raw id (15: between lenses).
void fit_coded_zoom(MeasureOn<CanRig>& r, uint8_t raw, int32_t kind = 1) {
  r.si->system_type = 22;
  r.si->zoom = kind;
  r.si->can->brushMotorProductId = int32_t(0x267215D5u);
  r.rig.can.set_node(63, 1, 0);
  r.rig.can.set<uint8_t>(63, 0x2012, 0, raw);
}
}  // namespace

// With a wand the measurement takes the zoom and ring/spot nodes' keys away (the keypress mode's
// bit 1 cleared) and the focus node's (bit 0 cleared), and writes back what it took on every way out after the push: a success, a pulled beam
// attenuator, diffuser disks that never reach their speed in a script, a failure of the
// preparation, the align camera in use and an abort during the grab; a refusal before the push
// (power off, the zoom door open, no lens in the light path) writes nothing.
TEST(Measure, TheWandsKeysComeBackOnEveryExit) {
  CapturePrintf cap;
  struct Case {
    const char* name;
    std::function<void(MeasureOn<CanRig>&)> inject;
    int32_t msg;
    bool pushed;
  } cases[] = {
      {"measured", [](MeasureOn<CanRig>&) {}, 0, true},
      {"power off", [](MeasureOn<CanRig>& r) { r.si->instOn = 0; }, 605, false},
      {"attenuator pulled out", [](MeasureOn<CanRig>& r) { r.rig.can.set<uint8_t>(70, 0x2001, 0, 0x00); }, 30, true},
      {"disks never at speed in a script",
       [](MeasureOn<CanRig>& r) {
         r.rig.can.set_disk_speed_reads(-1);
         r.on("P_CHECK_DIFF_DISK_SPEED", true);
         interactiveMode = 0;
       },
       43, true},
      {"no ramp for the buckets", [](MeasureOn<CanRig>& r) { r.si->rampCount = 0; }, 819, true},
      {"the zoom door open",
       [](MeasureOn<CanRig>& r) {
         fit_coded_zoom(r, 3);
         // The changer reports its door open, as the instrument's events are decoded.
         const canPdoMsg door = pdo(0x2BF, {0x08, 15});
         int32_t codes[8];
         ASSERT_GE(can_decode_pdo(r.si, &door, codes, 8), 1);
         ASSERT_EQ(codes[0], CAN_EVENT_ZOOM_DOOR_OPEN);
       },
       1208, false},
      {"the zoom door open on the second kind of zoom",
       [](MeasureOn<CanRig>& r) {
         fit_coded_zoom(r, 3, 2);
         const canPdoMsg door = pdo(0x2BF, {0x08, 15});
         int32_t codes[8];
         ASSERT_GE(can_decode_pdo(r.si, &door, codes, 8), 1);
       },
       1208, false},
      {"no lens in the light path", [](MeasureOn<CanRig>& r) { fit_coded_zoom(r, 15); }, 229, false},
      {"the align camera in use", [](MeasureOn<CanRig>& r) { r.si->primaryCameraActive = 0; }, 608, true},
      {"abort during the grab", [](MeasureOn<CanRig>&) {}, 916, true},
  };
  const int32_t interactive = interactiveMode;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeasureOn<CanRig> r;
    ASSERT_EQ(r.rig.result, 0) << cap.text();
    // The wand and the zoom node with its diffuser disk at speed and the attenuator pushed in; the
    // zoom keys the wand's own (bits 0 and 1).
    r.rig.can.set_node(72, 1, 0);
    fit_zoom_disk_node(r, 0x08, 0);
    r.rig.can.set<uint8_t>(70, 0x2044, 8, 0x03);
    r.si->useWand = 1, r.si->wandAvail = 1;
    r.si->can->zoomKeypressMode = 0x03;
    // The ring/spot node and the focus node, their keys the wand's too; not where the zoom node's
    // disk is to be the one that reports (the ring/spot node's own disk would report first).
    const bool rsAndFocus = c.msg != 43;
    for (uint8_t node : {68, 64}) {
      if (!rsAndFocus) break;
      r.rig.can.set_node(node, 1, 0);
      r.rig.can.set<uint8_t>(node, 0x2044, 8, 0x03);
    }
    if (rsAndFocus) {
      r.si->ringSpot = 1, r.si->ddRsAvail = 1, r.si->useFocusNdw = 1, r.si->focusNdwAvail = 1;
      r.si->can->rsKeypressMode = 0x03, r.si->can->focusKeypressMode = 0x03;
    }
    r.on("P_CHECK_DIFF_DISK_SPEED", false);
    ASSERT_EQ(can_wand_stack_create(r.si, 10), 0);
    const int32_t top = r.si->can->wandTop, rampCount = r.si->rampCount, instOn = r.si->instOn;
    const int32_t type = r.si->system_type;
    const int32_t zoom = r.si->zoom;
    const int8_t primary = r.si->primaryCameraActive;
    c.inject(r);
    r.rig.can.clear_log();
    {
      AbortHook hook(c.msg == 916 ? 1 : -1, -1);
      r.app->measure();
    }
    interactiveMode = interactive;
    r.si->rampCount = rampCount;
    r.si->instOn = instOn;  // switched off as it was switched on
    r.si->system_type = type, r.si->zoom = zoom, r.si->primaryCameraActive = primary;
    can_brmtr_reset_decoder();
    EXPECT_EQ(userAbortFlag, c.msg ? 1 : 0) << cap.text();
    if (c.msg) {
      EXPECT_EQ(r.app->errorNum(), c.msg) << cap.text();
    }
    // The writes to each node's keypress register, in order: the push's, then the pop's. The
    // zoom and ring/spot nodes lose their bit 1, the focus node its bit 0.
    const struct {
      uint8_t node, pushed;
      uint8_t canInfo::*mode;
    } keys[] = {{70, 1, &canInfo::zoomKeypressMode}, {68, 1, &canInfo::rsKeypressMode}, {64, 2, &canInfo::focusKeypressMode}};
    for (const auto& k : keys) {
      if (k.node != 70 && !rsAndFocus) continue;
      SCOPED_TRACE(int(k.node));
      const std::string head = "sdo " + std::to_string(k.node) + " 2044/8 1 bytes = ";
      std::vector<std::string> writes;
      std::istringstream log(r.rig.can.log());
      for (std::string line; std::getline(log, line);)
        if (line.rfind(head, 0) == 0) writes.push_back(line);
      const std::vector<std::string> pushAndPop{head + std::to_string(k.pushed), head + "3"};
      EXPECT_EQ(writes, c.pushed ? pushAndPop : std::vector<std::string>());
      EXPECT_EQ(le(r.rig.can.object(k.node, 0x2044, 8)) & 0xFF, 0x03u);
      EXPECT_EQ(r.si->can->*k.mode, 0x03);
    }
    EXPECT_EQ(r.si->can->wandTop, top);
    r.rig.can.set_disk_speed_reads(1);
  }
}
