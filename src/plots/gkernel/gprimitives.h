// Drawing attributes and primitives of graphics devices: colours and colour tables, line types
// and widths, interior styles, drawing modes, write masks, clears; moves, lines and polylines in
// VDC and device pixels, 2-D and 3-D polygons, rectangles and ellipses.
#pragma once
#include <cstdint>

#include "plots/gkernel/gdevice.h"
#include "plots/raster/gfill.h"

// The extern gives the const array external linkage; without it a namespace-scope const would be
// private to each source file.
extern const uint32_t gline_patterns[8];

void line_color_index(int device, int index);
void fill_color_index(int device, int index);
void perimeter_color_index(int device, int index);
void background_color_index(int device, int index);
void line_type(int device, int style);
// The width is in VDC units, and 0 asks for thin lines; mode is ignored.
void line_width(int device, float width, int mode);
void interior_style(int device, int filled, int edged);
void drawing_mode(int device, int mode);
void write_enable(int device, int mask);
void clear_control(int device, int mode);
void marker_color_index(int device, int index);
void marker_size(int device, float size, int mode);
void noop_device(int device);
void noop_device_ii(int device, int a, int b);
void noop_device_f(int device, float a);
void noop_device_ff(int device, float a, float b);

// Colours are three floats per entry, scaled so that 1.0 is full intensity.
void define_color_table(int device, int start, int count, const float* rgb);
void inquire_color_table(int device, int start, int count, float* rgb);
void inquire_color_rgb(int device, int index, uint8_t* red, uint8_t* green, uint8_t* blue);
// Gives 0 for an unknown device.
int inquire_color_table_size(int device);

// Both moves return 1 when the device exists and 0 otherwise.
int move2d(int device, float x, float y);
int move3d(int device, float x, float y, float z);
void draw2d(int device, float x, float y);
void draw3d(int device, float x, float y, float z);
void move2d_ptr(int device, const float* x, const float* y);
void draw2d_ptr(int device, const float* x, const float* y);
void move3d_ptr(int device, const float* x, const float* y, const float* z);
void draw3d_ptr(int device, const float* x, const float* y, const float* z);
// With nonzero flags each point carries one extra trailing value that selects draw or move; count
// is in points, not floats.
void polyline2d(int device, const float* points, int count, int flags);
void polyline3d(int device, const float* points, int count, int flags);
void polymarker3d(int device, const float* points, int count, int flags);
// The extra value of a flagged polygon list reads differently from a polyline's: 0 begins a new
// polygon and anything else continues it.
void polygon2d(int device, const float* points, int count, int flags);
void polygon3d(int device, const float* points, int count, int flags);
void rectangle(int device, float x1, float y1, float x2, float y2);
void intrectangle(int device, int x1, int y1, int x2, int y2);
// The radii come before the centre.
void ellipse(int device, float rx, float ry, float cx, float cy);
// The dc calls take device pixels and bypass the VDC mapping.
void dcmove(int device, int x, int y);
void dcmove_continue(int device, int x, int y);
void dcdraw(int device, int x, int y);
void dcpolyline(int device, const int32_t* points, int count, int flags);
void dcrectangle(int device, int x1, int y1, int x2, int y2);
// Acts according to the mode last accepted by clear_control.
void clear_view_surface(int device);

// Kernel helpers shared with text and pick mode.
int gdev_wide_line(gdevice* d, float x, float y);
// Corners are surface pixels used as given, with no mapping and no flip of y.
void gdev_fill_dc_rect(gdevice* d, int x1, int y1, int x2, int y2, int32_t color, uint32_t flags, int clip);
