// Text of graphics devices (one face, sized from the surface, aligned by fractions of its
// extent, horizontal or turned either way) and pick mode, in which primitives test themselves
// against an aperture instead of drawing.
#pragma once
#include <cstdint>

#include "plots/gkernel/gdevice.h"
#include "plots/raster/gellipse.h"
#include "plots/raster/gfill.h"

void character_height(int device, float height);
void text_color_index(int device, int index);
void text_path(int device, int path);
void text_orientation2d(int device, float up_x, float up_y, float base);
void text_option(int device, int value);
void text_alignment(int device, int horizontal, int vertical, float h_value, float v_value);
void text2d(int device, float x, float y, const char* text);
void gdev_update_font(gdevice* d);

void pick_mode(int device, int on);
void pick_aperture(int device, float x1, float y1, float x2, float y2);
void inquire_pick_hits(int device, int32_t* hits);

// The aperture in device pixels, corners mapped in the order given.
grect16 gdev_pick_rect(gdevice* d);
void gdev_pick_segment(gdevice* d, int x0, int y0, int x1, int y1);
void gdev_pick_polygon(gdevice* d, int count, const gvertex2* v);
void gdev_pick_box(gdevice* d, int x1, int y1, int x2, int y2, bool ellipse);
