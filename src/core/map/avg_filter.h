// The moving average that keeps edges: each value averaged only with the neighbours near it.
#pragma once
#include <cstdint>

#include "core/records.h"

// Every valid point of the window (null: the map's own, else inside it) becomes the mean
// (truncated toward zero) of the valid values of its nx x ny neighbourhood within the window that
// lie within 65535 counts of it, itself included; a point with no more than nx * ny / 8 such
// values becomes no data. Values are read from an unchanged copy. Mode 0 with flag 1 is the only
// form (others ERR_INVALID_PARAM); nx or ny above 50 or below 1 is ERR_PARAM_OUT_OF_RANGE;
// ERR_IMPROPER_WINDOW, ERR_NO_MEM.
[[nodiscard]] int mt_avg_filter(datamat* m, const windowInfo* w, int nx, int ny, int mode, int flag);
