/*
 * Reads a plain text list of x, y pairs into a resizable array and writes such a list back. The
 * reader gathers the pairs in a scratch vector, so the caller's array is resized once, to the
 * final count, and only after the whole file has parsed; a failure past the opening frees that
 * array. The writer checks the stream for errors before it commits the new file.
 */
#include "files/coord_pairs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/fs/whole_file.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "core/fs/replacing_file.h"
#include "files/text_io.h"

namespace {

bool blank_line(const char* s) {
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  return true;
}

// The first two fields of a line, each a number at its start.
bool parse_pair(const char* line, float* x, float* y) {
  const char* seps = " ,\t";
  // Separators before the first number and runs of them between fields are skipped: ", 1.5mm, 2"
  // gives x 1.5 and y 2, while a lone "5" fails on the second turn because p has reached the end.
  const char* p = line + std::strspn(line, seps);
  for (int k = 0; k < 2; ++k) {
    if (!*p || *p == '\n') return false;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p) return false;
    (k == 0 ? *x : *y) = float(v);
    p += std::strcspn(p, seps);  // the rest of the field is ignored
    p += std::strspn(p, seps);
  }
  return true;
}

}  // namespace

int df_read_coord_pairs(const char* path, flt_pnt2_ary* pairs) {
  CNumericLocale c_locale;
  FILE* f = path ? u_fopen_reading(path, kSettingsFileLimit) : nullptr;
  if (!f) return ERR_CANT_OPEN_FILE;
  std::vector<flt_pnt2> scratch;
  char line[512];
  int number = 0;
  bool bad = false, too_many = false;
  while (std::fgets(line, sizeof line, f)) {
    ++number;
    if (line[0] == '#' || blank_line(line)) continue;
    flt_pnt2 p;
    if (!parse_pair(line, &p.x, &p.y)) {
      bad = true;
      break;
    }
    // The test comes before the append, so a list of exactly kCoordPairsMax pairs passes.
    if (int32_t(scratch.size()) >= kCoordPairsMax) {
      too_many = true;
      break;
    }
    scratch.push_back(p);
  }
  std::fclose(f);
  if (!bad && !too_many) {
    if (scratch.empty()) {
      tb_printf("No coordinate pair data found.\n");
    } else if (dm_resize_flt_pnt2_ary(pairs, int32_t(scratch.size()), 0) == 0) {
      std::memcpy(pairs->items, scratch.data(), scratch.size() * sizeof(flt_pnt2));
      return 0;
    }
  }
  dm_free_flt_pnt2_ary(pairs);
  tb_printf("Error in data file %s\n", path);
  // The loop stopped at the bad line, so the buffer still holds its text.
  if (bad) tb_printf("Line %d:\n%s\n", number, line);
  if (too_many) tb_printf("More than %d coordinate pairs\n", kCoordPairsMax);
  return ERR_CANT_READ_FILE;
}

int df_write_coord_pairs(const char* path, const flt_pnt2_ary* pairs) {
  if (!pairs) return ERR_INVALID_PARAM;
  CNumericLocale c_locale;
  ReplacingFile file;
  if (file.open(path)) return ERR_CANT_OPEN_FILE;
  for (int32_t i = 0; i < pairs->count; ++i)
    std::fprintf(file.file(), "%13.6g %13.6g\n", double(pairs->items[i].x),
                 double(pairs->items[i].y));
  if (std::ferror(file.file()) || file.commit(true)) return ERR_CANT_WRITE_FILE;
  return 0;
}
