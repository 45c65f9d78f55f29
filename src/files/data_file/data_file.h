// The binary data file: one or more data sets, each a file header followed by the big-endian
// intensity frames of an acmat and the big-endian phase map of a datamat.
//
// Every operation answers 0 or a library error number. Records passed for reading are
// overwritten, not freed: callers pass empty records, and get them back empty after a failure.
// Paths follow the narrow-or-wide convention of u_native_path.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

// Appends one data set at the end of an open file. An acmat or datamat whose element pointer is
// null counts as absent; with neither present nothing is written (ERR_INVALID_PARAM).
[[nodiscard]] int df_write_dataset(FILE* f, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                     const datamat* dm);
// Reads one data set from the current position into the records given (each may be null).
[[nodiscard]] int df_read_dataset(FILE* f, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm);

// A file holding one data set. The writer replaces the file only when the whole data set was
// written; the reader reads the first data set.
[[nodiscard]] int df_write_data_file(const char* path, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                       const datamat* dm);
[[nodiscard]] int df_read_data_file(const char* path, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm);

// Writes n_datasets data sets back to back. save_flags (one byte per data set, or null) picks
// those whose flag is 1; with one_sw set the first software record serves every data set and
// sw may be null. attrs, acs and dms hold n_datasets entries each (acs or dms may be null).
[[nodiscard]] int df_w_mult_bin_dataset(const char* path, int n_datasets, const uint8_t* save_flags,
                          int one_sw, const swinfo* sw, const dfAttr* attrs, const acmat* acs,
                          const datamat* dms);
// Reads up to n_datasets data sets into entry i of every array given. *n_read counts the data
// sets read even when an error stopped the loop; offsets[i] is where data set i + 1 begins, or 0.
[[nodiscard]] int df_r_mult_bin_dataset(const char* path, int n_datasets, int* n_read, int64_t* offsets,
                          swinfo* sw, dfAttr* attrs, acmat* acs, datamat* dms);

// Writes count 16-bit values big-endian at the current position, through a fixed work buffer.
int df_write_shorts_be(const uint16_t* values, int64_t count, FILE* f);
