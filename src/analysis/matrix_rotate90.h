// Exact quarter turns of maps, intensity frame sets and masks into a destination with the
// transposed window, and turns in place by any angle.
#pragma once

#include "core/records.h"

// Turns the window w of src (null: its own) by +90 or -90 degrees into dst: the point at column
// c, row r of w goes to column r, row w.width - 1 - c for +90, and to column w.height - 1 - r,
// row c for -90. A dst holding a buffer of the transposed size is used as it is, with its own
// origin; any other is resized to the transposed window (origin (w.y, w.x)). ERR_INVALID_PARAM
// for a missing record, src as its own dst or w not inside src; ERR_PARAM_OUT_OF_RANGE for any
// other angle; allocation errors.
[[nodiscard]] int mt_rotate90(const datamat* src, const windowInfo* w, datamat* dst, int angle);
// Every frame of dst (no more frames than src). With a window, a dst of another size or with more
// frames is resized to the transposed window and src's frame count; without one, a dst without a
// buffer is allocated so, and one with a buffer must fit (else ERR_INVALID_PARAM, dst unchanged).
[[nodiscard]] int mt_rotate90_ac(const acmat* src, const windowInfo* w, acmat* dst, int angle);
// Every bucket of dst (no more buckets than src), 8-bit values when src's element size is below
// 2, else 16-bit. Destination rules as mt_rotate90_ac with buckets for frames; a dst used as it is
// must also have src's element size, and one allocated or resized here takes src's element size
// and resolution.
[[nodiscard]] int mt_rotate90_fb(const fbmat* src, const windowInfo* w, fbmat* dst, int angle);
// Masks in their logical row order (top row first). Destination rules as mt_rotate90_ac; the
// destination's bits value is left as it is and the bytes are copied unchanged.
[[nodiscard]] int mt_rotate90_mask(const mask* src, const windowInfo* w, mask* dst, int angle);

// Turns the map in place about (cx, cy) (window-relative; -2 for the data centre, -1 for the
// window's integer centre, the chosen centre written back) by theta radians, sampling by the
// four-neighbour plane; the window does not change. ERR_INVALID_PARAM, ERR_ALL_BAD_DATA,
// ERR_NO_MEM.
[[nodiscard]] int mt_rotate_in_place(datamat* m, double* cx, double* cy, double theta);
