// A small drawing context for the graphics overlay of the live camera image: points, lines,
// outlines, arrows and cross markers in drawing units, each checked against the overlay area
// before its command goes to the frame grabber.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "instrument/frame_grabber_overlay.h"

enum : int32_t {
  EM_TRANSFORM_NONE = 0,  // drawing units are overlay pixels divided by the scale
  EM_TRANSFORM_3X3 = 1,
  EM_TRANSFORM_4X4 = 2,
};
constexpr uint8_t kEmMessages = 1;  // bit of the message flags: log drawing failures

struct overlayGc {
  int32_t transform_type;
  float* transform;  // 9 or 16 values for types 1 and 2, else null
  const liveDisplay* camera;
  int16_t origin_x, origin_y, width, height, scale;
  uint8_t quiet_clip;       // points outside the area are skipped without complaint
  uint8_t colour_override;  // while set, em_clear leaves the overlay alone
  uint8_t message_flags;
};

// Null when memory runs out.
overlayGc* em_new_gc(int32_t transform_type, const liveDisplay* camera);
void em_free_gc(overlayGc* gc);

void em_get_origin(const overlayGc* gc, flt_pnt2* origin);
void em_get_size(const overlayGc* gc, flt_pnt2* size);

// 0 when drawn or quietly skipped, 1 on a failure.
int em_point(overlayGc* gc, flt_pnt2 p, int32_t colour);
int em_line(overlayGc* gc, flt_pnt2 from, flt_pnt2 to, int32_t colour);
// An open outline through the x and y of each point.
int em_ellipse(overlayGc* gc, const flt_pnt3_ary* points, int32_t colour);
int em_arrow(overlayGc* gc, flt_pnt2 from, flt_pnt2 to, int32_t colour);
int em_cross(overlayGc* gc, flt_pnt2 centre, flt_pnt2 size, int32_t colour);

// Each answers the previous value.
uint8_t em_set_colour_override(overlayGc* gc, uint8_t value);
uint8_t em_set_quiet_clip(overlayGc* gc, uint8_t value);
uint8_t em_set_message_flags(overlayGc* gc, uint8_t value);
void em_clear(overlayGc* gc);

// Debugging aids for points packed as x in the high 16 bits and y in the low 16 bits: the point
// logged as "(x,y)", and an arrow between two of them drawn on the camera's overlay in colour 255.
void printPackedPoint(uint32_t point);
void drawOverlayArrow(const liveDisplay* camera, uint32_t from, uint32_t to);
