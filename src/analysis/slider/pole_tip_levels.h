// Locating the pole tips of a recording head on a map of the area around them, the level rows of a
// pole region, masks by level, and moving the pole masks to a found position.
#pragma once
#include <cstdint>

#include "core/records.h"

// The bright band of rows and the bright tip columns above it: position (camera pixels) of the
// tips and a level 1.25 times the mean of the rows above the band. level is the no-data value at
// once and keeps it on failure, and also when no row above the band has data (the position is
// still found). ERR_NOT_ENOUGH_DATA without background or band data, ERR_PTR_NO_POLE_DATA
// without band or tip edges.
[[nodiscard]] int rw_find_mr_pole_tips(const datamat* m, int tip_width, int region_height, int16_t pos[2],
                                       int32_t* level);
// The lowest rows of the row means of a pole region (or of their five-point vertical curvature
// with curve set): level 1 in the first half of the rows with data and, in mode 3, level 2 after
// it. A percentage above 0 picks the row at that fraction instead; a row past the last row with
// data is taken as the last. Rows are indices within the region; -1 and the no-data level when
// not found.
[[nodiscard]] int rw_pole_tip_levels(const datamat* m, int curve, const windowInfo* work, const windowInfo* region,
                                     const mask* mk, int mode, double percent1, double percent2, int32_t* level1,
                                     int32_t* level2, int32_t* row1, int32_t* row2);
// Marks (with the mask's bits) every point of the window at or above the level, no data included.
[[nodiscard]] int rw_mask_above_level(const datamat* m, const windowInfo* w, int32_t level, mask* mk);
// The point minus the window's centre.
void wn_offset_from_center(const windowInfo* w, const int16_t point[2], int16_t offset[2]);
// Whether the union of A and B, moved so that A's centre lands on the position, lies in the bounds.
bool rw_moved_windows_inside(const windowInfo* bounds, const windowInfo* a, const windowInfo* b,
                             const int16_t pos[2]);
// Moves A above the pole-tip region by the two vertical offsets and B with it, centred on the
// position's x; ERR_IMPROPER_MASK with the stage correction when they would leave the bounds.
[[nodiscard]] int rw_move_mr_pole_tip_masks(const windowInfo* bounds, windowInfo* a, int off_a, int off_b,
                                            windowInfo* b, const windowInfo* region, const int16_t pos[2],
                                            int16_t correction[2]);

// The state one area fill of rw_find_pole_tip_areas shares with its two steps.
struct poleFillState {
  int32_t count;  // points taken
  uint8_t bits;   // the mask bits to set
  int32_t level;  // the highest residual that joins
};
// The fill steps over rows relative to the fill region: a point joins when it lacks the bits, it
// has data and its residual is at most the level (counted); a taken point gets the bits and loses
// its residual.
int rw_pole_fill_test(void* data_rows, uint8_t** mask_rows, int col, int row, void* state, void* unused);
void rw_pole_fill_set(void* data_rows, uint8_t** mask_rows, int col, int row, void* state, void* unused);
// Grows one (or, with a deep enough second valley, two) recessed areas of the region from the
// lowest points of the surface left after a cylinder fit to the rows above and below the region;
// the areas' pixels get the mask's bits. ERR_POLE_TEST_MASK for a window outside the map,
// ERR_POLE_REGION_TOO_LARGE for a region outside the map (region_in_map) or the window,
// ERR_PARAM_OUT_OF_RANGE for an area count other than 1 or 2; the fit's errors.
[[nodiscard]] int rw_find_pole_tip_areas(const datamat* m, const windowInfo* w, const windowInfo* region, int32_t level,
                                         int areas, uint8_t negate, mask* out, int region_in_map);
// A mask of the region's points whose residual from the cylinder fit to the rows around the region
// (points outside the input mask dropped) is at most round(rms x factor) - offset; every other
// point of the out mask is set. ERR_IMPROPER_WINDOW when the windows do not nest.
[[nodiscard]] int rw_mask_fit_residual(const datamat* m, const windowInfo* w, const windowInfo* region, int32_t offset,
                                       double factor, const mask* in, mask* out);
