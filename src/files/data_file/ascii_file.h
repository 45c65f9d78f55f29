// The ASCII data file (".asc"): a data set as decimal text. Written in format 2; formats 1 and 2
// are read.
#pragma once
#include "core/records.h"
#include "files/data_file/data_file_header.h"

// The software and header records must be given; an acmat or datamat whose element pointer is
// null counts as absent, and one of them must be present (else ERR_INVALID_PARAM, no file).
[[nodiscard]] int df_write_ascii_file(const char* path, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                        const datamat* dm);
// Fills the records given and allocates the matrices for the windows the file states.
[[nodiscard]] int df_read_ascii_file(const char* path, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm);
