#pragma once
// The camera record the application answers to "cameraParamsPtr": the pixel size in metres
// (height first; equal for square pixels) and the frame in pixels. The acquisition copies it into
// its settings and the data-file attributes record it. Cells that ask the application for it by
// name read it through this one layout.
#include <cstdint>

struct cameraParams {
  float pixelHeight, pixelWidth;
  int32_t width, height;
};
