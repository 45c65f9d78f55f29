// The zoom and the field of view as the application sees them: a new zoom reaches the calibrator,
// the mask editor and the views, a motorised zoom move may ask for a new light level, and the
// field of view follows the camera mode and the calibrated resolution. The zoom logic itself is
// the zoom manager's.
#include "app/app.h"
#include "core/sys_info.h"
#include "masks/point_f.h"
#include "model/cells/param_cell.h"

namespace {

bool answers(rt::Object* o, rt::Sel s) { return o && o->respondsTo(s); }

void tell(rt::Object* o, rt::Sel s) {
  if (answers(o, s)) o->perform(s);
}

bool on(rt::Object* cell) { return answers(cell, rt::sel<"state">) && cell->perform(rt::sel<"state">).integer(); }

}  // namespace

rt::Object* App::getImageZoomPC() { return cellWithIdent("P_IMAGE_ZOOM"); }

App* App::userUpdateZoom() {
  tell(imageZoomMgr_, rt::sel<"userUpdateZoom">);
  return this;
}

App* App::newImageZoom() {
  if (rt::Object* cal = wins_.calibrator) {
    const bool microscope2 = rt::kind_of_named(cal, "VexorCal2");
    // The objectives' magnifications depend on the zoom on microscopes.
    if (microscope2 || rt::kind_of_named(cal, "VexorCal")) tell(cal, rt::sel<"reloadObjectives">);
    tell(cal, rt::sel<"newContext">);
    if (microscope2 && answers(cal, rt::sel<"isZoomMagRequired">) && cal->perform(rt::sel<"isZoomMagRequired">).integer())
      tell(cal, rt::sel<"updateZoomDependants">);
  }
  tell(wins_.maskEditor, rt::sel<"newContext">);
  changed(rt::sel<"newImageZoom">);
  return this;
}

App* App::motorizedZoomChangedTo(int32_t id) {
  constexpr int32_t kNoZoom = -2;
  if (id == kNoZoom || !on(ownCell("P_ZOOM_LLC"))) return this;
  if (respondsTo(rt::sel<"adjustLightLevel:">)) perform(rt::sel<"adjustLightLevel:">, int32_t(1));
  return this;
}

rt::Object* App::getFieldOfView() {
  float x = 0, y = 0;
  const auto* si = static_cast<const sysInfo*>(sysInfoPtr());
  if (si && zoomMag() != 0.0f) {
    const int32_t i = getCameraIndex(), p = getCameraPixelUndersample();
    // Without a camera mode (or the mode "None", undersample 0) there is no field to give.
    if (i >= 0 && i < 6 && p > 0) {
      const float r = answers(wins_.calibrator, rt::sel<"resolution">)
                          ? float(wins_.calibrator->perform(rt::sel<"resolution">).dbl())
                          : 0.0f;
      x = r * float(si->modeSizes[i][0] / p);
      y = r * float(si->modeSizes[i][1] / p);
    }
  }
  return PointF::newXY(x, y);
}
