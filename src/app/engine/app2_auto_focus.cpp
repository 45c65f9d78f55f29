// The automatic focus, focus-and-tilt and tilt commands of the Focus and Auto Tilt groups: the
// settings record and the hardware record built for the adjustment, the procedure run, and what
// it found published in the attribute cells, whether it succeeded or not.
#include <cfloat>
#include <cmath>

#include "app/acquire_instrument.h"
#include "app/engine/app2.h"
#include "app/app_cell_values.h"
#include "app/app_host.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/sys_info.h"
#include "hardware/interf_hw.h"
#include "instrument/acquisition/ac_parms.h"
#include "instrument/acquisition/acq_parms.h"
#include "instrument/align_view.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"

using namespace app_cells;

namespace {

constexpr int32_t kFocus = 0, kFocusAndTilt = 1, kTilt = 2;
constexpr int32_t kMsgNoInstrument = 781, kMsgNotInterferometer = 610, kMsgNoFrameGrabber = 798, kMsgAlignMode = 608,
                  kMsgLateralCal = 679, kMsgLateralCalTilt = 683, kMsgEmptyMask = 363;
// Unit codes of the published adjustments: microinches and degrees.
constexpr int32_t kMicroinches = 16, kDegrees = 33;

void set_in_units(App* app, const char* ident, double value, int32_t units) {
  ParamCell* c = app->valueCellWithIdent(ident);
  if (c && c->respondsTo(rt::sel<"number:inUnits:">)) c->perform(rt::sel<"number:inUnits:">, value, units);
  else setNumber(app, ident, value);
}

void reset_cell(App* app, const char* ident) {
  if (ParamCell* c = app->valueCellWithIdent(ident); c && c->respondsTo(rt::sel<"reset">)) c->perform(rt::sel<"reset">);
}

// A value the procedure found, or the cell's value taken away when it found none.
void publish(App* app, const char* ident, double value, bool none, int32_t units = -1) {
  if (none) reset_cell(app, ident);
  else if (units >= 0) set_in_units(app, ident, value, units);
  else setNumber(app, ident, value);
}

bool refuse(const char* what, int32_t* uiErr) {
  tb_printf("%s: no automatic focus or tilt search on this instrument\n", what);
  *uiErr = errorNumToMessage(ERR_NOT_IMPLEMENTED);
  return false;
}

}  // namespace

bool App2::autoFocus(sysInfo*, const windowInfo*, acParms*, int32_t* uiErr) { return refuse("autoFocus", uiErr); }
bool App2::autoFocusAndTilt(sysInfo*, const windowInfo*, acParms*, int32_t* uiErr) {
  return refuse("autoFocusAndTilt", uiErr);
}
bool App2::autoTilt(sysInfo*, const windowInfo*, acParms*, int32_t* uiErr) { return refuse("autoTilt", uiErr); }

App2* App2::execAutoFocus() {
  if (int32_t m = execFocusTilt(kFocus)) errorNum(m), userAbortFlag = 1;
  return this;
}
App2* App2::execAutoFocusAndTilt() {
  if (int32_t m = execFocusTilt(kFocusAndTilt)) errorNum(m), userAbortFlag = 1;
  return this;
}
App2* App2::execAutoTilt() {
  if (int32_t m = execFocusTilt(kTilt)) errorNum(m), userAbortFlag = 1;
  return this;
}

namespace {
template <class F>
App2* user_command(App2* app, F exec, const char* done) {
  app_host().pushBusy();
  (app->*exec)();
  app_host().popBusy();
  if (!userAbortFlag) app_host().showFor(done, 0.5);
  return app;
}
}  // namespace

App2* App2::userAutoFocus() { return user_command(this, &App2::execAutoFocus, " Focus done. "); }
App2* App2::userAutoFocusAndTilt() { return user_command(this, &App2::execAutoFocusAndTilt, " Focus and tilt done. "); }
App2* App2::userAutoTilt() { return user_command(this, &App2::execAutoTilt, " Auto tilt done. "); }

int32_t App2::execFocusTilt(int32_t kind) {
  // The instrument.
  assumeControlOfInstrHardware();
  rt::Object* hw = instrHardwareIfAny();
  if (!hw) return kMsgNoInstrument;
  if (!hw->isKindOf(InterfHw::staticClass())) return kMsgNotInterferometer;
  if (hw->respondsTo(rt::sel<"newClientApp:">)) hw->perform(rt::sel<"newClientApp:">, static_cast<rt::Object*>(this));
  sysInfo* si = static_cast<InterfHw*>(hw)->sysInfoPtr();
  if (!si || si->frameGrabberType == 0) return kMsgNoFrameGrabber;
  if (kind != kFocus) {
    int err = 0;
    if (inst_is_in_align_mode(si, &err)) return kMsgAlignMode;
    if (err) return errorNumToMessage(err);
  }
  rt::Object* cal = calibrator();
  auto cal_number = [cal](rt::Sel op) { return cal && cal->respondsTo(op) ? cal->perform(op).dbl() : 0.0; };

  // The settings record: cleared and filled for the adjustment, or, for the tilt alone, the last
  // record with its tilt switched on and its tilt settings read again.
  acqParms& ap = acqParms_;
  int32_t phaseKey = keyOf(this, "P_PHASE_RES");
  double minModPct = numberOf(this, "P_FOCUS_MIN_MOD_PCT");
  if (kind == kTilt) {
    ap.auto_tilt = 1;
    ap.lateral_res = cal_number(rt::sel<"resolution">) / 1000;
    ap.phase_res = int8_t(phaseKey);
    ap.min_mod_pct = float(numberOf(this, "P_MIN_MOD_PCT"));
    if (int32_t m = fillFocusTiltGroups(&ap, false)) return m;
    ap.auto_tilt_roll_pos = ap.auto_tilt_pitch_pos = HUGE_VAL;
    ap.valid = 1;
    if (ap.lateral_res <= 0) return kMsgLateralCalTilt;
    phaseKey = ap.phase_res;
    minModPct = ap.min_mod_pct;
  } else {
    ap = acqParms{};
    ap.focus = 1;
    ap.auto_tilt = kind == kFocusAndTilt;
    ap.wavelength_in[0] = float(numberOf(this, "P_WAVE_IN"));
    ap.intf_scale_factor = numberOf(this, "P_INTF_SF");
    ap.nominal_mag = cal_number(rt::sel<"nominalMag">);
    ap.lateral_res = cal_number(rt::sel<"resolution">) / 1000;
    ap.phase_res = int8_t(phaseKey);
    ap.phase_res_index = int8_t(phaseKey == 0 ? 0 : phaseKey == 1 ? 1 : 2);
    if (ap.lateral_res == 0) return kMsgLateralCal;
    ap.acq_mode = keyOf(this, "P_ACQUISITION_MODE");
    ap.auto_focus_mode = keyOf(this, "P_AUTO_FOCUS_MODE");
    ap.auto_focus_mode_on = ap.auto_focus_mode != 0;
    ap.auto_center = keyOf(this, "P_AUTO_CENTER_MODE");
    ap.hardware_acquire = stateOf(this, "P_HARDWARE_ACQUIRE");
    if (int32_t m = fillFocusTiltGroups(&ap, false)) return m;
    ap.focus_pos = ap.auto_tilt_roll_pos = ap.auto_tilt_pitch_pos = HUGE_VAL;
    ap.focus_adjustment = ap.pitch_adjustment = ap.roll_adjustment = HUGE_VAL;
    ap.valid = 1;
  }
  ap.scan_focus_height_mat = scanFocusHeightMatPtr();
  ap.scan_focus_inten_mat = scanFocusIntenMatPtr();

  // The hardware record: the acquisition mask (none, or a window when it is full or rectangular)
  // and the phase fields at the focus threshold.
  acParms ac{};
  windowInfo window{};
  const windowInfo* acWindow = nullptr;
  rt::Object* editor = maskEditor();
  const bool centring = ap.acq_mode == 2 && (ap.auto_center == 2 || ap.auto_center == 4);
  mask* acqMask = editor && !centring && editor->respondsTo(rt::sel<"acquisitionMask">)
                      ? static_cast<mask*>(editor->perform(rt::sel<"acquisitionMask">).ptr())
                      : nullptr;
  if (acqMask && acqMask->matrix) {
    const windowInfo camWindow{0, 0, int16_t(camera().width), int16_t(camera().height)};
    uint8_t empty = 0, full = 0, rect = 0;
    if (int e = mt_mask_window_status(acqMask, &camWindow, &window, &empty, &full, &rect)) return errorNumToMessage(e);
    if (empty) return kMsgEmptyMask;
    if (!full) acWindow = &window;
    if (!full && !rect) ac.mask = acqMask;
  }
  double level = 0;
  if (int32_t m = fillAcParms(&ac, si, 0, phaseKey, minModPct, app_acquire::camera_full_scale(si), 0, 1, &level)) return m;
  ac.n_sat_skip = 8;

  // The maps the scan method fills start empty.
  auto* heightMap = static_cast<datamat*>(scanFocusHeightMatPtr());
  auto* intenMap = static_cast<datamat*>(scanFocusIntenMatPtr());
  mapValid(kScanFocusInten, 0)->mapValid(kScanFocusHeight, 0);
  dm_free_data(intenMap);
  dm_free_data(heightMap);
  int32_t msg = 0;
  if (kind == kFocus) (void)autoFocus(si, acWindow, &ac, &msg);
  else if (kind == kFocusAndTilt) (void)autoFocusAndTilt(si, acWindow, &ac, &msg);
  else (void)autoTilt(si, acWindow, &ac, &msg);
  resetVideoMonitor();

  // What the procedure found, also after a failure.
  publish(this, "A_SCAN_FOCUS_CAMERA_RES", ap.scan_focus_cam_res, ap.scan_focus_cam_res == 0);
  if (intenMap->matrix) mapValid(kScanFocusInten, 1);
  if (heightMap->matrix) mapValid(kScanFocusHeight, 1);
  if (kind != kTilt && ap.focus_pos != HUGE_VAL) setNumber(this, "A_FOCUS_POS", ap.focus_pos);
  if (kind != kFocus) {
    if (ap.auto_tilt_roll_pos != HUGE_VAL) setNumber(this, "A_AUTO_TILT_X_POS", ap.auto_tilt_roll_pos);
    if (ap.auto_tilt_pitch_pos != HUGE_VAL) setNumber(this, "A_AUTO_TILT_Y_POS", ap.auto_tilt_pitch_pos);
  }
  if (kind == kFocus) {
    publish(this, "A_FOCUS_ADJUST", ap.focus_adjustment, ap.focus_adjustment == HUGE_VAL, kMicroinches);
    reset_cell(this, "A_FOCUS_PITCH_ADJUST");
    reset_cell(this, "A_FOCUS_ROLL_ADJUST");
  } else if (kind == kTilt) {
    reset_cell(this, "A_FOCUS_ADJUST");
    publish(this, "A_FOCUS_PITCH_ADJUST", ap.pitch_adjustment, ap.pitch_adjustment == HUGE_VAL, kDegrees);
    publish(this, "A_FOCUS_ROLL_ADJUST", ap.roll_adjustment, ap.roll_adjustment == HUGE_VAL, kDegrees);
  }
  return msg;
}
