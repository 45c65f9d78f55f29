// Checks of a loaded data set's header before it replaces the application's data, and loading a
// region map (each value a region number) from a data file.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

// Checks the records in order (with a selection, only those whose byte is 1); the first failing
// rule ends the check with its error and writes its one-line reason (when reason is given). The
// non-strict check sets a camera size that is not positive to 0 x 0 and goes on.
[[nodiscard]] int check_data_attrs_multi(dfAttr* headers, const acmat* intensities, const datamat* phases,
                                         uint8_t strict, int count, const uint8_t* selection, char* reason);
[[nodiscard]] int check_data_attrs(dfAttr* header, const acmat* intensity, const datamat* phase, uint8_t strict,
                                   char* reason);
// The region map on the camera window, 0x8000 where the file has no data. The outputs given get
// the smallest and largest region number present (0x8000 when none) and the count of distinct
// numbers. ERR_INVALID_PARAM, ERR_INVALID_REGIONS_FILE, ERR_INVALID_REGION_ID and the errors of
// reading the file; on any error the region map is released.
[[nodiscard]] int df_load_region_map(const char* path, shortmat* region_map, int16_t* smallest, int16_t* largest,
                                     int16_t* distinct);
