// Where a script's lateral values lie on the camera. Three conventions meet in the script
// interface: the mask editor's camera pixels, the search built-ins' camera pixels with rows counted
// up from the bottom, and lengths measured from an origin pixel (the editor's calibrated origin,
// or the camera's centre) and scaled by the lateral resolution. One frame converts between them.
#pragma once
#include <cstdint>

class App;

namespace script_ops {

class Call;

constexpr int32_t kPixelUnit = 101;

struct CameraFrame {
  int32_t unit = kPixelUnit;  // the unit of the script's values
  double perPixel = 1;        // the unit per pixel (1 in pixels)
  double originX = 0, originY = 0;  // the pixel of the length origin (unused in pixels)
  int32_t height = 0;         // camera rows, for counting them from the other edge

  bool pixels() const { return unit == kPixelUnit; }
  // A position given in the frame's unit as a pixel: v / r + o (the division in double, the sum in
  // single precision, as the editor keeps its figures); pixels pass as single-precision numbers.
  float toPixelX(double v) const { return pixels() ? float(v) : float(float(v / perPixel) + float(originX)); }
  float toPixelY(double v) const { return pixels() ? float(v) : float(float(v / perPixel) + float(originY)); }
  float toPixelExtent(double v) const { return pixels() ? float(v) : float(v / perPixel); }
  // A pixel position or extent answered in the frame's unit: (p - o) x r, e x r.
  double fromPixelX(double p) const { return pixels() ? p : (p - originX) * perPixel; }
  double fromPixelY(double p) const { return pixels() ? p : (p - originY) * perPixel; }
  double fromPixelExtent(double e) const { return pixels() ? e : e * perPixel; }
  // The row counted from the top of a row counted from the bottom, and back.
  double flipRow(double y) const { return double(height - 1) - y; }
};

// Reads a lateral unit text (empty: pixels) into the frame's unit and resolution; false after the
// failure text: " Unknown unit specification '%s' ", the unknown-resolution message given (with
// the text), " Incompatible unit specification '%s'; internal unit is Meters ".
bool readLateralUnit(const Call& call, App* app, const char* text, const char* unknownResolution,
                     CameraFrame* frame);
// The frame of the camera built-ins: lengths from the camera's centre ((W - 1) / 2, (H - 1) / 2),
// rows of the camera's height. false after the failure text.
bool cameraFrame(const Call& call, App* app, const char* text, const char* unknownResolution, CameraFrame* frame);

constexpr const char* kResUnknownTo = " Cannot convert to '%s'; camera res is unknown ";

}  // namespace script_ops
