/*
 * Writes a phase map as text and reads it back: a title line, the ASCII header, "#", one line per
 * pixel and a closing "#". The writer goes through ReplacingFile, so an early return leaves the
 * old file in place. The reader clears its four output records, lets read_xyz fill them in file
 * order, and then decides from the returned Outcome whether the maps are kept or freed.
 */
#include "files/data_file/xyz_file.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "files/data_file/ascii_header.h"
#include "files/text_io.h"

namespace xyz_file_local {

const char kTitle[] = "Quor XYZ Data File - Format 1\n";
constexpr int kRestMax = 511;
constexpr int kMinPointLine = 6;  // "0 0 0\n"

int32_t counts_per_cycle(int16_t phase_res) { return df_counts_per_fringe(phase_res); }

// Micrometres per count.
double write_scale(const dfAttr& a) {
  return double(a.intf_scale_factor) * double(a.obliquity_factor) * double(a.wavelength_in) /
         counts_per_cycle(a.phase_res) * 1000000.0;
}
// The product is rounded to float after each factor, unlike the double product of write_scale, so
// the two scales can differ in the last digits.
double read_scale(const dfAttr& a) {
  float product = a.intf_scale_factor * a.obliquity_factor;
  product = product * a.wavelength_in;
  return double(product) / counts_per_cycle(a.phase_res) * 1000000.0;
}

// A count from a height; a height that no count can hold (a zero scale among them) has no data.
int32_t count_of(double height, double scale) {
  double v = std::round(height / scale);
  // The negated form also catches NaN, which is what 0 / 0 gives. With a scale of 0.5, a height of
  // 1.3 gives 2.6 and is stored as 3.
  if (!(v > -2147483648.0 && v < double(kNoDataMin))) return kNoData;
  return int32_t(v);
}

// One point line: x, y and the text after them. False when the line cannot be read.
bool read_point_line(FILE* f, int* x, int* y, char* rest) {
  char line[kRestMax + 64];
  do {
    if (!df_read_line(line, sizeof line, f)) return false;
  } while (line[strspn(line, " \t\n")] == 0);  // blank lines between points are passed over
  size_t len = std::strlen(line);
  if (line[len - 1] != '\n') {
    // Longer than the buffer: too long a value text, unless the file simply ends here.
    int c = std::getc(f);
    if (c != EOF) return false;
  } else {
    line[--len] = 0;
  }
  int at = -1;
  // %n is not counted in the result, so 2 means both coordinates were read; at then marks the
  // start of the value text. For "3 4 0.125" at is 4 and the rest is "0.125".
  if (std::sscanf(line, "%d %d %n", x, y, &at) != 2 || at < 0) return false;
  size_t rest_len = len - size_t(at);
  if (rest_len == 0 || rest_len > size_t(kRestMax)) return false;
  std::memcpy(rest, line + at, rest_len + 1);
  return true;
}

int read_points(FILE* f, const dfAttr& a, datamat* dm) {
  const int64_t n = int64_t(dm->window.width) * dm->window.height;
  if (n <= 0) return 0;
  int64_t left = u_stream_remaining(f);
  // Checked before the allocation, so a window far larger than the file is refused early: 1000 x
  // 1000 points need at least 6000000 bytes. A negative count means the length is unknown and
  // skips the test.
  if (left >= 0 && n * kMinPointLine > left) return ERR_CANT_READ_FILE;
  if (int err = dm_alloc_data(dm)) return err;
  for (int64_t i = 0; i < n; ++i) dm->matrix[i] = kNoData;
  const double scale = read_scale(a);
  char rest[kRestMax + 1];
  // As many lines are read as the window has pixels, in whatever order they come. A point outside
  // the window uses up one of them, and a pixel given two heights keeps the later one.
  for (int64_t i = 0; i < n; ++i) {
    int x, y;
    if (!read_point_line(f, &x, &y, rest)) return ERR_CANT_READ_FILE;
    // The file holds camera coordinates: with window.x at 100, an x of 103 is column 3.
    int64_t col = int64_t(x) - dm->window.x, row = int64_t(y) - dm->window.y;
    if (col < 0 || col >= dm->window.width || row < 0 || row >= dm->window.height) continue;
    if (std::strcmp(rest, "No Data") == 0) continue;
    dm->matrix[row * dm->window.width + col] = count_of(std::atof(rest), scale);
  }
  return 0;
}

// Failures that keep the header fields read so far and say what went wrong in their own words.
struct Outcome {
  int err;
  const char* message;  // null: the usual line message
};

Outcome read_xyz(FILE* f, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm, int* line) {
  char buf[kAsciiLineMax];
  *line = 1;
  if (!df_read_line(buf, sizeof buf, f)) return {ERR_PREMATURE_EOF, nullptr};
  if (std::strcmp(buf, kTitle) != 0) return {ERR_NOT_A_DATA_FILE, nullptr};
  dfAsciiWindows w;
  if (int err = df_read_ascii_header(f, sw, attr, &w, true, true, line)) return {err, nullptr};
  ac->window = w.ac;
  ac->n_frames = w.frames;
  ac->range = uint16_t(w.range);
  dm->window = w.dm;
  char hash[3];
  if (!std::fgets(hash, sizeof hash, f) || hash[0] != '#')
    return {ERR_CANT_READ_FILE, "-***- Error reading header data -***-\n"};
  // Past this point the intensity record is empty again; its window, frames and range reach the
  // caller only when the "#" above is missing.
  dm_init_ac(ac);
  if (int err = read_points(f, *attr, dm)) return {err, nullptr};
  char word[2];
  if (std::fscanf(f, " %1s", word) != 1 || word[0] != '#')
    return {ERR_CANT_READ_FILE, "-***- Error reading phase data -***-\n"};
  return {0, nullptr};
}

}  // namespace xyz_file_local

int df_write_xyz_file(const char* path, const swinfo* sw, const dfAttr* attr, const acmat* ac,
                      const datamat* dm) {
  if (!df_records_present(&ac, &dm) || !sw || !attr) return ERR_INVALID_PARAM;
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  FILE* f = out.file();
  CNumericLocale c_numbers;
  std::fputs(xyz_file_local::kTitle, f);
  df_write_ascii_header(f, sw, attr, ac, dm);
  std::fputs("#\n", f);
  if (dm) {
    const double scale = xyz_file_local::write_scale(*attr);
    const windowInfo& w = dm->window;
    for (int r = 0; r < w.height; ++r) {
      const int32_t* row = dm->matrix + int64_t(r) * w.width;
      for (int c = 0; c < w.width; ++c) {
        int n = dm_valid(row[c])
                    ? std::fprintf(f, "%d %d %.8g\n", w.x + c, w.y + r, row[c] * scale)
                    : std::fprintf(f, "%d %d No Data\n", w.x + c, w.y + r);
        if (n < 0) return ERR_CANT_WRITE_FILE;
      }
    }
  }
  std::fputs("#\n", f);
  // The fputs results above go unchecked; commit looks at the stream's error state before it
  // renames.
  return out.commit();
}

int df_read_xyz_file(const char* path, swinfo* sw, dfAttr* attr, acmat* ac, datamat* dm) {
  if (!sw || !attr || !ac || !dm) return ERR_INVALID_PARAM;
  std::memset(sw, 0, sizeof *sw);
  std::memset(attr, 0, sizeof *attr);
  dm_init_ac(ac);
  dm_init_data(dm);
  FILE* f = u_fopen(path, "r");
  if (!f) return ERR_CANT_OPEN_FILE;
  CNumericLocale c_numbers;
  int line = 0;
  xyz_file_local::Outcome o = xyz_file_local::read_xyz(f, sw, attr, ac, dm, &line);
  std::fclose(f);
  if (o.err && o.message) {
    // A missing "#" after the header or the points leaves what was read for the caller.
    tb_printf("%s", o.message);
  } else if (o.err) {
    tb_printf("-***- Error in Line %d -***-\n", line);
    // Other failures release both maps, while sw and attr keep the fields read so far.
    dm_free_ac(ac);
    dm_free_data(dm);
  }
  return o.err;
}
