// The four-point twist areas of generic-rail sliders: boxes or circles near both ends of the
// "Left ABS" (130) and "Right ABS" (144) regions of the slider region map; the three reference
// areas get 512, the fourth (the right rail's trailing end) 1024. Rows and columns are relative
// to the data's window, which the region map shares.
#pragma once
#include <cstdint>

#include "core/records.h"

// ERR_ALL_BAD_DATA when a region is missing or empty: without 130 nothing is written, without 144
// the left rail's areas are.
[[nodiscard]] int rw_four_pt_twist_areas(datamat* data, shortmat* regions, double angle, int32_t mode, int32_t show);
// Mode 1 a box, 2 a circle, 0 and 3 nothing; another mode is a diagnostic line and nothing.
void rw_twist_area(int32_t column, int32_t row, int32_t size, int32_t mode, int32_t code, shortmat* regions,
                   double angle, int32_t show, datamat* data);
// A square of side size (an even size one more) about (column, row), turned by the slope in
// columns per row, its inside or'ed with the code; with show its border drawn.
void rw_twist_box_at(datamat* data, int32_t column, int32_t row, int32_t size, int32_t code, shortmat* regions,
                     double slope, int32_t show);
// The points closer than size / 2 to (column, row), data or not; with show its circle drawn.
void rw_twist_circle_at(datamat* data, int32_t column, int32_t row, int32_t size, int32_t code, shortmat* regions,
                        int32_t show);
// An outline point: no data, and the region code exactly 0x8000.
void rw_mark_outline_point(datamat* data, shortmat* regions, int32_t row, int32_t column);
