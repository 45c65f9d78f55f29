// Zernike coefficient files for optical design programs: the CODE V Zernike file (".zfr", text,
// read and written) and the Oslo Zernike file (".zrs", raw little-endian doubles, written only).
#pragma once
#include <cstdint>

#include "core/records.h"
#include "core/result_records.h"
#include "files/data_file/data_file_header.h"

// Term counts the files accept: 3, 4, 9, 16, 25, 36 and 37.
bool df_zernike_terms_accepted(int n);

[[nodiscard]] int df_write_zfr_file(const char* path, const dfAttr* attr, const zerngenInfo* zern,
                      const swinfo* sw, const windowInfo* window);
// The SRC comment line sets the window's width and height.
[[nodiscard]] int df_read_zfr_file(const char* path, dfAttr* attr, zerngenInfo* zern, swinfo* sw,
                     windowInfo* window);
// The storage letter (a to f, u to z) chooses where the block of values starts.
[[nodiscard]] int df_write_zrs_file(const char* path, const dfAttr* attr, const zerngenInfo* zern,
                      const windowInfo* window, char letter);
