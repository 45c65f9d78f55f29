/*
 * Keeps one process-wide camera pedestal and reloads it when the acquisition mode or its file
 * changes. cp_set_sys_ped builds the file name from the mode, reuses the matrix in memory if name
 * and modification time still agree, and otherwise reads the file and divides its sums by the
 * frame count. The matrix, its validity flag and the identity of its file sit in one shared state
 * without a lock, so calls from several threads must be serialised by the caller.
 */
#include "instrument/phase_acquisition/camera_pedestal.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/fs/config_dirs.h"
#include "core/hooks.h"
#include "core/record_alloc.h"
#include "files/data_file/data_file.h"
#include "files/data_file/data_file_header.h"

namespace camera_pedestal_local {

// name, mtime and attr describe the file behind m; valid is separate, as a matrix handed in by
// cp_set_ped_mat is valid without a file of its own.
struct PedestalState {
  floatmat m{};
  bool initialised = false;
  int8_t valid = 0;
  char name[kCpPathBytes] = {};
  int64_t mtime = 0;
  dfAttr attr{};
};
PedestalState& state() {
  static PedestalState s;
  if (!s.initialised) {
    dm_init_float(&s.m);
    s.initialised = true;
  }
  return s;
}

// Only the file's identity is dropped. The matrix and the valid flag stay, so the pedestal can
// still be used.
void forget_file() {
  PedestalState& s = state();
  s.name[0] = 0;
  s.mtime = 0;
  s.attr = dfAttr{};
}

// The modification time in nanoseconds, so two writes within one second can be told apart.
// Anything but a regular file counts as absent.
bool file_time(const char* path, int64_t* t) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *t = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// Values below 1 count as 1, which keeps the divisions of the frame size defined.
int sub_of(const sysInfo* si) { return si->acqSubsample < 1 ? 1 : si->acqSubsample; }

int load(const sysInfo* si) {
  PedestalState& s = state();
  char name[kCpPathBytes], path[kCpPathBytes];
  if (int e = gen_cam_ped_filename(name, nullptr, path, si)) return e;
  int64_t t = 0;
  const bool cached = s.m.matrix && file_time(path, &t) && std::strcmp(name, s.name) == 0 && t == s.mtime;
  if (!cached) {
    // The old pedestal goes before the read, so a failed read cannot leave it behind under the new
    // mode.
    dm_free_float(&s.m);
    forget_file();
    dfAttr attr{};
    datamat data;
    dm_init_data(&data);
    int e = df_read_data_file(path, nullptr, &attr, nullptr, &data);
    if (e) {
      tb_printf("cp_set_sys_ped: error reading file, %s\n", path);
    } else {
      e = cp_scale_ped(&data, attr.intens_avg_cnt, &s.m);
      // Taken here because the cache test stops before asking for the time when no matrix is held.
      if (!e && !file_time(path, &t)) e = ERR_CANT_READ_CAM_PED_FILE;
      if (!e && (!s.m.matrix || s.m.window.width < 1 || s.m.window.height < 1)) e = ERR_CAM_PED_FILE_NO_DATA;
      if (!e) {
        std::memcpy(s.name, name, sizeof s.name);
        s.mtime = t;
        s.attr = attr;
      }
    }
    dm_free_data(&data);
    if (e) return e;
  }
  // Checked for a cached pedestal too. The file stores the size after subsampling: 1024 pixels at
  // subsampling 2 must read 512.
  if (s.attr.camera_width != si->acqWidth / sub_of(si) || s.attr.camera_height != si->acqHeight / sub_of(si))
    return ERR_CAM_PED_FILE_CAMERA_MISMATCHED;
  return 0;
}

}  // namespace camera_pedestal_local

int gen_cam_ped_filename(char* name, char* dir, char* path, const sysInfo* si) {
  if (!si || si->acqWidth <= 0 || si->acqHeight <= 0) {
    tb_printf("gen_cam_ped_filename: invalid camera description.\n");
    return ERR_PARAM_OUT_OF_RANGE;
  }
  const char* cfg = tb_get_config_dir();
  if (!cfg || !*cfg) {
    tb_printf("gen_cam_ped_filename: invalid config directory.\n");
    return ERR_INVALID_PARAM;
  }
  const int sub = camera_pedestal_local::sub_of(si);
  char n[kCpPathBytes], p[kCpPathBytes];
  // Slot 1, subsampling 2, a 1024 x 1024 frame and a rate of 29.97 give "cp_1_2_512x512_30.dat".
  std::snprintf(n, sizeof n, "cp_%d_%d_%dx%d_%d.dat", int(si->acqModeSlot), int(si->acqSubsample),
                si->acqWidth / sub, si->acqHeight / sub, int(si->camera_rate + 0.5));
  const int len = std::snprintf(p, sizeof p, "%s/%s", cfg, n);
  // snprintf returns the length the full path needs, so a cut-off path shows as a length of at
  // least the buffer's size. The caller's buffers are written only after this test.
  if (len < 0 || size_t(len) >= sizeof p) {
    tb_printf("camPed: pathname too long. \n");
    return ERR_INVALID_PARAM;
  }
  if (name) std::memcpy(name, n, sizeof n);
  if (dir) std::snprintf(dir, kCpPathBytes, "%s", cfg);
  if (path) std::memcpy(path, p, sizeof p);
  return 0;
}

int cp_scale_ped(const datamat* data, int32_t count, floatmat* out) {
  if (!data || !out) return ERR_INVALID_PARAM;
  // A file that sums no frames has no pedestal to give.
  if (count < 1) {
    tb_printf("cp_scale_ped: invalid frame count %d\n", int(count));
    return ERR_PARAM_OUT_OF_RANGE;
  }
  if (int e = dm_resize_float(out, &data->window, 0)) return e;
  const size_t n = size_t(data->window.width) * size_t(data->window.height);
  // The conversion to float comes before the division, so fractions survive: a sum of 650 over 64
  // frames gives 10.15625.
  for (size_t i = 0; i < n; ++i) out->matrix[i] = float(data->matrix[i]) / float(count);
  return 0;
}

int cp_set_sys_ped(const sysInfo* si) {
  camera_pedestal_local::PedestalState& s = camera_pedestal_local::state();
  // Cleared first and set only after a full load. load can also fail with a matrix in hand, when
  // the size does not match, hence the release below.
  s.valid = 0;
  const int e = camera_pedestal_local::load(si);
  if (e) {
    dm_free_float(&s.m);
    camera_pedestal_local::forget_file();
    return e;
  }
  s.valid = 1;
  return 0;
}

void cp_is_mat_valid(int8_t* valid) { *valid = camera_pedestal_local::state().valid; }

void cp_forget_ped_file() { camera_pedestal_local::forget_file(); }

// The remembered name and time stay as they are. If they still match at the next cp_set_sys_ped,
// this matrix is kept instead of the file being read; cp_forget_ped_file prevents that.
int cp_set_ped_mat(const floatmat* m) {
  camera_pedestal_local::PedestalState& s = camera_pedestal_local::state();
  int e = m && m->matrix ? dm_resize_float(&s.m, &m->window, 0) : ERR_INVALID_PARAM;
  if (!e) {
    std::memcpy(s.m.matrix, m->matrix, sizeof(float) * size_t(m->window.width) * size_t(m->window.height));
    s.valid = 1;
    return 0;
  }
  dm_free_float(&s.m);
  s.valid = 0;
  return e;
}

void cp_get_ped_mat(floatmat* out) {
  camera_pedestal_local::PedestalState& s = camera_pedestal_local::state();
  out->size = s.m.size;
  out->window = s.m.window;
  // The storage is shared, not copied: writing through the view changes the pedestal, and the
  // caller must not free it.
  out->matrix = s.m.matrix;
  out->rows = nullptr;
  camera_pedestal_local::forget_file();
}

int cp_get_sys_ped_mat(const sysInfo* si, floatmat* out) {
  const int e = cp_set_sys_ped(si);
  // The view is filled in even after a failure, when the pedestal has just been released, so the
  // result must be checked before the view is used.
  cp_get_ped_mat(out);
  return e;
}

void cp_free_ped() {
  camera_pedestal_local::PedestalState& s = camera_pedestal_local::state();
  dm_free_float(&s.m);
  s.valid = 0;
  camera_pedestal_local::forget_file();
}
