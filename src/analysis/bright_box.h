// The brightest box of an intensity image, the target of the automatic centring.
#pragma once
#include <cstdint>

#include "core/records.h"

// The centre (map coordinates) of the box_w x box_h box with the highest mean of the image: images
// of more than 300000 pixels are searched under-sampled by 4 and the box mapped back. Both centres
// are -1 first; a box size not positive is ERR_PARAM_OUT_OF_RANGE; otherwise the box search's
// result (ERR_IMPROPER_WINDOW when the box does not fit, ERR_NOT_ENOUGH_DATA without data).
[[nodiscard]] int af_find_bright_box(const datamat* image, int32_t box_w, int32_t box_h, int32_t* cx, int32_t* cy);
