// Raw saves: any matrix of the library written as a binary data file with a default header, so
// that an intermediate result can be opened like a measurement; and the functions that append
// to, split and number multi-data-set files.
#pragma once
#include <cstdint>

#include "core/records.h"

[[nodiscard]] int u_save_data(const datamat* dm, const char* path);
[[nodiscard]] int u_save_inten(const acmat* ac, const char* path);
[[nodiscard]] int u_save_region(const datamat* dm, const shortmat* region, int16_t id, int match_mode,
                  const char* path);
[[nodiscard]] int u_save_short(const shortmat* sm, const char* path);
[[nodiscard]] int u_save_float(const floatmat* fm, const char* path, float scale);
[[nodiscard]] int u_save_double(const doublemat* dm, const char* path, double scale);
[[nodiscard]] int u_save_slice(const slice* profile, const char* path);
[[nodiscard]] int u_save_float_array(const float* values, int n, const char* path);

// Appends the data set of a single data file to a multi-data-set file (at most 30) and writes
// the result to the output path.
[[nodiscard]] int df_append_dataset_file(const char* multi_path, const char* data_path, const char* out_path,
                           int unused);
// Writes every data set of a multi-data-set file as its own file "<base>_00.dat", "_01.dat", ...
[[nodiscard]] int df_split_dataset_file(const char* multi_path, const char* base_name, int unused);
// Adds 1 to the last run of digits in the text (at most its last 15 digits), keeping its width
// and wrapping to zeros; always answers 0.
int u_increment_name_number(char* text);
