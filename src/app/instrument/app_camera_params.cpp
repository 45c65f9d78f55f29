// The application's camera record from its four sources: the defaults, the user's size cells,
// the attributes of loaded data and the instrument's present camera mode; and the camera-mode
// key's parts.
#include <algorithm>
#include <cmath>

#include "app/app.h"
#include "app/app_cell_values.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/frame_grabber.h"
#include "views/params/sel_pc.h"

namespace {

int32_t camera_mode_key(App* app, bool* any) {
  ParamCell* c = app->valueCellWithIdent("P_CAMERA_MODE");
  *any = c && c->is<SelPC>() && static_cast<SelPC*>(c)->nSelections() > 0;
  return *any ? static_cast<SelPC*>(c)->selectionKey() : 0;
}
}  // namespace

App* App::setUserCameraParams() {
  if (!valueCellWithIdent("P_CAMERA_SIZE_X")) return setDfltCameraParams();
  camera_.params.width = int32_t(app_cells::numberOf(this, "P_CAMERA_SIZE_X"));
  camera_.params.height = int32_t(app_cells::numberOf(this, "P_CAMERA_SIZE_Y"));
  if (!(app_cells::keyOf(this, "P_GEN_COORD_SYS") == 1 && dataValid()))
    camera_.params.pixelHeight = camera_.params.pixelWidth = float(2 * 1.1e-5);
  return this;
}

App* App::updateCameraGain() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si) return this;
  switch (si->cameraType) {
    case 19: case 20: case 23: case 26: case 27:
      (void)pl_set_gain(si, app_cells::keyOf(this, "P_CAMERA_GAIN"));  // a refusal is logged there
      break;
    default:
      break;
  }
  return this;
}

float App::attrPixelSize(int32_t sysType, int32_t height) {
  switch (sysType) {
    case 4: case 23: case 33:
      return height > 240 ? 1.1e-5f : 2.0e-5f;
    case 5: case 6: case 7: case 8: case 11: case 12: case 13: case 14: case 17: case 20: case 21: case 22: case 31:
      return height > 240 ? 1.1e-5f : 2.2e-5f;
    default:
      return height > 240 ? 1.5e-5f : 2.2e-5f;
  }
}

App* App::setAttrCameraParams() {
  const dfAttr& a = meas_.attr;
  if (a.camera_width > 0) {
    camera_.params.width = a.camera_width, camera_.params.height = a.camera_height;
  } else {
    camera_.params.width = 320, camera_.params.height = 240;
    auto grow = [&](const windowInfo& w) {
      camera_.params.width = std::max(camera_.params.width, int32_t(w.x) + w.width);
      camera_.params.height = std::max(camera_.params.height, int32_t(w.y) + w.height);
    };
    if (meas_.cn[0].matrix && meas_.cn[0].size > 0) grow(meas_.cn[0].window);
    if (meas_.acValid[0] && meas_.ac[0].matrix) grow(meas_.ac[0].window);
  }
  if (a.pixel_width != 0) {
    camera_.params.pixelWidth = a.pixel_width, camera_.params.pixelHeight = a.pixel_height;
  } else {
    camera_.params.pixelWidth = camera_.params.pixelHeight = attrPixelSize(a.sys_type, camera_.params.height);
  }
  return this;
}

int32_t App::undersampledModeFactor(int32_t cameraType, int32_t index, double rate, bool flag) {
  switch (cameraType) {
    case 23: return std::fabs(rate - 395) <= 1 ? 2 : 1;
    case 6: case 13: case 20: case 28: case 30: return index == 0 ? 2 : 1;
    case 1: case 8: return index == 0 || index == 2 ? 2 : 1;
    case 9: return index == 0 ? 4 : index == 1 ? 2 : 1;
    case 19: return std::fabs(rate - 211) <= 1 || std::fabs(rate - 383) <= 1 ? 2 : 1;
    case 7: case 25: case 31: case 32: return 1;
    default:
      if (flag) return index == 0 ? 2 : 1;
      if (index != 0) tb_printf("Unexpected cameraIndex = %d in |-%s|\n", index, "setInstrCameraParams");
      return 1;
  }
}

App* App::setInstrCameraParams() {
  auto* si = static_cast<sysInfo*>(sysInfoPtr());
  if (!si) return this;
  if (si->cameraType == 0) return setDfltCameraParams();
  int32_t i = getCameraIndex(), u = getCameraPixelUndersample();
  // Without a camera-mode choice (none offered at the camera's rates, or only "None") the camera
  // still runs in the acquisition mode the frame grabber opened: its input mode and binning.
  if (i < 0 || u < 1) i = si->acqModeSlot, u = si->acqSubsample;
  if (i < 0 || i > 5 || u < 1 || si->modeSizes[i][0] <= 0 || si->modeSizes[i][1] <= 0) return setDfltCameraParams();
  double size = si->pixelSize * u;
  // The system record keeps no undersampled-mode flag of its own: none is set.
  if (si->primaryModeCount > 1) size *= undersampledModeFactor(si->cameraType, i, si->camera_rate, false);
  camera_.params.width = si->modeSizes[i][0] / u;
  camera_.params.height = si->modeSizes[i][1] / u;
  camera_.params.pixelWidth = camera_.params.pixelHeight = float(size);
  return this;
}

int32_t App::getCameraIndex() {
  bool any = false;
  const int32_t key = camera_mode_key(this, &any);
  return any ? (key >> 8) & 0xF : -1;
}

int32_t App::getCameraPixelUndersample() {
  bool any = false;
  return (camera_mode_key(this, &any) >> 4) & 0xF;
}

int32_t App::getCameraFrameUndersample() {
  bool any = false;
  return camera_mode_key(this, &any) & 0xF;
}

double App::getCameraFrameRate() {
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  const int32_t i = getCameraIndex();
  return si && i >= 0 && i < 6 ? si->modeRates[i] : 0;
}
