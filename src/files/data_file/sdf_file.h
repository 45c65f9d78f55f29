// The surface data file (SDF, ".sdf"): phase maps exchanged with surface-texture software. The
// writer produces the text form followed by a trailer carrying the whole data-file header as
// key=value lines; the reader takes the text form ("aBCR-1.0") and the binary form ("bBCR-1.0").
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/records.h"
#include "files/data_file/data_file_header.h"

// The header section of an SDF file, as read.
struct sdfHeader {
  char version[9];
  char manufac_id[11];
  char create_date[13];
  char mod_date[13];
  uint32_t num_points;
  uint32_t num_profiles;
  double xscale, yscale, zscale, zresolution;
  uint8_t compression;
  uint8_t data_type;  // 0 uchar, 1 ushort, 2 ulong, 3 float, 4 char, 5 short, 6 long, 7 double
  uint8_t check_type;
};

constexpr int kSdfBinaryHeaderBytes = 81;

[[nodiscard]] int df_write_sdf_file(const char* path, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                      const datamat* dm);
[[nodiscard]] int df_write_sdf(const char* path, const dfFileHeader* h, const acmat* ac, const datamat* dm);

[[nodiscard]] int df_read_sdf_file(const char* path, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm);
[[nodiscard]] int df_read_sdf(const char* path, dfFileHeader* h, acmat* ac, datamat* dm);

// Opens the file and reads its header section; *text tells which form it is. On success the
// file is left at the first point.
[[nodiscard]] int df_sdf_open(const char* path, sdfHeader* sh, FILE** out, int* text);
[[nodiscard]] int df_sdf_read_text_header(FILE* f, sdfHeader* sh);
[[nodiscard]] int df_sdf_read_binary_header(FILE* f, sdfHeader* sh);
// Cuts the line at ";", trims it, splits it at the first "=" and trims and capitalises both
// sides, in place. False for a line without "=".
bool df_sdf_split_line(char* line, char** key, char** value);
int df_sdf_read_text_points(FILE* f, const sdfHeader* sh, datamat* dm);
[[nodiscard]] int df_sdf_read_binary_points(FILE* f, const sdfHeader* sh, const dfFileHeader* h, datamat* dm);
void df_sdf_counts_from_text(const sdfHeader* sh, const dfFileHeader* h, int32_t data_offset,
                             datamat* dm);

// ---- dates --------------------------------------------------------------------------------------

// The date text as 12 digits of day, month, year, hour and minute ("%02d%02d%04d%02d%02d"; a part
// not found prints as -1); an empty text gives the current local time. Answers buffer, which
// holds at least 40 bytes.
char* df_sdf_date(const char* date, char* buffer);
// Free-form date words: month and weekday names, h:m:s, m/d/y, four-digit years, day numbers
// and "PM". Every output may be null; parts not found are -1.
void df_parse_date_text(const char* text, int* year, int* month, int* day, int* weekday,
                        int* hour, int* minute, int* second);
// A 12-digit date as "%b %d %H:%M:%S %Y" (seconds 0) filled with blanks to 29 characters; any
// other text gives 29 blanks. The text lives in a per-thread buffer until the next call.
const char* df_sdf_date_to_text(const char* date12);
