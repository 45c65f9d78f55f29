// The height map of a data file drawn as a filled colour plot and saved as a BMP file: a 24-bit
// memory device, a colour table over the map's valid range from a colour set, the map painted
// one pixel per value (no-data points in the no-data colour), the device's picture written out.
#pragma once

#include "plots/tidegraph/tg_types.h"

// Answers 0 or an error number (the data file's, ERR_ALL_BAD_DATA for a map without valid
// values, ERR_NO_MEM, ERR_CANT_CREATE_FILE).
int tg_render_data_file(const char* data_path, const char* bmp_path, int color_set, const tg_colors* colors);
