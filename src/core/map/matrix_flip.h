// Mirroring a map in place: within its window, within the bounding window of its valid data, or
// about a column or row (the window then moves to the mirrored place), and moving a window.
#pragma once
#include <cstdint>

#include "core/records.h"

// Reverses the order of the values in every row of the window.
void mt_flip_x(datamat* m);
// Reverses the order of the rows of the window.
void mt_flip_y(datamat* m);
// The same within the bounding window of the valid values (the map's window is kept);
// ERR_ALL_BAD_DATA when no value is valid.
[[nodiscard]] int mt_flip_x_data(datamat* m);
[[nodiscard]] int mt_flip_y_data(datamat* m);
// Mirrors the map about the vertical line at x (absolute): the values of each row reversed and
// the window moved so that column c lands on 2x - c, the new origin being
// trunc(2x + 0.0001) - (right edge). x truncating to -1 mirrors within the window, -2 within the
// valid data. ERR_BAD_PARAM, the map unchanged, when the mirrored window would lie wholly outside
// 0 .. limit - 1; where it would cross a limit, mt_move_window keeps it inside.
[[nodiscard]] int mt_flip_x_at(datamat* m, double x, int32_t limit);
// The same about the horizontal line at y.
[[nodiscard]] int mt_flip_y_at(datamat* m, double y, int32_t limit);
// Moves the window by (dx, dy). Where the moved window would cross 0 or a limit it moves only as
// far as the limits allow and the values shift inside it by the rest, the vacated points without
// data. A limit of 32767 means none. ERR_BAD_PARAM when nothing would remain inside.
[[nodiscard]] int mt_move_window(datamat* m, int32_t dx, int32_t dy, int32_t x_limit, int32_t y_limit);
// The move of mt_move_window without its check: the window's origin is held inside the limits and
// the values shift within it by the rest, the vacated points without data.
void mt_shift_in_window(datamat* m, int32_t dx, int32_t dy, int32_t x_limit, int32_t y_limit);
