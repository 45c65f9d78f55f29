// The application's side of the instrument: its hardware object, the video monitor, the image
// zoom and the reactions to the instrument's objects. The calibrator, the editors and the managers
// are reached by name: the instrument's applications make them, the base application has none and
// every call here is then a no-op.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/app_asks.h"
#include "app/app_cell_values.h"
#include "core/instrument_types.h"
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
#include "model/startup/abort_check.h"
#include "model/startup/diagnostic_options.h"
#include "model/startup/error_text.h"
#include "model/startup/startup_options.h"
#include "runtime/owners.h"
#include "views/params/sel_pc.h"
#include "toolkit/dialogs/dialog.h"
#include "toolkit/platform/gp_event.h"

namespace {

rt::Value send(rt::Object* o, rt::Sel s) { return app_asks::answers(o, s) ? o->perform(s) : rt::Value(); }

}  // namespace

App* App::instrHardware(rt::Object* hw) {
  if (hw == instrumentLink_.hardware()) return this;
  if (InstrHw* old = instrumentLink_.instrument()) old->removeClientApp(this);
  instrumentLink_.bind(hw);
  if (app_asks::answers(imageZoomMgr_, rt::sel<"assignInstrHardware:">)) imageZoomMgr_->perform(rt::sel<"assignInstrHardware:">, hw);
  // The stage manager learns the new hardware's axes (or that there are none).
  if (app_asks::answers(stage_.controlMgr, rt::sel<"reset">)) stage_.controlMgr->perform(rt::sel<"reset">);
  return this;
}

rt::Object* App::assumeControlOfInstrHardware() {
  InstrHw* hw = instrumentLink_.instrument();
  if (!hw) return instrumentLink_.hardware();
  if (hw->activeApp() != this) {
    hw->newClientApp(this);
    // The instrument takes this application's settings: camera and exposure first, then the
    // light (the gain control's mode, its range and level), the align/view and ring/spot parts.
    for (rt::Sel op : {rt::Sel(rt::sel<"setCameraMode">), rt::Sel(rt::sel<"setShutterSpeedSelections">),
                       rt::Sel(rt::sel<"setManualShutterRange">), rt::Sel(rt::sel<"setManualShutterStatus">),
                       rt::Sel(rt::sel<"setManualShutter">), rt::Sel(rt::sel<"setIntensAvgCtrlStatus">)})
      send(this, op);
    if (respondsTo(rt::sel<"setLiveDisplayParams:">)) perform(rt::sel<"setLiveDisplayParams:">, int32_t{0});
    for (rt::Sel op : {rt::Sel(rt::sel<"setAgcMode">), rt::Sel(rt::sel<"setLightLevelRange">),
                       rt::Sel(rt::sel<"setLightLevelToMatchCtrls">), rt::Sel(rt::sel<"setAlignViewCtrlToMatchHw">),
                       rt::Sel(rt::sel<"setRingSpotHwToMatchCtrl">)})
      send(this, op);
    // Then what the instrument itself holds for the application: its turret, the video monitor's
    // overlay, the stroboscopic manager's hardware, the focus zero and vector motion.
    send(imageZoomMgr_, rt::sel<"assumeControlOfInstrHardware">);
    updateTurretPosition();
    resetVideoMonitor();
    if (app_asks::answers(dynamicMgr_, rt::sel<"setInstrHardware:">))
      dynamicMgr_->perform(rt::sel<"setInstrHardware:">, static_cast<rt::Object*>(hw));
    if (const rt::Owned<rt::CharString> text(updateFocusZeroPosition()); text)
      tb_printf("Focus zero not set: %s\n", text->str());
    setVectorMotion();
  }
  return hw;
}

// ---- compatibility and context

int32_t sys_type_compatible(int32_t appType, int32_t instrType) {
  if (appType == instrType) return 1;
  static constexpr int32_t kProfilers[] = {kSystemVexorA,      kSystemVexorB,  kSystemVexor5,     kSystemVexor6,
                                           kSystemVexor7,      kSystemVexorCan11, kSystemVexor12, kSystemVexorCan13,
                                           kSystemVexor20,     kSystemLumivex22, kSystemLumivex28, kSystemLumivex29,
                                           kSystemLumivex31,   kSystemLumivex34, kSystemLumivex35};
  static constexpr int32_t kInterferometers[] = {kSystemOrvane,  kSystemRqi,     kSystemOrvane8,    kSystemTarn,
                                                 kSystemHlf,     kSystemPeralux, kSystemOther18,    kSystemRwx,
                                                 kSystemRqiCan,  kSystemOrvane24, kSystemOrvaneCan, kSystemOtherCan26,
                                                 kSystemHlfCan};
  auto in = [instrType](const auto& list) {
    for (int32_t t : list)
      if (t == instrType) return 1;
    return 0;
  };
  if (appType == 2) return in(kProfilers);
  if (appType == 1) return in(kInterferometers);
  return 0;
}

namespace {

// The calibrator classes by the instrument family they calibrate.
bool interferometer_cal(rt::Object* c) { return rt::kind_of_named(c, "OrvaneCal"); }
bool tarn_cal(rt::Object* c) { return rt::kind_of_named(c, "TarnCal"); }
bool peralux_cal(rt::Object* c) { return rt::kind_of_named(c, "PeraluxCal"); }
bool gauge_cal(rt::Object* c) { return rt::kind_of_named(c, "FTPCal"); }
bool profiler_cal(rt::Object* c) { return rt::kind_of_named(c, "VexorCal") || rt::kind_of_named(c, "VexorCal2"); }


}  // namespace

int32_t App::rampMux() {
  if (instrumentLink_.contextSet()) return instrumentLink_.rampMux();
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  return si ? si->rampMux : 0;
}

bool App::unsuitedInstrument(std::string* label) {
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (!si || sys_type_compatible(systemType(), si->system_type)) return false;
  rt::Object* hw = instrumentLink_.hardware();
  *label = hw && hw->isKindOf(InstrHw::staticClass()) ? static_cast<InstrHw*>(hw)->labelSTR() : "";
  return true;
}

std::string App::unsuitedInstrumentText(bool named) {
  std::string label;
  if (!unsuitedInstrument(&label)) return {};
  // One line, as the message line shows it whole: where to open one that suits (the desktop's
  // menu); the log names the instrument too.
  return std::string(" Instrument") + (named ? " \"" + label + "\"" : "") +
         " does not suit this application: see New Application (right-click the desktop). ";
}

App* App::setInstrContext() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  int32_t id = -1, type = 0;
  instrumentLink_.setContext(0);
  if (si) {
    const bool drives = sys_type_compatible(systemType(), si->system_type) || interferometer_cal(wins_.calibrator) ||
                        tarn_cal(wins_.calibrator) || peralux_cal(wins_.calibrator);
    if (drives) id = si->sysSerial, instrumentLink_.setContext(si->rampMux);
    type = si->system_type;
    const bool simulated = startupSettings.diagnosticsEnabled && (startupSettings.diagnosticOptions & kDiagSynthetic);
    if (si->board_type == kBoardNone || simulated) setUserCameraParams();
    else
      setInstrCameraParams();
    cameraContext(2);
    liveData(1);
  } else {
    setUserCameraParams();
    cameraContext(0);
    liveData(0);
  }
  if (interferometer_cal(wins_.calibrator)) {
    wins_.calibrator->perform(rt::sel<"instrumentId:pztDrive:">, id, instrumentLink_.rampMux());
    if (!peralux_cal(wins_.calibrator)) {
      send(wins_.calibrator, rt::sel<"reset">);
      // The lateral scale starts from what the instrument's calibration describes, its camera's
      // pixels through the system magnification, so that a measurement has its scale before the
      // user calibrates by hand (which replaces it).
      if (id >= 0 && si->sysMags[0] > 0)
        wins_.calibrator->perform(rt::sel<"magnification:">, float(si->sysMags[0]));
    }
  } else if (tarn_cal(wins_.calibrator) || gauge_cal(wins_.calibrator)) {
    wins_.calibrator->perform(rt::sel<"instrumentId:">, id);
  } else if (profiler_cal(wins_.calibrator)) {
    wins_.calibrator->perform(rt::sel<"instrumentId:hardwareType:">, id, type);
  }
  if (app_asks::answers(wins_.calibrator, rt::sel<"canCalibrate:">)) wins_.calibrator->perform(rt::sel<"canCalibrate:">, int32_t(0));
  send(wins_.maskEditor, rt::sel<"newContext">);
  return this;
}

// ---- the records, with the refusals a user sees

rt::CharString* App::getSysInfoPtr(void** out) {
  *out = nullptr;
  if (const int32_t refusal = checkInstrumentIsInterfHw()) return rt::make<rt::CharString>(messageText(refusal));
  *out = sysInfoPtr();
  return nullptr;
}

rt::CharString* App::getMcInfoPtr(void** out) {
  void* si = nullptr;
  if (rt::CharString* m = getSysInfoPtr(&si)) return *out = nullptr, m;
  *out = static_cast<sysInfo*>(si)->motionCtrlInfo;
  return *out ? nullptr : rt::make<rt::CharString>(messageText(784));
}

rt::CharString* App::getFtpInfoPtr(void** out) {
  void* si = nullptr;
  if (rt::CharString* m = getSysInfoPtr(&si)) return *out = nullptr, m;
  *out = static_cast<sysInfo*>(si)->ftp;
  return *out ? nullptr : rt::make<rt::CharString>(messageText(609));
}

namespace {
// The plain forms: the refusal shown, the running operation stopped at its next abort test.
void* shown(App* app, rt::CharString* refusal, void* record) {
  if (!refusal) return record;
  app->errorNum(-1);
  app->errorMessageSTR(refusal->str());
  refusal->free();
  userAbortFlag = 1;
  return nullptr;
}
}  // namespace

void* App::getSysInfoPtr() {
  void* record = nullptr;
  rt::CharString* m = getSysInfoPtr(&record);
  return shown(this, m, record);
}

void* App::getMcInfoPtr() {
  void* record = nullptr;
  rt::CharString* m = getMcInfoPtr(&record);
  return shown(this, m, record);
}

void* App::getFtpInfoPtr() {
  void* record = nullptr;
  rt::CharString* m = getFtpInfoPtr(&record);
  return shown(this, m, record);
}

int32_t App::checkInstrumentIsInterfHw() {
  assumeControlOfInstrHardware();
  if (!instrumentLink_.hardware()) return 781;
  return instrumentLink_.interferometer() ? 0 : 610;
}

// ---- objective, aperture and instrument name

namespace {
// Sets a text cell from the calibrator without the cell's own reaction sending it back.
void set_quietly(App* app, const char* ident, const char* text) {
  ParamCell* cell = app->cellWithIdent(ident);
  if (!app_asks::answers(cell, rt::sel<"string:">)) return;
  app->withoutCellReactions([&] { cell->perform(rt::sel<"string:">, text ? text : ""); });
}

const char* selection_of(rt::Object* cal) { return app_asks::answers(cal, rt::sel<"selectionSTR">) ? cal->perform(rt::sel<"selectionSTR">).str() : ""; }
}  // namespace

App* App::newObjective() {
  send(wins_.maskEditor, rt::sel<"newContext">);
  send(this, rt::sel<"setScanLengthSelections">);
  if (profiler_cal(wins_.calibrator) || peralux_cal(wins_.calibrator) || gauge_cal(wins_.calibrator))
    set_quietly(this, "P_OBJECTIVE", selection_of(wins_.calibrator));
  return this;
}

App* App::newAperture() {
  if (sysInfoPtr() && app_asks::answers(wins_.calibrator, rt::sel<"pztDrive">)) {
    instrumentLink_.setContext(int32_t(wins_.calibrator->perform(rt::sel<"pztDrive">).integer()));
    send(this, rt::sel<"setRampGain">);
  }
  send(wins_.maskEditor, rt::sel<"newContext">);
  if (interferometer_cal(wins_.calibrator)) set_quietly(this, "P_APERTURE", selection_of(wins_.calibrator));
  return this;
}

namespace {
void select_in_calibrator(App* app, rt::Object* cal, rt::Sel op, const char* ident) {
  ParamCell* cell = app->cellWithIdent(ident);
  if (!app_asks::answers(cal, op) || !app_asks::answers(cell, rt::sel<"string">)) return;
  rt::CharString* text = rt::make<rt::CharString>(cell->perform(rt::sel<"string">).str());
  cal->perform(op, text);
  text->free();
}
}  // namespace

App* App::newObjectiveName() {
  select_in_calibrator(this, wins_.calibrator, rt::sel<"selectSysObjSTR:">, "P_OBJECTIVE");
  return this;
}

App* App::newApertureName() {
  select_in_calibrator(this, wins_.calibrator, rt::sel<"selectSysApSTR:">, "P_APERTURE");
  return this;
}

App* App::setInstrumentNameAttrCell() {
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  std::string name = "None";
  if (si) name = si->instrName ? std::string(si->instrName).substr(0, 80) : "";
  if (ParamCell* cell = cellWithIdent("A_INSTRUMENT_NAME"); app_asks::answers(cell, rt::sel<"string:">))
    cell->perform(rt::sel<"string:">, name.c_str());
  return this;
}

double App::indexAir() {
  constexpr double kNominalIndexOfAir = 1.0002713;
  ParamCell* cell = cellWithIdent("P_INDEX_AIR");
  return app_asks::answers(cell, rt::sel<"number">) ? cell->perform(rt::sel<"number">).dbl() : kNominalIndexOfAir;
}

App* App::openLLCDialog() {
  const appFeatures* f = appFeaturesPtr();
  assumeControlOfInstrHardware();
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (!f || !f->lightLevelFeature || !si || !inst_has_llc_dialog(si)) return this;
  // Off the instrument camera the dialog's live frames replace the data set shown.
  if (camera_.context != 2) {
    if (interactiveMode &&
        !Dialog::decideWarningSTR(nullptr, " This operation requires the \n current data set to be reset. \n Continue ? "))
      return this;
    userResetData();
  }
  const int32_t format = app_asks::answers(dynamicMgr_, rt::sel<"getLLCFormat">) ? int32_t(send(dynamicMgr_, rt::sel<"getLLCFormat">).integer()) : 0;
  LLCDialog::newFromLlcFormat(LLCDialog::staticClass(), this, format);
  resetVideoMonitor();
  if (getImageZoomBinding() == 2) setImageZoomCtrlToMatchHardware();
  updateTurretPosition();
  if (app_asks::answers(dynamicMgr_, rt::sel<"updateLLCInfo">)) send(dynamicMgr_, rt::sel<"updateLLCInfo">);
  return this;
}

App* App::setVectorMotion() {
  ParamCell* cell = cellWithIdent("P_VECTOR_MOTION");
  return setVectorMotion(app_asks::answers(cell, rt::sel<"state">) ? int32_t(cell->perform(rt::sel<"state">).integer()) : 0);
}

App* App::setVectorMotion(int32_t state) {
  auto* mc = static_cast<mcInfo*>(mcInfoPtr());
  if (!mc) return this;
  // The stop state or the controller's refusal goes to the log only: the cell shows what the
  // controller then reports.
  int32_t message = mc_estop_message(mc);
  if (!message) {
    AppBusy busy;
    message = tberr(mc_driver_table.vect_motion(mc, state & 0xFF));
  }
  if (message) tb_printf("setVectorMotion failed: %s\n", messageText(message));
  return this;
}

App* App::setWavelengthSelections() {
  constexpr double kHeliumNeon = 6.328e-7;
  if (ParamCell* select = cellWithIdent("P_WAVELEN_SELECT"); select && select->respondsTo(rt::sel<"string:">))
    withoutCellReactions([&] { select->perform(rt::sel<"string:">, ""); });
  auto set = [this](const char* ident, double metres) {
    if (ParamCell* c = cellWithIdent(ident); c && c->respondsTo(rt::sel<"number:">)) c->perform(rt::sel<"number:">, metres);
  };
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  set("P_WAVE_IN", si ? si->wavelengths[0].wavelength : kHeliumNeon);
  set("P_WAVE_OUT", si ? si->wavelengths[0].wavelength : kHeliumNeon);
  set("P_BAND_IN", si ? si->wavelengths[0].bandwidth : 0);
  // The numbered cells of applications with several wavelengths (the second is named apart).
  for (int n = 1; si && n <= 4; ++n) {
    set(app_cells::waveInIdent(n).c_str(), n < 4 ? si->wavelengths[n].wavelength : 0);
    set(app_cells::bandInIdent(n).c_str(), n < 4 ? si->wavelengths[n].bandwidth : 0);
  }
  return this;
}

App* App::liveData(int32_t flag) {
  camera_.liveData = flag;
  return this;
}

App* App::instrumentParts(rt::Object* calibrator, rt::Object* maskEditor, rt::Object* scPatternEditor,
                          rt::Object* imageZoomMgr, rt::Object* dynamicMgr) {
  wins_.calibrator = calibrator;
  wins_.maskEditor = maskEditor;
  stage_.patternEditor = scPatternEditor;
  imageZoomMgr_ = imageZoomMgr;
  dynamicMgr_ = dynamicMgr;
  return this;
}

App* App::liveDispEvent(int32_t flag) {
  camera_.liveDispEvent = flag;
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
  camera_.liveDispEvent = 1;
  if (type == 2) {
    liveDispSetNFRPC(value);
  } else {
    for (const LiveCell& c : kLiveCells)
      if (c.eventType == type) {
        if (rt::Object* cell = ownCell(c.ident); app_asks::answers(cell, rt::sel<"selectionKey:">))
          cell->perform(rt::sel<"selectionKey:">, value);
        break;
      }
  }
  camera_.liveDispEvent = 0;
  return this;
}

App* App::liveDispSetNFRPC(double fringes) {
  if (rt::Object* cell = ownCell("P_EFI_NUM_FRINGES"); app_asks::answers(cell, rt::sel<"number:">)) cell->perform(rt::sel<"number:">, fringes);
  return this;
}

// ---- video monitor

int32_t App::videoMonitorContext() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  return camera_.liveData && si && si->acqInitialized ? 1 : 0;
}

// The overlay is renewed when it shows results or crosses, or shows no masks while they are asked
// for; the mask editor redraws it (with the masks alone while they are on).
App* App::resetVideoMonitor() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!videoMonitorContext() || !si) return this;
  const int32_t shown = si->videoMonitorUsed;
  if ((shown & ~kOverlayMasks) || (videoMonitorMasks() && !(shown & kOverlayMasks)))
    send(wins_.maskEditor, rt::sel<"updateVideoMonitor">);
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
  if (text && *text && app_asks::answers(imageZoomMgr_, rt::sel<"setImageZoomUsingIdMagSTR:">)) {
    rt::CharString* arg = rt::make<rt::CharString>(text);
    imageZoomMgr_->perform(rt::sel<"setImageZoomUsingIdMagSTR:">, arg);
    arg->free();
  }
  return this;
}

App* App::setImageZoomSelectionUsingParamCell(rt::Object* cell) {
  if (cell && app_asks::answers(imageZoomMgr_, rt::sel<"setImageZoomSelectionUsingParamCell:">))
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
    const bool knobOff = si->board_type != kBoardCan && inst_current_camera(si)->llc_mode == kLlcModeKnob &&
                         vk_enable_local_llc(si, 0) == 0;
    const bool zoomButtonsOff = si->zoom == 2 && vk_enable_local_zoom(si, 0) == 0;
    CameraView::showLive(CameraView::staticClass(), si);
    // This camera's area of interest, which the view can move, is the data of its mode 3. The
    // application's data come from the instrument whenever its hardware is an interferometer.
    if (si->cameraType == kCameraSmd4m15 && si->acqModeSlot == 3) changed(rt::sel<"newData">);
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
  if (si->board_type == kBoardCan) {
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
  if (app_asks::answers(wins_.calibrator, rt::sel<"newTurretPos:">)) wins_.calibrator->perform(rt::sel<"newTurretPos:">, position - 1);
  rt::Object* llc = ownCell("P_TURRET_LLC");
  if (position > 0 && app_asks::answers(llc, rt::sel<"state">) && llc->perform(rt::sel<"state">).integer() &&
      respondsTo(rt::sel<"adjustLightLevel:">))
    perform(rt::sel<"adjustLightLevel:">, 1);
  return this;
}


// ---- reset helpers

// Every application on the same hardware hears it, this one first.
App* App::forwardToInstrumentClients(rt::Sel op) {
  if (respondsTo(op)) perform(op);
  InstrHw* hw = instrumentLink_.instrument();
  if (!hw) return this;
  rt::OrdCltn* clients = hw->clientApps();
  for (uint32_t i = 0; i < clients->size(); ++i) {
    rt::Object* other = clients->at(static_cast<int>(i));
    if (other != this && other->respondsTo(op)) other->perform(op);
  }
  return this;
}

// ---- change handling

bool App::instrumentUpdate(rt::Object* sender, rt::Sel aspect) {
  if (sender == wins_.calibrator && wins_.calibrator) {
    if (aspect == rt::Sel(rt::sel<"resolution">)) {
      // The calibrator is the application's camera view: both it and the mask editor take up the
      // new scale.
      send(wins_.maskEditor, rt::sel<"newContext">);
      send(wins_.calibrator, rt::sel<"newContext">);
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
  if (sender == wins_.maskEditor && wins_.maskEditor) {
    if (aspect == rt::Sel(rt::sel<"close">)) closeMaskEditor();
    return true;
  }
  if (sender == stage_.patternEditor && stage_.patternEditor) {
    if (aspect == rt::Sel(rt::sel<"close">)) closeSCPatternEditor();
    return true;
  }
  return false;
}

// A valid cell that changed.
bool App::instrumentCellUpdate(const std::string& ident, rt::Object* sender) {
  if (ident == "P_OBJECTIVE") {
    newObjectiveName();
    return true;
  }
  if (ident == "P_APERTURE") {
    newApertureName();
    return true;
  }
  if (ident == "P_IMAGE_ZOOM") {
    if (getImageZoomBinding() == 1) send(imageZoomMgr_, rt::sel<"setImageZoomHardwareToMatchCtrl">);
    newImageZoom();
    return true;
  }
  for (const LiveCell& c : kLiveCells)
    if (ident == c.ident) {
      if (camera_.liveDispEvent == 0) ld_run_command(static_cast<int>(sender->perform(rt::sel<"selectionKey">).integer()));
      return true;
    }
  if (ident == "P_PATTERN_UNITS") {
    send(stage_.patternEditor, rt::sel<"changeUnitSystem">);
    return true;
  }
  if (ident == "P_EFI_NUM_FRINGES") {
    if (camera_.liveDispEvent == 0) {
      rt::Value v = app_asks::answers(sender, rt::sel<"number">) ? sender->perform(rt::sel<"number">) : rt::Value();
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
  if (!si || si->board_type != kBoardHlf || !cell) return this;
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
  if (!si || si->board_type != kBoardHlf || !cell) return this;
  // Set by program: the cell's own reaction would write the board again.
  withoutCellReactions([&] { cell->selectionKey(si->focusLocked ? 0 : 1); });
  return this;
}
