// The two-surface cavity-length scan: a quick chirp acquisition over the test calibration group
// window whose median length becomes the cavity manager's two-surface length, with the light
// level, joysticks, position reports and wand of the instrument put back on every way out.
#include <algorithm>
#include <cstdio>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/busy_box.h"
#include "app/script/app_script_runners.h"
#include "applications/app_families.h"
#include "applications/multi_surface/ftpsi_cav_mgr.h"
#include "core/errors.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/can/can_wand.h"
#include "instrument/light_level.h"
#include "instrument/light_level_control.h"
#include "instrument/motion/motion.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "phase/chirp_cls.h"
#include "runtime/class.h"
#include "toolkit/dialogs/dialog.h"
#include "views/params/num_pc.h"

namespace {
// Measures the two-surface cavity length with a short chirp scan and reports the outcome as a
// message number, 0 meaning no error. execChirpCLS checks the instrument, gets its pixel window
// from tstCalGroupWindow, sets a temporary light level, scans, and passes the length to the cavity
// manager. Once its loop is entered, every path runs through the same restoring code at the end.
// setCLSCtrlsToMatchLightLevel goes the other way, turning the camera's light level back into the
// percentage that the next scan reads.
constexpr int32_t kClsMsgNoInstrument = 781, kClsMsgUnknownInstrument = 1141, kClsMsgWmNotCalibrated = 1192;
constexpr int32_t kClsBuckets = 100;
constexpr int32_t kUnitMillimetres = 19;
}  // namespace

// Fills w and returns 0, or returns a message number that ends the scan. A registered
// setTstCalGroupWindow: takes precedence over the centred window.
int32_t KVLApp::tstCalGroupWindow(windowInfo* w) {
  if (respondsTo(rt::sel<"setTstCalGroupWindow:">))
    return int32_t(perform(rt::sel<"setTstCalGroupWindow:">, rt::Value::record(w, 0)).integer());
  // Until the calibration markers make the group windows, the test group is a marker window of
  // the chosen size at the centre of the camera.
  const cameraParams& cam = camera();
  // Returns before w is written, since a camera without a size has no centre.
  if (cam.width <= 0 || cam.height <= 0) return 650;
  const int32_t chosen = app_cells::keyOf(this, "P_FTPSI_CAL_MARKER_WIN_SIZE", 3);
  // A missing or non-positive size becomes 3. On a 640 by 480 camera that puts the corner at 320 -
  // 1 = 319 and 240 - 1 = 239, so columns 319 to 321 are covered.
  const int16_t side = int16_t(chosen > 0 ? chosen : 3);
  *w = windowInfo{int16_t(cam.width / 2 - side / 2), int16_t(cam.height / 2 - side / 2), side, side};
  return 0;
}

// A result of 0 does not prove that a length was measured: it is also returned when the user
// declines the reset or the scan is skipped for a measurement.
int32_t KVLApp::execChirpCLS(rt::Object*, int32_t forMeasure) {
  acParms ac{};
  const int32_t mode = app_cells::keyOf(this, "P_ACQUISITION_MODE", 7);
  rt::Object* hw = assumeControlOfInstrHardware();
  if (!hw) hw = instrHardwareIfAny();
  if (!hw) return kClsMsgNoInstrument;
  if (!hw->isKindOf(InterfHw::staticClass())) return kClsMsgUnknownInstrument;
  sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
  if (!si) return kClsMsgNoInstrument;
  if (!si->wmCalibrated) return kClsMsgWmNotCalibrated;
  uint8_t joysticks = 0, report = 0, wand = 0;
  // The three flags record what was suspended on the instrument and decide what is popped at the
  // end.
  if (int32_t m = checkInstBeforeAcq(&joysticks, &report, &wand)) return m;
  // Questions and boxes only for a user at the screen: not for scripts or quiet measurements.
  const bool mayAsk = interactiveMode == 1 && !scriptRunning && !(App2::quietFlag & 1);
  int32_t msg = 0;
  int err = 0;
  // These start at zero so that restoreLightLevel sees no change when the loop is left before the
  // light was touched.
  int changed = 0, previousMode = 0, previousLevel = 0, changed2 = 0;
  MsgBox* box = nullptr;
  windowInfo group{};
  // The loop runs once; break is the way to the restoring code, and a return inside it would skip
  // that.
  do {
    if (mode == 3 && forMeasure) break;
    // When mayAsk is false the data set is reset without a question.
    if (cameraContext() != 2) {
      if (mayAsk && !Dialog::decideWarningSTR(nullptr,
                                              " This operation requires the \n current data set to be reset. \n "
                                              "Continue ? "))
        break;
      userResetData();
    }
    if ((msg = tstCalGroupWindow(&group)) != 0) break;
    ac.n_buckets = kClsBuckets;
    ac.chirp = 1;
    ac.avg_count = 0;
    ac.awm_enable = 0;
    // The scale is inverted: 0 % gives 255 and 100 % gives 0. The default of 80.39 % gives 255 -
    // 205 = 50, and the clamp catches percentages outside 0 to 100.
    const double pct = app_cells::numberOf(this, "P_CLS_LIGHT_LEVEL_PCT", 100.0 * 205 / 255);
    // An instrument without a light-level range keeps the level it has, as a measurement does.
    const sysCamera* now = inst_current_camera(si);
    int counts = now ? now->light_level : 0;
    (void)ac_llc_value_to_counts(si, std::clamp(255 - 2.55 * pct, 0.0, 255.0), 0, 255, &counts);
    ac.light_level = counts;
    // Scaled by 1000 into 16 bits: 0.5 becomes 500, and the cell value must stay below 32.768 to
    // fit.
    ac.llc_settle_time = int16_t(app_cells::numberOf(this, "P_LLC_DELAY", 0) * 1000);
    ac.target_range = app_cells::numberOf(this, "P_CLS_TARG_RANGE", 0.4);
    ac.min_mod_count = group.width;
    ac.sw_llc = int8_t(app_cells::stateOf(this, "P_AGC"));
    if (mayAsk) box = show_busy_box("  ACQUIRING - DO NOT TOUCH INSTRUMENT \n  Performing 2S Cavity Length Scan. ", true);
    if ((err = setTemporaryLightLevel(si, ac.light_level, ac.llc_settle_time, &changed, &previousMode,
                                      &previousLevel, &changed2)) != 0)
      break;
    double opd = 0;
    const cameraParams& cam = camera();
    app_host().pushBusy();
    err = ac_wm_chirp_cls(si, &ac, &group, cam.width, cam.height, &opd);
    app_host().popBusy();
    if (err) break;
    const double mm = opd * 1000;  // metres (unit 15) to millimetres (unit 19)
    remove_busy_box(box);
    // Has to run before restoreLightLevel, because it reads the level the camera has now.
    if (ac.sw_llc) setCLSCtrlsToMatchLightLevel();
    if (appFeaturesPtr()->twoSurfaceCavityFeature)
      if (FtpsiCavMgr* m = cavMgr()) m->set2SCavLenInUnits(mm, kUnitMillimetres);
    if (mayAsk && !forMeasure) {
      char text[96];
      // An optical length of 0.0254 m is shown as 25.4 mm (1.000 in).
      std::snprintf(text, sizeof text, "    %.1f mm (%.3f in)          ", mm, mm / 25.4);
      Dialog::confirmSTR(nullptr, text);
    }
  } while (false);
  remove_busy_box(box);
  restoreLightLevel(si, changed, previousMode, previousLevel);
  if (si->motionCtrlInfo) {
    if (joysticks) (void)mc_pop_joystick(si->motionCtrlInfo);
    if (report) (void)mc_pop_pos_report(si->motionCtrlInfo);
  }
  if (wand) (void)can_wand_stack_pop(si);
  // A message already set wins over the translated error code.
  if (err && !msg) msg = errorNumToMessage(err);
  return msg;
}

App* KVLApp::setCLSCtrlsToMatchLightLevel() {
  if (!appFeaturesPtr()->lightLevelFeature) return this;
  rt::Object* hw = instrHardwareIfAny();
  if (!hw || !hw->isKindOf(InterfHw::staticClass())) return this;
  sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
  if (!si || !si->instOn || (si->system_type != 19 && si->system_type != 30)) return this;
  sysCamera* cam = inst_current_camera(si);
  double value = 0;
  // A failed conversion leaves the percentage cell as it was.
  if (!cam || ac_llc_counts_to_value(si, cam->light_level, 0, 255, &value)) return this;
  // Reverses the formula in execChirpCLS: a value of 50 gives 100 - 19.61 = 80.39 %. Reactions are
  // held off so that this update does not count as a user's edit.
  if (auto* pct = dynamic_cast<NumPC*>(valueCellWithIdent("P_CLS_LIGHT_LEVEL_PCT")))
    withoutCellReactions([&] { pct->number(100 - value / 2.55); });
  return this;
}
