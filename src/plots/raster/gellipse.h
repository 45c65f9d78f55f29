// Axis-aligned ellipses of memory devices and the integer hit tests of pick mode.
#pragma once
#include <cstdint>

#include "plots/raster/gline.h"

constexpr int kEllipseMaxPoints = 10000;

struct gellipse_point {
  int16_t x, y;  // offsets from the centre
};

// The ellipse writes a pixel byte of all ones for any nonzero colour index and of all zeros for
// index 0 (masks drawn as bit planes), clamped to the surface rather than to the clip rectangle.
void gsurf_ellipse(int rx, int ry, int cx, int cy, uint32_t interior, int32_t perimeter_color, int32_t fill_color,
                   int mode, uint8_t mask, gsurface* s);
void gsurf_ellipse_spans(gsurface* s, const gellipse_point* quadrant, gdpoint centre, uint32_t interior,
                         int32_t color, int mode, uint8_t mask, int count);

// Device rectangles: x1 <= x2, y1 <= y2, both inclusive.
struct grect16 {
  int16_t x1, y1, x2, y2;
};
int gpick_segment(const grect16& aperture, gdpoint start, gdpoint end);
// 0 disjoint; 1 the aperture reaches past both vertical sides and one horizontal side; 2 other.
int gpick_rect(const grect16& r, const grect16& aperture);
// 0 no contact; 2 the aperture lies inside the ellipse; 1 it meets the outline.
int gpick_ellipse(const grect16& box, const grect16& aperture);
int gpick_ellipse_corners(const grect16& box, const grect16& aperture);
