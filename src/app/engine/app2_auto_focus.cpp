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
#include "instrument/autofocus/autofocus.h"
#include "instrument/autofocus/scan_focus.h"
#include "instrument/autofocus/scan_focus2.h"
#include "core/map/data_window.h"
#include "core/window.h"
#include "app/busy_box.h"
#include "core/instrument_types.h"
#include "instrument/acquisition_status.h"
#include "model/startup/startup_options.h"
#include "runtime/class.h"
#include "runtime/ord_cltn.h"
#include "instrument/light_level.h"
#include "instrument/motion/motion.h"
#include "model/cells/data_cell.h"
#include "model/startup/abort_check.h"
#include "units/no_value.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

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

// The application's map cell of a scan-focus map (the intensity or the height map), nil when
// its tree has none.
DataCell* scan_focus_map_cell(App* app, const char* cls) {
  const rt::Class* k = rt::class_named(cls);
  rt::OrdCltn* kids = app->children();
  for (uint32_t i = 0; k && kids && i < kids->size(); ++i)
    if (rt::Object* c = kids->at(int(i)); c->isMemberOf(k)) return static_cast<DataCell*>(c);
  return nullptr;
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

}  // namespace

// ---- the procedures: checks, the instrument held, the method by acquisition mode ----

namespace {

constexpr int32_t kMsgNoTiltSurface = 21, kMsgTiltSideAgainstSetup = 109, kMsgOptionNotImplemented = 867;
constexpr int32_t kMsgNoController = 784, kMsgBadStage = 222, kMsgZNotHomed = 224,
                  kMsgNoTiltAxes = 168, kMsgNoObjective = 813, kMsgNoFocusHw = 786, kMsgNoTiltHw = 787,
                  kMsgFocusTiltMixed = 517, kMsgNoTiltMethod = 108, kMsgHwFocusMissing = 586,
                  kMsgHwTiltMissing = 587;
constexpr uint16_t kNoAxis = MC_AXIS_NOT_FOUND;

// No instrument of this system carries focus or tilt hardware of its own.
bool has_focus_hardware(const sysInfo* si) { return si && si->hasHwAutoFocus; }

// The instruments whose procedures need an objective chosen.
bool needs_objective(const sysInfo* si) {
  if (si->board_type == kBoardVktr) return true;
  if (si->board_type != kBoardCan) return false;
  for (int t : {11, 13, 22, 28, 29, 31, 34, 35})
    if (si->system_type == t) return true;
  return false;
}

bool axis_missing(uint16_t a) { return a == kNoAxis || a >= kMcAxes; }

// Each of the instrument's two surfaces' part of the acquisition: inside the mask, or the window,
// or the whole surface (none when the record gives it no area); the first left out when the setup
// does not use it.
struct SurfaceParts {
  windowInfo window[2]{};
  bool found[2]{};
};
SurfaceParts surface_parts(const sysInfo* si, const windowInfo* acWindow, const mask* m, bool firstUnused) {
  SurfaceParts p;
  for (int i = 0; i < 2; ++i) {
    const windowInfo& surface = si->surfaceWindows[i];
    if (i == 0 && firstUnused) continue;
    if (m) p.found[i] = mt_find_mask_window(m, &surface, &p.window[i]) == 0;
    else if (acWindow) p.found[i] = wn_intersect(acWindow, &surface, &p.window[i]) == 0;
    else p.window[i] = surface, p.found[i] = surface.width > 0 && surface.height > 0;
  }
  return p;
}

// The instruments that focus their two surfaces with focus axes of their own: the multi-surface
// record and an A or B axis.
bool has_surface_focus_axes(const sysInfo* si) {
  const mcInfo* mc = si->motionCtrlInfo;
  return si->ftp && mc && (!axis_missing(mc->A_axis) || !axis_missing(mc->B_axis));
}

// The scan focus of such an instrument: surface A's and B's parts of the acquisition, with the
// application's focus and tilt settings (lengths in microinches, as the record holds them).
int two_axis_scan_focus(sysInfo* si, const acqParms& ap, const windowInfo* acWindow, const acParms* ac,
                        const acqWindowSettings* mode, double wavelength) {
  const SurfaceParts parts = surface_parts(si, acWindow, ac ? ac->mask : nullptr, false);
  afScan2Request q;
  q.window = acWindow;
  q.mode = mode;
  q.surface_a = parts.found[0] ? &parts.window[0] : nullptr;
  q.surface_b = parts.found[1] ? &parts.window[1] : nullptr;
  q.lateral_res = ap.lateral_res;
  q.wavelength = wavelength;
  q.min_mod = ap.focus_min_mod_pct;
  q.scan_rate = ap.focus_scan_rate;
  q.focus_data = ap.focus_data;
  q.surfaces = ap.focus_n_surfaces;
  q.focus_surface = ap.focus_surface;
  q.focus = ap.focus != 0;
  q.half_range = ap.focus_adjust;
  q.retry_half_range = ap.focus_retry_adjust;
  q.focus_offset = ap.focus_offset;
  q.tilt = ap.auto_tilt != 0;
  q.max_tilt = ap.auto_tilt_max_adjust;
  q.roll_offset = ap.auto_tilt_x, q.pitch_offset = ap.auto_tilt_y;
  q.roll_tol = ap.auto_tilt_x_tol, q.pitch_tol = ap.auto_tilt_y_tol;
  q.roll_backlash = ap.auto_tilt_roll_backlash, q.pitch_backlash = ap.auto_tilt_pitch_backlash;
  q.delay = ap.focus_tilt_delay;
  q.height_out = static_cast<datamat*>(ap.scan_focus_height_mat);
  q.intensity_out = static_cast<datamat*>(ap.scan_focus_inten_mat);
  return af_scan_focus2_and_tilt(si, q);
}

// What a procedure holds while the instrument moves and gives back on every exit, in this order:
// the joystick and position-report states, the light level, the warning box.
struct ProcedureHold {
  mcInfo* mc = nullptr;
  sysInfo* si = nullptr;
  bool joystick = false, reports = false;
  int lightChanged = 0, previousMode = 0, previousLevel = 0, lightChanged2 = 0;
  MsgBox* box = nullptr;
  ~ProcedureHold() {
    if (mc && reports) (void)mc_pop_pos_report(mc);
    if (mc && joystick) (void)mc_pop_joystick(mc);
    if (si) restoreLightLevel(si, lightChanged, previousMode, previousLevel);
    remove_busy_box(box);
  }
  int push(mcInfo* m) {
    mc = m;
    if (!mc) return 0;
    if (int e = mc_push_joystick(mc, 0)) return e;
    joystick = true;
    if (int e = mc_push_pos_report(mc, false)) return e;
    reports = true;
    return 0;
  }
  int light(sysInfo* s, const acParms& ac) {
    si = s;
    return setTemporaryLightLevel(si, ac.light_level, ac.llc_settle_time, &lightChanged, &previousMode,
                                  &previousLevel, &lightChanged2);
  }
};

// A homed axis's position into *out (the largest double first); 0 or the read's error.
int read_axis(mcInfo* mc, uint16_t axis, double* out, int (*reader)(mcInfo*, float*)) {
  *out = DBL_MAX;
  if (!mc || axis_missing(axis) || !mc->axis[axis].homed) return 0;
  float p = 0;
  if (int e = reader ? reader(mc, &p) : mc_get_pos(mc, axis, &p)) return e;
  *out = p;
  return 0;
}

}  // namespace

int32_t App2::focusProcedure(int32_t kind, sysInfo* si, const windowInfo* acWindow, acParms* ac) {
  static const char* const names[] = {"autoFocus::::", "autoFocusAndTilt::::", "autoTilt:acWindow:acParms:uiErr:"};
  acqParms& ap = acqParms_;
  if (!ap.valid) {
    tb_printf("%s: masterModel acqParms structure not set\n", names[kind]);
    return kMsgInternalError;
  }
  if (!si || !ac) return kMsgInternalError;
  if (kind == kFocusAndTilt) ap.focus_action = keyOf(this, "P_FOCUS_ACTION");
  if (ap.focus_action < 0 || ap.focus_action > 1) ap.focus_action = 0;

  // The stage.
  mcInfo* mc = si->motionCtrlInfo;
  if (!mc && ap.focus_action == 0) return kMsgNoController;
  if (mc) {
    if (int e = mc_check_state(mc)) return errorNumToMessage(e);
    if (kind == kTilt) {
      if (axis_missing(mc->r_axis) || axis_missing(mc->p_axis)) return kMsgNoTiltAxes;
    } else {
      if (si->board_type != kBoardFtp) {
        if (axis_missing(mc->z_axis)) return kMsgBadStage;
        if (mc_has_feature(2, mc, uint32_t(si->sysSerial)) && !mc->axis[mc->z_axis].homed) return kMsgZNotHomed;
      }
      if (kind == kFocusAndTilt && ap.auto_tilt && (axis_missing(mc->r_axis) || axis_missing(mc->p_axis)))
        return kMsgNoTiltAxes;
    }
  }
  if (needs_objective(si)) {
    rt::Object* cal = windows().calibrator;
    if (!cal || !cal->respondsTo(rt::sel<"magnification">) || cal->perform(rt::sel<"magnification">).dbl() == 0)
      return kMsgNoObjective;
  }

  // Focus or tilt hardware the instrument does not have.
  const bool hw = has_focus_hardware(si);
  const bool focusHw = kind != kTilt && ap.focus_mode == 2, tiltHw = kind != kFocus && ap.auto_tilt_mode == 2;
  if (focusHw && !hw) return kMsgNoFocusHw;
  if (kind == kFocusAndTilt && tiltHw && !hw) return kMsgNoTiltHw;
  if (kind == kTilt && tiltHw && !hw) return kMsgNoTiltHw;
  if (kind == kFocusAndTilt && focusHw != tiltHw) return kMsgFocusTiltMixed;

  ProcedureHold hold;
  if (!quietFlag) hold.box = show_busy_box(autoFocusStatusText(kind != kTilt, kind != kFocus));
  if (int e = hold.push(mc)) return errorNumToMessage(e);
  if (!focusHw && !tiltHw)
    if (int e = hold.light(si, *ac)) return errorNumToMessage(e);

  // The method by acquisition mode.
  int32_t msg = 0;
  const int32_t mode = ap.acq_mode;
  const bool finder = mode == 3 || mode == 8 || mode == 4 || mode == 5;
  if (finder) {
    aftRequest q;
    q.find = ap.auto_focus_mode_on != 0;
    q.find_mode = ap.auto_focus_mode == 1 ? 2 : 0;
    q.focus = kind != kTilt;
    q.focus_mode = kind != kTilt ? ap.focus_mode : 0;
    q.focus_method = kind != kTilt ? 1 : 0;
    q.focus_max_adjust = kind != kTilt ? ap.focus_adjust : 0;
    q.focus_offset = kind != kTilt ? ap.focus_offset : 0;
    q.tilt = kind != kFocus;
    q.tilt_mode = kind != kFocus ? ap.auto_tilt_mode : 0;
    q.tilt_method = kind != kFocus ? 1 : 0;
    q.tilt_probe_step = kind != kFocus ? 0.5 : 0;
    q.tilt_step = kind != kFocus ? 0.25 : 0;
    q.tilt_max_adjust = kind != kFocus ? ap.auto_tilt_max_adjust : 0;
    q.roll_offset = kind != kFocus ? ap.auto_tilt_x : 0;
    q.pitch_offset = kind != kFocus ? ap.auto_tilt_y : 0;
    if (int e = aft_auto_find_focus_and_tilt(si, acWindow, q)) msg = errorNumToMessage(e);
  } else if (mode == 2 || (kind != kTilt && mode == 0 && ap.focus_mode == 3)) {
    msg = scanAutoFocusAndTilt(si, acWindow, ac, nullptr, nullptr);
  } else if (mode == 0) {
    si->rampIndex = -1;  // the next phase acquisition loads its ramp again
    msg = phaseAutoFocusAndTilt(si, acWindow, ac, nullptr);
  } else if (kind == kTilt) {
    msg = kMsgNoTiltMethod;
  }
  if (msg) return msg;

  // Where the stage ended.
  if (kind != kTilt) {
    ap.focus_pos = DBL_MAX;
    if (si->board_type != kBoardFtp && mc)
      if (int e = read_axis(mc, mc->z_axis, &ap.focus_pos, nullptr)) return errorNumToMessage(e);
  }
  if (kind != kFocus) {
    ap.auto_tilt_roll_pos = ap.auto_tilt_pitch_pos = DBL_MAX;
    if (mc) {
      if (int e = read_axis(mc, mc->r_axis, &ap.auto_tilt_roll_pos, mc_get_roll_pos)) return errorNumToMessage(e);
      if (int e = read_axis(mc, mc->p_axis, &ap.auto_tilt_pitch_pos, mc_get_pitch_pos)) return errorNumToMessage(e);
    }
  }
  return 0;
}

bool App2::autoFocus(sysInfo* si, const windowInfo* w, acParms* ac, int32_t* uiErr) {
  return (*uiErr = focusProcedure(kFocus, si, w, ac)) == 0;
}
bool App2::autoFocusAndTilt(sysInfo* si, const windowInfo* w, acParms* ac, int32_t* uiErr) {
  return (*uiErr = focusProcedure(kFocusAndTilt, si, w, ac)) == 0;
}
bool App2::autoTilt(sysInfo* si, const windowInfo* w, acParms* ac, int32_t* uiErr) {
  return (*uiErr = focusProcedure(kTilt, si, w, ac)) == 0;
}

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

void App2::scanFocusMatsFor(acqParms* ap) {
  auto needed = [this](const char* cls) {
    DataCell* c = scan_focus_map_cell(this, cls);
    if (!c) return false;
    c->checkDataNeededAll();
    return c->dataNeeded() != 0;
  };
  const bool centring = ap->auto_center == 2 || ap->auto_center == 4 || ap->auto_center == 5;
  ap->scan_focus_inten_mat = centring || needed("ScanFocusIyMatDC") ? measurement().scanFocusIntenMatPtr() : nullptr;
  ap->scan_focus_height_mat = needed("ScanFocusPhMatDC") ? measurement().scanFocusHeightMatPtr() : nullptr;
}

int32_t App2::execFocusTilt(int32_t kind) {
  // The instrument.
  assumeControlOfInstrHardware();
  rt::Object* hw = instrumentLink().hardware();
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
  rt::Object* cal = windows().calibrator;
  auto cal_number = [cal](rt::Sel op) { return cal && cal->respondsTo(op) ? cal->perform(op).dbl() : 0.0; };

  // The settings record: cleared and filled for the adjustment, or, for the tilt alone, the
  // application's record filled again with its tilt switched on, the fields the tilt does not set
  // (the focus switch among them) as the last fill left them.
  acqParms& ap = acqParms_;
  int32_t phaseKey = keyOf(this, "P_PHASE_RES");
  double minModPct = numberOf(this, "P_FOCUS_MIN_MOD_PCT");
  if (kind == kTilt) {
    if (int32_t m = setAcqParms(si, 0x10)) return m;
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
    if (int32_t m = fillFocusTiltGroups(&ap, 0)) return m;
    ap.focus_pos = ap.auto_tilt_roll_pos = ap.auto_tilt_pitch_pos = HUGE_VAL;
    ap.focus_adjustment = ap.pitch_adjustment = ap.roll_adjustment = HUGE_VAL;
    ap.valid = 1;
  }
  ap.scan_focus_height_mat = measurement().scanFocusHeightMatPtr();
  ap.scan_focus_inten_mat = measurement().scanFocusIntenMatPtr();

  // The hardware record: the acquisition mask (none, or a window when it is full or rectangular)
  // and the phase fields at the focus threshold.
  acParms ac{};
  windowInfo window{};
  const windowInfo* acWindow = nullptr;
  rt::Object* editor = windows().maskEditor;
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

  // The maps the scan method fills start empty; their cells (intensity, then height) show what it
  // leaves when a view wants them.
  auto* heightMap = static_cast<datamat*>(measurement().scanFocusHeightMatPtr());
  auto* intenMap = static_cast<datamat*>(measurement().scanFocusIntenMatPtr());
  DataCell* const mapCells[2] = {scan_focus_map_cell(this, "ScanFocusIyMatDC"), scan_focus_map_cell(this, "ScanFocusPhMatDC")};
  bool cellNeeded[2] = {false, false};
  for (int i = 0; i < 2; ++i)
    if (mapCells[i]) {
      mapCells[i]->checkDataNeededAll();
      cellNeeded[i] = mapCells[i]->dataNeeded() != 0;
    }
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
  for (int i = 0; i < 2; ++i)
    if (cellNeeded[i]) mapCells[i]->updateAll();
  // A position not read (an axis missing or not homed, the gauge's board) is the largest double
  // here and the no-value marker where the record was prepared: neither is shown.
  if (kind != kTilt && !is_no_value(ap.focus_pos)) setNumber(this, "A_FOCUS_POS", ap.focus_pos);
  if (kind != kFocus) {
    if (!is_no_value(ap.auto_tilt_roll_pos)) setNumber(this, "A_AUTO_TILT_X_POS", ap.auto_tilt_roll_pos);
    if (!is_no_value(ap.auto_tilt_pitch_pos)) setNumber(this, "A_AUTO_TILT_Y_POS", ap.auto_tilt_pitch_pos);
  }
  if (kind == kFocus) {
    publish(this, "A_FOCUS_ADJUST", ap.focus_adjustment, is_no_value(ap.focus_adjustment), kMicroinches);
    reset_cell(this, "A_FOCUS_PITCH_ADJUST");
    reset_cell(this, "A_FOCUS_ROLL_ADJUST");
  } else if (kind == kTilt) {
    reset_cell(this, "A_FOCUS_ADJUST");
    publish(this, "A_FOCUS_PITCH_ADJUST", ap.pitch_adjustment, is_no_value(ap.pitch_adjustment), kDegrees);
    publish(this, "A_FOCUS_ROLL_ADJUST", ap.roll_adjustment, is_no_value(ap.roll_adjustment), kDegrees);
  }
  return msg;
}

// ---- the scan method ----

// The slider application's part: the surface the scan focus keeps must measure at least half the
// slider's width across and down (down: half the taper's location when the slider has one), its
// rows start below the pole tips' cut end and, with a taper, end at the taper (two thirds of the
// rest when the taper has no location). Any other application, and a slider of type "None" (14),
// has no slider: no size check and no cut.
App2::SliderGeometry App2::sliderGeometry() {
  SliderGeometry g;
  if (analysisMode() != 1 || !respondsTo(rt::sel<"MHSliderAllDC">)) return g;
  rt::Object* cell = perform(rt::sel<"MHSliderAllDC">).obj();
  if (!cell) return g;
  auto param = [cell](rt::Sel op) -> rt::Object* { return cell->respondsTo(op) ? cell->perform(op).obj() : nullptr; };
  auto key = [&](rt::Sel op) {
    auto* p = dynamic_cast<SelPC*>(param(op));
    return p ? p->selectionKey() : 0;
  };
  auto number = [&](rt::Sel op) {
    auto* p = dynamic_cast<NumPC*>(param(op));
    return p ? p->number() : 0.0;
  };
  if (key(rt::sel<"sliderTypePC">) == 14) return g;
  g.halfWidth1 = g.halfWidth2 = number(rt::sel<"sliderWidthPC">) / 2;
  g.cutEndOffset = number(rt::sel<"poleTipCutEndOffsPC">);
  if (key(rt::sel<"taperModePC">) != 0) {
    g.taperLocation = number(rt::sel<"taperLocationPC">);
    if (g.taperLocation > 0) g.halfWidth2 = g.taperLocation / 2;
    else g.taperLocation = -0.666;
  }
  return g;
}

int32_t App2::gaugeScanFocusAndTilt(sysInfo* si, const windowInfo* acWindow, const acParms* ac, int32_t flags,
                                    int32_t debug, double wavelength) {
  acqParms& ap = acqParms_;
  const int32_t setup = keyOf(this, "P_SETUP_TYPE", 0);
  const bool leftUnused = (setup & 1) != 0;
  int32_t side = -1;
  if (ap.auto_tilt && si->tiltSideEnable == 1 && valueCellWithIdent("P_AUTO_TILT_SIDE")) {
    side = keyOf(this, "P_AUTO_TILT_SIDE");
    if (side == 2) return kMsgOptionNotImplemented;
    if (side == 0 && leftUnused) return kMsgTiltSideAgainstSetup;
  }
  const mask* m = ac ? ac->mask : nullptr;
  const SurfaceParts parts = surface_parts(si, acWindow, m, leftUnused);
  const windowInfo left = parts.window[0], right = parts.window[1];
  const bool haveLeft = parts.found[0], haveRight = parts.found[1];
  if (ap.auto_tilt && ((side == 0 && !haveLeft) || (side == 1 && !haveRight))) return kMsgNoTiltSurface;
  afGaugeScanRequest q;
  q.window = acWindow;
  q.acq_mask = m;
  q.left = haveLeft ? &left : nullptr;
  q.right = haveRight ? &right : nullptr;
  q.lateral_res = ap.lateral_res;
  q.wavelength = wavelength;
  q.min_mod = ap.focus_min_mod_pct;
  q.scan_rate = ap.focus_scan_rate;
  q.focus_data = ap.focus_data;
  q.surfaces = ap.focus_n_surfaces;
  q.focus_surface = ap.focus_surface;
  q.focus = ap.focus != 0;
  // The gauge works in micrometres; the record holds microinches.
  q.half_range = ap.focus_adjust / 39.37;
  q.retry_half_range = ap.focus_retry_adjust / 39.37;
  q.focus_offset = ap.focus_offset / 39.37;
  q.tilt = ap.auto_tilt != 0;
  q.tilt_side = side;
  q.max_tilt = ap.auto_tilt_max_adjust;
  q.roll_offset = ap.auto_tilt_x, q.pitch_offset = ap.auto_tilt_y;
  q.roll_tol = ap.auto_tilt_x_tol, q.pitch_tol = ap.auto_tilt_y_tol;
  q.roll_backlash = ap.auto_tilt_roll_backlash, q.pitch_backlash = ap.auto_tilt_pitch_backlash;
  q.delay = ap.focus_tilt_delay;
  q.flags = flags;
  q.lateral_res_out = &ap.scan_focus_cam_res;
  q.height_out = static_cast<datamat*>(ap.scan_focus_height_mat);
  q.intensity_out = static_cast<datamat*>(ap.scan_focus_inten_mat);
  // The focus scan's frames analysed into heights, as every focus scan's are: without it the
  // gauge would focus and level on an empty map.
  acVkScanAnalysisFn analysis(app_acquire::analyseFocusScan);
  q.analysis = &analysis;
  const int e = af_gauge_scan_focus_and_tilt(si, q);
  if (debug > 0)
    if (rt::Object* sc = stage().controlMgr; sc && sc->respondsTo(rt::sel<"showPositions">))
      if (auto* shown = sc->perform(rt::sel<"showPositions">).as<rt::Object>()) shown->free();
  return e ? errorNumToMessage(e) : 0;
}

int32_t App2::scanAutoFocusAndTilt(sysInfo* si, const windowInfo* acWindow, acParms* ac, void* mode,
                                   windowInfo* dataWindow) {
  acqParms& ap = acqParms_;
  if (!ap.valid) {
    tb_printf("scanAutoFocusAndTilt:::::: masterModel acqParms structure not set\n");
    return kMsgInternalError;
  }
  if (!si) return kMsgInternalError;
  const bool hw = has_focus_hardware(si);
  mcInfo* mc = si->motionCtrlInfo;
  if (ap.focus && si->board_type != kBoardFtp) {
    if (ap.focus_action != 1 && mc) {
      if (int e = mc_check_state(mc)) return errorNumToMessage(e);
      if (mc_has_feature(2, mc, uint32_t(si->sysSerial)) && !axis_missing(mc->z_axis) && !mc->axis[mc->z_axis].homed)
        return kMsgZNotHomed;
    }
    if (ap.focus_mode == 2) return hw ? kMsgHwFocusMissing : kMsgNoFocusHw;
  }
  if (ap.auto_tilt && ap.auto_tilt_mode == 2) return hw ? kMsgHwTiltMissing : kMsgNoTiltHw;
  const int32_t debug = (startupSettings.diagnosticOptions & kDiagDebugAutoFocusAndTilt) ? 2 : 0;
  const int w = ap.wavelen_sel[0] >= 0 && ap.wavelen_sel[0] < 5 ? ap.wavelen_sel[0] : 0;
  const rt::Class* gauge = rt::class_named("FTPApp");
  if (gauge && isKindOf(gauge)) {
    const uint32_t o = startupSettings.diagnosticOptions;
    const int32_t flags = ((o & kDiagAftSaveScanData) ? kAfGaugeSaveScanData : 0) |
                          ((o & kDiagAftSaveHeights) ? kAfGaugeSaveHeights : 0) |
                          ((o & kDiagAftNoMotion) ? kAfGaugeNoMotion : 0);
    return gaugeScanFocusAndTilt(si, acWindow, ac, flags, debug, ap.wavelength_in[w]);
  }

  acqWindowSettings request{}, used{};
  if (mode) {
    struct Sampling {
      float mode, skip;
      int32_t sample;
    };
    const auto* m = static_cast<const Sampling*>(mode);
    request = acqWindowSettings{int32_t(m->mode), int32_t(m->skip), m->sample, {}};
  }
  if (has_surface_focus_axes(si)) {
    const int e = two_axis_scan_focus(si, ap, acWindow, ac, mode ? &request : nullptr, ap.wavelength_in[w]);
    return e ? errorNumToMessage(e) : 0;
  }

  const SliderGeometry slider = sliderGeometry();
  afScanRequest q;
  q.window = acWindow;
  q.mode = mode ? &request : nullptr;
  q.mode_out = &used;
  q.lateral_res = ap.lateral_res;
  q.lateral_res_out = &ap.scan_focus_cam_res;
  q.nominal_mag = ap.nominal_mag;
  q.wavelength = ap.wavelength_in[w];
  q.light_offset = ap.focus_ll_offset_pct;
  q.min_mod = ap.focus_min_mod_pct;
  q.min_size_x = slider.halfWidth1, q.min_size_y = slider.halfWidth2;
  q.cut_y1 = slider.cutEndOffset, q.cut_y2 = slider.taperLocation;
  q.focus = ap.focus != 0;
  q.direction = ap.focus_scan_direction;
  q.rate_code = ap.focus_scan_rate;
  q.max_adjust = ap.focus_adjust;
  q.offset = ap.focus_offset;
  q.focus_data = ap.focus_data;
  q.surfaces = ap.focus_n_surfaces;
  q.focus_surface = ap.focus_surface;
  q.focus_change = &ap.focus_adjustment;
  q.tilt = ap.auto_tilt != 0;
  q.max_tilt = ap.auto_tilt_max_adjust;
  q.roll_offset = ap.auto_tilt_x, q.pitch_offset = ap.auto_tilt_y;
  q.roll_tol = ap.auto_tilt_x_tol, q.pitch_tol = ap.auto_tilt_y_tol;
  q.roll_backlash = ap.auto_tilt_roll_backlash, q.pitch_backlash = ap.auto_tilt_pitch_backlash;
  q.roll_change = &ap.roll_adjustment, q.pitch_change = &ap.pitch_adjustment;
  q.delay = ap.focus_tilt_delay;
  q.height_out = static_cast<datamat*>(ap.scan_focus_height_mat);
  q.intensity_out = static_cast<datamat*>(ap.scan_focus_inten_mat);
  q.debug = debug;
  q.no_motion = ap.focus_action;
  q.fast_fraction = ap.focus_bailout;
  acVkScanAnalysisFn analysis(app_acquire::analyseFocusScan);
  q.analysis = &analysis;
  int e = af_scan_focus_and_tilt(si, q);
  // A surface out of reach is looked for once more over the larger retry range.
  if ((e == ERR_AUTO_FOCUS_FAILED || e == ERR_AUTO_FOCUS_FAILED_RANGE) && ap.focus_retry_adjust > ap.focus_adjust) {
    q.max_adjust = ap.focus_retry_adjust;
    e = af_scan_focus_and_tilt(si, q);
  }
  if (dataWindow && !e) *dataWindow = used.window;
  return e ? errorNumToMessage(e) : 0;
}
