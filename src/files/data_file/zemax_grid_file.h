// The ZEMAX grid sag file (".zxg"): a phase map resampled on an nx x ny grid, each point with
// its sag and three derivatives in millimetres; and the normalised list of a map's valid points.
#pragma once
#include "core/records.h"
#include "files/data_file/data_file_header.h"

// Note the order: rows before columns. Both must be at least 2.
[[nodiscard]] int df_write_zemax_grid_file(const char* path, const dfAttr* attr, const datamat* dm, int ny,
                             int nx);
[[nodiscard]] int df_write_normalized_points(const char* path, const datamat* dm);
