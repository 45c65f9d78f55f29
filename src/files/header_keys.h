// The data-file header as key=value text lines, as the surface data file carries it after its
// points: one line per field, "name=value".
#pragma once
#include <cstdint>
#include <cstdio>

#include "files/data_file/data_file_header.h"

// Writes the 95 key lines of the header at the current position. Write errors are not reported.
void df_dump_header_keys(FILE* f, const dfFileHeader* h);

// Reads key lines into the header up to a line that begins with "*" or the end of the file.
// Answers the number of the eight required fields that were not found (0 = all there), or
// ERR_PREMATURE_EOF when a line could not be read. *data_offset is 0 unless a "Data Offset" line
// gives it.
[[nodiscard]] int df_parse_header_keys(FILE* f, dfFileHeader* h, int32_t* data_offset);

// 0 when the line begins with the key and the key is followed by white space or "="; *value then
// points past the white space and "=" characters after the key. Otherwise 1, *value untouched.
int df_match_key(const char* key, const char* line, const char** value);
