// The application's camera side: the camera it works with, where that camera's values came from
// (the context: 0 the user's camera cells, 1 loaded data, 2 the instrument's camera), whether its
// data are live, whether changes of the live-display cells go to the live display, the user's
// shutter value kept in one slot for ordinary acquisitions and one for sub-Nyquist scans, the
// camera mode saved across a switch of acquisition mode, and the frame stream Snap Fringe
// averages into. The application owns it and it lives on the main thread; the frame stream's
// buffer and the saved mode are freed with it.
#pragma once
#include <cstdint>
#include <limits>

#include "core/camera_params.h"
#include "core/records.h"
#include "runtime/owners.h"

namespace rt {
class CharString;
}
class App;
struct AppMeasurement;
struct sysInfo;


struct AppCamera {
  AppCamera() = default;
  AppCamera(const AppCamera&) = delete;
  AppCamera& operator=(const AppCamera&) = delete;
  ~AppCamera();

  cameraParams params{};
  int32_t context = 0;
  int32_t liveData = 0;
  int32_t liveDispEvent = 0;  // 0 while changes of the live-display cells go to the live display
  // Ordinary, sub-Nyquist; infinity: none saved.
  double savedShutter[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  rt::Owned<rt::CharString> savedMode;
  fbmat frameStream{};

  // The camera as a plain record pointer, and the saved mode's label (null: none saved), as the
  // application's by-name entries answer them.
  void* cameraParamsPtr() { return &params; }
  rt::CharString* savedCameraMode() const { return savedMode.get(); }

  // ---- the camera record from its sources (instrument/app_camera_params.cpp)
  // The defaults: 320 by 240 pixels of 22 micrometres.
  void setDefaultParams() { params = {2.2e-5f, 2.2e-5f, 320, 240}; }
  // The user's size cells; the pixel size becomes the default 22 micrometres unless the
  // pixel coordinates of valid data keep it.
  void setUserParams(int32_t width, int32_t height, bool keepPixelSize);
  // The attributes of the current data: their camera, else the extent of their map and frames;
  // their pixel size, else the system type's (attrPixelSize).
  void setAttrParams(const AppMeasurement& meas);
  // The instrument's present camera mode (its camera index and pixel undersample; negative or 0
  // without a choice); false when the system record gives no camera, so that the defaults apply.
  bool setInstrParams(const sysInfo& si, int32_t cameraIndex, int32_t pixelUndersample);
  // The pixel size of data whose attributes carry none, by system type and image height.
  static float attrPixelSize(int32_t sysType, int32_t height);
  // The factor by which an undersampled input mode of a camera type enlarges its pixels.
  static int32_t undersampledModeFactor(int32_t cameraType, int32_t index, double rate, bool flag);
  // The camera-mode key's parts: the camera index (bits 8-11), pixel (4-7) and frame (0-3)
  // undersample.
  static int32_t modeCameraIndex(int32_t key) { return (key >> 8) & 0xF; }
  static int32_t modePixelUndersample(int32_t key) { return (key >> 4) & 0xF; }
  static int32_t modeFrameUndersample(int32_t key) { return key & 0xF; }
  // The frame rate of a camera index of the system record (0 without a record or for an index
  // outside its six modes).
  static double modeFrameRate(const sysInfo* si, int32_t cameraIndex);
  // The gain key (1, 2 or 4) to the acquisition device, on the cameras that have a gain.
  static void updateGain(sysInfo* si, int32_t key);

  // ---- the camera-mode selection of the application that holds the camera
  // (instrument/app_camera_mode.cpp): the combinations of input mode, pixel binning and frame
  // skipping that make sense for the camera type, the acquisition mode and the ramps at hand, in
  // "P_CAMERA_MODE", and the choice kept by its label in savedMode.
  void saveMode(App* app);
  void setModeSelections(App* app);
  void setModePC(App* app, int32_t key);
  // The chosen mode to the frame grabber (or only a new exposure when it runs that mode already).
  void setMode(App* app);
  // A new mode with everything that follows it: exposure, scan lengths, context, ramp gain, the
  // video monitor, and the sub-Nyquist check shown for two seconds.
  void changeMode(App* app);
};
