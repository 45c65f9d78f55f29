// The application's entries into its instrument side: each keeps the application's name for the
// operation (the by-name registry and the families call them) and hands the work to the component
// that holds its state and logic (the camera and its modes, app_camera.h; the exposure,
// app_exposure.h; the acquisition mode, app_acquire_mode.h; the scan selections,
// app_scan_selections.h; the stage, app_stage.h) or to the instrument layer's operations on an
// opaque application (instrument/app_*.h), gathering what its cells say where the component takes
// values.
#include "app/app.h"

#include "app/app_cell_values.h"
#include "app/app_exposure.h"
#include "app/app_features.h"
#include "app/instrument/app_events.h"
#include "app/instrument/app_light_level.h"
#include "app/instrument/app_optics.h"
#include "app/instrument/app_patterns.h"
#include "app/instrument/app_pendant.h"
#include "app/instrument/app_toggles.h"
#include "app/instrument/app_video_monitor.h"
#include "core/sys_info.h"
#include "model/startup/error_text.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// The camera-mode cell's key, 0 with `any` clear when the cell offers no choice.
int32_t camera_mode_key(App* app, bool* any) {
  ParamCell* c = app->valueCellWithIdent("P_CAMERA_MODE");
  *any = c && c->is<SelPC>() && static_cast<SelPC*>(c)->nSelections() > 0;
  // The test above has already proved the cell a SelPC with at least one selection, so the cast
  // holds. A missing cell, another kind of cell or an empty list gives 0, and a caller that could
  // mistake this for a real key must look at `any`.
  return *any ? static_cast<SelPC*>(c)->selectionKey() : 0;
}

// The application as the exposure's host.
class ExposureHost final : public AppExposureHost {
 public:
  // The host borrows the application and keeps no values of its own. Each answer is fetched
  // through the application when it is asked for, so the exposure sees a cell change made between
  // two calls.
  explicit ExposureHost(App* app) : app_(app) {}
  sysInfo* systemRecord() override { return static_cast<sysInfo*>(app_->sysInfoPtr()); }
  SelPC* shutterSpeedCell() override { return app_cells::selectionOf(app_, "P_SHUTTER_SPEED"); }
  // Null both when the cell is absent and when it is not a NumPC, so one null test covers both
  // cases.
  NumPC* manualShutterCell() override {
    ParamCell* c = app_->valueCellWithIdent("P_MANUAL_SHUTTER");
    return c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c) : nullptr;
  }
  // Tells a missing scan-type cell apart from one that has a key; scanTypeKey alone gives just a
  // number.
  bool hasScanType() override { return app_->valueCellWithIdent("P_SCAN_TYPE") != nullptr; }
  int32_t scanTypeKey() override { return app_cells::keyOf(app_, "P_SCAN_TYPE"); }
  double cameraFrameRate() override { return app_->getCameraFrameRate(); }
  int32_t cameraFrameUndersample() override { return app_->getCameraFrameUndersample(); }
  int32_t cellUpdatesEnabled() override { return app_->cellUpdatesEnabled(); }
  // Overload of the getter above. With the pair the exposure can read the setting, change it and
  // put the old value back.
  void cellUpdatesEnabled(int32_t on) override { app_->cellUpdatesEnabled(on); }

 private:
  App* app_;
};

// Runs one operation of the application's exposure.
template <class Op>
auto with_exposure(App* app, AppCamera& camera, Op op) {
  // Host and exposure live on the stack for this one call. Whatever must last from one operation
  // to the next, such as a shutter speed saved now and restored later, therefore cannot be kept in
  // the AppExposure itself. The operation must not hold on to the reference it is given, and its
  // result comes back by value.
  ExposureHost host(app);
  AppExposure exposure(camera, host);
  return op(exposure);
}

}  // namespace

// ---- the camera record

App* App::setDfltCameraParams() {
  camera_.setDefaultParams();
  return this;
}

// The width cell alone decides: an application without P_CAMERA_SIZE_X gets the default
// parameters.
App* App::setUserCameraParams() {
  if (!valueCellWithIdent("P_CAMERA_SIZE_X")) return setDfltCameraParams();
  // The casts drop any fraction, so a size of 639.9 becomes 639. The last argument is true only
  // when the coordinate-system key is 1 and the application's data is valid; dataValid() is not
  // asked for any other key.
  camera_.setUserParams(int32_t(app_cells::numberOf(this, "P_CAMERA_SIZE_X")),
                        int32_t(app_cells::numberOf(this, "P_CAMERA_SIZE_Y")),
                        app_cells::keyOf(this, "P_GEN_COORD_SYS") == 1 && dataValid());
  return this;
}

// Works on the system record and not on camera_: updateGain is static and is handed just the
// record and the gain key. Without a record the gain cell is not even read.
App* App::updateCameraGain() {
  if (auto* si = static_cast<sysInfo*>(sysInfoPtr())) AppCamera::updateGain(si, app_cells::keyOf(this, "P_CAMERA_GAIN"));
  return this;
}

App* App::setAttrCameraParams() {
  camera_.setAttrParams(meas_);
  return this;
}

// Two cases of a missing camera end differently. With no system record the camera parameters stay
// as they are; with a record whose camera type is 0, or one that setInstrParams turns down, they
// go to the defaults.
App* App::setInstrCameraParams() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si) return this;
  // The type is tested first, so setInstrParams is not called for type 0. The index it gets may be
  // -1, when the camera-mode cell offers no choice.
  if (si->cameraType == 0 || !camera_.setInstrParams(*si, getCameraIndex(), getCameraPixelUndersample()))
    return setDfltCameraParams();
  return this;
}

// Answers -1 when the camera-mode cell offers no choice. camera_mode_key gives 0 in that case,
// which would otherwise be looked up like an ordinary key.
int32_t App::getCameraIndex() {
  bool any = false;
  const int32_t key = camera_mode_key(this, &any);
  return any ? AppCamera::modeCameraIndex(key) : -1;
}

int32_t App::getCameraPixelUndersample() {
  bool any = false;
  // `any` is not looked at here: with no choice in the cell the lookup is made for key 0, whereas
  // getCameraIndex skips its lookup.
  return AppCamera::modePixelUndersample(camera_mode_key(this, &any));
}

int32_t App::getCameraFrameUndersample() {
  bool any = false;
  // As for the pixel undersample, a cell without a choice is looked up as key 0.
  return AppCamera::modeFrameUndersample(camera_mode_key(this, &any));
}

// Neither input is screened here. The record can be null and the index -1, and modeFrameRate gets
// both as they are. The exposure also reads the rate through this method, by way of its host.
double App::getCameraFrameRate() {
  return AppCamera::modeFrameRate(static_cast<const sysInfo*>(sysInfoPtr()), getCameraIndex());
}

// ---- the exposure

App* App::saveShutterSpeed() {
  with_exposure(this, camera_, [](AppExposure& e) { e.saveShutterSpeed(); });
  return this;
}

// Runs on a new AppExposure, not on the one that did the saving, so the value comes from what
// outlived that object.
double App::getSavedShutterSpeed() {
  return with_exposure(this, camera_, [](AppExposure& e) { return e.savedShutterSpeed(); });
}

App* App::restoreSavedShutterSpeed() {
  with_exposure(this, camera_, [](AppExposure& e) { e.restoreSavedShutterSpeed(); });
  return this;
}

App* App::setShutterSpeedSelections() {
  with_exposure(this, camera_, [](AppExposure& e) { e.setShutterSpeedSelections(); });
  return this;
}

App* App::setManualShutterRange() {
  with_exposure(this, camera_, [](AppExposure& e) { e.setManualShutterRange(); });
  return this;
}

App* App::setShutterSpeed() {
  with_exposure(this, camera_, [](AppExposure& e) { e.setShutterSpeed(); });
  return this;
}

App* App::setManualShutter() {
  with_exposure(this, camera_, [](AppExposure& e) { e.setManualShutter(); });
  return this;
}

rt::CharString* App::getSubNyquistShutterSpeedSTR() {
  return with_exposure(this, camera_, [](AppExposure& e) { return e.subNyquistShutterSpeedSTR(); });
}

double App::getSubNyquistManualShutter() {
  return with_exposure(this, camera_, [](AppExposure& e) { return e.subNyquistManualShutter(); });
}

App* App::setSubNyquistShutter() {
  with_exposure(this, camera_, [](AppExposure& e) { e.setSubNyquistShutter(); });
  return this;
}

rt::CharString* App::checkSubNyquistSettings() {
  return with_exposure(this, camera_, [](AppExposure& e) { return e.checkSubNyquistSettings(); });
}

// ---- the instrument's events and the live display

int32_t App::processInstrumentEvent(void* event) { return app_events::process_instrument_event(this, event); }

App* App::liveDispWinPrint() {
  app_events::live_display_print();
  return this;
}

App* App::setLiveDisplayParams(int32_t withZoom) {
  app_events::set_live_display_params(this, withZoom);
  return this;
}

App* App::setLiveDisplayModeSelections() {
  app_events::set_live_display_mode_selections(this);
  return this;
}

// ---- the zoom and the field of view

rt::Object* App::getImageZoomPC() { return cellWithIdent("P_IMAGE_ZOOM"); }

App* App::userUpdateZoom() {
  // The manager is called by selector and not through its type. With no manager, or one that does
  // not answer to userUpdateZoom, the command does nothing.
  if (imageZoomMgr_ && imageZoomMgr_->respondsTo(rt::sel<"userUpdateZoom">)) imageZoomMgr_->perform(rt::sel<"userUpdateZoom">);
  return this;
}

App* App::newImageZoom() {
  app_optics::new_image_zoom(this);
  return this;
}

App* App::motorizedZoomChangedTo(int32_t id) {
  app_optics::motorized_zoom_changed_to(this, id);
  return this;
}

rt::Object* App::getFieldOfView() { return app_optics::field_of_view(this); }

// ---- the video monitor

int32_t App::videoMonitorMasks() { return app_video_monitor::masks_shown(cellWithIdent("P_SHOW_MASKS")); }

// Announces the change by name instead of drawing here, and only while there is a video-monitor
// context.
App* App::resultsToVideoMonitor() {
  if (videoMonitorContext()) changed(rt::sel<"resultsToVideoMonitor">);
  return this;
}

// Unlike the results, the markers are handed straight to the monitor code. The system record is
// fetched before the context is tested and may be null when it is passed on.
App* App::markersToVideoMonitor() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (videoMonitorContext()) app_video_monitor::markers_to_video_monitor(videoMonitorMarkers_, si);
  return this;
}

// ---- the motion controller's events

int32_t App::processMotionCtrlEvent(void* event) { return app_pendant::process_motion_ctrl_event(this, event); }

// Only the controller record is handed on; the application itself is not passed, unlike in
// processMotionCtrlEvent.
App* App::updatePendentDisplay(void* mcInfo) {
  app_pendant::update_pendant_display(mcInfo);
  return this;
}

// ---- the acquisition mode

App* App::saveAcquireMode() {
  acquireMode_.save(this);
  return this;
}

App* App::setAcquireModeSelections() {
  acquireMode_.setSelections(this);
  return this;
}

App* App::setAcquireModePC() {
  acquireMode_.setPC(this);
  return this;
}

App* App::setAcquireMode() {
  acquireMode_.set(this);
  return this;
}

// ---- the camera mode

App* App::saveCameraMode() {
  camera_.saveMode(this);
  return this;
}

App* App::setCameraModeSelections() {
  camera_.setModeSelections(this);
  return this;
}

// The key is the caller's choice. The camera's other mode entries pass only the application.
App* App::setCameraModePC(int32_t key) {
  camera_.setModePC(this, key);
  return this;
}

App* App::setCameraMode() {
  camera_.setMode(this);
  return this;
}

App* App::changeCameraMode() {
  camera_.changeMode(this);
  return this;
}

// ---- the scan selections

App* App::saveScanType() {
  scanSelections_.saveScanType(this);
  return this;
}

App* App::saveFdaRes() {
  scanSelections_.saveFdaRes(this);
  return this;
}

App* App::saveScanLength() {
  scanSelections_.saveScanLength(this);
  return this;
}

App* App::setScanTypeSelections() {
  scanSelections_.setScanTypeSelections(this);
  return this;
}

App* App::setScanTypePC() {
  scanSelections_.setScanTypePC(this);
  return this;
}

App* App::setScanType() {
  scanSelections_.setScanType(this);
  return this;
}

App* App::setFdaResSelections() {
  scanSelections_.setFdaResSelections(this);
  return this;
}

App* App::setScanLengthSelections() {
  scanSelections_.setScanLengthSelections(this);
  return this;
}

App* App::setRampGainRange() {
  scanSelections_.setRampGainRange(this);
  return this;
}

App* App::setRampGain() {
  scanSelections_.setRampGain(this);
  return this;
}

// keys and count are untyped here and go through untouched, so scanSelections_ alone decides what
// they must point to.
rt::CharString* App::parseAutoSeqScanLengths(void* keys, void* count) {
  return scanSelections_.parseAutoSeqScanLengths(this, keys, count);
}

// Returns the component's number, whereas setRampGain returns the application and so cannot report
// a result.
int32_t App::setPztGain() { return scanSelections_.setPztGain(this); }

// ---- the stage

App* App::stageFailure(int32_t message) {
  // A static call, like the one in reportText: a failure can be reported without going through
  // stage_.
  AppStage::fail(this, message);
  return this;
}

App* App::reportText(rt::CharString* text, bool abort) {
  AppStage::reportText(this, text, abort);
  return this;
}

// Code 0 stays 0 without a lookup; any other code gives the message number that errorNumToMessage
// has for it.
int32_t App::tberr(int err) { return err ? errorNumToMessage(err) : 0; }

// Like the other stage commands down to homeAllAxes, it returns the application whatever happens,
// so the return value does not tell whether the move succeeded.
App* App::gotoStageOrigin() {
  stage_.gotoStageOrigin(this);
  return this;
}

App* App::gotoTiltZero() {
  stage_.gotoTiltZero(this);
  return this;
}

App* App::setTiltZero() {
  stage_.setTiltZero(this);
  return this;
}

App* App::unsetTiltZero() {
  stage_.unsetTiltZero(this);
  return this;
}

App* App::gotoFocusZero() {
  stage_.gotoFocusZero(this);
  return this;
}

App* App::setFocusZero() {
  stage_.setFocusZero(this);
  return this;
}

App* App::unsetFocusZero() {
  stage_.unsetFocusZero(this);
  return this;
}

App* App::gotoFocusLoad() {
  stage_.gotoFocusLoad(this);
  return this;
}

App* App::setFocusLoad() {
  stage_.setFocusLoad(this);
  return this;
}

App* App::unsetFocusLoad() {
  stage_.unsetFocusLoad(this);
  return this;
}

// The caller gets no result here. One that needs the component's text must call
// execResetMotionCtrl instead.
App* App::resetMotionCtrl() {
  stage_.resetMotionCtrl(this);
  return this;
}

App* App::homeStage() {
  stage_.homeStage(this);
  return this;
}

App* App::homePRAxes() {
  stage_.homePRAxes(this);
  return this;
}

App* App::homeZAxis() {
  stage_.homeZAxis(this);
  return this;
}

App* App::homeAllAxes() {
  stage_.homeAllAxes(this);
  return this;
}

// The exec forms and updateFocusZeroPosition pass the component's text back to the caller, which
// the commands above do not.
rt::CharString* App::execResetMotionCtrl() { return stage_.execResetMotionCtrl(this); }

rt::CharString* App::execHomeZAxis() { return stage_.execHomeZAxis(this); }

rt::CharString* App::execHomeAllAxes() { return stage_.execHomeAllAxes(this); }

rt::CharString* App::updateFocusZeroPosition() { return stage_.updateFocusZeroPosition(this); }

App* App::handleKillSwitchError(rt::CharString* text) {
  stage_.handleKillSwitchError(this, text);
  return this;
}

// ---- the align/view and ring/spot switches and the control states

App* App::setAlignViewModeSelections() {
  app_toggles::set_align_view_mode_selections(this);
  return this;
}

App* App::setAlignViewCtrlToMatchHw() {
  app_toggles::set_align_view_ctrl_to_match_hw(this);
  return this;
}

App* App::userToggleAlignView() {
  app_toggles::user_toggle_align_view(this);
  return this;
}

App* App::setRingSpotModeSelections() {
  app_toggles::set_ring_spot_mode_selections(this);
  return this;
}

App* App::setRingSpotCtrlToMatchHw() {
  app_toggles::set_ring_spot_ctrl_to_match_hw(this);
  return this;
}

// Goes the opposite way to setRingSpotCtrlToMatchHw: here the control's setting is the one that is
// kept. Picking the wrong one of the pair overwrites the setting that was meant to stay.
App* App::setRingSpotHwToMatchCtrl() {
  app_toggles::set_ring_spot_hw_to_match_ctrl(this);
  return this;
}

App* App::setIntensAvgCtrlStatus() {
  app_toggles::set_intens_avg_ctrl_status(this);
  return this;
}

App* App::setManualShutterStatus() {
  app_toggles::set_manual_shutter_status(this);
  return this;
}

App* App::setAlignViewCtrlTo(int32_t mode) {
  app_toggles::set_align_view_ctrl_to(this, mode);
  return this;
}

App* App::setAllAlignViewCtrlsTo(int32_t mode) {
  app_toggles::set_all_align_view_ctrls_to(this, mode);
  return this;
}

App* App::setRingSpotCtrlTo(int32_t mode) {
  app_toggles::set_ring_spot_ctrl_to(this, mode);
  return this;
}

int32_t App::checkDiffuserDiskSpeed() { return app_toggles::check_diffuser_disk_speed(this); }

App* App::resizeFbmatStream() {
  // Passes the camera's own stream, the one heldFrameStream answers for. A matrix or blocks read
  // from that stream earlier should not be assumed current after this call.
  app_toggles::resize_frame_stream(this, camera_.frameStream);
  return this;
}

// The stream counts as held when it has a matrix or blocks, so a non-null answer does not prove
// that the matrix is there. The pointer leads into camera_: the caller must not free it or keep it
// longer than the application lives.
fbmat* App::heldFrameStream() { return camera_.frameStream.matrix || camera_.frameStream.blocks ? &camera_.frameStream : nullptr; }

// ---- the light level

App* App::setNumberQuietly(ParamCell* cell, double value) {
  // A null cell, or one that takes no number, is left alone without an error, so callers need not
  // check that the cell exists.
  if (!cell || !cell->respondsTo(rt::sel<"number:">)) return this;
  // The value is sent inside withoutCellReactions, so the reactions that a cell change normally
  // sets off are held back. A caller that needs something dependent on the cell brought up to date
  // must see to that itself.
  withoutCellReactions([&] { cell->perform(rt::sel<"number:">, value); });
  return this;
}

bool App::dynamicLightLevel() { return app_light_level::dynamic_light_level(this); }
const char* App::lightLevelIdent() { return app_light_level::light_level_ident(this); }
const char* App::lightLevelPctIdent() { return app_light_level::light_level_pct_ident(this); }
double App::targetRange() { return app_light_level::target_range(this); }
int32_t App::maxSatPnts() { return app_light_level::max_sat_pnts(this); }
double App::lightLevel() { return app_light_level::light_level(this); }
double App::lightLevelPct() { return app_light_level::light_level_pct(this); }
// The one light-level entry here that passes nothing of the application.
float App::agcStepPct() { return app_light_level::agc_step_pct(); }

// Overload of the reader lightLevel(): with an argument it sets the raw level. The percent value
// has its own pair under lightLevelPct, so the two units must not be mixed.
App* App::lightLevel(double raw) {
  app_light_level::set_light_level(this, raw);
  return this;
}

App* App::lightLevelPct(double percent) {
  app_light_level::set_light_level_pct(this, percent);
  return this;
}

App* App::setCtrlsToMatchLightLevel() {
  app_light_level::set_ctrls_to_match_light_level(this);
  return this;
}

App* App::setLightLevelToMatchCtrls() {
  app_light_level::set_light_level_to_match_ctrls(this);
  return this;
}

App* App::setAgcMode() {
  app_light_level::set_agc_mode(this);
  return this;
}

App* App::setLightLevelRange() {
  app_light_level::set_light_level_range(this);
  return this;
}

// The argument is handed on as given, despite its name.
App* App::adjustLightLevel(int32_t unused) {
  app_light_level::adjust_light_level(this, unused);
  return this;
}

App* App::adjustLightLevel2(float step) {
  app_light_level::adjust_light_level2(this, step);
  return this;
}

App* App::adjustLightLevelFromPendent(float change) {
  app_light_level::adjust_light_level_from_pendant(this, change);
  return this;
}

// ---- the stage-control patterns

rt::Object* App::createSCPatternEditor() {
  const appFeatures* f = appFeaturesPtr();
  // An editor already in the slot is returned at once and is not given its model or a pattern
  // again. Without a stage-control manager, a feature record or the pattern feature, the answer is
  // whatever the slot holds, which is null when no editor was made before.
  if (stage_.patternEditor || !stage_.controlMgr || !f || !f->patternFeature) return stage_.patternEditor;
  // editorIn gets the address of the slot, not its value, so that it can fill in
  // stage_.patternEditor, which the test above relies on at the next call. The result may be null,
  // hence the check before each step below.
  rt::Object* editor = editorIn(&stage_.patternEditor, 2, "Pattern Editor");
  // The model and the stage-control manager go in before any pattern is loaded, so the editor has
  // both when loadPattern: runs. Each message is sent only if the editor answers to it.
  if (editor && editor->respondsTo(rt::sel<"masterModel:">)) editor->perform(rt::sel<"masterModel:">, this);
  if (editor && editor->respondsTo(rt::sel<"setStageControlMgr:">)) editor->perform(rt::sel<"setStageControlMgr:">, stage_.controlMgr);
  if (app_cells::stateOf(this, "P_AUTO_LOAD_PATTERN")) {
    // The c_str() of this local string is valid only until the end of the block, so the pointer
    // must not be kept after the call.
    const std::string file = app_cells::textOf(this, "P_PATTERN_FILE");
    if (editor && editor->respondsTo(rt::sel<"loadPattern:">))
      (void)editor->perform(rt::sel<"loadPattern:">, file.c_str());  // a failed load is reported by the run
  }
  return editor;
}

rt::CharString* App::loadSCPatternFrom(const char* path) { return app_patterns::load_from(this, path); }

App* App::openSCPatternPosEditor() {
  app_patterns::open_position_editor(this);
  return this;
}

App* App::openSCPatternPosStatusView() {
  app_patterns::open_status_view(this);
  return this;
}

App* App::userAlignSCPattern() {
  app_patterns::user_align(this);
  return this;
}

App* App::userLoadSCPattern() {
  app_patterns::user_load(this);
  return this;
}

// Of run_command's two flags, the first is false to start a run and true to continue one. The
// second is true in the two user commands and false in execRunSCPattern.
App* App::userRunSCPattern() {
  app_patterns::run_command(this, false, true);
  return this;
}

App* App::execRunSCPattern() {
  app_patterns::run_command(this, false, false);
  return this;
}

App* App::userContSCPattern() {
  app_patterns::run_command(this, true, true);
  return this;
}

// Calls the run directly, without run_command, and hands its text back to the caller;
// contSCPattern does the same for continuing.
rt::CharString* App::runSCPattern() { return app_patterns::run(this); }
rt::CharString* App::contSCPattern() { return app_patterns::cont(this); }
