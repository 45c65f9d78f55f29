/*
 * Draws points, lines, open outlines, arrows and crosses on a camera's overlay by turning them
 * into frame grabber commands. The larger shapes are built from em_point and em_line, where a
 * coordinate is truncated, scaled, tested against the overlay area and only then shifted by the
 * area's origin. A context from em_new_gc carries that area, the scale and the flags that decide
 * what happens to a point outside it, and em_free_gc releases it. A context created with a matrix
 * type is refused by the drawing calls.
 */
#include "instrument/overlay_gc.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "core/hooks.h"

namespace {

// A converted coordinate that lies outside every overlay: a float beyond the int range, or NaN.
constexpr int32_t kFarOutside = INT32_MIN;

int32_t toOverlay(float v, int16_t scale) {
  // The comparison is negated so that NaN, which fails it as well, leaves the same way as a huge
  // value. The negative result then fails the lower bound in inside().
  if (!(std::fabs(v) < 1.0e9f)) return kFarOutside;
  // With scale 2, 3.7 becomes 6 and not 7: results are multiples of the scale.
  return static_cast<int32_t>(v) * scale;  // truncation toward zero, then the scale
}

struct overlayPt {
  int32_t x, y;
};

overlayPt convert(const overlayGc* gc, flt_pnt2 p) { return {toOverlay(p.x, gc->scale), toOverlay(p.y, gc->scale)}; }

bool inside(const overlayGc* gc, overlayPt p) {
  return p.x >= 0 && p.x < gc->width && p.y >= 0 && p.y < gc->height;
}

bool logs(const overlayGc* gc) { return (gc->message_flags & kEmMessages) != 0; }

// quiet_clip has no say here: the answer is 1 even when nothing is logged.
int badTransform(const overlayGc* gc, const char* func) {
  if (logs(gc)) tb_printf("%s: bad transformation matrix type\n", func);
  return 1;
}

}  // namespace

overlayGc* em_new_gc(int32_t transform_type, const liveDisplay* camera) {
  auto* gc = static_cast<overlayGc*>(dm_alloc(sizeof(overlayGc)));
  if (!gc) {
    tb_printf("em_new_gc: malloc failed\n");
    return nullptr;
  }
  std::memset(gc, 0, sizeof *gc);
  gc->transform_type = transform_type;
  int values = transform_type == EM_TRANSFORM_3X3 ? 9 : transform_type == EM_TRANSFORM_4X4 ? 16 : 0;
  if (values) {
    gc->transform = static_cast<float*>(dm_alloc(sizeof(float) * values));
    if (!gc->transform) {
      dm_free(gc);
      tb_printf("em_new_gc: malloc failed\n");
      return nullptr;
    }
    std::memset(gc->transform, 0, sizeof(float) * values);
  }
  gc->camera = camera;
  fgOverlayArea area;
  fg_overlay_area(camera, &area, &gc->scale);
  gc->origin_x = area.x;
  gc->origin_y = area.y;
  gc->width = area.width;
  gc->height = area.height;
  // Drawing outside the area therefore starts out as a silent success. The message bit is on too,
  // but bad coordinates are logged only once quiet_clip is cleared.
  gc->quiet_clip = 1;
  gc->colour_override = 0;
  gc->message_flags = 3;
  return gc;
}

void em_free_gc(overlayGc* gc) {
  if (!gc) return;
  if (gc->transform) dm_free(gc->transform);
  dm_free(gc);
}

// Drawing units count from the corner of the area; its offset is added only when a command is
// made.
void em_get_origin(const overlayGc*, flt_pnt2* origin) { *origin = {0.0f, 0.0f}; }

// The integer division drops a remainder: 101 pixels at scale 2 are answered as 50 units.
void em_get_size(const overlayGc* gc, flt_pnt2* size) {
  *size = {static_cast<float>(gc->width / gc->scale), static_cast<float>(gc->height / gc->scale)};
}

int em_point(overlayGc* gc, flt_pnt2 p, int32_t colour) {
  if (gc->transform_type != EM_TRANSFORM_NONE) return badTransform(gc, "em_point");
  overlayPt q = convert(gc, p);
  if (!inside(gc, q)) {
    if (gc->quiet_clip) return 0;
    if (logs(gc)) tb_printf("em_point: invalid coords: (%d,%d)\n", q.x, q.y);
    return 1;
  }
  int32_t x = q.x + gc->origin_x, y = q.y + gc->origin_y;
  fgGraphicsCommand cmd = fg_make_draw_command(FG_CMD_POINT, x, y, 0, 0, colour);
  fg_graphics_command(&cmd);
  return 0;
}

int em_line(overlayGc* gc, flt_pnt2 from, flt_pnt2 to, int32_t colour) {
  if (gc->transform_type != EM_TRANSFORM_NONE) return badTransform(gc, "em_line");
  overlayPt a = convert(gc, from), b = convert(gc, to);
  // Lines are not cut at the border: one end outside drops the whole line.
  if (!inside(gc, a) || !inside(gc, b)) {
    if (gc->quiet_clip) return 0;
    if (logs(gc)) tb_printf("em_line: invalid coords: (%d,%d), (%d,%d)\n", a.x, a.y, b.x, b.y);
    return 1;
  }
  fgGraphicsCommand cmd = fg_make_draw_command(FG_CMD_LINE, a.x + gc->origin_x, a.y + gc->origin_y,
                                               b.x + gc->origin_x, b.y + gc->origin_y, colour);
  fg_graphics_command(&cmd);
  return 0;
}

int em_ellipse(overlayGc* gc, const flt_pnt3_ary* points, int32_t colour) {
  if (gc->transform_type != EM_TRANSFORM_NONE) return badTransform(gc, "em_ellipse");
  if (!points || !points->items) return 0;
  // The last point is not joined to the first, so a closed outline must repeat its first point.
  // Fewer than two points draw nothing.
  for (int32_t i = 0; i + 1 < points->count; ++i) {
    const flt_pnt3& a = points->items[i];
    const flt_pnt3& b = points->items[i + 1];
    int r = em_line(gc, {a.x, a.y}, {b.x, b.y}, colour);
    if (r) return r;
  }
  return 0;
}

int em_arrow(overlayGc* gc, flt_pnt2 from, flt_pnt2 to, int32_t colour) {
  // Too short to carry a head, so only its start is marked.
  if (std::fabs(to.x - from.x) < 2.0f && std::fabs(to.y - from.y) < 2.0f) return em_point(gc, from, colour);
  const float angle = std::atan2(to.y - from.y, to.x - from.x);
  int r = em_line(gc, from, to, colour);
  if (r) return r;
  const float quarter = static_cast<float>(std::numbers::pi / 4.0);
  // Each barb is 10 units long, whatever the arrow's length. From (0,50) to (100,50) the angle is
  // 0 and the barbs start near (92.9,42.9) and (92.9,57.1).
  for (float a : {angle + quarter, angle - quarter}) {
    flt_pnt2 barb = {static_cast<float>(to.x - 10.0 * std::cos(static_cast<double>(a))),
                     static_cast<float>(to.y - 10.0 * std::sin(static_cast<double>(a)))};
    r = em_line(gc, barb, to, colour);
    if (r) return r;
  }
  return 0;
}

int em_cross(overlayGc* gc, flt_pnt2 c, flt_pnt2 s, int32_t colour) {
  int r = em_point(gc, c, colour);
  if (r) return r;
  auto at = [](double x, double y) { return flt_pnt2{static_cast<float>(x), static_cast<float>(y)}; };
  // The arms leave a gap around the centre point: with c.x = 100 and s.x = 40 the left arm runs
  // from 80 to 94.
  const flt_pnt2 arms[4][2] = {
      {at(c.x - 0.5 * s.x, c.y), at(c.x - 0.15 * s.x, c.y)},
      {at(c.x + 0.5 * s.x, c.y), at(c.x + 0.15 * s.x, c.y)},
      {at(c.x, c.y - 0.5 * s.y), at(c.x, c.y - 0.15 * s.y)},
      {at(c.x, c.y + 0.5 * s.y), at(c.x, c.y + 0.15 * s.y)},
  };
  for (const auto& arm : arms) {
    r = em_line(gc, arm[0], arm[1], colour);
    if (r) return r;
  }
  return 0;
}

uint8_t em_set_colour_override(overlayGc* gc, uint8_t value) {
  uint8_t old = gc->colour_override;
  gc->colour_override = value;
  return old;
}

uint8_t em_set_quiet_clip(overlayGc* gc, uint8_t value) {
  uint8_t old = gc->quiet_clip;
  gc->quiet_clip = value;
  return old;
}

uint8_t em_set_message_flags(overlayGc* gc, uint8_t value) {
  uint8_t old = gc->message_flags;
  gc->message_flags = value;
  return old;
}

void em_clear(overlayGc* gc) {
  if (!gc->colour_override) fg_clear_overlay(gc->camera);
}

namespace {
// The step through int16_t keeps the sign: 0xFFFE0005 unpacks to (-2,5).
flt_pnt2 unpackOverlayPoint(uint32_t p) {
  return flt_pnt2{float(int16_t(uint16_t(p >> 16))), float(int16_t(uint16_t(p & 0xFFFF)))};
}
}  // namespace

void printPackedPoint(uint32_t point) {
  const flt_pnt2 p = unpackOverlayPoint(point);
  tb_printf("(%d,%d)\n", int(p.x), int(p.y));
}

void drawOverlayArrow(const liveDisplay* camera, uint32_t from, uint32_t to) {
  overlayGc* gc = em_new_gc(EM_TRANSFORM_NONE, camera);
  if (!gc) return;
  constexpr int32_t kArrowColour = 255;
  (void)em_arrow(gc, unpackOverlayPoint(from), unpackOverlayPoint(to), kArrowColour);
  em_free_gc(gc);
}
