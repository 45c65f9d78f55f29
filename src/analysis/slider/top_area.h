// The top of a domed part on a height map: the cap above the level `depth` below the peak, its
// peak and position, area and largest and mean extents along x and y; by one quadratic fit of the
// whole map ("Parabaloid") or by following the measured surface with local quadratic fits
// ("Edge"). And the radial quadratic fit of height against radius with the tool offset (ogive).
// Positions and extents are in pixels in the map's coordinates.
#pragma once
#include <cstdint>
#include <map>

#include "core/records.h"
#include "core/result_records.h"

// The local fits of one edge measurement, keyed by their block; each call owns its own, so that
// calls on different threads never share one.
struct QuadricCache {
  std::map<int32_t, surfInfo> fits;
};

// The outputs of a top-area measurement; a null pointer is not wanted.
struct topAreaOut {
  double* mean_size_x = nullptr;
  double* mean_size_y = nullptr;
  double* size_x = nullptr;
  double* size_y = nullptr;
  double* area = nullptr;
  double* peak = nullptr;
  double* peak_x = nullptr;
  double* peak_y = nullptr;
};

// A negative centre coordinate asks for the centre to be found. Size x is measured along x on the
// lines y = centre y - range y / 2 .. + range y / 2 every 0.1 pixel, size y likewise.
// ERR_INVALID_PARAM for a range of 0.1 or less or a depth not above 0; ERR_CANT_CALCULATE when the
// fit has no top. A mean size without any line cutting the cap has no value (the largest double).
[[nodiscard]] int fi_top_area_fit(const datamat* m, double cx, double cy, double range_x, double range_y, double depth,
                                  const topAreaOut& out);
// The same along the surface; a mean size without any line measured is -1. ERR_CANT_CALCULATE
// when the map has no peak.
[[nodiscard]] int mt_top_area_edges(const datamat* m, double cx, double cy, double range_x, double range_y,
                                    double depth, const topAreaOut& out);
// Walking from (x, y) (map coordinates) in 0.1-pixel steps to +x (0), +y (1), -x (2) or -y (3):
// the x (0, 2) or y (1, 3) where the surface falls below the level, interpolated between the last
// point at or above it and the first below; the largest float when the walk leaves the window
// widened by 20 pixels, or when the start itself lies below the level (no crossing from above).
double mt_level_crossing(const datamat* m, double x, double y, int direction, double level, QuadricCache* cache);
// The surface at (x, y) (relative to the window origin) by the type-3 fit of the smallest block
// about the point, from 3 x 3 up to 21 x 21, holding at least 8 valid points; 0x7FFFFFF8 when none.
void mt_local_quadric_value(const datamat* m, double x, double y, QuadricCache* cache, int32_t* value);
