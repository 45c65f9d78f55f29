#include "app/script/app_script_camera.h"

#include "app/script/app_script_call.h"
#include "results/unit_converters/un_cvtr.h"
#include "results/unit_converters/unit_text.h"
#include "results/unit_converters/units.h"
#include "units/no_value.h"

namespace script_ops {

namespace {
constexpr int32_t kMetreUnit = 15;
}  // namespace

bool readLateralUnit(const Call& call, App* app, const char* text, const char* unknownResolution,
                     CameraFrame* frame) {
  frame->unit = kPixelUnit;
  frame->perPixel = 1;
  if (!text || !*text) return true;
  const int32_t c = lookup_unit_text(text);
  if (c <= 0) return call.failf(" Unknown unit specification '%s' ", text), false;
  frame->unit = c;
  if (c == kPixelUnit) return true;
  int32_t w = 0, h = 0;
  double r = 0;
  cameraSizeAndRes(app, &w, &h, &r);
  if (r == 0) return call.failf(unknownResolution, text), false;
  const double v = LnUnCvtr::classConvert(r, kMetreUnit, c);
  if (is_no_value(v))
    return call.failf(" Incompatible unit specification '%s'; internal unit is %s ", text, Units::nameSTR(kMetreUnit)),
           false;
  frame->perPixel = v;
  return true;
}

bool cameraFrame(const Call& call, App* app, const char* text, const char* unknownResolution, CameraFrame* frame) {
  if (!readLateralUnit(call, app, text, unknownResolution, frame)) return false;
  int32_t w = 0, h = 0;
  double r = 0;
  cameraSizeAndRes(app, &w, &h, &r);
  frame->height = h;
  frame->originX = (w - 1) / 2.0;
  frame->originY = (h - 1) / 2.0;
  return true;
}

}  // namespace script_ops
