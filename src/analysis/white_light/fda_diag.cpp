#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/white_light/fda_parms.h"
#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/fs/dir_util.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "files/data_file.h"

int32_t gTracePixel = -1;
int32_t mathcad_save = 0;

namespace {
// Unset: "fda_diag" below the log directory, found on first use.
bool g_dir_set = false;
std::string g_dir;

std::string dump_path(const char* name) {
  const char* dir = fda_diag_dir();
  return *dir ? std::string(dir) + "/" + name : std::string(name);
}
}  // namespace

const char* fda_type_name(int32_t type) {
  switch (type) {
    case AC_FDA_RES_SMOOTH: return "AC_FDA_RES_SMOOTH";
    case AC_FDA_RES_CENTROID: return "AC_FDA_RES_CENTROID";
    case AC_FDA_RES_NONE: return "AC_FDA_RES_NONE";
    case AC_FDA_RES_FINE_OLD: return "AC_FDA_RES_FINE_OLD";
    case AC_FDA_RES_MEDIUM: return "AC_FDA_RES_MEDIUM";
    case AC_FDA_RES_FINE: return "AC_FDA_RES_FINE";
    case AC_FDA_RES_HIGH_2G: return "AC_FDA_RES_HIGH_2G";
    case AC_FDA_RES_TOP_SLICE_NORM: return "AC_FDA_RES_TOP_SLICE_NORM";
    case AC_FDA_RES_TOP_SLICE_HIGH: return "AC_FDA_RES_TOP_SLICE_HIGH";
    case AC_FDA_RES_GFDA_NORM: return "AC_FDA_RES_GFDA_NORM";
    case AC_FDA_RES_GFDA_HIGH: return "AC_FDA_RES_GFDA_HIGH";
    default: return "UNKNOWN FDA TYPE";
  }
}

const char* fda_diag_dir() {
  if (!g_dir_set) {
    const char* log = tb_get_log_dir();
    g_dir = log ? std::string(log) + "/fda_diag" : std::string("fda_diag");
    g_dir_set = true;
  }
  return g_dir.c_str();
}

void fda_set_diag_dir(const char* dir) {
  g_dir_set = dir != nullptr;
  g_dir = dir ? dir : "";
}

int fda_diag_save(const fdaParms* p, const char* name, const datamat* m) {
  const char* dir = fda_diag_dir();
  if (*dir) {
    if (int e = u_make_dir_path(dir)) {
      tb_printf("Cannot create FDA diagnostic directory \"%s\"\n", dir);
      return e;
    }
  }
  dfAttr attr{};
  attr.intf_scale_factor = 0.5f;
  attr.wavelength_in = p->wavelengthMean;
  attr.obliquity_factor = 1.0f;
  attr.magnification = 1.0f;
  attr.lateral_res = p->lateralRes;
  attr.phase_res = int16_t(p->QuorRes);
  attr.camera_width = std::max(p->cameraWidth, m->window.width);
  attr.camera_height = std::max(p->cameraHeight, m->window.height);
  return df_write_data_file(dump_path(name).c_str(), nullptr, &attr, nullptr, m);
}

int fda_diag_save_fmt(const fdaParms* p, const char* format, int value, const datamat* m) {
  char name[112];
  std::snprintf(name, sizeof name, format, value);
  return fda_diag_save(p, name, m);
}

int fda_diag_save_short(const fdaParms* p, const char* name, const shortmat* m) {
  datamat d;
  dm_init_data(&d);
  d.window = m->window;
  if (int e = dm_alloc_data(&d)) return e;
  const int64_t n = int64_t(m->window.width) * m->window.height;
  for (int64_t i = 0; i < n; ++i) {
    int16_t v = m->matrix[i];
    d.matrix[i] = v == -32768 || v == 32767 ? kNoData : v;
  }
  int e = fda_diag_save(p, name, &d);
  dm_free_data(&d);
  return e;
}

void fda_diag_save_text(const char* name, const datamat* m, double scale) {
  const std::string path = dump_path(name);
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    tb_printf("fopen failed for file '%s'\n", path.c_str());
    return;
  }
  for (int32_t y = 0; y < m->window.height; ++y) {
    for (int32_t x = 0; x < m->window.width; ++x) {
      int32_t v = m->matrix[int64_t(y) * m->window.width + x];
      if (dm_valid(v))
        std::fprintf(f, "%e ", v * scale);
      else
        std::fprintf(f, "%e ", 3.4028234663852886e38);
    }
    std::fputc('\n', f);
  }
  std::fclose(f);
}
