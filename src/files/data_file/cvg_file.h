// The CODE V interferogram grid file (".cvg"): a phase map as 16-bit grid values after the
// comment header that carries the data-file header fields.
#pragma once
#include "core/records.h"
#include "files/data_file/data_file_header.h"

// All records must be given.
[[nodiscard]] int df_write_cvg_file(const char* path, const dfAttr* attr, const datamat* dm, const swinfo* sw);
// The map comes back with origin (0, 0) and the width and height of the grid line.
[[nodiscard]] int df_read_cvg_file(const char* path, dfAttr* attr, datamat* dm, swinfo* sw);
