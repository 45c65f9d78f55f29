// Polygon fills of memory devices: the 2-D scan conversion of a polygon (concave or
// self-intersecting, even-odd, pixel centres at half-integers) of up to 700 vertices and the
// z-buffered fill of small 3-D polygons with integer vertices.
#pragma once
#include <cstdint>

#include "plots/raster/gline.h"

struct gvertex2 {
  float x, y;
};

struct gvertex3 {
  int32_t x, y, z;
  uint8_t color[3];  // on 8-bit surfaces the pixel is color[2]; on 24-bit, color[2], [1], [0] in memory order
  uint8_t pad;
};

constexpr int kMaxPoly2dVertices = 700;
constexpr int kMaxPoly3dVertices = 10;
struct gpoly3d {
  int32_t count;
  gvertex3 v[kMaxPoly3dVertices];
};

// Interior style bits.
enum : uint32_t { kInteriorFill = 1, kInteriorEdge = 2 };

// Fills with a device's fill colour, drawing mode (kModeXor or any other for replace) and write
// mask; a polygon of more than kMaxPoly2dVertices vertices is not filled.
void gsurf_fill_polygon2d(int count, const gvertex2* v, gsurface* s, int32_t color, int mode, uint8_t mask);
void gsurf_fill_span(int row, int left, int right, gsurface* s, int32_t color, int mode, uint8_t mask);
void gsurf_polygon2d_edges(int count, const gvertex2* v, int32_t color, int mode, gsurface* s);

// clip: x1, y1, x2, y2 inclusive, or null for gclip_box.
void gsurf_fill_polygon3d(const gpoly3d* p, const int16_t* clip, gsurface* s, uint32_t interior, int32_t edge_color);
void gsurf_fill_polygon3d_masked(const gpoly3d* p, const int16_t* clip, gsurface* s, uint32_t interior,
                                 int32_t edge_color, int mode, uint8_t mask);
void gsurf_polygon3d_edges(const gpoly3d* p, gsurface* s, int32_t color);
