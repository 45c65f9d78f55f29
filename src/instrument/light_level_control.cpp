#include "instrument/light_level_control.h"

#include "core/errors.h"

sysCamera* inst_current_camera(sysInfo* si) {
  int i = si->current_camera;
  return &si->cameras[(i >= 0 && i < kSysInfoCameras) ? i : 0];
}

int inst_has_auto_llc(const sysInfo* si) { return si->auto_llc ? 1 : 0; }

int ac_llc_read_level(sysInfo* si, int* level) {
  *level = inst_current_camera(si)->light_level;
  return 0;
}

int ac_llc_set_level_and_wait(sysInfo* si, int level) {
  sysCamera* cam = inst_current_camera(si);
  cam->llc_mode = 0;
  cam->light_level = static_cast<int16_t>(level);
  return 0;
}

void ac_llc_set_level(sysInfo* si, int level) { inst_current_camera(si)->light_level = static_cast<int16_t>(level); }

void ac_llc_mode(sysInfo* si, int mode) { inst_current_camera(si)->llc_mode = mode; }
