// The live camera view: the camera's live image in a window of its own in the middle of the
// display until the user ends it with Enter, Escape or a space. Meanwhile the keyboard sets the
// light level and, on the area-of-interest camera, the mouse or the arrow keys place the area of
// interest. The view runs its own modal loop; everything it makes lives only for one call.
#pragma once
#include <cstdint>

#include "runtime/object.h"

class CameraView : public rt::Object {
  TS_OBJECT(CameraView)
 public:
  CameraView() = default;
  // "showLive:" with the system record: answers 0 when the view has ended (at once without a
  // camera or without running live video).
  static int32_t showLive(const rt::Class* cls, void* sysInfoRecord);
  // The layer's redraw: the frame loop paints, so nothing is drawn here.
  CameraView* redraw(int32_t device);
};
