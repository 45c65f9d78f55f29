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

#include "core/records.h"
#include "runtime/owners.h"

namespace rt {
class CharString;
}

// The camera the application works with: the pixel size in metres (height first; equal for
// square pixels) and the frame in pixels. The acquisition copies it into its settings and the data-file
// attributes record it.
struct cameraParams {
  float pixelHeight, pixelWidth;
  int32_t width, height;
};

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
};
