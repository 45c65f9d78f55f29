// Regions files: a data file whose phase block holds region ids (0..32767, no data for a point in
// no region) over the bounding window of the points that carry one; no intensity block.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

// Writes the ids under a copy of the header; ERR_ALL_BAD_DATA when no point carries an id, else 0
// or the writer's error.
[[nodiscard]] int rg_write_regions_file(const char* path, const dfAttr* attr, const datamat* ids);
// The file name part of a path (after the last '/' or '\\').
const char* rg_file_name_part(const char* path);
