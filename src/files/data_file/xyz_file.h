// The XYZ data file (".xyz"): a phase map as one line per pixel with its camera coordinates and
// its height in micrometres, after the header block of the ASCII data file.
#pragma once
#include "core/records.h"
#include "files/data_file/data_file_header.h"

// The software and header records must be given; the intensity record adds only its window line.
[[nodiscard]] int df_write_xyz_file(const char* path, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                      const datamat* dm);
// All four records must be given; the intensity record comes back empty, the phase record holds
// the map of the window the file states.
[[nodiscard]] int df_read_xyz_file(const char* path, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm);
