/*
 * Writes maps and profiles as comma-separated text, one line per point below a single title line.
 * Both exports take the same path: open a ReplacingFile, print the titles, print the points that
 * pass dm_valid, then answer with the result of commit(). Points without data get no line at all,
 * so the lines need not form a full grid.
 */
#include "files/data_file/export_xyz.h"

#include "core/errors.h"
#include "core/fs/replacing_file.h"
#include "files/text_io.h"

namespace {

// Right-aligns the title in 24 characters to match the numbers below it; a longer title widens its
// column. The unit is cut at 1003 bytes, which with the letter, the space, both brackets and the
// terminator just fills the 1008-byte buffer.
void title(FILE* f, const char* letter, const char* unit, const char* end) {
  char text[1008];
  if (unit)
    std::snprintf(text, sizeof text, "%s (%.*s)", letter, int(sizeof text) - 5, unit);
  else
    std::snprintf(text, sizeof text, "%s", letter);
  std::fprintf(f, "%*s%s", 24, text, end);
}

// Ten significant digits, and the # flag keeps trailing zeros: 0.5 prints as 0.5000000000, padded
// on the left to 24 characters.
void value(FILE* f, double v, const char* end) {
  char text[64];
  std::snprintf(text, sizeof text, "%#*.*g", 16, 10, v);
  std::fprintf(f, "%*s%s", 24, text, end);
}

}  // namespace

void df_export_titles(const char* x_unit, const char* y_unit, const char* z_unit, FILE* f) {
  title(f, "X", x_unit, ",");
  title(f, "Y", y_unit, ",");
  title(f, "Z", z_unit, "\n");
}

void df_export_point(double x, double y, double z, FILE* f) {
  value(f, x, ",");
  value(f, y, ",");
  value(f, z, "\n");
}

int df_export_map_xyz(const datamat* dm, double x0, double y0, double z0, double xs, double ys,
                      double zs, const char* x_unit, const char* y_unit, const char* z_unit,
                      const char* path) {
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  FILE* f = out.file();
  CNumericLocale c_numbers;
  df_export_titles(x_unit, y_unit, z_unit, f);
  if (dm && dm->matrix)
    for (int r = 0; r < dm->window.height; ++r) {
      const int32_t* row = dm->matrix + int64_t(r) * dm->window.width;
      for (int c = 0; c < dm->window.width; ++c)
        if (dm_valid(row[c])) df_export_point((c - x0) * xs, (r - y0) * ys, (row[c] - z0) * zs, f);
    }
  return out.commit();
}

int df_export_datamat_xyz(const datamat* dm, double x0, double y0, double z0, double xs,
                          double ys, double zs, const char* x_unit, const char* y_unit,
                          const char* z_unit, const char* path) {
  return df_export_map_xyz(dm, x0, y0, z0, xs, ys, zs, x_unit, y_unit, z_unit, path);
}

int df_export_slice_xyz(const slice* s, double x0, double y0, double z0, double xs, double ys,
                        double zs, const char* x_unit, const char* y_unit, const char* z_unit,
                        const char* path) {
  ReplacingFile out;
  if (out.open(path) != 0) return ERR_CANT_CREATE_FILE;
  FILE* f = out.file();
  CNumericLocale c_numbers;
  df_export_titles(x_unit, y_unit, z_unit, f);
  // A null profile or item list ends the loop at once and leaves a file with titles only.
  for (int i = 0; s && s->items && i < s->count; ++i) {
    const slice_pt& p = s->items[i];
    if (dm_valid(p.z)) df_export_point((p.x - x0) * xs, (p.y - y0) * ys, (p.z - z0) * zs, f);
  }
  return out.commit();
}
