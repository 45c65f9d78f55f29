// The two-surface cavity-length scan: one short wavelength-tuning acquisition with the monitor's
// quadratic ramp over the test marker's window, each pixel's trace measured against the monitor
// cavity, the window's median the cavity's optical length. Light level and the hand controls are
// given back on every way out; a failed scan leaves the length as it was.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "app/busy_box.h"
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
#include "instrument/wave_monitor/wave_monitor.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_services.h"
#include "phase/chirp_cls.h"
#include "app/script/app_script_runners.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/dialogs/msg_box.h"
#include "toolkit/events/event_queue.h"
#include "toolkit/layers/modal_wait.h"
#include "toolkit/platform/gp_event.h"

namespace {

constexpr int32_t kClsMsgNoInstrument = 781, kClsMsgUnknownInstrument = 1141, kClsMsgWmNotCalibrated = 1192,
                  kClsMsgNoTestMarker = 547;
constexpr int32_t kClsBuckets = 100;
constexpr int32_t kClsMillimetres = 19;

}  // namespace

App* KVLApp::userChirpCLS() {
  if (int32_t m = execChirpCLS(nullptr, 0)) errorNum(m);
  return this;
}

App* KVLApp::setCLSCtrlsToMatchLightLevel() {
  const appFeatures* f = appFeaturesPtr();
  rt::Object* hw = instrumentLink().hardware();
  if (!f || !f->lightLevelFeature || !hw || !hw->isKindOf(InterfHw::staticClass())) return this;
  sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
  if (!si || !si->instOn || !si_is_wm_system(si)) return this;
  double value = 0;
  if (ac_llc_counts_to_value(si, inst_current_camera(si)->light_level, 0, 255, &value)) return this;
  withoutCellReactions([&] { app_cells::setNumber(this, "P_CLS_LIGHT_LEVEL_PCT", 100 - value / 2.55); });
  return this;
}

int32_t KVLApp::execChirpCLS(rt::Object*, int32_t forMeasure) {
  acParms ac{};
  const int32_t mode = app_cells::keyOf(this, "P_ACQUISITION_MODE");
  rt::Object* hw = assumeControlOfInstrHardware();
  if (!hw) hw = instrumentLink().hardware();
  if (!hw) return kClsMsgNoInstrument;
  if (!hw->isKindOf(InterfHw::staticClass())) return kClsMsgUnknownInstrument;
  sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
  if (!si) return kClsMsgNoInstrument;
  if (!si->wmCalibrated) return kClsMsgWmNotCalibrated;
  uint8_t joysticks = 0, report = 0, wand = 0;
  int32_t msg = checkInstBeforeAcq(&joysticks, &report, &wand);
  int err = 0;
  const bool mayShow = interactiveMode == 1 && !App2::quietFlag;
  int changed = 0, previousMode = 0, previousLevel = 0, changed2 = 0;
  auto scan = [&] {
    if (mode == 3 && forMeasure) return;
    if (cameraState().context != 2) {
      if (mayShow && !Dialog::decideWarningSTR(nullptr,
                                               " This operation requires the \n current data set to be reset. \n "
                                               "Continue ? "))
        return;
      userResetData();
    }
    windowInfo w{};
    if ((msg = setTstCalGroupWindow(&w)) != 0) return;
    // Without a mask editor the window is empty: the scan would have no pixel to measure, and
    // the user is told the marker is missing rather than of an internal error.
    if (w.width <= 0 || w.height <= 0) {
      msg = kClsMsgNoTestMarker;
      return;
    }
    ac.n_buckets = kClsBuckets;
    ac.chirp = 1;
    ac.avg_count = 0;
    ac.awm_enable = 0;
    const double pct = app_cells::numberOf(this, "P_CLS_LIGHT_LEVEL_PCT");
    int counts = 0;
    if ((err = ac_llc_value_to_counts(si, std::clamp(255 - 2.55 * pct, 0.0, 255.0), 0, 255, &counts)) != 0) return;
    ac.light_level = counts;
    ac.llc_settle_time = int16_t(app_cells::numberOf(this, "P_LLC_DELAY") * 1000);
    ac.target_range = app_cells::numberOf(this, "P_CLS_TARG_RANGE");
    ac.min_mod_count = w.width;
    ac.sw_llc = int8_t(app_cells::stateOf(this, "P_AGC"));
    std::optional<ReadableBox> box;
    box.emplace("  ACQUIRING - DO NOT TOUCH INSTRUMENT \n  Performing 2S Cavity Length Scan. ", mayShow);
    err = setTemporaryLightLevel(si, ac.light_level, ac.llc_settle_time, &changed, &previousMode, &previousLevel,
                                 &changed2);
    double metres = 0;
    if (!err) {
      app_host().pushBusy();
      err = ac_wm_chirp_cls(si, &ac, &w, camera().width, camera().height, &metres);
      app_host().popBusy();
    }
    if (err) return;
    box.reset();
    const double mm = metres * 1000;
    if (ac.sw_llc) setCLSCtrlsToMatchLightLevel();
    if (appFeaturesPtr()->twoSurfaceCavityFeature)
      if (FtpsiCavMgr* m = cavMgr()) m->set2SCavLenInUnits(mm, kClsMillimetres);
    if (mayShow && !forMeasure) {
      char text[96];
      std::snprintf(text, sizeof text, "    %.1f mm (%.3f in)          ", mm, mm / 25.4);
      // The length stays on the screen until the user does anything; that event is left for them.
      MsgBox* shown = MsgBox::newTitleSTR(nullptr, " 2S Cavity Length Cal distance ");
      shown->messageSTR(text);
      shown->show();
      app_host().flushEvents();
      // Read as any modal box reads: remote requests are served while it waits, and without a
      // display nobody could act, so it does not wait at all.
      if (!scriptRunning && modalRead() != kEvTimeout) EventQ::putEventBack();
      shown->erase();
      shown->deleteLayer();
    }
  };
  if (!msg) scan();
  // Also a level that was set but failed to settle is put back: the user's light is never left
  // at the scan's. After the scan, so that automatic gain's level is what the cell was matched to.
  restoreLightLevel(si, changed, previousMode, previousLevel);
  if (si->motionCtrlInfo) {
    if (joysticks) (void)mc_pop_joystick(si->motionCtrlInfo);
    if (report) (void)mc_pop_pos_report(si->motionCtrlInfo);
  }
  if (wand) (void)can_wand_stack_pop(si);
  if (err && !msg) msg = errorNumToMessage(err);
  return msg;
}
