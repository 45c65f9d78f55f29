/*
 * Writes the analysis's diagnostic dumps: maps as data files or plain text, and a frame queue with
 * its per-pixel arrays as a scan file. Every dump first creates the dump directory when needed,
 * then joins its own name to that directory. The directory is shared state for the whole process,
 * so fda_set_diag_dir has to run before the first dump it should affect. The formatted and 16-bit
 * variants only prepare a name or a converted map and end in fda_diag_save.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/white_light/fda_parms.h"
#include "core/fs/whole_file.h"
#include "analysis/white_light/swl_file.h"
#include "core/errors.h"
#include "core/fs/dir_util.h"
#include "core/hooks.h"
#include "core/map/matrix_copy.h"
#include "core/record_alloc.h"
#include "core/region/mask_ops.h"
#include "core/system/timer.h"
#include "core/window.h"
#include "files/data_file/data_file.h"

int32_t gTracePixel = -1;
int32_t mathcad_save = 0;

namespace {
// "./fda_diag": below the working directory the program works in, beside the scan files and
// the pixel statistics a run with diagnostics writes there too.
constexpr const char* kDefaultDiagDir = "./fda_diag";
// Tells "no directory chosen" from "an empty one chosen", which g_dir alone cannot: the first uses
// the default directory, the second puts files under their bare names in the working directory.
bool g_dir_set = false;
std::string g_dir;

std::string dump_path(const char* name) {
  const char* dir = fda_diag_dir();
  return *dir ? std::string(dir) + "/" + name : std::string(name);
}
// Creates the dump directory when missing.
int make_diag_dir() {
  // An empty directory means the working directory, so there is nothing to create and the dump
  // goes ahead.
  const char* dir = fda_diag_dir();
  if (!*dir) return 0;
  int e = u_make_dir_path(dir);
  if (e) tb_printf("Cannot create FDA diagnostic directory \"%s\"\n", dir);
  return e;
}
}  // namespace

// Types without a case here, such as the phase and test types, come back as the unknown text. The
// strings are literals, so the caller frees nothing.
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

// The pointer can refer to g_dir's own buffer, so it must not be kept across a call of
// fda_set_diag_dir.
const char* fda_diag_dir() {
  return g_dir_set ? g_dir.c_str() : kDefaultDiagDir;
}

// Returns the path even when the directory could not be created; the caller then learns of it only
// when opening the file fails.
std::string fda_diag_file(const char* name) {
  (void)make_diag_dir();
  return dump_path(name);
}

// Null goes back to the default directory, while "" selects the working directory.
void fda_set_diag_dir(const char* dir) {
  g_dir_set = dir != nullptr;
  g_dir = dir ? dir : "";
}

int fda_diag_save(const fdaParms* p, const char* name, const datamat* m) {
  if (int e = make_diag_dir()) return e;
  dfAttr attr{};
  attr.intf_scale_factor = 0.5f;
  attr.wavelength_in = p->wavelengthMean;
  attr.obliquity_factor = 1.0f;
  attr.magnification = 1.0f;
  attr.lateral_res = p->lateralRes;
  attr.phase_res = int16_t(p->QuorRes);
  // The camera size is raised to the map's size where the record holds a smaller one or 0, so the
  // header never describes a camera smaller than its map.
  attr.camera_width = std::max(p->cameraWidth, m->window.width);
  attr.camera_height = std::max(p->cameraHeight, m->window.height);
  return df_write_data_file(dump_path(name).c_str(), nullptr, &attr, nullptr, m);
}

// The format must take exactly one int: "fda%d_disp1.dat" with 1003 gives fda1003_disp1.dat. Names
// longer than 111 characters are cut.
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
    // Both ends of the 16-bit range count as no data and become the one marker of 32-bit maps;
    // other values are kept as they are.
    d.matrix[i] = v == -32768 || v == 32767 ? kNoData : v;
  }
  int e = fda_diag_save(p, name, &d);
  dm_free_data(&d);
  return e;
}

void fda_diag_save_text(const char* name, const datamat* m, double scale) {
  // As the binary dumps do: the first text dump of a run is not lost to a missing directory.
  if (make_diag_dir()) return;
  const std::string path = dump_path(name);
  FILE* f = u_fopen_writing(path.c_str(), "w");
  if (!f) {
    tb_printf("fopen failed for file '%s'\n", path.c_str());
    return;
  }
  // One text line per row. Invalid points are written as the largest finite float, unscaled, so
  // that the columns stay aligned.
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

int fda_diag_save_swli(const char* name, const fdaParms* p, const datamat* m) {
  if (int e = make_diag_dir()) return e;
  const windowInfo w = m->window;
  const int64_t n = int64_t(w.width) * w.height;
  swliInfo info{};
  info.time_stamp = int32_t(u_time(nullptr));
  info.camera_width = p->cameraWidth;
  info.camera_height = p->cameraHeight;
  info.pixel_width = p->pixelWidth;
  info.pixel_height = p->pixelHeight;
  info.lateral_res = p->lateralRes;
  info.obj_mag = p->objectiveMag;
  info.wavelength_mean = p->wavelengthMean;
  info.wavelength_band = p->wavelengthBand;
  info.n_frames = p->nframes;
  info.num_disper = p->num_disper;
  info.intf_scale_factor = 0.5f;
  info.sign = 1;
  info.fringes_per_frame = 4.0f;
  info.pifoc_gain = 0.99f;
  info.ramp_scan_cal = info.sys_scan_cal = info.slow_ramp_scaler = 1.0f;
  // The peak frames and contrasts are the record's arrays over the map's window.
  datamat pfn{};
  // This map and the contrast map below only borrow the record's arrays, which is why they are not
  // freed at the end. The arrays must cover m's window, since they carry no size of their own.
  pfn.window = w;
  pfn.matrix = p->pfn;
  shortmat contrast{};
  contrast.window = w;
  contrast.matrix = reinterpret_cast<int16_t*>(p->contrast);
  mask valid;
  dm_init_mask(&valid);
  valid.window = w;
  valid.bits = 1;
  shortmat region;
  dm_init_short(&region);
  int e = dm_alloc_mask(&valid);
  if (!e) e = mt_mask_from_data(m, &valid, 0, 1);
  const bool with_region = p->num_disper > 0 && p->disp_rgn_map && p->disp_rgn_map->matrix;
  if (!e && with_region) {
    region.window = w;
    e = dm_alloc_short(&region);
    if (!e) {
      // The dispersion region map may cover only part of the window. Points outside the overlap
      // keep this no-data value instead of uninitialised memory.
      std::fill(region.matrix, region.matrix + n, int16_t(-32768));
      windowInfo o;
      if (!wn_intersect(&w, &p->disp_rgn_map->window, &o))
        e = mt_copy_short_window(p->disp_rgn_map, &o, 32767, &region, &o);
    }
  }
  if (!e)
    e = ac_swli_write_data_file(dump_path(name).c_str(), nullptr, &info, &p->pxfbuf, p->pfn ? &pfn : nullptr,
                                p->contrast ? &contrast : nullptr, &valid, with_region ? &region : nullptr);
  // Reached on failure as well; region was initialised up front because it may never have been
  // allocated.
  dm_free_mask(&valid);
  dm_free_short(&region);
  return e;
}
