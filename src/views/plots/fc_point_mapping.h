// Moving points between the three coordinate systems of a filled plot: image points (pixels of
// the plot layer), world points (camera pixels) and data points (column and row of the plotted
// map). The map picture sits at the plot origin, shrunk by a decimation step s or enlarged by a
// magnification m (never both above 1); with the zoom flag 0 the whole camera field is shown and
// the map window at its own place in it. Points are packed PTs; arithmetic is 16-bit and
// divisions truncate toward zero, with the half-step corrections of each direction.
#pragma once
#include <cstdint>

#include "toolkit/platform/gp_types.h"

struct FcPlacement {
  PT windowOrigin;  // the map window's origin in camera pixels
  PT plotOrigin;    // the image point of the picture's top-left pixel
  int16_t reduce;   // s
  int16_t magnify;  // m
  int32_t zoom;     // z
};

PT imagePtToWorldPt(PT p, const FcPlacement& at);
PT imagePtToDataPt(PT p, const FcPlacement& at);
PT dataPtToImagePt(PT p, const FcPlacement& at);
PT worldPtToImagePt(PT p, const FcPlacement& at);
