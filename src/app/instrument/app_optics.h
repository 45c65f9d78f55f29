// The zoom and the field of view as the application sees them, for an application held without
// its class (the application's entries of the same names call them): a new zoom reaches the
// calibrator, the mask editor and the views, a motorised zoom move may ask for a new light level,
// and the field of view follows the camera mode and the calibrated resolution. The zoom logic
// itself is the zoom manager's.
#pragma once
#include <cstdint>

class App;
namespace rt {
class Object;
}

namespace app_optics {

void new_image_zoom(App* app);
void motorized_zoom_changed_to(App* app, int32_t id);
// A new point: the field's width and height, the calibrator's resolution times the camera mode's
// size in pixels; 0 by 0 without a system record, a zoom or a camera mode.
rt::Object* field_of_view(App* app);

}  // namespace app_optics
