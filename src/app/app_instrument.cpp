// The application's side of the instrument: its hardware object, the video monitor, the image
// zoom and the reactions to the instrument's objects. The calibrator, the editors and the managers
// are reached by name: the instrument's applications make them, the base application has none and
// every call here is then a no-op.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "core/sys_info.h"
#include "hardware/camera_view.h"
#include "hardware/interf_hw.h"
#include "hardware/llc_dialog.h"
#include "instrument/board_registers.h"
#include "instrument/boards/vktr_board.h"
#include "instrument/can/can_brush_motor.h"
#include "instrument/inst_dispatch.h"
#include "instrument/light_level_control.h"
#include "app/app_host.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "instrument/live_display.h"
#include "instrument/motion/motion.h"
#include "model/cells/param_cell.h"
#include "model/startup/error_text.h"
#include "views/params/sel_pc.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/platform/gp_event.h"

namespace {

bool has(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s); }

rt::Value send(rt::Object* o, rt::Sel s) { return has(o, s) ? o->perform(s) : rt::Value(); }

}  // namespace

App* App::instrHardware(rt::Object* hw) {
  if (hw == instrHardware_) return this;
  if (instrHardware_ && instrHardware_->isKindOf(InstrHw::staticClass()))
    static_cast<InstrHw*>(instrHardware_)->removeClientApp(this);
  instrHardware_ = hw;
  if (has(imageZoomMgr_, rt::sel<"assignInstrHardware:">)) imageZoomMgr_->perform(rt::sel<"assignInstrHardware:">, hw);
  return this;
}

rt::Object* App::assumeControlOfInstrHardware() {
  if (!instrHardware_ || !instrHardware_->isKindOf(InstrHw::staticClass())) return instrHardware_;
  auto* hw = static_cast<InstrHw*>(instrHardware_);
  if (hw->activeApp() != this) {
    hw->newClientApp(this);
    send(imageZoomMgr_, rt::sel<"assumeControlOfInstrHardware">);
  }
  return hw;
}

void* App::sysInfoPtr() const {
  if (!instrHardware_ || !instrHardware_->isKindOf(InterfHw::staticClass())) return nullptr;
  return static_cast<InterfHw*>(instrHardware_)->sysInfoPtr();
}

void* App::getSysInfoPtr() {
  void* si = sysInfoPtr();
  if (!si) errorNum(781);
  return si;
}

double App::indexAir() {
  constexpr double kNominalIndexOfAir = 1.0002713;
  ParamCell* cell = cellWithIdent("P_INDEX_AIR");
  return has(cell, rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : kNominalIndexOfAir;
}

namespace {
double cell_number(App* app, const char* ident, double fallback) {
  ParamCell* cell = app->cellWithIdent(ident);
  return has(cell, rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : fallback;
}
}  // namespace

double App::targetRange() { return cell_number(this, "P_TARG_RANGE", 0.2); }
int32_t App::maxSatPnts() { return int32_t(cell_number(this, "P_MAX_SAT_PTS", 0)); }
double App::lightLevel() { return cell_number(this, "P_LIGHT_LEVEL", 50); }

double App::lightLevelPct() {
  float now = 0;
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (si) (void)ac_llc_get_level_pct(si, &now);
  return cell_number(this, "P_LIGHT_LEVEL_PCT", now);
}

App* App::setCtrlsToMatchLightLevel() {
  float now = 0;
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  ParamCell* cell = cellWithIdent("P_LIGHT_LEVEL_PCT");
  if (si && !ac_llc_get_level_pct(si, &now) && has(cell, rt::sel<"number:">)) cell->perform(rt::sel<"number:">, double(now));
  return this;
}

App* App::openLLCDialog() {
  const appFeatures* f = appFeaturesPtr();
  assumeControlOfInstrHardware();
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (!f || !f->lightLevelFeature || !si || !inst_has_llc_dialog(si)) return this;
  // Off the instrument camera the dialog's live frames replace the data set shown.
  if (cameraContext_ != 2) {
    if (interactiveFlag &&
        !Dialog::decideWarningSTR(nullptr, " This operation requires the \n current data set to be reset. \n Continue ? "))
      return this;
    userResetData();
  }
  const int32_t format = has(dynamicMgr_, rt::sel<"getLLCFormat">) ? int32_t(send(dynamicMgr_, rt::sel<"getLLCFormat">).integer()) : 0;
  LLCDialog::newFromLlcFormat(LLCDialog::staticClass(), this, format);
  resetVideoMonitor();
  if (getImageZoomBinding() == 2) setImageZoomCtrlToMatchHardware();
  updateTurretPosition();
  if (has(dynamicMgr_, rt::sel<"updateLLCInfo">)) send(dynamicMgr_, rt::sel<"updateLLCInfo">);
  return this;
}

void* App::motionCtrlInfoPtr() const {
  return send(instrHardware_, rt::sel<"motionCtrlInfoPtr">).ptr();
}

App* App::setVectorMotion() {
  ParamCell* cell = cellWithIdent("P_VECTOR_MOTION");
  return setVectorMotion(has(cell, rt::sel<"state">) ? int32_t(cell->perform(rt::sel<"state">).integer()) : 0);
}

App* App::setVectorMotion(int32_t state) {
  auto* mc = static_cast<mcInfo*>(motionCtrlInfoPtr());
  if (!mc || mc_check_state(mc) != 0) return this;
  app_host().pushBusy();
  if (int err = mc_driver_table.vect_motion(mc, state & 0xFF)) tb_printf("setVectorMotion failed: %s\n", errorNumToText(err));
  app_host().popBusy();
  return this;
}

App* App::setWavelengthSelections() {
  constexpr double kHeliumNeon = 6.328e-7;
  if (ParamCell* select = cellWithIdent("P_WAVELEN_SELECT"); select && select->respondsTo(rt::sel<"string:">))
    select->perform(rt::sel<"string:">, "");
  auto set = [this](const char* ident, double metres) {
    if (ParamCell* c = cellWithIdent(ident); c && c->respondsTo(rt::sel<"number:">)) c->perform(rt::sel<"number:">, metres);
  };
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  set("P_WAVE_IN", si ? si->wavelengths[0].wavelength : kHeliumNeon);
  set("P_WAVE_OUT", si ? si->wavelengths[0].wavelength : kHeliumNeon);
  set("P_BAND_IN", si ? si->wavelengths[0].bandwidth : 0);
  // The numbered cells of applications with several wavelengths (the second is named apart).
  for (int n = 1; si && n <= 4; ++n) {
    char wave[32], band[32];
    std::snprintf(wave, sizeof wave, n == 2 ? "P_SEC_WAVE_IN" : "P_WAVE_IN_%d", n);
    std::snprintf(band, sizeof band, "P_BAND_IN_%d", n);
    set(wave, n < 4 ? si->wavelengths[n].wavelength : 0);
    set(band, n < 4 ? si->wavelengths[n].bandwidth : 0);
  }
  return this;
}

App* App::liveData(int32_t flag) {
  liveData_ = flag;
  return this;
}

App* App::instrumentParts(rt::Object* calibrator, rt::Object* maskEditor, rt::Object* scPatternEditor,
                          rt::Object* imageZoomMgr, rt::Object* dynamicMgr) {
  calibrator_ = calibrator;
  maskEditor_ = maskEditor;
  scPatternEditor_ = scPatternEditor;
  imageZoomMgr_ = imageZoomMgr;
  dynamicMgr_ = dynamicMgr;
  return this;
}

App* App::liveDispEvent(int32_t flag) {
  liveDispEvent_ = flag;
  return this;
}

// ---- the live display

namespace {

// The live-display cells whose selection keys are the window's command codes, with the event
// type that reports a change of each.
struct LiveCell {
  const char* ident;
  int32_t eventType;
};
constexpr LiveCell kLiveCells[] = {{"P_LIVE_DISP_WIN", 5},        {"P_LIVE_DISP_MODE", 1},
                                   {"P_LIVE_DISP_REMOVE", 7},     {"P_LIVE_DISP_ZOOM", 8},
                                   {"P_LIVE_DISP_SUB_SAMPLE", 6}, {"P_LIVE_DISP_SET_ZERO_PLANE", 9}};

}  // namespace

int32_t App::processLiveDispEvent(void* event) {
  const auto* e = static_cast<const gpEvent*>(event);
  if (e) liveDispEventValue(e->key_code, static_cast<uint16_t>(e->character));
  return 1;
}

App* App::liveDispEventValue(int32_t type, int32_t value) {
  // The cells follow the window; what they change is not sent back to it.
  liveDispEvent_ = 1;
  if (type == 2) {
    liveDispSetNFRPC(value);
  } else {
    for (const LiveCell& c : kLiveCells)
      if (c.eventType == type) {
        if (rt::Object* cell = ownCell(c.ident); has(cell, rt::sel<"selectionKey:">))
          cell->perform(rt::sel<"selectionKey:">, value);
        break;
      }
  }
  liveDispEvent_ = 0;
  return this;
}

App* App::liveDispSetNFRPC(double fringes) {
  if (rt::Object* cell = liveDispSetNFRPC(); has(cell, rt::sel<"number:">)) cell->perform(rt::sel<"number:">, fringes);
  return this;
}

// ---- video monitor

int32_t App::videoMonitorContext() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  return liveData_ && si && si->acqInitialized ? 1 : 0;
}

// The overlay is renewed when it shows results or crosses, or shows no masks while they are asked
// for; the mask editor redraws it (with the masks alone while they are on).
App* App::resetVideoMonitor() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!videoMonitorContext() || !si) return this;
  const int32_t shown = si->videoMonitorUsed;
  if ((shown & ~kOverlayMasks) || (videoMonitorMasks() && !(shown & kOverlayMasks)))
    send(maskEditor_, rt::sel<"updateVideoMonitor">);
  return this;
}

// ---- image zoom

int32_t App::getImageZoomBinding() {
  return static_cast<int32_t>(send(imageZoomMgr_, rt::sel<"getImageZoomBinding">).integer());
}

float App::nominalZoomMag() { return static_cast<float>(send(imageZoomMgr_, rt::sel<"getNominalZoomMag">).dbl()); }

float App::zoomMag() { return static_cast<float>(send(imageZoomMgr_, rt::sel<"getZoomMag">).dbl()); }

// The manager's text is its own buffer: the application answers a copy the caller frees.
rt::CharString* App::getImageZoomIdMagSTR() {
  rt::Value v = send(imageZoomMgr_, rt::sel<"getImageZoomIdMagSTR">);
  if (auto* s = v.as<rt::CharString>()) return rt::make<rt::CharString>(s->str());
  if (v.str()) return rt::make<rt::CharString>(v.str());
  return nullptr;
}

App* App::setImageZoomUsingIdMagSTR(const char* text) {
  if (text && *text && has(imageZoomMgr_, rt::sel<"setImageZoomUsingIdMagSTR:">)) {
    rt::CharString* arg = rt::make<rt::CharString>(text);
    imageZoomMgr_->perform(rt::sel<"setImageZoomUsingIdMagSTR:">, arg);
    arg->free();
  }
  return this;
}

App* App::setImageZoomSelectionUsingParamCell(rt::Object* cell) {
  if (cell && has(imageZoomMgr_, rt::sel<"setImageZoomSelectionUsingParamCell:">))
    imageZoomMgr_->perform(rt::sel<"setImageZoomSelectionUsingParamCell:">, cell);
  return this;
}

App* App::setImageZoomCtrlToMatchHardware() {
  send(imageZoomMgr_, rt::sel<"setImageZoomCtrlToMatchHardware">);
  return this;
}

App* App::setImageZoomSelections() {
  send(imageZoomMgr_, rt::sel<"setImageZoomSelections">);
  return this;
}

App* App::openCameraView() {
  assumeControlOfInstrHardware();
  if (auto* si = static_cast<sysInfo*>(sysInfoPtr()); si && si->board_type) {
    auto* mc = static_cast<mcInfo*>(motionCtrlInfoPtr());
    const bool reportsOff = mc && mc_push_pos_report(mc, false) == 0;
    // The view's keys set the light and the zoom: the instrument's own knob and buttons give way
    // meanwhile, and only what was switched off is switched on again.
    const bool knobOff = si->board_type != 8 && inst_current_camera(si)->llc_mode == kLlcModeKnob &&
                         vk_enable_local_llc(si, 0) == 0;
    const bool zoomButtonsOff = si->zoom == 2 && vk_enable_local_zoom(si, 0) == 0;
    CameraView::showLive(CameraView::staticClass(), si);
    // This camera's area of interest, which the view can move, is the data of its mode 3. The
    // application's data come from the instrument whenever its hardware is an interferometer.
    if (si->cameraType == 9 && si->acqModeSlot == 3) changed(rt::sel<"newData">);
    if (reportsOff) (void)mc_pop_pos_report(mc);
    if (knobOff) (void)vk_enable_local_llc(si, 1);
    if (zoomButtonsOff) (void)vk_enable_local_zoom(si, 1);
  }
  if (getImageZoomBinding() == 2) setImageZoomCtrlToMatchHardware();
  updateTurretPosition();
  return this;
}

// Turret positions count from 1 (0: between positions); the calibrator counts objectives from 0.
App* App::updateTurretPosition() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si || si->turret == 0) return this;
  int32_t position = 0;
  int err = 0;
  if (si->board_type == 8) {
    uint8_t status = 0, at = 0;
    err = can_read_turret_status(si, &status);
    if (!err && (status & 0x80)) err = can_read_turret(si, &at);
    position = at;
  } else {
    err = uz_read_motor(si, 0, &position);
  }
  if (err) {
    app_host().confirmError(messageText(errorNumToMessage(err)));
    return this;
  }
  if (has(calibrator_, rt::sel<"newTurretPos:">)) calibrator_->perform(rt::sel<"newTurretPos:">, position - 1);
  rt::Object* llc = turretLLCPC();
  if (position > 0 && has(llc, rt::sel<"state">) && llc->perform(rt::sel<"state">).integer() &&
      respondsTo(rt::sel<"adjustLightLevel:">))
    perform(rt::sel<"adjustLightLevel:">, 1);
  return this;
}

App* App::newImageZoom() {
  changed(rt::sel<"newImageZoom">);
  return this;
}

// ---- reset helpers

// Every application on the same hardware hears it, this one first.
App* App::forwardToInstrumentClients(rt::Sel op) {
  if (respondsTo(op)) perform(op);
  if (!instrHardware_ || !instrHardware_->isKindOf(InstrHw::staticClass())) return this;
  rt::OrdCltn* clients = static_cast<InstrHw*>(instrHardware_)->clientApps();
  for (uint32_t i = 0; i < clients->size(); ++i) {
    rt::Object* other = clients->at(static_cast<int>(i));
    if (other != this && other->respondsTo(op)) other->perform(op);
  }
  return this;
}

// ---- change handling

bool App::instrumentUpdate(rt::Object* sender, rt::Sel aspect) {
  if (sender == calibrator_ && calibrator_) {
    if (aspect == rt::Sel(rt::sel<"resolution">)) {
      send(maskEditor_, rt::sel<"newContext">);
      if (rt::Object* camera = send(this, rt::sel<"cameraView">).obj()) send(camera, rt::sel<"newContext">);
    } else if (aspect == rt::Sel(rt::sel<"close">)) {
      closeCalibrator();
    } else if (aspect == rt::Sel(rt::sel<"aperture:">)) {
      send(this, rt::sel<"newAperture">);
    } else if (aspect == rt::Sel(rt::sel<"newObjective">)) {
      send(this, rt::sel<"newObjective">);
    } else if (aspect == rt::Sel(rt::sel<"newTurretPosition">)) {
      if (getImageZoomBinding() == 2) setImageZoomCtrlToMatchHardware();
    }
    return true;
  }
  if (sender == maskEditor_ && maskEditor_) {
    if (aspect == rt::Sel(rt::sel<"close">)) closeMaskEditor();
    return true;
  }
  if (sender == scPatternEditor_ && scPatternEditor_) {
    if (aspect == rt::Sel(rt::sel<"close">)) closeSCPatternEditor();
    return true;
  }
  return false;
}

// A valid cell that changed.
bool App::instrumentCellUpdate(const std::string& ident, rt::Object* sender) {
  if (ident == "P_IMAGE_ZOOM") {
    if (getImageZoomBinding() == 1) send(imageZoomMgr_, rt::sel<"setImageZoomHardwareToMatchCtrl">);
    newImageZoom();
    return true;
  }
  for (const LiveCell& c : kLiveCells)
    if (ident == c.ident) {
      if (liveDispEvent_ == 0) ld_run_command(static_cast<int>(sender->perform(rt::sel<"selectionKey">).integer()));
      return true;
    }
  if (ident == "P_PATTERN_UNITS") {
    send(scPatternEditor_, rt::sel<"changeUnitSystem">);
    return true;
  }
  if (ident == "P_EFI_NUM_FRINGES") {
    if (liveDispEvent_ == 0) {
      rt::Value v = has(sender, rt::sel<"number">) ? sender->perform(rt::sel<"number">) : rt::Value();
      ld_set_n_fringes(static_cast<int>(v.dbl()));
      ld_run_command(4000);
    }
    return true;
  }
  return false;
}

// ---- focus lock

namespace {
SelPC* focus_lock_cell(App* app) {
  ParamCell* c = app->cellWithIdent("P_FOCUS_LOCK");
  return c && c->isKindOf(SelPC::staticClass()) ? static_cast<SelPC*>(c) : nullptr;
}
}  // namespace

App* App::setFocusLock() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  SelPC* cell = focus_lock_cell(this);
  if (!si || si->board_type != 6 || !cell) return this;
  const bool on = cell->selectionKey() == 0;
  if (const int err = uz_set_focus_lock(si, on ? 0 : 3)) {
    tb_printf("setFocusLock failed: %s\n", tb_err_name(err));
    return this;
  }
  si->focusLocked = on ? 1 : 0;
  return this;
}

App* App::setFocusLockPC() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  SelPC* cell = focus_lock_cell(this);
  if (!si || si->board_type != 6 || !cell) return this;
  // Set by program: the cell's own reaction would write the board again.
  const int32_t saved = cellUpdatesEnabled_;
  cellUpdatesEnabled_ = 0;
  cell->selectionKey(si->focusLocked ? 0 : 1);
  cellUpdatesEnabled_ = saved;
  return this;
}
