// Moving points between the three coordinate systems of a filled plot: image points (pixels of
// the plot layer), world points (camera pixels) and data points (column and row of the plotted
// map). The map picture sits at the plot origin, shrunk by a decimation step s or enlarged by a
// magnification m, or enlarged by the fraction m / s when both are above 1; with the zoom flag 0 the whole camera field is shown and
// the map window at its own place in it. Divisions truncate toward zero, with the half-step
// corrections of each direction. The arithmetic is 32-bit: a map wider than 32767 points, or a
// strong magnification of a point far off the picture, would wrap in 16 bits. The packed-PT
// forms take 16-bit points and stop a result at the ends of the 16-bit range rather than wrap it.
#pragma once
#include <cstdint>

#include "toolkit/platform/gp_types.h"

struct FcPoint {
  int32_t x, y;
  friend bool operator==(const FcPoint&, const FcPoint&) = default;
};

inline FcPoint fc_unpack(PT p) { return FcPoint{pt_x(p), pt_y(p)}; }
// The point packed into a PT, each coordinate held to -32768..32767.
PT fc_pack(FcPoint p);

struct FcPlacement {
  FcPoint windowOrigin;  // the map window's origin in camera pixels
  FcPoint plotOrigin;    // the image point of the picture's top-left pixel
  int32_t reduce;        // s
  int32_t magnify;       // m
  int32_t zoom;          // z
};

FcPoint imagePtToWorldPt(FcPoint p, const FcPlacement& at);
FcPoint imagePtToDataPt(FcPoint p, const FcPlacement& at);
FcPoint dataPtToImagePt(FcPoint p, const FcPlacement& at);
FcPoint worldPtToImagePt(FcPoint p, const FcPlacement& at);

inline PT imagePtToWorldPt(PT p, const FcPlacement& at) { return fc_pack(imagePtToWorldPt(fc_unpack(p), at)); }
inline PT imagePtToDataPt(PT p, const FcPlacement& at) { return fc_pack(imagePtToDataPt(fc_unpack(p), at)); }
inline PT dataPtToImagePt(PT p, const FcPlacement& at) { return fc_pack(dataPtToImagePt(fc_unpack(p), at)); }
inline PT worldPtToImagePt(PT p, const FcPlacement& at) { return fc_pack(worldPtToImagePt(fc_unpack(p), at)); }
