// Turning a map about a centre.
//
// The turning rule: the destination point (X, Y) receives the source value at
//   xs = cx + cos a (X - cx) - sin a (Y - cy),  ys = cy + sin a (X - cx) + cos a (Y - cy)
// (camera pixels, x = column, y = row). Quarter and half turns about a centre on the half-pixel
// grid move values without changing them; other angles sample the source, by the four-neighbour
// plane (no data outside the source window or next to a point without data) or by the nearest
// neighbour. Nothing is printed.
#pragma once
#include <cstdint>

#include "core/records.h"

// Flag fields of mt_rotate_by_angle.
enum : int {
  MT_ROT_WINDOW_MASK = 0x07,
  MT_ROT_SAME_WINDOW = 0x01,       // 0 or 1: the limit window, or the map's own when none is given
  MT_ROT_TURNED_WINDOW = 0x02,     // the map's window turned about the centre, cut to the limit
  MT_ROT_TURNED_ABOUT_OWN = 0x03,  // 3, 5, 6, 7: turned about its own centre, narrowed to the limit
  MT_ROT_TURNED_AT_ORIGIN = 0x04,  // as 3, the result's origin then set to (0, 0)
  MT_ROT_CENTRE_MASK = 0x18,
  MT_ROT_DATA_CENTRE = 0x08,    // the centre of the bounding window of the valid data
  MT_ROT_WINDOW_CENTRE = 0x10,  // the centre of the map's window
  MT_ROT_ANGLE_MASK = 0x60,
  MT_ROT_QUARTERS_ONLY = 0x20,  // only multiples of 90 degrees
  MT_ROT_AS_FOUND = 0x40,       // no half-pixel adjustment of the centre; always interpolate
};

// Turns the map in place by angle degrees (normalised to (-180, 180]; a multiple of 360 changes
// nothing). The centre comes from the flags, or from cx and cy (absolute; both required); the
// centre used is written to those given. Quarter turns about a centre on the half-pixel grid take
// the exact path. The map is replaced only when the whole turn has succeeded. ERR_INVALID_PARAM,
// ERR_ALL_BAD_DATA from the data centre, ERR_WINDOWS_DISJOINT, ERR_PARAM_OUT_OF_RANGE, ERR_NO_MEM.
[[nodiscard]] int mt_rotate_by_angle(datamat* m, const windowInfo* limit, double* cx, double* cy, double angle, int flags);
// The same with nearest-neighbour sampling off the exact path.
[[nodiscard]] int mt_rotate_by_angle_nearest(datamat* m, const windowInfo* limit, double* cx, double* cy, double angle,
                               int flags);

// Every point of dst's window (dst allocated by the caller) sampled from src by the four-neighbour
// plane, about the absolute centre (cx, cy), angle in degrees. ERR_INVALID_PARAM without a map.
[[nodiscard]] int mt_rotate_bilinear(const datamat* src, datamat* dst, double cx, double cy, double angle);
// Nearest-neighbour sampling: a source position exactly half-way between two pixels takes the
// lower one; points whose source lies outside src stay no data.
[[nodiscard]] int mt_rotate(const datamat* src, datamat* dst, double cx, double cy, double angle);
// A turned window whose columns mt_rotated_column_sums sums: sums and counts hold window.width
// values.
struct mtTurnedColumns {
  windowInfo window;
  double angle;
  int64_t* sums;
  int32_t* counts;
};
// What the columns of maps of the turns' windows filled by mt_rotate (nearest) or
// mt_rotate_bilinear about (cx, cy) would hold, without making the maps: per column the sum of the
// points with data and their number. All n turns in one pass over the shared workers, alike for
// any number of threads. ERR_INVALID_PARAM without a map or an array.
[[nodiscard]] int mt_rotated_column_sums(const datamat* src, double cx, double cy, bool nearest, mtTurnedColumns* turns,
                                         int n);
// Exact quarter and half turns (90, 180 or -90 degrees) about a centre on the half-pixel grid:
// every source point goes to its turned place in dst when that lies in dst's window; the other
// points of dst keep their values. ERR_INVALID_PARAM for another angle, a centre off the grid or
// a missing map; ERR_NO_MEM.
[[nodiscard]] int mt_rotate_quarter_about(const datamat* src, datamat* dst, double cx, double cy, int angle);
// A half turn of the map in place as two mirrorings: x or y truncating to -1 turns it within its
// window, -2 within the bounding window of its valid data (ERR_ALL_BAD_DATA when there is none);
// otherwise it is mirrored about column x and then about row y (absolute), its window moving to
// the mirrored place within 0 .. x_limit - 1 and 0 .. y_limit - 1 (mt_flip_x_at, mt_flip_y_at).
// ERR_INVALID_PARAM without a map; ERR_BAD_PARAM when a mirrored window would lie wholly outside
// its limits; the x mirror is checked before anything changes, the y mirror only after the x
// mirror is done.
[[nodiscard]] int mt_rotate180_about(datamat* m, double x, double y, int32_t x_limit, int32_t y_limit);
