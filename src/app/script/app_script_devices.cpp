// The script interface's instrument-device operations: the MicroLYNX stepper controller, the
// clamp and automatic-focus modes of the motion controller, whether an axis is active, the
// motorised zoom, the hand-held wand, the encoded zoom and the wave monitor's OPD, and the object
// allocation counters.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "app/app_access.h"
#include "app/app_instrument_link.h"
#include "app/script/app_script_call.h"
#include "cells/diagnostics/microlynx_dc.h"
#include "core/errors.h"
#include "core/instrument_types.h"
#include "core/sys_info.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/can/can_nodes.h"
#include "instrument/can/rqi_enc_zoom.h"
#include "instrument/inst_dispatch.h"
#include "instrument/motion/motion.h"
#include "instrument/wave_monitor/wave_monitor.h"
#include "model/startup/abort_check.h"
#include "model/startup/error_text.h"
#include "runtime/ask.h"

namespace script_ops {
namespace {

int programMessage(const Call& call, int32_t message) { return message ? call.fail(messageText(message)) : 0; }

// ---- the motion controller's modes

int isAxisActive(const Call& call) {
  App* app = sessionApp(call);
  int32_t code = 0;
  const bi_app_arg* result = call.arg(2, 'I');
  if (!app || !result || !call.integer(1, &code)) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  int32_t active = 0;
  if (code >= 0 && code < kMcAxes) {
    active = mc->axis[code].active ? 1 : 0;
  } else {
    const uint16_t axis = mc_axis_index(mc, char(code & 0xFF));
    active = axis < kMcAxes && mc->axis[axis].active ? 1 : 0;
  }
  *static_cast<int32_t*>(result->p) = active;
  return 0;
}

// clampstage(axis) and unclampstage: -1 is every axis (8 to the driver); nothing else beyond
// 0-7 reaches it.
int clampStage(const Call& call) {
  App* app = sessionApp(call);
  int32_t axis = 0, clamp = 0;
  if (!app || !call.integer(1, &axis) || !call.integer(2, &clamp)) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  if (axis < -1 || axis >= kMcAxes) return failWithError(call, ERR_MC_AXIS_INACTIVE);
  const int driverAxis = axis == -1 ? kMcAllAxes : axis;
  noteRemoteAction("%sclampstage %d", clamp ? "" : "un", int(axis));
  return failWithError(call, clamp ? mc_driver_table.clamp_stage(mc, driverAxis) : mc_driver_table.unclamp_stage(mc, driverAxis));
}

// One switch of the driver: on and off through the pair of its operations.
int driverSwitch(const Call& call, int (*mcDriverTable::*on)(mcInfo*), int (*mcDriverTable::*off)(mcInfo*)) {
  App* app = sessionApp(call);
  int32_t flag = 0;
  if (!app || !call.integer(1, &flag)) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  return failWithError(call, (mc_driver_table.*(flag ? on : off))(mc));
}
int setAutoClamp(const Call& call) {
  return driverSwitch(call, &mcDriverTable::enable_auto_clamp, &mcDriverTable::disable_auto_clamp);
}
int setAutoFocus(const Call& call) {
  return driverSwitch(call, &mcDriverTable::enable_auto_focus, &mcDriverTable::disable_auto_focus);
}

int driverAction(const Call& call, int (*mcDriverTable::*action)(mcInfo*)) {
  App* app = sessionApp(call);
  if (!app) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  return failWithError(call, (mc_driver_table.*action)(mc));
}
int setFocusZero(const Call& call) { return driverAction(call, &mcDriverTable::auto_focus_zero_set); }
int clearFocusZero(const Call& call) { return driverAction(call, &mcDriverTable::auto_focus_zero_clear); }

int driverQuery(const Call& call, int (*mcDriverTable::*query)(mcInfo*, int*)) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'I');
  if (!app || !result) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  int on = 0;
  if (int err = (mc_driver_table.*query)(mc, &on)) return failWithError(call, err);
  *static_cast<int32_t*>(result->p) = on;
  return 0;
}
int isFocusEnabled(const Call& call) { return driverQuery(call, &mcDriverTable::is_auto_focus_enabled); }
int isFocusZeroSet(const Call& call) { return driverQuery(call, &mcDriverTable::is_auto_focus_zero_set); }

// isstageclamped(axis): a letter of no active axis answers 0 without asking the driver.
int isStageClamped(const Call& call) {
  App* app = sessionApp(call);
  int32_t code = 0;
  const bi_app_arg* result = call.arg(2, 'I');
  if (!app || !result || !call.integer(1, &code)) return call.malformed();
  mcInfo* mc = motionRecord(call, app);
  if (!mc) return 1;
  *static_cast<int32_t*>(result->p) = 0;
  int axis = code;
  if (code < 0 || code >= kMcAxes) {
    const uint16_t found = mc_axis_index(mc, char(code & 0xFF));
    if (found >= kMcAxes) return 0;
    axis = found;
  }
  uint8_t clamped = 0;
  if (int err = mc_driver_table.is_stage_clamped(mc, axis, &clamped)) return failWithError(call, err);
  *static_cast<int32_t*>(result->p) = clamped;
  return 0;
}

// ---- the MicroLYNX

MicroLynxDC* microlynx(const Call& call, App* app) {
  DataCell* c = app ? app_access::microlynxDC(app) : nullptr;
  if (!c || !c->isKindOf(MicroLynxDC::staticClass()))
    return call.fail(" There is no active Micro LYNX for this instrument. "), nullptr;
  userAbortFlag = 0;
  return static_cast<MicroLynxDC*>(c);
}

int getMicrolynxPosition(const Call& call) {
  App* app = sessionApp(call);
  const bi_app_arg* result = call.arg(1, 'R');
  if (!app || !result) return call.malformed();
  MicroLynxDC* ml = microlynx(call, app);
  if (!ml) return 1;
  if (int32_t m = ml->execReadMicrolynx()) return programMessage(call, m);
  *static_cast<double*>(result->p) = ml->lastReading() / 25400;  // inches
  return 0;
}

// movemicrolynx(position): the interpreter passes inches; the controller takes whole micrometres.
int moveMicrolynx(const Call& call) {
  App* app = sessionApp(call);
  double inches = 0;
  if (!app || !call.real(1, &inches)) return call.malformed();
  MicroLynxDC* ml = microlynx(call, app);
  if (!ml) return 1;
  const double um = std::trunc(inches * 25400);
  if (!(std::fabs(um) < 2147483647.0)) return failWithError(call, ERR_PARAM_OUT_OF_RANGE);
  noteRemoteAction("movemicrolynx %d um", int(um));
  return programMessage(call, ml->execGotoPosition(int32_t(um)));
}

int homeMicrolynx(const Call& call) {
  MicroLynxDC* ml = microlynx(call, sessionApp(call));
  if (!ml) return 1;
  noteRemoteAction("homemicrolynx");
  return programMessage(call, ml->execHomeMicrolynx());
}

int resetMicrolynx(const Call& call) {
  MicroLynxDC* ml = microlynx(call, sessionApp(call));
  return ml ? programMessage(call, ml->execResetMicrolynx()) : 1;
}

// ---- the motorised zoom

int moveZoom(const Call& call) {
  App* app = sessionApp(call);
  // The magnification comes in single precision.
  const bi_app_arg* single = call.arg(1, 'f');
  double mag = single ? single->d : 0;
  if (!app || (!single && !call.real(1, &mag))) return call.malformed();
  Locked lock;
  if (!lock.held()) return call.fail("");
  sysInfo* si = interferometer(call, app);
  if (!si) return 1;
  if (si->zoom != 2) return call.fail(" Motorized zoom not available. ");
  int32_t id = -2;
  if (float(mag) > 0) {
    id = can_zoom_id_for_mag(si, float(mag));
    if (id == -2)
      return call.fail(" The specified zoom magnification is not recognized. \n You may need to update your system calibration file. ");
  }
  if (can_zoom_door_open(si)) return call.fail(" The zoom door is open. ");
  noteRemoteAction("movezoom %g", mag);
  const int err = can_move_zoom(si, id, 1);
  if (!err) {
    app_access::setImageZoomCtrlToMatchHardware(app);
    return 0;
  }
  if (err == ERR_ZOOM_NOT_AVAILABLE && id == -2) return call.fail(" There is no empty zoom tube position. ");
  return call.fail(messageText(errorNumToMessage(err)));
}

// ---- the wand

int setWand(const Call& call) {
  App* app = sessionApp(call);
  int32_t on = 0;
  if (!app || !call.integer(1, &on)) return call.malformed();
  if (!app_access::instrumentLink(app).hardware()) return call.fail(" There is no active instrument. ");
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || !si->can || !inst_has_wand(si)) return 0;
  userAbortFlag = 0;
  canInfo* c = si->can;
  auto flip = [&](uint8_t mode, uint8_t bit) { return uint8_t(on ? mode | bit : mode & ~bit); };
  c->rsKeypressMode = flip(c->rsKeypressMode, 2);
  c->zoomKeypressMode = flip(c->zoomKeypressMode, 2);
  c->focusKeypressMode = flip(c->focusKeypressMode, 1);
  // The nodes fitted, in order, stopping at the first that fails.
  int err = si->ddZoomAvail ? can_write_zoom_keypress_mode(si, c->zoomKeypressMode) : 0;
  if (!err && si->useFocusNdw == 1) err = can_write_focus_keypress_mode(si, c->focusKeypressMode);
  if (!err && si->ringSpot && si->ddRsAvail) err = can_write_rs_keypress_mode(si, c->rsKeypressMode);
  return failWithError(call, err);
}

// ---- the encoded zoom

sysInfo* encodedZoom(const Call& call, App* app) {
  if (!interferometerHw(call, app)) return nullptr;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || !si->encZoom || !(si->encZoom->config & 1))
    return call.fail(" Instrument is not configured with a RQI encoded zoom. "), nullptr;
  return si;
}

int encodedFailure(const Call& call, int err, const char* text) {
  if (!err) return 0;
  return text && *text ? call.fail(text) : call.fail(messageText(errorNumToMessage(err)));
}

int getRqiZoom(const Call& call) {
  App* app = sessionApp(call);
  int32_t form = 0;
  const bi_app_arg* result = call.arg(2, 'R');
  if (!app || !result || !call.integer(1, &form)) return call.malformed();
  sysInfo* si = encodedZoom(call, app);
  if (!si) return 1;
  char text[kMessageSize] = "";
  double v = 0;
  const int err = form ? rqi_enc_zoom_get_cur_mag(si, 1, &v, text) : rqi_enc_zoom_get_cur_pos(si, 1, &v);
  if (err) return encodedFailure(call, err, text);
  *static_cast<double*>(result->p) = v;
  return 0;
}

int zoomRangeEnd(const Call& call, bool upper) {
  App* app = sessionApp(call);
  int32_t form = 0;
  const bi_app_arg* result = call.arg(2, 'R');
  if (!app || !result || !call.integer(1, &form)) return call.malformed();
  sysInfo* si = encodedZoom(call, app);
  if (!si) return 1;
  char text[kMessageSize] = "";
  double low = 0, high = 0;
  if (int err = rqi_enc_zoom_get_mag_range(si, form != 0, &low, &high, text)) return encodedFailure(call, err, text);
  const double end = upper ? high : low;
  *static_cast<double*>(result->p) = end > 0 ? end : 0;
  return 0;
}
int getRqiZoomMax(const Call& call) { return zoomRangeEnd(call, true); }
int getRqiZoomMin(const Call& call) { return zoomRangeEnd(call, false); }

int setRqiZoom(const Call& call) {
  App* app = sessionApp(call);
  double value = 0;
  int32_t form = 0;
  if (!app || !call.real(1, &value) || !call.integer(2, &form)) return call.malformed();
  sysInfo* si = encodedZoom(call, app);
  if (!si) return 1;
  char text[kMessageSize] = "";
  double counts = value;
  if (form)
    if (int err = rqi_enc_zoom_mag_to_pos(si, value, &counts, text)) return encodedFailure(call, err, text);
  noteRemoteAction("setrqizoom %g", counts);
  if (int err = rqi_enc_zoom_move_to_pos(si, counts, text)) return encodedFailure(call, err, text);
  if (rt::Object* mgr = app_access::encZoomMgr(app); mgr && mgr->respondsTo(rt::sel<"rqiEncZoomPosChanged">))
    mgr->perform(rt::sel<"rqiEncZoomPosChanged">);
  return 0;
}

int lockRqiZoom(const Call& call) {
  App* app = sessionApp(call);
  int32_t flag = 0;
  if (!app || !call.integer(1, &flag)) return call.malformed();
  sysInfo* si = encodedZoom(call, app);
  if (!si) return 1;
  return encodedFailure(call, rqi_enc_zoom_lock(si, flag), nullptr);
}

// ---- the wave monitor

sysInfo* waveMonitor(const Call& call, App* app) {
  if (!interferometerHw(call, app)) return nullptr;
  auto* si = static_cast<sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (!si || !si_has_wave_monitor(si)) return call.fail(" Instrument does not have a wave monitor. "), nullptr;
  return si;
}

// The OPD the last successful setwmopd sent, per record (0 before any).
double& rememberedOpd(const sysInfo* si) {
  static std::map<const sysInfo*, double> opd;
  return opd[si];
}

int setWmOpd(const Call& call) {
  App* app = sessionApp(call);
  double opd = 0;
  if (!app || !call.real(1, &opd)) return call.malformed();
  sysInfo* si = waveMonitor(call, app);
  if (!si) return 1;
  if (int err = wm_set_cl(&si->wmLink, opd)) return call.fail(messageText(errorNumToMessage(err)));
  // The board now measures with this OPD: the tuned wavelength and the next switch-on take it.
  si->wmMonOpd = opd;
  rememberedOpd(si) = opd;
  return 0;
}

int getWmOpd(const Call& call) {
  return answerReal(call, 1, [&](App* app, double* v) {
    sysInfo* si = waveMonitor(call, app);
    return si && (*v = rememberedOpd(si), true);
  });
}

// get_obj_alloc_info$(level): the table with the change since the last call above 1, else one line.
int getObjAllocInfo(const Call& call) {
  int32_t level = 0;
  const bi_app_arg* out = call.arg(1, 'T');
  if (!call.integer(0, &level) || !out || out->i < 1) return call.malformed();
  char* text = static_cast<char*>(out->p);
  if (level > 1)
    formatAllocationDelta(text, size_t(out->i));
  else
    formatAllocationCounts(text, size_t(out->i));
  return 0;
}

}  // namespace

const Operation kDeviceOperations[] = {
    {"tqs_is_axis_active", isAxisActive},
    {"tqs_clamp_stage", clampStage},
    {"tqs_set_auto_clamp", setAutoClamp},
    {"tqs_set_auto_focus", setAutoFocus},
    {"tqs_set_af_zero", setFocusZero},
    {"tqs_clear_af_zero", clearFocusZero},
    {"tqs_is_af_enabled", isFocusEnabled},
    {"tqs_is_af_zero_set", isFocusZeroSet},
    {"tqs_is_stage_clamped", isStageClamped},
    {"tqs_get_microlynx_pos", getMicrolynxPosition},
    {"tqs_move_microlynx", moveMicrolynx},
    {"tqs_home_microlynx", homeMicrolynx},
    {"tqs_reset_microlynx", resetMicrolynx},
    {"tqs_move_zoom", moveZoom},
    {"tqs_set_wand", setWand},
    {"tqs_get_rqi_zoom", getRqiZoom},
    {"tqs_get_rqi_zoom_max", getRqiZoomMax},
    {"tqs_get_rqi_zoom_min", getRqiZoomMin},
    {"tqs_set_rqi_zoom", setRqiZoom},
    {"tqs_lock_rqi_zoom", lockRqiZoom},
    {"tqs_set_wm_opd", setWmOpd},
    {"tqs_get_wm_opd", getWmOpd},
    {"tqs_get_obj_alloc_info", getObjAllocInfo},
};
const size_t kDeviceOperationCount = sizeof kDeviceOperations / sizeof kDeviceOperations[0];

}  // namespace script_ops
