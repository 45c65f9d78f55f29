/*
 * Stores a device's text attributes, draws strings with them, and runs the pick tests that
 * primitives call in place of drawing. The text setters only record values, and several of them
 * also set text_dirty; text2d rebuilds the font when it finds that flag set, so a run of setter
 * calls costs one rebuild. The pick half keeps an aperture in VDC, maps it to device pixels at
 * each test and notes a hit in pick_hits. That mark stays until inquire_pick_hits clears it.
 */
#include "plots/gkernel/gpick.h"

#include <algorithm>

#include "plots/raster/gwindow.h"

// ---- text -----------------------------------------------------------------------------------

void character_height(int device, float height) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  d->char_height = height;
  d->text_dirty = 1;
}

void text_color_index(int device, int index) {
  if (gdevice* d = gdev_get(device)) d->text_color = index;
}

void text_path(int device, int path) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  d->text_dirty = 1;
  // An out-of-range path keeps the old angle and code, though the font is still marked for a
  // rebuild.
  if (path < 0 || path > 3) return;
  // Paths 0 and 1 both leave the text horizontal; they differ only in the alignment that
  // text_alignment derives from text_path_code.
  d->text_angle = path == 2 ? 900 : path == 3 ? -900 : 0;
  d->text_path_code = uint8_t(path);
}

void text_orientation2d(int device, float up_x, float up_y, float) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  d->text_dirty = 1;
  // Only the dominant direction of the up vector counts: (1, 0) gives -900, (-1, 0) gives 900 and
  // (0, 1) gives 0. A tie such as (1, 1) stays horizontal.
  if (up_x > 0 && up_x > up_y)
    d->text_angle = -900;
  else if (up_x <= 0 && -up_x > up_y)
    d->text_angle = 900;
  else
    d->text_angle = 0;
}

void text_option(int device, int) {
  if (gdevice* d = gdev_get(device)) d->text_dirty = 1;
}

// Vertical values 500 and 1000 stand for the baseline and the cap line: the next font
// computation replaces them by ratios of the font's metrics, which only it knows.
constexpr float kBaselinePlaceholder = 500, kCapPlaceholder = 1000;

void text_alignment(int device, int horizontal, int vertical, float h_value, float v_value) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  switch (horizontal) {
    case 0: d->text_halign = 0; break;
    case 2: d->text_halign = 1; break;
    case 3: d->text_halign = h_value; break;
    // Read from the path in force now, so text_path has to come before this call; a later change
    // of path does not realign the text.
    case 4: d->text_halign = d->text_path_code == 0 ? 0.0f : d->text_path_code == 1 ? 1.0f : 0.5f; break;
    case 6: d->text_halign = 0.5f; break;
    // Codes not listed keep the alignment set before.
    default: break;
  }
  switch (vertical) {
    case 0: d->text_valign = 1; break;
    case 1: d->text_valign = kCapPlaceholder; break;
    case 2: d->text_valign = 0.5f; break;
    case 3: d->text_valign = kBaselinePlaceholder; break;
    case 5: d->text_valign = v_value; break;
    case 6: d->text_valign = d->text_path_code == 3 ? 1.0f : kBaselinePlaceholder; break;
    case 8: d->text_valign = 0; break;
    default: break;
  }
}

void gdev_update_font(gdevice* d) {
  gsurface* s = d->surface;
  if (!s) return;
  const bool tall = s->height > s->width;
  // The shorter side of the surface sets the scale, divided by the VDC extent along that same
  // side. On a 400 by 300 surface with a vertical extent of 2, a char_height of 0.25 gives 300 *
  // 0.25 / 2 = 37.5, truncated to 37 pixels.
  const float basis = tall ? s->width : s->height;
  const float extent = tall ? d->vdc_max[0] - d->vdc_min[0] : d->vdc_max[1] - d->vdc_min[1];
  const float px = basis * d->char_height / extent;
  // Truncated and kept in 8 bits, as the field holds it; a value that is no number counts as 0.
  int n = px >= 0 && px < 2147483647.0f ? int(px) : 0;
  // Sizes wrap rather than saturate: 300 becomes 44, and 256 becomes 0, which the next line raises
  // to 2.
  n &= 0xFF;
  if (n < 2) n = 2;
  d->font_pixels = uint8_t(n);
  gsurf_set_font(s, "Arial", d->font_pixels, 0, 0, 0, 0, d->text_angle);
  const gglyphs& g = s->glyphs;
  if (g.atlas_height > 0) {
    // The range of one either side avoids an exact float comparison. With a descent of 4 in an
    // atlas 20 high the baseline becomes 0.2. The font has to be set first, since the metrics are
    // read from its glyphs.
    if (d->text_valign >= 499 && d->text_valign <= 501) d->text_valign = float(g.descent) / float(g.atlas_height);
    if (d->text_valign >= 999 && d->text_valign <= 1001) d->text_valign = float(g.height) / float(g.atlas_height);
  }
  d->text_dirty = 0;
}

void text2d(int device, float x, float y, const char* text) {
  gdevice* d = gdev_get(device);
  if (!d || !text) return;
  // Has to run before the glyph check below, because the rebuild sets the font on the surface.
  if (d->text_dirty) gdev_update_font(d);
  d->vdc_point[0] = x;
  d->vdc_point[1] = y;
  int X, Y, Z;
  // Only x and y come from the caller; the depth is the one left by the last 3-D move or draw.
  gdev_map3(d, x, y, d->vdc_point[2], &X, &Y, &Z);
  gsurface* s = d->surface;
  if (s && s->font && s->glyphs.bits)
    gsurf_draw_text(text, X, Y, s, &s->glyphs, d->text_color, d->text_halign, d->text_valign);
}

// ---- pick mode ------------------------------------------------------------------------------

void pick_mode(int device, int on) {
  if (gdevice* d = gdev_get(device)) d->pick_on = uint16_t(on);
}

void pick_aperture(int device, float x1, float y1, float x2, float y2) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  d->pick_box[0] = x1;
  d->pick_box[1] = y1;
  d->pick_box[2] = x2;
  d->pick_box[3] = y2;
}

// Reading resets the mark, so each call reports on the time since the previous one. The reset
// happens even when picking is off or hits is null, and *hits is then left unwritten.
void inquire_pick_hits(int device, int32_t* hits) {
  gdevice* d = gdev_get(device);
  if (!d) return;
  if (d->pick_on && hits) *hits = d->pick_hits;
  d->pick_hits = 0;
}

// Mapped afresh for each test, so a change of mapping after pick_aperture still takes effect.
grect16 gdev_pick_rect(gdevice* d) {
  int x1, y1, x2, y2;
  gdev_map2(d, d->pick_box[0], d->pick_box[1], &x1, &y1);
  gdev_map2(d, d->pick_box[2], d->pick_box[3], &x2, &y2);
  return grect16{int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2)};
}

void gdev_pick_segment(gdevice* d, int x0, int y0, int x1, int y1) {
  if (gpick_segment(gdev_pick_rect(d), gd_pack(x0, y0), gd_pack(x1, y1))) d->pick_hits = 1;
}

// Tests the outline edge by edge, with the closing edge from the last vertex to the first, and
// stops at the first hit.
void gdev_pick_polygon(gdevice* d, int n, const gvertex2* v) {
  if (n < 3) return;
  const grect16 a = gdev_pick_rect(d);
  auto pt = [&](int k) {
    // Clamps before the conversion, because packed points hold 16 bits: 40000 becomes 32767. The
    // negated comparison also catches NaN, which would otherwise reach an undefined float-to-int
    // cast.
    auto c = [](float f) { return !(f >= -32768.0f) ? -32768 : f > 32767.0f ? 32767 : int(f); };
    return gd_pack(c(v[k].x), c(v[k].y));
  };
  for (int k = 0; k < n; ++k)
    if (gpick_segment(a, pt(k), pt(k + 1 < n ? k + 1 : 0))) {
      d->pick_hits = 1;
      return;
    }
}

// The hit tests want the primitive's corners in order; the aperture is taken as mapped.
void gdev_pick_box(gdevice* d, int x1, int y1, int x2, int y2, bool is_ellipse) {
  const grect16 r{int16_t(std::min(x1, x2)), int16_t(std::min(y1, y2)), int16_t(std::max(x1, x2)),
                  int16_t(std::max(y1, y2))};
  const int answer = is_ellipse ? gpick_ellipse(r, gdev_pick_rect(d)) : gpick_rect(r, gdev_pick_rect(d));
  // Answer 2 is no hit for a primitive drawn with its edge; without the edge flag, any nonzero
  // answer counts.
  if (answer == 2 && (d->interior_flags & kInteriorEdge)) return;
  if (answer) d->pick_hits = 1;
}
