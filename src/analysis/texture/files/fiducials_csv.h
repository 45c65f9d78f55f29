// The fiducials CSV file: the text exchange format of the mask editor's fiducial marks, up to five
// groups A..E of points, with the camera size they were recorded for.
#pragma once
#include <cstdint>

#include "core/records.h"
#include "files/string_grid.h"

constexpr int kFiducialGroups = 5;
constexpr const char* kFiducialsCsvHeader = "# Quor Fiducials CSV File";
constexpr const char* kCameraSizeKey = "CameraSize";

// Writes the header line (when given), the "CameraSize" line (when a size is given: width,
// height) and a line "<letter><number>,x,y" per point of each group given, A to E. The file is
// replaced whole. ERR_CANT_CREATE_FILE, ERR_CANT_WRITE_FILE.
[[nodiscard]] int fid_write_csv_file(const char* path, const char* header, const int16_t* camera_size,
                                     flt_pnt2_ary* const* groups);
// Reads the first line into header (512 bytes, line end removed), the camera size and each group
// asked for. ERR_CANT_OPEN_FILE, ERR_CANT_READ_FILE, ERR_INVALID_CONFIG_FILE and array errors.
[[nodiscard]] int fid_read_csv_file(const char* path, char* header, int16_t* camera_size,
                                    flt_pnt2_ary* const* groups);
// The first "CameraSize" line with a positive width and height (up to 32767); (0, 0) and 0 when
// there is none. ERR_INVALID_CONFIG_FILE for a bad value.
[[nodiscard]] int get_camera_size(const stringGrid* grid, int16_t* size);
// The points named <letter>1, <letter>2, ... up to the first missing number; an empty run leaves
// out as it was. ERR_INVALID_CONFIG_FILE for a bad coordinate.
[[nodiscard]] int get_fiducial_coords_for_group(const stringGrid* grid, char letter, flt_pnt2_ary* out);
