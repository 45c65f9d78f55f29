// Giving maps a new window and storage: shrinking to the data, cropping a set of maps to their
// common window, extending them to the union of their windows, and under-sampling. A resized map
// gets fresh storage from the allocation hooks; its old storage is released and its row-pointer
// table field is left null.
#pragma once
#include <cstdint>

#include "core/records.h"

// To the bounding window of the valid values; ERR_ALL_BAD_DATA when there is none.
[[nodiscard]] int mt_shrink_to_data(datamat* m);
// Every map to the common window of all; ERR_WINDOWS_DISJOINT when they have no common point.
// A failure part way leaves the maps before it cropped and the rest untouched.
[[nodiscard]] int mt_crop_to_common(datamat* const* maps, int count);
// Every map to the smallest window holding all, no data where a map had none. A union wider or
// taller than a window can be is ERR_IMPROPER_WINDOW.
[[nodiscard]] int mt_extend_to_union(datamat* const* maps, int count);

// In place: keeps the points at even rows and columns of the window, packed to the front of the
// storage, and halves width and height; the origin stays. An odd width or height is
// ERR_INVALID_PARAM.
[[nodiscard]] int mt_under_sample_crunch_data(datamat* m);
// 2:1 under-sampling of frame 0 of an intensity record in place: the even columns of the even
// rows, the window halved (origin and frame count kept; only frame 0 means anything afterwards).
// An odd width or height is ERR_INVALID_PARAM with a line.
[[nodiscard]] int mt_under_sample_crunch_ac(acmat* m);
// out = (x, y, width / step, height / step); ERR_PARAM_OUT_OF_RANGE when the new width or height is
// below 2 (out is written all the same) or the step is below 1 (out then has an empty size).
[[nodiscard]] int wn_under_sample(const windowInfo* w, windowInfo* out, int step);
// dst receives the window (src.x, src.y, src.width / step, src.height / step) and new storage with
// dst(i, j) = src(i * step, j * step). dst must not own storage: its fields are overwritten. A new
// width or height below 2 is ERR_IMPROPER_WINDOW and a step below 1 ERR_PARAM_OUT_OF_RANGE, both
// before dst is touched.
[[nodiscard]] int mt_under_sample_data(const datamat* src, datamat* dst, int step);
