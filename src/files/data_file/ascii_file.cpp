/*
 * Writes a data set as decimal text and reads it back in the same fixed order: title, header
 * block, zoom text, intensity values, phase values, with "#" lines setting off the blocks. The
 * windows in the header decide how many integers each block is read for, so the header has to be
 * parsed before anything is allocated. The reader clears the records at the start and frees the
 * matrices on an error, whereas header fields read up to then stay filled.
 */
#include "files/data_file/ascii_file.h"

#include <cstring>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "files/data_file/ascii_header.h"
#include "files/text_io.h"

namespace {

// The line feed is part of the titles because read_ascii compares them with the whole line as
// read.
const char kTitle1[] = "Quor ASCII Data File - Format 1\n";
const char kTitle2[] = "Quor ASCII Data File - Format 2\n";

// A block of values in text needs at least one byte each: a damaged window can never make the
// reader allocate more than a few times the file's size.
bool block_fits(FILE* f, int64_t count) {
  // A negative answer lets the count through unchecked. Otherwise a window of 32767 by 32767
  // claims 1073676289 values and is refused when only 10000 bytes are left.
  int64_t left = u_stream_remaining(f);
  return left < 0 || count <= left;
}

// With a null out the values are parsed and dropped, which moves the stream past a block nobody
// asked for.
template <typename T>
bool read_values(FILE* f, T* out, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    int64_t v;
    if (!df_scan_integer(f, &v)) return false;
    if (out) out[i] = T(v);
  }
  // Line ends after the last value must go, or read_hash_line would not see the "#".
  df_skip_space(f);
  return true;
}

// Reads "#" and the line end after it, LF or CR LF alike (no more than those characters).
void read_hash_line(FILE* f) {
  int c = std::getc(f);
  if (c == EOF) return;
  if (c == '#') c = std::getc(f);
  if (c == '\r') c = std::getc(f);
  // Puts back a character that is not part of the line end, so a value is not robbed of its first
  // digit when the "#" is missing.
  if (c != '\n' && c != EOF) std::ungetc(c, f);
}

int read_ascii(FILE* f, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm, int* line) {
  char buf[kAsciiLineMax];
  *line = 1;
  if (!df_read_line(buf, sizeof buf, f)) return ERR_PREMATURE_EOF;
  int format;
  if (std::strcmp(buf, kTitle1) == 0)
    format = 1;
  else if (std::strcmp(buf, kTitle2) == 0)
    format = 2;
  else
    return ERR_UNKNOWN_ASCII_FORMAT_TYPE;

  dfAsciiWindows w;
  if (int err = df_read_ascii_header(f, sw, attr, &w, ac != nullptr, dm != nullptr, line)) return err;
  // Format 1 has no zoom line; zoom_descr then keeps the zeros set by df_read_ascii_file.
  if (format == 2) {
    if (!df_read_line(buf, sizeof buf, f)) return ERR_PREMATURE_EOF;
    *line = 14;
    if (!df_read_quoted_field(buf, 7, attr->zoom_descr)) return ERR_CORRUPT_DATA_FILE;
  }
  if (ac) {
    ac->window = w.ac;
    ac->n_frames = w.frames;
    // The header carries the range as a signed number: 65000 is written as -536, and this cast
    // restores it.
    ac->range = uint16_t(w.range);
  }
  if (dm) dm->window = w.dm;
  read_hash_line(f);

  // Intensity values; without an intensity record they are passed over, so that the phase block
  // is read where it is.
  int64_t n_ac = w.ac_read && w.frames > 0 && w.ac.width > 0 && w.ac.height > 0
                     ? int64_t(w.frames) * w.ac.width * w.ac.height
                     : 0;
  if (n_ac > 0) {
    if (!block_fits(f, n_ac)) return ERR_CANT_READ_FILE;
    if (ac) {
      if (int err = dm_alloc_ac(ac)) return err;
    }
    if (!read_values(f, ac ? ac->matrix : static_cast<uint16_t*>(nullptr), n_ac))
      return ERR_CANT_READ_FILE;
  }
  read_hash_line(f);
  if (dm && dm->window.width > 0 && dm->window.height > 0) {
    int64_t n = int64_t(dm->window.width) * dm->window.height;
    if (!block_fits(f, n)) return ERR_CANT_READ_FILE;
    if (int err = dm_alloc_data(dm)) return err;
    if (!read_values(f, dm->matrix, n)) return ERR_CANT_READ_FILE;
  }
  return 0;
}

}  // namespace

int df_write_ascii_file(const char* path, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                        const datamat* dm) {
  // Takes the addresses of both pointers, so the null tests further down see what it leaves in
  // them.
  if (!df_records_present(&ac, &dm) || !sw || !attr) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  FILE* f = out.file();
  CNumericLocale c_numbers;
  std::fputs(kTitle2, f);
  df_write_ascii_header(f, sw, attr, ac, dm);
  char zoom[8];
  df_copy_field_text(zoom, attr->zoom_descr, sizeof zoom);
  std::fprintf(f, "\"%-*s\"\n#\n", 7, zoom);
  if (ac) {
    const uint16_t* v = ac->matrix;
    int64_t n = int64_t(ac->n_frames) * ac->window.width * ac->window.height;
    if (n > 0 && !df_write_ten_per_line(f, n, [v](int64_t i) { return v[i]; }))
      return ERR_CANT_WRITE_FILE;
  }
  // Written even when there is no intensity block, because the reader expects a "#" line before
  // each block.
  std::fputs("#\n", f);
  if (dm) {
    const int32_t* v = dm->matrix;
    int64_t n = int64_t(dm->window.width) * dm->window.height;
    if (n > 0 && !df_write_ten_per_line(f, n, [v](int64_t i) { return v[i]; }))
      return ERR_CANT_WRITE_FILE;
  }
  std::fputs("#\n", f);
  return out.commit();
}

int df_read_ascii_file(const char* path, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm) {
  if (!sw || !attr) return ERR_INVALID_PARAM;
  std::memset(sw, 0, sizeof *sw);
  std::memset(attr, 0, sizeof *attr);
  // Initialised before the file is opened, so that the freeing below works on a valid record even
  // if nothing was allocated.
  if (ac) dm_init_ac(ac);
  if (dm) dm_init_data(dm);
  FILE* f = u_fopen_reading(path, kDataFileLimit);
  if (!f) return ERR_CANT_OPEN_FILE;
  CNumericLocale c_numbers;
  int line = 0;
  int err = read_ascii(f, sw, attr, ac, dm, &line);
  std::fclose(f);
  if (err) {
    tb_printf("-***- Error in Line %d -***-\n", line);
    if (ac) dm_free_ac(ac);
    if (dm) dm_free_data(dm);
  }
  return err;
}
