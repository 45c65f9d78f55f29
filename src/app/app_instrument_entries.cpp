// The application's entries into the instrument side of its components: each gathers what its
// cells and records say and hands it to the component that holds the logic (the camera record's
// sources, app_camera.h; the exposure, app_exposure.h), and keeps the application's name for the
// operation.
#include "app/app.h"

#include "app/app_cell_values.h"
#include "app/app_exposure.h"
#include "core/sys_info.h"
#include "views/params/num_pc.h"
#include "views/params/sel_pc.h"

namespace {

// The camera-mode cell's key, 0 with `any` clear when the cell offers no choice.
int32_t camera_mode_key(App* app, bool* any) {
  ParamCell* c = app->valueCellWithIdent("P_CAMERA_MODE");
  *any = c && c->is<SelPC>() && static_cast<SelPC*>(c)->nSelections() > 0;
  return *any ? static_cast<SelPC*>(c)->selectionKey() : 0;
}

// The application as the exposure's host.
class ExposureHost final : public AppExposureHost {
 public:
  explicit ExposureHost(App* app) : app_(app) {}
  sysInfo* systemRecord() override { return static_cast<sysInfo*>(app_->sysInfoPtr()); }
  SelPC* shutterSpeedCell() override { return app_cells::selectionOf(app_, "P_SHUTTER_SPEED"); }
  NumPC* manualShutterCell() override {
    ParamCell* c = app_->valueCellWithIdent("P_MANUAL_SHUTTER");
    return c && c->isKindOf(NumPC::staticClass()) ? static_cast<NumPC*>(c) : nullptr;
  }
  bool hasScanType() override { return app_->valueCellWithIdent("P_SCAN_TYPE") != nullptr; }
  int32_t scanTypeKey() override { return app_cells::keyOf(app_, "P_SCAN_TYPE"); }
  double cameraFrameRate() override { return app_->getCameraFrameRate(); }
  int32_t cameraFrameUndersample() override { return app_->getCameraFrameUndersample(); }
  int32_t cellUpdatesEnabled() override { return app_->cellUpdatesEnabled(); }
  void cellUpdatesEnabled(int32_t on) override { app_->cellUpdatesEnabled(on); }

 private:
  App* app_;
};

// Runs one operation of the application's exposure.
template <class Op>
auto with_exposure(App* app, AppCamera& camera, Op op) {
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

App* App::setUserCameraParams() {
  if (!valueCellWithIdent("P_CAMERA_SIZE_X")) return setDfltCameraParams();
  camera_.setUserParams(int32_t(app_cells::numberOf(this, "P_CAMERA_SIZE_X")),
                        int32_t(app_cells::numberOf(this, "P_CAMERA_SIZE_Y")),
                        app_cells::keyOf(this, "P_GEN_COORD_SYS") == 1 && dataValid());
  return this;
}

App* App::updateCameraGain() {
  if (auto* si = static_cast<sysInfo*>(sysInfoPtr())) AppCamera::updateGain(si, app_cells::keyOf(this, "P_CAMERA_GAIN"));
  return this;
}

App* App::setAttrCameraParams() {
  camera_.setAttrParams(meas_);
  return this;
}

App* App::setInstrCameraParams() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si) return this;
  if (si->cameraType == 0 || !camera_.setInstrParams(*si, getCameraIndex(), getCameraPixelUndersample()))
    return setDfltCameraParams();
  return this;
}

int32_t App::getCameraIndex() {
  bool any = false;
  const int32_t key = camera_mode_key(this, &any);
  return any ? AppCamera::modeCameraIndex(key) : -1;
}

int32_t App::getCameraPixelUndersample() {
  bool any = false;
  return AppCamera::modePixelUndersample(camera_mode_key(this, &any));
}

int32_t App::getCameraFrameUndersample() {
  bool any = false;
  return AppCamera::modeFrameUndersample(camera_mode_key(this, &any));
}

double App::getCameraFrameRate() {
  return AppCamera::modeFrameRate(static_cast<const sysInfo*>(sysInfoPtr()), getCameraIndex());
}

// ---- the exposure

App* App::saveShutterSpeed() {
  with_exposure(this, camera_, [](AppExposure& e) { e.saveShutterSpeed(); });
  return this;
}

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
