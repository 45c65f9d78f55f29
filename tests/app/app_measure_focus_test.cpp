// Focus, tilt and centring around a measurement: the commands' records and what they publish, the
// procedures' checks and methods by acquisition mode, and the centring that brings the bright region
// or the pole tips under the test mask.
#include <gtest/gtest.h>

#include <cmath>
#include <cfloat>
#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/data_prompts.h"
#include "app/masks/mask_editor.h"
#include "cells/maps/scan_focus_map_cells.h"
#include "cells/poletip/mr_ptr_cell.h"
#include "cells/slider/slider_all_cell.h"
#include "applications/app_families.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "masks/figure.h"
#include "core/map/data_window.h"
#include "core/frame_queue.h"
#include "analysis/texture/frames/intensity_image.h"
#include "files/error_correction.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "core/instrument_types.h"
#include "core/window.h"
#include "hardware/interf_hw.h"
#include "hardware/phase_context.h"
#include "app_build.h"
#include "instrument/can_rig.h"
#include "instrument/can/can_events.h"
#include "instrument/wave_monitor/wm_comm.h"
#include "instrument/wave_monitor/wm_ramp.h"
#include "instrument/phase_rig.h"
#include "instrument/autofocus_rig.h"
#include "instrument/motion_sim.h"
#include "instrument/ramps/ramp_slots.h"
#include "instrument/ramps/ramp_table.h"
#include "views/params/bool_pc.h"
#include "views/params/num_pc.h"
#include "instrument/scan/scan_acquire.h"
#include "sim/sim_board.h"
#include "app/scan_setup.h"
#include "core/row_access.h"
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
#include "measure_cal.h"
#include "instrument/scan_profiler_rig.h"
#include "param_cells.h"
#include "test_data.h"
#include "measure_app.h"

// The Focus, Focus / Tilt and Auto Tilt commands: the records they build for the procedure (focus
// settings in, the focus threshold over the camera's full scale, no mask and no window without a
// mask editor), the results published in the attribute cells, the closing message only after a
// success, and the refusals.
TEST(FocusTiltCommands, BuildTheirRecordsAndPublishWhatWasFound) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  FilterHost host;
  r.num("P_FOCUS_TILT_DELAY", 1.9);
  r.sel("P_FOCUS_MODE", 2);
  r.sel("P_AUTO_TILT_MODE", 2);
  r.num("P_FOCUS_MIN_MOD_PCT", 10);
  r.num("P_FOCUS_OFFSET", 1.5);
  r.num("P_FOCUS_BAILOUT_PCT", 40);
  r.num("P_LLC_DELAY", 0.25);
  for (const char* ident : {"A_FOCUS_POS", "A_FOCUS_ADJUST", "A_FOCUS_PITCH_ADJUST", "A_FOCUS_ROLL_ADJUST",
                            "A_AUTO_TILT_X_POS", "A_AUTO_TILT_Y_POS"})
    r.num(ident, -1);
  const int32_t grabber = r.si->frameGrabberType;
  r.si->frameGrabberType = 0;
  r.app->execAutoFocus();
  EXPECT_EQ(r.app->errorNum(), 798) << "no frame grabber";
  userAbortFlag = 0;
  r.si->frameGrabberType = grabber ? grabber : 2;
  r.app->ownProcedures = true;
  r.app->foundFocus = 12.5, r.app->foundAdjust = 3, r.app->foundRoll = 0.25, r.app->foundPitch = -0.5;
  struct Row {
    App2* (App2::*command)();
    const char* ran;
    const char* done;
    uint8_t focus, tilt;
  } rows[] = {{&App2::userAutoFocus, "focus", " Focus done. ", 1, 0},
              {&App2::userAutoFocusAndTilt, "focus and tilt", " Focus and tilt done. ", 1, 1},
              {&App2::userAutoTilt, "tilt", " Auto tilt done. ", 1, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ran);
    host.prompts.clear();
    (r.app->*row.command)();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    EXPECT_EQ(r.app->ran, row.ran);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back(), row.done);
    const auto& ap = *static_cast<const acqParms*>(r.app->acqParmsPtr());
    EXPECT_EQ(ap.valid, 1);
    EXPECT_EQ(ap.focus, row.focus) << "the tilt alone keeps the last record's focus switch";
    EXPECT_EQ(ap.auto_tilt, row.tilt);
    EXPECT_EQ(ap.focus_mode, 1) << "Hardware reaches the procedure as Software";
    EXPECT_EQ(ap.focus_tilt_delay, 1900) << "seconds times 1000, not whole seconds";
    EXPECT_EQ(ap.focus_offset, 1.5);
    EXPECT_DOUBLE_EQ(ap.focus_bailout, 0.4) << "a percentage as a fraction";
    EXPECT_EQ(r.app->given.llc_settle_time, 250) << "seconds times 1000";
    if (row.tilt) { EXPECT_EQ(ap.auto_tilt_mode, 1); }
    EXPECT_DOUBLE_EQ(ap.lateral_res, 2.2e-3);
    EXPECT_EQ(r.app->given.n_sat_skip, 8);
    EXPECT_EQ(r.app->given.avg_count, 0);
    EXPECT_EQ(r.app->given.min_mod, int(4095 * 0.01 * (row.focus && std::string(row.ran) != "tilt" ? 10 : 5)));
    EXPECT_EQ(r.app->given.mask, nullptr);
    EXPECT_FALSE(r.app->givenWindow) << "the whole camera";
    EXPECT_GE(r.app->given.n_buckets, 4);
    const std::string ran = row.ran;
    if (ran != "tilt") { EXPECT_EQ(app_cells::numberOf(r.app, "A_FOCUS_POS"), 12.5); }
    if (ran == "focus") { EXPECT_EQ(app_cells::numberOf(r.app, "A_FOCUS_ADJUST"), 3); }
    if (ran != "focus") {
      EXPECT_EQ(app_cells::numberOf(r.app, "A_AUTO_TILT_X_POS"), -0.5);
      EXPECT_EQ(app_cells::numberOf(r.app, "A_AUTO_TILT_Y_POS"), 0.25);
    }
    if (ran == "tilt") {
      EXPECT_EQ(app_cells::numberOf(r.app, "A_FOCUS_PITCH_ADJUST"), -0.5);
      EXPECT_EQ(app_cells::numberOf(r.app, "A_FOCUS_ROLL_ADJUST"), 0.25);
    }
  }
  // An adjustment the procedure did not make (the largest double, as the scan focus leaves a tilt
  // within tolerance) shows what a reset cell shows, never that number.
  r.app->foundAdjust = r.app->foundRoll = r.app->foundPitch = DBL_MAX;
  auto resetValue = [&](const char* ident) {
    r.num(ident, -1);
    r.app->valueCellWithIdent(ident)->perform(rt::sel<"reset">);
    return app_cells::numberOf(r.app, ident);
  };
  const struct {
    App2* (App2::*command)();
    const char* ident;
  } unmade[] = {{&App2::execAutoFocus, "A_FOCUS_ADJUST"},
                {&App2::execAutoTilt, "A_FOCUS_PITCH_ADJUST"},
                {&App2::execAutoTilt, "A_FOCUS_ROLL_ADJUST"}};
  for (const auto& u : unmade) {
    SCOPED_TRACE(u.ident);
    const double none = resetValue(u.ident);
    r.num(u.ident, -1);
    (r.app->*u.command)();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum();
    EXPECT_EQ(app_cells::numberOf(r.app, u.ident), none);
  }
  // A procedure's refusal is the application's error, and no closing message is shown.
  r.app->answer = 786;
  const size_t shown = host.shown.size();
  r.app->userAutoFocus();
  EXPECT_EQ(host.shown.size(), shown) << "no closing message";
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 786);
  userAbortFlag = 0;
  // The application's own procedures need the stage this instrument does not have.
  r.app->ownProcedures = false;
  r.app->execAutoFocus();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 784) << "There is no active motion controller.";
  userAbortFlag = 0;
  r.app->instrHardware(nullptr);
  r.app->execAutoTilt();
  EXPECT_EQ(r.app->errorNum(), 781);
  userAbortFlag = 0;
  r.app->instrHardware(r.hw);
  // The smallest focus modulation still asks for one count.
  r.app->ownProcedures = true;
  r.app->answer = 0;
  r.num("P_FOCUS_MIN_MOD_PCT", 0.001);
  r.app->execAutoFocus();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum();
  EXPECT_EQ(r.app->given.min_mod, 1);
  // Without a lateral calibration neither focus nor tilt runs, each with its message: the tilt's
  // record refuses a resolution of 0 itself, the tilt command one below 0.
  struct Uncalibrated {
    App2* (App2::*command)();
    double resolution;
    int32_t message;
  } uncalibrated[] = {{&App2::execAutoFocus, 0, 679},
                      {&App2::execAutoFocusAndTilt, 0, 679},
                      {&App2::execAutoTilt, 0, 679},
                      {&App2::execAutoTilt, -2.2, 683}};
  for (const Uncalibrated& u : uncalibrated) {
    SCOPED_TRACE(u.resolution);
    r.cal->resolutionValue = u.resolution;
    r.app->ran.clear();
    (r.app->*u.command)();
    EXPECT_EQ(userAbortFlag, 1);
    EXPECT_EQ(r.app->errorNum(), u.message);
    EXPECT_EQ(r.app->ran, "") << "the procedure did not run";
    userAbortFlag = 0;
  }
  r.cal->resolutionValue = 2.2;
  r.si->frameGrabberType = grabber;
}

// Auto Tilt fills the application's record again before it levels the part: the settings of the
// acquisition (the wavelength by its number, the objective, the least count of an averaged phase)
// come from the cells, the focus switch and the wavelength the focus ran at stay; without an
// objective the tilt does not run.
TEST(FocusTiltCommands, TheTiltAloneFillsTheApplicationsRecordAgain) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  const int32_t grabber = r.si->frameGrabberType;
  r.si->frameGrabberType = grabber ? grabber : 2;
  r.app->ownProcedures = true;
  r.num("P_PHASE_AVG_CNT", 10);
  r.num("P_PHASE_AVG_MIN_N_PCT", 25);
  r.app->execAutoFocus();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum();
  const auto& ap = *static_cast<const acqParms*>(r.app->acqParmsPtr());
  const float focusWave = ap.wavelength_in[0];
  r.app->execAutoTilt();
  ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum();
  EXPECT_EQ(r.app->ran, "tilt");
  EXPECT_EQ(ap.valid, 1);
  EXPECT_EQ(ap.focus, 1);
  EXPECT_EQ(ap.auto_tilt, 1);
  EXPECT_EQ(ap.phase_avg_min_n, 3) << "25 % of 10";
  EXPECT_EQ(ap.wavelen_sel[0], 1);
  EXPECT_FLOAT_EQ(ap.wavelength_in[1], float(r.world.wavelength));
  EXPECT_EQ(ap.wavelength_in[0], focusWave);
  EXPECT_EQ(ap.obliquity_factor, 1);
  r.cal->obliquityValue = 0;
  r.app->ran.clear();
  r.app->execAutoTilt();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(r.app->errorNum(), 813) << "No objective selected.";
  EXPECT_EQ(r.app->ran, "");
  EXPECT_EQ(ap.valid, 0);
  userAbortFlag = 0;
  r.cal->obliquityValue = 1;
  r.si->frameGrabberType = grabber;
}

// The maps the scan method leaves reach the map cells a view shows: the height map's cell, which
// a window shows, takes the map the procedure left; the intensity map's cell, which no one shows,
// is left as it was.
TEST(FocusTiltCommands, TheScanFocusMapCellsAViewShowsTakeTheProceduresMaps) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  FilterHost host;
  const int32_t grabber = r.si->frameGrabberType;
  r.si->frameGrabberType = grabber ? grabber : 2;
  r.app->ownProcedures = true;
  r.app->leavesHeightMap = true;
  auto* intensity = ScanFocusIyMatDC::masterModelLateral(nullptr, r.app, 101, nullptr);
  auto* height = ScanFocusPhMatDC::masterModelUnits(nullptr, r.app, 101, nullptr, 5, nullptr);
  ASSERT_NE(intensity, nullptr);
  ASSERT_NE(height, nullptr);
  r.app->addChild(intensity);
  r.app->addChild(height);
  auto* window = rt::make<rt::Object>();
  height->addDependent(window);
  for (App2* (App2::*command)() : {&App2::execAutoFocus, &App2::execAutoTilt}) {
    height->reset();
    (r.app->*command)();
    ASSERT_EQ(userAbortFlag, 0) << r.app->errorNum() << cap.text();
    ASSERT_EQ(height->dataValid(), 1);
    const datamat& shown = *height->datamatPtr();
    ASSERT_EQ(shown.window.width, 8);
    ASSERT_EQ(shown.window.height, 4);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(shown.matrix[i], 100 * i) << i;
    EXPECT_EQ(intensity->dataValid(), 0) << "no view wants it";
  }
  height->removeDependent(window);
  window->free();
  r.si->frameGrabberType = grabber;
}

// The procedures behind the commands, on this instrument without a stage: each refusal in the
// order the checks come, the method chosen by acquisition mode, and "Calc. Only" letting them
// start without a motion controller.
TEST(FocusTiltProcedures, ChecksInOrderAndTheMethodByAcquisitionMode) {
  CapturePrintf cap;
  MeasureRig r;
  ASSERT_EQ(r.rig.result, 0) << cap.text();
  ASSERT_EQ(r.si->motionCtrlInfo, nullptr);
  struct Row {
    const char* name;
    int kind;  // 0 focus, 1 focus and tilt, 2 tilt
    int32_t acq_mode, action, focus_mode, tilt_mode;
    uint8_t hardware;
    double magnification;
    int32_t want;
  } rows[] = {
      {"no stage to move", 0, 0, 0, 1, 1, 0, 10, 784},
      // An action outside 0 .. 1 counts as 0, "Calc. & Move", which needs a stage.
      {"action 2 calculates and moves", 0, 1, 2, 1, 1, 0, 10, 784},
      {"action -1 calculates and moves", 0, 1, -1, 1, 1, 0, 10, 784},
      {"focus and tilt, action 2 from its cell", 1, 1, 2, 1, 1, 0, 10, 784},
      {"tilt with no stage to move", 2, 1, 0, 1, 1, 0, 10, 784},
      {"no objective on the profiler", 0, 1, 1, 1, 1, 0, 0, 813},
      {"fringe mode: nothing to adjust", 0, 1, 1, 1, 1, 0, 10, 0},
      {"mode 7: nothing to adjust", 1, 7, 1, 1, 1, 0, 10, 0},
      {"fringe mode has no tilt method", 2, 1, 1, 1, 1, 0, 10, 108},
      {"focus hardware missing", 0, 0, 1, 2, 1, 0, 10, 786},
      {"tilt hardware missing", 2, 0, 1, 1, 2, 0, 10, 787},
      {"focus and tilt: tilt hardware missing", 1, 0, 1, 1, 2, 0, 10, 787},
      {"focus and tilt: one by hardware, one not", 1, 0, 1, 2, 1, 1, 10, 517},
      {"focus and tilt by the instrument's hardware: the phase method looks for the stage", 1, 0, 1, 2, 2, 1, 10, 784},
  };
  auto* ap = static_cast<acqParms*>(r.app->acqParmsPtr());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = row.acq_mode;
    ap->focus = row.kind != 2;
    ap->auto_tilt = row.kind != 0;
    ap->focus_action = row.action;
    r.sel("P_FOCUS_ACTION", row.action);
    ap->focus_mode = row.focus_mode;
    ap->auto_tilt_mode = row.tilt_mode;
    ap->focus_pos = ap->auto_tilt_roll_pos = -1;
    r.si->hasHwAutoFocus = row.hardware;
    r.cal->magnificationValue = row.magnification;
    acParms ac{};
    int32_t err = -1;
    const bool ok = row.kind == 0   ? r.app->autoFocus(r.si, nullptr, &ac, &err)
                    : row.kind == 1 ? r.app->autoFocusAndTilt(r.si, nullptr, &ac, &err)
                                    : r.app->autoTilt(r.si, nullptr, &ac, &err);
    EXPECT_EQ(err, row.want) << cap.text();
    EXPECT_EQ(ok, row.want == 0);
    if (row.want == 0) {
      // Without a stage nothing is read: the positions say so.
      if (row.kind != 2) { EXPECT_EQ(ap->focus_pos, DBL_MAX); }
      if (row.kind != 0) { EXPECT_EQ(ap->auto_tilt_roll_pos, DBL_MAX); }
    }
  }
  r.si->hasHwAutoFocus = 0;
  r.cal->magnificationValue = 10;
  // An unfilled settings record is refused, not a program end.
  *ap = acqParms{};
  acParms ac{};
  int32_t err = 0;
  EXPECT_FALSE(r.app->autoFocus(r.si, nullptr, &ac, &err));
  EXPECT_EQ(err, 614);
  EXPECT_NE(cap.text().find("masterModel acqParms structure not set"), std::string::npos);
}

// The scan method of the gauge application works on its two surfaces (the left and right halves
// of the camera): the side Auto Tilt is told to work on must agree with the setup (bit 0: the
// left surface is not measured) and hold part of the acquisition mask, or of the window without a
// mask; a side not offered by the instrument is the gauge's choice. What passes reaches the
// gauge's own scan focus, which on this record without a motion controller answers so.
TEST(FocusTiltProcedures, TheGaugesScanMethodChecksItsTwoSurfaces) {
  CapturePrintf cap;
  Options options;
  App2* app = static_cast<App2*>(build("FTPApp"));
  ASSERT_NE(app, nullptr);
  // The construction raises the abort flag to keep its cells from processing; the program's
  // start-up lowers it before the user works, and so does this test, for itself and the next.
  userAbortFlag = 0;
  auto* sideCell = static_cast<SelPC*>(app->valueCellWithIdent("P_AUTO_TILT_SIDE"));
  ASSERT_NE(sideCell, nullptr);
  sideCell->addKeyLabelSTR(2, "Both Sides");  // a side an application file may offer
  std::unique_ptr<sysInfo> si(new sysInfo{});
  si->board_type = 7;
  si->surfaceWindows[0] = {0, 0, 32, 48};
  si->surfaceWindows[1] = {32, 0, 32, 48};
  mask m;
  dm_init_mask(&m);
  m.window = {0, 0, 64, 48};
  ASSERT_EQ(dm_alloc_mask(&m), 0);
  m.bits = 1;
  enum Inside { kNoMask, kLeftOnly, kRightOnly };
  struct Row {
    const char* name;
    int setup, enable, side;  // setup: the gauge's keys, 5 right side only, 6 both sides
    bool focus, tilt;
    Inside inside;
    windowInfo window;  // width 0: none
    int32_t want;
  };
  const int32_t reached = errorNumToMessage(ERR_MC_NOT_AVAIL);
  const Row rows[] = {
      {"tilt on both sides at once", 6, 1, 2, false, true, kLeftOnly, {}, 867},
      {"tilt on the left, which the setup leaves out", 5, 1, 0, false, true, kLeftOnly, {}, 109},
      {"tilt on the right, the mask only on the left", 6, 1, 1, false, true, kLeftOnly, {}, 21},
      {"tilt on the left, the mask on the left", 6, 1, 0, true, true, kLeftOnly, {}, reached},
      {"tilt on the left, the window only over the right", 6, 1, 0, false, true, kNoMask, {40, 4, 16, 16}, 21},
      {"tilt on the right, the window over both", 6, 1, 1, false, true, kNoMask, {24, 4, 16, 16}, reached},
      {"tilt on the right, no mask or window: the surfaces", 6, 1, 1, false, true, kNoMask, {}, reached},
      {"the side not offered: the gauge chooses", 6, 0, 1, false, true, kLeftOnly, {}, reached},
      {"focus only: no side asked", 5, 1, 0, true, false, kRightOnly, {}, reached},
  };
  auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_cells::sel(app, "P_SETUP_TYPE", row.setup);
    test_cells::sel(app, "P_AUTO_TILT_SIDE", row.side);
    si->tiltSideEnable = row.enable;
    const int pad = (m.window.width + 3) & ~3;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool in = row.inside == kLeftOnly ? x >= 4 && x < 20 && y >= 10 && y < 30
                        : row.inside == kRightOnly ? x >= 40 && x < 60 && y >= 10 && y < 30
                                                   : false;
        m.matrix[(47 - y) * pad + x] = in ? 1 : 0;
      }
    *ap = acqParms{};
    ap->valid = 1;
    ap->acq_mode = 2;
    ap->focus = row.focus;
    ap->auto_tilt = row.tilt;
    ap->focus_mode = ap->auto_tilt_mode = 1;
    acParms ac{};
    ac.mask = row.inside == kNoMask ? nullptr : &m;
    const windowInfo* window = row.window.width ? &row.window : nullptr;
    EXPECT_EQ(app->scanAutoFocusAndTilt(si.get(), window, &ac, nullptr, nullptr), row.want) << cap.text();
  }
  // The gauge's messages as its user reads them.
  EXPECT_STREQ(messageText(109), " The Auto Tilt Side is inconsistent with the Setup Type. ");
  EXPECT_STREQ(messageText(21), " The acquisition mask does not include points for the specified Auto Tilt Surface. ");
  EXPECT_STREQ(messageText(867), " Option is not implemented. ");
  dm_free_mask(&m);
  app->free();
}

// The Focus command of an application in scan mode on a white-light instrument with a stage:
// the scan method measures the part with a Z-motor scan analysed by the application's own focus
// analysis and moves Z until the simulator finds the focus on the part's surface at the middle of
// the data; the adjustment is published in the attribute cell. A part beyond the scan's range is
// looked for once more over the retry range, when that is the larger.
TEST(FocusTiltProcedures, TheScanMethodFocusesAWhiteLightPart) {
  struct Row {
    const char* name;
    double defocus_um, adjust_um, retry_um;
    bool found;
  } rows[] = {{"within the range", 3, 6, 0, true},
              {"beyond it, found on the retry", 9, 4, 12, true},
              {"beyond it, no larger retry range", 9, 4, 4, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    af_rig::AfRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(af_rig::level_white_light_part_for_scan(rig, row.defocus_um * 1e-6), 0);
    auto* app = rt::make<MeasureApp>();
    InterfHw* hw = nullptr;
    MeasureCal* cal = nullptr;
    measure_bind(app, rig.si, rig.world.wl_mean, &hw, &cal);
    test_cells::sel(app, "P_ACQUISITION_MODE", 2);
    test_cells::sel(app, "P_FOCUS_MODE", 1);
    test_cells::sel(app, "P_FOCUS_SCAN_RATE", 1);
    test_cells::sel(app, "P_SCAN_DIRECTION", 1);
    test_cells::num(app, "P_FOCUS_ADJUST", row.adjust_um * 39.37);
    test_cells::num(app, "P_FOCUS_RETRY_ADJUST", row.retry_um * 39.37);
    test_cells::num(app, "P_FOCUS_MIN_MOD_PCT", 2);
    test_cells::num(app, "P_FOCUS_OFFSET", 0);
    test_cells::num(app, "A_FOCUS_ADJUST", -1);
    if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
    userAbortFlag = 0;
    const windowInfo whole{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
    const double to_surface = -af_rig::white_light_focus_error(rig, whole);
    const double frame = rig.world.wl_mean / 8;
    app->execAutoFocus();
    if (row.found) {
      EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << cap.text();
      EXPECT_NEAR(af_rig::white_light_focus_error(rig, whole), 0, 4 * frame) << cap.text();
      EXPECT_NEAR(app_cells::numberOf(app, "A_FOCUS_ADJUST") / 39.3701 * 1e-6, to_surface, 4 * frame);
    } else {
      EXPECT_EQ(userAbortFlag, 1);
      EXPECT_TRUE(app->errorNum() == errorNumToMessage(ERR_AUTO_FOCUS_FAILED) ||
                  app->errorNum() == errorNumToMessage(ERR_AUTO_FOCUS_FAILED_RANGE))
          << app->errorNum() << cap.text();
      EXPECT_NEAR(-af_rig::white_light_focus_error(rig, whole), to_surface, 1e-9) << "Z back where it was";
    }
    userAbortFlag = 0;
    measure_unbind(app, hw, cal);
    ac_vk_free_globals();
  }
}

// On an instrument that focuses its surfaces with focus axes of their own (the multi-surface
// record and an A axis) the scan method is the two-surface scan focus: it prepares the axes and
// ends with its unavailable measurement, shown to the user, every axis where it stood.
TEST(FocusTiltProcedures, TheScanMethodOfATwoAxisInstrumentIsTheTwoSurfaceScan) {
  CapturePrintf cap;
  af_rig::AfRig rig(af_rig::kTwoAxisStage);
  ASSERT_EQ(rig.result, 0) << cap.text();
  mcInfo* mc = rig.mc();
  ASSERT_LT(mc->A_axis, kMcAxes);
  ASSERT_EQ(mc_driver_table.find_home(mc, mc->A_axis), 0);
  ASSERT_EQ(mc_wait_for_stop(mc, kMcAllAxes), 0);
  ftpInfo ftp{};
  rig.si->ftp = &ftp;
  const windowInfo whole{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
  rig.si->surfaceWindows[0] = whole;
  rig.si->cameraType = 14;  // a camera whose acquisition mode for the scan is the first, unsampled
  auto* app = rt::make<MeasureApp>();
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  measure_bind(app, rig.si, rig.world.wl_mean, &hw, &cal);
  test_cells::sel(app, "P_ACQUISITION_MODE", 2);
  test_cells::sel(app, "P_FOCUS_MODE", 1);
  test_cells::sel(app, "P_FOCUS_SCAN_RATE", 1);
  test_cells::num(app, "P_FOCUS_ADJUST", 200);
  if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
  float a_before = 0, z_before = 0;
  ASSERT_EQ(mc_get_pos(mc, mc->A_axis, &a_before), 0);
  ASSERT_EQ(mc_get_pos(mc, mc->z_axis, &z_before), 0);
  userAbortFlag = 0;
  app->execAutoFocus();
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_NOT_IMPLEMENTED)) << cap.text();
  EXPECT_NE(cap.text().find("af_scan_focus2.c not implemented\n"), std::string::npos) << cap.text();
  float a_after = 0, z_after = 0;
  EXPECT_EQ(mc_get_pos(mc, mc->A_axis, &a_after), 0);
  EXPECT_EQ(mc_get_pos(mc, mc->z_axis, &z_after), 0);
  EXPECT_EQ(a_after, a_before);
  EXPECT_EQ(z_after, z_before);
  userAbortFlag = 0;
  measure_unbind(app, hw, cal);
  rig.si->ftp = nullptr;
  ac_vk_free_globals();
}

// A measurement in the Intens mode (one frame, no fringes) with automatic focus, and with
// automatic tilt, on an instrument with a stage: the part is focused by the sharpness of its image
// and levelled by the light it sends back before the frame is taken, so the frame is grabbed with
// the simulator's part in focus and at its brightest tilt.
TEST(FocusTiltProcedures, TheIntensModeFocusesAndLevelsBeforeItsFrame) {
  struct Row {
    const char* name;
    bool tilt;
    double defocus_uin, peak_roll, peak_pitch;
  } rows[] = {{"focus", false, 350, 0, 0}, {"focus and tilt", true, -420, 0.6, -0.5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    af_rig::AfRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    const double depth_uin = rig.world.focus_scene.depth / af_rig::kUin;
    rig.focus_at(row.defocus_uin);
    const double roll0 = rig.roll(), pitch0 = rig.pitch();
    rig.world.focus_scene.roll_level = roll0 + row.peak_roll;
    rig.world.focus_scene.pitch_level = pitch0 + row.peak_pitch;
    rig.world.focus_scene.light_width = 2.0;
    auto* app = rt::make<MeasureApp>();
    InterfHw* hw = nullptr;
    MeasureCal* cal = nullptr;
    measure_bind(app, rig.si, rig.world.wavelength, &hw, &cal);
    test_cells::sel(app, "P_ACQUISITION_MODE", 3);
    test_cells::on(app, "P_FOCUS");
    test_cells::on(app, "P_AUTO_TILT", row.tilt);
    test_cells::num(app, "P_FOCUS_ADJUST", 1000);
    test_cells::num(app, "P_FOCUS_OFFSET", 0);
    test_cells::num(app, "P_AUTO_TILT_MAX_ADJUST", 2);
    test_cells::num(app, "P_AUTO_TILT_X", 0);
    test_cells::num(app, "P_AUTO_TILT_Y", 0);
    auto* ap = static_cast<acqParms*>(app->acqParmsPtr());
    acParms ac{};
    App2::AcqPrepared prepared;
    std::string text;
    ASSERT_EQ(app->prepareAcquisition(ap, &ac, &prepared, &text), 0) << text << cap.text();
    ASSERT_TRUE(ap->focus);
    ASSERT_EQ(ap->auto_tilt != 0, row.tilt);
    acmat frames;
    dm_init_ac(&frames);
    int32_t uiErr = -1;
    EXPECT_TRUE(app->acquireIntensity(rig.si, &prepared.window, &ac, &frames, nullptr, nullptr, &uiErr))
        << uiErr << cap.text();
    EXPECT_EQ(uiErr, 0);
    EXPECT_EQ(frames.n_frames, 1);
    dm_free_ac(&frames);
    EXPECT_LE(std::fabs(rig.focus_error_uin()), depth_uin / 4) << "depth of focus " << depth_uin << " uin";
    if (row.tilt) {
      EXPECT_NEAR(rig.roll(), rig.world.focus_scene.roll_level, 0.25);
      EXPECT_NEAR(rig.pitch(), rig.world.focus_scene.pitch_level, 0.25);
    } else {
      EXPECT_EQ(rig.roll(), roll0) << "no tilt asked for";
      EXPECT_EQ(rig.pitch(), pitch0);
    }
    measure_unbind(app, hw, cal);
  }
}

// The positions the focus and tilt commands publish are those of the axes they read: with roll
// and pitch not homed, or on the gauge's board (whose focus is not the stage's Z), the cell keeps
// what it held and never shows the largest double the procedure leaves there. (Z not homed
// stops the focus before any position is read.)
TEST(FocusTiltProcedures, PositionsNotReadAreNotPublished) {
  const struct Row {
    const char* name;
    bool tilt, gaugeBoard;
  } rows[] = {{"focus and tilt, roll and pitch not homed", true, false}, {"focus on the gauge's board", false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    af_rig::AfRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    ASSERT_EQ(af_rig::level_white_light_part_for_scan(rig, 3e-6), 0);
    auto* app = rt::make<MeasureApp>();
    InterfHw* hw = nullptr;
    MeasureCal* cal = nullptr;
    measure_bind(app, rig.si, rig.world.wl_mean, &hw, &cal);
    test_cells::sel(app, "P_ACQUISITION_MODE", 2);
    test_cells::sel(app, "P_FOCUS_MODE", 1);
    test_cells::sel(app, "P_FOCUS_SCAN_RATE", 1);
    test_cells::sel(app, "P_SCAN_DIRECTION", 1);
    test_cells::num(app, "P_FOCUS_ADJUST", 6 * 39.37);
    test_cells::num(app, "P_FOCUS_RETRY_ADJUST", 0);
    test_cells::num(app, "P_FOCUS_MIN_MOD_PCT", 2);
    test_cells::num(app, "P_FOCUS_OFFSET", 0);
    for (const char* ident : {"A_FOCUS_POS", "A_AUTO_TILT_X_POS", "A_AUTO_TILT_Y_POS"}) test_cells::num(app, ident, -1);
    if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
    const int32_t board = rig.si->board_type;
    if (row.gaugeBoard) rig.si->board_type = kBoardFtp;
    if (row.tilt) rig.mc()->axis[rig.mc()->r_axis].homed = rig.mc()->axis[rig.mc()->p_axis].homed = 0;
    userAbortFlag = 0;
    if (row.tilt) {
      app->execAutoFocusAndTilt();
    } else {
      app->execAutoFocus();
    }
    rig.si->board_type = board;
    EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << cap.text();
    const double focus = app_cells::numberOf(app, "A_FOCUS_POS");
    if (row.gaugeBoard) {
      EXPECT_EQ(focus, -1);
    } else {
      EXPECT_NEAR(focus, rig.z_uin() * 1e-6, 1e-6) << "Z was read: its position in inches";
      EXPECT_EQ(app_cells::numberOf(app, "A_AUTO_TILT_X_POS"), -1);
      EXPECT_EQ(app_cells::numberOf(app, "A_AUTO_TILT_Y_POS"), -1);
    }
    userAbortFlag = 0;
    measure_unbind(app, hw, cal);
    ac_vk_free_globals();
  }
}

// The Focus command of the ABS geometry application in scan mode: its slider's geometry shapes
// the surface the scan focus keeps, as its scan-focus height map shows. With the slider type
// "None" the map holds the whole part; with a slider whose pole tips' cut end lies three quarters
// of the way down and whose taper an eighth of the rows below it, only those rows hold heights and
// Z still ends on the part; a slider wider than twice the data is refused as a failed focus with
// the stage back where it was.
TEST(FocusTiltProcedures, TheSliderApplicationsScanFocusKeepsTheRowsItsSliderGives) {
  CapturePrintf cap;
  af_rig::AfRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  ASSERT_EQ(af_rig::level_white_light_part_for_scan(rig, 3e-6), 0);
  auto* app = dynamic_cast<App2*>(rt::class_named("MagHdApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  InterfHw* hw = nullptr;
  MeasureCal* cal = nullptr;
  measure_bind(app, rig.si, rig.world.wl_mean, &hw, &cal);
  cal->resolutionValue = 0.5e-3;  // mm a camera pixel: the slider's lengths stay within their limits
  // This camera's system offers no scan mode of its own; the white-light part is scanned by Z.
  auto* acquisition = dynamic_cast<SelPC*>(app->valueCellWithIdent("P_ACQUISITION_MODE"));
  ASSERT_NE(acquisition, nullptr);
  app->withoutCellReactions([&] {
    acquisition->addKeyLabelSTR(2, "Scan");
    acquisition->selectionKey(2);
  });
  ASSERT_EQ(acquisition->selectionKey(), 2);
  test_cells::sel(app, "P_FOCUS_MODE", 1);
  test_cells::sel(app, "P_FOCUS_SCAN_RATE", 1);
  test_cells::sel(app, "P_SCAN_DIRECTION", 1);
  test_cells::num(app, "P_FOCUS_ADJUST", 6 * 39.37);
  test_cells::num(app, "P_FOCUS_RETRY_ADJUST", 6 * 39.37);
  test_cells::num(app, "P_FOCUS_MIN_MOD_PCT", 2);
  test_cells::num(app, "P_FOCUS_OFFSET", 0);
  if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
  auto* slider = dynamic_cast<MHSliderAllDC*>(app->lookupCell("APP/D_MH_SLIDER_ALL_MAT"));
  ASSERT_NE(slider, nullptr);
  auto set_length = [](rt::Object* p, double metres) {
    static_cast<NumPC*>(p)->number(metres);
    ASSERT_DOUBLE_EQ(static_cast<NumPC*>(p)->number(), metres) << "within the parameter's limits";
  };
  const auto* ap = static_cast<const acqParms*>(app->acqParmsPtr());
  const auto* heights = static_cast<const datamat*>(app->measurement().scanFocusHeightMatPtr());
  const windowInfo whole{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
  const double frame = rig.world.wl_mean / 8;
  const double z_start = rig.z_uin();
  auto z_back = [&] {
    ASSERT_EQ(mc_push_joystick(rig.mc(), 0), 0);
    EXPECT_EQ(mc_point(rig.mc(), rig.mc()->z_axis, float(z_start * 1e-6)), 0);
    EXPECT_EQ(mc_wait_for_stop(rig.mc(), rig.mc()->z_axis), 0);
    ASSERT_EQ(mc_pop_joystick(rig.mc()), 0);
  };
  // The rows of the scan-focus height map that hold heights.
  auto data_rows = [&] {
    windowInfo d{};
    EXPECT_EQ(mt_find_data_window(heights, nullptr, &d), 0);
    return std::pair<int, int>(d.y - heights->window.y, d.y - heights->window.y + d.height);
  };

  // No slider: the whole part, but for the trimmed edge.
  static_cast<SelPC*>(slider->sliderTypePC())->selectionKey(14);
  userAbortFlag = 0;
  app->execAutoFocus();
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << cap.text();
  EXPECT_NEAR(af_rig::white_light_focus_error(rig, whole), 0, 4 * frame) << cap.text();
  ASSERT_NE(heights->matrix, nullptr);
  const double res = ap->scan_focus_cam_res;  // metres a pixel of the scan's maps
  const int rows = heights->window.height, columns = heights->window.width;
  ASSERT_GT(res, 0);
  ASSERT_GE(rows, 64);
  EXPECT_LE(data_rows().first, 3);
  EXPECT_GE(data_rows().second, rows - 3);

  // A two-rail slider cut three quarters of the way down, with its taper an eighth of the rows on.
  // The engine's analysis mode is set back to 0 at the end of every measurement and load: the slider
  // application measures sliders all the same.
  z_back();
  app->perform(rt::sel<"analysisMode:">, 0);
  static_cast<SelPC*>(slider->sliderTypePC())->selectionKey(0);
  set_length(slider->sliderWidthPC(), 0.1 * std::min(rows, columns) * res);
  set_length(slider->poleTipCutEndOffsPC(), 0.75 * rows * res);
  static_cast<SelPC*>(slider->taperModePC())->selectionKey(2);
  set_length(slider->taperLocationPC(), 0.125 * rows * res);
  userAbortFlag = 0;
  app->execAutoFocus();
  ASSERT_EQ(userAbortFlag, 0) << app->errorNum() << cap.text();
  EXPECT_NEAR(af_rig::white_light_focus_error(rig, whole), 0, 4 * frame) << cap.text();
  // Rows from the data's first (under the trimmed edge) on: the cut, then the taper's rows kept.
  EXPECT_NEAR(data_rows().first, 0.75 * rows, 4);
  EXPECT_NEAR(data_rows().second, 0.875 * rows, 4);

  // A slider wider than twice the data: no surface large enough, the focus fails.
  z_back();
  static_cast<SelPC*>(slider->taperModePC())->selectionKey(0);
  set_length(slider->poleTipCutEndOffsPC(), 0);
  set_length(slider->sliderWidthPC(), 2.2 * columns * res);
  userAbortFlag = 0;
  app->execAutoFocus();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(app->errorNum(), errorNumToMessage(ERR_AUTO_FOCUS_FAILED)) << cap.text();
  EXPECT_NEAR(rig.z_uin(), z_start, 1) << "the stage goes back";
  userAbortFlag = 0;
  measure_unbind(app, hw, cal);
  ac_vk_free_globals();
}

// ---- Auto Center

// A pole-tip application centring on a region of 40 by 30 pixels of the simulated camera.
class CentringApp : public MeasureApp {
  TS_OBJECT(CentringApp)
 public:
  CentringApp() = default;
  CentringApp(const CentringApp&) = delete;
  double pitch = 0;
  double autoCenterRegionSizeX() override { return 40.5 * pitch; }
  double autoCenterRegionSizeY() override { return 30.5 * pitch; }
  double autoCenterNomP1Width() override { return 8 * pitch; }
};
TS_CLASS(CentringApp, MeasureApp, "#SS@@@@**$*@@@@@c@@iiciidddii@@@***", rt::Archivable::no, TS_FIELDS());

// The lateral calibrator of the simulated camera's pixels (millimetres per pixel).
class CentringCal : public rt::Object {
  TS_OBJECT(CentringCal)
 public:
  double millimetres = 0;
  double resolution() { return millimetres; }
  double magnification() { return 10; }
  double nominalMag() { return 10; }
  double obliquity() { return 1; }
};
TS_CLASS(CentringCal, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("resolution", resolution),
         TS_OP("magnification", magnification), TS_OP("nominalMag", nominalMag), TS_OP("obliquity", obliquity));

// A mask editor holding a rectangular test mask and no acquisition mask.
class CentringEditor : public rt::Object {
  TS_OBJECT(CentringEditor)
 public:
  CentringEditor() {
    dm_init_mask(&test);
    test.bits = 1;
  }
  CentringEditor(const CentringEditor&) = delete;
  ~CentringEditor() override { dm_free_mask(&test); }
  void* testMask() { return &test; }
  void* acquisitionMask() { return nullptr; }
  mask test{};
};
TS_CLASS(CentringEditor, rt::Object, "#SS", rt::Archivable::no, TS_FIELDS(), TS_OP("testMask", testMask),
         TS_OP("acquisitionMask", acquisitionMask));

// A pole-tip application bound to the instrument of the simulated stage, with a calibrator of the
// simulated camera's pixels.
struct CentringBind {
  CentringApp* app = rt::make<CentringApp>();
  CentringCal* cal = rt::make<CentringCal>();
  InterfHw* hw = nullptr;
  MeasureCal* unused = nullptr;
  explicit CentringBind(af_rig::AfRig& rig) {
    if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
    app->pitch = rig.world.pitch;
    measure_bind(app, rig.si, rig.world.wavelength, &hw, &unused);
    cal->millimetres = rig.world.pitch * 1000;
  }
  ~CentringBind() {
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    cal->free();
    userAbortFlag = 0;
    measure_unbind(app, hw, unused);
  }
  CentringBind(const CentringBind&) = delete;
  CentringBind& operator=(const CentringBind&) = delete;
};

// What a scan focus leaves for a scan-mode Auto Center: one grab of the rig's camera in the
// application's scan-focus intensity map.
static void leave_scan_intensity(af_rig::AfRig& rig, App2* app, const windowInfo& camera, CapturePrintf& cap) {
  fbmat fb;
  dm_init_fbmat(&fb);
  fb.elem_size = 1, fb.elem_res = 8;
  windowInfo whole = camera;
  ASSERT_EQ(dm_resize_fbmat(&fb, &whole, 1, 0), 0);
  ASSERT_EQ(fg_grab_buckets(rig.si, &fb, 1, 5), 0) << cap.text();
  auto* inten = static_cast<datamat*>(app->measurement().scanFocusIntenMatPtr());
  ASSERT_EQ(dm_resize_data(inten, &fb.window, 0), 0);
  ASSERT_EQ(mt_copy_fb_frame_to_data(&fb, 0, 1, inten), 0);
  dm_free_fbmat(&fb);
}

// Auto Center of a pole-tip application on the simulated stage: the bright region of the part
// comes under the centre of the test mask, whether it is found in frames grabbed for it (phase
// mode) or in the scan focus's intensity map (scan mode). Where the region lies is the simulator's
// own account of the part and the stage; the joystick, the reports and the light are given back.
TEST(AutoCenter, TheBrightRegionComesUnderTheTestMask) {
  const struct {
    const char* name;
    int32_t acqMode;
  } rows[] = {{"phase: frames grabbed for it", 0}, {"scan: the scan focus intensity map", 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CapturePrintf cap;
    // The phase-shift ramps of both camera modes, for the buckets grabbed in phase mode.
    GeneratedRamps ramps{"--no-config"};
    const ScriptAnswer more = run_python_cached(
        TS_MAKE_RAMPS, {script_output(ramps.dir / "ramps"), "--serial 100001 --pifoc 12345 --rate 60 --no-config"});
    ASSERT_TRUE(more.ok()) << more.text();
    af_rig::AfRig rig;
    ASSERT_EQ(rig.result, 0) << cap.text();
    sysPifoc pifoc{};  // the profiler's ramps come with its piezo focus
    pifoc.serial = 12345;
    pifoc.offset = 32768;
    pifoc.noGainCorrection = 1;
    rig.si->pifoc = &pifoc;
    ASSERT_EQ(rr_get_ramp_info(rig.si), 0) << cap.text();
    rig.si->rampIndex = -1;
    auto& scene = rig.world.focus_scene;
    scene.spot_x = -70, scene.spot_y = 35, scene.spot_w = 40, scene.spot_h = 30, scene.spot_gain = 2.5;
    rig.focus_at(0);
    rig.world.a = 60;
    CentringBind bind(rig);
    CentringApp* app = bind.app;
    auto* editor = rt::make<CentringEditor>();
    const windowInfo camera{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
    const windowInfo test{int16_t(camera.width / 2 + 20), int16_t(camera.height / 2 - 40), 60, 40};
    ASSERT_EQ(dm_resize_mask(&editor->test, &camera, 0), 0);
    std::memset(editor->test.matrix, 0, size_t(mask_padded_width(camera)) * size_t(camera.height));
    for (int y = test.y; y < test.y + test.height; ++y)
      std::memset(mt_mask_elem(&editor->test, test.x, int16_t(y)), 1, size_t(test.width));
    app->instrumentParts(bind.cal, editor, nullptr, nullptr, nullptr);
    auto* modeCell = SelPC::withEntries("P_AUTO_CENTER_MODE", "Auto Center Mode:", {{0, "None"}, {2, "Pole Tip"}});
    app->addParam(modeCell);
    modeCell->selectionKey(2);
    test_cells::sel(app, "P_ACQUISITION_MODE", row.acqMode);
    if (row.acqMode == 2) {
      // The scan focus left the part's intensity in its map.
      ASSERT_NO_FATAL_FAILURE(leave_scan_intensity(rig, app, camera, cap));
    }
    const af_rig::Found before(rig);
    userAbortFlag = 0;
    app->userAutoCenter();
    EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
    // Where the simulator now shows the bright region's centre (pixels, rows downwards).
    float x = 0, y = 0;
    ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x), 0);
    ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y), 0);
    const double col = camera.width / 2.0 + scene.spot_x + x * 0.0254 / rig.world.pitch;
    const double line = camera.height / 2.0 + scene.spot_y - y * 0.0254 / rig.world.pitch;
    EXPECT_NEAR(col, test.x + test.width / 2.0, 1.0);
    EXPECT_NEAR(line, test.y + test.height / 2.0, 1.0);
    af_rig::Found(rig).expect_same(before, row.name);
    app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
    editor->free();
    rr_free_ramp_table(rig.si);
    rig.si->pifoc = nullptr;
  }
}

// "MR PTR App" is the MR pole-tip application's own mode: another pole-tip application asked for
// it answers " Auto center is not implemented. " and moves nothing.
TEST(AutoCenter, AnotherApplicationRefusesTheMrApplicationsMode) {
  CapturePrintf cap;
  af_rig::AfRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  auto& scene = rig.world.focus_scene;
  scene.spot_x = -70, scene.spot_y = 35, scene.spot_w = 40, scene.spot_h = 30, scene.spot_gain = 2.5;
  rig.focus_at(0);
  rig.world.a = 60;
  CentringBind bind(rig);
  CentringApp* app = bind.app;
  auto* editor = rt::make<CentringEditor>();
  const windowInfo camera{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
  ASSERT_EQ(dm_resize_mask(&editor->test, &camera, 0), 0);
  std::memset(editor->test.matrix, 0, size_t(mask_padded_width(camera)) * size_t(camera.height));
  for (int y = 10; y < 50; ++y) std::memset(mt_mask_elem(&editor->test, 20, int16_t(y)), 1, 60);
  app->instrumentParts(bind.cal, editor, nullptr, nullptr, nullptr);
  auto* modeCell =
      SelPC::withEntries("P_AUTO_CENTER_MODE", "Auto Center Mode:", {{0, "None"}, {2, "Pole Tip"}, {5, "MR PTR App"}});
  app->addParam(modeCell);
  modeCell->selectionKey(5);
  test_cells::sel(app, "P_ACQUISITION_MODE", 2);
  ASSERT_NO_FATAL_FAILURE(leave_scan_intensity(rig, app, camera, cap));
  float x0 = 0, y0 = 0, x = 0, y = 0;
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x0), 0);
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y0), 0);
  userAbortFlag = 0;
  app->userAutoCenter();
  EXPECT_EQ(userAbortFlag, 1);
  EXPECT_EQ(app->errorNum(), 92) << cap.text();
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x), 0);
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y), 0);
  EXPECT_EQ(x, x0);
  EXPECT_EQ(y, y0);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  editor->free();
}

// The MR pole-tip application finds its tips itself and need keep no masks: with "Pole Tip"
// centring and no test mask its Auto Center brings the scan's bright region, in a box of its own
// recession map's region sizes, to the middle of the camera.
TEST(AutoCenter, TheMrApplicationWithoutMasksCentresOnTheCamera) {
  CapturePrintf cap;
  af_rig::AfRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  if (!rig.si->frameGrabberType) rig.si->frameGrabberType = 2;
  auto& scene = rig.world.focus_scene;
  scene.spot_x = -70, scene.spot_y = 35, scene.spot_w = 40, scene.spot_h = 30, scene.spot_gain = 2.5;
  rig.focus_at(0);
  rig.world.a = 60;
  resetStartupOptions();
  auto* app = dynamic_cast<App2*>(rt::class_named("MRPoleTipRecApp")->perform(rt::sel<"new">).as<App>());
  ASSERT_NE(app, nullptr);
  auto* ptr = static_cast<MRPoleTipRecMat1DC*>(app->perform(rt::sel<"poleTipRecMat1DC">).obj());
  static_cast<NumPC*>(ptr->params[MRPoleTipRecMat1DC::kRegionX])->number(40.5 * rig.world.pitch);
  static_cast<NumPC*>(ptr->params[MRPoleTipRecMat1DC::kRegionY])->number(30.5 * rig.world.pitch);
  InterfHw* hw = nullptr;
  MeasureCal* unused = nullptr;
  measure_bind(app, rig.si, rig.world.wavelength, &hw, &unused);
  auto* cal = rt::make<CentringCal>();
  cal->millimetres = rig.world.pitch * 1000;
  auto* editor = rt::make<CentringEditor>();  // no test mask
  app->instrumentParts(cal, editor, nullptr, nullptr, nullptr);
  // The application already drives the instrument in the rig's camera mode.
  hw->newClientApp(app);
  const windowInfo camera{0, 0, int16_t(rig.si->acqWidth), int16_t(rig.si->acqHeight)};
  ASSERT_NO_FATAL_FAILURE(leave_scan_intensity(rig, app, camera, cap));
  // "Pole Tip" centring on the scan's intensity, the modes set as a script sets them.
  for (const char* ident : {"P_AUTO_CENTER_MODE", "P_ACQUISITION_MODE"}) {
    auto* c = dynamic_cast<SelPC*>(app->valueCellWithIdent(ident));
    ASSERT_NE(c, nullptr) << ident;
    if (!c->hasKey(2)) c->addKeyLabelSTR(2, "2");
    app->withoutCellReactions([&] { c->selectionKey(2); });
    ASSERT_EQ(c->selectionKey(), 2) << ident;
  }
  // The camera in a mode of twice the size binned by two: the grabber's frame is the mode's
  // whole sensor, the scan's map and the camera parameters the binned frame. The scan's frame is
  // the mode's size over the binning, so the test window is not stretched onto the sensor.
  sysInfo* si = rig.si;
  const int slot = si->acqModeSlot;
  ASSERT_TRUE(slot >= 0 && slot < 6);
  const int16_t savedMode[2] = {si->modeSizes[slot][0], si->modeSizes[slot][1]};
  const int16_t savedAcq[2] = {si->acqWidth, si->acqHeight};
  const int8_t savedBinning = si->acqSubsample;
  si->modeSizes[slot][0] = int16_t(2 * camera.width), si->modeSizes[slot][1] = int16_t(2 * camera.height);
  si->acqWidth = int16_t(2 * camera.width), si->acqHeight = int16_t(2 * camera.height);
  si->acqSubsample = 2;
  userAbortFlag = 0;
  app->execAutoCenter();
  si->modeSizes[slot][0] = savedMode[0], si->modeSizes[slot][1] = savedMode[1];
  si->acqWidth = savedAcq[0], si->acqHeight = savedAcq[1];
  si->acqSubsample = savedBinning;
  EXPECT_EQ(userAbortFlag, 0) << messageText(app->errorNum()) << " " << cap.text();
  float x = 0, y = 0;
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x), 0);
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y), 0);
  const double col = camera.width / 2.0 + scene.spot_x + x * 0.0254 / rig.world.pitch;
  const double line = camera.height / 2.0 + scene.spot_y - y * 0.0254 / rig.world.pitch;
  EXPECT_NEAR(col, camera.width / 2.0, 1.0);
  EXPECT_NEAR(line, camera.height / 2.0, 1.0);
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  userAbortFlag = 0;
  measure_unbind(app, hw, unused);  // frees the application
  editor->free();
  cal->free();
  resetStartupOptions();
}

// MR pole tips found in a scan whose masks would leave the acquisition mask: the test and
// reference masks go back to the middle of the camera and the simulated stage moves the tips
// under the test mask there, by the data's pixels at the calibration's resolution; the joystick,
// the reports and the light are given back.
TEST(AutoCenter, MrPoleTipsOutOfTheMaskAreBroughtUnderItByTheStage) {
  CapturePrintf cap;
  af_rig::AfRig rig;
  ASSERT_EQ(rig.result, 0) << cap.text();
  CentringBind bind(rig);
  CentringApp* app = bind.app;
  MaskEditor* editor = MaskEditor::newFrom(MaskEditor::staticClass(), app);
  const int W = rig.si->acqWidth, H = rig.si->acqHeight;
  editor->dfltCursorExclude();
  // An acquisition mask about the camera's centre, test and reference masks on its left.
  auto rect = [&](float x, float y, float wd, float ht) {
    const realPoint size = editor->cameraPixelToCameraRealExtent({wd, ht});
    Figure* f = editor->makeRectangleFigureOf(size.x, size.y, editor->cameraPixelToCameraRealCoord({x, y}));
    editor->addFigure(f);
    return f;
  };
  Figure* figures[3] = {rect(W / 2.0f, H / 2.0f, 80, 80), rect(W / 2.0f - 20, H / 2.0f, 20, 12),
                        rect(W / 2.0f - 20, H / 2.0f + 20, 20, 8)};
  MaskEditor* (MaskEditor::*define[3])() = {&MaskEditor::defineAcqMask, &MaskEditor::defineTstMask,
                                            &MaskEditor::defineRefMask};
  for (int i = 0; i < 3; ++i) {
    for (Figure* f : figures) f->isFilled(0);
    figures[i]->isFilled(1);
    (editor->*define[i])();
  }
  ASSERT_NE(editor->testMask(), nullptr);
  ASSERT_EQ(editor->testMask()->window.width, W) << "the editor's camera is the instrument's";
  app->instrumentParts(bind.cal, editor, nullptr, nullptr, nullptr);
  auto* modeCell = SelPC::withEntries("P_AUTO_CENTER_MODE", "Auto Center Mode:", {{4, "MR Pole Tip"}});
  app->addParam(modeCell);
  modeCell->selectionKey(4);
  test_cells::sel(app, "P_ACQUISITION_MODE", 2);
  // The scan focus's intensity: a bright band 10 rows high with the 8 tip columns above it, near
  // the camera's corner, where the masks moved onto them would leave the acquisition mask.
  auto* inten = static_cast<datamat*>(app->measurement().scanFocusIntenMatPtr());
  const windowInfo camera{0, 0, int16_t(W), int16_t(H)};
  ASSERT_EQ(dm_resize_data(inten, &camera, 0), 0);
  const int band = H - 40, tips = W - 40;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool bright = (y >= band && y < band + 10) || (y >= band - 15 && y < band && x >= tips && x < tips + 8);
      inten->matrix[size_t(y) * W + x] = bright ? 1000 : 100;
    }
  const double pole[2] = {double((tips + tips + 7) / 2), double((band + band + 9) / 2 - 31 / 4)};
  float x0 = 0, y0 = 0;
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x0), 0);
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y0), 0);
  const af_rig::Found before(rig);
  userAbortFlag = 0;
  app->execAutoCenter();
  EXPECT_EQ(userAbortFlag, 0) << app->errorNum() << " " << cap.text();
  // The test figures now centred on the camera's middle, and the stage moved by the tips' offset
  // from the test mask there (within a pixel: the centre of an even width lies between two).
  const realPoint middle = editor->cameraRealToCameraPixelCoord(editor->tstMaskCenter());
  EXPECT_NEAR(middle.x, W / 2.0 - 0.5, 0.5);
  EXPECT_NEAR(middle.y, H / 2.0 - 0.5, 0.5);
  windowInfo t{};
  ASSERT_EQ(mt_find_mask_window(editor->testMask(), nullptr, &t), 0);
  const double cx = t.x + (t.width - 1) / 2.0, cy = t.y + (t.height - 1) / 2.0;
  float x1 = 0, y1 = 0;
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->x_axis, &x1), 0);
  ASSERT_EQ(mc_get_pos(rig.mc(), rig.mc()->y_axis, &y1), 0);
  const double inch = 39.37 * rig.world.pitch;
  EXPECT_GT(std::fabs(x1 - x0), 50 * inch) << "the tips were far from the mask";
  EXPECT_NEAR(x1 - x0, -(pole[0] - cx) * inch, inch);
  EXPECT_NEAR(y1 - y0, (pole[1] - cy) * inch, inch);
  af_rig::Found(rig).expect_same(before, "centring");
  app->instrumentParts(nullptr, nullptr, nullptr, nullptr, nullptr);
  editor->free();
}
