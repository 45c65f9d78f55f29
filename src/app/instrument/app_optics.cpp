// The zoom and the field of view as the application sees them: a new zoom reaches the calibrator,
// the mask editor and the views, a motorised zoom move may ask for a new light level, and the
// field of view follows the camera mode and the calibrated resolution. The zoom logic itself is
// the zoom manager's.
#include "app/instrument/app_optics.h"
#include "app/app_asks.h"

#include "app/app_access.h"
#include "app/app_instrument_link.h"
#include "app/app_own_windows.h"
#include "core/sys_info.h"
#include "masks/point_f.h"
#include "model/cells/param_cell.h"

namespace {

bool on(rt::Object* cell) { return app_asks::answers(cell, rt::sel<"state">) && cell->perform(rt::sel<"state">).integer(); }

}  // namespace

namespace app_optics {

void new_image_zoom(App* app) {
  if (rt::Object* cal = app_access::windows(app).calibrator) {
    const bool microscope2 = rt::kind_of_named(cal, "VexorCal2");
    // The objectives' magnifications depend on the zoom on microscopes.
    if (microscope2 || rt::kind_of_named(cal, "VexorCal")) app_asks::tell(cal, rt::sel<"reloadObjectives">);
    app_asks::tell(cal, rt::sel<"newContext">);
    if (microscope2 && app_asks::answers(cal, rt::sel<"isZoomMagRequired">) && cal->perform(rt::sel<"isZoomMagRequired">).integer())
      app_asks::tell(cal, rt::sel<"updateZoomDependants">);
  }
  app_asks::tell(app_access::windows(app).maskEditor, rt::sel<"newContext">);
  app_access::object(app)->changed(rt::sel<"newImageZoom">);
}

void motorized_zoom_changed_to(App* app, int32_t id) {
  constexpr int32_t kNoZoom = -2;
  if (id == kNoZoom || !on(app_access::ownCell(app, "P_ZOOM_LLC"))) return;
  rt::Object* self = app_access::object(app);
  if (self->respondsTo(rt::sel<"adjustLightLevel:">)) self->perform(rt::sel<"adjustLightLevel:">, int32_t(1));
}

rt::Object* field_of_view(App* app) {
  float x = 0, y = 0;
  const auto* si = static_cast<const sysInfo*>(app_access::instrumentLink(app).sysInfoPtr());
  if (si && app_access::zoomMag(app) != 0.0f) {
    const int32_t i = app_access::getCameraIndex(app), p = app_access::getCameraPixelUndersample(app);
    // Without a camera mode (or the mode "None", undersample 0) there is no field to give.
    if (i >= 0 && i < 6 && p > 0) {
      rt::Object* cal = app_access::windows(app).calibrator;
      const float r = app_asks::answers(cal, rt::sel<"resolution">)
                          ? float(cal->perform(rt::sel<"resolution">).dbl())
                          : 0.0f;
      x = r * float(si->modeSizes[i][0] / p);
      y = r * float(si->modeSizes[i][1] / p);
    }
  }
  return PointF::newXY(x, y);
}

}  // namespace app_optics
