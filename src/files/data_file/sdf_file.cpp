/*
 * Writes height maps as text SDF files and reads text or binary ones back into counts. Writing
 * goes from df_write_sdf_file, which builds a header, through df_write_sdf to write_sdf, with the
 * values shifted to be non-negative. Reading goes through df_sdf_open, which picks the form from
 * the first byte; df_read_sdf then derives the attributes, checks the size and allocates the map.
 * Binary points are scaled while they are read. Text points are stored raw and scaled only after
 * the trailer is parsed, because the data offset and the header factors come from there.
 */
#include "files/data_file/sdf_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/record_alloc.h"
#include "core/text/byte_order.h"
#include "files/header_keys.h"
#include "files/text_io.h"

namespace sdf_file_local {

// The largest 32-bit unsigned value stands for a missing point, both in the text that write_sdf
// prints and in the type 2 points read back.
constexpr uint32_t kSdfNoValue = 4294967295u;
constexpr double kDefaultZresolution = 7.724609375e-11;  // 632.8 nm / 8192
constexpr int kLineMax = 255;

// Metres per count: the single-precision product of the three header reals over the counts per
// fringe, as the writer states it in the Zscale line.
float count_scale(const dfAttr& a) {
  // Kept in float step by step. The writer and df_sdf_counts_from_text both call this, so the same
  // header yields the same rounded scale on both sides.
  float product = a.intf_scale_factor * a.obliquity_factor;
  product = product * a.wavelength_in;
  return product / float(df_counts_per_fringe(a.phase_res));
}

void local_now(std::tm* t) {
  std::time_t now = std::time(nullptr);
  localtime_r(&now, t);
}

void capitalise(char* s) {
  // The cast matters because toupper is undefined for negative char values.
  for (; *s; ++s) *s = char(std::toupper(static_cast<unsigned char>(*s)));
}

void copy_text(char* out, size_t out_size, const char* value) {
  std::snprintf(out, out_size, "%s", value);
}

// A DATATYPE value by name or digit; -1 when it is neither.
int data_type_of(const char* v) {
  // The position in the list is the type code, in the order type_size and item_value use:
  // "ULONGINT" and "2" both give 2. The names are upper case because df_sdf_split_line capitalises
  // the value first.
  static const char* const names[8] = {"UCHAR", "UINTEGER", "ULONGINT", "FLOAT",
                                       "CHAR",  "INTEGER",  "LONGINT",  "DOUBLE"};
  for (int i = 0; i < 8; ++i) {
    char digit[2] = {char('0' + i), 0};
    if (std::strcmp(v, names[i]) == 0 || std::strcmp(v, digit) == 0) return i;
  }
  return -1;
}

// Bytes per item, or 0 for a code outside 0 to 7.
int type_size(int data_type) {
  static const int sizes[8] = {1, 2, 4, 4, 1, 2, 4, 8};
  return data_type >= 0 && data_type < 8 ? sizes[data_type] : 0;
}

// One binary item of the type as a double, and whether it is the type's no-data value.
double item_value(const uint8_t* p, int data_type, bool* no_data) {
  // For the integer types the largest value means no data; the floating types also treat NaN that
  // way. Codes other than 0 to 6 are read as an 8-byte double, so callers must have settled the
  // type and supplied enough bytes.
  switch (data_type) {
    case 0: *no_data = p[0] == 255; return p[0];
    case 1: {
      uint16_t v = u_load_le16(p);
      *no_data = v == 65535;
      return v;
    }
    case 2: {
      uint32_t v = u_load_le32(p);
      *no_data = v == kSdfNoValue;
      return v;
    }
    case 3: {
      uint32_t bits = u_load_le32(p);
      float v;
      // Copying the bits reinterprets them as a float without breaking the aliasing rules.
      std::memcpy(&v, &bits, 4);
      *no_data = v == kNoFloat || std::isnan(v);
      return v;
    }
    case 4: *no_data = int8_t(p[0]) == 127; return int8_t(p[0]);
    case 5: {
      int16_t v = int16_t(u_load_le16(p));
      *no_data = v == 32767;
      return v;
    }
    case 6: {
      int32_t v = int32_t(u_load_le32(p));
      *no_data = v == 2147483647;
      return v;
    }
    default: {
      uint64_t bits = u_load_le64(p);
      double v;
      std::memcpy(&v, &bits, 8);
      *no_data = v == 1.7976931348623157e308 || std::isnan(v);
      return v;
    }
  }
}

// A count that a map can hold; values outside the 32-bit range have no data.
int32_t to_count(double v) {
  // The negated test also catches NaN, for which every comparison is false. It must come before
  // the cast, since converting an out-of-range double to an integer is undefined.
  if (!(v > -2147483648.0 && v < double(kNoDataMin))) return kNoData;
  return int32_t(v);
}

// Prints three sections, each closed by a line with "*": the SDF header, the points, and the
// trailer with the data offset and the header keys. The map must have a matrix; df_write_sdf
// checks that.
int write_sdf(FILE* f, const dfFileHeader* h, const datamat* dm) {
  char create[40], mod[40];
  std::tm now;
  local_now(&now);
  std::snprintf(mod, sizeof mod, "%02d%02d%04d%02d%02d", now.tm_mday, now.tm_mon + 1,
                now.tm_year + 1900, now.tm_hour, now.tm_min);
  char date[31];
  df_copy_field_text(date, h->sw.date, sizeof h->sw.date);
  // An empty header date makes CreateDate the current time, like ModDate.
  df_sdf_date(date, create);
  double q = count_scale(h->attr);
  std::fprintf(f, "aBCR-1.0\n");
  std::fprintf(f, "ManufacID = TS%d.%d.%d\n", h->sw.vers.maj, h->sw.vers.min, h->sw.vers.bug);
  std::fprintf(f, "CreateDate = %s\n", create);
  std::fprintf(f, "ModDate = %s\n", mod);
  std::fprintf(f, "NumPoints = %u\n", unsigned(dm->window.width));
  std::fprintf(f, "NumProfiles = %u\n", unsigned(dm->window.height));
  std::fprintf(f, "Xscale = %12.10g\n", double(h->attr.lateral_res));
  std::fprintf(f, "Yscale = %12.10g\n", double(h->attr.lateral_res));
  std::fprintf(f, "Zscale = %12.10g\n", q);
  std::fprintf(f, "Zresolution = %12.10g\n", q);
  std::fprintf(f, "Compression = 0\nDataType = 2\nCheckType = 0\n*\n");

  const int64_t n = int64_t(dm->window.width) * dm->window.height;
  // Starts at 0, so a map without negative values is written unshifted. With a minimum of -5, the
  // offset is -5, and the counts -5 and 3 are written as 0 and 8.
  int32_t offset = 0;
  for (int64_t i = 0; i < n; ++i)
    if (dm->matrix[i] < offset) offset = dm->matrix[i];
  const int32_t* v = dm->matrix;
  // The subtraction is done in 64 bits because the span can exceed a signed 32-bit integer:
  // 1500000000 less -1500000000 is 3000000000, which still fits the unsigned output.
  bool ok = df_write_ten_per_line(f, n, [&](int64_t i) {
    return dm_valid(v[i]) ? uint32_t(int64_t(v[i]) - offset) : kSdfNoValue;
  });
  if (!ok) return ERR_CANT_WRITE_FILE;
  std::fprintf(f, "*\nData Offset = %d\n", offset);
  df_dump_header_keys(f, h);
  std::fprintf(f, "*\n");
  return 0;
}

// The text points of data type 2: unsigned decimals on lines up to a line that begins with "*";
// ";" starts a comment. Read straight from the stream, so lines of any length are taken whole.
int read_text_ulongs(FILE* f, datamat* dm) {
  const int64_t capacity = int64_t(dm->window.width) * dm->window.height;
  int64_t stored = 0;
  // True from the start because df_sdf_read_text_header has consumed the "*" line before the
  // points. A "*" ends the section only as the first character of a line; after a blank it is an
  // error like any other non-digit.
  bool line_start = true;
  for (;;) {
    int c = std::getc(f);
    if (c == EOF) return ERR_PREMATURE_EOF;
    if (line_start && c == '*') {
      while (c != '\n' && c != EOF) c = std::getc(f);
      return 0;
    }
    line_start = c == '\n';
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == ';') {
      while (c != '\n' && c != EOF) c = std::getc(f);
      line_start = true;
      continue;
    }
    if (c < '0' || c > '9') return ERR_PREMATURE_EOF;
    uint64_t value = 0;
    while (c >= '0' && c <= '9') {
      // Digits past the 32-bit range are consumed but no longer added once the value exceeds the
      // limit, so the 64-bit value cannot overflow however long the number is.
      if (value <= kSdfNoValue) value = value * 10 + uint64_t(c - '0');
      c = std::getc(f);
    }
    // The character that ended the number goes back, so that a newline is still seen above and
    // sets line_start for the closing "*".
    std::ungetc(c, f);
    // The 32 bits are stored as they are: 3000000000 is held as -1294967296 until
    // df_sdf_counts_from_text reads it as unsigned again.
    if (stored < capacity)  // a surplus of values is passed over
      dm->matrix[stored++] = value == kSdfNoValue ? kNoData : int32_t(uint32_t(value));
  }
}

// Points a short file does not give have no data.
int read_text_points(FILE* f, const sdfHeader* sh, datamat* dm) {
  for (int64_t i = 0, n = int64_t(dm->window.width) * dm->window.height; i < n; ++i)
    dm->matrix[i] = kNoData;
  // Only type 2 is read as decimals; the other types are taken as raw binary items even in the
  // text form.
  if (sh->data_type == 2) return read_text_ulongs(f, dm);
  int size = type_size(sh->data_type);
  if (size == 0) return 0;
  uint8_t item[8];
  for (int64_t i = 0, n = int64_t(dm->window.width) * dm->window.height; i < n; ++i) {
    if (std::fread(item, 1, size_t(size), f) != size_t(size)) return ERR_PREMATURE_EOF;
    bool no_data;
    double v = item_value(item, sh->data_type, &no_data);
    // Drops any fraction, so -2.9 becomes -2. These are still file units; df_sdf_counts_from_text
    // scales them later.
    dm->matrix[i] = no_data ? kNoData : to_count(std::trunc(v));
  }
  return 0;
}

}  // namespace sdf_file_local

// Key and value point into the caller's line, so they last only until it is overwritten. "Zscale =
// 1.5e-9 ; note" gives "ZSCALE" and "1.5E-9", which strtod still accepts.
bool df_sdf_split_line(char* line, char** key, char** value) {
  if (char* semi = std::strchr(line, ';')) *semi = 0;
  df_strtrim(line);
  char* eq = std::strchr(line, '=');
  if (!eq) return false;
  *eq = 0;
  char* v = eq + 1;
  df_strtrim(line);
  df_strtrim(v);
  sdf_file_local::capitalise(line);
  sdf_file_local::capitalise(v);
  *key = line;
  *value = v;
  return true;
}

// Keys may come in any order, a repeated key overwrites the earlier value, and unknown keys are
// skipped. A missing key leaves its field as the caller set it, which is zero after df_sdf_open.
int df_sdf_read_text_header(FILE* f, sdfHeader* sh) {
  char line[sdf_file_local::kLineMax];
  for (;;) {
    if (!df_read_line(line, sizeof line, f)) return ERR_PREMATURE_EOF;
    if (line[0] == '*') return 0;
    char *key, *value;
    // The version line has no "=", so it is passed over here as well.
    if (!df_sdf_split_line(line, &key, &value)) continue;
    if (std::strcmp(key, "MANUFACID") == 0) {
      sdf_file_local::copy_text(sh->manufac_id, sizeof sh->manufac_id, value);
    } else if (std::strcmp(key, "CREATEDATE") == 0) {
      sdf_file_local::copy_text(sh->create_date, sizeof sh->create_date, value);
    } else if (std::strcmp(key, "MODDATE") == 0) {
      sdf_file_local::copy_text(sh->mod_date, sizeof sh->mod_date, value);
    } else if (std::strcmp(key, "NUMPOINTS") == 0) {
      sh->num_points = uint32_t(std::strtoul(value, nullptr, 10));
    } else if (std::strcmp(key, "NUMPROFILES") == 0) {
      sh->num_profiles = uint32_t(std::strtoul(value, nullptr, 10));
    } else if (std::strcmp(key, "XSCALE") == 0) {
      sh->xscale = std::strtod(value, nullptr);
    } else if (std::strcmp(key, "YSCALE") == 0) {
      sh->yscale = std::strtod(value, nullptr);
    } else if (std::strcmp(key, "ZSCALE") == 0) {
      sh->zscale = std::strtod(value, nullptr);
    } else if (std::strcmp(key, "ZRESOLUTION") == 0) {
      sh->zresolution = std::strtod(value, nullptr);
    } else if (std::strcmp(key, "COMPRESSION") == 0) {
      sh->compression = std::strcmp(value, "RRL") == 0 || std::strcmp(value, "1") == 0;
    } else if (std::strcmp(key, "DATATYPE") == 0) {
      // An unknown type is refused, since the size of its items cannot be known.
      int t = sdf_file_local::data_type_of(value);
      if (t < 0) return ERR_BAD_PARAM;
      sh->data_type = uint8_t(t);
    } else if (std::strcmp(key, "CHECKTYPE") == 0) {
      sh->check_type = std::strcmp(value, "UINTTRACE") == 0 || std::strcmp(value, "1") == 0;
    }
  }
}

int df_sdf_read_binary_header(FILE* f, sdfHeader* sh) {
  uint8_t b[kSdfBinaryHeaderBytes];
  // df_sdf_open has already consumed the 8 version bytes. Reading to b + 8 makes each index into b
  // equal to the offset in the file.
  if (std::fread(b + 8, 1, sizeof b - 8, f) != sizeof b - 8) return ERR_PREMATURE_EOF;
  // These fields carry no terminator in the file. Each copy is one byte shorter than its array,
  // and the zeroing in df_sdf_open supplies the final zero, so a caller must clear the struct
  // first.
  std::memcpy(sh->manufac_id, b + 8, 10);
  std::memcpy(sh->create_date, b + 18, 12);
  std::memcpy(sh->mod_date, b + 30, 12);
  sh->num_points = u_load_le16(b + 42);
  sh->num_profiles = u_load_le16(b + 44);
  double* scales[4] = {&sh->xscale, &sh->yscale, &sh->zscale, &sh->zresolution};
  // The four doubles lie at offsets 46, 54, 62 and 70, ending where the compression byte begins at
  // 78.
  for (int i = 0; i < 4; ++i) {
    uint64_t bits = u_load_le64(b + 46 + 8 * i);
    std::memcpy(scales[i], &bits, 8);
  }
  // Written as a negation so that NaN is replaced too. The wavelength is derived from this value,
  // and the default yields 632.8 nm.
  if (!(sh->zresolution > 0)) sh->zresolution = sdf_file_local::kDefaultZresolution;
  sh->compression = b[78];
  sh->data_type = b[79];
  sh->check_type = b[80];
  // Refusing types above 7 keeps type_size from answering 0, by which df_sdf_read_binary_points
  // would divide.
  return sh->data_type <= 7 ? 0 : ERR_BAD_PARAM;
}

// On success the caller owns the open file and must close it. On failure it is already closed and
// *out stays null.
int df_sdf_open(const char* path, sdfHeader* sh, FILE** out, int* text) {
  // The zeros are the defaults of absent text keys and the terminators of the strings.
  std::memset(sh, 0, sizeof *sh);
  *out = nullptr;
  *text = 0;
  FILE* f = u_fopen_reading(path, kDataFileLimit);
  if (!f) return ERR_CANT_OPEN_FILE;
  if (std::fread(sh->version, 1, 8, f) != 8) {
    std::fclose(f);
    return ERR_PREMATURE_EOF;
  }
  int err;
  // Only the first letter decides; anything other than "a" or "A" is read as the binary form.
  if (sh->version[0] == 'a' || sh->version[0] == 'A') {
    *text = 1;
    std::rewind(f);  // the version line is part of the text header section
    err = df_sdf_read_text_header(f, sh);
  } else {
    err = df_sdf_read_binary_header(f, sh);
  }
  if (err) {
    std::fclose(f);
    return err;
  }
  *out = f;
  return 0;
}

int df_sdf_read_text_points(FILE* f, const sdfHeader* sh, datamat* dm) {
  return sdf_file_local::read_text_points(f, sh, dm);
}

// Turns raw text points into counts in place, so it must run exactly once, after the trailer has
// filled the header and the offset.
void df_sdf_counts_from_text(const sdfHeader* sh, const dfFileHeader* h, int32_t data_offset,
                             datamat* dm) {
  // The scale goes through its text form, so it equals the Zscale the writer printed.
  char text[64];
  std::snprintf(text, sizeof text, "%12.10g", double(sdf_file_local::count_scale(h->attr)));
  // When Zscale equals the header's own scale, s is exactly 1, and a stored 8 with a data offset
  // of -5 returns to count 3.
  double s = sh->zscale / std::strtod(text, nullptr);
  const bool unsigned_values = sh->data_type == 2;
  for (int64_t i = 0, n = int64_t(dm->window.width) * dm->window.height; i < n; ++i) {
    int32_t v = dm->matrix[i];
    if (v == kNoData) continue;
    // Type 2 values above 2147483647 were stored as negative integers; reading them as unsigned
    // restores them.
    double value = unsigned_values ? double(uint32_t(v)) : double(v);
    dm->matrix[i] = sdf_file_local::to_count(std::round((data_offset + value) * s));
  }
}

int df_sdf_read_binary_points(FILE* f, const sdfHeader* sh, const dfFileHeader* h, datamat* dm) {
  // Rounded to the nearest count, halves upward, below zero as above it (truncating toward zero
  // would move every negative height up by one count).
  double height = double(h->attr.intf_scale_factor * h->attr.obliquity_factor) *
                  h->attr.wavelength_in / df_counts_per_fringe(h->attr.phase_res);
  int size = sdf_file_local::type_size(sh->data_type);
  const int64_t n = int64_t(dm->window.width) * dm->window.height;
  uint8_t buffer[65536];
  // Whole items per read, for example 16384 of 4 bytes, so no item is split between two reads.
  const int64_t per_read = int64_t(sizeof buffer) / size;
  for (int64_t done = 0; done < n;) {
    int64_t count = n - done < per_read ? n - done : per_read;
    if (std::fread(buffer, size_t(size), size_t(count), f) != size_t(count)) return ERR_PREMATURE_EOF;
    for (int64_t i = 0; i < count; ++i) {
      bool no_data;
      // The value times zscale is a height, and dividing by the height of one count gives counts:
      // 2.5 becomes 3 and -2.5 becomes -2.
      double v = sdf_file_local::item_value(buffer + i * size, sh->data_type, &no_data);
      dm->matrix[done + i] = no_data ? kNoData : sdf_file_local::to_count(std::floor(v * sh->zscale / height + 0.5));
    }
    done += count;
  }
  return 0;
}

// The intensity argument is ignored; only the height map is written. commit() is reached only when
// write_sdf succeeds.
int df_write_sdf(const char* path, const dfFileHeader* h, const acmat*, const datamat* dm) {
  if (!dm || !dm->matrix) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  CNumericLocale c_numbers;
  if (int err = sdf_file_local::write_sdf(out.file(), h, dm)) return err;
  return out.commit();
}

int df_write_sdf_file(const char* path, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                      const datamat* dm) {
  if (!df_records_present(&ac, &dm)) return ERR_INVALID_PARAM;
  dfFileHeader h;
  df_fill_file_header(&h, sw, attr, ac, dm);
  return df_write_sdf(path, &h, ac, dm);
}

// With a null dm only the SDF header is read and turned into attributes. ac is merely initialised,
// as no intensity is read. On success the caller owns the map's memory; on an error it has been
// freed.
int df_read_sdf(const char* path, dfFileHeader* h, acmat* ac, datamat* dm) {
  std::memset(h, 0, sizeof *h);
  h->magic_number = kDfMagic1;
  h->header_format = 1;
  h->header_size = kDfHeaderSize12;
  if (ac) dm_init_ac(ac);
  if (dm) dm_init_data(dm);

  // Stands ahead of all parsing because strtod takes its decimal separator from the locale.
  CNumericLocale c_numbers;
  sdfHeader sh;
  FILE* f;
  int text;
  if (int err = df_sdf_open(path, &sh, &f, &text)) return err;

  dfAttr& a = h->attr;
  // The SDF header section has no such factors, so these starting values are set before
  // df_parse_header_keys is given the header.
  a.intf_scale_factor = 0.5f;
  a.obliquity_factor = 1.0f;
  a.phase_res = 0;
  int err = 0;
  // lateral_res is a single number for both directions, so a file with unequal spacings is
  // refused.
  if (sh.xscale != sh.yscale) {
    err = ERR_BAD_PARAM;
  } else {
    // The inverse of the default resolution's formula: 8192 times 7.724609375e-11 is 6.328e-7 m.
    a.wavelength_in = float(8192.0 * sh.zresolution);
    // Xscale is the spacing of the points, which is what a pixel width is.
    a.pixel_width = a.pixel_height = float(sh.xscale);
    a.lateral_res = float(sh.xscale);
    a.camera_width = a.camera_height = 0;
    h->cn_width = int16_t(sh.num_points);
    h->cn_height = int16_t(sh.num_profiles);
    h->cn_n_bytes = int32_t(4 * uint64_t(sh.num_points) * sh.num_profiles);
    char create[13];
    df_copy_field_text(create, sh.create_date, sizeof create);
    std::memcpy(h->sw.date, df_sdf_date_to_text(create), sizeof h->sw.date);
  }
  if (err || !dm) {
    std::fclose(f);
    return err;
  }

  // The window of a map holds 16-bit sizes, and the file must be able to hold the points it
  // announces before any memory is given to them.
  int64_t count = int64_t(sh.num_points) * sh.num_profiles;
  // A decimal point value takes at least one character, so the count is a lower bound for type 2
  // text. Other types need their exact item size.
  int64_t min_bytes = text && sh.data_type == 2 ? count : count * sdf_file_local::type_size(sh.data_type);
  // A negative answer skips the length check below; the reading functions still stop at the end of
  // the file.
  int64_t left = u_stream_remaining(f);
  if (sh.num_points > 32767 || sh.num_profiles > 32767) {
    err = ERR_DATASET_DIM_TOO_LARGE;
  } else if (left >= 0 && min_bytes > left) {
    err = ERR_PREMATURE_EOF;
  } else {
    dm->window = {0, 0, int16_t(sh.num_points), int16_t(sh.num_profiles)};
    err = dm_alloc_data(dm);
  }
  if (!err && text) {
    // An error in the points is held back while the trailer is parsed; a trailer failure takes
    // precedence over it.
    int points = df_sdf_read_text_points(f, &sh, dm);
    int32_t offset = 0;
    if (df_parse_header_keys(f, h, &offset) != 0) {
      std::printf("Missing required fields.\n");
      std::fflush(stdout);
      err = ERR_CORRUPT_DATA_FILE;
    } else {
      dm->window.x = h->cn_org_x;
      dm->window.y = h->cn_org_y;
      // The header handed back describes the map that was read.
      h->cn_width = dm->window.width;
      h->cn_height = dm->window.height;
      h->cn_n_bytes = 4 * int32_t(count);
      // Must follow df_parse_header_keys, which supplies the offset and is handed the header whose
      // factors set the scale.
      df_sdf_counts_from_text(&sh, h, offset, dm);
      err = points;
    }
  } else if (!err) {
    err = df_sdf_read_binary_points(f, &sh, h, dm);
  }
  std::fclose(f);
  // Also reached when nothing was allocated, which is why dm_init_data runs at the top.
  if (err) dm_free_data(dm);
  return err;
}

int df_read_sdf_file(const char* path, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm) {
  dfFileHeader h;
  int err = df_read_sdf(path, &h, ac, dm);
  if (err) return err;
  // Checked only after the read, so a map that was just loaded must be released before the error
  // is returned.
  if (!sw || !attr) {
    if (dm) dm_free_data(dm);
    return ERR_INVALID_PARAM;
  }
  *sw = h.sw;
  *attr = h.attr;
  return 0;
}
