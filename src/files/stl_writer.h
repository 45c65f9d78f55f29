// A height map as a triangulated surface in the ASCII STL format, one "solid" block per call.
#pragma once
#include <cstdio>

#include "core/records.h"

// Vertex (j * xy, i * xy, v * z + z0) for column j and row i of the map's own window; every grid
// cell with all four corners valid gives two facets, one with three valid corners one facet.
// 0; ERR_INVALID_PARAM without file or map; ERR_NO_MEM when the row table cannot be made
// (nothing written); ERR_CANT_WRITE_FILE when the file refused a write.
[[nodiscard]] int stl_write_height_map(FILE* f, const datamat* map, double xy, double z, double z0);
