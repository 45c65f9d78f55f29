// Mirroring a map's rows in place.
#pragma once

#include "core/records.h"

// With position -1: every row of the map reversed in place (the window stays). Other mirror
// positions are not supported here (ERR_INVALID_PARAM).
[[nodiscard]] int mt_flip_x_at(datamat* m, int position, int limit);
