// The application's entries into the instrument side of its components: each gathers what its
// cells and records say and hands it to the component that holds the logic (the camera record's
// sources, app_camera.h), and keeps the application's name for the operation.
#include "app/app.h"

#include "app/app_cell_values.h"
#include "core/sys_info.h"
#include "views/params/sel_pc.h"

namespace {

// The camera-mode cell's key, 0 with `any` clear when the cell offers no choice.
int32_t camera_mode_key(App* app, bool* any) {
  ParamCell* c = app->valueCellWithIdent("P_CAMERA_MODE");
  *any = c && c->is<SelPC>() && static_cast<SelPC*>(c)->nSelections() > 0;
  return *any ? static_cast<SelPC*>(c)->selectionKey() : 0;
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
