// The header block shared by the ASCII and XYZ data files: the software record, the intensity
// and phase windows and the header fields, as lines 2 to 13 of decimal text.
#pragma once
#include <cstdio>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

constexpr int kAsciiLineMax = 512;  // a line of at most 511 characters

// Writes lines 2 to 13. A record whose element pointer is null counts as absent (zeros).
void df_write_ascii_header(FILE* f, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                           const datamat* dm);

// The windows that lines 3 and 4 state.
struct dfAsciiWindows {
  windowInfo ac;
  int16_t frames;
  int16_t range;
  bool ac_read;  // line 3 yielded all its items
  windowInfo dm;
  bool dm_read;
};

// Reads lines 2 to 13 into the records (zeroed first by the caller). *line is the number of the
// last line read. ERR_PREMATURE_EOF when the file ends, ERR_CORRUPT_DATA_FILE when a line does
// not yield all its items; lines 3 and 4 must yield theirs (sizes and frame count not below
// zero) only when required.
[[nodiscard]] int df_read_ascii_header(FILE* f, swinfo* sw, dfAttr* attr, dfAsciiWindows* windows,
                         bool require_ac, bool require_dm, int* line);

// A serial number read as 32 bits: one above 65535 goes to sys_serial2 with its low 16 bits in
// sys_serial; a smaller one to sys_serial alone, with sys_serial2 0.
void df_split_serial(dfAttr* attr, int32_t serial);

// Reads a quoted text of exactly width characters from s (which starts at the opening quote)
// into out, trimmed; false when the line holds fewer characters.
bool df_read_quoted_field(const char* s, int width, char* out);
