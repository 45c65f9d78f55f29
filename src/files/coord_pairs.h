// Coordinate-pair files: a plain text list of x, y number pairs (stage lookup tables,
// diagnostic curves, sample lists).
#pragma once
#include "core/records.h"

constexpr int32_t kCoordPairsMax = 1 << 24;  // more pairs than this are refused

// Fills pairs; 0, ERR_CANT_OPEN_FILE (pairs untouched) or ERR_CANT_READ_FILE (pairs freed).
[[nodiscard]] int df_read_coord_pairs(const char* path, flt_pnt2_ary* pairs);
// 0, ERR_INVALID_PARAM for no array, ERR_CANT_OPEN_FILE or ERR_CANT_WRITE_FILE; the old file
// stays unless everything was written.
[[nodiscard]] int df_write_coord_pairs(const char* path, const flt_pnt2_ary* pairs);
