#include "files/string_grid.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fs/native_path.h"

namespace {

void append_msg(char* msg, size_t size, const char* fmt, ...) {
  if (!msg || size == 0) return;
  size_t used = std::strlen(msg);
  if (used + 1 >= size) return;
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(msg + used, size - used, fmt, ap);
  va_end(ap);
}

std::string unquoted(std::string f) {
  if (f.empty() || f[0] != '"') return f;
  f.erase(0, 1);
  size_t last = f.rfind('"');
  if (last != std::string::npos) f.erase(last);
  return f;
}

std::vector<std::string> split(const char* line, const char* seps) {
  std::vector<std::string> fields;
  const char* start = line;
  for (const char* p = line;; ++p) {
    if (*p == 0 || std::strchr(seps, *p)) {
      fields.push_back(unquoted(std::string(start, size_t(p - start))));
      if (*p == 0) break;
      start = p + 1;
    }
  }
  return fields;
}

}  // namespace

int df_read_string_grid_file(const char* path, const char* seps, stringGrid* grid, char* msg, size_t msg_size) {
  if (msg && msg_size) msg[0] = 0;
  grid->rows.clear();
  FILE* f = u_fopen(path, "r");
  if (!f) {
    append_msg(msg, msg_size, "Cannot open string grid file \"%s\"\n", path);
    return ERR_CANT_OPEN_FILE;
  }
  char buf[kStringGridLineMax + 2];
  int line_no = 0, lines = 0;
  int err = 0;
  while (std::fgets(buf, sizeof buf, f)) {
    ++line_no;
    ++lines;
    char* end = std::strchr(buf, '\n');
    if (!end) {
      append_msg(msg, msg_size, "Error reading string grid file \"%s\"\n", path);
      append_msg(msg, msg_size, "Error in line %d:\n  %s\n", line_no, buf);
      append_msg(msg, msg_size, "Missing line end character or line longer than %d characters\n",
                 kStringGridLineMax);
      err = ERR_CANT_READ_FILE;
      break;
    }
    *end = 0;
    if (char* cr = std::strchr(buf, '\r')) *cr = 0;
    if (buf[0] == 0) continue;
    grid->rows.push_back(split(buf, seps));
  }
  std::fclose(f);
  if (!err && lines == 0) {
    append_msg(msg, msg_size, "File is empty.\n");
    err = ERR_CANT_READ_FILE;
  } else if (!err && grid->rows.empty()) {
    append_msg(msg, msg_size, "File contains only empty rows.\n");
    err = ERR_CANT_READ_FILE;
  }
  if (err) grid->rows.clear();
  return err;
}

void df_free_string_grid(stringGrid* grid) {
  grid->rows.clear();
  grid->rows.shrink_to_fit();
}
