// The robust plane by histogram mode that surface removal offers as fit type 4.
//
// Stand-in: until the histogram-mode kernels of the analysis numerics exist this is the
// least-squares plane of the window's valid points, in the same plane record (type 1, window
// centre, valid count). The bin count is accepted and not used.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/surface_fit.h"

// ERR_IMPROPER_WINDOW for a window not inside the map; the plane fit's errors otherwise.
int fi_plane_by_mode(const datamat* m, const windowInfo* w, surfInfo* plane, int32_t bins);
