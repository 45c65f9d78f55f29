// The application's camera record from its four sources: the defaults, the user's size cells,
// the attributes of loaded data and the instrument's present camera mode; and the camera-mode
// key's parts.
#include <algorithm>
#include <cmath>

#include "app/app_camera.h"
#include "app/app_measurement.h"
#include "core/hooks.h"
#include "core/sys_info.h"
#include "instrument/frame_grabber.h"

void AppCamera::setUserParams(int32_t width, int32_t height, bool keepPixelSize) {
  params.width = width;
  params.height = height;
  if (!keepPixelSize) params.pixelHeight = params.pixelWidth = float(2 * 1.1e-5);
}

void AppCamera::updateGain(sysInfo* si, int32_t key) {
  switch (si->cameraType) {
    case 19: case 20: case 23: case 26: case 27:
      (void)pl_set_gain(si, key);  // a refusal is logged there
      break;
    default:
      break;
  }
}

float AppCamera::attrPixelSize(int32_t sysType, int32_t height) {
  switch (sysType) {
    case 4: case 23: case 33:
      return height > 240 ? 1.1e-5f : 2.0e-5f;
    case 5: case 6: case 7: case 8: case 11: case 12: case 13: case 14: case 17: case 20: case 21: case 22: case 31:
      return height > 240 ? 1.1e-5f : 2.2e-5f;
    default:
      return height > 240 ? 1.5e-5f : 2.2e-5f;
  }
}

void AppCamera::setAttrParams(const AppMeasurement& meas) {
  const dfAttr& a = meas.attr;
  if (a.camera_width > 0) {
    params.width = a.camera_width, params.height = a.camera_height;
  } else {
    params.width = 320, params.height = 240;
    auto grow = [&](const windowInfo& w) {
      params.width = std::max(params.width, int32_t(w.x) + w.width);
      params.height = std::max(params.height, int32_t(w.y) + w.height);
    };
    if (meas.cn[0].matrix && meas.cn[0].size > 0) grow(meas.cn[0].window);
    if (meas.acValid[0] && meas.ac[0].matrix) grow(meas.ac[0].window);
  }
  if (a.pixel_width != 0) {
    params.pixelWidth = a.pixel_width, params.pixelHeight = a.pixel_height;
  } else {
    params.pixelWidth = params.pixelHeight = attrPixelSize(a.sys_type, params.height);
  }
}

int32_t AppCamera::undersampledModeFactor(int32_t cameraType, int32_t index, double rate, bool flag) {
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

bool AppCamera::setInstrParams(const sysInfo& si, int32_t i, int32_t u) {
  if (si.cameraType == 0) return false;
  // Without a camera-mode choice (none offered at the camera's rates, or only "None") the camera
  // still runs in the acquisition mode the frame grabber opened: its input mode and binning.
  if (i < 0 || u < 1) i = si.acqModeSlot, u = si.acqSubsample;
  if (i < 0 || i > 5 || u < 1 || si.modeSizes[i][0] <= 0 || si.modeSizes[i][1] <= 0) return false;
  double size = si.pixelSize * u;
  // The system record keeps no undersampled-mode flag of its own: none is set.
  if (si.primaryModeCount > 1) size *= undersampledModeFactor(si.cameraType, i, si.camera_rate, false);
  params.width = si.modeSizes[i][0] / u;
  params.height = si.modeSizes[i][1] / u;
  params.pixelWidth = params.pixelHeight = float(size);
  return true;
}

double AppCamera::modeFrameRate(const sysInfo* si, int32_t i) { return si && i >= 0 && i < 6 ? si->modeRates[i] : 0; }
