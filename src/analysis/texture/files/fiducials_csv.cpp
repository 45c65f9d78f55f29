/*
 * Writes fiducial points as comma-separated lines and reads them back through a string grid. The
 * reader parses the file once, then scans the grid for the camera size and once more per requested
 * group, so lines may come in any order. Lines that match neither form are skipped, while a
 * matching line with a bad value fails the whole read.
 */
#include "analysis/texture/files/fiducials_csv.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/fs/native_path.h"
#include "core/fs/replacing_file.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "files/text_io.h"

namespace {

constexpr int kMaxFiducialNumber = 999;

// A decimal integer filling the whole field (leading blanks and a sign allowed).
bool whole_long(const std::string& s, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  *v = std::strtol(s.c_str(), &end, 10);
  // strtol reports overflow only through errno, which it never clears itself, hence the reset
  // above.
  return errno == 0 && end != s.c_str() && *end == 0;
}

bool whole_double(const std::string& s, double* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtod(s.c_str(), &end);
  // The comparison is false for NaN and for infinity, so both are refused and the later narrowing
  // to float cannot overflow.
  return end != s.c_str() && *end == 0 && std::fabs(*v) <= FLT_MAX;
}

}  // namespace

int fid_write_csv_file(const char* path, const char* header, const int16_t* size, flt_pnt2_ary* const* groups) {
  ReplacingFile out;
  int err = out.open(path);
  if (err) return err;
  // Lines end in CR LF, as the programs the file is exchanged with write and expect them.
  CrLfStream crlf(out.file());
  FILE* f = crlf.file();
  if (!f) return ERR_CANT_WRITE_FILE;
  // printf uses the locale's decimal mark; a comma there would split a coordinate into two fields.
  CNumericLocale c_numbers;
  bool ok = true;
  if (header) ok &= std::fprintf(f, "%s\n", header) >= 0;
  if (size) ok &= std::fprintf(f, "%s,%d,%d\n", kCameraSizeKey, size[0], size[1]) >= 0;
  // A null entry skips its group without shifting the letters: groups[2] is C whether or not B is
  // given.
  for (int g = 0; groups && g < kFiducialGroups; ++g) {
    const flt_pnt2_ary* a = groups[g];
    if (!a) continue;
    for (int32_t i = 0; i < a->count; ++i)
      ok &= std::fprintf(f, "%c%d,%g,%g\n", 'A' + g, i + 1, double(a->items[i].x), double(a->items[i].y)) >= 0;
  }
  // finish() stands first in the condition so that it also runs after a failed print.
  if (!crlf.finish() || !ok) return ERR_CANT_WRITE_FILE;
  return out.commit();
}

int get_camera_size(const stringGrid* grid, int16_t* size) {
  size[0] = size[1] = 0;
  for (const auto& row : grid->rows) {
    if (row.size() < 3 || row[0] != kCameraSizeKey) continue;
    long v[2];
    for (int k = 0; k < 2; ++k) {
      const std::string& field = row[size_t(k) + 1];
      if (!whole_long(field, &v[k]) || v[k] <= 0 || v[k] > INT16_MAX) {
        tb_printf("%s: %s line contains an invalid size value \"%s\"\n", "get_camera_size", kCameraSizeKey,
                  field.c_str());
        return ERR_INVALID_CONFIG_FILE;
      }
    }
    // Stored only once both values have passed, so a bad height does not leave a width behind.
    size[0] = int16_t(v[0]);
    size[1] = int16_t(v[1]);
    return 0;
  }
  return 0;
}

int get_fiducial_coords_for_group(const stringGrid* grid, char letter, flt_pnt2_ary* out) {
  // Which numbers have a line is kept apart from the values: every single-precision value,
  // the largest included, is a valid coordinate.
  std::vector<float> xs(kMaxFiducialNumber + 1), ys(kMaxFiducialNumber + 1);
  std::vector<bool> given(kMaxFiducialNumber + 1, false);
  for (const auto& row : grid->rows) {
    if (row.size() < 3 || row[0].empty() || row[0][0] != letter) continue;
    long number;
    // For group C this also drops the CameraSize line, whose text after the C is no number. A
    // repeated number is allowed, and its last line wins.
    if (!whole_long(row[0].substr(1), &number) || number < 1 || number > kMaxFiducialNumber) continue;
    double xy[2];
    for (int k = 0; k < 2; ++k) {
      const std::string& field = row[size_t(k) + 1];
      if (!whole_double(field, &xy[k])) {
        tb_printf("%s: fiducial %s spec contains an invalid coordinate \"%s\"\n", "get_fiducial_coords_for_group",
                  row[0].c_str(), field.c_str());
        return ERR_INVALID_CONFIG_FILE;
      }
    }
    xs[size_t(number)] = float(xy[0]);
    ys[size_t(number)] = float(xy[1]);
    given[size_t(number)] = true;
  }
  // Points 1, 2 and 4 give a run of 2; the point after the gap is dropped, though its coordinates
  // were still checked.
  int32_t run = 0;
  while (run < kMaxFiducialNumber && given[size_t(run) + 1]) ++run;
  if (run == 0) return 0;
  int err = dm_resize_flt_pnt2_ary(out, run, 0);
  if (err) return err;
  out->count = run;
  for (int32_t i = 0; i < run; ++i) out->items[i] = {xs[size_t(i) + 1], ys[size_t(i) + 1]};
  return 0;
}

int fid_read_csv_file(const char* path, char* header, int16_t* size, flt_pnt2_ary* const* groups) {
  CNumericLocale c_numbers;
  if (header) {
    // The header line is read through a handle of its own, because the grid reader takes a path. A
    // line longer than 511 characters is cut there.
    FILE* f = u_fopen_reading(path, kSettingsFileLimit);
    if (!f) return ERR_CANT_OPEN_FILE;
    char* got = std::fgets(header, 512, f);
    std::fclose(f);
    if (!got) return ERR_CANT_READ_FILE;
    header[std::strcspn(header, "\r\n")] = 0;
  }
  stringGrid grid;
  int err = df_read_string_grid_file(path, ",", &grid, nullptr, 0);
  if (!err && size) err = get_camera_size(&grid, size);
  for (int g = 0; !err && groups && g < kFiducialGroups; ++g)
    if (groups[g]) err = get_fiducial_coords_for_group(&grid, char('A' + g), groups[g]);
  // Errors are carried in err rather than returned, so that the grid is released in every case.
  df_free_string_grid(&grid);
  return err;
}
