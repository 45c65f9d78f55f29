/*
 * Keeps a device's drawing attributes and colour table and renders lines, polygons, rectangles,
 * ellipses and clears with them. A typical primitive looks up its device, does nothing if there is
 * none, maps VDC to pixels, and then takes one of three routes: a pick test, a GDI call for a
 * window device, or a raster routine on the memory surface. Moves and draws share a current point
 * held twice, as vdc_point and as dc_x and dc_y, so a draw starts where the previous call ended.
 * The pattern_phase and first_pixel fields carry dash and joint state from one segment to the
 * next.
 */
#include "plots/gkernel/gprimitives.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plots/gkernel/gpick.h"
#include "plots/raster/gellipse.h"
#include "plots/raster/gwindow.h"
#include "toolkit/platform/gp_palette.h"

// Indexed by line_style as line_type stores it, not by the caller's number; the two differ for
// styles 1 and 2.
const uint32_t gline_patterns[8] = {0xFFFFFFFF, 0x33333333, 0x07FF07FF, 0x18FF18FF,
                                    0x7E667E66, 0x000FFFFF, 0x00FFFF00, 0x1FF01FF0};

// ---- attributes -----------------------------------------------------------------------------

void line_color_index(int device, int index) {
  if (gdevice* d = gdev_get(device)) d->line_color = index;
}
void fill_color_index(int device, int index) {
  if (gdevice* d = gdev_get(device)) d->fill_color = index;
}
void perimeter_color_index(int device, int index) {
  if (gdevice* d = gdev_get(device)) d->perimeter_color = index;
}
void background_color_index(int device, int index) {
  if (gdevice* d = gdev_get(device)) d->background_color = index;
}

void line_type(int device, int style) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  // Styles 1 and 2 trade places: a caller's 1 is stored as 2 and loads gline_patterns[2]. A number
  // outside 0 to 7 keeps the current style, which also keeps the table index in range, but the
  // dash still restarts.
  if (style == 0 || (style >= 3 && style <= 7))
    d->line_style = style;
  else if (style == 1)
    d->line_style = 2;
  else if (style == 2)
    d->line_style = 1;
  d->line_pattern = gline_patterns[d->line_style];
  d->pattern_phase = 32;
}

void line_width(int device, float width, int) {
  if (gdevice* d = gdev_get(device)) d->line_width_vdc = width;
}

void interior_style(int device, int filled, int edged) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  // Replaces only the two low bits, so other flags kept in the same word survive.
  d->interior_flags = (d->interior_flags & ~3u) | (filled ? kInteriorFill : 0u) | (edged ? kInteriorEdge : 0u);
}

void drawing_mode(int device, int mode) {
  gdevice* d = gdev_get(device);
  // Mode 0 keeps the current operation, whereas other numbers without a case, such as 2 or 9,
  // select replace.
  if (!d || mode == 0) return;
  switch (mode) {
    case 1:
    case 4: d->raster_op = kModeAnd; break;
    case 5: d->raster_op = kModeLeave; break;
    case 6: d->raster_op = kModeXor; break;
    case 7: d->raster_op = kModeOr; break;
    default: d->raster_op = kModeReplace; break;
  }
}

void write_enable(int device, int mask) {
  // Only the low 8 bits are kept. The line and polygon code compares the result with 255 to choose
  // its unmasked routines, so 0x1FF also counts as unmasked.
  if (gdevice* d = gdev_get(device)) d->write_mask = uint8_t(mask);
}

void clear_control(int device, int mode) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  // Bits 0x80 and 0x100 ride on top of the base mode. For 0x141 the base is 0x41, that is 65, so
  // the mode is stored whole and the z-buffer is freed as well.
  const int base = mode & ~0x180;
  if (base == 1 || base == 17 || base == 33 || base == 65) d->clear_mode = uint16_t(mode);
  // Done even when the base mode was rejected above.
  if (mode & 0x100) gsurf_free_zbuffer(d->surface);
}

// These calls are accepted and leave no state behind, so no marker colour or size reaches the
// device.
void marker_color_index(int, int) {}
void marker_size(int, float, int) {}
void noop_device(int) {}
void noop_device_ii(int, int, int) {}
void noop_device_f(int, float) {}
void noop_device_ff(int, float, float) {}

// ---- colour tables --------------------------------------------------------------------------

void define_color_table(int device, int start, int count, const float* rgb) {
  gdevice* d = gdev_get(device);
  // Only a device that owns its table can be written; one that takes its colours from gp_getRGB is
  // left alone.
  if (!d || !d->own_color_table || !d->color_table || !rgb) return;
  for (int k = 0; k < count; ++k) {
    const int16_t i = int16_t(start + k);
    // Stops at the first index outside the table and keeps what was already written: with 256
    // entries, start 254 and count 4 set entries 254 and 255. A start of -1 sets nothing, since
    // the loop ends at once.
    if (i < 0 || i >= d->color_table_size) break;
    float* c = d->color_table + 3 * i;
    std::memcpy(c, rgb + 3 * k, 3 * sizeof(float));
    // The surface gets the same colour as bytes, to stay in step with the float table. The
    // conversion truncates, so 0.5 becomes 127.
    gsurf_set_color(d->surface, i, uint8_t(c[0] * 255), uint8_t(c[1] * 255), uint8_t(c[2] * 255));
    // A high-water mark: redefining a low entry does not shrink it.
    if (d->color_entries < i + 1) d->color_entries = i + 1;
  }
}

// Entries past the 256 built-in colours read black.
void inquire_color_table(int device, int start, int count, float* rgb) {
  gdevice* d = gdev_get(device);
  if (!d || !rgb || count <= 0) return;
  if (d->own_color_table && count <= d->color_table_size) {
    const uint8_t(*def)[3] = gp_defaultColors();
    for (int k = 0; k < count; ++k) {
      const int i = start + k;
      for (int j = 0; j < 3; ++j) rgb[3 * k + j] = i >= 0 && i < 256 ? float(def[i][j]) / 255.0f : 0.0f;
    }
    return;
  }
  // An index that gp_getRGB does not know repeats the last colour found, or black if none was
  // found yet, so each of the count entries gets a value.
  float prev[3] = {0, 0, 0};
  for (int k = 0; k < count; ++k) {
    uint8_t r, g, b;
    if (gp_getRGB(start + k, &r, &g, &b)) {
      prev[0] = float(r) / 255.0f;
      prev[1] = float(g) / 255.0f;
      prev[2] = float(b) / 255.0f;
    }
    std::memcpy(rgb + 3 * k, prev, sizeof prev);
  }
}

// Each output pointer may be null. An unknown device, an index out of range or a failed lookup
// gives black, so the outputs are written in those cases too.
void inquire_color_rgb(int device, int index, uint8_t* red, uint8_t* green, uint8_t* blue) {
  uint8_t r = 0, g = 0, b = 0;
  gdevice* d = gdev_get(device);
  if (d && index >= 0 && index < d->color_table_size) {
    if (d->own_color_table && d->color_table) {
      const float* c = d->color_table + 3 * index;
      r = uint8_t(double(c[0]) * 255);
      g = uint8_t(double(c[1]) * 255);
      b = uint8_t(double(c[2]) * 255);
    } else if (!gp_getRGB(index, &r, &g, &b)) {
      r = g = b = 0;
    }
  }
  if (red) *red = r;
  if (green) *green = g;
  if (blue) *blue = b;
}

int inquire_color_table_size(int device) {
  gdevice* d = gdev_get(device);
  return d ? d->color_table_size : 0;
}

// ---- moves and lines ------------------------------------------------------------------------

int move2d(int device, float x, float y) {
  gdevice* d = gdev_get(device);
  if (!d) return 0;
  d->vdc_point[0] = x;
  d->vdc_point[1] = y;
  int X, Y, Z;
  // The depth of the last 3-D point still takes part in the mapping, because a 2-D move replaces
  // only x and y.
  gdev_map3(d, x, y, d->vdc_point[2], &X, &Y, &Z);
  d->dc_x = int16_t(X);
  d->dc_y = int16_t(Y);
  // A new line starts its dash pattern from the beginning, with the same phase that line_type
  // sets.
  d->pattern_phase = 32;
  d->first_pixel = 1;
  return 1;
}

// Unlike move2d this leaves pattern_phase alone; the line calls in draw3d take no pattern.
int move3d(int device, float x, float y, float z) {
  gdevice* d = gdev_get(device);
  if (!d) return 0;
  d->vdc_point[0] = x;
  d->vdc_point[1] = y;
  d->vdc_point[2] = z;
  int X, Y, Z;
  gdev_map3(d, x, y, z, &X, &Y, &Z);
  d->dc_x = int16_t(X);
  d->dc_y = int16_t(Y);
  d->first_pixel = 1;
  return 1;
}

namespace {

// A thin line between device pixels on a memory device, by style, mode and mask; wide lines are
// tried first when allowed (vdc_end holds the VDC end then).
void raster_line(gdevice* d, int x0, int y0, int x1, int y1, const float* vdc_end) {
  gsurface* s = gdev_select_target(d);
  if (!s) return;
  const gdpoint a = gd_pack(x0, y0), b = gd_pack(x1, y1);
  // A line whose ends fall on the same pixel is never widened, nor is one from a caller that
  // passes no VDC end.
  const bool wide_ok = vdc_end && d->line_width_vdc != 0 && a != b;
  // Patterned styles return before the wide-line attempt, so dashed lines are thin whatever the
  // width. The phase handed back is stored so that the next segment continues the pattern instead
  // of restarting it.
  if (d->line_style != 0) {
    if (d->write_mask == 255)
      d->pattern_phase = gsurf_line_dashed(s, a, b, d->line_color, int16_t(d->raster_op), d->line_pattern,
                                           d->pattern_phase, int16_t(d->first_pixel));
    else
      d->pattern_phase = gsurf_line_dashed_masked(s, a, b, d->line_color, int16_t(d->raster_op), d->line_pattern,
                                                  d->pattern_phase, d->write_mask);
    return;
  }
  // A result of 0 means the line has no visible width at this scale, and it falls through to the
  // thin routines.
  if (wide_ok && gdev_wide_line(d, vdc_end[0], vdc_end[1])) return;
  // The order matters: a partial mask needs the masked routine in every mode, and the solid
  // routine takes no mode, so it serves plain replace only.
  if (d->write_mask != 255)
    gsurf_line_masked(s, a, b, d->line_color, int16_t(d->raster_op), d->write_mask);
  else if (d->raster_op == kModeReplace)
    gsurf_line_solid(s, a, b, d->line_color);
  else
    gsurf_line(s, a, b, d->line_color, int16_t(d->raster_op), int16_t(d->first_pixel));
}

}  // namespace

void draw2d(int device, float x, float y) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  int X, Y;
  gdev_map2(d, x, y, &X, &Y);
  if (d->pick_on) {
    gdev_pick_segment(d, d->dc_x, d->dc_y, X, Y);
  } else if (d->surface) {
    if (d->window_device) {
      gwin_line(d->surface, gdev_gdi_mix(d->raster_op), d->dc_x, d->dc_y, X, Y, d->line_color);
    } else {
      // The VDC end lets raster_line widen the line; the matching start is read from vdc_point.
      const float end[2] = {x, y};
      raster_line(d, d->dc_x, d->dc_y, X, Y, end);
    }
  }
  // The current point moves only after drawing, because the wide-line code still needs the old
  // vdc_point as its start. It also moves in pick mode, so a polyline is tested along the same
  // path it would be drawn.
  d->dc_x = int16_t(X);
  d->dc_y = int16_t(Y);
  d->vdc_point[0] = x;
  d->vdc_point[1] = y;
  d->first_pixel = 0;
}

void dcmove(int device, int x, int y) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  d->dc_x = int16_t(x);
  // Callers count y upward from the bottom of the surface, while rows are stored counting down: y
  // 30 on a surface 200 high is row 170. The VDC point does not move with it.
  d->dc_y = int16_t((d->surface ? d->surface->height : 0) - y);
  d->first_pixel = 1;
}

void dcmove_continue(int device, int x, int y) {
  // The order matters, since dcmove sets first_pixel to 1 and the line below has to clear it
  // again.
  dcmove(device, x, y);
  if (gdevice* d = gdev_get(device)) d->first_pixel = 0;
}

void dcdraw(int device, int x, int y) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  if (d->pick_on) {
    gdev_pick_segment(d, d->dc_x, d->dc_y, x, y);
    d->dc_x = int16_t(x);
    d->dc_y = int16_t(y);
    d->first_pixel = 0;
    return;
  }
  const int row = (d->surface ? d->surface->height : 0) - y;
  // The null VDC end keeps lines in device pixels thin: these calls do not maintain vdc_point, so
  // a wide line would start from a stale point.
  if (d->surface) {
    if (d->window_device)
      gwin_line(d->surface, gdev_gdi_mix(d->raster_op), d->dc_x, d->dc_y, x, row, d->line_color);
    else
      raster_line(d, d->dc_x, d->dc_y, x, row, nullptr);
  }
  d->dc_x = int16_t(x);
  d->dc_y = int16_t(row);
  d->first_pixel = 0;
}

void draw3d(int device, float x, float y, float z) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  int sx, sy, sz, ex, ey, ez;
  // The start is mapped again from the VDC point, because dc_x and dc_y carry no depth. A change
  // of mapping since the last move therefore applies to both ends, and a preceding dcmove has no
  // influence on the start.
  gdev_map3(d, d->vdc_point[0], d->vdc_point[1], d->vdc_point[2], &sx, &sy, &sz);
  gdev_map3(d, x, y, z, &ex, &ey, &ez);
  if (d->pick_on) {
    gdev_pick_segment(d, sx, sy, ex, ey);
  } else if (gsurface* s = gdev_select_target(d)) {
    gdpoint3 a{int16_t(sx), int16_t(sy), int16_t(sz)}, b{int16_t(ex), int16_t(ey), int16_t(ez)};
    // 3-D lines have neither dash nor width; only the mask and the mode choose the routine.
    if (d->write_mask != 255)
      gsurf_line3d_masked(s, &a, &b, d->line_color, int16_t(d->raster_op), d->write_mask);
    else if (d->raster_op == kModeReplace)
      gsurf_line3d(s, &a, &b, d->line_color);
    else
      gsurf_line3d_mode(s, &a, &b, d->line_color, int16_t(d->raster_op));
  }
  d->vdc_point[0] = x;
  d->vdc_point[1] = y;
  d->vdc_point[2] = z;
  // Keeps the pixel point in step, so a draw2d or dcdraw that follows continues from here.
  d->dc_x = int16_t(ex);
  d->dc_y = int16_t(ey);
  d->first_pixel = 0;
}

// The pointer forms ignore the whole call if one of their coordinates is null, and the current
// point stays put.
void move2d_ptr(int device, const float* x, const float* y) {
  if (x && y) move2d(device, *x, *y);
}
void draw2d_ptr(int device, const float* x, const float* y) {
  if (x && y) draw2d(device, *x, *y);
}
void move3d_ptr(int device, const float* x, const float* y, const float* z) {
  if (x && y && z) move3d(device, *x, *y, *z);
}
void draw3d_ptr(int device, const float* x, const float* y, const float* z) {
  if (x && y && z) draw3d(device, *x, *y, *z);
}

void polyline2d(int device, const float* p, int count, int flags) {
  if (!gdev_get(device) || !p || count <= 0) return;
  const int stride = flags ? 3 : 2;
  for (int k = 0; k < count; ++k) {
    const float* q = p + ptrdiff_t(k) * stride;
    // With flags set, each point carries a third value, where exactly 1 draws and anything else
    // moves. The points (0,0,0), (5,0,1), (5,5,0) move, draw and move. A first point marked 1
    // draws from the current point left by an earlier call; without flags the first point is a
    // move.
    const bool draw = flags ? q[2] == 1 : k > 0;
    if (draw)
      draw2d(device, q[0], q[1]);
    else
      move2d(device, q[0], q[1]);
  }
}

void polyline3d(int device, const float* p, int count, int flags) {
  if (!gdev_get(device) || !p || count <= 0) return;
  const int stride = flags ? 4 : 3;
  for (int k = 0; k < count; ++k) {
    // Computed as ptrdiff_t, because k * stride in int could overflow for a large count.
    const float* q = p + ptrdiff_t(k) * stride;
    const bool draw = flags ? q[3] == 1 : k > 0;
    if (draw)
      draw3d(device, q[0], q[1], q[2]);
    else
      move3d(device, q[0], q[1], q[2]);
  }
}

void polymarker3d(int device, const float* p, int count, int flags) { polyline3d(device, p, count, flags); }

// Same layout as polyline2d, but with integers in device pixels, so lines stay thin and y counts
// upward as in dcmove.
void dcpolyline(int device, const int32_t* p, int count, int flags) {
  if (!gdev_get(device) || !p || count <= 0) return;
  const int stride = flags ? 3 : 2;
  for (int k = 0; k < count; ++k) {
    const int32_t* q = p + ptrdiff_t(k) * stride;
    const bool draw = flags ? q[2] == 1 : k > 0;
    if (draw)
      dcdraw(device, q[0], q[1]);
    else
      dcmove(device, q[0], q[1]);
  }
}

// ---- polygons -------------------------------------------------------------------------------

namespace {

// Expects vertices already in device coordinates and drops anything with fewer than three. On a
// memory device the fill comes first, so that the edge is drawn over it.
void draw_polygon2d(gdevice* d, int n, const gvertex2* v) {
  if (n < 3) return;
  if (d->pick_on) {
    gdev_pick_polygon(d, n, v);
    return;
  }
  if (!d->surface) return;
  if (d->window_device) {
    gwin_polygon2d(d->surface, n, v, gdev_gdi_mix(d->raster_op), d->fill_color, d->perimeter_color,
                   d->interior_flags);
    return;
  }
  gsurface* s = gdev_select_target(d);
  if (!s) return;
  if (d->interior_flags & kInteriorFill)
    gsurf_fill_polygon2d(n, v, d->surface, d->fill_color, d->raster_op, d->write_mask);
  if (d->interior_flags & kInteriorEdge) gsurf_polygon2d_edges(n, v, d->perimeter_color, d->raster_op, s);
}

// A point list's f value: 0 begins a polygon, anything else continues it.
bool begins(const float* q, int stride) { return q[stride - 1] == 0; }

}  // namespace

// The scratch list is sized from the caller's count; a count the process cannot hold is refused
// by the allocation (nothing is drawn), never wrapped.
void polygon2d(int device, const float* p, int count, int flags) {
  gdevice* d = gdev_get(device);
  if (!d || !p || count <= 0) return;
  std::vector<gvertex2> v;
  try {
    v.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  const int stride = flags ? 3 : 2;
  for (int k = 0; k < count; ++k) {
    const float* q = p + ptrdiff_t(k) * stride;
    // Mapped to float rather than to whole pixels, so the 2-D polygon routines receive fractional
    // positions.
    gdev_map2f(d, q[0], q[1], &v[size_t(k)].x, &v[size_t(k)].y);
  }
  if (!flags) {
    draw_polygon2d(d, count, v.data());
  } else {
    int first = 0;
    // Runs one step past the end so that the last polygon is drawn as well. For marks 0,1,1,0,1,1
    // step 3 draws vertices 0 to 2 and step 6 draws vertices 3 to 5. The test k > first keeps the
    // opening mark from closing an empty polygon.
    for (int k = 0; k <= count; ++k) {
      if (k == count || (k > first && begins(p + ptrdiff_t(k) * stride, stride))) {
        draw_polygon2d(d, k - first, v.data() + first);
        first = k;
      }
      if (k < count && begins(p + ptrdiff_t(k) * stride, stride)) {
        d->vdc_point[0] = p[ptrdiff_t(k) * stride];
        d->vdc_point[1] = p[ptrdiff_t(k) * stride + 1];
      }
    }
  }
  // The last vertex becomes the VDC point in both layouts, but dc_x and dc_y are not moved.
  d->vdc_point[0] = p[ptrdiff_t(count - 1) * stride];
  d->vdc_point[1] = p[ptrdiff_t(count - 1) * stride + 1];
}

namespace {

void fill_poly3d(gdevice* d, gsurface* s, const gpoly3d& poly, uint32_t interior) {
  if (d->write_mask == 255)
    gsurf_fill_polygon3d(&poly, nullptr, s, interior, d->perimeter_color);
  else
    gsurf_fill_polygon3d_masked(&poly, nullptr, s, interior, d->perimeter_color, d->raster_op, d->write_mask);
}

// A polygon of more vertices than the 3-D fill takes is filled as a fan of pieces that share
// vertex 0 (exact for the convex polygons the fill is meant for) and outlined whole.
void draw_polygon3d(gdevice* d, std::vector<gvertex3>& v) {
  int n = int(v.size());
  // Drops an explicit closing vertex, since the outline below joins the last vertex to the first
  // itself. A square given as five points counts as four.
  if (n >= 2 && v[size_t(n - 1)].x == v[0].x && v[size_t(n - 1)].y == v[0].y && v[size_t(n - 1)].z == v[0].z) --n;
  if (n < 3 || d->pick_on || !d->surface) return;
  gsurface* s = gdev_select_target(d);
  gpoly3d poly{};
  if (n <= kMaxPoly3dVertices) {
    poly.count = n;
    std::copy(v.begin(), v.begin() + n, poly.v);
    if (d->window_device)
      gwin_polygon3d(d->surface, &poly, gdev_gdi_mix(d->raster_op), d->perimeter_color, d->interior_flags);
    else if (s)
      fill_poly3d(d, s, poly, d->interior_flags);
    return;
  }
  if (d->window_device || !s) return;
  if (d->interior_flags & kInteriorFill) {
    // Each piece is vertex 0 plus a run of the ring, and the last vertex of one run is the first
    // of the next, so no gap opens between them. Were the limit 10, a polygon of 20 vertices would
    // split into 0 with 1 to 9, 0 with 9 to 17, and 0 with 17 to 19.
    for (int k = 1; k + 1 < n; k += kMaxPoly3dVertices - 2) {
      const int last = std::min(n - 1, k + kMaxPoly3dVertices - 2);
      poly.count = last - k + 2;
      poly.v[0] = v[0];
      std::copy(v.begin() + k, v.begin() + last + 1, poly.v + 1);
      // Passes the fill flag alone; with the edge flag the internal cuts between pieces would be
      // outlined too.
      fill_poly3d(d, s, poly, kInteriorFill);
    }
  }
  if (d->interior_flags & kInteriorEdge)
    for (int k = 0; k < n; ++k) {
      // The modulo closes the ring: the last edge runs from vertex n - 1 back to 0.
      const gvertex3 &a = v[size_t(k)], &b = v[size_t((k + 1) % n)];
      gdpoint3 p{int16_t(a.x), int16_t(a.y), int16_t(a.z)}, q{int16_t(b.x), int16_t(b.y), int16_t(b.z)};
      gsurf_line3d(s, &p, &q, d->perimeter_color);
    }
}

}  // namespace

void polygon3d(int device, const float* p, int count, int flags) {
  gdevice* d = gdev_get(device);
  if (!d || !p || count <= 0) return;
  uint8_t c[3];
  if (d->color_table_size < 257)
    c[0] = c[1] = c[2] = uint8_t(d->fill_color);
  else
    inquire_color_rgb(device, d->fill_color, &c[0], &c[1], &c[2]);
  const int stride = flags ? 4 : 3;
  std::vector<gvertex3> v;
  for (int k = 0; k < count; ++k) {
    const float* q = p + ptrdiff_t(k) * stride;
    // A 0 mark ends the polygon collected so far; a mark on the very first point finds the list
    // empty and draws nothing.
    if (flags && begins(q, stride) && !v.empty()) {
      draw_polygon3d(d, v);
      v.clear();
    }
    int X, Y, Z;
    gdev_map3(d, q[0], q[1], q[2], &X, &Y, &Z);
    v.push_back(gvertex3{X, Y, Z, {c[0], c[1], c[2]}, 0});
  }
  // No mark follows the last polygon, so it is drawn here. Unlike polygon2d, this call leaves the
  // current point where it was.
  draw_polygon3d(d, v);
}

// ---- wide lines, rectangles, ellipses, clears ---------------------------------------------

// The gpoly3d of a wide line takes its colour bytes as polygon3d does: the index on devices of
// up to 256 colours (where the fill writes one of the bytes as the pixel), red, green and blue
// otherwise.
int gdev_wide_line(gdevice* d, float x, float y) {
  const double x0 = d->vdc_point[0], y0 = d->vdc_point[1];
  const double dx = double(x) - x0, dy = double(y) - y0;
  // Returns 0 for the caller to draw a thin line instead; this test also prevents a division by
  // zero below.
  if (dx == 0 && dy == 0) return 0;
  // L is twice the length, so the offset at right angles to the line is half the width. From (0,0)
  // to (10,0) with width 2, L is 20, ox is 0 and oy is -1, giving the corners (0,1), (0,-1),
  // (10,-1) and (10,1).
  const double L = 2 * std::sqrt(dx * dx + dy * dy), w = d->line_width_vdc;
  const double ox = w * dy / L, oy = -w * dx / L;
  int cx[4], cy[4];
  gdev_map2(d, float(x0 - ox), float(y0 - oy), &cx[0], &cy[0]);
  gdev_map2(d, float(x0 + ox), float(y0 + oy), &cx[1], &cy[1]);
  // Both corners at the start fall on one pixel, so the width vanishes at this scale and a thin
  // line serves.
  if (cx[0] == cx[1] && cy[0] == cy[1]) return 0;
  gdev_map2(d, float(x + ox), float(y + oy), &cx[2], &cy[2]);
  gdev_map2(d, float(x - ox), float(y - oy), &cx[3], &cy[3]);
  gsurface* s = gdev_select_target(d);
  // Returns 1 although nothing was drawn, since without a target a thin line could not be drawn
  // either.
  if (!s) return 1;
  uint8_t c[3];
  if (d->color_table_size < 257) {
    c[0] = c[1] = c[2] = uint8_t(d->line_color);
  } else if (!gp_getRGB(d->line_color, &c[0], &c[1], &c[2])) {
    c[0] = c[1] = c[2] = 255;
  }
  gpoly3d quad{4, {}};
  // The whole quad lies at the depth of the starting point.
  const int z = int(d->vdc_point[2]);
  for (int k = 0; k < 4; ++k) quad.v[k] = gvertex3{cx[k], cy[k], z, {c[0], c[1], c[2]}, 0};
  if (d->raster_op == kModeReplace && d->write_mask == 255) {
    // When the two start corners share a row or a column, the quad is filled as a rectangle.
    // Corners 0 and 2 are opposite each other, as are 1 and 3, and the pair is chosen so that the
    // first corner passed has the smaller coordinate along the start edge.
    if (cy[0] == cy[1]) {
      if (cx[0] > cx[1])
        gdev_fill_dc_rect(d, cx[1], cy[1], cx[3], cy[3], d->line_color, kInteriorFill, 1);
      else
        gdev_fill_dc_rect(d, cx[0], cy[0], cx[2], cy[2], d->line_color, kInteriorFill, 1);
    } else if (cx[0] == cx[1]) {
      if (cy[0] > cy[1])
        gdev_fill_dc_rect(d, cx[1], cy[1], cx[3], cy[3], d->line_color, kInteriorFill, 1);
      else
        gdev_fill_dc_rect(d, cx[0], cy[0], cx[2], cy[2], d->line_color, kInteriorFill, 1);
    } else {
      gsurf_fill_polygon3d(&quad, nullptr, s, kInteriorFill, d->line_color);
    }
  } else {
    gsurf_fill_polygon3d_masked(&quad, nullptr, s, kInteriorEdge, d->line_color, d->raster_op, d->write_mask);
  }
  return 1;
}

void gdev_fill_dc_rect(gdevice* d, int x1, int y1, int x2, int y2, int32_t color, uint32_t flags, int clip) {
  if (!d->surface) return;
  if (d->window_device) {
    gwin_rectangle(d->surface, gdev_gdi_mix(d->raster_op), x1, y1, x2, y2, 0, 0);
    return;
  }
  gsurface* s = gdev_select_target(d);
  if (!s) return;
  if (flags & kInteriorFill) gsurf_fill_rect(s, x1, y1, x2, y2, color, d->write_mask, clip);
  if (flags & kInteriorEdge) {
    // The four sides are drawn nose to tail around the rectangle, each with the current mode and
    // mask.
    const int16_t m = int16_t(d->raster_op);
    gsurf_line_masked(s, gd_pack(x1, y1), gd_pack(x1, y2), d->perimeter_color, m, d->write_mask);
    gsurf_line_masked(s, gd_pack(x1, y2), gd_pack(x2, y2), d->perimeter_color, m, d->write_mask);
    gsurf_line_masked(s, gd_pack(x2, y2), gd_pack(x2, y1), d->perimeter_color, m, d->write_mask);
    gsurf_line_masked(s, gd_pack(x2, y1), gd_pack(x1, y1), d->perimeter_color, m, d->write_mask);
  }
}

namespace {
// Takes mapped pixels, so the choice between picking and drawing is made after the mapping.
void rect_common(gdevice* d, int x1, int y1, int x2, int y2) {
  if (d->pick_on)
    gdev_pick_box(d, x1, y1, x2, y2, false);
  else
    gdev_fill_dc_rect(d, x1, y1, x2, y2, d->fill_color, d->interior_flags, 1);
}
}  // namespace

void rectangle(int device, float x1, float y1, float x2, float y2) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  int X1, Y1, X2, Y2;
  gdev_map2(d, x1, y1, &X1, &Y1);
  gdev_map2(d, x2, y2, &X2, &Y2);
  rect_common(d, X1, Y1, X2, Y2);
}

// The integers are still VDC coordinates and go through the mapping; dcrectangle is the one that
// takes pixels.
void intrectangle(int device, int x1, int y1, int x2, int y2) { rectangle(device, float(x1), float(y1), float(x2), float(y2)); }

void dcrectangle(int device, int x1, int y1, int x2, int y2) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  if (d->pick_on) {
    gdev_pick_box(d, x1, y1, x2, y2, false);
    return;
  }
  gsurface* s = d->surface;
  if (!s) return;
  if (d->window_device) {
    gwin_rectangle(s, gdi::R2_COPYPEN, x1, y1, x2, y2, 0, 0);
    return;
  }
  if (!gdev_select_target(d)) return;
  // Rows are flipped here as in dcmove: on a surface 200 high, y 50 becomes row 150. Only the
  // interior is drawn on a memory device.
  if (d->interior_flags & kInteriorFill)
    gsurf_fill_rect(s, x1, s->height - y1, x2, s->height - y2, d->fill_color, d->write_mask, 0);
}

void ellipse(int device, float rx, float ry, float cx, float cy) {
  gdevice* d = gdev_get(device);
  // A surface with bits is required on every route, picking included.
  if (!d || !d->surface || !d->surface->bits) return;
  int X, Y, ax, ay, ox, oy;
  gdev_map2(d, cx, cy, &X, &Y);
  gdev_map2(d, rx, ry, &ax, &ay);
  // The mapping may shift as well as scale, so radii mapped like a point have to be measured from
  // the mapped origin. If the origin lands on (100,100) and the radii on (130,80), the half axes
  // are 30 and 20; abs covers an axis that runs backwards.
  gdev_map2(d, 0, 0, &ox, &oy);
  const int h = std::abs(ax - ox), v = std::abs(ay - oy);
  if (d->pick_on) {
    gdev_pick_box(d, X - h, Y - v, X + h, Y + v, true);
  } else if (d->window_device) {
    gwin_ellipse(d->surface, gdev_gdi_mix(d->raster_op), X - h, Y + v, X + h, Y - v, d->fill_color & 0xFF,
                 d->perimeter_color & 0xFF, d->interior_flags);
  } else if (gsurface* s = gdev_select_target(d)) {
    gsurf_ellipse(h, v, X, Y, d->interior_flags, d->perimeter_color, d->fill_color, d->raster_op, d->write_mask, s);
  }
}

void clear_view_surface(int device) {
  gdevice* d = gdev_get(device);
  if (!d || !d->surface) return;
  gsurface* s = gdev_select_target(d);
  // Strips the same two flag bits as clear_control, which stores the mode with them. Modes 1 and
  // 65 clear the whole surface, while 17 and 33 fill only the clip rectangle. Pick mode is not
  // consulted, so a clear takes effect even while picking.
  switch (d->clear_mode & ~0x180) {
    case 1:
    case 65:
      if (d->window_device) {
        gwin_clear(d->surface, d->background_color & 0xFF);
      } else if (s) {
        uint8_t r, g, b;
        // The clear receives the background both as an index and as red, green and blue, so the
        // colour is looked up first.
        inquire_color_rgb(device, d->background_color, &r, &g, &b);
        gsurf_clear(s, d->background_color, r, g, b, d->write_mask);
      }
      break;
    case 17:
    case 33:
      gdev_fill_dc_rect(d, d->clip_dc[0], d->clip_dc[1], d->clip_dc[2], d->clip_dc[3], d->background_color,
                        kInteriorFill, 0);
      break;
    default: break;
  }
}
