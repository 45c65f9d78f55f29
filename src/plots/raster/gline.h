// Thin lines of memory devices: a Bresenham walk along the major axis over a clipped segment,
// each visited pixel combined with the line colour by the drawing mode under the write mask.
// Points are packed: x (column) in the low 16 bits, y (stored row) in the high 16 bits.
#pragma once
#include <cstdint>

#include "plots/raster/gsurface.h"

using gdpoint = int32_t;
inline gdpoint gd_pack(int x, int y) { return gdpoint(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)); }
inline int16_t gd_x(gdpoint p) { return int16_t(uint32_t(p) & 0xFFFF); }
inline int16_t gd_y(gdpoint p) { return int16_t(uint32_t(p) >> 16); }

struct gdpoint3 {
  int16_t x, y, z;
};

// Drawing modes, as the kernel keeps them.
enum : int { kModeReplace = 0, kModeOr = 1, kModeXor = 2, kModeAnd = 3, kModeLeave = 5 };

void gsurf_line_solid(gsurface* s, gdpoint start, gdpoint end, int32_t color);
// With first_pixel 0 the start pixel is left out, so the joints of a polyline are drawn once.
void gsurf_line(gsurface* s, gdpoint start, gdpoint end, int32_t color, int16_t mode, int16_t first_pixel);
// Answers the pattern phase to carry into the next segment (0 when nothing was visible).
int32_t gsurf_line_dashed(gsurface* s, gdpoint start, gdpoint end, int32_t color, int16_t mode, uint32_t pattern,
                          int32_t phase, int16_t first_pixel);
void gsurf_line_masked(gsurface* s, gdpoint start, gdpoint end, int32_t color, int16_t mode, uint8_t mask);
int32_t gsurf_line_dashed_masked(gsurface* s, gdpoint start, gdpoint end, int32_t color, int16_t mode,
                                 uint32_t pattern, int32_t phase, uint8_t mask);
// Moves the ends onto the part inside gclip_box; answers 1 when nothing of it is inside.
int gsurf_clip_line(int16_t start[2], int16_t end[2]);

// Depth-tested lines over the surface's z-buffer (smaller is nearer).
void gsurf_line3d(gsurface* s, gdpoint3* start, gdpoint3* end, int32_t color);
void gsurf_line3d_mode(gsurface* s, gdpoint3* start, gdpoint3* end, int32_t color, int16_t mode);
void gsurf_line3d_masked(gsurface* s, gdpoint3* start, gdpoint3* end, int32_t color, int16_t mode, uint8_t mask);
int gsurf_clip_line3d(gdpoint3* start, gdpoint3* end);
